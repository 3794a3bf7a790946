// Routes, distances, neighbours and sight lines on a grid map, in cells and
// 4-connected steps; the members dMap, path, nearest, around, see, dir, hits.
#pragma once

#include "core/object.h"
#include "game/grid_map.h"
#include "game/sprite_collision.h"

#include <cstdint>

// Breadth-first distances from every target cell: 0 on targets, steps
// saturated at 254, 255 where never reached. queue holds one entry per cell.
// With wrap both axes wrap, whatever the map's own flags say.
void grid_distance_fill(const GridMapData* grid, const CellValueSet* targets, const CellValueSet* passables, bool wrap,
                        uint8_t* distances, uint32_t* queue);

// The native of a query member by name, or null.
NativeFn grid_map_query_native(const char* name);
