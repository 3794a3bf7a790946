// Native functions, native modules and the per-type method tables.
//
// A native gets the argument count and the live stack slots of its call. As a
// method (module members, built-in type methods, accessors) slots[0] is the
// receiver and the arguments are slots[1..argc]; as a plain function (globals,
// CALL) slots[0] is the first argument. Misuse is reported by returning what
// vm_runtime_error returns.
#pragma once

#include "core/object.h"
#include "core/table.h"
#include "core/vm.h"

#include <cstddef>

// The module numbers of USEMODULE, in their fixed order. The core's own
// modules carry their register function; the others are provided by the
// subsystem libraries' descriptors (core/subsystem.h).
struct NativeModuleEntry {
    const char* name;
    ObjModule* (*register_fn)();   // null: provided by a subsystem
};

constexpr int kNativeModuleCount = 20;
extern const NativeModuleEntry native_modules[kNativeModuleCount];

// Index of the module of that exact name (case counts), or -1.
int native_module_index(const char* name, size_t length);

// Calls the register function of entry index; null for an index outside the table.
ObjModule* register_native_module(int index);
// USEMODULE: the cached module, or registers it once with collection off and
// freezes what registration made; then enters it into the modules table.
// Null for an index outside the table.
ObjModule* use_native_module(int index);

// The module of that name, made (with its "__file__" member) when new.
ObjModule* new_module(ObjString* name);
// A module with nothing but its "__file__": for modules not built yet.
ObjModule* empty_native_module(const char* name);

bool define_native(Table* table, const char* name, NativeFn function);
bool define_native_property(Table* table, const char* name, NativeFn function);
void define_native_constant(Table* table, const char* name, Value value);
bool define_type_method(TypeMethods type, const char* name, NativeFn function);

void register_string_methods();
void register_list_methods();
void register_map_methods();
void register_array_methods();
void register_integer_methods();
void register_float_methods();
void register_nil_methods();
void register_instance_methods();
void register_struct_methods();
void register_file_methods();
void register_bitmap_methods();
// The natives of the globals table.
void register_core_natives();

ObjModule* register_math_module();
ObjModule* register_file_module();
ObjModule* register_json_module();
ObjModule* register_bytes_module();
ObjModule* register_gc_module();
ObjModule* register_http_module();
