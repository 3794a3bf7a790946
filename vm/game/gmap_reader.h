// The GMAP tile-map file: a 12-byte little-endian header ("GMAP", version 1,
// u16 width and height in cells, u8 tile width and height, one unread byte)
// and width x height cell bytes, row by row from the top. Nothing of the VM:
// the fuzz target builds it alone.
#pragma once

#include <cstddef>
#include <cstdint>

struct GmapHeader {
    uint16_t width = 0, height = 0;
    uint8_t tileWidth = 0, tileHeight = 0;
};
enum class GmapStatus { Ok, HeaderShort, BadSignature, BadVersion, ZeroSize, Truncated };
constexpr size_t kGmapHeaderSize = 12;

// Reads the first length bytes of a file of file_size bytes; Truncated when
// the file is shorter than its cells, so nothing is allocated for a size the
// file cannot hold. version gets the version byte.
GmapStatus parse_gmap_header(const uint8_t* bytes, size_t length, size_t file_size, GmapHeader* header, int* version);
