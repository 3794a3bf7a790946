// The IDE's end of the debugger pipe: a pipe of this session's own name,
// KivoVM started on the program in debug mode in its own process group, the
// VM's frames handed to the owner on the event loop as they arrive, and the
// VM ended when the session closes.
//
// Everything runs on the event loop (the pipe through socket notifiers, the
// process through QProcess): nothing blocks and no thread is involved. Only
// the VM this link started may connect; any other peer is turned away.
//
// Every session that started ends exactly once: either by the VM's own end
// event (passed on as a frame), or by one local end report (OnEnd) when the
// VM never connected in time, ended, or its pipe closed. Disconnect and
// CloseNow end it on the owner's word and report nothing.
#pragma once

#include <QByteArray>
#include <QObject>
#include <QString>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

class QProcess;
class QSocketNotifier;
class QTimer;
namespace kivo {
class PipeServer;
class PipeConnection;
}  // namespace kivo

// The link's limits. KivoVM reads at most kVmFrameMax bytes a frame (head
// included) and drops a longer command unread, so such a send is refused.
inline constexpr std::size_t kVmFrameMax = 16384;
inline constexpr std::size_t kFrameBuffer = 65536;
// The time a started VM has to connect.
inline constexpr int kConnectLimitMs = 10000;
// The log's colour ($BBGGRR) for the news of the link.
inline constexpr std::uint32_t clLinkNews = 0x00FFFF;

class TDebuggerComm : public QObject {
public:
    using TFrameHandler = std::function<void(std::int32_t type, const QByteArray& body)>;
    // body is the end event's JSON ({"reason": ...}); why says what happened.
    using TEndHandler = std::function<void(const QByteArray& body, const QString& why)>;

    TDebuggerComm();
    ~TDebuggerComm() override;

    TFrameHandler OnFrame;
    std::function<void()> OnConnected;
    TEndHandler OnEnd;
    int ConnectLimitMs = kConnectLimitMs;

    // Listens on a fresh pipe, then starts vmPath with [program, "--debug"]
    // in the program's folder. True once the process has started; false (with
    // the reason) when nothing could be started.
    bool StartVM(const QString& vmPath, const QString& programPath, QString& error);
    // One frame; false when not connected, when the frame is over what the
    // VM reads (logged with the limit), or when the write fails.
    bool SendFrame(std::uint8_t type, const QByteArray& body);
    // Sends CMD_STOP and ends the VM's group; false when not connected.
    bool Disconnect();
    // Ends a VM that is left and closes the pipe, without CMD_STOP.
    void CloseNow();

    bool Connected() const { return connected; }
    // A session started and not yet ended.
    bool Live() const { return live; }
    const QString& PipeName() const { return pipeName; }
    qint64 ProcessId() const { return pid; }

    // One pipe message as one frame: false, with the reason, for a message
    // shorter than the head, over the receive buffer, or whose head claims
    // more bytes than it holds.
    static bool ParseFrame(const std::string& message, std::int32_t& type, QByteArray& body, QString& why);

private:
    void onConnectionPending();
    void onReadable();
    void onProcessEnded(int exitCode, bool crashed);
    void finish(const QByteArray& body, const QString& why, bool report, bool kill);
    void releaseProcess(bool kill);

    QString pipeName;
    std::unique_ptr<kivo::PipeServer> server;
    std::unique_ptr<kivo::PipeConnection> connection;
    QSocketNotifier* acceptNotifier = nullptr;
    QSocketNotifier* readNotifier = nullptr;
    QProcess* process = nullptr;
    QTimer* connectTimer = nullptr;
    qint64 pid = 0;
    bool connected = false;
    bool live = false;
    std::uint64_t generation = 0;
};
