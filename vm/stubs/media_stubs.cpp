// Stand-ins for the media, game and physics library: its modules register
// empty, it has no timers, contacts, bitmaps or input bindings of its own.
#include "core/media_services.h"
#include "core/native.h"
#include "natives/bitmap_hooks.h"

ObjModule* register_display_module() { return empty_native_module("Display"); }
ObjModule* register_draw_module() { return empty_native_module("Draw"); }
ObjModule* register_bitmap_module() { return empty_native_module("Bitmap"); }
ObjModule* register_sprite_module() { return empty_native_module("Sprite"); }
ObjModule* register_scene_module() { return empty_native_module("Scene"); }
ObjModule* register_gridmap_module() { return empty_native_module("GridMap"); }
ObjModule* register_input_module() { return empty_native_module("Input"); }
ObjModule* register_timer_module() { return empty_native_module("Timer"); }
ObjModule* register_sound_module() { return empty_native_module("Sound"); }

void mark_timer_roots() {}
void mark_contact_roots() {}
void mark_abstract_record(ObjAbstract*) {}

void free_bitmap_native(ObjBitmap* bitmap) {
    bitmap->surface = nullptr;
    bitmap->texture = nullptr;
}

// Without the media library a bitmap has no surface or texture to key.
void bitmap_apply_color_key(ObjBitmap*) {}

void reset_timer_records() {}
void reset_contact_records() {}
void reset_input_bindings() {}

bool dispatch_timer_event() { return false; }
bool dispatch_collision_event() { return false; }
