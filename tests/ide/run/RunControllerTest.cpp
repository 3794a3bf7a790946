/*
 * Takes TRunController through real builds and program runs of a small project, and checks the
 * log, the states sent to the host and the files left under Build. The fixture sets up the
 * project, the tool paths and a controller that reports to TestHost; a typical test starts an
 * operation, waits until the controller is idle and then searches the log. Shell scripts act as
 * the VM where a program has to misbehave or print something exact. Services and build steps are
 * registered globally, so a test that adds one takes it out again. The last tests check that a
 * started program dies with the process that started it.
 */
#include "RunTestSupport.h"
#include "shell/uAssetEditorServices.h"
#include "shell/uIdeSubsystem.h"
#include "shell/uProcessTree.h"
#include "shell/uRunController.h"
#include "shell/uSceneBuildService.h"
#include "shell/widgets/uOutputWin.h"

#include <QKeyEvent>
#include <QPlainTextEdit>

#include <QDateTime>
#include <QElapsedTimer>
#include <QFile>
#include <QTimer>
#include <QCoreApplication>
#include <QProcess>
#include <csignal>
#include <cstdio>
#include <unistd.h>

namespace {

// Records what the controller asks of its host. The fixed name returned by SaveAllDocuments lets a
// test see that the controller passes the host's answer on.
class TestHost : public IRunHost {
public:
    void SetRunState(std::int32_t state) override { states << state; }
    QString SaveAllDocuments() override {
        ++saves;
        return "main.kvo";
    }
    void CloseProjectNoPrompt() override { ++closes; }
    // The whole history, not just the current state: a short state such as rsRunning is often over
    // by the time a test looks.
    QList<std::int32_t> states;
    int saves = 0, closes = 0;
};

class RunControllerTest : public ProjectFixture {
protected:
    void SetUp() override {
        // The base set-up comes first, since manager and the project folders used below belong to
        // it.
        ProjectFixture::SetUp();
        manager->PathCompiler = KIVO_COMPILER_BINARY;
        manager->PathVM = KIVO_VM_BINARY;
        setMain(exampleSource());
        controller = std::make_unique<TRunController>(host);
        // A short grace period, so that a program which ignores the polite request to end doesn't
        // hold up the tests that stop it.
        controller->StopGraceMs = 200;
    }
    void TearDown() override {
        // The controller goes before the project it works on is torn down. The variable is cleared
        // here too, because a failed ASSERT leaves a test early and the mode would otherwise reach
        // the next one.
        controller.reset();
        qunsetenv("KIVO_FAKE_MODE");
        ProjectFixture::TearDown();
    }
    static QByteArray exampleSource() {
        QFile f(KIVO_EXAMPLES "/hello/main.kvo");
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }
    // Can be called again to replace the text: the node is added to the project on the first call
    // and reused after that, so the project never lists the file twice. Name and ID are set each
    // time, as both together select the main file.
    void setMain(const QByteArray& text) {
        const QString file = write("Code/main.kvo", text);
        if (!mainNode) mainNode = manager->AddCodeFile(file, root("Code")->ID);
        manager->MainFileName = "Code\\main.kvo";
        manager->MainFileID = mainNode->ID;
    }
    // Finds text anywhere in the joined log, even in the middle of a line, while logCount counts
    // only lines equal to the whole text, indent included.
    bool logHas(const QString& text) const { return Joined(log).contains(text); }
    int logCount(const QString& line) const { return int(log.count(line)); }
    // Compiles the main program and waits for the IDE to be idle again.
    void compile() {
        controller->CompileProject();
        // A failed ASSERT leaves only this helper; the calling test goes on with its own checks.
        ASSERT_TRUE(WaitUntil([&] { return !controller->IsBusy(); })) << Joined(log).toStdString();
    }
    void setTime(const QString& relative, const QDateTime& t) {
        // Setting a time needs an open file. ReadWrite keeps the contents, where WriteOnly alone
        // would empty the file.
        QFile f(path(relative));
        ASSERT_TRUE(f.open(QIODevice::ReadWrite));
        ASSERT_TRUE(f.setFileTime(t, QFileDevice::FileModificationTime));
    }

    TestHost host;
    std::unique_ptr<TRunController> controller;
    TProjectNode* mainNode = nullptr;
};

TEST_F(RunControllerTest, CompilesTheProjectAndWritesItsStamps) {
    compile();
    // The start line, an empty line, the title block, then the resource report.
    const qsizetype start = log.indexOf("[COMPILE] === STARTING COMPILATION ===");
    ASSERT_GE(start, 0);
    // The checks below read up to log[start + 10], so a shorter log has to end the test here
    // rather than be read past its end.
    ASSERT_GT(log.size(), start + 10);
    EXPECT_EQ(log[start + 1], "");
    EXPECT_EQ(log[start + 2], QString(69, '_'));
    for (int i = 3; i <= 7; ++i) EXPECT_EQ(log[start + i].size(), 45) << log[start + i].toStdString();
    EXPECT_EQ(log[start + 8], QString(69, '_'));
    EXPECT_EQ(log[start + 9], QString(60, '='));
    EXPECT_TRUE(log[start + 10].startsWith("Resource Builder Report - [")) << log[start + 10].toStdString();
    EXPECT_TRUE(logHas("[PROGRESS] 100% - "));
    EXPECT_TRUE(logHas("[Build completed successfully in ")) << Joined(log).toStdString();
    EXPECT_EQ(host.OutputName(), "main.kxr");
    EXPECT_EQ(controller->GetProgramPath(), path("Build/Flash/main.kxr"));
    EXPECT_TRUE(exists("Build/Flash/main.kxr"));
    // Written after a successful build; TargetChanged compares the project's target with it.
    EXPECT_TRUE(read("Build/target.stamp").startsWith("windows\r\n"));
    EXPECT_TRUE(exists("Build/assets.stamp"));
    ASSERT_GE(host.states.size(), 2);
    EXPECT_EQ(host.states.first(), rsBuilding);
    EXPECT_EQ(host.states.last(), rsIdle);

    EXPECT_FALSE(controller->LineNumbersChanged());
    EXPECT_FALSE(controller->CodeChanged());
    EXPECT_FALSE(controller->ResourcesChanged());
    EXPECT_FALSE(controller->TargetChanged());
    EXPECT_FALSE(controller->IsRebuildNeeded());

    // The program on disk was built with line info, so turning the option off makes it out of date
    // without any file being touched.
    manager->LineNumbers = false;
    EXPECT_TRUE(controller->LineNumbersChanged());
    manager->LineNumbers = true;
    // Case and outer spaces don't count: this still matches the "windows" in the stamp.
    manager->TargetID = " Windows ";
    EXPECT_FALSE(controller->TargetChanged());
    manager->TargetID = "board-1";
    EXPECT_TRUE(controller->TargetChanged());
    manager->TargetID.clear();

    // Times in the same 2-second step: only the exact comparison sees the edit.
    const QDateTime even = QDateTime::fromSecsSinceEpoch((QDateTime::currentSecsSinceEpoch() - 100) & ~qint64(1));
    setTime("Build/Flash/main.kxr", even);
    setTime("Code/main.kvo", even.addSecs(1));
    EXPECT_FALSE(controller->CodeChanged());
    EXPECT_TRUE(controller->IsRebuildNeeded());
    setTime("Code/main.kvo", even.addSecs(2));
    EXPECT_TRUE(controller->CodeChanged());

    // A missing stamp counts as a change: without it nothing shows what the last build was made
    // for.
    QFile::remove(path("Build/target.stamp"));
    EXPECT_TRUE(controller->TargetChanged());
    QFile::remove(path("Build/assets.stamp"));
    EXPECT_TRUE(controller->ResourcesChanged());
}

TEST_F(RunControllerTest, ListsCompileErrorsAndLeavesTheTargetStamp) {
    setMain("println(1);\nvar = ;\n");
    compile();
    EXPECT_TRUE(logHas("[Compilation failed with ")) << Joined(log).toStdString();
    EXPECT_TRUE(logHas("[ERROR] "));
    EXPECT_TRUE(logHas("First error: "));
    // Only a successful build may write the target stamp, otherwise a failed one would look up to
    // date for that target.
    EXPECT_FALSE(exists("Build/target.stamp"));

    // With no main file the call gives up at once, without starting a compiler, so the checks
    // follow without any wait.
    manager->MainFileName.clear();
    manager->MainFileID = 0;
    controller->CompileProject();
    EXPECT_TRUE(logHas("[Error: There is no source file selected to compile]"));
    EXPECT_EQ(controller->RunState(), rsIdle);
}

TEST_F(RunControllerTest, RunCompilesWhenStaleThenShowsTheProgramsOutput) {
    controller->Run();
    // Either reason will do; what matters is that Run noticed the program was not up to date and
    // compiled by itself.
    EXPECT_TRUE(logHas("No output file specified. Compiling main project first...") ||
                logHas("The code has changed since the last build. Compiling first..."))
        << Joined(log).toStdString();
    // Both conditions are needed: the last line can reach the log before the end of the program
    // has been handled.
    ASSERT_TRUE(WaitUntil([&] { return logHas("  Counting: 3") && !controller->IsBusy(); }))
        << Joined(log).toStdString();
    EXPECT_EQ(logCount("  Hello, Kivo!"), 1);
    EXPECT_TRUE(logHas("[Run] The program printed:"));
    EXPECT_FALSE(logHas("Loading program"));  // the VM's start-up lines stay out
    EXPECT_TRUE(host.states.contains(rsRunning));
    EXPECT_EQ(host.states.last(), rsIdle);
    EXPECT_TRUE(exists("Build/Flash/boot.cfg"));

    // Up to date now: Run starts the program at once.
    log.clear();
    controller->Run();
    EXPECT_FALSE(logHas("Compiling first"));
    ASSERT_TRUE(WaitUntil([&] { return logHas("  Counting: 3") && !controller->IsBusy(); }));
}

TEST_F(RunControllerTest, EachLineAProgramPrintsReachesTheLogWhileItRuns) {
    // The program waits for the test after its first line: that line has to
    // arrive while the program is still running. Then a line every 200 ms.
    setMain("use File\n"
            "print(\"tick 0\\n\");\n"
            "while (!File.exists(\"flash:go\"))\n"
            "  pause(20);\n"
            "end\n"
            "for (var i = 1; i <= 4; i++)\n"
            "  print(\"tick \", i, \"\\n\");\n"
            "  pause(200);\n"
            "end\n");
    QElapsedTimer clock;
    clock.start();
    QList<qint64> stamps;
    // This sink takes the place of the one set so far, so it has to fill log itself, or logHas
    // would find nothing. It also notes when each tick arrived.
    uOutputWin::SetLogSink([&](const QString& text, TColor) {
        log << text;
        if (text.startsWith("  tick ")) stamps << clock.elapsed();
    });
    controller->Run();
    ASSERT_TRUE(WaitUntil([&] { return logHas("  tick 0"); }, 60000)) << Joined(log).toStdString();
    // The program can't have passed its loop yet, as the file it waits for doesn't exist. A log
    // filled only at the end of the program would have failed the wait above.
    EXPECT_TRUE(controller->IsProgramRunning());
    // The program sees the Build/Flash folder as "flash:", so creating this empty file lets it
    // leave the loop.
    QFile go(path("Build/Flash/go"));
    ASSERT_TRUE(go.open(QIODevice::WriteOnly));
    go.close();
    ASSERT_TRUE(WaitUntil([&] { return logHas("  tick 4") && !controller->IsBusy(); }, 60000))
        << Joined(log).toStdString();
    ASSERT_EQ(stamps.size(), 5);
    QStringList gaps;
    // Starts at 2, because the gap from tick 0 to tick 1 depends on when the test made the file.
    // The five stamps leave three gaps: 1 to 2, 2 to 3 and 3 to 4. They are only recorded, not
    // checked, since their length varies with the load of the machine.
    for (int i = 2; i < stamps.size(); ++i) gaps << QString::number(stamps[i] - stamps[i - 1]);
    RecordProperty("gaps_ms", gaps.join(' ').toStdString());
    std::printf("tick gaps (ms): %s\n", qPrintable(gaps.join(' ')));
}

TEST_F(RunControllerTest, StopEndsALoopingProgramAndEverythingItStarted) {
    // A "VM" that ignores SIGTERM and leaves a child behind.
    const QString vm = write("loop.sh", "#!/bin/sh\ntrap '' TERM\nsleep 300 &\n"
                                        "echo Checksum verified successfully\necho started\n"
                                        "while :; do sleep 0.05; done\n");
    // The script is started directly as a program, which needs the execute permission.
    QFile::setPermissions(vm, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    controller->RunWithPause(vm, {}, {}, false);
    ASSERT_TRUE(WaitUntil([&] { return logHas("  started"); })) << Joined(log).toStdString();
    // Read before Stop, since the controller returns 0 once the program is gone. The program leads
    // its own group, so its process number is also the number of the group.
    const pid_t group = pid_t(controller->GetProgramProcessId());
    EXPECT_TRUE(controller->IsProgramRunning());
    controller->Run();
    EXPECT_TRUE(logHas("There is already a program running."));

    controller->Stop();
    // Stop reports and turns idle at once. The processes may take a little longer to go, so the
    // group and the process number are waited for below.
    EXPECT_TRUE(logHas("[KIVO program stopped]"));
    EXPECT_EQ(controller->RunState(), rsIdle);
    EXPECT_TRUE(WaitUntil([&] { return !uProcessTree::GroupAlive(group); }, 5000));
    EXPECT_TRUE(WaitUntil([&] { return controller->GetProgramProcessId() == 0; }, 5000));
    controller->Stop();
    EXPECT_TRUE(logHas("The program is already stopped."));
}

TEST_F(RunControllerTest, StopCancelsAHungCompile) {
    manager->PathCompiler = KIVO_FAKE_COMPILER;
    qputenv("KIVO_FAKE_MODE", "hang");
    controller->CompileProject();
    // A plain pause: the condition is never true, so the wait lasts its full 300 ms, time for the
    // compiler to start and hang.
    WaitUntil([] { return false; }, 300);
    EXPECT_EQ(controller->RunState(), rsBuilding);
    controller->Stop();
    ASSERT_TRUE(WaitUntil([&] { return !controller->IsBusy(); }, 5000));
    EXPECT_TRUE(logHas("The build was cancelled: the compiler was stopped. The program was not compiled."));
    // The cancel ends as a failed compilation, and its own message is the one error counted.
    EXPECT_TRUE(logHas("[Compilation failed with 1 errors. Time: "));
}

TEST_F(RunControllerTest, DebugReportsThatTheDebuggerCannotStart) {
    // Debug builds first and only then finds that it has no debugger to start. The recorded states
    // must therefore show the build but never rsDebugging.
    controller->Debug();
    ASSERT_TRUE(WaitUntil([&] { return logHas("[Error starting the debugger]"); })) << Joined(log).toStdString();
    EXPECT_TRUE(logHas("[Building before debug...]"));
    EXPECT_TRUE(host.states.contains(rsBuilding));
    EXPECT_EQ(controller->RunState(), rsIdle);
    EXPECT_FALSE(host.states.contains(rsDebugging));
}

TEST_F(RunControllerTest, OperationsOfTheAiTools) {
    EXPECT_FALSE(controller->CancelBuild());
    EXPECT_FALSE(controller->IsProgramRunning());
    EXPECT_EQ(controller->GetProgramProcessId(), 0);
    EXPECT_EQ(controller->SaveAllDocuments(), "main.kvo");
    compile();

    log.clear();
    bool ended = false;
    // The callback marks the end of a captured run; by then the output has been logged and the
    // state is idle again, as the checks right after it require.
    controller->RunProgramCaptured([&] { ended = true; });
    ASSERT_TRUE(WaitUntil([&] { return ended; })) << Joined(log).toStdString();
    EXPECT_TRUE(logHas("[AI] Running the program..."));
    EXPECT_TRUE(logHas("[AI] The program printed:"));
    EXPECT_TRUE(logHas("  Hello, Kivo!"));
    EXPECT_EQ(controller->RunState(), rsIdle);
    QString out, err;
    controller->GetRunCaptureFiles(out, err);
    QFile outFile(out);
    ASSERT_TRUE(outFile.open(QIODevice::ReadOnly));  // stays until the next run
    EXPECT_TRUE(outFile.readAll().contains("Hello, Kivo!"));
    EXPECT_TRUE(QFileInfo::exists(err));

    QString error;
    // The attempt is logged before its outcome is known, so the line is there even though the call
    // fails and fills error.
    EXPECT_FALSE(controller->SendProgramToBoard("/dev/ttyUSB0", error));
    EXPECT_FALSE(error.isEmpty());
    EXPECT_TRUE(logHas("[AI] Sending the program to /dev/ttyUSB0 (interpreted)..."));
    EXPECT_FALSE(controller->FlashVmFirmware("/dev/ttyUSB0", error));
    EXPECT_TRUE(logHas("[AI] Writing the KIVO VM firmware to /dev/ttyUSB0..."));

    log.clear();
    // With nothing running these two say nothing at all, unlike Stop, which logs that the program
    // is already stopped.
    controller->StopDebugSession();
    controller->StopProgram();
    EXPECT_EQ(controller->RunState(), rsIdle);
    EXPECT_TRUE(log.isEmpty()) << Joined(log).toStdString();
    controller->CloseProjectNoPrompt();
    EXPECT_EQ(host.closes, 1);
}

}  // namespace

namespace {

// A "VM" that prints what a case needs; run captured, as the scene preview does.
class ProgramOutputTest : public RunControllerTest {
protected:
    // Runs a shell script as the VM and returns what that one run logged. The log is cleared first
    // and returned as soon as the callback fires, so the output and the errors must both be in it
    // by then.
    QStringList runScript(const QByteArray& body) {
        const QString script = write("vm.sh", "#!/bin/sh\n" + body);
        QFile::setPermissions(script, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
        log.clear();
        bool ended = false;
        controller->RunWithPause(script, {}, {}, true, [&] { ended = true; });
        EXPECT_TRUE(WaitUntil([&] { return ended; }));
        return log;
    }
};

TEST_F(ProgramOutputTest, ShowsWhatTheProgramWrote) {
    // Start-up lines are held back until the checksum line, or shown when
    // the program ends before it (a load error).
    QStringList out = runScript("echo Loading; echo Checksum verified successfully; echo one; printf 'two'\n");
    EXPECT_EQ(out, (QStringList{"[Scene Editor] The program printed:", "  one", "  two"}));
    out = runScript("echo Loading; echo 'Bad program'\n");
    EXPECT_EQ(out, (QStringList{"[Scene Editor] The program printed:", "  Loading", "  Bad program"}));
    // A warning before the checksum ends the preamble and is the first line.
    out = runScript("echo Loading; echo 'Warning: old program'; echo after\n");
    EXPECT_EQ(out, (QStringList{"[Scene Editor] The program printed:", "  Warning: old program", "  after"}));
    // Latin-1 output is shown converted; errors come after the end.
    out = runScript("echo Checksum verified successfully; printf 'caf\\351\\n'; echo oops >&2; echo '  ' >&2\n");
    EXPECT_EQ(out, (QStringList{"[Scene Editor] The program printed:", QString::fromUtf8("  caf\xC3\xA9"),
                                "[Run] The program wrote these errors:", "  oops"}));
    out = runScript("echo Checksum verified successfully; seq 1 1005\n");
    ASSERT_EQ(out.size(), 1002);
    EXPECT_EQ(out[1000], "  1000");
    EXPECT_TRUE(out[1001].startsWith("  ... more than 1000 lines; all of them are in ")) << out[1001].toStdString();
}

TEST_F(RunControllerTest, DebugEventsReachTheLogAndTheRunState) {
    controller->OnDebugEvent(5, "{}");
    EXPECT_TRUE(logHas("[Debugger ready. Sending continue command...]"));
    controller->OnDebugEvent(4, "{}");
    EXPECT_TRUE(logHas("[Debug session ended]"));
    EXPECT_EQ(host.states.last(), rsIdle);
    log.clear();
    // The same event number as the end of the session above: only the error in its data tells the
    // two apart. Taken for an end, it would log one and reset the state.
    controller->OnDebugEvent(4, R"({"error":"no such variable"})");  // for the watch window only
    EXPECT_TRUE(log.isEmpty());
    controller->Continue();
    EXPECT_TRUE(logHas("[No active debug session]"));
}

class SceneEditor : public ISceneEditorService {
public:
    QStringList ListSceneNames() override { return {"Level 1", "Boss"}; }
};

TEST_F(RunControllerTest, HintsWhenTheMainFileLoadsNoRoom) {
    ProvideService<ISceneEditorService>(std::make_shared<SceneEditor>());
    // Takes the service out again however the test ends, as it is registered globally and would
    // still be there for the next test.
    struct Forget {
        ~Forget() { ProvideService<ISceneEditorService>(nullptr); }
    } forget;
    ISceneEditorService& scenes = Service<ISceneEditorService>();
    TRunController& withScenes = *controller;
    // A scene name with a space is quoted in the hint, a single word is not.
    const QString hint = "[Run] Run runs main.kvo, and it loads no room of the Scene Editor (\"Level 1\", Boss).";
    struct Case {
        QByteArray main, other;
        bool hinted;
    };
    // A room counts as loaded when its generated file is imported, with "Level 1" becoming
    // Level_1, or when SceneLoad names it, in any case: boss matches Boss. The third case shows
    // that imports are searched too, the last that a file importing its importer doesn't loop for
    // ever.
    const Case cases[] = {
        {"println(1);\n", "", true},
        {"import \"Level_1.gen.kvo\"\n", "", false},
        {"import \"other.kvo\"\n", "SceneLoad(boss);\n", false},
        {"import \"other.kvo\"\n", "import \"main.kvo\"\n", true},  // a cycle is followed once
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.main.toStdString());
        // Both files are written anew for each case, so that an import left by the case before
        // can't change the answer.
        write("Code/main.kvo", c.main);
        write("Code/other.kvo", c.other);
        log.clear();
        withScenes.WarnRoomsNotLoaded();
        EXPECT_EQ(logHas(hint), c.hinted) << Joined(log).toStdString();
    }
    // Characters that can't be in an identifier become underscores, those at the end are dropped,
    // and a leading digit gets an S in front. When nothing is left, as with "--", the name is
    // plain "Scene".
    EXPECT_EQ(scenes.SceneIdent("9 lives-x_"), "S9_lives_x");
    EXPECT_EQ(scenes.SceneIdent("--"), "Scene");
}

TEST_F(RunControllerTest, KeysTypedIntoTheLogReachTheProgramsReadLine) {
    setMain("var line = readLine();\nprintln(\"got [\", line, \"] \", len(line));\n");
    compile();
    // The log window writes what is typed; the log itself goes to the test.
    TOutputWin window;
    window.KeySink = [&](const QByteArray& bytes) { controller->WriteProgramInput(bytes); };
    QByteArray sent;
    // A copy of the sink that leads to the controller. The new sink calls this copy; calling
    // window.KeySink instead would call itself without end.
    auto sink = window.KeySink;
    window.KeySink = [&](const QByteArray& bytes) {
        sent += bytes;
        sink(bytes);
    };
    controller->Run();
    // Typing has to wait for the program, as before that there is no input to write to.
    ASSERT_TRUE(WaitUntil([&] { return controller->IsProgramRunning(); })) << Joined(log).toStdString();
    // Return carries just "\r" as its text; the window turns it into "\r\n", as the check of sent
    // shows.
    for (const auto& [key, text] : {std::pair{Qt::Key_A, "a"}, {Qt::Key_B, "b"}, {Qt::Key_Return, "\r"}}) {
        QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier, text);
        QCoreApplication::sendEvent(window.LogControl(), &press);
    }
    EXPECT_EQ(sent, QByteArray("ab\r\n"));
    ASSERT_TRUE(WaitUntil([&] { return !controller->IsBusy(); })) << Joined(log).toStdString();
    // The length 2 shows that the program got neither of the two line-end bytes as part of its
    // line.
    EXPECT_TRUE(logHas("  got [ab] 2")) << Joined(log).toStdString();

    // A captured run's input is at its end at once; nothing typed reaches it.
    log.clear();
    bool ended = false;
    controller->RunProgramCaptured([&] { ended = true; });
    // The callback-driven run takes no typed input, so the write is refused. readLine meets the
    // end of the input and gives an empty line; if the input stayed open, the program would wait
    // and the test would run into its time limit.
    EXPECT_FALSE(controller->WriteProgramInput("zz\r\n"));
    ASSERT_TRUE(WaitUntil([&] { return ended; }, 10000)) << Joined(log).toStdString();
    EXPECT_TRUE(logHas("  got [] 0")) << Joined(log).toStdString();
}

// Lets a test switch the answer to "is a debug session active" while a program is running.
class DebugFlag : public TRunServices {
public:
    bool DebugActive() override { return debugging; }
    bool debugging = true;
};

TEST_F(RunControllerTest, NothingTypedReachesTheProgramWhileADebugSessionIsActive) {
    // Declared before the controller that holds its address, so that it is destroyed after it.
    DebugFlag flag;
    TRunController withDebug(host, &flag);
    // Reads a single line and ends. If "early" got through, the script would print that and be
    // gone before "late" was sent.
    const QString vm = write("reader.sh", "#!/bin/sh\necho Checksum verified successfully\nread line\necho \"got $line\"\n");
    QFile::setPermissions(vm, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    withDebug.RunWithPause(vm, {}, {}, false);
    ASSERT_TRUE(WaitUntil([&] { return withDebug.IsProgramRunning(); }));
    EXPECT_FALSE(withDebug.WriteProgramInput("early\r\n"));
    flag.debugging = false;
    EXPECT_TRUE(withDebug.WriteProgramInput("late\n"));
    ASSERT_TRUE(WaitUntil([&] { return !withDebug.IsProgramRunning(); })) << Joined(log).toStdString();
    // The end of the process and its last output arrive separately, so each has its own wait.
    ASSERT_TRUE(WaitUntil([&] { return logHas("  got late"); })) << Joined(log).toStdString();
    EXPECT_FALSE(logHas("early"));
}

// What the scene editor and the error window were told, in order.
class TRecordingSceneSide : public ISceneBuildService, public IErrorWindowService {
public:
    void PreparePlayBuild() override { calls << "prepare"; }
    void PlayCompiled(bool success, std::int32_t line, const QString& message, const QString& file) override {
        calls << QString("play %1 %2 %3").arg(success).arg(line).arg(message);
        files << file;
    }
    void GameCompiled(bool success, std::int32_t errors) override {
        calls << QString("game %1 %2").arg(success).arg(errors);
    }
    void RefreshErrorWindow() override { calls << "errors"; }
    QStringList calls, files;
};

class EditorErrors : public TRunServices {
public:
    QList<TEditorError> EditorSyntaxErrors() override { return errors; }
    QList<TEditorError> errors;
};

class SceneSideTest : public RunControllerTest {
protected:
    void SetUp() override {
        RunControllerTest::SetUp();
        ProvideService<ISceneBuildService>(side);
        ProvideService<IErrorWindowService>(side);
    }
    // The services go first, so that nothing the controller does while it is torn down reaches the
    // recorder.
    void TearDown() override {
        ProvideService<ISceneBuildService>(nullptr);
        ProvideService<IErrorWindowService>(nullptr);
        RunControllerTest::TearDown();
    }
    std::shared_ptr<TRecordingSceneSide> side = std::make_shared<TRecordingSceneSide>();
};

TEST_F(SceneSideTest, ACompileTellsTheSceneEditorAndTheErrorWindow) {
    // A plain compile: its result, nothing for a Play build, no error window.
    compile();
    EXPECT_EQ(side->calls, QStringList{"game 1 0"});

    // A Play build of a source with errors on lines 3 and 5: its first error.
    const QString play = write("Code/play.kvo", "println(1);\nprintln(2);\nvar = ;\nprintln(4);\nvar = ;\n");
    side->calls.clear();
    log.clear();
    // The second argument makes it a Play build. The scene editor is then asked to prepare and
    // told the Play result, and no "game" call is made, hence exactly two entries.
    controller->CompileProject(play, true);
    ASSERT_TRUE(WaitUntil([&] { return !controller->IsBusy(); })) << Joined(log).toStdString();
    ASSERT_EQ(side->calls.size(), 2) << side->calls.join(" | ").toStdString();
    EXPECT_EQ(side->calls[0], "prepare");
    EXPECT_TRUE(side->calls[1].startsWith("play 0 3 ")) << side->calls[1].toStdString();
    // What follows the prefix is the message itself. It must be the same text that the log shows
    // after the position of its first error.
    const QString first = side->calls[1].mid(QString("play 0 3 ").size());
    EXPECT_FALSE(first.isEmpty());
    EXPECT_TRUE(logHas("First error: play.kvo (3:") || logHas("First error: Parser (3:")) << Joined(log).toStdString();
    EXPECT_TRUE(Joined(log).contains("): " + first)) << first.toStdString();
    // The scene editor maps the line into a room only for the room's own file.
    ASSERT_EQ(side->files.size(), 1);
    EXPECT_TRUE(side->files[0].endsWith("play.kvo"))
        << side->files[0].toStdString();

    // Editor errors after a good compile: the error window once; none: never.
    EditorErrors editor;
    TRunController withErrors(host, &editor);
    editor.errors = {{"Code/main.kvo", 2, 1, "unexpected end"}};
    side->calls.clear();
    withErrors.CompileProject();
    ASSERT_TRUE(WaitUntil([&] { return !withErrors.IsBusy(); }));
    // The error window is refreshed before the scene editor gets the result. The errors of the
    // editor don't turn the good compile into a failed one.
    EXPECT_EQ(side->calls, (QStringList{"errors", "game 1 0"}));
    editor.errors.clear();
    side->calls.clear();
    withErrors.CompileProject();
    ASSERT_TRUE(WaitUntil([&] { return !withErrors.IsBusy(); }));
    EXPECT_EQ(side->calls, QStringList{"game 1 0"});
}

TEST_F(SceneSideTest, APlayBuildWhoseResourcesFailSaysSo) {
    TIdeSubsystem failing;
    failing.Name = "failing-resources";
    TBuildStep step;
    step.Id = "failing.resources";
    step.Order = 10;
    step.ResourceStep = true;
    // Fails at once and without a text, so the reason given to the scene editor has to come from
    // the controller, which goes by the ResourceStep mark.
    step.Run = [](const TBuildContext&, std::function<void(bool, const QString&)> done) { done(false, {}); };
    failing.BuildSteps.push_back(step);
    RegisterIdeSubsystem(failing);
    const QString play = write("Code/play.kvo", "println(1);\n");
    controller->CompileProject(play, true);
    ASSERT_TRUE(WaitUntil([&] { return !controller->IsBusy(); })) << Joined(log).toStdString();
    // Build steps stay registered beyond the test, and this one would abort every later build.
    UnregisterIdeSubsystem("failing-resources");
    EXPECT_EQ(side->calls, QStringList{"play 0 0 the resources (images, sprites, maps) could not be built"});
    EXPECT_TRUE(logHas("[BUILD ABORTED] ")) << Joined(log).toStdString();
}

}  // namespace

// The AI link's hooks of every build: each end, however it comes, is told
// once (finished or aborted), and the controller is idle by then.
class BuildEnds : public TRunServices {
public:
    // Takes a reference to the pointer because the controller needs this object for its own
    // construction. The pointer is filled in afterwards and must be set before the first build, as
    // McpOnBuildAborted uses it.
    explicit BuildEnds(TRunController*& controller) : controller(controller) {}
    void McpOnBuildStarted() override { ends << "started"; }
    void McpOnBuildFinished(bool success, std::int32_t, std::int32_t) override {
        ends << (success ? "finished ok" : "finished failed");
    }
    void McpOnBuildAborted(const QString& text) override {
        // Keeps the text up to the first bracket, so "[BUILD ABORTED] reason" becomes "[BUILD
        // ABORTED]". The " busy" is added only if the controller isn't idle yet, which makes the
        // exact comparisons in the test fail.
        ends << "aborted " + text.section(']', 0, 0) + "]" + (controller->IsBusy() ? " busy" : "");
    }
    TRunController*& controller;
    QStringList ends;
};

TEST_F(RunControllerTest, EveryWayABuildEndsIsToldToTheAiLinkOnce) {
    TRunController* self = nullptr;
    BuildEnds ends(self);
    TRunController ai(host, &ends);
    self = &ai;
    // The step reads these flags by reference each time it runs, so one registered step can
    // succeed, fail at once, fail later from a timer or hang.
    bool later = false, fail = false, hang = false;
    std::function<void(bool, const QString&)> parked;
    TIdeSubsystem steps;
    steps.Name = "ends";
    TBuildStep step;
    step.Id = "ends.step";
    step.Order = 10;
    step.Run = [&](const TBuildContext&, std::function<void(bool, const QString&)> done) {
        // Keeps the callback instead of calling it, so the build waits until Cancel hands it back.
        if (hang) parked = done;
        else if (later) QTimer::singleShot(50, [done, fail] { done(!fail, {}); });
        else done(!fail, {});
    };
    step.Cancel = [&] {
        // Answers from the event loop rather than inside Cancel, as a step that needs a moment to
        // stop would.
        if (parked) QTimer::singleShot(0, [d = std::move(parked)] { d(false, {}); });
    };
    steps.BuildSteps.push_back(step);
    RegisterIdeSubsystem(steps);
    const auto build = [&] {
        ends.ends.clear();
        ai.CompileProject();
        // Idle alone isn't enough: the end must have been told as well, which makes two entries
        // with the start.
        EXPECT_TRUE(WaitUntil([&] { return !ai.IsBusy() && ends.ends.size() == 2; })) << ends.ends.join(" | ").toStdString();
        return ends.ends.join(" | ");
    };
    EXPECT_EQ(build(), "started | finished ok");
    later = fail = true;
    EXPECT_EQ(build(), "started | aborted [BUILD ABORTED]");
    later = false;
    EXPECT_EQ(build(), "started | aborted [BUILD ABORTED]");
    later = fail = false;
    hang = true;
    ends.ends.clear();
    ai.CompileProject();
    // Stop has to come after the step has parked its callback, or there would be nothing to
    // cancel.
    ASSERT_TRUE(WaitUntil([&] { return bool(parked); }));
    ai.Stop();
    ASSERT_TRUE(WaitUntil([&] { return !ai.IsBusy() && ends.ends.size() == 2; })) << ends.ends.join(" | ").toStdString();
    EXPECT_EQ(ends.ends.join(" | "), "started | aborted [BUILD ABORTED]");
    hang = false;
    // The step succeeds again and the compiler is the one to fail. That end is told as finished,
    // not as aborted, which is for builds stopped in a step before the compiler.
    setMain("var = ;\n");
    EXPECT_EQ(build(), "started | finished failed");
    UnregisterIdeSubsystem("ends");
}

namespace {
// True while the process is there and not a zombie nobody reaps.
bool processAlive(pid_t pid) {
    QFile stat(QString("/proc/%1/stat").arg(pid));
    if (!stat.open(QIODevice::ReadOnly)) return false;
    const QByteArray text = stat.readAll();
    // The state follows the process name, which is in parentheses and may itself hold spaces or a
    // ")". In "12 (a) b) S 1" only the last ")" leads to the S, two characters on.
    const qsizetype close = text.lastIndexOf(')');
    return close >= 0 && close + 2 < text.size() && text[close + 2] != 'Z';
}
}  // namespace

// Run by the test below in a process of its own: it stands for the IDE,
// starts a long program as the IDE starts KivoVM and KivoCompiler, tells its
// id and waits to be killed.
TEST(ProcessTreeHelper, StartsAProgramAndWaits) {
    // In a normal run of all tests this one has to be skipped, as it never returns.
    if (qEnvironmentVariable("KIVO_PROCESS_TREE_HELPER") != "1") GTEST_SKIP() << "run by KilledIdeEndsItsProgram";
    QProcess program;
    // Has to come before the start, since it prepares how the process is started.
    uProcessTree::StartInOwnGroup(program);
    program.start("sleep", {"300"});
    ASSERT_TRUE(program.waitForStarted(10000));
    printf("program %lld\n", static_cast<long long>(program.processId()));
    // Output into a pipe is buffered; without the flush the number would stay in this process and
    // the parent would wait in vain.
    fflush(stdout);
    // pause returns after a handled signal, so it is called again and again until the process is
    // killed.
    for (;;) ::pause();
}

TEST(ProcessTreeTest, KilledIdeEndsItsProgram) {
    QProcess ide;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("KIVO_PROCESS_TREE_HELPER", "1");
    ide.setProcessEnvironment(env);
    // Starts this same test binary once more, limited to the helper above, as the process that
    // will be killed.
    ide.start(QCoreApplication::applicationFilePath(), {"--gtest_filter=ProcessTreeHelper.StartsAProgramAndWaits"});
    ASSERT_TRUE(ide.waitForStarted(10000));
    QByteArray out;
    pid_t program = 0;
    ASSERT_TRUE(WaitUntil([&] {
        ide.waitForReadyRead(50);
        out += ide.readAllStandardOutput();
        const qsizetype at = out.indexOf("program ");
        const qsizetype end = out.indexOf('\n', at);
        // The output comes in pieces. Waiting for the newline keeps a number cut short, such as 12
        // of 1234, from being taken for the whole.
        if (at < 0 || end < 0) return false;
        program = pid_t(out.mid(at + 8, end - at - 8).toLongLong());
        return true;
    }, 30000)) << out.toStdString();
    // Text that isn't a number gives 0, and kill with 0 would hit the test's own group; 1 is the
    // system's first process.
    ASSERT_GT(program, 1);
    // It must be seen alive before the kill, or its absence afterwards would prove nothing.
    EXPECT_TRUE(processAlive(program));
    ::kill(pid_t(ide.processId()), SIGKILL);
    // SIGKILL can't be caught, so the helper had no chance to end its program itself. Whatever
    // ends it now was arranged when the program was started.
    ide.waitForFinished(10000);
    EXPECT_TRUE(WaitUntil([&] { return !processAlive(program); }, 10000));
    ::kill(program, SIGKILL);
}
