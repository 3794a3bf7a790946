// Scenes: creation values, the member table with every misuse text, the sprite
// list, the update's order and its fixed steps on the frame clock
// (KIVO_FRAME_STEP_MS), the camera's follow, bounds and cull rectangle, and
// what the collector keeps through a scene.
#include "../media/media_test.h"

#include "game/grid_map.h"
#include "game/scene.h"
#include "game/scene_physics.h"
#include "game/sprite.h"

#include <cmath>
#include <functional>
#include <vector>

namespace {

// Runs scenes through their script methods on a frame clock set by the tests, then checks the
// results both through those methods and in SceneData itself. The fixture puts recording_step in
// place of the scene's step function: each physics step is noted in steps, may run a test's
// during_step, and then goes on to the real step. frames() drives this by setting the frame time,
// updating the display and then updating the scene, in that order. The step function, the two
// recording globals and the environment variable outlive a test, so the fixture resets them on
// both sides or at setup.
struct Step {
    bool first;
    float dt;
    float prevX;  // of the scene's first sprite, as the step saw it
};

// recording_step is a free function without a fixture to reach, so its record has to live at
// namespace scope.
std::vector<Step> steps;
// A std::function, so that a test can pass a lambda that captures its locals. While it is empty, a
// step is just recorded and run.
std::function<void(SceneData*)> during_step;

// The record is taken before during_step and the real step can move anything, so prevX is the
// value the update handed over. With an empty sprite list NAN is stored instead of reading index
// 0.
void recording_step(SceneData* scene, bool first, float dt) {
    steps.push_back({first, dt, scene->spriteCount ? scene_sprite(scene, 0)->prevX : NAN});
    if (during_step) during_step(scene);
    scene_world_step(scene, first, dt);
}

class SceneTest : public MediaTest {
protected:
    void SetUp() override {
        MediaTest::SetUp();
        // A value inherited from the environment would otherwise set the frame time of tests that
        // do not choose one.
        unsetenv("KIVO_FRAME_STEP_MS");
        scene_ = use("Scene");
        use("Sprite");
        grid_ = use("GridMap");
        steps.clear();
        during_step = nullptr;
        scene_step_fn = recording_step;
    }
    void TearDown() override {
        scene_step_fn = scene_world_step;
        // The lambda may hold references to locals of the test body, which has returned by now.
        during_step = nullptr;
        unsetenv("KIVO_FRAME_STEP_MS");
        MediaTest::TearDown();
    }
    Value make_scene() { return call(scene_, "new"); }
    // Built directly rather than through the script module. keep holds the new object for the
    // test, so a collection cannot take it before a scene lists it.
    Value sprite(float x, float y) { return keep(make_obj(new_sprite_object(x, y))); }
    Value grid(int w, int h, int tile) {
        Value g = call(grid_, "new", {I(w), I(h)});
        method(g, "tSize", {I(tile), I(tile)});
        return g;
    }
    // Frames of ms milliseconds on the frame clock, each followed by an update.
    void frames(Value scene, const char* ms, int count = 1) {
        // The time is passed as text, so a test can give fractions of a millisecond such as
        // 16.666666666666668. With a count of 0 the variable is set and no frame runs.
        setenv("KIVO_FRAME_STEP_MS", ms, 1);
        for (int k = 0; k < count; ++k) {
            // The display update moves the frame clock on; the scene's update after it then works
            // with that frame's time.
            display("update");
            method(scene, "update");
        }
    }
    // Gives an empty vector when getCamera returns something other than a list of two, so a
    // comparison with an expected pair fails.
    std::vector<double> camera(Value scene) {
        Value c = method(scene, "getCamera");
        if (!is_list(c) || as<ObjList>(c)->count != 2) return {};
        return {as_float(as<ObjList>(c)->items[0]), as_float(as<ObjList>(c)->items[1])};
    }
    static Value I(int v) { return make_int(v); }
    static Value F(double v) { return make_float(v); }
    ObjModule* scene_ = nullptr;
    ObjModule* grid_ = nullptr;
};

TEST_F(SceneTest, ANewSceneHasItsCreationValues) {
    Value s = make_scene();
    SceneData* sc = scene_of(s);
    ASSERT_NE(sc, nullptr);
    // The text comes back in memory that the caller has to free.
    char* text = as<ObjAbstract>(s)->to_text_fn(as<ObjAbstract>(s));
    EXPECT_STREQ(text, "<scene>");
    free(text);
    EXPECT_EQ(method(s, "physics"), TRUE_VAL);
    EXPECT_EQ(method(s, "sleeping"), FALSE_VAL);
    EXPECT_TRUE(is_int_value(method(s, "iters"), 3));
    EXPECT_TRUE(is_float_value(method(s, "gravity"), 0.0));
    EXPECT_TRUE(is_float_value(method(s, "stepRate"), 0.0));
    // The field is a float, so the value read back is 0.05f widened to double, which differs from
    // the double 0.05.
    EXPECT_TRUE(is_float_value(method(s, "maxDelta"), 0.05f));
    EXPECT_EQ(camera(s), (std::vector<double>{0, 0}));
    Value modes = method(s, "cameraMode");
    ASSERT_TRUE(is_list(modes));
    EXPECT_EQ(as<ObjList>(modes)->items[0], I(0));
    EXPECT_EQ(as<ObjList>(modes)->items[1], I(0));
    EXPECT_TRUE(is_int_value(method(s, "spriteCount"), 0));
    EXPECT_TRUE(is_nil(method(s, "getGridMap")));
    // A new scene has no physics world yet, so code that reads world has to allow for null.
    EXPECT_EQ(sc->world, nullptr);
    EXPECT_EQ(sc->useBounds, 0);
    Value c;
    for (auto [name, v] : {std::pair{"CLAMP", 0}, {"FREE", 1}, {"WRAP", 2}}) {
        ASSERT_TRUE(table_get(&scene_->members, make_obj(copy_string(name)), &c)) << name;
        EXPECT_EQ(c, I(v)) << name;
    }
    EXPECT_EQ(raised(call(scene_, "new", {I(1)})), "ERR_INVALID_ARG_NUMBER: Scene.new expects no arguments.");
}

TEST_F(SceneTest, EveryMisuseRaisesItsText) {
    Value s = make_scene();
    Value sp = sprite(0, 0);
    struct Case {
        const char* member;
        std::vector<Value> args;
        const char* text;
    };
    // Each row calls one member on the same scene and expects the full text. Rows that share a
    // member go from a wrong count to a wrong type to a wrong value. The setBoundsFromGrid row
    // without arguments relies on the scene still having no map, so the refused setGridMap rows
    // above it must not have stored one.
    const Case cases[] = {
        {"setGridMap", {}, "ERR_INVALID_ARG_NUMBER: setGridMap expects 1 argument."},
        {"setGridMap", {sp}, "ERR_TYPE_MISMATCH: Argument must be a GridMap or nil."},
        {"getGridMap", {I(1)}, "ERR_INVALID_ARG_NUMBER: getGridMap expects no arguments."},
        {"addSprite", {}, "ERR_INVALID_ARG_NUMBER: addSprite expects 1 argument."},
        {"addSprite", {s}, "ERR_TYPE_MISMATCH: Argument must be a Sprite."},
        {"removeSprite", {sp, sp}, "ERR_INVALID_ARG_NUMBER: removeSprite expects 1 argument."},
        {"removeSprite", {NIL_VAL}, "ERR_TYPE_MISMATCH: Argument must be a Sprite."},
        {"clearSprites", {I(1)}, "ERR_INVALID_ARG_NUMBER: clearSprites expects no arguments."},
        {"spriteCount", {I(1)}, "ERR_INVALID_ARG_NUMBER: getSpriteCount expects no arguments."},
        {"setCamera", {I(1)}, "ERR_INVALID_ARG_NUMBER: setCamera expects 2 arguments (x, y)."},
        {"setCamera", {TRUE_VAL, I(1)}, "ERR_TYPE_MISMATCH: x must be a number."},
        {"setCamera", {I(1), NIL_VAL}, "ERR_TYPE_MISMATCH: y must be a number."},
        {"getCamera", {I(1)}, "ERR_INVALID_ARG_NUMBER: getCamera expects no arguments."},
        {"follow", {}, "ERR_INVALID_ARG_NUMBER: follow expects 1 or 2 arguments."},
        {"follow", {sp, I(1), I(2)}, "ERR_INVALID_ARG_NUMBER: follow expects 1 or 2 arguments."},
        {"follow", {I(1), NIL_VAL}, "ERR_TYPE_MISMATCH: First argument must be a Sprite."},
        {"follow", {sp, NIL_VAL}, "ERR_TYPE_MISMATCH: smoothFactor must be a number."},
        {"unfollow", {I(1)}, "ERR_INVALID_ARG_NUMBER: unfollow expects no arguments."},
        {"setBounds", {I(1), I(2), I(3)}, "ERR_INVALID_ARG_NUMBER: setBounds expects 4 arguments (minX, minY, maxX, maxY)."},
        {"setBounds", {NIL_VAL, I(2), I(3), I(4)}, "ERR_TYPE_MISMATCH: minX must be a number."},
        {"setBounds", {I(1), NIL_VAL, I(3), I(4)}, "ERR_TYPE_MISMATCH: minY must be a number."},
        {"setBounds", {I(1), I(2), NIL_VAL, I(4)}, "ERR_TYPE_MISMATCH: maxX must be a number."},
        {"setBounds", {I(1), I(2), I(3), NIL_VAL}, "ERR_TYPE_MISMATCH: maxY must be a number."},
        {"setBoundsFromGrid", {I(1)}, "ERR_INVALID_ARG_NUMBER: setBoundsFromGrid expects no arguments."},
        {"setBoundsFromGrid", {}, "ERR_INVALID_VALUE: No GridMap assigned to scene."},
        {"clearBounds", {I(1)}, "ERR_INVALID_ARG_NUMBER: clearBounds expects no arguments."},
        {"cameraMode", {I(1), I(2)}, "ERR_INVALID_ARG_NUMBER: Invalid number of arguments."},
        {"cameraMode", {I(1)}, "ERR_TYPE_MISMATCH: Argument must be a list [modeX, modeY]."},
        {"cameraMode", {list({I(1)})}, "ERR_INVALID_VALUE: List must contain exactly 2 elements."},
        {"cameraMode", {list({F(1), I(1)})}, "ERR_TYPE_MISMATCH: First element must be an integer (0-2)."},
        {"cameraMode", {list({I(-1), I(1)})}, "ERR_INVALID_VALUE: ModeX must be 0 (CLAMP), 1 (FREE), or 2 (WRAP)."},
        {"cameraMode", {list({I(1), NIL_VAL})}, "ERR_TYPE_MISMATCH: Second element must be an integer (0-2)."},
        {"cameraMode", {list({I(1), I(3)})}, "ERR_INVALID_VALUE: ModeY must be 0 (CLAMP), 1 (FREE), or 2 (WRAP)."},
        {"physics", {I(1), I(2)}, "ERR_INVALID_ARG_NUMBER: physics expects 0 or 1 argument."},
        {"physics", {I(1)}, "ERR_TYPE_MISMATCH: physics must be a boolean."},
        {"gravity", {I(1), I(2)}, "ERR_INVALID_ARG_NUMBER: gravity expects 0 or 1 argument."},
        {"gravity", {TRUE_VAL}, "ERR_TYPE_MISMATCH: gravity must be a number."},
        {"sleeping", {I(1), I(2)}, "ERR_INVALID_ARG_NUMBER: sleeping expects 0 or 1 argument."},
        {"sleeping", {I(0)}, "ERR_TYPE_MISMATCH: sleeping must be a boolean."},
        {"sleepAll", {I(1)}, "ERR_INVALID_ARG_NUMBER: sleepAll expects no arguments."},
        {"update", {I(1)}, "ERR_INVALID_ARG_NUMBER: update expects no arguments."},
        {"iters", {I(1), I(2)}, "ERR_INVALID_ARG_NUMBER: iters expects 0 or 1 argument."},
        {"iters", {F(2.0)}, "ERR_TYPE_MISMATCH: iters must be an integer."},
        {"stepRate", {I(1), I(2)}, "ERR_INVALID_ARG_NUMBER: stepRate expects 0 or 1 argument."},
        {"stepRate", {NIL_VAL}, "ERR_TYPE_MISMATCH: stepRate must be a number."},
        {"maxDelta", {I(1), I(2)}, "ERR_INVALID_ARG_NUMBER: maxDelta expects 0 or 1 argument."},
        {"maxDelta", {NIL_VAL}, "ERR_TYPE_MISMATCH: maxDelta must be a number."},
    };
    // The methods are found in the object's own member table, not in the module's.
    Table* members = &as<ObjAbstract>(s)->members;
    for (const Case& c : cases) {
        Value native;
        // An assertion rather than an expectation, because a name that is not found leaves no
        // native to call below.
        ASSERT_TRUE(table_get(members, make_obj(copy_string(c.member)), &native)) << c.member;
        // The receiver goes in slot 0 and the arguments after it; the count passed to the native
        // covers the arguments alone.
        Value* slots = vm.stack_top;
        push(s);
        for (Value a : c.args) push(a);
        Value r = as<ObjNative>(native)->function(static_cast<int>(c.args.size()), slots);
        // Drops the receiver and arguments, so the next row starts from the same stack height.
        vm.stack_top = slots;
        EXPECT_EQ(raised(r), c.text) << c.member;
    }
    // A refused mode list changes neither axis; a good one sets both.
    method(s, "cameraMode", {list({I(2), I(1)})});
    // The first element is valid and the second is not. Both must be checked before either is
    // stored, or modeX would now read 1 instead of 2.
    method(s, "cameraMode", {list({I(1), I(3)})});
    EXPECT_EQ(scene_of(s)->cameraModeX, CAMERA_WRAP);
    EXPECT_EQ(scene_of(s)->cameraModeY, CAMERA_FREE);
    EXPECT_EQ(method(s, "cameraMode", {list({I(0), I(2)})}), TRUE_VAL);
    EXPECT_EQ(scene_of(s)->cameraModeY, CAMERA_WRAP);
}

TEST_F(SceneTest, AccessorsStoreByTheirRules) {
    Value s = make_scene();
    SceneData* sc = scene_of(s);
    struct Case {
        const char* member;
        Value written;
        Value read;
    };
    // iters is held within 1 to 255, a negative stepRate becomes 0, and a maxDelta of 0 or less
    // goes back to 0.05. Integers written to the float settings read back as floats, so 500
    // returns as 500.0.
    const Case cases[] = {
        {"iters", I(0), I(1)},      {"iters", I(-4), I(1)},        {"iters", I(300), I(255)},
        {"iters", I(7), I(7)},      {"stepRate", I(-5), F(0)},     {"stepRate", F(60.5), F(60.5)},
        {"maxDelta", I(0), F(0.05f)}, {"maxDelta", F(-1), F(0.05f)}, {"maxDelta", F(0.1), F(0.1f)},
        {"gravity", I(500), F(500)}, {"physics", FALSE_VAL, FALSE_VAL}, {"sleeping", TRUE_VAL, TRUE_VAL},
    };
    for (const Case& c : cases) {
        // With an argument the accessor stores and answers true; without one it reads.
        EXPECT_EQ(method(s, c.member, {c.written}), TRUE_VAL) << c.member;
        EXPECT_EQ(method(s, c.member), c.read) << c.member;
    }
    // Writing stepRate restarts the accumulator; sleepAll only asks.
    sc->accumulator = 0.3f;
    // 0.3 s gathered under the old rate would be 9 steps at 30 per second, so a new rate starts
    // from zero.
    method(s, "stepRate", {I(30)});
    EXPECT_EQ(sc->accumulator, 0.0f);
    EXPECT_TRUE(is_nil(method(s, "sleepAll")));
    // The scene has no world at this point; the call leaves a flag behind and does no work on
    // bodies.
    EXPECT_EQ(sc->sleepAllRequest, 1);
}

TEST_F(SceneTest, GravityAndSleepingReachAnExistingWorld) {
    Value s = make_scene();
    SceneData* sc = scene_of(s);
    method(s, "sleeping", {TRUE_VAL});
    // The world is taken from the VM's allocator because the scene gives it back there when it is
    // freed. It is zeroed first and then initialized.
    sc->world = static_cast<PhysicsWorld*>(ReallocAlloc(nullptr, 0, sizeof(PhysicsWorld)));
    std::memset(sc->world, 0, sizeof(PhysicsWorld));
    world_init(sc->world);
    method(s, "gravity", {I(300)});
    EXPECT_EQ(sc->world->gravityY, 300.0f);
    // Sleeping was switched on before there was a world, and after the gravity write the world has
    // that setting too.
    EXPECT_EQ(sc->world->sleepingOn, 1);
    // The same value again changes nothing in the world.
    sc->world->gravityY = 1;
    method(s, "gravity", {F(300)});
    EXPECT_EQ(sc->world->gravityY, 1.0f);
    method(s, "sleeping", {FALSE_VAL});
    EXPECT_EQ(sc->world->sleepingOn, 0);
    EXPECT_EQ(sc->world->sleepingWas, 0);
    // The world goes with the scene (the fixture counts every byte back).
}

TEST_F(SceneTest, TheSpriteListGrowsByHalvesAndRemovesByMovingTheLast) {
    Value s = make_scene();
    SceneData* sc = scene_of(s);
    Value a = sprite(1, 0), b = sprite(2, 0), c = sprite(3, 0), d = sprite(4, 0);
    std::vector<uint16_t> capacities;
    for (Value v : {a, b, c, d, a, b, c}) {  // the same sprite may be listed twice
        EXPECT_EQ(method(s, "addSprite", {v}), TRUE_VAL);
        capacities.push_back(sc->spriteCapacity);
    }
    // The array starts at 4 entries and grows by half when full: the fifth sprite makes it 4 + 2 =
    // 6, the seventh 6 + 3 = 9.
    EXPECT_EQ(capacities, (std::vector<uint16_t>{4, 4, 4, 4, 6, 6, 9}));
    EXPECT_TRUE(is_int_value(method(s, "spriteCount"), 7));
    // Each sprite has its own x, so the x values show which sprite sits at which index.
    auto order = [&] {
        std::vector<float> xs;
        for (uint16_t i = 0; i < sc->spriteCount; ++i) xs.push_back(scene_sprite(sc, i)->x);
        return xs;
    };
    // The first entry of b takes the last entry's place.
    EXPECT_EQ(method(s, "removeSprite", {b}), TRUE_VAL);
    // Before the call the list was 1, 2, 3, 4, 1, 2, 3. Index 1 takes the final 3 and the count
    // drops to 6. The second entry of b stays, since one call removes one entry, and the order of
    // the list is not preserved.
    EXPECT_EQ(order(), (std::vector<float>{1, 3, 3, 4, 1, 2}));
    // d sat at index 3 and is replaced by the last entry, 2. It was listed once, so the next call
    // finds nothing and answers false.
    EXPECT_EQ(method(s, "removeSprite", {d}), TRUE_VAL);
    EXPECT_EQ(method(s, "removeSprite", {d}), FALSE_VAL);
    EXPECT_EQ(order(), (std::vector<float>{1, 3, 3, 2, 1}));
    // Clearing keeps the array for the next sprites.
    EXPECT_TRUE(is_nil(method(s, "clearSprites")));
    EXPECT_EQ(sc->spriteCount, 0);
    EXPECT_EQ(sc->spriteCapacity, 9);
    // Whether a sprite is listed depends on the count, not on what the kept array may still
    // contain.
    EXPECT_EQ(method(s, "removeSprite", {a}), FALSE_VAL);
}

TEST_F(SceneTest, RemovingTheLastSpriteOrClearingReleasesTheWorld) {
    Value s = make_scene();
    SceneData* sc = scene_of(s);
    Value a = sprite(0, 0), b = sprite(0, 0);
    // A world with a body of b's: removing a leaves it a body.
    auto give_world = [&] {
        // Builds a world by hand, so the test needs no update to get one. The caller must first be
        // sure that the scene has no world, since the pointer is simply replaced.
        sc->world = static_cast<PhysicsWorld*>(ReallocAlloc(nullptr, 0, sizeof(PhysicsWorld)));
        std::memset(sc->world, 0, sizeof(PhysicsWorld));
        world_init(sc->world);
        BodyDef d{};
        d.type = BODY_STATIC;
        d.shape = SHAPE_BOX;
        d.halfWidth = d.halfHeight = 1;
        // The body points back at its sprite's object through userData, which ties it to b and not
        // to a.
        d.userData = as<ObjAbstract>(b);
        world_create_body(sc->world, &d);
    };
    method(s, "addSprite", {a});
    method(s, "addSprite", {b});
    give_world();
    method(s, "removeSprite", {a});
    // b is still listed, so the world has to survive the removal of a.
    EXPECT_NE(sc->world, nullptr);
    method(s, "removeSprite", {b});
    EXPECT_EQ(sc->world, nullptr);
    method(s, "addSprite", {a});
    give_world();
    sc->sleepAllRequest = 1;
    method(s, "clearSprites");
    EXPECT_EQ(sc->world, nullptr);
    // A pending sleep request is dropped along with the world; otherwise it would act on the next
    // world.
    EXPECT_EQ(sc->sleepAllRequest, 0);
}

TEST_F(SceneTest, AFullListRefusesTheNextSprite) {
    Value s = make_scene();
    Value a = sprite(0, 0);
    Value* mark = vm.stack_top;
    // 65535 is the largest count a uint16_t can hold, so one more sprite would wrap the count to
    // 0.
    for (int k = 0; k < 65535; ++k) {
        ASSERT_EQ(method(s, "addSprite", {a}), TRUE_VAL) << k;
        // Puts the stack top back each round, so that 65535 calls do not pile up values on the VM
        // stack.
        vm.stack_top = mark;
    }
    EXPECT_EQ(method(s, "addSprite", {a}), FALSE_VAL);
    // Growth by half has to stop at the 16-bit limit instead of wrapping past it.
    EXPECT_EQ(scene_of(s)->spriteCapacity, 65535);
}

TEST_F(SceneTest, FixedStepsFollowTheAccumulatorRule) {
    struct Case {
        const char* frame_ms;
        int frames;
        double rate;
        std::vector<float> dts;  // the steps of the last update
        float left;              // the accumulator afterwards
    };
    // In the second row 0.05 s at 200 steps per second is ten steps of 0.005. Four run and use
    // 0.02, and the 0.03 left is cut to 0.005. In the row with three 8 ms frames 0.024 has
    // gathered, one step of 0.02 runs and 0.004 stays.
    const Case cases[] = {
        // 0.1 s counts as maxDelta 0.05: two steps of 0.02, 0.01 left.
        {"100", 1, 50, {0.02f, 0.02f}, 0.01f},
        // Four steps at most; the backlog is cut to one step.
        {"50", 1, 200, {0.005f, 0.005f, 0.005f, 0.005f}, 0.005f},
        // Short frames gather until a step is due.
        {"8", 2, 50, {}, 0.016f},
        {"8", 3, 50, {0.02f}, 0.004f},
        // Without a step rate, one step of the frame time, at most maxDelta.
        {"16", 1, 0, {0.016f}, 0},
        {"80", 1, 0, {0.05f}, 0},
    };
    for (const Case& c : cases) {
        Value s = make_scene();
        method(s, "addSprite", {sprite(0, 0)});
        method(s, "stepRate", {F(c.rate)});
        // Runs the frames before the last one; the record is then cleared so that it holds the
        // steps of the final update alone.
        frames(s, c.frame_ms, c.frames - 1);
        steps.clear();
        frames(s, c.frame_ms);
        std::vector<float> dts;
        for (const Step& st : steps) dts.push_back(st.dt);
        // The loop below indexes both lists by the same k, so their lengths must agree first.
        ASSERT_EQ(dts.size(), c.dts.size()) << c.frame_ms << " ms at " << c.rate;
        for (size_t k = 0; k < dts.size(); ++k) {
            EXPECT_NEAR(dts[k], c.dts[k], 1e-6) << k;
            // first is true for the opening step of an update and false for the others in that
            // update.
            EXPECT_EQ(steps[k].first, k == 0) << k;
        }
        EXPECT_NEAR(scene_of(s)->accumulator, c.left, 1e-6) << c.frame_ms << " ms at " << c.rate;
        release();
    }
    // No sprite, or physics off: no step at all.
    Value s = make_scene();
    method(s, "stepRate", {I(50)});
    steps.clear();
    // With 50 steps per second a 100 ms frame would be enough for steps, so the empty record comes
    // from the missing sprite and then from the physics switch.
    frames(s, "100");
    method(s, "addSprite", {sprite(0, 0)});
    method(s, "physics", {FALSE_VAL});
    frames(s, "100");
    EXPECT_TRUE(steps.empty());
}

TEST_F(SceneTest, UpdateKeepsPositionsStepsThenMovesTheCamera) {
    Value s = make_scene();
    SceneData* sc = scene_of(s);
    Value hero = sprite(100, 100);
    SpriteData* h = sprite_of(hero);
    method(s, "addSprite", {hero});
    method(s, "follow", {hero});
    method(s, "setBounds", {I(-1000), I(-1000), I(1000), I(150)});
    // Moves the sprite after it was listed, so that a prevX of 500 in the record proves the update
    // kept positions before stepping.
    h->x = 500;
    // The step sees the positions already kept and moves the hero; the camera
    // follows the moved hero, then the bounds hold it, then the cull
    // rectangle is taken.
    during_step = [](SceneData* scene) { scene_sprite(scene, 0)->y = 400; };
    frames(s, "16");
    ASSERT_EQ(steps.size(), 1u);
    EXPECT_EQ(steps[0].prevX, 500.0f);
    // The view is 320 by 240, so centring on the hero at (500, 400) asks for (340, 280). The y
    // bound of 150 then holds the second value. A camera moved before the step would have used the
    // old y of 100.
    EXPECT_EQ(camera(s), (std::vector<double>{500 - 160, 150}));
    // The rectangle starts at the bounded camera and spans the view: 340 + 320 = 660 and 150 + 240
    // = 390.
    EXPECT_EQ(sc->cullLeft, 340);
    EXPECT_EQ(sc->cullTop, 150);
    EXPECT_EQ(sc->cullRight, 660);
    EXPECT_EQ(sc->cullBottom, 390);
    // With physics off: positions kept, the per-update gravity sums cleared,
    // the camera still moves.
    during_step = nullptr;
    method(s, "physics", {FALSE_VAL});
    SpriteBody* body = sprite_get_body(h);
    // Values other than 0, so that the clearing can be seen. The sums have to be cleared even when
    // no step runs.
    body->stepGravity = body->stepGravityAbs = 3;
    h->x = 700;
    frames(s, "16");
    EXPECT_EQ(h->prevX, 700.0f);
    // The y of 400 was set during the earlier step, after prevY had been kept, so it reaches prevY
    // in this update.
    EXPECT_EQ(h->prevY, 400.0f);
    EXPECT_EQ(body->stepGravity, 0.0f);
    EXPECT_EQ(body->stepGravityAbs, 0.0f);
    // The hero at 700 less half the view width of 160.
    EXPECT_EQ(camera(s)[0], 540.0);
}

TEST_F(SceneTest, SpritesComeAndGoBetweenAndDuringUpdates) {
    Value s = make_scene();
    SceneData* sc = scene_of(s);
    Value a = sprite(1, 1), b = sprite(2, 2), c = sprite(3, 3);
    method(s, "stepRate", {I(100)});
    method(s, "addSprite", {a});
    // A step that adds and removes sprites: the update goes on with the list
    // as it then stands, and the array may move under it.
    int calls = 0;
    during_step = [&](SceneData* scene) {
        // These calls run inside the scene's own update. Restoring the stack top leaves the stack
        // as that outer call had it.
        Value* mark = vm.stack_top;
        if (calls++ == 0) {
            // Adding five to the one listed needs six entries, so the array grows from 4 to 6 in
            // the middle of the update.
            for (int k = 0; k < 5; ++k) method(s, "addSprite", {b});
            method(s, "removeSprite", {a});
        } else {
            method(s, "addSprite", {c});
        }
        vm.stack_top = mark;
        (void)scene;
    };
    // 45 ms at 100 steps per second gives four steps of 10 ms, with 5 ms left over.
    frames(s, "45");
    EXPECT_EQ(steps.size(), 4u);
    // The first step leaves 1 + 5 - 1 = 5 sprites, and the other three steps add one each.
    EXPECT_EQ(sc->spriteCount, 8);
    method(s, "clearSprites");
    frames(s, "40");
    EXPECT_EQ(steps.size(), 4u);  // nothing listed: no step
    during_step = nullptr;
    method(s, "addSprite", {c});
    sprite_of(c)->x = 9;
    frames(s, "10");
    // One step for these 10 ms, so the 40 ms spent with an empty list left no backlog.
    EXPECT_EQ(steps.size(), 5u);
    EXPECT_EQ(sprite_of(c)->prevX, 9.0f);
}

TEST_F(SceneTest, TheCameraFollowsWithSmoothingIndependentOfTheFrameRate) {
    Value s = make_scene();
    Value t = sprite(1160, 1120);  // goal (1000, 1000) in the 320 x 240 view
    struct Case {
        double smooth;
        const char* frame_ms;
        int frames;
        double x;  // camera x afterwards, from 0
    };
    // The factor is the share of the distance covered in a sixtieth of a second. At 0.5 one such
    // frame goes from 0 to 500 and a second to 750. A frame twice as long covers 1 - 0.5 * 0.5 =
    // 0.75 of the way, also 750. Factors outside 0 to 1 are held at the nearer end.
    const Case cases[] = {
        {0.5, "16.666666666666668", 1, 500}, {0.5, "16.666666666666668", 2, 750},
        {0.5, "33.333333333333336", 1, 750},  // one frame at 30 fps is two at 60
        {2, "16", 1, 1000},                   // taken as 1: snaps
        {0, "16", 3, 0},                      {-1, "16", 1, 0},
    };
    for (const Case& c : cases) {
        // setCamera also ends the following, so it has to come before follow and not after it.
        method(s, "setCamera", {I(0), I(0)});
        method(s, "follow", {t, F(c.smooth)});
        frames(s, c.frame_ms, c.frames);
        EXPECT_NEAR(camera(s)[0], c.x, 1e-2) << c.smooth << " " << c.frame_ms;
        EXPECT_NEAR(camera(s)[1], c.x, 1e-2) << c.smooth << " " << c.frame_ms;
    }
    // The last case passed -1, which is stored as 0.
    EXPECT_FLOAT_EQ(scene_of(s)->smoothFactor, 0);
    // Without a factor the camera snaps; setCamera and unfollow stop it.
    method(s, "follow", {t});
    frames(s, "16");
    EXPECT_EQ(camera(s), (std::vector<double>{1000, 1000}));
    method(s, "setCamera", {I(5), F(6.5)});
    frames(s, "16");
    EXPECT_EQ(camera(s), (std::vector<double>{5, 6.5}));
    method(s, "follow", {t});
    method(s, "unfollow");
    frames(s, "16");
    EXPECT_EQ(camera(s), (std::vector<double>{5, 6.5}));
}

// The x axis takes the mode under test while y stays FREE, so y shows the camera as it was set.
// The range for WRAP includes its minimum but not its maximum: with 0 to 100, -10 becomes 90, 250
// becomes 50 and 100 becomes 0.
TEST_F(SceneTest, BoundsHoldTheCameraByTheModeOfEachAxis) {
    Value s = make_scene();
    method(s, "setBounds", {I(0), I(0), I(100), I(100)});
    struct Case {
        int mode;
        double in, out;
    };
    const Case cases[] = {
        {CAMERA_CLAMP, -10, 0}, {CAMERA_CLAMP, 250, 100}, {CAMERA_CLAMP, 40.5, 40.5},
        {CAMERA_WRAP, -10, 90},  {CAMERA_WRAP, 250, 50},   {CAMERA_WRAP, 100, 0},
        {CAMERA_FREE, -10, -10}, {CAMERA_FREE, 250, 250},
    };
    for (const Case& c : cases) {
        method(s, "cameraMode", {list({I(c.mode), I(CAMERA_FREE)})});
        method(s, "setCamera", {F(c.in), F(c.in)});
        frames(s, "16");
        EXPECT_EQ(camera(s), (std::vector<double>{c.out, c.in})) << c.mode << " " << c.in;
    }
    // WRAP of an empty range leaves the camera; clearBounds lifts them all.
    method(s, "setBounds", {I(5), I(0), I(5), I(0)});
    method(s, "cameraMode", {list({I(CAMERA_WRAP), I(CAMERA_CLAMP)})});
    method(s, "setCamera", {I(-30), I(-30)});
    frames(s, "16");
    EXPECT_EQ(camera(s), (std::vector<double>{-30, 0}));
    method(s, "clearBounds");
    // The modes are still WRAP and CLAMP, so the unchanged camera shows that they have no effect
    // without bounds.
    method(s, "setCamera", {I(-30), I(-30)});
    frames(s, "16");
    EXPECT_EQ(camera(s), (std::vector<double>{-30, -30}));
}

TEST_F(SceneTest, BoundsFromTheGridCentreASmallMapAndFollowItsWrap) {
    Value s = make_scene();
    SceneData* sc = scene_of(s);
    Value small = grid(10, 10, 16);
    EXPECT_TRUE(is_nil(method(s, "setGridMap", {small})));
    EXPECT_EQ(method(s, "getGridMap"), small);
    method(small, "wrapX", {TRUE_VAL});
    // Sets both axes to WRAP beforehand, so that the modes chosen by setBoundsFromGrid are seen to
    // replace them: FREE where the map wraps, CLAMP where it does not.
    method(s, "cameraMode", {list({I(2), I(2)})});
    method(s, "setBoundsFromGrid");
    // The map is 160 by 160 pixels, smaller than the view. Half the difference is (160 - 320) / 2
    // = -80 across and (160 - 240) / 2 = -40 down. Minimum and maximum are equal, which pins the
    // camera so that the map is centred.
    EXPECT_EQ(std::vector<float>({sc->boundsMinX, sc->boundsMaxX, sc->boundsMinY, sc->boundsMaxY}),
              std::vector<float>({-80, -80, -40, -40}));
    EXPECT_EQ(sc->useBounds, 1);
    EXPECT_EQ(sc->cameraModeX, CAMERA_FREE);
    EXPECT_EQ(sc->cameraModeY, CAMERA_CLAMP);
    // A larger map placed at (8, 4): the camera stays over it.
    Value large = grid(40, 30, 16);
    method(large, "x", {I(8)});
    method(large, "y", {I(4)});
    method(s, "setGridMap", {large});
    method(s, "setBoundsFromGrid");
    // The map is 640 by 480 pixels. The maximum is its origin plus its size less the view: 8 + 640
    // - 320 = 328 and 4 + 480 - 240 = 244.
    EXPECT_EQ(std::vector<float>({sc->boundsMinX, sc->boundsMaxX, sc->boundsMinY, sc->boundsMaxY}),
              std::vector<float>({8, 328, 4, 244}));
    EXPECT_TRUE(is_nil(method(s, "setGridMap", {NIL_VAL})));
    EXPECT_TRUE(is_nil(method(s, "getGridMap")));
}

TEST_F(SceneTest, TheCullRectangleIsTheCameraInWholePixels) {
    Value s = make_scene();
    SceneData* sc = scene_of(s);
    struct Case {
        double x, y;
        std::vector<int16_t> cull;
    };
    // Each edge is computed from the unrounded camera and then cut toward zero. For y = -3.2 the
    // top is -3, and the bottom is 236.8 cut to 236, not -3 + 240 = 237. A NAN edge becomes 0, and
    // since NAN + 320 is still NAN, the right edge is 0 as well.
    const Case cases[] = {
        {10.7, -3.2, {10, -3, 330, 236}},
        // Far cameras hold at the edges of the 16-bit fields.
        {1e9, -1e9, {32767, -32768, 32767, -32768}},
        {NAN, 0, {0, 0, 0, 240}},
    };
    for (const Case& c : cases) {
        method(s, "setCamera", {F(c.x), F(c.y)});
        frames(s, "16");
        EXPECT_EQ(std::vector<int16_t>({sc->cullLeft, sc->cullTop, sc->cullRight, sc->cullBottom}), c.cull) << c.x;
    }
}

// The four objects are made inline, so after release the scene alone refers to them: two through
// its list, one as the follow target and one as the map. The different x values identify the
// sprites.
TEST_F(SceneTest, TheCollectorKeepsWhatTheSceneHolds) {
    Value s = make_scene();
    SceneData* sc = scene_of(s);
    method(s, "addSprite", {sprite(11, 0)});
    method(s, "addSprite", {sprite(12, 0)});
    method(s, "follow", {sprite(13, 0)});
    method(s, "setGridMap", {grid(3, 3, 8)});
    // Lets go of what the fixture was holding, the scene included, so the scene must be kept again
    // before the collection.
    release();
    keep(s);
    collect_garbage();
    EXPECT_EQ(scene_sprite(sc, 0)->x, 11.0f);
    EXPECT_EQ(scene_sprite(sc, 1)->x, 12.0f);
    EXPECT_EQ(static_cast<SpriteData*>(sc->followTarget->data)->x, 13.0f);
    EXPECT_EQ(static_cast<GridMapData*>(sc->gridMap->data)->width, 3);
    // A removed sprite is no longer held; the rest still are.
    const size_t before = vm.bytes_allocated;
    // Taken from the list itself, because the test has no variable for this sprite.
    Value first = make_obj(sc->sprites[0]);
    method(s, "removeSprite", {first});
    // Any hold the calls above put on the removed sprite has to go too, or the collector would
    // still find it.
    release();
    keep(s);
    collect_garbage();
    EXPECT_LT(vm.bytes_allocated, before);
    // The last sprite moved into index 0 when the first was removed.
    EXPECT_EQ(scene_sprite(sc, 0)->x, 12.0f);
}

}  // namespace
