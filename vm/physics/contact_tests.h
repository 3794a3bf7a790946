// Overlap tests that give a contact manifold, and the time of impact of two
// bodies moving from their previous to their current pose. Pure functions of
// the body records: nothing is written into the bodies.
#pragma once

#include "physics/physics_world.h"

struct ContactManifold {
    float normalX, normalY;     // unit, from the first body towards the second
    float point0X, point0Y;
    float point1X, point1Y;     // equals point 0 when there is one point
    float depth;
    uint8_t pointCount;
};

struct ToiResult {
    uint8_t hit;
    float fraction;             // of the step, in [0, 1]
    float normalX, normalY;     // from the first body towards the second
    float pointX, pointY;
};

// True when the shapes overlap; with a manifold it is also filled.
bool collide_bodies(const PhysicsBody* a, const PhysicsBody* b, ContactManifold* manifold);
bool time_of_impact(const PhysicsBody* a, const PhysicsBody* b, ToiResult* result);
