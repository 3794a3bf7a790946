/*
 * Advances the world by one step: bodies are integrated, bullets swept, contacts found, velocities
 * solved by repeated impulses and overlaps pushed apart, after which grounded flags, cached
 * impulses and sleep are updated. The stages share the contact array, where bullet contacts come
 * first and firstSolverContact marks where the solver's own begin. The search and the solver each
 * carve their temporary arrays out of the world's scratch memory, so one stage's arrays must not
 * be used in the next. Accumulated impulses stay in the contact records and are cached by body
 * pair, which gives the next step a good first guess.
 */
#include "physics/world_step.h"

#include "physics/physics_internal.h"
#include "physics/sleeping_bullets.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>

using namespace physics_detail;

namespace {

// Here w is the angular velocity, while in most functions below w is the world.
struct Vel {
    float vx, vy, w;
};

// Relative velocity (vB + wB x rB) - (vA + wA x rA), with w x r = (-w ry, w rx).
inline void relative_velocity(const Vel& a, const Vel& b, float rAx, float rAy, float rBx, float rBy, float* rx,
                              float* ry) {
    *rx = (b.vx + -b.w * rBy) - (a.vx + -a.w * rAy);
    *ry = (b.vy + b.w * rBx) - (a.vy + a.w * rAx);
}

inline float cross(float rx, float ry, float vx, float vy) { return rx * vy - ry * vx; }

// Despite the name this is an inverse mass: the change of relative speed per unit of impulse, so
// callers divide by it. The masses and inertias passed in are inverses too. With mA = 1, mB = 0,
// iA = 0.5 and rnA = 2 it is 1 + 0.5 * 4 = 3.
inline float effective_mass(float mA, float mB, float iA, float iB, float rnA, float rnB) {
    return mA + mB + iA * (rnA * rnA) + iB * (rnB * rnB);
}

// The normal points from A to B, so a positive impulse pushes B along it and A against it. A body
// whose inverse mass and inertia are 0 is left unchanged.
inline void apply(Vel& a, Vel& b, float mA, float mB, float iA, float iB, float rAx, float rAy, float rBx, float rBy,
                  float px, float py) {
    a.vx -= px * mA;
    a.vy -= py * mA;
    a.w -= cross(rAx, rAy, px, py) * iA;
    b.vx += px * mB;
    b.vy += py * mB;
    b.w += cross(rBx, rBy, px, py) * iB;
}

// Lever arms from the two body centres to the point, with the inverse masses along the normal (kn)
// and the tangent (kt). They hold only while the bodies keep their positions.
struct PointConst {
    float rAx, rAy, rBx, rBy;
    float kn, kt;
};

// rec points into the contact array, so no contact may be added while these are in use: growing
// the array could move it. a and b are body indices, which also index the velocity copies.
struct SolverContact {
    ContactRecord* rec;
    uint16_t a, b;
    float mA, mB, iA, iB;
    float friction;
    PointConst p[2];
    float k11, k12, k22, det;
    uint8_t block;   // the two-point block solver accepts this contact
};

PointConst point_const(const PhysicsBody& A, const PhysicsBody& B, float px, float py, float nx, float ny, float mA,
                       float mB, float iA, float iB) {
    PointConst c;
    c.rAx = px - A.x;
    c.rAy = py - A.y;
    c.rBx = px - B.x;
    c.rBy = py - B.y;
    // The tangent is the normal turned by a quarter: (0, 1) gives (-1, 0).
    float tx = -ny, ty = nx;
    c.kn = effective_mass(mA, mB, iA, iB, cross(c.rAx, c.rAy, nx, ny), cross(c.rBx, c.rBy, nx, ny));
    c.kt = effective_mass(mA, mB, iA, iB, cross(c.rAx, c.rAy, tx, ty), cross(c.rBx, c.rBy, tx, ty));
    return c;
}

void solve_friction(Vel& va, Vel& vb, const SolverContact& s, const PointConst& p, float nx, float ny,
                    float normalImpulse, float* tangentImpulse) {
    // Written as a negated test so that a NaN is turned away as well.
    if (!(p.kt > 1e-12f)) return;
    float tx = -ny, ty = nx;
    float rx, ry;
    relative_velocity(va, vb, p.rAx, p.rAy, p.rBx, p.rBy, &rx, &ry);
    float vt = tx * rx + ty * ry;
    // Friction can hold at most the friction factor times the normal impulse. The normal impulse
    // must not be negative, or the bounds of the clamp would cross.
    float limit = s.friction * normalImpulse;
    float old = *tangentImpulse;
    // The running total is clamped, not the change, so a later pass can take back what an earlier
    // one gave. With a total of 0.8, a limit of 1 and 0.5 more wanted, the total becomes 1 and 0.2
    // is applied.
    float next = std::clamp(old - vt / p.kt, -limit, limit);
    float d = next - old;
    *tangentImpulse = next;
    apply(va, vb, s.mA, s.mB, s.iA, s.iB, p.rAx, p.rAy, p.rBx, p.rBy, tx * d, ty * d);
}

void solve_point(Vel& va, Vel& vb, const SolverContact& s, int k) {
    if (s.mA + s.mB <= 0.0f) return;
    const PointConst& p = s.p[k];
    if (p.kn <= 1e-12f) return;
    ContactRecord* c = s.rec;
    float nx = c->normalX, ny = c->normalY;
    float* ni = k == 0 ? &c->normalImpulse0 : &c->normalImpulse1;
    float* ti = k == 0 ? &c->tangentImpulse0 : &c->tangentImpulse1;
    float bias = k == 0 ? c->bias0 : c->bias1;
    float rx, ry;
    relative_velocity(va, vb, p.rAx, p.rAy, p.rBx, p.rBy, &rx, &ry);
    float vn = nx * rx + ny * ry;
    float old = *ni;
    // The total may shrink but not drop below 0, so a contact pushes and does not pull. With vn =
    // -3, no bias and kn = 1.5 the total becomes 2; if a later pass finds vn = 1.5, it falls to 1
    // and an impulse of -1 is applied.
    float next = std::max(old - (vn - bias) / p.kn, 0.0f);
    float d = next - old;
    *ni = next;
    apply(va, vb, s.mA, s.mB, s.iA, s.iB, p.rAx, p.rAy, p.rBx, p.rBy, nx * d, ny * d);
    // Friction comes after the normal impulse, so its limit uses the new total.
    solve_friction(va, vb, s, p, nx, ny, next, ti);
}

// False: the caller solves the contact point by point.
bool solve_block(Vel& va, Vel& vb, const SolverContact& s) {
    if (!s.block) return false;
    ContactRecord* c = s.rec;
    float nx = c->normalX, ny = c->normalY;
    // Here friction goes first, limited by the normal impulses of the previous pass or the warm
    // start. The normal speeds are measured afterwards, so the block solution accounts for what
    // friction changed.
    solve_friction(va, vb, s, s.p[0], nx, ny, c->normalImpulse0, &c->tangentImpulse0);
    solve_friction(va, vb, s, s.p[1], nx, ny, c->normalImpulse1, &c->tangentImpulse1);
    const PointConst& p1 = s.p[0];
    const PointConst& p2 = s.p[1];
    float rx, ry;
    relative_velocity(va, vb, p1.rAx, p1.rAy, p1.rBx, p1.rBy, &rx, &ry);
    float vn1 = nx * rx + ny * ry;
    relative_velocity(va, vb, p2.rAx, p2.rAy, p2.rBx, p2.rBy, &rx, &ry);
    float vn2 = nx * rx + ny * ry;
    float a1 = c->normalImpulse0, a2 = c->normalImpulse1;
    // Takes the effect of the impulses already applied out of the measured speeds, so that x1 and
    // x2 below are new totals rather than changes.
    float b1 = vn1 - c->bias0 - (s.k11 * a1 + s.k12 * a2);
    float b2 = vn2 - c->bias1 - (s.k12 * a1 + s.k22 * a2);
    // First try: both points push and both reach their target speed. With k11 = k22 = 2, k12 = 1,
    // det = 3 and b1 = b2 = -3, both totals are 1.
    float x1 = -(s.k22 * b1 - s.k12 * b2) / s.det;
    float x2 = -(s.k11 * b2 - s.k12 * b1) / s.det;
    if (!(x1 >= 0.0f && x2 >= 0.0f)) {
        // Second try: only the first point pushes, and the second must separate by itself. With
        // the same matrix, b1 = -4 and b2 = 1, the first try gives 3 and -2; this one gives 2 and
        // 0, and 1 * 2 + 1 = 3 is accepted.
        x1 = -b1 / s.k11;
        x2 = 0.0f;
        if (!(x1 >= 0.0f && s.k12 * x1 + b2 >= 0.0f)) {
            // Third try: the same with the roles of the points swapped.
            x1 = 0.0f;
            x2 = -b2 / s.k22;
            if (!(x2 >= 0.0f && s.k12 * x2 + b1 >= 0.0f)) {
                x1 = 0.0f;
                x2 = 0.0f;
                // With no push at all, both points must already be separating fast enough. If no
                // case fits, as with NaN input, the normal impulses stay as they are for this
                // pass.
                if (!(b1 >= 0.0f && b2 >= 0.0f)) return true;
            }
        }
    }
    // Only the difference from the old totals is applied, since the velocities already contain the
    // old ones.
    float d1 = x1 - a1, d2 = x2 - a2;
    float P1x = nx * d1, P1y = ny * d1, P2x = nx * d2, P2y = ny * d2;
    va.vx -= (P1x + P2x) * s.mA;
    va.vy -= (P1y + P2y) * s.mA;
    va.w -= s.iA * (cross(p1.rAx, p1.rAy, P1x, P1y) + cross(p2.rAx, p2.rAy, P2x, P2y));
    vb.vx += (P1x + P2x) * s.mB;
    vb.vy += (P1y + P2y) * s.mB;
    vb.w += s.iB * (cross(p1.rBx, p1.rBy, P1x, P1y) + cross(p2.rBx, p2.rBy, P2x, P2y));
    c->normalImpulse0 = x1;
    c->normalImpulse1 = x2;
    return true;
}

SolverContact make_solver_contact(PhysicsWorld* w, ContactRecord* c) {
    SolverContact s;
    s.rec = c;
    // The slots are used without a check because world_add_contact stores a contact only when both
    // bodies exist.
    s.a = w->slots[c->slotA].bodyIndex;
    s.b = w->slots[c->slotB].bodyIndex;
    const PhysicsBody& A = w->bodies[s.a];
    const PhysicsBody& B = w->bodies[s.b];
    s.mA = active_mass(A);
    s.mB = active_mass(B);
    s.iA = active_inertia(A);
    s.iB = active_inertia(B);
    s.friction = (A.friction + B.friction) / 2.0f;
    s.p[0] = point_const(A, B, c->point0X, c->point0Y, c->normalX, c->normalY, s.mA, s.mB, s.iA, s.iB);
    // With one point the second entry repeats the first, so no field is left unset.
    s.p[1] = c->pointCount == 2
                 ? point_const(A, B, c->point1X, c->point1Y, c->normalX, c->normalY, s.mA, s.mB, s.iA, s.iB)
                 : s.p[0];
    s.block = 0;
    s.k11 = s.k12 = s.k22 = s.det = 0.0f;
    if (c->pointCount == 2) {
        float nx = c->normalX, ny = c->normalY;
        float rn1A = cross(s.p[0].rAx, s.p[0].rAy, nx, ny), rn1B = cross(s.p[0].rBx, s.p[0].rBy, nx, ny);
        float rn2A = cross(s.p[1].rAx, s.p[1].rAy, nx, ny), rn2B = cross(s.p[1].rBx, s.p[1].rBy, nx, ny);
        s.k11 = effective_mass(s.mA, s.mB, s.iA, s.iB, rn1A, rn1B);
        s.k22 = effective_mass(s.mA, s.mB, s.iA, s.iB, rn2A, rn2B);
        s.k12 = s.mA + s.mB + s.iA * rn1A * rn2A + s.iB * rn1B * rn2B;
        s.det = s.k11 * s.k22 - s.k12 * s.k12;
        // The block solver divides by det, which nears 0 as the two points come together and their
        // rows become alike. With k11 = k22 = 2, k12 = 1 gives det = 3 and is accepted; k12 =
        // 1.9995 gives about 0.002 and is refused, and the points are solved one at a time.
        s.block = (s.det > 0.0f && !(s.k11 * s.k11 >= 1000.0f * s.det)) ? 1 : 0;
    }
    return s;
}

Vel vel_of(const PhysicsBody& b) { return {b.vx, b.vy, b.angularVel}; }
void store_vel(PhysicsBody& b, const Vel& v) {
    b.vx = v.vx;
    b.vy = v.vy;
    b.angularVel = v.w;
}

// The grounded rule for one contact.
void mark_grounded(PhysicsWorld* w, const ContactRecord& c) {
    PhysicsBody* A = body_of_slot(w, c.slotA);
    PhysicsBody* B = body_of_slot(w, c.slotB);
    if (!A || !B) return;
    float px = c.point0X, py = c.point0Y;
    // Two points are judged once, at their midpoint, so that a slight rocking does not count as
    // leaving the ground.
    if (c.pointCount == 2) {
        px = (c.point0X + c.point1X) * 0.5f;
        py = (c.point0Y + c.point1Y) * 0.5f;
    }
    float rx, ry;
    relative_velocity(vel_of(*A), vel_of(*B), px - A->x, py - A->y, px - B->x, py - B->y, &rx, &ry);
    // Bodies that part faster than the rest threshold are not standing on each other, even though
    // they still touch.
    if (c.normalX * rx + c.normalY * ry > w->restThreshold) return;
    // The support lies towards positive y. For a unit normal, 0.5 accepts surfaces tilted up to 60
    // degrees. B has the sign reversed because the normal points from A to B.
    if (A->type == BODY_DYNAMIC && c.normalY > 0.5f) A->flags |= BODY_GROUNDED;
    if (B->type == BODY_DYNAMIC && c.normalY < -0.5f) B->flags |= BODY_GROUNDED;
}

bool grow_contacts(PhysicsWorld* w, ContactRecord** array, uint16_t* capacity, uint32_t need) {
    if (need <= *capacity) return true;
    // Doubling keeps resizes rare: from 8, a need of 9 gives 16, and an empty array starts at 8.
    // The cap comes before the cast to 16 bits, and world_add_contact keeps the need below it.
    uint32_t c = *capacity ? *capacity : 8;
    while (c < need) c *= 2;
    if (c > kMaxArray) c = kMaxArray;
    void* p = *array;
    if (!resize_array(w, &p, capacity, static_cast<uint16_t>(c), sizeof(ContactRecord))) return false;
    *array = static_cast<ContactRecord*>(p);
    return true;
}

// Stands in for the solver when a contact could not be stored: it pushes the bodies apart, then
// solves each point once and writes the velocities straight back.
void resolve_now(PhysicsWorld* w, ContactRecord* c) {
    PhysicsBody* A = body_of_slot(w, c->slotA);
    PhysicsBody* B = body_of_slot(w, c->slotB);
    if (!A || !B) return;
    float mA = active_mass(*A), mB = active_mass(*B);
    if (mA + mB <= 0.0f) return;
    // Only the depth beyond the slop is corrected, and only a share of it: depth 0.5, slop 0.1 and
    // rate 0.2 give 0.08, unless maxCorrection is smaller.
    float corr = std::min(std::max(c->depth - w->slop, 0.0f) * w->correctionRate, w->maxCorrection);
    float ka = corr * mA / (mA + mB), kb = corr * mB / (mA + mB);
    A->x -= c->normalX * ka;
    A->y -= c->normalY * ka;
    B->x += c->normalX * kb;
    B->y += c->normalY * kb;
    // Worked out again after the push, since moving the bodies changes the lever arms and with
    // them the approach speed.
    contact_restitution_bias(w, A, B, c);
    for (int k = 0; k < c->pointCount; k++) contact_solve_point(w, A, B, c, k);
    mark_grounded(w, *c);
}

// ---- contact search ----

enum : uint8_t {
    CLS_CANDIDATE = 1,   // enabled, collidable, not VISUAL
    CLS_DYNAMIC = 2,
    CLS_SENSOR = 4,
    // Set for STATIC bodies, KINEMATIC ones that do not move and sleeping DYNAMIC ones. In sleep
    // mode a pair in which both have it is skipped unless a sensor takes part.
    CLS_AT_REST = 8,
};

struct SortKey {
    float minX;
    uint16_t slot;
    uint16_t body;
};

// A copy of the few fields the sweep needs, laid out in sorted order, so the inner loop does not
// have to visit the full bodies.
struct SweepEntry {
    float minX, maxX, minY, maxY;
    uint16_t body;
    uint16_t slot;
    uint16_t category, mask;
    uint8_t cls;
};

inline bool is_bullet(const PhysicsBody& b) { return has(b, BODY_BULLET) && b.type == BODY_DYNAMIC; }

// NaN compares false with everything and would leave the order undefined for both the insertion
// sort and the binary search over sleepers; infinity has a definite place at the end.
float sort_key(float minX) { return std::isnan(minX) ? std::numeric_limits<float>::infinity() : minX; }

// Sensors are left out, so entering one does not wake a pile and a sensor does not wake what it
// covers.
bool wake_participant(const PhysicsBody& b) {
    return has(b, BODY_ENABLED) && has(b, BODY_COLLIDABLE) && !has(b, BODY_SENSOR) && b.type != BODY_VISUAL;
}

bool overlaps(const BodyBounds& a, const BodyBounds& b) {
    return a.minX <= b.maxX && b.minX <= a.maxX && a.minY <= b.maxY && b.minY <= a.maxY;
}

BodyBounds bounds_of(const PhysicsBody& b) { return {b.minX, b.minY, b.maxX, b.maxY}; }

// Sleeping bodies touched by an awake DYNAMIC body or in the path of a moving
// KINEMATIC one wake with their islands, and so on from every body woken,
// until nothing more wakes. The candidates come from the sorted order, so a
// mover looks only at the sleepers near it.
void wake_touched(PhysicsWorld* w, const SortKey* order, uint16_t* sleepers, float* sleeperMinX, uint16_t* queue,
                  uint8_t* queued) {
    uint32_t n = w->bodyCount;
    PhysicsBody* bodies = w->bodies;
    uint32_t sleeperCount = 0, queueCount = 0;
    float widest = 0.0f;
    std::memset(queued, 0, n);
    for (uint32_t k = 0; k < n; k++) {
        uint16_t i = order[k].body;
        const PhysicsBody& b = bodies[i];
        if (!wake_participant(b)) continue;
        if (b.type == BODY_DYNAMIC && has(b, BODY_ASLEEP)) {
            sleepers[sleeperCount] = i;
            // Collected in sorted order, so sleeperMinX is ascending, as the binary search below
            // requires.
            sleeperMinX[sleeperCount] = order[k].minX;
            sleeperCount++;
            float width = b.maxX - b.minX;
            if (width > widest) widest = width;
        } else if (b.type == BODY_DYNAMIC || (b.type == BODY_KINEMATIC && kinematic_moving(b))) {
            queue[queueCount++] = i;
            queued[i] = 1;
        }
    }
    if (sleeperCount == 0) return;
    // A little room over the widest sleeper: the scan may start early, never late.
    float reach = widest + std::fabs(widest) * 1e-5f + 1e-3f;
    for (uint32_t q = 0; q < queueCount; q++) {
        const PhysicsBody& a = bodies[queue[q]];
        BodyBounds box = bounds_of(a);
        bool kinematic = a.type == BODY_KINEMATIC;
        if (kinematic) {
            // Covers where the body started as well as where it is now, so a sleeper it swept past
            // in this step is found too.
            BodyBounds p = body_shape_bounds(&a, a.prevAngle, a.prevX, a.prevY);
            box = {std::fmin(box.minX, p.minX), std::fmin(box.minY, p.minY), std::fmax(box.maxX, p.maxX),
                   std::fmax(box.maxY, p.maxY)};
        }
        // Also turns away NaN bounds, which the search cannot place.
        if (!(box.minX <= box.maxX)) continue;
        // A sleeper that begins left of the box can still reach into it, but by no more than the
        // widest sleeper's width: with a width of 4 and a box starting at 10, the scan starts just
        // below 6.
        const float* first = std::lower_bound(sleeperMinX, sleeperMinX + sleeperCount, box.minX - reach);
        for (uint32_t k = static_cast<uint32_t>(first - sleeperMinX); k < sleeperCount && sleeperMinX[k] <= box.maxX;
             k++) {
            const PhysicsBody& s = bodies[sleepers[k]];
            // The list is not updated during the loop, so a sleeper may already have been woken
            // together with an earlier one.
            if (!has(s, BODY_ASLEEP) || !filters_match(s, a)) continue;
            if (!overlaps(bounds_of(s), box)) continue;
            // An awake DYNAMIC body must really touch the sleeper; for a KINEMATIC one overlapping
            // boxes are enough, because its box covers a path and not a single pose.
            if (!kinematic && !collide_bodies(&s, &a, nullptr)) continue;
            uint32_t before = queueCount;
            world_wake_island_into(w, {s.slot, w->slots[s.slot].generation}, queue, &queueCount);
            // Woken bodies wake others in turn; those that cannot are dropped.
            uint32_t kept = before;
            // Packs the new entries in place. kept does not pass m, so no entry is overwritten
            // before it is read, and the queued flags let each body in once, which makes the outer
            // loop end.
            for (uint32_t m = before; m < queueCount; m++) {
                uint16_t i = queue[m];
                if (queued[i] || !wake_participant(bodies[i])) continue;
                queued[i] = 1;
                queue[kept++] = i;
            }
            queueCount = kept;
        }
    }
}

// force searches as if sleeping were off, so pairs at rest are reported too. probe is for a search
// whose contacts are only looked at: one that cannot be stored is then not resolved, and no body
// is moved. False means at least one contact was not stored.
bool contact_search(PhysicsWorld* w, bool force, bool probe) {
    uint32_t n = w->bodyCount;
    if (n == 0) return true;
    PhysicsBody* bodies = w->bodies;
    bool sleepMode = w->sleepingOn && !force;
    bool sleeper = false, mover = false;
    for (uint32_t i = 0; i < n; i++) {
        PhysicsBody& b = bodies[i];
        bool asleep = has(b, BODY_ASLEEP);
        // Sleeping bodies do not move, so outside a forced search they keep the bounds they
        // already have.
        if (!w->sleepingOn || force || !asleep) body_update_bounds(&b, is_bullet(b));
        if (sleepMode && wake_participant(b)) {
            if (asleep) sleeper = true;
            else if (b.type == BODY_DYNAMIC || (b.type == BODY_KINEMATIC && kinematic_moving(b))) mover = true;
        }
    }

    // One block holds all the arrays, with the 4-byte types first, then the 16-bit ones and the
    // bytes last, so each array starts aligned. The queue has room for 2n entries: up to n kept
    // ones, plus a woken island appended before its duplicates are dropped.
    size_t bytes = n * sizeof(SortKey) + n * sizeof(SweepEntry) + n * sizeof(float) + 3 * n * sizeof(uint16_t) + n + 64;
    uint8_t* mem = static_cast<uint8_t*>(world_scratch(w, bytes));
    SweepEntry* entries = reinterpret_cast<SweepEntry*>(mem);
    SortKey* keys = reinterpret_cast<SortKey*>(entries + n);
    float* sleeperMinX = reinterpret_cast<float*>(keys + n);
    uint16_t* sleepers = reinterpret_cast<uint16_t*>(sleeperMinX + n);
    uint16_t* queue = sleepers + n;
    uint8_t* queued = reinterpret_cast<uint8_t*>(queue + 2 * n);

    // Insertion sort of the nearly sorted order; a NaN bound sorts last.
    for (uint32_t k = 0; k < n; k++) {
        uint16_t slot = w->bodyOrder[k];
        uint16_t i = w->slots[slot].bodyIndex;
        SortKey key = {sort_key(bodies[i].minX), slot, i};
        uint32_t m = k;
        // Equal bounds are ordered by slot, so the order of the pairs, and with it the result of
        // the solver, does not depend on the order before.
        while (m > 0 && (keys[m - 1].minX > key.minX || (keys[m - 1].minX == key.minX && keys[m - 1].slot > key.slot))) {
            keys[m] = keys[m - 1];
            m--;
        }
        keys[m] = key;
    }
    // Written back so that the next search starts from an order that needs few moves.
    for (uint32_t k = 0; k < n; k++) w->bodyOrder[k] = keys[k].slot;

    // Waking needs the sorted keys and must come before the classes are set below; otherwise a
    // woken body would still count as at rest and its contacts would be skipped.
    if (sleeper && mover) wake_touched(w, keys, sleepers, sleeperMinX, queue, queued);

    bool active = false;
    for (uint32_t k = 0; k < n; k++) {
        const PhysicsBody& b = bodies[keys[k].body];
        SweepEntry& e = entries[k];
        e.minX = keys[k].minX;
        e.maxX = b.maxX;
        e.minY = b.minY;
        e.maxY = b.maxY;
        e.body = keys[k].body;
        e.slot = keys[k].slot;
        e.category = b.category;
        e.mask = b.mask;
        uint8_t cls = 0;
        if (solid_candidate(b)) cls |= CLS_CANDIDATE;
        if (b.type == BODY_DYNAMIC) cls |= CLS_DYNAMIC;
        if (has(b, BODY_SENSOR)) cls |= CLS_SENSOR;
        if ((b.type == BODY_DYNAMIC && has(b, BODY_ASLEEP)) || b.type == BODY_STATIC ||
            (b.type == BODY_KINEMATIC && !kinematic_moving(b)))
            cls |= CLS_AT_REST;
        e.cls = cls;
        // True for a candidate that is a sensor or is not at rest. At rest alone the masked bits
        // equal CLS_AT_REST; a resting sensor has CLS_SENSOR as well and so differs.
        if ((cls & CLS_CANDIDATE) && (cls & (CLS_SENSOR | CLS_AT_REST)) != CLS_AT_REST) active = true;
    }
    // With every body at rest and no sensor, every pair would be skipped.
    if (sleepMode && !active) return true;

    bool ok = true;
    ContactManifold m;
    for (uint32_t k = 0; k < n; k++) {
        const SweepEntry& e = entries[k];
        if (!(e.cls & CLS_CANDIDATE)) continue;
        // Entries ascend by minX, so the first one beyond e.maxX ends the scan. Starting at k + 1
        // visits each pair once.
        for (uint32_t j = k + 1; j < n && entries[j].minX <= e.maxX; j++) {
            const SweepEntry& f = entries[j];
            if (!(f.cls & CLS_CANDIDATE)) continue;
            if (f.minY > e.maxY || e.minY > f.maxY) continue;
            // Both sides must accept each other; one refusing mask is enough to drop the pair.
            if (!(e.mask & f.category) || !(f.mask & e.category)) continue;
            uint8_t either = e.cls | f.cls;
            // Without a DYNAMIC body or a sensor there is nothing to push and nothing to report,
            // as with a KINEMATIC platform inside a wall.
            if (!(either & (CLS_DYNAMIC | CLS_SENSOR))) continue;
            if (sleepMode && !(either & CLS_SENSOR) && (e.cls & f.cls & CLS_AT_REST)) continue;
            if (!collide_bodies(&bodies[e.body], &bodies[f.body], &m)) continue;
            bool stored = true;
            // A is the body that comes first in the sorted order, so the same pair can turn up
            // swapped in the next step; warm_start allows for that.
            world_add_contact(w, e.slot, f.slot, &m, (either & CLS_SENSOR) ? CONTACT_SENSOR : 0, probe, &stored);
            if (!stored) ok = false;
        }
    }
    return ok;
}

// ---- warm start, cache, shrinking ----

void warm_start(PhysicsWorld* w, float h, SolverContact* solver, uint32_t count, Vel* vel) {
    if (w->cacheCount == 0 || h <= 0.0f || w->lastStepTime <= 0.0f) return;
    // An impulse that holds a load grows with the length of the step: going from 0.016 to 0.008
    // halves it. The clamp limits the effect of a sudden change in step time.
    float ratio = std::clamp(h / w->lastStepTime, 0.5f, 2.0f);
    // Contacts tend to come in the same order as in the last step, so a short look ahead from the
    // cursor is enough and the cost does not grow with the square of the count.
    uint32_t look = std::min<uint32_t>(w->cacheCount, 8);
    for (uint32_t i = 0; i < count; i++) {
        SolverContact& s = solver[i];
        ContactRecord* c = s.rec;
        if (w->cacheCursor >= w->cacheCount) w->cacheCursor = 0;
        const ImpulseCacheEntry* hit = nullptr;
        for (uint32_t k = 0; k < look; k++) {
            uint32_t e = (w->cacheCursor + k) % w->cacheCount;
            const ImpulseCacheEntry& ce = w->impulseCache[e];
            // The generations are compared so that a new body in a reused slot does not inherit
            // the impulses of the old one.
            bool same = ce.slotA == c->slotA && ce.slotB == c->slotB && ce.generationA == c->generationA &&
                        ce.generationB == c->generationB;
            // For a swapped pair both the normal and the tangent change sign, and so do the roles
            // of A and B, so the stored impulses can be used as they are.
            bool swapped = ce.slotA == c->slotB && ce.slotB == c->slotA && ce.generationA == c->generationB &&
                           ce.generationB == c->generationA;
            if (same || swapped) {
                hit = &ce;
                w->cacheCursor = static_cast<uint16_t>(e + 1);
                break;
            }
        }
        if (!hit) continue;
        const float cpx[2] = {hit->point0X, hit->point1X}, cpy[2] = {hit->point0Y, hit->point1Y};
        const float cn[2] = {hit->normalImpulse0, hit->normalImpulse1};
        const float ct[2] = {hit->tangentImpulse0, hit->tangentImpulse1};
        const float px[2] = {c->point0X, c->point1X}, py[2] = {c->point0Y, c->point1Y};
        bool taken[2] = {false, false};
        bool matched = false;
        float ni[2] = {0.0f, 0.0f}, ti[2] = {0.0f, 0.0f};
        for (int k = 0; k < c->pointCount; k++) {
            int best = -1;
            float bestD = 0.0f;
            for (int m = 0; m < hit->pointCount && m < 2; m++) {
                if (taken[m]) continue;
                float dx = px[k] - cpx[m], dy = py[k] - cpy[m];
                float d2 = dx * dx + dy * dy;
                // Points match within a distance of 3, compared squared. The taken flags keep one
                // cached point from serving two new ones.
                if (d2 <= 9.0f && (best < 0 || d2 <= bestD)) {
                    best = m;
                    bestD = d2;
                }
            }
            if (best < 0) continue;
            taken[best] = true;
            matched = true;
            ni[k] = cn[best] * ratio;
            ti[k] = ct[best] * ratio;
        }
        if (!matched) continue;
        // A point without a match starts from 0.
        c->normalImpulse0 = ni[0];
        c->tangentImpulse0 = ti[0];
        c->normalImpulse1 = ni[1];
        c->tangentImpulse1 = ti[1];
        float nx = c->normalX, ny = c->normalY, tx = -ny, ty = nx;
        for (int k = 0; k < c->pointCount; k++) {
            float Px = nx * ni[k] + tx * ti[k];
            float Py = ny * ni[k] + ty * ti[k];
            if (Px == 0.0f && Py == 0.0f) continue;
            const PointConst& p = s.p[k];
            // The totals in the record and the velocities must agree: the solver may later take
            // back part of a total, which is right only if it was really applied.
            apply(vel[s.a], vel[s.b], s.mA, s.mB, s.iA, s.iB, p.rAx, p.rAy, p.rBx, p.rBy, Px, Py);
        }
    }
}

void fill_cache(PhysicsWorld* w, float h) {
    if (h <= 0.0f) return;
    w->cacheCursor = 0;
    // Bullet contacts lie before firstSolverContact and are not cached, since they are solved once
    // at impact and not by the iterations.
    uint32_t count = w->contactCount - w->firstSolverContact;
    if (count == 0) {
        w->cacheCount = 0;
        return;
    }
    if (count > w->cacheCapacity) {
        uint32_t c = w->cacheCapacity ? w->cacheCapacity : 8;
        while (c < count) c *= 2;
        if (c > kMaxArray) c = kMaxArray;
        void* p = w->impulseCache;
        if (!resize_array(w, &p, &w->cacheCapacity, static_cast<uint16_t>(c), sizeof(ImpulseCacheEntry))) {
            // Without room for the cache the next step simply starts with no impulses, as
            // warm_start returns on an empty cache.
            w->cacheCount = 0;
            return;
        }
        w->impulseCache = static_cast<ImpulseCacheEntry*>(p);
    }
    for (uint32_t i = 0; i < count; i++) {
        const ContactRecord& c = w->contacts[w->firstSolverContact + i];
        ImpulseCacheEntry& e = w->impulseCache[i];
        e.slotA = c.slotA;
        e.slotB = c.slotB;
        e.generationA = c.generationA;
        e.generationB = c.generationB;
        e.point0X = c.point0X;
        e.point0Y = c.point0Y;
        e.point1X = c.point1X;
        e.point1Y = c.point1Y;
        e.normalImpulse0 = c.normalImpulse0;
        e.normalImpulse1 = c.normalImpulse1;
        e.tangentImpulse0 = c.tangentImpulse0;
        e.tangentImpulse1 = c.tangentImpulse1;
        e.pointCount = c.pointCount;
    }
    w->cacheCount = static_cast<uint16_t>(count);
    w->lastStepTime = h;
}

// Shrinks an array only after 240 calls in a row have found it at least four times too large, so
// that a short lull does not cause a shrink and a regrowth. shrink_arrays calls it once per step
// for each array.
void shrink_policy(PhysicsWorld* w, void** array, uint16_t* capacity, uint16_t count, uint16_t* ticks, size_t size) {
    if (*capacity > 8 && *capacity >= 4u * count) {
        if (++*ticks >= 240) {
            *ticks = 0;
            // Gives up at most half of the capacity at a time: 64 with a count of 5 becomes 32,
            // after a further wait 16, and stays there because 16 is less than 4 * 5.
            uint32_t target = std::max<uint32_t>(count < 4 ? 8u : 2u * count, *capacity / 2u);
            resize_array(w, array, capacity, static_cast<uint16_t>(target), size);
        }
    } else {
        *ticks = 0;
    }
}

void shrink_arrays(PhysicsWorld* w) {
    void* p = w->contacts;
    shrink_policy(w, &p, &w->contactCapacity, w->contactCount, &w->contactShrinkTicks, sizeof(ContactRecord));
    w->contacts = static_cast<ContactRecord*>(p);
    p = w->sensorContacts;
    shrink_policy(w, &p, &w->sensorCapacity, w->sensorCount, &w->sensorShrinkTicks, sizeof(ContactRecord));
    w->sensorContacts = static_cast<ContactRecord*>(p);
    p = w->impulseCache;
    shrink_policy(w, &p, &w->cacheCapacity, w->cacheCount, &w->cacheShrinkTicks, sizeof(ImpulseCacheEntry));
    w->impulseCache = static_cast<ImpulseCacheEntry*>(p);
    if (w->cacheCount > w->cacheCapacity) w->cacheCount = w->cacheCapacity;
}

// ---- integration ----

void integrate(PhysicsWorld* w, float h) {
    for (uint32_t i = 0; i < w->bodyCount; i++) {
        PhysicsBody& b = w->bodies[i];
        // A pose written straight into the record may not be finite: it must
        // not become the pose that a rollback returns to.
        if (!std::isfinite(b.x) || !std::isfinite(b.y) || !std::isfinite(b.angle)) roll_back(b);
        b.prevX = b.x;
        b.prevY = b.y;
        b.prevAngle = b.angle;
        // A sleeper gets no gravity and loses the forces set on it. It also keeps its grounded
        // flag, since the contacts that would set it again are skipped while it sleeps.
        if (w->sleepingOn && has(b, BODY_ASLEEP)) {
            b.forceX = b.forceY = b.torque = 0.0f;
            continue;
        }
        b.flags &= static_cast<uint16_t>(~BODY_GROUNDED);
        if (!has(b, BODY_ENABLED)) {
            b.forceX = b.forceY = b.torque = 0.0f;
            continue;
        }
        if (b.type == BODY_DYNAMIC) {
            // A pushed body starts its rest time anew, even if the push is too weak to move it
            // noticeably.
            if (b.forceX != 0.0f || b.forceY != 0.0f || b.torque != 0.0f) b.sleepTime = 0;
            // Velocity is updated first and the position below uses the new value, which keeps
            // stacks and orbits steadier than moving with the old one.
            b.vx += (b.forceX * b.invMass + w->gravityX * b.gravityScale) * h;
            b.vy += (b.forceY * b.invMass + w->gravityY * b.gravityScale) * h;
            b.angularVel += b.invInertia * b.torque * h;
            if (b.linearDamping > 0.0f) {
                // This form of damping stays between 0 and 1 however strong it is: damping 100
                // with h = 0.016 gives 0.38, while 1 - 100 * 0.016 would turn the motion round.
                float k = 1.0f / (1.0f + b.linearDamping * h);
                b.vx *= k;
                b.vy *= k;
            }
            if (b.angularDamping > 0.0f) b.angularVel *= 1.0f / (1.0f + b.angularDamping * h);
            if (std::fabs(b.vx) < w->restThreshold) b.vx = 0.0f;
            if (std::fabs(b.vy) < w->restThreshold) b.vy = 0.0f;
            if (std::fabs(b.angularVel) < 0.0001f) b.angularVel = 0.0f;
            b.x += b.vx * h;
            b.y += b.vy * h;
            b.angle += b.angularVel * h;
        } else if (b.type == BODY_KINEMATIC) {
            b.x += b.vx * h;
            b.y += b.vy * h;
            b.angle += b.angularVel * h;
        }
        if (std::isfinite(b.angle) && (b.angle < -kPhysicsPi || b.angle > kPhysicsPi)) {
            float wrapped = physics_wrap_angle(b.angle);
            // The previous angle moves by the same amount, so the difference stays the real turn:
            // 3.1 to 3.2 becomes about -3.183 to -3.083. Without this a bullet sweep would see
            // almost a full turn.
            b.prevAngle += wrapped - b.angle;
            b.angle = wrapped;
        }
        if (!state_finite(b)) roll_back(b);
        b.forceX = b.forceY = b.torque = 0.0f;
        body_update_bounds(&b, is_bullet(b));
    }
}

void correct_positions(PhysicsWorld* w, SolverContact* solver, uint32_t count) {
    if (!(w->correctionRate > 0.0f)) return;
    PhysicsBody* bodies = w->bodies;
    for (uint32_t i = 0; i < count; i++) {
        ContactRecord* c = solver[i].rec;
        const PhysicsBody& A = bodies[solver[i].a];
        const PhysicsBody& B = bodies[solver[i].b];
        // The velocity solver is done with bias0 by now, so it is reused for the starting distance
        // along the normal. This is why positions must be corrected after the iterations and not
        // before.
        c->bias0 = c->normalX * (B.x - A.x) + c->normalY * (B.y - A.y);
    }
    // Pushing one pair apart can press another together, so the contacts are visited several
    // times. With a target of 0.2 of which a neighbour undid 0.05, the next pass adds 0.05.
    for (int pass = 0; pass < 4; pass++) {
        for (uint32_t i = 0; i < count; i++) {
            const SolverContact& s = solver[i];
            ContactRecord* c = s.rec;
            PhysicsBody& A = bodies[s.a];
            PhysicsBody& B = bodies[s.b];
            float achieved = c->normalX * (B.x - A.x) + c->normalY * (B.y - A.y) - c->bias0;
            float target = std::max(c->depth - w->slop, 0.0f) * w->correctionRate;
            if (!(target - achieved > 0.0f) || !(s.mA + s.mB > 0.0f)) continue;
            // The limit holds for one push, not for all passes together.
            float corr = std::min(target - achieved, w->maxCorrection);
            float ka = corr * s.mA / (s.mA + s.mB), kb = corr * s.mB / (s.mA + s.mB);
            A.x -= c->normalX * ka;
            A.y -= c->normalY * ka;
            B.x += c->normalX * kb;
            B.y += c->normalY * kb;
        }
    }
}

bool step_valid(const PhysicsWorld* w, float dt) {
    auto ok = [](float v) { return std::isfinite(v) && v >= 0.0f; };
    return ok(dt) && std::isfinite(w->gravityX) && std::isfinite(w->gravityY) && ok(w->maxStep) && ok(w->slop) &&
           ok(w->maxCorrection) && ok(w->restThreshold) && std::isfinite(w->correctionRate) &&
           w->correctionRate >= 0.0f && w->correctionRate <= 1.0f;
}

}  // namespace

bool world_find_contacts(PhysicsWorld* w, bool force, bool probe) { return contact_search(w, force, probe); }

bool kinematic_body_moving(const PhysicsBody* body) { return kinematic_moving(*body); }

void contact_restitution_bias(const PhysicsWorld* w, const PhysicsBody* a, const PhysicsBody* b, ContactRecord* c) {
    float g = std::max({1.0f, std::fabs(a->gravityScale), std::fabs(b->gravityScale)});
    // Slow approaches do not bounce, or gravity alone would keep a resting body hopping. With
    // gravity 10 and h = 0.016, gravityStep is 0.16 and the threshold at least 0.32.
    float threshold = std::max(w->restThreshold, 2.0f * g * w->gravityStep);
    float e = (a->restitution + b->restitution) / 2.0f;
    const float px[2] = {c->point0X, c->point1X}, py[2] = {c->point0Y, c->point1Y};
    float bias[2] = {0.0f, 0.0f};
    for (int k = 0; k < c->pointCount && k < 2; k++) {
        float rx, ry;
        relative_velocity(vel_of(*a), vel_of(*b), px[k] - a->x, py[k] - a->y, px[k] - b->x, py[k] - b->y, &rx, &ry);
        float vn = c->normalX * rx + c->normalY * ry;
        // The wanted speed after the hit, taken from the speeds before any impulse: an approach of
        // 5 with restitution 0.5 gives a bias of 2.5.
        if (vn < -threshold) bias[k] = -e * vn;
    }
    c->bias0 = bias[0];
    c->bias1 = bias[1];
}

void contact_solve_point(PhysicsWorld*, PhysicsBody* a, PhysicsBody* b, ContactRecord* c, int k) {
    // Only the fields solve_point reads are set, and only entry k of p; the block solver must not
    // be given this contact.
    SolverContact s;
    s.rec = c;
    s.mA = active_mass(*a);
    s.mB = active_mass(*b);
    s.iA = active_inertia(*a);
    s.iB = active_inertia(*b);
    s.friction = (a->friction + b->friction) / 2.0f;
    float px = k == 0 ? c->point0X : c->point1X, py = k == 0 ? c->point0Y : c->point1Y;
    s.p[k] = point_const(*a, *b, px, py, c->normalX, c->normalY, s.mA, s.mB, s.iA, s.iB);
    Vel va = vel_of(*a), vb = vel_of(*b);
    solve_point(va, vb, s, k);
    store_vel(*a, va);
    store_vel(*b, vb);
}

void world_add_contact(PhysicsWorld* w, uint16_t slotA, uint16_t slotB, const ContactManifold* m, uint8_t kind,
                       bool probe, bool* okOut) {
    ContactRecord rec;
    // Clears the impulses as well, from which the solver starts unless a cached value is found.
    std::memset(&rec, 0, sizeof(rec));
    PhysicsBody* A = body_of_slot(w, slotA);
    PhysicsBody* B = body_of_slot(w, slotB);
    rec.slotA = A ? slotA : kNoSlot;
    rec.generationA = A ? w->slots[slotA].generation : 0;
    rec.slotB = B ? slotB : kNoSlot;
    rec.generationB = B ? w->slots[slotB].generation : 0;
    rec.normalX = m->normalX;
    rec.normalY = m->normalY;
    rec.point0X = m->point0X;
    rec.point0Y = m->point0Y;
    rec.point1X = m->point1X;
    rec.point1Y = m->point1Y;
    rec.depth = m->depth;
    rec.pointCount = m->pointCount >= 2 ? 2 : 1;
    rec.kind = kind;
    bool sensor = (kind & CONTACT_SENSOR) != 0;
    if (!sensor && A && B) contact_restitution_bias(w, A, B, &rec);

    bool stored = false;
    if (A && B) {
        if (sensor) {
            if (w->contactCount + w->sensorCount + 1u < kMaxArray &&
                grow_contacts(w, &w->sensorContacts, &w->sensorCapacity, w->sensorCount + 1u)) {
                w->sensorContacts[w->sensorCount++] = rec;
                stored = true;
            }
        } else {
            // Solid contacts go before sensor ones: when the two arrays together are full, the
            // last sensor contact is given up to make room.
            if (w->contactCount + w->sensorCount + 1u >= kMaxArray && w->sensorCount > 0) w->sensorCount--;
            if (w->contactCount + w->sensorCount + 1u < kMaxArray &&
                grow_contacts(w, &w->contacts, &w->contactCapacity, w->contactCount + 1u)) {
                w->contacts[w->contactCount++] = rec;
                stored = true;
            }
        }
    }
    if (stored) return;
    // Written only on failure, so callers set their flag to true beforehand.
    if (okOut) *okOut = false;
    // A solid contact without room still acts on the bodies at once, so they do not sink into each
    // other. A sensor has no effect on motion and is just lost.
    if (!probe && !sensor) resolve_now(w, &rec);
}

bool world_step(PhysicsWorld* w, float dt, bool sleepAllNow) {
    // Cleared before the validity check, so a refused step does not leave the contacts of the last
    // one behind.
    w->contactCount = 0;
    w->sensorCount = 0;
    w->firstSolverContact = 0;
    if (!step_valid(w, dt)) return false;
    // A longer dt is cut and the excess is dropped: 0.1 with maxStep 0.033 advances 0.033. A
    // maxStep of 0 means no limit.
    float h = (w->maxStep > 0.0f && w->maxStep < dt) ? w->maxStep : dt;
    w->gravityStep = std::sqrt(w->gravityX * w->gravityX + w->gravityY * w->gravityY) * h;

    if (w->sleepingWas && !w->sleepingOn) world_wake_all(w);
    w->sleepingWas = w->sleepingOn;

    bool sleptAll = false;
    if (w->sleepingOn && sleepAllNow) {
        // Islands are built from contacts, so this search must also report pairs at rest, and the
        // request is carried out only if every contact was stored. The contacts are then thrown
        // away, because the step finds its own.
        if (contact_search(w, true, true)) {
            world_update_sleep(w, 0.0f, true);
            sleptAll = true;
        }
        w->contactCount = 0;
        w->sensorCount = 0;
    }

    integrate(w, h);
    bool bulletsOk = true;
    if (w->bulletsOn) bulletsOk = world_solve_bullets(w, h);
    // Contacts added so far come from bullets and are already solved; the solver and the cache
    // start after them.
    w->firstSolverContact = w->contactCount;
    // After a sleep-all the search is forced, since a normal one would skip the pairs now at rest
    // and leave their contacts out of this step.
    bool searchOk = contact_search(w, sleptAll, false);

    uint32_t n = w->bodyCount;
    uint32_t count = w->contactCount - w->firstSolverContact;
    size_t bytes = count * sizeof(SolverContact) + n * sizeof(Vel) + 64;
    // The solver works on copies of the velocities and on per-contact
    // constants (lever arms, effective masses) worked out once per step: the
    // positions do not change during the iterations.
    if (count) {
        uint8_t* mem = static_cast<uint8_t*>(world_scratch(w, bytes));
        SolverContact* solver = reinterpret_cast<SolverContact*>(mem);
        Vel* vel = reinterpret_cast<Vel*>(solver + count);
        for (uint32_t i = 0; i < n; i++) vel[i] = vel_of(w->bodies[i]);
        for (uint32_t i = 0; i < count; i++) solver[i] = make_solver_contact(w, &w->contacts[w->firstSolverContact + i]);
        warm_start(w, h, solver, count, vel);
        int passes = w->iterations ? w->iterations : 1;
        for (int pass = 0; pass < passes; pass++) {
            for (uint32_t i = 0; i < count; i++) {
                const SolverContact& s = solver[i];
                Vel& va = vel[s.a];
                Vel& vb = vel[s.b];
                // The block solver handles friction too, so nothing more is due when it accepts;
                // otherwise the points are solved in turn.
                if (s.rec->pointCount == 2 && solve_block(va, vb, s)) continue;
                solve_point(va, vb, s, 0);
                if (s.rec->pointCount == 2) solve_point(va, vb, s, 1);
            }
        }
        for (uint32_t i = 0; i < n; i++) store_vel(w->bodies[i], vel[i]);
        correct_positions(w, solver, count);
    }

    // Done after the solver, so a body counts as standing by its final velocity. Bullet contacts
    // are included.
    for (uint32_t i = 0; i < w->contactCount; i++) mark_grounded(w, w->contacts[i]);

    for (uint32_t i = 0; i < n; i++) {
        PhysicsBody& b = w->bodies[i];
        if (!state_finite(b)) roll_back(b);
        if (!(w->sleepingOn && has(b, BODY_ASLEEP))) body_update_bounds(&b, false);
    }

    fill_cache(w, h);
    // A lost contact could split an island or hide a moving KINEMATIC body that touches it, so
    // nothing falls asleep in a step where one was not stored.
    if (w->sleepingOn && bulletsOk && searchOk) world_update_sleep(w, h, false);
    shrink_arrays(w);
    return sleptAll;
}
