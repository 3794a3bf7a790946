// No command lost while a session lives: bursts past the ring's 32 entries,
// at READY and at a pause; after command 9 the rest is discarded. Also the
// reader that does not end at shutdown.
#include "debugger/debugger.h"
#include "ide_peer.h"

#include <chrono>
#include <cstdlib>

namespace {

const std::string kNormal = "{\"reason\":\"normal\"}";

TEST(CommandRing, HundredBreakpointsAtReadyAreAllAdded) {
    // 100 one-line functions, each called once: every breakpoint is hit once.
    std::string source;
    for (int k = 0; k < 100; ++k)
        source += "func f" + std::to_string(k) + "()\n  println(" + std::to_string(k) + ");\nend\n";
    for (int k = 0; k < 100; ++k) source += "f" + std::to_string(k) + "();\n";
    IdePeer peer(Files{{"main.kvo", source}});
    ASSERT_TRUE(peer.compiled()) << peer.compile_output();
    ASSERT_TRUE(peer.start());
    ASSERT_EQ(peer.next().type, 5);
    for (int k = 0; k < 100; ++k) peer.send(1, at("main.kvo", 3 * k + 2));
    peer.send(3);
    for (int k = 0; k < 100; ++k) {
        const Frame hit = peer.next();
        ASSERT_EQ(hit.type, 1) << "breakpoint " << k << ": " << hit.body;
        EXPECT_EQ(hit.body, at("main.kvo", 3 * k + 2));
        peer.send(3);
    }
    const Frame end = peer.next();
    EXPECT_EQ(end.type, 4) << end.body;
    EXPECT_EQ(end.body, kNormal);
    EXPECT_EQ(peer.finish().exit_code, 0);
}

TEST(CommandRing, SixtyRequestsAtOnePauseAreAnsweredInOrderAndCommandsAfterNineDiscarded) {
    // The loop keeps the pipe open while the commands after 9 arrive.
    IdePeer peer(Files{{"main.kvo", "var s = \"abc\";\nprintln(s);\nvar n = 0;\n"
                                    "for (var k = 0; k < 3000000; k++) n = n + 1; end\nprintln(\"done\");\n"}});
    ASSERT_TRUE(peer.compiled()) << peer.compile_output();
    ASSERT_TRUE(peer.start());
    ASSERT_EQ(peer.next().type, 5);
    peer.send(1, at("main.kvo", 2));
    peer.send(3);
    ASSERT_EQ(peer.next().type, 1);
    for (int k = 0; k < 60; ++k)
        peer.send(7, "{\"request_id\":" + std::to_string(k) + ",\"expression\":\"s\",\"path\":[{\"id\":\"s\"}]}");
    for (int k = 0; k < 60; ++k) {
        const Frame reply = peer.next();
        ASSERT_EQ(reply.type, 7) << k;
        EXPECT_EQ(reply.body.rfind("{\"request_id\":" + std::to_string(k) + ",\"s\":{\"value\":\"abc\"", 0), 0u)
            << reply.body;
    }
    // After 9 nothing is executed any more: a burst past the ring must not hang the end.
    peer.send(9);
    for (int k = 0; k < 80; ++k) peer.send(7, "{\"request_id\":1,\"expression\":\"s\",\"path\":[{\"id\":\"s\"}]}");
    const ProgramRun& run = peer.finish();
    EXPECT_EQ(run.exit_code, 0) << run.output;
    EXPECT_NE(run.output.find("done"), std::string::npos) << run.output;
}

TEST(ReaderStop, AReaderThatDoesNotEndIsLeftRunningWithAWarning) {
    char pattern[] = "/tmp/kivo-reader-test-XXXXXX";
    const std::string folder = mkdtemp(pattern);
    const std::string socket = folder + "/dbg.sock";
    kivo::PipeServer server;
    ASSERT_TRUE(kivo::PipeServer::listen(socket, kivo::PipeMode::Message, server).ok());
    setenv("KIVO_DEBUG_PIPE", socket.c_str(), 1);
    testing::internal::CaptureStdout();
    ASSERT_TRUE(debugger_init());
    kivo::PipeConnection ide;
    ASSERT_TRUE(server.accept(ide, 5000).ok());
    debugger_test_stall_reader(true);
    const auto start = std::chrono::steady_clock::now();
    debugger_shutdown();
    const auto waited = std::chrono::steady_clock::now() - start;
    const std::string out = testing::internal::GetCapturedStdout();
    EXPECT_LT(waited, std::chrono::milliseconds(2500));
    EXPECT_NE(out.find("VM: Warning: Could not wait for the thread to finish\n"), std::string::npos) << out;
    EXPECT_FALSE(debugger_session_active());
    // Released, it ends by itself; a later shutdown then closes what it read.
    debugger_test_stall_reader(false);
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    debugger_shutdown();
    unsetenv("KIVO_DEBUG_PIPE");
    std::error_code ec;
    fs::remove_all(folder, ec);
}

}  // namespace
