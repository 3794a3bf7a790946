// What the MQTT tests talk to: a real mosquitto broker on a free port of
// 127.0.0.1 with its own configuration file, mosquitto's command-line
// clients, a fake broker that sends what a test scripts, and KivoVM programs
// compiled with KivoCompiler.
#pragma once

#include "../runtime/run_program.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <pwd.h>
#include <signal.h>
#include <sys/socket.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <thread>
#include <vector>

namespace mqtt_test {

namespace fs = std::filesystem;

inline std::string make_temp_folder(const char* name) {
    const char* tmp = getenv("TMPDIR");
    std::string pattern = std::string(tmp && *tmp ? tmp : "/tmp") + "/" + name + "-XXXXXX";
    if (!mkdtemp(pattern.data())) return "";
    return pattern;
}

// A port nothing listens on right now (the kernel's choice).
inline int free_port() {
    int fd = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a);
    socklen_t len = sizeof a;
    getsockname(fd, reinterpret_cast<sockaddr*>(&a), &len);
    close(fd);
    return ntohs(a.sin_port);
}

inline bool port_accepts(int port) {
    int fd = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(static_cast<uint16_t>(port));
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    const bool ok = connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0;
    close(fd);
    return ok;
}

// mosquitto with a configuration of the test's: anonymous, or with a
// password file; no persistence, so a restart forgets every subscription.
class Broker {
public:
    Broker(const std::string& folder, int port, const std::string& password_file = "")
        : folder_(folder), port_(port) {
        std::ofstream conf(folder + "/mosquitto.conf");
        conf << "listener " << port << " 127.0.0.1\n"
             << "persistence false\n"
             << "log_dest file " << folder << "/mosquitto.log\n"
             << "log_type all\n";
        // As root, mosquitto would change to its own user, which may not
        // read the test's folder: it stays who the test is.
        if (const passwd* me = getpwuid(getuid())) conf << "user " << me->pw_name << "\n";
        if (password_file.empty())
            conf << "allow_anonymous true\n";
        else
            conf << "allow_anonymous false\npassword_file " << password_file << "\n";
    }
    ~Broker() { stop(); }

    bool start() {
        std::string conf = folder_ + "/mosquitto.conf";
        std::vector<std::string> args = {"/usr/sbin/mosquitto", "-c", conf};
        std::vector<char*> argv;
        for (auto& a : args) argv.push_back(a.data());
        argv.push_back(nullptr);
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
        posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
        posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
        const int rc = posix_spawn(&pid_, argv[0], &actions, nullptr, argv.data(), environ);
        posix_spawn_file_actions_destroy(&actions);
        if (rc != 0) return false;
        for (int i = 0; i < 100; ++i) {
            if (port_accepts(port_)) return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
        return false;
    }
    void stop() {
        if (pid_ <= 0) return;
        kill(pid_, SIGTERM);
        int status;
        waitpid(pid_, &status, 0);
        pid_ = -1;
    }
    int port() const { return port_; }
    std::string log() const {
        std::ifstream in(folder_ + "/mosquitto.log");
        return std::string(std::istreambuf_iterator<char>(in), {});
    }

private:
    std::string folder_;
    int port_;
    pid_t pid_ = -1;
};

// A broker of our own that answers each connection as the test says:
// handler(connection number from 0, the CONNECT bytes, the socket).
class FakeBroker {
public:
    using Handler = std::function<void(int index, const std::string& connect, int fd)>;

    explicit FakeBroker(Handler handler) : handler_(std::move(handler)) {
        listen_fd_ = socket(AF_INET, SOCK_STREAM, 0);
        int one = 1;
        setsockopt(listen_fd_, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        bind(listen_fd_, reinterpret_cast<sockaddr*>(&a), sizeof a);
        listen(listen_fd_, 8);
        socklen_t len = sizeof a;
        getsockname(listen_fd_, reinterpret_cast<sockaddr*>(&a), &len);
        port_ = ntohs(a.sin_port);
        thread_ = std::thread([this] { serve(); });
    }
    ~FakeBroker() {
        stop_ = true;
        thread_.join();
        close(listen_fd_);
    }
    int port() const { return port_; }
    int connections() const { return count_.load(); }
    std::vector<std::string> connects() {
        std::lock_guard<std::mutex> g(lock_);
        return connects_;
    }

    // Reads one whole packet (up to 5 s); empty when the peer closed or was silent.
    static std::string read_packet(int fd) {
        std::string packet;
        auto read_byte = [&](uint8_t* b) {
            pollfd p{fd, POLLIN, 0};
            if (poll(&p, 1, 5000) <= 0) return false;
            return recv(fd, b, 1, 0) == 1;
        };
        uint8_t b;
        if (!read_byte(&b)) return "";
        packet.push_back(static_cast<char>(b));
        uint32_t remaining = 0, multiplier = 1;
        do {
            if (!read_byte(&b)) return "";
            packet.push_back(static_cast<char>(b));
            remaining += (b & 0x7F) * multiplier;
            multiplier *= 128;
        } while ((b & 0x80) && packet.size() < 5);
        for (uint32_t i = 0; i < remaining; ++i) {
            if (!read_byte(&b)) return "";
            packet.push_back(static_cast<char>(b));
        }
        return packet;
    }
    static void send_bytes(int fd, const std::string& bytes) { send(fd, bytes.data(), bytes.size(), MSG_NOSIGNAL); }

private:
    void serve() {
        while (!stop_) {
            pollfd p{listen_fd_, POLLIN, 0};
            if (poll(&p, 1, 50) <= 0) continue;
            int fd = accept(listen_fd_, nullptr, nullptr);
            if (fd < 0) continue;
            std::string connect = read_packet(fd);
            {
                std::lock_guard<std::mutex> g(lock_);
                connects_.push_back(connect);
            }
            const int index = count_++;
            handler_(index, connect, fd);
            close(fd);
        }
    }

    Handler handler_;
    int listen_fd_ = -1;
    int port_ = 0;
    std::atomic<bool> stop_{false};
    std::atomic<int> count_{0};
    std::mutex lock_;
    std::vector<std::string> connects_;
    std::thread thread_;
};

inline std::string bytes(std::initializer_list<int> values) {
    std::string s;
    for (int v : values) s.push_back(static_cast<char>(v));
    return s;
}

// A PUBLISH of QoS 0.
inline std::string publish_packet(const std::string& topic, const std::string& payload) {
    std::string body;
    body.push_back(static_cast<char>(topic.size() >> 8));
    body.push_back(static_cast<char>(topic.size() & 0xFF));
    body += topic + payload;
    std::string packet(1, '\x30');
    size_t remaining = body.size();
    do {
        uint8_t digit = remaining % 128;
        remaining /= 128;
        if (remaining) digit |= 0x80;
        packet.push_back(static_cast<char>(digit));
    } while (remaining);
    return packet + body;
}

inline const std::string kConnackOk = bytes({0x20, 0x02, 0x00, 0x00});

// A program's folder: boot.cfg, the compiled program, and runs of KivoVM.
class ProgramFolder {
public:
    ProgramFolder() : folder_(make_temp_folder("kivo-mqtt")) {}
    ~ProgramFolder() {
        if (!folder_.empty()) fs::remove_all(folder_);
    }
    const std::string& path() const { return folder_; }

    void boot_config(int port, const std::string& id, const std::string& user = "", const std::string& password = "",
                     bool enable = true) {
        std::ofstream(folder_ + "/boot.cfg")
            << "{\"mqtt\": {\"enable\": " << (enable ? "true" : "false") << ", \"server\": \"127.0.0.1\", \"port\": "
            << port << ", \"id\": \"" << id << "\", \"user\": \"" << user << "\", \"password\": \"" << password
            << "\"}}\n";
    }

    // Compiles the source as main.kxr; false with the compiler's output on failure.
    ::testing::AssertionResult compile(const std::string& source) {
        std::ofstream(folder_ + "/main.kvo") << source;
        ProgramRun r = run_program(folder_, {KIVO_COMPILER_BINARY, "-i", "main.kvo", "-o", "main.kxr"});
        if (r.exit_code == 0) return ::testing::AssertionSuccess();
        return ::testing::AssertionFailure() << r.output;
    }

    // The 5 s pause between attempts is cut short unless a test asks otherwise.
    ProgramRun run(std::vector<std::string> env = {}) {
        env.push_back("KIVO_MQTT_RETRY_MS=" + retry_ms);
        return run_program(folder_, {KIVO_VM_BINARY, "main.kxr"}, env);
    }

    std::string retry_ms = "200";

private:
    std::string folder_;
};

// The program's own part of KivoVM's output: from the loader's last line to
// the end line.
inline std::string program_output(const std::string& output) {
    const std::string start = "Checksum verified successfully\n";
    size_t from = output.find(start);
    from = from == std::string::npos ? 0 : from + start.size();
    size_t to = output.find("\n|    KIVO VM execution ended.");
    return output.substr(from, to == std::string::npos ? std::string::npos : to - from);
}

inline size_t count_of(const std::string& text, const std::string& what) {
    size_t n = 0;
    for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + what.size())) ++n;
    return n;
}

// mosquitto_sub for count messages of topic (up to seconds), each line
// "topic payload".
inline ProgramRun subscribe_wait(int port, const std::string& topic, int count, int seconds = 15) {
    return run_program("/", {"/usr/bin/mosquitto_sub", "-h", "127.0.0.1", "-p", std::to_string(port), "-t", topic,
                             "-C", std::to_string(count), "-W", std::to_string(seconds), "-v"});
}

inline ProgramRun publish(int port, const std::string& topic, const std::string& message) {
    return run_program("/", {"/usr/bin/mosquitto_pub", "-h", "127.0.0.1", "-p", std::to_string(port), "-t", topic,
                             "-m", message});
}

}  // namespace mqtt_test
