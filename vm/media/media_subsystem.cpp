/*
 * Describes the media library to the core as one table of module registrations and callbacks,
 * built on first use and then shared.
 */
#include "media/media.h"

#include "media/bitmap.h"
#include "media/display.h"
#include "media/draw.h"

namespace {

const SubsystemModule kModules[] = {
    {"Display", register_display_module},
    {"Draw", register_draw_module},
    {"Bitmap", register_bitmap_module},
};

void media_reset() {
    // Before the objects go: their textures die with the renderer.
    display_reset_settings();
    draw_state = DrawState();
}

Subsystem make_media_subsystem() {
    Subsystem s;
    s.name = "media";
    s.modules = kModules;
    s.module_count = static_cast<int>(sizeof kModules / sizeof kModules[0]);
    // A reset restores settings and drawing state, while shutdown goes straight to closing the
    // display.
    s.reset = media_reset;
    s.shutdown = display_close;
    s.free_bitmap = free_bitmap_native;
    s.bitmap_color_key = apply_bitmap_color_key;
    return s;
}

}  // namespace

const Subsystem& media_subsystem() {
    // Built once, at the first call, so the returned reference stays valid afterwards.
    static const Subsystem subsystem = make_media_subsystem();
    return subsystem;
}
