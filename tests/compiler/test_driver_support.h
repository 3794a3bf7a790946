// Helpers of the writer, debug-information, preprocessor and driver tests: a
// private scratch folder, file reading, SHA-256, and running a program with an
// argument list.
#pragma once

#include "Diagnostics.h"
#include "Driver.h"

#include "ASTNode.h"
#include "Compiler.h"
#include "core/vm.h"

#include <gtest/gtest.h>
#include <openssl/evp.h>
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

extern char** environ;

namespace kivotest {

inline std::string readFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

inline void writeFile(const std::string& path, const std::string& text) {
    std::filesystem::create_directories(std::filesystem::path(path).parent_path());
    std::ofstream out(path, std::ios::binary);
    out << text;
}

inline bool exists(const std::string& path) { return std::filesystem::exists(path); }

inline std::string sha256(const std::string& bytes) {
    unsigned char digest[32];
    unsigned int n = 0;
    EVP_Digest(bytes.data(), bytes.size(), digest, &n, EVP_sha256(), nullptr);
    return std::string(reinterpret_cast<char*>(digest), 32);
}

// Exit code of the program run with these arguments (no shell), or -1.
inline int run(const std::vector<std::string>& args, const std::string& stdoutPath = "/dev/null") {
    std::vector<char*> argv;
    for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, stdoutPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    posix_spawn_file_actions_adddup2(&actions, 1, 2);
    pid_t pid = 0;
    int rc = posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (rc != 0) return -1;
    int status = 0;
    if (waitpid(pid, &status, 0) < 0 || !WIFEXITED(status)) return -1;
    return WEXITSTATUS(status);
}

// A fresh private folder per test, removed afterwards; the VM library is
// initialised as the compiler's main does, and the compile state is clean.
class Scratch : public ::testing::Test {
protected:
    void SetUp() override {
        char pattern[] = "/tmp/kivo-driver-test-XXXXXX";
        char* made = mkdtemp(pattern);
        ASSERT_NE(made, nullptr);
        dir = made;
        init_vm();
        clean();
    }
    void TearDown() override {
        clean();
        free_vm();
        std::error_code ec;
        std::filesystem::remove_all(dir, ec);
    }
    static void clean() {
        errorList.clear();
        warningList.clear();
        nextNodeId = 0;
        nodeRangeTable.clear();
        lineInformationEnabled = true;
        superinstructionsEnabled = true;
    }
    std::string path(const std::string& name) const { return dir + "/" + name; }
    // Names in the folder, sorted.
    std::vector<std::string> listing() const {
        std::vector<std::string> names;
        for (const auto& e : std::filesystem::recursive_directory_iterator(dir))
            names.push_back(std::filesystem::relative(e.path(), dir).generic_string());
        std::sort(names.begin(), names.end());
        return names;
    }

    std::string dir;
};

}  // namespace kivotest
