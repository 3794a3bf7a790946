// The debugger tools on a stand-in debug session whose events the test
// drives, with the waits counted on a clock the test moves.
#include "../ai/McpTestSupport.h"
#include "ai/uMcpDebug.h"
#include "ai/uMcpBuildTools.h"
#include "shell/uCodeEditorService.h"
#include "shell/uDebugSessionService.h"
#include "shell/uIdeSubsystem.h"

#include <QFile>

namespace {

// Records what the tools ask for and does nothing by itself: no method raises an event. A test
// sets file, line and active, then calls McpOnDebugEvent as a debugger would.
class TFakeSession : public IDebugSessionService {
public:
    bool DebugActive() override { return active; }
    // Counts the attempt even when startWorks is false, so that McpDebugStartTest::built() can see
    // a start that failed.
    bool StartDebugSession(const QString&, const QString&) override {
        ++starts;
        active = startWorks;
        return startWorks;
    }
    // Logs "stop" even without a session, unlike command(), and returns whether one was active.
    bool StopDebugSession() override {
        commands << "stop";
        const bool was = active;
        active = false;
        return was;
    }
    bool DebugContinue() override { return command("continue"); }
    bool DebugStepOver() override { return command("over"); }
    bool DebugStepInto() override { return command("into"); }
    bool DebugStepOut() override { return command("out"); }
    void CloseEndedSession() override { ++closed; }
    // An entry is "path|line", such as "/p/Code/main.kvo|5". A duplicate is refused, and the list
    // keeps the order of insertion, which is the order debug_state prints.
    bool AddBreakpoint(const QString& file, std::int32_t line) override {
        if (HasBreakpoint(file, line)) return false;
        breakpoints << file + "|" + QString::number(line);
        return true;
    }
    bool RemoveBreakpoint(const QString& file, std::int32_t line) override {
        return breakpoints.removeOne(file + "|" + QString::number(line));
    }
    // The comparison respects case, so paths that differ in case alone are two breakpoints.
    bool HasBreakpoint(const QString& file, std::int32_t line) override {
        return breakpoints.contains(file + "|" + QString::number(line));
    }
    QStringList GetBreakpoints() override { return breakpoints; }
    QString DebugCurrentFile() override { return file; }
    std::int32_t DebugCurrentLine() override { return line; }

    // Logs a command when a session is active and refuses it otherwise, so the commands list shows
    // exactly which ones were accepted.
    bool command(const char* name) {
        if (!active) return false;
        commands << name;
        return true;
    }

    bool active = false, startWorks = true;
    int starts = 0, closed = 0;
    QStringList breakpoints, commands;
    QString file;
    std::int32_t line = 0;
};

// Counts the calls that change marks in the editor, so a test can tell that the tools asked for a
// refresh or a clearing.
class TMarksEditor : public ICodeEditorService {
public:
    void ClearDebugLines() override { ++cleared; }
    void RefreshBreakpointMarks() override { ++refreshed; }
    int cleared = 0, refreshed = 0;
};

// The tests depend on these line numbers: 2 is a comment and 3 is empty, for the note on lines
// without a statement; 5 is an ordinary statement; 7 is the last line, for the range check and for
// the end of the source excerpt.
const QByteArray kMain =
    "var count = 0;\n"          // 1
    "// the loop\n"             // 2
    "\n"                        // 3
    "while (count < 3)\n"       // 4
    "  count = count + 1;\n"    // 5
    "end\n"                     // 6
    "println(\"done\");\n";     // 7

class McpDebugTest : public ProjectFixture {
protected:
    void SetUp() override {
        ProjectFixture::SetUp();
        manager->PathCompiler = KIVO_COMPILER_BINARY;
        manager->PathVM = KIVO_VM_BINARY;
        mainNode = manager->AddCodeFile(write("Code/main.kvo", kMain), root("Code")->ID);
        manager->MainFileName = "Code\\main.kvo";
        manager->MainFileID = mainNode->ID;
        session = std::make_shared<TFakeSession>();
        editor = std::make_shared<TMarksEditor>();
        ProvideService<IDebugSessionService>(session);
        ProvideService<ICodeEditorService>(editor);
        // The clock captures this, so TearDown has to reset it before the fixture is gone. Time
        // stands still until advance() moves it.
        McpDebugClock = [this] { return now; };
        controller = std::make_unique<TRunController>(host, &services);
        McpSetRunController(controller.get());
    }
    void TearDown() override {
        controller->Stop();
        WaitUntil([&] { return !controller->IsBusy(); }, 5000);
        // The tools are free functions whose state outlives the fixture. The end event closes any
        // session still open in their view before they are shut down, so the next test starts
        // without one.
        McpOnDebugEvent(EVENT_SESSION_END, "{}");
        McpDebugShutdown();
        McpBuildToolsShutdown();
        McpSetRunController(nullptr);
        controller.reset();
        McpDebugClock = nullptr;
        ProvideService<IDebugSessionService>(nullptr);
        ProvideService<ICodeEditorService>(nullptr);
        ProjectFixture::TearDown();
    }

    // A null return from McpDispatchTool means the answer comes later through c. Any other value
    // is the answer itself, and is copied into the call here so that tests can treat both kinds
    // alike.
    std::shared_ptr<TestCall> call(const std::string& name, const McpJson& args = McpJson::object()) {
        auto c = std::make_shared<TestCall>();
        last = McpDispatchTool(name, args, c);
        if (!last.is_null()) {
            c->answered = true;
            c->result = last;
        }
        return c;
    }
    // Meant for calls that are answered at once; for a waiting one it returns whatever the result
    // holds at that moment.
    McpJson tool(const std::string& name, const McpJson& args = McpJson::object()) { return call(name, args)->result; }
    // The clock moves on and the 200 ms tick runs.
    void advance(std::int64_t ms) {
        // Moves the clock before each tick, so a tick sees the new time. With ticks of 200 ms,
        // advance(5200) runs 26 of them; a remainder shorter than a tick still gets its own.
        for (std::int64_t left = ms; left > 0; left -= kMcpDebugTickMs) {
            now += std::min<std::int64_t>(left, kMcpDebugTickMs);
            McpDebugTick();
        }
    }
    // The position has to be in the session before the event arrives, because the tools ask the
    // session for the file and line. The path is given with a backslash, as MainFileName has it,
    // and comes out as Code/main.kvo.
    void stopAt(std::int32_t line, std::int32_t kind = 1) {
        session->file = "Code\\main.kvo";
        session->line = line;
        McpOnDebugEvent(kind, "{}");
    }
    void beginPaused(std::int32_t line) {
        session->active = true;
        stopAt(line);
    }

    IRunHost host;
    LinkServices services;
    std::unique_ptr<TRunController> controller;
    std::shared_ptr<TFakeSession> session;
    std::shared_ptr<TMarksEditor> editor;
    TProjectNode* mainNode = nullptr;
    // In milliseconds, moved by advance() alone.
    std::int64_t now = 1000;
    // What the latest dispatch returned: null while that call is waiting.
    McpJson last;
};

TEST_F(McpDebugTest, BreakpointArgumentsAreRefusedWithTheirText) {
    // Added as a code file and then changed to a text node, so the path is found in the project
    // and the refusal is about its type.
    manager->AddCodeFile(write("Code/notes.txt", "x"), root("Code")->ID)->NodeType = pntText;
    // Lies beside the project folder, so the link made below points out of it.
    QFile outside(folder.path() + "/../aidebug-outside.kvo");
    ASSERT_TRUE(outside.open(QIODevice::WriteOnly));
    outside.write("var x = 1;\n");
    outside.close();
    // The project refuses to add such a link; one can still come with the project file.
    manager->AddCodeFile(write("Code/link.kvo"), root("Code")->ID);
    // The node was added while a real file was there; replacing that file by a link leaves the
    // project with a node that leads outside.
    ASSERT_TRUE(QFile::remove(path("Code/link.kvo")));
    ASSERT_TRUE(QFile::link(outside.fileName(), path("Code/link.kvo")));
    const QString range = "\"line\" has to be between 1 and 7, the lines of Code/main.kvo.";
    // The lines cover 0, a negative number, one past the end (8 of 7) and 1e20, a floating-point
    // number beyond any 64-bit integer, which has to be refused rather than wrapped into a valid
    // line.
    struct Case {
        McpJson args;
        QString text;
    } cases[] = {
        {{{"file", "Code/main.kvo"}, {"line", 0}}, range},
        {{{"file", "Code/main.kvo"}, {"line", -3}}, range},
        {{{"file", "Code/main.kvo"}, {"line", 8}}, range},
        {McpJson::parse(R"({"file": "Code/main.kvo", "line": 1e20})"), range},
        {{{"line", 1}}, "\"file\" is missing: the path of the code file, as project_info lists it."},
        {{{"file", "../x.kvo"}, {"line", 1}}, "The project has no file \"../x.kvo\"."},
        {{{"file", "Code/notes.txt"}, {"line", 1}}, "\"Code/notes.txt\" is not a code file."},
        {{{"file", "Code/link.kvo"}, {"line", 1}},
         "\"Code/link.kvo\" lies outside the project folder (a link that points out of it): KIVO IDE does not read "
         "or change it through the AI tools."},
    };
    for (const Case& c : cases) {
        // Both tools check their arguments alike, so each case must give the same text from
        // either.
        for (const char* name : {"set_breakpoint", "clear_breakpoint"}) {
            SCOPED_TRACE(std::string(name) + " " + c.args.dump());
            const McpJson r = tool(name, c.args);
            EXPECT_TRUE(IsError(r));
            EXPECT_EQ(Text(r), c.text);
        }
    }
    // A refusal must not leave a breakpoint behind.
    EXPECT_TRUE(session->breakpoints.isEmpty());
    // The fixture's folder does not contain this file, so the test removes it itself.
    outside.remove();
}

TEST_F(McpDebugTest, SetAndClearKeepTheUsersBreakpoints) {
    const QString full = mainNode->FullPath;
    McpJson r = tool("set_breakpoint", {{"file", "Code/main.kvo"}, {"line", 5}});
    EXPECT_FALSE(IsError(r));
    EXPECT_EQ(Text(r), "Breakpoint set at Code/main.kvo, line 5:  count = count + 1;\nNo debug session is active: it "
                       "takes effect with debug_start.");
    // The tool takes the project path, but the session is given the full one.
    EXPECT_EQ(session->breakpoints, QStringList{full + "|5"});
    EXPECT_EQ(editor->refreshed, 1);
    struct Note {
        int line;
        const char* text;
    } notes[] = {{2, "// the loop"}, {3, ""}};
    // With a session active the sentence about debug_start is no longer part of the answer. The
    // breakpoint is set even on a comment or an empty line, and the note is a warning, not an
    // error.
    session->active = true;
    for (const Note& n : notes)
        EXPECT_EQ(Text(tool("set_breakpoint", {{"file", "Code/main.kvo"}, {"line", n.line}})),
                  QString("Breakpoint set at Code/main.kvo, line %1:  %2\nThat line is empty or a comment: the "
                          "program may never stop there. Choose a line with a statement.")
                      .arg(n.line)
                      .arg(n.text));
    // The user's own, set through the debug session: never the AI's.
    session->AddBreakpoint(full, 7);
    EXPECT_EQ(Text(tool("set_breakpoint", {{"file", "Code/main.kvo"}, {"line", 7}})),
              "There is already a breakpoint at Code/main.kvo, line 7.");
    // section() keeps what follows the heading. The order is that of setting: 5, 2, 3 and then 7.
    EXPECT_EQ(Text(tool("debug_state")).section("Breakpoints:\n", 1),
              "  Code/main.kvo, line 5  (set by an AI assistant)\n  Code/main.kvo, line 2  (set by an AI assistant)\n"
              "  Code/main.kvo, line 3  (set by an AI assistant)\n  Code/main.kvo, line 7  (set by the user)\n");
    EXPECT_EQ(Text(tool("clear_breakpoint", {{"file", "Code/main.kvo"}, {"line", 2}})),
              "Breakpoint removed from Code/main.kvo, line 2.");
    EXPECT_EQ(Text(tool("clear_breakpoint", {{"file", "Code/main.kvo"}, {"line", 2}})),
              "There is no breakpoint at Code/main.kvo, line 2.");
    // "all" takes precedence, so the unknown file is not even refused. Of the three lines set by
    // the tools, 2 is already cleared, which leaves 5 and 3 as the two counted.
    EXPECT_EQ(Text(tool("clear_breakpoint", {{"all", true}, {"file", "nope"}})),
              "Removed the 2 breakpoint(s) an AI assistant had set. The ones the user set are untouched.");
    EXPECT_EQ(session->breakpoints, QStringList{full + "|7"});

    // debug_stop and the end of a session take back only the AI's.
    tool("set_breakpoint", {{"file", "Code/main.kvo"}, {"line", 5}});
    EXPECT_EQ(Text(tool("debug_stop")),
              "The debug session has been stopped. The breakpoints an AI assistant had set have been removed.");
    EXPECT_EQ(session->breakpoints, QStringList{full + "|7"});
    // The stop above ended the session. This second debug_stop finds none and says so, yet still
    // takes back the breakpoint set in between.
    tool("set_breakpoint", {{"file", "Code/main.kvo"}, {"line", 5}});
    EXPECT_EQ(Text(tool("debug_stop")), "No debug session is active.");
    EXPECT_EQ(session->breakpoints, QStringList{full + "|7"});
    session->active = true;
    tool("set_breakpoint", {{"file", "Code/main.kvo"}, {"line", 5}});
    // The event alone triggers the cleanup, without a call to debug_stop.
    McpOnDebugEvent(EVENT_SESSION_END, "{}");
    EXPECT_EQ(session->breakpoints, QStringList{full + "|7"});
    // A user's breakpoint is cleared by a clear of its line.
    EXPECT_EQ(Text(tool("clear_breakpoint", {{"file", "Code/main.kvo"}, {"line", 7}})),
              "Breakpoint removed from Code/main.kvo, line 7.");
}

// Needs a file system that tells Enemy.kvo from enemy.kvo, since both files exist side by side.
TEST_F(McpDebugTest, FilesThatDifferInCaseKeepTheirOwnBreakpoints) {
    TProjectNode* lower = manager->AddCodeFile(write("Code/enemy.kvo", "var a = 1;\n"), root("Code")->ID);
    TProjectNode* upper = manager->AddCodeFile(write("Code/Enemy.kvo", "var b = 2;\n"), root("Code")->ID);
    session->active = true;
    tool("set_breakpoint", {{"file", "Code/enemy.kvo"}, {"line", 1}});
    tool("set_breakpoint", {{"file", "Code/Enemy.kvo"}, {"line", 1}});
    // Had the two paths been treated as one, the second call would have reported an existing
    // breakpoint and the list would hold one entry.
    EXPECT_EQ(session->breakpoints, QStringList({lower->FullPath + "|1", upper->FullPath + "|1"}));
    EXPECT_EQ(Text(tool("debug_state")).section("Breakpoints:\n", 1),
              "  Code/enemy.kvo, line 1  (set by an AI assistant)\n  Code/Enemy.kvo, line 1  (set by an AI assistant)\n");
    // The record of who set what has to keep the two apart as well, or one of them would survive
    // the end of the session.
    McpOnDebugEvent(EVENT_SESSION_END, "{}");
    EXPECT_TRUE(session->breakpoints.isEmpty());
}

TEST_F(McpDebugTest, StopsAreDescribedWithTheirLines) {
    EXPECT_EQ(Text(tool("debug_state")), "No debug session is active.\n\nBreakpoints:\n  (none)\n");
    session->active = true;
    EXPECT_TRUE(Text(tool("debug_state")).startsWith("A debug session is active and the program is running (not "
                                                     "paused).\n\nBreakpoints:"));
    stopAt(2);
    EXPECT_EQ(Text(tool("debug_state")).section("\n\nBreakpoints:", 0, 0),
              "Paused at Code/main.kvo, line 2:\n      1  var count = 0;\n->    2  // the loop\n      3  \n      4  "
              "while (count < 3)\n      5    count = count + 1;\nUse get_variable to read values, debug_step to "
              "advance one line, and debug_continue to go on.");
    stopAt(7);  // the last line: the three before it
    EXPECT_TRUE(Text(tool("debug_state")).contains("      6  end\n->    7  println(\"done\");\nUse get_variable"));
    // This file is not in the project, so the place is named without an excerpt. The line is still
    // the 7 of the stop before.
    session->file = "lib/other.kvo";
    McpOnDebugEvent(EVENT_STEP_DONE, "{}");
    EXPECT_TRUE(Text(tool("debug_state")).startsWith("Paused at lib/other.kvo, line 7.\n\n"));
    session->line = 0;
    McpOnDebugEvent(EVENT_STEP_DONE, "{}");
    EXPECT_TRUE(Text(tool("debug_state")).startsWith("Paused (KIVO IDE does not know the line).\n\n"));
    // The open tab's text wins over the disk.
    class TabEditor : public TMarksEditor {
    public:
        // Answers for any path with the same two lines, which differ from main.kvo on disk, so the
        // excerpt shows which source was used.
        bool FindTab(const QString&, TTabState& tab) override {
            tab.Text = "unsaved one\nunsaved two\n";
            return true;
        }
    };
    // Replaces the fixture's editor for the rest of the test; TearDown withdraws whichever one is
    // provided.
    ProvideService<ICodeEditorService>(std::make_shared<TabEditor>());
    stopAt(2);
    EXPECT_TRUE(Text(tool("debug_state")).contains("      1  unsaved one\n->    2  unsaved two\nUse"));
}

// Each case is a call that waits: it is answered by a stop, or by the first tick after its seconds
// have passed.
TEST_F(McpDebugTest, ContinueWaitsForTheNextStopOrItsSeconds) {
    EXPECT_EQ(Text(tool("debug_continue")), "No debug session is active. Start one with debug_start.");
    struct Case {
        McpJson args;
        // The seconds that really apply: 5 when none are given, 0 raised to 1, and 100 lowered to
        // 30.
        int seconds;
    } cases[] = {{McpJson::object(), 5}, {{{"wait_seconds", 0}}, 1}, {{{"wait_seconds", 100}}, 30}};
    beginPaused(5);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.args.dump());
        auto waiting = call("debug_continue", c.args);
        ASSERT_FALSE(waiting->answered);
        // The call's own limit lies 15 s beyond the wait, 20000 ms for the default of 5 s, so the
        // tool answers well before the call as a whole would expire.
        EXPECT_EQ(waiting->limit, c.seconds * 1000 + 15000);
        // One call at a time may wait. The second is refused at once and the first goes on waiting
        // undisturbed.
        const McpJson second = tool("debug_continue");
        EXPECT_EQ(Text(second), "Another call is already waiting for the program to stop.");
        // At exactly the given time the call is still open; the deadline has to be passed. For 5 s
        // that means 25 ticks without an answer and the 26th, at 5200 ms, with it.
        advance(c.seconds * 1000);
        EXPECT_FALSE(waiting->answered) << "one tick early";
        advance(kMcpDebugTickMs);
        ASSERT_TRUE(waiting->answered);
        EXPECT_EQ(Text(waiting->result),
                  QString("The program is running under the debugger and has not stopped in %1 seconds. That is "
                          "normal in a game loop with no breakpoint in it. Set one with set_breakpoint in code that "
                          "runs, or call debug_continue to wait longer, or debug_stop to end.")
                      .arg(c.seconds));
    }
    // Only the first continue, from the pause, sent a command; the others only waited.
    EXPECT_EQ(session->commands, QStringList{"continue"});
    // Letting the program go on removes the mark of the line it was paused at.
    EXPECT_GE(editor->cleared, 1);
    auto waiting = call("debug_continue");
    // A stop answers the waiting call from within the event, without a tick.
    stopAt(5);
    ASSERT_TRUE(waiting->answered);
    EXPECT_FALSE(IsError(waiting->result));
    EXPECT_TRUE(Text(waiting->result).startsWith("Paused at Code/main.kvo, line 5:\n"));
    EXPECT_TRUE(Text(waiting->result).contains("->    5    count = count + 1;\n"));
}

TEST_F(McpDebugTest, StepsAndTheirNotes) {
    session->active = true;
    EXPECT_EQ(Text(tool("debug_step")),
              "The program is running, not paused. It has to be stopped at a breakpoint first: set one with "
              "set_breakpoint in code that runs, and call debug_continue to wait for it.");
    stopAt(5);
    // Taken after the stop, so the check below sees what the refused step alone adds.
    const int cleared = editor->cleared;
    McpJson r = tool("debug_step", {{"kind", "back"}});
    EXPECT_TRUE(IsError(r));
    EXPECT_EQ(Text(r), "\"kind\" has to be \"over\", \"into\" or \"out\".");
    EXPECT_EQ(editor->cleared, cleared + 1);

    // The same line again: the step ran part of it.
    auto step = call("debug_step", {{"kind", "OVER"}});
    ASSERT_FALSE(step->answered);
    EXPECT_EQ(step->limit, 5000 + 15000);
    EXPECT_EQ(Text(tool("debug_continue")), "Another call is already waiting for the program to stop.");
    stopAt(5, EVENT_STEP_DONE);
    ASSERT_TRUE(step->answered);
    EXPECT_TRUE(Text(step->result).endsWith("\n(Still on line 5: the step ran part of the line, such as a function "
                                            "call. Step again to finish it.)"));
    // Out, stopped by a breakpoint on the line it came to.
    session->AddBreakpoint(mainNode->FullPath, 7);
    step = call("debug_step", {{"kind", "out"}});
    stopAt(7);
    EXPECT_TRUE(Text(step->result).endsWith("\n(There is a breakpoint on this line: the program stopped at it, so it "
                                            "may not have left the function yet. Step out again, or clear that "
                                            "breakpoint first.)"));
    // Into, elsewhere: no note; and a step with no answer times out after 5 s.
    step = call("debug_step", {{"kind", "into"}});
    // A finished step on another line gets no note, so the text ends with the usual advice.
    stopAt(4, EVENT_STEP_DONE);
    EXPECT_TRUE(Text(step->result).endsWith("debug_continue to go on."));
    // Without a kind the step goes over, as the last entry of the command list shows. 5200 ms is
    // one tick past the 5 s a step waits.
    step = call("debug_step");
    advance(5200);
    EXPECT_TRUE(Text(step->result).contains("has not stopped in 5 seconds"));
    // The refused "back" and the step tried while the program was running sent nothing.
    EXPECT_EQ(session->commands, QStringList({"over", "out", "into", "over"}));
}

TEST_F(McpDebugTest, TheEndOfTheSessionAnswersTheWaitingCall) {
    beginPaused(5);
    // The payload of this event is the plain text of the exception, not JSON. The tools keep it
    // and add it to the answer when the session ends.
    McpOnDebugEvent(3, "division by zero");
    auto waiting = call("debug_continue", {{"wait_seconds", 30}});
    session->active = false;
    McpOnDebugEvent(EVENT_SESSION_END, R"({"reason":"error"})");
    ASSERT_TRUE(waiting->answered);
    // An exception in the program is a result the client asked to wait for, not a failure of the
    // tool.
    EXPECT_FALSE(IsError(waiting->result));
    EXPECT_EQ(Text(waiting->result),
              "The program has ended, and the debug session with it.\nIt stopped with an exception: division by zero");
    // The exception can still be read after the session is gone.
    EXPECT_TRUE(Text(tool("debug_state")).startsWith("No debug session is active.\nLast exception: division by zero"));

    // A session that ends without an event is noticed by the tick.
    beginPaused(5);
    waiting = call("debug_continue");
    // The tools ask DebugActive() on each tick, so a single tick is enough and the call does not
    // sit out its 5 seconds.
    session->active = false;
    advance(kMcpDebugTickMs);
    ASSERT_TRUE(waiting->answered);
    EXPECT_TRUE(Text(waiting->result).startsWith("The program has ended, and the debug session with it."));

    // debug_stop answers the waiting call with its own text.
    beginPaused(5);
    // Here the end comes from another tool call: debug_stop has its own answer, and the waiting
    // debug_continue must get one too or it would stay open.
    waiting = call("debug_continue");
    tool("debug_stop");
    EXPECT_EQ(Text(waiting->result), "The debug session was stopped.");
}

// debug_start on the real compiler, with the stand-in debugger behind it.
class McpDebugStartTest : public McpDebugTest {
protected:
    // The call stays open through the build, with a limit of ten minutes (600000 ms) instead of
    // the 20 s of a step. The IDE has to keep the focus away from the moment of the call, before
    // any session exists.
    std::shared_ptr<TestCall> start() {
        auto waiting = call("debug_start");
        EXPECT_FALSE(waiting->answered) << Text(waiting->result).toStdString();
        EXPECT_EQ(waiting->limit, 600000);
        EXPECT_FALSE(McpIdeMayTakeFocus());
        return waiting;
    }
    // The build finishes and the session is started on the event loop.
    void built() {
        // Waits in real time for the session to be started, or for the controller to go idle when
        // the build fails. The test's clock does not move meanwhile, so an advance() afterwards
        // counts from the end of the build.
        ASSERT_TRUE(WaitUntil([&] { return session->starts > 0 || !controller->IsBusy(); }, 30000));
    }
};

TEST_F(McpDebugStartTest, NoStopAnswersSixSecondsAfterTheBuild) {
    auto waiting = start();
    built();
    ASSERT_TRUE(session->active);
    // 6000 ms are 30 ticks without an answer; the next one brings it, on the same rule as for
    // debug_continue.
    advance(6000);
    EXPECT_FALSE(waiting->answered);
    advance(kMcpDebugTickMs);
    ASSERT_TRUE(waiting->answered);
    const QString text = Text(waiting->result);
    EXPECT_FALSE(IsError(waiting->result));
    EXPECT_TRUE(text.startsWith("Build succeeded, with 0 warning(s).\n")) << text.toStdString();
    EXPECT_TRUE(text.contains("\nThe program is running under the debugger and has not stopped in 4 seconds."))
        << text.toStdString();
    // The answer ends the call but not the session: focus stays withheld, and build and a second
    // debug_start are refused until debug_stop.
    EXPECT_TRUE(McpDebugSessionActive());
    EXPECT_FALSE(McpIdeMayTakeFocus());
    EXPECT_EQ(Text(tool("build")), "A debug session is active in KIVO IDE. Call debug_stop first.");
    EXPECT_EQ(Text(tool("debug_start")),
              "A debug session is already active. Call debug_state to see where it is, or debug_stop to end it.");
    tool("debug_stop");
    EXPECT_TRUE(McpIdeMayTakeFocus());
}

TEST_F(McpDebugStartTest, AFirstStopCarriesTheBuildReport) {
    auto waiting = start();
    built();
    // The stop answers at once, without a tick, and the report of the build is put in front of it.
    stopAt(5);
    ASSERT_TRUE(waiting->answered);
    EXPECT_TRUE(Text(waiting->result).startsWith("Build succeeded, with 0 warning(s).\n\nPaused at Code/main.kvo, line "
                                                 "5:\n"))
        << Text(waiting->result).toStdString();
    McpOnDebugEvent(EVENT_SESSION_END, "{}");
    session->active = false;
    // On the end of a session the tools call CloseEndedSession, and exactly once.
    EXPECT_EQ(session->closed, 1);
    EXPECT_TRUE(McpIdeMayTakeFocus());
}

TEST_F(McpDebugStartTest, ADebuggerThatDoesNotStartFailsAfterTwelveSeconds) {
    // Has to be set before start(), as the build leads straight to StartDebugSession. built()
    // still returns, because the failed attempt is counted.
    session->startWorks = false;
    auto waiting = start();
    built();
    // 60 ticks of 200 ms without an answer, then one more. The build report is kept in front of
    // the message, hence endsWith.
    advance(12000);
    EXPECT_FALSE(waiting->answered);
    advance(kMcpDebugTickMs);
    ASSERT_TRUE(waiting->answered);
    // Unlike a failed build, a debugger that does not come up is reported as an error.
    EXPECT_TRUE(IsError(waiting->result));
    EXPECT_TRUE(Text(waiting->result).endsWith("The build succeeded, but the debugger did not start. Ask the user to "
                                               "look at the Output window of KIVO IDE."));
    EXPECT_TRUE(McpIdeMayTakeFocus());
}

TEST_F(McpDebugStartTest, AFailedBuildIsTheAnswer) {
    // Overwrites the source on disk while the project node stays as it is, so the real compiler
    // meets a syntax error.
    write("Code/main.kvo", "var x = ;\n");
    auto waiting = start();
    // The clock is not moved: the answer comes from the end of the build, not from a deadline.
    ASSERT_TRUE(WaitUntil([&] { return waiting->answered; }, 30000));
    const QString text = Text(waiting->result);
    // Compile errors are the result the client needs to read, so the answer is not marked as an
    // error.
    EXPECT_FALSE(IsError(waiting->result));
    EXPECT_TRUE(text.startsWith("Build FAILED: 1 error(s)")) << text.toStdString();
    EXPECT_TRUE(text.endsWith("\nThe program was not started.")) << text.toStdString();
    EXPECT_EQ(session->starts, 0);
    EXPECT_TRUE(McpIdeMayTakeFocus());
}

TEST_F(McpDebugStartTest, RefusalsBeforeTheBuild) {
    manager->TargetID = "esp32-devkit";
    EXPECT_EQ(Text(tool("debug_start")),
              "The build target of this project is a board (esp32-devkit). An AI assistant only debugs on Linux: "
              "set the build target to Linux x64 with set_build_target.");
    // The target is checked before the VM, so it has to be cleared or its refusal would hide the
    // one for the path.
    manager->TargetID.clear();
    manager->PathVM = folder.path() + "/none";
    EXPECT_EQ(Text(tool("debug_start")), "KIVO IDE cannot find the Linux VM (" + folder.path() +
                                             "/none). The user has to set it in Config > Settings.");
    // A start refused before the build must not leave the focus withheld.
    EXPECT_TRUE(McpIdeMayTakeFocus());
}

}  // namespace
