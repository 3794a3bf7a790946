/*
 * Drives building, running, stopping and debugging the project's program, and reports each outcome
 * to the log, the host and the services. A build goes from startCompile through the ordered build
 * steps to the compiler, and onCompileComplete then carries out the action kept in pending: run,
 * debug, native build or scene preview. Steps, compiler and program answer through callbacks, so
 * run, compilerThread and stepRunning tell what is in flight, and runState is the state shown to
 * the user. Stamp files and file times in the Build folder decide whether Run must build first. A
 * started program lives in a TRun from RunWithPause until endRun, which alone hands out its end
 * callbacks once it has started.
 */
#include "shell/uRunController.h"
#include "shell/uHostNames.h"

#include "shell/uAssetEditorServices.h"
#include "shell/uCodeEditorService.h"
#include "shell/uCompilerComm.h"
#include "shell/uDebugSessionService.h"
#include "shell/uProcessTree.h"
#include "shell/uProjectManager.h"
#include "shell/uRibbonModel.h"
#include "shell/uSceneBuildService.h"
#include "shell/JsonReader.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QPointer>
#include <QProcess>
#include <QTimer>
#include <functional>
#include <nlohmann/json.hpp>

namespace {
constexpr TColor clFollowUpFailure = 0x3030FF;
constexpr TColor clDebugNews = 0xD7914B;
constexpr TColor clProgramHeader = 0xC0C0C0;
constexpr TColor clSuccessBright = 0x00FF00;
constexpr TColor clBoard = 0xFFFF00;
// Pause between the end of a build and its follow-up. The run state stays rsBuilding during it,
// and the follow-up moves it on.
constexpr int kFollowUpDelayMs = 100;
// Limits the log only: the out file receives the whole output, however long it is.
constexpr int kMaxShownLines = 1000;

// Paths may carry backslashes, which QFileInfo does not take as separators on every platform.
// "Code\main.kvo" becomes "Code/main.kvo" and gives "main.kvo".
QString fileNameOf(const QString& path) {
    QString p = path;
    p.replace('\\', '/');
    return QFileInfo(p).fileName();
}

QString utf8Line(const QByteArray& bytes) { return QString::fromUtf8(uCompilerComm::FixPathEncoding(bytes)); }

// The DOS date-time of a file: its local time in 2-second steps.
qint64 dosAge(const QFileInfo& info) {
    // The last bit is cleared, which rounds down to an even second. A file written at 10:00:05
    // gets the age of 10:00:04, the same as one written at 10:00:04.
    const QDateTime t = info.lastModified();
    return t.toSecsSinceEpoch() + t.offsetFromUtc() - ((t.toSecsSinceEpoch() + t.offsetFromUtc()) & 1);
}

// True when a file of a node that counts, anywhere below the folders of
// list, exists and is newer than age (a DOS date-time).
bool anyNewer(const TNodeList& list, const std::function<bool(const TProjectNode*)>& counts, qint64 age) {
    // The comparison is strict and both sides are rounded to 2 seconds, so a file saved in the
    // same step as the reference does not count as newer: with a program of 10:00:05, a source of
    // 10:00:05 is not newer, one of 10:00:06 is. Nodes without a path and files missing on disk
    // are passed over. An empty list gives false.
    for (auto& node : list) {
        if (node->NodeType == pntFolder) {
            if (anyNewer(node->Children, counts, age)) return true;
        } else if (counts(node.get()) && !node->FullPath.isEmpty()) {
            const QFileInfo f(node->FullPath);
            if (f.isFile() && dosAge(f) > age) return true;
        }
    }
    return false;
}
}  // namespace

// The program started by Run: its process, its capture files and the state
// of reading its output.
struct TRunController::TRun {
    // Not freed with the TRun: endRun hands it to deleteLater, and the controller's destructor
    // deletes it when a program is still running.
    QProcess* process = nullptr;
    // Kept apart from the process because QProcess::processId() gives 0 once the process has
    // ended, while endRun still needs the number to clear out the group.
    qint64 pid = 0;
    bool captured = false;
    // Set by Stop and StopProgram before the kill. endRun then leaves out the error stream, since
    // a program that was killed on request has no errors worth showing.
    bool stopped = false;
    QString outPath, errPath;
    QFile out, err;
    TProgramOutput output;
    // Lines ready for the log, already indented. handleOutputBytes logs and empties them at the
    // end of each batch.
    QStringList collected;
    QString headerTag;
    // Called by endRun as its last act, when the controller already counts the run as over.
    std::vector<std::function<void()>> onEnded;
};

// The node with the project's MainFileID wins if it is a code file. Otherwise the main file's name
// is resolved against the project and returned only if that file exists. An empty result makes the
// callers fall back to the active tab.
QString IRunHost::MainCodeFilePath() const {
    if (!ProjectManager) return {};
    if (TProjectNode* node = ProjectManager->FindNodeById(ProjectManager->MainFileID)) {
        if (TProjectNode::IsCodeFile(node)) return node->FullPath;
    }
    if (ProjectManager->MainFileName.isEmpty()) return {};
    const QString path = ProjectManager->ResolveProjectPath(ProjectManager->MainFileName);
    return QFileInfo(path).isFile() ? path : QString();
}

// This version knows the local target alone: the result is true for an empty id or "windows" in
// any case, and false for a board id. The chip stays empty either way, and an empty chip is what
// makes Run start the program on this machine.
bool IRunHost::ResolveBuildTarget(QString& chip, QString& port, QString& flashSize, QString& caption) {
    chip.clear(), port.clear(), flashSize.clear();
    caption = uHostNames::HostTarget();
    const QString id = ProjectManager ? ProjectManager->TargetID.trimmed() : QString();
    return id.isEmpty() || id.compare("windows", Qt::CaseInsensitive) == 0;
}

void IRunHost::SetBuildTarget(const QString& id) {
    if (!ProjectManager) return;
    ApplyBuildTarget(ProjectManager, id);
    ProjectManager->SaveProject();
}

QString IRunHost::ActiveTabPath() const { return Service<ICodeEditorService>().ActiveTabPath(); }
void IRunHost::RefreshCodeAnalysis() { Service<ICodeEditorService>().RefreshCodeAnalysis(); }
void IRunHost::ClearDebugLines() { Service<ICodeEditorService>().ClearDebugLines(); }
// The stop line's tab is shown (opened when needed) with the line in view and
// the caret on it, the breakpoints drawn again, then the line marked.
void IRunHost::ShowDebugLine(TProjectNode* node, std::int32_t line) {
    ICodeEditorService& editor = Service<ICodeEditorService>();
    // The navigation and the breakpoint marks need a real editor behind the service; without a
    // registered provider just the line mark below is requested.
    if (HasServiceProvider<ICodeEditorService>()) {
        editor.GoToLineAndColumn(node, line, 1);
        editor.RefreshBreakpointMarks();
    }
    editor.ShowDebugLine(node, line);
}
QString IRunHost::SaveAllDocuments() { return Service<ICodeEditorService>().SaveAllDocuments(); }

namespace {
IDebugSessionService& session() { return Service<IDebugSessionService>(); }
}  // namespace

bool TRunServices::DebugActive() { return session().DebugActive(); }
bool TRunServices::StartDebugSession(const QString& vmPath, const QString& programPath) {
    return session().StartDebugSession(vmPath, programPath);
}
bool TRunServices::StopDebugSession() { return session().StopDebugSession(); }
bool TRunServices::DebugContinue() { return session().DebugContinue(); }
bool TRunServices::DebugStepOver() { return session().DebugStepOver(); }
bool TRunServices::DebugStepInto() { return session().DebugStepInto(); }
QString TRunServices::DebugCurrentFile() { return session().DebugCurrentFile(); }
std::int32_t TRunServices::DebugCurrentLine() { return session().DebugCurrentLine(); }
void TRunServices::WatchHandleError(const QByteArray& payload) { session().WatchHandleError(payload); }
void TRunServices::WatchHandleResult(const QByteArray& payload) { session().WatchHandleResult(payload); }
void TRunServices::WatchHandlePage(const QByteArray& payload) { session().WatchHandlePage(payload); }
void TRunServices::RefreshWatches() { session().RefreshWatches(); }

// A null s selects the controller's own standIns, whose debug calls go straight to the debug
// session service. The event handler is attached at once, so debug events can arrive as soon as
// the controller exists.
TRunController::TRunController(IRunHost& h, TRunServices* s) : host(h), services(s ? *s : standIns) {
    AttachDebugSession();
}

void TRunController::AttachDebugSession() {
    session().SetEventHandler([this](std::int32_t kind, const QByteArray& payload) { OnDebugEvent(kind, payload); });
}

// Cuts each path back into the controller before it goes away. The debug handler goes first, then
// a running build step is asked to cancel; should its answer come later, the expired token stops
// it in nextBuildStep's callback.
TRunController::~TRunController() {
    session().SetEventHandler(nullptr);
    if (stepRunning && buildStepIndex > 0 && buildSteps[buildStepIndex - 1].Cancel) buildSteps[buildStepIndex - 1].Cancel();
    if (compilerThread) {
        // The callbacks capture this, so they are emptied before the delete; a message sent while
        // the compiler shuts down must not reach a half-destroyed controller.
        compilerThread->OnComplete = nullptr;
        compilerThread->OnMessage = nullptr;
        compilerThread->OnProgress = nullptr;
        delete compilerThread;
    }
    if (run && run->process) {
        // Disconnected before the kill, or the finished signal would run endRun and its callbacks
        // during destruction. The end callbacks are therefore not called on this path. The wait
        // lets the killed process be collected, for at most 2 seconds.
        run->process->disconnect();
        uProcessTree::KillProcessTreeNow(pid_t(run->pid));
        run->process->waitForFinished(2000);
        delete run->process;
    }
}

bool TRunController::IsProjectLoaded() const {
    return ProjectManager && !ProjectManager->ProjectName.isEmpty() && !ProjectManager->ProjectFolder.isEmpty() &&
           QFileInfo(ProjectManager->ProjectFolder).isDir();
}

// Changes of state go through here so that runState, which CancelBuild and endRun test, and what
// the host shows stay the same.
void TRunController::setRunState(std::int32_t state) {
    runState = state;
    host.SetRunState(state);
}

// Dereferences ProjectManager, so callers must have made sure of a project first, as startCompile
// and Run do with IsProjectLoaded.
QString TRunController::buildFolder() const { return QDir(ProjectManager->ProjectFolder).filePath("Build"); }

QString TRunController::logTag() { return services.McpClientLogTag(); }

// ---- compile ---------------------------------------------------------------

void TRunController::CompileProject(const QString& source, bool forPreview) {
    startCompile(source, forPreview ? TPendingAction::Preview : TPendingAction::None);
}

void TRunController::abortBuild(const QString& text) {
    uOutputWin::Log(text, clLogError);
    pending = TPendingAction::None;
    setRunState(rsIdle);
    // Last: the call waiting for this build is answered with an idle IDE.
    services.McpOnBuildAborted(text);
}

// Starts a build and returns while it may still be going on. An empty source means the project's
// main program; a given source is compiled in its place. The action is kept in pending and carried
// out by onCompileComplete. A refusal before pending is set leaves the build or program in flight
// untouched.
void TRunController::startCompile(const QString& source, TPendingAction action) {
    if (!IsProjectLoaded()) {
        uDialogs::ShowMessage("No project loaded",
                              "There is no project loaded. Open or create a project before compiling.",
                              TMsgDlgType::mtWarning);
        return;
    }
    // One build or program at a time: the ribbon's states say so, and the
    // AI tools are held to it here. The build in flight keeps its follow-up.
    if (compilerThread || run || stepRunning) {
        uOutputWin::Log("[COMPILE] A build or a program is already running; nothing was started.", clLogWarning);
        return;
    }
    pending = action;
    compileSource = source;
    host.ShowOutputWindow();
    firstErrorText.clear();
    previewErrorMessage.clear();
    previewErrorLine = 0;
    previewErrorFile.clear();
    // From here on the services have been told of a build, so each way out must report its end:
    // abortBuild does so through McpOnBuildAborted, onCompileComplete through McpOnBuildFinished.
    services.McpOnBuildStarted();
    uOutputWin::Log("[COMPILE] === STARTING COMPILATION ===", clLogInfo);
    uOutputWin::Log("", clLogInfo);
    uOutputWin::ShowTitleBlock();
    setRunState(rsBuilding);
    // Nothing to compile: no step runs either.
    if (source.isEmpty() && host.MainCodeFilePath().isEmpty() && host.ActiveTabPath().isEmpty()) {
        abortBuild("[Error: There is no source file selected to compile]");
        return;
    }

    // The steps the subsystems bring, in their order, then the compiler. The
    // resource build's steps run only when the resources may have changed.
    resourcesNeeded = source.isEmpty() || ResourcesChanged();
    if (!resourcesNeeded) uOutputWin::Log("[COMPILE] Resources are up to date, not rebuilt.", clLogNote);
    buildSteps.clear();
    for (const TBuildStep* step : OrderedBuildSteps()) {
        // The steps are copied, not pointed to, so the build keeps its own list while its steps
        // answer one after another.
        if (resourcesNeeded || !step->ResourceStep) buildSteps.push_back(*step);
    }
    buildStepIndex = 0;
    stepCancelled = false;
    nextBuildStep();
}

// Starts the next step that has a Run function and returns; onBuildStepDone calls it again for the
// one after. When none is left, it goes on to the compiler. Because the index moves on before the
// step runs, the step in flight is buildSteps[buildStepIndex - 1] wherever it is looked up.
void TRunController::nextBuildStep() {
    while (buildStepIndex < buildSteps.size()) {
        const TBuildStep& step = buildSteps[buildStepIndex++];
        if (!step.Run) continue;
        if (!step.ProgressText.isEmpty()) uOutputWin::Log(step.ProgressText, clLogInfo);
        TBuildContext context;
        context.Project = ProjectManager;
        context.ForPreview = pending == TPendingAction::Preview;
        context.Source = compileSource;
        stepRunning = true;
        // Each start gets a new number, which the step's callback carries along. An answer that
        // arrives after its step was left behind, or a second answer of the same step, then no
        // longer matches the current one.
        const std::uint64_t generation = ++buildStepGeneration;
        // A late answer may come after the controller is gone. The weak token expires with it, and
        // the callback must test the token before it touches this.
        std::weak_ptr<int> token = alive;
        // A step that answers at once continues from here; one that answers
        // later continues from its answer.
        const auto run = step.Run;
        run(context, [this, token, generation](bool ok, const QString& error) {
            if (token.expired()) return;
            onBuildStepDone(generation, ok, error);
        });
        return;
    }
    // All steps have succeeded by now, as a failed or cancelled one leaves through abortBuild. The
    // stamp is written before the compiler runs, so a compile error does not make the next preview
    // rebuild the resources.
    if (resourcesNeeded) {
        WriteAssetsStamp();
    }
    compileSources();
}

void TRunController::onBuildStepDone(std::uint64_t generation, bool ok, const QString& error) {
    // Only the running step's first answer counts.
    if (!stepRunning || generation != buildStepGeneration) return;
    stepRunning = false;
    const TBuildStep& step = buildSteps[buildStepIndex - 1];
    // A Play build whose resources failed tells the scene editor so.
    if ((stepCancelled || !ok) && step.ResourceStep && pending == TPendingAction::Preview) {
        Service<ISceneBuildService>().PlayCompiled(false, 0, "the resources (images, sprites, maps) could not be built");
    }
    // Cancellation is tested before the result, so a step that finished well just as the user
    // stopped the build still ends the build.
    if (stepCancelled) {
        abortBuild("[BUILD ABORTED] " +
                   (step.CancelText.isEmpty() ? QString("The build was cancelled. The program was not compiled.")
                                              : step.CancelText));
        return;
    }
    if (!ok) {
        // The step's own error text comes first, then its general FailureText, then a sentence
        // made from its Id, so the log never gets an empty reason.
        const QString text = !error.isEmpty()         ? error
                             : !step.FailureText.isEmpty() ? step.FailureText
                                                           : "The build step \"" + step.Id + "\" failed.";
        abortBuild("[BUILD ABORTED] " + text);
        return;
    }
    nextBuildStep();
}

// Runs after the steps, which may have taken a while, so the file is looked up afresh: the given
// source, else the main code file, else the active tab. The tab may have been closed meanwhile,
// hence the second test for an empty name.
void TRunController::compileSources() {
    const QString source = compileSource;
    if (pending == TPendingAction::Preview) Service<ISceneBuildService>().PreparePlayBuild();
    host.RefreshCodeAnalysis();

    QString file = source;
    if (file.isEmpty()) file = host.MainCodeFilePath();
    if (file.isEmpty()) file = host.ActiveTabPath();
    if (file.isEmpty()) {
        abortBuild("[Error: There is no source file selected to compile]");
        return;
    }
    // completeBaseName cuts just the last extension: "level.one.kvo" gives "level.one.kxr".
    const QString outputName = QFileInfo(file).completeBaseName() + ".kxr";
    if (source.isEmpty()) {
        // Only a main build changes the host's output name, which Run starts and GetProgramPath
        // looks for. The target key is taken now and stamped on success, so a target changed
        // during the build is not recorded as the one compiled for. A build of another source
        // writes no target stamp.
        host.SetOutputName(outputName);
        pendingTargetKey = CurrentTargetKey();
    } else {
        pendingTargetKey.clear();
    }
    outputProgramPath = QDir(buildFolder()).filePath("Flash/" + outputName);
    uOutputWin::Log("[COMPILE] Input: " + file, clLogInfo);
    uOutputWin::Log("[COMPILE] Output: " + outputProgramPath, clLogInfo);
    uOutputWin::Log("[COMPILE] Project: " + ProjectManager->ProjectFolder, clLogInfo);
    // Line information is kept when the project asks for it, for Debug, and for a given source.
    // With the setting off, a Debug build thus leaves a program with lines, LineNumbersChanged
    // then answers true, and the next Run by the user compiles again.
    const bool keepLines = ProjectManager->LineNumbers || pending == TPendingAction::Debug || !source.isEmpty();
    if (!keepLines) {
        uOutputWin::Log("[COMPILE] Line numbers: off. Runtime errors will not show the line.", clLogWarning);
    } else if (!ProjectManager->LineNumbers) {
        uOutputWin::Log("[COMPILE] Line numbers: kept for this build (Debug and the scene preview always keep them).",
                        clLogNote);
    }
    QDir().mkpath(QFileInfo(outputProgramPath).path());

    auto* thread = new TCompilerComm(ProjectManager->PathCompiler, file, outputProgramPath,
                                     ProjectManager->ProjectFolder);
    thread->LineInfo = keepLines;
    thread->OnProgress = [](std::int32_t percent, const QString& status) {
        // The status is appended after formatting and not passed through it, so a percent sign in
        // the status text is not read as a format.
        uOutputWin::Log(QString::asprintf("[PROGRESS] %d%% - ", percent) + status, clLogInfo);
    };
    thread->OnMessage = [this](const QString& type, const QString& f, std::int32_t line, std::int32_t column,
                               const QString& message) { onCompileMessage(type, f, line, column, message); };
    thread->OnComplete = [this](bool success, std::int32_t errors, std::int32_t warnings, std::int64_t ms,
                                const QString& out, const QString&) {
        onCompileComplete(success, errors, warnings, ms, out);
    };
    // Stored before Start, because onCompileComplete sets the pointer to null: stored afterwards,
    // it could overwrite that null and make a finished build look as if it were still running.
    compilerThread = thread;
    thread->Start();
}

// Logs a compiler message as, for example, "[ERROR] main.kvo (12:5): text". The first error is
// remembered to be repeated at the end of the build, and for a preview its parts are also kept
// separately, since PlayCompiled takes line, text and file on their own. Later errors do not
// replace the first.
void TRunController::onCompileMessage(const QString& type, const QString& file, std::int32_t line,
                                      std::int32_t column, const QString& message) {
    const bool isError = type.compare("error", Qt::CaseInsensitive) == 0;
    const QString where = QString("%1 (%2:%3): ").arg(fileNameOf(file)).arg(line).arg(column);
    uOutputWin::Log("[" + type.toUpper() + "] " + where + message, isError ? clLogError : clLogWarning);
    services.McpOnBuildMessage(type, file, line, column, message);
    if (isError && firstErrorText.isEmpty()) firstErrorText = where + message;
    if (isError && pending == TPendingAction::Preview && previewErrorMessage.isEmpty()) {
        previewErrorMessage = message;
        previewErrorLine = line;
        previewErrorFile = file;
    }
}

// Ends a build, successful or not, and starts its follow-up. On failure the state goes back to
// idle here. On success the follow-up runs after a short delay and sets the next state itself.
void TRunController::onCompileComplete(bool success, std::int32_t errors, std::int32_t warnings,
                                       std::int64_t durationMs, const QString& outputFile) {
    // A null pointer is what lets startCompile and Run accept work again, so it is cleared before
    // anything that may ask for another build.
    compilerThread = nullptr;
    if (success && !pendingTargetKey.isEmpty()) WriteTargetStamp(pendingTargetKey);
    pendingTargetKey.clear();
    services.McpOnBuildFinished(success, errors, warnings);
    if (!success) {
        uOutputWin::Log(QString("[Compilation failed with %1 errors. Time: %2 ms]").arg(errors).arg(durationMs),
                        clLogError);
        if (!firstErrorText.isEmpty()) uOutputWin::Log("First error: " + firstErrorText, clLogError);
    } else {
        uOutputWin::Log(QString("[Build completed successfully in %1 ms]").arg(durationMs), clSuccessBright);
        warnEditorErrors();
    }
    const QString program = outputFile.isEmpty() ? outputProgramPath : outputFile;
    // Taken out and reset before the follow-up, so that an action is carried out once and a build
    // started later begins with its own.
    const TPendingAction action = pending;
    pending = TPendingAction::None;
    switch (action) {
    case TPendingAction::Debug:
        if (!success) {
            setRunState(rsIdle);
            uOutputWin::Log("[Cannot start the debugger: build failed]", clFollowUpFailure);
            return;
        }
        QTimer::singleShot(kFollowUpDelayMs, [this, program] {
            if (services.StartDebugSession(ProjectManager ? ProjectManager->PathVM : QString(), program)) {
                setRunState(rsDebugging);
                uOutputWin::Log("[Debugger started]", clDebugNews);
            } else {
                setRunState(rsIdle);
                uOutputWin::Log("[Error starting the debugger]", clFollowUpFailure);
            }
        });
        return;
    case TPendingAction::Run:
        if (!success) {
            setRunState(rsIdle);
            uOutputWin::Log("[Cannot run the program: build failed]", clFollowUpFailure);
            return;
        }
        QTimer::singleShot(kFollowUpDelayMs, [this] {
            Run(false);
            // Run sets the state only when it gets as far as RunWithPause. After a refusal or
            // after sending the program to a board the state is still rsBuilding, and without this
            // line the ribbon would go on showing a build.
            if (runState == rsBuilding) setRunState(rsIdle);
        });
        return;
    case TPendingAction::NativeBuild:
        if (!success) {
            setRunState(rsIdle);
            uOutputWin::Log("[Cannot generate the native executable: build failed]", clFollowUpFailure);
            return;
        }
        QTimer::singleShot(kFollowUpDelayMs, [this] { services.RunNativeBuild(); });
        return;
    case TPendingAction::Preview:
        // The scene editor hears the result in both cases; for a failed build it gets the first
        // error's line, text and file to show.
        Service<ISceneBuildService>().PlayCompiled(success, previewErrorLine, previewErrorMessage, previewErrorFile);
        if (!success) {
            setRunState(rsIdle);
            uOutputWin::Log("[Cannot run the scene preview: build failed]", clFollowUpFailure);
            return;
        }
        QTimer::singleShot(kFollowUpDelayMs, [this] {
            uOutputWin::Log("[Scene Editor] Running the preview...", clDebugNews);
            // A copy for the cleanup below: outputProgramPath belongs to the latest build and may
            // name another program by the time this one ends. Preview programs are temporary, so
            // the .kxr and the .kxd beside it are removed when the run is over, or at once if it
            // is refused.
            const QString program = outputProgramPath;
            RunWithPause(ProjectManager->PathVM, {program}, {}, true, [program] {
                QFile::remove(program);
                QFile::remove(QFileInfo(program).path() + "/" + QFileInfo(program).completeBaseName() + ".kxd");
            });
        });
        return;
    case TPendingAction::None:
        break;
    }
    setRunState(rsIdle);
    Service<ISceneBuildService>().GameCompiled(success, errors);
}

// Called after a successful build only. These errors do not stop the follow-up; they are a warning
// about places where the program would stop while running.
void TRunController::warnEditorErrors() {
    const QList<TEditorError> errors = services.EditorSyntaxErrors();
    if (errors.isEmpty()) return;
    uOutputWin::Log(QString("[Warning] The code editor marks %1 error(s) in the project that the compiler does not "
                            "check; a program that gets to one stops there:")
                        .arg(errors.size()),
                    clLogWarning);
    for (const TEditorError& e : errors) {
        uOutputWin::Log(QString("  %1 (%2:%3): %4").arg(fileNameOf(e.File)).arg(e.Line).arg(e.Column).arg(e.Message),
                        clLogWarning);
    }
    Service<IErrorWindowService>().RefreshErrorWindow();
}

// Merely asks the compiler to stop. compilerThread and the state stay as they are until
// onCompileComplete arrives. False when no compiler is at work, which includes the time a build
// step is running; Stop deals with that case itself.
bool TRunController::CancelBuild() {
    if (runState != rsBuilding || !compilerThread) return false;
    compilerThread->Cancel();
    return true;
}

// ---- stamps and staleness ---------------------------------------------------

QString TRunController::GetProgramPath() const {
    if (!ProjectManager) return {};
    QString name = host.OutputName().trimmed();
    if (name.isEmpty() && !ProjectManager->MainFileName.isEmpty()) {
        name = QFileInfo(fileNameOf(ProjectManager->MainFileName)).completeBaseName() + ".kxr";
    }
    if (name.isEmpty()) return {};
    return QDir(buildFolder()).filePath("Flash/" + name);
}

// An empty target id is written as "windows", so the stamp always has a key on its first line and
// both spellings of the local target compare as equal.
QString TRunController::CurrentTargetKey() const {
    const QString key = ProjectManager ? ProjectManager->TargetID.trimmed() : QString();
    return key.isEmpty() ? "windows" : key;
}

void TRunController::WriteAssetsStamp() {
    QDir().mkpath(buildFolder());
    // Only the time of this file matters: ResourcesChanged compares the assets with it and never
    // reads the text.
    WriteFileAtomically(QDir(buildFolder()).filePath("assets.stamp"),
                        "Written by the IDE after building resources. Safe to delete: \r\n"
                        "without it the next scene preview just rebuilds them.\r\n");
}

void TRunController::WriteTargetStamp(const QString& key) {
    QDir().mkpath(buildFolder());
    // The key must stay alone on the first line, since TargetChanged reads that line and ignores
    // the rest.
    WriteFileAtomically(QDir(buildFolder()).filePath("target.stamp"),
                        key.toUtf8() +
                            "\r\nWritten by the IDE after each build: the build target the program \r\n"
                            "was compiled for. Safe to delete: without it the next Run builds first.\r\n");
}

// A program that is missing or whose line information cannot be read counts as unchanged here;
// CodeChanged reports the missing one. The empty path is tested first, which also protects the
// last test from a null ProjectManager.
bool TRunController::LineNumbersChanged() const {
    bool hasLines = true;
    const QString program = GetProgramPath();
    return !program.isEmpty() && uCompilerComm::ReadProgramLineInfo(program, hasLines) &&
           hasLines != ProjectManager->LineNumbers;
}

bool TRunController::CodeChanged() const {
    const QString program = GetProgramPath();
    // Without a name there is nothing to compare, so this is no change; Run and IsRebuildNeeded
    // test for the missing name themselves.
    if (program.isEmpty()) return false;
    const QFileInfo target(program);
    if (!target.exists()) return true;
    return anyNodeNewer([](const TProjectNode* n) { return TProjectNode::IsCodeFile(n); }, dosAge(target));
}

bool TRunController::ResourcesChanged() const {
    const QFileInfo stamp(QDir(buildFolder()).filePath("assets.stamp"));
    if (!stamp.isFile()) return true;
    // The range relies on the order of the node types: what stands between pntImage and pntMusic
    // counts as a resource. A new type placed between them would count too.
    return anyNodeNewer([](const TProjectNode* n) { return n->NodeType >= pntImage && n->NodeType <= pntMusic; },
                        dosAge(stamp));
}

bool TRunController::anyNodeNewer(const std::function<bool(const TProjectNode*)>& counts, qint64 age) const {
    return anyNewer(ProjectManager->RootNodes, counts, age);
}

// A stamp that is missing, unreadable or empty counts as another target, which costs at most one
// build more than needed. Otherwise the trimmed first line is compared without regard to case, so
// "Windows" and "windows" are the same.
bool TRunController::TargetChanged() const {
    QFile stamp(QDir(buildFolder()).filePath("target.stamp"));
    if (!stamp.open(QIODevice::ReadOnly)) return true;
    const QByteArray first = stamp.readLine();
    if (first.isEmpty()) return true;
    return QString::fromUtf8(first).trimmed().compare(CurrentTargetKey(), Qt::CaseInsensitive) != 0;
}

// The widest of the staleness tests. It first asks the single ones and then compares full file
// times with the program's, which also finds a change inside the 2-second step that dosAge hides,
// and counts scenes, which the others leave out. Without a project the program path is empty and
// the answer is true before the manager is used.
bool TRunController::IsRebuildNeeded() const {
    const QString program = GetProgramPath();
    if (host.OutputName().trimmed().isEmpty() || program.isEmpty() || !QFileInfo::exists(program)) return true;
    if (LineNumbersChanged() || CodeChanged() || ResourcesChanged() || TargetChanged()) return true;
    const QDateTime programTime = QFileInfo(program).lastModified();
    if (!programTime.isValid()) return false;
    // The lambda calls itself for folders, so it needs a name with a declared type; an auto
    // variable could not be used in its own initializer.
    std::function<bool(const TNodeList&)> walk = [&](const TNodeList& list) {
        for (auto& node : list) {
            if (node->NodeType == pntFolder) {
                if (walk(node->Children)) return true;
                continue;
            }
            const bool counts = (node->NodeType >= pntCode && node->NodeType <= pntMusic) || node->NodeType == pntScene;
            if (!counts || node->FullPath.isEmpty()) continue;
            const QFileInfo f(node->FullPath);
            if (f.isFile() && f.lastModified() > programTime) return true;
        }
        return false;
    };
    return walk(ProjectManager->RootNodes);
}

// ---- run ---------------------------------------------------------------------

void TRunController::Run(bool fromUser) {
    if (!IsProjectLoaded()) {
        uDialogs::ShowMessage("No project loaded", "There is no project loaded. Open or create a project before running.",
                              TMsgDlgType::mtWarning);
        return;
    }
    QString chip, port, flash, caption;
    if (!host.ResolveBuildTarget(chip, port, flash, caption)) {
        uDialogs::ShowMessage("Target not available",
                              "The board this project targets is no longer in device_profiles.json.\r\n\r\n"
                              "Pick another target in Build > Target, or recreate the profile in ESP32 Tools.",
                              TMsgDlgType::mtWarning);
        return;
    }
    host.ShowOutputWindow();
    if (run) {
        uOutputWin::Log("There is already a program running.", clLogWarning);
        return;
    }
    if (fromUser && compilerThread) {
        uOutputWin::Log("[COMPILE] A build is already running; the program was not started.", clLogWarning);
        return;
    }
    auto compileFirst = [this](const QString& reason) {
        uOutputWin::Log(reason, clLogWarning);
        startCompile({}, TPendingAction::Run);
    };
    if (LineNumbersChanged()) {
        if (fromUser) return compileFirst("The compiled program does not match the \"Line numbers\" setting. Compiling first...");
        uOutputWin::Log("Warning: the compiled program still does not match the \"Line numbers\" setting.", clLogWarning);
    }
    struct Test {
        bool (TRunController::*check)() const;
        const char* reason;
        const char* warning;
    };
    // Tried in this order, and the first that applies ends the search, so the log gives one reason
    // even when several hold.
    static const Test tests[] = {
        {&TRunController::CodeChanged, "The code has changed since the last build. Compiling first...",
         "Warning: the compiled program is still older than its code."},
        {&TRunController::TargetChanged, "The program was built for another target. Compiling first...",
         "Warning: the compiled program is still not the one of the build target."},
        {&TRunController::ResourcesChanged,
         "The images, sprites, maps or music have changed since the last build. Compiling first...",
         "Warning: the resources are still older than the images, sprites, maps or music."},
    };
    for (const Test& t : tests) {
        if (!(this->*t.check)()) continue;
        if (fromUser) return compileFirst(t.reason);
        uOutputWin::Log(t.warning, clLogWarning);
        break;
    }
    if (!chip.isEmpty()) {
        WarnRoomsNotLoaded();
        uOutputWin::Log("[ESP32] Sending the program to " + caption + " (interpreted)...", clBoard);
        QString error;
        if (!Service<IBoardToolsService>().SendProgramToBoard(error) && !error.isEmpty()) uOutputWin::Log(error, clFollowUpFailure);
        return;
    }
    const QString name = host.OutputName().trimmed();
    // The tests above may have used a name derived from the main file, but the start needs the
    // host's output name. A main build sets it in compileSources.
    if (name.isEmpty()) return compileFirst("No output file specified. Compiling main project first...");
    WindowsConfig.Save(ProjectManager->ProjectFolder);
    WindowsConfig.Deploy(ProjectManager->ProjectFolder);
    WarnRoomsNotLoaded();
    RunWithPause(ProjectManager->PathVM, {QDir(buildFolder()).filePath("Flash/" + name)}, {}, false);
}

// Starts a program and follows it until endRun; it does not wait for the end. onEnded is called in
// each case, at once when the run is refused, so a caller can rely on it for cleanup. A captured
// run has no input and is labelled as the scene preview unless captureTag says otherwise.
void TRunController::RunWithPause(const QString& program, const QStringList& args, const QString& workFolder,
                                  bool captured, std::function<void()> onEnded) {
    if (run) {
        uOutputWin::Log("There is already a program running.", clLogWarning);
        if (onEnded) onEnded();
        return;
    }
    setRunState(rsRunning);
    if (!captureFolder.isValid()) {
        uOutputWin::Log("[Run] No private temporary folder for the program's output.", clLogError);
        setRunState(rsIdle);
        if (onEnded) onEnded();
        return;
    }
    run = std::make_unique<TRun>();
    TRun& r = *run;
    r.captured = captured;
    r.headerTag = !captureTag.isEmpty() ? captureTag : captured ? "Scene Editor" : "Run";
    if (onEnded) r.onEnded.push_back(std::move(onEnded));
    r.outPath = captureFolder.filePath("run_with_pause.out");
    r.errPath = captureFolder.filePath("run_with_pause.err");
    QFile::remove(r.outPath);
    QFile::remove(r.errPath);
    r.out.setFileName(r.outPath);
    r.err.setFileName(r.errPath);
    r.out.open(QIODevice::WriteOnly);
    r.err.open(QIODevice::WriteOnly);

    r.process = new QProcess(QCoreApplication::instance());
    r.process->setProgram(program);
    r.process->setArguments(args);
    if (!workFolder.isEmpty()) r.process->setWorkingDirectory(workFolder);
    // The Run button's program reads what is typed into the log; a captured
    // run (the AI tools', the scene preview) finds its input at an end at once.
    if (captured) r.process->setStandardInputFile(QProcess::nullDevice());
    // Must come before start(): the separate group is what lets the later kills by pid reach the
    // processes the program itself has started.
    uProcessTree::StartInOwnGroup(*r.process);
    // Stays valid for the handlers below: the TRun is owned by run until endRun takes it, and
    // endRun disconnects the process before the TRun is freed.
    TRun* self = &r;
    // Output is logged as it arrives (and kept in the out file for the AI
    // tools); the error stream is shown once the program has ended.
    QObject::connect(r.process, &QProcess::readyReadStandardOutput, r.process, [this, self] {
        const QByteArray bytes = self->process->readAllStandardOutput();
        // The raw bytes are written and flushed before they are cut into lines, so a reader of the
        // out file sees the output while the program is still running.
        self->out.write(bytes);
        self->out.flush();
        handleOutputBytes(*self, bytes, false);
    });
    QObject::connect(r.process, &QProcess::readyReadStandardError, r.process, [self] {
        self->err.write(self->process->readAllStandardError());
        self->err.flush();
    });
    QObject::connect(r.process, &QProcess::finished, r.process, [this, self] { endRun(self); });
    QObject::connect(r.process, &QProcess::errorOccurred, r.process, [this, self](QProcess::ProcessError e) {
        // A process that fails to start sends no finished signal, so the run is ended from here.
        // After a crash finished does follow, and ending the run here too would be premature.
        if (e != QProcess::FailedToStart) return;
        uOutputWin::Log("[Run] Could not start " + self->process->program() + ": " + self->process->errorString(),
                        clLogError);
        endRun(self);
    });
    r.process->start();
    r.pid = r.process->processId();
}

// Cuts the byte stream into lines. A chunk may end anywhere: "ab\ncd" handles "ab" and keeps "cd"
// until more bytes come or final is set. Decoding happens per line, so a UTF-8 character split
// between two chunks stays whole.
void TRunController::handleOutputBytes(TRun& r, const QByteArray& bytes, bool final) {
    r.output.pending += bytes;
    qsizetype nl;
    while ((nl = r.output.pending.indexOf('\n')) >= 0) {
        handleOutputLine(r, r.output.pending.left(nl));
        r.output.pending.remove(0, nl + 1);
    }
    if (final) {
        if (!r.output.pending.isEmpty()) handleOutputLine(r, r.output.pending);
        r.output.pending.clear();
        // The program ended before the preamble did, so the lines held back are probably all it
        // had to say and are shown after all. inPreamble is cleared first, or handleOutputLine
        // would hold them again. Empty lines among them are dropped.
        if (r.output.inPreamble && !r.output.held.isEmpty()) {
            const QByteArray held = r.output.held;
            r.output.held.clear();
            r.output.inPreamble = false;
            for (const QByteArray& line : held.split('\n')) {
                if (!line.isEmpty()) handleOutputLine(r, line);
            }
        }
    }
    for (const QString& line : r.collected) uOutputWin::Log(line, clLogInfo);
    r.collected.clear();
}

void TRunController::handleOutputLine(TRun& r, QByteArray line) {
    if (line.endsWith('\r')) line.chop(1);
    if (r.output.inPreamble) {
        // The VM's start-up lines are held back until its checksum line.
        if (line == "Checksum verified successfully") {
            r.output.inPreamble = false;
            r.output.held.clear();
            return;
        }
        // A line starting with "Warning: " also ends the preamble, but unlike the checksum line it
        // is shown itself. What was held before either of them is discarded.
        if (!line.startsWith("Warning: ")) {
            r.output.held += line + '\n';
            return;
        }
        r.output.inPreamble = false;
        r.output.held.clear();
    }
    ++r.output.count;
    if (r.output.count == 1) uOutputWin::Log("[" + r.headerTag + "] The program printed:", clProgramHeader);
    if (r.output.count <= kMaxShownLines) {
        r.collected << "  " + utf8Line(line);
    } else if (r.output.count == kMaxShownLines + 1) {
        // The collected lines are logged first, because otherwise the notice would appear above
        // lines that were printed before it.
        for (const QString& l : r.collected) uOutputWin::Log(l, clLogInfo);
        r.collected.clear();
        uOutputWin::Log(QString("  ... more than %1 lines; all of them are in %2").arg(kMaxShownLines).arg(r.outPath),
                        clProgramHeader);
    }
}

// Reads the file from disk, so endRun must have closed it first. A file that holds nothing but
// white space produces no heading.
void TRunController::showProgramErrors(const QString& errFile, bool captured) {
    QFile f(errFile);
    if (!f.open(QIODevice::ReadOnly)) return;
    const QByteArray text = f.readAll();
    if (text.trimmed().isEmpty()) return;
    (void)captured;
    uOutputWin::Log("[Run] The program wrote these errors:", clFollowUpFailure);
    for (const QByteArray& line : text.split('\n')) {
        if (!line.trimmed().isEmpty()) uOutputWin::Log("  " + utf8Line(line.endsWith('\r') ? line.chopped(1) : line),
                                                      clFollowUpFailure);
    }
}

// Ends a run once: the signal for a failed start and the one for a finished process both lead
// here, and a call for a run that is no longer the current one is ignored.
void TRunController::endRun(TRun* r) {
    if (!run || run.get() != r) return;
    // Taken out of run before anything else, so IsProgramRunning is already false and an end
    // callback may start the next program.
    std::unique_ptr<TRun> ended = std::move(run);
    QProcess* process = ended->process;
    // Output may remain that no signal has announced. It goes into the file like the rest, and
    // final makes a last line without a line break appear too.
    const QByteArray rest = process->readAllStandardOutput();
    ended->out.write(rest);
    ended->err.write(process->readAllStandardError());
    ended->out.close();
    ended->err.close();
    handleOutputBytes(*ended, rest, true);
    if (!ended->stopped) showProgramErrors(ended->errPath, ended->captured);
    // Both files stay until the next run: the AI tools report them after the end.
    process->disconnect();
    process->deleteLater();
    // Whatever the program left behind in its group goes with it.
    uProcessTree::KillProcessTree(pid_t(ended->pid), StopGraceMs);
    // Changed only from rsRunning, so that another state set meanwhile, such as the idle state
    // from Stop, is left alone. The callbacks follow last and find the run finished and the state
    // settled.
    if (runState == rsRunning) setRunState(rsIdle);
    for (auto& done : ended->onEnded) done();
}

bool TRunController::IsProgramRunning() const {
    return run && run->process && run->process->state() != QProcess::NotRunning;
}

// True means QProcess has taken all the bytes, not that the program has read them. Refused during
// a debug session and for a captured run, whose input is the null device.
bool TRunController::WriteProgramInput(const QByteArray& bytes) {
    if (services.DebugActive()) return false;
    if (!run || run->captured || !IsProgramRunning()) return false;
    return run->process->write(bytes) == bytes.size();
}

std::int64_t TRunController::GetProgramProcessId() const { return run ? run->pid : 0; }

// The two names are the same for each run and are given whether or not the files exist; the next
// run replaces their contents.
void TRunController::GetRunCaptureFiles(QString& outPath, QString& errPath) const {
    outPath = captureFolder.filePath("run_with_pause.out");
    errPath = captureFolder.filePath("run_with_pause.err");
}

// Marks the run as stopped and asks for its end, no more: the process's finished signal then leads
// to endRun, which resets the state and calls the end callbacks.
void TRunController::StopProgram() {
    if (!run) return;
    run->stopped = true;
    services.McpResumeProgram();
    uProcessTree::KillProcessTree(pid_t(run->pid), StopGraceMs);
    uOutputWin::Log(logTag() + " Program stopped.", clLogError);
}

// Stops whatever is active: debug session, compiler, build step and program. Compiler and step are
// merely asked, and they finish through onCompileComplete and onBuildStepDone, which set the state
// then.
void TRunController::Stop() {
    // Noted before anything is stopped, as the parts below change the very values it is made of.
    const bool wasRunning = services.DebugActive() || run || compilerThread || stepRunning;
    if (services.DebugActive()) {
        services.StopDebugSession();
        uOutputWin::Log("[KIVO debug session stopped]", clLogError);
    }
    // A compiler that hangs must not keep the IDE building for ever.
    if (compilerThread) CancelBuild();
    if (stepRunning && !stepCancelled) {
        // Set before Cancel is called, because the step may answer from inside that call and
        // onBuildStepDone must already see the cancellation. A step without a Cancel function runs
        // to its end, and its answer is then treated as cancelled. The test above keeps a second
        // Stop from cancelling twice.
        stepCancelled = true;
        const TBuildStep& step = buildSteps[buildStepIndex - 1];
        if (step.Cancel) step.Cancel();
    }
    if (run) {
        run->stopped = true;
        services.McpResumeProgram();
        uProcessTree::KillProcessTree(pid_t(run->pid), StopGraceMs);
        uOutputWin::Log("", clLogInfo);
        uOutputWin::Log("[KIVO program stopped]", clLogError);
    }
    // A compile or resource build that is ending sets the state when it has.
    if (!compilerThread && !stepRunning) setRunState(rsIdle);
    host.ClearDebugLines();
    if (!wasRunning) uOutputWin::Log("The program is already stopped.", clLogInfo);
}

// Runs the compiled program as it is, with no staleness test and no build; a project must be
// loaded. The end is reported through onEnded.
void TRunController::RunProgramCaptured(std::function<void()> onEnded) {
    host.ShowOutputWindow();
    const QString tag = logTag();
    WindowsConfig.Save(ProjectManager->ProjectFolder);
    WindowsConfig.Deploy(ProjectManager->ProjectFolder);
    WarnRoomsNotLoaded();
    uOutputWin::Log(tag + " Running the program...", clDebugNews);
    // handleOutputLine puts its own brackets around the tag, so the outer ones are removed:
    // "[Tag]" has 5 characters and mid(1, 3) gives "Tag". RunWithPause copies the tag into the
    // run, which is why it can be cleared right after the call.
    captureTag = tag.size() >= 2 ? tag.mid(1, tag.size() - 2) : tag;
    RunWithPause(ProjectManager->PathVM, {GetProgramPath()}, {}, true, std::move(onEnded));
    captureTag.clear();
}

void TRunController::announceSend(const QString& caption) {
    host.ShowOutputWindow();
    WarnRoomsNotLoaded();
    uOutputWin::Log(logTag() + " Sending the program to " + caption + " (interpreted)...", clBoard);
}

void TRunController::announceFlash(const QString& caption) {
    host.ShowOutputWindow();
    uOutputWin::Log(logTag() + " Writing the KIVO VM firmware to " + caption + "...", clBoard);
}

// The port serves the announcement in the log; the board service is called without it. The error
// text is cleared first, so that text left from an earlier call is not taken for this one's.
bool TRunController::SendProgramToBoard(const QString& port, QString& errorText) {
    announceSend(port);
    errorText.clear();
    return Service<IBoardToolsService>().SendProgramToBoard(errorText);
}

bool TRunController::FlashVmFirmware(const QString& port, QString& errorText) {
    announceFlash(port);
    errorText.clear();
    return Service<IBoardToolsService>().FlashVmFirmware(errorText);
}

// The counterpart of SendProgramToBoard that reports through done instead of a result; the
// announcement is logged before the transfer starts.
void TRunController::StartSendProgramToBoard(const QString& caption, IBoardToolsService::TBoardDone done) {
    announceSend(caption);
    Service<IBoardToolsService>().StartSendProgram(std::move(done));
}

void TRunController::StartFlashVmFirmware(const QString& caption, IBoardToolsService::TBoardDone done) {
    announceFlash(caption);
    Service<IBoardToolsService>().StartFlashFirmware(std::move(done));
}

// The message appears only if a session was active and did stop; the state and the line marks are
// reset in any case.
void TRunController::StopDebugSession() {
    if (services.DebugActive() && services.StopDebugSession()) {
        uOutputWin::Log(logTag() + " Debug session stopped.", clLogError);
    }
    setRunState(rsIdle);
    host.ClearDebugLines();
}

// ---- debug -------------------------------------------------------------------

void TRunController::Debug() {
    if (!IsProjectLoaded()) {
        uDialogs::ShowMessage("No project loaded",
                              "There is no project loaded. Open or create a project before debugging.",
                              TMsgDlgType::mtWarning);
        return;
    }
    if (host.MainCodeFilePath().isEmpty() && host.ActiveTabPath().isEmpty()) {
        uOutputWin::Log("[Error: No source file selected]", clLogError);
        return;
    }
    if (IsBusy()) {
        uOutputWin::Log("[COMPILE] A build or a program is already running; nothing was started.", clLogWarning);
        return;
    }
    uOutputWin::Log("[Building before debug...]", clDebugNews);
    startCompile({}, TPendingAction::Debug);
}

void TRunController::step(bool (TRunServices::*command)(), const char* done, const char* failed) {
    if (!services.DebugActive()) return;
    // Cleared before the command is sent: the stop event that follows marks the new line, and
    // clearing afterwards could wipe out that mark.
    host.ClearDebugLines();
    if ((services.*command)()) {
        uOutputWin::Log(done, clLogSuccess);
    } else {
        uOutputWin::Log(failed, clFollowUpFailure);
    }
}

void TRunController::StepOver() { step(&TRunServices::DebugStepOver, "[Step Over done]", "[Step Over failed]"); }

void TRunController::StepInto() {
    step(&TRunServices::DebugStepInto, "[Step Into complete]", "[Error during Step Into]");
}

void TRunController::Continue() {
    if (!services.DebugActive()) {
        uOutputWin::Log("[No active debug session]", clLogWarning);
        return;
    }
    // The line mark goes only when the program really resumes; if that fails it is still paused
    // there and the mark stays.
    if (services.DebugContinue()) {
        host.ClearDebugLines();
        uOutputWin::Log("[Resuming execution...]", clLogSuccess);
    } else {
        uOutputWin::Log("[Error while resuming execution]", clFollowUpFailure);
    }
}

// Receives the debug session's events. The AI tools get each one first, unfiltered. A payload that
// is a JSON object with an "error" key goes to the watch window whatever its kind, and the switch
// is then not reached.
void TRunController::OnDebugEvent(std::int32_t kind, const QByteArray& payload) {
    services.McpOnDebugEvent(kind, payload);
    try {
        const auto body = JsonReader::Parse<nlohmann::json>(payload, JsonReader::Message);
        if (body.is_object() && body.contains("error")) {
            services.WatchHandleError(payload);
            return;
        }
    } catch (const std::exception&) {
        // A payload that is no JSON carries no error for the watch window.
    }
    switch (DebuggerEvent(kind)) {
    case EVENT_STOPPED:
    case EVENT_BREAKPOINT_HIT:
    case EVENT_STEP_DONE: {
        const QString file = services.DebugCurrentFile();
        const std::int32_t line = services.DebugCurrentLine();
        // The line is shown only for a file that belongs to the project, while the log message
        // below needs no more than a valid line.
        if (!file.isEmpty() && line > 0 && ProjectManager) {
            if (TProjectNode* node = ProjectManager->FindNodeByRelativePath(file)) host.ShowDebugLine(node, line);
        }
        if (line > 0) {
            uOutputWin::Log(QString("[Paused at line %1 of %2. The game waits: Step or Continue it from the Build tab.]")
                                .arg(line)
                                .arg(fileNameOf(file)),
                            clDebugNews);
        }
        if (services.McpIdeMayTakeFocus()) host.BringToFront();
        // Watched values can have changed since the last pause, so they are asked for again at
        // each stop.
        services.RefreshWatches();
        break;
    }
    case EVENT_SESSION_END:
        setRunState(rsIdle);
        host.ClearDebugLines();
        uOutputWin::Log("[Debug session ended]", clDebugNews);
        services.RefreshWatches();
        break;
    case EVENT_READY:
        uOutputWin::Log("[Debugger ready. Sending continue command...]", clSuccessBright);
        break;
    case EVENT_VARIABLE:
        services.WatchHandleResult(payload);
        break;
    case EVENT_PAGE:
        services.WatchHandlePage(payload);
        break;
    case EVENT_EXCEPTION:  // the AI tools keep it; the window shows nothing of it
        break;
    }
}

// ---- the rooms hint ----------------------------------------------------------

void TRunController::WarnRoomsNotLoaded() {
    if (!IsProjectLoaded()) return;
    QString main = ProjectManager->MainFileName;
    if (!QFileInfo::exists(main)) main = ProjectManager->ResolveProjectPath(main);
    if (main.isEmpty() || !QFileInfo(main).isFile()) return;
    const QStringList scenes = Service<ISceneEditorService>().ListSceneNames();
    if (scenes.isEmpty()) return;
    QStringList visited;
    if (SourceLoadsScene(main, scenes, visited)) return;
    QStringList shown;
    for (const QString& name : scenes) {
        // The names are joined with commas, so one that contains a space, a comma or a quote is
        // quoted to keep the list readable: Cave, "Big Hall".
        const bool quote = name.contains(' ') || name.contains(',') || name.contains('"');
        shown << (quote ? '"' + name + '"' : name);
    }
    uOutputWin::Log(QString("[Run] Run runs %1, and it loads no room of the Scene Editor (%2). To try a room, press "
                            "Play in the Scene Editor; to make it part of the game, import its .gen.kvo and call its "
                            "Load: the header of each .gen.kvo shows how.")
                        .arg(fileNameOf(main), shown.join(", ")),
                    clLogWarning);
}

// Searches a source file, then its imports depth first, for a scene being loaded. This is a text
// search without regard to case, not a parse. True on the first hit; a file that is missing or
// cannot be read gives false.
bool TRunController::SourceLoadsScene(const QString& file, const QStringList& scenes, QStringList& visited) {
    if (file.isEmpty() || !QFileInfo(file).isFile()) return false;
    // Absolute and in lower case, so the same file reached by different relative paths is
    // recognised. Without this record two files that import each other would recurse without end.
    const QString key = QFileInfo(file).absoluteFilePath().toLower();
    if (visited.contains(key)) return false;
    visited << key;
    QFile f(file);
    if (!f.open(QIODevice::ReadOnly)) return false;
    QString text = QString::fromUtf8(f.readAll());
    QString lower = text.toLower();
    if (lower.contains("sceneload(")) return true;
    for (const QString& scene : scenes) {
        if (lower.contains(("import \"" + Service<ISceneEditorService>().SceneIdent(scene) + ".gen.kvo\"").toLower())) return true;
    }
    const QString marker = "import \"";
    // Positions are found in the lower-case copy, but the name is taken from the original text,
    // since file names may depend on case; both are therefore cut together. For import "Utils.kvo"
    // the 8 characters of the marker are removed, the closing quote is at 9, and the name is
    // Utils.kvo.
    for (qsizetype at; (at = lower.indexOf(marker)) >= 0;) {
        text.remove(0, at + marker.size());
        lower.remove(0, at + marker.size());
        const qsizetype end = text.indexOf('"');
        if (end < 0) break;
        const QString name = text.left(end);
        QString next = QDir(QFileInfo(file).path()).filePath(name);
        // An import is looked for beside the importing file first, then in the project's Code
        // folder. If it is in neither, the recursive call returns false and the search goes on
        // with the next import.
        if (!QFileInfo::exists(next)) next = QDir(ProjectManager->ProjectFolder).filePath("Code/" + name);
        if (SourceLoadsScene(next, scenes, visited)) return true;
    }
    return false;
}

// Compiles the main program first; the native build follows from onCompileComplete and only if
// that succeeds.
void TRunController::CompileProjectForNative() {
    startCompile({}, TPendingAction::NativeBuild);
}
