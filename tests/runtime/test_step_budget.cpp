// The step budget: a host's bound on backward jumps and calls, which ends a
// program that would run for ever.
#include "chunk_builder.h"
#include "run_program.h"

#include "runtime/loader.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

namespace {

class StepBudgetTest : public InterpTest {
protected:
    void TearDown() override {
        run_step_budget = 0;
        InterpTest::TearDown();
    }
};

// main calls f three times and returns: three steps.
void three_calls(Fn& main_fn, Fn& f) {
    f.ret_nil();
    main_fn.closure(f).def("f");
    for (int i = 0; i < 3; ++i) main_fn.get("f").call(0).op(O::POP);
    main_fn.ret_nil();
}

TEST_F(StepBudgetTest, CallsAreCountedAgainstTheBudget) {
    for (const auto& [budget, result] : {std::pair{0u, 0}, {3u, 0}, {2u, 2}}) {
        SCOPED_TRACE(budget);
        run_step_budget = budget;
        Fn main_fn, f("f");
        three_calls(main_fn, f);
        EXPECT_EQ(run_script(main_fn), result);
        EXPECT_EQ(err_text.find("Step budget exhausted.") != std::string::npos, result == 2) << err_text;
        free_vm();
        init_vm();
    }
}

TEST_F(StepBudgetTest, EndlessLoopStopsEvenInsideATry) {
    run_step_budget = 1000;
    Fn s;
    s.try_catch([](Fn& f) { f.loop_to(f.here()); });
    s.ret_nil();
    EXPECT_EQ(run_script(s), 2);
    EXPECT_NE(err_text.find("Type       : Step budget exhausted.\n"), std::string::npos) << err_text;
    EXPECT_EQ(global("err"), EMPTY_VAL);  // not an exception a program can catch
}

// A program as KivoCompiler writes it and the loader quickens it: its calls
// of globals run in one step each, and still count one step each.
TEST_F(StepBudgetTest, CallsOfGlobalsMadeInOneStepCountOneStepEach) {
    const char* tmp = std::getenv("TMPDIR");
    std::string folder = std::string(tmp && *tmp ? tmp : "/tmp") + "/kivo-budget-XXXXXX";
    ASSERT_NE(mkdtemp(folder.data()), nullptr);
    // go(), down(3), then down(2), down(1) and down(0) from down's own line.
    std::ofstream(folder + "/main.kvo") << "func down(n)\n"
                                           "  if (n < 1) then return 0; end\n"
                                           "  return down(n - 1);\n"
                                           "end\n"
                                           "func go()\n"
                                           "  return down(3);\n"
                                           "end\n"
                                           "go();\n";
    const ProgramRun compiled = run_program(folder, {KIVO_COMPILER_BINARY, "-i", "main.kvo", "-o", "main.kxr"});
    ASSERT_EQ(compiled.exit_code, 0) << compiled.output;
    for (const auto& [budget, result] : {std::pair{5u, 0}, {4u, 2}}) {
        SCOPED_TRACE(budget);
        ::testing::internal::CaptureStdout();
        ObjFunction* script = load_program((folder + "/main.kxr").c_str());
        ::testing::internal::GetCapturedStdout();
        ASSERT_NE(script, nullptr);
        run_step_budget = budget;
        ::testing::internal::CaptureStderr();
        EXPECT_EQ(interpret(script), result);
        const std::string errors = ::testing::internal::GetCapturedStderr();
        EXPECT_EQ(errors.find("Step budget exhausted.") != std::string::npos, result == 2) << errors;
        free_vm();
        init_vm();
    }
    std::filesystem::remove_all(folder);
}

}  // namespace
