// "Build Native" and "Build + Run" / "Build + Flash": the checks, the bytecode
// compile first, then the kivoaot run with its log and result. The main window
// supplies what it owns through INativeBuildHost.
#pragma once

#include "shell/uNativeBuild.h"

#include <QElapsedTimer>
#include <QString>
#include <memory>

class INativeBuildHost {
public:
    virtual ~INativeBuildHost() = default;
    // The project's build target: chip empty for the PC; false when its board profile is gone.
    virtual bool ResolveBuildTarget(QString& chip, QString& port, QString& flashSize, QString& caption) = 0;
    // Starts the Compile button's action; on success it calls RunNativeBuild.
    virtual void StartCompile() = 0;
    virtual void SetRunState(int state) = 0;
    virtual void ShowOutputWindow() = 0;
    // The "Output:" field of the explorer, as it stands.
    virtual QString OutputFileName() = 0;
    // The board tools write boot.cfg of the active profile; until they are
    // installed a board build says so and stops.
    virtual bool HasBoardTools() { return false; }
    virtual bool GenerateBootConfig() { return false; }
    virtual bool ProgramRunning() = 0;
    virtual void RunWithPause(const QString& commandLine, const QString& folder) = 0;
};

class TNativeBuildCommands {
public:
    explicit TNativeBuildCommands(INativeBuildHost& host) : host(host) {}

    void StartNativeBuild(bool runAfter);
    void RunNativeBuild();
    void OnNativeBuildLine(const QString& text, int kind);
    void OnNativeBuildDone(bool success, const QString& outputFile, const QString& errorText);
    // The tool runs (the compile before it does not count).
    bool Running() const { return thread && thread->Running(); }
    // Ends the tool's process group; the run then finishes as failed.
    void Cancel();

    bool RunAfterNative = false;
    bool NativeAfterBuild = false;
    bool NativeTargetIsBoard = false;
    bool NativeToolFound = false;

private:
    INativeBuildHost& host;
    QElapsedTimer nativeStart;
    QString displayName;
    std::unique_ptr<TNativeBuildThread> thread;
};
