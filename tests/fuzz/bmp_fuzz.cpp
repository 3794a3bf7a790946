// The BMP reader on any bytes: it must refuse what it cannot read with its
// line, never read outside the input or allocate beyond what the input holds.
#include "media/bmp_reader.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    int status = -1;
    SDL_Surface* surface = read_bmp_memory(data, size, "input", &status);
    // A surface is handed out only with status 0; ASan watches every row written.
    if (surface && status != BMP_OK) __builtin_trap();
    SDL_FreeSurface(surface);
    return 0;
}
