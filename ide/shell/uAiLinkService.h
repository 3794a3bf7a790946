// What the shell asks of the AI link (Service<IAiLinkService>() in
// shell/uIdeSubsystem.h): the connection switch, the build and debug hooks of
// the run controller, and the status chip. The stand-in is an IDE without the
// AI link: nothing turns on, no chip, every hook does nothing.
#pragma once

#include <QByteArray>
#include <QString>
#include <cstdint>
#include <functional>

class QWidget;
class TExplorerCommands;
class TRunController;

class IAiLinkService {
public:
    virtual ~IAiLinkService() = default;
    // The main window at creation (with the stored switch) and the settings switch.
    virtual void SetEnabled(bool on) { (void)on; }
    // Once, when the main window is destroyed.
    virtual void Shutdown() {}
    // The controller the build, run and stop tools drive; null when it goes.
    virtual void SetRunController(TRunController* controller) { (void)controller; }
    // The Project window's commands the file tools use; null when it goes.
    virtual void SetExplorer(TExplorerCommands* explorer) { (void)explorer; }
    // The chip at the ribbon's top right corner; onClick opens the settings.
    virtual void InstallChip(QWidget* ribbon, std::function<void()> onClick) { (void)ribbon, (void)onClick; }

    // TRunServices' AI hooks.
    virtual void OnBuildStarted() {}
    virtual void OnBuildMessage(const QString& type, const QString& file, std::int32_t line, std::int32_t column,
                                const QString& text) {
        (void)type, (void)file, (void)line, (void)column, (void)text;
    }
    virtual void OnBuildFinished(bool success, std::int32_t errors, std::int32_t warnings) {
        (void)success, (void)errors, (void)warnings;
    }
    // A build that ended before the compiler gave its answer (a build step
    // failed or was cancelled, nothing to compile), with the line it logged.
    virtual void OnBuildAborted(const QString& text) { (void)text; }
    virtual QString ClientLogTag() { return "[AI]"; }
    virtual void OnDebugEvent(std::int32_t kind, const QByteArray& payload) { (void)kind, (void)payload; }
    virtual bool IdeMayTakeFocus() { return true; }
    // Before the program is killed: a program the AI paused cannot act on SIGTERM.
    virtual void ResumeProgram() {}
};
