// The low-level calls rather than EVP: EVP sets up OpenSSL's providers and
// configuration, which costs KivoVM megabytes of resident memory at start-up
// for one digest of the program.
#define OPENSSL_SUPPRESS_DEPRECATED
#include "core/sha256.h"

#include <openssl/sha.h>

static_assert(sizeof(SHA256_CTX) <= sizeof(Sha256::state) && alignof(SHA256_CTX) <= 8);
static_assert(SHA256_DIGEST_LENGTH == kSha256Size);

namespace {

SHA256_CTX* context(Sha256* sha) { return reinterpret_cast<SHA256_CTX*>(sha->state); }

}  // namespace

bool sha256_init(Sha256* sha) { return SHA256_Init(context(sha)) == 1; }

bool sha256_update(Sha256* sha, const void* data, size_t size) {
    return SHA256_Update(context(sha), data, size) == 1;
}

bool sha256_final(Sha256* sha, uint8_t digest[kSha256Size]) {
    return SHA256_Final(digest, context(sha)) == 1;
}
