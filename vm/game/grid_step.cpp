/*
 * Moves sprites against the solid and platform tiles of a grid map and collects the tile values
 * reported as hits. For each sprite a temporary physics body is built from its collider and
 * motion, stepped once against a description of the grid, and its position, velocity and angle are
 * copied back. grid_map_hits_native does this for one sprite or a list, with one shared hit list.
 */
#include "game/grid_step.h"

#include "core/error.h"
#include "core/vm.h"
#include "game/sprite_collider.h"
#include "media/display.h"
#include "physics/grid_body.h"

#include <cfloat>
#include <cmath>
#include <cstring>

namespace {

constexpr float kDegToRad = 0.017453292f;
constexpr float kRadToDeg = 57.295776f;
constexpr float kMaxAngularVel = 12.566371f;
constexpr float kMaxStep = 0.05f;

// Written as a negated test so that NaN also becomes 0.
float clamp01(float v) { return !(v > 0.0f) ? 0.0f : v > 1.0f ? 1.0f : v; }

void rotate(float x, float y, float angle, float* ox, float* oy) {
    float c = 1.0f, s = 0.0f;
    if (angle != 0.0f) physics_cos_sin(angle, &c, &s);
    *ox = c * x - s * y;
    *oy = s * x + c * y;
}

// Appending may collect garbage, so the caller must keep the list reachable during the step.
void append_tile(void* context, uint8_t tile) { list_append(static_cast<ObjList*>(context), make_int(tile)); }

}  // namespace

void sprite_step_against_grid(SpriteData* s, const GridMapData* g, const CellValueSet* solids,
                              const CellValueSet* platforms, ObjList* hitList, float dt) {
    // A sprite without a dynamic body or a usable collider is skipped silently and adds no hits.
    if (!s || !g || !s->body || s->bodyType != BODY_DYNAMIC) return;
    SpriteColliderShape shape;
    if (!sprite_collider_shape(s, &shape)) return;
    SpriteBody* sb = s->body;
    const float a = s->angle * kDegToRad;
    float ox, oy;
    rotate(shape.offsetX, shape.offsetY, a, &ox, &oy);

    PhysicsBody b;
    std::memset(&b, 0, sizeof b);
    b.type = BODY_DYNAMIC;
    b.flags = BODY_ENABLED | BODY_COLLIDABLE;
    b.shape = shape.kind;
    b.halfWidth = shape.halfWidth;
    b.halfHeight = shape.halfHeight;
    b.radius = shape.radius;
    // The body sits at the collider's centre, not at the sprite's position: at angle 0, a sprite
    // at x 100 with offset 4 gives 104. The previous position gets the same offset, so the
    // movement between them is unchanged.
    b.x = s->x + ox;
    b.y = s->y + oy;
    b.prevX = s->prevX + ox;
    b.prevY = s->prevY + oy;
    b.angle = b.prevAngle = a;
    b.vx = sb->vx;
    b.vy = sb->vy;
    b.invMass = sb->invMass > 0.0f ? sb->invMass : 1.0f;
    b.friction = clamp01(sb->friction);
    b.restitution = g->bouncy ? clamp01(sb->elasticity) : 0.0f;
    b.gravityScale = sb->gravityScale;
    b.cachedAngle = FLT_MAX;
    b.category = 1;
    b.mask = 0xFFFF;
    // With fixed rotation both fields keep the zero from memset, so contacts cannot turn the body.
    // Otherwise a box of mass 2 and half sizes 3 and 4 has inertia 2 * 25 / 3, about 16.7. A tiny
    // inertia gives 0 instead of a huge inverse.
    if (!sb->fixedRotation) {
        const float m = sb->mass > 0.0f ? sb->mass : 1.0f;
        const float inertia = shape.kind == SHAPE_CIRCLE
                                  ? m * 0.5f * shape.radius * shape.radius
                                  : m * (shape.halfWidth * shape.halfWidth + shape.halfHeight * shape.halfHeight) *
                                        0.33333334f;
        b.angularVel = sb->angularVel;
        b.invInertia = inertia > 1e-9f ? 1.0f / inertia : 0.0f;
    }
    body_update_bounds(&b, false);
    const float startX = b.x, startY = b.y, startAngle = b.angle;

    GridCollisionMap grid{};
    grid.tiles = g->cells;
    grid.tileBytes = g->cellCount;
    grid.originX = g->x;
    grid.originY = g->y;
    grid.columns = g->width;
    grid.rows = g->height;
    grid.cellWidth = g->tileWidth;
    grid.cellHeight = g->tileHeight;
    std::memcpy(grid.solidTiles, solids->words, sizeof grid.solidTiles);
    std::memcpy(grid.platformTiles, platforms->words, sizeof grid.platformTiles);
    grid.friction = clamp01(sb->friction);
    grid.restitution = g->bouncy ? clamp01(g->elasticity) : 0.0f;
    // Bit 0 wraps x and bit 1 wraps y, so here the axes wrap independently, unlike in the route
    // queries.
    grid.wrap = static_cast<uint8_t>((g->wrapX ? 1 : 0) | (g->wrapY ? 2 : 0));

    GridStepConfig cfg = grid_step_default_config();
    cfg.maxCorrection = static_cast<float>(g->tileWidth > g->tileHeight ? g->tileWidth : g->tileHeight);
    const float scale = std::fmax(1.0f, std::fabs(sb->gravityScale));
    // The threshold grows with gravity but stays at 0.1 or more: a gravity scale of 2 with a
    // stepGravityAbs of 1.5 gives 2 * 2 * 1.5 = 6.
    cfg.bounceThreshold = std::fmax(0.1f, scale * 2.0f * sb->stepGravityAbs);
    cfg.gravityVelX = 0.0f;
    cfg.gravityVelY = sb->gravityScale * sb->stepGravity;

    GridStepResult result;
    body_step_against_grid(&result, &b, dt, &grid, &cfg, append_tile, hitList);

    // Written back only when moved: a round trip through the offset would
    // nudge a resting sprite by a rounding step every frame.
    if (b.x != startX || b.y != startY || b.angle != startAngle) {
        // The step may have turned the body, so the offset is rotated by the final angle before it
        // is taken off again.
        float fx, fy;
        rotate(shape.offsetX, shape.offsetY, b.angle, &fx, &fy);
        s->x = b.x - fx;
        s->y = b.y - fy;
    }
    sb->vx = b.vx;
    sb->vy = b.vy;
    if (!sb->fixedRotation) {
        sb->angularVel = std::fmax(-kMaxAngularVel, std::fmin(kMaxAngularVel, b.angularVel));
        const float degrees = b.angle * kRadToDeg;
        if (b.angle != startAngle && degrees != s->angle) {
            s->angle = degrees;
            s->transformVersion++;
        }
    }
    if (result.grounded || (b.flags & BODY_GROUNDED)) sb->onGround = 1;
}

// List entries that are not sprites are skipped. The values of all sprites end up in one list, in
// list order, without telling which sprite hit what. A frame delta of 0.2 is cut to 0.05, so a
// slow frame moves sprites less far.
Value grid_map_hits_native(int argc, Value* slots) {
    if (argc != 1)
        return vm_runtime_error(ERR_INVALID_ARG_NUMBER, "Method 'hits' expects 1 argument (sprite or list of sprites).");
    const Value target = slots[1];
    if (!sprite_of(target) && !is_list(target))
        return vm_runtime_error(ERR_TYPE_MISMATCH, "Argument must be a sprite or list of sprites.");
    const GridMapData* g = grid_map_data(slots[0]);
    CellValueSet solids, platforms;
    cell_value_set_from_list(g->solids, &solids);
    cell_value_set_from_list(g->platforms, &platforms);
    float dt = frame_clock.delta;
    if (dt > kMaxStep) dt = kMaxStep;
    ObjList* hits = new_list();
    push(make_obj(hits));
    if (SpriteData* s = sprite_of(target)) {
        sprite_step_against_grid(s, g, &solids, &platforms, hits, dt);
    } else {
        // Appending may collect: the list stays in its slot and is read afresh.
        for (int32_t i = 0; i < as<ObjList>(target)->count; ++i)
            if (SpriteData* s = sprite_of(as<ObjList>(target)->items[i]))
                sprite_step_against_grid(s, g, &solids, &platforms, hits, dt);
    }
    pop();
    return make_obj(hits);
}
