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
