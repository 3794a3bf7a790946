// A DYNAMIC sprite moved against the solid and platform cells of a grid map
// by the engine's grid solver, for GridMap.hits.
#pragma once

#include "game/grid_map.h"
#include "game/sprite.h"
#include "game/sprite_collision.h"

// Moves the sprite over dt seconds and appends the ids of the cells it hit to
// hitList (which the caller keeps reachable). Sprites without a body, or not
// DYNAMIC, are left alone.
void sprite_step_against_grid(SpriteData* sprite, const GridMapData* grid, const CellValueSet* solidTiles,
                              const CellValueSet* platformTiles, ObjList* hitList, float dt);

// GridMap.hits (sprite or list of sprites).
Value grid_map_hits_native(int argc, Value* slots);
