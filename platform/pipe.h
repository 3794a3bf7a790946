// Local message pipes over Unix domain sockets.
//
// A pipe name "\\.\pipe\NAME" (or the bare "NAME") is the socket NAME in the
// user's private folder: $XDG_RUNTIME_DIR/kivo/, else /tmp/kivo-<uid>/, made
// with mode 0700 and refused when it is not a real directory of ours that no
// one else may enter. A name that is an absolute path is used as it stands.
//
// Message mode (SOCK_SEQPACKET) keeps message boundaries: one send is one
// receive, and a zero-length message is a message. Byte mode (SOCK_STREAM) is
// a plain byte stream with a helper that reads one line.
//
// Nothing here throws or raises SIGPIPE; every failure comes back as a
// PipeResult with a status and a text. Both ends check that the peer runs as
// the expected user (our own effective uid unless told otherwise).
//
// Threads: one thread may send while another receives on the same
// connection; shutdown() may be called from any thread to wake a blocked
// receive or accept.
#pragma once

#include <sys/types.h>

#include <cstddef>
#include <string>
#include <string_view>

namespace kivo {

enum class PipeMode { Message, Byte };

// Largest message that message mode carries. Twice the largest debugger
// frame, and small enough for the default socket send buffer; byte mode has
// no such limit.
inline constexpr std::size_t kPipeMaxMessage = 128 * 1024;

// Default longest line receive_line accepts.
inline constexpr std::size_t kPipeMaxLine = 4 * 1024 * 1024;

enum class PipeStatus {
    Ok,
    Timeout,   // nothing within the time allowed (or nothing pending, for a zero wait)
    Closed,    // the peer went away, or the connection or listener was shut down
    NotFound,  // no server ready yet: no socket file, no one listening, or its queue full
    Denied,    // the peer runs as another user; the connection was closed
    TooLarge,  // a message over the limit: refused when sending, dropped when received
    Error,     // anything else; see code and text
};

struct PipeResult {
    PipeStatus status = PipeStatus::Ok;
    int code = 0;       // errno where one applies
    std::string text;   // empty on success

    bool ok() const { return status == PipeStatus::Ok; }
    explicit operator bool() const { return ok(); }
};

// The socket path for a pipe name, after making sure the private folder
// exists and is safe. Refuses empty names, names holding '/' or a NUL,
// "." and "..", and paths too long for a socket address.
PipeResult pipe_path(std::string_view name, std::string& path);

class PipeConnection {
public:
    PipeConnection() = default;
    ~PipeConnection();
    PipeConnection(PipeConnection&& other) noexcept;
    PipeConnection& operator=(PipeConnection&& other) noexcept;
    PipeConnection(const PipeConnection&) = delete;
    PipeConnection& operator=(const PipeConnection&) = delete;

    // One attempt. NotFound while the server is not there yet, Denied when
    // the server runs as another user than peer_uid (default: our own).
    static PipeResult connect(std::string_view name, PipeMode mode, PipeConnection& out);
    static PipeResult connect(std::string_view name, PipeMode mode, PipeConnection& out,
                              uid_t peer_uid);

    // Up to `tries` attempts, `delay_ms` apart, retrying only while the
    // server is not there yet or its queue of connections is full.
    static PipeResult connect_retry(std::string_view name, PipeMode mode, int tries,
                                    int delay_ms, PipeConnection& out);

    // Message mode: sends one message, at most kPipeMaxMessage bytes.
    // Byte mode: sends all the bytes. timeout_ms < 0 waits as long as it takes.
    PipeResult send(std::string_view data, int timeout_ms = -1);

    // Message mode: one whole message into `out` (resized to fit).
    // Byte mode: whatever bytes are ready (up to 64 KiB), waiting for some.
    // timeout_ms < 0 waits forever, 0 only takes what is already there.
    PipeResult receive(std::string& out, int timeout_ms = -1);

    // Byte mode: the next line without its line feed. Bytes after it are
    // kept for the next call. A line longer than max_length gives TooLarge;
    // an end of stream before a line feed gives Closed.
    PipeResult receive_line(std::string& line, int timeout_ms = -1,
                            std::size_t max_length = kPipeMaxLine);

    // Wakes a receive blocked in another thread; the connection stays open.
    void shutdown();
    void close();

    bool is_open() const { return fd_ >= 0; }
    int fd() const { return fd_; }
    PipeMode mode() const { return mode_; }
    pid_t peer_pid() const { return peer_pid_; }

private:
    friend class PipeServer;
    PipeConnection(int fd, PipeMode mode, pid_t peer_pid) : fd_(fd), mode_(mode), peer_pid_(peer_pid) {}

    int fd_ = -1;
    PipeMode mode_ = PipeMode::Message;
    pid_t peer_pid_ = 0;
    std::string pending_;  // byte mode: bytes read past the last line
};

class PipeServer {
public:
    PipeServer() = default;
    ~PipeServer();
    PipeServer(PipeServer&& other) noexcept;
    PipeServer& operator=(PipeServer&& other) noexcept;
    PipeServer(const PipeServer&) = delete;
    PipeServer& operator=(const PipeServer&) = delete;

    // Creates the socket and listens. A socket file left by a server that
    // is gone is replaced; one with a live server gives Error (EADDRINUSE).
    static PipeResult listen(std::string_view name, PipeMode mode, PipeServer& out);

    // Takes one connection. timeout_ms < 0 waits forever; 0 takes only a
    // pending one (for an event loop watching fd()), giving Timeout when
    // there is none. A peer of another user is closed and gives Denied.
    PipeResult accept(PipeConnection& out, int timeout_ms = -1);

    // The user id accepted peers must run as; our effective uid unless set
    // after listen().
    void set_peer_uid(uid_t uid) { peer_uid_ = uid; }

    // Wakes an accept blocked in another thread; it and later ones give Closed.
    void shutdown();
    // Closes the listener and removes its socket file.
    void close();

    bool is_open() const { return fd_ >= 0; }
    // Non-blocking; readable when a connection is pending.
    int fd() const { return fd_; }
    const std::string& path() const { return path_; }

private:
    int fd_ = -1;
    PipeMode mode_ = PipeMode::Message;
    uid_t peer_uid_ = static_cast<uid_t>(-1);
    std::string path_;
    dev_t dev_ = 0;
    ino_t ino_ = 0;
};

}  // namespace kivo
