/*
 * Freezes the running program with SIGSTOP and lets it go on with SIGCONT, both sent through a
 * pidfd. The state of the pause is one static record with the descriptor, the window and a picture
 * taken just before the stop. McpPause fills it, and McpForgetPause closes the descriptor and
 * clears it. A timer resumes a program that stays paused too long.
 */
#include "ai/uMcpPause.h"

#include "ai/uMcpBuildTools.h"
#include "ai/uMcpWindowSystem.h"
#include "shell/uRunController.h"

#include <QCoreApplication>
#include <QTimer>

#include <cerrno>
#include <csignal>
#include <cstring>
#include <poll.h>
#include <sys/syscall.h>
#include <unistd.h>

// In milliseconds, read again at each new pause, so a change does not touch a pause already
// running. 300000 is logged as 300 seconds.
int McpPauseIdleMs = 300000;

namespace {

struct TPauseState {
    int Process = -1;  // the pidfd: held means paused
    std::uint32_t Window = 0;
    QByteArray Frame;
    int Width = 0, Height = 0;
};

TPauseState paused;
QTimer* idleTimer = nullptr;

QString SystemError(int code) { return QString("system error %1 (%2)").arg(code).arg(std::strerror(code)); }

// A pidfd stays tied to this one process, so a later signal cannot reach another that was given
// the same number.
int OpenProcess(std::int64_t pid) { return static_cast<int>(syscall(SYS_pidfd_open, static_cast<pid_t>(pid), 0u)); }
int Signal(int fd, int sig) { return static_cast<int>(syscall(SYS_pidfd_send_signal, fd, sig, nullptr, 0u)); }

void IdleTick() {
    idleTimer->stop();
    if (paused.Process < 0) return;
    McpResume();
    McpLogLine(QString("The paused program runs again: nothing was asked of it for %1 seconds.")
                   .arg(McpPauseIdleMs / 1000));
}

}  // namespace

// More than a query: a pause whose process has ended is forgotten here. A pidfd becomes readable
// when its process ends, and the timeout of 0 keeps poll from waiting.
bool McpIsPaused() {
    if (paused.Process < 0) return false;
    pollfd p{paused.Process, POLLIN, 0};
    const bool ended = poll(&p, 1, 0) > 0 && (p.revents & (POLLIN | POLLHUP | POLLERR));
    if (!ended && McpProgramRunning()) return true;
    McpForgetPause();
    return false;
}

bool McpPause(QString& error) {
    error.clear();
    if (McpIsPaused()) return true;
    if (!McpProgramRunning()) {
        error = "No program is running. Start it with run first.";
        return false;
    }
    IMcpWindowSystem* windows = McpWindowSystem();
    if (!windows) {
        error = kMcpNeedsX11;
        return false;
    }
    const std::int64_t runPid = McpRunController()->GetProgramProcessId();
    const std::uint32_t window = windows->FindProgramWindow(runPid, error);
    if (!window) return false;
    // The signal goes to the process that owns the window, which need not be the one that was
    // started.
    const std::int64_t owner = windows->WindowProcess(window);
    if (owner <= 0) {
        error = "KIVO IDE cannot tell which process the window of the program belongs to, so it cannot pause it.";
        return false;
    }
    QByteArray png;
    int width = 0, height = 0;
    // The picture must come before the stop, while the program can still draw its window. A failed
    // capture leaves the program running.
    if (!windows->CaptureProgramWindow(runPid, png, width, height, error)) return false;
    const int fd = OpenProcess(owner);
    if (fd < 0) {
        error = "KIVO IDE could not open the process of the program to pause it (" + SystemError(errno) + ").";
        return false;
    }
    if (Signal(fd, SIGSTOP) != 0) {
        // close may change errno, so the code is kept first for the message.
        const int code = errno;
        close(fd);
        error = "The system did not let KIVO IDE pause the program (" + SystemError(code) + ").";
        return false;
    }
    // The descriptor belongs to the record from here on, and McpForgetPause closes it.
    paused = {fd, window, png, width, height};
    if (!idleTimer) {
        idleTimer = new QTimer(QCoreApplication::instance());
        QObject::connect(idleTimer, &QTimer::timeout, &IdleTick);
    }
    idleTimer->stop();
    idleTimer->setInterval(McpPauseIdleMs);
    idleTimer->start();
    return true;
}

// Sends no signal: a process that is still stopped stays so, and McpResume is the way to let it
// run.
void McpForgetPause() {
    if (idleTimer) idleTimer->stop();
    if (paused.Process >= 0) close(paused.Process);
    paused = {};
}

void McpResume() {
    if (paused.Process < 0) return;
    // The signal has to go first, since forgetting the pause closes the descriptor it needs.
    Signal(paused.Process, SIGCONT);
    McpForgetPause();
}

std::uint32_t McpPausedWindow() { return paused.Process >= 0 ? paused.Window : 0; }

// The outputs are overwritten in any case, with an empty picture and zeros when nothing is paused.
bool McpFrozenFrame(QByteArray& png, int& width, int& height) {
    png = paused.Frame;
    width = paused.Width;
    height = paused.Height;
    return paused.Process >= 0 && !png.isEmpty();
}

McpJson McpFrozenFrameResult(const QString& text) {
    McpJson result = McpTextResult(
        text + QString(" The picture is the frame it is frozen on, %1 x %2 pixels.").arg(paused.Width).arg(paused.Height),
        false);
    if (!paused.Frame.isEmpty())
        result["content"].push_back(
            McpJson{{"type", "image"}, {"data", paused.Frame.toBase64().toStdString()}, {"mimeType", "image/png"}});
    return result;
}
