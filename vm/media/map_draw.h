// Draw's natives for grid maps and scenes (Draw.tilemap, Draw.gridBitmap,
// Draw.scene). Their records belong to the game library, which draws them on
// Draw's calls: it sets these hooks when its descriptor is made. Without it
// no grid map or scene exists, and the natives refuse their argument.
#pragma once

#include "core/object.h"

extern NativeFn draw_tilemap_hook;
extern NativeFn draw_grid_bitmap_hook;
extern NativeFn draw_scene_hook;

Value map_draw_tilemap(int argc, Value* slots);
Value map_draw_grid_bitmap(int argc, Value* slots);
Value map_draw_scene(int argc, Value* slots);
