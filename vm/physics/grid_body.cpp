/*
 * Moves one body against a tile grid in two stages that share a budget of cell look-ups and a
 * status word. The swept stage finds the earliest hit along the path, stops the body there,
 * applies an impulse and goes on with the time left. The static stage takes the pose that results,
 * gathers contacts by direction and pushes the body out. Both turn a solid cell into a static box
 * body for the general contact tests and give platforms a one-way test of their own. World y grows
 * downwards, and normals point from the body into the cell.
 */
#include "physics/grid_body.h"

#include "physics/contact_tests.h"
#include "physics/physics_internal.h"

#include <cfloat>
#include <cmath>

using namespace physics_detail;

namespace {

// Lies a little under 2^31, so a float within it converts to int32_t and one step to a
// neighbouring cell cannot overflow. Two such indices span fewer than 2^32 cells, which lets
// cell_range multiply two spans in 64 bits.
constexpr float kIndexLimit = 2.147483e9f;

struct Pose {
    float x, y, a;
};

// The angle is blended as a plain number, not the shorter way round: from 0 to 7 it passes 3.5 at
// t = 0.5.
Pose lerp(Pose s, Pose e, float t) { return {s.x + (e.x - s.x) * t, s.y + (e.y - s.y) * t, s.a + (e.a - s.a) * t}; }

// The negated test sends NaN to 0 along with zero and negative values.
float clamp01(float v) { return !(v > 0.0f) ? 0.0f : v > 1.0f ? 1.0f : v; }

// The state of one call: the grid, what is left of the cell budget, the status.
struct Pass {
    const GridCollisionMap* g;
    const GridStepConfig* cfg;
    // Shared by all searches of one call, swept and static; cell_range takes from it and nothing
    // is given back.
    uint32_t cellsLeft;
    uint16_t* status;

    bool wrapsX() const { return (g->wrap & 1) != 0; }
    bool wrapsY() const { return (g->wrap & 2) != 0; }
    // The % operator keeps the sign of the dividend, so with n = 10 an index of -1 gives -1 and
    // must become 9.
    static int32_t wrapped(int32_t i, int32_t n) {
        int32_t m = i % n;
        return m < 0 ? m + n : m;
    }
    // Tile id of a raw (unwrapped) cell inside the grid or on a wrapping axis.
    uint8_t tile(int32_t c, int32_t r) const {
        // Needs a cell that inside() accepts, or the index leaves the table. Ranges from
        // cell_range that are not empty meet this, and solid_at checks first.
        const uint32_t wc = static_cast<uint32_t>(wrapsX() ? wrapped(c, g->columns) : c);
        const uint32_t wr = static_cast<uint32_t>(wrapsY() ? wrapped(r, g->rows) : r);
        return g->tiles[wc + static_cast<uint32_t>(g->columns) * wr];
    }
    bool inside(int32_t c, int32_t r) const {
        return (wrapsX() || (c >= 0 && c < g->columns)) && (wrapsY() || (r >= 0 && r < g->rows));
    }
    bool solid(uint8_t t) const { return grid_tile_in(g->solidTiles, t); }
    bool platform(uint8_t t) const { return !solid(t) && grid_tile_in(g->platformTiles, t); }
    // Beyond an edge that does not wrap, a neighbour counts as free.
    bool solid_at(int32_t c, int32_t r) const { return inside(c, r) && solid(tile(c, r)); }
    // Takes the raw index, so a wrapped copy keeps its place beside the body: with 10 columns,
    // cell 12 lies 12 widths from the origin though it reads column 2.
    float left(int32_t c) const { return g->originX + static_cast<float>(c) * g->cellWidth; }
    float top(int32_t r) const { return g->originY + static_cast<float>(r) * g->cellHeight; }
};

struct CellRange {
    int32_t c0, c1, r0, r1;
    bool empty;
};

// Gives the first and last cell under [lo, hi], both inclusive. False means no index could be
// formed. A span wholly off an axis that does not wrap succeeds with *empty set; first and last
// are then not clamped and must not be used.
bool axis_range(float lo, float hi, float origin, uint16_t size, uint16_t count, bool wraps, int32_t* first,
                int32_t* last, bool* empty) {
    if (!grid_cell_index((lo - origin) / size, first) || !grid_cell_index((hi - origin) / size, last)) return false;
    if (wraps) return true;
    if (*last < 0 || *first >= count) {
        *empty = true;
        return true;
    }
    // With 10 columns a span of -2..3 becomes 0..3, and 8..14 becomes 8..9.
    if (*first < 0) *first = 0;
    if (*last >= count) *last = count - 1;
    return true;
}

// The cells under world bounds, charged against the budget before any is read.
bool cell_range(Pass& p, BodyBounds b, CellRange* out) {
    out->empty = false;
    if (!std::isfinite(b.minX) || !std::isfinite(b.minY) || !std::isfinite(b.maxX) || !std::isfinite(b.maxY) ||
        b.minX > b.maxX || b.minY > b.maxY ||
        !axis_range(b.minX, b.maxX, p.g->originX, p.g->cellWidth, p.g->columns, p.wrapsX(), &out->c0, &out->c1,
                    &out->empty) ||
        !axis_range(b.minY, b.maxY, p.g->originY, p.g->cellHeight, p.g->rows, p.wrapsY(), &out->r0, &out->r1,
                    &out->empty)) {
        *p.status |= GRID_NONFINITE_BOUNDS;
        return false;
    }
    if (out->empty) return true;
    // Both ends count, hence the + 1: columns 3..5 and rows 2..3 cost 3 x 2 = 6. The neighbour
    // look-ups of backed_by_solid are not charged.
    const uint64_t cells = (static_cast<uint64_t>(static_cast<int64_t>(out->c1) - out->c0) + 1) *
                           (static_cast<uint64_t>(static_cast<int64_t>(out->r1) - out->r0) + 1);
    // Too large a range is refused whole, so a search never answers from only part of its cells.
    if (cells > p.cellsLeft) {
        *p.status |= GRID_CELL_BUDGET;
        return false;
    }
    p.cellsLeft -= static_cast<uint32_t>(cells);
    return true;
}

// The previous pose equals the current one, so in time_of_impact the relative motion is the body's
// alone. The initialiser leaves velocity and inverse masses at zero.
PhysicsBody cell_body(const Pass& p, int32_t c, int32_t r) {
    PhysicsBody b{};
    b.halfWidth = p.g->cellWidth * 0.5f;
    b.halfHeight = p.g->cellHeight * 0.5f;
    b.x = b.prevX = p.left(c) + b.halfWidth;
    b.y = b.prevY = p.top(r) + b.halfHeight;
    b.radius = std::sqrt(b.halfWidth * b.halfWidth + b.halfHeight * b.halfHeight);
    b.cachedAngle = FLT_MAX;
    b.cosAngle = 1.0f;
    b.type = BODY_STATIC;
    b.shape = SHAPE_BOX;
    b.flags = BODY_ENABLED | BODY_COLLIDABLE;
    return b;
}

void fill_cell(const Pass& p, GridContact* k, int32_t c, int32_t r) {
    k->rawColumn = c;
    k->rawRow = r;
    // The narrowing holds because an axis that does not wrap was clamped to 0..count - 1 by
    // axis_range.
    k->column = static_cast<uint16_t>(p.wrapsX() ? Pass::wrapped(c, p.g->columns) : c);
    k->row = static_cast<uint16_t>(p.wrapsY() ? Pass::wrapped(r, p.g->rows) : r);
    k->tileId = p.tile(c, r);
}

// The neighbour of a cell one step back along the dominant axis of a normal
// that points into it, i.e. on the body's side.
bool backed_by_solid(const Pass& p, int32_t c, int32_t r, float nx, float ny) {
    // A normal of (1, 0) into cell (5, 3) asks about (4, 3). If that is solid, the face that was
    // hit is an inner edge between two cells and cannot really be reached. An exact diagonal
    // counts as vertical, as in direction_slot.
    if (std::fabs(nx) > std::fabs(ny)) return p.solid_at(c - (nx > 0 ? 1 : -1), r);
    return p.solid_at(c, r - (ny > 0 ? 1 : -1));
}

float bottom_at(const PhysicsBody* b, Pose q) { return body_shape_bounds(b, q.a, q.x, q.y).maxY; }

// The one-way test of a platform cell during a move from s to e.
bool platform_hit(const Pass& p, const PhysicsBody* body, Pose s, Pose e, bool rotates, float boundR, int32_t c,
                  int32_t r, GridContact* k) {
    const float top = p.top(r), tol = p.cfg->platformTolerance;
    const float b0 = bottom_at(body, s);
    // The bottom must start above the platform's top or at most the tolerance below it: with top
    // 100 and tolerance 1, a start at 101 passes and 102 does not. This lets a body rise through
    // from underneath.
    if (!(b0 <= top + tol)) return false;
    auto reaches = [&](float t) {
        const float bt = bottom_at(body, lerp(s, e, t));
        // The second condition wants the bottom itself to have come down since the start, so a
        // body within the tolerance that does not sink is not caught.
        return bt >= top && bt - b0 > 1e-6f;
    };
    float f = -1.0f;
    uint8_t kind = GRID_CONTACT_PLATFORM | GRID_CONTACT_SWEPT;
    // Already level with the top or inside the tolerance, and moving down: the hit is at the start
    // of the move.
    if (b0 >= top && e.y - s.y > 1e-6f) {
        f = 0.0f;
    } else {
        // Without rotation the bottom moves in a straight line, so testing the end is enough. A
        // turning shape can dip and rise again within the move, so eight stages are tested.
        const int samples = rotates ? 8 : 1;
        for (int i = 1; i <= samples && f < 0.0f; ++i) {
            const float hi0 = static_cast<float>(i) / samples;
            if (!reaches(hi0)) continue;
            float lo = static_cast<float>(i - 1) / samples, hi = hi0;
            // Halves the bracket while hi stays a fraction that reaches. A bottom going from 90 to
            // 110 over a top at 101 crosses at 0.55; six halvings end with hi = 0.5625, late by
            // less than 1/64 and never early.
            for (int h = 0; h < 6; ++h) {
                const float mid = (lo + hi) * 0.5f;
                if (reaches(mid)) hi = mid;
                else lo = mid;
            }
            f = hi;
        }
        if (f < 0.0f && rotates && e.y - s.y > 1e-6f) {
            // No sample reached the top, so the time at which the bottom of the bounding circle
            // meets it stands in, marked as approximate.
            const float t = (top - (s.y + boundR)) / (e.y - s.y);
            if (t >= 0.0f && t <= 1.0f) {
                f = t;
                kind |= GRID_CONTACT_APPROX;
            }
        }
    }
    if (f < 0.0f) return false;
    const Pose at = lerp(s, e, f);
    const BodyBounds bb = body_shape_bounds(body, at.a, at.x, at.y);
    const float L = p.left(c), R = L + p.g->cellWidth;
    // Checked at the pose of the hit, not over the whole path, and strictly: a body that only
    // touches the line of the cell's side is not held.
    if (!(bb.minX < R && bb.maxX > L)) return false;
    const float px = (std::fmax(bb.minX, L) + std::fmin(bb.maxX, R)) * 0.5f;
    *k = GridContact{};
    k->normalX = 0.0f;
    k->normalY = 1.0f;
    k->point0X = k->point1X = px;
    k->point0Y = k->point1Y = top;
    k->pointCount = 1;
    k->fraction = f;
    k->kind = kind;
    fill_cell(p, k, c, r);
    return true;
}

// The earliest cell the body reaches moving from s to e. False when the search
// failed (budget, bounds); *found tells whether there was a hit.
bool earliest_hit(Pass& p, const PhysicsBody* body, Pose s, Pose e, GridContact* best, bool* found) {
    *found = false;
    const bool rotates = std::fabs(e.a - s.a) > 1e-5f;
    const float off2 = body->offsetX * body->offsetX + body->offsetY * body->offsetY;
    // Radius of a circle about the body's position that contains the shape at any angle; the
    // offset's length is added because the shape turns about that position.
    const float boundR = (body->shape == SHAPE_BOX
                              ? std::sqrt(body->halfWidth * body->halfWidth + body->halfHeight * body->halfHeight)
                              : body->radius) +
                         std::sqrt(off2);
    BodyBounds box;
    if (rotates) {
        // The position travels in a straight line, so the circle at both ends bounds every pose
        // between. Without rotation the tighter bounds of the two end poses do the same.
        box = {std::fmin(s.x, e.x) - boundR, std::fmin(s.y, e.y) - boundR, std::fmax(s.x, e.x) + boundR,
               std::fmax(s.y, e.y) + boundR};
    } else {
        const BodyBounds a = body_shape_bounds(body, s.a, s.x, s.y), b = body_shape_bounds(body, e.a, e.x, e.y);
        box = {std::fmin(a.minX, b.minX), std::fmin(a.minY, b.minY), std::fmax(a.maxX, b.maxX),
               std::fmax(a.maxY, b.maxY)};
    }
    CellRange range;
    if (!cell_range(p, box, &range)) return false;
    if (range.empty) return true;
    const bool approx = rotates && (body->shape == SHAPE_BOX || off2 > 1e-6f);
    // A copy carries the pose pair of this move, since a second move starts from a pose other than
    // the body's own previous one. The cached angle is invalidated because the angle may differ.
    PhysicsBody mover = *body;
    mover.prevX = s.x;
    mover.prevY = s.y;
    mover.prevAngle = s.a;
    mover.x = e.x;
    mover.y = e.y;
    mover.angle = e.a;
    mover.cachedAngle = FLT_MAX;
    const float mx = e.x - s.x, my = e.y - s.y;
    float bestSpeed = 0.0f;
    for (int32_t r = range.r0; r <= range.r1; ++r) {
        for (int32_t c = range.c0; c <= range.c1; ++c) {
            const uint8_t t = p.tile(c, r);
            GridContact k{};
            float speed;
            if (p.solid(t)) {
                const PhysicsBody cell = cell_body(p, c, r);
                ToiResult toi;
                if (!time_of_impact(&mover, &cell, &toi) || !toi.hit) continue;
                speed = mx * toi.normalX + my * toi.normalY;
                // A hit the body slides along or moves away from is no obstacle. With rotation the
                // test is dropped, as a corner can swing into the cell while the centre does not
                // approach.
                if (!(speed > 1e-6f) && !rotates) continue;
                if (backed_by_solid(p, c, r, toi.normalX, toi.normalY)) continue;
                k.normalX = toi.normalX;
                k.normalY = toi.normalY;
                k.point0X = k.point1X = toi.pointX;
                k.point0Y = k.point1Y = toi.pointY;
                k.pointCount = 1;
                k.fraction = toi.fraction;
                k.kind = GRID_CONTACT_SOLID | GRID_CONTACT_SWEPT | (approx ? GRID_CONTACT_APPROX : 0);
                fill_cell(p, &k, c, r);
            } else if (p.platform(t)) {
                if (!platform_hit(p, body, s, e, rotates, boundR, c, r, &k)) continue;
                speed = my;
            } else {
                continue;
            }
            // Fractions within 1e-6 count as a tie, which goes to the surface approached faster.
            // Falling into a corner with motion (1, 5), the floor at speed 5 beats the wall at
            // speed 1, whatever the scan order.
            if (!*found || k.fraction < best->fraction - 1e-6f ||
                (std::fabs(k.fraction - best->fraction) <= 1e-6f && speed > bestSpeed)) {
                *best = k;
                bestSpeed = speed;
                *found = true;
            }
        }
    }
    if (*found && (best->kind & GRID_CONTACT_APPROX)) *p.status |= GRID_APPROX_TOI;
    return true;
}

// An impulse against a cell that does not move; the normal points into it.
void contact_impulse(PhysicsBody* b, const Pass& p, float nx, float ny, float px, float py) {
    const float rx = px - b->x, ry = py - b->y;
    // Velocity of the contact point, not of the centre: the spin adds its share through the lever
    // arm (rx, ry).
    float vx = b->vx - b->angularVel * ry, vy = b->vy + b->angularVel * rx;
    const float vn = nx * vx + ny * vy;
    const float rn = rx * ny - ry * nx;
    const float k = b->invMass + b->invInertia * rn * rn;
    // With the normal pointing into the cell, a positive vn means approaching. A separating body
    // gets no impulse, nor does one whose mass terms would make the division blow up.
    if (vn <= 0.0f || k <= 1e-6f) return;
    // Below the threshold nothing bounces, which stops small hops. With inverse mass 1, no inverse
    // inertia, vn = 5 and both restitutions 0.5, e is 0.5 and j is 7.5, so the body leaves at 2.5.
    const float e = vn >= p.cfg->bounceThreshold ? (clamp01(b->restitution) + clamp01(p.g->restitution)) * 0.5f : 0.0f;
    const float j = (1.0f + e) * vn / k;
    b->vx -= nx * j * b->invMass;
    b->vy -= ny * j * b->invMass;
    b->angularVel -= rn * j * b->invInertia;
    const float tx = -ny, ty = nx;
    const float rt = rx * ty - ry * tx;
    const float kt = b->invMass + b->invInertia * rt * rt;
    if (kt <= 1e-6f) return;
    // The normal impulse may have changed the spin, so the point velocity is taken afresh before
    // friction.
    vx = b->vx - b->angularVel * ry;
    vy = b->vy + b->angularVel * rx;
    const float limit = (clamp01(b->friction) + clamp01(p.g->friction)) * 0.5f * j;
    float jt = (tx * vx + ty * vy) / kt;
    // Friction cancels at most the tangential speed and is capped in proportion to the normal
    // impulse, so it slows sliding but cannot reverse it.
    jt = std::fmax(-limit, std::fmin(limit, jt));
    b->vx -= tx * jt * b->invMass;
    b->vy -= ty * jt * b->invMass;
    b->angularVel -= rt * jt * b->invInertia;
}

bool resolves(const PhysicsBody* b) { return b->type == BODY_DYNAMIC && b->invMass > 0.0f && !has(*b, BODY_SENSOR); }

// The impulse at a contact's point (the midpoint of two), then the grounded rule.
void respond(PhysicsBody* b, const Pass& p, const GridContact& k) {
    const float px = k.pointCount > 1 ? (k.point0X + k.point1X) * 0.5f : k.point0X;
    const float py = k.pointCount > 1 ? (k.point0Y + k.point1Y) * 0.5f : k.point0Y;
    contact_impulse(b, p, k.normalX, k.normalY, px, py);
    const float rx = px - b->x, ry = py - b->y;
    const float vn = k.normalX * (b->vx - b->angularVel * ry) + k.normalY * (b->vy + b->angularVel * rx);
    // Needs a normal within 60 degrees of straight down and a body not leaving faster than the
    // rest threshold. It is judged after the impulse, so a real bounce does not ground the body.
    if (k.normalY > 0.5f && vn >= -p.cfg->restThreshold) b->flags |= BODY_GROUNDED;
}

bool body_valid(const PhysicsBody* b) {
    // FLT_MAX is finite, so a body whose cached angle carries the invalid mark still passes.
    const float fields[] = {b->x, b->y, b->prevX, b->prevY, b->vx, b->vy, b->forceX, b->forceY,
                            b->offsetX, b->offsetY, b->halfWidth, b->halfHeight, b->minX, b->minY, b->maxX, b->maxY,
                            b->radius, b->angle, b->prevAngle, b->angularVel, b->torque, b->invMass, b->invInertia,
                            b->friction, b->restitution, b->gravityScale, b->linearDamping, b->angularDamping,
                            b->cachedAngle, b->cosAngle, b->sinAngle};
    for (float f : fields)
        if (!std::isfinite(f)) return false;
    if (b->invMass < 0.0f || b->invInertia < 0.0f || b->type > BODY_KINEMATIC) return false;
    if (b->shape == SHAPE_BOX) return b->halfWidth > 0.0f && b->halfHeight > 0.0f;
    if (b->shape == SHAPE_CIRCLE) return b->radius > 0.0f;
    return false;
}

bool grid_valid(const GridCollisionMap* g) {
    // Non-zero cell sizes keep axis_range from dividing by zero, and the byte count keeps tile()
    // inside the table. Two 16-bit factors cannot overflow the 32-bit product.
    return g && g->tiles && g->columns && g->rows && g->cellWidth && g->cellHeight && std::isfinite(g->originX) &&
           std::isfinite(g->originY) && g->tileBytes >= static_cast<uint32_t>(g->columns) * g->rows;
}

// Replaces what a caller left invalid, noting every change.
GridStepConfig checked_config(const GridStepConfig* in, uint16_t* status) {
    GridStepConfig c = *in;
    bool changed = false;
    auto fix = [&](float& v, bool bad, float with) {
        if (bad) {
            v = with;
            changed = true;
        }
    };
    if (c.maxCells == 0 || c.maxCells > 256) {
        c.maxCells = c.maxCells == 0 ? 1 : 256;
        changed = true;
    }
    if (c.maxSweeps == 0 || c.maxSweeps > 2) {
        c.maxSweeps = c.maxSweeps == 0 ? 1 : 2;
        changed = true;
    }
    // Written as !(v >= 0) so that NaN is replaced as well as a negative value.
    fix(c.slop, !(c.slop >= 0.0f) || !std::isfinite(c.slop), 0.01f);
    fix(c.correctionRate, !std::isfinite(c.correctionRate), 0.8f);
    fix(c.correctionRate, c.correctionRate < 0.0f, 0.0f);
    fix(c.correctionRate, c.correctionRate > 1.0f, 1.0f);
    fix(c.maxCorrection, !(c.maxCorrection >= 0.0f) || !std::isfinite(c.maxCorrection), 4.0f);
    fix(c.restThreshold, !(c.restThreshold >= 0.0f) || !std::isfinite(c.restThreshold), 0.1f);
    fix(c.bounceThreshold, !(c.bounceThreshold >= 0.0f) || !std::isfinite(c.bounceThreshold), 0.1f);
    fix(c.skin, !std::isfinite(c.skin), 0.0005f);
    fix(c.platformTolerance, !std::isfinite(c.platformTolerance), 1.0f);
    // Not finite, gravity would carry a NaN into the velocity.
    fix(c.gravityVelX, !std::isfinite(c.gravityVelX), 0.0f);
    fix(c.gravityVelY, !std::isfinite(c.gravityVelY), 0.0f);
    if (changed) *status |= GRID_CONFIG_CLAMPED;
    return c;
}

void set_pose(PhysicsBody* b, Pose q) {
    b->x = q.x;
    b->y = q.y;
    b->angle = q.a;
}

// Returns false when a search failed.
bool swept_pass(Pass& p, PhysicsBody* body, float dt, GridStepResult* result, GridHitSink sink, void* context,
                bool* sensorDone) {
    const GridStepConfig& cfg = *p.cfg;
    Pose s = {body->prevX, body->prevY, body->prevAngle};
    Pose e = {body->x, body->y, body->angle};
    if (has(*body, BODY_SENSOR)) {
        *sensorDone = true;
        // A sensor keeps its pose and reports only the first cell on its path; sensorDone then
        // makes the caller skip the static pass, so no cell is reported twice.
        GridContact hit;
        bool found;
        if (!earliest_hit(p, body, s, e, &hit, &found)) return false;
        if (found) {
            result->sweptCount = 1;
            if (sink) sink(context, hit.tileId);
        }
        return true;
    }
    float remaining = dt;
    for (unsigned moves = 0;;) {
        const float dx = e.x - s.x, dy = e.y - s.y;
        // Nothing left to move. The body already stands at s after an earlier hit, or practically
        // at e on the first move.
        if (dx * dx + dy * dy <= 1e-12f && std::fabs(e.a - s.a) <= 1e-5f) return true;
        GridContact hit;
        bool found;
        if (!earliest_hit(p, body, s, e, &hit, &found)) return false;
        if (!found) {
            set_pose(body, e);
            return true;
        }
        const float f = hit.fraction;
        const float distance = std::sqrt(dx * dx + dy * dy);
        // Stops short of the surface by the skin, turned into a fraction of this move: skin 0.0005
        // over a distance of 10 with f = 0.5 keeps 0.49995. It never goes back beyond the start,
        // and a pure rotation keeps f.
        float kept = distance > 1e-6f ? f - std::fmin(cfg.skin / distance, f) : f;
        if (kept < 0.0f) kept = 0.0f;
        set_pose(body, lerp(s, e, kept));
        // Gravity was added for the whole frame, but at the hit only the part before it has acted.
        // With f = 0.25 on the first move and gravityVelY 10, 7.5 is taken out before the impulse,
        // so that it adds nothing to the bounce.
        const float k = std::fmax(1.0f - f, 0.0f) * remaining / dt;
        body->vx -= k * cfg.gravityVelX;
        body->vy -= k * cfg.gravityVelY;
        if (resolves(body)) respond(body, p, hit);
        float gx = k * cfg.gravityVelX, gy = k * cfg.gravityVelY;
        // A body that is not leaving the surface gets back only the part of gravity along it: 7.5
        // straight down onto a floor becomes 0, while on a slope the sliding part remains.
        if (hit.normalX * body->vx + hit.normalY * body->vy >= -cfg.restThreshold) {
            const float along = hit.normalX * gx + hit.normalY * gy;
            gx -= hit.normalX * along;
            gy -= hit.normalY * along;
        }
        body->vx += gx;
        body->vy += gy;
        // With the spin gone, the next move has no rotation and takes the exact path through the
        // search.
        if (hit.kind & GRID_CONTACT_APPROX) body->angularVel = 0.0f;
        result->sweptCount++;
        if (sink) sink(context, hit.tileId);
        remaining = std::fmax(1.0f - f, 0.0f) * remaining;
        if (remaining <= 1e-6f) return true;
        // The limit counts hits, not searches. At the limit the body stays at the contact pose,
        // the rest of the motion is dropped and the static pass still runs.
        if (++moves >= cfg.maxSweeps) {
            *p.status |= GRID_SWEEPS_EXHAUSTED;
            return true;
        }
        s = {body->x, body->y, body->angle};
        // The next move uses the velocity left after bounce and friction, over the remaining time
        // only.
        e = {s.x + body->vx * remaining, s.y + body->vy * remaining, s.a + body->angularVel * remaining};
    }
}

int direction_slot(float nx, float ny) {
    // Slots run right, left, down, up; a diagonal goes to the vertical pair.
    if (std::fabs(nx) > std::fabs(ny)) return nx > 0.0f ? 0 : 1;
    return ny > 0.0f ? 2 : 3;
}

// The contact of an unrotated box across the other axis of an inner edge.
bool other_axis_contact(const Pass& p, const BodyBounds& b, int32_t c, int32_t r, float nx, float ny,
                        GridContact* k) {
    const float L = p.left(c), R = L + p.g->cellWidth, T = p.top(r), B = T + p.g->cellHeight;
    const float lo_x = std::fmax(b.minX, L), hi_x = std::fmin(b.maxX, R);
    const float lo_y = std::fmax(b.minY, T), hi_y = std::fmin(b.maxY, B);
    const float ox = hi_x - lo_x, oy = hi_y - lo_y;
    if (!(ox > 1e-6f && oy > 1e-6f)) return false;
    *k = GridContact{};
    if (std::fabs(nx) > std::fabs(ny)) {  // the edge was a side: try the top or bottom
        // The cell's centre against the body's decides which face is meant, so the normal still
        // points into the cell.
        k->normalY = (T + B) * 0.5f > (b.minY + b.maxY) * 0.5f ? 1.0f : -1.0f;
        k->depth = oy;
        const float y = k->normalY > 0 ? T : B;
        k->point0X = lo_x;
        k->point1X = hi_x;
        k->point0Y = k->point1Y = y;
        k->pointCount = ox > 1e-6f ? 2 : 1;
    } else {
        k->normalX = (L + R) * 0.5f > (b.minX + b.maxX) * 0.5f ? 1.0f : -1.0f;
        k->depth = ox;
        const float x = k->normalX > 0 ? L : R;
        k->point0Y = lo_y;
        k->point1Y = hi_y;
        k->point0X = k->point1X = x;
        k->pointCount = oy > 1e-6f ? 2 : 1;
    }
    (void)ny;
    // If that face is covered by a solid neighbour too, the cell offers no usable contact.
    return !backed_by_solid(p, c, r, k->normalX, k->normalY);
}

bool static_pass(Pass& p, PhysicsBody* body, GridStepResult* result, GridHitSink sink, void* context) {
    bool anySet = false;
    // With no solid or platform ids at all, the pass ends before any budget is spent.
    for (int i = 0; i < 8; ++i) anySet = anySet || p.g->solidTiles[i] || p.g->platformTiles[i];
    if (!anySet) return true;
    // Taken once: the contacts are measured at this pose, before any push.
    const BodyBounds bb = body_shape_bounds(body, body->angle, body->x, body->y);
    CellRange range;
    if (!cell_range(p, bb, &range)) return false;
    if (range.empty) return true;
    // One contact per direction. A floor of several cells thus pushes once rather than once per
    // cell.
    GridContact held[4];
    bool taken[4] = {false, false, false, false};
    GridContact inner{};
    bool haveInner = false;
    const float prevBottom = body_shape_bounds(body, body->prevAngle, body->prevX, body->prevY).maxY;
    auto keep = [&](const GridContact& k) {
        const int slot = direction_slot(k.normalX, k.normalY);
        if (taken[slot]) {
            *p.status |= GRID_CONTACT_MERGED;
            if (!(k.depth > held[slot].depth)) return;
        }
        held[slot] = k;
        taken[slot] = true;
    };
    for (int32_t r = range.r0; r <= range.r1; ++r) {
        for (int32_t c = range.c0; c <= range.c1; ++c) {
            const uint8_t t = p.tile(c, r);
            GridContact k{};
            if (p.solid(t)) {
                const PhysicsBody cell = cell_body(p, c, r);
                ContactManifold m;
                // The negated depth test also rejects NaN.
                if (!collide_bodies(body, &cell, &m) || !(m.depth >= 0.0f)) continue;
                k.normalX = m.normalX;
                k.normalY = m.normalY;
                k.point0X = m.point0X;
                k.point0Y = m.point0Y;
                k.point1X = m.point1X;
                k.point1Y = m.point1Y;
                k.pointCount = m.pointCount;
                k.depth = m.depth;
                k.kind = GRID_CONTACT_SOLID;
                fill_cell(p, &k, c, r);
                // A box spanning x 5..16.3 and y 10..20.5 on a floor with top 20 overlaps the
                // 16-wide cell at x = 16 by 0.3 sideways and 0.5 down. A sideways normal there
                // would snag on the seam; as the cell to the left is solid, the contact becomes
                // the top face with depth 0.5.
                if (backed_by_solid(p, c, r, k.normalX, k.normalY)) {
                    GridContact other;
                    if (body->shape == SHAPE_BOX && std::fabs(body->angle) <= 1e-5f &&
                        other_axis_contact(p, bb, c, r, k.normalX, k.normalY, &other)) {
                        other.kind = GRID_CONTACT_SOLID;
                        fill_cell(p, &other, c, r);
                        keep(other);
                    } else if (!haveInner || k.depth > inner.depth) {
                        // Only the deepest such contact is kept, and it is used only if no
                        // direction has a contact of its own, so that a body deep inside solid
                        // cells still gets pushed.
                        inner = k;
                        haveInner = true;
                    }
                    continue;
                }
                keep(k);
            } else if (p.platform(t)) {
                const float T = p.top(r), L = p.left(c), R = L + p.g->cellWidth;
                // One-way rule: the bottom was above the top or within the tolerance at the
                // previous pose, has reached it now, and the body moved down in between.
                if (!(prevBottom <= T + p.cfg->platformTolerance) || !(bb.maxY >= T) ||
                    !(body->y - body->prevY > 1e-6f) || !(bb.minX < R && bb.maxX > L))
                    continue;
                k.normalY = 1.0f;
                k.depth = bb.maxY - T;
                k.point0X = std::fmax(bb.minX, L);
                k.point1X = std::fmin(bb.maxX, R);
                k.point0Y = k.point1Y = T;
                k.pointCount = 2;
                k.kind = GRID_CONTACT_PLATFORM;
                fill_cell(p, &k, c, r);
                keep(k);
            }
        }
    }
    GridContact list[4];
    int n = 0;
    for (int i = 0; i < 4; ++i)
        if (taken[i]) list[n++] = held[i];
    if (n == 0 && haveInner) list[n++] = inner;
    // Insertion sort over at most four entries; equal depths keep their slot order.
    for (int i = 1; i < n; ++i)  // deepest first
        for (int j = i; j > 0 && list[j].depth > list[j - 1].depth; --j) {
            const GridContact tmp = list[j];
            list[j] = list[j - 1];
            list[j - 1] = tmp;
        }
    for (int i = 0; i < n; ++i) {
        const GridContact& k = list[i];
        if (resolves(body)) {
            // A platform lifts the body out by the full depth. A solid cell corrects in part:
            // depth 3 with slop 0.5 and rate 0.8 gives 2.0, then maxCorrection caps it.
            const float push = (k.kind & GRID_CONTACT_PLATFORM)
                                   ? std::fmax(k.depth, 0.0f)
                                   : std::fmin(std::fmax(k.depth - p.cfg->slop, 0.0f) * p.cfg->correctionRate,
                                               p.cfg->maxCorrection);
            body->x -= k.normalX * push;
            body->y -= k.normalY * push;
            respond(body, p, k);
        }
        // Bodies that are not resolved, such as sensors, are still counted and reported.
        result->staticCount++;
        if (sink) sink(context, k.tileId);
    }
    return true;
}

}  // namespace

bool grid_cell_index(float quotient, int32_t* index) {
    const float f = std::floor(quotient);
    // NaN fails both comparisons and infinities fail one, so *index is left alone and false
    // returned. The floor matters below zero: -0.25 belongs to cell -1, where a plain cast would
    // give 0.
    if (!(f >= -kIndexLimit && f <= kIndexLimit)) return false;
    *index = static_cast<int32_t>(f);
    return true;
}

GridStepConfig grid_step_default_config() {
    // The initialiser leaves both gravity velocities at 0, so until a caller fills them in a swept
    // hit takes nothing out of the velocity.
    GridStepConfig c{};
    c.maxCells = 256;
    c.maxSweeps = 2;
    c.sweep = 1;
    c.bulletsOnly = 0;
    c.restoreOnFailure = 1;
    c.clearGrounded = 0;
    c.slop = 0.0f;
    c.correctionRate = 1.0f;
    c.maxCorrection = 4.0f;
    c.restThreshold = 0.1f;
    c.bounceThreshold = 0.1f;
    c.skin = 0.0005f;
    c.platformTolerance = 1.0f;
    return c;
}

void body_step_against_grid(GridStepResult* result, PhysicsBody* body, float dt, const GridCollisionMap* grid,
                            const GridStepConfig* config, GridHitSink sink, void* context) {
    *result = GridStepResult{};
    if (!grid_valid(grid)) result->status |= GRID_INVALID_GRID;
    if (!body || !body_valid(body)) result->status |= GRID_INVALID_BODY;
    if (!std::isfinite(dt) || dt < 0.0f) result->status |= GRID_INVALID_TIME;
    // Invalid input, or a null config, ends the call with the body untouched.
    if (result->status || !config) return;
    if (!has(*body, BODY_ENABLED) || !has(*body, BODY_COLLIDABLE) || body->type == BODY_VISUAL) return;
    const GridStepConfig cfg = checked_config(config, &result->status);
    // Must come before the passes, since respond sets the flag again.
    if (cfg.clearGrounded) body->flags &= static_cast<uint16_t>(~BODY_GROUNDED);
    // A cache handed in may not match its angle; ours is rebuilt.
    body->cachedAngle = FLT_MAX;
    Pass p{grid, &cfg, cfg.maxCells, &result->status};
    bool ok = true, sensorDone = false;
    // With dt = 0 only the static pass runs, which also keeps the division by dt in swept_pass
    // away from zero.
    if (cfg.sweep && dt > 0.0f && body->type == BODY_DYNAMIC && (!cfg.bulletsOnly || has(*body, BODY_BULLET)))
        ok = swept_pass(p, body, dt, result, sink, context, &sensorDone);
    if (ok && !sensorDone) {
        // The sweep may have turned the body, and static_pass hands it on as const, so the cache
        // has to fit the final angle first.
        body_refresh_cache(body);
        ok = static_pass(p, body, result, sink, context);
    }
    // Ids already given to the sink and the counts in the result are not taken back.
    if (!ok && cfg.restoreOnFailure &&
        (result->status & (GRID_CELL_BUDGET | GRID_NONFINITE_BOUNDS | GRID_SWEEPS_EXHAUSTED)))
        roll_back(*body);
    body_update_bounds(body, false);
    // Reads the flag, so without clearGrounded a value from before the call carries over.
    result->grounded = has(*body, BODY_GROUNDED) ? 1 : 0;
}
