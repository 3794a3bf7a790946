// pause, resume and press_key on a real KivoVM run, with a stand-in window
// system that owns the VM's process and records the keys sent to it.
#include "../ai/McpTestSupport.h"
#include "ai/uMcpBuildTools.h"
#include "ai/uMcpKeys.h"
#include "ai/uMcpPause.h"
#include "ai/uMcpWindowSystem.h"

#include <QElapsedTimer>
#include <QFile>
#include <QTimer>

#include <csignal>

namespace {

// There is a single window, and it belongs to whichever process was last looked up, so the real VM
// passes as its owner. Keys are only written down and never reach the program, which is why the
// tests judge the list and not the game's reaction.
class TFakeWindows : public IMcpWindowSystem {
public:
    std::uint32_t FindProgramWindow(std::int64_t pid, QString& error) override {
        // Window 0 means none, and the error text goes with it. Setting gone makes the window
        // disappear while the VM's process lives on.
        if (pid <= 0 || gone) {
            error = "The program has no window yet.";
            return 0;
        }
        owner = pid;
        return kWindow;
    }
    std::int64_t WindowProcess(std::uint32_t window) override { return window == kWindow ? owner : 0; }
    bool CaptureProgramWindow(std::int64_t, QByteArray& png, int& width, int& height, QString&) override {
        ++captures;
        // Every capture yields different bytes, PNG1, then PNG2 and so on, so a test can tell a
        // new picture from an earlier one shown again.
        png = "PNG" + QByteArray::number(captures);
        width = 320;
        height = 240;
        return true;
    }
    bool WindowExists(std::uint32_t window) override { return window == kWindow && !gone; }
    bool SendKey(std::uint32_t window, std::uint32_t keysym, bool down) override {
        // The keysym is written in hexadecimal: RIGHT going down in window 77 becomes "77 ff53
        // down".
        keys << QString("%1 %2 %3").arg(window).arg(keysym, 0, 16).arg(down ? "down" : "up");
        return true;
    }
    static constexpr std::uint32_t kWindow = 77;
    std::int64_t owner = 0;
    int captures = 0;
    bool gone = false;
    QStringList keys;
};

// The fields of /proc/<pid>/stat after the command's name: [0] is the state.
QList<QByteArray> StatFields(std::int64_t pid) {
    QFile stat(QString("/proc/%1/stat").arg(pid));
    // A process that no longer exists has no such file and gives an empty list, which both callers
    // check for.
    if (!stat.open(QIODevice::ReadOnly)) return {};
    const QByteArray text = stat.readAll();
    // The command's name stands in parentheses and may itself hold blanks or parentheses, so the
    // split starts two characters after the last one. "42 (a b) R 1" gives "R" and "1".
    return text.mid(text.lastIndexOf(')') + 2).split(' ');
}
// T while stopped.
char ProcessState(std::int64_t pid) {
    const QList<QByteArray> fields = StatFields(pid);
    // A process that cannot be read gives '?', which counts as not stopped.
    return fields.isEmpty() || fields[0].isEmpty() ? '?' : fields[0][0];
}
// User and system time in clock ticks.
long long CpuTicks(std::int64_t pid) {
    const QList<QByteArray> fields = StatFields(pid);
    // User and system time are fields 14 and 15 of the whole line. The list starts at field 3, the
    // state, so they are at 11 and 12. The result is -1 if they are not there.
    return fields.size() > 12 ? fields[11].toLongLong() + fields[12].toLongLong() : -1;
}

class McpKeysTest : public ProjectFixture {
protected:
    void SetUp() override {
        ProjectFixture::SetUp();
        manager->PathCompiler = KIVO_COMPILER_BINARY;
        manager->PathVM = KIVO_VM_BINARY;
        // The first line gives get_output something to show. The loop never ends and never rests,
        // so the program lives until it is stopped, and any time it is allowed to run shows up in
        // its CPU ticks.
        TProjectNode* main = manager->AddCodeFile(
            write("Code/main.kvo", "println(\"looping\");\nvar n = 0;\nwhile (true)\n  n = n + 1;\nend\n"),
            root("Code")->ID);
        manager->MainFileName = "Code\\main.kvo";
        manager->MainFileID = main->ID;
        windows = std::make_shared<TFakeWindows>();
        McpSetWindowSystem(windows);
        controller = std::make_unique<TRunController>(host, &services);
        // The grace period is long on purpose: the test of the user's stop tells an end by SIGTERM
        // from one by SIGKILL by whether it came within these 3 seconds.
        controller->StopGraceMs = 3000;
        McpSetRunController(controller.get());
    }
    void TearDown() override {
        controller->Stop();
        // The program has to be gone before the key and build tools shut down and the controller
        // and window system they use are withdrawn.
        WaitUntil([&] { return !controller->IsBusy(); }, 5000);
        McpKeysShutdown();
        McpBuildToolsShutdown();
        McpSetRunController(nullptr);
        controller.reset();
        McpSetWindowSystem(nullptr);
        // This is a global that one test shortens. It goes back to 300000 ms, the 300 seconds that
        // the answer of pause names, so that the next test is not affected.
        McpPauseIdleMs = 300000;
        ProjectFixture::TearDown();
    }
    // A helper that returns a value cannot use ASSERT, so a failed start is only noted here and
    // the caller goes on with whatever process id it gets.
    std::int64_t run() {
        const McpJson r = RunTool("run");
        EXPECT_TRUE(Text(r).contains("The program is running in the KIVO VM")) << Text(r).toStdString();
        return controller->GetProgramProcessId();
    }
    // The state comes from the system and not from the tool's answer. It is polled for up to 2
    // seconds because a signal need not have taken effect when the tool returns.
    bool stopped(std::int64_t pid) {
        return WaitUntil([&] { return ProcessState(pid) == 'T'; }, 2000);
    }

    // The main window's forwarding of the resume before a kill.
    class Services : public LinkServices {
    public:
        // A stopped process does not act on SIGTERM until it is continued. Without this resume,
        // stopping a paused game would last the whole grace period, until SIGKILL.
        void McpResumeProgram() override { McpResume(); }
    };
    IRunHost host;
    Services services;
    std::unique_ptr<TRunController> controller;
    std::shared_ptr<TFakeWindows> windows;
};

TEST(McpKeyNames, ParseTable) {
    // A row has either joined names or an error. A failed parse has to return no keys, which join
    // to an empty text, and a good one has to leave the error empty, so both are compared for
    // every row. Case is ignored, which is why "A+a" holds A twice.
    struct Case {
        const char* text;
        const char* joined;  // or empty, with the error
        const char* error;
    } cases[] = {
        {" right + space ", "RIGHT+SPACE", ""},
        {"a+Z+0+esc", "A+Z+0+ESC", ""},
        {"right++space", "",
         "\"\" is not a key KIVO knows. The names are those of Input.map: A to Z, 0 to 9, SPACE, ENTER, ESC, TAB, "
         "SHIFT, CTRL, ALT, UP, DOWN, LEFT and RIGHT. Join several with + to hold them together."},
        {"A+a", "", "A is twice in \"A+a\"."},
        {"A+B+C+D+E", "", "At most 4 keys can be held together."},
        {"F1", "", "\"F1\" is not a key KIVO knows. The names are those of Input.map: A to Z, 0 to 9, SPACE, ENTER, "
                   "ESC, TAB, SHIFT, CTRL, ALT, UP, DOWN, LEFT and RIGHT. Join several with + to hold them together."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        QString error;
        const TKeyDefs keys = McpParseKeys(c.text, error);
        EXPECT_EQ(McpJoinKeyNames(keys), c.joined);
        EXPECT_EQ(error, c.error);
    }
    TKeyDef key;
    ASSERT_TRUE(McpParseKeyName("a", key));
    // The name is shown as A, but the keysym is that of the small letter, 0x61.
    EXPECT_EQ(key.Keysym, 0x61u);
    ASSERT_TRUE(McpParseKeyName("RIGHT", key));
    EXPECT_EQ(key.Keysym, 0xff53u);
}

TEST_F(McpKeysTest, RefusalsBeforeAnyKey) {
    const QString range = "hold_ms has to be between 30 and 5000 (it is 150 by default). A game reads the keys once "
                          "per frame, so a press shorter than a frame can be missed.";
    const QString noProgram = "No program is running. Start it with run first.";
    // No program runs in this test, so the answer shows how far a call got: a bad argument is
    // reported first, and only a call with good arguments reaches the missing program. A hold of
    // 29 ms is refused for its length, 30 ms gets past that check, and 5001 ms is again too long.
    struct Case {
        McpJson args;
        QString text;
    } cases[] = {
        {McpJson::object(), "key is required: the name of a key as Input.map takes it (A to Z, 0 to 9, SPACE, ENTER, "
                            "ESC, TAB, SHIFT, CTRL, ALT, UP, DOWN, LEFT and RIGHT), or several joined with + to hold "
                            "them together, such as \"RIGHT+SPACE\"."},
        {{{"key", "A+a"}}, "A is twice in \"A+a\"."},
        {{{"key", "A"}, {"hold_ms", 29}}, range},
        {{{"key", "A"}, {"hold_ms", 5001}}, range},
        // Not a number: the default hold, so the next check answers.
        {{{"key", "A"}, {"hold_ms", "abc"}}, noProgram},
        {{{"key", "A"}, {"hold_ms", 30}}, noProgram},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.args.dump());
        const McpJson r = RunTool("press_key", c.args);
        EXPECT_TRUE(IsError(r));
        EXPECT_EQ(Text(r), c.text);
    }
    EXPECT_EQ(Text(RunTool("pause")), noProgram);
    EXPECT_EQ(Text(RunTool("resume")), "The game is not paused.");
    // None of the refused calls may have pressed anything on its way.
    EXPECT_TRUE(windows->keys.isEmpty());
}

TEST_F(McpKeysTest, PauseFreezesTheVmAndAKeyPausesItAgain) {
    // One process goes through the whole test, and each part relies on the state the part before
    // it left, including the number of pictures taken and keys recorded so far.
    const std::int64_t pid = run();
    ASSERT_GT(pid, 0);
    McpJson r = RunTool("pause");
    ASSERT_FALSE(IsError(r)) << Text(r).toStdString();
    EXPECT_TRUE(Text(r).startsWith("The game is paused: the program is frozen where it was")) << Text(r).toStdString();
    EXPECT_TRUE(Text(r).contains("for 300 seconds."));
    EXPECT_TRUE(Text(r).endsWith(" The picture is the frame it is frozen on, 320 x 240 pixels."));
    // The text is the first item of the content and the picture the second, in base64.
    EXPECT_EQ(r["content"][1]["data"], QByteArray("PNG1").toBase64().toStdString());
    EXPECT_TRUE(stopped(pid));
    EXPECT_TRUE(McpIsPaused());
    // The busy loop uses no time while it is stopped.
    const long long ticks = CpuTicks(pid);
    // The condition never holds, so this just lets a second pass, in which a running busy loop
    // would gain ticks.
    WaitUntil([] { return false; }, 1000);
    EXPECT_EQ(CpuTicks(pid), ticks);

    EXPECT_TRUE(Text(RunTool("get_output")).startsWith("Program: running, paused.\n\n"));
    r = RunTool("screenshot");
    EXPECT_TRUE(Text(r).startsWith("The game is paused. The picture is the frame it is frozen on, 320 x 240 pixels."));
    r = RunTool("pause");
    EXPECT_TRUE(Text(r).startsWith("The game was already paused."));
    // Neither screenshot nor the second pause takes a new picture while the game is frozen. That
    // the key below brings PNG2, and not a higher number, confirms it.
    EXPECT_EQ(r["content"][1]["data"], QByteArray("PNG1").toBase64().toStdString()) << "the same frame";

    auto call = std::make_shared<TestCall>();
    // A null result means that the answer comes later, through call. Dispatching directly, and not
    // with RunTool, lets the test look at the time while the key is down.
    ASSERT_TRUE(McpDispatchTool("press_key", {{"key", "space"}, {"hold_ms", 30}}, call).is_null());
    // The time limit is the hold of 30 ms and 10 seconds to spare.
    EXPECT_EQ(call->limit, 30 + 10000);
    EXPECT_NE(ProcessState(pid), 'T') << "it runs for the time of the key";
    // While the key is down, other calls are turned away at once, not queued, and the refusal
    // names the key that is held.
    EXPECT_EQ(Text(RunTool("pause")), "A key is still being held (SPACE). Wait for that press_key to answer.");
    EXPECT_EQ(Text(RunTool("press_key", {{"key", "A"}})),
              "Another key is still being held (SPACE). Wait for that press_key to answer.");
    ASSERT_TRUE(WaitUntil([&] { return call->answered; }, 5000));
    EXPECT_TRUE(Text(call->result).startsWith("Pressed SPACE for 30 ms, and the game is paused again. The picture"));
    EXPECT_EQ(call->result["content"][1]["data"], QByteArray("PNG2").toBase64().toStdString());
    // One press and one release, with nothing of the refused A (keysym 61) in between.
    EXPECT_EQ(windows->keys, QStringList({"77 20 down", "77 20 up"}));
    EXPECT_TRUE(stopped(pid));

    EXPECT_EQ(Text(RunTool("resume")), "The game runs again, from where it was.");
    EXPECT_TRUE(WaitUntil([&] { return ProcessState(pid) != 'T'; }, 2000));
    EXPECT_EQ(Text(RunTool("resume")), "The game is not paused.");

    // On a running game, two keys: pressed in order, released in reverse, no picture.
    r = RunTool("press_key", {{"key", "RIGHT+SPACE"}, {"hold_ms", 30}});
    EXPECT_EQ(Text(r), "Pressed RIGHT+SPACE for 30 ms in the window of the program. Call screenshot to see what the "
                       "game shows now, or get_output for what it printed.");
    EXPECT_EQ(r["content"].size(), 1u);
    // The first two records are the SPACE from the paused game above, so they are skipped.
    EXPECT_EQ(windows->keys.mid(2), QStringList({"77 ff53 down", "77 20 down", "77 20 up", "77 ff53 up"}));

    // The window closes during the hold.
    call = std::make_shared<TestCall>();
    McpDispatchTool("press_key", {{"key", "ESC"}, {"hold_ms", 30}}, call);
    // The window goes right after the dispatch, before the wait below lets the hold run out, so
    // its absence is noticed at the end of the hold. The VM itself is still running and is left to
    // TearDown.
    windows->gone = true;
    ASSERT_TRUE(WaitUntil([&] { return call->answered; }, 5000));
    EXPECT_EQ(Text(call->result), "ESC was pressed, but the window of the program closed before the 30 ms were over: "
                                  "the program has ended. Call get_output to see what it printed.");
}

TEST_F(McpKeysTest, PlayKeysRefusals) {
    const QString hint = "A step is a key and how long it is held (\"RIGHT 400\", \"RIGHT+SPACE 250\", or just "
                         "\"ENTER\" for 150 ms), \"wait 500\" or \"screenshot\".";
    McpJson many = McpJson::array(), shots = McpJson::array();
    // Both lists are one over their limit, 61 steps and 9 screenshots. The key after the
    // screenshots keeps that list from being a request for pictures alone, which has a refusal of
    // its own.
    for (int i = 0; i < 61; ++i) many.push_back("A 30");
    for (int i = 0; i < 9; ++i) shots.push_back("screenshot");
    shots.push_back("A 30");
    // 60 steps with 8 screenshots, and a total of exactly 60000 ms.
    McpJson sixty = McpJson::array(), exact = McpJson::array();
    // 52 keys and 8 screenshots make exactly 60 steps, lasting 52 x 30 = 1560 ms; 12 waits of 5000
    // ms make exactly 60000 ms. Both have to pass, while the row with 10 ms more, 60010, is
    // refused.
    for (int i = 0; i < 52; ++i) sixty.push_back("A 30");
    for (int i = 0; i < 8; ++i) sixty.push_back("screenshot");
    for (int i = 0; i < 12; ++i) exact.push_back("wait 5000");
    struct Case {
        // The steps can be a list or one text split at commas, so "A 100," has an empty second
        // step. Steps are counted from 1 in the messages.
        McpJson steps;
        QString text;
    } cases[] = {
        {McpJson(), "steps is required: what to do, in order, such as [\"RIGHT 400\", \"screenshot\", \"SPACE\", "
                    "\"wait 500\"]. " + hint},
        {many, "steps has 61 steps and one call takes 60 at most: play the rest in another call."},
        {shots, "steps asks for 9 screenshots and one call takes 8 at most, besides the picture after the last step."},
        {McpJson::array({"A 5000", "B 5000", "C 5000", "D 5000", "E 5000", "F 5000", "G 5000", "H 5000", "I 5000",
                         "J 5000", "K 5000", "L 5000", "wait 10"}),
         "The steps add up to 60010 ms and one call plays 60000 at most: play the rest in another call."},
        {McpJson::array({"screenshot", "screenshot"}),
         "steps presses no key and waits for nothing: for a picture alone, call screenshot."},
        {McpJson::array({"wait"}), "Step 1 of steps (\"wait\"): wait needs how long, 10 to 10000 ms: \"wait 500\". " + hint},
        {McpJson::array({"A", "screenshot 5"}), "Step 2 of steps (\"screenshot 5\"): screenshot takes no number. " + hint},
        {"A 100,", "Step 2 of steps (\"\"): It is empty. " + hint},
        {McpJson::array({"A", 5}), "Step 2 of steps is not a text. " + hint},
        {McpJson::array({"A 1 2"}), "Step 1 of steps (\"A 1 2\"): It has more than a name and a number of milliseconds. " + hint},
        {McpJson::array({"A x"}), "Step 1 of steps (\"A x\"): \"x\" is not a number of milliseconds. " + hint},
        {McpJson::array({"A 29"}), "Step 1 of steps (\"A 29\"): A key is held 30 to 5000 ms (150 without the number). " + hint},
        // Within every limit: only the missing program is left.
        {"RIGHT 200, screenshot, wait 100", "No program is running. Start it with run first."},
        {sixty, "No program is running. Start it with run first."},
        {exact, "No program is running. Start it with run first."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.steps.dump());
        McpJson args = McpJson::object();
        // A null row leaves the argument out altogether, to test the call without steps.
        if (!c.steps.is_null()) args["steps"] = c.steps;
        const McpJson r = RunTool("play_keys", args);
        EXPECT_TRUE(IsError(r));
        EXPECT_EQ(Text(r), c.text);
    }
}

TEST_F(McpKeysTest, PlayKeysOnARunningAndAPausedGame) {
    const std::int64_t pid = run();
    auto call = std::make_shared<TestCall>();
    ASSERT_TRUE(McpDispatchTool("play_keys", {{"steps", {"RIGHT 40", "RIGHT 40", "RIGHT+SPACE 40", "screenshot", "wait 20"}}},
                                call)
                    .is_null());
    // The limit is 70 ms for each of the 5 steps, the 40 + 40 + 40 + 20 = 140 ms they last, and 15
    // seconds to spare. The screenshot counts as a step but adds no time of its own.
    EXPECT_EQ(call->limit, 70 * 5 + 140 + 15000);
    EXPECT_EQ(Text(RunTool("press_key", {{"key", "A"}})),
              "A sequence of keys is still being played. Wait for that play_keys to answer.");
    ASSERT_TRUE(WaitUntil([&] { return call->answered; }, 5000));
    QString text = Text(call->result);
    EXPECT_TRUE(text.startsWith("Played 5 steps in ")) << text.toStdString();
    EXPECT_TRUE(text.contains(" ms: RIGHT 40 ms, RIGHT 40 ms, RIGHT+SPACE 40 ms, screenshot, wait 20 ms. The last "
                              "picture is the game after the last step, 320 x 240 pixels. Before it, in order, the "
                              "pictures of the screenshot steps: step 4."))
        << text.toStdString();
    // The text, the picture of step 4 and the picture after the last step, in that order.
    EXPECT_EQ(call->result["content"].size(), 3u);
    // Pressed anew for the second step; SPACE added to the held RIGHT; all released at the wait.
    EXPECT_EQ(windows->keys, QStringList({"77 ff53 down", "77 ff53 up", "77 ff53 down", "77 20 down", "77 20 up",
                                          "77 ff53 up"}));

    ASSERT_FALSE(IsError(RunTool("pause")));
    // Read after the pause, which took a picture itself. The screenshot step then makes capture
    // before + 1, and the frame the game is frozen on again makes before + 2, which is the last
    // item of the content.
    const int before = windows->captures;
    call = std::make_shared<TestCall>();
    McpDispatchTool("play_keys", {{"steps", "LEFT 40, screenshot, wait 20"}}, call);
    ASSERT_TRUE(WaitUntil([&] { return call->answered; }, 5000));
    text = Text(call->result);
    EXPECT_TRUE(text.contains("The game is paused again: the last picture is the frame it is frozen on, 320 x 240 "
                              "pixels. Before it, in order, the pictures of the screenshot steps: step 2."))
        << text.toStdString();
    EXPECT_EQ(call->result["content"][2]["data"], QByteArray("PNG" + QByteArray::number(before + 2)).toBase64().toStdString());
    EXPECT_TRUE(stopped(pid));

    // The window closes during a sequence.
    McpResume();
    call = std::make_shared<TestCall>();
    McpDispatchTool("play_keys", {{"steps", {"ESC 100", "wait 100"}}}, call);
    // 30 ms falls well inside the 100 ms hold of the first step, so the answer has to name step 1.
    // The timer fires while the wait below is running.
    QTimer::singleShot(30, [&] { windows->gone = true; });
    ASSERT_TRUE(WaitUntil([&] { return call->answered; }, 5000));
    EXPECT_EQ(Text(call->result), "The window of the program closed during step 1 of 2 (ESC 100 ms): the program has "
                                  "ended. Call get_output to see what it printed.");
}

TEST_F(McpKeysTest, TheUsersStopEndsAPausedGameAtOnce) {
    const std::int64_t pid = run();
    ASSERT_FALSE(IsError(RunTool("pause")));
    ASSERT_TRUE(stopped(pid));
    QElapsedTimer clock;
    clock.start();
    // The stop comes from the user's side and not through a tool, so the resume has to reach the
    // pause through Services.
    controller->Stop();
    ASSERT_TRUE(WaitUntil([&] { return !controller->IsProgramRunning(); }, 5000));
    // Resumed before the kill: it ended on SIGTERM, long before the SIGKILL after the grace period.
    EXPECT_LT(clock.elapsed(), controller->StopGraceMs);
    EXPECT_FALSE(McpIsPaused());
    // What the program printed before the pause can still be read after its end.
    EXPECT_TRUE(Text(RunTool("get_output")).contains("looping"));
}

TEST_F(McpKeysTest, AnEndedProgramIsNoLongerPaused) {
    const std::int64_t pid = run();
    ASSERT_FALSE(IsError(RunTool("pause")));
    // SIGKILL ends even a stopped process. It goes past the controller, so the pause can be
    // forgotten only because the end of the process was noticed.
    ASSERT_EQ(::kill(pid_t(pid), SIGKILL), 0);
    ASSERT_TRUE(WaitUntil([&] { return !controller->IsProgramRunning(); }, 5000));
    EXPECT_FALSE(McpIsPaused());
    EXPECT_EQ(Text(RunTool("resume")), "The game is not paused.");
}

TEST_F(McpKeysTest, AnIdlePauseResumesItself) {
    // Set before the pause, so that it is in force from the start. The log gives it in whole
    // seconds, hence "1 seconds".
    McpPauseIdleMs = 1000;
    const std::int64_t pid = run();
    ASSERT_FALSE(IsError(RunTool("pause")));
    ASSERT_TRUE(stopped(pid));
    // The test asks the function directly and calls no tool while it waits, since the pause ends
    // only when nothing is asked of the program.
    ASSERT_TRUE(WaitUntil([&] { return !McpIsPaused(); }, 5000));
    EXPECT_TRUE(WaitUntil([&] { return ProcessState(pid) != 'T'; }, 2000));
    EXPECT_TRUE(log.join('\n').contains("The paused program runs again: nothing was asked of it for 1 seconds."))
        << log.join('\n').toStdString();
}

}  // namespace
