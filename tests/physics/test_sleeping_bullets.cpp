/*
 * Steps whole worlds to check when bodies fall asleep and wake, and how bullets are swept along
 * their path within a step. Rest is counted in whole milliseconds per body, and sleeping and
 * waking act on islands, which are linked through the slot table. Bullets are stopped at the first
 * solid body on their way and leave contacts marked CONTACT_CCD. The last test compares the
 * world's wake-up pass with a slow reference that tries every pair, run on a deep copy of the same
 * random scene.
 */
#include "physics_fixture.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace {

class Sleeping : public PhysicsTest {
protected:
    // The base set-up comes first, then gravity and sleeping are switched on. Positive y points
    // down.
    void SetUp() override {
        PhysicsTest::SetUp();
        world.gravityY = 500;
        world.sleepingOn = 1;
    }
    bool asleep(BodyHandle h) { return (body(h).flags & BODY_ASLEEP) != 0; }
};

TEST_F(Sleeping, RestingBoxFallsAsleepAfterHalfASecondAndWakesWhenTouched) {
    floor_at(0);
    // The box starts 0.005 px above the floor, so it settles almost at once.
    BodyHandle h = add(box_def(BODY_DYNAMIC, 0, -5.005f, 5, 5));
    int firstRest = -1, slept = -1;
    for (int i = 0; i < 120 && slept < 0; i++) {
        steps(1);
        // A step of 1/60 s counts as 17 whole milliseconds, so this is the first step counted as
        // rest.
        if (firstRest < 0 && body(h).sleepTime == 17) firstRest = i;
        if (asleep(h)) slept = i;
    }
    ASSERT_GE(firstRest, 0);
    // 30 steps of 17 ms reach 500 ms.
    EXPECT_EQ(slept - firstRest, 29);
    // 29 steps make 493 ms, still under 500; the 30th brings 510.
    EXPECT_EQ(body(h).sleepTime, 510);
    EXPECT_EQ(body(h).vx, 0.0f);
    EXPECT_EQ(body(h).vy, 0.0f);
    float y = body(h).y;
    steps(30);
    EXPECT_TRUE(asleep(h));
    // Exact equality: gravity does not act on a sleeping body.
    EXPECT_EQ(body(h).y, y);
    // A box dropped onto it wakes it.
    BodyHandle other = add(box_def(BODY_DYNAMIC, 0, -40, 5, 5));
    bool woke = false;
    // The lower side of the falling box is 25 px above the sleeper, about 19 steps at this
    // gravity.
    for (int i = 0; i < 60 && !woke; i++) {
        steps(1);
        woke = !asleep(h);
    }
    EXPECT_TRUE(woke);
    EXPECT_FALSE(asleep(other));
}

TEST_F(Sleeping, AStackSleepsAndWakesAsOneIsland) {
    floor_at(0);
    BodyHandle h[3];
    // Boxes 10 px high, placed 10 px apart, touch from the start.
    for (int i = 0; i < 3; i++) h[i] = add(box_def(BODY_DYNAMIC, 0, -5.005f - float(i) * 10, 5, 5));
    steps(180);
    for (auto& x : h) ASSERT_TRUE(asleep(x));
    // A common root is what makes the three one island.
    EXPECT_EQ(island_find_root(&world, h[2].slot), island_find_root(&world, h[0].slot));
    // A ball rolling into the bottom box wakes the whole stack.
    BodyDef ball = circle_def(BODY_DYNAMIC, -30, -5, 5);
    ball.vx = 200;
    add(ball);
    bool any = false;
    // The ball has 20 px to go at 200 px/s, about six steps. The loop ends with the first step
    // that wakes a box, so the check below demands that the others woke in that same step.
    for (int i = 0; i < 30 && !any; i++) {
        steps(1);
        any = !asleep(h[0]) || !asleep(h[1]) || !asleep(h[2]);
    }
    ASSERT_TRUE(any);
    for (auto& x : h) EXPECT_FALSE(asleep(x));
}

TEST_F(Sleeping, OneMoverAmongManySleepersWakesOnlyWhatItTouches) {
    add(box_def(BODY_STATIC, 2000, 10, 2100, 10));
    std::vector<BodyHandle> row;
    // Boxes 10 px wide, 20 px apart, leave gaps of 10 px, so each is an island of its own. Box 100
    // stands at x = 2000.
    for (int i = 0; i < 200; i++) row.push_back(add(box_def(BODY_DYNAMIC, float(i) * 20, -5.005f, 5, 5)));
    steps(90);
    for (auto& x : row) ASSERT_TRUE(asleep(x));
    // Dropped onto box 100.
    add(box_def(BODY_DYNAMIC, 2000, -30, 4, 4));
    // The fall of 16 px takes about 15 steps. The remaining ones add up to less than 500 ms, so
    // box 100 cannot have gone back to sleep.
    for (int i = 0; i < 30; i++) steps(1);
    for (size_t i = 0; i < row.size(); i++) EXPECT_EQ(asleep(row[i]), i != 100) << i;
}

TEST_F(Sleeping, MovingKinematicPlatformKeepsItsRiderAwake) {
    world.gravityY = 0;
    BodyDef platform = box_def(BODY_KINEMATIC, 0, 0, 50, 5);
    platform.vx = 20;
    add(platform);
    // The rider overlaps the platform by 0.01 px, so they are in contact without gravity.
    BodyDef rider = box_def(BODY_DYNAMIC, 0, -9.99f, 5, 5);
    rider.friction = 1;
    BodyHandle r = add(rider);
    steps(120);
    EXPECT_FALSE(asleep(r));
    // Two seconds would be ample for sleep, but contact with a moving KINEMATIC body keeps the
    // rest time at zero.
    EXPECT_EQ(body(r).sleepTime, 0);
}

TEST_F(Sleeping, SleepAllRequestSkipsIslandsWithBulletsOrKinematicContact) {
    world.gravityY = 0;
    BodyHandle a = add(box_def(BODY_DYNAMIC, 0, 0, 5, 5));
    BodyDef fast = box_def(BODY_DYNAMIC, 100, 0, 5, 5);
    fast.flags |= BODY_BULLET;
    BodyHandle b = add(fast);
    // Box c overlaps the bullet by 6 px, and one bullet keeps its whole island awake.
    BodyDef touching = box_def(BODY_DYNAMIC, 104, 0, 5, 5);   // in b's island
    BodyHandle c = add(touching);
    EXPECT_TRUE(world_step(&world, 1.0f / 60.0f, true));
    EXPECT_TRUE(asleep(a));
    // The request sets the full 500 ms at once, with no waiting for the rest time to build up.
    EXPECT_EQ(body(a).sleepTime, 500);
    EXPECT_FALSE(asleep(b));
    EXPECT_FALSE(asleep(c));
    // Without sleeping the request does nothing.
    world.sleepingOn = 0;
    EXPECT_FALSE(world_step(&world, 1.0f / 60.0f, true));
    // Switching sleeping off woke everything.
    EXPECT_FALSE(asleep(a));
}

TEST_F(Sleeping, DestroyingTheFloorWakesEverything) {
    BodyHandle ground = floor_at(0);
    BodyHandle h = add(box_def(BODY_DYNAMIC, 0, -5.005f, 5, 5));
    steps(60);
    ASSERT_TRUE(asleep(h));
    world_destroy_body(&world, ground);
    // Checked before any step: destruction itself must wake the sleeper, which would otherwise
    // hang in the air.
    EXPECT_FALSE(asleep(h));
    steps(10);
    EXPECT_GT(body(h).y, 0.0f);   // falls
}

using Bullets = PhysicsTest;

TEST_F(Bullets, BulletStopsAtAThinWallInsteadOfTunnelling) {
    for (uint8_t shape : {SHAPE_CIRCLE, SHAPE_BOX}) {
        for (bool bullet : {true, false}) {
            // Each combination starts from an empty world, so that no body or contact is left from
            // the one before.
            world_clear(&world);
            world_init(&world);
            // 6000 px/s: 100 px per step against a wall 2 px thick.
            add(box_def(BODY_STATIC, 50, 0, 1, 40));
            BodyDef d = shape == SHAPE_CIRCLE ? circle_def(BODY_DYNAMIC, 0, 0, 3) : box_def(BODY_DYNAMIC, 0, 0, 3, 3);
            d.vx = 6000;
            if (bullet) d.flags |= BODY_BULLET;
            BodyHandle h = add(d);
            steps(1);
            if (!bullet) {
                // At x = 0 and at x = 100 the body is clear of the wall, so without a sweep no
                // overlap is seen.
                EXPECT_GT(body(h).x, 60.0f);   // passed straight through
                continue;
            }
            PhysicsBody& b = body(h);
            EXPECT_LE(b.x, 46.0f) << int(shape);
            // The wall's near face is at 49. With a half size of 3 the centre stops at 46, less
            // the small skin.
            EXPECT_NEAR(b.x, 46.0f - 0.0005f, 2e-3f) << int(shape);
            EXPECT_LE(b.vx, 0.5f);
            ASSERT_GE(world.contactCount, 1);
            EXPECT_EQ(world.contacts[0].kind, CONTACT_CCD);
            // The sweep's contact comes first in the list, and the solver's own range starts after
            // it.
            EXPECT_EQ(world.firstSolverContact, 1);
            steps(30);
            EXPECT_LT(body(h).x, 46.0f) << int(shape);
        }
    }
}

TEST_F(Bullets, BulletBoxSlidesAlongTheFloorItRestsOn) {
    world.gravityY = 500;
    add(box_def(BODY_STATIC, 0, 10, 1000, 10));
    for (uint8_t shape : {SHAPE_BOX, SHAPE_CIRCLE}) {
        BodyDef d = shape == SHAPE_BOX ? box_def(BODY_DYNAMIC, -500, -5, 5, 5) : circle_def(BODY_DYNAMIC, -500, -5, 5);
        d.vx = 300;
        d.flags |= BODY_BULLET;
        BodyHandle h = add(d);
        steps(60);
        // 60 steps at 300 px/s cover 300 px. Contact with the floor at the start of the sweep must
        // not count as a hit that stops the bullet.
        EXPECT_NEAR(body(h).x, -200.0f, 1.0f) << int(shape);
        EXPECT_NEAR(body(h).y, -5.0f, 0.1f) << int(shape);
        // Removed because it now stands about where the next shape's run ends.
        world_destroy_body(&world, h);
    }
}

TEST_F(Bullets, UnrotatedBulletBoxGetsNoContactsAlongItsPath) {
    // A diagonal shot past a box in the corner of its swept bounds: the path
    // misses it, so there is no contact and the bullet keeps its velocity.
    add(box_def(BODY_STATIC, 90, 10, 3, 3));
    BodyDef d = box_def(BODY_DYNAMIC, 0, 0, 2, 2);
    d.vx = 6000;
    d.vy = 6000;
    d.flags |= BODY_BULLET;
    BodyHandle h = add(d);
    steps(1);
    EXPECT_EQ(world.contactCount, 0);
    EXPECT_FLOAT_EQ(body(h).x, 100.0f);
    EXPECT_FLOAT_EQ(body(h).vx, 6000.0f);
}

TEST_F(Bullets, BulletCrossingASensorReportsItAndFlies) {
    BodyDef s = box_def(BODY_STATIC, 50, 0, 1, 40);
    s.flags |= BODY_SENSOR;
    add(s);
    BodyDef wall = box_def(BODY_STATIC, 80, 0, 1, 40);
    add(wall);
    BodyDef d = circle_def(BODY_DYNAMIC, 0, 0, 3);
    d.vx = 6000;
    d.flags |= BODY_BULLET;
    BodyHandle h = add(d);
    steps(1);
    // The sensor on the way, before the wall, is reported; the wall stops it.
    ASSERT_EQ(world.sensorCount, 1);
    // Both bits are set: a sensor contact, found by the sweep.
    EXPECT_EQ(world.sensorContacts[0].kind, CONTACT_SENSOR | CONTACT_CCD);
    EXPECT_NEAR(world.sensorContacts[0].normalX, 1.0f, 1e-5f);
    // The wall's near face is at 79; less the radius of 3 that is 76.
    EXPECT_NEAR(body(h).x, 76.0f, 2e-3f);
}

TEST_F(Bullets, TwoBulletsMeetOnceByTheSmallerSlot) {
    BodyDef a = circle_def(BODY_DYNAMIC, 0, 0, 3);
    a.vx = 3000;
    a.flags |= BODY_BULLET;
    // Copied after the flag was set, so both bodies are bullets.
    BodyDef b = a;
    b.x = 100;
    b.vx = -3000;
    BodyHandle ha = add(a), hb = add(b);
    // Both would travel 50 px and close 100 px, more than the 94 px between their surfaces.
    steps(1);
    int ccd = 0;
    for (uint32_t i = 0; i < world.contactCount; i++) {
        if (world.contacts[i].kind & CONTACT_CCD) {
            ccd++;
            EXPECT_EQ(world.contacts[i].slotA, ha.slot);
        }
    }
    // Each sweep could find the other bullet; a second contact would apply the collision twice.
    EXPECT_EQ(ccd, 1);
    EXPECT_LT(body(ha).x, body(hb).x);
    EXPECT_LE(body(ha).vx, 0.0f);
}

TEST_F(Bullets, BulletWakesTheSleeperItHits) {
    world.gravityY = 500;
    world.sleepingOn = 1;
    floor_at(0);
    BodyHandle target = add(box_def(BODY_DYNAMIC, 100, -5.005f, 5, 5));
    steps(60);
    ASSERT_NE(body(target).flags & BODY_ASLEEP, 0);
    BodyDef d = circle_def(BODY_DYNAMIC, 0, -5, 2);
    // 150 px in a step, which would carry the bullet well past the sleeper's near face at 95.
    d.vx = 9000;
    d.gravityScale = 0;
    d.flags |= BODY_BULLET;
    BodyHandle h = add(d);
    steps(1);
    EXPECT_EQ(body(target).flags & BODY_ASLEEP, 0);
    EXPECT_LT(body(h).x, 95.0f);
    EXPECT_GT(body(target).vx, 0.0f);
}

}  // namespace

namespace {

// The wake-up pass as first described: every sleeper against every other
// body, starting again after each wake, until a pass wakes nothing.
void wake_all_pairs(PhysicsWorld* w) {
    auto participant = [](const PhysicsBody& b) {
        return (b.flags & BODY_ENABLED) && (b.flags & BODY_COLLIDABLE) && !(b.flags & BODY_SENSOR) &&
               b.type != BODY_VISUAL;
    };
    auto overlap = [](const BodyBounds& a, const BodyBounds& b) {
        return a.minX <= b.maxX && b.minX <= a.maxX && a.minY <= b.maxY && b.minY <= a.maxY;
    };
    for (bool woke = true; woke;) {
        woke = false;
        // A wake ends both loops and the search starts over, because a newly woken body may wake
        // one that was already passed. It terminates, since every round but the last leaves fewer
        // sleepers.
        for (uint32_t i = 0; i < w->bodyCount && !woke; i++) {
            PhysicsBody& s = w->bodies[i];
            if (!participant(s) || s.type != BODY_DYNAMIC || !(s.flags & BODY_ASLEEP)) continue;
            BodyBounds sb = {s.minX, s.minY, s.maxX, s.maxY};
            for (uint32_t j = 0; j < w->bodyCount && !woke; j++) {
                const PhysicsBody& o = w->bodies[j];
                // Filtering must agree in both directions.
                if (i == j || !participant(o) || !(s.mask & o.category) || !(o.mask & s.category)) continue;
                bool wake = false;
                if (o.type == BODY_DYNAMIC && !(o.flags & BODY_ASLEEP)) {
                    // The cheap bounds test goes first; the exact test runs without an output
                    // because a yes or no is enough.
                    wake = overlap(sb, {o.minX, o.minY, o.maxX, o.maxY}) && collide_bodies(&s, &o, nullptr);
                } else if (o.type == BODY_KINEMATIC && kinematic_body_moving(&o)) {
                    BodyBounds p = body_shape_bounds(&o, o.prevAngle, o.prevX, o.prevY);
                    // A moving KINEMATIC body wakes what lies in the joined bounds of its previous
                    // and current pose, without an exact shape test.
                    BodyBounds u = {std::fmin(p.minX, o.minX), std::fmin(p.minY, o.minY), std::fmax(p.maxX, o.maxX),
                                    std::fmax(p.maxY, o.maxY)};
                    wake = overlap(sb, u);
                }
                if (wake) {
                    world_wake_island(w, body_handle(w, &s));
                    woke = true;
                }
            }
        }
    }
}

template <typename T>
T* copy_array(const T* from, size_t count) {
    // At least one element is requested, because malloc(0) may return null.
    T* to = static_cast<T*>(std::malloc(std::max<size_t>(count, 1) * sizeof(T)));
    std::memcpy(to, from, count * sizeof(T));
    return to;
}

TEST_F(Sleeping, WakeUpThroughTheSortedOrderWakesWhatTheAllPairsPassWakes) {
    world.gravityY = 0;
    // Clusters of overlapping sleepers (chains of wakes), islands of three,
    // a few awake bodies among them and a KINEMATIC one passing through.
    uint32_t seed = 12345;
    auto rnd = [&](float lo, float hi) {
        // A fixed seed and unsigned arithmetic, which wraps by definition, give the same scene on
        // every run. The upper 24 bits fit a float exactly and are scaled to the range from 0 up
        // to 1.
        seed = seed * 1664525u + 1013904223u;
        return lo + (hi - lo) * float(seed >> 8) / float(1 << 24);
    };
    for (int i = 0; i < 400; i++) {
        float x = rnd(0, 1500), y = rnd(0, 300);
        // Drawn one after the other: the order of a call's arguments is the
        // compiler's, and each would build another world.
        BodyDef d;
        if (i % 4 == 0) {
            d = circle_def(BODY_DYNAMIC, x, y, rnd(3, 9));
        } else {
            const float h = rnd(3, 12), w = rnd(3, 12);
            d = box_def(BODY_DYNAMIC, x, y, w, h);
        }
        d.angle = (i % 3 == 0) ? rnd(-1, 1) : 0.0f;
        // These bodies get a category and mask of their own, so the filter takes part in the
        // comparison.
        if (i % 17 == 0) d.category = 2, d.mask = 2;
        add(d);
    }
    for (uint32_t i = 0; i < world.bodyCount; i++) {
        PhysicsBody& b = world.bodies[i];
        // True for 5, 102, 199, 296 and 393: five bodies awake among 400.
        bool awake = i % 97 == 5;
        if (!awake) {
            b.flags |= BODY_ASLEEP;
            b.sleepTime = 700;
            // Links the second and third of each group of three to the first: 7 and 8 to 6.
            if (i % 3 != 0) world.slots[b.slot].link = world.bodies[i - i % 3].slot;
        }
    }
    BodyDef k = box_def(BODY_KINEMATIC, 700, 150, 10, 40);
    k.vx = 600;
    PhysicsBody& kin = body(add(k));
    // The path runs from 650 to 700, so with a half width of 10 it sweeps x from 640 to 710.
    kin.prevX = 650;
    for (uint32_t i = 0; i < world.bodyCount; i++) body_update_bounds(&world.bodies[i], false);
    world.sleepingOn = 1;

    // This copies the pointers too, so the arrays that waking changes are duplicated next;
    // otherwise one pass would alter the other's input.
    PhysicsWorld naive = world;
    naive.bodies = copy_array(world.bodies, world.bodyCount);
    naive.bodyOrder = copy_array(world.bodyOrder, world.bodyCount);
    naive.slots = copy_array(world.slots, world.slotCapacity);
    naive.bodyCapacity = naive.orderCapacity = world.bodyCount;
    // The remaining buffers still belong to world. They are cleared here so that world_clear on
    // the copy does not release them as well.
    naive.contacts = naive.sensorContacts = nullptr;
    naive.impulseCache = nullptr;
    naive.contactCapacity = naive.sensorCapacity = naive.cacheCapacity = 0;
    naive.scratch = nullptr;
    naive.scratchBytes = 0;

    wake_all_pairs(&naive);
    world_find_contacts(&world, false, false);
    int woken = 0;
    for (uint32_t i = 0; i < world.bodyCount; i++) {
        EXPECT_EQ(world.bodies[i].flags & BODY_ASLEEP, naive.bodies[i].flags & BODY_ASLEEP) << i;
        // Waking resets the rest time from 700, so this also catches a body whose flag and time
        // disagree.
        EXPECT_EQ(world.bodies[i].sleepTime, naive.bodies[i].sleepTime) << i;
        woken += (naive.bodies[i].flags & BODY_ASLEEP) ? 0 : 1;
    }
    // The limits make sure that the scene is a real test: many bodies wake, yet a good part sleeps
    // on.
    EXPECT_GT(woken, 20);
    EXPECT_LT(woken, 300);
    world_clear(&naive);
}

}  // namespace
