// What the core calls of the media, game and physics library (display, draw,
// bitmaps, sprites, scenes, grid maps, input, timers, sound, physics). The
// library provides these; until it exists the stub library does.
#pragma once

#include "core/object.h"

ObjModule* register_display_module();
ObjModule* register_draw_module();
ObjModule* register_bitmap_module();
ObjModule* register_sprite_module();
ObjModule* register_scene_module();
ObjModule* register_gridmap_module();
ObjModule* register_input_module();
ObjModule* register_timer_module();
ObjModule* register_sound_module();

// Collector roots: the callback of every timer record in use, and both bodies
// of every contact record in use (mark_value / mark_object).
void mark_timer_roots();
void mark_contact_roots();
// The objects held by the native record of a sprite, scene or grid map.
void mark_abstract_record(ObjAbstract* object);

// Frees the SDL surface and texture of a bitmap and takes its bytes off the
// bitmap-bytes total; the core frees the record.
void free_bitmap_native(ObjBitmap* bitmap);

// free_vm: cancels the active timers (waiting for running callbacks) and
// resets every timer record; clears the contact records; clears the 16 input
// bindings, marks them initialised and forgets the last key poll.
void reset_timer_records();
void reset_contact_records();
void reset_input_bindings();

// Take the event at the ring's tail; true when a callback frame was started.
bool dispatch_timer_event();
bool dispatch_collision_event();
