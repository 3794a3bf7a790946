// Small rules shared by the step, the solver, sleeping and bullets.
#pragma once

#include "physics/physics_world.h"

#include <cmath>

namespace physics_detail {

inline bool has(const PhysicsBody& b, uint16_t f) { return (b.flags & f) != 0; }

inline bool awake_dynamic(const PhysicsBody& b) { return b.type == BODY_DYNAMIC && !has(b, BODY_ASLEEP); }
inline float active_mass(const PhysicsBody& b) { return awake_dynamic(b) ? b.invMass : 0.0f; }
inline float active_inertia(const PhysicsBody& b) { return awake_dynamic(b) ? b.invInertia : 0.0f; }

inline bool kinematic_moving(const PhysicsBody& b) {
    float dx = b.x - b.prevX, dy = b.y - b.prevY;
    return dx * dx + dy * dy > 1e-12f || std::fabs(b.angle - b.prevAngle) > 1e-7f ||
           b.vx * b.vx + b.vy * b.vy > 1e-12f || std::fabs(b.angularVel) > 1e-7f;
}

inline bool filters_match(const PhysicsBody& a, const PhysicsBody& b) {
    return (a.mask & b.category) != 0 && (b.mask & a.category) != 0;
}

inline bool solid_candidate(const PhysicsBody& b) {
    return has(b, BODY_ENABLED) && has(b, BODY_COLLIDABLE) && b.type != BODY_VISUAL;
}

inline bool is_bullet_body(const PhysicsBody& b) { return has(b, BODY_BULLET) && b.type == BODY_DYNAMIC; }

// Two bullets meet once: in the pass of the one with the smaller slot.
inline bool is_bullet_slot_before(const PhysicsBody& other, const PhysicsBody& bullet) {
    return is_bullet_body(other) && other.slot < bullet.slot;
}

inline bool state_finite(const PhysicsBody& b) {
    return std::isfinite(b.x) && std::isfinite(b.y) && std::isfinite(b.vx) && std::isfinite(b.vy) &&
           std::isfinite(b.angle) && std::isfinite(b.angularVel);
}

// Back to the previous pose with no motion. A previous pose that is itself
// not finite (written straight into the record) falls back to the origin, so
// that no NaN survives a rollback.
inline void roll_back(PhysicsBody& b) {
    if (!std::isfinite(b.prevX) || !std::isfinite(b.prevY)) b.prevX = b.prevY = 0.0f;
    if (!std::isfinite(b.prevAngle)) b.prevAngle = 0.0f;
    b.x = b.prevX;
    b.y = b.prevY;
    b.angle = b.prevAngle;
    b.vx = b.vy = 0.0f;
    b.angularVel = 0.0f;
}

inline PhysicsBody* body_of_slot(PhysicsWorld* w, uint16_t slot) {
    if (slot >= w->slotCapacity) return nullptr;
    uint16_t i = w->slots[slot].bodyIndex;
    return i == kNoBody ? nullptr : &w->bodies[i];
}

}  // namespace physics_detail
