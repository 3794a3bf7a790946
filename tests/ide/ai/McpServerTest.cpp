// The AI pipe server through the real pipe: a client of ours plays kivo-mcp
// on its own thread while the test's main thread runs the event loop.
#include "ai/uMcpServer.h"
#include "platform/pipe.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <QTimer>
#include <gtest/gtest.h>

#include <chrono>
#include <future>
#include <thread>
#include <vector>

#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include "uMcpCatalogue.h"

namespace {

// One call as kivo-mcp makes it; empty when the server closed without a reply.
std::string CallPipe(const std::string& line) {
    kivo::PipeConnection conn;
    if (!kivo::PipeConnection::connect(McpPipeName(), kivo::PipeMode::Byte, conn).ok()) return "<no server>";
    if (!conn.send(line).ok()) return "<send failed>";
    std::string reply;
    // The 30 seconds outlast the 20000 ms start wait that TearDown puts back, so a server that
    // answers "busy" at its own limit is still heard. A timeout here gives the same empty string
    // as a closed connection.
    if (!conn.receive_line(reply, 30000).ok()) return {};
    return reply;
}

// Pumps the main thread's events until the client thread is done.
template <class T>
T Pump(std::future<T>& f) {
    // The zero wait only polls. Blocking on the future at once would stop the event loop, and the
    // dispatcher needs that loop to run a call on this thread, so client and test would wait for
    // each other.
    while (f.wait_for(std::chrono::milliseconds(0)) != std::future_status::ready)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    return f.get();
}

// The thread gets its own copy of the line. A future from std::async waits for its thread when
// destroyed, so a test that leaves early through an ASSERT still stays until the client has
// finished.
std::future<std::string> Async(std::string line) {
    return std::async(std::launch::async, [line] { return CallPipe(line); });
}

std::string Call(const std::string& line) {
    auto f = Async(line);
    return Pump(f);
}

// An empty reply or one of the bracketed failure texts is not JSON, so parse throws and the test
// fails here instead of comparing nonsense.
McpJson Reply(const std::string& line) { return McpJson::parse(Call(line)); }

// Both strings are spliced in unescaped: args has to be a JSON object already, and tool must hold
// no quotes. The closing line feed is what ends a request; ToolCall("run", "{}", 13) ends in
// "params":{"name":"run","arguments":{}}} plus that line feed.
std::string ToolCall(const std::string& tool, const std::string& args = "{}", int id = 1) {
    return R"({"jsonrpc":"2.0","id":)" + std::to_string(id) + R"(,"method":"tools/call","params":{"name":")" + tool +
           R"(","arguments":)" + args + "}}\n";
}

// Works only on replies with a "result"; protocol errors carry "error" instead and have to be
// compared as whole text.
std::string TextOf(const McpJson& reply) { return reply["result"]["content"][0]["text"].get<std::string>(); }

class McpServerTest : public testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(dir.isValid());
        // Set before the start, so that the server and CallPipe meet on a socket in this test's
        // own folder. The last argument overwrites a value inherited from the environment.
        setenv("KIVO_MCP_PIPE", QFile::encodeName(dir.path() + "/mcp.sock").constData(), 1);
        QString error;
        ASSERT_TRUE(McpServerStart(error)) << error.toStdString();
    }
    void TearDown() override {
        // Stopping ends the listening but leaves workers that wait for an answer; the second call
        // ends those. Both come before the temporary folder with the socket is deleted along with
        // the fixture.
        McpServerStop();
        McpServerEndWorkers();
        // The hooks are globals, and many capture locals of a test body that has already returned,
        // so none may survive into the next test.
        McpDispatcher = nullptr;
        McpOnLog = nullptr;
        McpOnActivity = nullptr;
        McpMainThreadBlocked = nullptr;
        McpStartWaitMs = 20000;
        unsetenv("KIVO_MCP_PIPE");
    }
    QTemporaryDir dir;
};

// The tool name picks how the dispatcher fails, and each row compares the whole reply, so key
// order, id and wording are all fixed by it.
TEST_F(McpServerTest, FailureTableWithIds) {
    McpDispatcher = [](const std::string& tool, const McpJson& args, const McpCallPtr& call) -> McpJson {
        if (tool == "reference") return McpTextResult("ok " + QString::fromStdString(McpDump(args)), false);
        if (tool == "build") throw std::runtime_error("boom");
        if (tool == "run") return nullptr;
        if (tool == "stop") {
            // Completing with null before returning is a different case from returning null
            // without BeginAsync: "stop" yields "KIVO IDE returned nothing.", while "run" yields a
            // text that names the tool.
            call->BeginAsync(0);
            call->Complete(nullptr);
            return nullptr;
        }
        // No row expects this text. "Reference" and the empty name are refused before the
        // dispatcher, so a "?" in a reply would mean that the name check let something through.
        return McpTextResult("?", true);
    };
    // An id comes back as it was sent, number or string, and is null when the line could not be
    // taken as a request. A JSON array counts as a parse error too, and method names are
    // case-sensitive.
    struct Row {
        std::string line;
        std::string expected;  // the whole reply
    } rows[] = {
        {"not json\n", R"({"jsonrpc":"2.0","id":null,"error":{"code":-32700,"message":"Parse error"}})"},
        {"[1,2]\n", R"({"jsonrpc":"2.0","id":null,"error":{"code":-32700,"message":"Parse error"}})"},
        {R"({"jsonrpc":"2.0","id":7,"method":"ping"})"
         "\n",
         R"({"jsonrpc":"2.0","id":7,"error":{"code":-32601,"message":"Method not found: ping"}})"},
        {R"({"jsonrpc":"2.0","id":"a","method":"tools/list"})"
         "\n",
         R"({"jsonrpc":"2.0","id":"a","error":{"code":-32601,"message":"Method not found: tools/list"}})"},
        {R"({"jsonrpc":"2.0","id":8,"method":"Tools/Call"})"
         "\n",
         R"({"jsonrpc":"2.0","id":8,"error":{"code":-32601,"message":"Method not found: Tools/Call"}})"},
        {R"({"jsonrpc":"2.0","id":9,"method":"tools/call"})"
         "\n",
         R"({"jsonrpc":"2.0","id":9,"result":{"content":[{"type":"text","text":"The tool \"\" is not available in this version of KIVO IDE."}],"isError":true}})"},
        {ToolCall("Reference", "{}", 10),
         R"({"jsonrpc":"2.0","id":10,"result":{"content":[{"type":"text","text":"The tool \"Reference\" is not available in this version of KIVO IDE."}],"isError":true}})"},
        {ToolCall("reference", R"({"x":1})", 11),
         R"({"jsonrpc":"2.0","id":11,"result":{"content":[{"type":"text","text":"ok {\"x\":1}"}]}})"},
        {ToolCall("build", "{}", 12),
         R"({"jsonrpc":"2.0","id":12,"result":{"content":[{"type":"text","text":"KIVO IDE could not run \"build\": boom"}],"isError":true}})"},
        {ToolCall("run", "{}", 13),
         R"({"jsonrpc":"2.0","id":13,"result":{"content":[{"type":"text","text":"\"run\" returned nothing."}],"isError":true}})"},
        {ToolCall("stop", "{}", 14),
         R"({"jsonrpc":"2.0","id":14,"result":{"content":[{"type":"text","text":"KIVO IDE returned nothing."}],"isError":true}})"},
        // A carriage return before the line feed is read with the line; JSON skips it.
        {R"({"jsonrpc":"2.0","id":15,"method":"x"})"
         "\r\n",
         R"({"jsonrpc":"2.0","id":15,"error":{"code":-32601,"message":"Method not found: x"}})"},
    };
    for (const Row& row : rows) EXPECT_EQ(Call(row.line), row.expected) << row.line;

    // Without a dispatcher the same tool that answered "ok" above gets the start-up text, as an
    // ordinary tool error and not a dropped connection.
    McpDispatcher = nullptr;
    EXPECT_EQ(TextOf(Reply(ToolCall("reference"))), "KIVO IDE is still starting. Try again.");
}

TEST_F(McpServerTest, NoLineNoReply) {
    // A request without its line feed is never answered, and the connection
    // closing then leaves the server serving the next one.
    auto partial = std::async(std::launch::async, [] {
        kivo::PipeConnection conn;
        kivo::PipeConnection::connect(McpPipeName(), kivo::PipeMode::Byte, conn);
        conn.send(R"({"jsonrpc":"2.0","id":1,"method":"x"})");
        std::string reply;
        // The status tells two silences apart: Timeout means that the server kept the connection
        // open and went on waiting, Closed that it hung up. The connection closes when the lambda
        // returns, before the next request is made.
        return conn.receive_line(reply, 1000).status;
    });
    EXPECT_EQ(Pump(partial), kivo::PipeStatus::Timeout);
    EXPECT_EQ(Call(R"({"jsonrpc":"2.0","id":2,"method":"x"})"
                   "\n"),
              R"({"jsonrpc":"2.0","id":2,"error":{"code":-32601,"message":"Method not found: x"}})");
    // Over 4 MiB without a line feed.
    auto f = std::async(std::launch::async, [] {
        kivo::PipeConnection conn;
        kivo::PipeConnection::connect(McpPipeName(), kivo::PipeMode::Byte, conn);
        // That is 4194304 + 70000 = 4264304 bytes. The result of send is not looked at, because
        // the server may hang up while the tail is still being written.
        std::string big(4 * 1024 * 1024 + 70000, 'x');
        conn.send(big);
        std::string reply;
        return conn.receive_line(reply, 10000).status;
    });
    EXPECT_EQ(Pump(f), kivo::PipeStatus::Closed);
}

TEST_F(McpServerTest, ClientKindLogAndSummary) {
    QStringList log;
    // The tag is asked for while the line is being logged, so it belongs to the call in progress
    // and not to the last one of the test.
    McpOnLog = [&](const QString& line) { log << McpClientLogTag() + " " + line; };
    McpDispatcher = [](const std::string&, const McpJson&, const McpCallPtr&) { return McpTextResult("x", false); };
    auto withClient = [](const std::string& client, const std::string& args) {
        std::string line = ToolCall("get_resource", args);
        // Position 1 is just behind the opening brace, so the client's name becomes the first key
        // of the request. An empty client leaves the key out altogether.
        if (!client.empty()) line.insert(1, "\"kivoClient\":\"" + client + "\",");
        return line;
    };
    Call(withClient("My-CLAUDE-app", R"({"name":"Level1","picture":true})"));
    Call(withClient("codex-cli", R"({"a":[1],"b":null,"c":"x\r\ny"})"));
    Call(withClient("local-agent-mode", "{}"));
    Call(withClient("", "{\"s\":\"" + std::string(100, 'q') + "\",\"n\":2.5}"));
    // An ASSERT, because the lines below index the list.
    ASSERT_EQ(log.size(), 4);
    EXPECT_EQ(log[0], "[CLAUDE] get_resource name=Level1 picture=true");
    // Arrays and nulls shrink to "...", and the CR LF pair inside a value becomes one space, which
    // keeps an entry on one line.
    EXPECT_EQ(log[1], "[CODEX] get_resource a=... b=... c=x y");
    EXPECT_EQ(log[2], "[CLAUDE] get_resource");
    // The 100 letters are cut to 57 plus three dots, 60 in all. "s" stays ahead of "n", so
    // arguments are listed as sent and not sorted. A call without a client name gets the general
    // tag.
    EXPECT_EQ(log[3], "[AI] get_resource s=" + QString(57, 'q') + "... n=2.5");
    EXPECT_EQ(McpClientName(true), "An AI assistant");
}

TEST_F(McpServerTest, AllowedNamesAreTheCatalogue) {
    int count = 0;
    for (const auto& tool : kivo::mcp::BuildTools()) {
        EXPECT_TRUE(McpToolAllowed(tool["name"].get<std::string>())) << tool["name"];
        ++count;
    }
    // A tool added to or taken from the catalogue changes this count, so the number has to move
    // with it.
    EXPECT_EQ(count, 65);
    EXPECT_FALSE(McpToolAllowed("Reference"));
    EXPECT_FALSE(McpToolAllowed(""));
}

// A call answered as not started is dropped when the main thread comes to
// it: a client that retries as told sees it applied once.
TEST_F(McpServerTest, ModalDialogGivesBusyTextAndTheCallNeverRuns) {
    // Shortens the wait for the main thread, so the busy answer arrives after 400 ms; TearDown
    // restores the long value.
    McpStartWaitMs = 400;
    bool blocked = true;
    std::vector<std::string> ran;
    McpMainThreadBlocked = [&](const std::string&) { return blocked; };
    McpDispatcher = [&](const std::string& tool, const McpJson&, const McpCallPtr&) {
        ran.push_back(tool);
        return McpTextResult("ran", false);
    };
    McpJson reply = Reply(ToolCall("stop", "{}", 5));
    EXPECT_EQ(reply["id"], 5);
    EXPECT_EQ(TextOf(reply), kMcpBusyText);
    EXPECT_EQ(reply["result"]["isError"], true);
    // From here the main thread may take queued calls again, among them the one whose client has
    // already been told that it was not started.
    blocked = false;
    // The queue runs in order: once the next call has answered, the dropped one had its turn.
    reply = Reply(ToolCall("reference", "{}", 6));
    EXPECT_EQ(TextOf(reply), "ran");
    // Had the dropped call been run after all, "stop" would stand first in this list.
    EXPECT_EQ(ran, std::vector<std::string>{"reference"});
    EXPECT_EQ(McpActiveCalls(), 0);
}

TEST_F(McpServerTest, AsyncCallsTimeLimitLateAndSecondComplete) {
    McpCallPtr kept;
    McpDispatcher = [&](const std::string&, const McpJson&, const McpCallPtr& call) -> McpJson {
        // Parking the call and returning null means that the answer comes later; the worker then
        // waits at most 1500 ms for Complete. The bounds below leave 100 ms for timer rounding and
        // ample room for a slow machine.
        call->BeginAsync(1500);
        kept = call;
        return nullptr;
    };
    QElapsedTimer t;
    t.start();
    McpJson reply = Reply(ToolCall("build", "{}", 3));
    EXPECT_GE(t.elapsed(), 1400);
    EXPECT_LT(t.elapsed(), 4000);
    EXPECT_EQ(reply["id"], 3);
    EXPECT_EQ(TextOf(reply), kMcpNotFinishedText);
    ASSERT_TRUE(kept);
    // The time limit answers the client but does not end the work: the call stays counted until
    // the tool completes it. The second Complete further down must not lower the count again.
    EXPECT_EQ(McpActiveCalls(), 1);
    kept->Complete(McpTextResult("late", false));  // nobody reads it
    EXPECT_TRUE(kept->Answered());
    EXPECT_EQ(McpActiveCalls(), 0);
    kept->Complete(McpTextResult("again", false));
    EXPECT_EQ(McpActiveCalls(), 0);
    kept.reset();

    // Answered in time by a timer, once; the second Complete changes nothing.
    McpDispatcher = [&](const std::string&, const McpJson&, const McpCallPtr& call) -> McpJson {
        call->BeginAsync(5000);
        // The timer fires in the event loop that Pump runs, after the dispatcher has returned.
        // Capturing the pointer by value keeps the call alive until then.
        QTimer::singleShot(100, [call] {
            call->Complete(McpTextResult("first", false));
            call->Complete(McpTextResult("second", false));
        });
        return nullptr;
    };
    reply = Reply(ToolCall("build", "{}", 4));
    EXPECT_EQ(reply["id"], 4);
    EXPECT_EQ(TextOf(reply), "first");
}

TEST_F(McpServerTest, ParkedCallThatRaisesIsAnsweredOnce) {
    McpCallPtr slot;
    McpDispatcher = [&](const std::string&, const McpJson&, const McpCallPtr& call) -> McpJson {
        // With a limit of 60 seconds a swallowed exception could not pass unnoticed: CallPipe
        // would give up after 30 and return an empty string.
        call->BeginAsync(60000);
        slot = call;
        throw std::runtime_error("the compiler is missing");
    };
    McpJson reply = Reply(ToolCall("build"));
    EXPECT_EQ(TextOf(reply), "KIVO IDE could not run \"build\": the compiler is missing");
    ASSERT_TRUE(slot);
    EXPECT_TRUE(slot->Answered());
    EXPECT_EQ(McpActiveCalls(), 0);
    slot->Complete(McpTextResult("late", false));  // harmless
    EXPECT_EQ(McpActiveCalls(), 0);
}

TEST_F(McpServerTest, SecondServerRefusedAndStaleSocketReplaced) {
    QString error;
    EXPECT_TRUE(McpServerStart(error));  // idempotent while running
    // Another process's server on the same name: our own second listener
    // stands in for it.
    kivo::PipeServer other;
    kivo::PipeResult r = kivo::PipeServer::listen(McpPipeName(), kivo::PipeMode::Byte, other);
    EXPECT_FALSE(r.ok());
    // Frees the name, so that the other listener can take it and this server becomes the one that
    // is refused.
    McpServerStop();
    ASSERT_TRUE(kivo::PipeServer::listen(McpPipeName(), kivo::PipeMode::Byte, other).ok());
    EXPECT_FALSE(McpServerStart(error));
    EXPECT_EQ(error, "another KIVO IDE window already has the connection");
    other.close();

    // A socket file that nobody listens on.
    const std::string path = McpPipeName();
    int fd = socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un addr{};
    addr.sun_family = AF_UNIX;
    std::strncpy(addr.sun_path, path.c_str(), sizeof addr.sun_path - 1);
    // bind alone creates the socket file. Without listen nobody can connect to it, and closing the
    // descriptor leaves the file behind, as after a crash.
    ASSERT_EQ(bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr), 0);
    ::close(fd);
    ASSERT_TRUE(QFile::exists(QString::fromStdString(path)));
    EXPECT_TRUE(McpServerStart(error)) << error.toStdString();
    McpDispatcher = [](const std::string&, const McpJson&, const McpCallPtr&) { return McpTextResult("up", false); };
    EXPECT_EQ(TextOf(Reply(ToolCall("reference"))), "up");
}

TEST_F(McpServerTest, StopWhileAWorkerWaitsAndShutdownEndsWorkers) {
    McpCallPtr kept;
    McpDispatcher = [&](const std::string&, const McpJson&, const McpCallPtr& call) -> McpJson {
        call->BeginAsync(60000);
        kept = call;
        return nullptr;
    };
    // Started on its own thread and not through Call, because this thread has to stop the server
    // while the client is still waiting.
    auto waiting = Async(ToolCall("build", "{}", 1));
    QElapsedTimer t;
    t.start();
    while (!kept && t.elapsed() < 5000) QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    ASSERT_TRUE(kept);
    // Stopped: the waiting worker still answers when the call completes.
    McpServerStop();
    EXPECT_FALSE(McpServerRunning());
    kept->Complete(McpTextResult("after stop", false));
    EXPECT_EQ(TextOf(McpJson::parse(Pump(waiting))), "after stop");

    // A pending call at shutdown: its worker ends without an answer.
    QString error;
    ASSERT_TRUE(McpServerStart(error));
    // Emptied so that the loop below waits for the new call and does not end at once on the old
    // one.
    kept.reset();
    auto pending = Async(ToolCall("build", "{}", 2));
    t.restart();
    while (!kept && t.elapsed() < 5000) QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    ASSERT_TRUE(kept);
    McpServerStop();
    McpServerEndWorkers();
    // Empty means that no answer was written. The call object outlives its worker because kept
    // still holds it, which is why completing it afterwards is possible.
    EXPECT_EQ(Pump(pending), "");
    kept->Complete(McpTextResult("nobody", false));  // harmless
}

TEST_F(McpServerTest, TwoClientsInFlight) {
    std::vector<McpCallPtr> calls;
    McpDispatcher = [&](const std::string&, const McpJson&, const McpCallPtr& call) -> McpJson {
        if (!calls.empty()) return McpTextResult("busy", true);
        call->BeginAsync(0);
        calls.push_back(call);
        // The captured vector is a local of the test, which stays in scope because both clients
        // are pumped to their end before it returns.
        QTimer::singleShot(300, [&] { calls.front()->Complete(McpTextResult("built", false)); });
        return nullptr;
    };
    auto first = Async(ToolCall("build", "{}", 1));
    QElapsedTimer t;
    t.start();
    while (calls.empty() && t.elapsed() < 5000) QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    auto second = Async(ToolCall("build", "{}", 2));
    // The second client is awaited first, since it is refused at once while the first is parked.
    // The ids then show that the replies were not swapped between the connections.
    McpJson b = McpJson::parse(Pump(second));
    McpJson a = McpJson::parse(Pump(first));
    EXPECT_EQ(a["id"], 1);
    EXPECT_EQ(TextOf(a), "built");
    EXPECT_EQ(b["id"], 2);
    EXPECT_EQ(TextOf(b), "busy");
}

TEST(McpServerText, DumpMendsBadUtf8) {
    McpJson j = {{"text", std::string("caf\xe9")}};
    EXPECT_NO_THROW(McpDump(j));
    // A lone E9 byte is not valid UTF-8, so it is replaced by U+FFFD, the bytes EF BF BD. A strict
    // dump would throw and leave the client without a reply.
    EXPECT_EQ(McpDump(j), "{\"text\":\"caf\xef\xbf\xbd\"}");
}

}  // namespace

#include <sys/stat.h>
#include <sys/wait.h>

namespace {

TEST(McpServerSecurity, PrivateFolderAndOtherUsersRefused) {
    // Outside the fixture and without the variable, the server uses its default name; pipe_path
    // then gives the place of the socket, and everything before the last slash is the folder to
    // examine.
    unsetenv("KIVO_MCP_PIPE");
    QString error;
    ASSERT_TRUE(McpServerStart(error)) << error.toStdString();
    std::string path;
    ASSERT_TRUE(kivo::pipe_path(McpPipeName(), path).ok());
    const std::string folder = path.substr(0, path.rfind('/'));
    struct stat st {};
    ASSERT_EQ(stat(folder.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0700u);
    EXPECT_EQ(st.st_uid, geteuid());

    // Only root can switch to another user, so under an ordinary account this part is skipped.
    if (geteuid() == 0) {
        // Another user can neither reach the socket nor be answered.
        pid_t child = fork();
        if (child == 0) {
            // The group goes first: once the user id has been given up, the process no longer has
            // the right to change its group.
            if (setgid(65534) != 0 || setuid(65534) != 0) _exit(2);
            int fd = socket(AF_UNIX, SOCK_STREAM, 0);
            sockaddr_un addr{};
            addr.sun_family = AF_UNIX;
            std::strncpy(addr.sun_path, path.c_str(), sizeof addr.sun_path - 1);
            if (connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0) _exit(0);
            const char line[] = "{\"id\":1,\"method\":\"ping\"}\n";
            (void)!write(fd, line, sizeof line - 1);
            char reply[64];
            // Exit code 1 means that a reply was read, 0 that nothing came back or the connection
            // failed, 2 that the user could not be changed. _exit keeps the forked copy from
            // running the parent's exit handlers and the rest of the tests.
            _exit(read(fd, reply, sizeof reply) > 0 ? 1 : 0);
        }
        int status = 0;
        while (waitpid(child, &status, WNOHANG) == 0) QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        EXPECT_TRUE(WIFEXITED(status));
        EXPECT_EQ(WEXITSTATUS(status), 0);
    }
    McpServerStop();
}

}  // namespace
