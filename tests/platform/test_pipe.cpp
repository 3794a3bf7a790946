/*
 * Exercises named local pipes over Unix sockets: mapping a name to a socket path, listening,
 * connecting, accepting, and sending messages or lines. Each test starts with a temporary runtime
 * folder that the fixture puts in XDG_RUNTIME_DIR and removes afterwards. Many tests hold both
 * ends in one process: listen, connect, then accept, after which `served` and `client` are the two
 * ends of one link. Message mode is checked for kept boundaries, byte mode for lines cut from a
 * stream. Several tests use raw socket calls to create situations the wrapper itself would not
 * produce.
 */
#include "platform/pipe.h"

#include <gtest/gtest.h>

#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

using namespace kivo;
namespace fs = std::filesystem;

namespace {

// Every test gets its own runtime folder, so runs never meet.
class Pipe : public ::testing::Test {
protected:
    void SetUp() override {
        // mkdtemp writes the chosen name over the X's, so it needs a writable array and not a
        // literal.
        char tmpl[] = "/tmp/kivo-pipe-test-XXXXXX";
        ASSERT_NE(::mkdtemp(tmpl), nullptr);
        root_ = tmpl;
        // Copied into a string before setenv, which may invalidate the pointer from getenv. had_
        // keeps a variable that was set but empty apart from one that was not set.
        if (const char* old = std::getenv("XDG_RUNTIME_DIR")) saved_ = old, had_ = true;
        ::setenv("XDG_RUNTIME_DIR", root_.c_str(), 1);
    }
    void TearDown() override {
        if (had_) ::setenv("XDG_RUNTIME_DIR", saved_.c_str(), 1);
        else ::unsetenv("XDG_RUNTIME_DIR");
        std::error_code ec;
        fs::remove_all(root_, ec);
    }

    // A connected server/client pair on `name`.
    void connect_pair(PipeMode mode, PipeServer& server, PipeConnection& served, PipeConnection& client,
                      const std::string& name = "pair") {
        // The connect finishes while the connection is still waiting in the listener's queue, so
        // one thread can connect first and accept afterwards.
        ASSERT_TRUE(PipeServer::listen(name, mode, server).ok());
        PipeResult c = PipeConnection::connect(name, mode, client);
        ASSERT_TRUE(c.ok()) << c.text;
        PipeResult a = server.accept(served, 5000);
        ASSERT_TRUE(a.ok()) << a.text;
    }

    std::string root_;
    std::string saved_;
    bool had_ = false;
};

// 131 is odd, so the bytes run through all 256 values before repeating, starting 7, 138, 13. Zeros
// and newlines are among them, and a shift by anything but a multiple of 256 shows.
std::string pattern(std::size_t n) {
    std::string s(n, '\0');
    for (std::size_t i = 0; i < n; ++i) s[i] = static_cast<char>((i * 131 + 7) & 0xFF);
    return s;
}

// The count includes the descriptor that reads the directory itself. It is there on each call, so
// the difference between two counts is still right.
int open_fd_count() {
    int n = 0;
    for (auto& e : fs::directory_iterator("/proc/self/fd")) (void)e, ++n;
    return n;
}

}  // namespace

// The pipe prefix is matched in either case and cut off; the rest becomes a file name in the
// private folder, while an absolute path is used as it is. Refused are names that are empty, hold
// a slash or a zero byte, or are exactly . or .., which is why ..hidden passes. Names of 120
// characters do not fit the 108-byte sun_path of Linux.
TEST_F(Pipe, NamesMapIntoThePrivateFolder) {
    const std::string folder = root_ + "/kivo/";
    const std::string abs = root_ + "/elsewhere.sock";
    struct Case {
        std::string name;
        std::string path;  // empty: refused
    } cases[] = {
        {"\\\\.\\pipe\\KIVODebugger", folder + "KIVODebugger"},
        {"\\\\.\\PIPE\\KIVOCompiler40123", folder + "KIVOCompiler40123"},
        {"KivoIDE-MCP", folder + "KivoIDE-MCP"},
        {"..hidden", folder + "..hidden"},
        {abs, abs},
        {"", ""},
        {"\\\\.\\pipe\\", ""},
        {"a/b", ""},
        {"\\\\.\\pipe\\../x", ""},
        {"..", ""},
        {".", ""},
        {"\\\\.\\pipe\\..", ""},
        {std::string("a\0b", 3), ""},
        {std::string(120, 'n'), ""},
        {"/" + std::string(120, 'p'), ""},
    };
    for (const Case& c : cases) {
        std::string path;
        PipeResult r = pipe_path(c.name, path);
        if (c.path.empty()) {
            EXPECT_EQ(r.status, PipeStatus::Error) << c.name;
            EXPECT_FALSE(r.text.empty()) << c.name;
        } else {
            EXPECT_TRUE(r.ok()) << c.name << ": " << r.text;
            EXPECT_EQ(path, c.path);
        }
    }
}

TEST_F(Pipe, FolderIsCreatedPrivateWhateverTheUmask) {
    // Mask 0000 leaves mkdir's mode alone and 0777 strips all of it, the owner's bits too. Exactly
    // 0700 in both rounds therefore takes more than passing 0700 to mkdir.
    for (mode_t mask : {0000, 0777}) {
        std::error_code ec;
        fs::remove_all(root_ + "/kivo", ec);
        // The umask belongs to the whole process, so it is put back before the first ASSERT can
        // leave the test.
        mode_t old = ::umask(mask);
        std::string path;
        PipeResult r = pipe_path("x", path);
        ::umask(old);
        ASSERT_TRUE(r.ok()) << r.text;
        struct stat st {};
        ASSERT_EQ(::lstat((root_ + "/kivo").c_str(), &st), 0);
        EXPECT_TRUE(S_ISDIR(st.st_mode));
        EXPECT_EQ(st.st_mode & 07777, 0700u) << mask;
    }
}

TEST_F(Pipe, UnsafeFolderIsRefused) {
    const std::string folder = root_ + "/kivo";
    const std::string target = root_ + "/target";
    ASSERT_EQ(::mkdir(target.c_str(), 0700), 0);
    // Each maker leaves a different thing where the folder belongs. The chmod after mkdir is
    // needed because the umask may take bits off mkdir's mode. The link's target is itself 0700,
    // so being a link is the only reason to refuse it.
    struct Setup {
        const char* what;
        void (*make)(const std::string& folder, const std::string& target);
    } setups[] = {
        {"open to others", [](const std::string& f, const std::string&) { ::mkdir(f.c_str(), 0700), ::chmod(f.c_str(), 0755); }},
        {"group access", [](const std::string& f, const std::string&) { ::mkdir(f.c_str(), 0700), ::chmod(f.c_str(), 0710); }},
        {"symlink to a private folder", [](const std::string& f, const std::string& t) { (void)::symlink(t.c_str(), f.c_str()); }},
        {"plain file", [](const std::string& f, const std::string&) { if (std::FILE* fp = std::fopen(f.c_str(), "w")) std::fclose(fp); }},
    };
    for (const Setup& s : setups) {
        std::error_code ec;
        fs::remove(folder, ec);
        s.make(folder, target);
        std::string path;
        PipeResult r = pipe_path("x", path);
        EXPECT_EQ(r.status, PipeStatus::Error) << s.what;
        EXPECT_NE(r.text.find("refusing"), std::string::npos) << s.what << ": " << r.text;
        PipeServer server;
        EXPECT_FALSE(PipeServer::listen("x", PipeMode::Message, server).ok()) << s.what;
    }
}

TEST_F(Pipe, WithoutUsableRuntimeDirUsesPerUserTmpFolder) {
    const std::string expected = "/tmp/kivo-" + std::to_string(::geteuid()) + "/name";
    // Unset, relative and empty all lead to the per-user folder in /tmp. The cast gives the list
    // one element type, which could not be deduced from a bare nullptr next to string literals.
    for (const char* value : {static_cast<const char*>(nullptr), "relative/dir", ""}) {
        if (value) ::setenv("XDG_RUNTIME_DIR", value, 1);
        else ::unsetenv("XDG_RUNTIME_DIR");
        std::string path;
        PipeResult r = pipe_path("\\\\.\\pipe\\name", path);
        ASSERT_TRUE(r.ok()) << r.text;
        EXPECT_EQ(path, expected);
    }
}

TEST_F(Pipe, MessagesKeepTheirBoundariesUpToTheLimit) {
    PipeServer server;
    PipeConnection served, client;
    connect_pair(PipeMode::Message, server, served, client);

    const std::string largest = pattern(kPipeMaxMessage);
    // Two separate sends are two messages, the empty one included.
    const std::string length_head("\x05\0\0\0", 4);
    ASSERT_TRUE(client.send(length_head).ok());
    ASSERT_TRUE(client.send("").ok());
    ASSERT_TRUE(client.send(largest).ok());
    std::string got;
    ASSERT_TRUE(served.receive(got, 5000).ok());
    EXPECT_EQ(got, length_head);
    ASSERT_TRUE(served.receive(got, 5000).ok());
    EXPECT_EQ(got, "");
    ASSERT_TRUE(served.receive(got, 5000).ok());
    EXPECT_TRUE(got == largest) << got.size();

    // And back the other way.
    ASSERT_TRUE(served.send(largest).ok());
    ASSERT_TRUE(client.receive(got, 5000).ok());
    EXPECT_TRUE(got == largest);

    PipeResult big = client.send(pattern(kPipeMaxMessage + 1));
    EXPECT_EQ(big.status, PipeStatus::TooLarge);
    EXPECT_NE(big.text.find("exceeds"), std::string::npos) << big.text;
    // Nothing of it went out; the link still works.
    ASSERT_TRUE(client.send("after").ok());
    ASSERT_TRUE(served.receive(got, 5000).ok());
    EXPECT_EQ(got, "after");

    // An empty last message is still told apart from the end.
    ASSERT_TRUE(client.send("").ok());
    // At the socket level, reading an empty message and reading the end both return 0 bytes. The
    // receiver has to report the queued empty message first and Closed only on the next call.
    client.close();
    ASSERT_TRUE(served.receive(got, 5000).ok());
    EXPECT_EQ(served.receive(got, 5000).status, PipeStatus::Closed);
}

TEST_F(Pipe, OversizedMessageFromAForeignPeerIsDroppedNotTruncated) {
    PipeServer server;
    PipeConnection served, client;
    connect_pair(PipeMode::Message, server, served, client);
    const std::string huge = pattern(kPipeMaxMessage + 1000);
    // Sent on the raw descriptor, since client.send would refuse this size. The empty result and
    // the intact next message show that neither a cut-off start nor a leftover tail is handed out.
    ASSERT_EQ(::send(client.fd(), huge.data(), huge.size(), MSG_NOSIGNAL), static_cast<ssize_t>(huge.size()));
    ASSERT_TRUE(client.send("next").ok());
    std::string got;
    PipeResult r = served.receive(got, 5000);
    EXPECT_EQ(r.status, PipeStatus::TooLarge);
    EXPECT_TRUE(got.empty());
    ASSERT_TRUE(served.receive(got, 5000).ok());
    EXPECT_EQ(got, "next");
}

TEST_F(Pipe, DescriptorsPushedByAPeerAreNotKept) {
    PipeServer server;
    PipeConnection served, client;
    connect_pair(PipeMode::Message, server, served, client);
    // Counted once the link is up. Both ends live in this process, so descriptors kept by the
    // receive would show in the second count; the two dups made here are closed again before it.
    int before = open_fd_count();
    int passed[2] = {::dup(0), ::dup(1)};
    // The buffer is accessed as a cmsghdr, hence the alignment. CMSG_SPACE includes trailing
    // padding and sizes the buffer, while CMSG_LEN, without that padding, goes into the header.
    alignas(cmsghdr) unsigned char control[CMSG_SPACE(sizeof passed)] = {};
    char byte = 'x';
    iovec iov{&byte, 1};
    msghdr msg {};
    msg.msg_iov = &iov;
    msg.msg_iovlen = 1;
    msg.msg_control = control;
    msg.msg_controllen = sizeof control;
    cmsghdr* c = CMSG_FIRSTHDR(&msg);
    c->cmsg_level = SOL_SOCKET;
    c->cmsg_type = SCM_RIGHTS;
    c->cmsg_len = CMSG_LEN(sizeof passed);
    std::memcpy(CMSG_DATA(c), passed, sizeof passed);
    ASSERT_EQ(::sendmsg(client.fd(), &msg, MSG_NOSIGNAL), 1);
    ::close(passed[0]);
    ::close(passed[1]);
    std::string got;
    ASSERT_TRUE(served.receive(got, 5000).ok());
    EXPECT_EQ(got, "x");
    EXPECT_EQ(open_fd_count(), before);
}

TEST_F(Pipe, PeerOfAnotherUserIsRefused) {
    PipeServer server;
    ASSERT_TRUE(PipeServer::listen("guarded", PipeMode::Message, server).ok());
    // Expecting a uid one above our own makes our own client look like another user. Its connect
    // still succeeds, because this check is made in accept; the client learns of the refusal when
    // its connection ends.
    server.set_peer_uid(::geteuid() + 1);
    PipeConnection client, served;
    ASSERT_TRUE(PipeConnection::connect("guarded", PipeMode::Message, client).ok());
    PipeResult r = server.accept(served, 5000);
    EXPECT_EQ(r.status, PipeStatus::Denied);
    EXPECT_NE(r.text.find(std::to_string(::geteuid())), std::string::npos) << r.text;
    EXPECT_FALSE(served.is_open());
    std::string got;
    EXPECT_EQ(client.receive(got, 5000).status, PipeStatus::Closed);

    // The client side checks the server the same way.
    PipeConnection wary;
    EXPECT_EQ(PipeConnection::connect("guarded", PipeMode::Message, wary, ::geteuid() + 1).status,
              PipeStatus::Denied);
    EXPECT_FALSE(wary.is_open());
}

TEST_F(Pipe, ServerGoingAwayIsAnErrorNotASignal) {
    // A SIGPIPE would end this test program.
    for (PipeMode mode : {PipeMode::Message, PipeMode::Byte}) {
        PipeServer server;
        PipeConnection served, client;
        connect_pair(mode, server, served, client);
        // This message is never read. On Linux, closing a Unix socket with unread data can give
        // the peer a connection reset instead of a plain end, and both have to come out as Closed.
        ASSERT_TRUE(client.send("hello").ok());
        served.close();
        server.close();
        std::string got;
        EXPECT_EQ(client.receive(got, 5000).status, PipeStatus::Closed);
        PipeResult s = client.send("anyone?");
        EXPECT_EQ(s.status, PipeStatus::Closed);
        EXPECT_FALSE(s.text.empty());
        EXPECT_EQ(client.send("still?").status, PipeStatus::Closed);
    }
}

TEST_F(Pipe, ClientRetriesUntilTheServerAppears) {
    PipeServer server;
    std::thread late([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(150));
        PipeServer::listen("\\\\.\\pipe\\late", PipeMode::Message, server);
    });
    PipeConnection client;
    PipeResult r = PipeConnection::connect_retry("\\\\.\\pipe\\late", PipeMode::Message, 200, 20, client);
    // Joined before an ASSERT can leave the test: destroying a joinable thread ends the program,
    // and `server` is filled in by that thread.
    late.join();
    ASSERT_TRUE(r.ok()) << r.text;
    PipeConnection served;
    ASSERT_TRUE(server.accept(served, 5000).ok());
    ASSERT_TRUE(client.send("hi").ok());
    std::string got;
    ASSERT_TRUE(served.receive(got, 5000).ok());
    EXPECT_EQ(got, "hi");
}

TEST_F(Pipe, ClientGivesUpOrFailsAtOnce) {
    PipeConnection client;
    PipeResult never = PipeConnection::connect_retry("absent", PipeMode::Message, 3, 10, client);
    EXPECT_EQ(never.status, PipeStatus::NotFound);
    EXPECT_NE(never.text.find("3 tries"), std::string::npos) << never.text;

    // A stale socket file, no one listening: still "not there yet".
    const std::string stale = root_ + "/kivo/stale";
    {
        // Binding and closing without an unlink leaves the socket file behind with no listener.
        // Its folder exists only because the connect to "absent" above created it, so the order
        // matters.
        int fd = ::socket(AF_UNIX, SOCK_SEQPACKET, 0);
        sockaddr_un addr {};
        addr.sun_family = AF_UNIX;
        std::strcpy(addr.sun_path, stale.c_str());
        ASSERT_EQ(::bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr), 0);
        ::close(fd);
    }
    EXPECT_EQ(PipeConnection::connect("stale", PipeMode::Message, client).status, PipeStatus::NotFound);

    // A server of the other mode is there but wrong: no retrying.
    PipeServer bytes;
    ASSERT_TRUE(PipeServer::listen("bytes", PipeMode::Byte, bytes).ok());
    EXPECT_EQ(PipeConnection::connect_retry("bytes", PipeMode::Message, 3, 10, client).status, PipeStatus::Error);
    EXPECT_FALSE(client.is_open());
}

TEST_F(Pipe, ListenReplacesOnlyAStaleSocket) {
    const std::string name = root_ + "/abs.sock";
    {
        int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
        sockaddr_un addr {};
        addr.sun_family = AF_UNIX;
        std::strcpy(addr.sun_path, name.c_str());
        ASSERT_EQ(::bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr), 0);
        ::close(fd);
    }
    PipeServer first;
    PipeResult r = PipeServer::listen(name, PipeMode::Byte, first);
    ASSERT_TRUE(r.ok()) << r.text;

    // The other mode is tried too: a probe with the wrong socket type fails to connect although a
    // server is alive, and that failure must not be taken for a stale file.
    for (PipeMode mode : {PipeMode::Byte, PipeMode::Message}) {
        PipeServer second;
        PipeResult busy = PipeServer::listen(name, mode, second);
        EXPECT_EQ(busy.status, PipeStatus::Error);
        EXPECT_EQ(busy.code, EADDRINUSE) << busy.text;
    }
    // The first server is untouched by those attempts.
    PipeConnection client;
    EXPECT_TRUE(PipeConnection::connect(name, PipeMode::Byte, client).ok());

    first.close();
    EXPECT_FALSE(fs::exists(name));

    // A file that is not a socket is never removed.
    const std::string plain = root_ + "/plain";
    std::FILE* fp = std::fopen(plain.c_str(), "w");
    ASSERT_NE(fp, nullptr);
    std::fputs("keep me", fp);
    std::fclose(fp);
    PipeServer third;
    EXPECT_EQ(PipeServer::listen(plain, PipeMode::Byte, third).status, PipeStatus::Error);
    EXPECT_EQ(fs::file_size(plain), 7u);
}

TEST_F(Pipe, AcceptCanBeDrivenFromAnEventLoop) {
    PipeServer server;
    ASSERT_TRUE(PipeServer::listen("loop", PipeMode::Message, server).ok());
    PipeConnection served;
    // A timeout of 0 only looks, 30 waits that many milliseconds; with no client, both end in
    // Timeout.
    EXPECT_EQ(server.accept(served, 0).status, PipeStatus::Timeout);
    EXPECT_EQ(server.accept(served, 30).status, PipeStatus::Timeout);

    PipeConnection client;
    ASSERT_TRUE(PipeConnection::connect("loop", PipeMode::Message, client).ok());
    pollfd p{server.fd(), POLLIN, 0};
    ASSERT_EQ(::poll(&p, 1, 5000), 1);
    ASSERT_TRUE(server.accept(served, 0).ok());
    EXPECT_EQ(served.peer_pid(), ::getpid());
    EXPECT_EQ(server.accept(served, 0).status, PipeStatus::Timeout);
}

TEST_F(Pipe, ShutdownWakesBlockedThreads) {
    PipeServer server;
    PipeConnection served, client;
    connect_pair(PipeMode::Message, server, served, client);

    PipeResult received, accepted;
    std::thread reader([&] {
        std::string got;
        received = client.receive(got);
    });
    std::thread listener([&] {
        PipeConnection next;
        accepted = server.accept(next);
    });
    // Gives both threads time to block in calls that were given no timeout. If shutdown did not
    // wake them, the joins below would hang.
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    client.shutdown();
    server.shutdown();
    reader.join();
    listener.join();
    EXPECT_EQ(received.status, PipeStatus::Closed);
    EXPECT_EQ(accepted.status, PipeStatus::Closed);

    std::string got;
    EXPECT_EQ(served.receive(got, 0).status, PipeStatus::Closed);
}

TEST_F(Pipe, ReceiveTimesOutAndTheLinkStaysUsable) {
    PipeServer server;
    PipeConnection served, client;
    connect_pair(PipeMode::Message, server, served, client);
    std::string got;
    EXPECT_EQ(served.receive(got, 0).status, PipeStatus::Timeout);
    EXPECT_EQ(served.receive(got, 20).status, PipeStatus::Timeout);
    ASSERT_TRUE(client.send("late").ok());
    ASSERT_TRUE(served.receive(got, 5000).ok());
    EXPECT_EQ(got, "late");
}

TEST_F(Pipe, ByteModeCarriesOneLineEachWay) {
    PipeServer server;
    PipeConnection served, client;
    connect_pair(PipeMode::Byte, server, served, client, "\\\\.\\pipe\\KivoIDE-MCP");

    const std::string request = R"({"kivoClient":"Tester","jsonrpc":"2.0","id":1,"method":"tools/call"})";
    ASSERT_TRUE(client.send(request + "\n").ok());
    std::string line;
    ASSERT_TRUE(served.receive_line(line, 5000).ok());
    EXPECT_EQ(line, request);
    ASSERT_TRUE(served.send(R"({"jsonrpc":"2.0","id":1,"result":{}})" "\n").ok());
    // Closed with the answer still unread at the client. The line has to arrive all the same, and
    // Closed only after it.
    served.close();
    ASSERT_TRUE(client.receive_line(line, 5000).ok());
    EXPECT_EQ(line, R"({"jsonrpc":"2.0","id":1,"result":{}})");
    EXPECT_EQ(client.receive_line(line, 5000).status, PipeStatus::Closed);
}

TEST_F(Pipe, ByteModeLinesAcrossAndWithinSends) {
    PipeServer server;
    PipeConnection served, client;
    connect_pair(PipeMode::Byte, server, served, client);
    std::string line;

    // Split over sends, several in one send, a carriage return kept, an empty line.
    ASSERT_TRUE(client.send("par").ok());
    // Without a newline this times out, but the three bytes stay buffered and begin the next line:
    // "par" + "tial".
    EXPECT_EQ(served.receive_line(line, 20).status, PipeStatus::Timeout);
    ASSERT_TRUE(client.send("tial\nsecond\r\n\nrest").ok());
    for (const char* want : {"partial", "second\r", ""}) {
        ASSERT_TRUE(served.receive_line(line, 5000).ok());
        EXPECT_EQ(line, want);
    }
    // Bytes past the last line are not lost to a raw receive.
    std::string raw;
    ASSERT_TRUE(served.receive(raw, 5000).ok());
    EXPECT_EQ(raw, "rest");

    ASSERT_TRUE(client.send(std::string(100, 'a') + "\nok\n").ok());
    // The line of 100 is one over the limit of 99. The refusal also has to drop "ok", which came
    // in the same send, since the next line read below is the big one.
    EXPECT_EQ(served.receive_line(line, 5000, 99).status, PipeStatus::TooLarge);

    // A large line arrives whole.
    const std::string big(3 * kPipeMaxMessage, 'z');
    // The line may be larger than the socket buffer, so the send can block until the reader takes
    // bytes; on a single thread that would never end.
    std::thread writer([&] { client.send(big + "\n"); });
    ASSERT_TRUE(served.receive_line(line, 5000).ok());
    writer.join();
    EXPECT_EQ(line.size(), big.size());

    // Cut off by the end of the stream: no line.
    ASSERT_TRUE(client.send("unfinished").ok());
    client.close();
    EXPECT_EQ(served.receive_line(line, 5000).status, PipeStatus::Closed);
    EXPECT_TRUE(line.empty());
}

TEST_F(Pipe, ConnectionsAreMoveOnlyOwners) {
    PipeServer server;
    PipeConnection served, client;
    connect_pair(PipeMode::Message, server, served, client);
    // Moving hands over the same descriptor number and leaves the source closed, where a send
    // reports Closed instead of using a descriptor it no longer owns.
    int fd = client.fd();
    PipeConnection moved(std::move(client));
    EXPECT_FALSE(client.is_open());
    EXPECT_EQ(moved.fd(), fd);
    EXPECT_EQ(client.send("x").status, PipeStatus::Closed);
    PipeServer other(std::move(server));
    EXPECT_FALSE(server.is_open());
    EXPECT_TRUE(other.is_open());
    ASSERT_TRUE(moved.send("x").ok());
    std::string got;
    ASSERT_TRUE(served.receive(got, 5000).ok());
    // Assigning an empty server over a live one closes the old listener, and its socket file goes
    // with it.
    other = PipeServer();
    EXPECT_FALSE(fs::exists(root_ + "/kivo/pair"));
}
