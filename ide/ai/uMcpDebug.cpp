/*
 * Turns the debugger tool calls into requests to the IDE's debug session and holds back the answer
 * of those that must wait for the program. McpDebugDispatch picks the handler; one that can answer
 * at once returns its result, while debug_start, debug_continue and debug_step park their call in
 * the shared state and return null. The parked call is answered later through CompleteWaiting,
 * from a debugger event, a build report or McpDebugTick. A debug_start passes through building and
 * starting first, and McpDebugTakeBuild moves it from one to the other. Handlers set up the state
 * that events rely on, so the order of assignments around a request matters.
 */
#include "ai/uMcpDebug.h"

#include "ai/uMcpBuildTools.h"
#include "ai/uMcpDebugVariables.h"
#include "ai/uMcpFileTools.h"

#include "shell/uCodeEditorService.h"
#include "shell/uHostNames.h"
#include "shell/uDebugSessionService.h"
#include "shell/uIdeSubsystem.h"
#include "shell/uProjectManager.h"
#include "shell/uRunController.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QTimer>

#include <map>

std::function<std::int64_t()> McpDebugClock;

namespace {

// How far a debug_start has come: ssBuilding lasts until the build reports, ssStarting from a
// successful build until the call is answered. A session that is running normally is back at
// ssIdle.
enum TStartState { ssIdle, ssBuilding, ssStarting };

// What is remembered between tool calls, debugger events and ticks. Waiting is the single parked
// call; Start, Prefix, Deadline and WaitSeconds describe its wait, the rest describes the session.
struct TDebugState {
    McpCallPtr Waiting;
    QString Prefix;
    // In milliseconds on the McpDebugNow clock, as is StateTime; the two can be compared only with
    // values from that clock.
    std::int64_t Deadline = 0;
    // Only quoted in the answer when the wait runs out; the wait itself is measured by Deadline.
    std::int32_t WaitSeconds = 0;
    TStartState Start = ssIdle;
    std::int64_t StateTime = 0;
    // AiSession marks a session that debug_start asked for and is true from the build on.
    // SeenActive lets the tick tell a session that has ended from one that has not come up yet.
    bool AiSession = false, SeenActive = false, Paused = false;
    QString LastException;
    QString StepFile, StepKind;
    // The line the last step started from; 0 means the next stop does not come from debug_step,
    // and OnStop then adds no remark about a step.
    std::int32_t StepLine = 0;
    int OutputMark = 0;
    // key -> "path|line" as the debug session was given it.
    std::map<QString, QString> AiBreakpoints;
};

// One state for the whole process, without a lock: tool calls, debugger events and ticks all have
// to arrive on the same thread.
TDebugState state;
QTimer* timer = nullptr;

const char* const kNoProject = "No project is open in KIVO IDE.";
const char* const kAnotherWaits = "Another call is already waiting for the program to stop.";

std::int64_t Now() { return McpDebugNow(); }

IDebugSessionService& Session() { return Service<IDebugSessionService>(); }

void StartTimer() { McpDebugStartTimer(); }

void StopTimer() {
    if (timer) timer->stop();
}

McpJson Ok(const QString& text) { return McpTextResult(text, false); }

// Parks the call until a stop, the end of the session or the deadline. BeginAsync gets 15 seconds
// more than the wait, so the tick has time to answer first: a step waits 5000 ms and passes 20000.
void BeginWait(const McpCallPtr& call, const QString& prefix, std::int32_t ms) {
    state.Waiting = call;
    state.Prefix = prefix;
    state.Deadline = Now() + ms;
    state.WaitSeconds = ms / 1000;
    call->BeginAsync(ms + 15000);
    StartTimer();
}

// Answers the parked call, if there is one, and ends any start in progress. The state is emptied
// before Complete runs, so code reached from there finds no waiting call and cannot answer the
// same one twice.
void CompleteWaiting(const QString& text, bool isError) {
    McpCallPtr call = std::move(state.Waiting);
    state.Waiting.reset();
    state.Start = ssIdle;
    const QString prefix = state.Prefix;
    state.Prefix.clear();
    if (call) call->Complete(McpTextResult(prefix + text, isError));
}

// Callers test ok rather than the JSON: on success ok is true and the result is null. With
// requirePause false a running program is accepted too, which debug_continue needs to go on
// waiting.
McpJson CheckSession(bool requirePause, bool& ok) {
    ok = false;
    if (!McpDebugSessionActive()) return McpErrorResult("No debug session is active. Start one with debug_start.");
    if (requirePause && !state.Paused)
        return McpErrorResult(
            "The program is running, not paused. It has to be stopped at a breakpoint first: set one with "
            "set_breakpoint in code that runs, and call debug_continue to wait for it.");
    ok = true;
    return nullptr;
}

// The file's lines as the editor has them when it is open, else from disk.
QStringList FileLines(const QString& fullPath) {
    QByteArray bytes;
    ICodeEditorService::TTabState tab;
    if (McpEditor().FindTab(fullPath, tab)) {
        bytes = tab.Text;
    } else {
        QFile file(fullPath);
        if (file.open(QIODevice::ReadOnly)) bytes = file.readAll();
    }
    // A line end at the end of the text does not count as one more line: "a\r\nb\r\n" splits into
    // three parts, the empty last one is dropped, and "a" and "b" remain. An empty or unreadable
    // file gives no lines.
    QStringList lines = QString::fromUtf8(bytes).split('\n');
    if (!lines.isEmpty() && lines.last().isEmpty()) lines.removeLast();
    for (QString& line : lines)
        if (line.endsWith('\r')) line.chop(1);
    return lines;
}

// Strips spaces, tabs and other control characters up to code 32 from both ends; a text made of
// nothing else becomes empty, which SetBreakpoint uses to recognise a blank line.
QString Trimmed(const QString& s) {
    qsizetype b = 0, e = s.size();
    while (b < e && s[b].unicode() <= 32) ++b;
    while (e > b && s[e - 1].unicode() <= 32) --e;
    return s.mid(b, e - b);
}

QString DescribePause() {
    const QString file = Session().DebugCurrentFile();
    const std::int32_t line = Session().DebugCurrentLine();
    if (file.isEmpty() || line <= 0) return "Paused (KIVO IDE does not know the line).";
    // The session reports a path relative to the project, so the node is needed to reach the
    // file's text. Without one the answer still names the file and line, but shows no code.
    TProjectNode* node = ProjectManager ? ProjectManager->FindNodeByRelativePath(file) : nullptr;
    if (!node) return QString("Paused at %1, line %2.").arg(file).arg(line);
    QString text = QString("Paused at %1, line %2:\n").arg(McpRelativePath(node->FullPath)).arg(line);
    const QStringList lines = FileLines(node->FullPath);
    const std::int32_t count = static_cast<std::int32_t>(lines.size());
    for (std::int32_t n = std::max(1, line - 3); n <= std::min(count, line + 3); ++n)
        text += QString("%1 %2  %3\n").arg(n == line ? "->" : "  ").arg(n, 4).arg(lines[n - 1]);
    return text + "Use get_variable to read values, debug_step to advance one line, and debug_continue to go on.";
}

// Takes back the breakpoints recorded in AiBreakpoints and no others. The map is emptied
// afterwards, so a second call returns at once and the editor marks are refreshed once per
// removal, not once per breakpoint.
void RemoveAiBreakpoints() {
    if (state.AiBreakpoints.empty()) return;
    for (auto it = state.AiBreakpoints.rbegin(); it != state.AiBreakpoints.rend(); ++it) {
        const QString& value = it->second;
        const qsizetype cut = value.lastIndexOf('|');
        bool ok = false;
        std::int32_t line = value.mid(cut + 1).toInt(&ok);
        Session().RemoveBreakpoint(value.left(cut), ok ? line : 0);
    }
    state.AiBreakpoints.clear();
    McpEditor().RefreshBreakpointMarks();
}

QString BreakpointList() {
    QString text;
    for (const QString& entry : Session().GetBreakpoints()) {
        const qsizetype cut = entry.lastIndexOf('|');
        const QString file = entry.left(cut), line = entry.mid(cut + 1);
        // The key is rebuilt from the session's own entry, so a breakpoint counts as the AI's only
        // when path and line match what SetBreakpoint recorded.
        const bool ai = state.AiBreakpoints.count(McpBreakpointKey(file, line.toInt())) > 0;
        text += "  " + McpRelativePath(file) + ", line " + line +
                (ai ? "  (set by " + McpClientName(false) + ")" : QString("  (set by the user)")) + '\n';
    }
    return text.isEmpty() ? "  (none)\n" : text;
}

// Brings the state back to rest after a session. It can be reached from the end event, from the
// tick and from debug_stop, even twice for one session; the flags, the parked call and the
// breakpoint map are cleared on the first pass, so the second finds nothing to do. LastException
// stays, so debug_state can still report it until the next debug_start.
void OnSessionEnded() {
    state.Paused = false;
    state.SeenActive = false;
    state.StepLine = 0;
    if (state.AiSession) {
        // Cleared before the session is closed, so that a nested or later pass does not close it
        // again.
        state.AiSession = false;
        Session().CloseEndedSession();
    }
    if (state.Waiting) {
        QString text = "The program has ended, and the debug session with it.";
        if (!state.LastException.isEmpty()) text += "\nIt stopped with an exception: " + state.LastException;
        CompleteWaiting(text, false);
    }
    // Values still asked for can no longer arrive, so their calls are failed here instead of being
    // left to run out.
    McpFailAllBatches("the debug session ended before the value arrived");
    RemoveAiBreakpoints();
    state.Start = ssIdle;
}

// A checked place in the code: Line counts from 1 and lies within the file, and Text is that line
// without the blanks around it.
struct TCodeLine {
    TProjectNode* Node = nullptr;
    std::int32_t Line = 0;
    QString Text;
};

// The file and line of a breakpoint tool; an error result when they name none.
McpJson ResolveCodeLine(const McpJson& arguments, TCodeLine& out) {
    if (!McpProjectOpen()) return McpErrorResult(kNoProject);
    const QString file = ArgText(arguments, "file");
    const std::int32_t line = ArgInt(arguments, "line", 0);
    if (file.isEmpty())
        return McpErrorResult("\"file\" is missing: the path of the code file, as project_info lists it.");
    TProjectNode* node = McpFindNode(file);
    if (!node) return McpErrorResult("The project has no file \"" + file + "\".");
    if (node->NodeType != pntCode) return McpErrorResult("\"" + file + "\" is not a code file.");
    if (!McpNodeInsideProject(node)) return McpErrorResult(McpOutsideProjectText(file));
    const QStringList lines = FileLines(node->FullPath);
    if (line < 1 || line > lines.size())
        return McpErrorResult(QString("\"line\" has to be between 1 and %1, the lines of %2.")
                                  .arg(lines.size())
                                  .arg(McpRelativePath(node->FullPath)));
    out = {node, line, Trimmed(lines[line - 1])};
    return nullptr;
}

McpJson SetBreakpoint(const McpJson& arguments) {
    TCodeLine at;
    if (McpJson error = ResolveCodeLine(arguments, at); !error.is_null()) return error;
    const QString file = at.Node->FullPath, shown = McpRelativePath(file);
    // An existing breakpoint is left alone and not recorded, otherwise one the user set would be
    // taken away when the session ends.
    if (Session().HasBreakpoint(file, at.Line))
        return Ok(QString("There is already a breakpoint at %1, line %2.").arg(shown).arg(at.Line));
    if (!Session().AddBreakpoint(file, at.Line)) return McpErrorResult("KIVO IDE could not set the breakpoint.");
    // Recorded only once the session has accepted it, so the map holds no breakpoint that was
    // refused.
    state.AiBreakpoints[McpBreakpointKey(file, at.Line)] = file + "|" + QString::number(at.Line);
    McpEditor().RefreshBreakpointMarks();
    QString note;
    if (at.Text.isEmpty() || at.Text.startsWith("//"))
        note = "\nThat line is empty or a comment: the program may never stop there. Choose a line with a statement.";
    if (!McpDebugSessionActive()) note += "\nNo debug session is active: it takes effect with debug_start.";
    return Ok(QString("Breakpoint set at %1, line %2:  %3").arg(shown).arg(at.Line).arg(at.Text) + note);
}

McpJson ClearBreakpoint(const McpJson& arguments) {
    // Handled before the file and line are looked at, so "all" needs neither. The count is taken
    // first because the removal empties the map.
    if (ArgBool(arguments, "all")) {
        const auto count = state.AiBreakpoints.size();
        RemoveAiBreakpoints();
        return Ok(QString("Removed the %1 breakpoint(s) %2 had set. The ones the user set are untouched.")
                      .arg(count)
                      .arg(McpClientName(false)));
    }
    TCodeLine at;
    if (McpJson error = ResolveCodeLine(arguments, at); !error.is_null()) return error;
    const QString file = at.Node->FullPath, shown = McpRelativePath(file);
    if (!Session().HasBreakpoint(file, at.Line))
        return Ok(QString("There is no breakpoint at %1, line %2.").arg(shown).arg(at.Line));
    Session().RemoveBreakpoint(file, at.Line);
    // Has no effect when the breakpoint was the user's. For one of the AI's it keeps the later
    // clean-up from removing a breakpoint the user may since have set on the same line.
    state.AiBreakpoints.erase(McpBreakpointKey(file, at.Line));
    McpEditor().RefreshBreakpointMarks();
    return Ok(QString("Breakpoint removed from %1, line %2.").arg(shown).arg(at.Line));
}

// Checks that a session can start, parks the call and hands the build to the run controller. The
// answer comes after the build and the first stop, the end of the program or the deadline; a null
// result means the call is still open.
McpJson DebugStart(const McpCallPtr& call) {
    if (!McpProjectOpen()) return McpErrorResult(kNoProject);
    if (McpDebugSessionActive())
        return McpErrorResult(
            "A debug session is already active. Call debug_state to see where it is, or debug_stop to end it.");
    if (!McpTargetIsWindows())
        return McpErrorResult("The build target of this project is a board (" + ProjectManager->TargetID + "). " +
                              McpClientName(true) + " only debugs on " + uHostNames::Host() +
                              ": set the build target to " + uHostNames::HostTarget() + " with set_build_target.");
    if (QString busy = McpBusyReason(); !busy.isEmpty()) return McpErrorResult(busy);
    TRunController* controller = McpRunController();
    if (!controller) return McpErrorResult("KIVO IDE is still starting. Try again.");
    if (!QFileInfo(ProjectManager->PathVM).isFile())
        return McpErrorResult("KIVO IDE cannot find the " + uHostNames::HostVM() + " (" + ProjectManager->PathVM +
                              "). The user has to set it in Config > Settings.");
    if (!QFileInfo(ProjectManager->PathCompiler).isFile())
        return McpErrorResult("KIVO IDE cannot find its compiler (" + ProjectManager->PathCompiler +
                              "). The user has to set it in Config > Settings.");
    if (ProjectManager->MainFileName.isEmpty() && McpEditor().ActiveTabPath().isEmpty())
        return McpErrorResult("The project has no main file to debug.");
    // Stands after the other checks, so a start they refuse does not get as far as saving.
    if (QString refusal = McpSaveBeforeBuild(); !refusal.isEmpty()) return McpErrorResult(refusal);

    state.LastException.clear();
    state.Paused = state.SeenActive = false;
    state.AiSession = true;
    state.Start = ssBuilding;
    state.StateTime = Now();
    // The call and ssBuilding have to be in place before Debug() runs: McpDebugTakeBuild and
    // McpDebugTakeAbort accept a result only when both are set, and one may arrive while Debug()
    // is still running.
    state.Waiting = call;
    state.Prefix.clear();
    // The length of the Output window before the build, so an early failure quotes only the lines
    // written since.
    state.OutputMark = McpOutputLines ? static_cast<int>(McpOutputLines().size()) : 0;
    call->BeginAsync(600000);
    StartTimer();
    controller->Debug();
    // Still building, still unanswered and the controller no longer busy means Debug() gave up
    // before a compile began. No build report will follow, so the call is taken back and answered
    // here.
    if (state.Start == ssBuilding && state.Waiting == call && !controller->IsBusy()) {
        state.Waiting.reset();
        state.Start = ssIdle;
        state.AiSession = false;
        return McpErrorResult(
            "The build stopped before compiling. This is what KIVO IDE wrote in its Output window:\n\n" +
            McpOutputSince(state.OutputMark));
    }
    return nullptr;
}

McpJson DebugStop() {
    if (!McpDebugSessionActive()) {
        // Breakpoints can be set before any session exists, and no session end would then remove
        // them.
        RemoveAiBreakpoints();
        return Ok("No debug session is active.");
    }
    // Answered before the session is torn down; otherwise OnSessionEnded would tell the waiting
    // call that the program had ended by itself.
    if (state.Waiting) CompleteWaiting("The debug session was stopped.", false);
    if (TRunController* controller = McpRunController())
        controller->StopDebugSession();
    else
        Session().StopDebugSession();
    // Called directly so that the clean-up is done before this answer is returned, whether or not
    // an end event comes as well.
    OnSessionEnded();
    return Ok("The debug session has been stopped. The breakpoints " + McpClientName(false) +
              " had set have been removed.");
}

McpJson DebugState() {
    QString text;
    if (!McpDebugSessionActive())
        text = "No debug session is active.";
    else if (state.Paused)
        text = DescribePause();
    else
        text = "A debug session is active and the program is running (not paused).";
    if (!state.LastException.isEmpty()) text += "\nLast exception: " + state.LastException;
    return Ok(text + "\n\nBreakpoints:\n" + BreakpointList());
}

// Resumes a paused program and waits for its next stop. When the program is already running it
// only waits, which is how a client carries on after an earlier wait ran out.
McpJson DebugContinue(const McpJson& arguments, const McpCallPtr& call) {
    bool ok = false;
    if (McpJson error = CheckSession(false, ok); !ok) return error;
    if (state.Waiting) return McpErrorResult(kAnotherWaits);
    // Five seconds when not given, and held between 1 and 30: 0 becomes 1 and 100 becomes 30.
    const std::int32_t seconds = std::clamp(ArgInt(arguments, "wait_seconds", 5), 1, 30);
    if (state.Paused) {
        if (!Session().DebugContinue()) return McpErrorResult("KIVO IDE could not resume the program.");
        state.Paused = false;
        // Forgets an earlier step, so the next stop is not described as its result.
        state.StepLine = 0;
        McpEditor().ClearDebugLines();
    }
    BeginWait(call, {}, seconds * 1000);
    return nullptr;
}

McpJson DebugStep(const McpJson& arguments, const McpCallPtr& call) {
    bool ok = false;
    if (McpJson error = CheckSession(true, ok); !ok) return error;
    if (state.Waiting) return McpErrorResult(kAnotherWaits);
    QString kind = ArgText(arguments, "kind").toLower();
    if (kind.isEmpty()) kind = "over";
    McpEditor().ClearDebugLines();
    bool sent = false;
    if (kind == "over")
        sent = Session().DebugStepOver();
    else if (kind == "into")
        sent = Session().DebugStepInto();
    else if (kind == "out")
        sent = Session().DebugStepOut();
    else
        return McpErrorResult("\"kind\" has to be \"over\", \"into\" or \"out\".");
    if (!sent) return McpErrorResult("KIVO IDE could not step the program.");
    // Where the step began, kept for OnStop to compare with where it ended.
    state.StepFile = Session().DebugCurrentFile();
    state.StepLine = Session().DebugCurrentLine();
    state.StepKind = kind;
    state.Paused = false;
    BeginWait(call, {}, 5000);
    return nullptr;
}

// Runs for every stop, also one with no call waiting, such as when the user steps with the IDE's
// buttons; Paused is then set all the same and debug_state and get_variable work.
void OnStop() {
    state.Paused = state.SeenActive = true;
    QString text = DescribePause();
    if (state.StepLine > 0) {
        const QString file = Session().DebugCurrentFile();
        const std::int32_t line = Session().DebugCurrentLine();
        TProjectNode* node = ProjectManager && !file.isEmpty() ? ProjectManager->FindNodeByRelativePath(file) : nullptr;
        if (line == state.StepLine && file.compare(state.StepFile, Qt::CaseInsensitive) == 0)
            text += QString("\n(Still on line %1: the step ran part of the line, such as a function call. Step again "
                            "to finish it.)")
                        .arg(line);
        else if (state.StepKind == "out" && node && Session().HasBreakpoint(node->FullPath, line))
            text += "\n(There is a breakpoint on this line: the program stopped at it, so it may not have left the "
                    "function yet. Step out again, or clear that breakpoint first.)";
    }
    state.StepLine = 0;
    if (state.Waiting) CompleteWaiting(text, false);
}

}  // namespace

QString McpBreakpointKey(const QString& file, std::int32_t line) { return file + "|" + QString::number(line); }

bool McpDebugSessionActive() { return Session().DebugActive(); }

// A null result with handled true means the call stays open and is answered later through call;
// with handled false the name belongs to another group of tools.
McpJson McpDebugDispatch(const std::string& name, const McpJson& arguments, const McpCallPtr& call, bool& handled) {
    handled = true;
    if (name == "debug_start") return DebugStart(call);
    if (name == "debug_stop") return DebugStop();
    if (name == "debug_state") return DebugState();
    if (name == "set_breakpoint") return SetBreakpoint(arguments);
    if (name == "clear_breakpoint") return ClearBreakpoint(arguments);
    if (name == "debug_continue") return DebugContinue(arguments, call);
    if (name == "debug_step") return DebugStep(arguments, call);
    if (name == "get_variable") {
        bool ok = false;
        if (McpJson error = CheckSession(true, ok); !ok) return error;
        return McpGetVariableTool(arguments, call);
    }
    handled = false;
    return nullptr;
}

bool McpDebugTakeBuild(bool success, const QString& report) {
    // A build that no debug_start waits for belongs to someone else, and false leaves its report
    // to the caller.
    if (state.Start != ssBuilding || !state.Waiting) return false;
    if (success) {
        state.Start = ssStarting;
        state.StateTime = Now();
        state.SeenActive = false;
        // The report is held back and put in front of the final answer, so the client gets the
        // build's messages and the first stop in one text.
        state.Prefix = report + "\n";
        // Counted from the end of the build, so the launch of the debugger uses up part of it.
        state.Deadline = state.StateTime + 6000;
        state.WaitSeconds = 4;
    } else {
        // No session came up, so the AI's claim on it is dropped. The breakpoints it set stay in
        // place for the next debug_start.
        state.AiSession = false;
        state.Prefix.clear();
        CompleteWaiting(report + "\nThe program was not started.", false);
    }
    return true;
}

bool McpDebugTakeAbort(const QString& text) {
    if (state.Start != ssBuilding || !state.Waiting) return false;
    state.AiSession = false;
    state.Prefix.clear();
    CompleteWaiting(text, true);
    return true;
}

void McpOnDebugEvent(std::int32_t kind, const QByteArray& payload) {
    // A payload that opens a JSON object may be the reply to a variable request. The event still
    // goes through the switch afterwards, so a stop is not lost.
    if (McpVariablesPending() && payload.startsWith('{')) McpMatchReply(kind, payload);
    switch (kind) {
    case EVENT_STOPPED:
    case EVENT_BREAKPOINT_HIT:
    case EVENT_STEP_DONE:
        OnStop();
        break;
    case EVENT_EXCEPTION:
        // Only noted; the waiting call stays open until a stop or the end of the session. The
        // answer at the end of the session and debug_state quote it.
        state.LastException = QString::fromUtf8(payload);
        break;
    case EVENT_SESSION_END:
        OnSessionEnded();
        break;
    default:
        break;
    }
}

bool McpIdeMayTakeFocus() { return !state.AiSession; }

// Does what no event announces: notices a session that vanished, a debugger that never came up and
// a wait that ran out.
void McpDebugTick() {
    const std::int64_t now = Now();
    McpVariablesTick(now);
    if (McpDebugSessionActive()) {
        state.SeenActive = true;
    } else if (state.SeenActive) {
        OnSessionEnded();
    } else if (state.Start == ssStarting && now - state.StateTime > 12000) {
        state.AiSession = false;
        CompleteWaiting("The build succeeded, but the debugger did not start. Ask the user to look at the Output "
                        "window of KIVO IDE.",
                        true);
    }
    // Needs an active session, so a slow launch is not cut off: if the debugger comes up 8 seconds
    // after the build, past the 6 second deadline, the next tick answers that the program is
    // running. While building, Deadline has not been set for this call yet.
    if (state.Waiting && state.Start != ssBuilding && state.Deadline < now && McpDebugSessionActive())
        CompleteWaiting(QString("The program is running under the debugger and has not stopped in %1 seconds. That is "
                                "normal in a game loop with no breakpoint in it. Set one with set_breakpoint in code "
                                "that runs, or call debug_continue to wait longer, or debug_stop to end.")
                            .arg(state.WaitSeconds),
                        false);
    // The timer goes on as long as a session is active, even with no call waiting, because its end
    // may have to be noticed here.
    if (!state.Waiting && !McpVariablesPending() && state.Start == ssIdle && !McpDebugSessionActive()) StopTimer();
}

void McpDebugShutdown() {
    StopTimer();
    state.Waiting.reset();
    McpVariablesShutdown();
    state.Prefix.clear();
    state.Start = ssIdle;
    state.AiSession = false;
}

// Uses the tests' clock when one is set, else the milliseconds since the first call. Only
// differences between two values mean anything.
std::int64_t McpDebugNow() {
    if (McpDebugClock) return McpDebugClock();
    static QElapsedTimer clock;
    if (!clock.isValid()) clock.start();
    return clock.elapsed();
}

void McpDebugStartTimer() {
    // Made on first use, since it needs the application object as its parent; later calls restart
    // the same timer, so the tick is connected once.
    if (!timer) {
        timer = new QTimer(QCoreApplication::instance());
        timer->setInterval(kMcpDebugTickMs);
        QObject::connect(timer, &QTimer::timeout, &McpDebugTick);
    }
    timer->start();
}
