/*
 * Provides named pipes over Unix-domain sockets. A name is turned into a socket path, PipeServer
 * binds and accepts there, PipeConnection connects to it, and both sides compare the peer's user
 * id before they hand a connection out. Sockets are waited on with poll against a deadline fixed
 * at the start of the call, so interruptions and partial transfers do not stretch a timeout. Each
 * descriptor has one owner, and a moved-from object holds -1. In byte mode pending_ carries what
 * was read past the last line, and receive hands that out before it reads the socket again.
 */
#include "platform/pipe.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <system_error>
#include <thread>

namespace kivo {

namespace {

using Clock = std::chrono::steady_clock;

// The Windows spelling of a pipe name. pipe_path strips it, so \\.\pipe\build and build lead to
// the same socket.
constexpr std::string_view kPipePrefix = "\\\\.\\pipe\\";

std::string sys_text(int err) { return std::generic_category().message(err); }

// An err of 0 marks a failure that no system call reported, and the text then stands alone.
// Otherwise the system's message follows a colon, as in "cannot create a socket: Too many open
// files".
PipeResult fail(PipeStatus status, int err, std::string text) {
    if (err != 0) text += ": " + sys_text(err);
    return PipeResult{status, err, std::move(text)};
}

PipeResult okay() { return PipeResult{}; }

// Folds ASCII letters only and so does not depend on the locale. A text shorter than the prefix
// does not match.
bool starts_with_nocase(std::string_view s, std::string_view prefix) {
    if (s.size() < prefix.size()) return false;
    for (std::size_t i = 0; i < prefix.size(); ++i) {
        unsigned char a = static_cast<unsigned char>(s[i]), b = static_cast<unsigned char>(prefix[i]);
        if (a >= 'A' && a <= 'Z') a = static_cast<unsigned char>(a - 'A' + 'a');
        if (b >= 'A' && b <= 'Z') b = static_cast<unsigned char>(b - 'A' + 'a');
        if (a != b) return false;
    }
    return true;
}

// Picks the folder for pipes given by a bare name. XDG_RUNTIME_DIR=/run/user/1000/ gives
// /run/user/1000/kivo; without a usable value, user 1000 gets /tmp/kivo-1000, where the number
// keeps users apart in the shared /tmp.
std::string private_folder() {
    const char* xdg = std::getenv("XDG_RUNTIME_DIR");
    // A relative XDG_RUNTIME_DIR is invalid and ignored.
    if (xdg && xdg[0] == '/') {
        std::string base(xdg);
        while (base.size() > 1 && base.back() == '/') base.pop_back();
        // A base of "/" alone becomes empty, so that the result is /kivo and not //kivo.
        if (base == "/") base.clear();
        return base + "/kivo";
    }
    return "/tmp/kivo-" + std::to_string(geteuid());
}

// The folder holds our sockets; anyone who could write to it could put their
// own server in place of ours, so it must be a real directory of ours alone.
PipeResult ensure_private_folder(const std::string& folder) {
    // Creating first and looking afterwards leaves no gap between a test and the creation. A
    // folder that already exists goes on to the checks below, and so does one made just now.
    if (::mkdir(folder.c_str(), 0700) == 0) {
        // The umask may have taken bits we need.
        if (::chmod(folder.c_str(), 0700) != 0)
            return fail(PipeStatus::Error, errno, "cannot set the mode of pipe folder " + folder);
    } else if (errno != EEXIST) {
        return fail(PipeStatus::Error, errno, "cannot create pipe folder " + folder);
    }
    struct stat st {};
    // lstat looks at the entry itself; stat would follow a link and report on the folder behind
    // it.
    if (::lstat(folder.c_str(), &st) != 0)
        return fail(PipeStatus::Error, errno, "cannot examine pipe folder " + folder);
    if (S_ISLNK(st.st_mode))
        return fail(PipeStatus::Error, 0, "pipe folder " + folder + " is a symbolic link; refusing to use it");
    if (!S_ISDIR(st.st_mode))
        return fail(PipeStatus::Error, 0, "pipe folder " + folder + " is not a directory; refusing to use it");
    if (st.st_uid != geteuid())
        return fail(PipeStatus::Error, 0,
                    "pipe folder " + folder + " belongs to user " + std::to_string(st.st_uid) +
                        "; refusing to use it");
    // Any permission bit for group or others is enough to refuse: 0750 & 077 leaves 050, while
    // 0700 leaves 0.
    if ((st.st_mode & 077) != 0) {
        char mode[8];
        std::snprintf(mode, sizeof mode, "%04o", static_cast<unsigned>(st.st_mode & 07777));
        return fail(PipeStatus::Error, 0,
                    "pipe folder " + folder + " is open to other users (mode " + mode +
                        "); refusing to use it");
    }
    return okay();
}

// The length test is strict to keep room for the closing zero, which the memset supplies. Linux
// has 108 bytes in sun_path, so the longest path is 107 bytes. pipe_path applies the same limit,
// which is why callers holding a path from it do not look at the result.
bool fill_address(const std::string& path, sockaddr_un& addr) {
    if (path.size() >= sizeof addr.sun_path) return false;
    std::memset(&addr, 0, sizeof addr);
    addr.sun_family = AF_UNIX;
    std::memcpy(addr.sun_path, path.data(), path.size());
    return true;
}

// Both types are connected and keep the order of the data. SOCK_SEQPACKET also keeps the
// boundaries between messages, and SOCK_STREAM does not. Both ends must use the same mode to
// connect.
int socket_type(PipeMode mode) { return mode == PipeMode::Message ? SOCK_SEQPACKET : SOCK_STREAM; }

// Remaining milliseconds until `deadline`, for poll: -1 waits forever.
int remaining_ms(int timeout_ms, Clock::time_point deadline) {
    if (timeout_ms < 0) return -1;
    // The cast cuts off fractions, so less than a millisecond left counts as 0 and poll returns at
    // once instead of waiting.
    auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
    return left > 0 ? static_cast<int>(left) : 0;
}

// For a negative timeout the value is only a placeholder, because remaining_ms tests timeout_ms
// before it looks at the deadline. A timeout of 0 gives a deadline already reached, which makes
// poll a single look.
Clock::time_point deadline_for(int timeout_ms) {
    return Clock::now() + std::chrono::milliseconds(timeout_ms < 0 ? 0 : timeout_ms);
}

// Waits for `events` on fd. Ok, Timeout or Error.
PipeResult wait_for(int fd, short events, int timeout_ms, Clock::time_point deadline, short* revents = nullptr) {
    // A signal restarts the poll with the time that is left: a 500 ms wait interrupted after 200
    // ms goes on for about 300 ms.
    for (;;) {
        pollfd p{fd, events, 0};
        int n = ::poll(&p, 1, remaining_ms(timeout_ms, deadline));
        // A hang-up or socket error also counts as Ok here. The send or recv that follows finds
        // the exact reason, and accept reads it from revents.
        if (n > 0) {
            if (revents) *revents = p.revents;
            if (p.revents & POLLNVAL) return fail(PipeStatus::Error, EBADF, "pipe wait failed");
            return okay();
        }
        if (n == 0) return fail(PipeStatus::Timeout, 0, "timed out waiting on the pipe");
        if (errno != EINTR) return fail(PipeStatus::Error, errno, "pipe wait failed");
    }
}

// Errors that mean the other end has closed. Callers report them as Closed, apart from real
// failures.
bool peer_gone(int err) { return err == EPIPE || err == ECONNRESET || err == ENOTCONN; }

// Message sockets report each sender's credentials with every message, so a
// zero-length message can be told from the end of the connection.
void prepare_socket(int fd, PipeMode mode) {
    if (mode != PipeMode::Message) return;
    int one = 1;
    ::setsockopt(fd, SOL_SOCKET, SO_PASSCRED, &one, sizeof one);
    // A message must fit the send buffer whole.
    constexpr int wanted = static_cast<int>(kPipeMaxMessage) + 4096;
    int current = 0;
    socklen_t len = sizeof current;
    // Linux doubles the size given to SO_SNDBUF and reports the doubled figure, hence the
    // comparison with twice the wanted size. A buffer that is already large enough is left alone.
    if (::getsockopt(fd, SOL_SOCKET, SO_SNDBUF, &current, &len) == 0 && current < 2 * wanted)
        ::setsockopt(fd, SOL_SOCKET, SO_SNDBUF, &wanted, sizeof wanted);
}

// The kernel records these credentials when the connection is made, or for a server when it starts
// to listen, so they do not come from anything the peer sends. pid is written only when the user
// matches.
PipeResult check_peer(int fd, uid_t expected, pid_t& pid) {
    ucred cred {};
    socklen_t len = sizeof cred;
    if (::getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &cred, &len) != 0)
        return fail(PipeStatus::Error, errno, "cannot read the pipe peer's credentials");
    if (cred.uid != expected)
        return fail(PipeStatus::Denied, 0,
                    "pipe peer runs as user " + std::to_string(cred.uid) + ", not " + std::to_string(expected) +
                        "; connection refused");
    pid = cred.pid;
    return okay();
}

// Closes any descriptors a peer passed along with a message.
void drop_passed_fds(msghdr& msg, bool& had_creds) {
    // Descriptors sent by a peer are already open in this process when recvmsg returns, so
    // ignoring them would leak them. had_creds is only ever set to true here; the caller starts it
    // at false.
    for (cmsghdr* c = CMSG_FIRSTHDR(&msg); c; c = CMSG_NXTHDR(&msg, c)) {
        if (c->cmsg_level != SOL_SOCKET) continue;
        if (c->cmsg_type == SCM_CREDENTIALS) had_creds = true;
        if (c->cmsg_type == SCM_RIGHTS) {
            // cmsg_len includes the header. With a 16-byte header and two descriptors it is 24,
            // and (24 - 16) / 4 gives 2.
            std::size_t count = (c->cmsg_len - CMSG_LEN(0)) / sizeof(int);
            auto* data = reinterpret_cast<unsigned char*>(CMSG_DATA(c));
            for (std::size_t i = 0; i < count; ++i) {
                int passed;
                // Copied byte by byte, since the control data need not be aligned for an int.
                std::memcpy(&passed, data + i * sizeof(int), sizeof passed);
                ::close(passed);
            }
        }
    }
}

}  // namespace

// Turns a name into a socket path and, for a bare name, makes sure its folder exists. path is
// written only on success. A NUL byte is refused because the socket address would end there and
// name a different file.
PipeResult pipe_path(std::string_view name, std::string& path) {
    if (name.find('\0') != std::string_view::npos)
        return fail(PipeStatus::Error, EINVAL, "pipe name holds a NUL byte");
    sockaddr_un addr {};
    // An absolute path is taken as it stands: its folder is neither created nor examined.
    if (!name.empty() && name.front() == '/') {
        if (name.size() >= sizeof addr.sun_path)
            return fail(PipeStatus::Error, ENAMETOOLONG, "pipe path " + std::string(name) + " is too long");
        path.assign(name);
        return okay();
    }
    std::string_view bare = starts_with_nocase(name, kPipePrefix) ? name.substr(kPipePrefix.size()) : name;
    if (bare.empty()) return fail(PipeStatus::Error, EINVAL, "pipe name is empty");
    if (bare.find('/') != std::string_view::npos || bare == "." || bare == "..")
        return fail(PipeStatus::Error, EINVAL,
                    "pipe name " + std::string(name) + " would leave the pipe folder");
    std::string folder = private_folder();
    std::string full = folder + "/" + std::string(bare);
    // The length is tested before the folder is made, so a name that is too long leaves nothing
    // behind on disk.
    if (full.size() >= sizeof addr.sun_path)
        return fail(PipeStatus::Error, ENAMETOOLONG, "pipe path " + full + " is too long");
    PipeResult r = ensure_private_folder(folder);
    if (!r) return r;
    path = std::move(full);
    return okay();
}

// ---- PipeConnection ------------------------------------------------------

PipeConnection::~PipeConnection() { close(); }

PipeConnection::PipeConnection(PipeConnection&& other) noexcept
    : fd_(other.fd_), mode_(other.mode_), peer_pid_(other.peer_pid_), pending_(std::move(other.pending_)) {
    // Without this both objects would close the same descriptor. pending_ is cleared because a
    // moved-from string may hold anything.
    other.fd_ = -1;
    other.pending_.clear();
}

PipeConnection& PipeConnection::operator=(PipeConnection&& other) noexcept {
    if (this != &other) {
        // The connection held so far is closed first, or its descriptor would be lost when fd_ is
        // overwritten.
        close();
        fd_ = other.fd_;
        mode_ = other.mode_;
        peer_pid_ = other.peer_pid_;
        pending_ = std::move(other.pending_);
        other.fd_ = -1;
        other.pending_.clear();
    }
    return *this;
}

// Without an explicit user, the server must run as our own effective user.
PipeResult PipeConnection::connect(std::string_view name, PipeMode mode, PipeConnection& out) {
    return connect(name, mode, out, geteuid());
}

PipeResult PipeConnection::connect(std::string_view name, PipeMode mode, PipeConnection& out, uid_t peer_uid) {
    // Closed before anything can fail, so out is unconnected after every unsuccessful call.
    out.close();
    std::string path;
    PipeResult r = pipe_path(name, path);
    if (!r) return r;
    sockaddr_un addr {};
    fill_address(path, addr);
    int fd = ::socket(AF_UNIX, socket_type(mode) | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    if (fd < 0) return fail(PipeStatus::Error, errno, "cannot create a socket");
    // Non-blocking, so a server whose queue is full cannot hold us here.
    int rc;
    do {
        rc = ::connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr);
    } while (rc != 0 && errno == EINTR);
    if (rc != 0) {
        int err = errno;
        ::close(fd);
        // No socket file, a file no one listens on, and a full queue can all pass with time. They
        // become NotFound, the one status connect_retry tries again on.
        bool not_yet = err == ENOENT || err == ECONNREFUSED || err == EAGAIN;
        return fail(not_yet ? PipeStatus::NotFound : PipeStatus::Error, err, "cannot connect to pipe " + path);
    }
    int flags = ::fcntl(fd, F_GETFL);
    // Back to blocking mode. send and the receive functions pass MSG_DONTWAIT on each call and do
    // their waiting in poll, so they do not depend on this flag.
    if (flags >= 0) ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK);
    pid_t pid = 0;
    // Until the assignment to out no object owns fd, so a refused peer means closing it by hand.
    r = check_peer(fd, peer_uid, pid);
    if (!r) {
        ::close(fd);
        return r;
    }
    prepare_socket(fd, mode);
    out = PipeConnection(fd, mode, pid);
    return okay();
}

PipeResult PipeConnection::connect_retry(std::string_view name, PipeMode mode, int tries, int delay_ms,
                                         PipeConnection& out) {
    // At least one attempt is made, so r holds the outcome of a real connect when the loop ends.
    if (tries < 1) tries = 1;
    PipeResult r;
    for (int i = 1; i <= tries; ++i) {
        r = connect(name, mode, out);
        // Success returns at once, and so does a failure that waiting will not cure, such as
        // Denied.
        if (r.status != PipeStatus::NotFound) return r;
        // There is no pause after the last attempt: 3 tries with a delay of 100 ms sleep for 200
        // ms in all.
        if (i < tries && delay_ms > 0) std::this_thread::sleep_for(std::chrono::milliseconds(delay_ms));
    }
    r.text = "gave up after " + std::to_string(tries) + " tries: " + r.text;
    return r;
}

// Ok means that the kernel has taken the data, not that the peer has read it. The deadline covers
// the whole call, however many pieces a stream needs.
PipeResult PipeConnection::send(std::string_view data, int timeout_ms) {
    if (fd_ < 0) return fail(PipeStatus::Closed, 0, "pipe is not connected");
    if (mode_ == PipeMode::Message && data.size() > kPipeMaxMessage)
        return fail(PipeStatus::TooLarge, EMSGSIZE,
                    "message of " + std::to_string(data.size()) + " bytes exceeds the pipe limit of " +
                        std::to_string(kPipeMaxMessage));
    auto deadline = deadline_for(timeout_ms);
    std::size_t done = 0;
    // A message goes in one piece or not at all; a stream may take several.
    do {
        // MSG_NOSIGNAL turns a vanished peer into EPIPE, reported below as Closed. Without it
        // SIGPIPE would by default end the process.
        ssize_t n = ::send(fd_, data.data() + done, data.size() - done, MSG_NOSIGNAL | MSG_DONTWAIT);
        if (n >= 0) {
            done += static_cast<std::size_t>(n);
            continue;
        }
        int err = errno;
        if (err == EINTR) continue;
        if (err == EAGAIN || err == EWOULDBLOCK) {
            // The send buffer is full, so wait until the peer has read some. In byte mode a
            // Timeout from here can follow a partial send: the first done bytes are already on
            // their way.
            PipeResult w = wait_for(fd_, POLLOUT, timeout_ms, deadline);
            if (!w) return w;
            continue;
        }
        if (peer_gone(err)) return fail(PipeStatus::Closed, err, "pipe peer went away");
        if (err == EMSGSIZE) return fail(PipeStatus::TooLarge, err, "the system refused a message this large");
        return fail(PipeStatus::Error, err, "pipe send failed");
    } while (done < data.size());
    return okay();
}

namespace {

// Byte mode: appends whatever bytes are ready (waiting for some) to `out`.
PipeResult receive_bytes(int fd, std::string& out, int timeout_ms, Clock::time_point deadline) {
    constexpr std::size_t chunk = 64 * 1024;
    for (;;) {
        PipeResult w = wait_for(fd, POLLIN, timeout_ms, deadline);
        if (!w) return w;
        std::size_t old = out.size();
        // The bytes are read straight into the end of the string, which is then cut to what
        // arrived. With 10 bytes held and 100 received, the size goes from 10 to 65546 and then to
        // 110. The old content stays in front, as receive_line needs.
        out.resize(old + chunk);
        ssize_t n = ::recv(fd, out.data() + old, chunk, MSG_DONTWAIT);
        // Kept at once, because the resize may change errno.
        int err = errno;
        out.resize(old + (n > 0 ? static_cast<std::size_t>(n) : 0));
        if (n > 0) return okay();
        if (n == 0) return fail(PipeStatus::Closed, 0, "pipe peer closed the connection");
        // Readiness can be gone again by the time of the read, so the loop waits for the rest of
        // the time.
        if (err == EINTR || err == EAGAIN || err == EWOULDBLOCK) continue;
        if (peer_gone(err)) return fail(PipeStatus::Closed, err, "pipe peer went away");
        return fail(PipeStatus::Error, err, "pipe receive failed");
    }
}

// Message mode: one whole message into `out`.
PipeResult receive_message(int fd, std::string& out, int timeout_ms, Clock::time_point deadline) {
    for (;;) {
        PipeResult w = wait_for(fd, POLLIN, timeout_ms, deadline);
        if (!w) return w;
        // Learn the size first so the buffer fits the message exactly.
        ssize_t size = ::recv(fd, nullptr, 0, MSG_PEEK | MSG_TRUNC | MSG_DONTWAIT);
        if (size < 0) {
            int err = errno;
            if (err == EINTR || err == EAGAIN || err == EWOULDBLOCK) continue;
            if (peer_gone(err)) return fail(PipeStatus::Closed, err, "pipe peer went away");
            return fail(PipeStatus::Error, err, "pipe receive failed");
        }
        if (static_cast<std::size_t>(size) > kPipeMaxMessage) {
            // Takes the oversized message off the queue without copying it, so the next receive
            // starts at the message after it.
            ssize_t dropped = ::recv(fd, nullptr, 0, MSG_TRUNC | MSG_DONTWAIT);
            (void)dropped;
            return fail(PipeStatus::TooLarge, EMSGSIZE,
                        "received a message of " + std::to_string(size) + " bytes, over the pipe limit of " +
                            std::to_string(kPipeMaxMessage) + "; dropped");
        }
        // The size is 0 both for an empty message and at the end of the connection. The recvmsg
        // below is still needed to tell them apart.
        out.resize(static_cast<std::size_t>(size));
        // Room for the sender's credentials and a few descriptors a peer may push on us.
        alignas(cmsghdr) unsigned char control[CMSG_SPACE(sizeof(ucred)) + CMSG_SPACE(16 * sizeof(int))];
        iovec iov{out.data(), out.size()};
        msghdr msg {};
        msg.msg_iov = &iov;
        msg.msg_iovlen = 1;
        msg.msg_control = control;
        msg.msg_controllen = sizeof control;
        // MSG_TRUNC makes n the real length even when the buffer is smaller. MSG_CMSG_CLOEXEC
        // keeps passed descriptors out of a program started before they are closed.
        ssize_t n = ::recvmsg(fd, &msg, MSG_DONTWAIT | MSG_TRUNC | MSG_CMSG_CLOEXEC);
        if (n < 0) {
            int err = errno;
            out.clear();
            if (err == EINTR || err == EAGAIN || err == EWOULDBLOCK) continue;
            if (peer_gone(err)) return fail(PipeStatus::Closed, err, "pipe peer went away");
            return fail(PipeStatus::Error, err, "pipe receive failed");
        }
        bool had_creds = false;
        // Done before n is judged, so the passed descriptors are closed on the error returns below
        // as well.
        drop_passed_fds(msg, had_creds);
        // SO_PASSCRED from prepare_socket makes credentials come with each message, even an empty
        // one. Zero bytes without them are therefore the end of the connection.
        if (n == 0 && !had_creds) return fail(PipeStatus::Closed, 0, "pipe peer closed the connection");
        // The message read can be longer than the one measured, for instance when another reader
        // took that one in between.
        if ((msg.msg_flags & MSG_TRUNC) || static_cast<std::size_t>(n) > out.size()) {
            out.clear();
            return fail(PipeStatus::TooLarge, EMSGSIZE,
                        "received message of " + std::to_string(n) + " bytes was truncated; dropped");
        }
        out.resize(static_cast<std::size_t>(n));
        return okay();
    }
}

}  // namespace

// Message mode delivers one whole message, byte mode whatever is at hand, which may be part of
// what the peer sent or several sends together. out is emptied first and holds no data after a
// failure.
PipeResult PipeConnection::receive(std::string& out, int timeout_ms) {
    out.clear();
    if (fd_ < 0) return fail(PipeStatus::Closed, 0, "pipe is not connected");
    auto deadline = deadline_for(timeout_ms);
    if (mode_ == PipeMode::Message) return receive_message(fd_, out, timeout_ms, deadline);
    // What receive_line read too far comes first: after it took "a" from "a\nbc", this returns
    // "bc" without touching the socket. out is empty at the swap, so pending_ ends up empty.
    if (!pending_.empty()) {
        out.swap(pending_);
        return okay();
    }
    return receive_bytes(fd_, out, timeout_ms, deadline);
}

// Collects bytes in pending_ until a newline appears, then returns the text before it and keeps
// the rest for the next call. The newline is removed, but a carriage return before it stays. After
// a Timeout the partial line remains in pending_, and a later call goes on from there.
PipeResult PipeConnection::receive_line(std::string& line, int timeout_ms, std::size_t max_length) {
    line.clear();
    if (fd_ < 0) return fail(PipeStatus::Closed, 0, "pipe is not connected");
    if (mode_ != PipeMode::Byte) return fail(PipeStatus::Error, EINVAL, "lines are read from byte-mode pipes only");
    auto deadline = deadline_for(timeout_ms);
    std::size_t scanned = 0;
    for (;;) {
        std::size_t eol = pending_.find('\n', scanned);
        // The limit does not count the newline. With max_length 5, "hello\n" has its newline at
        // index 5 and passes.
        if (eol != std::string::npos && eol <= max_length) {
            line.assign(pending_, 0, eol);
            pending_.erase(0, eol + 1);
            return okay();
        }
        // Stops either at a newline found too late or at a buffer already past the limit without
        // one. So pending_ grows no further than one chunk beyond max_length.
        if (eol != std::string::npos || pending_.size() > max_length) {
            pending_.clear();
            return fail(PipeStatus::TooLarge, EMSGSIZE,
                        "line longer than " + std::to_string(max_length) + " bytes; dropped");
        }
        // The bytes so far hold no newline, so the next search starts behind them and a long line
        // is not scanned over and over.
        scanned = pending_.size();
        PipeResult r = receive_bytes(fd_, pending_, timeout_ms, deadline);
        if (!r) {
            // A line cut off by the end of the stream is no line.
            if (r.status == PipeStatus::Closed) pending_.clear();
            return r;
        }
    }
}

// Ends the traffic in both directions and wakes a thread waiting in send or receive. The
// descriptor stays open, so its number cannot be reused for something else until close.
void PipeConnection::shutdown() {
    if (fd_ >= 0) ::shutdown(fd_, SHUT_RDWR);
}

// May be called repeatedly; the destructor, the move assignment, connect and accept rely on that.
// Clearing pending_ keeps old bytes out of the next connection made in this object.
void PipeConnection::close() {
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
    peer_pid_ = 0;
    pending_.clear();
}

// ---- PipeServer ----------------------------------------------------------

PipeServer::~PipeServer() { close(); }

PipeServer::PipeServer(PipeServer&& other) noexcept
    : fd_(other.fd_), mode_(other.mode_), peer_uid_(other.peer_uid_), path_(std::move(other.path_)),
      dev_(other.dev_), ino_(other.ino_) {
    other.fd_ = -1;
    // An empty path_ keeps the moved-from server from removing the socket file, which still
    // matches the device and inode it remembers.
    other.path_.clear();
}

PipeServer& PipeServer::operator=(PipeServer&& other) noexcept {
    if (this != &other) {
        // Also removes the socket file of the pipe served so far, before path_ is overwritten.
        close();
        fd_ = other.fd_;
        mode_ = other.mode_;
        peer_uid_ = other.peer_uid_;
        path_ = std::move(other.path_);
        dev_ = other.dev_;
        ino_ = other.ino_;
        other.fd_ = -1;
        other.path_.clear();
    }
    return *this;
}

namespace {

// What is listening on an existing socket file: NotFound when no one is
// (a stale file), Ok when a server answers.
PipeResult probe(const sockaddr_un& addr, PipeMode mode) {
    // Tests by connecting and hanging up at once, so a live server sees a connection that ends
    // straight away.
    int fd = ::socket(AF_UNIX, socket_type(mode) | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    if (fd < 0) return fail(PipeStatus::Error, errno, "cannot create a socket");
    int rc = ::connect(fd, reinterpret_cast<const sockaddr*>(&addr), sizeof addr);
    int err = errno;
    ::close(fd);
    // A full queue (EAGAIN) and a socket of the other mode (EPROTOTYPE) also prove that the path
    // is in use.
    if (rc == 0 || err == EAGAIN || err == EPROTOTYPE) return okay();
    if (err == ECONNREFUSED || err == ENOENT) return fail(PipeStatus::NotFound, err, "");
    return fail(PipeStatus::Error, err, "cannot examine the existing pipe socket");
}

}  // namespace

// Binds the socket, clearing away a stale file if need be, and starts listening. out receives the
// descriptor and path only at the very end, so a failed call leaves it closed and the cleanup to
// the code here.
PipeResult PipeServer::listen(std::string_view name, PipeMode mode, PipeServer& out) {
    out.close();
    std::string path;
    PipeResult r = pipe_path(name, path);
    if (!r) return r;
    sockaddr_un addr {};
    fill_address(path, addr);
    int fd = ::socket(AF_UNIX, socket_type(mode) | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    if (fd < 0) return fail(PipeStatus::Error, errno, "cannot create a socket");

    // Binds at most three times. After a stale file is removed another server may take the path
    // first, and the next round then examines that one afresh.
    for (int attempt = 0;; ++attempt) {
        if (::bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) == 0) break;
        int err = errno;
        if (err != EADDRINUSE || attempt >= 2) {
            ::close(fd);
            return fail(PipeStatus::Error, err, "cannot create pipe " + path);
        }
        struct stat st {};
        // An ordinary file or folder at the path is reported and never removed.
        if (::lstat(path.c_str(), &st) == 0 && !S_ISSOCK(st.st_mode)) {
            ::close(fd);
            return fail(PipeStatus::Error, EEXIST, "cannot create pipe " + path + ": a file that is not a socket");
        }
        PipeResult live = probe(addr, mode);
        if (live.ok()) {
            ::close(fd);
            return fail(PipeStatus::Error, EADDRINUSE, "pipe " + path + " is already served by another process");
        }
        if (live.status != PipeStatus::NotFound) {
            ::close(fd);
            return live;
        }
        // Left behind by a server that is gone.
        if (::unlink(path.c_str()) != 0 && errno != ENOENT) {
            int uerr = errno;
            ::close(fd);
            return fail(PipeStatus::Error, uerr, "cannot remove stale pipe " + path);
        }
    }
    // Only our user may connect, also where an absolute path puts the socket
    // in a shared folder; the peer check stays the real guard.
    ::chmod(path.c_str(), 0600);
    // Between bind and this call a client gets ECONNREFUSED, which connect reports as NotFound, so
    // connect_retry simply tries again.
    if (::listen(fd, SOMAXCONN) != 0) {
        int err = errno;
        ::close(fd);
        ::unlink(path.c_str());
        return fail(PipeStatus::Error, err, "cannot listen on pipe " + path);
    }
    prepare_socket(fd, mode);
    struct stat st {};
    ::lstat(path.c_str(), &st);
    out.fd_ = fd;
    out.mode_ = mode;
    out.peer_uid_ = geteuid();
    out.path_ = path;
    // Device and inode identify this very file. close compares them, since a later server can have
    // a socket at the same path.
    out.dev_ = st.st_dev;
    out.ino_ = st.st_ino;
    return okay();
}

// Waits for one client and hands it out only when it runs as the user who called listen. out is
// closed first and stays unconnected on failure.
PipeResult PipeServer::accept(PipeConnection& out, int timeout_ms) {
    out.close();
    if (fd_ < 0) return fail(PipeStatus::Closed, 0, "pipe server is not listening");
    auto deadline = deadline_for(timeout_ms);
    for (;;) {
        short revents = 0;
        PipeResult w = wait_for(fd_, POLLIN, timeout_ms, deadline, &revents);
        if (!w) return w;
        // shutdown from another thread shows up as a hang-up on the listening socket. Closed tells
        // an accept loop to end.
        if (revents & (POLLHUP | POLLERR)) return fail(PipeStatus::Closed, 0, "pipe server was shut down");
        int cfd = ::accept4(fd_, nullptr, nullptr, SOCK_CLOEXEC);
        if (cfd < 0) {
            int err = errno;
            // The client may have left between the poll and the accept. A caller with a timeout of
            // 0 gets its answer now; others wait for the time that remains.
            if (err == EAGAIN || err == EWOULDBLOCK || err == EINTR || err == ECONNABORTED) {
                if (timeout_ms == 0) return fail(PipeStatus::Timeout, 0, "no pending connection");
                continue;
            }
            return fail(PipeStatus::Error, err, "cannot accept a pipe connection");
        }
        pid_t pid = 0;
        // A refused client ends only this call, with Denied. The server goes on listening, and
        // accept can be called again.
        PipeResult r = check_peer(cfd, peer_uid_, pid);
        if (!r) {
            ::close(cfd);
            return r;
        }
        prepare_socket(cfd, mode_);
        out = PipeConnection(cfd, mode_, pid);
        return okay();
    }
}

// Makes a waiting accept return Closed. The descriptor and the socket file remain until close.
void PipeServer::shutdown() {
    if (fd_ >= 0) ::shutdown(fd_, SHUT_RDWR);
}

void PipeServer::close() {
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
    // Remove the socket file only while it is still ours: a later server may
    // have replaced it.
    if (!path_.empty()) {
        struct stat st {};
        if (::lstat(path_.c_str(), &st) == 0 && S_ISSOCK(st.st_mode) && st.st_dev == dev_ && st.st_ino == ino_)
            ::unlink(path_.c_str());
    }
    path_.clear();
}

}  // namespace kivo
