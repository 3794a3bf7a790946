// The scene's physics step: bodies made and freed with the sprites, the world
// made with the first body and freed with the last, sprite state copied in and
// results copied back, KINEMATIC sprites driven by where the program puts
// them, sleeping bodies left alone, and sprite values that are not finite kept
// out of the world.
#include "scene_fixture.h"

#include "game/sprite_collider.h"

#include <limits>

namespace {

using SceneStep = SceneFixture;

TEST_F(SceneStep, BodiesComeAndGoWithTheSpritesAndTheWorldWithTheFirstAndLastBody) {
    ObjAbstract* shapeless = add(0, 0, BODY_DYNAMIC, 0, 0);   // no collider
    ObjAbstract* visual = add(50, 0, BODY_VISUAL);
    steps(1);
    EXPECT_EQ(scene.world, nullptr);
    EXPECT_EQ(data(shapeless)->x, 0.0f);

    scene.gravity = 100;
    ObjAbstract* a = add(100, 0, BODY_DYNAMIC);
    ObjAbstract* b = add(200, 0, BODY_DYNAMIC);
    steps(1);
    ASSERT_NE(scene.world, nullptr);
    EXPECT_EQ(scene.world->bodyCount, 2);
    EXPECT_NE(body_of(a), nullptr);
    EXPECT_EQ(body_of(visual), nullptr);
    EXPECT_EQ(data(shapeless)->y, 0.0f);
    EXPECT_GT(data(a)->y, 0.0f);   // moved by gravity and written back
    EXPECT_EQ(data(a)->body->syncY, data(a)->y);

    // Back to VISUAL: the body goes at the next step.
    method(make_obj(a), "bodyType", {make_int(BODY_VISUAL)});
    steps(1);
    EXPECT_EQ(scene.world->bodyCount, 1);
    const uint32_t worldId = scene.world->worldId;
    // Removing the last body's sprite frees the world at once.
    remove(b);
    EXPECT_EQ(scene.world, nullptr);
    EXPECT_EQ(data(b)->body->handleSlot, kNoSlot);
    EXPECT_EQ(data(b)->body->worldId, 0u);
    // Back in the scene: a new world with a new id, and a new body.
    list.push_back(b);
    relist();
    steps(1);
    ASSERT_NE(scene.world, nullptr);
    EXPECT_NE(scene.world->worldId, worldId);
    EXPECT_NE(body_of(b), nullptr);
}

TEST_F(SceneStep, ABoxFallsOntoAFloorAndTheResultsAreWrittenBack) {
    scene.gravity = 500;
    floor_at(0);
    ObjAbstract* box = add(0, -30, BODY_DYNAMIC);
    data(box)->body->elasticity = 0;
    list.push_back(box);   // listed twice: still one body, written back once
    relist();
    for (int i = 0; i < 120; ++i) scene_world_step(&scene, i % 2 == 0, 1.0f / 60.0f);
    EXPECT_EQ(scene.world->bodyCount, 2);
    SpriteData* s = data(box);
    EXPECT_NEAR(s->y, -5.0f, 0.05f);
    EXPECT_EQ(s->body->vy, 0.0f);
    EXPECT_TRUE(s->body->onGround);
    // Two steps counted since the last first step.
    EXPECT_FLOAT_EQ(s->body->stepGravity, 2 * 500.0f / 60.0f);
    EXPECT_FLOAT_EQ(s->body->stepGravityAbs, 2 * 500.0f / 60.0f);
    // The sprite's pivot is written back, not the body's origin: a collider
    // offset from the pivot is taken off again.
    ObjAbstract* off = add(100, -100, BODY_DYNAMIC);
    data(off)->pivotX = 0;
    data(off)->pivotY = 0;
    steps(1);
    ASSERT_NE(body_of(off), nullptr);
    EXPECT_FLOAT_EQ(body_of(off)->x, data(off)->x + 5.0f);
    EXPECT_FLOAT_EQ(body_of(off)->y, data(off)->y + 5.0f);
}

TEST_F(SceneStep, AnglesAreWrittenBackInDegreesWithinAHalfTurn) {
    ObjAbstract* spinner = add(0, 0, BODY_DYNAMIC);
    data(spinner)->body->angularVel = 12;
    int version = data(spinner)->transformVersion;
    float lowest = 0, highest = 0;
    for (int i = 0; i < 200; ++i) {
        steps(1);
        lowest = std::min(lowest, data(spinner)->angle);
        highest = std::max(highest, data(spinner)->angle);
    }
    EXPECT_GE(lowest, -180.0f);
    EXPECT_LE(highest, 180.0f);
    EXPECT_LT(lowest, -170.0f);
    EXPECT_GT(highest, 170.0f);
    EXPECT_GT(data(spinner)->transformVersion, version + 100);
}

TEST_F(SceneStep, AKinematicSpriteMovedByTheProgramPushesWithTheSpeedOfTheMove) {
    ObjAbstract* pusher = add(0, 0, BODY_KINEMATIC);
    ObjAbstract* crate = add(11, 0, BODY_DYNAMIC);
    scene.maxDelta = 0.1f;
    steps(1, 0.1f);
    data(pusher)->x += 10;   // 10 pixels in a step of 0.1 s
    steps(1, 0.1f);
    ASSERT_NE(body_of(pusher), nullptr);
    EXPECT_NEAR(body_of(pusher)->vx, 100.0f, 1e-3f);
    EXPECT_NEAR(data(pusher)->x, 10.0f, 1e-4f);   // ends where the program put it
    EXPECT_GT(data(crate)->body->vx, 50.0f);
    EXPECT_GT(data(crate)->x, 11.0f);
}

TEST_F(SceneStep, AnAsleepBodyIsLeftAloneUntilTheProgramChangesIt) {
    scene.gravity = 500;
    scene.sleeping = 1;
    floor_at(0);
    ObjAbstract* box = add(0, -5.005f, BODY_DYNAMIC);
    data(box)->body->elasticity = 0;
    steps(90);
    ASSERT_NE(body_of(box), nullptr);
    ASSERT_TRUE(body_of(box)->flags & BODY_ASLEEP);
    const float y = data(box)->y;
    steps(30);
    EXPECT_TRUE(body_of(box)->flags & BODY_ASLEEP);
    EXPECT_EQ(data(box)->y, y);
    // A push from the program wakes it.
    data(box)->body->vx = 100;
    steps(1);
    EXPECT_FALSE(body_of(box)->flags & BODY_ASLEEP);
    EXPECT_GT(data(box)->x, 0.0f);
}

TEST_F(SceneStep, ValuesThatAreNotFiniteNeverReachTheWorld) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    struct Case {
        const char* what;
        void (*spoil)(SpriteData*, float);
        float value;
    } cases[] = {
        {"x", [](SpriteData* s, float v) { s->x = v; }, nan},
        {"prevY", [](SpriteData* s, float v) { s->prevY = v; }, inf},
        {"angle", [](SpriteData* s, float v) { s->angle = v; }, nan},
        {"vx", [](SpriteData* s, float v) { s->body->vx = v; }, inf},
        {"forceY", [](SpriteData* s, float v) { s->body->forceY = v; }, nan},
        {"friction", [](SpriteData* s, float v) { s->body->friction = v; }, nan},
        {"gravityScale", [](SpriteData* s, float v) { s->body->gravityScale = v; }, inf},
        {"damping", [](SpriteData* s, float v) { s->body->damping = v; }, inf},
    };
    scene.gravity = 100;
    ObjAbstract* good = add(0, 0, BODY_DYNAMIC);
    ObjAbstract* bad = add(50, 0, BODY_DYNAMIC);
    const SpriteBody fresh = *data(bad)->body;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        data(bad)->x = data(bad)->prevX = 50;
        data(bad)->y = data(bad)->prevY = 0;
        data(bad)->angle = 0;
        *data(bad)->body = fresh;
        steps(1);
        ASSERT_NE(body_of(bad), nullptr);
        c.spoil(data(bad), c.value);
        steps(1);
        // Skipped and its body removed; the other sprite steps on.
        EXPECT_EQ(body_of(bad), nullptr);
        ASSERT_NE(body_of(good), nullptr);
        for (uint32_t i = 0; i < scene.world->bodyCount; ++i) {
            const PhysicsBody& b = scene.world->bodies[i];
            EXPECT_TRUE(std::isfinite(b.x) && std::isfinite(b.y) && std::isfinite(b.vx) && std::isfinite(b.vy) &&
                        std::isfinite(b.angle) && std::isfinite(b.friction) && std::isfinite(b.gravityScale));
        }
    }
    // A creation from a position that is not finite is refused as well.
    ObjAbstract* lost = add(nan, 0, BODY_DYNAMIC);
    steps(1);
    EXPECT_EQ(body_of(lost), nullptr);
}

TEST_F(SceneStep, ChangesOfTypeShapeAndMassReachTheBody) {
    ObjAbstract* s = add(0, 0, BODY_DYNAMIC);
    steps(1);
    ASSERT_NE(body_of(s), nullptr);
    EXPECT_FLOAT_EQ(body_of(s)->invMass, 1.0f);
    method(make_obj(s), "mass", {make_int(4)});
    method(make_obj(s), "rotates", {FALSE_VAL});
    data(s)->colliderType = COLLIDER_CIRCLE;
    data(s)->colliderX = data(s)->colliderY = 5;
    data(s)->colliderW = 3;
    steps(1);
    EXPECT_FLOAT_EQ(body_of(s)->invMass, 0.25f);
    EXPECT_EQ(body_of(s)->invInertia, 0.0f);
    EXPECT_EQ(body_of(s)->shape, SHAPE_CIRCLE);
    EXPECT_FLOAT_EQ(body_of(s)->radius, 3.0f);
    method(make_obj(s), "bodyType", {make_int(BODY_STATIC)});
    steps(1);
    EXPECT_EQ(body_of(s)->type, BODY_STATIC);
    EXPECT_EQ(body_of(s)->invMass, 0.0f);
}

}  // namespace
