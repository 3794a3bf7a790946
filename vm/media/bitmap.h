// Bitmap objects over RGB565 surfaces, and the Bitmap module.
#pragma once

#include "core/object.h"

#include <SDL2/SDL.h>

#include <cstdint>

// What a bitmap adds to the VM's native memory in use besides its pixels.
constexpr int32_t kBitmapOverhead = 60;

// Loads a unit path ("flash:a.bmp", "sd:b.bmp", "c.bmp") with its colour key
// (0xRRGGBB). Null on failure (the reader's line and "Failed to load image"
// printed); status gets a BmpStatus.
ObjBitmap* load_bitmap(const char* program_path, uint32_t tcolor, int* status);
// The bitmap's texture on the current renderer, made when missing; null
// without a renderer.
SDL_Texture* bitmap_texture(ObjBitmap* bitmap);
inline SDL_Surface* bitmap_surface(ObjBitmap* bitmap) { return static_cast<SDL_Surface*>(bitmap->surface); }

// The core's bitmap hooks.
void free_bitmap_native(ObjBitmap* bitmap);
void apply_bitmap_color_key(ObjBitmap* bitmap);
// Destroys every bitmap's cached texture (the renderer is about to go).
void drop_bitmap_textures();

ObjModule* register_bitmap_module();
