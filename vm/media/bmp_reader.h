// The VM's own BMP reader: 16-, 24- and 32-bit files, uncompressed or with bit
// fields, top-down or bottom-up, decoded into an RGB565 surface (the boards'
// display format). Every failure prints one line to standard output and sets
// SDL's error text; a file whose header claims more than it holds is refused
// before anything is allocated for its pixels.
#pragma once

#include <SDL2/SDL.h>

#include <cstddef>
#include <cstdint>

enum BmpStatus : int {
    BMP_OK = 0,
    BMP_FAILED = 1,
    BMP_NO_MEMORY = 2,
};

// Largest width or height: the bitmap record keeps both in 16 bits.
constexpr int32_t kBmpMaxSide = 65535;

// drive 0 (flash) or 1 (SD card); path already resolved to a host path.
// status (may be null) gets a BmpStatus. The surface belongs to the caller.
SDL_Surface* read_bmp(int drive, const char* path, int* status);
// The same reader over a file already in memory; name stands for the path in
// the messages.
SDL_Surface* read_bmp_memory(const uint8_t* data, size_t size, const char* name, int* status);
