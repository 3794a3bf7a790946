// The debugger's per-instruction hook. While debug_hook_armed is set, the
// interpreter sends every instruction through debug_hook first (a second
// dispatch table, so an unarmed run pays nothing). The loop notices a change
// of the flag where it polls the event ring: whoever changes it raises
// event_ring.pending as well.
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
struct DebugHookView {
    const uint8_t* code = nullptr;
    uint32_t length = 0;
    const uint64_t* keys = nullptr;
    uint64_t last_key = 0;
};
extern DebugHookView debug_hook_view;
