// The Draw module's registration and the state Display reads.
#include "media/draw.h"

#include "core/native.h"
#include "media/display.h"
#include "media/map_draw.h"

DrawState draw_state;

ObjModule* register_draw_module() {
    ObjModule* module = new_module(copy_string("Draw"));
    register_map_draw_natives(module);
    frame_clock.ticks = media_clock.ticks_ms();
    frame_clock.previous_ticks = frame_clock.ticks;
    frame_clock.delta = 0.0f;
    return module;
}
