// The debugger tools as an AI client sees them: the real kivo-mcp talks to
// this process's pipe server, which drives the IDE's debug session on the
// real KivoCompiler and KivoVM.
#include "../ai/McpTestSupport.h"
#include "ai/uMcpBuildTools.h"
#include "ai/uMcpDebug.h"
#include "ai/uMcpServer.h"
#include "debugger/uDebugManager.h"
#include "shell/uIdeSubsystem.h"

#include <QProcess>
#include <QProcessEnvironment>

namespace {

const QByteArray kLoop =
    "func bump(n)\n"                // 1
    "  return n + 1;\n"             // 2
    "end\n"                         // 3
    "var count = 0;\n"              // 4
    "var items = [1, 2, 3];\n"      // 5
    "while (true)\n"                // 6
    "  count = bump(count);\n"      // 7
    "end\n";                        // 8

// Passes the controller's callbacks on to the debugger tools. The leading :: is needed: without it
// the name would find the member itself and recurse without end.
class DebugServices : public LinkServices {
public:
    void McpOnDebugEvent(std::int32_t kind, const QByteArray& payload) override { ::McpOnDebugEvent(kind, payload); }
    bool McpIdeMayTakeFocus() override { return ::McpIdeMayTakeFocus(); }
};

// Holds both ends of the conversation: the pipe server and debug session in this process, and the
// bridge as a child process that is spoken to over its standard input and output.
class DebugBridge : public ProjectFixture {
protected:
    void SetUp() override {
        ProjectFixture::SetUp();
        ASSERT_TRUE(pipeDir.isValid());
        manager->PathCompiler = KIVO_COMPILER_BINARY;
        manager->PathVM = KIVO_VM_BINARY;
        TProjectNode* main = manager->AddCodeFile(write("Code/main.kvo", kLoop), root("Code")->ID);
        manager->MainFileName = "Code\\main.kvo";
        manager->MainFileID = main->ID;
        session = std::make_shared<TDebugManager>();
        ProvideService<IDebugSessionService>(session);
        controller = std::make_unique<TRunController>(host, &services);
        controller->StopGraceMs = 200;
        McpSetRunController(controller.get());

        const QString pipe = pipeDir.path() + "/ide.sock";
        // The server in this process and the child have to agree on the socket, so the same path
        // goes into both environments, and into this one before the server is enabled.
        qputenv("KIVO_MCP_PIPE", pipe.toUtf8());
        McpSetEnabled(true);
        // The server has to be listening before the bridge is started, because the bridge connects
        // to it.
        ASSERT_TRUE(McpServerRunning());
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("KIVO_MCP_PIPE", pipe);
        bridge.setProcessEnvironment(env);
        bridge.start(KIVO_MCP_BINARY, {});
        ASSERT_TRUE(bridge.waitForStarted());
        // The handshake takes id 1, which is why the id member starts at 1 and the first tool call
        // goes out as 2.
        const McpJson init = send({{"jsonrpc", "2.0"}, {"id", 1}, {"method", "initialize"},
                                   {"params", {{"protocolVersion", "2025-03-26"}, {"capabilities", McpJson::object()},
                                               {"clientInfo", {{"name", "claude-code"}, {"version", "1"}}}}}});
        ASSERT_TRUE(init.contains("result")) << McpDump(init);
        // A notification has no id and gets no answer, so it is written directly: send() would
        // wait 30 s for a line and record a failure.
        bridge.write(R"({"jsonrpc":"2.0","method":"notifications/initialized"})" "\n");
    }
    // Closing the input tells the bridge to end, and it gets 10 s for that while the server is
    // still up. Then the program and the debug session have to be idle before the server, the
    // controller and the session are taken down, in that order.
    void TearDown() override {
        bridge.closeWriteChannel();
        WaitUntil([&] { return bridge.state() == QProcess::NotRunning; }, 10000);
        controller->Stop();
        WaitUntil([&] { return !controller->IsBusy() && !session->DebugActive(); }, 5000);
        McpShutdown();
        McpSetClient("");   // the bridge's client is not the next test's
        McpSetRunController(nullptr);
        controller.reset();
        ProvideService<IDebugSessionService>(nullptr);
        session.reset();
        qunsetenv("KIVO_MCP_PIPE");
        ProjectFixture::TearDown();
    }
    // Messages are one JSON text per line in both directions. The next line read is taken as the
    // answer, so a request has to be answered before another is sent. A line that is not JSON
    // gives a discarded value instead of an exception.
    McpJson send(const McpJson& message) {
        bridge.write(QByteArray::fromStdString(McpDump(message)) + "\n");
        EXPECT_TRUE(WaitUntil([&] { return bridge.canReadLine(); }, 30000));
        return McpJson::parse(bridge.readLine().toStdString(), nullptr, false);
    }
    // The answer's text, and whether the client sees it as an error.
    QString call(const char* name, McpJson args = McpJson::object(), bool* isError = nullptr) {
        const McpJson reply = send({{"jsonrpc", "2.0"}, {"id", ++id}, {"method", "tools/call"},
                                    {"params", {{"name", name}, {"arguments", std::move(args)}}}});
        // A missing isError counts as success.
        if (isError) *isError = reply["result"].value("isError", false);
        return QString::fromStdString(reply["result"]["content"][0].value("text", std::string()));
    }

    // The controller is built on host and services, so they are declared before it and destroyed
    // after it.
    QTemporaryDir pipeDir;
    QProcess bridge;
    IRunHost host;
    DebugServices services;
    std::shared_ptr<TDebugManager> session;
    std::unique_ptr<TRunController> controller;
    int id = 1;
};

TEST_F(DebugBridge, ADebugSessionThroughTheBridge) {
    EXPECT_EQ(call("set_breakpoint", {{"file", "Code/main.kvo"}, {"line", 7}}),
              "Breakpoint set at Code/main.kvo, line 7:  count = bump(count);\nNo debug session is active: it takes "
              "effect with debug_start.");
    QString text = call("debug_start");
    EXPECT_TRUE(text.startsWith("Build succeeded, with 0 warning(s).\n\nPaused at Code/main.kvo, line 7:\n"))
        << text.toStdString();
    EXPECT_TRUE(call("debug_step", {{"kind", "into"}}).startsWith("Paused at Code/main.kvo, line 2:\n"));
    // Finishes bump, stores its result and goes once round the loop back to the breakpoint. One
    // pass is done, which is why count reads 1 below.
    EXPECT_TRUE(call("debug_continue").startsWith("Paused at Code/main.kvo, line 7:\n"));
    EXPECT_EQ(call("get_variable", {{"expression", "count, items"}}),
              "count = 1    (type: integer, scope: global)\nitems = [1,2,3]    (type: list, scope: global, 3 items)");

    // The refusals reach the client with their texts unchanged, as errors.
    QStringList thirteen;
    // One more than the 12 variables a call may ask for.
    for (int i = 0; i < 13; ++i) thirteen << "v";
    const QString inside = "inside [ ] there has to be a number, a text in quotes or a name";
    const QString only = ". Only variables, members (a.b) and elements (a[0], a[\"key\"]) can be read, not calculations.";
    struct Refusal {
        const char* tool;
        McpJson args;
        QString text;
    } refusals[] = {
        {"debug_step", {{"kind", "back"}}, "\"kind\" has to be \"over\", \"into\" or \"out\"."},
        {"get_variable", {{"expression", thirteen.join(',').toStdString()}},
         "Too many variables in one call (13): 12 at most."},
        {"get_variable", {{"expression", "a.b + 1"}}, "\"a.b+1\" cannot be read: unexpected \"+\"" + only},
        {"get_variable", {{"expression", "a[]"}}, "\"a[]\" cannot be read: " + inside + only},
        {"get_variable", {{"expression", "a[-1]"}}, "\"a[-1]\" cannot be read: " + inside + only},
        {"get_variable", {{"expression", "a[99999999999999999999]"}},
         "\"a[99999999999999999999]\" cannot be read: " + inside + only},
        {"set_breakpoint", {{"file", "Code/main.kvo"}, {"line", 0}},
         "\"line\" has to be between 1 and 8, the lines of Code/main.kvo."},
        {"set_breakpoint", {{"file", "../x.kvo"}, {"line", 1}}, "The project has no file \"../x.kvo\"."},
        {"press_key", {{"key", "SPACE"}}, "No program is running. Start it with run first."},
        {"pause", McpJson::object(), "No program is running. Start it with run first."},
        {"build", McpJson::object(), "A debug session is active in KIVO IDE. Call debug_stop first."},
    };
    for (const Refusal& r : refusals) {
        SCOPED_TRACE(std::string(r.tool) + " " + r.args.dump());
        bool isError = false;
        EXPECT_EQ(call(r.tool, r.args, &isError), r.text);
        EXPECT_TRUE(isError);
    }

    // After all the refusals the one breakpoint is still there. The name shown as its owner
    // follows the clientInfo of the handshake; without a client the tools say "an AI assistant".
    EXPECT_TRUE(call("debug_state").endsWith("Breakpoints:\n  Code/main.kvo, line 7  (set by Claude)\n"));
    EXPECT_EQ(call("debug_stop"),
              "The debug session has been stopped. The breakpoints Claude had set have been removed.");
    EXPECT_EQ(call("debug_state"), "No debug session is active.\n\nBreakpoints:\n  (none)\n");
}

}  // namespace
