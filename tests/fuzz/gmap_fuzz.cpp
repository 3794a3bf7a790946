// The GMAP reader on any bytes: it must accept only a file that holds every
// cell its header declares, so a loader never allocates for cells it lacks.
#include "game/gmap_reader.h"

#include <cstddef>
#include <cstdint>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    GmapHeader header;
    int version = 0;
    // The header as a short read of the file sees it, and the file's size.
    const size_t head = size < kGmapHeaderSize ? size : kGmapHeaderSize;
    const GmapStatus status = parse_gmap_header(data, head, size, &header, &version);
    if (status != GmapStatus::Ok) return 0;
    const size_t cells = static_cast<size_t>(header.width) * header.height;
    if (version != 1 || cells == 0 || size < kGmapHeaderSize + cells) __builtin_trap();
    // What the loader then copies: ASan watches the reads.
    std::vector<uint8_t> copy(data + kGmapHeaderSize, data + kGmapHeaderSize + cells);
    return copy.empty();
}
