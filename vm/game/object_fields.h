// How the debugger sees sprites, grid maps and scenes: their fields for each
// of its views, given through the game library's kinds.
#pragma once

#include "core/subsystem.h"

void sprite_fields(const void* data, ObjectView view, ObjectFields* out);
void grid_map_fields(const void* data, ObjectView view, ObjectFields* out);
void scene_fields(const void* data, ObjectView view, ObjectFields* out);
