// "Build Native" and "Build + Run" over a stand-in main window and kivoaot.
#include "../IdeTestSupport.h"
#include "shell/uNativeBuildCommands.h"

#include <QCoreApplication>
#include <QElapsedTimer>

namespace {

// Answers each query from a public field the test sets, and appends the calls whose order matters
// to calls as text, so one list comparison shows which steps ran and in what sequence.
// ShowOutputWindow leaves no entry, so expected lists never mention it.
class Host : public INativeBuildHost {
public:
    // An empty chip means a build for this computer. The out parameters are filled even when
    // targetOk is false.
    bool ResolveBuildTarget(QString& c, QString& p, QString& f, QString& caption) override {
        c = chip;
        p = port;
        f = flashSize;
        caption = chip.isEmpty() ? "Linux x64" : "Lab board";
        return targetOk;
    }
    // Only records the request. The fixture's build() stands in for the finished compile by
    // calling RunNativeBuild itself.
    void StartCompile() override { calls << "compile"; }
    void SetRunState(int state) override { calls << "state " + QString::number(state); }
    void ShowOutputWindow() override {}
    QString OutputFileName() override { return "Demo.kxr"; }
    bool HasBoardTools() override { return boardTools; }
    bool GenerateBootConfig() override { return bootOk; }
    bool ProgramRunning() override { return running; }
    void RunWithPause(const QString& command, const QString& folder) override { calls << "run " + command + " in " + folder; }

    QString chip, port, flashSize;
    bool targetOk = true, boardTools = false, bootOk = true, running = false;
    QStringList calls;
};

class NativeCommands : public ProjectFixture {
protected:
    // The base must run first, since it provides the manager used here. No tool is installed yet,
    // so a test that skips installTool meets the "not found" dialog.
    void SetUp() override {
        ProjectFixture::SetUp();
        manager->IdeFolder = path("ide");
        write("Build/Flash/Demo.kxr");
    }
    void installTool(const QByteArray& body) {
        const QString tool = write("ide/aot/bin/kivoaot", "#!/bin/sh\n" + body);
        QFile::setPermissions(tool, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    }
    // Runs both halves of a build. When StartNativeBuild refuses, no "compile" is recorded and the
    // second half is left out.
    void build(bool runAfter) {
        commands.StartNativeBuild(runAfter);
        if (!host.calls.contains("compile")) return;
        commands.RunNativeBuild();
        QElapsedTimer timer;
        timer.start();
        // The tool's results arrive while events are processed, so waiting has to pump them.
        // calls.last() is valid because "compile" is already in the list.
        while (host.calls.last() != "state 0" && !host.calls.last().startsWith("run") && timer.elapsed() < 10000)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    }

    // Declared before commands, which is constructed from it; members are destroyed in reverse, so
    // the host also outlives the commands.
    Host host;
    TNativeBuildCommands commands{host};
};

// Each obstacle is mended before the next one is tried: first the tool, then the target, then the
// port.
TEST_F(NativeCommands, RefusalsShowTheirDialog) {
    commands.StartNativeBuild(false);
    ASSERT_EQ(messages.size(), 1);
    EXPECT_TRUE(messages[0].startsWith("Native compiler not found: kivoaot could not be found. It was looked for in:\r\n\r\n   " +
                                       path("ide/aot/bin/kivoaot") + "\r\n"));
    installTool("exit 0\n");
    host.targetOk = false;
    commands.StartNativeBuild(false);
    EXPECT_TRUE(messages.last().startsWith("Target not available: "));
    host.targetOk = true;
    host.chip = "esp32s3";
    // True asks to run afterwards, which for a board means flashing, and so needs the port left
    // empty here.
    commands.StartNativeBuild(true);
    EXPECT_EQ(messages.last(), "No serial port: The board profile \"Lab board\" has no serial port.\r\n\r\nOpen ESP32 Tools, "
                               "select the COM port and save the profile. Build Native works without it; flashing does not.");
    EXPECT_TRUE(host.calls.isEmpty());
    // Build Native for the same board goes on; without the board tools it stops at boot.cfg.
    build(false);
    // There is no "state 2" between the two entries: the build stopped before it got that far.
    EXPECT_EQ(host.calls, (QStringList{"compile", "state 0"}));
    EXPECT_EQ(log.last(), "[NATIVE] Board builds are not available until the board tools are installed.");
    manager->ProjectFolder.clear();
    commands.StartNativeBuild(false);
    EXPECT_EQ(messages.last(), "No project loaded: There is no project loaded. Open or create a project before building.");
}

TEST_F(NativeCommands, WindowsBuildAndRunLaunchesTheExecutable) {
    // The arguments start with the input, --out-dir and the folder, so $3 is the output folder.
    // Creating Demo there and naming it on an "Executable:" line is what makes exit code 0 count
    // as a success.
    installTool("mkdir -p \"$3\"; : > \"$3/Demo\"\necho \"Compiled 1 module\"\necho \"Executable: $3/Demo\"\n");
    manager->LineNumbers = false;
    build(true);
    const QString out = path("Build/Native");
    EXPECT_EQ(host.calls, (QStringList{"compile", "state 2", "state 0", "run \"" + out + "/Demo\" in " + out}));
    EXPECT_TRUE(log.contains("[NATIVE] Rebuilding bytecode before building for Linux x64..."));
    EXPECT_TRUE(log.contains("[NATIVE] Input:  " + path("Build/Flash/Demo.kxr")));
    EXPECT_TRUE(log.contains("[NATIVE] Line numbers: off. Runtime errors will not show the line."));
    EXPECT_TRUE(log.contains("[NATIVE] Compiled 1 module"));
    EXPECT_TRUE(log.contains("[NATIVE] Executable generated in 0 s: " + out + "/Demo"));
    EXPECT_EQ(log.last(), "[NATIVE] Launching Demo...");

    // build() searches the whole list and stops waiting on its last entry, so the first run's
    // entries have to go.
    host.calls.clear();
    host.running = true;
    build(true);
    EXPECT_EQ(log.last(), "There is already a program running.");
}

TEST_F(NativeCommands, BoardBuildAndFailures) {
    // Echoes each argument on its own line, so the log reveals the command line; the error line
    // and exit code 2 then make the build fail.
    installTool("for a in \"$@\"; do echo \"arg $a\"; done\necho \"[KIVO] no flash\"\nexit 2\n");
    host.chip = "esp32s3";
    host.port = "/dev/ttyUSB0";
    host.boardTools = true;
    build(true);
    EXPECT_TRUE(log.contains("[NATIVE] === BUILDING NATIVE FIRMWARE FOR LAB BOARD ==="));
    EXPECT_TRUE(log.contains("[NATIVE] Target: esp32s3"));  // no flash size known
    EXPECT_TRUE(log.contains("[NATIVE] arg --flash"));
    // Entries are compared whole, so the "--flash" found above cannot be a part of "--flash-size".
    EXPECT_FALSE(log.contains("[NATIVE] arg --flash-size"));
    // The script makes no folder, so this one, named after the chip, comes from the commands
    // themselves.
    EXPECT_TRUE(QFileInfo(path("Build/Native/esp32s3")).isDir());
    EXPECT_EQ(log.mid(log.size() - 2),
              (QStringList{"[NATIVE] The native firmware could not be built.", "[NATIVE] [KIVO] no flash"}));
    EXPECT_EQ(host.calls.last(), "state 0");

    host.bootOk = false;
    build(false);
    EXPECT_EQ(log.last(), "[NATIVE] boot.cfg could not be generated from the active board profile.");
    // bootOk is still false, yet the missing bytecode is what gets reported: that check comes
    // before boot.cfg.
    QFile::remove(path("Build/Flash/Demo.kxr"));
    build(false);
    EXPECT_EQ(log.last(), "[NATIVE] Bytecode not found: " + path("Build/Flash/Demo.kxr"));
}

}  // namespace
