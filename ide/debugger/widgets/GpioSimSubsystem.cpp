/*
 * Connects the GPIO simulator window to the IDE: a dock and a command that show it, a service that
 * loads, saves and clears its pins, and a project listener that calls this service as projects
 * open and close. KivoSimWindow() links the parts: MakeWindow sets it and the provider tests it
 * before each call, so a request does nothing while there is no window. The listener reaches the
 * window only through the service, so it relies on Start having provided that.
 */
#include "debugger/widgets/GpioSimSubsystem.h"

#include "debugger/uGpioSimService.h"
#include "debugger/widgets/uGPIOSim.h"
#include "shell/uIdeSubsystem.h"

#include <QApplication>
#include <QDockWidget>
#include <QMainWindow>

namespace {

// The window lives in a dock that is freed on close (the window saves its
// pins when its dock closes).
class TKivoSimDock : public QDockWidget {
public:
    explicit TKivoSimDock(QWidget* parent) : QDockWidget("KIVO GPIO Simulator", parent) {
        // ShowGpioSimDock finds an existing dock by this name; the two strings must stay equal or
        // a second dock is made.
        setObjectName("frmKivoSim");
        setAttribute(Qt::WA_DeleteOnClose);
    }
};

TfrmKivoSim* MakeWindow(QWidget* parent) {
    auto* window = new TfrmKivoSim(parent);
    KivoSimWindow() = window;
    return window;
}

class TGpioSimProvider : public TGpioSimService {
public:
    bool SimulatorExists() override { return KivoSimWindow() != nullptr; }
    void LoadSimConfig() override {
        if (TfrmKivoSim* w = KivoSimWindow()) w->LoadSimConfig();
    }
    void SaveSimConfig() override {
        if (TfrmKivoSim* w = KivoSimWindow()) w->SaveSimConfig();
    }
    void ClearSimPins() override {
        if (TfrmKivoSim* w = KivoSimWindow()) w->ClearPins();
    }
};

class TGpioSimProjectListener : public IProjectListener {
public:
    void ProjectOpened(TProjectManager&) override { Service<TGpioSimService>().LoadSimConfig(); }
    // Saved while the project folder is surely still set; saved again (then
    // cleared) once the project is closed.
    bool ProjectMayClose() override {
        // Returning true means that saving never holds up the close.
        Service<TGpioSimService>().SaveSimConfig();
        return true;
    }
    void ProjectClosed() override {
        // Saving has to come first: after ClearSimPins the emptied pins would be written.
        Service<TGpioSimService>().SaveSimConfig();
        Service<TGpioSimService>().ClearSimPins();
    }
};

// Takes the first top-level QMainWindow; null when there is none, and ShowGpioSimDock then gives
// up.
QMainWindow* MainWindow() {
    for (QWidget* w : QApplication::topLevelWidgets())
        if (auto* main = qobject_cast<QMainWindow*>(w)) return main;
    return nullptr;
}

}  // namespace

TfrmKivoSim* ShowGpioSimDock() {
    QMainWindow* main = MainWindow();
    if (!main) return nullptr;
    auto* dock = main->findChild<QDockWidget*>("frmKivoSim");
    if (!dock) {
        dock = new TKivoSimDock(main);
        // The dock is the window's parent, so deleting the dock on close deletes the window too.
        dock->setWidget(MakeWindow(dock));
        main->addDockWidget(Qt::RightDockWidgetArea, dock);
    }
    dock->show();
    dock->raise();
    return KivoSimWindow();
}

void RegisterGpioSimSubsystem() {
    TIdeSubsystem s;
    s.Name = "gpiosim";
    // Freed on close, made again (with the project's pins) by the command.
    s.Docks.push_back({"frmKivoSim", "KIVO GPIO Simulator", [](QWidget* parent) -> QWidget* { return MakeWindow(parent); },
                       /*FreeOnClose=*/true});
    TCommand command;
    command.Id = uCommandIds::GpioSim;
    command.Run = [] {
        // The direct route is only the fallback for when the shell reports that it could not show
        // the dock.
        if (!ShowIdeDock("frmKivoSim")) ShowGpioSimDock();
    };
    s.Commands.push_back(command);
    s.Listener = std::make_shared<TGpioSimProjectListener>();
    s.Start = [] { ProvideService<TGpioSimService>(std::make_shared<TGpioSimProvider>()); };
    s.Stop = [] { ProvideService<TGpioSimService>(nullptr); };
    RegisterIdeSubsystem(std::move(s));
}
