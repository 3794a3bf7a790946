// Any bytes as debugger frames: each message is a 2-byte little-endian
// length and that many bytes, handed to the command executor as one
// received pipe message. Nothing may crash, hang or leak; every reply stays
// within a frame.
#include "debugger/debugger.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

namespace {

void sink(uint8_t, const std::string& text) {
    if (text.size() + 5 > kDebuggerFrameMax) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    debugger_test_begin(sink);
    while (size >= 2) {
        size_t n = static_cast<size_t>(data[0]) | static_cast<size_t>(data[1]) << 8;
        data += 2;
        size -= 2;
        if (n > size) n = size;
        debugger_test_frame(data, n);
        data += n;
        size -= n;
    }
    debugger_test_end();
    return 0;
}
