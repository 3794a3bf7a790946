// A program that allocates without end is stopped by the VM's heap limit with
// the out-of-memory report, never by the kernel.
#include <gtest/gtest.h>

#include <cstdlib>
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

namespace fs = std::filesystem;

struct Outcome {
    int exit_code = -1;
    int signal = 0;
    std::string output;  // standard output and standard error together
};

// Runs a program in folder with extra environment entries ("NAME=value").
Outcome spawn_and_wait(const std::string& folder, std::vector<std::string> args, const std::vector<std::string>& env_extra) {
    Outcome result;
    int fds[2];
    if (pipe(fds) != 0) return result;
    std::vector<std::string> env_copy(env_extra);
    for (char** e = environ; *e; ++e) {
        std::string entry = *e;
        bool replaced = false;
        for (const std::string& extra : env_extra)
            if (entry.compare(0, extra.find('=') + 1, extra, 0, extra.find('=') + 1) == 0) replaced = true;
        if (!replaced) env_copy.push_back(entry);
    }
    std::vector<char*> envp;
    for (std::string& e : env_copy) envp.push_back(e.data());
    envp.push_back(nullptr);
    std::vector<char*> argv;
    for (std::string& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_adddup2(&actions, fds[1], 1);
    posix_spawn_file_actions_adddup2(&actions, fds[1], 2);
    posix_spawn_file_actions_addclose(&actions, fds[0]);
    posix_spawn_file_actions_addclose(&actions, fds[1]);
    posix_spawn_file_actions_addchdir_np(&actions, folder.c_str());
    pid_t pid = 0;
    const int rc = posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    close(fds[1]);
    if (rc == 0) {
        char buf[4096];
        ssize_t n;
        while ((n = read(fds[0], buf, sizeof buf)) > 0) result.output.append(buf, static_cast<size_t>(n));
        int status = 0;
        if (waitpid(pid, &status, 0) == pid) {
            if (WIFEXITED(status)) result.exit_code = WEXITSTATUS(status);
            if (WIFSIGNALED(status)) result.signal = WTERMSIG(status);
        }
    }
    close(fds[0]);
    return result;
}

class OutOfMemory : public ::testing::Test {
protected:
    void SetUp() override {
        // The compiler is built beside the VM: <build>/vm/host/KivoVM, <build>/compiler/KivoCompiler.
        compiler_ = (fs::path(KIVO_VM_BINARY).parent_path().parent_path().parent_path() / "compiler/KivoCompiler")
                        .string();
        if (!fs::exists(compiler_)) GTEST_SKIP() << "KivoCompiler is not built";
        const char* tmp = getenv("TMPDIR");
        std::string pattern = std::string(tmp && *tmp ? tmp : "/tmp") + "/kivo-oom-XXXXXX";
        ASSERT_NE(mkdtemp(pattern.data()), nullptr);
        folder_ = pattern;
    }
    void TearDown() override {
        if (!folder_.empty()) fs::remove_all(folder_);
    }

    // Compiles source into main.kxr in the test's folder.
    void compile(const std::string& source) {
        std::ofstream(folder_ + "/main.kvo") << source;
        Outcome compiled = spawn_and_wait(folder_, {compiler_, "-i", "main.kvo", "-o", "main.kxr"}, {});
        ASSERT_EQ(compiled.exit_code, 0) << compiled.output;
    }
    Outcome run_vm(const std::vector<std::string>& env) { return spawn_and_wait(folder_, {KIVO_VM_BINARY, "main.kxr"}, env); }

    std::string compiler_;
    std::string folder_;
};

const char* const kEndlessList = "var l = [];\nwhile (true)\n  l.append(\"x\" + l.size().toString());\nend\n";

}  // namespace

TEST_F(OutOfMemory, EndlessListEndsWithTheReport) {
    compile(kEndlessList);
    // A collection at every allocation of a 64 MB heap would take hours; this
    // is about the heap's size, not the collector's correctness.
    Outcome r = run_vm({"KIVO_HEAP_LIMIT=64M", "KIVO_GC_STRESS=0"});
    EXPECT_EQ(r.signal, 0) << r.output.substr(r.output.size() > 2000 ? r.output.size() - 2000 : 0);
    EXPECT_EQ(r.exit_code, 1);
    EXPECT_NE(r.output.find("Reattempting realloc: "), std::string::npos);
    EXPECT_NE(r.output.find("ReallocAlloc failed : NULL("), std::string::npos) << r.output.substr(0, 2000);
}

// Bytes buffers, arrays and string concatenation all count against the limit.
TEST_F(OutOfMemory, OneHugeObjectEndsWithTheReport) {
    const char* const sources[] = {
        "use Bytes\nvar b = Bytes.new(200000000);\nprintln(\"made\");\n",
        "var a[5000][5000];\nprintln(\"made\");\n",
        "var s = \"0123456789abcdef\";\nwhile (true)\n  s = s + s;\nend\n",
    };
    for (const char* source : sources) {
        compile(source);
        Outcome r = run_vm({"KIVO_HEAP_LIMIT=32M"});
        EXPECT_EQ(r.signal, 0) << source;
        EXPECT_EQ(r.exit_code, 1) << source << r.output;
        EXPECT_NE(r.output.find("ReallocAlloc failed : NULL("), std::string::npos) << source << r.output;
        EXPECT_EQ(r.output.find("made"), std::string::npos) << source;
    }
}

TEST_F(OutOfMemory, MalformedLimitIsReportedAndIgnored) {
    compile("var l = [];\nfor (var i = 0; i < 1000; i++)\n  l.append(\"x\" + i.toString());\nend\nprintln(l.size());\n");
    Outcome r = run_vm({"KIVO_HEAP_LIMIT=lots"});
    EXPECT_EQ(r.exit_code, 0) << r.output;
    EXPECT_NE(r.output.find("KIVO_HEAP_LIMIT ignored: \"lots\""), std::string::npos) << r.output;
    EXPECT_NE(r.output.find("1000\n"), std::string::npos) << r.output;
}
