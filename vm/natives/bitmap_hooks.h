// What the bitmap methods need of the media library.
#pragma once

#include "core/object.h"

// Gives the bitmap's surface, when it has one, the colour key of its tcolor
// (enabled), and drops its cached texture so that the next drawing builds it
// again with the key.
void bitmap_apply_color_key(ObjBitmap* bitmap);
