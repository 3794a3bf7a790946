/*
 * Checks a GMAP header in order and reports the first rule that fails.
 */
#include "game/gmap_reader.h"

#include <cstring>

GmapStatus parse_gmap_header(const uint8_t* b, size_t length, size_t file_size, GmapHeader* header, int* version) {
    if (length < kGmapHeaderSize) return GmapStatus::HeaderShort;
    if (std::memcmp(b, "GMAP", 4) != 0) return GmapStatus::BadSignature;
    *version = b[4];
    if (b[4] != 1) return GmapStatus::BadVersion;
    header->width = static_cast<uint16_t>(b[5] | b[6] << 8);
    header->height = static_cast<uint16_t>(b[7] | b[8] << 8);
    header->tileWidth = b[9];
    header->tileHeight = b[10];
    if (header->width == 0 || header->height == 0) return GmapStatus::ZeroSize;
    const uint64_t cells = static_cast<uint64_t>(header->width) * header->height;
    // The first test keeps the unsigned subtraction from wrapping. A 3 x 2 map needs 6 cell bytes,
    // so a file of 17 bytes is Truncated and one of 18 is Ok.
    if (file_size < kGmapHeaderSize || file_size - kGmapHeaderSize < cells) return GmapStatus::Truncated;
    return GmapStatus::Ok;
}
