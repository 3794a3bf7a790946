// Calls, closures, classes and property access.
#include "runtime/interpreter.h"

#include "core/debug_hook.h"
#include "core/error.h"
#include "core/memory.h"
#include "core/native.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <string>

bool raise_error(int code, const char* format, ...) {
    char message[1024];
    va_list args;
    va_start(args, format);
    std::vsnprintf(message, sizeof message, format, args);
    va_end(args);
    push(vm_runtime_error(code, "%s", message));
    return false;
}

bool frame_raised() {
    return vm.frame_count > 0 && vm.frames[vm.frame_count - 1].ip == kThrowProgram;
}

static const char* function_name(const ObjFunction* function) {
    return function->name ? function->name->chars() : "<script>";
}

// ---- frames --------------------------------------------------------------------

static void ensure_frame_room() {
    if (vm.frame_count < vm.frame_capacity) return;
    int32_t capacity = vm.frame_capacity < 1 ? 16 : vm.frame_capacity;
    while (capacity <= vm.frame_count) capacity *= 2;
    vm.frames = grow_array<CallFrame>(vm.frames, static_cast<size_t>(vm.frame_capacity), static_cast<size_t>(capacity));
    vm.frame_capacity = capacity;
}

// The program stack is 256 slots; the reserve above it is for the
// temporaries of natives and of raising, never for program values.
static bool stack_exhausted() { return vm.stack_top > vm.stack + kStackMax; }

static bool raise_stack_overflow() {
    return raise_error(ERR_RECURSION_DEPTH_EXCEEDED, "Stack overflow: too many nested calls.");
}

bool call_closure(ObjClosure* closure, int argc) {
    ObjFunction* function = closure->function;
    if (argc != function->arity)
        return raise_error(ERR_INVALID_ARG_NUMBER, "Function '%s' expects %d arguments, but got %d.",
                           function_name(function), function->arity, argc);
    if (stack_exhausted()) return raise_stack_overflow();
    ensure_frame_room();
    CallFrame* frame = &vm.frames[vm.frame_count++];
    frame->ip = debug_hook_armed.load(std::memory_order_relaxed) ? const_cast<uint8_t*>(kDebugEnterProgram)
                                                                 : function->chunk.code;
    frame->slots = vm.stack_top - argc - 1;
    frame->closure = closure;
    frame->constants = function->chunk.constants;
    return true;
}

// A native as a plain function: slots start at the first argument.
static bool call_native_function(ObjNative* native, int argc) {
    if (stack_exhausted()) return raise_stack_overflow();
    Value* base = vm.stack_top - argc - 1;
    Value result = native->function(argc, base + 1);
    vm.stack_top = base;
    push(result);
    return !frame_raised();
}

// A native as a method: slots[0] is the receiver.
static bool call_native_method(ObjNative* native, int argc) {
    if (stack_exhausted()) return raise_stack_overflow();
    Value* base = vm.stack_top - argc - 1;
    Value result = native->function(argc, base);
    vm.stack_top = base;
    push(result);
    return !frame_raised();
}

static Value cached_constructor(ObjClass* klass, int argc) {
    if (argc < kConstructorCacheSize && !is_empty(klass->constructors[argc])) return klass->constructors[argc];
    char name[16];
    int length = make_constructor_name(argc, name);
    ObjString* key = copy_string(name, static_cast<size_t>(length));
    Value found = NIL_VAL;
    if (!table_get(&klass->methods, make_obj(key), &found) || !is_obj_kind(ObjType::Closure, found)) found = NIL_VAL;
    if (argc < kConstructorCacheSize) klass->constructors[argc] = found;
    return found;
}

bool call_value(Value callee, int argc) {
    if (!is_obj(callee)) return raise_error(ERR_TYPE_MISMATCH, "Can only call functions and classes.");
    Value* slot = vm.stack_top - argc - 1;
    switch (obj_type(callee)) {
    case ObjType::BoundMethod: {
        ObjBoundMethod* bound = as<ObjBoundMethod>(callee);
        // The bound method may be the only holder of its closure: grow the
        // frames before its slot is overwritten.
        ensure_frame_room();
        *slot = bound->receiver;
        return call_closure(bound->method, argc);
    }
    case ObjType::Closure: return call_closure(as<ObjClosure>(callee), argc);
    case ObjType::Class: {
        ObjClass* klass = as<ObjClass>(callee);
        ObjInstance* instance = new_instance(klass);
        *slot = make_obj(instance);
        Value constructor = cached_constructor(klass, argc);
        if (is_obj_kind(ObjType::Closure, constructor)) return call_closure(as<ObjClosure>(constructor), argc);
        if (argc == 0) return true;
        return raise_error(ERR_INVALID_ARG_NUMBER, "No constructor found for class '%s' that takes %d arguments.",
                           klass->name ? klass->name->chars() : "", argc);
    }
    case ObjType::Native: return call_native_function(as<ObjNative>(callee), argc);
    case ObjType::StructDef: {
        ObjStructDef* def = as<ObjStructDef>(callee);
        if (argc > def->field_count)
            return raise_error(ERR_INVALID_ARG_NUMBER, "Struct '%s' has %d fields but got %d arguments.",
                               def->name ? def->name->chars() : "", def->field_count, argc);
        ObjStruct* s = new_struct(def);
        for (int i = 0; i < argc; ++i) s->fields()[i] = slot[1 + i];
        vm.stack_top = slot;
        push(make_obj(s));
        return true;
    }
    default: return raise_error(ERR_TYPE_MISMATCH, "Can only call functions and classes.");
    }
}

bool call_callback(const Value* args, int argc, Value callee) {
    if (is_string(callee)) {
        Value global;
        if (vm.globals.count == 0 || !table_get(&vm.globals, callee, &global)) return false;
        if (!is_obj_kind(ObjType::Closure, global)) return false;
        callee = global;
    }
    ObjFunction* function = nullptr;
    if (is_obj_kind(ObjType::Closure, callee))
        function = as<ObjClosure>(callee)->function;
    else if (is_obj_kind(ObjType::BoundMethod, callee))
        function = as<ObjBoundMethod>(callee)->method->function;
    if (!function || function->arity != argc) return false;
    if (vm.stack_top + argc + 1 > vm.stack + kStackMax) return false;

    bool stored = false;
    if (event_ring.dispatch_state == DISPATCH_RUNNING && !event_ring.callback_function) {
        event_ring.callback_function = function;
        stored = true;
    }
    Value* saved_top = vm.stack_top;
    uint8_t* saved_ip = vm.frame_count > 0 ? vm.frames[vm.frame_count - 1].ip : nullptr;
    push(callee);
    for (int i = 0; i < argc; ++i) push(args[i]);
    if (call_value(callee, argc)) {
        if (stored) {
            event_ring.callback_frame = vm.frame_count - 1;
            watch_top_frame();
        }
        return true;
    }
    vm.stack_top = saved_top;
    if (vm.frame_count > 0) vm.frames[vm.frame_count - 1].ip = saved_ip;
    if (stored) event_ring.callback_function = nullptr;
    return false;
}

// ---- upvalues ------------------------------------------------------------------

ObjUpvalue* capture_upvalue(Value* local) {
    watch_top_frame();   // the local is the top frame's
    ObjUpvalue* previous = nullptr;
    ObjUpvalue* up = vm.open_upvalues;
    while (up && up->location > local) {
        previous = up;
        up = up->next;
    }
    if (up && up->location == local) return up;
    ObjUpvalue* created = new_upvalue(local);
    created->next = up;
    if (previous)
        previous->next = created;
    else
        vm.open_upvalues = created;
    return created;
}

void close_upvalues(Value* last) {
    while (vm.open_upvalues && vm.open_upvalues->location >= last) {
        ObjUpvalue* up = vm.open_upvalues;
        up->closed = *up->location;
        up->location = &up->closed;
        vm.open_upvalues = up->next;
    }
}

// ---- classes and structures --------------------------------------------------------

bool define_method(ObjString* name) {
    Value method = peek(0);
    // The compiler always leaves the class below the method; damaged code may not.
    if (!is_obj_kind(ObjType::Class, peek(1))) {
        pop();
        return raise_error(ERR_TYPE_MISMATCH, "Methods can only be defined in a class.");
    }
    ObjClass* klass = as<ObjClass>(peek(1));
    vm.method_epoch++;
    bool is_private = is_obj_kind(ObjType::Closure, method) && as<ObjClosure>(method)->function->private_flag == 1;
    if (is_private) {
        table_set(&klass->private_methods, make_obj(name), method);
    } else {
        table_set(&klass->methods, make_obj(name), method);
        if (name->length > 3 && name->chars()[0] == '@') {
            for (int i = 0; i < kOperatorCount; ++i)
                if (operator_name(i) == name) klass->operator_mask |= 1u << i;
        }
        if (name->length > 4 && std::strncmp(name->chars(), "init@", 5) == 0)
            for (Value& c : klass->constructors) c = EMPTY_VAL;
    }
    pop();
    return true;
}

bool inherit() {
    Value super = peek(1);
    if (!is_obj_kind(ObjType::Class, super)) return raise_error(ERR_TYPE_MISMATCH, "Superclass must be a class.");
    if (!is_obj_kind(ObjType::Class, peek(0))) return raise_error(ERR_TYPE_MISMATCH, "Only a class can inherit.");
    ObjClass* superclass = as<ObjClass>(super);
    ObjClass* subclass = as<ObjClass>(peek(0));
    vm.method_epoch++;
    table_add_all(&superclass->methods, &subclass->methods);
    subclass->operator_mask |= superclass->operator_mask;
    for (Value& c : subclass->constructors) c = EMPTY_VAL;
    pop();
    return true;
}

void build_struct(ObjString* name, int field_count) {
    ObjStructDef* def = new_struct_def(name, field_count);
    Value* pairs = vm.stack_top - 2 * field_count;
    for (int i = 0; i < def->field_count; ++i) {
        Value field = pairs[2 * i];
        def->names[i] = is_string(field) ? as_string(field) : nullptr;
        def->defaults[i] = pairs[2 * i + 1];
    }
    vm.stack_top = pairs;
    push(make_obj(def));
}

static int struct_field(const ObjStruct* s, const ObjString* name) {
    for (int i = 0; i < s->field_count && i < s->def->field_count; ++i)
        if (s->def->names[i] == name) return i;
    return -1;
}

static bool raise_missing_struct_field(const ObjStruct* s, const ObjString* name) {
    std::string fields;
    for (int i = 0; i < s->def->field_count; ++i) {
        if (i) fields += ", ";
        if (s->def->names[i]) fields += s->def->names[i]->chars();
    }
    if (fields.size() > 127) fields = fields.substr(0, 124) + "...";
    return raise_error(ERR_ATTRIBUTE_NOT_FOUND, "Struct '%s' has no field '%s' (fields: %s).",
                       s->def->name ? s->def->name->chars() : "", name->chars(), fields.c_str());
}

// ---- method calls --------------------------------------------------------------------

static bool lookup(const Table* table, ObjString* name, Value* out) {
    return table->count > 0 && table_get(table, make_obj(name), out);
}

// A method-table entry: natives are called as methods, closures as methods
// with the receiver in slot 0.
static bool call_table_entry(Value entry, int argc) {
    if (is_obj_kind(ObjType::Native, entry)) return call_native_method(as<ObjNative>(entry), argc);
    if (is_obj_kind(ObjType::Closure, entry)) return call_closure(as<ObjClosure>(entry), argc);
    return raise_error(ERR_TYPE_MISMATCH, "This object type does not support method calls.");
}

static bool call_field(Value value, int argc) {
    vm.stack_top[-argc - 1] = value;
    return call_value(value, argc);
}

static const char* class_name(const ObjClass* klass) { return klass->name ? klass->name->chars() : ""; }

struct BuiltinType {
    TypeMethods table;
    const char* label;   // as the errors of INVOKE name it
};

static bool builtin_type_of(Value v, BuiltinType* out) {
    if (is_int(v)) { *out = {TypeMethods::Integer, "Integer"}; return true; }
    if (is_float(v)) { *out = {TypeMethods::Float, "Float"}; return true; }
    if (is_nil(v)) { *out = {TypeMethods::Nil, "Nil"}; return true; }
    if (!is_obj(v)) return false;
    switch (obj_type(v)) {
    case ObjType::String: *out = {TypeMethods::String, "String"}; return true;
    case ObjType::List: *out = {TypeMethods::List, "List"}; return true;
    case ObjType::Map: *out = {TypeMethods::Map, "Map"}; return true;
    case ObjType::Array: *out = {TypeMethods::Array, "Array"}; return true;
    case ObjType::File: *out = {TypeMethods::File, "File"}; return true;
    case ObjType::Bitmap: *out = {TypeMethods::Bitmap, "Bitmap"}; return true;
    default: return false;
    }
}

bool invoke(ObjString* name, int argc) {
    Value receiver = peek(argc);
    Value found;
    if (is_obj(receiver)) {
        switch (obj_type(receiver)) {
        case ObjType::Instance: {
            ObjInstance* instance = as<ObjInstance>(receiver);
            if (lookup(&instance->fields, name, &found)) return call_field(found, argc);
            // The class's own methods come before the built-in ones, as they
            // do inside the class: a class may define its own copy or remove.
            if (lookup(&instance->klass->methods, name, &found)) return call_table_entry(found, argc);
            if (lookup(method_table(TypeMethods::Instance), name, &found)) return call_table_entry(found, argc);
            if (lookup(&instance->klass->private_methods, name, &found))
                return raise_error(ERR_PERMISSION_DENIED, "Cannot access private method '%s' from class '%s'.",
                                   name->chars(), class_name(instance->klass));
            return raise_error(ERR_ATTRIBUTE_NOT_FOUND, "Undefined method '%s' for class '%s'.", name->chars(),
                               class_name(instance->klass));
        }
        case ObjType::Struct: {
            ObjStruct* s = as<ObjStruct>(receiver);
            int field = struct_field(s, name);
            if (field >= 0) return call_field(s->fields()[field], argc);
            if (lookup(method_table(TypeMethods::Struct), name, &found)) return call_table_entry(found, argc);
            return raise_error(ERR_ATTRIBUTE_NOT_FOUND, "Struct '%s' has no field or method '%s'.",
                               s->def->name ? s->def->name->chars() : "", name->chars());
        }
        case ObjType::Module: {
            ObjModule* module = as<ObjModule>(receiver);
            if (!lookup(&module->members, name, &found))
                return raise_error(ERR_ATTRIBUTE_NOT_FOUND, "Module has no function '%s'.", name->chars());
            if (is_obj_kind(ObjType::Native, found) && as<ObjNative>(found)->is_property)
                return raise_error(ERR_INVALID_OPERATION, "'%s' is a property, use assignment syntax: obj.%s = value",
                                   name->chars(), name->chars());
            return call_table_entry(found, argc);
        }
        case ObjType::Abstract: {
            ObjAbstract* object = as<ObjAbstract>(receiver);
            if (!lookup(&object->members, name, &found))
                return raise_error(ERR_ATTRIBUTE_NOT_FOUND, "Abstract object has no method '%s'.", name->chars());
            if (is_obj_kind(ObjType::Native, found) && as<ObjNative>(found)->is_property)
                return raise_error(ERR_INVALID_OPERATION, "'%s' is a property, use assignment syntax: obj.%s = value",
                                   name->chars(), name->chars());
            return call_table_entry(found, argc);
        }
        case ObjType::Enumerator: {
            ObjEnum* e = as<ObjEnum>(receiver);
            if (!lookup(&e->values, name, &found))
                return raise_error(ERR_ATTRIBUTE_NOT_FOUND, "Enumerator has no member '%s'.", name->chars());
            return call_value(found, argc);
        }
        default: break;
        }
    }
    BuiltinType type;
    if (builtin_type_of(receiver, &type)) {
        if (lookup(method_table(type.table), name, &found)) return call_table_entry(found, argc);
        return raise_error(ERR_ATTRIBUTE_NOT_FOUND, "%s has no method '%s'.", type.label, name->chars());
    }
    if (!is_obj(receiver))
        return raise_error(ERR_UNKNOWN, "An unknown error occurred during method invocation.");
    return raise_error(ERR_TYPE_MISMATCH, "This object type does not support method calls.");
}

bool invoke_inside(ObjString* name, int argc) {
    Value receiver = peek(argc);
    Value found;
    if (is_obj_kind(ObjType::Instance, receiver)) {
        ObjInstance* instance = as<ObjInstance>(receiver);
        if (lookup(&instance->klass->private_methods, name, &found)) return call_table_entry(found, argc);
        if (lookup(&instance->klass->methods, name, &found)) return call_table_entry(found, argc);
        if (lookup(method_table(TypeMethods::Instance), name, &found)) return call_table_entry(found, argc);
        if (lookup(&instance->fields, name, &found)) return call_field(found, argc);
        if (instance->private_fields && lookup(instance->private_fields, name, &found)) return call_field(found, argc);
    } else if (is_obj_kind(ObjType::Class, receiver)) {
        ObjClass* klass = as<ObjClass>(receiver);
        if (lookup(&klass->private_methods, name, &found) || lookup(&klass->methods, name, &found))
            return call_value(found, argc);
    }
    return raise_error(ERR_ATTRIBUTE_NOT_FOUND, "Undefined property '%s'.", name->chars());
}

bool super_invoke(ObjString* name, int argc) {
    Value super = pop();
    if (!is_obj_kind(ObjType::Class, super)) return raise_error(ERR_TYPE_MISMATCH, "Superclass must be a class.");
    ObjClass* superclass = as<ObjClass>(super);
    Value found;
    if (lookup(&superclass->methods, name, &found)) return call_table_entry(found, argc);
    if (lookup(&superclass->private_methods, name, &found))
        return raise_error(ERR_PERMISSION_DENIED, "Cannot access private method '%s' from class '%s'.",
                           name->chars(), class_name(superclass));
    return raise_error(ERR_ATTRIBUTE_NOT_FOUND, "Undefined method '%s' for class '%s'.", name->chars(),
                       class_name(superclass));
}

bool get_super(ObjString* name) {
    Value super = peek(0);
    Value found;
    if (!is_obj_kind(ObjType::Class, super) || !lookup(&as<ObjClass>(super)->methods, name, &found) ||
        !is_obj_kind(ObjType::Closure, found))
        return raise_error(ERR_ATTRIBUTE_NOT_FOUND, "Undefined method '%s' in superclass.", name->chars());
    ObjBoundMethod* bound = new_bound_method(peek(1), as<ObjClosure>(found));
    vm.stack_top[-2] = make_obj(bound);
    pop();
    return true;
}

// ---- property reads ----------------------------------------------------------------------

// Accessor read: the receiver is on top; its result replaces it.
static bool call_accessor(ObjNative* native, int argc) { return call_native_method(native, argc); }

static bool replace_top_with_bound(Value receiver, Value method) {
    if (!is_obj_kind(ObjType::Closure, method)) {
        vm.stack_top[-1] = method;
        return true;
    }
    ObjBoundMethod* bound = new_bound_method(receiver, as<ObjClosure>(method));
    vm.stack_top[-1] = make_obj(bound);
    return true;
}

// Case 7 of a property read: values without fields.
static bool raise_no_property(Value object, ObjString* name) {
    const char* label = "Value";
    Table* table = nullptr;
    BuiltinType type;
    if (builtin_type_of(object, &type)) {
        label = type.label;
        table = method_table(type.table);
    } else if (is_bool(object)) {
        label = "Boolean";
    } else if (is_obj(object)) {
        switch (obj_type(object)) {
        case ObjType::Class: label = "Class"; break;
        case ObjType::BoundMethod:
        case ObjType::Closure:
        case ObjType::Function:
        case ObjType::Native: label = "Function"; break;
        default: break;
        }
    }
    Value found;
    if (table && lookup(table, name, &found))
        return raise_error(ERR_INVALID_OPERATION, "'%s' is a method of %s, use call syntax: obj.%s()", name->chars(),
                           label, name->chars());
    return raise_error(ERR_ATTRIBUTE_NOT_FOUND, "%s has no property '%s'.", label, name->chars());
}

static bool get_exception_field(ObjException* e, ObjString* name) {
    const char* key = name->chars();
    if (std::strcmp(key, "name") == 0) {
        vm.stack_top[-1] = e->name ? make_obj(e->name) : NIL_VAL;
    } else if (std::strcmp(key, "message") == 0) {
        vm.stack_top[-1] = e->message ? make_obj(e->message) : NIL_VAL;
    } else if (std::strcmp(key, "traceback") == 0) {
        vm.stack_top[-1] = e->trace ? make_obj(e->trace) : NIL_VAL;
    } else {
        return raise_error(ERR_ATTRIBUTE_NOT_FOUND, "The Exception object does not have the property '%s'.", key);
    }
    return true;
}

static bool get_enum_member(ObjEnum* e, ObjString* name) {
    Value found;
    if (!lookup(&e->values, name, &found))
        return raise_error(ERR_ATTRIBUTE_NOT_FOUND, "'%s' enum has no property: '%s'.", e->name ? e->name->chars() : "",
                           name->chars());
    vm.stack_top[-1] = found;
    return true;
}

static bool get_struct_field(ObjStruct* s, ObjString* name) {
    int field = struct_field(s, name);
    if (field < 0) return raise_missing_struct_field(s, name);
    vm.stack_top[-1] = s->fields()[field];
    return true;
}

bool get_property(ObjString* name) {
    Value object = peek(0);
    Value found;
    if (is_obj(object)) {
        switch (obj_type(object)) {
        case ObjType::Abstract: {
            ObjAbstract* a = as<ObjAbstract>(object);
            if (!lookup(&a->members, name, &found))
                return raise_error(ERR_ATTRIBUTE_NOT_FOUND, "The property or method '%s' does not exist on the object.",
                                   name->chars());
            if (is_obj_kind(ObjType::Native, found)) {
                if (as<ObjNative>(found)->is_property) return call_accessor(as<ObjNative>(found), 0);
                return raise_error(ERR_INVALID_OPERATION, "'%s' is a method, use call syntax: obj.%s()", name->chars(),
                                   name->chars());
            }
            return replace_top_with_bound(object, found);
        }
        case ObjType::Struct: return get_struct_field(as<ObjStruct>(object), name);
        case ObjType::Instance: {
            ObjInstance* instance = as<ObjInstance>(object);
            if (lookup(&instance->fields, name, &found)) {
                vm.stack_top[-1] = found;
                return true;
            }
            if (lookup(&instance->klass->methods, name, &found)) return replace_top_with_bound(object, found);
            return raise_error(ERR_ATTRIBUTE_NOT_FOUND, "Undefined property or method '%s'.", name->chars());
        }
        case ObjType::Module: {
            ObjModule* module = as<ObjModule>(object);
            if (!lookup(&module->members, name, &found))
                return raise_error(ERR_ATTRIBUTE_NOT_FOUND, "Module '%s' has no property or method '%s'.",
                                   module->name ? module->name->chars() : "", name->chars());
            if (is_obj_kind(ObjType::Native, found)) {
                if (as<ObjNative>(found)->is_property) return call_accessor(as<ObjNative>(found), 0);
                return raise_error(ERR_INVALID_OPERATION, "'%s' is a method, use call syntax: Module.%s()",
                                   name->chars(), name->chars());
            }
            vm.stack_top[-1] = found;
            return true;
        }
        case ObjType::Enumerator: return get_enum_member(as<ObjEnum>(object), name);
        case ObjType::Exception: return get_exception_field(as<ObjException>(object), name);
        default: break;
        }
    }
    return raise_no_property(object, name);
}

bool get_property_private(ObjString* name) {
    Value object = peek(0);
    Value found;
    if (is_obj(object)) {
        switch (obj_type(object)) {
        case ObjType::Instance:
            if (const Table* privates = as<ObjInstance>(object)->private_fields;
                privates && lookup(privates, name, &found)) {
                vm.stack_top[-1] = found;
                return true;
            }
            return raise_error(ERR_PERMISSION_DENIED, "Cannot access private property '%s'.", name->chars());
        case ObjType::Struct: return get_struct_field(as<ObjStruct>(object), name);
        case ObjType::Module:
            // A missing member leaves the module where it is.
            if (lookup(&as<ObjModule>(object)->members, name, &found)) vm.stack_top[-1] = found;
            return true;
        case ObjType::Enumerator: return get_enum_member(as<ObjEnum>(object), name);
        default: break;
        }
    }
    return raise_no_property(object, name);
}

// ---- property writes ---------------------------------------------------------------------

// [object value]: the accessor gets the object as receiver and the value.
static bool call_setter(ObjNative* native) {
    Value value = peek(0);
    if (!call_native_method(native, 1)) return false;
    vm.stack_top[-1] = value;
    return true;
}

bool set_property(ObjString* name) {
    Value object = peek(1);
    Value value = peek(0);
    Value found;
    if (is_obj(object)) {
        switch (obj_type(object)) {
        case ObjType::Instance:
            set_field(as<ObjInstance>(object), make_obj(name), value);
            vm.stack_top[-2] = value;
            pop();
            return true;
        case ObjType::Struct: {
            ObjStruct* s = as<ObjStruct>(object);
            int field = struct_field(s, name);
            if (field < 0) return raise_missing_struct_field(s, name);
            s->fields()[field] = value;
            vm.stack_top[-2] = value;
            pop();
            return true;
        }
        case ObjType::Abstract: {
            if (!lookup(&as<ObjAbstract>(object)->members, name, &found) || !is_obj_kind(ObjType::Native, found))
                return raise_error(ERR_ATTRIBUTE_NOT_FOUND, "Property '%s' cannot be assigned or does not exist.",
                                   name->chars());
            if (!as<ObjNative>(found)->is_property)
                return raise_error(ERR_INVALID_OPERATION, "'%s' is a method, not a property. Use call syntax: obj.%s()",
                                   name->chars(), name->chars());
            return call_setter(as<ObjNative>(found));
        }
        case ObjType::Module: {
            if (!lookup(&as<ObjModule>(object)->members, name, &found) || !is_obj_kind(ObjType::Native, found))
                return raise_error(ERR_ATTRIBUTE_NOT_FOUND, "Module property '%s' is not an assignable function.",
                                   name->chars());
            if (!as<ObjNative>(found)->is_property)
                return raise_error(ERR_INVALID_OPERATION,
                                   "'%s' is a method, not a property. Use call syntax: Module.%s()", name->chars(),
                                   name->chars());
            return call_setter(as<ObjNative>(found));
        }
        default: break;
        }
    }
    return raise_error(ERR_TYPE_MISMATCH, "Properties can only be assigned to instances, modules, and abstract objects");
}

bool set_property_private(ObjString* name) {
    Value object = peek(1);
    if (is_obj_kind(ObjType::Instance, object)) {
        Value value = peek(0);
        table_set(private_field_table(as<ObjInstance>(object)), make_obj(name), value);
        vm.stack_top[-2] = value;
        pop();
        return true;
    }
    if (is_obj_kind(ObjType::Struct, object)) return set_property(name);
    return raise_error(ERR_TYPE_MISMATCH, "Cannot set private property on a non-instance type ('%s').",
                       type_name(object));
}
