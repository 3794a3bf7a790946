// KivoVM's end of the debugger link: the pipe to the IDE, the command ring
// and its reader thread, breakpoints, stepping and the pause loop.
//
// Threads: the reader thread receives frames and executes the commands that
// need no paused program; while the interpreter waits (the first wait and the
// pause loop) it executes them itself, so variable requests always run on the
// interpreter thread. The breakpoint list is changed under its own lock and
// read by the interpreter from a copy taken when it changed.
#pragma once

#include "core/subsystem.h"
#include "debugger/DebugInfo.h"

#include <cstdint>
#include <string>

enum DebuggerCommand : uint8_t {
    CMD_ADD_BREAKPOINT = 1,
    CMD_REMOVE_BREAKPOINT = 2,
    CMD_CONTINUE = 3,
    CMD_STEP_OVER = 4,
    CMD_STEP_INTO = 5,
    CMD_STEP_OUT = 6,
    CMD_GET_VARIABLE = 7,
    CMD_GET_VARIABLE_PAGE = 8,
    CMD_END_DEBUGGING = 9,
};

enum DebuggerEvent : uint8_t {
    EVT_BREAKPOINT_HIT = 1,
    EVT_STEP_STOPPED = 2,
    EVT_PROGRAM_ENDED = 4,
    EVT_READY = 5,
    EVT_VARIABLE = 7,
    EVT_VARIABLE_PAGE = 8,
};

enum DebugRunState : int {
    RUN_RUNNING = 0,
    RUN_PAUSED = 1,
    RUN_STEP_INTO = 2,
    RUN_STEP_OVER = 3,
    RUN_STEP_OUT = 4,
};

constexpr size_t kDebuggerFrameMax = 16384;   // whole frame, 5-byte head included
constexpr int kDebuggerRingSize = 32;
constexpr size_t kBreakpointFileMax = 512;   // file texts of up to 511 bytes, to add and to remove

// The socket the VM connects to: the pipe name \\.\pipe\KIVODebugger, unless
// the environment variable KIVO_DEBUG_PIPE names another (a testing aid, so
// that tests running side by side each serve their own socket).
std::string debugger_pipe_name();

bool debugger_init();
void debugger_shutdown();
bool debugger_send(uint8_t type, const char* text);
bool debugger_process_command();
bool load_debug_info(const char* program_path);
void debugger_wait_continue();
bool debugger_session_active();
struct ObjFunction;
// The id of f's record in the debug information (matched by name and line
// table), or -1. Interpreter thread.
int32_t debugger_function_id(ObjFunction* f);
int debugger_run_state();

// KivoVM's start-up around LaunchVM.
void debugger_before_launch();
// result is a LaunchResult; sends the end event unless the program never started.
void debugger_after_launch(int result);

// The command executor alone, without a pipe (tests, fuzzing): what one frame
// of n bytes does once received and its command is executed. Replies that
// would be sent are handed to the sink instead.
void debugger_test_begin(void (*sink)(uint8_t type, const std::string& text));
void debugger_test_frame(const uint8_t* data, size_t n);
void debugger_test_end();
// While set, a stopping reader does not end (a reader that never ends).
void debugger_test_stall_reader(bool stall);
size_t debugger_breakpoint_count();

bool debugger_extract_file(const char* text, char* buffer, size_t size);
bool debugger_extract_line(const char* text, int* line);
// The packed {"file":...,"line":...} of events 1 and 2.
std::string debugger_position_json(const char* file, int line);

const Subsystem& debugger_subsystem();
DebugInfo& debug_info();
