// KivoCompiler's small heap blocks. A large program makes a few hundred
// thousand strings, vectors and map nodes of a few dozen bytes, most of them
// kept to the end of the compile; the C library's general allocator spent
// about a tenth of the instructions on them. Here each size class has its
// own chunks in one reserved region and its own free list, and a block's
// class is found from its address, so that an unsized delete needs no header.
#pragma once

#include <cstddef>

// Largest request served here.
inline constexpr std::size_t kSmallBlockMax = 256;

// A block of at least size bytes, aligned for any object; nullptr when size
// is over kSmallBlockMax or the region is full or could not be reserved.
void* smallBlockAllocate(std::size_t size) noexcept;
// Takes p back when it is a small block and returns true; false for any other
// pointer (null included), which is left to its own allocator.
bool smallBlockRelease(void* p) noexcept;
