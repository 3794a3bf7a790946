#include "NodePool.h"

#include "platform/sanitizers.h"

#include <mutex>
#include <new>
#include <vector>

namespace {

#if KIVO_ASAN
constexpr bool kPooled = false;  // the sanitizer sees every node on its own
#else
constexpr bool kPooled = true;
#endif

// Blocks of one size class are cut from large chunks and go back to their
// class's free list. Chunks stay for the process, listed where the leak
// checker finds them.
constexpr std::size_t kGrain = 16;
constexpr std::size_t kClasses = 32;  // up to 512 bytes; larger nodes use the heap
constexpr std::size_t kChunk = std::size_t{256} << 10;

struct FreeBlock {
    FreeBlock* next;
};

struct NodePool {
    FreeBlock* free[kClasses] = {};
    char* at = nullptr;
    char* end = nullptr;
};

thread_local NodePool pool;
std::mutex chunksMutex;
std::vector<void*>* chunks = nullptr;

std::size_t sizeClass(std::size_t size) { return (size + kGrain - 1) / kGrain; }

void* newChunk() {
    void* chunk = ::operator new(kChunk);
    std::lock_guard<std::mutex> lock(chunksMutex);
    if (!chunks) chunks = new std::vector<void*>;
    chunks->push_back(chunk);
    return chunk;
}
}  // namespace

void* poolAllocate(std::size_t size) {
    const std::size_t c = sizeClass(size);
    if (!kPooled || c >= kClasses) return ::operator new(size);
    if (FreeBlock* b = pool.free[c]) {
        pool.free[c] = b->next;
        return b;
    }
    const std::size_t bytes = c * kGrain;
    if (static_cast<std::size_t>(pool.end - pool.at) < bytes) {
        pool.at = static_cast<char*>(newChunk());
        pool.end = pool.at + kChunk;
    }
    void* p = pool.at;
    pool.at += bytes;
    return p;
}

void poolRelease(void* p, std::size_t size) noexcept {
    if (!p) return;
    const std::size_t c = sizeClass(size);
    if (!kPooled || c >= kClasses) {
        ::operator delete(p);
        return;
    }
    auto* b = static_cast<FreeBlock*>(p);
    b->next = pool.free[c];
    pool.free[c] = b;
}
