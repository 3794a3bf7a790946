// The debugger tools through the run controller and the IDE's debug session
// on the real KivoCompiler and KivoVM.
#include "../ai/McpTestSupport.h"
#include "ai/uMcpBuildTools.h"
#include "ai/uMcpDebug.h"
#include "debugger/uDebugManager.h"
#include "shell/uIdeSubsystem.h"

namespace {

// Each literal is one line of the program, and the breakpoints and expected stops below use the
// numbers noted beside them, so a line added here shifts them all. The loop's bound lies far
// beyond the few passes the test makes, so the program cannot run out while it is being stepped.
const QByteArray kGame =
    "func bump(n)\n"                // 1
    "  var r = n + 1;\n"            // 2
    "  return r;\n"                 // 3
    "end\n"                         // 4
    "var count = 0;\n"              // 5
    "var items = [10, 20, 30];\n"   // 6
    "while (count < 1000000)\n"     // 7
    "  count = bump(count);\n"      // 8
    "  items[0] = count;\n"         // 9
    "end\n";                        // 10

// The main window's forwarding of the debugger's events to the AI link.
class DebugLinkServices : public LinkServices {
public:
    // The leading :: selects the free function. Without it the name would resolve to this member,
    // which would call itself without end.
    void McpOnDebugEvent(std::int32_t kind, const QByteArray& payload) override { ::McpOnDebugEvent(kind, payload); }
    bool McpIdeMayTakeFocus() override {
        // Each answer is kept as well as passed on, so a test can look afterwards at what was said
        // while the session was running.
        asked.push_back(::McpIdeMayTakeFocus());
        return asked.back();
    }
    std::vector<bool> asked;
};

class McpDebugVmTest : public ProjectFixture {
protected:
    void SetUp() override {
        ProjectFixture::SetUp();
        manager->PathCompiler = KIVO_COMPILER_BINARY;
        manager->PathVM = KIVO_VM_BINARY;
        mainNode = manager->AddCodeFile(write("Code/main.kvo", kGame), root("Code")->ID);
        // The project stores the main file with a backslash, while the tools are given and print a
        // forward slash; both spellings have to lead to the same file.
        manager->MainFileName = "Code\\main.kvo";
        manager->MainFileID = mainNode->ID;
        session = std::make_shared<TDebugManager>();
        // The test keeps the same object that the tools reach through the service, so it can add a
        // breakpoint behind their back and see them list it.
        ProvideService<IDebugSessionService>(session);
        controller = std::make_unique<TRunController>(host, &services);
        // A program that does not end on its own delays a stop by only 200 ms.
        controller->StopGraceMs = 200;
        McpSetRunController(controller.get());
    }
    void TearDown() override {
        controller->Stop();
        // Stop only sets the ending in motion. The controller and the session both have to come to
        // rest before the objects they use are taken away, which gets up to 5 seconds.
        WaitUntil([&] { return !controller->IsBusy() && !session->DebugActive(); }, 5000);
        McpDebugShutdown();
        McpBuildToolsShutdown();
        // The tools were given a plain pointer, so it is withdrawn before the controller is
        // destroyed.
        McpSetRunController(nullptr);
        controller.reset();
        ProvideService<IDebugSessionService>(nullptr);
        session.reset();
        ProjectFixture::TearDown();
    }

    IRunHost host;
    DebugLinkServices services;
    std::shared_ptr<TDebugManager> session;
    std::unique_ptr<TRunController> controller;
    TProjectNode* mainNode = nullptr;
};

TEST_F(McpDebugVmTest, BreakpointContinueAndStepsOnTheRealVm) {
    McpJson r = RunTool("set_breakpoint", {{"file", "Code/main.kvo"}, {"line", 8}});
    EXPECT_TRUE(Text(r).startsWith("Breakpoint set at Code/main.kvo, line 8:  count = bump(count);")) << Text(r).toStdString();

    r = RunTool("debug_start");
    QString text = Text(r);
    ASSERT_FALSE(IsError(r)) << text.toStdString();
    EXPECT_TRUE(text.startsWith("Build succeeded, with 0 warning(s).\n\nPaused at Code/main.kvo, line 8:\n"))
        << text.toStdString();
    EXPECT_TRUE(text.contains("->    8    count = bump(count);\n")) << text.toStdString();
    // back() on an empty vector is undefined, so the test ends here if nobody asked about the
    // focus.
    ASSERT_FALSE(services.asked.empty());
    EXPECT_FALSE(services.asked.back()) << "the AI's session keeps the IDE behind the game";

    struct Step {
        const char* kind;
        int line;
    } steps[] = {{"over", 9}, {"over", 7}, {"over", 8}, {"into", 2}, {"out", 8}};
    for (const Step& s : steps) {
        SCOPED_TRACE(s.kind);
        r = RunTool("debug_step", {{"kind", s.kind}});
        EXPECT_FALSE(IsError(r)) << Text(r).toStdString();
        EXPECT_TRUE(Text(r).startsWith(QString("Paused at Code/main.kvo, line %1:\n").arg(s.line)))
            << Text(r).toStdString();
    }
    // Out of bump, the rest of line 8 is left, and the AI's breakpoint is on it.
    EXPECT_TRUE(Text(r).endsWith("\n(There is a breakpoint on this line: the program stopped at it, so it may not have "
                                 "left the function yet. Step out again, or clear that breakpoint first.)"));

    r = RunTool("debug_continue");
    EXPECT_TRUE(Text(r).startsWith("Paused at Code/main.kvo, line 8:\n")) << Text(r).toStdString();
    // A name that cannot be read fails only its own line, so the call as a whole is no error.
    r = RunTool("get_variable", {{"expression", "count, items, items[0], nope"}});
    EXPECT_FALSE(IsError(r));
    // What KivoVM reports, a line each, in the order asked.
    EXPECT_EQ(Text(r), "count = 2    (type: integer, scope: global)\n"
                       "items = [2,20,30]    (type: list, scope: global, 3 items)\n"
                       "items[0] = 2    (type: integer, scope: global)\n"
                       "nope: KIVO cannot read it: base variable 'nope' not found");
    session->AddBreakpoint(mainNode->FullPath, 9);  // the user's
    EXPECT_EQ(Text(RunTool("debug_state")).section("\n\nBreakpoints:\n", 1),
              "  Code/main.kvo, line 8  (set by an AI assistant)\n  Code/main.kvo, line 9  (set by the user)\n");

    EXPECT_EQ(Text(RunTool("debug_stop")),
              "The debug session has been stopped. The breakpoints an AI assistant had set have been removed.");
    EXPECT_FALSE(session->DebugActive());
    EXPECT_EQ(Text(RunTool("debug_state")),
              "No debug session is active.\n\nBreakpoints:\n  Code/main.kvo, line 9  (set by the user)\n");
    EXPECT_TRUE(McpIdeMayTakeFocus());
}

TEST_F(McpDebugVmTest, AProgramThatEndsEndsTheWait) {
    // The file is replaced after the set up but before the build, so this text is what gets
    // compiled. With no breakpoint the program never pauses, and its end has to answer the waiting
    // debug_start.
    write("Code/main.kvo", "var a = 1;\nprintln(\"bye\");\n");
    const McpJson r = RunTool("debug_start");
    const QString text = Text(r);
    EXPECT_FALSE(IsError(r)) << text.toStdString();
    EXPECT_TRUE(text.startsWith("Build succeeded")) << text.toStdString();
    EXPECT_TRUE(text.endsWith("\nThe program has ended, and the debug session with it.")) << text.toStdString();
    // The tool's answer does not have to mean that the controller is idle already, so that is
    // waited for separately.
    EXPECT_TRUE(WaitUntil([&] { return !controller->IsBusy(); }, 5000));
    EXPECT_TRUE(McpIdeMayTakeFocus());
}

}  // namespace
