#include "SmallBlocks.h"

#include <sys/mman.h>

#include <atomic>
#include <cstdint>

namespace {

constexpr std::size_t kGrain = 16;
constexpr std::size_t kClasses = kSmallBlockMax / kGrain;
constexpr std::size_t kChunkShift = 16;  // 64 KiB chunks, each of one class
constexpr std::size_t kChunk = std::size_t{1} << kChunkShift;
// Address space only: pages are touched as blocks are cut from them.
constexpr std::size_t kRegion = std::size_t{1} << 30;
constexpr std::size_t kChunkCount = kRegion / kChunk;

struct FreeBlock {
    FreeBlock* next;
};

// Each thread cuts from chunks of its own and keeps its own free lists; a
// block released by another thread joins that thread's list.
struct ThreadBlocks {
    FreeBlock* free[kClasses];
    char* at[kClasses];
    char* end[kClasses];
};
thread_local ThreadBlocks blocks;

std::uint8_t chunkClass[kChunkCount];  // written before the chunk's first block is handed out
std::atomic<std::size_t> chunksTaken{0};

char* mapRegion() noexcept {
    void* p = mmap(nullptr, kRegion, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
    if (p == MAP_FAILED) return nullptr;
    // The mapping's start need not be chunk-aligned: the region starts at the
    // first aligned chunk and ends one chunk short.
    const auto start = reinterpret_cast<std::uintptr_t>(p);
    const std::uintptr_t aligned = (start + kChunk - 1) & ~(std::uintptr_t{kChunk} - 1);
    madvise(p, kRegion, MADV_HUGEPAGE);
    return reinterpret_cast<char*>(aligned);
}

char* regionBase() noexcept {
    static char* const base = mapRegion();
    return base;
}

std::size_t usableChunks(const char* base) noexcept {
    // One chunk is lost to the alignment unless the mapping was aligned.
    return base ? kChunkCount - 1 : 0;
}

bool newChunk(char* base, std::size_t c) noexcept {
    const std::size_t index = chunksTaken.fetch_add(1, std::memory_order_relaxed);
    if (index >= usableChunks(base)) return false;
    chunkClass[index] = static_cast<std::uint8_t>(c);
    blocks.at[c] = base + (index << kChunkShift);
    blocks.end[c] = blocks.at[c] + kChunk;
    return true;
}

}  // namespace

void* smallBlockAllocate(std::size_t size) noexcept {
    if (size > kSmallBlockMax) return nullptr;
    const std::size_t c = size ? (size - 1) / kGrain : 0;
    if (FreeBlock* b = blocks.free[c]) {
        blocks.free[c] = b->next;
        return b;
    }
    const std::size_t bytes = (c + 1) * kGrain;
    if (static_cast<std::size_t>(blocks.end[c] - blocks.at[c]) < bytes) {
        char* base = regionBase();
        if (!base || !newChunk(base, c)) return nullptr;
    }
    void* p = blocks.at[c];
    blocks.at[c] += bytes;
    return p;
}

bool smallBlockRelease(void* p) noexcept {
    char* base = regionBase();
    const auto at = reinterpret_cast<std::uintptr_t>(p);
    const auto from = reinterpret_cast<std::uintptr_t>(base);
    if (!base || at < from || at - from >= (usableChunks(base) << kChunkShift)) return false;
    const std::size_t c = chunkClass[(at - from) >> kChunkShift];
    auto* b = static_cast<FreeBlock*>(p);
    b->next = blocks.free[c];
    blocks.free[c] = b;
    return true;
}
