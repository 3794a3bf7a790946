#include "boards/widgets/BoardsSubsystem.h"

#include "boards/BoardCode.h"
#include "boards/uESP32Board.h"
#include "boards/uESP32ChipInfo.h"
#include "boards/uESP32DeviceStore.h"
#include "boards/uESP32Paths.h"
#include "boards/uSerialMonitor.h"
#include "boards/uSerialPorts.h"
#include "boards/widgets/uSerialMonitorBar.h"
#include "shell/IdeServices.h"
#include "shell/uAssetEditorServices.h"
#include "shell/uIDETheme.h"
#include "shell/uIdeSubsystem.h"
#include "shell/uProjectManager.h"
#include "shell/uRibbonModel.h"
#include "language/uProjectCodeScan.h"
#include "shell/widgets/uMainServices.h"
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
// The board tools for the rest of the IDE: one model, loaded with the
// project's active board before each operation.
class TBoardToolsService : public IBoardToolsService {
public:
    TBoardToolsService() {
        tools.SerialMonitor = [] { return uBoardsSubsystem::SerialMonitor(); };
        tools.EnsureLogLinesVisible = [](int lines) {
            if (OutputWin) OutputWin->EnsureLogLinesVisible(lines);
        };
    }
    bool Available() override { return true; }
    bool IsBusy() override { return uESP32ChipInfo::ESP32Busy(); }
    void SelectProjectApplication() override { tools.SelectProjectApplication(); }
    bool GenerateBootConfig(QString& error) override {
        reload();
        if (tools.WriteDeployConfig()) return true;
        error = "boot.cfg could not be made from the settings of the board";
        return false;
    }
    bool SendProgramToBoard(QString& error) override {
        if (!canStart(error)) return false;
        reload();
        tools.SendProgramToBoard(false, [](bool) {});
        return true;
    }
    bool FlashVmFirmware(QString& error) override {
        if (!canStart(error)) return false;
        reload();
        tools.FlashFirmware([](bool) {});
        return true;
    }
    void StartSendProgram(TBoardDone done) override {
        reload();
        tools.SendProgramUnattended([done](bool ok, const QString& reason) { done(ok, reason); });
    }
    void StartFlashFirmware(TBoardDone done) override {
        reload();
        tools.FlashFirmwareUnattended([done](bool ok, const QString& reason) { done(ok, reason); });
    }

private:
    static bool canStart(QString& error) {
        if (!uESP32ChipInfo::ESP32Busy()) return true;
        error = uESP32ChipInfo::kAnotherOperation;
        return false;
    }
    void reload() {
        if (!uESP32ChipInfo::ESP32Busy()) tools.LoadActiveProfile();
    }
    TBoardTools tools;
};
}  // namespace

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
