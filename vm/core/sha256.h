// SHA-256 in steps, for digests of data read block by block. OpenSSL does the
// hashing; this header keeps its types out of the VM's other files.
#pragma once

#include <cstddef>
#include <cstdint>

constexpr size_t kSha256Size = 32;

struct Sha256 {
    // Room for OpenSSL's context (checked where it is used).
    alignas(8) unsigned char state[128];
};

// Each returns false when OpenSSL reports a failure.
bool sha256_init(Sha256* sha);
bool sha256_update(Sha256* sha, const void* data, size_t size);
bool sha256_final(Sha256* sha, uint8_t digest[kSha256Size]);
