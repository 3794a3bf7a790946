// The physics engine beside Box2D 2.4.1 on the same scenes, at 60 steps per
// second, with this engine's velocity iterations given to Box2D too (and
// Box2D's default of 3 position iterations). Scenes are built in pixels for
// the engine and in metres (20 pixels a metre, y up) for Box2D.
//
// Prints a table, then one line per figure: `NAME VALUE UNIT`, and the
// side-by-side figures as `NAME/PEER VALUE ratio` (below 1: ours is faster).
#include "physics/physics_world.h"
#include "physics/world_step.h"

#include <box2d/box2d.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <functional>
#include <thread>
#include <vector>

namespace {

constexpr float kDt = 1.0f / 60.0f;
constexpr float kPixelsPerMetre = 20.0f;
constexpr float kGravity = 200.0f;   // pixels/s^2: 10 m/s^2
constexpr int kSteps = 600;
constexpr int kRuns = 3;
constexpr float kFriction = 0.5f;

int velocity_iterations() {
    PhysicsWorld w;
    world_init(&w);
    int n = w.iterations ? w.iterations : 1;
    world_clear(&w);
    return n;
}

// A scene is a list of bodies both engines build.
struct PlacedBody {
    uint8_t type;     // BODY_DYNAMIC or BODY_STATIC
    uint8_t shape;    // SHAPE_BOX or SHAPE_CIRCLE
    float x, y;       // pixels, y down
    float hw, hh, r;
};

PlacedBody box(uint8_t type, float x, float y, float hw, float hh) { return {type, SHAPE_BOX, x, y, hw, hh, 0}; }
PlacedBody circle(float x, float y, float r) { return {BODY_DYNAMIC, SHAPE_CIRCLE, x, y, 0, 0, r}; }

std::vector<PlacedBody> pyramid_scene() {
    std::vector<PlacedBody> s;
    s.push_back(box(BODY_STATIC, 0, 10, 600, 10));
    const int rows = 20;
    const float h = 10.0f;
    for (int row = 0; row < rows; row++) {
        int count = rows - row;
        float y = -h - float(row) * 2 * h;
        float x0 = -float(count - 1) * h;
        for (int i = 0; i < count; i++) s.push_back(box(BODY_DYNAMIC, x0 + float(i) * 2 * h, y, h, h));
    }
    return s;
}

// A container: floor at y = 0, walls from x = -w to w.
void container(std::vector<PlacedBody>& s, float w, float height) {
    s.push_back(box(BODY_STATIC, 0, 10, w + 20, 10));
    s.push_back(box(BODY_STATIC, -w - 10, -height / 2, 10, height / 2));
    s.push_back(box(BODY_STATIC, w + 10, -height / 2, 10, height / 2));
}

std::vector<PlacedBody> circles_scene() {
    std::vector<PlacedBody> s;
    container(s, 200, 1200);
    for (int i = 0; i < 1000; i++) {
        int col = i % 32, row = i / 32;
        float jitter = float((i * 7919) % 13) * 0.15f;
        s.push_back(circle(-186.0f + float(col) * 12.0f + jitter, -20.0f - float(row) * 12.0f, 5.0f));
    }
    return s;
}

// 100 columns of 5 boxes, each box dropped a little apart and off centre, on
// a wide floor.
std::vector<PlacedBody> settle_scene() {
    std::vector<PlacedBody> s;
    s.push_back(box(BODY_STATIC, 0, 10, 1600, 10));
    for (int i = 0; i < 500; i++) {
        int col = i % 100, row = i / 100;
        float jitter = float((i * 104729) % 11) * 0.1f - 0.5f;
        s.push_back(box(BODY_DYNAMIC, -1500.0f + float(col) * 30.0f + jitter, -9.0f - float(row) * 18.0f, 8, 8));
    }
    return s;
}

// ---- this engine ----

struct Kivo {
    PhysicsWorld w;
    explicit Kivo(const std::vector<PlacedBody>& scene, bool sleeping) {
        world_init(&w);
        w.gravityY = kGravity;
        w.sleepingOn = sleeping ? 1 : 0;
        for (const PlacedBody& b : scene) {
            BodyDef d = {};
            d.type = b.type;
            d.shape = b.shape;
            d.flags = BODY_ENABLED | BODY_COLLIDABLE;
            d.category = 1;
            d.mask = 0xFFFF;
            d.x = b.x;
            d.y = b.y;
            d.halfWidth = b.hw;
            d.halfHeight = b.hh;
            d.radius = b.r;
            d.mass = 1;
            d.friction = kFriction;
            d.gravityScale = 1;
            world_create_body(&w, &d);
        }
    }
    ~Kivo() { world_clear(&w); }
    void step() { world_step(&w, kDt, false); }
    int asleep() const {
        int n = 0;
        for (uint32_t i = 0; i < w.bodyCount; i++) n += (w.bodies[i].flags & BODY_ASLEEP) ? 1 : 0;
        return n;
    }
};

// ---- Box2D ----

struct Box2D {
    b2World w{b2Vec2(0.0f, -kGravity / kPixelsPerMetre)};
    explicit Box2D(const std::vector<PlacedBody>& scene, bool sleeping) {
        w.SetAllowSleeping(sleeping);
        w.SetContinuousPhysics(false);   // the engine runs continuous collision for bullets only
        for (const PlacedBody& b : scene) {
            b2BodyDef bd;
            bd.type = b.type == BODY_STATIC ? b2_staticBody : b2_dynamicBody;
            bd.position.Set(b.x / kPixelsPerMetre, -b.y / kPixelsPerMetre);
            b2Body* body = w.CreateBody(&bd);
            b2FixtureDef fd;
            b2PolygonShape poly;
            b2CircleShape disc;
            if (b.shape == SHAPE_BOX) {
                poly.SetAsBox(b.hw / kPixelsPerMetre, b.hh / kPixelsPerMetre);
                fd.shape = &poly;
            } else {
                disc.m_radius = b.r / kPixelsPerMetre;
                fd.shape = &disc;
            }
            fd.density = 1.0f;
            fd.friction = kFriction;
            body->CreateFixture(&fd);
        }
    }
    void step(int velocityIterations) { w.Step(kDt, velocityIterations, 3); }
    int asleep() {
        int n = 0;
        for (b2Body* b = w.GetBodyList(); b; b = b->GetNext())
            if (b->GetType() == b2_dynamicBody && !b->IsAwake()) n++;
        return n;
    }
};

using Clock = std::chrono::steady_clock;

double time_steps(const std::function<void()>& step) {
    auto t0 = Clock::now();
    for (int i = 0; i < kSteps; i++) step();
    return std::chrono::duration<double, std::milli>(Clock::now() - t0).count() / kSteps;
}

// Best of kRuns, each on a freshly built scene.
double best_of(const std::function<double()>& run) {
    double best = 1e30;
    for (int i = 0; i < kRuns; i++) best = std::min(best, run());
    return best;
}

}  // namespace

int main() {
    const int iters = velocity_iterations();
    const unsigned cores = std::thread::hardware_concurrency();
    const auto pyramid = pyramid_scene();
    const auto circles = circles_scene();
    const auto settle = settle_scene();

    double pyramidK = best_of([&] {
        Kivo k(pyramid, false);
        return time_steps([&] { k.step(); });
    });
    double pyramidB = best_of([&] {
        Box2D b(pyramid, false);
        return time_steps([&] { b.step(iters); });
    });
    double circlesK = best_of([&] {
        Kivo k(circles, false);
        return time_steps([&] { k.step(); });
    });
    double circlesB = best_of([&] {
        Box2D b(circles, false);
        return time_steps([&] { b.step(iters); });
    });

    // Settle with sleeping on, then time the sleeping scene; then switch
    // sleeping off (everything wakes) and time the same scene awake.
    const int kSettleSteps = 1200;
    int kAsleep = 0, bAsleep = 0;
    double settledAwakeK = 0, settledMoverK = 0;
    double settledK = best_of([&] {
        Kivo k(settle, true);
        for (int i = 0; i < kSettleSteps; i++) k.step();
        kAsleep = k.asleep();
        double t = time_steps([&] { k.step(); });
        // One KINEMATIC mover high above the sleepers: the wake-up pass runs
        // every step and finds its few candidates through the sorted order.
        BodyDef mover = {};
        mover.type = BODY_KINEMATIC;
        mover.shape = SHAPE_BOX;
        mover.flags = BODY_ENABLED | BODY_COLLIDABLE;
        mover.category = 1;
        mover.mask = 0xFFFF;
        mover.x = -1500;
        mover.y = -400;
        mover.vx = 50;
        mover.halfWidth = mover.halfHeight = 8;
        mover.mass = 1;
        BodyHandle h = world_create_body(&k.w, &mover);
        settledMoverK = std::max(settledMoverK, time_steps([&] { k.step(); }));
        world_destroy_body(&k.w, h);
        k.w.sleepingOn = 0;
        settledAwakeK = std::max(settledAwakeK, time_steps([&] { k.step(); }));
        return t;
    });
    double settledB = best_of([&] {
        Box2D b(settle, true);
        for (int i = 0; i < kSettleSteps; i++) b.step(iters);
        bAsleep = b.asleep();
        return time_steps([&] { b.step(iters); });
    });

    std::printf("physics_bench: %d velocity iterations, %d steps of 1/60 s, best of %d, %u cores\n", iters, kSteps,
                kRuns, cores);
    std::printf("%-10s %12s %12s %8s\n", "scene", "kivo ms", "box2d ms", "ratio");
    std::printf("%-10s %12.4f %12.4f %8.3f\n", "pyramid", pyramidK, pyramidB, pyramidK / pyramidB);
    std::printf("%-10s %12.4f %12.4f %8.3f\n", "circles", circlesK, circlesB, circlesK / circlesB);
    std::printf("%-10s %12.4f %12.4f %8.3f   (asleep: kivo %d/500, box2d %d/500)\n", "settled", settledK, settledB,
                settledK / settledB, kAsleep, bAsleep);
    std::printf("%-10s %12.4f   (the settled scene, sleeping off)\n", "awake", settledAwakeK);
    std::printf("%-10s %12.4f   (the settled scene asleep, one KINEMATIC body moving)\n", "mover", settledMoverK);
    std::printf("pyramid.step %.4f ms\n", pyramidK);
    std::printf("pyramid.box2d.step %.4f ms\n", pyramidB);
    std::printf("circles.step %.4f ms\n", circlesK);
    std::printf("circles.box2d.step %.4f ms\n", circlesB);
    std::printf("settled.step %.4f ms\n", settledK);
    std::printf("settled.box2d.step %.4f ms\n", settledB);
    std::printf("settled.awake.step %.4f ms\n", settledAwakeK);
    std::printf("settled.mover.step %.4f ms\n", settledMoverK);
    std::printf("settled.asleep %d bodies\n", kAsleep);
    std::printf("cores %u count\n", cores);
    std::printf("pyramid/box2d %.3f ratio\n", pyramidK / pyramidB);
    std::printf("circles/box2d %.3f ratio\n", circlesK / circlesB);
    std::printf("settled/box2d %.3f ratio\n", settledK / settledB);
    std::printf("settled.asleep/awake %.4f ratio\n", settledK / settledAwakeK);
    return 0;
}
