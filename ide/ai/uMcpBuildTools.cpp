/*
 * Drives the AI's build, run, stop, output and screenshot tools through the run controller. A call
 * that cannot be answered at once is put in a slot and the tool returns null; the build hooks
 * empty the build slot, and Tick watches the parked answer, the stop and the run. A successful
 * build that should run moves its call on to the run slot. McpSaveBeforeBuild comes before a
 * compile and fills savedNames, which the rebuild decision and the report read. Slots, flags and
 * timer are file-level state without locks, so the code counts on one thread.
 */
#include "ai/uMcpBuildTools.h"

#include "ai/uMcpBoards.h"
#include "ai/uMcpDebug.h"
#include "ai/uMcpOutput.h"
#include "ai/uMcpPause.h"
#include "ai/uMcpResources.h"
#include "ai/uMcpWindowSystem.h"
#include "boards/uESP32ChipInfo.h"
#include "shell/uCodeEditorService.h"
#include "shell/uHostNames.h"
#include "shell/uIdeSubsystem.h"
#include "shell/uProjectManager.h"
#include "shell/uRunController.h"
#include "scenes/editor/uSceneEditorAi.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QTimer>

#include <optional>

std::function<QStringList()> McpOutputLines;
TMcpCapture McpCaptureHook;

namespace {

TRunController* controller = nullptr;

// A call that waits for a compile to end. RunAfter asks for a start after a successful build; a
// scene's Play leaves it false, because the Scene Editor starts the program itself.
struct TPendingBuild {
    McpCallPtr Call;
    bool RunAfter = false;
    int StartLine = 0;
    // Started by the Scene Editor's Play of one scene.
    bool ScenePlay = false;
    QString SceneName;
};
// The report of a finished build, held back while the controller is still busy: an AI told too
// early would have its next build or run refused.
struct TParkedAnswer {
    McpCallPtr Call;
    QString Text;
    int Ticks = 0;
};
struct TPendingRun {
    McpCallPtr Call;
    QString Prefix;
    int Ticks = 0;
    // Shared with the captured run's end, which may come after the slot was emptied.
    std::shared_ptr<bool> Ended;
    // The Scene Editor's Play started the program: nothing tells when it ends.
    bool ScenePlay = false;
};
// BuildCancelled is kept per stop because a second stop may overwrite lastStopCancelledBuild while
// this one waits.
struct TPendingStop {
    McpCallPtr Call;
    int Ticks = 0;
    bool BuildCancelled = false;
};

// One call of a kind can wait. McpBusyReason counts the build and run slots as busy, which keeps a
// new build or run from overwriting them; the other two are guarded where they are filled.
std::optional<TPendingBuild> pendingBuild;
std::optional<TParkedAnswer> parkedAnswer;
std::optional<TPendingRun> pendingRun;
std::optional<TPendingStop> pendingStop;
// Stays set after the program ended, so get_output can still show what the last run printed.
bool runUsed = false;
bool lastStopCancelledBuild = false;
// Names from the last save before a build. If there are any, BuildThenMaybeRun compiles even when
// the controller sees no need to.
QString savedNames;
QTimer* pollTimer = nullptr;

const char* const kNoProjectShort = "No project is open in KIVO IDE.";
const char* const kNotReady = "KIVO IDE is still starting. Try again.";

void Answer(const McpCallPtr& call, const QString& text, bool isError) {
    if (call) call->Complete(McpTextResult(text, isError));
}

int OutputLineCount() { return McpOutputLines ? static_cast<int>(McpOutputLines().size()) : 0; }

void Tick();

// Creates the timer on first use as a child of the application. Starting a running timer restarts
// its interval, so the next tick comes 300 ms after the latest StartPoll.
void StartPoll() {
    if (!pollTimer) {
        pollTimer = new QTimer(QCoreApplication::instance());
        pollTimer->setInterval(kMcpTickMs);
        QObject::connect(pollTimer, &QTimer::timeout, &Tick);
    }
    pollTimer->start();
}

void StopPoll() {
    if (pollTimer) pollTimer->stop();
}

bool Busy() { return controller && controller->IsBusy(); }

QString StopReport() {
    if (lastStopCancelledBuild)
        return "The build in progress has been cancelled: the compiler was stopped and the program was not compiled.";
    QString out, err;
    if (controller) controller->GetRunCaptureFiles(out, err);
    return "The program has been stopped.\n\n" + uMcpOutput::ProgramOutputReport(out, err, 200);
}

QString ProgramReport(int lines) {
    QString out, err;
    if (controller) controller->GetRunCaptureFiles(out, err);
    return uMcpOutput::ProgramOutputReport(out, err, lines);
}

// The slot is filled before the start is queued, so McpBusyReason already counts the run while no
// program is up. Tick gives up after 55000 ms, below the 60000 passed to BeginAsync, so its own
// message can come first.
void StartRun(const McpCallPtr& call, const QString& prefix) {
    auto ended = std::make_shared<bool>(false);
    pendingRun = TPendingRun{call, prefix, 0, ended, false};
    runUsed = true;
    call->BeginAsync(60000);
    // After the current event: the tool's dispatch returns first.
    QTimer::singleShot(0, QCoreApplication::instance(), [ended] {
        // The controller may have been unset since this was queued; marking the run as ended lets
        // Tick answer without waiting for the limit.
        if (controller)
            controller->RunProgramCaptured([ended] { *ended = true; });
        else
            *ended = true;
    });
    StartPoll();
}

// Starts nothing, unlike StartRun. No callback sets the flag here, so Tick sets it from what it
// sees.
void WaitScenePlay(const McpCallPtr& call, const QString& prefix) {
    pendingRun = TPendingRun{call, prefix, 0, std::make_shared<bool>(false), true};
    runUsed = true;
    call->BeginAsync(60000);
    StartPoll();
}

// The slot holds one answer, so an older one still parked is sent at once. It is moved out first,
// which leaves the slot free should answering lead back here.
void AnswerWhenIdle(const McpCallPtr& call, const QString& text) {
    if (parkedAnswer) {
        TParkedAnswer older = std::move(*parkedAnswer);
        parkedAnswer.reset();
        Answer(older.Call, older.Text, false);
    }
    parkedAnswer = TParkedAnswer{call, text, 0};
    StartPoll();
}

// The poll stops before the answer goes out, and not while a parked answer or a stop needs it.
// Stopping it afterwards could switch off a poll that the answer led to.
void FinishRun(const QString& text, bool isError) {
    if (!pendingStop && !parkedAnswer) StopPoll();
    if (!pendingRun) return;
    TPendingRun run = std::move(*pendingRun);
    pendingRun.reset();
    Answer(run.Call, run.Prefix + text, isError);
}

// Serves the parked answer, then the stop, then the run. The first two wait until the controller
// is idle or 5 seconds have passed: tick 16 makes 4800 ms, so the limit is met at tick 17 (5100
// ms).
void Tick() {
    if (parkedAnswer) {
        ++parkedAnswer->Ticks;
        if (!Busy() || parkedAnswer->Ticks * kMcpTickMs >= 5000) {
            TParkedAnswer parked = std::move(*parkedAnswer);
            parkedAnswer.reset();
            Answer(parked.Call, parked.Text, false);
        }
    }
    if (pendingStop) {
        ++pendingStop->Ticks;
        if (!Busy() || pendingStop->Ticks * kMcpTickMs >= 5000) {
            TPendingStop stop = std::move(*pendingStop);
            pendingStop.reset();
            lastStopCancelledBuild = stop.BuildCancelled;
            Answer(stop.Call, StopReport(), false);
        }
    }
    // McpForgetCall empties slots without touching the timer; the poll then ends here.
    if (!pendingRun) {
        if (!parkedAnswer && !pendingStop) StopPoll();
        return;
    }
    ++pendingRun->Ticks;
    // Not running and not busy counts as the end of a scene's program, but from the third tick
    // (900 ms) on: before that it may simply not be up yet.
    if (pendingRun->ScenePlay && pendingRun->Ticks >= 3 && !McpProgramRunning() && !Busy()) *pendingRun->Ended = true;
    if (McpProgramRunning()) {
        // Reported as running from the fourth tick, 1200 ms in. A program that ends sooner takes
        // the branch below and is answered with its output.
        if (pendingRun->Ticks >= 4)
            FinishRun("The program is running in the KIVO VM, in a window on the screen of the user.\nUse get_output "
                      "to read what it prints, screenshot to see its window, and stop to end it.",
                      false);
    } else if (*pendingRun->Ended) {
        FinishRun("The program ran and has already ended.\n\n" + ProgramReport(200), false);
    } else if (pendingRun->Ticks * kMcpTickMs > 55000) {
        // First reached at tick 184 (184 x 300 = 55200 ms), when the program neither runs nor has
        // reported an end.
        FinishRun("The program did not start. Ask the user to look at the Output window of KIVO IDE.", true);
    }
}

// Advice for a successful build of a project with scenes. It counts the text Input.map( in the
// project's code files: two uses in one file and one in another give 3 and name both files. A
// single use in total, or SceneInputMap( in a searched file, keeps the note away.
QString BuildNotes() {
    if (!McpProjectOpen()) return {};
    int scenes = 0, inputMaps = 0;
    bool sceneInputMap = false;
    QStringList mapFiles;
    std::function<void(TProjectNode*)> walk = [&](TProjectNode* node) {
        // Children come before the node's own checks, whose early return would otherwise cut off
        // what lies below a folder.
        for (auto& child : node->Children) walk(child.get());
        if (node->NodeType == pntScene) ++scenes;
        if (node->NodeType != pntCode || node->Name.endsWith(".gen.kvo", Qt::CaseInsensitive) ||
            node->Name.startsWith("DRV_", Qt::CaseInsensitive) || !McpNodeInsideProject(node))
            return;
        QFile file(node->FullPath);
        if (!file.open(QIODevice::ReadOnly)) return;
        const QString text = QString::fromUtf8(file.readAll());
        if (text.contains("SceneInputMap(")) sceneInputMap = true;
        int n = static_cast<int>(text.count("Input.map("));
        if (n > 0) mapFiles << McpRelativePath(node->FullPath);
        inputMaps += n;
    };
    for (auto& root : ProjectManager->RootNodes) walk(root.get());
    if (scenes == 0) return {};
    QString notes;
    if (inputMaps > 1 && !sceneInputMap)
        notes += QString("note  %1 maps %2 keys with Input.map and never calls SceneInputMap(): the keys of a game with "
                         "scenes are the controls of the game (game_set_control), which the user sees in the Scene "
                         "Editor. reference with name \"game\".")
                     .arg(mapFiles.join(", "))
                     .arg(inputMaps) +
                 '\n';
    return notes;
}

// Saves, then runs the existing program or compiles. The existing one is used if the save wrote no
// names and the controller sees no need to rebuild. Null means the call is answered through its
// slot; refusals are returned at once.
McpJson BuildThenMaybeRun(const McpCallPtr& call, bool runAfter) {
    QString refusal = McpSaveBeforeBuild();
    if (!refusal.isEmpty()) return McpTextResult(refusal, true);
    if (runAfter && savedNames.isEmpty() && !controller->IsRebuildNeeded()) {
        StartRun(call, {});
        return nullptr;
    }
    const int start = OutputLineCount();
    // Filled before CompileProject, because a build hook that fires inside it looks for the call
    // here.
    pendingBuild = TPendingBuild{call, runAfter, start, false, {}};
    call->BeginAsync(600000);
    controller->CompileProject();
    // The call is still in its slot and the controller is idle, so no hook took it and none is to
    // be expected.
    if (pendingBuild && pendingBuild->Call == call && !controller->IsBusy()) {
        pendingBuild.reset();
        return McpTextResult("The build stopped before compiling. This is what KIVO IDE wrote in its Output window:\n\n" +
                                 McpOutputSince(start),
                             true);
    }
    return nullptr;
}

// Empty when the compiler is there; isFile also turns down a folder or an empty path.
// ProjectManager must exist.
QString CompilerMissing() {
    const QString path = ProjectManager->PathCompiler;
    if (QFileInfo(path).isFile()) return {};
    return "KIVO IDE cannot find its compiler (" + path + "). The user has to set it in Config > Settings.";
}

// Busy, or the VM or the compiler missing: what keeps run from starting.
QString RunRefusal() {
    if (QString busy = McpBusyReason(); !busy.isEmpty()) return busy;
    if (!QFileInfo(ProjectManager->PathVM).isFile())
        return "KIVO IDE cannot find the " + uHostNames::HostVM() + " (" + ProjectManager->PathVM +
               "). The user has to set it in Config > Settings.";
    return CompilerMissing();
}

}  // namespace

void McpSetRunController(TRunController* c) { controller = c; }
TRunController* McpRunController() { return controller; }
bool McpProgramRunning() { return controller && controller->IsProgramRunning(); }

// Empty when a new build or run may start. The specific states come first, since their texts name
// the tool that ends them, and the general busy text would hide that. Pending slots count too:
// between StartRun and the queued start the controller itself may be idle.
QString McpBusyReason() {
    if (QString boards = McpBoardsBusyText(); !boards.isEmpty()) return boards;
    if (McpDebugSessionActive()) return "A debug session is active in KIVO IDE. Call debug_stop first.";
    if (McpProgramRunning()) return "A program is running in KIVO IDE. Call stop first.";
    if (Busy() || pendingBuild || pendingRun) return "KIVO IDE is busy (building, running or debugging). Try again in a moment.";
    if (uESP32ChipInfo::ESP32Busy())
        return "KIVO IDE is busy with a board (sending it a program, flashing it or reading it). Try again when it has "
               "finished.";
    return {};
}

// The argument is a line count taken earlier: with 40 lines before the build, index 40 is the
// first new one. Blank lines are dropped, a negative start becomes 0, and a start past the end
// gives empty text.
QString McpOutputSince(int line) {
    if (!McpOutputLines) return {};
    const QStringList lines = McpOutputLines();
    QString text;
    for (qsizetype i = std::max(0, line); i < lines.size(); ++i)
        if (!lines[i].trimmed().isEmpty()) text += lines[i] + '\n';
    return text;
}

// Empty on success, otherwise the reason for the AI, and then the callers build nothing. Disk
// conflicts are looked for before the first save, because saving would overwrite the version on
// disk.
QString McpSaveBeforeBuild() {
    if (!controller) return kNotReady;
    ICodeEditorService& editor = Service<ICodeEditorService>();
    editor.CheckFilesChangedOnDisk();
    if (const QString conflicts = editor.DiskConflictFileNames(); !conflicts.isEmpty())
        return conflicts +
               " has unsaved changes in the editor of KIVO IDE and has ALSO been changed on disk. KIVO IDE will not "
               "choose between the two versions: nothing has been saved or built. Ask the user to save the tab (that "
               "keeps the editor version) or to close it without saving (that keeps the one on disk), and then try "
               "again.";
    // Every editor saves; one whose document is still modified afterwards failed.
    const QStringList outputBefore = McpOutputLines ? McpOutputLines() : QStringList();
    QString names = controller->SaveAllDocuments();
    for (const auto& subsystem : IdeSubsystems())
        for (const auto& kind : subsystem.Documents)
            if (kind.Editor) kind.Editor->SaveAll();
    QStringList failed;
    if (ProjectManager) {
        std::function<void(TProjectNode*)> walk = [&](TProjectNode* node) {
            if (const TDocumentKind* kind = FindDocumentKind(node->NodeType))
                if (kind->Editor && node->NodeType != pntFolder && kind->Editor->IsModified(node))
                    failed << McpRelativePath(node->FullPath);
            for (auto& child : node->Children) walk(child.get());
        };
        for (auto& root : ProjectManager->RootNodes) walk(root.get());
    }
    if (!failed.isEmpty()) {
        // The editors say why in the output (a room's name that a file of the build takes, a full disk...).
        QStringList reasons;
        const QStringList output = McpOutputLines ? McpOutputLines() : QStringList();
        // Begins at the line count from before the saves, so an older failure is not taken for a
        // reason of this one.
        for (qsizetype i = outputBefore.size(); i < output.size(); ++i)
            if (output[i].contains("could not", Qt::CaseInsensitive)) reasons << OneLineText(output[i]);
        if (!reasons.isEmpty())
            return failed.join(", ") + " could not be saved, so nothing has been built. " + reasons.join(" ") +
                   (reasons.back().endsWith('.') ? "" : ".");
        return failed.join(", ") +
               " could not be saved, so nothing has been built. Ask the user to look at the KIVO IDE window (the disk "
               "may be full or the file read-only), and then try again.";
    }
    savedNames = names;
    return {};
}

QString McpSavedBeforeBuild() { return savedNames; }

QString BuildReport() {
    const TMcpBuildRecord& record = McpBuildRecord();
    QString report = record.Succeeded ? QString("Build succeeded, with %1 warning(s).\n").arg(record.Warnings)
                                      : QString("Build FAILED: %1 error(s), %2 warning(s).\n")
                                            .arg(record.Errors)
                                            .arg(record.Warnings);
    if (!savedNames.isEmpty()) report += "Saved before building: " + savedNames + ".\n";
    for (const TMcpBuildMessage& m : record.Messages)
        report += QString("%1  %2 (%3:%4): %5\n")
                      .arg(m.Type.toLower(), McpRelativePath(m.File))
                      .arg(m.Line)
                      .arg(m.Column)
                      .arg(OneLineText(m.Text));
    if (!record.Succeeded && record.Messages.size() > 1)
        report += "(fix the first error first: the ones after it are often a consequence of it)\n";
    if (record.Succeeded) report += BuildNotes();
    return report;
}

// A build that no call waits for is left alone. Success leads to WaitScenePlay or StartRun with
// the report as prefix; a failed build, whatever was to run after it, and a plain build go to
// AnswerWhenIdle.
void McpBuildToolsTakeBuild() {
    if (!pendingBuild) return;
    TPendingBuild build = std::move(*pendingBuild);
    pendingBuild.reset();
    QString report = BuildReport();
    savedNames.clear();
    if (build.ScenePlay && McpBuildRecord().Succeeded)
        WaitScenePlay(build.Call, report + "\nThis is the scene " + build.SceneName +
                                      " alone, saved first and started as the Play button of the Scene Editor does: "
                                      "no title screen and no other scene before it.\n");
    else if (McpBuildRecord().Succeeded && build.RunAfter)
        StartRun(build.Call, report + "\n");
    else
        AnswerWhenIdle(build.Call, report);
}

// The names are cleared even when no call waits, so a later report does not list files saved for
// this build.
void McpBuildToolsTakeAbort(const QString& text) {
    savedNames.clear();
    if (!pendingBuild) return;
    TPendingBuild build = std::move(*pendingBuild);
    pendingBuild.reset();
    Answer(build.Call, text, true);
}

// Compares the call itself, so a slot that holds another call is kept. The timer may go on until
// the next Tick finds the slots empty.
void McpForgetCall(const McpCallPtr& call) {
    if (pendingBuild && pendingBuild->Call == call) pendingBuild.reset();
    if (parkedAnswer && parkedAnswer->Call == call) parkedAnswer.reset();
    if (pendingRun && pendingRun->Call == call) pendingRun.reset();
    if (pendingStop && pendingStop->Call == call) pendingStop.reset();
}

void McpBuildToolsShutdown() {
    StopPoll();
    pendingBuild.reset();
    pendingRun.reset();
    parkedAnswer.reset();
    pendingStop.reset();
}

McpJson McpBuildTool(const McpJson&, const McpCallPtr& call) {
    if (!McpProjectOpen()) return McpTextResult(kNoProjectShort, true);
    if (!controller) return McpTextResult(kNotReady, true);
    if (QString busy = McpBusyReason(); !busy.isEmpty()) return McpTextResult(busy, true);
    if (QString missing = CompilerMissing(); !missing.isEmpty()) return McpTextResult(missing, true);
    return BuildThenMaybeRun(call, false);
}

McpJson McpRunTool(const McpJson& arguments, const McpCallPtr& call) {
    if (!McpProjectOpen()) return McpTextResult(kNoProjectShort, true);
    if (!controller) return McpTextResult(kNotReady, true);
    // Comes before the target check, so a scene's Play is not refused here when the build target
    // is a board.
    if (!ArgText(arguments, "scene").isEmpty()) return RunScene(ArgText(arguments, "scene"), call);
    if (!McpTargetIsWindows())
        return McpTextResult("The build target of this project is a board (" + ProjectManager->TargetID +
                                 "), and run only runs a project on " + uHostNames::Host() +
                                 ". To send it to that board, use board_run, which asks the user first. To run it "
                                 "here, set the build target to " + uHostNames::HostTarget() + " with set_build_target.",
                             true);
    if (QString refusal = RunRefusal(); !refusal.isEmpty()) return McpTextResult(refusal, true);
    return BuildThenMaybeRun(call, true);
}

// Finds and saves the scene, then leaves build and start to the Scene Editor. The build comes back
// through McpBuildToolsTakeBuild, where ScenePlay sends it to WaitScenePlay.
McpJson RunScene(const QString& name, const McpCallPtr& call) {
    QString message;
    TProjectNode* node = FindSceneForRun(name, message);
    if (!node) return McpTextResult(message, true);
    if (QString refusal = RunRefusal(); !refusal.isEmpty()) return McpTextResult(refusal, true);
    if (QString refusal = McpSaveBeforeBuild(); !refusal.isEmpty()) return McpTextResult(refusal, true);
    ShowSceneEditorForRun();
    const QString scene = QFileInfo(node->Name).completeBaseName();
    const int start = OutputLineCount();
    pendingBuild = TPendingBuild{call, false, start, true, scene};
    call->BeginAsync(600000);
    QString error;
    SceneEditorAi()->PlayScene(error, node);
    if (!error.isEmpty()) {
        // A build that stopped has answered the call already.
        if (call->Answered()) return nullptr;
        // With the slot still filled, a later build hook would answer a call that already gets its
        // error from the return below.
        if (pendingBuild && pendingBuild->Call == call) pendingBuild.reset();
        savedNames.clear();
        return McpTextResult("The Scene Editor could not run " + scene + ": " + error + "\n\n" + McpOutputSince(start),
                             true);
    }
    return nullptr;
}

// Stops the first thing it finds: a running program, a compile, or a build in its earlier stage.
// If the controller stays busy the call waits in pendingStop, where Tick answers after about 5
// seconds at the latest, well below the 15000 given to BeginAsync.
McpJson McpStopTool(const McpJson&, const McpCallPtr& call) {
    if (!controller) return McpTextResult(kNotReady, true);
    bool cancelled = false;
    if (McpProgramRunning()) {
        // A stopped process cannot act on the kill's SIGTERM.
        McpResume();
        controller->StopProgram();
    } else if (controller->CancelBuild()) {
        cancelled = true;
    } else if (controller->ResourceBuilding() || (pendingBuild && Busy())) {
        // A build before its compile (the resources, the scenes) is a build
        // too: Stop ends it at its next item.
        controller->Stop();
        cancelled = true;
    } else {
        return McpTextResult("No program is running, and nothing is being built.", false);
    }
    // A second stop during a waiting one is answered at once, as the slot is taken. The flag is
    // set first because StopReport reads it.
    if (!Busy() || pendingStop) {
        lastStopCancelledBuild = cancelled;
        return McpTextResult(StopReport(), false);
    }
    pendingStop = TPendingStop{call, 0, cancelled};
    call->BeginAsync(15000);
    StartPoll();
    return nullptr;
}

McpJson McpGetOutputTool(const McpJson& arguments) {
    // Values out of range move to the nearest limit: 0 gives 1, 5000 gives 1000.
    int lines = std::clamp(ArgInt(arguments, "lines", 200), 1, 1000);
    const QString source = ArgText(arguments, "source").toLower();
    if (!source.isEmpty() && source != "program" && source != "ide")
        return McpTextResult("source must be \"program\" (what the program printed, the default) or \"ide\" (the "
                             "Output window of KIVO IDE).",
                             true);
    if (source == "ide") {
        if (!McpOutputLines) return McpTextResult(uMcpOutput::OutputWindowTail(nullptr, lines), false);
        const QStringList log = McpOutputLines();
        return McpTextResult(uMcpOutput::OutputWindowTail(&log, lines), false);
    }
    // A program started without the run tool can be read too, as long as it is running.
    if (!runUsed && !McpProgramRunning())
        return McpTextResult("No program has been started with run in this session of KIVO IDE.", false);
    const QString status = !McpProgramRunning() ? "Program: not running."
                           : McpIsPaused()      ? "Program: running, paused."
                                                : "Program: running.";
    return McpTextResult(status + "\n\n" + ProgramReport(lines), false);
}

// A running program implies a controller, which is why it is used below without a check. The
// paused case comes before the test of the capture hook and so does not depend on it.
McpJson McpScreenshotTool() {
    if (!McpProgramRunning()) return McpTextResult("No program is running. Start it with run first.", true);
    if (McpIsPaused()) return McpFrozenFrameResult("The game is paused.");
    if (!McpCaptureHook) return McpTextResult(kMcpNeedsX11, true);
    QByteArray png;
    int width = 0, height = 0;
    QString error;
    if (!McpCaptureHook(controller->GetProgramProcessId(), png, width, height, error)) return McpTextResult(error, true);
    McpJson result = McpTextResult(QString("The window of the program, %1 x %2 pixels.").arg(width).arg(height), false);
    // The picture is a second content item after the text, in base64 because JSON cannot carry raw
    // bytes.
    result["content"].push_back(
        McpJson{{"type", "image"}, {"data", png.toBase64().toStdString()}, {"mimeType", "image/png"}});
    return result;
}
