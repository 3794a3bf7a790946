// The IDE's one debug session: KivoVM started in debug mode through the pipe
// link, the breakpoints (kept here, by the file text the editor gives, and
// sent after the VM's ready event), continue and the steps, the stop line in
// the code editor, and the variable and page requests of the watch window.
//
// Main thread only: the link delivers the VM's events on the event loop, in
// the order they arrive, and the session hands each to its event handler.
#pragma once

#include "debugger/uDebuggerComm.h"
#include "shell/uDebugSessionService.h"

#include <QString>
#include <QStringList>
#include <cstdint>
#include <nlohmann/json.hpp>
#include <vector>

class TProjectNode;

enum class TDebugState { Idle, Starting, Running, Paused, Ending };

struct TBreakpoint {
    QString File;
    std::int32_t Line = 0;
    bool Enabled = true;
};

// KivoVM keeps breakpoint file texts of at most this many bytes.
inline constexpr int kBreakpointFileMax = 511;

// The watch window, as the session reaches it.
class IWatchSink {
public:
    virtual ~IWatchSink() = default;
    virtual void HandleEvaluationError(const QByteArray& payload) = 0;
    virtual void HandleEvaluationResult(const QByteArray& payload) = 0;
    virtual void HandleCollectionPage(const QByteArray& payload) = 0;
    virtual void RefreshWatches() = 0;
    virtual void AddWatch(const QString& expression) = 0;
};

class TDebugManager : public IDebugSessionService {
public:
    TDebugManager();
    ~TDebugManager() override;

    // The provider's calls (the run controller's and the editor's).
    void SetEventHandler(TEventHandler handler) override { onEvent = std::move(handler); }
    bool DebugActive() override { return state != TDebugState::Idle; }
    bool StartDebugSession(const QString& vmPath, const QString& programPath) override {
        return StartSession(vmPath, programPath);
    }
    bool StopDebugSession() override { return StopSession(); }
    bool DebugContinue() override { return Continue(); }
    bool DebugStepOver() override { return StepOver(); }
    bool DebugStepInto() override { return StepInto(); }
    bool DebugStepOut() override { return StepOut(); }
    // The project-relative path of the stop's file when the project holds it,
    // else the file text the VM gave.
    QString DebugCurrentFile() override;
    std::int32_t DebugCurrentLine() override { return currentLine; }
    void WatchHandleError(const QByteArray& payload) override;
    void WatchHandleResult(const QByteArray& payload) override;
    void WatchHandlePage(const QByteArray& payload) override;
    void RefreshWatches() override;
    void AddWatch(const QString& expression) override;

    // Starts KivoVM on the program; true once it runs. The connection, the
    // ready event and the connect limit follow on the event loop.
    bool StartSession(const QString& vmPath, const QString& programPath);
    // Ends the session and the VM's process group at once; no end event follows.
    bool StopSession();
    // Closes a link that is left after the session ended.
    void CloseEndedSession() override;

    bool AddBreakpoint(const QString& file, std::int32_t line) override;
    bool RemoveBreakpoint(const QString& file, std::int32_t line) override;
    bool HasBreakpoint(const QString& file, std::int32_t line) override;
    // "file|line" for each enabled breakpoint, in the order added.
    QStringList GetBreakpoints() override;
    void SyncBreakpoints();

    // Accepted while the program runs or is paused.
    bool Continue();
    bool StepOver();
    bool StepInto();
    bool StepOut();

    // Requests of the watch window; requestId -1 sends none.
    bool Evaluate(const QString& expression, const nlohmann::json& path, std::int32_t requestId);
    bool RequestPage(const QString& expression, const nlohmann::json& path, std::int32_t page, std::int32_t size,
                     std::int32_t requestId);
    bool DebugEvaluate(const QString& expression, const QByteArray& pathJson, std::int32_t requestId) override;

    TDebugState State() const { return state; }
    bool Paused() const { return state == TDebugState::Paused; }
    // Rises at every continue, step and end: what was read at one pause is
    // not used at the next.
    std::uint64_t PauseGeneration() const { return pauseGeneration; }
    // The stop's file text as the VM gave it, and its line.
    const QString& CurrentFile() const { return currentFile; }
    std::int32_t CurrentLine() const { return currentLine; }
    // The project node of the stop's file, or null.
    TProjectNode* CurrentNode() const;
    const std::vector<TBreakpoint>& Breakpoints() const { return breakpoints; }
    void SetWatchSink(IWatchSink* sink) { watchSink = sink; }
    TDebuggerComm& Comm() { return comm; }

    // The event handling, on the event loop.
    void DispatchEvent(std::int32_t type, const QByteArray& body);

private:
    bool sendBreakpoint(std::uint8_t command, const TBreakpoint& bp);
    bool resume(std::uint8_t command);
    void ended(const QByteArray& body);
    void emitEvent(std::int32_t type, const QByteArray& body);

    TDebuggerComm comm;
    std::vector<TBreakpoint> breakpoints;
    TEventHandler onEvent;
    IWatchSink* watchSink = nullptr;
    TDebugState state = TDebugState::Idle;
    std::uint64_t pauseGeneration = 0;
    QString currentFile;
    std::int32_t currentLine = 0;
};

// The project node of a file text as KivoVM names it: the node of that full
// path, of that project-relative path, or else the first code node of that
// base name (the VM matches breakpoints by base name too).
TProjectNode* FindDebugFileNode(const QString& file);
