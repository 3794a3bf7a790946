#include "platform/console_control.h"

#include <atomic>
#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <mutex>
#include <pthread.h>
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

void watch(int read_fd) {
    for (;;) {
        unsigned char byte;
        ssize_t n = read(read_fd, &byte, 1);
        if (n < 0 && errno == EINTR) continue;
        if (n != 1) return;
        if (!run_handlers(event_of(byte))) end_by(byte);
    }
}

bool start() {
    int fds[2];
    if (pipe2(fds, O_CLOEXEC) != 0) return false;
    // A burst of signals must never block the handler.
    fcntl(fds[1], F_SETFL, O_NONBLOCK);
    wake_fd.store(fds[1]);
    try {
        // Lives as long as the process; never joined.
        std::thread(watch, fds[0]).detach();
    } catch (...) {
        wake_fd.store(-1);
        close(fds[0]);
        close(fds[1]);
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

}  // namespace kivo
