#include "boards/widgets/BoardsSubsystem.h"

#include "boards/uSerialMonitor.h"
#include "boards/uSerialPorts.h"
#include "boards/widgets/uSerialMonitorBar.h"
#include "shell/IdeServices.h"
#include "shell/uIDETheme.h"
#include "shell/uIdeSubsystem.h"
#include "shell/uProjectManager.h"
#include "shell/uRibbonModel.h"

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

void RegisterBoardsSubsystem() {
    TIdeSubsystem s;
    s.Name = "boards";
    s.OutputTools.push_back(TOutputToolEntry{"SerialMonitorBar", createSerialBar});
    // The port is let go before the windows that show it.
    s.Stop = [] {
        if (!theMonitor) return;
        theMonitor->OnStateChanged = nullptr;
        theMonitor->OnData = nullptr;
        theMonitor->CloseSerialMonitor();
    };
    RegisterIdeSubsystem(std::move(s));
}
