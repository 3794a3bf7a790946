/*
 * Checks world_step and the contact code behind it through a fixture that owns one world and has
 * helpers to add bodies and take steps of 1/60 s. A typical test sets gravity and flags, adds
 * bodies, steps, then reads the body records, contact lists or impulse cache directly. y grows
 * downwards, so positive gravity pulls towards the floor. Other tests feed in broken or extreme
 * numbers and require finite state afterwards, and two compare digests of a scripted scene, which
 * ties them to the exact arithmetic of the step. The last one replaces the allocator inside a
 * child process.
 */
#include "physics_fixture.h"

#include "physics/pair_keys.h"

#include <cmath>
#include <cstdlib>
#include <limits>
#include <vector>

#include <unistd.h>

namespace {

using Step = PhysicsTest;

// The box starts with its lower edge 25 units above the floor top at y 0. At 500 units/s² it lands
// after about 0.32 s, some 19 steps, which leaves around 100 steps to settle.
TEST_F(Step, BoxFallingOnAFloorComesToRestGrounded) {
    world.gravityY = 500;
    floor_at(0);
    BodyDef d = box_def(BODY_DYNAMIC, 0, -30, 5, 5);
    d.restitution = 0;
    BodyHandle h = add(d);
    steps(120);
    PhysicsBody& b = body(h);
    EXPECT_NE(b.flags & BODY_GROUNDED, 0);
    EXPECT_EQ(b.vy, 0.0f);
    EXPECT_EQ(b.vx, 0.0f);
    EXPECT_NEAR(b.y, -5.0f, 0.05f);   // resting, sunk by about the slop at most
    EXPECT_EQ(b.angle, 0.0f);
    float y = b.y;
    steps(60);
    EXPECT_NEAR(body(h).y, y, 1e-3f);
    EXPECT_EQ(world.contactCount, 1);
}

TEST_F(Step, IntegrationSnapsSlowComponentsAndClampsTheStep) {
    BodyDef d = box_def(BODY_DYNAMIC, 0, 0, 1, 1);
    // This speed is zeroed before the position is advanced, so x stays at exactly 0 instead of
    // moving by 0.05 x 0.05 = 0.0025.
    d.vx = 0.05f;
    d.vy = 10;
    BodyHandle h = add(d);
    // False is also the result of this valid step, so the return value alone does not mark a
    // rejected one.
    EXPECT_FALSE(world_step(&world, 0.2f, false));
    EXPECT_EQ(body(h).vx, 0.0f);
    EXPECT_EQ(body(h).x, 0.0f);
    EXPECT_FLOAT_EQ(body(h).y, 0.5f);   // advanced by maxStep 0.05, not 0.2
    EXPECT_EQ(body(h).prevY, 0.0f);
}

TEST_F(Step, InvalidStepLeavesTheWorldUnchanged) {
    world.gravityY = 100;
    BodyHandle h = add(box_def(BODY_DYNAMIC, 0, 0, 1, 1));
    steps(3);
    PhysicsBody before = body(h);
    const float nan = std::numeric_limits<float>::quiet_NaN();
    struct Case {
        float dt, gravityY, correctionRate, slop;
    };
    const Case cases[] = {{-0.1f, 100, 0.8f, 0.01f}, {nan, 100, 0.8f, 0.01f},
                          {std::numeric_limits<float>::infinity(), 100, 0.8f, 0.01f},
                          {0.01f, nan, 0.8f, 0.01f}, {0.01f, 100, 1.5f, 0.01f}, {0.01f, 100, 0.8f, -1}};
    for (const Case& c : cases) {
        // All three settings are written in each round, so a bad value from the row before cannot
        // be what causes the refusal.
        world.gravityY = c.gravityY;
        world.correctionRate = c.correctionRate;
        world.slop = c.slop;
        EXPECT_FALSE(world_step(&world, c.dt, false));
        EXPECT_EQ(std::memcmp(&before, &body(h), sizeof(PhysicsBody)), 0);
    }
}

TEST_F(Step, BouncesOnlyAboveTheRestitutionThreshold) {
    // Restitution 1 against a wall; gravity 100 at 1/60 s raises the threshold
    // from restThreshold to 2 x 100 / 60.
    for (float speed : {10.0f, 2.0f}) {
        world_clear(&world);
        world_init(&world);
        world.gravityY = 100;
        BodyDef a = circle_def(BODY_DYNAMIC, 0, 0, 5);
        a.restitution = 1;
        a.vx = speed;
        // The gap is one step's travel less 0.001, so a single step leaves the circle just inside
        // the wall: at speed 10 its edge goes from 5 to 5.1667, and the wall's face is at 5.1657.
        BodyDef wall = box_def(BODY_STATIC, 5 + 5 + speed / 60 - 0.001f, 0, 5, 50);
        wall.restitution = 1;
        BodyHandle ha = add(a);
        add(wall);
        steps(1);
        ASSERT_EQ(world.contactCount, 1);
        if (speed > 3.34f) EXPECT_NEAR(body(ha).vx, -speed, 1e-3f);
        else EXPECT_NEAR(body(ha).vx, 0.0f, 1e-4f);
    }
    // The bias itself.
    PhysicsBody& a = world.bodies[0];
    PhysicsBody& w = world.bodies[1];
    ContactRecord c = {};
    c.normalX = 1;
    c.point0X = 5;
    c.pointCount = 1;
    a.vx = 3.4f;
    contact_restitution_bias(&world, &a, &w, &c);
    EXPECT_FLOAT_EQ(c.bias0, 3.4f);
    a.vx = 3.3f;
    contact_restitution_bias(&world, &a, &w, &c);
    EXPECT_EQ(c.bias0, 0.0f);
}

TEST_F(Step, KinematicBodyPushesDynamicAndIsNotPushed) {
    BodyDef k = box_def(BODY_KINEMATIC, 0, 0, 5, 5);
    k.vx = 100;
    BodyHandle hk = add(k);
    // Half-widths of 5 each make the boxes touch at a distance of 10, so the gap of 2 closes
    // during the second step.
    BodyHandle hd = add(box_def(BODY_DYNAMIC, 12, 0, 5, 5));
    steps(60);
    EXPECT_FLOAT_EQ(body(hk).vx, 100.0f);
    EXPECT_NEAR(body(hk).x, 100.0f, 1e-2f);
    EXPECT_EQ(body(hk).y, 0.0f);
    // Carried in front of it, never behind.
    EXPECT_GT(body(hd).x, body(hk).x + 9.9f);
    EXPECT_GT(body(hd).vx, 50.0f);
}

TEST_F(Step, StaticBodiesDoNotMoveAndVisualOnesDoNotCollide) {
    world.gravityY = 100;
    BodyHandle ground = floor_at(0);
    // This box spans y -6 to 4 and so reaches into the floor, yet neither gravity nor a contact
    // may move it.
    BodyDef v = box_def(BODY_VISUAL, 0, -1, 5, 5);
    BodyHandle ghost = add(v);
    steps(30);
    EXPECT_EQ(body(ground).y, 10.0f);
    EXPECT_EQ(body(ghost).y, -1.0f);
    EXPECT_EQ(world.contactCount, 0);
}

TEST_F(Step, CategoriesAndMasksFilterPairs) {
    BodyDef a = box_def(BODY_DYNAMIC, 0, 0, 5, 5);
    a.category = 2;
    // The mask is 0xFFFB, everything but bit 4, which is b's category. The boxes overlap by 6
    // units, so only the filter can keep the contact list empty.
    a.mask = 0xFFFF & ~4;
    BodyDef b = box_def(BODY_DYNAMIC, 4, 0, 5, 5);
    b.category = 4;
    add(a);
    add(b);
    steps(1);
    EXPECT_EQ(world.contactCount, 0);
}

TEST_F(Step, SensorsReportOverlapsAndAreNeverSolved) {
    BodyDef s = box_def(BODY_STATIC, 0, 0, 20, 20);
    s.flags |= BODY_SENSOR;
    add(s);
    BodyHandle d = add(box_def(BODY_DYNAMIC, 5, 0, 5, 5));
    steps(1);
    EXPECT_EQ(world.contactCount, 0);
    ASSERT_EQ(world.sensorCount, 1);
    EXPECT_EQ(world.sensorContacts[0].kind & CONTACT_SENSOR, CONTACT_SENSOR);
    EXPECT_EQ(body(d).x, 5.0f);
}

TEST_F(Step, WarmStartCarriesImpulsesIntoTheNextStep) {
    world.gravityY = 500;
    floor_at(0);
    add(box_def(BODY_DYNAMIC, 0, -5, 5, 5));
    steps(30);
    ASSERT_EQ(world.cacheCount, 1);
    EXPECT_GT(world.impulseCache[0].normalImpulse0 + world.impulseCache[0].normalImpulse1, 0.0f);
    // At rest the impulses carry the weight: m g h shared by the two points.
    EXPECT_NEAR(world.contacts[0].normalImpulse0 + world.contacts[0].normalImpulse1, 500.0f / 60.0f, 0.1f);
    EXPECT_FLOAT_EQ(world.lastStepTime, 1.0f / 60.0f);
}

TEST_F(Step, NonFiniteStateIsRolledBackAndNeverStored) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    world.gravityY = 100;
    BodyHandle h = add(box_def(BODY_DYNAMIC, 0, 0, 1, 1));
    steps(2);
    // Written straight into the record, past the setters.
    body(h).vx = nan;
    steps(1);
    PhysicsBody& b = body(h);
    EXPECT_TRUE(std::isfinite(b.x) && std::isfinite(b.vx));
    EXPECT_EQ(b.vx, 0.0f);
    // A NaN pose must not become the pose a rollback returns to.
    body(h).x = nan;
    // With prevX spoiled as well, going back to the previous pose would only restore the NaN, so
    // the step needs another finite pose to return to.
    body(h).prevX = nan;
    steps(2);
    EXPECT_TRUE(std::isfinite(body(h).x));
    EXPECT_TRUE(std::isfinite(body(h).prevX));
    EXPECT_TRUE(std::isfinite(body(h).minX));
    // Forces that overflow the velocity.
    body(h).forceY = 3e38f;
    // 3e38 x 1e10 is beyond float's largest value of about 3.4e38, so the velocity change becomes
    // infinite although both inputs are finite.
    body(h).invMass = 1e10f;
    steps(1);
    EXPECT_TRUE(std::isfinite(body(h).vy));
    EXPECT_TRUE(std::isfinite(body(h).y));
}

TEST_F(Step, NaNBoundDoesNotEndTheSweepEarly) {
    // Three bodies in a row; the middle one's bounds become NaN. The first
    // and the last still overlap and must still meet.
    BodyHandle a = add(box_def(BODY_DYNAMIC, 0, 0, 10, 2));
    // On x the boxes span -10 to 10, 1 to 3 and 3 to 13, so this one stands between the others in
    // a sweep along x, while its y of 50 keeps it clear of both.
    BodyHandle mid = add(box_def(BODY_DYNAMIC, 2, 50, 1, 1));
    BodyHandle c = add(box_def(BODY_DYNAMIC, 8, 0, 5, 2));
    steps(1);
    EXPECT_EQ(world.contactCount, 1);
    // Ordered comparisons with NaN are false, so a sort or an early exit that relied on the middle
    // box's bounds could lose the pair around it.
    body(mid).halfWidth = std::numeric_limits<float>::quiet_NaN();
    body(a).x = 0;
    body(c).x = 8;
    steps(1);
    ASSERT_EQ(world.contactCount, 1);
    EXPECT_EQ(world.contacts[0].slotA, a.slot);
    EXPECT_EQ(world.contacts[0].slotB, c.slot);
    // The NaN body sorts last.
    EXPECT_EQ(world.bodyOrder[2], mid.slot);
}

TEST_F(Step, ContactsStoredBeyondTheirArraysAreResolvedAtOnce) {
    ContactManifold m = {0, 1, 0, 0, 0, 0, 2.0f, 1};
    BodyHandle a = add(box_def(BODY_STATIC, 0, 0, 5, 5));
    // The other body is static, so this one takes the whole correction: 1.99 x 0.8 = 1.592, from 8
    // to 9.592.
    BodyHandle b = add(box_def(BODY_DYNAMIC, 0, 8, 5, 5));
    world.contactCount = 65534;   // pretend the array is full
    bool ok = true;
    world_add_contact(&world, a.slot, b.slot, &m, 0, false, &ok);
    EXPECT_FALSE(ok);
    // Pushed apart by (2 - slop) x 0.8 at once.
    EXPECT_NEAR(body(b).y, 8.0f + 1.99f * 0.8f, 1e-5f);
    // Only the count was raised and no such records exist, so it is taken back before anything
    // walks the list.
    world.contactCount = 0;
}

// A busy scene: boxes and circles, turned ones, a kinematic paddle, bullets,
// sleeping on.
void build_busy_scene(PhysicsWorld* w) {
    w->gravityY = 400;
    w->sleepingOn = 1;
    BodyDef ground = box_def(BODY_STATIC, 200, 410, 260, 10);
    world_create_body(w, &ground);
    for (float x : {-50.0f, 450.0f}) {
        BodyDef wall = box_def(BODY_STATIC, x, 200, 10, 220);
        world_create_body(w, &wall);
    }
    BodyDef paddle = box_def(BODY_KINEMATIC, 200, 300, 40, 4);
    paddle.angularVel = 0.5f;
    world_create_body(w, &paddle);
    // Twelve columns by ten rows, from x 10 to 364 and y 20 to 245, above the paddle at 300 and
    // between the walls. Everything derives from i, so the scene comes out the same on each call;
    // changing a number here changes the digest checked below.
    for (int i = 0; i < 120; i++) {
        float x = 10.0f + float(i % 12) * 32.0f + float(i % 3);
        float y = 20.0f + float(i / 12) * 25.0f;
        BodyDef d = (i % 3 == 0) ? circle_def(BODY_DYNAMIC, x, y, 7) : box_def(BODY_DYNAMIC, x, y, 8, 6);
        d.angle = float(i % 7) * 0.3f;
        d.friction = 0.4f;
        d.restitution = (i % 5) * 0.1f;
        d.vx = float(i % 11) * 7 - 35;
        // Bodies 0, 40 and 80. At 900 units/s they travel 15 units per step, more than the
        // paddle's thickness of 8, so plain stepping could jump across it.
        if (i % 40 == 0) {
            d.flags |= BODY_BULLET;
            d.vy = 900;
        }
        world_create_body(w, &d);
    }
}

TEST_F(Step, SameSceneSteppedTwiceIsBitIdentical) {
    // The two worlds are stepped in turn, so any state they shared by mistake could make the
    // digests differ.
    PhysicsWorld other;
    world_init(&other);
    build_busy_scene(&world);
    build_busy_scene(&other);
    for (int i = 0; i < 300; i++) {
        world_step(&world, 1.0f / 60.0f, false);
        world_step(&other, 1.0f / 60.0f, false);
    }
    EXPECT_EQ(world_digest(world), world_digest(other));
    world_clear(&other);
}

// The digest after 1000 steps, computed once by the Release build: the
// sanitizer build and every other build must arrive at the same bits.
TEST_F(Step, BusySceneDigestMatchesTheReleaseBuild) {
    build_busy_scene(&world);
    for (int i = 0; i < 1000; i++) world_step(&world, 1.0f / 60.0f, false);
    // Non-finite heights are looked for first, as a digest mismatch alone would not say that the
    // scene had blown up.
    for (uint32_t i = 0; i < world.bodyCount; i++) ASSERT_TRUE(std::isfinite(world.bodies[i].y));
    EXPECT_EQ(world_digest(world), 0xa47d095967c5f030ull) << std::hex << world_digest(world);
}

}  // namespace

namespace {

// Extreme but finite values everywhere: the step never leaves a non-finite
// pose or velocity behind, and never crashes.
TEST_F(Step, ExtremeValuesNeverPoisonTheWorld) {
    // The fixed seed lets a failing run be repeated. The index comes from the upper 16 bits,
    // because the low bits of such a generator repeat after short cycles.
    uint32_t seed = 99;
    auto pick = [&](std::initializer_list<float> values) {
        seed = seed * 1664525u + 1013904223u;
        return *(values.begin() + (seed >> 16) % values.size());
    };
    world.gravityY = 500;
    world.sleepingOn = 1;
    world.maxCorrection = 1e9f;
    for (int i = 0; i < 120; i++) {
        BodyDef d = (i % 2) ? box_def(BODY_DYNAMIC, 0, 0, 1, 1) : circle_def(BODY_DYNAMIC, 0, 0, 1);
        d.type = static_cast<uint8_t>(pick({BODY_DYNAMIC, BODY_DYNAMIC, BODY_STATIC, BODY_KINEMATIC}));
        d.x = pick({0.0f, 5.0f, -3e37f, 1e30f, 1e-30f});
        d.y = pick({0.0f, 7.0f, 2e37f, -1e20f});
        d.vx = pick({0.0f, 1e38f, -3e38f, 1e-38f, 1e6f});
        d.vy = pick({0.0f, 3e38f, -1e10f});
        d.halfWidth = d.halfHeight = pick({1.0f, 1e-20f, 1e30f, 0.00005f});
        d.radius = pick({1.0f, 1e-20f, 1e30f});
        d.angle = pick({0.0f, 1e30f, -7.0f});
        d.angularVel = pick({0.0f, 1e38f, -5.0f});
        d.mass = pick({0.0f, 0.0001f, 1000000.0f});
        d.gravityScale = pick({1.0f, 3e38f, -3e38f});
        d.linearDamping = pick({0.0f, 3e38f});
        if (d.type == BODY_DYNAMIC && i % 7 == 0) d.flags |= BODY_BULLET;
        world_create_body(&world, &d);
    }
    // The handles returned above are ignored, so this count is what shows that enough bodies were
    // made.
    ASSERT_GT(world.bodyCount, 50);
    for (int step = 0; step < 120; step++) {
        if (step % 10 == 0) {
            for (uint32_t i = 0; i < world.bodyCount; i += 3) {
                body_set_motion(&world.bodies[i], 0, 0, 0, pick({0.0f, 3e38f, -3e38f}), pick({0.0f, 3e38f}),
                                pick({0.0f, 3e38f}));
            }
        }
        world_step(&world, pick({1.0f / 60.0f, 0.0f, 0.05f}), step % 37 == 0);
        for (uint32_t i = 0; i < world.bodyCount; i++) {
            const PhysicsBody& b = world.bodies[i];
            ASSERT_TRUE(std::isfinite(b.x) && std::isfinite(b.y) && std::isfinite(b.angle)) << i << " " << step;
            ASSERT_TRUE(std::isfinite(b.vx) && std::isfinite(b.vy) && std::isfinite(b.angularVel)) << i;
            ASSERT_TRUE(std::isfinite(b.prevX) && std::isfinite(b.prevY) && std::isfinite(b.prevAngle)) << i;
        }
    }
}

}  // namespace

namespace {

// Without its scratch memory a step would find or solve no contacts and let
// bodies fall through floors unnoticed: it ends the program the way an
// exhausted VM allocation does.
TEST_F(Step, ScratchThatCannotBeHadEndsTheProgram) {
    using Action = void (*)(PhysicsWorld* w);
    const Action step = [](PhysicsWorld* w) { world_step(w, 1.0f / 60.0f, false); };
    const Action collect = [](PhysicsWorld* w) {
        const uint16_t* begun = nullptr;
        uint32_t count = 0;
        world_collect_pair_keys(w, &begun, &count);
    };
    struct Case {
        const char* what;
        Action before;  // with memory to be had
        Action failing;
    } cases[] = {
        {"a step", nullptr, step},
        {"collecting the touching pairs",
         [](PhysicsWorld* w) {
             world_step(w, 1.0f / 60.0f, false);
             const uint16_t* begun = nullptr;
             uint32_t count = 0;
             ASSERT_EQ(world_collect_pair_keys(w, &begun, &count), 1);
             std::free(w->scratch);  // so that the next collection grows it again
             w->scratch = nullptr;
             w->scratchBytes = 0;
         },
         collect},
    };
    floor_at(0);
    add(box_def(BODY_DYNAMIC, 0, -4, 5, 5));  // sunk into the floor: a contact
    for (const Case& c : cases) {
        // EXPECT_EXIT runs the block in a child process, so the swapped allocator, the redirected
        // output and the freed scratch never reach this process, and both cases start from the
        // same two bodies. The pattern is matched against standard error, hence the redirection.
        EXPECT_EXIT(
            {
                dup2(2, 1);  // the report goes to standard output
                if (c.before) c.before(&world);
                physics_realloc = [](void*, size_t) -> void* { return nullptr; };
                c.failing(&world);
            },
            ::testing::ExitedWithCode(1),
            "Reattempting realloc: 1024\\. Remaining attempts: 2\n"
            "Reattempting realloc: 1024\\. Remaining attempts: 1\n"
            "Reattempting realloc: 1024\\. Remaining attempts: 0\n"
            "ReallocAlloc failed : NULL\\( 1024\\)\n")
            << c.what;
    }
}

}  // namespace
