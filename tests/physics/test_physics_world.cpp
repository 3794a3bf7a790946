/*
 * Drives a physics world through its body storage and the functions that work on one body: mass,
 * creation, handles, growth and shrinking, setters, waking and bounds, with the sine and cosine
 * routine at the end. Handles pair a slot with a generation, and the world resolves them to places
 * in a packed body array that shifts when a body is destroyed. References into that array are
 * therefore used before the next creation or destruction. Expected values are worked out by hand
 * from the formulas, and refusals are checked to leave the world or body as it was.
 */
#include "physics_fixture.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <limits>

namespace {

using World = PhysicsTest;

TEST_F(World, MassAndInertiaOfBoxesAndCircles) {
    struct Case {
        BodyDef def;
        // Inertia is taken about the body's position. The box is 6 by 8: 2 * (64 + 36) / 12 =
        // 16.67. The circle has 2 * 9 / 2 = 9, and its offset (1, 2) adds mass times squared
        // distance, 2 * 5 = 10.
        float invMass, invInertia;
    };
    BodyDef box = box_def(BODY_DYNAMIC, 0, 0, 3, 4);
    box.mass = 2;
    BodyDef circle = circle_def(BODY_DYNAMIC, 0, 0, 3);
    circle.mass = 2;
    BodyDef offset = circle;
    offset.offsetX = 1;
    offset.offsetY = 2;
    BodyDef massless = box_def(BODY_DYNAMIC, 0, 0, 3, 4);
    // A mass of 0 is no error but counts as 1, while the tiny non-zero mass in the next test is
    // refused.
    massless.mass = 0;
    BodyDef ground = box;
    // STATIC and KINEMATIC bodies get zero inverses whatever their mass, so impulses cannot move
    // them.
    ground.type = BODY_STATIC;
    BodyDef kinematic = box;
    kinematic.type = BODY_KINEMATIC;
    const Case cases[] = {
        {box, 0.5f, 1.0f / (2.0f * (64.0f + 36.0f) / 12.0f)},
        {circle, 0.5f, 1.0f / 9.0f},
        {offset, 0.5f, 1.0f / (9.0f + 2.0f * 5.0f)},
        {massless, 1.0f, 1.0f / (100.0f / 12.0f)},
        {ground, 0.0f, 0.0f},
        {kinematic, 0.0f, 0.0f},
    };
    for (const Case& c : cases) {
        PhysicsBody& b = body(add(c.def));
        EXPECT_FLOAT_EQ(b.invMass, c.invMass);
        EXPECT_FLOAT_EQ(b.invInertia, c.invInertia);
    }
}

TEST_F(World, CreationRefusesBadDefinitions) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    BodyDef good = box_def(BODY_DYNAMIC, 1, 2, 3, 4);
    std::vector<BodyDef> bad;
    // Applies one change to a fresh copy of the good definition, so an entry is refused for that
    // change alone.
    auto with = [&](auto change) {
        BodyDef d = good;
        change(d);
        bad.push_back(d);
    };
    with([](BodyDef& d) { d.mass = 0.00001f; });
    with([](BodyDef& d) { d.mass = 2000000.0f; });
    with([](BodyDef& d) { d.halfWidth = 0; });
    with([](BodyDef& d) { d.halfHeight = -1; });
    with([](BodyDef& d) { d.shape = SHAPE_CIRCLE; d.radius = 0; });
    with([](BodyDef& d) { d.shape = 3; });
    with([](BodyDef& d) { d.type = 4; });
    // A bullet has to be able to move: on a STATIC definition the flag is an error.
    with([](BodyDef& d) { d.type = BODY_STATIC; d.flags |= BODY_BULLET; });
    with([](BodyDef& d) { d.x = FLT_MAX; d.halfWidth = FLT_MAX; });   // bounds overflow
    // Every float of the definition, NaN and infinite in turn.
    float BodyDef::*fields[] = {&BodyDef::x, &BodyDef::y, &BodyDef::vx, &BodyDef::vy, &BodyDef::offsetX,
                                &BodyDef::offsetY, &BodyDef::halfWidth, &BodyDef::halfHeight, &BodyDef::radius,
                                &BodyDef::angle, &BodyDef::angularVel, &BodyDef::angularDamping, &BodyDef::mass,
                                &BodyDef::friction, &BodyDef::restitution, &BodyDef::gravityScale,
                                &BodyDef::linearDamping};
    // 17 fields with two values each add 34 definitions to the 9 above. The radius is checked too,
    // although the definition is a box.
    for (auto f : fields) {
        with([&](BodyDef& d) { d.*f = nan; });
        with([&](BodyDef& d) { d.*f = inf; });
    }
    for (const BodyDef& d : bad) {
        BodyHandle h = world_create_body(&world, &d);
        EXPECT_EQ(h.slot, kNoSlot);
        EXPECT_EQ(h.generation, 0u);
    }
    EXPECT_EQ(world.bodyCount, 0);
    // The slots tried were all handed back: the first good body takes slot 0.
    BodyHandle h = add(good);
    EXPECT_EQ(h.slot, 0);
}

TEST_F(World, CreationStoresClampedValues) {
    BodyDef d = box_def(BODY_DYNAMIC, 0, 0, 1, 1);
    d.angle = 4.0f;
    d.friction = 2.0f;
    d.restitution = -1.0f;
    d.linearDamping = -3.0f;
    // Asks for every bit except BODY_BULLET, to show which ones creation lets through.
    d.flags = 0xFFFF & ~BODY_BULLET;
    PhysicsBody& b = body(add(d));
    // 4 radians is beyond pi, so one full turn is taken off, leaving about -2.283.
    EXPECT_FLOAT_EQ(b.angle, 4.0f - 6.2831855f);
    EXPECT_EQ(b.prevAngle, b.angle);
    EXPECT_EQ(b.friction, 1.0f);
    EXPECT_EQ(b.restitution, 0.0f);
    EXPECT_EQ(b.linearDamping, 0.0f);
    // The mask 0xBFCF clears 0x4030, three bits that a definition cannot set.
    EXPECT_EQ(b.flags, (0xFFFF & ~BODY_BULLET) & 0xBFCF);
    // The cosine is computed at creation and is valid for exactly this angle.
    EXPECT_EQ(b.cachedAngle, b.angle);
    EXPECT_FLOAT_EQ(b.cosAngle, std::cos(b.angle));
}

// A handle must match both slot and generation. Destroying moves the last body into the gap of the
// packed array, while bodyOrder closes up and keeps its sequence; the slot table hides the move
// from the other handles.
TEST_F(World, StaleHandleIsRefusedAfterItsSlotIsReused) {
    BodyHandle h[4];
    for (int i = 0; i < 4; i++) h[i] = add(box_def(BODY_DYNAMIC, float(i) * 10, 0, 1, 1));
    EXPECT_TRUE(world_destroy_body(&world, h[1]));
    EXPECT_FALSE(world_destroy_body(&world, h[1]));
    EXPECT_EQ(world_body(&world, h[1]), nullptr);
    // The last body moved into the freed place; its handle still finds it.
    EXPECT_EQ(body(h[3]).x, 30.0f);
    EXPECT_EQ(world.bodyCount, 3);
    BodyHandle again = add(box_def(BODY_DYNAMIC, 99, 0, 1, 1));
    EXPECT_EQ(again.slot, h[1].slot);
    EXPECT_NE(again.generation, h[1].generation);
    EXPECT_FALSE(world_handle_valid(&world, h[1]));
    EXPECT_EQ(world_body(&world, h[1]), nullptr);
    EXPECT_EQ(body(again).x, 99.0f);
    // bodyOrder kept the order of the rest.
    const uint16_t order[] = {h[0].slot, h[2].slot, h[3].slot, again.slot};
    for (int i = 0; i < 4; i++) EXPECT_EQ(world.bodyOrder[i], order[i]);
    EXPECT_FALSE(world_handle_valid(&world, kInvalidHandle));
    // Slot 200 was never handed out, so validation must cope with an index unrelated to the four
    // bodies.
    EXPECT_FALSE(world_handle_valid(&world, {200, 1}));
}

TEST_F(World, GrowsOnlyToTheBodyLimit) {
    BodyDef d = box_def(BODY_STATIC, 0, 0, 1, 1);
    for (uint32_t i = 0; i < kMaxBodies; i++) {
        d.x = float(i);
        ASSERT_TRUE(world_handle_valid(&world, world_create_body(&world, &d))) << i;
    }
    EXPECT_EQ(world.bodyCount, 65534);
    // Slots are 16-bit. Doubling 32768 would give 65536, so the capacity stops at 65535.
    EXPECT_EQ(world.slotCapacity, 65535);
    EXPECT_EQ(world.bodyCapacity, 65535);
    EXPECT_EQ(world_create_body(&world, &d).slot, kNoSlot);
    EXPECT_EQ(world.bodyCount, 65534);
    // A freed place can be taken again.
    ASSERT_TRUE(world_destroy_body(&world, {100, world.slots[100].generation}));
    EXPECT_EQ(world_create_body(&world, &d).slot, 100);
}

TEST_F(World, ShrinksWhenBodiesAreDestroyed) {
    BodyDef d = box_def(BODY_STATIC, 0, 0, 1, 1);
    for (int i = 0; i < 300; i++) add(d);
    // Capacities are powers of two here: 300 bodies need 512.
    EXPECT_EQ(world.bodyCapacity, 512);
    EXPECT_EQ(world.slotCapacity, 512);
    while (world.bodyCount > 3) {
        // Destroying from the end of the array frees the highest slots first, which lets the slot
        // table shrink along with the bodies.
        uint16_t slot = world.bodies[world.bodyCount - 1].slot;
        ASSERT_TRUE(world_destroy_body(&world, {slot, world.slots[slot].generation}));
    }
    EXPECT_EQ(world.bodyCapacity, 8);
    EXPECT_EQ(world.orderCapacity, 8);
    EXPECT_EQ(world.slotCapacity, 8);
    // The rebuilt free list hands out the lowest free slot first.
    d.x = -5;
    BodyHandle h = add(d);
    // Slots 0 to 2 are still in use, so 3 is the lowest free one.
    EXPECT_EQ(h.slot, 3);
    EXPECT_EQ(body(h).x, -5.0f);
}

TEST_F(World, SettersRefuseNonFiniteValues) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    PhysicsBody& b = body(add(box_def(BODY_DYNAMIC, 1, 2, 3, 4)));
    PhysicsBody before = b;
    EXPECT_FALSE(body_set_pose(&b, nan, 0, 0, 0, 0, 0));
    EXPECT_FALSE(body_set_pose(&b, 0, 0, 0, 0, inf, 0));
    EXPECT_FALSE(body_set_motion(&b, 0, nan, 0, 0, 0, 0));
    EXPECT_FALSE(body_set_motion(&b, 0, 0, 0, 0, 0, -inf));
    EXPECT_FALSE(body_set_shape(&b, SHAPE_BOX, nan, 1, 1, 0, 0));
    EXPECT_FALSE(body_set_shape(&b, SHAPE_BOX, 0, 1, 1, 0, 0));
    EXPECT_FALSE(body_set_shape(&b, SHAPE_CIRCLE, 1, 1, inf, 0, 0));
    EXPECT_FALSE(body_set_material(&b, 0, 0, nan, 0, 0));
    EXPECT_FALSE(body_set_type_flags(&b, 7, 0, 0, 0, false));
    // After nine refusals not a byte has changed: a setter has to check all its values before it
    // writes the first.
    EXPECT_EQ(std::memcmp(&before, &b, sizeof(b)), 0);
    EXPECT_TRUE(body_set_pose(&b, 5, 6, 4.0f, 5, 6, 4.0f));
    EXPECT_FLOAT_EQ(b.angle, 4.0f - 6.2831855f);
    EXPECT_TRUE(body_set_type_flags(&b, BODY_STATIC, BODY_ENABLED | BODY_BULLET, 1, 1, false));
    // Unlike creation, the setter accepts BODY_BULLET on a STATIC body and drops the flag.
    EXPECT_EQ(b.flags, BODY_ENABLED);
    b.flags |= BODY_ASLEEP | BODY_GROUNDED;
    EXPECT_TRUE(body_set_type_flags(&b, BODY_DYNAMIC, BODY_ENABLED | BODY_BULLET | BODY_ISLAND_MARK, 1, 1, true));
    // The sleeping and grounded bits survive a call that does not name them, and BODY_ISLAND_MARK
    // is dropped although the caller passed it.
    EXPECT_EQ(b.flags, BODY_ENABLED | BODY_BULLET | BODY_ASLEEP | BODY_GROUNDED);
}

TEST_F(World, WakingAnIslandWakesAllOfItAndNoMore) {
    BodyHandle h[4];
    for (int i = 0; i < 4; i++) h[i] = add(box_def(BODY_DYNAMIC, float(i) * 10, 0, 1, 1));
    // Islands {0, 1, 2} (root 0) and {3}, all asleep.
    world.slots[h[1].slot].link = h[0].slot;
    world.slots[h[2].slot].link = h[1].slot;
    for (auto& x : h) {
        body(x).flags |= BODY_ASLEEP;
        body(x).sleepTime = 600;
    }
    // Called on a member that is not the root, so the whole island must be found from anywhere in
    // it.
    world_wake_island(&world, h[2]);
    for (int i = 0; i < 3; i++) {
        EXPECT_EQ(body(h[i]).flags & BODY_ASLEEP, 0) << i;
        EXPECT_EQ(body(h[i]).sleepTime, 0) << i;
        // Waking also dissolves the island: each member becomes its own root again.
        EXPECT_EQ(world.slots[h[i].slot].link, h[i].slot) << i;
    }
    EXPECT_NE(body(h[3]).flags & BODY_ASLEEP, 0);
    world_wake_all(&world);
    EXPECT_EQ(body(h[3]).flags & BODY_ASLEEP, 0);
}

TEST_F(World, BoundsFollowTheRotatedShapeAndTheSweep) {
    BodyDef d = box_def(BODY_DYNAMIC, 10, 20, 4, 2);
    d.offsetX = 1;
    d.angle = 1.5707964f;
    PhysicsBody& b = body(add(d));
    // Turned a quarter: the offset points down, the extents swap.
    EXPECT_NEAR(b.minX, 8.0f, 1e-5f);
    EXPECT_NEAR(b.maxX, 12.0f, 1e-5f);
    EXPECT_NEAR(b.minY, 17.0f, 1e-5f);
    EXPECT_NEAR(b.maxY, 25.0f, 1e-5f);
    b.prevX = -10;
    body_update_bounds(&b, true);
    // At the previous pose the box spans x from -12 to -8; the swept bounds join that with the
    // current 8 to 12.
    EXPECT_NEAR(b.minX, -12.0f, 1e-5f);
    EXPECT_NEAR(b.maxX, 12.0f, 1e-5f);
}

}  // namespace

namespace {

TEST(PhysicsCosSin, AgreesWithTheLibraryToAnUlp) {
    float worst = 0;
    for (int i = -200000; i <= 200000; i++) {
        float a = float(i) * 0.0001f;   // [-20, 20] radians
        float c, s;
        physics_cos_sin(a, &c, &s);
        // The reference is computed in double and rounded once to float.
        float ec = float(std::cos(double(a))), es = float(std::sin(double(a)));
        worst = std::max({worst, std::fabs(c - ec), std::fabs(s - es)});
        // Just above 2^-24, about 5.96e-8, which is the spacing of floats between 0.5 and 1.
        ASSERT_LE(std::fabs(c - ec), 6e-8f) << a;
        ASSERT_LE(std::fabs(s - es), 6e-8f) << a;
    }
    float c, s;
    physics_cos_sin(std::numeric_limits<float>::quiet_NaN(), &c, &s);
    EXPECT_TRUE(std::isnan(c) && std::isnan(s));
    physics_cos_sin(3.1415927f, &c, &s);
    EXPECT_EQ(c, -1.0f);
}

}  // namespace
