// The dispatcher's helpers and tools on a temporary project, with the real
// KivoCompiler and KivoVM behind the run controller.
#include "McpTestSupport.h"
#include "ai/uMcpBuildTools.h"
#include "ai/uMcpOutput.h"
#include "ai/uMcpServer.h"
#include "ai/uMcpTools.h"
#include "shell/uRunController.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QThread>

#include <cmath>
#include <limits>

namespace {

McpJson Tool(const std::string& name, const McpJson& args = McpJson::object()) { return RunTool(name, args); }

TEST(McpArguments, Readers) {
    // Each key holds one kind of value that a client may send where a number, a text or a flag is
    // expected; every reader below draws on this one object.
    const McpJson args = McpJson::parse(R"({"n": 42, "f": 2.9, "s": "  17 ", "w": "abc", "b": true, "z": null,
        "big": 1e20, "neg": -1e20, "huge": "99999999999", "t": " \n name\t", "cap": "TRUE", "one": 1,
        "u": 18446744073709551615, "arr": [1]})");
    struct IntCase {
        const char* key;
        std::int32_t expected;
    } ints[] = {{"n", 42}, {"f", 2}, {"s", 17}, {"w", -5}, {"b", -5}, {"z", -5}, {"missing", -5},
                {"big", std::numeric_limits<std::int32_t>::max()}, {"neg", std::numeric_limits<std::int32_t>::min()},
                {"huge", -5}, {"u", std::numeric_limits<std::int32_t>::max()}};
    // The default -5 is no valid result in the table, so it marks a fallback. Fractions are cut
    // (2.9 gives 2) and text is trimmed before reading ("  17 " gives 17). A number out of range
    // is clamped, 1e20 to the maximum, but a text out of range falls back, as do flags, null and
    // missing keys.
    for (const auto& c : ints) EXPECT_EQ(ArgInt(args, c.key, -5), c.expected) << c.key;
    EXPECT_EQ(ArgText(args, "n"), "42");
    // Numbers turn into text, but flags and arrays do not; they give an empty text, just as if
    // nothing usable had been sent.
    EXPECT_EQ(ArgText(args, "b"), "");
    EXPECT_EQ(ArgText(args, "arr"), "");
    EXPECT_EQ(ArgText(args, "t"), "name");
    EXPECT_TRUE(ArgBool(args, "cap"));
    EXPECT_TRUE(ArgBool(args, "b"));
    // The text "TRUE" counts as a flag in any case, the number 1 does not.
    EXPECT_FALSE(ArgBool(args, "one"));
    EXPECT_FALSE(ArgBool(McpJson(), "b"));
    EXPECT_EQ(ArgInt(McpJson(), "n", 3), 3);
}

class McpProjectTest : public ProjectFixture {
protected:
    void SetUp() override {
        ProjectFixture::SetUp();
        main = manager->AddCodeFile(write("Code/main.kvo", "println(\"hi\");\n"), root("Code")->ID);
        // The two enemy files differ only in case, so this fixture needs a file system that tells
        // them apart.
        enemyLower = manager->AddCodeFile(write("Code/enemy.kvo", "// lower\n"), root("Code")->ID);
        enemyUpper = manager->AddCodeFile(write("Code/Enemy.kvo", "// upper\n"), root("Code")->ID);
        manager->MainFileID = main->ID;
    }
    TProjectNode *main = nullptr, *enemyLower = nullptr, *enemyUpper = nullptr;
};

TEST_F(McpProjectTest, FindNodeStaysInTheProject) {
    // A leading slash, backslashes and a bare file name are all accepted. Exact spelling decides
    // between the two enemy files, while CODE/MAIN.KVO is found because only one path matches it
    // when case is ignored.
    struct Case {
        const char* path;
        TProjectNode* expected;
    } cases[] = {
        {"Code/main.kvo", main},          {"/Code/main.kvo", main},     {"Code\\main.kvo", main},
        {"CODE/MAIN.KVO", main},          {"main.kvo", main},           {"Code/enemy.kvo", enemyLower},
        {"Code/Enemy.kvo", enemyUpper},   {"Enemy.kvo", enemyUpper},
    };
    for (const auto& c : cases) EXPECT_EQ(McpFindNode(c.path), c.expected) << c.path;
    // Names that lead out of the project give no node. "MAIN.kvo" is here as well: ignoring case
    // works for a whole path, as above, but not for a bare file name.
    for (const char* outside : {"../outside.kvo", "Code/../../x.kvo", "/etc/passwd", "~/x", "C:\\x", "Other/main.kvo",
                                "MAIN.kvo", ""})
        EXPECT_EQ(McpFindNode(outside), nullptr) << outside;

    // A link in the project that points out of it is found, and refused.
    QTemporaryDir elsewhere;
    QFile secret(elsewhere.path() + "/secret.kvo");
    ASSERT_TRUE(secret.open(QIODevice::WriteOnly));
    secret.write("secret");
    secret.close();
    // The project refuses to add such a link; one can still come with the
    // project, or be made behind the IDE's back.
    TProjectNode* link = manager->AddCodeFile(write("Code/link.kvo"), root("Code")->ID);
    // The node is added while the file is an ordinary one, and only then is the file swapped for
    // the link, so the project's own check on adding does not see it.
    ASSERT_TRUE(QFile::remove(path("Code/link.kvo")));
    ASSERT_TRUE(QFile::link(secret.fileName(), path("Code/link.kvo")));
    // Finding a node and its being inside the project are two separate checks. McpFindNode goes by
    // the project's tree and does not follow links, so code that opens a found file has to ask
    // McpNodeInsideProject too.
    ASSERT_EQ(McpFindNode("Code/link.kvo"), link);
    EXPECT_FALSE(McpNodeInsideProject(link));
    EXPECT_TRUE(McpNodeInsideProject(main));
}

TEST_F(McpProjectTest, ProjectInfoAndPaths) {
    manager->Description = "A demo\r\nof two lines";
    const QString text = Text(Tool("project_info"));
    // The CR and the LF of the description each become a space, hence the two spaces after "A
    // demo". Paths are relative to the folder, and the main file is marked in the list.
    EXPECT_EQ(text, "Project: Demo\nFolder: " + folder.path() +
                        "\nDescription: A demo  of two lines\nMain file: Code/main.kvo\nBuild target: Linux x64\n\n"
                        "Files (path relative to the project folder):\n"
                        "  Code/main.kvo  (code, main file)\n  Code/enemy.kvo  (code)\n  Code/Enemy.kvo  (code)");
    manager->TargetID = "esp32-board";
    manager->ActiveESP32Chip = "esp32s3";
    EXPECT_TRUE(Text(Tool("project_info")).contains("\nBuild target: board esp32-board (esp32s3)\n"));
    EXPECT_EQ(McpRelativePath(folder.path() + "/Code/x.kvo"), "Code/x.kvo");
    // A path outside the project folder comes back unchanged instead of being forced into a
    // relative one.
    EXPECT_EQ(McpRelativePath("/elsewhere/x.kvo"), "/elsewhere/x.kvo");
    EXPECT_EQ(NodeKindName(7), "scene");
    EXPECT_EQ(NodeKindName(99), "file");

    // The project name alone decides whether a project counts as open: the folder, the nodes and
    // the main file are all still there.
    manager->ProjectName.clear();
    McpJson r = Tool("project_info");
    EXPECT_TRUE(IsError(r));
    EXPECT_TRUE(Text(r).startsWith("No project is open in KIVO IDE. open_project opens one"));
    EXPECT_EQ(Text(Tool("board_info")), "No project is open in KIVO IDE. Ask the user to open or create one.");
}

TEST(McpBuildRecord, MessagesAreCappedAndSuccessIgnored) {
    McpOnBuildStarted();
    McpOnBuildMessage("Success", "a", 1, 1, "ok");
    for (int i = 0; i < 300; ++i) McpOnBuildMessage("Error", "a.kvo", i, 1, "bad");
    McpOnBuildFinished(false, 300, 0);
    ASSERT_EQ(McpBuildRecord().Messages.size(), 200u);
    EXPECT_EQ(McpBuildRecord().Messages[199].Line, 199);
    // The totals come from McpOnBuildFinished and not from the length of the list, so the report
    // still says 300.
    EXPECT_TRUE(BuildReport().startsWith("Build FAILED: 300 error(s), 0 warning(s).\nerror  a.kvo (0:1): bad\n"));
}

// ---------------------------------------------------------------------------
// Program output.

class CaptureTest : public testing::Test {
protected:
    // Writes the bytes to a new file for each call, f1, f2 and so on. The file is closed when the
    // function returns, so the reader sees all of it.
    QString file(const QByteArray& bytes) {
        QString p = dir.filePath(QString("f%1").arg(++n));
        QFile f(p);
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
        return p;
    }
    QTemporaryDir dir;
    int n = 0;
};

TEST_F(CaptureTest, StartupReportAndLimits) {
    const QByteArray startup =
        "VM: Processing parameters\nVM: Loading program...\nLoading program: a.kxr\nValid KIVO program\n"
        "Compilation date: x\nFunctions: 3\nProgram SHA-256: ab\n";
    struct Case {
        QByteArray out;
        QString expected;
    } cases[] = {
        {startup + "\nKIVO VM execution ended.\n", "## What it printed\n(nothing)\n"},
        {startup + "one\n\ntwo\n  \nKIVO VM execution ended.\n", "## What it printed (3 lines)\none\n\ntwo\n"},
        {"noise\nWarning: Checksum does not match\nhello\n", "## What it printed (1 lines)\nhello\n"},
        {"Checksum verified successfully\r\nhi\r\n", "## What it printed (1 lines)\nhi\n"},
        {"caf\xe9 \x80\n", QString::fromUtf8("## What it printed (1 lines)\ncaf\xc3\xa9 \xe2\x82\xac\n")},
        {"", "## What it printed\n(nothing)\n"},
    };
    // The second file does not exist, which counts as no runtime errors. The VM's start-up lines,
    // its closing line and blank lines at the end are dropped, but a blank line in between is kept
    // and counted: "one", "", "two" make 3. Bytes that are not UTF-8 are read as Windows-1252,
    // where 80 is the euro sign.
    for (const auto& c : cases)
        EXPECT_EQ(uMcpOutput::ProgramOutputReport(file(c.out), dir.filePath("none"), 200), c.expected) << c.out.data();

    QByteArray many = "Checksum verified successfully\n";
    for (int i = 1; i <= 250; ++i) many += QByteArray::number(i) + "\n";
    QByteArray errors;
    for (int i = 1; i <= 120; ++i) errors += "e" + QByteArray::number(i) + "\n";
    // Output and errors have separate limits. Of 250 lines the last 200 start at 51; of 120 error
    // lines the last 100 are kept, so they start at e21.
    QString report = uMcpOutput::ProgramOutputReport(file(many), file(errors), 200);
    EXPECT_TRUE(report.startsWith("## What it printed (the last 200 of 250 lines)\n51\n52\n")) << report.toStdString();
    EXPECT_TRUE(report.contains("250\n\n## Runtime errors\ne21\n"));
    EXPECT_TRUE(report.endsWith("e120\n"));
    EXPECT_FALSE(report.contains("\ne20\n"));

    // A library's complaints about a missing device are counted apart.
    const QByteArray noisy = "ALSA lib confmisc.c:855:(parse_card) cannot find card '0'\n"
                             "ALSA lib pcm.c:2664:(snd_pcm_open_noupdate) Unknown PCM default\n"
                             "Runtime error: Division by zero (main.kvo:3)\n"
                             "Cannot connect to server socket err = No such file or directory\n"
                             "jack server is not running or cannot be started\n";
    report = uMcpOutput::ProgramOutputReport(file("hi\n"), file(noisy), 200);
    EXPECT_TRUE(report.contains("\n## Runtime errors\nRuntime error: Division by zero (main.kvo:3)\n\n## Messages of the "
                                "system's libraries (4 lines, about a device this machine lacks, such as a sound card: "
                                "not errors of the program)\nALSA lib confmisc.c:855:(parse_card) cannot find card '0'\n"))
        << report.toStdString();
    // Of the five lines one is the program's own error and four come from libraries. Three of
    // those are quoted and the rest only counted, which leaves "1 more".
    EXPECT_TRUE(report.endsWith("\n(1 more like them)\n")) << report.toStdString();
    // Cut off before "Runtime", the text holds only the two library lines, and then the heading
    // for runtime errors must not appear at all.
    report = uMcpOutput::ProgramOutputReport(file("hi\n"), file(noisy.left(noisy.indexOf("Runtime"))), 200);
    EXPECT_FALSE(report.contains("## Runtime errors")) << report.toStdString();
}

TEST_F(CaptureTest, LargeCaptureIsReadInBoundedMemory) {
    // 200 MiB of output: only the tail is read, the lines are counted in blocks.
    const QString path = dir.filePath("big.out");
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("Checksum verified successfully\n");
    // A line is 57 characters and a line feed, 58 bytes, so a block has 950272 bytes and 220 whole
    // blocks fit into 200 MiB.
    const QByteArray block = QByteArray("0123456789abcdef0123456789abcdef0123456789abcdef012345678\n").repeated(16384);
    const qint64 blocks = 200LL * 1024 * 1024 / block.size();
    for (qint64 i = 0; i < blocks; ++i) f.write(block);
    f.write("last line\nKIVO VM execution ended.\n");
    f.close();
    uMcpOutput::TCapture c = uMcpOutput::ReadCaptureFile(path, 3, true);
    // The checksum line and the VM's closing line are not counted, so only "last line" is added to
    // the blocks: 220 * 16384 + 1 = 3604481.
    EXPECT_EQ(c.Total, blocks * 16384 + 1);
    EXPECT_EQ(c.Text, "0123456789abcdef0123456789abcdef0123456789abcdef012345678\n"
                      "0123456789abcdef0123456789abcdef0123456789abcdef012345678\nlast line\n");
}

TEST(McpOutputTail, OutputWindow) {
    EXPECT_EQ(uMcpOutput::OutputWindowTail(nullptr, 5), "## Output window of KIVO IDE\n(nothing)\n");
    QStringList lines{"a", "", "b", "c", " ", ""};
    // The two blank entries at the end are dropped before counting, which leaves a, "", b and c.
    // The limit is applied after that, so asking for 2 gives b and c and not blanks.
    EXPECT_EQ(uMcpOutput::OutputWindowTail(&lines, 10), "## Output window of KIVO IDE (4 lines)\na\n\nb\nc\n");
    EXPECT_EQ(uMcpOutput::OutputWindowTail(&lines, 2), "## Output window of KIVO IDE (the last 2 of 4 lines)\nb\nc\n");
}

// ---------------------------------------------------------------------------
// Build, run, stop and get_output on the real compiler and VM.

class McpBuildToolsTest : public ProjectFixture {
protected:
    void SetUp() override {
        ProjectFixture::SetUp();
        manager->PathCompiler = KIVO_COMPILER_BINARY;
        manager->PathVM = KIVO_VM_BINARY;
        mainNode = manager->AddCodeFile(write("Code/main.kvo", "println(\"ready\");\n"), root("Code")->ID);
        manager->MainFileName = "Code\\main.kvo";
        manager->MainFileID = mainNode->ID;
        controller = std::make_unique<TRunController>(host, &services);
        controller->StopGraceMs = 200;
        // The tools are handed a raw pointer while the fixture owns the controller, so it has to
        // be taken back before the controller is destroyed.
        McpSetRunController(controller.get());
    }
    void TearDown() override {
        controller->Stop();
        // Stopping does not finish at once; the wait lets the controller come to rest. Only then
        // are the tools shut down, the pointer withdrawn and the controller deleted, in that
        // order.
        WaitUntil([&] { return !controller->IsBusy(); }, 5000);
        McpBuildToolsShutdown();
        McpSetRunController(nullptr);
        controller.reset();
        ProjectFixture::TearDown();
    }
    // Changes only the file on disk; the node made in SetUp still refers to the same path.
    void setMain(const QByteArray& text) { write("Code/main.kvo", text); }

    IRunHost host;
    // Declared ahead of the controller, which keeps a pointer to it, so that it is also destroyed
    // later.
    LinkServices services;
    std::unique_ptr<TRunController> controller;
    TProjectNode* mainNode = nullptr;
};

TEST_F(McpBuildToolsTest, BuildReportsErrorsWithTheirPlace) {
    McpJson r = Tool("build");
    EXPECT_FALSE(IsError(r));
    EXPECT_TRUE(Text(r).startsWith("Build succeeded, with 0 warning(s).\n")) << Text(r).toStdString();

    setMain("println(\"a\");\nvar x = ;\n");
    r = Tool("build");
    // A program that does not compile is a proper result of the build tool and no tool error. Only
    // a build that could not be carried out, as with the missing compiler below, sets the flag.
    EXPECT_FALSE(IsError(r));
    const QString text = Text(r);
    // The compiler's own message: its stage, the place, and the file in the text.
    EXPECT_TRUE(text.startsWith("Build FAILED: 1 error(s), 0 warning(s).\nerror  ")) << text.toStdString();
    // The place counts from 1: in "var x = ;" on the second line the semicolon is the ninth
    // character.
    EXPECT_TRUE(text.contains(" (2:9): In file Code/main.kvo, ")) << text.toStdString();

    manager->PathCompiler = folder.path() + "/none";
    r = Tool("build");
    EXPECT_TRUE(IsError(r));
    EXPECT_EQ(Text(r), "KIVO IDE cannot find its compiler (" + folder.path() +
                           "/none). The user has to set it in Config > Settings.");
}

TEST_F(McpBuildToolsTest, AnErrorInAnImportedFileNamesThatFile) {
    setMain("import \"actors\"\nprintln(1);\n");
    const QString actors = write("Code/actors.kvo", "func f()\n  var x = (1 + ;\nend\n");
    const QString text = Text(Tool("build"));
    EXPECT_TRUE(text.contains("\nerror  Code/actors.kvo (2:16): In file Code/actors.kvo, no prefix parse function for"))
        << text.toStdString();
    // The IDE's record holds the file itself, so that every view can open it.
    const TMcpBuildRecord& record = McpBuildRecord();
    ASSERT_FALSE(record.Messages.empty());
    // The same error is named in three ways: by its full path in the record, relative to the
    // project in the tool's reply, and by the bare file name in the log.
    EXPECT_EQ(record.Messages.front().File, actors);
    EXPECT_EQ(record.Messages.front().Line, 2);
    EXPECT_EQ(record.Messages.front().Column, 16);
    EXPECT_TRUE(log.contains("First error: actors.kvo (2:16): In file Code/actors.kvo, no prefix parse function for ;"))
        << log.join('\n').toStdString();
}

TEST_F(McpBuildToolsTest, RunEndsWithOutputAndRuntimeErrors) {
    McpJson r = Tool("get_output");
    EXPECT_EQ(Text(r), "No program has been started with run in this session of KIVO IDE.");
    // The division comes after both prints, so one run leaves ordinary output as well as a runtime
    // error, and the reply has to show both.
    setMain("println(\"one\");\nprintln(\"two\");\nvar z = 1 / 0;\n");
    r = Tool("run");
    const QString text = Text(r);
    // A program that fails while running is still a successful call of the tool; the failure is in
    // the text.
    EXPECT_FALSE(IsError(r)) << text.toStdString();
    EXPECT_TRUE(text.startsWith("Build succeeded")) << text.toStdString();
    EXPECT_TRUE(text.contains("The program ran and has already ended.\n\n## What it printed (2 lines)\none\ntwo\n"))
        << text.toStdString();
    EXPECT_TRUE(text.contains("\n## Runtime errors\n")) << text.toStdString();

    // Up to date and nothing saved: it runs at once, without a build report.
    r = Tool("run");
    EXPECT_TRUE(Text(r).startsWith("The program ran and has already ended.")) << Text(r).toStdString();
    // The output of the last run stays readable after the program has ended. A limit of 1 leaves
    // only "two", and the heading still gives the total.
    r = Tool("get_output", {{"lines", 1}});
    EXPECT_TRUE(Text(r).startsWith("Program: not running.\n\n## What it printed (the last 1 of 2 lines)\ntwo\n"))
        << Text(r).toStdString();
    // An unknown source is refused rather than replaced by a default, while a known one is
    // accepted in any case.
    EXPECT_TRUE(IsError(Tool("get_output", {{"source", "disk"}})));
    EXPECT_TRUE(Text(Tool("get_output", {{"source", "IDE"}})).startsWith("## Output window of KIVO IDE"));
}

TEST_F(McpBuildToolsTest, RunningProgramStopAndBusy) {
    EXPECT_EQ(Text(Tool("stop")), "No program is running, and nothing is being built.");
    // The endless loop keeps the program alive, so run has to reply while it is still going and
    // the steps below find something to stop.
    setMain("println(\"looping\");\nwhile (true)\nend\n");
    McpJson r = Tool("run");
    EXPECT_TRUE(Text(r).contains("The program is running in the KIVO VM")) << Text(r).toStdString();
    ASSERT_TRUE(controller->IsProgramRunning());
    r = Tool("screenshot");  // offscreen: no X11 display
    EXPECT_TRUE(IsError(r));
    EXPECT_EQ(Text(r), "Screenshots need KIVO IDE to run on an X11 display.");
    r = Tool("build");
    EXPECT_TRUE(IsError(r));
    EXPECT_EQ(Text(r), "A program is running in KIVO IDE. Call stop first.");
    // Read before the stop, because the controller is only sure to know the process while it runs.
    const pid_t pid = pid_t(controller->GetProgramProcessId());
    r = Tool("stop");
    EXPECT_TRUE(Text(r).startsWith("The program has been stopped.\n\n## What it printed (1 lines)\nlooping\n"))
        << Text(r).toStdString();
    EXPECT_FALSE(controller->IsProgramRunning());
    // Signal 0 delivers nothing and only asks whether the target exists; the negative number
    // addresses the process group, so children of the program count as well.
    EXPECT_NE(kill(-pid, 0), 0);  // the whole group is gone
}

TEST_F(McpBuildToolsTest, AParkedCallThatRaisesLeavesItsSlot) {
    // The build parks its call, then raises: the raise is the answer, and the
    // slot lets the call go, so the next build is not refused as busy.
    class RaisingCall : public TestCall {
        // Raises at the moment when the tool asks for more time, that is, in the middle of parking
        // the call.
        void BeginAsync(std::int32_t) override { throw std::runtime_error("no time limit for you"); }
    };
    auto call = std::make_shared<RaisingCall>();
    // The dispatcher passes the exception on to its caller; turning it into a reply is the
    // server's part.
    EXPECT_THROW(McpDispatchTool("build", McpJson::object(), call), std::runtime_error);
    EXPECT_EQ(McpBusyReason(), "");
    EXPECT_TRUE(Text(Tool("build")).startsWith("Build succeeded"));
}

}  // namespace

// ---------------------------------------------------------------------------
// Every tool of the catalogue once, as an assistant new to the project would
// call it: no reply names another host's things.

TEST_F(McpBuildToolsTest, NoReplyOfTheCatalogueSpeaksOfAnotherHost) {
    QStringList replies;
    for (const std::string& name : McpToolNames()) {
        if (name == "board_run" || name == "board_flash_firmware") continue;  // they ask the user on the screen
        // RunTool also waits for tools that answer late, up to a minute each. Without arguments
        // many of them reply with a refusal or a hint, and those texts are checked too.
        replies << QString::fromStdString(name) + ": " + Text(RunTool(name));
    }
    for (const char* page : {"language", "scenes", "game", "Display", "GPIO"})
        replies << QString("reference %1: ").arg(page) + Text(RunTool("reference", {{"name", page}}));
    // Guards against an empty or shortened list of tools, with which the search below would find
    // nothing and pass without having tested anything.
    EXPECT_GT(replies.size(), 60);
    const QStringList found = HostWordsIn(replies);
    EXPECT_TRUE(found.isEmpty()) << found.join("\n").toStdString();
}
