// A stand-in for KivoVM --debug that sends the IDE frames no real VM sends:
// too short, longer in their head than in fact, over the IDE's buffer, of an
// unknown kind, and a pause whose body is no JSON. Between them it speaks
// the protocol, so that the session must read on past each bad frame.
#include "platform/pipe.h"

#include <cstdint>
#include <cstdlib>
#include <string>

namespace {
std::string frame(std::uint8_t type, const std::string& body, std::uint32_t claimed) {
    std::string f(5, '\0');
    f[0] = char(type);
    for (int i = 0; i < 4; ++i) f[1 + i] = char((claimed >> (8 * i)) & 0xFF);
    return f + body;
}
std::string frame(std::uint8_t type, const std::string& body) {
    return frame(type, body, std::uint32_t(body.size()));
}
// Reads commands until one that runs the program on (3 to 6).
bool awaitRun(kivo::PipeConnection& pipe) {
    std::string message;
    while (pipe.receive(message, 10000).ok()) {
        if (!message.empty() && message[0] >= 3 && message[0] <= 6) return true;
    }
    return false;
}
}  // namespace

int main() {
    const char* name = std::getenv("KIVO_DEBUG_PIPE");
    kivo::PipeConnection pipe;
    if (!name || !kivo::PipeConnection::connect(name, kivo::PipeMode::Message, pipe).ok()) return 3;
    pipe.send(std::string("\x01\x02", 2));
    pipe.send(frame(7, "{}", 100));
    pipe.send(frame(7, std::string(69995, ' ')));
    pipe.send(frame(12, "{}"));
    pipe.send(frame(5, R"({"status":"ready"})"));
    if (!awaitRun(pipe)) return 4;
    pipe.send(frame(1, "not json"));
    pipe.send(frame(2, R"({"file":"main.kvo","line":7})"));
    if (!awaitRun(pipe)) return 5;
    pipe.send(frame(4, R"({"reason":"normal"})"));
    return 0;
}
