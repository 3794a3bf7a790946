// Start-up of the KivoVM program itself: its arguments, its console output and
// where it keeps boot.cfg.
#include "run_program.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <sys/stat.h>
#include <vector>

namespace {

using VmRun = ProgramRun;

// Runs KivoVM in folder with args.
VmRun run_vm(const std::string& folder, const std::vector<std::string>& args) {
    // The binary's path goes first and args follow as given, so run_vm(folder_, {}) starts KivoVM
    // with no arguments at all.
    std::vector<std::string> command = {KIVO_VM_BINARY};
    command.insert(command.end(), args.begin(), args.end());
    return run_program(folder, command);
}

// Each marker appears, after the one before it.
void expect_in_order(const std::string& text, const std::vector<std::string>& markers) {
    // The search resumes after the end of each match, so two markers can't share text: a marker
    // listed twice has to occur twice. A failed ASSERT leaves only this helper, and the calling
    // test carries on with its own checks.
    size_t at = 0;
    for (const std::string& m : markers) {
        const size_t found = text.find(m, at);
        ASSERT_NE(found, std::string::npos) << "missing or out of order: " << m << "\n--- output:\n" << text;
        at = found + m.size();
    }
}

// Each test gets a new, empty folder, so no boot.cfg or program exists there until the test or
// KivoVM writes one.
class StartupTest : public ::testing::Test {
protected:
    void SetUp() override {
        const char* tmp = getenv("TMPDIR");
        // An empty TMPDIR counts as unset. mkdtemp overwrites the six X's in place, so pattern
        // holds the real folder name only after the call succeeds.
        std::string pattern = std::string(tmp && *tmp ? tmp : "/tmp") + "/kivo-start-XXXXXX";
        ASSERT_NE(mkdtemp(pattern.data()), nullptr);
        folder_ = pattern;
    }
    void TearDown() override {
        // With an error code passed in, a failed removal doesn't throw and so doesn't fail the
        // test.
        std::error_code ec;
        std::filesystem::remove_all(folder_, ec);
    }
    bool exists(const std::string& name) const { return std::filesystem::exists(folder_ + "/" + name); }

    std::string folder_;
};

const char* const kUsage = "Use: KivoVM [--debug][--debug-pipe=PIPE_NAME] <program_name>\n";

TEST_F(StartupTest, NoProgramPrintsTheUsage) {
    // The first element is spelled out in full because the type of the whole list is deduced from
    // it; the bare braces after it could not supply one.
    for (const std::vector<std::string>& args : {std::vector<std::string>{}, {"--debug"}, {"--debug", "--debug"}}) {
        const VmRun run = run_vm(folder_, args);
        EXPECT_EQ(run.exit_code, 1);
        // The output is compared whole: without a program name there is no banner, no
        // configuration message and no closing line.
        EXPECT_EQ(run.output, std::string("VM: Processing parameters\n") + kUsage);
    }
    EXPECT_FALSE(exists("boot.cfg"));
}

TEST_F(StartupTest, LastNonDebugArgumentIsTheProgram) {
    // Only the exact spelling --debug is set aside, wherever it stands. Of the rest the last wins,
    // so --debug-pipe=X is passed over before game.kxr but becomes the program name after it, and
    // --DEBUG is a name too.
    struct {
        std::vector<std::string> args;
        const char* program;
        bool debug;
    } const cases[] = {
        {{"a.kxr", "b.kxr"}, "b.kxr", false},
        {{"game.kxr", "--debug"}, "game.kxr", true},
        {{"--debug", "game.kxr"}, "game.kxr", true},
        {{"--debug-pipe=X", "game.kxr"}, "game.kxr", false},
        {{"game.kxr", "--debug-pipe=X"}, "--debug-pipe=X", false},
        {{"game.kxr", "--DEBUG"}, "--DEBUG", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.program);
        const VmRun run = run_vm(folder_, c.args);
        EXPECT_NE(run.output.find(std::string("VM: Launching VM with program ") + c.program + "\n"),
                  std::string::npos)
            << run.output;
        // Both lines must be adjacent. The text stops before the pipe's name, which is left
        // unchecked; a pipe option without --debug must not produce them.
        const bool debug_lines = run.output.find("VM: Starting KIVO VM in debug mode...\n"
                                                 "VM: Connecting as CLIENT to pipe: ") != std::string::npos;
        EXPECT_EQ(debug_lines, c.debug) << run.output;
        // The program never loads here; the run still ends cleanly.
        EXPECT_NE(run.exit_code, 0);
        EXPECT_NE(run.output.find("\n|    KIVO VM execution ended.    |\n"), std::string::npos);
    }
}

// Output goes to a pipe here, so only flushing keeps stdout ahead of stderr.
TEST_F(StartupTest, OutputArrivesInOrderWithoutATerminal) {
    const VmRun run = run_vm(folder_, {"main.kxr"});
    // The banner prints this line of 67 underscores three times, and the first two markers below
    // consume them separately.
    const std::string rule(67, '_');
    expect_in_order(run.output, {
                                    "VM: Processing parameters\n",
                                    rule + "\n",
                                    rule + "\n Version 0.9.9.20261120 01 by the Kivo developers\n" + rule + "\n\n",
                                    "Read config fail, apply default settings.\n",
                                    "Configuration saved successfully\n",
                                    "\n--- Contents of boot.cfg ---\n{\n",
                                    "VM: Init OK\n",
                                    "VM: Launching VM with program main.kxr\n",
                                    "[VM Startup Error] Error loading file 'main.kxr'.\n",
                                    "\n|    KIVO VM execution ended.    |\n",
                                });
    // The ordered search would accept text after the last marker; this makes the closing line the
    // very end.
    EXPECT_TRUE(run.output.ends_with("\n|    KIVO VM execution ended.    |\n")) << run.output;
    EXPECT_EQ(run.output.find("\x1b]"), std::string::npos) << "title escape without a terminal";
    EXPECT_EQ(run.output.find("SetConsoleTitle"), std::string::npos);
    // The search is case-sensitive, so a lower-case mqtt key in the printed boot.cfg would not
    // match; it is the connection message that must be absent.
    EXPECT_EQ(run.output.find("MQTT"), std::string::npos);
}

// A bare program name means the current folder: boot.cfg is written there on
// the first run and read back, unchanged, on the next.
TEST_F(StartupTest, BareNameUsesTheCurrentFolder) {
    VmRun run = run_vm(folder_, {"main.kxr"});
    ASSERT_TRUE(exists("boot.cfg")) << run.output;
    struct stat st;
    ASSERT_EQ(stat((folder_ + "/boot.cfg").c_str(), &st), 0);
    // The mask drops the file type bits, leaving the permissions: read and write for the owner,
    // nothing for others.
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    const auto first_write = std::filesystem::last_write_time(folder_ + "/boot.cfg");

    run = run_vm(folder_, {"main.kxr"});
    EXPECT_NE(run.output.find("Config Ok\n"), std::string::npos) << run.output;
    // Together with the unchanged write time below, this shows that the second run only read the
    // file.
    EXPECT_EQ(run.output.find("Configuration saved"), std::string::npos) << run.output;
    EXPECT_EQ(std::filesystem::last_write_time(folder_ + "/boot.cfg"), first_write);
}

// With a folder in the path, boot.cfg belongs to that folder, not to the
// current one.
TEST_F(StartupTest, ProgramFolderHoldsBootCfg) {
    std::filesystem::create_directories(folder_ + "/Build/Flash");
    {
        // The inner block closes the stream, so the text is on disk before KivoVM starts.
        std::ofstream out(folder_ + "/Build/Flash/boot.cfg", std::ios::binary);
        out << R"({"mqtt": {"enable": true}, "window": {"scale": 9}})";
    }
    const VmRun run = run_vm(folder_, {"Build/Flash/main.kxr"});
    // The file enables mqtt but names no host or port, which shows as ":0". A run on default
    // settings prints no MQTT line, so this one proves that the prepared file was read.
    expect_in_order(run.output, {"Config Ok\n", "MQTT: not connected to :0 yet, still trying.\n",
                                 "VM: Init OK\n", "VM: Launching VM with program Build/Flash/main.kxr\n"});
    EXPECT_FALSE(exists("boot.cfg"));
}

}  // namespace
