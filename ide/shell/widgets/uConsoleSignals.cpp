#include "shell/widgets/uConsoleSignals.h"

#include "platform/console_control.h"
#include "shell/widgets/uMainIDEForm.h"

#include <QMetaObject>
#include <mutex>

namespace uConsoleSignals {

namespace {
std::mutex targetLock;
// Cleared before the window goes, so a queued call never outlives it.
TMainIDEForm* target = nullptr;
bool ending = false;

// On the platform layer's thread: the close itself runs on the GUI thread.
bool onSignal(kivo::ConsoleControl) {
    std::lock_guard<std::mutex> guard(targetLock);
    if (!target || ending) return false;  // the default action: ends at once
    ending = true;
    QMetaObject::invokeMethod(target, [form = target] { form->EndOnSignal(); }, Qt::QueuedConnection);
    return true;
}
}  // namespace

void EndFormOnSignal(TMainIDEForm* form) {
    {
        std::lock_guard<std::mutex> guard(targetLock);
        target = form;
    }
    if (!form) return;
    static const bool installed = kivo::console_control_add_handler(onSignal);
    // The programs the IDE starts (through QProcess, from this thread and the
    // threads it starts) must not inherit the signals blocked.
    if (installed) kivo::console_control_allow_in_this_thread();
}

}  // namespace uConsoleSignals
