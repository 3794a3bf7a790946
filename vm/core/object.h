// Heap objects: one header, an 8-bit kind, one record per kind.
//
// Every routine that makes an object takes its memory from ReallocAlloc and
// links the object at the head of the all-objects list. A collection may start
// inside any growing allocation, so a routine that allocates twice keeps its
// new object on the value stack in between; callers do the same.
#pragma once

#include "core/intern.h"
#include "core/value.h"

#include <cstddef>
#include <cstdint>
#include <cstdio>

enum class ObjType : uint8_t {
    BoundMethod = 0,
    Class = 1,
    Closure = 2,
    Function = 3,
    Instance = 4,
    Native = 5,
    String = 6,
    List = 7,
    Map = 8,
    Array = 9,
    File = 10,
    Bitmap = 11,
    Module = 12,
    Upvalue = 13,
    Abstract = 14,
    Iterator = 15,
    Enumerator = 16,
    Struct = 17,
    StructDef = 18,
    Exception = 19,
    Vector3d = 20,  // reserved: never made, traced or freed
};

struct Obj {
    ObjType type;
    uint8_t marked;
    uint8_t flags;   // kObjFieldName; 0 when made
    Obj* next;
};

// On a string: it has been the name of a field of some instance. A method
// call by a name that never was cannot be hidden by a field, so it skips the
// field look-up. Set by every store of a new field (note_field_name); never
// cleared, since a string lives as long as any field table holding it.
constexpr uint8_t kObjFieldName = 1;
inline void note_field_name(Value key) {
    if (is_obj(key) && as_obj(key)->type == ObjType::String) as_obj(key)->flags |= kObjFieldName;
}
inline bool may_name_field(const Obj* name) { return name->flags & kObjFieldName; }

// The longest string: its size() is a language integer, so a longer one is
// refused when it would be made ("String too long for ...").
constexpr size_t kMaxStringLength = INT32_MAX;

struct ObjString : Obj {
    uint32_t length;
    uint32_t hash;
    // length bytes and a NUL follow the record
    char* chars() { return reinterpret_cast<char*>(this + 1); }
    const char* chars() const { return reinterpret_cast<const char*>(this + 1); }
};

// Tables read a string key's hash inline, so the string record comes first.
#include "core/table.h"

struct ObjFunction;
struct ObjClosure;
struct ObjUpvalue;
struct ObjClass;
struct ObjList;
struct ObjStructDef;

// A native: (argument count, live stack slots) -> result. See native.h.
typedef Value (*NativeFn)(int argc, Value* slots);

struct ObjBoundMethod : Obj {
    Value receiver;
    ObjClosure* method;
};

constexpr int kConstructorCacheSize = 8;

struct ObjClass : Obj {
    ObjString* name;
    Table methods;
    Table private_methods;
    uint32_t operator_mask;
    Value constructors[kConstructorCacheSize];  // EMPTY_VAL unknown, nil absent, else the closure
};

struct ObjClosure : Obj {
    ObjFunction* function;
    ObjUpvalue** upvalues;
    int32_t upvalue_count;
};

struct LineRun {
    uint16_t line;
    uint16_t count;  // code bytes on that line
};

// Code, run-length line table and constants of one function. The three arrays
// are ReallocAlloc memory of their capacities; the collector frees them so.
// A for loop's way back into its body, decoded when the program is loaded
// (see runtime/quicken.h).
struct ForLoop {
    const uint8_t* at;    // the loop's quickened LOOP
    uint8_t* increment;   // where the loop's LOOP leads: the counter's increment
    uint8_t* condition;   // the loop's condition
    uint8_t* body;        // where the condition leads when it holds
    uint8_t* exit;        // and when it fails
    Value limit;          // the constant bound of `i < K`
    uint8_t counter;      // the local the increment adds one to
    uint8_t left;         // the locals the condition compares
    uint8_t right;
};
// Stands for no loop where one is remembered (its `at` matches no code).
extern const ForLoop kNoForLoop;

struct Chunk {
    int32_t count;
    int32_t capacity;
    uint8_t* code;
    uint16_t line_capacity;
    uint16_t line_count;
    LineRun* lines;
    int32_t const_capacity;
    int32_t const_count;
    Value* constants;
    int32_t loop_count;
    ForLoop* loops;
};

struct ObjFunction : Obj {
    int32_t arity;
    int32_t upvalue_count;
    Chunk chunk;
    ObjFunction* owner;
    ObjString* name;       // null for the main script
    int32_t private_flag;  // 0..2, as the program file gives it
    // kDebugMarked while the debugger has marked its code (see debug_hook.h).
    uint32_t debug_stamp;
};

constexpr int kInstanceInlineSlots = 8;

struct ObjInstance : Obj {
    ObjClass* klass;
    Table fields;          // starts over inline_slots, borrowed
    Table* private_fields; // null until the first private field is set
    Entry inline_slots[kInstanceInlineSlots];
};

struct ObjNative : Obj {
    NativeFn function;
    uint8_t is_property;   // an accessor: read with 0 arguments, assigned with 1
};

struct ObjList : Obj {
    int32_t count;
    int32_t capacity;
    Value* items;
};

// A small list literal is one allocation: its items follow the record, and
// the header's flags byte holds how many (the record's size when it is
// freed). An append past them moves the items to an array of their own.
constexpr int32_t kListInlineMax = 16;
inline Value* inline_items(ObjList* list) { return reinterpret_cast<Value*>(list + 1); }
inline bool items_inline(ObjList* list) { return list->items == inline_items(list); }
inline size_t list_record_size(const ObjList* list) { return sizeof(ObjList) + sizeof(Value) * list->flags; }

struct ObjMap : Obj {
    Table table;
};

struct ObjArray : Obj {
    Value* dims;        // C library memory, not counted
    int32_t* strides;   // C library memory, not counted
    uint8_t dim_count;
    int32_t count;
    Value* elements;    // row-major, counted
};

struct ObjFile : Obj {
    char* path;   // C library memory
    char* mode;   // C library memory
    FILE* stream; // null once closed
};

// The SDL surface and texture are opaque here; the media library owns them.
struct ObjBitmap : Obj {
    uint16_t width;
    uint16_t height;
    uint8_t bpp;
    uint32_t data_size;
    uint32_t tcolor;     // 0xRRGGBB
    void* surface;
    void* texture;       // cache rebuilt from the surface when null
};

struct ObjModule : Obj {
    ObjString* name;
    Table members;
};

struct ObjUpvalue : Obj {
    Value* location;
    Value closed;
    ObjUpvalue* next;
};

enum class AbstractKind : uint32_t {
    Bytes = 1,
    Sprite = 2,
    GridMap = 6,
    Scene = 7,
    LedStrip = 8,
};

struct ObjAbstract;
typedef void (*AbstractFreeFn)(ObjAbstract* object);
// Returns a new text (C library memory) that the caller frees.
typedef char* (*AbstractTextFn)(ObjAbstract* object);

struct ObjAbstract : Obj {
    AbstractKind subkind;
    Table members;       // a copy of the subkind's shared table, never written through
    void* data;
    AbstractFreeFn free_fn;
    AbstractTextFn to_text_fn;
};

struct ObjIterator : Obj {
    Obj* object;
    int32_t position;
    int32_t count;
};

struct ObjEnum : Obj {
    ObjString* name;
    Table values;
};

struct ObjStruct : Obj {
    ObjStructDef* def;
    int32_t field_count;
    // field_count values follow the record
    Value* fields() { return reinterpret_cast<Value*>(this + 1); }
};

struct ObjStructDef : Obj {
    ObjString* name;
    uint16_t field_count;
    ObjString** names;
    Value* defaults;
};

struct ObjException : Obj {
    ObjString* name;
    ObjString* message;
    ObjList* trace;
};

// ---- kind tests and casts --------------------------------------------------

inline ObjType obj_type(Value v) { return as_obj(v)->type; }
// Past the class test the payload is the value less its class bits.
inline bool is_obj_kind(ObjType kind, Value v) {
    return is_obj(v) && reinterpret_cast<const Obj*>(static_cast<uintptr_t>(v - kObjectBits))->type == kind;
}
inline bool is_string(Value v) { return is_obj_kind(ObjType::String, v); }
inline bool is_list(Value v) { return is_obj_kind(ObjType::List, v); }
inline bool is_map(Value v) { return is_obj_kind(ObjType::Map, v); }

template <typename T>
inline T* as(Value v) { return static_cast<T*>(as_obj(v)); }
inline ObjString* as_string(Value v) { return static_cast<ObjString*>(as_obj(v)); }
inline const char* as_cstring(Value v) { return as_string(v)->chars(); }

// ---- allocation ------------------------------------------------------------

// Allocates a record of size bytes, sets the header, links it.
Obj* allocate_object(size_t size, ObjType type);

// Strings: allocate_string, copy_string, take_string in core/intern.h.

ObjList* new_list();
// A list of the count values (a literal's items): the values must stay
// reachable (on the value stack) while it is made.
ObjList* new_list_of(const Value* values, int32_t count);
ObjMap* new_map();
ObjArray* new_array_object();
// Dimensions are integers; a negative one counts as 0. Elements are the integer 0.
ObjArray* new_array(int dim_count, const Value* dims);
ObjInstance* new_instance(ObjClass* klass);
// Every store into an instance's public fields goes through here (see
// kObjFieldName). table.h, which may be the one including this file,
// defines table_set further on.
inline bool table_set(Table* table, Value key, Value value);
inline void set_field(ObjInstance* instance, Value key, Value value) {
    if (table_set(&instance->fields, key, value)) note_field_name(key);
}
// The instance's private-field table, made empty when it has none yet (an
// allocation: the instance must be reachable).
Table* private_field_table(ObjInstance* instance);
ObjClass* new_class(ObjString* name);
ObjClosure* new_closure(ObjFunction* function);
ObjBoundMethod* new_bound_method(Value receiver, ObjClosure* method);
ObjEnum* new_enum(ObjString* name);
// Of a string, list, map or array.
ObjIterator* new_iterator(Obj* object);
ObjStructDef* new_struct_def(ObjString* name, int field_count);
ObjFunction* new_function();
ObjNative* new_native(NativeFn function, bool is_property);
ObjUpvalue* new_upvalue(Value* slot);
ObjStruct* new_struct(ObjStructDef* def);
ObjException* new_exception(ObjString* name, ObjString* message, ObjList* trace);
ObjModule* new_module_object(ObjString* name);
// Record only: subkind, the shared member table, no data and no callbacks yet.
// The object shares the table's slots, so the module fills the shared table
// completely before it makes the first object.
ObjAbstract* new_abstract(AbstractKind subkind);
// Record with null surface and texture; the media library fills it.
ObjBitmap* new_bitmap_object();
// Record only; path and mode are C library copies, stream may be null.
ObjFile* new_file_object(const char* path, const char* mode, FILE* stream);

// ---- strings, lists, arrays -------------------------------------------------

// Out-of-range indexes give the empty string and the string itself.
ObjString* string_char_at(ObjString* string, int32_t index);
ObjString* string_set_char(ObjString* string, int32_t index, ObjString* character);
bool index_in_range(Value collection, int32_t index);

void list_append(ObjList* list, Value value);
inline void list_store_item(ObjList* list, int32_t index, Value value) { list->items[index] = value; }
inline Value list_get_item(ObjList* list, int32_t index) { return list->items[index]; }
// C library memory; null when n is 0.
int32_t* array_strides(const Value* dims, int n);

// ITER_STORE with [collection, iterator, value] on top of the stack:
// 0 store by index, 1 map slot written, 4 raised (exception pushed).
int iter_store();

// ---- values ----------------------------------------------------------------

bool values_equal(Value a, Value b);
bool values_not_equal(Value a, Value b);
bool value_greater(Value a, Value b);
bool value_greater_equal(Value a, Value b);
bool value_less(Value a, Value b);
bool value_less_equal(Value a, Value b);
int32_t int_divide(int32_t a, int32_t b);

const char* type_name(Value value);
void print_value(Value value);
void fprint_value(FILE* out, Value value);
void print_object(Value value);
// A string gives its own bytes (not to be freed); everything else a new text
// (C library memory) that the caller frees.
char* value_to_text(Value value);
// "init@" and the count; buffer of at least 16 bytes; returns the length.
int make_constructor_name(int argc, char* buffer);
constexpr int kOperatorCount = 15;
ObjString* operator_name(int index);
const char* source_file_for(ObjFunction* function, int32_t offset);

// Shortest of %.15g and %.16g that reads back to the same bits, else %.17g.
// buffer of at least 32 bytes; returns the length.
int format_double(double d, char* buffer);
