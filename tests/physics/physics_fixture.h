// A world per test and short ways to make bodies.
#pragma once

#include "physics/contact_tests.h"
#include "physics/physics_world.h"
#include "physics/sleeping_bullets.h"
#include "physics/world_step.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>

// hw and hh are half sizes, so 5 and 5 make a box 10 by 10 centred on x, y.
inline BodyDef box_def(uint8_t type, float x, float y, float hw, float hh) {
    BodyDef d;
    // Clears the fields not set below, such as the angle, which would otherwise hold indeterminate
    // values.
    std::memset(&d, 0, sizeof(d));
    d.type = type;
    d.shape = SHAPE_BOX;
    d.flags = BODY_ENABLED | BODY_COLLIDABLE;
    d.category = 1;
    d.mask = 0xFFFF;
    d.x = x;
    d.y = y;
    d.halfWidth = hw;
    d.halfHeight = hh;
    d.mass = 1.0f;
    d.gravityScale = 1.0f;
    return d;
}

inline BodyDef circle_def(uint8_t type, float x, float y, float r) {
    // Starts from a box with no extent, so circles share its flags, mass and filter bits.
    BodyDef d = box_def(type, x, y, 0.0f, 0.0f);
    d.shape = SHAPE_CIRCLE;
    d.radius = r;
    return d;
}

class PhysicsTest : public ::testing::Test {
protected:
    PhysicsWorld world;
    void SetUp() override { world_init(&world); }
    void TearDown() override { world_clear(&world); }

    // Checks the handle at once, so a body that could not be created is reported here and not at a
    // later use.
    BodyHandle add(const BodyDef& d) {
        BodyHandle h = world_create_body(&world, &d);
        EXPECT_TRUE(world_handle_valid(&world, h));
        return h;
    }
    PhysicsBody& body(BodyHandle h) {
        PhysicsBody* b = world_body(&world, h);
        EXPECT_NE(b, nullptr);
        return *b;
    }
    // At the default dt, 60 steps simulate one second.
    void steps(int n, float dt = 1.0f / 60.0f) {
        for (int i = 0; i < n; i++) world_step(&world, dt, false);
    }
    // A static floor whose top is at y = top.
    BodyHandle floor_at(float top) { return add(box_def(BODY_STATIC, 0.0f, top + 10.0f, 1000.0f, 10.0f)); }
};

// FNV-1a over the bits of every body's pose and velocities, in array order.
inline uint64_t world_digest(const PhysicsWorld& w) {
    uint64_t h = 1469598103934665603ull;
    for (uint32_t i = 0; i < w.bodyCount; i++) {
        const PhysicsBody& b = w.bodies[i];
        const float v[] = {b.x, b.y, b.angle, b.vx, b.vy, b.angularVel};
        for (float f : v) {
            uint32_t bits;
            // Hashes the exact bits, so the smallest difference in a float changes the digest, and
            // 0.0 and -0.0 count as different.
            std::memcpy(&bits, &f, 4);
            // Shifting takes the lowest byte first whatever the machine's byte order.
            for (int k = 0; k < 4; k++) {
                h ^= (bits >> (8 * k)) & 0xFF;
                h *= 1099511628211ull;
            }
        }
    }
    return h;
}
