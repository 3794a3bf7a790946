// Drawing of grid maps (Draw.tilemap, Draw.gridBitmap) and of scenes
// (Draw.scene) on the media library's renderer, with each map's picture cached
// in a texture. Draw's natives reach these through its hooks.
#pragma once

#include "core/object.h"

#include <cstdint>

struct GridMapData;

// Sets Draw's hooks to the natives below.
void install_map_drawing();

Value grid_map_draw_tilemap(int argc, Value* slots);
Value grid_map_draw_grid_bitmap(int argc, Value* slots);
// The scene's map, then its sprites, as its camera sees them.
Value grid_map_draw_scene(int argc, Value* slots);
// Destroys the map's cached texture (the grid map is freed).
void map_texture_release(GridMapData* map);

// A cache of W x tw by H x th pixels above this many bytes, or above the
// renderer's largest texture, is not made: such maps are drawn tile by tile.
constexpr uint64_t kMapCacheBudget = 16u << 20;
// Whether the map's last drawing went through its cached texture (tests).
bool map_drawn_from_cache(const GridMapData* map);
