// The pause of the program that Run started: the process that owns its
// window is stopped with SIGSTOP (every thread: sound and timers too) after
// its frame was captured, and continued with SIGCONT. Both go through a
// pidfd, so a process id that was reused is never signalled or counted as
// paused. A pause nobody asks anything of for the idle time resumes itself.
#pragma once

#include "ai/uMcpTools.h"

#include <cstdint>

// True when paused afterwards; the error text otherwise.
bool McpPause(QString& error);
void McpResume();
bool McpIsPaused();
std::uint32_t McpPausedWindow();
// A text result with the frozen frame after it.
McpJson McpFrozenFrameResult(const QString& text);
bool McpFrozenFrame(QByteArray& png, int& width, int& height);
// The pause state is dropped without resuming.
void McpForgetPause();

// 300 s; tests shorten it.
extern int McpPauseIdleMs;
