// open_project, create_project and reload_project: switching the IDE's
// project, refused while anything would be lost or interrupted.
#pragma once

#include "ai/uMcpTools.h"

McpJson McpOpenProjectTool(const McpJson& arguments);
McpJson McpCreateProjectTool(const McpJson& arguments);
McpJson McpReloadProjectTool(const McpJson& arguments);

QString ListProjects();
QString UnsavedList();
QString ProjectSwitchRefusal();
