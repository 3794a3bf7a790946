// The real kivo-mcp talks to this process's pipe server: the client's lines
// in, the tools' answers out, as an AI client sees them.
#include "../run/RunTestSupport.h"
#include "ai/uMcpServer.h"
#include "ai/uMcpTools.h"

#include <QProcess>
#include <QProcessEnvironment>

namespace {

// Starts the bridge program as a child process and talks to it in JSON lines over its standard
// input and output, while the server it reaches runs inside the test process. Both ends meet at
// one socket named by KIVO_MCP_PIPE, so the variable is set before the server is enabled and put
// into the child's environment before the child starts. The next line read is taken as the answer
// to the last request, so requests go out one at a time.
class BridgeEndToEnd : public ProjectFixture {
protected:
    void SetUp() override {
        ProjectFixture::SetUp();
        ASSERT_TRUE(pipeDir.isValid());
        const QString pipe = pipeDir.path() + "/ide.sock";
        qputenv("KIVO_MCP_PIPE", pipe.toUtf8());
        manager->AddCodeFile(write("Code/main.kvo", "println(\"hi\");\n"), root("Code")->ID);
        McpSetEnabled(true);
        ASSERT_TRUE(McpServerRunning());
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("KIVO_MCP_PIPE", pipe);
        bridge.setProcessEnvironment(env);
        bridge.start(KIVO_MCP_BINARY, {});
        ASSERT_TRUE(bridge.waitForStarted());
    }
    void TearDown() override {
        // Closing the bridge's input gives it an end of file to exit on. It gets up to 10 seconds
        // for that before the server it talks to is shut down.
        bridge.closeWriteChannel();
        WaitUntil([&] { return bridge.state() == QProcess::NotRunning; }, 10000);
        McpShutdown();
        qunsetenv("KIVO_MCP_PIPE");
        ProjectFixture::TearDown();
    }
    // For messages that get an answer only: after one that gets none, Next would wait its full 30
    // seconds and fail.
    McpJson Send(const McpJson& message) {
        bridge.write(QByteArray::fromStdString(McpDump(message)) + "\n");
        return Next();
    }
    McpJson Next() {
        EXPECT_TRUE(WaitUntil([&] { return bridge.canReadLine(); }, 30000));
        const QByteArray line = bridge.readLine();
        // With exceptions off, an empty or malformed line becomes a discarded value here instead
        // of a throw.
        return McpJson::parse(line.toStdString(), nullptr, false);
    }
    McpJson CallTool(int id, const char* name, McpJson args = McpJson::object()) {
        return Send({{"jsonrpc", "2.0"}, {"id", id}, {"method", "tools/call"},
                     {"params", {{"name", name}, {"arguments", std::move(args)}}}});
    }
    QTemporaryDir pipeDir;
    QProcess bridge;
};

// Needs a successful reply with at least one content item, as nothing is checked on the way down.
QString TextOf(const McpJson& reply) {
    return QString::fromStdString(reply["result"]["content"][0]["text"].get<std::string>());
}

TEST_F(BridgeEndToEnd, ListCallAndAnOversizedLine) {
    McpJson init = Send({{"jsonrpc", "2.0"}, {"id", 1}, {"method", "initialize"},
                         {"params", {{"protocolVersion", "2025-03-26"}, {"capabilities", McpJson::object()},
                                     {"clientInfo", {{"name", "claude-e2e"}, {"version", "1"}}}}}});
    ASSERT_TRUE(init.contains("result")) << McpDump(init);
    // Written directly, not through Send, because a notification has no id and gets no reply.
    bridge.write(R"({"jsonrpc":"2.0","method":"notifications/initialized"})" "\n");
    McpJson list = Send({{"jsonrpc", "2.0"}, {"id", 2}, {"method", "tools/list"}});
    // The count is exact, so a tool added to or removed from the list changes this number too.
    EXPECT_EQ(list["result"]["tools"].size(), 65u);

    McpJson info = CallTool(3, "project_info");
    EXPECT_EQ(info["id"], 3);
    EXPECT_TRUE(TextOf(info).contains("  Code/main.kvo  (code)")) << McpDump(info);
    // The tag comes from the client name given in initialize: "claude-e2e" is logged as [CLAUDE].
    EXPECT_EQ(McpClientLogTag(), "[CLAUDE]");
    EXPECT_TRUE(Joined(log).contains("[CLAUDE] project_info")) << Joined(log).toStdString();

    McpJson file = CallTool(4, "get_open_file", {{"file", "Code/main.kvo"}});
    EXPECT_EQ(TextOf(file), "File: Code/main.kvo  (not open in the editor: read from disk)\nLines: 1\n\n    1  println(\"hi\");");

    // A line over 4 MiB goes no further than the bridge; the IDE stays up.
    bridge.write("{\"jsonrpc\":\"2.0\",\"id\":5,\"method\":\"tools/call\",\"params\":{\"name\":\"apply_edit\","
                 "\"arguments\":{\"new_text\":\"" +
                 QByteArray(4 * 1024 * 1024 + 100, 'x') + "\"}}}\n");
    // The refusal may come as a JSON-RPC error or as a result marked isError; either passes.
    McpJson big = Next();
    EXPECT_TRUE(big.contains("error") || big.value("result", McpJson::object()).value("isError", false)) << McpDump(big).substr(0, 300);
    McpJson after = CallTool(6, "project_info");
    // An answer with id 6 shows that the long line left no second reply behind in the stream.
    EXPECT_EQ(after["id"], 6);
    EXPECT_TRUE(TextOf(after).startsWith("Project: Demo"));
}

}  // namespace
