/*
 * Plugs the debugger into the IDE: one debug session offered as a service, a dock that hosts the
 * watch window, and the command that brings this window up. The dock's factory passes the session
 * to the window it makes and records the window, and the show path reads that record back. The
 * session is made on first use and shared by the factory, the service and Stop.
 */
#include "debugger/DebuggerSubsystem.h"

#include "debugger/uDebugManager.h"
#include "debugger/widgets/uFormWatch.h"
#include "shell/uIdeSubsystem.h"
#include "shell/widgets/uScreenFit.h"

#include <QDockWidget>
#include <QPointer>
#include <memory>

namespace {
std::shared_ptr<TDebugManager>& session() {
    static std::shared_ptr<TDebugManager> one;
    if (!one) one = std::make_shared<TDebugManager>();
    return one;
}
// A QPointer becomes null when its window is destroyed, so WatchWindow() returns null then instead
// of a dangling pointer.
QPointer<TFormWatch>& watchWindow() {
    static QPointer<TFormWatch> window;
    return window;
}
}  // namespace

namespace uDebugger {
TDebugManager& Session() { return *session(); }
TFormWatch* WatchWindow() { return watchWindow().data(); }
namespace {
bool placedOnce = false;

// Its first showing puts the window floating at the main window's right,
// 40 pixels in, centred vertically, keeping its size.
void placeFirstShowing(TFormWatch* window) {
    QWidget* host = HoldingDock(window) ? HoldingDock(window) : static_cast<QWidget*>(window->window());
    auto* dock = qobject_cast<QDockWidget*>(host);
    QWidget* main = dock && dock->parentWidget() ? dock->parentWidget()->window() : nullptr;
    if (!main || main == host) return;
    // Floated before measuring and moving, so that both act on a separate window and not on a
    // place in the main window's layout.
    dock->setFloating(true);
    const QRect m = main->frameGeometry();
    const QSize size = host->frameGeometry().size();
    // A main window at x 100, 1200 wide, and a dock 400 wide give x = 100 + 1200 - 400 - 40 = 860.
    host->move(m.left() + m.width() - size.width() - 40, m.top() + (m.height() - size.height()) / 2);
}
}  // namespace

void ShowWatchWindow() {
    TFormWatch* existing = WatchWindow();
    // Must be read before ShowIdeDock, which may itself make the window visible.
    const bool first = !placedOnce && !(existing && existing->isVisible());
    if (ShowIdeDock("FormWatch")) {
        placedOnce = true;
        if (first && WatchWindow()) placeFirstShowing(WatchWindow());
        return;
    }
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
        // The static pointer keeps the session object alive after Stop, so a later Start offers
        // the same one.
        session()->StopSession();
        ProvideService<IDebugSessionService>(nullptr);
    };
    RegisterIdeSubsystem(std::move(subsystem));
}
