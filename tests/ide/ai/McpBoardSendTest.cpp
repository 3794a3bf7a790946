// board_run and board_flash_firmware: the user's answer in the dialog decides,
// the operation's states, a real build before a send, and the IDE closing
// while the question is open. The board tools are a recording service here.
#include "McpTestSupport.h"

#include "ai/uMcpBoards.h"
#include "ai/uMcpBuildTools.h"
#include "ai/widgets/uBoardSend.h"
#include "boards/uSerialPorts.h"
#include "shell/uAssetEditorServices.h"
#include "shell/uIdeSubsystem.h"

#include <QLabel>
#include <QPushButton>
#include <QKeyEvent>

namespace {

// The host the run controller asks for a build target. It knows one board, b1; with another
// TargetID the question goes to the base class, so a test leaves the board simply by changing
// TargetID.
class BoardHost : public IRunHost {
public:
    bool ResolveBuildTarget(QString& chip, QString& port, QString& flashSize, QString& caption) override {
        if (ProjectManager->TargetID != "b1") return IRunHost::ResolveBuildTarget(chip, port, flashSize, caption);
        chip = "ESP32-S3", port = boardPort, flashSize = "8MB", caption = "Board 1";
        return true;
    }
    // Changed by tests, also while the dialog is open: the next ResolveBuildTarget call gives the
    // new port.
    QString boardPort = "/dev/ttyUSB0";
};

// Stands in for the board tools: it notes which transfer was asked for and touches no port. An
// empty started list is therefore the tests' proof that nothing was sent or written.
class RecordingTools : public IBoardToolsService {
public:
    void StartSendProgram(TBoardDone done) override { start("send", std::move(done)); }
    void StartFlashFirmware(TBoardDone done) override { start("flash", std::move(done)); }
    // Ends the transfer in one of two ways. By default done runs inside this call, with ok and
    // reason as the result. With later set, the callback is parked in pending and the transfer
    // stays open until the test calls it. There is one slot, so a second start would replace a
    // parked callback.
    void start(const QString& what, TBoardDone done) {
        started << what;
        if (later)
            pending = std::move(done);
        else
            done(ok, reason);
    }
    QStringList started;
    bool ok = true, later = false;
    QString reason;
    TBoardDone pending;
};

// Keeps the texts of the question instead of drawing it. It never answers by itself: the tests
// give the user's answer through McpBoardsAnswer.
class FakeConfirm : public IBoardConfirm {
public:
    void ShowDialog(const QString& c, const QString& a, const QString& m, int t) override {
        // Thrown before a field is set, so a failed dialog leaves shown false.
        if (fail) throw std::runtime_error("no screen");
        caption = c, accept = a, message = m, timeout = t;
        shown = true;
    }
    void HideDialog() override { shown = false; }
    QString caption, accept, message;
    int timeout = 0;
    bool shown = false, fail = false;
};

// A project whose build target is the board b1, wired to the fakes above. The compiler and its
// source file are real, because board_run builds before it sends.
class McpBoardSendTest : public ProjectFixture {
protected:
    void SetUp() override {
        ProjectFixture::SetUp();
        manager->PathCompiler = KIVO_COMPILER_BINARY;
        manager->PathVM = KIVO_VM_BINARY;
        TProjectNode* main = manager->AddCodeFile(write("Code/main.kvo", "println(\"ready\");\n"), root("Code")->ID);
        manager->MainFileName = "Code\\main.kvo";
        manager->MainFileID = main->ID;
        // The build target and the active profile must name the same board, or the tools refuse
        // before they ask.
        manager->TargetID = "b1";
        manager->ActiveESP32ProfileID = "b1";
        controller = std::make_unique<TRunController>(host, &services);
        McpSetRunController(controller.get());
        ProvideService<IBoardToolsService>(tools);
        McpSetBoardConfirm(&confirm);
        // The lines that results quote come from the fixture's log, which the sink set in
        // ProjectFixture::SetUp fills.
        McpOutputLines = [this] { return log; };
        // The one connected port. A board set to another port, such as /dev/ttyUSB5, is refused as
        // not plugged in.
        uSerialPorts::SetPortLister([] { return QList<uSerialPorts::TSerialPortEntry>{{"/dev/ttyUSB0", "usb-CP2102"}}; });
    }
    // The order matters: the board operation is shut down first, then the hooks that point into
    // this fixture are cleared. A build may still be running, so the controller is given up to 10
    // s to finish before it is destroyed, and the project manager goes last, in the base class.
    void TearDown() override {
        McpBoardsShutdown();
        McpSetBoardConfirm(nullptr);
        McpOutputLines = nullptr;
        uSerialPorts::SetPortLister(nullptr);
        ProvideService<IBoardToolsService>(nullptr);
        WaitUntil([&] { return !controller->IsBusy(); }, 10000);
        McpBuildToolsShutdown();
        McpSetRunController(nullptr);
        controller.reset();
        ProjectFixture::TearDown();
    }
    // The tool's call, still waiting or answered.
    std::shared_ptr<TestCall> start(const std::string& tool) {
        auto call = std::make_shared<TestCall>();
        // A null result means the tool has not answered yet and will do so later through call.
        // Refusals come back at once and are copied into call, so that tests read both kinds in
        // the same place.
        const McpJson r = McpDispatchTool(tool, McpJson::object(), call);
        if (!r.is_null()) {
            call->answered = true;
            call->result = r;
        }
        return call;
    }
    // Runs steps queued on the event loop. Several rounds let a queued step that queues another
    // one finish too; it does not wait for time to pass, so builds need WaitUntil instead.
    static void settle() {
        for (int i = 0; i < 5; ++i) QCoreApplication::processEvents();
    }

    BoardHost host;
    LinkServices services;
    // Declared after host and services, which it is built on, so it is also destroyed before them.
    std::unique_ptr<TRunController> controller;
    std::shared_ptr<RecordingTools> tools = std::make_shared<RecordingTools>();
    FakeConfirm confirm;
};

}  // namespace

TEST_F(McpBoardSendTest, RefusalsBeforeAnyQuestion) {
    // Not b1, so BoardHost passes the question to the base class and the target is no board.
    manager->TargetID = "windows";
    EXPECT_EQ(Text(start("board_run")->result),
              "The build target of this project is Linux, not a board: use run. To send the program to a board, first "
              "make that board the build target with set_build_target (board_info lists the boards of the project).");
    manager->TargetID = "b1";
    manager->ActiveESP32ProfileID = "b2";
    EXPECT_EQ(Text(start("board_flash_firmware")->result),
              "The build target and the active board of ESP32 Tools are not the same board. Choose the board again "
              "with set_build_target.");
    manager->ActiveESP32ProfileID = "b1";
    host.boardPort = "None";
    EXPECT_EQ(Text(start("board_run")->result), "Board 1 has no serial port set. The user sets it in ESP32 Tools.");
    host.boardPort = "/dev/ttyUSB5";
    EXPECT_EQ(Text(start("board_run")->result),
              "Board 1 is set to /dev/ttyUSB5, and that port is not connected now. Ask the user to plug the board in "
              "(board_info lists the ports).");
    host.boardPort = "/dev/ttyUSB0";
    // A dialog that cannot be shown counts as a refusal: the call is answered at once instead of
    // waiting for a click that cannot come.
    confirm.fail = true;
    auto call = start("board_flash_firmware");
    EXPECT_TRUE(call->answered);
    EXPECT_EQ(Text(call->result), "KIVO IDE could not show the dialog that asks the user (no screen), so nothing was "
                                  "written to the board.");
    EXPECT_TRUE(tools->started.isEmpty());
    EXPECT_FALSE(confirm.shown);
}

// The arguments of McpBoardsAnswer as used here: (false, false) is No, (false, true) is no answer
// in time, and (true, false) is Yes.
TEST_F(McpBoardSendTest, NoTimeOutAndAChangedTargetSendNothing) {
    auto call = start("board_flash_firmware");
    ASSERT_FALSE(call->answered);
    EXPECT_TRUE(call->async);
    EXPECT_EQ(call->limit, 1020000);
    EXPECT_TRUE(confirm.shown);
    EXPECT_EQ(confirm.accept, "Write the firmware");
    EXPECT_TRUE(confirm.message.contains("\r\n      Chip:       esp32s3\r\n      Port:        /dev/ttyUSB0\r\n"))
        << confirm.message.toStdString();
    // Every tool that could interfere waits.
    EXPECT_EQ(Text(start("board_run")->result), "KIVO IDE is waiting for the user to answer whether to write the "
                                                "firmware of a board (board_flash_firmware). Try again when they have "
                                                "answered.");
    EXPECT_EQ(Text(start("build")->result), McpBoardsBusyText());
    McpBoardsAnswer(false, false);
    EXPECT_TRUE(call->answered);
    EXPECT_EQ(Text(call->result), "The user answered No in the dialog of KIVO IDE: nothing was written to the board. Do "
                                  "not call board_flash_firmware again unless the user asks for it.");
    EXPECT_FALSE(confirm.shown);

    call = start("board_run");
    McpBoardsAnswer(false, true);
    EXPECT_EQ(Text(call->result), "The user did not answer the dialog of KIVO IDE in 120 seconds, so nothing was sent to "
                                  "the board. The dialog appears on the screen of the user, on top of the other windows: "
                                  "tell them, and call board_run again only if they want it.");
    // The outcome outlives the call: board_info still reports it. The time of day varies, hence
    // the pattern.
    EXPECT_TRUE(Text(RunTool("board_info"))
                    .contains(QRegularExpression("The last board_run \\(\\d\\d:\\d\\d:\\d\\d, nobody answered the "
                                                 "dialog: nothing was sent\\)\\.")));

    call = start("board_run");
    host.boardPort = "/dev/ttyACM0";  // the user plugged another board in meanwhile
    // Even a Yes sends nothing here: it was given for /dev/ttyUSB0, and the target is compared
    // again when the answer arrives.
    McpBoardsAnswer(true, false);
    EXPECT_EQ(Text(call->result), "The build target or the port of the board changed while the dialog was open, so "
                                  "nothing was sent. Call board_run again: the user will be asked about the new one.");
    EXPECT_TRUE(tools->started.isEmpty());
}

TEST_F(McpBoardSendTest, AcceptedFirmwareIsWrittenOnce) {
    // Keeps the transfer open, so that the state between the Yes and the end of the write can be
    // checked.
    tools->later = true;
    auto call = start("board_flash_firmware");
    McpBoardsAnswer(true, false);
    McpBoardsAnswer(true, false);  // a second click
    // The write is a queued step, not part of McpBoardsAnswer; without this the started list would
    // still be empty. One "flash" after two answers shows that the second was ignored.
    settle();
    ASSERT_EQ(tools->started, QStringList{"flash"});
    EXPECT_FALSE(call->answered);
    EXPECT_TRUE(McpBoardsBusyText().startsWith("KIVO IDE is writing the firmware"));
    // The board tools report success; this is what answers the call and clears the busy text.
    tools->pending(true, {});
    ASSERT_TRUE(call->answered);
    EXPECT_FALSE(IsError(call->result));
    EXPECT_TRUE(Text(call->result).startsWith("The user accepted in KIVO IDE and the KIVO VM has been written to Board 1 "
                                              "on /dev/ttyUSB0: the board has restarted with it.\n"));
    // The main window's log shows the write as Run's does, and the answer quotes it.
    EXPECT_EQ(log.count("[AI] Writing the KIVO VM firmware to Board 1..."), 1) << log.join('\n').toStdString();
    EXPECT_TRUE(Text(call->result).contains("## What KIVO IDE wrote while writing it\n[AI] Writing the KIVO VM firmware to "
                                            "Board 1...\n"));
    EXPECT_TRUE(McpBoardsBusyText().isEmpty());
}

TEST_F(McpBoardSendTest, AcceptedProgramIsBuiltThenSent) {
    // The send fails on purpose, so one answer must carry both the successful build and the reason
    // for the failed transfer.
    tools->ok = false;
    tools->reason = "the board does not carry the KIVO VM";
    auto call = start("board_run");
    McpBoardsAnswer(true, false);
    // The compiler really runs here, so the wait is long and ends as soon as the call is answered.
    ASSERT_TRUE(WaitUntil([&] { return call->answered; }, 60000));
    EXPECT_EQ(tools->started, QStringList{"send"});
    const QString text = Text(call->result);
    EXPECT_TRUE(IsError(call->result));
    EXPECT_TRUE(text.startsWith("Build succeeded, with 0 warning(s).\n")) << text.toStdString();
    EXPECT_TRUE(text.contains("The user accepted in KIVO IDE, but the program was NOT sent to Board 1 on /dev/ttyUSB0: "
                              "the board does not carry the KIVO VM.\nboard_flash_firmware writes the KIVO VM to this "
                              "board"))
        << text.toStdString();
    EXPECT_TRUE(text.contains("## What KIVO IDE wrote\n") &&
                text.contains("[AI] Sending the program to Board 1 (interpreted)...\n"))
        << text.toStdString();

    // A compile error: nothing is sent.
    write("Code/main.kvo", "var x = ;\n");
    call = start("board_run");
    McpBoardsAnswer(true, false);
    ASSERT_TRUE(WaitUntil([&] { return call->answered; }, 60000));
    EXPECT_TRUE(Text(call->result).endsWith("The user accepted, but the build failed: nothing was sent to the board."));
    // Still the single entry of the first run: the failed build never reached the board tools.
    EXPECT_EQ(tools->started, QStringList{"send"});
}

TEST_F(McpBoardSendTest, TheIdeClosingWhileTheUserIsAsked) {
    auto call = start("board_flash_firmware");
    McpBoardsAnswer(true, false);  // the send step is queued...
    McpBoardsShutdown();           // ...and the IDE closes before it runs
    settle();
    EXPECT_TRUE(tools->started.isEmpty());
    // After a shutdown the call is dropped, not answered with an error.
    EXPECT_FALSE(call->answered);
    EXPECT_FALSE(confirm.shown);
    EXPECT_TRUE(McpBoardsBusyText().isEmpty());

    // A transfer that ends after the shutdown is not answered.
    tools->later = true;
    // A new operation can start after a shutdown; this one gets as far as the transfer before the
    // next shutdown.
    call = start("board_flash_firmware");
    McpBoardsAnswer(true, false);
    settle();
    ASSERT_TRUE(tools->pending);
    McpBoardsShutdown();
    // The board tools may still hold the callback at this point, so calling it late must do no
    // harm.
    tools->pending(true, {});
    EXPECT_FALSE(call->answered);
}

TEST_F(McpBoardSendTest, TheDialogOnTheScreen) {
    TBoardSend dialog;
    // The real dialog replaces the fake. It is a local object, so the fake is put back at the end,
    // before the dialog is destroyed.
    McpSetBoardConfirm(&dialog);
    // A shared static that sets how long the accept button stays disabled: shortened here to keep
    // the test quick and restored below.
    TBoardSend::ArmMilliseconds = 300;
    auto call = start("board_run");
    ASSERT_TRUE(dialog.isVisible());
    EXPECT_EQ(dialog.windowTitle(), "An AI assistant asks to send the program to a board");
    EXPECT_EQ(dialog.CountdownLabel->text(), "Without an answer, this closes as No in 120 s.");
    // The default button is the one Enter presses, so a stray Enter declines.
    EXPECT_TRUE(dialog.NoButton->isDefault());
    // A click in the first moment is ignored: the button is not enabled yet.
    EXPECT_FALSE(dialog.AcceptButton->isEnabled());
    dialog.AcceptButton->click();
    EXPECT_FALSE(call->answered);
    ASSERT_TRUE(WaitUntil([&] { return dialog.AcceptButton->isEnabled(); }, 3000));
    // Escape is No.
    QKeyEvent escape(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
    // sendEvent delivers the key before it returns, so the answer can be checked without running
    // the event loop.
    QCoreApplication::sendEvent(&dialog, &escape);
    ASSERT_TRUE(call->answered);
    EXPECT_TRUE(Text(call->result).startsWith("The user answered No"));
    EXPECT_FALSE(dialog.isVisible());

    // Set before the call, since the question takes its time limit from here. With 2 s the
    // dialog's own countdown runs out within the 5 s wait, and the text names the shorter time.
    McpBoardDialogTimeout = 2;
    call = start("board_flash_firmware");
    ASSERT_TRUE(WaitUntil([&] { return call->answered; }, 5000));
    EXPECT_TRUE(Text(call->result).startsWith("The user did not answer the dialog of KIVO IDE in 2 seconds"));
    McpBoardDialogTimeout = 120;
    TBoardSend::ArmMilliseconds = 1000;
    McpSetBoardConfirm(&confirm);
    EXPECT_TRUE(tools->started.isEmpty());
}
