// The Draw module's state that Display reads. The drawing natives come with
// the Draw module itself.
#pragma once

#include "core/object.h"

#include <cstdint>

struct DrawState {
    uint32_t color_bg = 0x000000;   // 0xRRGGBB, the colour the view is cleared with
    uint32_t color_fg = 0xFFFFFF;
};

extern DrawState draw_state;

ObjModule* register_draw_module();
