// The debugger pipe's frame kinds, as KivoVM speaks them: commands the IDE
// sends and events the VM (or the IDE's own link, for an end it noticed)
// reports. The run controller and the debug session name them, never the bare
// numbers.
#pragma once

#include <cstdint>

enum DebuggerCommand : std::uint8_t {
    CMD_SET_BREAKPOINT = 1,
    CMD_REMOVE_BREAKPOINT = 2,
    CMD_CONTINUE = 3,
    CMD_STEP_OVER = 4,
    CMD_STEP_INTO = 5,
    CMD_STEP_OUT = 6,
    CMD_GET_VARIABLE = 7,
    CMD_GET_PAGE = 8,
    CMD_STOP = 9,
};

enum DebuggerEvent : std::int32_t {
    // KivoVM sends neither 0 nor 3; the IDE still reads 0 as a stop and 3 as
    // an exception's report, should a VM send them.
    EVENT_STOPPED = 0,
    EVENT_BREAKPOINT_HIT = 1,
    EVENT_STEP_DONE = 2,
    EVENT_EXCEPTION = 3,
    EVENT_SESSION_END = 4,
    EVENT_READY = 5,
    EVENT_VARIABLE = 7,
    EVENT_PAGE = 8,
};

// The largest event kind the session passes on; higher ones are dropped.
inline constexpr std::int32_t kDebuggerLastEvent = 8;
