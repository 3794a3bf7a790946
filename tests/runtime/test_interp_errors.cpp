// Exceptions, try handlers, fatal conditions and the reports they print.
#include "chunk_builder.h"

#include "core/native.h"
#include "runtime/launch.h"

#include <string>

namespace {

using ErrorsTest = InterpTest;

const std::string kRule = "====================================================================\n";
const std::string kTrace = "\n----------------------  EXECUTION TRACE  ----------------------\n";
// Built from kRule at static initialisation, which follows the order of definition within a file,
// so kRule has to stay defined above it.
const std::string kFooter =
    "------------------------------=====----------------------------\n"
    "\n[ KIVO VM terminated execution due to a critical error ]\n" +
    kRule;

// Stops after the Type line because the reports differ from there on: an uncaught error goes on
// with Exception and Message lines, a fatal condition goes straight to its Location.
std::string report_head(const std::string& type) {
    return "\n" + kRule + "  UNHANDLED EXCEPTION\n" + kRule + "Type       : " + type + "\n";
}

// main (line 5) -> f1 (line 10) -> f2 (line 20) -> f3 (line 30), which reads an
// undefined global.
void three_calls_deep(Fn& main_fn, Fn& f1, Fn& f2, Fn& f3) {
    // Each function finds its callee by global name when it runs, so the three can be built in any
    // order as long as main_fn defines them all before the first call. The caller appends that
    // call itself, which lets each test choose what surrounds it.
    f3.line(30).get("nope").op(O::RETURN);
    f2.line(20).get("f3").call(0).op(O::RETURN);
    f1.line(10).get("f2").call(0).op(O::RETURN);
    main_fn.closure(f1).def("f1").closure(f2).def("f2").closure(f3).def("f3");
}

// Error code 42 has no name of its own; a handler sees such an error under the name
// "InvalidErrorCode".
Value code42_native(int, Value*) { return vm_runtime_error(42, "odd code"); }

}  // namespace

TEST_F(ErrorsTest, UncaughtErrorPrintsTheTraceInnermostFirst) {
    Fn s, f1("f1"), f2("f2"), f3("f3");
    three_calls_deep(s, f1, f2, f3);
    s.line(5).get("f1").call(0).op(O::POP).ret_nil();
    EXPECT_EQ(run_script(s), 2);
    EXPECT_EQ(err_text, report_head("Unhandled exception.") +
                            "Exception  : ERR_NAME_NOT_FOUND\n"
                            "Message    : Undefined variable 'nope'.\n"
                            "Location   : line 30 in f3()\n" +
                            kTrace +
                            "   1. line 30 in f3()\n"
                            "   2. line 20 in f2()\n"
                            "   3. line 10 in f1()\n"
                            "   4. line 5 in <main>()\n" +
                            kFooter);
    // An uncaught error must also unwind the machine: no call frame and no stack value may be left
    // for a later run.
    EXPECT_EQ(vm.frame_count, 0);
    EXPECT_EQ(stack_height(), 0);
}

TEST_F(ErrorsTest, CaughtErrorCarriesNameMessageTraceback) {
    Fn s, f1("f1"), f2("f2"), f3("f3");
    three_calls_deep(s, f1, f2, f3);
    s.i(111);   // below the handler's height: must survive the unwinding
    // The handler records the stack height here, with just 111 pushed. The error drops 222 and 333
    // along with the three call frames and leaves the exception on top of 111.
    int handler = s.jump(O::SETUP_CATCH);
    s.line(5).i(222).i(333).get("f1").call(0).op(O::POP);
    s.op(O::POP_CATCH);
    s.land(handler);
    // Each DUPTOP keeps the exception for the next property read. The read of "message" uses up
    // the last copy, which uncovers 111 for the def of "below".
    s.op(O::DUPTOP).named(O::GET_PROPERTY, "traceback").def("trace");
    s.op(O::DUPTOP).named(O::GET_PROPERTY, "name").def("name");
    s.named(O::GET_PROPERTY, "message").def("message");
    s.def("below");
    s.try_catch([](Fn& f) { f.get("fail42").call(0).op(O::POP); });
    s.ret_nil();
    // The script looks up fail42 by name at run time, so the native may be defined after the code
    // is built but must be there before run_script.
    define_native(&vm.globals, "fail42", code42_native);
    ASSERT_EQ(run_script(s), 0) << err_text;
    EXPECT_EQ(global_text("name"), "ERR_NAME_NOT_FOUND");
    EXPECT_EQ(global_text("message"), "Undefined variable 'nope'.");
    EXPECT_EQ(global("below"), make_int(111));
    ObjList* trace = as<ObjList>(global("trace"));
    // A failed count has to stop the test here, because items[3] is read below. The innermost call
    // comes first, as in the printed trace.
    ASSERT_EQ(trace->count, 4);
    EXPECT_STREQ(as_cstring(trace->items[0]), "line 30 in f3()");
    EXPECT_STREQ(as_cstring(trace->items[3]), "line 5 in <main>()");
    EXPECT_EQ(global_text("err_name"), "InvalidErrorCode");
}

TEST_F(ErrorsTest, SixteenNestedTriesWorkTheSeventeenthIsFatal) {
    for (int depth : {16, 17}) {
        SCOPED_TRACE(depth);
        Fn s;
        int handlers[17];
        for (int i = 0; i < depth; ++i) handlers[i] = s.jump(O::SETUP_CATCH);
        s.get("undefined_name");
        // All handlers land on the same spot, so whichever one catches, the exception is on the
        // stack when "caught" is defined.
        for (int i = depth - 1; i >= 0; --i) s.land(handlers[i]);
        s.def("caught").ret_nil();
        int result = run_script(s);
        if (depth == 16) {
            EXPECT_EQ(result, 0) << err_text;
            EXPECT_TRUE(is_obj_kind(ObjType::Exception, global("caught")));
        } else {
            EXPECT_EQ(result, 2);
            // rfind with position 0 matches at the very start or not at all, so this checks the
            // head of the report and leaves the location and trace open.
            EXPECT_EQ(err_text.rfind(report_head("Too many nested try-catch blocks."), 0), 0u) << err_text;
        }
        // At depth 16 the error uses up one handler and no POP_CATCH closes the other 15.
        // Resetting the count lets the next round start from zero, whatever the run left behind.
        vm.try_count = 0;
    }
}

TEST_F(ErrorsTest, FatalConditionsEndWithResultTwo) {
    // The body holds the one offending instruction, and type is the text expected on the Type
    // line. The raw numbers are bytes that the interpreter must reject as instructions.
    struct Case {
        const char* label;
        std::function<void(Fn&)> body;
        const char* type;
    } const cases[] = {
        {"code 25", [](Fn& f) { f.byte(25); }, "Unknown Opcode encountered."},
        {"code 26", [](Fn& f) { f.byte(26); }, "Unknown Opcode encountered."},
        {"code 27", [](Fn& f) { f.byte(27); }, "Unknown Opcode encountered."},
        {"code 79", [](Fn& f) { f.byte(79); }, "Unknown Opcode encountered."},
        {"code 122", [](Fn& f) { f.byte(122); }, "Unknown Opcode encountered."},
        {"code 255", [](Fn& f) { f.byte(255); }, "Unknown Opcode encountered."},
        {"halt", [](Fn& f) { f.op(O::HALT); }, "System Halt requested by script."},
        {"swap underflow", [](Fn& f) { f.op(O::SWAP); }, "Stack underflow on oSWAP instruction."},
        {"pop catch without try", [](Fn& f) { f.op(O::POP_CATCH); }, "No active try-catch blocks to close."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        Fn s;
        s.line(3);
        c.body(s);
        s.ret_nil();
        EXPECT_EQ(run_script(s), 2);
        EXPECT_EQ(err_text, report_head(c.type) + "Location   : line 3, function <main>\n" + kTrace +
                                "   1. line 3   | in function <main>\n" + kFooter);
    }
}

TEST_F(ErrorsTest, ExitPrintsOneLinePerFrame) {
    Fn h("h"), g("g"), s;
    // The 3 is the exit code. It appears in each printed line, while run_script still returns 0,
    // since leaving this way is not an error.
    h.line(30).i(3).op(O::EXIT);
    g.line(20).get("h").call(0).op(O::RETURN);
    s.closure(h).def("h").closure(g).def("g");
    s.line(10).get("g").call(0).op(O::POP).ret_nil();
    EXPECT_EQ(run_script(s), 0);
    EXPECT_EQ(err_text,
              "> Exit :[line 30] in h() with code 3 <\n"
              "> Exit :[line 20] in g() with code 3 <\n"
              "> Exit :[line 10] in main with code 3 <\n");
    EXPECT_EQ(vm.frame_count, 0);
}

TEST_F(ErrorsTest, HandlersOfAReturnedFrameAreGone) {
    // leaky() opens a try and returns inside it; a later error must not jump
    // into leaky's code with the caller's frame.
    Fn leaky("leaky");
    // The jump is never landed, because no code may ever run through this handler once leaky has
    // returned.
    leaky.jump(O::SETUP_CATCH);
    leaky.i(1).op(O::RETURN);
    Fn s;
    s.closure(leaky).call(0).op(O::POP);
    s.get("undefined_name").ret_nil();
    EXPECT_EQ(run_script(s), 2);
    EXPECT_NE(err_text.find("Message    : Undefined variable 'undefined_name'.\n"), std::string::npos) << err_text;
}

TEST_F(ErrorsTest, LaunchTellsLoadFailuresApart) {
    ::testing::internal::CaptureStdout();
    ::testing::internal::CaptureStderr();
    // Both calls write into the same captured text, so the checks search for the lines of the
    // first call instead of comparing the whole output.
    int missing = LaunchVM("/nonexistent/folder/program.kxr");
    int empty = LaunchVM("");
    std::string err = ::testing::internal::GetCapturedStderr();
    std::string out = ::testing::internal::GetCapturedStdout();
    EXPECT_EQ(missing, LAUNCH_LOAD_FAILED);
    EXPECT_EQ(empty, LAUNCH_LOAD_FAILED);
    EXPECT_NE(out.find("VM: Starting LaunchVM with program: /nonexistent/folder/program.kxr\nVM: Loading program...\n"),
              std::string::npos);
    EXPECT_NE(err.find("[VM Startup Error] Error loading file '/nonexistent/folder/program.kxr'.\n"),
              std::string::npos)
        << err;
}
