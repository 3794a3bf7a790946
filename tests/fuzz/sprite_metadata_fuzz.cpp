// The sprite metadata reader on any text: it must accept or refuse it with a
// reason, never read outside the input, and never hand out a frame size or
// pivot that does not fit the sprite's 16-bit fields.
#include "game/sprite_metadata.h"

#include <cstddef>
#include <cstdint>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    SpriteMetadata m;
    std::string problem;
    const MetadataStatus status = parse_sprite_metadata(reinterpret_cast<const char*>(data), size, &m, &problem);
    if (status != MetadataStatus::Ok) {
        if (problem.empty()) __builtin_trap();
        return 0;
    }
    if (m.frameWidth < 0 || m.frameWidth > 32767 || m.frameHeight < 0 || m.frameHeight > 32767) __builtin_trap();
    if (m.pivotX < -32768 || m.pivotX > 32767 || m.pivotY < -32768 || m.pivotY > 32767) __builtin_trap();
    return 0;
}
