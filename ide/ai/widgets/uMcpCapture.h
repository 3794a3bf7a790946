// The running program's window, found and captured on X11: the window is a
// top-level client whose _NET_WM_PID is the run's process or one of its
// descendants, and the picture is what the screen shows of it, as an RGB
// PNG. X errors for a window that has gone come back as replies here; no
// Xlib handler is involved.
#pragma once

#include <QByteArray>
#include <QString>
#include <cstdint>
#include <cstdlib>

// The window id, or 0 with the error text.
std::uint32_t FindProgramWindow(std::int64_t pid, QString& error);
// The process the window says it belongs to (_NET_WM_PID); 0 when it does not.
std::int64_t ProgramWindowProcess(std::uint32_t window);
// False for a window that has gone.
bool ProgramWindowExists(std::uint32_t window);
// The deleter of what xcb hands back, replies and errors alike.
struct FreeReply {
    void operator()(void* p) const { std::free(p); }
};
// The IDE's own X11 connection; null without one.
struct xcb_connection_t;
xcb_connection_t* McpX11Connection();
bool CaptureProgramWindow(std::int64_t pid, QByteArray& png, int& width, int& height, QString& error);
