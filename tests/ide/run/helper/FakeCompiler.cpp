// A stand-in for KivoCompiler that misbehaves on purpose, for the compile
// runner's tests. It takes the real compiler's arguments; the environment
// variable KIVO_FAKE_MODE picks what it does.
#include "platform/pipe.h"

#include <csignal>
#include <cstdio>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <sys/wait.h>
#include <unistd.h>

namespace {
kivo::PipeConnection pipeToIde;

bool connectTo(const std::string& name) {
    return kivo::PipeConnection::connect_retry("\\\\.\\pipe\\" + name, kivo::PipeMode::Message, 50, 100, pipeToIde)
        .ok();
}

void sendLength(std::uint32_t n) {
    const char b[4] = {char(n & 0xFF), char((n >> 8) & 0xFF), char((n >> 16) & 0xFF), char((n >> 24) & 0xFF)};
    pipeToIde.send(std::string_view(b, 4));
}

void send(const std::string& body) {
    sendLength(std::uint32_t(body.size()));
    pipeToIde.send(body);
}

const char* kComplete =
    R"({"event":"EVENT_COMPILE_COMPLETE","status":"SUCCESS","errorCount":0,"warningCount":2,"durationMs":7,)"
    R"("outputFile":"out.kxr","debugFile":"out.kxd"})";
}  // namespace

int main(int argc, char** argv) {
    std::string name;
    for (int i = 1; i + 1 < argc; ++i) {
        if (std::strcmp(argv[i], "-s") == 0) name = argv[i + 1];
    }
    const char* env = std::getenv("KIVO_FAKE_MODE");
    const std::string mode = env ? env : "";
    if (mode == "exit3") return 3;
    if (mode == "child") {
        // Someone other than the started compiler speaks on the pipe.
        const pid_t child = fork();
        if (child == 0) {
            if (connectTo(name)) send(kComplete);
            _exit(0);
        }
        int status = 0;
        waitpid(child, &status, 0);
        return 0;
    }
    if (!connectTo(name)) return 9;
    if (mode == "connect-exit") return 5;
    if (mode == "crash") {
        std::signal(SIGSEGV, SIG_DFL);
        std::raise(SIGSEGV);
    }
    if (mode == "hang") {
        std::signal(SIGTERM, SIG_IGN);
        for (;;) pause();
    }
    // Slow to end: the pipe closed without a completion, or the completion
    // sent; it then lingers and leaves a mark that it ended by itself.
    if (mode == "close-linger" || mode == "complete-linger") {
        const char* mark = std::getenv("KIVO_FAKE_MARK");
        if (mode == "complete-linger") send(kComplete);
        pipeToIde.close();
        sleep(6);  // well past the IDE's 2 s wait, even on a loaded machine
        if (mark) {
            // Written beside and renamed, so the mark is never seen half written.
            const std::string part = std::string(mark) + ".part";
            if (FILE* f = std::fopen(part.c_str(), "w")) {
                std::fprintf(f, "%d\n", int(getpid()));
                std::fclose(f);
                std::rename(part.c_str(), mark);
            }
        }
        return 7;
    }
    if (mode == "protocol") {
        send(R"({"event":"EVENT_COMPILE_PROGRESS","progress":10})");
        send(R"({"event":"EVENT_COMPILE_MESSAGE","type":"error","file":"a.kvo","line":1,"message":"no column"})");
        sendLength(5000);
        pipeToIde.send(std::string(5000, ' '));
        send("not json");
        send(R"({"event":"EVENT_COMPILE_PROGRESS","progress":"fifty","statusMessage":"wrong kind"})");
        // A file name with one raw Latin-1 byte, as the compiler can pass it.
        send("{\"event\":\"EVENT_COMPILE_MESSAGE\",\"type\":\"warning\",\"file\":\"caf\xE9.kvo\",\"line\":3,"
             "\"column\":4,\"message\":\"raw byte\"}");
        send(R"({"event":"EVENT_COMPILE_PROGRESS","progress":50,"statusMessage":"half"})");
        send(kComplete);
        send(R"({"event":"EVENT_COMPILE_PROGRESS","progress":99,"statusMessage":"after the end"})");
        return 0;
    }
    return 0;
}
