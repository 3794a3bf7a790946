/*
 * Runs one VM process and its pipe from start to end on the event loop. StartVM listens, starts
 * the process with the pipe's name in its environment and arms a timer; onConnectionPending
 * accepts the VM and changes over to a read notifier; onReadable passes each message through
 * ParseFrame to OnFrame. Ends that the link notices, and those asked for through Disconnect or
 * CloseNow, go through finish, where the live flag lets just the first one act. StartVM and
 * CloseNow raise the generation, by which callbacks and read loops of an earlier session know that
 * they are stale.
 */
#include "debugger/uDebuggerComm.h"

#include "platform/pipe.h"
#include "shell/IdeServices.h"
#include "shell/uDebuggerProtocol.h"
#include "shell/uProcessTree.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QProcess>
#include <QProcessEnvironment>
#include <QRandomGenerator>
#include <QSocketNotifier>
#include <QTimer>
#include <cerrno>
#include <memory>

namespace {
constexpr TColor clVmOutput = 0xFFFFFF;
// In the log's $BBGGRR order this is a light red.
constexpr TColor clVmErrors = 0x6060FF;
// How long a VM that reported its end, or was told to stop, may take to exit.
constexpr int kExitGraceMs = 2000;
constexpr int kStopGraceMs = 500;

// This reason covers a VM that did not connect in time and a process that ended; the next one is
// for a pipe that closed while the session was live.
const QByteArray kDisconnected = R"({"reason":"disconnected"})";
const QByteArray kPipeDisconnected = R"({"reason":"pipe_disconnected"})";

void logLink(const QString& text) { uOutputWin::Log("[Debugger] " + text, clLinkNews); }

// The VM's output goes to the log line by line for as long as the process
// lives, also after the session has let it go.
void logOutputOf(QProcess* process) {
    struct TPending {
        QByteArray out, err;
    };
    // Each stream keeps its unfinished line between reads, so "ab" followed by "c\n" is logged as
    // the one line "abc".
    auto pending = std::make_shared<TPending>();
    auto drain = [process, pending](bool errors, bool final) {
        QByteArray& buffer = errors ? pending->err : pending->out;
        buffer += errors ? process->readAllStandardError() : process->readAllStandardOutput();
        qsizetype nl;
        // With final set, a rest without a newline is taken as a last line; taking it empties the
        // buffer, which ends the loop.
        while ((nl = buffer.indexOf('\n')) >= 0 || (final && !buffer.isEmpty())) {
            QByteArray line = nl >= 0 ? buffer.left(nl) : buffer;
            buffer.remove(0, nl >= 0 ? nl + 1 : buffer.size());
            if (line.endsWith('\r')) line.chop(1);
            if (line.trimmed().isEmpty()) continue;
            uOutputWin::Log("  " + QString::fromUtf8(line), errors ? clVmErrors : clVmOutput);
        }
    };
    // The process itself is the context of these connections. The disconnect(this) in
    // releaseProcess therefore leaves them in place, and output is logged until the process object
    // is deleted.
    QObject::connect(process, &QProcess::readyReadStandardOutput, process, [drain] { drain(false, false); });
    QObject::connect(process, &QProcess::readyReadStandardError, process, [drain] { drain(true, false); });
    QObject::connect(process, &QProcess::finished, process, [drain] {
        drain(false, true);
        drain(true, true);
    });
}
}  // namespace

TDebuggerComm::TDebuggerComm() = default;

// The process has the application as its parent, so it must be deleted here. Its signals to this
// object are cut first, so that the wait for its end cannot call onProcessEnded on a
// half-destroyed link.
TDebuggerComm::~TDebuggerComm() {
    ++generation;
    if (process) {
        process->disconnect(this);
        if (process->state() != QProcess::NotRunning) uProcessTree::EndProcessTreeAndWait(*process, pid_t(pid), 200);
        delete process;
        process = nullptr;
    }
}

// The head is one type byte and a four-byte length, low byte first: 07 02 00 00 00 41 42 gives
// type 7 and the body "AB". Bytes beyond the claimed length are ignored. The type and body are set
// only on success.
bool TDebuggerComm::ParseFrame(const std::string& message, std::int32_t& type, QByteArray& body, QString& why) {
    if (message.size() < 5) {
        why = QString("a frame of %1 bytes, shorter than its 5-byte head").arg(message.size());
        return false;
    }
    if (message.size() > kFrameBuffer) {
        why = QString("a frame of %1 bytes, over the %2-byte receive buffer").arg(message.size()).arg(kFrameBuffer);
        return false;
    }
    const auto* b = reinterpret_cast<const unsigned char*>(message.data());
    const std::uint64_t length = std::uint64_t(b[1]) | std::uint64_t(b[2]) << 8 | std::uint64_t(b[3]) << 16 |
                                 std::uint64_t(b[4]) << 24;
    // The size is at least 5 here, so the subtraction cannot wrap.
    if (length > message.size() - 5) {
        why = QString("a frame whose head claims %1 bytes but holds %2").arg(length).arg(message.size() - 5);
        return false;
    }
    type = b[0];
    body = QByteArray(message.data() + 5, qsizetype(length));
    return true;
}

bool TDebuggerComm::StartVM(const QString& vmPath, const QString& programPath, QString& error) {
    if (live) {
        error = "a debug session is already running";
        return false;
    }
    // Clears the notifiers, timer and pipe objects that an ended session leaves behind, since
    // finish only stops and closes them.
    CloseNow();
    const QFileInfo vm(vmPath);
    if (vmPath.isEmpty() || !vm.isFile() || !vm.isExecutable()) {
        error = vmPath.isEmpty() ? QString("no KivoVM is set in the settings")
                                 : "KivoVM was not found at " + vmPath;
        return false;
    }
    // The pipe must be listening before the VM starts, or the VM could look for a name that does
    // not exist yet.
    server = std::make_unique<kivo::PipeServer>();
    kivo::PipeResult r;
    // A name that another session of this user holds is drawn again.
    for (int attempt = 0; attempt < 5; ++attempt) {
        pipeName = "KIVODebugger" + QString::number(QRandomGenerator::global()->bounded(10000, 99999));
        r = kivo::PipeServer::listen(("\\\\.\\pipe\\" + pipeName).toStdString(), kivo::PipeMode::Message, *server);
        // Only a name already in use is worth another draw; other errors end the loop at once and
        // are reported below.
        if (r || r.code != EADDRINUSE) break;
    }
    if (!r) {
        server.reset();
        error = "the debugger pipe could not be created: " + QString::fromStdString(r.text);
        return false;
    }

    process = new QProcess(QCoreApplication::instance());
    process->setProgram(vmPath);
    process->setArguments({programPath, "--debug"});
    process->setWorkingDirectory(QFileInfo(programPath).absolutePath());
    // A program that reads its standard input gets end of file at once.
    process->setStandardInputFile(QProcess::nullDevice());
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("KIVO_DEBUG_PIPE", "\\\\.\\pipe\\" + pipeName);
    process->setProcessEnvironment(env);
    uProcessTree::StartInOwnGroup(*process);
    logOutputOf(process);
    process->start();
    if (!process->waitForStarted(5000)) {
        error = "KivoVM could not be started (" + vmPath + "): " + process->errorString();
        delete process;
        process = nullptr;
        server.reset();
        return false;
    }
    pid = process->processId();
    live = true;
    connected = false;
    // The callbacks below hold this number by value. After a CloseNow or a new start it no longer
    // matches, and they do nothing.
    const std::uint64_t gen = ++generation;
    connect(process, &QProcess::finished, this, [this, gen](int code, QProcess::ExitStatus status) {
        if (gen == generation) onProcessEnded(code, status == QProcess::CrashExit);
    });

    acceptNotifier = new QSocketNotifier(server->fd(), QSocketNotifier::Read, this);
    connect(acceptNotifier, &QSocketNotifier::activated, this, [this] { onConnectionPending(); });
    connectTimer = new QTimer(this);
    connectTimer->setSingleShot(true);
    connect(connectTimer, &QTimer::timeout, this, [this, gen] {
        if (gen != generation || connected || !live) return;
        finish(kDisconnected, QString("KivoVM did not connect to the debugger within %1 s").arg(ConnectLimitMs / 1000.0),
               true, true);
    });
    connectTimer->start(ConnectLimitMs);
    return true;
}

// A peer that is turned away leaves the accept notifier and the timer as they are, so the real VM
// can still connect within the limit.
void TDebuggerComm::onConnectionPending() {
    if (!live || connected || !server) return;
    kivo::PipeConnection peer;
    kivo::PipeResult r = server->accept(peer, 0);
    if (r.status == kivo::PipeStatus::Denied) {
        logLink("A process of another user connected to the debugger pipe; it was turned away.");
        return;
    }
    if (!r) return;
    if (pid <= 0 || peer.peer_pid() != pid_t(pid)) {
        logLink(QString("A process that this session did not start (pid %1) connected to the debugger pipe; it was "
                        "turned away.")
                    .arg(peer.peer_pid()));
        return;  // peer closes with it
    }
    connected = true;
    if (connectTimer) connectTimer->stop();
    connection = std::make_unique<kivo::PipeConnection>(std::move(peer));
    // The notifier is only disabled, because this code runs inside its signal; CloseNow deletes
    // it. It must be off before the server closes the descriptor it watches.
    acceptNotifier->setEnabled(false);
    server->close();  // no one else needs the name now
    readNotifier = new QSocketNotifier(connection->fd(), QSocketNotifier::Read, this);
    connect(readNotifier, &QSocketNotifier::activated, this, [this] { onReadable(); });
    if (OnConnected) OnConnected();
}

void TDebuggerComm::onReadable() {
    // A handler called from the loop may close or restart the link. The loop condition compares
    // the generation first, so the loop then stops instead of reading the new session's pipe.
    const std::uint64_t gen = generation;
    std::string message;
    while (gen == generation && live && connection && connection->is_open()) {
        kivo::PipeResult r = connection->receive(message, 0);
        // Nothing more is waiting; the read notifier calls again when more arrives.
        if (r.status == kivo::PipeStatus::Timeout) return;
        if (r.status == kivo::PipeStatus::TooLarge) {
            logLink(QString("A frame over the %1-byte receive buffer was dropped.").arg(kFrameBuffer));
            continue;
        }
        if (!r) {
            finish(kPipeDisconnected, "the debugger pipe closed: " + QString::fromStdString(r.text), true, true);
            return;
        }
        std::int32_t type = 0;
        QByteArray body;
        QString why;
        if (!ParseFrame(message, type, body, why)) {
            logLink("A frame from KivoVM was dropped: " + why + ".");
            continue;
        }
        // The session is finished before the owner hears of it, so Live() is already false inside
        // the handler and a new session can be started from there.
        if (type == EVENT_SESSION_END) {
            // The VM's own end: passed on as it is, and the only end report.
            // It exits by itself.
            finish({}, {}, false, false);
            if (OnFrame) OnFrame(type, body);
            return;
        }
        if (OnFrame) OnFrame(type, body);
    }
}

void TDebuggerComm::onProcessEnded(int exitCode, bool crashed) {
    // What the VM sent before it ended still counts, its own end event too.
    if (connected) onReadable();
    // The read above may have met the VM's end event or the closed pipe. Either one has already
    // finished the session, and no second report may follow.
    if (!live) {
        releaseProcess(false);
        return;
    }
    QString why;
    if (crashed) {
        why = "KivoVM was ended by a signal or crashed";
    } else if (!connected) {
        why = QString("KivoVM ended before it connected to the debugger (exit code %1)").arg(exitCode);
    } else {
        why = QString("KivoVM ended (exit code %1)").arg(exitCode);
    }
    finish(kDisconnected, why, true, true);
}

// Shuts the link down in a fixed order: live goes first, so a nested call returns at once, and
// OnEnd comes last, when nothing of the old session is used any more. The pipe objects are closed
// but not destroyed, because onReadable may still be looping over the connection.
void TDebuggerComm::finish(const QByteArray& body, const QString& why, bool report, bool kill) {
    if (!live) return;
    live = false;
    connected = false;
    if (connectTimer) connectTimer->stop();
    if (acceptNotifier) acceptNotifier->setEnabled(false);
    if (readNotifier) readNotifier->setEnabled(false);
    if (connection) connection->close();
    if (server) server->close();
    releaseProcess(kill);
    if (report && OnEnd) OnEnd(body, why);
}

// Lets go of the process object, which from then on deletes itself. The member is cleared first,
// so a second call does nothing. With kill the group is ended now; without it the VM has
// kExitGraceMs to exit by itself.
void TDebuggerComm::releaseProcess(bool kill) {
    if (!process) return;
    QProcess* p = process;
    const pid_t group = pid_t(pid);
    process = nullptr;
    p->disconnect(this);
    if (p->state() == QProcess::NotRunning) {
        // Deleted later, not now, as this can run inside the process's own finished signal.
        p->deleteLater();
        return;
    }
    // Reaped once it has gone; the group is ended if it lingers.
    connect(p, &QProcess::finished, p, &QObject::deleteLater);
    if (kill) {
        uProcessTree::KillProcessTree(group, kStopGraceMs);
    } else {
        // The timer is bound to p. A VM that exits in time takes p with it and the call never
        // happens, so a group id that the system has since reused is not hit.
        QTimer::singleShot(kExitGraceMs, p, [group] { uProcessTree::KillProcessTree(group, kStopGraceMs); });
    }
}

bool TDebuggerComm::SendFrame(std::uint8_t type, const QByteArray& body) {
    if (!connected || !connection || !connection->is_open()) return false;
    const std::size_t n = std::size_t(body.size());
    // The head counts too, so the longest body is 16384 - 5 = 16379 bytes.
    if (n + 5 > kVmFrameMax) {
        logLink(QString("A command of %1 bytes was not sent: KivoVM reads frames of at most %2 bytes.")
                    .arg(n + 5)
                    .arg(kVmFrameMax));
        return false;
    }
    std::string frame(5 + n, '\0');
    frame[0] = char(type);
    // Low byte first, as ParseFrame reads it: a body of 300 bytes gives 2C 01 00 00.
    for (int i = 0; i < 4; ++i) frame[1 + i] = char((n >> (8 * i)) & 0xFF);
    if (n) std::copy(body.constData(), body.constData() + n, frame.begin() + 5);
    return connection->send(frame, 1000).ok();
}

bool TDebuggerComm::Disconnect() {
    // A VM that has started but not connected yet is not ended here; CloseNow does that.
    if (!connected) return false;
    SendFrame(CMD_STOP, {});
    // Without the debugger the program would run on: Stop ends all of it.
    finish({}, {}, false, true);
    return true;
}

// Can be called in any state, also when nothing runs. A VM that finish has already let go is not
// touched: its own grace timer still looks after it.
void TDebuggerComm::CloseNow() {
    ++generation;
    if (live) finish({}, {}, false, true);
    releaseProcess(true);
    if (connection) connection.reset();
    if (server) server.reset();
    delete readNotifier;
    readNotifier = nullptr;
    delete acceptNotifier;
    acceptNotifier = nullptr;
    delete connectTimer;
    connectTimer = nullptr;
    connected = false;
}
