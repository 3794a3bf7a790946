// A scene record of the test's own (the Scene object's defaults) over sprites
// kept on the value stack, stepped directly, and the collision events taken
// off the ring as the interpreter's dispatch would take them.
#pragma once

#include "../media/media_test.h"

#include "game/collision_events.h"
#include "game/scene_physics.h"
#include "game/sprite.h"
#include "runtime/interpreter.h"

#include <cmath>
#include <cstring>
#include <vector>

class SceneFixture : public MediaTest {
protected:
    void SetUp() override {
        MediaTest::SetUp();
        use("Sprite");
        std::memset(&scene, 0, sizeof scene);
        scene.iters = 3;
        scene.physics = 1;
        scene.maxDelta = 0.05f;
    }
    void TearDown() override {
        scene_free_world(&scene);
        MediaTest::TearDown();
    }

    // A sprite with a w x h rectangle collider whose centre is the pivot, of
    // the body type given (VISUAL: no body record), added to the scene.
    ObjAbstract* add(float x, float y, uint32_t type, int w = 10, int h = 10) {
        ObjAbstract* o = new_sprite_object(x, y);
        keep(make_obj(o));
        SpriteData* s = data(o);
        s->width = static_cast<uint16_t>(w);
        s->height = static_cast<uint16_t>(h);
        s->pivotX = static_cast<int16_t>(w / 2);
        s->pivotY = static_cast<int16_t>(h / 2);
        sprite_set_rect_collider(s, 0, 0, w, h);
        if (type != BODY_VISUAL) method(make_obj(o), "bodyType", {make_int(static_cast<int32_t>(type))});
        list.push_back(o);
        relist();
        return o;
    }
    void relist() {
        scene.sprites = list.data();
        scene.spriteCount = static_cast<uint16_t>(list.size());
    }
    // What Scene.removeSprite does for a sprite listed once.
    void remove(ObjAbstract* o) {
        for (size_t i = 0; i < list.size(); ++i)
            if (list[i] == o) {
                list[i] = list.back();
                list.pop_back();
                break;
            }
        relist();
        if (list.empty()) scene_free_world(&scene);
        else scene_remove_sprite_body(&scene, data(o));
    }
    static SpriteData* data(ObjAbstract* o) { return static_cast<SpriteData*>(o->data); }
    // A floor of static sprites whose top is at y = top.
    ObjAbstract* floor_at(float top, int width = 400) { return add(0, top + 10, BODY_STATIC, width, 20); }

    void steps(int n, float dt = 1.0f / 60.0f) {
        for (int i = 0; i < n; ++i) scene_world_step(&scene, true, dt);
    }
    // The body of a sprite in the scene's world, or null.
    PhysicsBody* body_of(ObjAbstract* o) {
        SpriteBody* sb = data(o)->body;
        if (!scene.world || !sb || sb->worldId != scene.world->worldId) return nullptr;
        PhysicsBody* b = world_body(scene.world, {sb->handleSlot, sb->handleGeneration});
        return b && b->userData == o ? b : nullptr;
    }
    void on_collision(ObjAbstract* o, Value callback, double minImpulse = 0) {
        method(make_obj(o), "onCollision", {callback, make_float(minImpulse)});
    }

    struct Hit {
        ObjAbstract* self;
        ObjAbstract* other;
        double impulse, nx, ny;
    };
    // The collision callbacks the events in the ring start, in order.
    std::vector<Hit> dispatch_all() {
        std::vector<Hit> hits;
        dispatch_events(EVENT_COLLISION, 5, [&](const Value* args) {
            hits.push_back({as<ObjAbstract>(args[0]), as<ObjAbstract>(args[1]), as_float(args[2]),
                            as_float(args[3]), as_float(args[4])});
        });
        return hits;
    }
    static int records_in_use() {
        int n = 0;
        for (const CollisionInfo& c : collision_pool) n += c.inUse;
        return n;
    }

    SceneData scene;
    std::vector<ObjAbstract*> list;
};
