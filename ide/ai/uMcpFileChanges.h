// create_file, delete_file and rename_file: they change the project's set of
// files through the explorer's own operations, never overwrite a file, never
// delete one outright (the trash or nothing), and refuse while an editor
// holds unsaved work on it.
#pragma once

#include "ai/uMcpTools.h"

class TExplorerCommands;

// The Project window's commands; null while it does not exist.
void McpSetExplorer(TExplorerCommands* explorer);
TExplorerCommands* McpExplorer();

McpJson McpCreateFileTool(const McpJson& arguments);
McpJson McpDeleteFileTool(const McpJson& arguments);
McpJson McpRenameFileTool(const McpJson& arguments);

// The files that still name or use a file: at most 12 by name, then " and N more".
QString FindReferences(const QString& fileName, std::int32_t kind, std::int32_t id, const TProjectNode* skip);
bool McpValidCodeFileName(const QString& name);
// The refusal of a file the build writes (a .gen.kvo), empty for any other:
// verb as in "cannot be edited".
QString McpGeneratedFileRefusal(const TProjectNode* node, const QString& verb);
