#include "shell/widgets/uConsoleSignals.h"

#include "platform/console_control.h"
#include "shell/uProcessTree.h"
#include "shell/widgets/uMainIDEForm.h"

#include <QSocketNotifier>
#include <atomic>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <fcntl.h>
#include <memory>
#include <thread>
#include <unistd.h>

namespace uConsoleSignals {

namespace {
// The pipe from the platform layer's thread into the GUI thread's event
// loop: the handler only writes a byte, the notifier reads it there.
// The pipe lives as long as the process: the handler may still hold its
// write end when the window goes.
int pipeRead = -1, pipeWriteEnd = -1;
std::atomic<int> pipeWrite{-1};   // the write end while a window takes the signals
std::atomic<bool> ending{false};
std::unique_ptr<QSocketNotifier> notifier;
TMainIDEForm* target = nullptr;

// How long the orderly end may take before the IDE ends at once, as on a
// second signal (a desktop logout does not wait much longer either).
constexpr auto OrderlyEndLimit = std::chrono::milliseconds(2500);

[[noreturn]] void EndNow(int status) {
    // What the IDE started ends with it, also when its own shutdown is stuck.
    uProcessTree::KillStartedGroupsNow();
    std::fputs("KivoIDE: ended by a signal before its shutdown finished\n", stderr);
    _exit(status);
}

int StatusOf(kivo::ConsoleControl event) {
    switch (event) {
    case kivo::ConsoleControl::Interrupt: return 128 + SIGINT;
    case kivo::ConsoleControl::Close: return 128 + SIGHUP;
    default: return 128 + SIGTERM;
    }
}

// On the platform layer's thread.
bool OnSignal(kivo::ConsoleControl event) {
    const int fd = pipeWrite.load();
    if (fd < 0) return false;  // no window to close: the default action
    if (ending.exchange(true)) EndNow(StatusOf(event));
    const unsigned char byte = 1;
    if (write(fd, &byte, 1) != 1) return false;
    // Every wait of the shutdown is bounded; this bounds them all together.
    std::thread([status = StatusOf(event)] {
        std::this_thread::sleep_for(OrderlyEndLimit);
        EndNow(status);
    }).detach();
    return true;
}

bool OpenPipe() {
    int fds[2];
    if (pipe2(fds, O_CLOEXEC | O_NONBLOCK) != 0) return false;
    pipeRead = fds[0];
    pipeWriteEnd = fds[1];
    return true;
}
}  // namespace

void EndFormOnSignal(TMainIDEForm* form) {
    if (!form) {
        // From here the signals take their default action again.
        pipeWrite.store(-1);
        notifier.reset();
        target = nullptr;
        return;
    }
    if (pipeRead < 0 && !OpenPipe()) return;
    target = form;
    pipeWrite.store(pipeWriteEnd);
    notifier = std::make_unique<QSocketNotifier>(pipeRead, QSocketNotifier::Read);
    QObject::connect(notifier.get(), &QSocketNotifier::activated, [] {
        unsigned char bytes[16];
        while (read(pipeRead, bytes, sizeof bytes) > 0) {
        }
        if (target) target->EndOnSignal();
    });
    static const bool installed = kivo::console_control_add_handler(OnSignal);
    // The programs the IDE starts (through QProcess, from this thread and the
    // threads it starts) must not inherit the signals blocked.
    if (installed) kivo::console_control_allow_in_this_thread();
}

}  // namespace uConsoleSignals
