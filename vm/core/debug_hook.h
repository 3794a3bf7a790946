// The debugger's per-instruction hook. While debug_hook_armed is set, the
// interpreter sends every instruction through debug_hook first (a second
// dispatch table, so an unarmed run pays nothing). The loop notices a change
// of the flag where it polls the event ring: whoever changes it raises
// event_ring.pending as well.
#pragma once

#include <atomic>

struct CallFrame;

extern std::atomic<bool> debug_hook_armed;
// Called on the interpreter's thread with frame->ip at the instruction about
// to run and vm.stack_top exact; may pause there and collect garbage.
extern void (*debug_hook)(CallFrame* frame);
