// The Draw module: colours, clearing, pixels, lines, rectangles, ellipses,
// polygons, console text, bitmaps, byte images through a palette and sprites,
// all on the Display's renderer. Display reads the background colour here.
#pragma once

#include "core/object.h"

#include <cstdint>

struct DrawState {
    uint32_t color_bg = 0x000000;   // 0xRRGGBB, the colour the view is cleared with
    uint32_t color_fg = 0xFFFFFF;   // all 32 bits kept; drawn with the lowest 24
    uint8_t font_index = 1;
};

extern DrawState draw_state;

// Draws value when it is a sprite and says whether it was one. Set by the
// game library when the Sprite module registers: no sprite exists before.
extern bool (*draw_sprite_hook)(Value value);
// Draws a sprite of a scene, seen by a camera at (cameraX, cameraY), after its
// animation step. Set with draw_sprite_hook.
struct SpriteData;
extern void (*draw_sprite_in_camera_hook)(SpriteData* sprite, float cameraX, float cameraY);

ObjModule* register_draw_module();
