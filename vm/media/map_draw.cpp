/*
 * Forwards three Draw natives to whatever hooks are set, handing over the arguments and the result
 * unchanged.
 */
#include "media/map_draw.h"

#include "core/error.h"

NativeFn draw_tilemap_hook = nullptr;
NativeFn draw_grid_bitmap_hook = nullptr;
NativeFn draw_scene_hook = nullptr;

namespace {

// Without a hook every call answers a type mismatch, whatever its arguments were.
Value drawn_by(NativeFn hook, int argc, Value* slots) {
    return hook ? hook(argc, slots) : make_error(ERR_TYPE_MISMATCH);
}

}  // namespace

Value map_draw_tilemap(int argc, Value* slots) { return drawn_by(draw_tilemap_hook, argc, slots); }
Value map_draw_grid_bitmap(int argc, Value* slots) { return drawn_by(draw_grid_bitmap_hook, argc, slots); }
Value map_draw_scene(int argc, Value* slots) { return drawn_by(draw_scene_hook, argc, slots); }
