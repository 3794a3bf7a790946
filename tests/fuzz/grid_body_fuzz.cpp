// The grid solver on any grid and any body: raw bytes become the grid's size,
// wrap and tile sets, the body's fields (NaN, infinities and huge values
// included), the step's time and some of its configuration, and the tiles,
// held in a buffer of exactly their size. It must never read outside the
// tiles, hang or crash, and a refused input must leave the body as it was.
#include "physics/grid_body.h"

#include <cfloat>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

namespace {

struct Reader {
    const uint8_t* data;
    size_t size;
    uint8_t byte() {
        if (!size) return 0;
        --size;
        return *data++;
    }
    float number() {
        uint8_t b[4];
        for (uint8_t& x : b) x = byte();
        float f;
        std::memcpy(&f, b, sizeof f);
        return f;
    }
};

void ignore(void*, uint8_t) {}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    Reader in{data, size};
    GridCollisionMap grid{};
    grid.columns = static_cast<uint16_t>(in.byte() % 48);
    grid.rows = static_cast<uint16_t>(in.byte() % 48);
    grid.cellWidth = in.byte() % 33;
    grid.cellHeight = in.byte() % 33;
    grid.wrap = in.byte() & 3;
    grid.solidTiles[0] = in.byte() | (in.byte() << 8u);
    grid.platformTiles[0] = in.byte() | (in.byte() << 8u);
    grid.originX = in.number();
    grid.originY = in.number();
    grid.friction = in.number();
    grid.restitution = in.number();

    PhysicsBody body;
    std::memset(&body, 0, sizeof body);
    body.shape = in.byte() % 3;
    body.type = in.byte() % 5;
    body.flags = in.byte();
    float* fields[] = {&body.x, &body.y, &body.prevX, &body.prevY, &body.vx, &body.vy, &body.halfWidth,
                       &body.halfHeight, &body.radius, &body.angle, &body.prevAngle, &body.angularVel,
                       &body.invMass, &body.invInertia, &body.offsetX, &body.offsetY, &body.restitution};
    for (float* f : fields) *f = in.number();
    body.cachedAngle = FLT_MAX;

    GridStepConfig cfg = grid_step_default_config();
    const uint8_t knobs = in.byte();
    cfg.maxCells = knobs & 1 ? 300 : cfg.maxCells;
    cfg.maxSweeps = static_cast<uint8_t>(knobs >> 1 & 3);
    cfg.bulletsOnly = knobs >> 3 & 1;
    cfg.restoreOnFailure = knobs >> 4 & 1;
    cfg.gravityVelY = in.number();
    cfg.skin = in.number();
    cfg.slop = in.number();
    const float dt = in.number();

    // The tiles: what is left, in a buffer of its own size.
    std::vector<uint8_t> tiles(in.data, in.data + in.size);
    grid.tiles = tiles.empty() ? nullptr : tiles.data();
    grid.tileBytes = static_cast<uint32_t>(tiles.size());

    const PhysicsBody before = body;
    GridStepResult result;
    body_step_against_grid(&result, &body, dt, &grid, &cfg, ignore, nullptr);
    if ((result.status & (GRID_INVALID_GRID | GRID_INVALID_BODY | GRID_INVALID_TIME)) &&
        std::memcmp(&before, &body, sizeof body) != 0)
        __builtin_trap();
    return 0;
}
