// The main window: it creates the IDE's singletons, hosts the docking site and
// the ribbon, and fixes the order of shutting down. RunKivoIDE is the start-up
// of the program: the Slate style, the splash, the main window, the loop.
#pragma once

#include "shell/uRibbonModel.h"

#include <QMainWindow>
#include <QMap>
#include <QPointer>
#include <memory>

class QCheckBox;
class QDockWidget;
class QMenu;
class QProcess;
class QTabWidget;
class QToolButton;
class QTreeWidget;
class TDataModule1;

class TMainIDEForm : public QMainWindow {
    Q_OBJECT
public:
    // Runs FormCreate. programFolder empty: the executable's folder.
    explicit TMainIDEForm(const QString& programFolder = QString());
    ~TMainIDEForm() override;

    static QString GetIdeApplicationName() { return "KivoIDE"; }
    void CreateIdeFolders();
    // The docking layout's factory: the window of that name, or null.
    QWidget* CreateDockedForm(const QString& name);

    void SetRunState(int state);
    bool IsBusy() const { return RunState != rsIdle; }
    bool IsProjectLoaded() const;
    void UpdateTargetButton();
    void UpdateBuildRunButton();
    void SetBuildTarget(const QString& id);
    void TargetPopupMenuPopup();
    void TargetMenuItemClick(int tag);
    // A project to open at first show in place of the wizard.
    QString StartProject;
    // Set when the first show ended the program (wizard cancelled).
    bool Terminated = false;

    int RunState = rsIdle;
    QStringList TargetIds;
    bool TargetIsBoard = false;
    bool NativeToolFound = false;
    bool DebugAfterBuild = false;
    bool RunAfterBuild = false;
    QPointer<QProcess> ProgramProcess;

    QToolButton* Button(const QString& name) const { return buttons.value(name); }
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

private:
    void FormShow();
    void buildRibbon();
    QDockWidget* dock(QWidget* content, const QString& title, Qt::DockWidgetArea area);
    void showDocked(QDockWidget* dock);
    void createExplorer();
    void fillExplorer();
    void projectCommand(const QString& name);
    void afterProjectChange();
    void KillProcessTree();
    void applyRunButtons();

    QString programFolder;
    TDataModule1* dataModule = nullptr;
    QMap<QString, QToolButton*> buttons;
    TRunButtons runButtons{};
    bool shownOnce = false;
    bool ownsProjectManager = false;
};

extern TMainIDEForm* MainIDEForm;

// The splash's wait, 2000 ms unless KIVO_SPLASH_MS says otherwise (benchmarks
// and tests).
int SplashMilliseconds();
// The program: returns the exit code when the main window has closed.
int RunKivoIDE(int argc, char** argv);
