// The debugger's hook. Code runs on the plain handlers while the hook is
// armed; the debugger marks the functions that can stop by writing
// kDebugCheckCode over the opcode byte of the instructions where a position
// that can stop may begin (while a step is under way every instruction where
// a new source position can begin: a function's first instruction, the first
// of a line run, a jump, loop or catch target, the instruction after a call;
// otherwise only those of a breakpoint's line and where control leaves it),
// and a kDebugLeaveFirst code over the calls, returns and throws among them.
// Only those reach the check; the rest runs as it stands, and a function
// without a mark costs nothing. The loop notices a change of the breakpoints
// or the run state where it polls the event ring: whoever changes them raises
// event_ring.pending too.
#pragma once

#include "core/opcodes.h"

#include <atomic>
#include <cstdint>

struct CallFrame;

extern std::atomic<bool> debug_hook_armed;
// Called on the interpreter's thread with frame->ip at the instruction about
// to run and vm.stack_top exact; may pause there and collect garbage, and
// marks or unmarks functions. Called at a check the loop cannot settle
// itself, where control passes from marked code into another function, and
// where the loop polls.
extern void (*debug_hook)(CallFrame* frame);

// What the hook saw last, so that the loop settles most checks itself: the
// code of one marked function, per code offset the key of its source
// position, whether the hook must see it (`stops`: a breakpoint there) and
// the code byte it stands for (`opcodes`: what the marked code held), and
// the key and frame count of the position last seen. Written by the hook,
// read by the loop; both on the interpreter thread. While nobody steps, a
// new position without a stop is only recorded.
struct DebugHookView {
    const uint8_t* code = nullptr;
    uint32_t length = 0;
    const uint64_t* keys = nullptr;
    const uint8_t* stops = nullptr;
    const uint8_t* opcodes = nullptr;
    uint64_t last_key = 0;
    int32_t last_depth = 0;
};
extern DebugHookView debug_hook_view;
// An offset with no source position of its own: it continues the last one.
constexpr uint64_t kDebugNoPosition = ~0ull;
// The key the loop records where control passes into a function that is not
// marked, with the frame count there: whatever marked code meets next is a
// new position (or the continuation of a line after a call).
constexpr uint64_t kDebugUnwatchedKey = ~0ull - 1;
// Set by the debugger (any thread) while every new position must reach the
// hook: a step is under way, or the breakpoints changed since it last looked.
extern std::atomic<bool> debug_hook_every_position;
// ObjFunction::debug_stamp of a function whose code the debugger marked.
constexpr uint32_t kDebugMarked = 1;
// Written over a marked instruction's opcode byte; no file or load-time
// instruction has it.
constexpr uint8_t kDebugCheckCode = 254;
// Written over a call, return or throw of marked code where no position
// begins: kDebugLeaveFirst + its index in kDebugLeaving. It runs as it
// stands, and the loop then looks at the function it comes to.
constexpr uint8_t kDebugLeaveFirst = 245;
inline constexpr uint8_t kDebugLeaving[] = {
    static_cast<uint8_t>(Opcode::CALL),         static_cast<uint8_t>(Opcode::INVOKE),
    static_cast<uint8_t>(Opcode::INVOKE_INSIDE), static_cast<uint8_t>(Opcode::SUPER_INVOKE),
    static_cast<uint8_t>(Opcode::RETURN),       static_cast<uint8_t>(Opcode::THROW),
    static_cast<uint8_t>(Quick::RETURN_LOCAL),  static_cast<uint8_t>(Quick::INVOKE_POP),
    static_cast<uint8_t>(Quick::ADD_RETURN)};
// Where a frame that a helper pushes while the hook is armed starts (an
// operator method, a call made by a native): the loop looks at the function
// there, then runs it from its first instruction. The code is no file
// instruction.
constexpr uint8_t kDebugEnterCode = 255;
extern const uint8_t kDebugEnterProgram[1];
