// Compile, Run, Stop and Debug of the open project, and the operations the
// AI tools build and run with, without a window: the main window owns one
// TRunController, forwards its ribbon buttons to it and implements
// IRunHost (its run states, the explorer's "Output:" field, the output
// window). What later subsystems do around a build (resources, generated
// code, the debug session, the board, the AI link) is reached through
// TRunServices, whose defaults stand in until they exist.
//
// Nothing here blocks: the compiler and the program run as processes on the
// event loop, and each end is reported through the log and the run state.
#pragma once

#include "shell/uIdeSubsystem.h"
#include "shell/uAiLinkService.h"
#include "shell/uAssetEditorServices.h"  // the board tools' done callback
#include "shell/uIdeSubsystem.h"
#include "shell/uRibbonModel.h"  // the run states
#include "shell/uWindowsVMConfigManager.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

class QProcess;
class TCompilerComm;
class TProjectNode;


// What the controller asks of the main window. The code editor's calls
// answer from Service<ICodeEditorService>() unless a host says otherwise.
class IRunHost {
public:
    virtual ~IRunHost() = default;
    // Sets the ribbon's buttons for the state (the controller keeps the state).
    virtual void SetRunState(std::int32_t state) { (void)state; }
    virtual void ShowOutputWindow() {}
    // The explorer's "Output:" field.
    virtual QString OutputName() const { return outputName; }
    virtual void SetOutputName(const QString& name) { outputName = name; }
    // Full path of the main file selected in the explorer; empty for none.
    virtual QString MainCodeFilePath() const;
    // The file of the code editor's active tab; empty when it has none.
    virtual QString ActiveTabPath() const;
    virtual void RefreshCodeAnalysis();
    virtual void ClearDebugLines();
    // Shows the node's code tab with the debugger's stop line at line.
    virtual void ShowDebugLine(TProjectNode* node, std::int32_t line);
    // Restores the main window and brings it to the front.
    virtual void BringToFront() {}
    // The build target: false when a board profile is gone. The default
    // knows the Windows VM only.
    virtual bool ResolveBuildTarget(QString& chip, QString& port, QString& flashSize, QString& caption);
    // Windows (empty id) or a board's profile id becomes the build target and
    // the board the active one; the project is saved.
    virtual void SetBuildTarget(const QString& id);
    virtual void UpdateTargetButton() {}
    // Saves the modified documents of every editor; the saved code files' names.
    virtual QString SaveAllDocuments();
    virtual void CloseProjectNoPrompt() {}

private:
    QString outputName;
};

// One syntax error that the code editor marks.
struct TEditorError {
    QString File;
    std::int32_t Line = 0, Column = 0;
    QString Message;
};

// What a build and a run call of later subsystems. The debug session's calls
// go to Service<IDebugSessionService>(); the build steps a subsystem brings
// are registered (TBuildStep) and run by the controller before the compiler
// (the generated sources of the actors and of the board among them, ordered
// after the resource steps); the other defaults are the stand-ins until their
// subsystem exists.
class TRunServices {
public:
    virtual ~TRunServices() = default;
    virtual QList<TEditorError> EditorSyntaxErrors() { return {}; }
    // The AI link's build records and the tag of the current client.
    virtual void McpOnBuildStarted() { Service<IAiLinkService>().OnBuildStarted(); }
    virtual void McpOnBuildMessage(const QString& type, const QString& file, std::int32_t line, std::int32_t column,
                                   const QString& text) {
        Service<IAiLinkService>().OnBuildMessage(type, file, line, column, text);
    }
    virtual void McpOnBuildFinished(bool success, std::int32_t errors, std::int32_t warnings) {
        Service<IAiLinkService>().OnBuildFinished(success, errors, warnings);
    }
    virtual void McpOnBuildAborted(const QString& text) { Service<IAiLinkService>().OnBuildAborted(text); }
    virtual QString McpClientLogTag() { return Service<IAiLinkService>().ClientLogTag(); }
    // The debug session.
    virtual bool DebugActive();
    virtual bool StartDebugSession(const QString& vmPath, const QString& programPath);
    virtual bool StopDebugSession();
    virtual bool DebugContinue();
    virtual bool DebugStepOver();
    virtual bool DebugStepInto();
    // Where the session stopped last: a project-relative path and a line (0: none).
    virtual QString DebugCurrentFile();
    virtual std::int32_t DebugCurrentLine();
    virtual void McpOnDebugEvent(std::int32_t kind, const QByteArray& payload) {
        Service<IAiLinkService>().OnDebugEvent(kind, payload);
    }
    // False while a debug session that the AI tools started runs.
    virtual bool McpIdeMayTakeFocus() { return Service<IAiLinkService>().IdeMayTakeFocus(); }
    // A program the AI paused runs again before it is killed.
    virtual void McpResumeProgram() { Service<IAiLinkService>().ResumeProgram(); }
    // The watch window, when it exists: answers of the debugger for it.
    virtual void WatchHandleError(const QByteArray& payload);
    virtual void WatchHandleResult(const QByteArray& payload);
    virtual void WatchHandlePage(const QByteArray& payload);
    virtual void RefreshWatches();
    // The native build after a successful compile.
    virtual void RunNativeBuild() {}
};

// What a compile does once it has succeeded (or says why it could not).
enum class TPendingAction { None, Run, Debug, NativeBuild, Preview };

class TRunController {
public:
    // Neither is owned; both must outlive the controller. Without services
    // the stand-ins are used.
    explicit TRunController(IRunHost& host, TRunServices* services = nullptr);
    virtual ~TRunController();
    TRunController(const TRunController&) = delete;
    TRunController& operator=(const TRunController&) = delete;

    TWindowsVMConfigManager WindowsConfig;

    std::int32_t RunState() const { return runState; }
    // The state of work the controller does not run itself (the native
    // build), so that its busy state and the host's stay one.
    void SetRunState(std::int32_t state) { setRunState(state); }
    bool IsBusy() const { return runState != rsIdle; }
    // The resource build or a registered build step runs (inside a compile).
    bool ResourceBuilding() const { return stepRunning; }
    TPendingAction PendingAction() const { return pending; }
    bool IsProjectLoaded() const;

    // The ribbon's commands. Run with fromUser false is the run after a
    // compile: it never compiles again and only warns.
    void CompileProject(const QString& source = {}, bool forPreview = false);
    // The main compile of "Build Native": on success services.RunNativeBuild runs.
    void CompileProjectForNative();
    void Run(bool fromUser = true);
    // Ends the debug session, the program's whole process group, and a
    // running compile or build step (the resource build stops at its next item).
    void Stop();
    void Debug();
    void StepOver();
    void StepInto();
    void Continue();
    // The debug session's events (a DebuggerEvent kind, JSON payload).
    void OnDebugEvent(std::int32_t kind, const QByteArray& payload);
    // Makes OnDebugEvent the debug session's event handler (the constructor
    // does; again after a provider came).
    void AttachDebugSession();

    // Build stamps and staleness.
    QString GetProgramPath() const;
    QString CurrentTargetKey() const;
    void WriteAssetsStamp();
    void WriteTargetStamp(const QString& key);
    bool LineNumbersChanged() const;
    bool CodeChanged() const;
    bool ResourcesChanged() const;
    bool TargetChanged() const;
    bool IsRebuildNeeded() const;
    // The hint that Run runs a main file that loads no room of the scene editor.
    void WarnRoomsNotLoaded();
    // True when the file, or a file it imports, loads a scene.
    bool SourceLoadsScene(const QString& file, const QStringList& scenes, QStringList& visited);

    // Operations for the AI tools.
    QString SaveAllDocuments() { return host.SaveAllDocuments(); }
    bool ResolveBuildTarget(QString& chip, QString& port, QString& flashSize, QString& caption) {
        return host.ResolveBuildTarget(chip, port, flashSize, caption);
    }
    void SetBuildTarget(const QString& id) { host.SetBuildTarget(id); }
    void UpdateTargetButton() { host.UpdateTargetButton(); }
    bool CancelBuild();
    bool IsProgramRunning() const;
    // Keys typed into the log, for the program the Run button started; not
    // while a debug session is active. False when nothing took them.
    bool WriteProgramInput(const QByteArray& bytes);
    std::int64_t GetProgramProcessId() const;
    void GetRunCaptureFiles(QString& outPath, QString& errPath) const;
    // Runs the compiled program with its output captured and returns without
    // waiting: onEnded is called once the program has ended (before the return
    // when it could not start). A caller that needs the end goes on from
    // onEnded (the AI tools' run answers then), never in a loop of its own.
    void RunProgramCaptured(std::function<void()> onEnded = {});
    bool SendProgramToBoard(const QString& port, QString& errorText);
    bool FlashVmFirmware(const QString& port, QString& errorText);
    // The same two with the Output window's lines, ending through done (the
    // AI's board tools go on from there, never waiting in a loop).
    void StartSendProgramToBoard(const QString& caption, IBoardToolsService::TBoardDone done);
    void StartFlashVmFirmware(const QString& caption, IBoardToolsService::TBoardDone done);
    void StopDebugSession();
    void CloseProjectNoPrompt() { host.CloseProjectNoPrompt(); }
    void StopProgram();

    // Starts program with args in its own process group, its output and
    // errors captured; captured false is the Run button's form.
    void RunWithPause(const QString& program, const QStringList& args, const QString& workFolder, bool captured,
                      std::function<void()> onEnded = {});

    // How long Stop lets a program end on SIGTERM before SIGKILL.
    int StopGraceMs = 1000;

private:
    struct TProgramOutput {
        qint64 count = 0;
        QByteArray pending;
        bool inPreamble = true;
        QByteArray held;
    };
    struct TRun;

    void setRunState(std::int32_t state);
    void startCompile(const QString& source, TPendingAction action);
    void nextBuildStep();
    void onBuildStepDone(std::uint64_t generation, bool ok, const QString& error);
    void compileSources();
    void abortBuild(const QString& text);
    bool anyNodeNewer(const std::function<bool(const TProjectNode*)>& counts, qint64 age) const;
    void step(bool (TRunServices::*command)(), const char* done, const char* failed);
    void onCompileMessage(const QString& type, const QString& file, std::int32_t line, std::int32_t column,
                          const QString& message);
    void onCompileComplete(bool success, std::int32_t errors, std::int32_t warnings, std::int64_t durationMs,
                           const QString& outputFile);
    void warnEditorErrors();
    void handleOutputBytes(TRun& run, const QByteArray& bytes, bool final);
    void handleOutputLine(TRun& run, QByteArray line);
    void showProgramErrors(const QString& errFile, bool captured);
    void endRun(TRun* run);
    QString buildFolder() const;
    QString logTag();
    void announceSend(const QString& caption);
    void announceFlash(const QString& caption);

    IRunHost& host;
    TRunServices standIns;
    TRunServices& services;
    std::int32_t runState = rsIdle;
    TCompilerComm* compilerThread = nullptr;
    QString outputProgramPath, pendingTargetKey, firstErrorText;
    // The first error of a Play build, for the scene editor.
    QString previewErrorMessage;
    std::int32_t previewErrorLine = 0;
    QString previewErrorFile;
    TPendingAction pending = TPendingAction::None;
    bool resourcesNeeded = false;
    // The registered build steps of the compile in flight.
    std::vector<TBuildStep> buildSteps;
    std::size_t buildStepIndex = 0;
    std::uint64_t buildStepGeneration = 0;
    bool stepRunning = false, stepCancelled = false;
    QString compileSource;
    // Expires with the controller: a step's late answer finds it gone.
    std::shared_ptr<int> alive = std::make_shared<int>(0);
    QString captureTag;
    QTemporaryDir captureFolder;
    std::unique_ptr<TRun> run;  // the program started by Run, while it lives
};
