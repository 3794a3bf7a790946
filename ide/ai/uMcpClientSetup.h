// Connecting the two outside AI clients to kivo-mcp: Claude Desktop through
// the extension file the IDE ships, Codex through a section of its
// config.toml. The configuration is rewritten through a temporary file in the
// same folder that keeps the file's mode, so a half-written one never
// replaces the user's; everything outside the section stays byte for byte.
#pragma once

#include <QString>
#include <QStringList>

namespace uMcpClientSetup {

// The folder of the IDE's program, with its trailing '/'; tests may set it.
QString IdeFolder();
void SetIdeFolder(const QString& folder);

QString ExtensionFile();
QString BridgeProgram();
// 0 no extension file, 1 not found, 2 the claude-desktop program, 3 the .mcpb handler.
int FindClaudeDesktop(QString& program);
bool ConnectClaudeDesktop(QString& message, const QString& extension = {});

QString CodexFolder();
QString CodexConfigFile();
int CodexConnectionState(QString& otherCommand);
bool ConnectCodex(QString& message);

// TOML forms of a path and back.
QString TomlString(const QString& text);
QString TomlStringValue(const QString& text);
// The lines, the file's line end, and whether the text ends with one.
QStringList SplitLines(const QString& text, QString& lineEnd, bool& endsWithLineEnd);

}  // namespace uMcpClientSetup
