#include "debugger/DebuggerSubsystem.h"

#include "debugger/uDebugManager.h"
#include "debugger/widgets/uFormWatch.h"
#include "shell/uIdeSubsystem.h"
#include "shell/widgets/uScreenFit.h"

#include <QPointer>
#include <memory>

namespace {
std::shared_ptr<TDebugManager>& session() {
    static std::shared_ptr<TDebugManager> one;
    if (!one) one = std::make_shared<TDebugManager>();
    return one;
}
QPointer<TFormWatch>& watchWindow() {
    static QPointer<TFormWatch> window;
    return window;
}
}  // namespace

namespace uDebugger {
TDebugManager& Session() { return *session(); }
TFormWatch* WatchWindow() { return watchWindow().data(); }
void ShowWatchWindow() {
    if (ShowIdeDock("FormWatch")) return;
    TFormWatch* window = WatchWindow();
    if (!window) return;
    // Closing the dock only hid it.
    QWidget* dock = HoldingDock(window) ? HoldingDock(window) : static_cast<QWidget*>(window);
    dock->show();
    dock->raise();
    window->show();
}
}  // namespace uDebugger

void RegisterDebuggerSubsystem() {
    TIdeSubsystem subsystem;
    subsystem.Name = "debugger";
    TCommand watch;
    watch.Id = uCommandIds::Watch;
    watch.Run = [] { uDebugger::ShowWatchWindow(); };
    subsystem.Commands.push_back(watch);
    subsystem.Docks.push_back({"FormWatch", "Watch", [](QWidget* parent) -> QWidget* {
                                   auto* window = new TFormWatch(session().get(), parent);
                                   watchWindow() = window;
                                   return window;
                               }});
    subsystem.Start = [] { ProvideService<IDebugSessionService>(session()); };
    subsystem.Stop = [] {
        session()->StopSession();
        ProvideService<IDebugSessionService>(nullptr);
    };
    RegisterIdeSubsystem(std::move(subsystem));
}
