// The debugger's registration with the IDE: the one debug session as the
// debug provider, the watch window's dock "FormWatch" and the Watch command
// that shows it.
#pragma once

class TDebugManager;
class TFormWatch;

void RegisterDebuggerSubsystem();

namespace uDebugger {
// The IDE's one debug session (made at the first call).
TDebugManager& Session();
// The watch window, once its dock has been made; else null.
TFormWatch* WatchWindow();
// Shows (and raises) the watch window's dock.
void ShowWatchWindow();
}  // namespace uDebugger
