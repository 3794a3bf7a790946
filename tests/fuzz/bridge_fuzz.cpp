// Any bytes, cut into lines, through kivo-mcp's message handler, as standard
// input would bring them. No IDE listens, so calls fail fast on their own
// threads. Whatever comes in, every line written out must be one JSON-RPC
// reply.
#include "uMcpBridge.h"

#include <sys/mman.h>
#include <fcntl.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace {

int null_fd() {
    static int fd = ::open("/dev/null", O_WRONLY | O_CLOEXEC);
    return fd;
}

void expect_replies(int fd) {
    off_t size = ::lseek(fd, 0, SEEK_END);
    std::string out(static_cast<std::size_t>(size), '\0');
    if (size > 0 && ::pread(fd, out.data(), out.size(), 0) != size) __builtin_trap();
    std::size_t start = 0;
    while (start < out.size()) {
        std::size_t eol = out.find('\n', start);
        if (eol == std::string::npos) __builtin_trap();  // a reply without its line end
        auto reply = kivo::mcp::Json::parse(std::string_view(out).substr(start, eol - start), nullptr, false);
        if (!reply.is_object() || reply.value("jsonrpc", "") != "2.0" || !reply.contains("id") ||
            (reply.contains("result") == reply.contains("error")))
            __builtin_trap();
        start = eol + 1;
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    int out = ::memfd_create("bridge_fuzz", MFD_CLOEXEC);
    if (out < 0) return 0;
    {
        kivo::mcp::TMcpBridge bridge(out, null_fd(), "/nonexistent/kivo-fuzz/ide.sock", "");
        std::string_view input(reinterpret_cast<const char*>(data), size);
        while (!input.empty()) {
            std::size_t eol = input.find('\n');
            if (eol == std::string_view::npos) break;  // an unfinished last line is never handled
            std::string_view line = input.substr(0, eol);
            input.remove_prefix(eol + 1);
            if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
            if (line.size() > kivo::mcp::kMaxInputLine) bridge.HandleTooLong();
            else if (!line.empty()) bridge.HandleMessage(line);
        }
        bridge.Drain(5000);
    }
    expect_replies(out);
    ::close(out);
    return 0;
}
