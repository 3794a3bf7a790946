// Collision events: one per sprite when a pair begins to touch, none while it
// stays in contact (awake or asleep), a new one after it parts and touches
// again; minImpulse, the normal from self to other, callbacks of the wrong
// arity or of inactive sprites, the pool of 32 records, and records keeping
// their sprites alive until dispatch.
#include "scene_fixture.h"

#include <algorithm>

namespace {

using CollisionEvents = SceneFixture;

TEST_F(CollisionEvents, OneEventPerSpriteWhenAPairBeginsToTouchAndNoneWhileItStays) {
    scene.gravity = 500;
    scene.sleeping = 1;
    ObjAbstract* ground = floor_at(0);
    ObjAbstract* box = add(0, -20, BODY_DYNAMIC);
    data(box)->body->elasticity = data(ground)->body->elasticity = 0;   // no bounce
    Value cb = closure(5);
    on_collision(ground, cb);
    on_collision(box, cb);

    std::vector<Hit> hits;
    for (int i = 0; i < 30 && hits.empty(); ++i) {
        steps(1);
        hits = dispatch_all();
    }
    ASSERT_EQ(hits.size(), 2u);
    // Each callback gets itself first; the normals point from self to other.
    const Hit& mine = hits[0].self == box ? hits[0] : hits[1];
    const Hit& theirs = hits[0].self == box ? hits[1] : hits[0];
    EXPECT_EQ(mine.self, box);
    EXPECT_EQ(mine.other, ground);
    EXPECT_EQ(theirs.self, ground);
    EXPECT_EQ(theirs.other, box);
    EXPECT_NEAR(mine.ny, 1.0, 1e-6);    // the floor is below the box: y grows downwards
    EXPECT_EQ(theirs.nx, -mine.nx);
    EXPECT_EQ(theirs.ny, -mine.ny);
    EXPECT_GT(mine.impulse, 0.0);
    EXPECT_EQ(mine.impulse, theirs.impulse);
    EXPECT_EQ(records_in_use(), 0);

    // Resting, falling asleep and staying asleep in contact: nothing more.
    for (int i = 0; i < 120; ++i) {
        steps(1);
        ASSERT_TRUE(dispatch_all().empty()) << "step " << i;
    }
    ASSERT_TRUE(body_of(box)->flags & BODY_ASLEEP);
    // Woken without parting (the program pushes it sideways): still nothing.
    data(box)->body->vx = 30;
    for (int i = 0; i < 10; ++i) {
        steps(1);
        EXPECT_TRUE(dispatch_all().empty());
    }
    // Lifted off and dropped again: a new pair of events.
    data(box)->y = -40;
    data(box)->body->vx = data(box)->body->vy = 0;
    steps(1);
    EXPECT_TRUE(dispatch_all().empty());
    hits.clear();
    for (int i = 0; i < 30 && hits.empty(); ++i) {
        steps(1);
        hits = dispatch_all();
    }
    EXPECT_EQ(hits.size(), 2u);
}

TEST_F(CollisionEvents, MinImpulseFiltersEachSideOnItsOwn) {
    scene.gravity = 500;
    ObjAbstract* ground = floor_at(0);
    ObjAbstract* box = add(0, -6, BODY_DYNAMIC);   // a gentle touch
    data(box)->body->elasticity = 0;
    Value cb = closure(5);
    on_collision(ground, cb, 50);
    on_collision(box, cb, 0);
    std::vector<Hit> hits;
    for (int i = 0; i < 30 && hits.empty(); ++i) {
        steps(1);
        hits = dispatch_all();
    }
    ASSERT_EQ(hits.size(), 1u);
    EXPECT_EQ(hits[0].self, box);
    EXPECT_LT(hits[0].impulse, 50.0);
}

TEST_F(CollisionEvents, WrongArityInactiveSpritesAndResetsGiveTheirRecordsBack) {
    ObjAbstract* a = add(0, 0, BODY_DYNAMIC);
    ObjAbstract* b = add(9, 0, BODY_DYNAMIC);   // overlapping from the start
    on_collision(a, closure(4));
    on_collision(b, closure(5));
    steps(1);
    EXPECT_EQ(records_in_use(), 2);
    // A VM reset releases records whose events were never dispatched.
    CollisionInfo saved[kCollisionPoolSize];
    std::copy(collision_pool, collision_pool + kCollisionPoolSize, saved);
    subsystems_reset();
    EXPECT_EQ(records_in_use(), 0);
    std::copy(saved, saved + kCollisionPoolSize, collision_pool);
    data(b)->active = 0;   // inactive when its event is dispatched
    EXPECT_TRUE(dispatch_all().empty());
    EXPECT_EQ(records_in_use(), 0);
}

TEST_F(CollisionEvents, ThePoolHoldsThirtyTwoUndispatchedEvents) {
    Value cb = closure(5);
    std::vector<ObjAbstract*> boxes;
    for (int i = 0; i < 20; ++i) {   // 20 overlapping pairs: 40 events
        ObjAbstract* a = add(float(i) * 100, 0, BODY_DYNAMIC);
        ObjAbstract* b = add(float(i) * 100 + 9, 0, BODY_DYNAMIC);
        on_collision(a, cb);
        on_collision(b, cb);
    }
    steps(1);
    EXPECT_EQ(records_in_use(), kCollisionPoolSize);
    EXPECT_EQ(dispatch_all().size(), static_cast<size_t>(kCollisionPoolSize));
    EXPECT_EQ(records_in_use(), 0);
    // The lost ones do not come back while their pairs stay in contact.
    steps(1);
    EXPECT_TRUE(dispatch_all().empty());
}

TEST_F(CollisionEvents, ARecordKeepsItsSpritesAliveAndTheSceneStaysConsistentWhenTheyLeave) {
    ObjAbstract* keepA = add(0, 0, BODY_DYNAMIC);
    // Two sprites held by nothing but the scene list and, later, the records.
    Value* mark = vm.stack_top;
    ObjAbstract* a = new_sprite_object(100, 0);
    push(make_obj(a));
    ObjAbstract* b = new_sprite_object(109, 0);
    push(make_obj(b));
    for (ObjAbstract* o : {a, b}) {
        data(o)->width = data(o)->height = 10;
        data(o)->pivotX = data(o)->pivotY = 5;
        sprite_set_rect_collider(data(o), 0, 0, 10, 10);
        method(make_obj(o), "bodyType", {make_int(BODY_DYNAMIC)});
        list.push_back(o);
    }
    relist();
    on_collision(a, closure(5));
    steps(1);
    ASSERT_EQ(records_in_use(), 1);
    // Both leave the scene (one, then the other) and lose their last reference.
    remove(a);
    remove(b);
    vm.stack_top = mark;
    collect_garbage();
    steps(1);   // the remaining body steps alone
    EXPECT_EQ(scene.world->bodyCount, 1);
    EXPECT_NE(body_of(keepA), nullptr);
    std::vector<Hit> hits = dispatch_all();
    ASSERT_EQ(hits.size(), 1u);
    EXPECT_EQ(hits[0].self, a);
    EXPECT_EQ(hits[0].other, b);
    EXPECT_NEAR(data(hits[0].other)->x, 109.0f, 5.0f);
}

TEST_F(CollisionEvents, APairReportedTwiceInOneStepBeginsOnce) {
    ObjAbstract* a = add(0, 0, BODY_DYNAMIC);
    ObjAbstract* b = add(9, 0, BODY_DYNAMIC);
    on_collision(a, closure(5));
    steps(1);
    ASSERT_EQ(dispatch_all().size(), 1u);
    // As after a bullet's impact that the contact search found again.
    PhysicsWorld* w = scene.world;
    ASSERT_GE(w->contactCount, 1);
    w->contacts[1] = w->contacts[0];
    w->contacts[1].kind = CONTACT_CCD;
    w->contactCount = 2;
    w->pairKeyCount = 0;
    emit_collision_events(w);
    EXPECT_EQ(dispatch_all().size(), 1u);
    EXPECT_NE(body_of(b), nullptr);
}

}  // namespace
