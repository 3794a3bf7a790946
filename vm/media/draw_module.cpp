// The Draw module's registration and the state Display reads.
#include "media/draw.h"

#include "core/native.h"
#include "media/display.h"

DrawState draw_state;

ObjModule* register_draw_module() {
    ObjModule* module = new_module(copy_string("Draw"));
    frame_clock.ticks = media_clock.ticks_ms();
    frame_clock.previous_ticks = frame_clock.ticks;
    frame_clock.delta = 0.0f;
    return module;
}
