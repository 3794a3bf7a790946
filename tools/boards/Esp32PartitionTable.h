// The ESP-IDF partition table: its CSV form (comments, hex or decimal numbers
// with K/M, type and subtype names, flags, offsets left empty) and its binary
// form (32-byte entries, an MD5 entry, FF up to 0xC00 bytes).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace esp32part {
constexpr std::uint32_t kTableOffset = 0x8000;
constexpr std::size_t kTableSize = 0xC00;

struct Entry {
    std::string Name;
    std::uint8_t Type = 0, SubType = 0;
    std::uint32_t Offset = 0, Size = 0, Flags = 0;
};

// The rows of a CSV table; false with an error that names the row when a row
// is malformed, unknown, unaligned or overlaps another.
bool ParseCsv(const std::string& text, std::vector<Entry>& entries, std::string& error);
// The binary table (kTableSize bytes); false when the entries do not fit.
bool ToBinary(const std::vector<Entry>& entries, std::vector<std::uint8_t>& out, std::string& error);
}  // namespace esp32part
