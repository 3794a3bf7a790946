// The compiled program file (.kxr) as KivoCompiler writes it and KivoVM
// reads it: a 76-byte little-endian header, the marker "KXRCODE", then one
// text record per function. The header's digest is the SHA-256 of every byte
// after the marker up to the program's declared end; both sides compute it
// with program_digest.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <cstdio>

constexpr char kProgramMagic[4] = {'X', 'R', 'K', 'V'};
constexpr size_t kProgramHeaderSize = 76;
constexpr char kProgramMarker[] = "KXRCODE";
constexpr size_t kProgramMarkerLength = sizeof kProgramMarker - 1;

// The version the compiler writes, and the newest the VM loads.
constexpr uint8_t kProgramMajor = 0, kProgramMinor = 9, kProgramPatch = 9;

// Header flags.
constexpr uint8_t kProgramFlagDebug = 1;
constexpr uint8_t kProgramFlagCompressed = 2;
constexpr uint8_t kProgramFlagNoLineInfo = 4;

// On disk: magic 0..3, version 4..6, flags 7, compile time 8..11, header size
// 12..13, two reserved bytes, program size 16..19, function count 20..23,
// digest 24..55, twenty reserved zero bytes.
struct ProgramHeader {
    uint8_t major = kProgramMajor, minor = kProgramMinor, patch = kProgramPatch;
    uint8_t flags = 0;
    uint32_t compile_time = 0;
    uint16_t header_size = kProgramHeaderSize;
    uint32_t program_size = 0;
    uint32_t function_count = 0;
    std::array<uint8_t, 32> digest{};
};

std::array<uint8_t, kProgramHeaderSize> encode_program_header(const ProgramHeader& header);
// False when the magic is not there; every other field is taken as it stands.
bool decode_program_header(const uint8_t raw[kProgramHeaderSize], ProgramHeader* header);

// The SHA-256 of size bytes of in from offset on, read block by block. False
// when they cannot all be read or hashed. Leaves the file position anywhere.
bool program_digest(std::FILE* in, uint64_t offset, uint64_t size, uint8_t digest[32]);
