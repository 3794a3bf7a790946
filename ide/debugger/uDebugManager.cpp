#include "debugger/uDebugManager.h"

#include "shell/IdeServices.h"
#include "shell/uCodeEditorService.h"
#include "shell/uDebuggerProtocol.h"
#include "shell/uIdeSubsystem.h"
#include "shell/uProjectManager.h"
#include "shell/JsonReader.h"

#include <QDir>
#include <QFileInfo>
#include <functional>

namespace {
constexpr TColor clStartFailure = 0x0000FF;

QByteArray dump(const nlohmann::ordered_json& body) { return QByteArray::fromStdString(body.dump()); }
std::string utf8(const QString& text) { return text.toUtf8().toStdString(); }

TProjectNode* findNode(const TNodeList& nodes, const std::function<bool(TProjectNode*)>& match) {
    for (const auto& n : nodes) {
        if (match(n.get())) return n.get();
        if (TProjectNode* found = findNode(n->Children, match)) return found;
    }
    return nullptr;
}

QString cleanPath(const QString& path) { return QDir::cleanPath(QString(path).replace('\\', '/')); }
}  // namespace

TProjectNode* FindDebugFileNode(const QString& file) {
    if (!ProjectManager || file.isEmpty()) return nullptr;
    const QString wanted = cleanPath(file);
    auto fullPathOf = [](TProjectNode* n) {
        if (!n->FullPath.isEmpty() && QFileInfo::exists(n->FullPath)) return cleanPath(n->FullPath);
        return n->FilePathRelative.isEmpty() ? QString()
                                             : cleanPath(ProjectManager->ResolveProjectPath(n->FilePathRelative));
    };
    if (QDir::isAbsolutePath(wanted)) {
        if (TProjectNode* n = findNode(ProjectManager->RootNodes, [&](TProjectNode* n) {
                return n->NodeType != pntFolder && fullPathOf(n) == wanted;
            }))
            return n;
    }
    if (TProjectNode* n = ProjectManager->FindNodeByRelativePath(file)) return n;
    const QString base = QFileInfo(wanted).fileName();
    return findNode(ProjectManager->RootNodes, [&](TProjectNode* n) {
        return n->NodeType == pntCode && QFileInfo(cleanPath(n->FilePathRelative.isEmpty() ? n->FileName
                                                                                           : n->FilePathRelative))
                                                 .fileName()
                                                 .compare(base, Qt::CaseInsensitive) == 0;
    });
}

TDebugManager::TDebugManager() {
    comm.OnFrame = [this](std::int32_t type, const QByteArray& body) { DispatchEvent(type, body); };
    comm.OnEnd = [this](const QByteArray& body, const QString& why) {
        if (state == TDebugState::Starting) {
            uOutputWin::Log("[Error starting the debugger] " + why + ".", clStartFailure);
        } else {
            uOutputWin::Log("[Debugger] The session ended: " + why + ".", clLinkNews);
        }
        ended(body);
    };
}

TDebugManager::~TDebugManager() {
    comm.OnFrame = nullptr;
    comm.OnEnd = nullptr;
    if (state != TDebugState::Idle) comm.CloseNow();
}

bool TDebugManager::StartSession(const QString& vmPath, const QString& programPath) {
    if (state != TDebugState::Idle) return false;
    QString error;
    if (!comm.StartVM(vmPath, programPath, error)) {
        uOutputWin::Log("[Debugger] " + error + ".", clStartFailure);
        return false;
    }
    state = TDebugState::Starting;
    currentFile.clear();
    currentLine = 0;
    ++pauseGeneration;
    return true;
}

bool TDebugManager::StopSession() {
    if (state == TDebugState::Idle) return false;
    if (!comm.Disconnect()) comm.CloseNow();
    state = TDebugState::Idle;
    ++pauseGeneration;
    Service<ICodeEditorService>().ClearDebugLines();
    return true;
}

void TDebugManager::CloseEndedSession() {
    if (state == TDebugState::Idle) comm.CloseNow();
}

void TDebugManager::ended(const QByteArray& body) {
    if (state == TDebugState::Idle) return;
    state = TDebugState::Idle;
    ++pauseGeneration;
    Service<ICodeEditorService>().ClearDebugLines();
    emitEvent(EVENT_SESSION_END, body);
}

void TDebugManager::emitEvent(std::int32_t type, const QByteArray& body) {
    if (onEvent) onEvent(type, body);
}

void TDebugManager::DispatchEvent(std::int32_t type, const QByteArray& body) {
    if (type < 0 || type > kDebuggerLastEvent) return;
    switch (type) {
    case EVENT_BREAKPOINT_HIT:
    case EVENT_STEP_DONE: {
        try {
            const auto position = JsonReader::Parse<nlohmann::json>(body, JsonReader::Message);
            if (position.is_object()) {
                const auto file = position.find("file");
                const auto line = position.find("line");
                currentFile = file != position.end() && file->is_string()
                                  ? QString::fromStdString(file->get<std::string>())
                                  : QString();
                currentLine = line != position.end() && line->is_number_integer() ? line->get<std::int32_t>() : 0;
            }
        } catch (const std::exception&) {
            // Not JSON: the last position stays.
        }
        state = TDebugState::Paused;
        ++pauseGeneration;
        if (TProjectNode* node = CurrentNode(); node && currentLine > 0) {
            Service<ICodeEditorService>().ShowDebugLine(node, currentLine);
        }
        break;
    }
    case EVENT_SESSION_END:
        ended(body);
        return;
    case EVENT_READY:
        // The VM waits paused until it is told to go on: every breakpoint is
        // set before the program starts.
        SyncBreakpoints();
        state = TDebugState::Running;
        if (!comm.SendFrame(CMD_CONTINUE, {})) uOutputWin::Log("[Error while resuming execution]", clStartFailure);
        break;
    default:
        break;
    }
    emitEvent(type, body);
}

QString TDebugManager::DebugCurrentFile() {
    if (TProjectNode* node = CurrentNode(); node && !node->FilePathRelative.isEmpty()) return node->FilePathRelative;
    return currentFile;
}

TProjectNode* TDebugManager::CurrentNode() const { return FindDebugFileNode(currentFile); }

// ---- breakpoints ---------------------------------------------------------------

bool TDebugManager::sendBreakpoint(std::uint8_t command, const TBreakpoint& bp) {
    if (!comm.Connected()) return false;
    const QByteArray file = bp.File.toUtf8();
    if (file.size() > kBreakpointFileMax) {
        uOutputWin::Log(QString("[Debugger] The breakpoint at line %1 of %2 was not sent: KivoVM keeps file names of "
                                "at most %3 bytes.")
                            .arg(bp.Line)
                            .arg(bp.File)
                            .arg(kBreakpointFileMax),
                        clLinkNews);
        return false;
    }
    nlohmann::ordered_json body;
    body["file"] = file.toStdString();
    body["line"] = bp.Line;
    return comm.SendFrame(command, dump(body));
}

bool TDebugManager::AddBreakpoint(const QString& file, std::int32_t line) {
    if (HasBreakpoint(file, line)) return false;
    breakpoints.push_back({file, line, true});
    if (state != TDebugState::Idle) sendBreakpoint(CMD_SET_BREAKPOINT, breakpoints.back());
    return true;
}

bool TDebugManager::RemoveBreakpoint(const QString& file, std::int32_t line) {
    for (auto it = breakpoints.rbegin(); it != breakpoints.rend(); ++it) {
        if (it->File == file && it->Line == line) {
            const TBreakpoint removed = *it;
            breakpoints.erase(std::next(it).base());
            if (state != TDebugState::Idle) sendBreakpoint(CMD_REMOVE_BREAKPOINT, removed);
            return true;
        }
    }
    return false;
}

bool TDebugManager::HasBreakpoint(const QString& file, std::int32_t line) {
    for (const TBreakpoint& bp : breakpoints) {
        if (bp.File == file && bp.Line == line) return true;
    }
    return false;
}

QStringList TDebugManager::GetBreakpoints() {
    QStringList lines;
    for (const TBreakpoint& bp : breakpoints) {
        if (bp.Enabled) lines << bp.File + "|" + QString::number(bp.Line);
    }
    return lines;
}

void TDebugManager::SyncBreakpoints() {
    if (state == TDebugState::Idle) return;
    for (const TBreakpoint& bp : breakpoints) {
        if (bp.Enabled) sendBreakpoint(CMD_SET_BREAKPOINT, bp);
    }
}

// ---- running on -----------------------------------------------------------------

bool TDebugManager::resume(std::uint8_t command) {
    if (state == TDebugState::Idle || !comm.Connected()) return false;
    if (!comm.SendFrame(command, {})) return false;
    state = TDebugState::Running;
    ++pauseGeneration;
    Service<ICodeEditorService>().ClearDebugLines();
    return true;
}

bool TDebugManager::Continue() { return resume(CMD_CONTINUE); }
bool TDebugManager::StepOver() { return resume(CMD_STEP_OVER); }
bool TDebugManager::StepInto() { return resume(CMD_STEP_INTO); }
bool TDebugManager::StepOut() { return resume(CMD_STEP_OUT); }

// ---- variables --------------------------------------------------------------------

bool TDebugManager::Evaluate(const QString& expression, const nlohmann::json& path, std::int32_t requestId) {
    if (state == TDebugState::Idle || !comm.Connected() || !path.is_array() || path.empty()) return false;
    nlohmann::ordered_json body;
    body["expression"] = utf8(expression);
    body["path"] = path;
    if (requestId != -1) body["request_id"] = requestId;
    return comm.SendFrame(CMD_GET_VARIABLE, dump(body));
}

bool TDebugManager::DebugEvaluate(const QString& expression, const QByteArray& pathJson, std::int32_t requestId) {
    const auto path = JsonReader::ParseOrDiscarded<nlohmann::json>(pathJson, JsonReader::Message);
    return !path.is_discarded() && Evaluate(expression, path, requestId);
}

bool TDebugManager::RequestPage(const QString& expression, const nlohmann::json& path, std::int32_t page,
                                std::int32_t size, std::int32_t requestId) {
    if (state == TDebugState::Idle || !comm.Connected() || !path.is_array() || path.empty()) return false;
    nlohmann::ordered_json body;
    body["expression"] = utf8(expression);
    body["path"] = path;
    body["page"] = page;
    body["size"] = size;
    if (requestId != -1) body["request_id"] = requestId;
    return comm.SendFrame(CMD_GET_PAGE, dump(body));
}

void TDebugManager::WatchHandleError(const QByteArray& payload) {
    if (watchSink) watchSink->HandleEvaluationError(payload);
}
void TDebugManager::WatchHandleResult(const QByteArray& payload) {
    if (watchSink) watchSink->HandleEvaluationResult(payload);
}
void TDebugManager::WatchHandlePage(const QByteArray& payload) {
    if (watchSink) watchSink->HandleCollectionPage(payload);
}
void TDebugManager::AddWatch(const QString& expression) {
    if (watchSink) watchSink->AddWatch(expression);
}

void TDebugManager::RefreshWatches() {
    if (watchSink) watchSink->RefreshWatches();
}
