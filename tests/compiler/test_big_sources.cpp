// Very large sources, run through the KivoCompiler program itself on its normal
// stack: each one compiles or fails with diagnostics, never with a crash. The
// shapes are long enough that a recursive walk along them overflows the stack.
#include "test_driver_support.h"

#include "Preprocessor.h"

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

    // Compiles source into program, the console text in text; the wait status.
    int compile(const std::string& source, const std::string& program, std::string& text) {
        const std::string console = program + ".txt";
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
        int status = -1;
        if (posix_spawn(&pid, binary_.c_str(), &actions, nullptr, argv.data(), environ) == 0 &&
            waitpid(pid, &status, 0) != pid)
            status = -1;
        posix_spawn_file_actions_destroy(&actions);
        text = kivotest::readFile(console);
        return status;
    }

    void check(const Shape& shape) {
        SCOPED_TRACE(shape.name);
        const std::string source = path(std::string(shape.name) + ".kvo");
        const std::string program = path(std::string(shape.name) + ".kxr");
        std::ofstream(source, std::ios::binary) << shape.source;
        std::string text;
        const int status = compile(source, program, text);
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

// f0 imports f1, which imports f2, and so on: a chain one file longer than
// the preprocessor takes is refused, naming the import that passes the bound;
// a chain of thousands of files compiles.
TEST_F(BigSources, DeepImportChainIsRefusedByName) {
    const std::size_t limit = Preprocessor::kMaxImportDepth;
    for (std::size_t i = 0; i <= limit; ++i) {
        const std::string next = i < limit ? "import \"f" + std::to_string(i + 1) + ".kvo\";\n" : "";
        std::ofstream(path("f" + std::to_string(i) + ".kvo"), std::ios::binary)
            << next << "var v" << i << " = " << i << ";\n";
    }
    std::ofstream(path("main.kvo"), std::ios::binary) << "import \"f0.kvo\";\nprintln(v0);\n";
    std::string text;
    int status = compile(path("main.kvo"), path("main.kxr"), text);
    const std::string tail = text.substr(text.size() > 3000 ? text.size() - 3000 : 0);
    ASSERT_TRUE(WIFEXITED(status)) << "ended by signal " << WTERMSIG(status) << "\n" << tail;
    EXPECT_EQ(WEXITSTATUS(status), 1) << tail;
    EXPECT_NE(text.find("Total errors found : 1\n"), std::string::npos) << tail;
    EXPECT_NE(text.find("f" + std::to_string(limit - 1) + ".kvo, the import of 'f" + std::to_string(limit) +
                        ".kvo' is nested too deeply (more than " + std::to_string(limit) + " files"),
              std::string::npos)
        << tail;

    // A shorter chain, still far deeper than the C stack would take, compiles.
    const std::string first = std::to_string(limit - 3000);
    std::ofstream(path("main.kvo"), std::ios::binary) << "import \"f" << first << ".kvo\";\nprintln(v" << first << ");\n";
    status = compile(path("main.kvo"), path("main.kxr"), text);
    ASSERT_TRUE(WIFEXITED(status)) << "ended by signal " << WTERMSIG(status);
    EXPECT_EQ(WEXITSTATUS(status), 0) << text.substr(text.size() > 3000 ? text.size() - 3000 : 0);
}

TEST_P(BigSource, CompilesOrIsReported) { check(shapes().at(GetParam())); }

INSTANTIATE_TEST_SUITE_P(Shapes, BigSource, ::testing::Range<std::size_t>(0, shapes().size()),
                         [](const ::testing::TestParamInfo<std::size_t>& info) {
                             return std::string(shapes().at(info.param).name);
                         });
