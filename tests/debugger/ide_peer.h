// Plays the IDE: serves the debugger socket, starts a real KivoVM on a
// program compiled by KivoCompiler, and exchanges frames with it. Every wait
// is bounded.
#pragma once

#include "platform/pipe.h"
#include "../runtime/run_program.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <thread>
#include <unistd.h>
#include <vector>

namespace fs = std::filesystem;

using Files = std::map<std::string, std::string>;

// The three ways a program runs: as compiled and quickened, compiled without
// superinstructions, and loaded without quickening.
struct RunMode {
    const char* name;
    std::vector<std::string> compile;
    std::vector<std::string> env;
};
inline const RunMode kRunModes[] = {{"fused and quickened", {}, {}},
                                    {"without superinstructions", {"--no-superinstr"}, {}},
                                    {"unquickened", {}, {"KIVO_NO_QUICKEN=1"}}};

// KIVO_DEBUGGER_TEST_MODE (a name of kRunModes) runs every peer of the suite
// in that mode on top of its own.
inline const RunMode* suite_run_mode() {
    const char* wanted = std::getenv("KIVO_DEBUGGER_TEST_MODE");
    if (wanted)
        for (const RunMode& mode : kRunModes)
            if (std::string(mode.name) == wanted) return &mode;
    return nullptr;
}

// The modes a test that goes through them itself takes: all three in the
// plain suite. Under a suite mode the peer adds that mode to each, so only the
// modes after it in the list make a run that no other suite makes: with the
// plain mode, itself or a mode before it, it repeats a run of the plain suite
// or of an earlier mode's suite.
inline std::vector<RunMode> own_run_modes() {
    const RunMode* suite = suite_run_mode();
    std::vector<RunMode> modes;
    bool after = suite == nullptr;
    for (const RunMode& mode : kRunModes) {
        if (after) modes.push_back(mode);
        if (&mode == suite) after = true;
    }
    return modes;
}
#define SKIP_WHEN_EVERY_OWN_MODE_RAN_ELSEWHERE()                                          \
    if (own_run_modes().empty())                                                          \
    GTEST_SKIP() << "each of its run modes with this suite's is run by the plain suite or an " \
                    "earlier mode's"

struct Frame {
    int type = -1;   // -1: nothing arrived in time
    std::string body;
};

class IdePeer {
public:
    // files: name to text; the first import root is main.kvo.
    explicit IdePeer(const Files& files,
                     std::vector<std::string> compile_extra = {}) {
        char pattern[] = "/tmp/kivo-debugger-test-XXXXXX";
        folder_ = mkdtemp(pattern);
        for (const auto& [name, text] : files) std::ofstream(folder_ / name) << text;
        std::vector<std::string> args = {KIVO_COMPILER_BINARY, "-i", "main.kvo", "-o", "main.kxr"};
        args.insert(args.end(), compile_extra.begin(), compile_extra.end());
        if (const RunMode* mode = suite_run_mode()) args.insert(args.end(), mode->compile.begin(), mode->compile.end());
        ProgramRun compiled = run_program(folder_.string(), args);
        compiled_ = compiled.exit_code == 0;
        compile_output_ = compiled.output;
    }
    ~IdePeer() {
        conn_.close();
        server_.close();
        if (vm_.joinable()) vm_.join();
        std::error_code ec;
        fs::remove_all(folder_, ec);
    }
    const fs::path& folder() const { return folder_; }
    bool compiled() const { return compiled_; }
    const std::string& compile_output() const { return compile_output_; }

    // Starts KivoVM --debug and takes its connection; false when it never came.
    bool start(std::vector<std::string> env = {}, bool serve = true) {
        socket_ = (folder_ / "dbg.sock").string();
        if (serve && !server_.listen(socket_, kivo::PipeMode::Message, server_).ok()) return false;
        env.push_back("KIVO_DEBUG_PIPE=" + socket_);
        if (const RunMode* mode = suite_run_mode()) env.insert(env.end(), mode->env.begin(), mode->env.end());
        vm_ = std::thread([this, env] {
            run_ = run_program(folder_.string(), {KIVO_VM_BINARY, "main.kxr", "--debug"}, env);
            done_.store(true);
        });
        if (!serve) return true;
        return server_.accept(conn_, 15000).ok();
    }

    void send(int type, const std::string& body = "") { ASSERT_TRUE(try_send(type, body)); }
    // For a frame the VM may no longer read: after the end of debugging the
    // program can finish and close the pipe before it arrives.
    bool try_send(int type, const std::string& body = "") {
        std::string frame(5, '\0');
        frame[0] = static_cast<char>(type);
        for (int i = 0; i < 4; ++i) frame[1 + i] = static_cast<char>((body.size() >> (8 * i)) & 0xFF);
        frame += body;
        return conn_.send(frame, 5000).ok();
    }
    void send_raw(const std::string& bytes) { ASSERT_TRUE(conn_.send(bytes, 5000).ok()); }

    Frame next(int timeout_ms = 15000) {
        Frame f;
        std::string message;
        if (!conn_.receive(message, timeout_ms).ok() || message.size() < 5) return f;
        f.type = static_cast<unsigned char>(message[0]);
        f.body = message.substr(5);
        return f;
    }
    void close_connection() { conn_.close(); }

    // Waits for KivoVM to end and gives its run.
    const ProgramRun& finish() {
        for (int i = 0; i < 1500 && !done_.load(); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
        EXPECT_TRUE(done_.load()) << "KivoVM did not end";
        // A VM left paused by a failed expectation runs on once the IDE goes.
        conn_.close();
        if (vm_.joinable()) vm_.join();
        return run_;
    }

private:
    fs::path folder_;
    bool compiled_ = false;
    std::string compile_output_;
    std::string socket_;
    kivo::PipeServer server_;
    kivo::PipeConnection conn_;
    std::thread vm_;
    std::atomic<bool> done_{false};
    ProgramRun run_;
};

inline std::string at(const std::string& file, int line) {
    return "{\"file\":\"" + file + "\",\"line\":" + std::to_string(line) + "}";
}
