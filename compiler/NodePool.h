// Small fixed-size blocks for the compiler's tree and symbol-table nodes: a
// large program makes a few hundred thousand of them, in bursts.
#pragma once

#include <cstddef>

void* poolAllocate(std::size_t size);
// size is the one the block was allocated with.
void poolRelease(void* p, std::size_t size) noexcept;
