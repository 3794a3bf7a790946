// The main window: it creates the IDE's singletons, hosts the docking site and
// the ribbon, and fixes the order of shutting down. It owns the build and run
// commands (one TRunController, one TNativeBuildCommands) and is their host,
// and the settings dialog and the update dialogs.
// RunKivoIDE is the start-up of the program: the Slate style, the splash, the
// main window, the loop.
#pragma once

#include "shell/uNativeBuildCommands.h"
#include "shell/uRibbonModel.h"
#include "shell/uRunController.h"

#include <QMainWindow>
#include <QMap>
#include <QPointer>
#include <memory>

class QCheckBox;
class QDockWidget;
class QIcon;
class QMenu;
class QTabWidget;
class QToolButton;
class QTreeWidget;
class TDataModule1;
class TFormSettings;
class TFormWindowsCfg;
class TMainIDEForm;
class TMainNativeHost;

// What a build and a run ask of the main window: the native build follows its
// compile here, and the debug session is the one of the main services. What
// they ask of later subsystems are those subsystems' services.
class TMainRunServices : public TRunServices {
public:
    explicit TMainRunServices(TMainIDEForm& form) : form(form) {}
    bool DebugActive() override;
    bool StopDebugSession() override;
    void RunNativeBuild() override;

private:
    TMainIDEForm& form;
};

class TMainIDEForm : public QMainWindow, public IRunHost {
    Q_OBJECT
public:
    // Runs FormCreate. programFolder empty: the executable's folder.
    explicit TMainIDEForm(const QString& programFolder = QString());
    ~TMainIDEForm() override;

    static QString GetIdeApplicationName() { return "KivoIDE"; }
    void CreateIdeFolders();
    // The docking layout's factory: the window of that name, or null.
    QWidget* CreateDockedForm(const QString& name);

    // The ribbon's buttons for a run state (the controller and the native
    // build report theirs here).
    void SetRunState(int state) override;
    bool IsBusy() const { return RunState != rsIdle; }
    bool IsProjectLoaded() const;
    void UpdateTargetButton() override;
    void UpdateBuildRunButton();
    void SetBuildTarget(const QString& id) override;
    void TargetPopupMenuPopup();
    void TargetMenuItemClick(int tag);
    // A project to open at first show in place of the wizard.
    QString StartProject;
    // Set when the first show ended the program (wizard cancelled).
    bool Terminated = false;
    // A console signal: closes as a close without questions would (what runs
    // stops, nothing is saved) and leaves every event loop.
    void EndOnSignal();

    int RunState = rsIdle;
    QStringList TargetIds;
    bool TargetIsBoard = false;
    bool NativeToolFound = false;

    // The ribbon's build, run and debug commands.
    void CompileProject();
    void Run();
    void Stop();
    void Debug();
    void StepOver();
    void StepInto();
    void Continue();
    void StartNativeBuild(bool runAfter);
    void RunNativeBuild();
    // The Windows VM settings of the open project, docked; one instance.
    void ShowWindowsConfig();
    void ShowSettings();

    // IRunHost (the native build's host asks the same of the window).
    void ShowOutputWindow() override;
    void BringToFront() override;
    bool ResolveBuildTarget(QString& chip, QString& port, QString& flashSize, QString& caption) override;
    void CloseProjectNoPrompt() override;
    // The explorer's "Output:" field: what a compile writes, what Run starts.
    QString OutputName() const override;
    void SetOutputName(const QString& name) override;
    // Runs an executable of the native build in place of the VM.
    void RunWithPause(const QString& commandLine, const QString& folder);

    TRunController& Controller() const { return *controller; }
    TNativeBuildCommands& NativeCommands() const { return *nativeCommands; }
    TMainRunServices& RunServices() const { return *runServices; }
    TFormSettings* Settings = nullptr;
    QPointer<TFormWindowsCfg> FormWindowsCfg;
    QDockWidget* WindowsCfgDock = nullptr;

    QToolButton* Button(const QString& name) const { return buttons.value(name); }
    // The ribbon button of a command id; null when the ribbon shows none.
    QToolButton* CommandButton(const QString& id) const { return commandButtons.value(id); }
    // Runs the registered command; one that nobody registers says it is not built yet.
    void RunCommand(const QString& id, const QString& caption);
    // A dock a subsystem registered, by its name; null when none.
    QDockWidget* Dock(const QString& name) const;
    QMap<QString, QToolButton*> Buttons() const { return buttons; }
    QCheckBox* SpkChkLineNumbers = nullptr;
    QToolButton* SpkBtnTarget = nullptr;
    QToolButton* SpkBtnBuildRun = nullptr;
    QMenu* TargetPopupMenu = nullptr;
    QTabWidget* MainMenu = nullptr;
    QWidget* PublishPane = nullptr;
    QDockWidget* OutputDock = nullptr;
    QDockWidget* ExplorerDock = nullptr;
    QWidget* ExplorerTree = nullptr;  // the TFormExplorer
    TDataModule1* Icons() const { return dataModule; }

protected:
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void FormShow();
    void buildRibbon();
    QDockWidget* dock(QWidget* content, const QString& title, Qt::DockWidgetArea area, bool scrolling = false);
    void showDocked(QDockWidget* dock);
    void createExplorer();
    void registerShellCommands();
    void createRegisteredDocks();
    QDockWidget* makeRegisteredDock(const TDockEntry& entry);
    QIcon commandIcon(const QString& file) const;
    void afterProjectChange();
    void applyRunButtons();
    void fitWorkArea();

    QString programFolder;
    TDataModule1* dataModule = nullptr;
    QMap<QString, QToolButton*> buttons;         // by component name
    QMap<QString, QToolButton*> commandButtons;  // by command id
    QMap<QString, QPointer<QDockWidget>> registeredDocks;  // by the dock's name
    TRunButtons runButtons{};
    bool shownOnce = false;
    bool ownsProjectManager = false;
    QString windowsCfgFolder;
    std::unique_ptr<TMainRunServices> runServices;
    std::unique_ptr<TRunController> controller;
    std::unique_ptr<TMainNativeHost> nativeHost;
    std::unique_ptr<TNativeBuildCommands> nativeCommands;
    bool nativeBuilding = false;  // the tool runs (a compile before it does not count)
    bool closeAfterBuild = false;  // a close waits for the resource build to unwind
    bool endingOnSignal = false;   // the close asks nothing and waits briefly
    bool closedOnSignal = false;
    void EndOnSignalStep();
    friend class TMainNativeHost;
};

extern TMainIDEForm* MainIDEForm;

// The splash's wait, 2000 ms unless KIVO_SPLASH_MS says otherwise (benchmarks
// and tests).
int SplashMilliseconds();
// The program: returns the exit code when the main window has closed.
int RunKivoIDE(int argc, char** argv);
