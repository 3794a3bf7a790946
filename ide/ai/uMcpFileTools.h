// The tools that read and edit the code as the editor holds it:
// get_open_file, get_diagnostics and apply_edit. They reach the editor through
// Service<ICodeEditorService>(); without a provider they refuse.
#pragma once

#include "ai/uMcpTools.h"

class ICodeEditorService;

McpJson McpGetOpenFileTool(const McpJson& arguments);
McpJson McpGetDiagnosticsTool(const McpJson& arguments);
McpJson McpApplyEditTool(const McpJson& arguments);

// A string argument with CR LF and lone CR made line feeds; given false
// when the argument is not a string.
QString ArgRawText(const McpJson& arguments, const char* key, bool* given = nullptr);

extern const char* const kMcpEditorNotReady;
// The code editor the tools reach.
ICodeEditorService& McpEditor();
// A name in double quotes, as the tools' answers name files.
QString McpQuoted(const QString& text);
// The refusal of a node whose file leads out of the project folder.
QString McpOutsideProjectText(const QString& file);
