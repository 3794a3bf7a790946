/*
 * Groups touching DYNAMIC bodies into islands that fall asleep together, and stops fast bodies at
 * solid things they would otherwise pass through within a step. Contacts link slots into islands;
 * each root gathers the lowest rest time and a stay-awake mark, and its decision is then copied to
 * the members. The bullet pass sweeps a body from its previous to its current pose, puts it back
 * just before the earliest solid hit, applies the impulse and sweeps the time that is left. In
 * world_step it runs between integration and the contact search, while the sleep update comes
 * after the solver.
 */
#include "physics/sleeping_bullets.h"

#include "physics/contact_tests.h"
#include "physics/physics_internal.h"
#include "physics/world_step.h"

#include <algorithm>
#include <cmath>

using namespace physics_detail;

namespace {

// The higher root is linked to the lower one, so the order of the contacts does not change which
// slot ends up as root: joining roots 7 and 3 sets the link of 7 to 3.
void join(PhysicsWorld* w, uint16_t a, uint16_t b) {
    uint16_t ra = island_find_root(w, a), rb = island_find_root(w, b);
    if (ra == rb) return;
    if (ra > rb) w->slots[ra].link = rb;
    else w->slots[rb].link = ra;
}

bool keeps_island_awake(const PhysicsBody& b) {
    return !has(b, BODY_ENABLED) || has(b, BODY_SENSOR) || has(b, BODY_BULLET);
}

PhysicsBody& root_body(PhysicsWorld* w, uint16_t slot) {
    return w->bodies[w->slots[island_find_root(w, slot)].bodyIndex];
}

}  // namespace

void world_update_sleep(PhysicsWorld* w, float h, bool sleepAll) {
    if (!w->sleepingOn) return;
    uint32_t n = w->bodyCount;
    PhysicsBody* bodies = w->bodies;
    // Everything already asleep and nothing touching: the update would only
    // confirm what the last one decided.
    if (w->contactCount == 0) {
        bool awake = false;
        for (uint32_t i = 0; i < n && !awake; i++) awake = awake_dynamic(bodies[i]);
        if (!awake) return;
    }
    for (uint32_t i = 0; i < n; i++) {
        PhysicsBody& b = bodies[i];
        b.flags &= static_cast<uint16_t>(~BODY_ISLAND_MARK);
        // Sleeping bodies keep their links because the contact search skips pairs at rest. With
        // the links reset, a sleeping pile would break up into single bodies.
        if (!(b.type == BODY_DYNAMIC && has(b, BODY_ASLEEP))) w->slots[b.slot].link = b.slot;
    }
    for (uint32_t i = 0; i < w->contactCount; i++) {
        const ContactRecord& c = w->contacts[i];
        PhysicsBody* A = body_of_slot(w, c.slotA);
        PhysicsBody* B = body_of_slot(w, c.slotB);
        // STATIC and KINEMATIC bodies do not join islands, so two piles on the same floor sleep
        // and wake separately.
        if (A && B && A->type == BODY_DYNAMIC && B->type == BODY_DYNAMIC) join(w, c.slotA, c.slotB);
    }
    uint32_t increment = 0;
    // Rest time counts in milliseconds: a step of 1/60 gives 16.67, rounded to 17, and 30 such
    // steps pass the 500 needed below. A tiny step still adds 1, and h = 0 adds nothing.
    if (h > 0.0f) increment = static_cast<uint32_t>(std::min(std::max(h * 1000.0f, 1.0f), 65535.0f) + 0.5f);
    for (uint32_t i = 0; i < n; i++) {
        PhysicsBody& b = bodies[i];
        if (!awake_dynamic(b)) continue;
        // The linear test uses the squared speed, so the limit is a speed of about 0.1.
        if (keeps_island_awake(b) || b.vx * b.vx + b.vy * b.vy > 0.010000001f || std::fabs(b.angularVel) > 0.05f)
            b.sleepTime = 0;
        else
            b.sleepTime = static_cast<uint16_t>(std::min<uint32_t>(b.sleepTime + increment, 65535));
    }
    for (uint32_t i = 0; i < w->contactCount; i++) {
        const ContactRecord& c = w->contacts[i];
        PhysicsBody* A = body_of_slot(w, c.slotA);
        PhysicsBody* B = body_of_slot(w, c.slotB);
        if (!A || !B) continue;
        PhysicsBody* dyn = nullptr;
        if (A->type == BODY_DYNAMIC && B->type == BODY_KINEMATIC && kinematic_moving(*B)) dyn = A;
        else if (B->type == BODY_DYNAMIC && A->type == BODY_KINEMATIC && kinematic_moving(*A)) dyn = B;
        if (!dyn) continue;
        dyn->sleepTime = 0;
        // Marks go on roots after all joins are done; a mark set earlier could sit on a slot that
        // a later join turns into a plain member.
        root_body(w, dyn->slot).flags |= BODY_ISLAND_MARK;
    }
    for (uint32_t i = 0; i < n; i++) {
        PhysicsBody& b = bodies[i];
        if (b.type != BODY_DYNAMIC) continue;
        PhysicsBody& root = root_body(w, b.slot);
        if (keeps_island_awake(b)) root.flags |= BODY_ISLAND_MARK;
        // The root ends with the lowest rest time of its island: 700, 520 and 120 give 120, and
        // one restless body keeps the others awake.
        if (&root != &b && b.sleepTime < root.sleepTime) root.sleepTime = b.sleepTime;
    }
    for (uint32_t i = 0; i < n; i++) {
        PhysicsBody& b = bodies[i];
        if (b.type != BODY_DYNAMIC || w->slots[b.slot].link != b.slot) continue;
        bool marked = has(b, BODY_ISLAND_MARK);
        b.flags &= static_cast<uint16_t>(~BODY_ISLAND_MARK);
        // sleepAll waives the rest time but not the mark, so an island with a bullet or sensor in
        // it is not put to sleep even on request.
        if (!marked && (sleepAll || b.sleepTime >= 500)) b.flags |= BODY_ASLEEP;
    }
    for (uint32_t i = 0; i < n; i++) {
        PhysicsBody& b = bodies[i];
        if (b.type != BODY_DYNAMIC || !has(root_body(w, b.slot), BODY_ASLEEP)) continue;
        b.flags |= BODY_ASLEEP;
        // On a sleepAll request the rest time may still be 0; raising it to 500 keeps the counter
        // in line with the state.
        if (b.sleepTime < 500) b.sleepTime = 500;
        b.prevX = b.x;
        b.prevY = b.y;
        b.prevAngle = b.angle;
        b.vx = b.vy = b.angularVel = 0.0f;
        b.forceX = b.forceY = b.torque = 0.0f;
    }
}

namespace {

struct Pose {
    float x, y, angle;
};

Pose lerp(Pose a, Pose b, float t) {
    // The angle is blended as a plain number. That holds across the wrap at pi because integrate
    // shifts prevAngle together with the wrapped angle.
    return {a.x + (b.x - a.x) * t, a.y + (b.y - a.y) * t, a.angle + (b.angle - a.angle) * t};
}

// The box holding both origins of a motion, grown by the shape's reach.
BodyBounds motion_box(const PhysicsBody& b, Pose from, Pose to) {
    // The sum of the half sizes is at least the half diagonal, so the box covers every rotation on
    // the way: 3 and 4 give 7, while the corner is 5 away.
    float grow = b.shape == SHAPE_BOX ? std::fabs(b.halfWidth) + std::fabs(b.halfHeight)
                                      : b.radius;
    grow += std::fabs(b.offsetX) + std::fabs(b.offsetY);
    return {std::fmin(from.x, to.x) - grow, std::fmin(from.y, to.y) - grow, std::fmax(from.x, to.x) + grow,
            std::fmax(from.y, to.y) + grow};
}

bool boxes_overlap(const BodyBounds& a, const BodyBounds& b) {
    return a.minX <= b.maxX && b.minX <= a.maxX && a.minY <= b.maxY && b.minY <= a.maxY;
}

void place(PhysicsBody& b, Pose p) {
    b.x = p.x;
    b.y = p.y;
    b.angle = p.angle;
}

// The other body's motion for this part of the step: from its pose at
// `consumed` of the step to its current pose (a KINEMATIC one keeps its angle).
void other_motion(const PhysicsBody& o, float consumed, Pose* from, Pose* to) {
    *to = {o.x, o.y, o.angle};
    // With x going from 0 to 10 and a quarter of the step consumed, the motion left to test runs
    // from 2.5 to 10.
    Pose prev = {o.prevX, o.prevY, o.prevAngle};
    *from = lerp(prev, *to, consumed);
    if (o.type == BODY_KINEMATIC) from->angle = o.angle;
}

// A hit that counts: not a resting touch at the very start.
bool counts(const ToiResult& r, const PhysicsBody& bullet, const PhysicsBody& other) {
    if (!r.hit) return false;
    float closing = -((other.x - other.prevX) - (bullet.x - bullet.prevX)) * r.normalX -
                    ((other.y - other.prevY) - (bullet.y - bullet.prevY)) * r.normalY;
    bool rotates = std::fabs(bullet.angle - bullet.prevAngle) > 1e-7f || std::fabs(other.angle - other.prevAngle) > 1e-7f;
    // A hit is dropped when it lies at the start, the bodies do not close in along the normal and
    // neither turns. A bullet sliding along a floor would otherwise be stopped by the floor in
    // every step.
    return !(r.fraction <= 1e-7f && !(closing > 1e-7f) && !rotates);
}

}  // namespace

bool world_solve_bullets(PhysicsWorld* w, float h) {
    if (!w->bulletsOn) return true;
    bool ok = true;
    uint32_t n = w->bodyCount;
    for (uint32_t k = 0; k < n; k++) {
        PhysicsBody* bp = body_of_slot(w, w->bodyOrder[k]);
        if (!bp) continue;
        PhysicsBody& b = *bp;
        if (!has(b, BODY_ENABLED) || !has(b, BODY_COLLIDABLE) || !has(b, BODY_BULLET) || b.type != BODY_DYNAMIC)
            continue;
        // Kept apart because each sweep overwrites the prev fields; they are restored once the
        // bullet is done.
        Pose stepStart = {b.prevX, b.prevY, b.prevAngle};
        Pose start = stepStart;
        Pose end = {b.x, b.y, b.angle};
        float consumed = 0.0f, remaining = h;
        int impacts = 0;
        for (;;) {
            float dx = end.x - start.x, dy = end.y - start.y;
            if (dx * dx + dy * dy <= 1e-12f && std::fabs(end.angle - start.angle) <= 1e-7f) break;
            // time_of_impact is handed whole bodies, so the segment to sweep is passed in their
            // prev and current fields.
            b.prevX = start.x;
            b.prevY = start.y;
            b.prevAngle = start.angle;
            place(b, end);
            body_refresh_cache(&b);
            BodyBounds sweptBox = motion_box(b, start, end);

            float bestF = 2.0f;
            uint16_t bestSlot = kNoSlot;
            ToiResult best = {};
            PhysicsBody bestOther = {};
            bool sensors = false;
            for (uint32_t i = 0; i < n; i++) {
                PhysicsBody& o = w->bodies[i];
                if (&o == &b || !solid_candidate(o) || !filters_match(b, o)) continue;
                if (is_bullet_slot_before(o, b)) continue;
                // Sensors wait for a second loop, since which of them the bullet reaches depends
                // on where a solid body stops it. If the bullet is a sensor itself, nothing stops
                // it.
                if (has(b, BODY_SENSOR) || has(o, BODY_SENSOR)) {
                    sensors = true;
                    continue;
                }
                Pose from, to;
                other_motion(o, consumed, &from, &to);
                if (!boxes_overlap(sweptBox, motion_box(o, from, to))) continue;
                // The start pose is changed on a copy; the real prev pose is still needed by later
                // sweeps and other bullets.
                PhysicsBody moving = o;
                moving.prevX = from.x;
                moving.prevY = from.y;
                moving.prevAngle = from.angle;
                ToiResult r;
                if (!time_of_impact(&b, &moving, &r) || !counts(r, b, moving)) continue;
                // At equal fractions the lower slot wins, which keeps the result independent of
                // the order of the body array.
                if (r.fraction < bestF || (r.fraction == bestF && o.slot < bestSlot)) {
                    bestF = r.fraction;
                    bestSlot = o.slot;
                    best = r;
                    bestOther = moving;
                }
            }
            if (sensors) {
                // With a solid hit at 0.4, a sensor at 0.3 is reported and one at 0.6 is not.
                float limit = (bestSlot == kNoSlot ? 1.0f : bestF) + 1e-7f;
                for (uint32_t i = 0; i < n; i++) {
                    PhysicsBody& o = w->bodies[i];
                    if (&o == &b || !solid_candidate(o) || !filters_match(b, o)) continue;
                    if (is_bullet_slot_before(o, b)) continue;
                    if (!has(b, BODY_SENSOR) && !has(o, BODY_SENSOR)) continue;
                    Pose from, to;
                    other_motion(o, consumed, &from, &to);
                    if (!boxes_overlap(sweptBox, motion_box(o, from, to))) continue;
                    PhysicsBody moving = o;
                    moving.prevX = from.x;
                    moving.prevY = from.y;
                    moving.prevAngle = from.angle;
                    ToiResult r;
                    if (!time_of_impact(&b, &moving, &r) || !counts(r, b, moving) || r.fraction > limit) continue;
                    ContactManifold m = {r.normalX, r.normalY, r.pointX, r.pointY, r.pointX, r.pointY, 0.0f, 1};
                    bool stored = true;
                    world_add_contact(w, b.slot, o.slot, &m, CONTACT_SENSOR | CONTACT_CCD, false, &stored);
                    if (!stored) ok = false;
                }
            }
            if (bestSlot == kNoSlot) break;

            PhysicsBody* op = body_of_slot(w, bestSlot);
            PhysicsBody& o = *op;
            if (o.type == BODY_DYNAMIC && has(o, BODY_ASLEEP)) world_wake_island(w, {o.slot, w->slots[o.slot].generation});
            float f = bestF;
            float s = -((bestOther.x - bestOther.prevX) - (end.x - start.x)) * best.normalX -
                      ((bestOther.y - bestOther.prevY) - (end.y - start.y)) * best.normalY;
            // Stops the bullet about 0.0005 short of the surface, measured along the normal: an
            // approach of 10 with a hit at 0.4 gives 0.39995. The min keeps it from backing up
            // past its start.
            float back = s > 1e-8f ? std::min(f, 0.0005f / s) : 0.0f;
            float fb = std::max(f - back, 0.0f);
            place(b, lerp(start, end, fb));
            body_update_bounds(&b, false);

            Pose otherWas = {o.x, o.y, o.angle};
            Pose ofrom = {bestOther.prevX, bestOther.prevY, bestOther.prevAngle};
            // The other body is put where it was at the impact, because the lever arms are taken
            // from the current positions. A DYNAMIC body stays there; others are put back below.
            place(o, lerp(ofrom, otherWas, f));
            ContactManifold m = {best.normalX, best.normalY, best.pointX, best.pointY, best.pointX, best.pointY, 0.0f, 1};
            bool stored = true;
            uint16_t before = w->contactCount;
            world_add_contact(w, b.slot, o.slot, &m, CONTACT_CCD, false, &stored);
            // When the contact was not stored, world_add_contact has already resolved it on the
            // spot, and solving it here would apply a second impulse.
            if (!stored) ok = false;
            else if (w->contactCount > before) contact_solve_point(w, &b, &o, &w->contacts[w->contactCount - 1], 0);
            if (o.type == BODY_DYNAMIC) body_update_bounds(&o, is_bullet_body(o));
            else place(o, otherWas);

            // Time left and share used move together: h = 0.016 and a hit at 0.5 leave 0.008 and
            // consumed 0.5; another at 0.5 leaves 0.004 and 0.75.
            remaining = std::max(1.0f - f, 0.0f) * remaining;
            consumed = consumed + (1.0f - consumed) * f;
            impacts++;
            // After the second impact the bullet stays where it was stopped and the rest of its
            // motion is dropped, which bounds the loop.
            if (remaining <= 1e-8f || impacts >= 2) break;
            start = {b.x, b.y, b.angle};
            end = {start.x + b.vx * remaining, start.y + b.vy * remaining, start.angle + b.angularVel * remaining};
        }
        b.prevX = stepStart.x;
        b.prevY = stepStart.y;
        b.prevAngle = stepStart.angle;
        body_update_bounds(&b, true);
    }
    return ok;
}
