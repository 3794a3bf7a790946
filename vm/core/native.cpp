/*
 * Finds built-in modules by name, builds each on first use and enters it in vm.modules, and gives
 * registration code the helpers that fill member and method tables. A lookup yields an index into
 * native_modules; use_native_module takes that index, answers from vm.module_cache when it can and
 * otherwise registers the module with collection off. The helpers keep fresh objects on the VM
 * stack until a table holds them, because further allocation may collect.
 */
#include "core/native.h"

#include "core/memory.h"
#include "core/subsystem.h"

#include <cstring>

// An entry's position is also its slot in vm.module_cache. A null function sends registration to
// the subsystem provider of that name.
const NativeModuleEntry native_modules[kNativeModuleCount] = {
    {"Math", register_math_module},
    {"Display", nullptr},
    {"File", register_file_module},
    {"JSON", register_json_module},
    {"Draw", nullptr},
    {"Bytes", register_bytes_module},
    {"Bitmap", nullptr},
    {"Sprite", nullptr},
    {"Scene", nullptr},
    {"GPIO", nullptr},
    {"GC", register_gc_module},
    {"Http", register_http_module},
    {"MQTT", nullptr},
    {"GridMap", nullptr},
    {"Input", nullptr},
    {"Timer", nullptr},
    {"I2C", nullptr},
    {"Power", nullptr},
    {"LED", nullptr},
    {"Sound", nullptr},
};

// Lengths are compared first, so name needs no terminator and "Bit" does not match "Bitmap". The
// -1 for an unknown name makes use_native_module return null.
int native_module_index(const char* name, size_t length) {
    for (int i = 0; i < kNativeModuleCount; ++i) {
        const char* candidate = native_modules[i].name;
        if (std::strlen(candidate) == length && std::memcmp(candidate, name, length) == 0) return i;
    }
    return -1;
}

ObjModule* register_native_module(int index) {
    if (index < 0 || index >= kNativeModuleCount) return nullptr;
    const NativeModuleEntry& entry = native_modules[index];
    if (entry.register_fn) return entry.register_fn();
    // The modules of the subsystem libraries come from their descriptors; a
    // module that no linked library provides answers as an empty module.
    if (ObjModule* (*provider)() = subsystem_module_provider(entry.name)) return provider();
    return empty_native_module(entry.name);
}

ObjModule* use_native_module(int index) {
    if (index < 0 || index >= kNativeModuleCount) return nullptr;
    ObjModule* module = index < kModuleCacheSize ? vm.module_cache[index] : nullptr;
    if (!module) {
        bool collecting = vm.gc_enabled;
        // With collection off, no sweep can free old_head, where the freezing walk below has to
        // stop.
        vm.gc_enabled = false;
        Obj* old_head = vm.objects;
        module = register_native_module(index);
        freeze_objects_since(old_head);
        vm.gc_enabled = collecting;
        if (!module) return nullptr;
        if (index < kModuleCacheSize) vm.module_cache[index] = module;
    }
    // Done on a cache hit too. The collector does not trace a frozen module again; it reaches
    // later members by walking vm.modules.
    table_set(&vm.modules, make_obj(module->name), make_obj(module));
    return module;
}

// A name already in vm.modules gives back that same module, its members untouched.
ObjModule* new_module(ObjString* name) {
    Value existing;
    if (table_get(&vm.modules, make_obj(name), &existing) && is_obj_kind(ObjType::Module, existing))
        return as<ObjModule>(existing);
    push(make_obj(name));
    ObjModule* module = new_module_object(name);
    push(make_obj(module));
    ObjString* file_key = copy_string("__file__", 8);
    push(make_obj(file_key));
    table_set(&module->members, make_obj(file_key), make_obj(name));
    table_set(&vm.modules, make_obj(name), make_obj(module));
    drop(3);
    return module;
}

ObjModule* empty_native_module(const char* name) {
    return new_module(copy_string(name));
}

static bool define(Table* table, const char* name, NativeFn function, bool is_property) {
    ObjNative* native = new_native(function, is_property);
    push(make_obj(native));
    ObjString* key = copy_string(name);
    push(make_obj(key));
    bool added = table_set(table, make_obj(key), make_obj(native));
    drop(2);
    return added;
}

bool define_native(Table* table, const char* name, NativeFn function) {
    return define(table, name, function, false);
}

bool define_native_property(Table* table, const char* name, NativeFn function) {
    return define(table, name, function, true);
}

// value is pushed before the key is made: it may be an object nothing else holds yet.
void define_native_constant(Table* table, const char* name, Value value) {
    push(value);
    ObjString* key = copy_string(name);
    push(make_obj(key));
    table_set(table, make_obj(key), value);
    drop(2);
}

bool define_type_method(TypeMethods type, const char* name, NativeFn function) {
    Table* table = method_table(type);
    if (!table) return false;
    return define(table, name, function, false);
}
