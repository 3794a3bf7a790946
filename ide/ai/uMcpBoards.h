// The AI tools of the project's boards: what the boards and the computer's
// serial ports are, the serial monitor and what the board prints, a new
// board from a hardware profile, and the build target. None of these talks
// to a board; credentials in a board's settings never leave the IDE.
#pragma once

#include "ai/uMcpTools.h"

#include <QString>
#include <QStringList>
#include <functional>

class TSerialMonitor;

// The serial monitor of the Output window; unset or null: that window is not there.
extern std::function<TSerialMonitor*()> McpSerialMonitor;

// Sets handled when the name is a board tool's.
McpJson McpBoardsDispatch(const std::string& name, const McpJson& arguments, const McpCallPtr& call, bool& handled);
// Empty while no board operation of the AI waits or runs.
QString McpBoardsBusyText();

namespace uMcpBoards {
QString ArgString(const McpJson& arguments, const char* key);
// Saturating beyond 32 bits.
std::int32_t ArgInteger(const McpJson& arguments, const char* key, std::int32_t def);
QString PortName(const QString& line);
// Empty for "no port" ("None" in any case).
QString CleanPort(const QString& port);
// A port the AI gives: an absolute device path without ".." in the folder the ports are listed from.
bool IsSerialPortPath(const QString& port);
// Only the listed keys are read: no host, credential or topic is ever shown.
QString ConfigSummary(const QString& json, bool includeNetwork);
void ListHardwareProfiles(QStringList& names, QStringList& paths);
QString ProfileSummary(const QString& path);

McpJson ToolBoardInfo();
McpJson ToolBoardMonitor(const McpJson& arguments);
McpJson ToolBoardOutput(const McpJson& arguments);
McpJson ToolBoardAdd(const McpJson& arguments);
McpJson ToolSetBuildTarget(const McpJson& arguments);
}  // namespace uMcpBoards

// The dialog that asks the user before anything is sent to a board or
// written to it; the widgets provide it. Its answer comes back through
// McpBoardsAnswer, once; its countdown ends in a time-out answer.
class IBoardConfirm {
public:
    virtual ~IBoardConfirm() = default;
    // Raises when the dialog cannot be shown.
    virtual void ShowDialog(const QString& caption, const QString& acceptCaption, const QString& message,
                            int timeoutSeconds) = 0;
    virtual void HideDialog() = 0;
};
void McpSetBoardConfirm(IBoardConfirm* confirm);
// Seconds the dialog waits (120; tests shorten it).
extern int McpBoardDialogTimeout;

void McpBoardsAnswer(bool accepted, bool timedOut);
// The dialog waits for the user.
bool McpBoardsAsking();
// A finished build, offered after the debugger declined it; true when taken.
bool McpBoardsTakeBuild(bool success, const QString& report);
// The IDE closes: the waiting call is forgotten, the queued step never runs.
void McpBoardsShutdown();

namespace uMcpBoards {
McpJson ToolBoardRun(const McpCallPtr& call);
McpJson ToolBoardFlashFirmware(const McpCallPtr& call);
bool PortPresent(const QString& port);
QString LastLines(const QString& text, int count);
}  // namespace uMcpBoards
