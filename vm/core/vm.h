// The VM state: process-wide, made by init_vm and released by free_vm.
// One value stack for the whole program; every call frame is a window on it.
#pragma once

#include "core/object.h"
#include "core/table.h"
#include "core/value.h"

#include <cstdint>

constexpr int kStackMax = 256;        // slots a program may use
// Spare slots above kStackMax for the temporaries the object routines push
// while they allocate, so a full program stack never overruns the array.
constexpr int kStackReserve = 32;
// A frame starts at or below kStackMax and its byte-sized slot operands reach
// 255 above that: the array covers every such slot, so no operand can address
// memory outside it.
constexpr int kSlotWindow = 256;
constexpr int kFramesInitial = 32;
constexpr int kModuleCacheSize = 32;
constexpr int kTryHandlersMax = 16;

struct CallFrame {
    uint8_t* ip;          // next opcode
    Value* slots;         // slot 0: callee or receiver, then arguments, then locals
    ObjClosure* closure;
    Value* constants;     // closure->function->chunk.constants, one load away on a return
};

struct TryHandler {
    int32_t frame_index;
    uint8_t* handler;     // address in that frame's code
    int32_t stack_height;
};

// The per-type method tables, in registration order.
enum class TypeMethods : int {
    Integer, Float, String, List, Nil, Map, Instance, Struct, File, Bitmap, Array,
};
constexpr int kTypeMethodTables = 11;
constexpr int kAbstractKinds = 5;    // bytes, sprite, grid map, scene, LED strip

struct VM {
    Value stack[kStackMax + kStackReserve + kSlotWindow];
    Value* stack_top;

    CallFrame* frames;
    int32_t frame_count;
    int32_t frame_capacity;

    Table globals;
    Table modules;
    ObjModule* module_cache[kModuleCacheSize];
    Table strings;                         // the interning set (values: the hashes)
    ObjString* operator_names[15];
    // The names of the lists' built-in append, the maps' remove and the
    // integers' toString (null until the methods are registered): the
    // interpreter runs them without a native call. The type method tables are only written at registration,
    // so the name alone says which method a list or a map call reaches.
    ObjString* list_append_name;
    ObjString* map_remove_name;
    ObjString* int_to_string_name;

    Table type_methods[kTypeMethodTables];
    Table abstract_members[kAbstractKinds];

    ObjUpvalue* open_upvalues;
    TryHandler try_handlers[kTryHandlersMax];
    int32_t try_count;
    // The highest frame whose return must do more than drop it: one that
    // holds open upvalues or try handlers, an event callback's frame, and
    // the first frame. A frame above it returns at once. Raised by what
    // gives the top frame such a need (watch_top_frame), lowered one frame
    // at a time as the frames at or below it return.
    int32_t watched_frame;

    // The for loop the interpreter went round last (kNoForLoop for none):
    // finding it again costs no decoding. Forgotten with its function.
    const ForLoop* last_loop;

    // Moves on every write to a class's method table and every new class:
    // what the interpreter's method cache checks its lines against. Never
    // reset, so that no line of an earlier VM in the process matches.
    uint32_t method_epoch;
    // Moves whenever a slot of the globals may come to hold another key
    // (a rehash, a deletion, the slots given back) and at every collection:
    // a remembered slot of a global from the same layout still holds that
    // global, and a value remembered from it is still the object it was.
    // Never reset, like method_epoch.
    uint64_t globals_layout;

    // Memory and collector. The byte counts are 64-bit: a 32-bit total would
    // wrap past 4 GiB and stop collections.
    uint64_t bytes_allocated;
    int32_t bitmap_bytes;
    uint64_t next_gc;
    float gc_factor;
    bool gc_enabled;
    bool gc_stress;
    int32_t gc_count;
    Obj* objects;
    Obj* permanent;
    int32_t new_string_count;
    Obj** gray_stack;
    int32_t gray_count;
    int32_t gray_capacity;
};

extern VM vm;

void init_vm();
void free_vm();

// Aborts with a message instead of writing past the array.
[[noreturn]] void stack_overflow();

inline void push(Value value) {
    if (vm.stack_top >= vm.stack + kStackMax + kStackReserve) [[unlikely]] stack_overflow();
    *vm.stack_top++ = value;
}
inline Value pop() { return *--vm.stack_top; }
inline Value peek(int distance) { return vm.stack_top[-1 - distance]; }
inline void drop(int n) { vm.stack_top -= n; }
inline int stack_height() { return static_cast<int>(vm.stack_top - vm.stack); }
inline void watch_top_frame() {
    if (vm.frame_count - 1 > vm.watched_frame) vm.watched_frame = vm.frame_count - 1;
}

Table* method_table(TypeMethods which);
// The shared member table of an abstract subkind; null for an unknown one.
Table* abstract_member_table(AbstractKind kind);
