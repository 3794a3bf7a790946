/*
 * Makes the VM's heap objects and gives values their language-level behaviour: indexing, map and
 * list iteration, comparison, integer division and conversion to text. The makers go through
 * allocate_object, which links the record at the head of vm.objects; they then fill in the kind's
 * own fields. Because a growing allocation can start a collection, makers that allocate again push
 * the half-built object first, and attach arrays and counts in an order that leaves it traceable
 * at each step. The comparison and text routines work on the value's tag first and look inside an
 * object only where its kind matters. Text results are C library memory, apart from a string's own
 * bytes.
 */
#include "core/object.h"

#include "core/subsystem.h"
#include "core/error.h"
#include "core/memory.h"
#include "core/vm.h"

#include <charconv>
#include <initializer_list>
#include <cstdlib>
#include <cstring>

// Sets the header and nothing else. The caller has to fill the kind's own fields before it
// allocates again, since the record is already on the list a collection walks.
Obj* allocate_object(size_t size, ObjType type) {
    Obj* object = static_cast<Obj*>(allocate_record(size));
    // A value holds an object's address in its payload bits, so a record at an address too wide
    // for them could not be referred to and counts as a failed allocation.
    if (!fits_obj_payload(object)) allocation_failed(size);
    object->type = type;
    object->marked = 0;
    object->flags = 0;
    object->next = vm.objects;
    vm.objects = object;
    return object;
}

// The extra bytes lie directly behind the record, for kinds that keep their values in the same
// allocation (small lists, structs).
template <typename T>
static T* allocate(ObjType type, size_t extra = 0) {
    return static_cast<T*>(allocate_object(sizeof(T) + extra, type));
}

// ---- strings -------------------------------------------------------------------

ObjString* string_char_at(ObjString* string, int32_t index) {
    if (index < 0 || static_cast<uint32_t>(index) >= string->length) return copy_string("", 0);
    return copy_string(string->chars() + index, 1);
}

// Strings are not changed in place: the result is a new string built in a buffer that take_string
// receives. Only the first byte of character is used, so setting index 1 of "cat" to "ox" gives
// "cot"; an empty character gives the same text back.
ObjString* string_set_char(ObjString* string, int32_t index, ObjString* character) {
    if (index < 0 || static_cast<uint32_t>(index) >= string->length) return string;
    size_t length = string->length;
    char* buffer = static_cast<char*>(ReallocAlloc(nullptr, 0, length + 1));
    std::memcpy(buffer, string->chars(), length + 1);
    if (character->length > 0) buffer[index] = character->chars()[0];
    return take_string(buffer, length);
}

// Covers strings and lists only. Maps and arrays give false whatever the index, so a false answer
// does not by itself mean the index is too large.
bool index_in_range(Value collection, int32_t index) {
    if (index < 0 || !is_obj(collection)) return false;
    Obj* o = as_obj(collection);
    if (o->type == ObjType::String) return static_cast<uint32_t>(index) < static_cast<ObjString*>(o)->length;
    if (o->type == ObjType::List) return index < static_cast<ObjList*>(o)->count;
    return false;
}

// ---- other kinds ----------------------------------------------------------------

ObjList* new_list() {
    ObjList* list = allocate<ObjList>(ObjType::List);
    list->count = 0;
    list->capacity = 0;
    list->items = nullptr;
    return list;
}

ObjList* new_list_of(const Value* values, int32_t count) {
    // Only 1 to 16 items are stored behind the record. An empty list or a longer one starts as a
    // plain list and grows through list_append.
    if (count <= 0 || count > kListInlineMax) {
        ObjList* list = new_list();
        // The appends below may start a collection, and the list has no other reference yet.
        push(make_obj(list));
        for (int32_t i = 0; i < count; ++i) list_append(list, values[i]);
        drop(1);
        return list;
    }
    ObjList* list = allocate<ObjList>(ObjType::List, sizeof(Value) * static_cast<size_t>(count));
    // The flags byte records how many items the record was allocated with. It must keep that
    // number after the items move out or the list shrinks, because list_record_size computes the
    // record's size from it.
    list->flags = static_cast<uint8_t>(count);
    list->count = count;
    list->capacity = count;
    list->items = inline_items(list);
    // A few items: a plain loop, where a copy of unknown length starts slowly.
    for (int32_t i = 0; i < count; ++i) list->items[i] = values[i];
    return list;
}

ObjMap* new_map() {
    ObjMap* map = allocate<ObjMap>(ObjType::Map);
    init_table(&map->table);
    return map;
}

ObjArray* new_array_object() {
    ObjArray* array = allocate<ObjArray>(ObjType::Array);
    array->dims = nullptr;
    array->strides = nullptr;
    array->dim_count = 0;
    array->count = 0;
    array->elements = nullptr;
    return array;
}

// Strides are counted in elements, last dimension fastest: dimensions 2, 3, 4 give strides 12, 4,
// 1, so item [1][2][3] is at 12 + 8 + 3 = 23. The first dimension has no influence on them.
int32_t* array_strides(const Value* dims, int n) {
    if (n <= 0) return nullptr;
    int32_t* strides = static_cast<int32_t*>(std::malloc(sizeof(int32_t) * static_cast<size_t>(n)));
    if (!strides) allocation_failed(sizeof(int32_t) * static_cast<size_t>(n));
    strides[n - 1] = 1;
    for (int i = n - 2; i >= 0; --i) {
        int32_t d = is_int(dims[i + 1]) ? as_int(dims[i + 1]) : 0;
        // Wraps instead of overflowing; only an empty array can get that far.
        strides[i] = static_cast<int32_t>(static_cast<uint32_t>(strides[i + 1]) * static_cast<uint32_t>(d));
    }
    return strides;
}

ObjArray* new_array(int dim_count, const Value* dims) {
    if (dim_count < 0) dim_count = 0;
    // dim_count is stored in one byte.
    if (dim_count > 255) dim_count = 255;
    // Starting from 1 means an array without dimensions has one element. Dimensions 2, 3, 4 give
    // 24, and a zero among them gives 0 elements.
    int64_t count = 1;
    for (int i = 0; i < dim_count; ++i) {
        int64_t d = is_int(dims[i]) ? as_int(dims[i]) : 0;
        if (d < 0) d = 0;
        count *= d;
        // Tested after each factor, so the 64-bit product cannot overflow: both factors are at
        // most INT32_MAX. It also means 100000 by 100000 by 0 is refused at the second factor,
        // before the zero is reached.
        if (count > INT32_MAX) allocation_failed(static_cast<size_t>(count) * sizeof(Value));
    }
    ObjArray* array = new_array_object();
    // Keeps the array reachable while grow_array runs. Until the end it has a count of 0 and null
    // elements, which is a valid empty array to a collection.
    push(make_obj(array));
    if (dim_count > 0) {
        array->dims = static_cast<Value*>(std::malloc(sizeof(Value) * static_cast<size_t>(dim_count)));
        if (!array->dims) allocation_failed(sizeof(Value) * static_cast<size_t>(dim_count));
        std::memcpy(array->dims, dims, sizeof(Value) * static_cast<size_t>(dim_count));
        array->dim_count = static_cast<uint8_t>(dim_count);
        array->strides = array_strides(array->dims, dim_count);
    }
    if (count > 0) {
        Value* elements = grow_array<Value>(nullptr, 0, static_cast<size_t>(count));
        for (int64_t i = 0; i < count; ++i) elements[i] = make_int(0);
        // Attached only once each slot holds a value, and the count follows after that, so the
        // array does not expose unset elements.
        array->elements = elements;
    }
    array->count = static_cast<int32_t>(count);
    pop();
    return array;
}

// The first eight field slots are part of the instance, so its fields need no second allocation at
// this point. The caller keeps klass reachable during the allocation.
ObjInstance* new_instance(ObjClass* klass) {
    ObjInstance* instance = allocate<ObjInstance>(ObjType::Instance);
    instance->klass = klass;
    for (Entry& slot : instance->inline_slots) {
        slot.key = EMPTY_VAL;
        slot.value = NIL_VAL;
    }
    init_table(&instance->fields);
    // Must come after init_table, which sets up the table as one without slots. The borrowed mark
    // tells the table code that these entries are not an allocation of their own to be resized or
    // freed.
    instance->fields.entries = instance->inline_slots;
    instance->fields.capacity = kInstanceInlineSlots;
    instance->fields.borrowed = 1;
    instance->private_fields = nullptr;
    return instance;
}

// Most callers need no private table, so it is made on first use. It is initialised before it is
// attached, and later calls return the same one.
Table* private_field_table(ObjInstance* instance) {
    if (!instance->private_fields) {
        Table* table = static_cast<Table*>(ReallocAlloc(nullptr, 0, sizeof(Table)));
        init_table(table);
        instance->private_fields = table;
    }
    return instance->private_fields;
}

ObjClass* new_class(ObjString* name) {
    ObjClass* klass = allocate<ObjClass>(ObjType::Class);
    vm.method_epoch++;
    klass->name = name;
    init_table(&klass->methods);
    init_table(&klass->private_methods);
    klass->operator_mask = 0;
    for (Value& c : klass->constructors) c = EMPTY_VAL;
    return klass;
}

ObjClosure* new_closure(ObjFunction* function) {
    int32_t n = function->upvalue_count > 0 ? function->upvalue_count : 0;
    ObjUpvalue** upvalues = nullptr;
    if (n > 0) {
        upvalues = grow_array<ObjUpvalue*>(nullptr, 0, static_cast<size_t>(n));
        // The captures stay null until the caller fills them in; a collection may see the closure
        // before that.
        for (int32_t i = 0; i < n; ++i) upvalues[i] = nullptr;
    }
    // The array is allocated first: nothing is on the stack to protect yet,
    // and the function is the caller's to keep reachable.
    ObjClosure* closure = allocate<ObjClosure>(ObjType::Closure);
    closure->function = function;
    closure->upvalues = upvalues;
    closure->upvalue_count = n;
    return closure;
}

ObjBoundMethod* new_bound_method(Value receiver, ObjClosure* method) {
    ObjBoundMethod* bound = allocate<ObjBoundMethod>(ObjType::BoundMethod);
    bound->receiver = receiver;
    bound->method = method;
    return bound;
}

ObjEnum* new_enum(ObjString* name) {
    ObjEnum* e = allocate<ObjEnum>(ObjType::Enumerator);
    e->name = name;
    init_table(&e->values);
    return e;
}

// The count is a snapshot: items appended during the loop do not raise it. For a map it is the
// number of live entries, while position is a slot index in the table (see iter_store), so with
// gaps in the table the position can exceed the count.
ObjIterator* new_iterator(Obj* object) {
    ObjIterator* it = allocate<ObjIterator>(ObjType::Iterator);
    it->object = object;
    it->position = 0;
    switch (object->type) {
    case ObjType::String: it->count = static_cast<int32_t>(static_cast<ObjString*>(object)->length); break;
    case ObjType::List: it->count = static_cast<ObjList*>(object)->count; break;
    case ObjType::Map: it->count = table_live_count(&static_cast<ObjMap*>(object)->table); break;
    case ObjType::Array: it->count = static_cast<ObjArray*>(object)->count; break;
    default: it->count = 0; break;
    }
    return it;
}

ObjStructDef* new_struct_def(ObjString* name, int field_count) {
    if (field_count < 0) field_count = 0;
    // field_count is stored in 16 bits.
    if (field_count > UINT16_MAX) field_count = UINT16_MAX;
    ObjStructDef* def = allocate<ObjStructDef>(ObjType::StructDef);
    def->name = name;
    def->field_count = 0;
    def->names = nullptr;
    def->defaults = nullptr;
    if (field_count > 0) {
        // Two arrays are allocated while the definition is already linked. Its field_count stays 0
        // until both are filled and attached, so a collection in between does not look for fields
        // in a missing array.
        push(make_obj(def));
        ObjString** names = grow_array<ObjString*>(nullptr, 0, static_cast<size_t>(field_count));
        for (int i = 0; i < field_count; ++i) names[i] = nullptr;
        def->names = names;
        Value* defaults = grow_array<Value>(nullptr, 0, static_cast<size_t>(field_count));
        for (int i = 0; i < field_count; ++i) defaults[i] = NIL_VAL;
        def->defaults = defaults;
        def->field_count = static_cast<uint16_t>(field_count);
        pop();
    }
    return def;
}

const ForLoop kNoForLoop{};

ObjFunction* new_function() {
    ObjFunction* f = allocate<ObjFunction>(ObjType::Function);
    f->arity = 0;
    f->upvalue_count = 0;
    // Leaves all counts at 0 and all pointers null: a function without code, lines, constants or
    // loops.
    std::memset(&f->chunk, 0, sizeof f->chunk);
    f->owner = nullptr;
    f->name = nullptr;
    f->private_flag = 0;
    f->debug_stamp = 0;
    return f;
}

ObjNative* new_native(NativeFn function, bool is_property) {
    ObjNative* native = allocate<ObjNative>(ObjType::Native);
    native->marked = 1;  // has no children; survives the collection it may be made in
    native->function = function;
    native->is_property = is_property ? 1 : 0;
    return native;
}

// An open upvalue reads and writes through location, which points at a slot owned by someone else;
// closed is the upvalue's own storage and starts as nil.
ObjUpvalue* new_upvalue(Value* slot) {
    ObjUpvalue* up = allocate<ObjUpvalue>(ObjType::Upvalue);
    up->location = slot;
    up->closed = NIL_VAL;
    up->next = nullptr;
    return up;
}

// The fields start as copies of the definition's default values. Only the Value is copied, so a
// default that is an object is shared by all structs made from this definition. The caller keeps
// def reachable.
ObjStruct* new_struct(ObjStructDef* def) {
    int32_t n = def->field_count;
    ObjStruct* s = allocate<ObjStruct>(ObjType::Struct, sizeof(Value) * static_cast<size_t>(n));
    s->def = def;
    s->field_count = n;
    for (int32_t i = 0; i < n; ++i) s->fields()[i] = def->defaults ? def->defaults[i] : NIL_VAL;
    return s;
}

// The three parts are not protected here: the caller must have them reachable, as this allocation
// may start a collection.
ObjException* new_exception(ObjString* name, ObjString* message, ObjList* trace) {
    ObjException* e = allocate<ObjException>(ObjType::Exception);
    e->name = name;
    e->message = message;
    e->trace = trace;
    return e;
}

ObjModule* new_module_object(ObjString* name) {
    ObjModule* m = allocate<ObjModule>(ObjType::Module);
    m->name = name;
    init_table(&m->members);
    return m;
}

ObjAbstract* new_abstract(AbstractKind subkind) {
    ObjAbstract* a = allocate<ObjAbstract>(ObjType::Abstract);
    a->subkind = subkind;
    init_table(&a->members);
    if (Table* shared = abstract_member_table(subkind)) {
        // Copies the table record, not its entries. If the shared table later moved to larger
        // storage, this copy would still point at the old slots.
        a->members = *shared;
        a->members.borrowed = 1;
    }
    a->data = nullptr;
    a->free_fn = nullptr;
    a->to_text_fn = nullptr;
    return a;
}

ObjBitmap* new_bitmap_object() {
    ObjBitmap* b = allocate<ObjBitmap>(ObjType::Bitmap);
    b->width = 0;
    b->height = 0;
    b->bpp = 0;
    b->data_size = 0;
    b->tcolor = 0;
    b->surface = nullptr;
    b->texture = nullptr;
    return b;
}

// Null is stored as an empty text, so a file object's path and mode are not null.
static char* c_copy(const char* text) {
    if (!text) text = "";
    size_t n = std::strlen(text) + 1;
    char* copy = static_cast<char*>(std::malloc(n));
    if (!copy) allocation_failed(n);
    std::memcpy(copy, text, n);
    return copy;
}

ObjFile* new_file_object(const char* path, const char* mode, FILE* stream) {
    ObjFile* f = allocate<ObjFile>(ObjType::File);
    // The copies come from malloc, which cannot start a collection, so the new file does not need
    // to be on the stack.
    f->path = c_copy(path);
    f->mode = c_copy(mode);
    f->stream = stream;
    return f;
}

// ---- lists and iteration ----------------------------------------------------------

void list_append(ObjList* list, Value value) {
    if (list->count >= list->capacity) {
        int32_t old = list->capacity;
        if (old > INT32_MAX / 2) allocation_failed(static_cast<size_t>(old) * 2 * sizeof(Value));
        // Capacity runs 8, 16, 32 and so on. A list that starts with 3 inline items goes to 8, one
        // with 10 goes to 20.
        int32_t capacity = old < 8 ? 8 : old * 2;
        // Both go on the stack because the allocation may collect: the list may be new, and the
        // value is not yet held by it.
        push(make_obj(list));
        push(value);
        // Inline items are part of the list's own record and cannot be resized on their own, so
        // they are copied into a fresh array instead of being passed to grow_array as the old
        // block.
        if (items_inline(list)) {
            // The record keeps its slots; only the items move out.
            Value* items = grow_array<Value>(nullptr, 0, static_cast<size_t>(capacity));
            std::memcpy(items, list->items, sizeof(Value) * static_cast<size_t>(list->count));
            list->items = items;
        } else {
            list->items = grow_array<Value>(list->items, static_cast<size_t>(old), static_cast<size_t>(capacity));
        }
        list->capacity = capacity;
        drop(2);
    }
    list->items[list->count++] = value;
}

// Stores the loop variable back into the collection. A map iterated over itself is written here by
// slot, without a key look-up; in the other successful cases the iterator on the stack is replaced
// by a usable index or key, and result 0 leaves the store to the caller.
int iter_store() {
    Value collection = peek(2);
    Value iterator = peek(1);
    Value value = peek(0);
    if (!is_obj_kind(ObjType::Iterator, iterator)) {
        drop(3);
        push(vm_runtime_error(ERR_TYPE_MISMATCH, "Object is not iterable."));
        return 4;
    }
    ObjIterator* it = as<ObjIterator>(iterator);
    if (it->object->type != ObjType::Map) {
        // Turns [collection, iterator, value] into [collection, position, value].
        vm.stack_top[-2] = make_int(it->position);
        return 0;
    }
    ObjMap* map = static_cast<ObjMap*>(it->object);
    int32_t pos = it->position;
    // position is a raw slot index, so it is checked against the capacity and the slot must hold a
    // key.
    bool occupied = pos >= 0 && pos < map->table.capacity && !is_empty(map->table.entries[pos].key);
    if (is_obj(collection) && as_obj(collection) == it->object) {
        if (occupied) {
            // Overwriting the value of an existing key leaves the table's layout alone, so the
            // running iteration stays valid. The drop below leaves the collection on the stack.
            map->table.entries[pos].value = value;
            drop(2);
            return 1;
        }
    } else if (occupied) {
        // The target is not the map being iterated, so the current key takes the iterator's place:
        // looping over map a and storing into b writes b at a's key.
        vm.stack_top[-2] = map->table.entries[pos].key;
        return 0;
    }
    drop(3);
    push(vm_runtime_error(ERR_INDEX_OUT_OF_RANGE, "Map iteration index out of range."));
    return 4;
}

// ---- equality and ordering ---------------------------------------------------------

bool values_equal(Value a, Value b) {
    // Floats come before the bit test because bits mislead for them: a NaN is not equal to itself,
    // and 0.0 equals -0.0 although their bits differ.
    if (is_float(a) && is_float(b)) return as_float(a) == as_float(b);
    // Decides equal integers, booleans, nil and objects. Two objects are equal only when they are
    // the same object; contents are not compared.
    if (a == b) return true;
    if (is_int(a)) {
        if (is_float(b)) return static_cast<double>(as_int(a)) == as_float(b);
        // A boolean compares by truth, not as a number: 5 equals true, and so does 0.5 further
        // down.
        if (b == TRUE_VAL) return as_int(a) != 0;
        if (b == FALSE_VAL) return as_int(a) == 0;
        return false;
    }
    if (is_bool(a)) {
        if (is_int(b)) return as_bool(a) == (as_int(b) != 0);
        if (is_float(b)) return as_bool(a) == (as_float(b) != 0.0);  // NaN counts as non-zero
        return false;
    }
    if (is_float(a)) {
        if (is_int(b)) return as_float(a) == static_cast<double>(as_int(b));
        if (b == TRUE_VAL) return as_float(a) != 0.0;
        if (b == FALSE_VAL) return as_float(a) == 0.0;
        return false;
    }
    return false;
}

// Integers, floats and booleans (as 0 or 1) order and compare as numbers.
static bool numeric(Value v, double* out) {
    if (is_float(v)) { *out = as_float(v); return true; }
    if (is_int(v)) { *out = as_int(v); return true; }
    if (is_bool(v)) { *out = as_bool(v) ? 1.0 : 0.0; return true; }
    return false;
}

// Not the negation of values_equal. Here true is exactly 1, so 5 and true are not equal by this
// test while values_equal calls them equal; do not replace one with the other.
bool values_not_equal(Value a, Value b) {
    if (a == b) return false;
    if (is_nil(a) || is_nil(b)) return true;
    double x, y;
    if (numeric(a, &x) && numeric(b, &y)) {
        if (is_int(a) && is_int(b)) return true;  // different bits
        return x != y;
    }
    return true;
}

enum class Order { Greater, GreaterEqual, Less, LessEqual };

// Orders numbers by value and places nil below everything else. Values that are not numbers have
// no order, so two different strings give false for all four tests.
static bool compare(Value a, Value b, Order order) {
    double x, y;
    // Ahead of the bit test, so that a NaN fails each comparison, even >= with itself.
    if (is_float(a) && is_float(b)) {
        x = as_float(a);
        y = as_float(b);
    } else if (a == b) {
        return order == Order::GreaterEqual || order == Order::LessEqual;
    } else if (is_nil(a)) {
        return order == Order::Less || order == Order::LessEqual;
    } else if (is_nil(b)) {
        return order == Order::Greater || order == Order::GreaterEqual;
    } else if (!numeric(a, &x) || !numeric(b, &y)) {
        return false;
    }
    switch (order) {
    case Order::Greater: return x > y;
    case Order::GreaterEqual: return x >= y;
    case Order::Less: return x < y;
    case Order::LessEqual: return x <= y;
    }
    return false;
}

bool value_greater(Value a, Value b) { return compare(a, b, Order::Greater); }
bool value_greater_equal(Value a, Value b) { return compare(a, b, Order::GreaterEqual); }
bool value_less(Value a, Value b) { return compare(a, b, Order::Less); }
bool value_less_equal(Value a, Value b) { return compare(a, b, Order::LessEqual); }

// INT32_MIN divided by -1 does not fit in 32 bits and is undefined in C++, so -1 is handled as an
// unsigned negation that wraps back to INT32_MIN. The caller must rule out b == 0.
int32_t int_divide(int32_t a, int32_t b) {
    if (b == -1) return static_cast<int32_t>(0u - static_cast<uint32_t>(a));
    return a / b;
}

// ---- names and texts ---------------------------------------------------------------------

const char* type_name(Value value) {
    if (is_bool(value)) return "Bool";
    if (is_nil(value)) return "Nil";
    if (is_int(value)) return "Integer";
    if (is_float(value)) return "Float";
    if (!is_obj(value)) return "Unknown";
    switch (obj_type(value)) {
    case ObjType::BoundMethod: return "<Method>";
    case ObjType::Class: return "<Class>";
    case ObjType::Closure: return "<Closure>";
    case ObjType::Function: return "<Function>";
    case ObjType::Instance: return "<Instance>";
    case ObjType::Native: return "<Native Std>";
    case ObjType::String: return "<String>";
    case ObjType::List: return "<List>";
    case ObjType::Map: return "<Map>";
    case ObjType::Array: return "<Array>";
    case ObjType::File: return "<File>";
    case ObjType::Bitmap: return "<Bitmap>";
    case ObjType::Module: return "<Module>";
    case ObjType::Upvalue: return "<Upvalue>";
    case ObjType::Abstract: return "<Abstract>";
    case ObjType::Iterator: return "<Iterator>";
    case ObjType::Enumerator: return "<Enum>";
    case ObjType::Struct: return "<Struct>";
    case ObjType::StructDef: return "<StructDef>";
    case ObjType::Exception: return "<Exception>";
    case ObjType::Vector3d: return "<Vector3d>";
    }
    return "Unknown";
}

// Formats like %g, but independent of the locale, so the decimal sign is always a point. One byte
// of the 32 is held back for the NUL; 17 digits with sign and exponent need at most 24.
static int format_g(double d, int precision, char* buffer) {
    auto r = std::to_chars(buffer, buffer + 31, d, std::chars_format::general, precision);
    *r.ptr = '\0';
    return static_cast<int>(r.ptr - buffer);
}

int format_double(double d, char* buffer) {
    if (!std::isfinite(d)) return format_g(d, 17, buffer);
    // 0.1 is already exact to read back at 15 digits and gives "0.1". The sum 0.1 + 0.2 reads back
    // as 0.3 at both 15 and 16 digits, so it falls through to 17 and gives "0.30000000000000004".
    for (int precision : {15, 16}) {
        int n = format_g(d, precision, buffer);
        double back = 0;
        auto r = std::from_chars(buffer, buffer + n, back);
        // Comparing bits rather than numbers keeps the sign of zero.
        if (r.ec == std::errc() && box_double(back) == box_double(d)) return n;
    }
    return format_g(d, 17, buffer);
}

// Two arguments give "init@2" and length 6. Five bytes of prefix, up to ten digits and the NUL
// fill the 16-byte buffer exactly.
int make_constructor_name(int argc, char* buffer) {
    std::memcpy(buffer, "init@", 5);
    auto r = std::to_chars(buffer + 5, buffer + 15, argc);
    *r.ptr = '\0';
    return static_cast<int>(r.ptr - buffer);
}

// The position is the operator's index in operator_name, from 0 for "@opEQU" to 14 for "@opMOD",
// so reordering changes which name an index yields.
static const char* const kOperatorNames[kOperatorCount] = {
    "@opEQU", "@opGRT", "@opLES", "@opLEQ", "@opNEQ", "@opGEQ", "@opADD", "@opSUB",
    "@opMUL", "@opDIV", "@opNOT", "@opORB", "@opANDB", "@opNEGATION", "@opMOD",
};

ObjString* operator_name(int index) {
    if (index < 0 || index >= kOperatorCount) return nullptr;
    // Made on first use and kept in the vm, so later calls return the same string without
    // allocating.
    if (!vm.operator_names[index]) vm.operator_names[index] = copy_string(kOperatorNames[index]);
    return vm.operator_names[index];
}

const char* source_file_for(ObjFunction* function, int32_t offset) {
    // The main script has no name, so it gets null here without asking the subsystems.
    if (!function || !function->name) return nullptr;
    int line = 0;
    const char* file = nullptr;
    if (!subsystems_source_location(function, offset, &line, &file)) return nullptr;
    return file;
}

// Takes the length explicitly, so the source needs no NUL; the copy gets one.
static char* text_copy(const char* text, size_t length) {
    char* copy = static_cast<char*>(std::malloc(length + 1));
    if (!copy) allocation_failed(length + 1);
    std::memcpy(copy, text, length);
    copy[length] = '\0';
    return copy;
}

char* value_to_text(Value value) {
    if (is_bool(value)) return text_copy(as_bool(value) ? "true" : "false", as_bool(value) ? 4 : 5);
    if (is_nil(value)) return text_copy("none", 4);
    if (is_int(value)) {
        // Every 32-bit integer has fewer than 15 digits: %.15g writes it whole.
        char buffer[16];
        const char* end = std::to_chars(buffer, buffer + sizeof buffer, as_int(value)).ptr;
        return text_copy(buffer, static_cast<size_t>(end - buffer));
    }
    if (is_number(value)) {
        char buffer[32];
        // Fixed at 15 digits, unlike format_double: 0.1 + 0.2 becomes "0.3", which does not read
        // back to the same value.
        int n = format_g(as_number(value), 15, buffer);
        return text_copy(buffer, static_cast<size_t>(n));
    }
    if (is_obj(value)) {
        // Points into the string object, so it is valid only while that string is alive. Callers
        // have to check for a string before they free the result.
        if (obj_type(value) == ObjType::String) return as_string(value)->chars();
        if (obj_type(value) == ObjType::Iterator) return text_copy("Iterator", 8);
        // Covers all remaining kinds, lists and maps included; an abstract object's to_text_fn is
        // not consulted here.
        return text_copy("Object", 6);
    }
    return text_copy("Undefined", 9);
}
