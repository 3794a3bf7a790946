// Arbitrary text as a partition CSV for gen_esp32part: it must accept or
// refuse it without a crash, and every table it accepts must be a binary table
// of 0xC00 bytes whose entries are the rows it read, in order.
#include "Esp32PartitionTable.h"

#include <cstdint>
#include <cstdlib>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    std::vector<esp32part::Entry> entries;
    std::string error;
    if (!esp32part::ParseCsv(text, entries, error)) return 0;
    std::vector<std::uint8_t> bin;
    if (!esp32part::ToBinary(entries, bin, error)) return 0;
    if (bin.size() != esp32part::kTableSize) std::abort();
    for (size_t i = 0; i < entries.size(); ++i) {
        const std::uint8_t* e = bin.data() + 32 * i;
        const std::uint32_t offset = e[4] | e[5] << 8 | e[6] << 16 | std::uint32_t(e[7]) << 24;
        if (e[0] != 0xAA || e[1] != 0x50 || offset != entries[i].Offset) std::abort();
        if (i > 0 && entries[i].Offset < entries[i - 1].Offset + entries[i - 1].Size) std::abort();
    }
    if (bin[32 * entries.size()] != 0xEB) std::abort();
    return 0;
}
