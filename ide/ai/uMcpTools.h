// The tools of the AI link and what every tool unit shares: the dispatcher
// that the pipe server calls on the main thread, the connection switch, the
// build record that the run controller's hooks fill, the argument readers and
// the project look-ups.
//
// Paths from the AI never reach the disk as given: McpFindNode only finds
// nodes of the project tree, and a node whose real path leaves the project
// folder (a symbolic link pointing out) is refused.
#pragma once

#include "ai/uMcpServer.h"

#include <QDateTime>
#include <QString>
#include <cstdint>
#include <functional>
#include <vector>

class TProjectNode;

McpJson McpDispatchTool(const std::string& name, const McpJson& arguments, const McpCallPtr& call);

void McpSetEnabled(bool on);
void McpShutdown();
void McpLogLine(const QString& text);
// Called after every switch (the status chip).
extern std::function<void()> McpOnStateChanged;

// The run controller's hooks.
void McpOnBuildStarted();
void McpOnBuildMessage(const QString& type, const QString& file, std::int32_t line, std::int32_t column,
                       const QString& text);
void McpOnBuildFinished(bool success, std::int32_t errors, std::int32_t warnings);
void McpOnBuildAborted(const QString& text);

struct TMcpBuildMessage {
    QString Type, File, Text;
    std::int32_t Line = 0, Column = 0;
};
// At most this many messages of a build, or problems of the editor, are listed.
inline constexpr std::size_t kMcpListedMessages = 200;
struct TMcpBuildRecord {
    bool Seen = false, Running = false, Succeeded = false;
    std::int32_t Errors = 0, Warnings = 0;
    QDateTime Time;
    std::vector<TMcpBuildMessage> Messages;
    // The Output window's line count when the build started.
    int OutputLine = 0;
};
const TMcpBuildRecord& McpBuildRecord();

// Argument readers: an absent object or key gives the default.
QString ArgText(const McpJson& arguments, const char* key);
std::int32_t ArgInt(const McpJson& arguments, const char* key, std::int32_t def);
bool ArgBool(const McpJson& arguments, const char* key);
// The value of a key that is there and not null; null otherwise.
const McpJson* ArgPresent(const McpJson& arguments, const char* key);

bool McpProjectOpen();
QString McpRelativePath(const QString& fullPath);
// The node's path as project_info lists it, also for a node whose file the
// project refuses to resolve (one that leads out of the project folder).
QString McpNodePath(const TProjectNode* node);
QString NodeKindName(std::int32_t kind);
TProjectNode* McpFindNode(const QString& aiPath);
// True when the node's real path is inside the real project folder.
bool McpNodeInsideProject(const TProjectNode* node);
bool McpTargetIsWindows();

// Line breaks turned into blanks, then trimmed.
QString OneLineText(QString s);

// The text project_info answers.
QString ProjectInfoText();
