// The debugger tools: debug_start, debug_stop, debug_state, set_breakpoint,
// clear_breakpoint, debug_continue and debug_step. They drive the IDE's own
// debug session (Service<IDebugSessionService>()) as its buttons do, so the
// editor's marks and the Output window follow and the user can take over.
//
// One call at a time waits for the program to stop; a 200 ms tick answers it
// on a stop, at the end of the session or at its deadline. The breakpoints the
// AI set are remembered by their exact path and line and taken back when the
// session ends; the user's stay.
#pragma once

#include "ai/uMcpTools.h"

#include <cstdint>
#include <functional>

// The tool, or handled false when the name is not one of the debugger's.
McpJson McpDebugDispatch(const std::string& name, const McpJson& arguments, const McpCallPtr& call, bool& handled);

bool McpDebugSessionActive();
// A finished build for a waiting debug_start; false when none waits for it.
bool McpDebugTakeBuild(bool success, const QString& report);
// A build that stopped before compiling: the waiting debug_start fails with the text.
bool McpDebugTakeAbort(const QString& text);
// Every debugger event, before the run controller's own handling.
void McpOnDebugEvent(std::int32_t kind, const QByteArray& payload);
// False while a session that debug_start started runs: its stops must not
// pull the IDE over the game.
bool McpIdeMayTakeFocus();
// The waiting call is forgotten without an answer.
void McpDebugShutdown();

// The key of an AI breakpoint: the exact path (the disk is case-sensitive),
// "|" and the line.
QString McpBreakpointKey(const QString& file, std::int32_t line);

// Seams for the tests: the millisecond clock the waits count on, and one
// tick of the 200 ms timer run at once.
extern std::function<std::int64_t()> McpDebugClock;
void McpDebugTick();
std::int64_t McpDebugNow();
void McpDebugStartTimer();
inline constexpr int kMcpDebugTickMs = 200;
