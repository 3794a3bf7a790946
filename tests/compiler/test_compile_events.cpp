/*
 * Tests the channel that reports compile events to an IDE, with both ends of the pipe in one
 * process. The fixture listens, lets the compiler side connect and then reads back frames, each
 * made of a count message followed by a JSON body. The sending side keeps its connection in global
 * state, so closeIdeConnection() has to run after each test. The cases cover exact JSON text,
 * escaping, a missing listener, a bad pipe name, a listener that leaves and a body too large to
 * send.
 */
#include "CompileEvents.h"

#include "platform/pipe.h"

#include <gtest/gtest.h>

#include <stdlib.h>

#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

using namespace kivo;

namespace {

const std::string kBullet = " \xE2\x96\x88 ";

// Each test has its own runtime folder, so the pipe names never meet.
class CompileEvents : public ::testing::Test {
protected:
    void SetUp() override {
        // mkdtemp writes the final name over the X characters, so this has to be a writable array
        // and not a literal.
        char tmpl[] = "/tmp/kivo-events-test-XXXXXX";
        ASSERT_NE(::mkdtemp(tmpl), nullptr);
        root_ = tmpl;
        // The value is copied before setenv, which may invalidate the pointer from getenv. had_
        // keeps a variable that was set but empty apart from one that was unset, so TearDown can
        // restore either.
        if (const char* old = std::getenv("XDG_RUNTIME_DIR")) saved_ = old, had_ = true;
        ::setenv("XDG_RUNTIME_DIR", root_.c_str(), 1);
    }
    void TearDown() override {
        closeIdeConnection();
        served_.close();
        server_.close();
        if (had_) ::setenv("XDG_RUNTIME_DIR", saved_.c_str(), 1);
        else ::unsetenv("XDG_RUNTIME_DIR");
        // With an error code remove_all doesn't throw, so a failed cleanup can't break the
        // teardown.
        std::error_code ec;
        std::filesystem::remove_all(root_, ec);
    }

    // An IDE-side listener with the compiler connected to it.
    void connectListener() {
        // The listener must exist before connectToIde runs, or that call would keep retrying. The
        // connect finishes before accept is called, which lets one thread play both sides.
        ASSERT_TRUE(PipeServer::listen("\\\\.\\pipe\\KIVOCompiler1", PipeMode::Message, server_).ok());
        ASSERT_TRUE(connectToIde("KIVOCompiler1"));
        PipeResult a = server_.accept(served_, 5000);
        ASSERT_TRUE(a.ok()) << a.text;
    }

    // One frame: the count message, then a body of that many bytes.
    std::string receiveFrame() {
        std::string count, body;
        PipeResult r = served_.receive(count, 5000);
        EXPECT_TRUE(r.ok()) << r.text;
        EXPECT_EQ(count.size(), 4u);
        // A count of the wrong size ends the read here, before the loop indexes four bytes.
        if (count.size() != 4) return {};
        std::uint32_t n = 0;
        // The count is little-endian, so it is built from the last byte down: 4A 00 00 00 gives
        // 74.
        for (int i = 3; i >= 0; --i) n = (n << 8) | static_cast<unsigned char>(count[i]);
        r = served_.receive(body, 5000);
        EXPECT_TRUE(r.ok()) << r.text;
        EXPECT_EQ(body.size(), n);
        return body;
    }

    // A zero timeout asks just for what has already arrived. A closed connection gives another
    // status, so the result is false then too.
    bool nothingPending() {
        std::string extra;
        return served_.receive(extra, 0).status == PipeStatus::Timeout;
    }

    PipeServer server_;
    PipeConnection served_;
    std::string root_;
    std::string saved_;
    bool had_ = false;
};

TEST_F(CompileEvents, ConnectsAndSendsEachEventAsCountThenBody) {
    testing::internal::CaptureStdout();
    connectListener();
    EXPECT_EQ(testing::internal::GetCapturedStdout(),
              kBullet + "Conectando con el IDE via \\\\.\\pipe\\KIVOCompiler1...\n" + kBullet +
                  "Conexion con el IDE establecida.\n");
    ASSERT_TRUE(isConnectedToIde());

    testing::internal::CaptureStderr();
    // All five events are sent before the first one is read, so the pipe has to buffer ten
    // messages without blocking the sender.
    sendCompileProgress(50, "Parsing");
    sendCompileMessage("warning", "src\\game\\main.kvo", 12, 7, "Say \"hi\"\tnow\n");
    sendCompileMessage("success", "main.kvo", 0, 0, "Successful compilation");
    // A duration of 5000000000 doesn't fit in 32 bits and would come out changed if it were
    // narrowed on the way.
    sendCompileComplete(true, 0, 3, 5000000000LL, "C:\\out\\main.kxr", "C:\\out\\main.kxd");
    // Empty paths arrive as the quoted string "null", not as a JSON null.
    sendCompileComplete(false, 2, 0, 17, "", "");
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");

    std::string progress = receiveFrame();
    EXPECT_EQ(progress, R"({"event":"EVENT_COMPILE_PROGRESS","progress":50,"statusMessage":"Parsing"})");
    EXPECT_EQ(progress.size(), 74u);
    EXPECT_EQ(receiveFrame(), R"({"event":"EVENT_COMPILE_MESSAGE","type":"warning","file":"src\\game\\main.kvo",)"
                              R"("line":12,"column":7,"message":"Say \"hi\"\tnow\n"})");
    EXPECT_EQ(receiveFrame(), R"({"event":"EVENT_COMPILE_MESSAGE","type":"success","file":"main.kvo",)"
                              R"("line":0,"column":0,"message":"Successful compilation"})");
    EXPECT_EQ(receiveFrame(), R"({"event":"EVENT_COMPILE_COMPLETE","status":"success","errorCount":0,)"
                              R"("warningCount":3,"durationMs":5000000000,)"
                              R"("outputFile":"C:\\out\\main.kxr","debugFile":"C:\\out\\main.kxd"})");
    EXPECT_EQ(receiveFrame(), R"({"event":"EVENT_COMPILE_COMPLETE","status":"failure","errorCount":2,)"
                              R"("warningCount":0,"durationMs":17,"outputFile":"null","debugFile":"null"})");
    EXPECT_TRUE(nothingPending());

    closeIdeConnection();
    EXPECT_FALSE(isConnectedToIde());
    // After the close this event must vanish: the reader finds the end of the connection and not
    // another count.
    sendCompileProgress(100, "Generating bytecode...");
    std::string extra;
    EXPECT_EQ(served_.receive(extra, 1000).status, PipeStatus::Closed) << extra;
}

TEST(JsonEscape, EscapesQuotesBackslashesAndControlBytes) {
    struct Case {
        std::string in, out;
    };
    const std::vector<Case> cases = {
        {"", ""},
        {"C:\\kivo\\main.kvo", "C:\\\\kivo\\\\main.kvo"},
        {"say \"x\"", "say \\\"x\\\""},
        {"a\tb\nc\rd\be\ff", "a\\tb\\nc\\rd\\be\\ff"},
        {std::string("\x01 \x1f \x7f", 5), "\\u0001 \\u001f \x7f"},
        {std::string("nul\0end", 7), "nul\\u0000end"},
        {"a\x1b[0m", "a\\u001b[0m"},
        {"ca\xC3\xB1\xC3\xB3n \xE2\x96\x88 \xFF", "ca\xC3\xB1\xC3\xB3n \xE2\x96\x88 \xFF"},
    };
    for (const Case& c : cases) EXPECT_EQ(jsonEscape(c.in), c.out) << c.in;
}

TEST_F(CompileEvents, GivesUpAfterAboutFiveSecondsWithoutListener) {
    testing::internal::CaptureStdout();
    testing::internal::CaptureStderr();
    auto start = std::chrono::steady_clock::now();
    bool connected = connectToIde("KIVOCompiler404");
    double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    // Without a connection these two sends must print nothing, so the captured error text holds
    // the connect failure alone.
    sendCompileProgress(10, "Processing: main.kvo");
    sendCompileComplete(false, 1, 0, 3, "", "");
    std::string err = testing::internal::GetCapturedStderr();
    std::string out = testing::internal::GetCapturedStdout();

    EXPECT_FALSE(connected);
    EXPECT_FALSE(isConnectedToIde());
    // The limits are wide on purpose: the lower one proves that the connect was retried, the upper
    // one leaves room for a slow machine.
    EXPECT_GE(seconds, 4.0);
    EXPECT_LE(seconds, 15.0);
    EXPECT_EQ(out, kBullet + "Conectando con el IDE via \\\\.\\pipe\\KIVOCompiler404...\n");
    // No socket file: the "not there yet" code.
    EXPECT_EQ(err, "[Error] No se pudo conectar con el IDE. Codigo: 2\n");
}

// A missing listener is worth waiting for, but a name that can't be used is not. The call has to
// return well before the five-second limit, with code 22 in place of 2.
TEST_F(CompileEvents, OtherConnectErrorsFailAtOnce) {
    testing::internal::CaptureStdout();
    testing::internal::CaptureStderr();
    auto start = std::chrono::steady_clock::now();
    bool connected = connectToIde("../escape");
    double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    std::string err = testing::internal::GetCapturedStderr();
    testing::internal::GetCapturedStdout();

    EXPECT_FALSE(connected);
    EXPECT_LT(seconds, 3.0);
    EXPECT_EQ(err, "[Error] No se pudo conectar con el IDE. Codigo: 22\n");
}

// Losing the listener must not stop a compile. Both errors name the length message, so neither
// event got as far as its body, and a failed send doesn't close the connection by itself.
TEST_F(CompileEvents, ListenerGoneMakesEverySendFailQuietly) {
    testing::internal::CaptureStdout();
    connectListener();
    testing::internal::GetCapturedStdout();
    sendCompileProgress(31, "Processing: a.kvo");
    EXPECT_EQ(receiveFrame(), R"({"event":"EVENT_COMPILE_PROGRESS","progress":31,"statusMessage":"Processing: a.kvo"})");

    served_.close();
    server_.close();
    testing::internal::CaptureStderr();
    sendCompileProgress(63, "Processing: b.kvo");
    sendCompileComplete(false, 1, 0, 5, "", "");
    std::string err = testing::internal::GetCapturedStderr();

    // Both events were still attempted; the connection stays open until closed.
    const std::string failed = "[Error] Fallo al enviar la longitud del mensaje al IDE. Codigo: 32\n";
    EXPECT_EQ(err, failed + failed);
    EXPECT_TRUE(isConnectedToIde());
}

TEST_F(CompileEvents, OversizedBodyIsDroppedWholeAndStreamStaysInStep) {
    testing::internal::CaptureStdout();
    connectListener();
    testing::internal::GetCapturedStdout();

    testing::internal::CaptureStderr();
    // The text alone has the size of the limit, so the JSON around it pushes the body over.
    sendCompileMessage("error", "main.kvo", 1, 1, std::string(kPipeMaxMessage, 'x'));
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              "[Error] Fallo al enviar la longitud del mensaje al IDE. Codigo: 90\n");

    // If the count of the dropped event had gone out alone, receiveFrame() would now take this
    // event's count for a body and each later frame would be off by one message.
    sendCompileProgress(100, "Generating bytecode...");
    EXPECT_EQ(receiveFrame(),
              R"({"event":"EVENT_COMPILE_PROGRESS","progress":100,"statusMessage":"Generating bytecode..."})");
    EXPECT_TRUE(nothingPending());
}

}  // namespace
