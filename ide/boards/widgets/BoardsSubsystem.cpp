#include "boards/widgets/BoardsSubsystem.h"

#include "boards/BoardCode.h"
#include "boards/uESP32Board.h"
#include "boards/uESP32ChipInfo.h"
#include "boards/uESP32DeviceStore.h"
#include "boards/uESP32Paths.h"
#include "boards/uSerialMonitor.h"
#include "boards/uSerialPorts.h"
#include "boards/widgets/uESP32Tool.h"
#include "boards/widgets/uFormI2CDriverManager.h"
#include "boards/widgets/uSerialMonitorBar.h"
#include "shell/IdeServices.h"
#include "shell/uAssetEditorServices.h"
#include "shell/uIDETheme.h"
#include "shell/uIdeSubsystem.h"
#include "shell/uProjectManager.h"
#include "shell/uRibbonModel.h"
#include "language/uProjectCodeScan.h"
#include "shell/widgets/uMainServices.h"
#include "shell/widgets/uMainIDEForm.h"
#include "shell/widgets/uOutputWin.h"

#include <QPointer>

namespace {
QPointer<TSerialMonitor> theMonitor;

QWidget* createSerialBar(QWidget* parent) {
    uOutputWin::Log("Available Serial Ports:", uIDETheme::clNone);
    for (const QString& port : uSerialPorts::GetSerialPorts()) uOutputWin::Log(port, uIDETheme::clNone);
    auto* monitor = new TSerialMonitor;
    // The serial button's first open takes the project's board port.
    monitor->BoardPortProvider = [] {
        TResolvedTarget target;
        return ResolveBuildTarget(ProjectManager, target) ? target.Port : QString();
    };
    auto* bar = new TSerialMonitorBar(*monitor, parent);
    // The monitor goes with its controls.
    monitor->setParent(bar);
    theMonitor = monitor;
    return bar;
}
}  // namespace

TSerialMonitor* uBoardsSubsystem::SerialMonitor() { return theMonitor; }

namespace {
QPointer<TFormESP32> theWindow;

// The board tools of the open project: ESP32 Tools is a view of this model,
// and the rest of the IDE runs its board operations through it.
TBoardTools& boardTools() {
    static TBoardTools* tools = [] {
        auto* t = new TBoardTools;
        t->SerialMonitor = [] { return uBoardsSubsystem::SerialMonitor(); };
        t->EnsureLogLinesVisible = [](int lines) {
            if (OutputWin) OutputWin->EnsureLogLinesVisible(lines);
        };
        t->OnTargetChanged = [] {
            if (MainIDEForm) MainIDEForm->UpdateTargetButton();
        };
        return t;
    }();
    return *tools;
}

class TBoardToolsService : public IBoardToolsService {
public:
    bool Available() override { return true; }
    bool IsBusy() override { return uESP32ChipInfo::ESP32Busy(); }
    void SelectProjectApplication() override {
        boardTools().RefreshApplication();
        if (theWindow) theWindow->RefreshFromModel();
    }
    bool GenerateBootConfig(QString& error) override {
        reload();
        if (boardTools().WriteDeployConfig()) return true;
        error = "boot.cfg could not be made from the settings of the board";
        return false;
    }
    bool SendProgramToBoard(QString& error) override {
        if (!canStart(error)) return false;
        reload();
        boardTools().SendProgramToBoard(false, [](bool) {});
        return true;
    }
    bool FlashVmFirmware(QString& error) override {
        if (!canStart(error)) return false;
        reload();
        boardTools().FlashFirmwarePausingMonitor([](bool) {});
        return true;
    }
    void StartSendProgram(TBoardDone done) override {
        reload();
        boardTools().SendProgramUnattended([done](bool ok, const QString& reason) { done(ok, reason); });
    }
    void StartFlashFirmware(TBoardDone done) override {
        reload();
        boardTools().FlashFirmwareUnattended([done](bool ok, const QString& reason) { done(ok, reason); });
    }
    QString UnsavedChangesReason() override { return boardTools().UnsavedChangesReason(); }
    bool AddBoardFromHardwareProfile(const QString& profilePath, const QString& name, const QString& port,
                                     bool firstBoard, QString& profileId, QString& error) override {
        const bool added = boardTools().AddBoardFromHardwareProfile(profilePath, name, port, firstBoard, profileId, error);
        if (added && theWindow) theWindow->RefreshFromModel();
        return added;
    }

private:
    // Settings typed in ESP32 Tools and not saved are not sent: the board
    // would get what the user did not save.
    static bool canStart(QString& error) {
        if (uESP32ChipInfo::ESP32Busy()) {
            error = uESP32ChipInfo::kAnotherOperation;
            return false;
        }
        error = boardTools().UnsavedChangesReason();
        return error.isEmpty();
    }
    // The saved board as the project's files hold it; unsaved settings stay
    // (the operation refuses them itself).
    static void reload() {
        TBoardTools& tools = boardTools();
        if (uESP32ChipInfo::ESP32Busy() || tools.HasUnsavedChanges()) return;
        tools.LoadActiveProfile();
        tools.MarkSaved();
        if (theWindow) theWindow->RefreshFromModel();
    }
};

class TBoardsProjectListener : public IProjectListener {
public:
    void ProjectOpened(TProjectManager&) override { reloadBoards(); }
    // A board chosen as the target is the project's active one now; settings
    // not yet saved stay until the user saves or discards them.
    void BuildTargetChanged() override {
        if (!boardTools().HasUnsavedChanges()) reloadBoards();
    }
    bool ProjectMayClose() override { return !theWindow || boardTools().ConfirmUnsavedChanges(); }
    // Asked before the close (above); what is left belongs to no project.
    void ProjectClosed() override { boardTools().ForgetProject(); }

private:
    static void reloadBoards() {
        // The window shows the project's boards; without it the model only
        // takes the active board's settings.
        TBoardTools& tools = boardTools();
        // (The dock is made hidden at start-up: only a shown window loads,
        // so that opening a project writes no board into it.)
        if (theWindow && theWindow->isVisible()) {
            tools.LoadProjectDevices();
            return;
        }
        tools.SelectedProfileId.clear();
        tools.SetDefaultConfig();
        tools.LoadActiveProfile();
        tools.MarkSaved();
    }
};

QWidget* createBoardWindow(QWidget* parent) {
    auto* window = new TFormESP32(boardTools(), parent);
    theWindow = window;
    return window;
}

void showDock(const char* name, const std::function<QWidget*(QWidget*)>& create) {
    if (ShowIdeDock(name)) return;
    // No main window (a tool or a test): a window of its own.
    QWidget* w = create(nullptr);
    w->setObjectName(name);
    w->setAttribute(Qt::WA_DeleteOnClose);
    w->show();
}
}  // namespace

TBoardTools& uBoardsSubsystem::BoardTools() { return boardTools(); }
TFormESP32* uBoardsSubsystem::BoardWindow() { return theWindow; }

void uBoardsSubsystem::SyncHardwareProfiles(const QString& programFolder, const QString& configFolder) {
    // A copy that fails must not end the start-up.
    try {
        uESP32Paths::SyncFactoryFiles(uESP32Paths::JoinPath(programFolder, "Resources/HWProfiles"),
                                      uESP32Paths::JoinPath(configFolder, "HWProfiles"));
    } catch (const std::exception& e) {
        uOutputWin::Log("Hardware profiles could not be synchronised: " + QString::fromUtf8(e.what()), clLogError);
    } catch (...) {
        uOutputWin::Log("Hardware profiles could not be synchronised: unknown error", clLogError);
    }
}

void RegisterBoardsSubsystem() {
    TIdeSubsystem s;
    s.Name = "boards";
    s.OutputTools.push_back(TOutputToolEntry{"SerialMonitorBar", createSerialBar});
    SetFactorySyncHook(uBoardsSubsystem::SyncHardwareProfiles);
    BoardCode::SetCodeFileLister([] {
        QStringList files;
        ProjectCodeScan::ListProjectCodeFiles(ProjectManager, files);
        return files;
    });
    // Code/Board.gen.kvo for the board the program is built for, after the
    // resources and generated sources, before the compile.
    TBuildStep boardCode;
    boardCode.Id = "boards.boardcode";
    boardCode.Order = 900;
    boardCode.Run = [](const TBuildContext&, std::function<void(bool, const QString&)> done) {
        BoardCode::UpdateBoardCode(false);
        done(true, {});
    };
    s.BuildSteps.push_back(std::move(boardCode));
    // ESP32 Tools: freed on close (after its question), made again from the model.
    s.Docks.push_back({"FormESP32", "ESP32 Tools", createBoardWindow, /*FreeOnClose=*/true});
    TCommand esp32;
    esp32.Id = uCommandIds::ESP32;
    esp32.Enabled = [](const TCommandContext& context) { return context.ProjectLoaded; };
    esp32.Run = [] {
        showDock("FormESP32", createBoardWindow);
        if (theWindow) theWindow->EnsureProjectLoaded();
    };
    s.Commands.push_back(esp32);
    s.Listener = std::make_shared<TBoardsProjectListener>();
    // The I2C driver library: freed on close, the cache loaded again on the next opening.
    s.Docks.push_back({"FormI2CDriverManager", "I2C Driver Manager",
                       [](QWidget* parent) -> QWidget* { return new TFormI2CDriverManager(parent); },
                       /*FreeOnClose=*/true});
    TCommand i2c;
    i2c.Id = uCommandIds::I2CController;
    i2c.Run = [] { showDock("FormI2CDriverManager", [](QWidget* parent) { return new TFormI2CDriverManager(parent); }); };
    s.Commands.push_back(i2c);
    s.Start = [] {
        uESP32DeviceStore::InstallShellDeviceStore();
        ProvideService<IBoardToolsService>(std::make_shared<TBoardToolsService>());
    };
    // The port is let go before the windows that show it.
    s.Stop = [] {
        SetDeviceStoreFactory(nullptr);
        // A tool still writing to a board is ended with the IDE.
        TToolRun::StopAll();
        ProvideService<IBoardToolsService>(nullptr);
        if (!theMonitor) return;
        theMonitor->OnStateChanged = nullptr;
        theMonitor->OnData = nullptr;
        theMonitor->CloseSerialMonitor();
    };
    RegisterIdeSubsystem(std::move(s));
}
