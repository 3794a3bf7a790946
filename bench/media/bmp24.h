// A 24-bit bottom-up BMP of the given size, header filled, pixels zero; the
// benchmarks write their pictures into it at 54 + y * pitch.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

inline std::vector<uint8_t> bmp24_file(uint32_t width, uint32_t height, uint32_t* pitch_out) {
    const uint32_t pitch = (width * 3 + 3) & ~3u, image = pitch * height;
    std::vector<uint8_t> bytes(54 + image);
    auto u32 = [&](size_t at, uint32_t v) {
        for (int i = 0; i < 4; ++i) bytes[at + i] = static_cast<uint8_t>(v >> (8 * i));
    };
    bytes[0] = 'B';
    bytes[1] = 'M';
    u32(2, 54 + image);
    u32(10, 54);
    u32(14, 40);
    u32(18, width);
    u32(22, height);
    bytes[26] = 1;
    bytes[28] = 24;
    u32(34, image);
    if (pitch_out) *pitch_out = pitch;
    return bytes;
}
