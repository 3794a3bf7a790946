// The build, run, stop and get_output tools: they park their call in one of
// the pending slots and answer it from the build hooks or the 300 ms poll.
// Each slot holds its own reference to its call and is emptied before the
// call is answered, so a call is answered once and never used after it went.
#pragma once

#include "ai/uMcpTools.h"

#include <QStringList>

class TRunController;

// The controller the tools drive; null while there is none.
void McpSetRunController(TRunController* controller);
TRunController* McpRunController();
// A program of the controller's is running.
bool McpProgramRunning();
// The Output window's lines; unset: there is no Output window.
extern std::function<QStringList()> McpOutputLines;

McpJson McpBuildTool(const McpJson& arguments, const McpCallPtr& call);
McpJson McpRunTool(const McpJson& arguments, const McpCallPtr& call);
// run with "scene": the Scene Editor's Play of that scene alone.
McpJson RunScene(const QString& sceneName, const McpCallPtr& call);
McpJson McpStopTool(const McpJson& arguments, const McpCallPtr& call);
McpJson McpGetOutputTool(const McpJson& arguments);
McpJson McpScreenshotTool();

// The window capture of the widgets layer: process id, PNG, its size; false
// with the error text. Unset: there is no X11 display.
using TMcpCapture = std::function<bool(std::int64_t pid, QByteArray& png, int& width, int& height, QString& error)>;
extern TMcpCapture McpCaptureHook;

QString McpBusyReason();
QString McpOutputSince(int line);
QString McpSaveBeforeBuild();
QString McpSavedBeforeBuild();
QString BuildReport();

// A finished build goes to the call that waits for it (from McpOnBuildFinished).
void McpBuildToolsTakeBuild();
// A build that stopped before compiling answers the call that waits for it.
void McpBuildToolsTakeAbort(const QString& text);
// A call answered by a raise leaves its slot.
void McpForgetCall(const McpCallPtr& call);
// McpShutdown: the slots are emptied without answers; the poll stops.
void McpBuildToolsShutdown();
// The poll interval (300 ms); tests may shorten nothing else.
inline constexpr int kMcpTickMs = 300;
