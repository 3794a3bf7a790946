// The touching-pair keys the scene compares from step to step: collected from
// the contacts, kept for pairs asleep in contact, lost when the pair parts, and
// dropped with a body.
#include "physics_fixture.h"

#include "physics/pair_keys.h"

#include <vector>

namespace {

class PairKeys : public PhysicsTest {
protected:
    void SetUp() override {
        PhysicsTest::SetUp();
        world.gravityY = 500;
    }
    // One step, then the step's keys become the touching pairs.
    void step_keys() {
        world_step(&world, 1.0f / 60.0f, false);
        const uint16_t* begun = nullptr;
        uint32_t count = 0;
        int64_t n = world_collect_pair_keys(&world, &begun, &count);
        ASSERT_GE(n, 0);
        begun_.assign(begun, begun + count);
        world_take_pair_keys(&world, static_cast<uint32_t>(n));
    }
    std::vector<uint32_t> keys() const { return {world.pairKeys, world.pairKeys + world.pairKeyCount}; }
    std::vector<uint16_t> begun_;   // contact indices of the pairs that began
};

TEST(PairKey, SmallerSlotFirstAndUnsignedOrder) {
    EXPECT_EQ(pair_key(7, 3), 0x00030007u);
    EXPECT_EQ(pair_key(3, 7), 0x00030007u);
    EXPECT_EQ(compare_pair_keys(0x80000000u, 1u), 1);
    EXPECT_EQ(compare_pair_keys(1u, 0x80000000u), -1);
    EXPECT_EQ(compare_pair_keys(5u, 5u), 0);
}

TEST_F(PairKeys, KeysAreTheSolidContactsSortedAndUnique) {
    BodyHandle floor = floor_at(0);
    BodyHandle a = add(box_def(BODY_DYNAMIC, 40, -4.9f, 5, 5));
    BodyHandle b = add(box_def(BODY_DYNAMIC, -40, -4.9f, 5, 5));
    BodyDef sensor = box_def(BODY_DYNAMIC, -40, -4.9f, 8, 8);
    sensor.flags |= BODY_SENSOR;
    add(sensor);
    step_keys();
    EXPECT_EQ(keys(), (std::vector<uint32_t>{pair_key(floor.slot, a.slot), pair_key(floor.slot, b.slot)}));
    EXPECT_TRUE(world_pair_was_touching(&world, pair_key(a.slot, floor.slot)));
    EXPECT_FALSE(world_pair_was_touching(&world, pair_key(a.slot, b.slot)));
    EXPECT_EQ(begun_.size(), 2u);
    step_keys();   // still touching: nothing begins
    EXPECT_TRUE(begun_.empty());
    EXPECT_EQ(keys().size(), 2u);
    world_drop_pair_keys(&world, a.slot);
    EXPECT_EQ(keys(), (std::vector<uint32_t>{pair_key(floor.slot, b.slot)}));
}

TEST_F(PairKeys, APairAsleepInContactStaysTouchingUntilItParts) {
    world.sleepingOn = 1;
    BodyHandle floor = floor_at(0);
    BodyHandle box = add(box_def(BODY_DYNAMIC, 0, -5.005f, 5, 5));
    const uint32_t key = pair_key(floor.slot, box.slot);
    for (int i = 0; i < 60; i++) step_keys();
    ASSERT_TRUE(body(box).flags & BODY_ASLEEP);
    // Asleep, the pair is no contact of the step any more, but still touches.
    step_keys();
    EXPECT_EQ(world.contactCount, 0);
    EXPECT_EQ(keys(), (std::vector<uint32_t>{key}));
    // Lifted off the floor while asleep: no longer touching.
    body(box).y = -100;
    body_update_bounds(&body(box), false);
    step_keys();
    EXPECT_TRUE(keys().empty());
}

TEST_F(PairKeys, StillTouchingNeedsEverythingAContactWouldNeed) {
    world.sleepingOn = 1;
    BodyHandle floor = floor_at(0);
    BodyHandle box = add(box_def(BODY_DYNAMIC, 0, -5.005f, 5, 5));
    for (int i = 0; i < 60; i++) step_keys();
    ASSERT_TRUE(body(box).flags & BODY_ASLEEP);
    const uint32_t key = pair_key(floor.slot, box.slot);
    EXPECT_TRUE(world_pair_still_touching(&world, key));
    struct Case {
        const char* what;
        void (*change)(PhysicsBody&);
    } cases[] = {
        {"awake", [](PhysicsBody& b) { b.flags &= static_cast<uint16_t>(~BODY_ASLEEP); }},
        {"disabled", [](PhysicsBody& b) { b.flags &= static_cast<uint16_t>(~BODY_ENABLED); }},
        {"not collidable", [](PhysicsBody& b) { b.flags &= static_cast<uint16_t>(~BODY_COLLIDABLE); }},
        {"sensor", [](PhysicsBody& b) { b.flags |= BODY_SENSOR; }},
        {"filtered out", [](PhysicsBody& b) { b.mask = 0; }},
    };
    for (const Case& c : cases) {
        PhysicsBody saved = body(box);
        c.change(body(box));
        EXPECT_FALSE(world_pair_still_touching(&world, key)) << c.what;
        body(box) = saved;
    }
    EXPECT_FALSE(world_pair_still_touching(&world, pair_key(box.slot, box.slot)));
    EXPECT_FALSE(world_pair_still_touching(&world, pair_key(box.slot, 40)));
}

}  // namespace
