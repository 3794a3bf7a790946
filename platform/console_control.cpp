#include "platform/console_control.h"

#include <atomic>
#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <mutex>
#include <poll.h>
#include <pthread.h>
#include <sys/signalfd.h>
#include <thread>
#include <unistd.h>

namespace kivo {

namespace {

constexpr int kMaxHandlers = 8;
constexpr int kSignals[] = {SIGINT, SIGHUP, SIGTERM};

std::mutex handlers_lock;
ConsoleControlHandler handlers[kMaxHandlers];
int handler_count = 0;
bool started = false;
// The write end of the pipe the signal handler talks to the thread through.
std::atomic<int> wake_fd{-1};

// Only what is async-signal-safe: one byte into the pipe.
extern "C" void on_signal(int signo) {
    int saved = errno;
    unsigned char byte = static_cast<unsigned char>(signo);
    int fd = wake_fd.load(std::memory_order_relaxed);
    if (fd >= 0) {
        ssize_t ignored = write(fd, &byte, 1);
        (void)ignored;
    }
    errno = saved;
}

ConsoleControl event_of(int signo) {
    switch (signo) {
    case SIGINT: return ConsoleControl::Interrupt;
    case SIGHUP: return ConsoleControl::Close;
    default: return ConsoleControl::Terminate;
    }
}

bool run_handlers(ConsoleControl event) {
    ConsoleControlHandler copy[kMaxHandlers];
    int count;
    {
        std::lock_guard<std::mutex> guard(handlers_lock);
        count = handler_count;
        for (int i = 0; i < count; ++i) copy[i] = handlers[i];
    }
    for (int i = count - 1; i >= 0; --i)
        if (copy[i](event)) return true;
    return false;
}

// Unhandled: the default action, delivered to this thread (which blocks nothing).
[[noreturn]] void end_by(int signo) {
    std::signal(signo, SIG_DFL);
    sigset_t set;
    sigemptyset(&set);
    sigaddset(&set, signo);
    pthread_sigmask(SIG_UNBLOCK, &set, nullptr);
    raise(signo);
    _exit(128 + signo);
}

void mask_console_signals(int how) {
    sigset_t set;
    sigemptyset(&set);
    for (int signo : kSignals) sigaddset(&set, signo);
    pthread_sigmask(how, &set, nullptr);
}

// Takes the signals two ways: through the pipe the handler writes to (a thread
// that does not block them took one) and through a signalfd (every thread
// blocks them, so they wait at the process). No asynchronous handler runs on
// the threads that block them: a sanitizer that defers such handlers may
// never run them.
void watch(int read_fd, int signal_fd) {
    mask_console_signals(SIG_BLOCK);
    pollfd fds[2] = {{read_fd, POLLIN, 0}, {signal_fd, POLLIN, 0}};
    for (;;) {
        if (poll(fds, signal_fd >= 0 ? 2 : 1, -1) < 0) {
            if (errno == EINTR) continue;
            return;
        }
        int signo = 0;
        if (fds[0].revents & POLLIN) {
            unsigned char byte;
            if (read(read_fd, &byte, 1) == 1) signo = byte;
        } else if (signal_fd >= 0 && (fds[1].revents & POLLIN)) {
            signalfd_siginfo info;
            if (read(signal_fd, &info, sizeof info) == static_cast<ssize_t>(sizeof info)) signo = static_cast<int>(info.ssi_signo);
        } else if (fds[0].revents & (POLLHUP | POLLERR)) {
            return;
        }
        if (signo && !run_handlers(event_of(signo))) end_by(signo);
    }
}

bool start() {
    int fds[2];
    if (pipe2(fds, O_CLOEXEC) != 0) return false;
    // A burst of signals must never block the handler.
    fcntl(fds[1], F_SETFL, O_NONBLOCK);
    wake_fd.store(fds[1]);
    // From here on the signals wait for the watcher in this thread and in the
    // threads it starts later (they inherit the mask).
    sigset_t set;
    sigemptyset(&set);
    for (int signo : kSignals) sigaddset(&set, signo);
    pthread_sigmask(SIG_BLOCK, &set, nullptr);
    // Never blocking: a signal that poll saw waiting at the process may still
    // go to a thread that lets it through (to the handler and the pipe), and
    // a blocking read would then wait for the next signal.
    const int signal_fd = signalfd(-1, &set, SFD_CLOEXEC | SFD_NONBLOCK);
    try {
        // Lives as long as the process; never joined.
        std::thread(watch, fds[0], signal_fd).detach();
    } catch (...) {
        pthread_sigmask(SIG_UNBLOCK, &set, nullptr);
        wake_fd.store(-1);
        close(fds[0]);
        close(fds[1]);
        if (signal_fd >= 0) close(signal_fd);
        return false;
    }
    struct sigaction action {};
    action.sa_handler = on_signal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    for (int signo : kSignals)
        if (sigaction(signo, &action, nullptr) != 0) return false;
    return true;
}

}  // namespace

bool console_control_add_handler(ConsoleControlHandler handler) {
    std::lock_guard<std::mutex> guard(handlers_lock);
    if (!started) {
        if (!start()) return false;
        started = true;
    }
    for (int i = 0; i < handler_count; ++i)
        if (handlers[i] == handler) return true;
    if (handler_count >= kMaxHandlers) return false;
    handlers[handler_count++] = handler;
    return true;
}

void console_control_block_in_this_thread() { mask_console_signals(SIG_BLOCK); }

void console_control_allow_in_this_thread() { mask_console_signals(SIG_UNBLOCK); }

}  // namespace kivo
