// One body against a grid of tile ids: a swept pass that stops the body at the
// first solid or one-way platform cell it would reach in the step, bounces and
// slides it, then a static pass that pushes it out of the cells it still
// overlaps. No world and no VM objects: the ids of the cells that were hit go
// to the caller's sink.
#pragma once

#include "physics/physics_world.h"

#include <cstdint>

struct GridCollisionMap {
    const uint8_t* tiles;      // one id per cell, row by row
    uint32_t tileBytes;        // at least columns x rows
    float originX, originY;    // world position of the top-left corner
    uint16_t columns, rows;
    uint16_t cellWidth, cellHeight;
    uint32_t solidTiles[8];    // bit t of word t / 32
    uint32_t platformTiles[8]; // one-way platforms (a solid id stays solid)
    float friction;
    float restitution;
    uint8_t wrap;              // bit 0 horizontal, bit 1 vertical
};

struct GridStepConfig {
    uint32_t maxCells;         // cell look-ups per call, 1..256
    uint8_t maxSweeps;         // swept moves per call, 1..2
    uint8_t sweep;
    uint8_t bulletsOnly;
    uint8_t restoreOnFailure;
    uint8_t clearGrounded;
    float slop;
    float correctionRate;
    float maxCorrection;
    float restThreshold;
    float bounceThreshold;
    float skin;
    float platformTolerance;
    float gravityVelX, gravityVelY;  // velocity that gravity added this frame
};

enum GridContactKind : uint8_t {
    GRID_CONTACT_SOLID = 0x01,
    GRID_CONTACT_PLATFORM = 0x02,
    GRID_CONTACT_SWEPT = 0x04,
    GRID_CONTACT_APPROX = 0x08,  // found with the bounding circle
};

struct GridContact {
    float normalX, normalY;    // from the body into the cell
    float point0X, point0Y, point1X, point1Y;
    float depth;
    uint8_t pointCount;
    float fraction;
    uint16_t column, row;      // wrapped
    int32_t rawColumn, rawRow;
    uint8_t tileId;
    uint8_t kind;
};

enum GridStepStatus : uint16_t {
    GRID_INVALID_GRID = 0x0001,
    GRID_INVALID_BODY = 0x0002,
    GRID_CELL_BUDGET = 0x0004,
    GRID_NONFINITE_BOUNDS = 0x0008,
    GRID_SWEEPS_EXHAUSTED = 0x0010,
    GRID_CONFIG_CLAMPED = 0x0020,
    GRID_APPROX_TOI = 0x0040,
    GRID_CONTACT_MERGED = 0x0080,
    GRID_INVALID_TIME = 0x0100,
};

struct GridStepResult {
    uint16_t staticCount;
    uint8_t sweptCount;
    uint16_t status;
    uint8_t grounded;
};

// Receives the tile id of every resolved contact, in order.
typedef void (*GridHitSink)(void* context, uint8_t tileId);

// The configuration a sprite's step uses; maxCorrection and the thresholds
// that depend on gravity are filled in by the caller.
GridStepConfig grid_step_default_config();

inline bool grid_tile_in(const uint32_t set[8], uint8_t t) { return (set[t >> 5] >> (t & 31)) & 1u; }

void body_step_against_grid(GridStepResult* result, PhysicsBody* body, float dt, const GridCollisionMap* grid,
                            const GridStepConfig* config, GridHitSink sink, void* context);

// The cell index floor(quotient) of a coordinate divided by a cell size, or
// false when the quotient is not finite or lies beyond a 32-bit index.
// Shared with the sprite sweeps, so that no coordinate becomes a wild integer.
bool grid_cell_index(float quotient, int32_t* index);
