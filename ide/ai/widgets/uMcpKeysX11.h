// The window system of the pause and key tools on X11: the capture's window
// lookup, and key events sent to the game's window alone (send_event, no
// XTEST: the focused window and the user's keyboard never see them).
#pragma once

#include "ai/uMcpWindowSystem.h"

class TMcpX11Windows : public IMcpWindowSystem {
public:
    std::uint32_t FindProgramWindow(std::int64_t pid, QString& error) override;
    std::int64_t WindowProcess(std::uint32_t window) override;
    bool CaptureProgramWindow(std::int64_t pid, QByteArray& png, int& width, int& height, QString& error) override;
    bool WindowExists(std::uint32_t window) override;
    bool SendKey(std::uint32_t window, std::uint32_t keysym, bool down) override;
};
