/*
 * Exercises the registry of native modules: names map to indices, a module is built on first use,
 * and later uses return the same object. Most cases call use_native_module with an index and then
 * look at both places where the result must show up, vm.module_cache and vm.modules. Two cases
 * freeze the heap first, to see where objects made during and after a registration live. The last
 * ones cover the helpers that put functions, properties, constants and type methods into member
 * tables.
 */
#include "vm_fixture.h"

#include "core/native.h"
#include "core/subsystem.h"

namespace {
// The two bodies return different numbers, and the tests compare only the function pointers to see
// which definition a table holds.
Value native_one(int, Value*) { return make_int(1); }
Value native_two(int, Value*) { return make_int(2); }

ObjModule* module_of(const char* name) {
    Value v;
    if (!table_get(&vm.modules, str(name), &v)) return nullptr;
    return as<ObjModule>(v);
}
}  // namespace

TEST(NativeModules, NameTableAndLookup) {
    const char* names[] = {"Math", "Display", "File", "JSON", "Draw", "Bytes", "Bitmap",
                           "Sprite", "Scene", "GPIO", "GC", "Http", "MQTT", "GridMap",
                           "Input", "Timer", "I2C", "Power", "LED", "Sound"};
    // The order of names is the order of the indices, so Math must stay 0 and Sound 19. The array
    // needs an entry for every module, because the loop reads names[i] up to kNativeModuleCount.
    for (int i = 0; i < kNativeModuleCount; ++i) {
        EXPECT_STREQ(native_modules[i].name, names[i]);
        EXPECT_EQ(native_module_index(names[i], std::strlen(names[i])), i);
    }
    // Near misses must fail: other case, empty, one letter too many, one too few.
    for (const char* unknown : {"math", "MATH", "", "Mathx", "Mat", "Vector"})
        EXPECT_EQ(native_module_index(unknown, std::strlen(unknown)), -1) << unknown;
    // The length decides, not a NUL in the caller's buffer.
    EXPECT_EQ(native_module_index("GCX", 2), 10);
}

class NativeTest : public VmTest {};

TEST_F(NativeTest, UsingAModuleTwiceRegistersItOnce) {
    ObjModule* first = use_native_module(0);
    ASSERT_NE(first, nullptr);
    // The head is taken after the first call, since that call does allocate.
    Obj* head = vm.objects;
    ObjModule* second = use_native_module(0);
    EXPECT_EQ(first, second);
    EXPECT_EQ(vm.objects, head);  // nothing made the second time
    EXPECT_EQ(vm.module_cache[0], first);
    EXPECT_EQ(module_of("Math"), first);
    EXPECT_STREQ(first->name->chars(), "Math");
}

TEST_F(NativeTest, EveryModuleHasItsNameAsFile) {
    for (int i = 0; i < kNativeModuleCount; ++i) {
        ObjModule* module = use_native_module(i);
        ASSERT_NE(module, nullptr) << i;
        Value file;
        ASSERT_TRUE(table_get(&module->members, str("__file__"), &file));
        EXPECT_STREQ(as_cstring(file), native_modules[i].name);
        // Compares pointers, not text: both must be the same interned string.
        EXPECT_EQ(as_string(file), module->name);
    }
    EXPECT_EQ(table_live_count(&vm.modules), kNativeModuleCount);
}

namespace {
// Counts the calls of the callback below, so a test can tell one registration from two.
int sound_registrations = 0;
ObjModule* register_test_sound() {
    ++sound_registrations;
    ObjModule* module = empty_native_module("Sound");
    define_native_constant(&module->members, "fromTest", make_int(1));
    return module;
}
const SubsystemModule test_modules[] = {{"Sound", register_test_sound}};
// module_count has to match the length of test_modules.
const Subsystem test_sound{.name = "test sound", .modules = test_modules, .module_count = 1};
}  // namespace

TEST_F(NativeTest, ASubsystemProvidesItsModulesAndTheRestStayEmpty) {
    register_subsystem(&test_sound);
    register_subsystem(&test_sound);   // once is enough
    // The counter is a global that outlives a test, so it is zeroed just before the single use
    // that is measured.
    sound_registrations = 0;
    const int sound = native_module_index("Sound", 5);
    ObjModule* module = use_native_module(sound);
    ASSERT_NE(module, nullptr);
    EXPECT_EQ(sound_registrations, 1);
    Value member;
    EXPECT_TRUE(table_get(&module->members, str("fromTest"), &member));
    // Display has no provider here: only its "__file__".
    ObjModule* display = use_native_module(native_module_index("Display", 7));
    ASSERT_NE(display, nullptr);
    EXPECT_EQ(table_live_count(&display->members), 1);
    // test_sound is static and would stay registered; clearing gives later tests an empty Sound
    // module again.
    clear_subsystems();
}

TEST_F(NativeTest, IndexOutsideTheTableHasNoModule) {
    // Indices run from 0 to 19, so 20 is the first one past the end. A refused index must also
    // leave vm.modules without an entry.
    EXPECT_EQ(use_native_module(20), nullptr);
    EXPECT_EQ(use_native_module(-1), nullptr);
    EXPECT_EQ(register_native_module(31), nullptr);
    EXPECT_EQ(vm.modules.count, 0);
}

TEST_F(NativeTest, NewModuleReturnsTheExistingOne) {
    ObjString* name = copy_string("Custom");
    ObjModule* a = new_module(name);
    EXPECT_EQ(new_module(name), a);
    EXPECT_EQ(empty_native_module("Custom"), a);
}

TEST_F(NativeTest, RegistrationIsFrozenAndItsStringsStayInterned) {
    push(str("the loaded program"));
    vm.gc_enabled = true;
    freeze_heap();
    pop();
    // Fixes the starting point: neither string is interned yet, so the ones found later were made
    // by the registration.
    ASSERT_EQ(table_find_string(&vm.strings, "Math", 4, hash_string("Math", 4)), nullptr);
    ASSERT_EQ(table_find_string(&vm.strings, "__file__", 8, hash_string("__file__", 8)), nullptr);

    ObjModule* math = use_native_module(0);
    EXPECT_TRUE(vm.gc_enabled);  // restored after registration
    // What the registration made is in vm.permanent, and the collectable list stays empty.
    EXPECT_EQ(vm.objects, nullptr);
    EXPECT_TRUE(in_object_list(vm.permanent, math));
    EXPECT_TRUE(in_object_list(vm.permanent, math->name));
    EXPECT_EQ(vm.new_string_count, 0);

    // Unreachable from any root but frozen: several collections keep it.
    vm.module_cache[0] = nullptr;
    // Cuts the second way to the module; the cache slot above was the first.
    table_delete(&vm.modules, make_obj(math->name));
    for (int i = 0; i < 3; ++i) collect_garbage();
    ObjString* name = table_find_string(&vm.strings, "Math", 4, hash_string("Math", 4));
    EXPECT_EQ(name, math->name);
    EXPECT_TRUE(name->marked);
    EXPECT_NE(table_find_string(&vm.strings, "__file__", 8, hash_string("__file__", 8)), nullptr);
}

TEST_F(NativeTest, ModuleMembersMadeAfterRegistrationStayAlive) {
    push(str("the loaded program"));
    vm.gc_enabled = true;
    freeze_heap();
    pop();
    // The module is frozen, but the list below is an ordinary collectable object that ends up
    // referenced only from its members. The collector must therefore still look inside frozen
    // modules.
    ObjModule* m = use_native_module(2);
    ObjList* list = new_list();
    // Keeps the list reachable while the definition interns its name, which may allocate.
    push(make_obj(list));
    define_native_constant(&m->members, "items", make_obj(list));
    pop();
    list_append(list, str("kept"));
    collect_garbage();
    EXPECT_TRUE(in_object_list(vm.objects, list));
    EXPECT_EQ(printed(make_obj(list)), "[kept]");
}

TEST_F(NativeTest, DefiningANativeTwiceReplacesTheFirst) {
    Table table;
    init_table(&table);
    // True means the name was new, false that an existing entry was replaced; the second call must
    // leave one live entry.
    EXPECT_TRUE(define_native(&table, "f", native_one));
    EXPECT_FALSE(define_native(&table, "f", native_two));
    EXPECT_EQ(table_live_count(&table), 1);
    Value v;
    ASSERT_TRUE(table_get(&table, str("f"), &v));
    ASSERT_TRUE(is_obj_kind(ObjType::Native, v));
    EXPECT_EQ(as<ObjNative>(v)->function, native_two);
    EXPECT_EQ(as<ObjNative>(v)->is_property, 0);
    EXPECT_TRUE(as<ObjNative>(v)->marked);

    EXPECT_TRUE(define_native_property(&table, "p", native_one));
    ASSERT_TRUE(table_get(&table, str("p"), &v));
    EXPECT_EQ(as<ObjNative>(v)->is_property, 1);

    define_native_constant(&table, "PI", box_double(3.25));
    ASSERT_TRUE(table_get(&table, str("PI"), &v));
    // 3.25 has an exact binary form, so an exact compare is right here.
    EXPECT_EQ(as_float(v), 3.25);
    free_table(&table);
}

TEST_F(NativeTest, TypeMethodsGoToTheirTable) {
    EXPECT_TRUE(define_type_method(TypeMethods::String, "zz_test_method", native_one));
    Value v;
    EXPECT_TRUE(table_get(method_table(TypeMethods::String), str("zz_test_method"), &v));
    EXPECT_FALSE(table_get(method_table(TypeMethods::List), str("zz_test_method"), &v));
    // A value with no table behind it gives null.
    EXPECT_EQ(method_table(static_cast<TypeMethods>(11)), nullptr);
}
