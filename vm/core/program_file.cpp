/*
 * Converts the program header to and from its fixed byte layout and hashes a range of a file for
 * its digest field. Numbers go through put_le and get_le byte by byte, so neither the host's byte
 * order nor the padding of ProgramHeader reaches the encoded bytes. encode_program_header and
 * decode_program_header must keep the same offsets and widths.
 */
#include "core/program_file.h"

#include "core/sha256.h"

#include <cstring>

namespace {

// Lowest byte first: 0x1234 in two bytes gives 0x34, 0x12. Bits above the given width are dropped.
void put_le(uint8_t* at, uint32_t value, int bytes) {
    for (int i = 0; i < bytes; ++i) at[i] = static_cast<uint8_t>(value >> (8 * i));
}

uint32_t get_le(const uint8_t* at, int bytes) {
    uint32_t value = 0;
    for (int i = 0; i < bytes; ++i) value |= static_cast<uint32_t>(at[i]) << (8 * i);
    return value;
}

constexpr size_t kDigestBlock = 4096;

}  // namespace

std::array<uint8_t, kProgramHeaderSize> encode_program_header(const ProgramHeader& h) {
    // Zeroed first, so the reserved bytes that no line below writes are 0.
    std::array<uint8_t, kProgramHeaderSize> bytes{};
    std::memcpy(&bytes[0], kProgramMagic, sizeof kProgramMagic);
    bytes[4] = h.major;
    bytes[5] = h.minor;
    bytes[6] = h.patch;
    bytes[7] = h.flags;
    put_le(&bytes[8], h.compile_time, 4);
    put_le(&bytes[12], h.header_size, 2);
    put_le(&bytes[16], h.program_size, 4);
    put_le(&bytes[20], h.function_count, 4);
    std::memcpy(&bytes[24], h.digest.data(), h.digest.size());
    return bytes;
}

bool decode_program_header(const uint8_t raw[kProgramHeaderSize], ProgramHeader* h) {
    if (std::memcmp(raw, kProgramMagic, sizeof kProgramMagic) != 0) return false;
    h->major = raw[4];
    h->minor = raw[5];
    h->patch = raw[6];
    h->flags = raw[7];
    h->compile_time = get_le(raw + 8, 4);
    h->header_size = static_cast<uint16_t>(get_le(raw + 12, 2));
    h->program_size = get_le(raw + 16, 4);
    h->function_count = get_le(raw + 20, 4);
    std::memcpy(h->digest.data(), raw + 24, h->digest.size());
    return true;
}

bool program_digest(std::FILE* in, uint64_t offset, uint64_t size, uint8_t digest[32]) {
    static_assert(kSha256Size == 32);
    if (std::fseek(in, static_cast<long>(offset), SEEK_SET) != 0) return false;
    Sha256 sha;
    if (!sha256_init(&sha)) return false;
    uint8_t block[kDigestBlock];
    while (size > 0) {
        // The last block is cut to what remains: 10000 bytes are read as 4096, 4096 and 1808.
        const size_t want = size < kDigestBlock ? static_cast<size_t>(size) : kDigestBlock;
        if (std::fread(block, 1, want, in) != want || !sha256_update(&sha, block, want)) return false;
        size -= want;
    }
    return sha256_final(&sha, digest);
}
