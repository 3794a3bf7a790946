/*
 * Routes each tool call of the AI link to the unit that answers it, and keeps the state those
 * tools report on. McpSetEnabled installs McpDispatchTool and then starts the server; a call goes
 * through four specialised dispatchers before the name chain in OwnTool. The build hooks run as
 * started, messages, then finished or aborted: they fill one shared build record and hand the
 * outcome to the first tool unit that takes it. The argument readers turn loosely typed JSON into
 * plain values, and the project look-ups translate between the AI's slash paths and the backslash
 * paths of the project tree.
 */
#include "ai/uMcpTools.h"

#include "ai/uMcpBoards.h"
#include "ai/uMcpBuildTools.h"
#include "ai/uMcpDebug.h"
#include "ai/uMcpFileChanges.h"
#include "ai/uMcpFileTools.h"
#include "ai/uMcpKeys.h"
#include "ai/uMcpProjectTools.h"
#include "ai/uMcpReference.h"
#include "ai/uMcpResources.h"

#include "language/uProjectSemantics.h"
#include "shell/IdeServices.h"
#include "shell/uHostNames.h"
#include "shell/uProjectManager.h"

#include <QDir>
#include <QFileInfo>

#include <cmath>
#include <limits>

std::function<void()> McpOnStateChanged;

namespace {

constexpr TColor clSilver = 0xC0C0C0;
constexpr TColor clYellow = 0x00FFFF;  // blue-green-red

// The latest build only: each start overwrites it, and McpBuildRecord hands out a reference to
// this object, so a reader sees later changes. Until a first build, Seen is false.
TMcpBuildRecord buildRecord;

// Cuts blanks as well as control characters, since a space is 32: "\t main \n" gives "main".
// Characters inside the text stay.
QString TrimControls(const QString& s) {
    qsizetype b = 0, e = s.size();
    while (b < e && s[b].unicode() < 33) ++b;
    while (e > b && s[e - 1].unicode() < 33) --e;
    return s.mid(b, e - b);
}

// The pointer leads into the arguments, so it is good only as long as they live. A key holding a
// JSON null still gives a pointer here, unlike in ArgPresent.
const McpJson* Member(const McpJson& arguments, const char* key) {
    if (!arguments.is_object()) return nullptr;
    auto it = arguments.find(key);
    return it == arguments.end() ? nullptr : &*it;
}

const QString kNoProject =
    "No project is open in KIVO IDE. open_project opens one (with no arguments it lists the projects there are) and "
    "create_project makes a new, empty one.";

// Visits a parent before its children, folders included, and does nothing without a project
// manager. The visitor must not add or remove nodes, because the loops are still iterating over
// the child lists.
void WalkNodes(const std::function<void(TProjectNode*)>& visit) {
    std::function<void(TProjectNode*)> walk = [&](TProjectNode* node) {
        visit(node);
        for (auto& child : node->Children) walk(child.get());
    };
    if (!ProjectManager) return;
    for (auto& root : ProjectManager->RootNodes) walk(root.get());
}

// Gives both sides of a comparison one spelling: "src//a.txt" and "src\a.txt" both end as
// "src\a.txt".
QString Normalised(QString path) {
    path.replace('/', '\\');
    while (path.contains("\\\\")) path.replace("\\\\", "\\");
    return path;
}

}  // namespace

// ---------------------------------------------------------------------------
// Dispatch and the switch.

static McpJson OwnTool(const std::string& name, const McpJson& arguments, const McpCallPtr& call) {
    if (name == "reference") return McpReferenceTool(arguments);
    if (name == "project_info") {
        // ProjectInfoText uses ProjectManager without a check, so the open project has to be
        // established first.
        if (!McpProjectOpen()) return McpTextResult(kNoProject, true);
        return McpTextResult(ProjectInfoText(), false);
    }
    if (name == "open_project") return McpOpenProjectTool(arguments, call);
    if (name == "create_project") return McpCreateProjectTool(arguments, call);
    if (name == "reload_project") return McpReloadProjectTool(arguments);
    if (name == "get_open_file") return McpGetOpenFileTool(arguments);
    if (name == "get_diagnostics") return McpGetDiagnosticsTool(arguments);
    if (name == "build") return McpBuildTool(arguments, call);
    if (name == "run") return McpRunTool(arguments, call);
    if (name == "stop") return McpStopTool(arguments, call);
    if (name == "get_output") return McpGetOutputTool(arguments);
    if (name == "screenshot") return McpScreenshotTool();
    if (name == "create_file") return McpCreateFileTool(arguments);
    if (name == "apply_edit") return McpApplyEditTool(arguments);
    if (name == "delete_file") return McpDeleteFileTool(arguments);
    if (name == "rename_file") return McpRenameFileTool(arguments);
    // Reached only when the four dispatchers in McpDispatchTool declined the name too, so the AI
    // gets an error result instead of silence.
    return McpTextResult("Unknown tool: " + QString::fromStdString(name), true);
}

McpJson McpDispatchTool(const std::string& name, const McpJson& arguments, const McpCallPtr& call) {
    // The debugger, resource, key and board tools are offered the call first.
    try {
        // One flag serves all four dispatchers. It decides, not the result, because a null result
        // is valid for a call that is answered later.
        bool handled = false;
        McpJson result = McpDebugDispatch(name, arguments, call, handled);
        if (handled) return result;
        result = DispatchResourceTool(name, arguments, call, handled);
        if (handled) return result;
        result = McpKeysDispatch(name, arguments, call, handled);
        if (handled) return result;
        result = McpBoardsDispatch(name, arguments, call, handled);
        if (handled) return result;
        return OwnTool(name, arguments, call);
    } catch (...) {
        // Answered with the raise's text: a slot that parked it lets it go.
        McpForgetCall(call);
        // Both forget calls come before the rethrow, so that no unit still holds the call for a
        // later Complete when the caller answers it with the error.
        McpProjectWaitForget(call);
        throw;
    }
}

QString OneLineText(QString s) {
    // Each break becomes its own blank, so "a\r\nb" gives "a  b" with two.
    s.replace('\r', ' ');
    s.replace('\n', ' ');
    return s.trimmed();
}

void McpLogLine(const QString& text) { uOutputWin::Log(McpClientLogTag() + " " + text, clSilver, true); }

// Repeating the current setting neither restarts nor stops the server. The hooks are set before
// the start, so the first request already finds its dispatcher.
void McpSetEnabled(bool on) {
    McpDispatcher = McpDispatchTool;
    McpOnLog = McpLogLine;
    if (on) {
        if (!McpServerRunning()) {
            QString error;
            if (McpServerStart(error))
                uOutputWin::Log("[AI] Connection on: an AI assistant can read this IDE, edit the code, and build, run and debug "
                    "the project on " + uHostNames::Host() + ".",
                    clSilver, true);
            else
                uOutputWin::Log("[AI] The connection could not be turned on: " + error + ".", clYellow, true);
        }
    } else if (McpServerRunning()) {
        McpServerStop();
        uOutputWin::Log("[AI] Connection off.", clSilver, true);
    }
    // Runs after a failed start as well, so a listener should ask McpServerRunning rather than
    // assume that the switch worked.
    if (McpOnStateChanged) McpOnStateChanged();
}

// The order matters: the state hook goes first so nothing reports to it during the teardown, the
// tool units shut down next, then the server stops and its workers end. The dispatcher and log
// hook are cleared only once no worker is left.
void McpShutdown() {
    McpOnStateChanged = nullptr;
    McpDebugShutdown();
    McpKeysShutdown();
    McpBoardsShutdown();
    McpBuildToolsShutdown();
    McpProjectWaitShutdown();
    McpServerStop();
    // The calls still waiting are forgotten: their connections end here, so
    // that no worker outlives the IDE.
    McpServerEndWorkers();
    McpDispatcher = nullptr;
    McpOnLog = nullptr;
}

// ---------------------------------------------------------------------------
// The build record.

void McpOnBuildStarted() {
    buildRecord.Seen = true;
    buildRecord.Running = true;
    buildRecord.Succeeded = false;
    buildRecord.Errors = buildRecord.Warnings = 0;
    buildRecord.Time = QDateTime::currentDateTime();
    buildRecord.Messages.clear();
    // Marks where this build's output begins; an abort quotes the Output window from here. Without
    // the hook that supplies the lines it is 0.
    buildRecord.OutputLine = McpOutputLines ? static_cast<int>(McpOutputLines().size()) : 0;
}

void McpOnBuildMessage(const QString& type, const QString& file, std::int32_t line, std::int32_t column,
                       const QString& text) {
    if (type.compare("success", Qt::CaseInsensitive) == 0) return;
    // Later messages are dropped, but the totals come from McpOnBuildFinished: 250 errors can be
    // counted while 200 are listed.
    if (buildRecord.Messages.size() >= kMcpListedMessages) return;
    buildRecord.Messages.push_back({type, file, text, line, column});
}

void McpOnBuildFinished(bool success, std::int32_t errors, std::int32_t warnings) {
    buildRecord.Seen = true;
    buildRecord.Running = false;
    buildRecord.Succeeded = success;
    buildRecord.Errors = errors;
    buildRecord.Warnings = warnings;
    buildRecord.Time = QDateTime::currentDateTime();
    // The files the build wrote (a room's code, the shared runtime) are new to
    // the editor's check: without a new pass, the imports of them stay "not
    // found" in get_diagnostics until the project is opened again.
    if (McpProjectOpen()) RunProjectSemanticPass(*ProjectManager, -1);
    // The record is complete by now. The debugger is asked first, then the board tools, and
    // whoever takes the build ends the chain; the plain build tools get what is left.
    if (McpDebugTakeBuild(success, BuildReport())) return;
    if (McpBoardsTakeBuild(success, BuildReport())) return;
    McpBuildToolsTakeBuild();
}

void McpOnBuildAborted(const QString&) {
    // An abort reported when no build is running changes nothing, so it cannot overwrite the
    // result of a finished build.
    if (!buildRecord.Running) return;
    buildRecord.Running = false;
    buildRecord.Succeeded = false;
    buildRecord.Time = QDateTime::currentDateTime();
    // What the builder wrote says why; the last line is the abort's own.
    const QString text = "The build stopped before compiling. This is what KIVO IDE wrote in its Output window:\n\n" +
                         McpOutputSince(buildRecord.OutputLine);
    if (McpDebugTakeAbort(text)) return;
    if (McpBoardsTakeBuild(false, text)) return;
    McpBuildToolsTakeAbort(text);
}

const TMcpBuildRecord& McpBuildRecord() { return buildRecord; }

// ---------------------------------------------------------------------------
// Argument readers.

QString ArgText(const McpJson& arguments, const char* key) {
    // A number is accepted as its JSON text, so 42 reads as "42". Booleans, nulls, arrays and
    // objects read as empty, the same as a missing key.
    const McpJson* v = Member(arguments, key);
    if (!v) return {};
    if (v->is_string()) return TrimControls(QString::fromStdString(v->get<std::string>()));
    if (v->is_number()) return TrimControls(QString::fromStdString(McpDump(*v)));
    return {};
}

std::int32_t ArgInt(const McpJson& arguments, const char* key, std::int32_t def) {
    const McpJson* v = Member(arguments, key);
    if (!v) return def;
    constexpr auto lo = std::numeric_limits<std::int32_t>::min();
    constexpr auto hi = std::numeric_limits<std::int32_t>::max();
    if (v->is_number_integer()) {
        // Unsigned values need their own branch: read as a signed 64-bit number,
        // 18446744073709551615 would turn into -1. Here it becomes 2147483647.
        if (v->is_number_unsigned()) {
            auto u = v->get<std::uint64_t>();
            return u > static_cast<std::uint64_t>(hi) ? hi : static_cast<std::int32_t>(u);
        }
        auto i = v->get<std::int64_t>();
        return i < lo ? lo : i > hi ? hi : static_cast<std::int32_t>(i);
    }
    if (v->is_number_float()) {
        double d = v->get<double>();
        // NaN fails both comparisons below and would reach the cast, which is undefined for it.
        if (std::isnan(d)) return def;
        // Saturated, so that 1e20 is the largest line, never undefined behaviour.
        if (d <= lo) return lo;
        if (d >= hi) return hi;
        // Cuts toward zero: 2.9 gives 2 and -2.9 gives -2.
        return static_cast<std::int32_t>(std::trunc(d));
    }
    if (v->is_string()) {
        bool ok = false;
        // The whole trimmed text must be an integer: " 12 " gives 12, while "2.5" or "12a" gives
        // the default.
        int n = TrimControls(QString::fromStdString(v->get<std::string>())).toInt(&ok);
        return ok ? n : def;
    }
    return def;
}

bool ArgBool(const McpJson& arguments, const char* key) {
    const McpJson* v = Member(arguments, key);
    if (!v) return false;
    if (v->is_boolean()) return v->get<bool>();
    // Only the word "true", in any case, counts; "1", "yes" and the number 1 are false.
    if (v->is_string()) return QString::fromStdString(v->get<std::string>()).compare("true", Qt::CaseInsensitive) == 0;
    return false;
}

const McpJson* ArgPresent(const McpJson& arguments, const char* key) {
    if (!arguments.is_object()) return nullptr;
    auto it = arguments.find(key);
    return it == arguments.end() || it->is_null() ? nullptr : &*it;
}

// ---------------------------------------------------------------------------
// The project.

bool McpProjectOpen() {
    // A project whose folder has been deleted or unmounted counts as closed, since the disk is
    // asked on every call.
    return ProjectManager && !ProjectManager->ProjectName.isEmpty() && !ProjectManager->ProjectFolder.isEmpty() &&
           QFileInfo(ProjectManager->ProjectFolder).isDir();
}

QString McpRelativePath(const QString& fullPath) {
    QString path = fullPath;
    if (McpProjectOpen()) {
        QString folder = ProjectManager->ProjectFolder;
        while (folder.endsWith('/') || folder.endsWith('\\')) folder.chop(1);
        // The character after the folder must be a separator. With the folder "/p/Game",
        // "/p/Game/src/a.txt" becomes "src/a.txt", but "/p/Game2/a.txt" stays whole. A path
        // outside the project comes back complete, with forward slashes.
        if (path.size() > folder.size() && path.startsWith(folder, Qt::CaseInsensitive) &&
            (path[folder.size()] == '/' || path[folder.size()] == '\\'))
            path = path.mid(folder.size() + 1);
    }
    path.replace('\\', '/');
    return path;
}

QString McpNodePath(const TProjectNode* node) {
    if (!node->FullPath.isEmpty()) return McpRelativePath(node->FullPath);
    QString path = node->FilePathRelative;
    return path.replace('\\', '/');
}

QString NodeKindName(std::int32_t kind) {
    // Indexed by the node type's value, so the words must keep the order of those values, and the
    // bound 8 must follow the length of the list.
    static const char* const words[] = {"folder", "code", "image", "sprite", "tilemap", "music", "text", "scene"};
    return kind >= 0 && kind < 8 ? words[kind] : "file";
}

TProjectNode* McpFindNode(const QString& aiPath) {
    if (!ProjectManager) return nullptr;
    QString path = aiPath;
    path.replace('/', '\\');
    while (path.startsWith('\\')) path.remove(0, 1);
    if (path.isEmpty()) return nullptr;
    // The disk is case-sensitive: an exact match wins over the case-blind one.
    const QString wanted = Normalised(path);
    TProjectNode* exact = nullptr;
    WalkNodes([&](TProjectNode* node) {
        if (!exact && node->NodeType != pntFolder && Normalised(node->FilePathRelative) == wanted) exact = node;
    });
    if (exact) return exact;
    if (TProjectNode* node = ProjectManager->FindNodeByRelativePath(path)) return node;
    // A bare name may match a file in any folder. A path with a folder or drive part gets no such
    // guess, so a wrong folder gives null instead of a file of the same name elsewhere.
    qsizetype cut = std::max(path.lastIndexOf('\\'), path.lastIndexOf(':'));
    if (cut < 0) return ProjectManager->FindNodeByFileName(path);
    return nullptr;
}

bool McpNodeInsideProject(const TProjectNode* node) {
    if (!node || !McpProjectOpen() || node->FullPath.isEmpty()) return false;
    // Both sides are resolved to canonical paths, because a link in the project folder's own path
    // would otherwise make its files look foreign. An unresolvable path is empty and counts as
    // outside.
    const QString folder = QFileInfo(ProjectManager->ProjectFolder).canonicalFilePath();
    QFileInfo info(node->FullPath);
    // A file not yet on disk is judged by its folder.
    QString real = info.exists() ? info.canonicalFilePath() : QFileInfo(info.absolutePath()).canonicalFilePath();
    if (folder.isEmpty() || real.isEmpty()) return false;
    // The added slash keeps "/p/Game2/a.txt" from passing as part of "/p/Game".
    return real.startsWith(folder + "/");
}

bool McpTargetIsWindows() {
    // No project manager or a blank target counts as the desktop target; any other name is treated
    // as a board.
    if (!ProjectManager) return true;
    QString target = ProjectManager->TargetID.trimmed();
    return target.isEmpty() || target.compare("windows", Qt::CaseInsensitive) == 0;
}

QString ProjectInfoText() {
    QStringList lines;
    lines << "Project: " + ProjectManager->ProjectName;
    lines << "Folder: " + ProjectManager->ProjectFolder;
    if (!ProjectManager->Description.trimmed().isEmpty()) lines << "Description: " + OneLineText(ProjectManager->Description);
    TProjectNode* main = ProjectManager->FindNodeById(ProjectManager->MainFileID);
    // A folder cannot be the main file, so it is listed as none chosen, and the comparison with
    // main below then marks no file.
    if (main && main->NodeType == pntFolder) main = nullptr;
    lines << (main ? "Main file: " + McpRelativePath(main->FullPath) : QString("Main file: (none chosen)"));
    if (McpTargetIsWindows())
        lines << "Build target: " + uHostNames::HostTarget();
    else if (!ProjectManager->ActiveESP32Chip.isEmpty())
        lines << "Build target: board " + ProjectManager->TargetID + " (" + ProjectManager->ActiveESP32Chip + ")";
    else
        lines << "Build target: board " + ProjectManager->TargetID;
    lines << "" << "Files (path relative to the project folder):";
    int files = 0;
    WalkNodes([&](TProjectNode* node) {
        if (node->NodeType == pntFolder) return;
        ++files;
        lines << "  " + McpNodePath(node) + "  (" + NodeKindName(node->NodeType) +
                     (node == main ? ", main file" : "") + ")";
    });
    if (files == 0) lines << "  (the project has no files yet)";
    return lines.join('\n');
}
