// The debugger's per-instruction hook. While debug_hook_armed is set, the
// interpreter sends the instructions of a watched function through debug_hook
// first (a second dispatch table, so an unarmed run pays nothing). A function
// the debugger found no breakpoint in runs on the plain handlers while nobody
// steps: the loop chooses where the running function changes (calls, returns,
// unwinding, reloads after helpers) and where it polls, never per instruction.
// The loop notices a change of the flag, or of the breakpoints, where it
// polls the event ring: whoever changes them raises event_ring.pending as well.
#pragma once

#include <atomic>
#include <cstdint>

struct CallFrame;

extern std::atomic<bool> debug_hook_armed;
// Called on the interpreter's thread with frame->ip at the instruction about
// to run and vm.stack_top exact; may pause there and collect garbage.
extern void (*debug_hook)(CallFrame* frame);

// What the hook saw last, so that the loop can pass an instruction on the
// same source position without calling it: the code of one function, a key
// of its source position per code offset, and the key of the position last
// seen. Written by the hook; read by the loop; both on the interpreter thread.
// While the program runs without stepping, a new position passes too unless
// `stops` marks it (a breakpoint there, or no position): the loop then only
// records it and the frame count it was reached at.
// The key the loop records while code without the hook runs, at the depth it
// began: whatever a watched function meets next is a new position (or the
// continuation of a line after a call), as if that code's own were seen.
constexpr uint64_t kDebugUnwatchedKey = ~0ull - 1;
struct DebugHookView {
    const uint8_t* code = nullptr;
    uint32_t length = 0;
    const uint64_t* keys = nullptr;
    const uint8_t* stops = nullptr;
    uint64_t last_key = 0;
    int32_t last_depth = 0;
};
extern DebugHookView debug_hook_view;
// Set by the debugger (any thread) while every new position must reach the
// hook: a step is under way, or the breakpoints changed since it last looked.
extern std::atomic<bool> debug_hook_every_position;
// A function whose debug_stamp equals this holds no breakpoint of the current
// ones (the debugger moves it on, never to 0, when they change, so every
// function is looked at again). Interpreter thread.
extern uint32_t debug_unwatched_stamp;
// Where a frame that a helper pushes while the hook is armed starts (an
// operator method, a call made by a native): the loop chooses its table
// there, then runs the function from its first instruction. The code is no
// file instruction.
constexpr uint8_t kDebugEnterCode = 255;
extern const uint8_t kDebugEnterProgram[1];
