// A test that compiles a Kivo program with the real KivoCompiler in a private
// folder and runs it with the real KivoVM, in any of the three run modes.
#pragma once

#include "run_program.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

// The three ways the end-to-end programs run: as compiled, compiled without
// superinstructions, and loaded without quickening.
struct RunMode {
    const char* name;
    bool no_superinstructions;
    bool unquickened;
};
inline const RunMode kRunModes[] = {{"normal", false, false}, {"plain", true, false}, {"unquickened", false, true}};

class CompiledProgram : public ::testing::Test {
protected:
    void SetUp() override {
        const char* tmp = std::getenv("TMPDIR");
        std::string pattern = std::string(tmp && *tmp ? tmp : "/tmp") + "/kivo-program-XXXXXX";
        ASSERT_NE(mkdtemp(pattern.data()), nullptr);
        folder_ = pattern;
    }
    void TearDown() override {
        if (!folder_.empty()) std::filesystem::remove_all(folder_);
    }

    // Compiles source into main.kxr in the test's folder.
    void compile(const std::string& source, bool no_superinstructions = false) {
        std::ofstream(folder_ + "/main.kvo") << source;
        std::vector<std::string> args = {KIVO_COMPILER_BINARY, "-i", "main.kvo", "-o", "main.kxr"};
        if (no_superinstructions) args.push_back("--no-superinstr");
        ProgramRun compiled = run_program(folder_, args, {});
        ASSERT_EQ(compiled.exit_code, 0) << compiled.output.substr(0, 4000);
    }
    ProgramRun run_vm(std::vector<std::string> env = {}) {
        return run_program(folder_, {KIVO_VM_BINARY, "main.kxr"}, env);
    }
    // Compiles and runs source in one mode.
    ProgramRun run_in(const RunMode& mode, const std::string& source, std::vector<std::string> env = {}) {
        compile(source, mode.no_superinstructions);
        if (mode.unquickened) env.push_back("KIVO_NO_QUICKEN=1");
        return run_vm(env);
    }

    std::string folder_;
};
