// Very large sources, run through the KivoCompiler program itself on its normal
// stack: each one compiles or fails with diagnostics, never with a crash. The
// shapes are long enough that a recursive walk along them overflows the stack.
#include "test_driver_support.h"

#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <spawn.h>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

extern char** environ;

namespace {

constexpr std::size_t kSize = 200'000;

std::string times(const std::string& unit, std::size_t n) {
    std::string out;
    out.reserve(unit.size() * n);
    for (std::size_t i = 0; i < n; ++i) out += unit;
    return out;
}
std::string filled(const std::string& unit) { return times(unit, kSize / unit.size()); }

struct Shape {
    const char* name;
    std::string source;
    int exitCode;
    const char* printed;  // expected in the console text; null: the program file must exist
};

class BigSources : public kivotest::Scratch {
protected:
    void SetUp() override {
        Scratch::SetUp();
        binary_ = std::filesystem::read_symlink("/proc/self/exe").parent_path().parent_path().string() +
                  "/compiler/KivoCompiler";
        if (!kivotest::exists(binary_)) GTEST_SKIP() << "KivoCompiler is not built";
    }

    void check(const Shape& shape) {
        SCOPED_TRACE(shape.name);
        const std::string source = path(std::string(shape.name) + ".kvo");
        const std::string program = path(std::string(shape.name) + ".kxr");
        const std::string console = path(std::string(shape.name) + ".txt");
        std::ofstream(source, std::ios::binary) << shape.source;

        // The listing of a big program is big: it goes to a file.
        std::vector<std::string> args = {binary_, "-i", source, "-o", program};
        std::vector<char*> argv;
        for (std::string& a : args) argv.push_back(a.data());
        argv.push_back(nullptr);
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
        posix_spawn_file_actions_addopen(&actions, 1, console.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        posix_spawn_file_actions_adddup2(&actions, 1, 2);
        pid_t pid = 0;
        ASSERT_EQ(posix_spawn(&pid, binary_.c_str(), &actions, nullptr, argv.data(), environ), 0);
        posix_spawn_file_actions_destroy(&actions);
        int status = 0;
        ASSERT_EQ(waitpid(pid, &status, 0), pid);

        const std::string text = kivotest::readFile(console);
        const std::string tail = text.substr(text.size() > 3000 ? text.size() - 3000 : 0);
        ASSERT_TRUE(WIFEXITED(status)) << "ended by signal " << WTERMSIG(status) << "\n" << tail;
        EXPECT_EQ(WEXITSTATUS(status), shape.exitCode) << tail;
        if (shape.printed)
            EXPECT_NE(text.find(shape.printed), std::string::npos) << tail;
        else
            EXPECT_TRUE(kivotest::exists(program));
    }

    std::string binary_;
};

const char* const kTooDeep = "the code is nested too deeply (more than 256 levels";
const char* const kTooDeepToCompile = "The expression is nested too deeply to compile.";

std::string elsifChain() {
    std::string s = "var x = 5;\nif (x == 0) then\n  x = 0;\n";
    for (std::size_t i = 1; s.size() < kSize; ++i)
        s += "elsif (x == " + std::to_string(i) + ") then\n  x = " + std::to_string(i) + ";\n";
    return s + "end\n";
}

// Each shape is a test of its own: under the sanitizers one takes seconds.
const std::vector<Shape>& shapes() {
    static const std::vector<Shape> all = {
        // These compile.
        {"plus", "var x = 1" + filled("+1") + ";\nprintln(x);\n", 0, nullptr},
        {"and", "var t = true;\nvar x = t" + filled(" and t") + ";\n", 0, nullptr},
        {"concat", "var s = \"a\"" + filled(" + \"b\"") + ";\n", 0, nullptr},
        {"index", "var a = [0];\nvar x = a" + filled("[0]") + ";\n", 0, nullptr},
        {"flat", "var a = 0;\n" + filled("a = a + 1;\n"), 0, nullptr},
        {"string", "var s = \"" + filled("a") + "\";\n", 0, nullptr},
        {"identifier", filled("a") + " = 1;\n", 0, nullptr},
        // These are refused with diagnostics.
        {"parens", "var x = " + times("(", kSize / 2) + "1" + times(")", kSize / 2) + ";\n", 1, kTooDeep},
        {"blocks", times("if (true) then\n", kSize / 15) + times("end\n", kSize / 15), 1, kTooDeep},
        {"unary", "var x = " + filled("-") + "1;\n", 1, kTooDeep},
        {"lists", "var l = " + times("[", kSize / 2) + times("]", kSize / 2) + ";\n", 1, kTooDeep},
        {"list", "var l = [0" + filled(",1") + "];\n", 1, "Can't have more than 65535 elements in a list."},
        {"elsif", elsifChain(), 1, "Too much code to jump over."},
        {"calls", "func f() return f; end\nvar x = f" + filled("()") + ";\n", 1, kTooDeepToCompile},
        {"properties", "var a = 0;\nvar x = a" + filled(".b") + ";\n", 1, kTooDeepToCompile},
    };
    return all;
}

class BigSource : public BigSources, public ::testing::WithParamInterface<std::size_t> {};

}  // namespace

TEST_P(BigSource, CompilesOrIsReported) { check(shapes().at(GetParam())); }

INSTANTIATE_TEST_SUITE_P(Shapes, BigSource, ::testing::Range<std::size_t>(0, shapes().size()),
                         [](const ::testing::TestParamInfo<std::size_t>& info) {
                             return std::string(shapes().at(info.param).name);
                         });
