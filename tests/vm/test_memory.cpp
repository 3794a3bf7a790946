/*
 * Checks the VM's memory accounting and its collector: what ReallocAlloc counts, when a collection
 * starts, what it keeps, and what release_object gives back. The tests work on the one global vm
 * and read its counters and object lists directly. Collection is off after init_vm, so a test that
 * wants it sets vm.gc_enabled, often after freezing the startup objects out of the collector's
 * way. From then on a growing allocation may collect, and an object held only by a C++ local has
 * to be pushed before the next one.
 */
#include "vm_fixture.h"

#include "core/error.h"

#include <string>
#include <vector>

namespace {

// Sets KIVO_GC_STRESS for one scope and puts the old value back.
class StressEnv {
public:
    // A null value removes the variable, which is a different case from setting it to an empty
    // string.
    explicit StressEnv(const char* value) {
        const char* old = std::getenv("KIVO_GC_STRESS");
        had_ = old != nullptr;
        // Copied before the change below, because setenv and unsetenv may invalidate the pointer
        // that getenv returned.
        if (had_) old_ = old;
        if (value)
            setenv("KIVO_GC_STRESS", value, 1);
        else
            unsetenv("KIVO_GC_STRESS");
    }
    ~StressEnv() {
        if (had_)
            setenv("KIVO_GC_STRESS", old_.c_str(), 1);
        else
            unsetenv("KIVO_GC_STRESS");
    }

private:
    // Tells a variable that was unset from one that was empty; old_ is empty in both cases.
    bool had_ = false;
    std::string old_;
};

}  // namespace

TEST(GcStressSwitch, ReadFromTheEnvironment) {
    struct Case { const char* value; bool on; };
    // Unset, empty and "0" mean off. "yes" turns the switch on, so the value does not have to be a
    // number.
    for (const Case& c : {Case{nullptr, false}, Case{"", false}, Case{"0", false}, Case{"1", true}, Case{"yes", true}}) {
        StressEnv env(c.value);
        // Streaming a null const char* is undefined, so the unset case prints a word of its own.
        EXPECT_EQ(gc_stress_requested(), c.on) << (c.value ? c.value : "(unset)");
    }
}

TEST_F(VmTest, ReallocAllocOfNothingIsNothing) {
    uint64_t before = vm.bytes_allocated;
    EXPECT_EQ(ReallocAlloc(nullptr, 0, 0), nullptr);
    EXPECT_EQ(vm.bytes_allocated, before);
    // The counter moves by new size minus old size: +100, then -60, then -40. The caller has to
    // pass the block's true old size, or the total drifts.
    void* p = ReallocAlloc(nullptr, 0, 100);
    EXPECT_EQ(vm.bytes_allocated, before + 100);
    p = ReallocAlloc(p, 100, 40);
    EXPECT_EQ(vm.bytes_allocated, before + 40);
    EXPECT_EQ(ReallocAlloc(p, 40, 0), nullptr);
    EXPECT_EQ(vm.bytes_allocated, before);
}

TEST_F(VmTest, ThresholdAfterCollectionIsTotalTimesFactor) {
    // With the startup objects frozen, the collections below find nothing to free that would lower
    // the made-up total.
    freeze_startup_heap();
    uint64_t real = vm.bytes_allocated;
    vm.gc_enabled = true;
    vm.bytes_allocated = 10000;  // what a collection leaves live
    collect_garbage();
    // The default factor is 1.7: 10000 * 1.7 = 17000. With 2.0 the same total gives 20000.
    EXPECT_EQ(vm.next_gc, 17000u);
    vm.gc_factor = 2.0f;
    collect_garbage();
    EXPECT_EQ(vm.next_gc, 20000u);
    // Later frees subtract real sizes, so the real total has to be back before the VM is torn
    // down.
    vm.bytes_allocated = real;
}

// What the interpreter remembers of the globals, the closure a global call
// found among them too, is forgotten at a collection, which may free that
// closure and give its address to another object.
TEST_F(VmTest, ACollectionMovesTheGlobalsLayout) {
    freeze_startup_heap();
    vm.gc_enabled = true;
    const uint64_t before = vm.globals_layout;
    collect_garbage();
    EXPECT_NE(vm.globals_layout, before);
}

TEST_F(VmTest, SmallProgramNeverCollects) {
    if (vm.gc_stress) GTEST_SKIP() << "every allocation collects under KIVO_GC_STRESS";
    EXPECT_EQ(vm.next_gc, 8192u);
    // What init_vm made (natives, method tables) is frozen at run start, and
    // the threshold then follows the total that survived.
    freeze_startup_heap();
    // A copy, because the collection that the second loop provokes rewrites vm.next_gc. The loop
    // has to end at the old threshold.
    const uint64_t threshold = vm.next_gc;
    vm.gc_enabled = true;
    ObjList* keep = new_list();
    // On the stack, the list keeps everything appended to it alive. The total therefore stays high
    // after the collection, the new threshold lies well above it, and the count stops at 1.
    push(make_obj(keep));
    while (vm.bytes_allocated + 200 < threshold) list_append(keep, make_obj(new_list()));
    EXPECT_EQ(vm.gc_count, 0);
    while (vm.bytes_allocated <= threshold) list_append(keep, make_obj(new_list()));
    EXPECT_EQ(vm.gc_count, 1);
    pop();
}

TEST_F(VmTest, CollectionIsOffUntilSwitchedOn) {
    EXPECT_FALSE(vm.gc_enabled);
    const int startup = object_count(vm.objects);
    // Nothing refers to these lists, so a single collection would make the count below fall short
    // of 2000.
    for (int i = 0; i < 2000; ++i) new_list();  // well past the threshold
    EXPECT_EQ(vm.gc_count, 0);
    EXPECT_EQ(object_count(vm.objects), startup + 2000);
}

TEST_F(VmTest, StressCollectsOnEveryGrowingAllocation) {
    vm.gc_stress = true;
    vm.gc_enabled = true;
    int before = vm.gc_count;
    // An empty list is one allocation, the record without items, and so one collection.
    ObjList* list = new_list();
    EXPECT_EQ(vm.gc_count, before + 1);
    // The append allocates the first items and collects on the way; without this push the list
    // itself would be freed under it.
    push(make_obj(list));
    list_append(list, NIL_VAL);
    EXPECT_EQ(vm.gc_count, before + 2);
    release_object(list);  // giving memory back never collects
    EXPECT_EQ(vm.gc_count, before + 2);
    pop();
}

// The collector keeps what the stack and the globals reach and frees the rest;
// run with and without the stress switch so every step of building the graph
// is also a collection.
class CollectorTest : public ::testing::TestWithParam<const char*> {
protected:
    // The variable is changed only until SetUp returns, so init_vm has to run inside this scope to
    // start with the parameter's setting.
    void SetUp() override {
        StressEnv env(GetParam());
        init_vm();
        vm.gc_enabled = true;
    }
    void TearDown() override {
        free_vm();
        // Frees subtract the size they are given, so a block left behind or freed with the wrong
        // size anywhere in the test leaves a total other than 0.
        EXPECT_EQ(vm.bytes_allocated, 0u);
    }
};

// Sets table[key] = value with both on the stack while the table grows.
static void set_key(Table* table, const char* key, Value value) {
    // The value goes first because str() allocates and may collect. The key follows before
    // table_set grows the table; peek(0) reads it back from the top. The table's owner must
    // already be reachable.
    push(value);
    push(str(key));
    table_set(table, peek(0), value);
    drop(2);
}

TEST_P(CollectorTest, KeepsReachableAndFreesUnreachable) {
    // globals.g = [ {inst: Point instance {area: closure over "captured"}}, array 2x2 ]
    ObjString* g = copy_string("g");
    // Pushed before new_list(), which may collect. Both can be dropped once the globals hold them.
    push(make_obj(g));
    ObjList* root = new_list();
    push(make_obj(root));
    table_set(&vm.globals, make_obj(g), make_obj(root));
    drop(2);

    ObjMap* map = new_map();
    // Nothing else holds the map yet, and this first append allocates the root's items. Under
    // stress the test thus relies on list_append keeping its argument alive.
    list_append(root, make_obj(map));
    push(str("Point"));
    ObjClass* klass = new_class(as_string(peek(0)));
    push(make_obj(klass));
    ObjInstance* instance = new_instance(klass);
    push(make_obj(instance));
    set_key(&map->table, "inst", make_obj(instance));
    ObjFunction* fn = new_function();
    push(make_obj(fn));
    fn->name = copy_string("area");
    // Set before new_closure(), which gets only the function to learn how many upvalue slots it
    // needs.
    fn->upvalue_count = 1;
    ObjClosure* closure = new_closure(fn);
    push(make_obj(closure));
    ObjUpvalue* up = new_upvalue(nullptr);
    // Attached to the closure before str() allocates, since the upvalue is not on the stack
    // itself.
    closure->upvalues[0] = up;
    up->closed = str("captured");
    // A closed upvalue points at its own storage, so readers go through location whether it is
    // open or closed.
    up->location = &up->closed;
    set_key(&instance->fields, "area", make_obj(closure));
    // Takes off the name, class, instance, function and closure. By now the chain from the map
    // reaches them: instance to class, and its field to closure, function and upvalue.
    drop(5);
    Value dims[2] = {make_int(2), make_int(2)};
    ObjArray* array = new_array(2, dims);
    list_append(root, make_obj(array));

    // Reached from the stack only.
    ObjList* on_stack = new_list();
    push(make_obj(on_stack));
    list_append(on_stack, str("stacked"));

    // Unreachable.
    std::vector<Obj*> garbage;
    ObjList* lost = new_list();
    garbage.push_back(lost);
    push(make_obj(lost));
    ObjMap* lost_map = new_map();
    garbage.push_back(lost_map);
    list_append(lost, make_obj(lost_map));
    ObjString* lost_string = copy_string("garbage-xyz");
    garbage.push_back(lost_string);
    push(make_obj(lost_string));
    // The list holds the map and the map holds the list, so each is still referenced when both are
    // unreachable. Only reachability from the roots may decide.
    table_set(&lost_map->table, make_obj(lost_string), make_obj(lost));  // a cycle
    drop(2);

    // No object is made between this call and the lookups below: a new one could take a freed
    // address and seem to be a survivor.
    collect_garbage();

    for (Obj* o : std::initializer_list<Obj*>{root, map, klass, instance, fn, closure, up, array, on_stack, g})
        EXPECT_TRUE(in_object_list(vm.objects, o)) << type_name(make_obj(o));
    for (Obj* o : garbage) EXPECT_FALSE(in_object_list(vm.objects, o));
    // Interning alone must not keep a string alive. The table is searched directly because
    // copy_string would create the string again.
    EXPECT_EQ(table_find_string(&vm.strings, "garbage-xyz", 11, hash_string("garbage-xyz", 11)), nullptr);

    // The survivors are whole.
    EXPECT_EQ(printed(make_obj(on_stack)), "[stacked]");
    Value v;
    ASSERT_TRUE(table_get(&map->table, str("inst"), &v));
    ObjInstance* inst = as<ObjInstance>(v);
    ASSERT_TRUE(table_get(&inst->fields, str("area"), &v));
    ObjClosure* c = as<ObjClosure>(v);
    EXPECT_STREQ(c->function->name->chars(), "area");
    EXPECT_STREQ(as_cstring(*c->upvalues[0]->location), "captured");
    EXPECT_EQ(printed(make_obj(root)), "[{inst: Point instance}, Array <2*2*>]");

    // Dropping the last reference frees them in the next collection.
    pop();
    // The popped stack slot was the root of on_stack, this global is the root of the rest. The C++
    // locals still pointing into the graph do not count.
    table_delete(&vm.globals, make_obj(g));
    collect_garbage();
    EXPECT_FALSE(in_object_list(vm.objects, root));
    EXPECT_FALSE(in_object_list(vm.objects, on_stack));
    // This string sits at the far end of the chain, behind list, map, instance, closure and
    // upvalue, so its absence shows that the sweep got that far.
    EXPECT_EQ(table_find_string(&vm.strings, "captured", 8, hash_string("captured", 8)), nullptr);
}

TEST_P(CollectorTest, FrozenObjectsAreNeverSwept) {
    // Under stress each allocation would otherwise collect, and the garbage list made below would
    // be gone before the freeze.
    vm.gc_enabled = false;  // as while a program loads
    const int startup = object_count(vm.objects);
    ObjList* kept = new_list();
    push(make_obj(kept));
    ObjString* name = copy_string("frozen-name");
    push(make_obj(name));
    new_list();             // garbage of the load: the freeze collects it first
    vm.gc_enabled = true;
    freeze_heap();
    // The two extra objects are kept and name; the unreferenced list was collected and not frozen.
    EXPECT_EQ(object_count(vm.permanent), startup + 2);
    drop(2);                // unreachable from here on, but frozen
    EXPECT_EQ(vm.objects, nullptr);
    EXPECT_TRUE(in_object_list(vm.permanent, kept));
    EXPECT_TRUE(in_object_list(vm.permanent, name));

    ObjList* later = new_list();          // unreachable, made after
    copy_string("later-name");
    EXPECT_GT(vm.new_string_count, 0);
    collect_garbage();
    // The second run starts from the marks the first one left. Frozen objects keep theirs set,
    // which a single run would not show.
    collect_garbage();
    EXPECT_TRUE(in_object_list(vm.permanent, kept));
    EXPECT_TRUE(kept->marked);
    EXPECT_FALSE(in_object_list(vm.objects, later));
    // Frozen strings stay interned, so equal text gives the same object and adds nothing to
    // new_string_count.
    EXPECT_EQ(copy_string("frozen-name"), name);
    EXPECT_EQ(table_find_string(&vm.strings, "later-name", 10, hash_string("later-name", 10)), nullptr);
    EXPECT_EQ(vm.new_string_count, 0);
}

TEST_P(CollectorTest, ExceptionSurvivesACollectionBeforeItIsPushed) {
    // Only a C++ local holds the result here, so something other than the stack has to keep the
    // exception reachable until the push.
    Value e = vm_runtime_error(ERR_TYPE_MISMATCH, "bad value %d", 5);
    collect_garbage();  // as if something allocated before the caller pushed it
    push(e);
    collect_garbage();
    ObjException* exception = as<ObjException>(e);
    EXPECT_STREQ(exception->name->chars(), "ERR_TYPE_MISMATCH");
    EXPECT_STREQ(exception->message->chars(), "bad value 5");
    EXPECT_EQ(exception->trace->count, 0);
    pop();
}

// The last argument names each run, Plain for "0" and Stress for "1"; test names must be unique
// and alphanumeric.
INSTANTIATE_TEST_SUITE_P(StressOffAndOn, CollectorTest, ::testing::Values("0", "1"),
                         [](const auto& info) { return std::string(info.param[0] == '1' ? "Stress" : "Plain"); });

TEST_F(VmTest, ReleasedListIsEmptyAndGrowsAgain) {
    ObjList* list = new_list();
    for (int i = 0; i < 3; ++i) list_append(list, make_int(i));
    // Taken with room for 8 items allocated. The release gives back those 8 slots but not the list
    // record, and the next append takes 8 again, which brings the total back to this value.
    uint64_t before = vm.bytes_allocated;
    release_object(list);
    EXPECT_EQ(list->count, 0);
    EXPECT_EQ(list->capacity, 0);
    EXPECT_EQ(list->items, nullptr);
    EXPECT_EQ(vm.bytes_allocated, before - 8 * sizeof(Value));
    list_append(list, make_int(9));
    EXPECT_EQ(list->capacity, 8);
    EXPECT_EQ(list->count, 1);
    EXPECT_EQ(vm.bytes_allocated, before);
}

// A small literal is one block with its items; appending past them moves the
// items out (to 8, then doubling) and the record keeps its size for the free.
TEST_F(VmTest, LiteralListItemsLiveInTheRecordUntilItGrows) {
    const Value values[] = {make_int(1), make_int(2), make_int(3)};
    uint64_t before = vm.bytes_allocated;
    ObjList* list = new_list_of(values, 3);
    push(make_obj(list));
    EXPECT_EQ(vm.bytes_allocated - before, sizeof(ObjList) + 3 * sizeof(Value));
    EXPECT_TRUE(items_inline(list));
    EXPECT_EQ(list->capacity, 3);
    list_append(list, make_int(4));
    EXPECT_FALSE(items_inline(list));
    EXPECT_EQ(list->capacity, 8);
    for (int i = 0; i < 4; ++i) EXPECT_EQ(list->items[i], make_int(i + 1));
    // The 3 inline slots stay part of the record after the move, so 11 values are counted for 4
    // items.
    EXPECT_EQ(vm.bytes_allocated - before, sizeof(ObjList) + 3 * sizeof(Value) + 8 * sizeof(Value));
    release_object(list);
    EXPECT_EQ(list->items, nullptr);
    EXPECT_EQ(vm.bytes_allocated - before, sizeof(ObjList) + 3 * sizeof(Value));

    // Released while inline, and a literal too long to be inline.
    ObjList* small = new_list_of(values, 2);
    // Inline items are no block of their own and must not be freed separately. The next append
    // does not return to the two old slots but allocates 8.
    release_object(small);
    EXPECT_EQ(small->items, nullptr);
    list_append(small, make_int(7));
    EXPECT_EQ(small->capacity, 8);
    // One item more than may be inline, the shortest literal that needs a separate block.
    Value many[kListInlineMax + 1];
    for (Value& v : many) v = make_int(5);
    ObjList* large = new_list_of(many, kListInlineMax + 1);
    EXPECT_FALSE(items_inline(large));
    EXPECT_EQ(large->count, kListInlineMax + 1);
    pop();
}

TEST_F(VmTest, ReleaseOfOtherKinds) {
    ObjMap* map = new_map();
    table_set(&map->table, make_int(1), make_int(2));
    release_object(map);
    EXPECT_EQ(map->table.capacity, 0);
    EXPECT_EQ(map->table.entries, nullptr);

    Value dims[1] = {make_int(4)};
    ObjArray* array = new_array(1, dims);
    release_object(array);
    EXPECT_EQ(array->count, 0);
    EXPECT_EQ(array->dim_count, 0);
    EXPECT_EQ(printed(make_obj(array)), "Array <>");

    ObjFile* file = new_file_object("t.txt", "w", std::tmpfile());
    // Clearing the stream is what makes the second call below harmless, since closing a FILE twice
    // is undefined.
    release_object(file);
    EXPECT_EQ(file->stream, nullptr);
    release_object(file);  // twice is harmless

    ObjStructDef* def = new_struct_def(copy_string("S"), 3);
    release_object(def);
    EXPECT_EQ(def->field_count, 0);
    EXPECT_EQ(def->names, nullptr);
}

namespace {
int free_calls = 0;
int free_calls_with_data = 0;
// Runs for a release and again for the final free, so it has to accept null data. The 16 must
// match the size the test allocated. It leaves object->data set; clearing it is up to
// release_object.
void count_free(ObjAbstract* object) {
    ++free_calls;
    if (!object->data) return;
    ++free_calls_with_data;
    ReallocAlloc(object->data, 16, 0);
}
}  // namespace

TEST_F(VmTest, AbstractFreeCallbackSeesNullDataAfterRelease) {
    free_calls = free_calls_with_data = 0;
    Table* shared = abstract_member_table(AbstractKind::Bytes);
    // Filled before the object is made, so that there are entries to borrow and the two pointers
    // can be compared.
    table_set(shared, str("size"), make_int(0));
    ObjAbstract* a = new_abstract(AbstractKind::Bytes);
    EXPECT_EQ(a->members.entries, shared->entries);
    EXPECT_EQ(a->members.borrowed, 1);
    a->data = ReallocAlloc(nullptr, 0, 16);
    a->free_fn = count_free;
    release_object(a);
    EXPECT_EQ(a->data, nullptr);
    EXPECT_EQ(a->members.capacity, 0);
    EXPECT_EQ(free_calls_with_data, 1);
    ASSERT_EQ(vm.objects, a);
    // Unlinked by hand before the free, as a sweep would do, or the VM's list would keep a
    // dangling pointer. The assertion above makes sure the object is the head.
    vm.objects = a->next;
    free_heap_object(a);  // the collector's later free
    // The first call came from the release and saw the data, the second from this free and saw
    // null, so the 16 bytes were freed once.
    EXPECT_EQ(free_calls, 2);
    EXPECT_EQ(free_calls_with_data, 1);
    EXPECT_NE(shared->entries, nullptr);  // the shared slots stay
}

TEST_F(VmTest, MapIteratorCountsLiveKeys) {
    ObjMap* map = new_map();
    // The nil values matter: a key counts as live whatever its value, and only the two deleted
    // ones drop out, 5 - 2 = 3.
    for (int i = 0; i < 5; ++i) table_set(&map->table, make_int(i), NIL_VAL);
    table_delete(&map->table, make_int(1));
    table_delete(&map->table, make_int(3));
    EXPECT_EQ(new_iterator(map)->count, 3);

    ObjString* s = copy_string("four");
    EXPECT_EQ(new_iterator(s)->count, 4);
    Value dims[2] = {make_int(2), make_int(3)};
    // An array is counted over all its dimensions, 2 * 3 = 6, and not by its first one.
    EXPECT_EQ(new_iterator(new_array(2, dims))->count, 6);
}
