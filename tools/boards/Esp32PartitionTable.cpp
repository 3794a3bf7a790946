/*
 * Converts the CSV form of an ESP32 partition table into the binary form stored in flash. ParseCsv
 * reads the text row by row, resolves names and numbers, fills in blank offsets and rejects rows
 * that break the layout rules; ToBinary then writes the entries as 32-byte records followed by an
 * MD5 record. ToBinary checks only the number of entries, so it relies on ParseCsv, or an equally
 * strict caller, for name lengths and ranges. Both return false with a message in error when they
 * fail.
 */
#include "Esp32PartitionTable.h"

#include <openssl/evp.h>

#include <algorithm>
#include <cctype>
#include <charconv>
#include <map>

namespace esp32part {
namespace {
std::string trim(const std::string& s) {
    // The casts below matter for bytes above 127, since isspace is undefined for a negative char.
    // A string of blanks only ends with b == e and gives an empty result.
    size_t b = 0, e = s.size();
    while (b < e && std::isspace(static_cast<unsigned char>(s[b]))) ++b;
    while (e > b && std::isspace(static_cast<unsigned char>(s[e - 1]))) --e;
    return s.substr(b, e - b);
}

std::string lower(std::string s) {
    for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return s;
}

// Empty parts are kept, because columns are identified by position: "a,,b" gives three parts, and
// an empty string gives one empty part.
std::vector<std::string> split(const std::string& s, char sep) {
    std::vector<std::string> parts;
    size_t start = 0;
    for (;;) {
        const size_t at = s.find(sep, start);
        parts.push_back(trim(s.substr(start, at == std::string::npos ? std::string::npos : at - start)));
        if (at == std::string::npos) return parts;
        start = at + 1;
    }
}

// "0x1000", "4096", "64K", "1M": false for anything else or above 32 bits.
bool parseNumber(const std::string& text, std::uint32_t& value) {
    std::string t = lower(trim(text));
    std::uint64_t scale = 1;
    // The suffix is taken off before the base is chosen, so it also works with hex: "0x10K" is 16
    // * 1024 = 16384.
    if (!t.empty() && (t.back() == 'k' || t.back() == 'm')) {
        scale = t.back() == 'k' ? 1024 : 1024 * 1024;
        t.pop_back();
    }
    int base = 10;
    // A bare "0x" is too short to count as hex; it is then read as decimal, stops at the x and is
    // refused.
    if (t.size() > 2 && t[0] == '0' && t[1] == 'x') {
        base = 16;
        t = t.substr(2);
    }
    if (t.empty()) return false;
    std::uint64_t v = 0;
    const auto [end, ec] = std::from_chars(t.data(), t.data() + t.size(), v, base);
    // The whole text must be consumed, otherwise "12abc" would pass as 12.
    if (ec != std::errc() || end != t.data() + t.size()) return false;
    // Dividing the limit avoids an overflow in the product: with M the largest accepted number is
    // 4095, as 4096M would be 2^32.
    if (v > 0xFFFFFFFFull / scale) return false;
    value = static_cast<std::uint32_t>(v * scale);
    return true;
}

const std::map<std::string, std::uint8_t> kTypes = {{"app", 0x00}, {"data", 0x01}};
// Built by a lambda called on the spot so that the map can be const. The loop adds ota_0 to ota_15
// as 0x10 to 0x1F.
const std::map<std::string, std::uint8_t> kAppSubTypes = [] {
    std::map<std::string, std::uint8_t> m{{"factory", 0x00}, {"test", 0x20}};
    for (int i = 0; i < 16; ++i) m["ota_" + std::to_string(i)] = static_cast<std::uint8_t>(0x10 + i);
    return m;
}();
const std::map<std::string, std::uint8_t> kDataSubTypes = {
    {"ota", 0x00},     {"phy", 0x01},      {"nvs", 0x02},   {"coredump", 0x03}, {"nvs_keys", 0x04},
    {"efuse", 0x05},   {"undefined", 0x06}, {"esphttpd", 0x80}, {"fat", 0x81},  {"spiffs", 0x82},
    {"littlefs", 0x83}};
// The values are bit masks that get combined, so a new flag needs a bit of its own.
const std::map<std::string, std::uint32_t> kFlags = {{"encrypted", 1}, {"readonly", 2}};

// Names take precedence over numbers, and v is written only on success.
bool byNameOrNumber(const std::map<std::string, std::uint8_t>& names, const std::string& text, std::uint8_t& v) {
    const auto it = names.find(lower(text));
    if (it != names.end()) {
        v = it->second;
        return true;
    }
    std::uint32_t n = 0;
    if (!parseNumber(text, n) || n > 0xFF) return false;
    v = static_cast<std::uint8_t>(n);
    return true;
}

std::string hex(std::uint32_t v) {
    char buf[16];
    const auto r = std::to_chars(buf, buf + sizeof buf, v, 16);
    // to_chars writes no terminator, so the end of the digits comes from r.ptr.
    return "0x" + std::string(buf, r.ptr);
}
}  // namespace

bool ParseCsv(const std::string& text, std::vector<Entry>& entries, std::string& error) {
    // After a failure, entries still holds the rows accepted before the bad one, so callers must
    // go by the return value.
    entries.clear();
    // The lowest offset the next partition may have. It starts 0x1000 bytes after the start of the
    // table, which keeps partitions off the table itself.
    std::uint32_t next = kTableOffset + 0x1000;
    size_t lineNo = 0, start = 0;
    // When the text ends in a newline, start equals the size once more and yields an empty line,
    // which is skipped. Empty text is accepted and gives no entries.
    while (start <= text.size()) {
        size_t end = text.find('\n', start);
        if (end == std::string::npos) end = text.size();
        std::string line = text.substr(start, end - start);
        start = end + 1;
        // Counted before blank and comment lines are skipped, so the number in a message matches
        // the line in the file.
        ++lineNo;
        const size_t hash = line.find('#');
        if (hash != std::string::npos) line.resize(hash);
        line = trim(line);
        if (line.empty()) continue;
        const std::string row = "row " + std::to_string(lineNo) + " (" + line + "): ";
        std::vector<std::string> cols = split(line, ',');
        // An offset may be blank but its comma must be there: "nvs,data,nvs,,0x6000" has five
        // columns.
        if (cols.size() < 5) {
            error = row + "a row needs name, type, subtype, offset and size";
            return false;
        }
        Entry e;
        e.Name = cols[0];
        // The binary record has 16 bytes for the name; a name of full length fills them without a
        // terminating zero.
        if (e.Name.empty() || e.Name.size() > 16) {
            error = row + "the name must have 1 to 16 characters";
            return false;
        }
        const auto type = kTypes.find(lower(cols[1]));
        std::uint32_t typeNumber = 0;
        // Numbers are accepted only from 0x40 to 0xFE, so the types 0 and 1 have to be written as
        // "app" and "data".
        if (type != kTypes.end()) {
            e.Type = type->second;
        } else if (parseNumber(cols[1], typeNumber) && typeNumber >= 0x40 && typeNumber <= 0xFE) {
            e.Type = static_cast<std::uint8_t>(typeNumber);
        } else {
            error = row + "unknown type \"" + cols[1] + "\"";
            return false;
        }
        // Other types have no subtype names, so an empty map leaves only numbers. The conditional
        // yields a temporary, which the const reference keeps alive for the rest of this pass.
        const auto& subNames = e.Type == 0 ? kAppSubTypes : e.Type == 1 ? kDataSubTypes
                                                                        : std::map<std::string, std::uint8_t>{};
        if (!byNameOrNumber(subNames, cols[2], e.SubType)) {
            error = row + "unknown subtype \"" + cols[2] + "\"";
            return false;
        }
        const std::uint32_t align = e.Type == 0 ? 0x10000 : 0x1000;
        if (cols[3].empty()) {
            // Rounds up to the alignment: if the previous partition ends at 0xF000, an app goes to
            // 0x10000 while a data partition stays at 0xF000.
            e.Offset = (next + align - 1) / align * align;
        } else if (!parseNumber(cols[3], e.Offset)) {
            error = row + "the offset \"" + cols[3] + "\" is not a number";
            return false;
        }
        if (e.Offset % align != 0) {
            error = row + "the offset " + hex(e.Offset) + " is not aligned to " + hex(align);
            return false;
        }
        if (!parseNumber(cols[4], e.Size) || e.Size == 0) {
            error = row + "the size \"" + cols[4] + "\" is not a positive number";
            return false;
        }
        // Rows must come in ascending order of offset; one that goes back is refused even if it
        // would fit in an earlier gap.
        if (e.Offset < next) {
            error = row + "the partition at " + hex(e.Offset) + " overlaps the one before it (which ends at " +
                    hex(next) + ")";
            return false;
        }
        // The sum is taken in 64 bits because it could wrap in 32. This also ensures that next can
        // hold the end of the partition.
        if (std::uint64_t(e.Offset) + e.Size > 0xFFFFFFFFull) {
            error = row + "the partition ends beyond 4 GB";
            return false;
        }
        if (cols.size() > 5 && !cols[5].empty()) {
            // Flags are separated by colons: "encrypted:readonly" gives 1 | 2 = 3.
            for (const std::string& flag : split(cols[5], ':')) {
                const auto f = kFlags.find(lower(flag));
                if (f == kFlags.end()) {
                    error = row + "unknown flag \"" + flag + "\"";
                    return false;
                }
                e.Flags |= f->second;
            }
        }
        for (const Entry& other : entries)
            if (other.Name == e.Name) {
                error = row + "the name \"" + e.Name + "\" is used twice";
                return false;
            }
        next = e.Offset + e.Size;
        entries.push_back(std::move(e));
    }
    return true;
}

bool ToBinary(const std::vector<Entry>& entries, std::vector<std::uint8_t>& out, std::string& error) {
    // Room for the MD5 entry and at least one end marker of FF.
    if ((entries.size() + 2) * 32 > kTableSize) {
        error = "the table has too many partitions (" + std::to_string(entries.size()) + ")";
        return false;
    }
    // Filling everything with FF first means that the space after the last record already reads as
    // the end marker.
    out.assign(kTableSize, 0xFF);
    auto put32 = [&](size_t at, std::uint32_t v) {
        // Lowest byte first: 0x10000 is stored as 00 00 01 00.
        for (int i = 0; i < 4; ++i) out[at + i] = static_cast<std::uint8_t>(v >> (8 * i));
    };
    size_t at = 0;
    for (const Entry& e : entries) {
        out[at] = 0xAA;
        out[at + 1] = 0x50;
        out[at + 2] = e.Type;
        out[at + 3] = e.SubType;
        put32(at + 4, e.Offset);
        put32(at + 8, e.Size);
        // Clears the name field of its FF filling, so that a shorter name is padded with zeros.
        std::fill(out.begin() + at + 12, out.begin() + at + 28, 0);
        std::copy(e.Name.begin(), e.Name.end(), out.begin() + at + 12);
        put32(at + 28, e.Flags);
        at += 32;
    }
    unsigned char digest[16];
    unsigned int len = 0;
    // The digest covers just the partition records, at bytes in all, and neither its own record
    // nor the filling. With three partitions that is the first 96 bytes.
    EVP_Digest(out.data(), at, digest, &len, EVP_md5(), nullptr);
    out[at] = 0xEB;
    out[at + 1] = 0xEB;
    // The digest takes the second half of its record; the 14 bytes between the marker and the
    // digest keep their FF.
    std::copy(digest, digest + 16, out.begin() + at + 16);
    return true;
}
}  // namespace esp32part
