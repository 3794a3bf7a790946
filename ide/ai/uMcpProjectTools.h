// open_project, create_project and reload_project: switching the IDE's
// project, refused while anything would be lost or interrupted.
#pragma once

#include "ai/uMcpTools.h"

McpJson McpOpenProjectTool(const McpJson& arguments, const McpCallPtr& call);
McpJson McpCreateProjectTool(const McpJson& arguments, const McpCallPtr& call);
McpJson McpReloadProjectTool(const McpJson& arguments);

QString ListProjects();
QString UnsavedList();
QString ProjectSwitchRefusal();

// The project wizard, from the widgets layer: true while it is shown
// modally; Accept closes it with its OK result, after which the main window
// opens the project that the project manager names. Unset: no wizard.
extern std::function<bool()> McpWizardShowing;
extern std::function<void()> McpWizardAccept;
// open_project and create_project while the wizard shows: the call waits,
// polled every kMcpProjectWaitMs, until the main window has opened the
// project (at most 20 s).
inline constexpr int kMcpProjectWaitMs = 200;
// A call answered by a raise, and McpShutdown: the wait ends unanswered.
void McpProjectWaitForget(const McpCallPtr& call);
void McpProjectWaitShutdown();
