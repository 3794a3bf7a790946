// KivoCompiler entry point.
#include "Driver.h"
#include "SmallBlocks.h"

#include "core/vm.h"
#include "platform/sanitizers.h"

#include <malloc.h>
#include <sys/mman.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <new>

namespace {

// A large program's tree, symbol table and code are tens of megabytes of
// small blocks, and faulting in their pages one by one took a fifth of the
// compile time. The heap is reserved in one piece and, where the system gives
// transparent huge pages on request, backed by them: 512 times fewer faults.
// Only address space is reserved; pages are still touched as they are used.
void reserveHeap() {
    constexpr std::size_t kReserve = std::size_t{256} << 20;
    constexpr std::uintptr_t kHugePage = std::uintptr_t{2} << 20;
    mallopt(M_TOP_PAD, static_cast<int>(kReserve));
    mallopt(M_TRIM_THRESHOLD, static_cast<int>(kReserve));
    // Big blocks from the same heap rather than from mappings of their own.
    mallopt(M_MMAP_THRESHOLD, 32 << 20);
    // No fast bins: each larger request swept all of them together again,
    // thousands of times for a big program's functions.
    mallopt(M_MXFAST, 0);
    // A block larger than what is left at the heap's top makes it grow now,
    // by the reserve.
    const auto start = reinterpret_cast<std::uintptr_t>(sbrk(0));
    void* volatile block = std::malloc(std::size_t{1} << 20);  // volatile: not elided
    std::free(block);
    const auto end = reinterpret_cast<std::uintptr_t>(sbrk(0));
    const std::uintptr_t from = (start + kHugePage - 1) & ~(kHugePage - 1);
    const std::uintptr_t to = end & ~(kHugePage - 1);
    if (to > from) madvise(reinterpret_cast<void*>(from), to - from, MADV_HUGEPAGE);
}

}  // namespace

// The program's own small blocks (SmallBlocks.h); the sanitizers keep theirs,
// so that they see every block on its own.
#if !KIVO_ASAN
void* operator new(std::size_t size) {
    if (void* p = smallBlockAllocate(size)) return p;
    for (;;) {
        if (void* p = std::malloc(size ? size : 1)) return p;
        std::new_handler handler = std::get_new_handler();
        if (!handler) throw std::bad_alloc();
        handler();
    }
}
void operator delete(void* p) noexcept {
    if (!smallBlockRelease(p)) std::free(p);
}
void operator delete(void* p, std::size_t) noexcept {
    if (!smallBlockRelease(p)) std::free(p);
}
#endif

int main(int argc, char** argv) {
    reserveHeap();
    // The listing of a large program is megabytes: written a block of the
    // file's size at a time, a 50,000-line program took 2,600 writes. The
    // C library takes a size only with a buffer of the caller's; this one
    // serves the stream until the exit flushes it. A terminal keeps its line
    // buffering.
    if (!isatty(STDOUT_FILENO)) {
        constexpr std::size_t kListingBuffer = std::size_t{1} << 20;
        static char* const buffer = static_cast<char*>(std::malloc(kListingBuffer));
        if (buffer) setvbuf(stdout, buffer, _IOFBF, kListingBuffer);
    }
    init_vm();
    compilerExitsAfterRun = true;
    int code = compilerMain(argc, argv);
    // The VM's objects go with the process (see compilerExitsAfterRun).
    return code;
}
