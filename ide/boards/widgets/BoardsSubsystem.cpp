#include "boards/widgets/BoardsSubsystem.h"

#include "boards/uESP32DeviceStore.h"
#include "boards/uESP32Paths.h"
#include "boards/uSerialMonitor.h"
#include "boards/uSerialPorts.h"
#include "boards/widgets/uSerialMonitorBar.h"
#include "shell/IdeServices.h"
#include "shell/uIDETheme.h"
#include "shell/uIdeSubsystem.h"
#include "shell/uProjectManager.h"
#include "shell/uRibbonModel.h"
#include "shell/widgets/uMainServices.h"

#include <QPointer>

namespace {
QPointer<TSerialMonitor> theMonitor;

QWidget* createSerialBar(QWidget* parent) {
    uOutputWin::Log("Available COM Ports:", uIDETheme::clNone);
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
    s.Start = [] { uESP32DeviceStore::InstallShellDeviceStore(); };
    // The port is let go before the windows that show it.
    s.Stop = [] {
        SetDeviceStoreFactory(nullptr);
        if (!theMonitor) return;
        theMonitor->OnStateChanged = nullptr;
        theMonitor->OnData = nullptr;
        theMonitor->CloseSerialMonitor();
    };
    RegisterIdeSubsystem(std::move(s));
}
