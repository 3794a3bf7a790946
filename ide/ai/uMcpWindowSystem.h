// What the pause and key tools need of the window system, provided by the
// widgets layer on X11 (null without an X11 display): the program's window,
// the process that owns it, its picture, and keys sent to it alone.
#pragma once

#include <QByteArray>
#include <QString>
#include <cstdint>
#include <memory>

class IMcpWindowSystem {
public:
    virtual ~IMcpWindowSystem() = default;
    // The window of the run's process tree, or 0 with the error text.
    virtual std::uint32_t FindProgramWindow(std::int64_t pid, QString& error) = 0;
    // The process that owns the window; 0 when it does not say.
    virtual std::int64_t WindowProcess(std::uint32_t window) = 0;
    virtual bool CaptureProgramWindow(std::int64_t pid, QByteArray& png, int& width, int& height, QString& error) = 0;
    // A window that has gone is an answer, never an error.
    virtual bool WindowExists(std::uint32_t window) = 0;
    // A key event for the window only; the focus and the user's keyboard are untouched.
    virtual bool SendKey(std::uint32_t window, std::uint32_t keysym, bool down) = 0;
};

void McpSetWindowSystem(std::shared_ptr<IMcpWindowSystem> system);
IMcpWindowSystem* McpWindowSystem();
// The answer of the picture and key tools without an X11 display.
extern const char* const kMcpNeedsX11;
