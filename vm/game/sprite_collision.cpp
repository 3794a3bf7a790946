/*
 * Finds which sprites and which grid cells a sprite touches. A pair of sprites first passes a
 * bounding-circle test and is then turned into two temporary static bodies for the contact tests.
 * A grid query moves the collider into grid-local coordinates, samples the way from the previous
 * to the current position and collects a small, fixed number of cells, each with a normal along
 * one axis. The script functions build their result in lists that stay on the VM stack while they
 * fill, and they answer nil when nothing was hit.
 */
#include "game/sprite_collision.h"

#include "core/error.h"
#include "core/memory.h"
#include "core/vm.h"
#include "game/sprite_collider.h"
#include "physics/grid_body.h"

#include <cfloat>
#include <cmath>
#include <cstring>

namespace {

// Sprites keep their angle in degrees, physics bodies in radians.
constexpr float kDegToRad = 0.017453292f;
// A sweep reads at most this many cells over all its sub-positions; a
// collider, a coordinate or a fast move that would cover more is answered
// with what was found so far.
constexpr uint64_t kSweepCellBudget = 256;

// Slot 0 is the receiver and is taken to be a sprite object without a check; the arguments start
// at slot 1.
SpriteData* self(Value* slots) { return static_cast<SpriteData*>(as<ObjAbstract>(slots[0])->data); }

// The collider's offset from the pivot rotated by the sprite's angle.
void rotated_offset(SpriteData* s, const SpriteColliderShape& shape, float* ox, float* oy) {
    // Without rotation the offset is passed on exactly, and no cosine or sine is needed.
    if (s->angle == 0.0f) {
        *ox = shape.offsetX;
        *oy = shape.offsetY;
        return;
    }
    // The cached cosine and sine are read right below, so the refresh has to come first.
    sprite_refresh_rotation(s);
    *ox = s->cosCache * shape.offsetX - s->sinCache * shape.offsetY;
    *oy = s->sinCache * shape.offsetX + s->cosCache * shape.offsetY;
}

// Left and top of a rectangle collider in the frame, flips applied.
int32_t rect_left(const SpriteData* s) { return s->flipX ? s->width - s->colliderX - s->colliderW : s->colliderX; }
// The integer counterpart of the mirroring in sprite_collider_shape: height 32, colliderY 4 and
// colliderH 10 give a top of 18 when flipped.
int32_t rect_top(const SpriteData* s) { return s->flipY ? s->height - s->colliderY - s->colliderH : s->colliderY; }

// Rect is an unrotated box, for which comparing edges is enough. RotatedBox walks the grid with
// its bounding box and needs the test in separated() as well.
enum class SweptKind { Circle, Rect, RotatedBox };

// What moves through the grid, in grid-local coordinates: a circle centre or
// the top-left corner of a rectangle (of a rotated box's bounding box).
struct Swept {
    SweptKind kind;
    float x, y, prevX, prevY;
    float w, h;            // rectangle size, or 2r
    float r;
    float size;            // for the step length
    // Half sizes of the box itself with the cosine and sine of its angle; w and h above then
    // belong to the bounding box.
    float hw, hh, cs, sn;  // rotated box
};

// The state of one sprite_tile_sweep call. The contacts and the budget are shared by the
// sub-positions, so the limits and the check for duplicates hold for the whole way, not for one
// sample. The array behind out must have room for kMaxTileContacts entries.
struct Sweep {
    const GridMapData* g;
    const CellValueSet* set;
    TileContact* out;
    int count = 0;
    uint64_t budget = kSweepCellBudget;  // cell look-ups left for the call

    // Also asked about neighbours just outside the map, which count as free unless that axis
    // wraps.
    bool in(int32_t c, int32_t r) const { return grid_cell_in_set(g, set, c, r); }

    // The rule shared by rectangles and bounding boxes: the axis of the
    // smaller penetration, unless that would point into a solid neighbour
    // while the other axis is free.
    void rect_normal(int32_t c, int32_t r, float left, float top, float right, float bottom, float L, float T, float R,
                     float B, float* nx, float* ny) const {
        // A rectangle that starts left of the cell is sent left, any other one right, and likewise
        // up or down. The depths px and py are measured towards that same side.
        const int sx = left < L ? -1 : 1, sy = top < T ? -1 : 1;
        const float px = left < L ? right - L : R - left;
        const float py = top < T ? bottom - T : B - top;
        bool vertical;
        // Equal depths count as vertical. A box 4 deep sideways and 1 deep from above gets an
        // upward normal, but if the cell above is in the set and the one at the side is free, as
        // in a wall of stacked cells, the normal turns sideways instead of pointing into the
        // neighbour.
        if (px >= py) vertical = !(in(c, r + sy) && !in(c + sx, r));
        else vertical = in(c + sx, r) && !in(c, r + sy);
        *nx = vertical ? 0.0f : static_cast<float>(sx);
        *ny = vertical ? static_cast<float>(sy) : 0.0f;
    }

    // False when the circle does not reach the cell; nx and ny are written only when the result is
    // true.
    bool circle(int32_t c, int32_t r, float cx, float cy, float rad, float L, float T, float R, float B, float* nx,
                float* ny) const {
        // The vector from the nearest point of the cell to the circle's centre: for a cell
        // spanning 0..16 and a centre at x 20, ex is 4.
        const float ex = cx - std::fmin(std::fmax(cx, L), R), ey = cy - std::fmin(std::fmax(cy, T), B);
        const float d2 = ex * ex + ey * ey;
        // A centre inside the cell, or practically on its edge, leaves no usable direction in ex
        // and ey. The nearest side gives the normal instead, under the same neighbour rule as in
        // rect_normal.
        if (d2 < 0.0001f) {
            const int sx = R - cx > cx - L ? -1 : 1, sy = B - cy > cy - T ? -1 : 1;
            const float px = std::fmin(cx - L, R - cx), py = std::fmin(cy - T, B - cy);
            bool vertical;
            if (px >= py) vertical = !(in(c, r + sy) && !in(c + sx, r));
            else vertical = in(c + sx, r) && !in(c, r + sy);
            *nx = vertical ? 0.0f : static_cast<float>(sx);
            *ny = vertical ? static_cast<float>(sy) : 0.0f;
            return true;
        }
        // Exact touching is no contact: with ex 3, ey 4 and radius 5 both sides are 25 and the
        // cell is refused.
        if (d2 >= rad * rad) return false;
        // A sign is 0 when the centre lies within the cell's span on that axis. The normal then
        // follows the other axis, whatever the neighbours are.
        const int sx = (ex > 0) - (ex < 0), sy = (ey > 0) - (ey < 0);
        bool horizontal;
        // At a corner the larger component wins: ex 3 and ey -4 give (0, -1). If the cell above is
        // in the set and the one to the right is free, the result is (1, 0).
        if (std::fabs(ex) > std::fabs(ey)) horizontal = !(sy != 0 && in(c + sx, r) && !in(c, r + sy));
        else horizontal = sx != 0 && in(c, r + sy) && !in(c + sx, r);
        *nx = horizontal ? (ex > 0 ? 1.0f : -1.0f) : 0.0f;
        *ny = horizontal ? 0.0f : (ey > 0 ? 1.0f : -1.0f);
        return true;
    }

    // Separating axis test of a rotated box against one cell. It catches cells that only the
    // bounding box overlaps, near its empty corners.
    static bool separated(const Swept& s, float left, float top, float L, float T, float tw, float th) {
        // The bounding box and the box inside it share their centre, so left and top are enough to
        // find it.
        const float bx = left + s.w * 0.5f, by = top + s.h * 0.5f;
        const float dx = L + tw * 0.5f - bx, dy = T + th * 0.5f - by;
        const float htw = tw * 0.5f, hth = th * 0.5f;
        const float ac = std::fabs(s.cs), as = std::fabs(s.sn);
        // Each margin is the sum of both half extents along an axis minus the distance of the
        // centres: first the two grid axes, then the two axes of the box. For a 10 x 10 box at 45
        // degrees and a 16 x 16 cell whose centre is 14 away on both axes, the grid axes leave
        // about 1.07, but the box axis gives 16.31 - 19.80, so they are apart.
        const float margins[4] = {
            ac * s.hw + as * s.hh + htw - std::fabs(dx),
            ac * s.hh + as * s.hw + hth - std::fabs(dy),
            ac * htw + as * hth + s.hw - std::fabs(dx * s.cs + dy * s.sn),
            as * htw + ac * hth + s.hh - std::fabs(dy * s.cs - dx * s.sn),
        };
        // One axis without overlap is enough to part the shapes; the tolerance makes mere touching
        // count as apart.
        for (float m : margins)
            if (m <= 0.000001f) return true;
        return false;
    }

    // Compares the indexes before wrapping, so a map cell met again one map width further on is a
    // contact of its own.
    bool held(int32_t c, int32_t r) const {
        for (int i = 0; i < count; ++i)
            if (out[i].cellX == c && out[i].cellY == r) return true;
        return false;
    }

    // One sub-position; false when its cells cannot be read (the sweep ends).
    bool at(const Swept& s, float px, float py) {
        const float tw = g->tileWidth, th = g->tileHeight;
        // The covered range in cell units, in the order left, right, top, bottom.
        float q[4];
        if (s.kind == SweptKind::Circle) {
            q[0] = (px - s.r) / tw;
            q[1] = (px + s.r) / tw;
            q[2] = (py - s.r) / th;
            q[3] = (py + s.r) / th;
        } else {
            q[0] = px / tw;
            // Keeps an edge that lies on a cell boundary out of the next cell: x 0 and width 16 on
            // 16-unit tiles give 15.999 / 16, which stays below 1.
            q[1] = (px + s.w - 0.001f) / tw;
            q[2] = py / th;
            q[3] = (py + s.h - 0.001f) / th;
        }
        int32_t c0, c1, r0, r1;
        if (!grid_cell_index(q[0], &c0) || !grid_cell_index(q[1], &c1) || !grid_cell_index(q[2], &r0) ||
            !grid_cell_index(q[3], &r1))
            return false;
        // On an axis that does not wrap, a sprite outside the map is clamped to the border cells,
        // and the overlap tests below turn those down. On a wrapping axis the indexes stay as they
        // are, so that L and T still match the sprite's position.
        if (!g->wrapX) {
            c0 = c0 < 0 ? 0 : c0 >= g->width ? g->width - 1 : c0;
            c1 = c1 < 0 ? 0 : c1 >= g->width ? g->width - 1 : c1;
        }
        if (!g->wrapY) {
            r0 = r0 < 0 ? 0 : r0 >= g->height ? g->height - 1 : r0;
            r1 = r1 < 0 ? 0 : r1 >= g->height ? g->height - 1 : r1;
        }
        if (c1 < c0 || r1 < r0) return true;
        // Widened to 64 bits before subtracting, because the difference of two distant int32
        // indexes could overflow. The check above ensures that the spans are not negative.
        const uint64_t cells = (static_cast<uint64_t>(static_cast<int64_t>(c1) - c0) + 1) *
                               (static_cast<uint64_t>(static_cast<int64_t>(r1) - r0) + 1);
        // Tested before a cell is read, so a position is scanned against the budget as a whole or
        // not at all. One that covers 20 x 20 cells ends the sweep at once.
        if (cells > budget) return false;
        budget -= cells;
        for (int32_t r = r0; r <= r1 && count < kMaxTileContacts; ++r) {
            for (int32_t c = c0; c <= c1 && count < kMaxTileContacts; ++c) {
                // Skipping a cell already held keeps the normal from the sample that first met it,
                // which tells the side the sprite came from better than a later, deeper overlap.
                if (!in(c, r) || held(c, r)) continue;
                const float L = static_cast<float>(c) * tw, T = static_cast<float>(r) * th;
                const float R = L + tw, B = T + th;
                float nx, ny;
                if (s.kind == SweptKind::Circle) {
                    if (!circle(c, r, px, py, s.r, L, T, R, B, &nx, &ny)) continue;
                } else {
                    const float right = px + s.w, bottom = py + s.h;
                    // Strict comparisons: a right edge at 16 does not touch a cell that begins at
                    // 16.
                    if (!(right > L && px < R && bottom > T && py < B)) continue;
                    if (s.kind == SweptKind::RotatedBox && separated(s, px, py, L, T, tw, th)) continue;
                    // For a rotated box the depths are those of its bounding box too, so the
                    // normal stays on a grid axis.
                    rect_normal(c, r, px, py, right, bottom, L, T, R, B, &nx, &ny);
                }
                TileContact& k = out[count++];
                k.cellX = c;
                k.cellY = r;
                // The cast to 16 bits needs an index inside the map. Wrapping brings it there, and
                // on an axis that does not wrap in() has already refused anything outside.
                k.column = static_cast<uint16_t>(g->wrapX ? ((c % g->width) + g->width) % g->width : c);
                k.row = static_cast<uint16_t>(g->wrapY ? ((r % g->height) + g->height) % g->height : r);
                k.value = g->cells[static_cast<size_t>(k.row) * g->width + k.column];
                k.nx = nx;
                k.ny = ny;
            }
        }
        return true;
    }

    int run(const Swept& s) {
        const float dx = s.x - s.prevX, dy = s.y - s.prevY;
        const float distance = std::sqrt(dx * dx + dy * dy);
        // Steps of 0.4 of the smallest extent keep a small sprite from jumping over a tile, and
        // any sprite from jumping over a small tile, between two samples.
        float step = 0.4f * std::fmin(s.size, std::fmin(static_cast<float>(g->tileWidth), static_cast<float>(g->tileHeight)));
        // The lower limit of one unit keeps tiny colliders from asking for needlessly many
        // samples; the negated comparison would also turn a NaN into 1.
        if (!(step >= 1.0f)) step = 1.0f;
        int n = 1;
        // With size 10 on 16-unit tiles the step is 4, and a move of 30 takes ceil(7.5) = 8
        // samples. Beyond 64 samples the count stays at 64 and the steps grow longer.
        if (step < distance) {
            const float q = distance / step;
            n = q >= 64.0f ? 64 : static_cast<int>(std::ceil(q));
        }
        // Starts at 1, so the previous position itself is not tested and the last sample is the
        // current one. A sprite that has not moved is tested once, where it stands.
        for (int k = 1; k <= n && count < kMaxTileContacts; ++k) {
            const float t = static_cast<float>(k);
            if (!at(s, s.prevX + t * (dx / n), s.prevY + t * (dy / n))) break;
        }
        return count;
    }
};

// Returns the raised error, or nil when the arguments are fine. An inactive sprite sets skip only
// after these checks, so wrong arguments are reported for it too.
Value hit_query_args(int argc, Value* slots, const char* name, bool* skip) {
    *skip = false;
    if (argc != 1) return vm_runtime_error(ERR_INVALID_ARG_NUMBER, "%s expects 1 argument (sprite or list).", name);
    Value t = slots[1];
    const bool sprite = sprite_of(t) != nullptr, many = is_list(t) || is_obj_kind(ObjType::Array, t);
    if (!sprite && !many)
        return vm_runtime_error(ERR_TYPE_MISMATCH, "%s argument must be a sprite, list, or array.", name);
    if (!self(slots)->active) *skip = true;
    return NIL_VAL;
}

// The pair test of hits and contacts: the bounding circles first.
bool pair_hit(SpriteData* a, Value other, ContactManifold* m) {
    SpriteData* b = sprite_of(other);
    // List items that are not sprites, the sprite itself and inactive sprites count as no hit, not
    // as an error.
    if (!b || b == a || !b->active) return false;
    float ax, ay, bx, by;
    sprite_collider_center(a, &ax, &ay);
    sprite_collider_center(b, &bx, &by);
    const float dx = bx - ax, dy = by - ay, reach = a->boundRadius + b->boundRadius;
    // The circles lie around the collider centres, not the pivots. Radii 5 and 8 with centres 12
    // apart pass on, as 144 <= 169; a NaN distance is refused by the negated form.
    if (!(dx * dx + dy * dy <= reach * reach)) return false;
    return sprite_shapes_overlap(a, b, m);
}

// Calls visit for every hit of the target (a sprite, a list or an array), in order.
template <typename Visit>
void each_hit(Value* slots, Visit visit) {
    Value t = slots[1];
    // One manifold serves all pairs, so visit has to take what it needs before the next item is
    // tested.
    ContactManifold m;
    if (sprite_of(t)) {
        if (pair_hit(self(slots), t, &m)) visit(t, m);
        return;
    }
    // The visitor allocates: the target stays in its slot, and every element
    // is read afresh.
    for (int32_t i = 0;; ++i) {
        Value item;
        if (is_list(t)) {
            if (i >= as<ObjList>(t)->count) break;
            item = as<ObjList>(t)->items[i];
        } else {
            if (i >= as<ObjArray>(t)->count) break;
            item = as<ObjArray>(t)->elements[i];
        }
        if (pair_hit(self(slots), item, &m)) visit(item, m);
    }
}

// A new list appended to a reachable one, so that it is held while it fills.
ObjList* append_new_list(ObjList* outer) {
    // Pushed until outer refers to it, since appending may allocate and a collection could
    // otherwise free the new list.
    ObjList* inner = new_list();
    push(make_obj(inner));
    list_append(outer, make_obj(inner));
    pop();
    return inner;
}

// Pops what the caller pushed, so list must be on top of the stack. An empty list is answered as
// nil.
Value keep_or_nil(ObjList* list) {
    pop();
    return list->count ? make_obj(list) : NIL_VAL;
}

// World y of the collider's lowest point at the previous position, from which hitsGrid tells
// whether a sprite was above a platform. Angle and flips are the current ones, as only the
// position is taken from before.
float prev_bottom(SpriteData* s, const SpriteColliderShape& shape) {
    if (s->colliderType == COLLIDER_CIRCLE) {
        float ox, oy;
        rotated_offset(s, shape, &ox, &oy);
        return s->prevY + oy + shape.radius;
    }
    // With prevY 100, pivotY 16, a top of 0 and height 32 the bottom was at 116.
    if (s->angle == 0.0f) return s->prevY - s->pivotY + rect_top(s) + s->colliderH;
    return s->prevY + sprite_collider_bottom(s);
}

}  // namespace

void cell_value_set_from_list(const ObjList* list, CellValueSet* set) {
    std::memset(set, 0, sizeof *set);
    if (!list) return;
    for (int32_t i = 0; i < list->count; ++i) {
        const Value v = list->items[i];
        // The range is checked before the cast, which would otherwise turn 256 into the tile value
        // 0.
        if (is_int(v) && as_int(v) >= 0 && as_int(v) <= 255) cell_value_add(set, static_cast<uint8_t>(as_int(v)));
    }
}

// A lone integer outside 0..255 still returns true, with an empty set; false speaks of the type
// alone.
bool cell_value_set_from_value(Value value, CellValueSet* set) {
    std::memset(set, 0, sizeof *set);
    auto add = [&](Value v) {
        if (is_int(v) && as_int(v) >= 0 && as_int(v) <= 255) cell_value_add(set, static_cast<uint8_t>(as_int(v)));
    };
    if (is_int(value)) {
        add(value);
    } else if (is_list(value)) {
        cell_value_set_from_list(as<ObjList>(value), set);
    } else if (is_obj_kind(ObjType::Array, value)) {
        const ObjArray* a = as<ObjArray>(value);
        for (int32_t i = 0; i < a->count; ++i) add(a->elements[i]);
    } else {
        return false;
    }
    return true;
}

bool grid_cell_in_set(const GridMapData* g, const CellValueSet* set, int32_t c, int32_t r) {
    if (c < 0 || c >= g->width) {
        if (!g->wrapX) return false;
        // The remainder keeps the sign of c, hence the added width: on a map 10 wide, -1 gives 9
        // and -10 gives 0. The width must not be 0 here, which sprite_tile_sweep checks before it
        // starts.
        c = ((c % g->width) + g->width) % g->width;
    }
    if (r < 0 || r >= g->height) {
        if (!g->wrapY) return false;
        r = ((r % g->height) + g->height) % g->height;
    }
    return cell_value_in(set, g->cells[static_cast<size_t>(r) * g->width + static_cast<size_t>(c)]);
}

void sprite_collider_center(SpriteData* s, float* x, float* y) {
    SpriteColliderShape shape;
    float ox = 0.0f, oy = 0.0f;
    if (sprite_collider_shape(s, &shape)) rotated_offset(s, shape, &ox, &oy);
    *x = s->x + ox;
    *y = s->y + oy;
}

// Adds the half height of the rotated rectangle's bounding box to the rotated centre offset. A 20
// x 10 box centred on the pivot reaches 10 down at 90 degrees and 5 at 0. Circles are handled in
// prev_bottom instead; without a usable collider the result is 0.
float sprite_collider_bottom(SpriteData* s) {
    SpriteColliderShape shape;
    if (!sprite_collider_shape(s, &shape)) return 0.0f;
    sprite_refresh_rotation(s);
    const float c = s->cosCache, sn = s->sinCache;
    return std::fabs(c) * s->colliderH * 0.5f + std::fabs(sn) * s->colliderW * 0.5f + sn * shape.offsetX +
           c * shape.offsetY;
}

bool sprite_query_shape(SpriteData* s, PhysicsBody* body) {
    SpriteColliderShape shape;
    if (!sprite_collider_shape(s, &shape)) return false;
    std::memset(body, 0, sizeof *body);
    body->halfWidth = shape.halfWidth;
    body->halfHeight = shape.halfHeight;
    body->radius = shape.radius;
    sprite_collider_center(s, &body->x, &body->y);
    // Previous and current state are equal, so the body shows no motion to the contact tests.
    body->prevX = body->x;
    body->prevY = body->y;
    body->angle = body->prevAngle = s->angle * kDegToRad;
    // FLT_MAX equals no real angle, whereas the 0 left by memset would look like a cache already
    // filled for an unrotated sprite.
    body->cachedAngle = FLT_MAX;
    body->flags = BODY_ENABLED | BODY_COLLIDABLE;
    body->type = BODY_STATIC;
    body->shape = shape.kind;
    return true;
}

// The two bodies exist only for this call. If either sprite has no usable collider, the result is
// false and m is left untouched.
bool sprite_shapes_overlap(SpriteData* a, SpriteData* b, ContactManifold* m) {
    PhysicsBody sa, sb;
    if (!sprite_query_shape(a, &sa) || !sprite_query_shape(b, &sb)) return false;
    return collide_bodies(&sa, &sb, m);
}

int sprite_tile_sweep(SpriteData* s, const GridMapData* g, const CellValueSet* set, TileContact* contacts) {
    // The tile size is a divisor in Sweep::at and the map size a modulus when wrapping, so a zero
    // in either ends here with no contacts.
    if (!s || !g || !contacts || !set || !g->cells || !g->tileWidth || !g->tileHeight || !g->width || !g->height)
        return 0;
    SpriteColliderShape shape;
    if (!sprite_collider_shape(s, &shape)) return 0;
    Swept w{};
    if (shape.kind == SHAPE_CIRCLE) {
        float ox, oy;
        rotated_offset(s, shape, &ox, &oy);
        w.kind = SweptKind::Circle;
        w.x = s->x + ox - g->x;
        w.y = s->y + oy - g->y;
        // The previous position is combined with the current offset and angle: the sweep is a pure
        // shift, and a turn made during the move is not followed.
        w.prevX = s->prevX + ox - g->x;
        w.prevY = s->prevY + oy - g->y;
        w.r = static_cast<float>(s->colliderW);
        w.w = w.h = w.size = 2.0f * w.r;
    } else if (s->angle == 0.0f) {
        const float lx = static_cast<float>(rect_left(s) - s->pivotX), ty = static_cast<float>(rect_top(s) - s->pivotY);
        w.kind = SweptKind::Rect;
        w.x = s->x + lx - g->x;
        w.y = s->y + ty - g->y;
        w.prevX = s->prevX + lx - g->x;
        w.prevY = s->prevY + ty - g->y;
        w.w = static_cast<float>(s->colliderW);
        w.h = static_cast<float>(s->colliderH);
        w.size = std::fmin(w.w, w.h);
    } else {
        sprite_refresh_rotation(s);
        w.kind = SweptKind::RotatedBox;
        w.cs = s->cosCache;
        w.sn = s->sinCache;
        w.hw = s->colliderW * 0.5f;
        w.hh = s->colliderH * 0.5f;
        // Centre of the unrotated box seen from the pivot. It is rotated below, and the bounding
        // box's half sizes are then taken off to reach the top-left corner that Swept expects.
        const float lx = static_cast<float>(rect_left(s) - s->pivotX) + w.hw;
        const float ly = static_cast<float>(rect_top(s) - s->pivotY) + w.hh;
        const float ox = lx * w.cs - ly * w.sn, oy = lx * w.sn + ly * w.cs;
        // Half sizes of the bounding box: a 20 x 10 box at 90 degrees gives ex 5 and ey 10.
        const float ex = std::fabs(w.cs) * w.hw + std::fabs(w.sn) * w.hh;
        const float ey = std::fabs(w.cs) * w.hh + std::fabs(w.sn) * w.hw;
        w.x = s->x + ox - ex - g->x;
        w.y = s->y + oy - ey - g->y;
        w.prevX = s->prevX + ox - ex - g->x;
        w.prevY = s->prevY + oy - ey - g->y;
        w.w = 2.0f * ex;
        w.h = 2.0f * ey;
        // The shorter side of the box itself. The bounding box of a thin, tilted box is much
        // larger and would allow steps that carry it across a tile.
        w.size = 2.0f * std::fmin(w.hw, w.hh);
    }
    Sweep sweep{g, set, contacts};
    return sweep.run(w);
}

Value sprite_hits_native(int argc, Value* slots) {
    bool skip;
    Value misuse = hit_query_args(argc, slots, "hits", &skip);
    // For an inactive sprite misuse is nil, so this return also gives the answer for no hits.
    if (!is_nil(misuse) || skip) return misuse;
    ObjList* found = new_list();
    // Stays on the stack while each_hit fills it; keep_or_nil takes it off again.
    push(make_obj(found));
    each_hit(slots, [&](Value other, const ContactManifold&) { list_append(found, other); });
    return keep_or_nil(found);
}

Value sprite_contacts_native(int argc, Value* slots) {
    bool skip;
    Value misuse = hit_query_args(argc, slots, "contacts", &skip);
    if (!is_nil(misuse) || skip) return misuse;
    ObjList* found = new_list();
    push(make_obj(found));
    // Each entry reads other sprite, normal x, normal y, depth. The normal is the reverse of the
    // manifold's, which was computed with this sprite as the first body.
    each_hit(slots, [&](Value other, const ContactManifold& m) {
        ObjList* entry = append_new_list(found);
        list_append(entry, other);
        list_append(entry, make_float(-m.normalX));
        list_append(entry, make_float(-m.normalY));
        list_append(entry, make_float(m.depth));
    });
    return keep_or_nil(found);
}

Value sprite_hits_grid_native(int argc, Value* slots) {
    if (argc != 1 && argc != 2)
        return vm_runtime_error(ERR_INVALID_ARG_NUMBER, "hitsGrid expects 1 or 2 arguments: (gridmap) or (gridmap, tiles).");
    if (!is_grid_map(slots[1])) return vm_runtime_error(ERR_TYPE_MISMATCH, "First argument must be a GridMap.");
    const GridMapData* g = grid_map_data(slots[1]);
    if (!g->tileWidth || !g->tileHeight) return vm_runtime_error(ERR_INVALID_VALUE, "GridMap tileWidth/tileHeight not set.");
    SpriteData* s = self(slots);
    TileContact contacts[kMaxTileContacts];
    int count = 0;
    if (argc == 2) {
        CellValueSet set;
        const Value tiles = slots[2];
        if (is_list(tiles)) {
            cell_value_set_from_list(as<ObjList>(tiles), &set);
        } else if (is_int(tiles)) {
            // A single value out of range raises an error, while such an item within a list is
            // passed over.
            if (as_int(tiles) < 0 || as_int(tiles) > 255)
                return vm_runtime_error(ERR_INVALID_VALUE, "Tile value must be between 0 and 255.");
            std::memset(&set, 0, sizeof set);
            cell_value_add(&set, static_cast<uint8_t>(as_int(tiles)));
        } else {
            return vm_runtime_error(ERR_TYPE_MISMATCH,
                                    "Second argument must be a tile value (integer) or a list of tile values.");
        }
        if (!s->active) return NIL_VAL;
        count = sprite_tile_sweep(s, g, &set, contacts);
    } else {
        if (!s->active) return NIL_VAL;
        CellValueSet solids, platforms;
        cell_value_set_from_list(g->solids, &solids);
        cell_value_set_from_list(g->platforms, &platforms);
        // Solid cells come first and may fill the array; platform cells get the places that are
        // left.
        count = sprite_tile_sweep(s, g, &solids, contacts);
        // A buffer of its own, because each sweep writes from index 0 and would overwrite the
        // solid contacts.
        TileContact more[kMaxTileContacts];
        const int extra = sprite_tile_sweep(s, g, &platforms, more);
        SpriteColliderShape shape;
        // Without a collider the second sweep has found nothing either, so the 0.0f is never
        // compared.
        const float bottom = sprite_collider_shape(s, &shape) ? prev_bottom(s, shape) : 0.0f;
        for (int i = 0; i < extra && count < kMaxTileContacts; ++i) {
            // A platform counts only if the sprite's bottom was at or above its top before the
            // move, with one unit of tolerance. Row 5 of 16-unit tiles on a grid at y 0 has its
            // top at 80: a previous bottom of 81 passes, 82 does not. cellY is the row before
            // wrapping, so the comparison also fits a repeated map.
            if (!(bottom <= static_cast<float>(more[i].cellY) * g->tileHeight + g->y + 1.0f)) continue;
            contacts[count] = more[i];
            // The sweep may have chosen a sideways normal; a platform reports straight up in every
            // case.
            contacts[count].nx = 0.0f;
            contacts[count].ny = -1.0f;
            ++count;
        }
    }
    if (count == 0) return NIL_VAL;
    ObjList* list = new_list();
    push(make_obj(list));
    for (int i = 0; i < count; ++i) {
        ObjList* entry = append_new_list(list);
        // Scripts get the column and row wrapped into the map, the ones that index its cells.
        list_append(entry, make_int(contacts[i].column));
        list_append(entry, make_int(contacts[i].row));
        list_append(entry, make_int(contacts[i].value));
        list_append(entry, make_float(contacts[i].nx));
        list_append(entry, make_float(contacts[i].ny));
    }
    pop();
    return make_obj(list);
}
