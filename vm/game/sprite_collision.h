// Collision queries of sprites: against other sprites through the engine's
// contact tests, and against the cells of a grid map by a sweep from the
// previous to the current position. They report and move nothing.
#pragma once

#include "game/grid_map.h"
#include "game/sprite.h"
#include "physics/contact_tests.h"

#include <cstdint>

// 256 bits: value v is in the set when bit v & 31 of word v >> 5 is set.
struct CellValueSet {
    uint32_t words[8];
};

inline bool cell_value_in(const CellValueSet* set, uint8_t v) { return (set->words[v >> 5] >> (v & 31)) & 1u; }
inline void cell_value_add(CellValueSet* set, uint8_t v) { set->words[v >> 5] |= 1u << (v & 31); }

// Every item that is an integer 0..255; no list gives the empty set.
void cell_value_set_from_list(const ObjList* list, CellValueSet* set);
// An integer, list or array of integers, as the grid map queries take them;
// false for any other value.
bool cell_value_set_from_value(Value value, CellValueSet* set);
// The cell's value tested against the set; outside the map false unless the
// axis wraps.
bool grid_cell_in_set(const GridMapData* grid, const CellValueSet* set, int32_t column, int32_t row);

struct TileContact {
    uint16_t column, row;   // wrapped into the map
    uint8_t value;
    float nx, ny;           // from the cell towards the sprite
    int32_t cellX, cellY;   // before wrapping
};

constexpr int kMaxTileContacts = 8;

// The collider centre in world coordinates (the position when there is no
// valid collider).
void sprite_collider_center(SpriteData* sprite, float* x, float* y);
// From the sprite's y down to the lowest point of its rotated rectangle.
float sprite_collider_bottom(SpriteData* sprite);
// The static body the contact tests see; false for an invalid collider.
bool sprite_query_shape(SpriteData* sprite, PhysicsBody* shape);
bool sprite_shapes_overlap(SpriteData* a, SpriteData* b, ContactManifold* manifold);
// Up to kMaxTileContacts cells of the set touched on the way from the
// previous position to the current one.
int sprite_tile_sweep(SpriteData* sprite, const GridMapData* grid, const CellValueSet* set, TileContact* contacts);

// The Sprite members hits, contacts and hitsGrid.
Value sprite_hits_native(int argc, Value* slots);
Value sprite_contacts_native(int argc, Value* slots);
Value sprite_hits_grid_native(int argc, Value* slots);
