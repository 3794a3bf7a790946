// The one debug session of the IDE, whichever subsystem provides it
// (Service<IDebugSessionService>() in shell/uIdeSubsystem.h). The stand-in
// cannot start a session, so Debug fails at once as it did before the
// debugger existed.
#pragma once

#include "shell/uDebuggerProtocol.h"

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <cstdint>
#include <functional>

class IDebugSessionService {
public:
    virtual ~IDebugSessionService() = default;
    // The session's events (the pipe's event kind, its JSON body) go to the
    // handler, on the event loop's thread. The run controller installs it.
    using TEventHandler = std::function<void(std::int32_t kind, const QByteArray& payload)>;
    virtual void SetEventHandler(TEventHandler handler) { (void)handler; }

    virtual bool DebugActive() { return false; }
    virtual bool StartDebugSession(const QString& vmPath, const QString& programPath) {
        (void)vmPath, (void)programPath;
        return false;
    }
    virtual bool StopDebugSession() { return false; }
    virtual bool DebugContinue() { return false; }
    virtual bool DebugStepOver() { return false; }
    virtual bool DebugStepInto() { return false; }
    virtual bool DebugStepOut() { return false; }
    // Closes what is left of a session that ended (the AI tools).
    virtual void CloseEndedSession() {}
    // The breakpoints, keyed by the editor tab's full path and the 1-based
    // line; kept while no session runs and sent to the next one.
    virtual bool AddBreakpoint(const QString& file, std::int32_t line) { (void)file, (void)line; return false; }
    virtual bool RemoveBreakpoint(const QString& file, std::int32_t line) { (void)file, (void)line; return false; }
    virtual bool HasBreakpoint(const QString& file, std::int32_t line) { (void)file, (void)line; return false; }
    // "file|line" for each breakpoint, in the order added.
    virtual QStringList GetBreakpoints() { return {}; }
    // Where the session stopped last: a project-relative path and a line (0: none).
    virtual QString DebugCurrentFile() { return {}; }
    virtual std::int32_t DebugCurrentLine() { return 0; }
    // A variable request of the AI tools: the path is the JSON text of its
    // steps; the reply comes back as an event carrying the request id.
    virtual bool DebugEvaluate(const QString& expression, const QByteArray& pathJson, std::int32_t requestId) {
        (void)expression, (void)pathJson, (void)requestId;
        return false;
    }
    // The watch window's answers from the debugger, and its refresh at a stop.
    virtual void WatchHandleError(const QByteArray& payload) { (void)payload; }
    virtual void WatchHandleResult(const QByteArray& payload) { (void)payload; }
    virtual void WatchHandlePage(const QByteArray& payload) { (void)payload; }
    virtual void RefreshWatches() {}
    // The code editor's "Add Watch": the expression goes to the watch window.
    virtual void AddWatch(const QString& expression) { (void)expression; }
};
