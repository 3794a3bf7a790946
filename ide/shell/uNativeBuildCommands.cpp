/*
 * Takes a native build through two stages with a bytecode compile between them. StartNativeBuild
 * refuses early what can't work, notes whether a run should follow, and asks the host to compile;
 * the host calls RunNativeBuild once that succeeded. RunNativeBuild resolves tool and target
 * again, fills the options and starts the build thread, whose lines and result come back through
 * OnNativeBuildLine and OnNativeBuildDone. RunAfterNative carries the user's choice across the
 * stages, and NativeTargetIsBoard, set in the second one, decides the wording and whether the
 * result is launched.
 */
#include "shell/uNativeBuildCommands.h"
#include "shell/uHostNames.h"

#include "shell/IdeServices.h"
#include "shell/uProjectManager.h"

#include <QDir>
#include <QFileInfo>

namespace {
constexpr TColor clFollowUp = 0x3030FF, clSummary = 0xD7914B, clSilver = 0xC0C0C0, clLime = 0x00FF00;

// cleanPath folds doubled separators, so a base with a trailing slash gives the same path as one
// without: "/p/" and "Build" join to "/p//Build" and come out as "/p/Build".
QString joinPath(QString base, const QStringList& parts) {
    for (const QString& part : parts) base += '/' + QDir::fromNativeSeparators(part);
    return QDir::cleanPath(base);
}
}  // namespace

void TNativeBuildCommands::StartNativeBuild(bool runAfter) {
    if (!ProjectManager || ProjectManager->ProjectFolder.isEmpty()) {
        uDialogs::ShowMessage("No project loaded", "There is no project loaded. Open or create a project before building.",
                              TMsgDlgType::mtWarning);
        return;
    }
    // Only whether the tool exists is kept; RunNativeBuild looks up the path itself when it needs
    // it.
    NativeToolFound = !uNativeBuild::FindNativeTool(ProjectManager->IdeFolder).isEmpty();
    if (!NativeToolFound) {
        QString text = "kivoaot could not be found. It was looked for in:\r\n\r\n";
        for (const QString& path : uNativeBuild::NativeToolCandidates(ProjectManager->IdeFolder))
            text += "   " + path + "\r\n";
        uDialogs::ShowMessage("Native compiler not found", text, TMsgDlgType::mtError);
        return;
    }
    QString chip, port, flashSize;
    if (!host.ResolveBuildTarget(chip, port, flashSize, displayName)) {
        uDialogs::ShowMessage("Target not available",
                              "The board this project targets is no longer in device_profiles.json.\r\n\r\n"
                              "Pick another target in Build > Target, or recreate the profile in ESP32 Tools.",
                              TMsgDlgType::mtWarning);
        return;
    }
    // Only flashing needs a port. A PC target has an empty chip and passes, and so does a board
    // build without the run.
    if (runAfter && !chip.isEmpty() && port.isEmpty()) {
        uDialogs::ShowMessage("No serial port",
                              "The board profile \"" + displayName + "\" has no serial port.\r\n\r\n" +
                                  "Open ESP32 Tools, select the COM port and save the profile. " +
                                  "Build Native works without it; flashing does not.",
                              TMsgDlgType::mtWarning);
        return;
    }
    host.ShowOutputWindow();
    RunAfterNative = runAfter;
    uOutputWin::Log("[NATIVE] Rebuilding bytecode before building for " + (chip.isEmpty() ? uHostNames::HostTarget() : displayName) + "...",
                    clLogInfo);
    // Both flags have to be set before StartCompile: RunNativeBuild reads RunAfterNative and
    // clears NativeAfterBuild, and a later assignment could undo that.
    NativeAfterBuild = true;
    host.StartCompile();
}

void TNativeBuildCommands::RunNativeBuild() {
    // Cleared first, so that each early exit below leaves it false as well.
    NativeAfterBuild = false;
    // Every refusal goes through here, so the run state returns to 0 together with the logged
    // reason.
    const auto stop = [this](const QString& why) {
        host.SetRunState(0);
        uOutputWin::Log(why, clFollowUp);
    };
    // The compile ran since StartNativeBuild made its checks, so tool and target are looked up
    // afresh instead of being carried over.
    const QString tool = ProjectManager ? uNativeBuild::FindNativeTool(ProjectManager->IdeFolder) : QString();
    if (tool.isEmpty()) return stop("[NATIVE] kivoaot not found.");
    QString chip, port, flashSize;
    if (!host.ResolveBuildTarget(chip, port, flashSize, displayName))
        return stop("[NATIVE] The build target is no longer available.");
    NativeTargetIsBoard = !chip.isEmpty();
    TNativeBuildOptions options;
    options.ToolPath = tool;
    options.Target = chip;
    options.Port = port;
    options.FlashSize = flashSize;
    // A PC build never flashes; its follow-up is the launch in OnNativeBuildDone.
    options.Flash = RunAfterNative && NativeTargetIsBoard;
    options.UsbCdc = false;
    options.NoLineInfo = !ProjectManager->LineNumbers;
    options.Input = joinPath(ProjectManager->ProjectFolder, {"Build", "Flash", host.OutputFileName()});
    if (!QFileInfo(options.Input).isFile()) return stop("[NATIVE] Bytecode not found: " + options.Input);
    // Each chip has a folder of its own, so builds for different chips don't overwrite each other:
    // chip "abc" goes to Build/Native/abc, the PC build straight to Build/Native.
    options.OutputFolder = joinPath(ProjectManager->ProjectFolder, NativeTargetIsBoard ? QStringList{"Build", "Native", chip}
                                                                                      : QStringList{"Build", "Native"});
    QDir().mkpath(options.OutputFolder);
    if (NativeTargetIsBoard) {
        if (!host.HasBoardTools())
            return stop("[NATIVE] Board builds are not available until the board tools are installed.");
        if (!host.GenerateBootConfig())
            return stop("[NATIVE] boot.cfg could not be generated from the active board profile.");
    }
    uOutputWin::Log("", clLogInfo);
    uOutputWin::Log(NativeTargetIsBoard ? "[NATIVE] === BUILDING NATIVE FIRMWARE FOR " + displayName.toUpper() + " ==="
                                        : QString("[NATIVE] === GENERATING NATIVE EXECUTABLE ==="),
                    clLogInfo);
    uOutputWin::Log("[NATIVE] Input:  " + options.Input, clLogInfo);
    uOutputWin::Log("[NATIVE] Output: " + options.OutputFolder, clLogInfo);
    if (options.NoLineInfo)
        uOutputWin::Log("[NATIVE] Line numbers: off. Runtime errors will not show the line.", clLogWarning);
    if (NativeTargetIsBoard) {
        uOutputWin::Log("[NATIVE] Target: " + chip + (flashSize.isEmpty() ? QString() : " / " + flashSize), clLogInfo);
        if (options.Flash)
            uOutputWin::Log("[NATIVE] The board on " + port + " will be flashed when it finishes.", clLogInfo);
        uOutputWin::Log("[NATIVE] This takes minutes: the whole firmware is built from source.", clSilver);
    } else {
        uOutputWin::Log("[NATIVE] This takes a while: the whole VM runtime is linked in.", clSilver);
    }
    uOutputWin::Log("", clLogInfo);
    // Set only after the last check that can refuse; OnNativeBuildDone sets it back to 0.
    host.SetRunState(2);
    nativeStart.start();
    // Assigning destroys the thread object of the previous run. The callbacks are set before Start
    // so that no early line is lost, and they capture this, so the object has to stay alive while
    // the thread can still report.
    thread = std::make_unique<TNativeBuildThread>(options);
    thread->OnLine = [this](const QString& line, int kind) { OnNativeBuildLine(line, kind); };
    thread->OnFinished = [this](bool ok, const QString& file, const QString& error) { OnNativeBuildDone(ok, file, error); };
    thread->Start();
}

void TNativeBuildCommands::Cancel() {
    // Keeps OnNativeBuildDone from launching the program even if the tool still ends well. It
    // doesn't alter the Flash option, which the running thread received at its start.
    RunAfterNative = false;
    if (Running()) thread->Cancel();
}

void TNativeBuildCommands::OnNativeBuildLine(const QString& text, int kind) {
    uOutputWin::Log("[NATIVE] " + text, kind == nlkSummary ? clSummary : kind == nlkError ? clFollowUp : clSilver);
}

void TNativeBuildCommands::OnNativeBuildDone(bool success, const QString& outputFile, const QString& errorText) {
    // Whole seconds, rounded down: 61900 ms is shown as 61.
    const qint64 seconds = nativeStart.isValid() ? nativeStart.elapsed() / 1000 : 0;
    uOutputWin::Log("", clLogInfo);
    if (success) {
        // The number is filled in first and the file name last, so a percent sign in the name
        // isn't taken for a placeholder.
        uOutputWin::Log(QString(NativeTargetIsBoard ? "[NATIVE] Firmware built in %1 s: %2"
                                                    : "[NATIVE] Executable generated in %1 s: %2")
                            .arg(seconds)
                            .arg(outputFile),
                        clLime);
    } else {
        uOutputWin::Log(NativeTargetIsBoard ? "[NATIVE] The native firmware could not be built."
                                            : "[NATIVE] The native executable could not be generated.",
                        clFollowUp);
        if (!errorText.trimmed().isEmpty()) uOutputWin::Log("[NATIVE] " + errorText.trimmed(), clFollowUp);
    }
    // Comes before the launch, so that it can't overwrite a state set by the program that starts.
    host.SetRunState(0);
    // Boards are left out because the tool itself flashes them. The file is checked on disk as
    // well, since success alone doesn't prove that there is something to launch.
    if (success && RunAfterNative && !NativeTargetIsBoard && !outputFile.isEmpty() && QFileInfo(outputFile).isFile()) {
        if (host.ProgramRunning()) {
            uOutputWin::Log("There is already a program running.", clLogWarning);
        } else {
            uOutputWin::Log("[NATIVE] Launching " + QFileInfo(outputFile).fileName() + "...", clLogInfo);
            // The quotes keep a path with spaces in one piece; the program starts in its own
            // folder.
            host.RunWithPause("\"" + outputFile + "\"", QFileInfo(outputFile).absolutePath());
        }
    }
}
