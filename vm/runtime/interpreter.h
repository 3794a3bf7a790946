// The bytecode interpreter: one loop over the frames of the VM state, and the
// out-of-line parts it calls (calls and property access, operators and
// indexing, exceptions and reports, event dispatch).
//
// Conventions shared by those parts. Before anything is called that may raise
// or start a frame, the loop stores its instruction pointer into the current
// frame, and reloads frame and pointer afterwards. A helper that fails has
// pushed the exception (vm_runtime_error has pointed the current frame at
// THROW) and returns false; the loop only has to reload.
#pragma once

#include "core/event_ring.h"
#include "core/object.h"
#include "core/vm.h"

#include <cstdint>

// ---- running --------------------------------------------------------------

// 0 when the outermost frame returns or EXIT runs; 2 after HALT, an unknown
// opcode, a fatal try-handler condition, a SWAP underflow or an uncaught
// exception. Runs the frames already pushed.
int run();
// Backward jumps and calls one run may make before it stops the program with
// the report "Step budget exhausted." and returns 2; 0, the default, sets no
// limit. For hosts that run programs they cannot trust to end (fuzzing).
extern uint64_t run_step_budget;
// Wraps the script in a closure, calls it and runs it to the end; collection
// is off again afterwards. What LaunchVM does once the program is loaded, and
// what tests call with functions they built themselves.
int interpret(ObjFunction* script);

// ---- calls, classes, properties (calls.cpp) ---------------------------------

bool call_closure(ObjClosure* closure, int argc);
// The callee sits in the slot below the argc arguments on top of the stack.
bool call_value(Value callee, int argc);
// Starts an event callback above the current frame; never raises.
bool call_callback(const Value* args, int argc, Value callee);

bool invoke(ObjString* name, int argc);
bool invoke_inside(ObjString* name, int argc);
bool super_invoke(ObjString* name, int argc);
bool get_super(ObjString* name);

bool get_property(ObjString* name);
bool set_property(ObjString* name);
bool get_property_private(ObjString* name);
bool set_property_private(ObjString* name);

bool define_method(ObjString* name);
bool inherit();
void build_struct(ObjString* name, int field_count);

ObjUpvalue* capture_upvalue(Value* local);
void close_upvalues(Value* last);

// Pushes the exception of vm_runtime_error and returns false.
bool raise_error(int code, const char* format, ...) __attribute__((format(printf, 2, 3)));
// True when the last native call raised (the current frame points at THROW).
bool frame_raised();

// ---- operators and indexing (operators.cpp) ---------------------------------
// Each works on the operands on top of the stack and leaves the result there
// (or a started operator-method frame).

bool is_falsey(Value value);

// The operators a class may define, by bit in ObjClass::operator_mask.
enum OperatorMethod : int {
    OP_EQU = 0, OP_GRT, OP_LES, OP_LEQ, OP_NEQ, OP_GEQ, OP_ADD, OP_SUB, OP_MUL, OP_DIV,
    OP_NOT, OP_ORB, OP_ANDB, OP_NEGATION, OP_MOD,
};

bool op_add();
bool op_sub();
bool op_mult();
bool op_div();
bool op_idiv();
bool op_mod();
bool op_inc();
bool op_dec();
bool op_negate();
bool op_not();
bool op_bitwise(uint8_t opcode);   // ANDB, ORB, XOR
bool op_notb();
bool op_shift(bool left);
bool op_compare(uint8_t opcode);   // EQU .. NEQ
void op_type();
void op_item_count();

bool load_index();
void load_index_end(int dims);
bool store_index();

bool build_array(int dims);
bool build_iter();
bool iter_check();
bool iter_get();

// Pending array indices: the index with its own immediate tag, below the array.
constexpr uint64_t TAG_PENDING_INDEX = 7;
inline Value make_pending_index(int32_t i) {
    return kImmediateBits | TAG_PENDING_INDEX | (static_cast<uint64_t>(static_cast<uint32_t>(i)) << 3);
}
inline bool is_pending_index(Value v) { return (v & kImmTagMask) == (kImmediateBits | TAG_PENDING_INDEX); }

// ---- exceptions and reports (exceptions.cpp) ---------------------------------

// SETUP_CATCH / POP_CATCH: false after the fatal report.
bool push_try_handler(uint8_t* handler);
bool pop_try_handler();
// THROW: true when a handler took over.
bool unwind_exception();
void report_unhandled_exception(const char* format, ...) __attribute__((format(printf, 1, 2)));
void report_exit();

// ---- events (events.cpp) ----------------------------------------------------

// Called by the loop when the pending flag is set and nothing is dispatched.
void poll_events();
void dispatch_events();
