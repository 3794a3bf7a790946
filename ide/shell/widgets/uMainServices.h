// What the main window asks of other parts of the IDE: projects and the
// wizard, the debug session, the update check, the AI link and the board
// tools. Each call has a default here (the real service where it exists, else
// a stand-in that does the least that keeps the window usable); later parts
// and tests override them and install theirs with SetMainServices.
#pragma once

#include <QPointer>
#include <QString>
#include <QStringList>
#include <functional>
#include <memory>

class QWidget;
class TFormProjectWizard;

// Installed by a subsystem when it registers, called from start-up before the
// subsystems start; an empty hook does nothing.
using TFactorySyncHook = std::function<void(const QString& programFolder, const QString& configFolder)>;
void SetFactorySyncHook(TFactorySyncHook hook);

// The project's life is uProjectLife (shell/uProjectLife.h); these calls
// add the windows to it (the wizard, the file dialog) and let tests record.
class TMainServices {
public:
    virtual ~TMainServices() = default;
    // The project wizard at the first show, modal: 1 a project was picked
    // (its folder and name are in the project manager), 6 "Load Project",
    // anything else cancel (the IDE then ends).
    virtual int ShowProjectWizard(QWidget* parent);
    // The one wizard, created on first use; null until then.
    TFormProjectWizard* ProjectWizard() const;
    // Opens a project file (or a project folder, through the project file
    // named after it). A file that cannot be read or is no project leaves the
    // open project as it was; a failure while reading leaves none.
    virtual bool OpenProject(const QString& path);
    // The Open command's file dialog, then OpenProject.
    virtual bool OpenProjectDialog(QWidget* parent);
    // The ribbon's New and Close: close (asking), then the wizard.
    virtual void NewProject(QWidget* parent);
    virtual void CloseCommand(QWidget* parent);
    // Every editor's documents, then the project file.
    virtual void SaveAll();
    virtual void CloseProject(bool askSave) { CloseOpenProject(askSave); }
    // false when an editor refused (nothing is closed then).
    bool CloseOpenProject(bool askSave);
    virtual bool ConfirmCloseEditors();
    // Documents changed on disk behind the IDE (paths relative to the
    // project folder): each open one is reloaded, asking unless silent.
    void ReloadChangedFiles(const QStringList& changed, bool silent);
    void NotifySourceControlProject();
    // The debug session (Service<IDebugSessionService>()).
    virtual bool DebugSessionActive();
    virtual void StopDebugSession();
    // The update check: automatic (once per process) or manual; at shut-down
    // the wait for running checks.
    virtual void StartUpdateCheck(bool manual);
    virtual void ShutdownUpdateCheck(int timeoutMs);
    // The AI link's switch and its end, through the link's service.
    virtual void SetAILink(bool on);
    virtual void ShutdownAILink();
    virtual QString FindNativeTool(const QString& ideFolder);
    // The factory files of the program copied into the user's folders, by
    // the hook the board tools install (SetFactorySyncHook); never raises.
    virtual void SyncFactoryFiles(const QString& programFolder, const QString& configFolder);
    // A Yes/No question; true for Yes (every answer but No counts as Yes).
    virtual bool Confirm(QWidget* parent, const QString& title, const QString& text);
    // A command that another part of the IDE will bring.
    virtual void NotBuiltYet(const QString& command);

protected:
    // Shows the wizard modally: on its new-project page, or (the first show)
    // with Cancel ending the IDE.
    virtual int RunWizard(QWidget* parent, bool newPage, bool firstShow);
    // After New or Close: the wizard and what its answer asks for.
    void wizardCommand(QWidget* parent, bool newPage);

private:
    QPointer<TFormProjectWizard> wizard;
};

TMainServices& MainServices();
void SetMainServices(std::unique_ptr<TMainServices> services);
