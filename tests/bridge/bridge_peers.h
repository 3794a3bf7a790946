// The two peers of kivo-mcp in the tests: the program itself, driven through
// its standard input and output, and a fake KivoIDE serving the AI pipe.
#pragma once

#include "platform/pipe.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <mutex>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

extern char** environ;

namespace bridge_test {

class TempDir {
public:
    TempDir() {
        char tmpl[] = "/tmp/kivo-mcp-test-XXXXXX";
        if (::mkdtemp(tmpl)) path_ = tmpl;
    }
    ~TempDir() {
        std::error_code ec;
        std::filesystem::remove_all(path_, ec);
    }
    const std::string& path() const { return path_; }

private:
    std::string path_;
};

inline std::string ReadFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

// kivo-mcp as a child process with KIVO_MCP_PIPE and KIVO_MCP_LOG set.
class BridgeProcess {
public:
    BridgeProcess(const std::string& pipePath, const std::string& logPath) {
        int in[2], out[2];
        if (::pipe2(in, O_CLOEXEC) != 0 || ::pipe2(out, O_CLOEXEC) != 0) return;
        posix_spawn_file_actions_t fa;
        posix_spawn_file_actions_init(&fa);
        posix_spawn_file_actions_adddup2(&fa, in[0], 0);
        posix_spawn_file_actions_adddup2(&fa, out[1], 1);
        posix_spawn_file_actions_addopen(&fa, 2, "/dev/null", O_WRONLY, 0);
        std::vector<std::string> env;
        for (char** e = environ; *e; ++e)
            if (std::strncmp(*e, "KIVO_MCP_", 9) != 0) env.emplace_back(*e);
        env.push_back("KIVO_MCP_PIPE=" + pipePath);
        env.push_back("KIVO_MCP_LOG=" + logPath);
        std::vector<char*> envp;
        for (auto& e : env) envp.push_back(e.data());
        envp.push_back(nullptr);
        char* argv[] = {const_cast<char*>(KIVO_MCP_BINARY), nullptr};
        if (posix_spawn(&pid_, KIVO_MCP_BINARY, &fa, nullptr, argv, envp.data()) != 0) pid_ = -1;
        posix_spawn_file_actions_destroy(&fa);
        ::close(in[0]);
        ::close(out[1]);
        in_ = in[1];
        out_ = out[0];
    }
    ~BridgeProcess() {
        CloseInput();
        if (pid_ > 0 && !exited_) {
            ::kill(pid_, SIGKILL);
            ::waitpid(pid_, nullptr, 0);
        }
        if (out_ >= 0) ::close(out_);
    }

    bool started() const { return pid_ > 0; }

    void SendRaw(std::string_view bytes) {
        while (!bytes.empty() && in_ >= 0) {
            ssize_t n = ::write(in_, bytes.data(), bytes.size());
            if (n <= 0) return;
            bytes.remove_prefix(static_cast<std::size_t>(n));
        }
    }
    void Send(std::string_view line) { SendRaw(std::string(line) + "\n"); }

    // The next line of standard output, or nothing within the time.
    std::optional<std::string> ReadLine(int timeoutMs = 5000) {
        auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
        for (;;) {
            std::size_t eol = buffer_.find('\n');
            if (eol != std::string::npos) {
                std::string line = buffer_.substr(0, eol);
                buffer_.erase(0, eol + 1);
                return line;
            }
            auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now())
                            .count();
            if (left <= 0 || out_ < 0) return std::nullopt;
            pollfd p{out_, POLLIN, 0};
            if (::poll(&p, 1, static_cast<int>(left)) <= 0) continue;
            char block[65536];
            ssize_t n = ::read(out_, block, sizeof block);
            if (n <= 0) {
                ::close(out_);
                out_ = -1;
                continue;
            }
            buffer_.append(block, static_cast<std::size_t>(n));
        }
    }

    void CloseInput() {
        if (in_ >= 0) ::close(in_);
        in_ = -1;
    }

    // Exit status, or -1 when it is still running after the time.
    int Wait(int timeoutMs = 10000) {
        auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
        while (std::chrono::steady_clock::now() < deadline) {
            int status = 0;
            pid_t r = ::waitpid(pid_, &status, WNOHANG);
            if (r == pid_) {
                exited_ = true;
                return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        return -1;
    }

private:
    pid_t pid_ = -1;
    int in_ = -1;
    int out_ = -1;
    bool exited_ = false;
    std::string buffer_;
};

// What the fake IDE does with one request line.
struct IdeAnswer {
    enum Kind { Reply, CloseAtOnce, Never } kind = Reply;
    std::string line;  // for Reply: written with a line feed
    int delayMs = 0;
};

// Serves the AI pipe: one thread per connection, each reads one line, records
// it and answers as the handler says. "Never" holds the connection until the
// fake IDE is stopped.
class FakeIde {
public:
    using Handler = std::function<IdeAnswer(const std::string& request)>;

    FakeIde(const std::string& path, Handler handler) : handler_(std::move(handler)) {
        kivo::PipeResult r = kivo::PipeServer::listen(path, kivo::PipeMode::Byte, server_);
        ok_ = r.ok();
        if (ok_) listener_ = std::thread([this] { Listen(); });
    }
    ~FakeIde() { Stop(); }

    bool ok() const { return ok_; }

    void Stop() {
        if (stopping_.exchange(true)) return;
        server_.shutdown();
        if (listener_.joinable()) listener_.join();
        {
            std::lock_guard<std::mutex> lock(lock_);
            for (auto* c : open_) c->shutdown();
        }
        held_.notify_all();
        for (auto& t : workers_) t.join();
        server_.close();
    }

    std::vector<std::string> Requests() {
        std::lock_guard<std::mutex> lock(lock_);
        return requests_;
    }

    // Waits until `count` requests have arrived.
    bool WaitRequests(std::size_t count, int timeoutMs = 5000) {
        std::unique_lock<std::mutex> lock(lock_);
        return arrived_.wait_for(lock, std::chrono::milliseconds(timeoutMs),
                                 [&] { return requests_.size() >= count; });
    }

private:
    void Listen() {
        while (!stopping_) {
            auto conn = std::make_unique<kivo::PipeConnection>();
            if (!server_.accept(*conn, -1).ok()) {
                if (stopping_) return;
                continue;
            }
            std::lock_guard<std::mutex> lock(lock_);
            open_.push_back(conn.get());
            workers_.emplace_back([this, c = std::move(conn)]() mutable { Serve(std::move(c)); });
        }
    }

    void Serve(std::unique_ptr<kivo::PipeConnection> conn) {
        std::string line;
        kivo::PipeResult r = conn->receive_line(line, 30000);
        if (r.ok()) {
            {
                std::lock_guard<std::mutex> lock(lock_);
                requests_.push_back(line);
            }
            arrived_.notify_all();
            IdeAnswer a = handler_(line);
            if (a.delayMs > 0) std::this_thread::sleep_for(std::chrono::milliseconds(a.delayMs));
            if (a.kind == IdeAnswer::Reply) {
                conn->send(a.line + "\n");
            } else if (a.kind == IdeAnswer::Never) {
                std::unique_lock<std::mutex> lock(lock_);
                held_.wait(lock, [this] { return stopping_.load(); });
            }
        }
        std::lock_guard<std::mutex> lock(lock_);
        std::erase(open_, conn.get());
        conn->close();
    }

    Handler handler_;
    kivo::PipeServer server_;
    bool ok_ = false;
    std::atomic<bool> stopping_{false};
    std::thread listener_;
    std::mutex lock_;
    std::condition_variable arrived_;
    std::condition_variable held_;
    std::vector<kivo::PipeConnection*> open_;
    std::vector<std::thread> workers_;
    std::vector<std::string> requests_;
};

}  // namespace bridge_test
