// The status chip follows the server and the calls, on a ribbon of its own.
#include "../run/RunTestSupport.h"
#include "ai/uMcpServer.h"
#include "ai/uMcpTools.h"
#include "ai/widgets/uMcpIndicator.h"
#include "platform/pipe.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QScreen>
#include <QTemporaryDir>
#include <QWidget>
#include <gtest/gtest.h>

#include <future>

namespace {

// Installs the chip on a bare ribbon, then switches the server on, sends it one tool call and
// switches it off, checking the chip's visibility, place and text at each step. The socket path
// has to be in the environment before the server is enabled.
TEST(McpChip, FollowsTheServerAndTheClient) {
    QTemporaryDir dir;
    setenv("KIVO_MCP_PIPE", QFile::encodeName(dir.path() + "/chip.sock").constData(), 1);
    QWidget ribbon;
    ribbon.resize(400, 100);
    ribbon.move(0, 0);
    ribbon.show();
    int clicks = 0;
    InstallMcpChip(&ribbon, [&] { ++clicks; });
    TMcpChip* chip = McpChip();
    ASSERT_NE(chip, nullptr);
    // A second install must keep the existing chip, so the pointer stays the same.
    InstallMcpChip(&ribbon, [] {});  // once only
    EXPECT_EQ(McpChip(), chip);
    EXPECT_FALSE(chip->isVisible());

    McpSetEnabled(true);
    ASSERT_TRUE(McpServerRunning());
    EXPECT_TRUE(chip->isVisible());
    EXPECT_EQ(chip->Text(), "AI: on");
    // QRect::right() is the last pixel inside, hence the extra 1: a ribbon 400 wide with a margin
    // of 8 gives 391.
    EXPECT_EQ(chip->geometry().right(), ribbon.width() - 8 - 1);
    // A window wider than the screen keeps the chip on the screen.
    const int screenRight = ribbon.screen()->availableGeometry().right();
    ribbon.resize(screenRight + 300, 100);
    // The screen's right() is already a last pixel, so only the margin comes off here.
    EXPECT_TRUE(WaitUntil([&] { return chip->mapToGlobal(chip->rect().topRight()).x() == screenRight - 8; }, 3000))
        << chip->mapToGlobal(chip->rect().topRight()).x() << " on a screen ending at " << screenRight;
    ribbon.resize(400, 100);
    EXPECT_TRUE(WaitUntil([&] { return chip->geometry().right() == ribbon.width() - 8 - 1; }, 3000));

    // Shortened so that the return to "AI: on" falls well within the 3 second wait below.
    McpChipActivityMs = 150;
    // The client gets a thread of its own because receive_line can block for 10 seconds, while
    // this thread goes on in WaitUntil.
    auto reply = std::async(std::launch::async, [] {
        kivo::PipeConnection conn;
        kivo::PipeConnection::connect(McpPipeName(), kivo::PipeMode::Byte, conn);
        conn.send(R"({"kivoClient":"claude-code","jsonrpc":"2.0","id":1,"method":"tools/call","params":{"name":"get_output"}})"
                  "\n");
        std::string line;
        conn.receive_line(line, 10000);
        return line;
    });
    ASSERT_TRUE(WaitUntil([&] { return reply.wait_for(std::chrono::milliseconds(0)) == std::future_status::ready; }));
    EXPECT_EQ(chip->Text(), "AI: Claude");
    EXPECT_TRUE(WaitUntil([&] { return chip->Text() == "AI: on"; }, 3000));

    McpSetEnabled(false);
    EXPECT_FALSE(chip->isVisible());
    McpShutdown();
    // The hook, the activity time and the variable belong to the whole process, so they are reset
    // for later tests.
    McpOnActivity = nullptr;
    McpChipActivityMs = 10000;
    unsetenv("KIVO_MCP_PIPE");
}

}  // namespace
