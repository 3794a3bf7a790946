// What the main window asks of other parts of the IDE: projects and the
// wizard, the debug session, the update check, the AI link and the board
// tools. Each call has a default here (the real service where it exists, else
// a stand-in that does the least that keeps the window usable); later parts
// and tests override them and install theirs with SetMainServices.
#pragma once

#include <QString>
#include <memory>

class QWidget;

class TMainServices {
public:
    virtual ~TMainServices() = default;
    // The project wizard, modal: 1 a project was picked (its folder and name
    // are in the project manager), 6 "Load Project", anything else cancel.
    virtual int ShowProjectWizard(QWidget* parent);
    // Opens a project file (or a project folder); false when it stays closed.
    virtual bool OpenProject(const QString& path);
    // The Open command's file dialog, then OpenProject.
    virtual bool OpenProjectDialog(QWidget* parent);
    virtual void NewProject(QWidget* parent);
    virtual void SaveAll();
    virtual void CloseProject(bool askSave);
    virtual bool ConfirmCloseEditors() { return true; }
    virtual bool DebugSessionActive() { return false; }
    virtual void StopDebugSession() {}
    // The update check: automatic (once per process) or manual; at shut-down
    // the wait for running checks.
    virtual void StartUpdateCheck(bool manual);
    virtual void ShutdownUpdateCheck(int timeoutMs);
    virtual void SetAILink(bool on) { (void)on; }
    virtual void ShutdownAILink() {}
    virtual QString FindNativeTool(const QString& ideFolder);
    virtual void SyncFactoryFiles(const QString& programFolder, const QString& configFolder) {
        (void)programFolder;
        (void)configFolder;
    }
    // A Yes/No question; true for Yes (every answer but No counts as Yes).
    virtual bool Confirm(QWidget* parent, const QString& title, const QString& text);
    // A command that another part of the IDE will bring.
    virtual void NotBuiltYet(const QString& command);
};

TMainServices& MainServices();
void SetMainServices(std::unique_ptr<TMainServices> services);
