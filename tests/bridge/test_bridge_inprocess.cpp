// The message handler in-process, where a failure can be arranged.
#include "uMcpBridge.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include <string>

using namespace kivo::mcp;

namespace {

// This depends on a non-blocking descriptor: once the pipe is empty, read returns -1 and the loop
// ends. On a blocking one it would hang here, since the test still holds the write end open.
std::string ReadAvailable(int fd) {
    std::string out;
    char block[4096];
    ssize_t n;
    while ((n = ::read(fd, block, sizeof block)) > 0) out.append(block, static_cast<std::size_t>(n));
    return out;
}

TEST(BridgeInProcess, ACallThatCannotStartIsAnsweredWithAnInternalError) {
    int out[2];
    ASSERT_EQ(::pipe2(out, O_CLOEXEC | O_NONBLOCK), 0);
    int null = ::open("/dev/null", O_WRONLY | O_CLOEXEC);
    {
        TMcpBridge bridge(out[1], null, "/nonexistent/kivo-test/ide.sock", "");
        // 2^50 bytes is more than the usual 47-bit user address space can hold, so no thread with
        // such a stack can be created.
        bridge.SetCallStackSize(std::size_t{1} << 50);
        bridge.HandleMessage(R"({"jsonrpc":"2.0","id":"c","method":"tools/call","params":{"name":"build"}})");
        EXPECT_EQ(bridge.RunningCalls(), 0);
        // Normal calls still work afterwards.
        bridge.SetCallStackSize(kCallStackSize);
        bridge.HandleMessage(R"({"jsonrpc":"2.0","id":"d","method":"tools/call","params":{"name":"build"}})");
        // The call must finish before the pipe is read, because reading does not wait for late
        // output.
        bridge.Drain(5000);
    }
    std::string text = ReadAvailable(out[0]);
    std::size_t eol = text.find('\n');
    ASSERT_NE(eol, std::string::npos);
    Json first = Json::parse(text.substr(0, eol));
    EXPECT_EQ(first["id"], "c");
    EXPECT_EQ(first["error"]["code"], -32603);
    EXPECT_EQ(first["error"]["message"].get<std::string>().rfind("Internal error: ", 0), 0u);
    // The whole remainder is parsed as one document, so a third reply would make the parse throw.
    Json second = Json::parse(text.substr(eol + 1));
    EXPECT_EQ(second["id"], "d");
    EXPECT_EQ(second["result"]["content"][0]["text"], kNotOpenText);
    ::close(out[0]);
    ::close(out[1]);
    ::close(null);
}

}  // namespace
