// A scene of 300 bodies (297 boxes dropped into a walled pit) with a 128 x 128
// tile map, stepped by a program in the VM through Scene.update, against the
// engine alone stepping the same bodies with the same world parameters.
// Both run the same number of frames of 1/60 s; the program times its own
// update loop. Ends with the figures (milliseconds per frame):
//   scene300 MS ms, scene300.engine MS ms, scene300/engine RATIO ratio.
#include "../vm_program.h"
#include "core/subsystem.h"
#include "core/vm.h"
#include "game/game.h"
#include "media/display.h"
#include "media/media.h"
#include "natives/storage_units.h"
#include "physics/physics_world.h"
#include "physics/world_step.h"
#include "runtime/interpreter.h"
#include "runtime/loader.h"

#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace {

constexpr int kFrames = 600;
constexpr int kRuns = 5;
constexpr float kDt = 1.0f / 60.0f;
constexpr float kGravity = 500.0f;

struct PlacedBody {
    uint8_t type;
    float x, y;   // centre
    int w, h;
};

std::vector<PlacedBody> layout() {
    std::vector<PlacedBody> s;
    s.push_back({BODY_STATIC, 320, 470, 640, 20});   // floor
    s.push_back({BODY_STATIC, 5, 240, 10, 480});     // walls
    s.push_back({BODY_STATIC, 635, 240, 10, 480});
    for (int i = 0; s.size() < 300; ++i) {
        const int row = i / 33, col = i % 33;
        s.push_back({BODY_DYNAMIC, 40.0f + float(col) * 17 + float(row % 2) * 4, 400.0f - float(row) * 14, 10, 10});
    }
    return s;
}

// The sprites' pivots are their centres, so each body's origin is the sprite's position.
std::string program(const std::vector<PlacedBody>& bodies) {
    std::string p =
        "use File\nuse Bitmap\nuse Sprite\nuse Scene\nuse GridMap\n"
        "var f = File.open(\"flash:box.bmp\", \"wb\");\n"
        "Bitmap.writeHeader(f, 2, 2, 24);\n"
        "Bitmap.writeLine(f, [0xFF0000, 0xFF0000]);\n"
        "Bitmap.writeLine(f, [0xFF0000, 0xFF0000]);\n"
        "f.close();\n"
        "var img = Bitmap.load(\"box.bmp\");\n"
        "var scene = Scene.new();\n"
        "scene.gravity = " + std::to_string(int(kGravity)) + ";\n"
        "scene.setGridMap(GridMap.new(128, 128));\n"
        "func body(x, y, t, w, h)\n"
        "  var s = Sprite.new(x, y, img);\n"
        "  s.pivot = [w / 2, h / 2];\n"
        "  s.collider = [0, 0, w, h];\n"
        "  s.bodyType = t;\n"
        "  scene.addSprite(s);\n"
        "  if (t == Sprite.DYNAMIC) then\n"
        "    boxes.append(s);\n"
        "  end\n"
        "end\n";
    for (const PlacedBody& b : bodies)
        p += "body(" + std::to_string(b.x) + ", " + std::to_string(b.y) + ", " + std::to_string(b.type) + ", " +
             std::to_string(b.w) + ", " + std::to_string(b.h) + ");\n";
    p += "var t0 = clock();\n"
         "for (var i = 0; i < " + std::to_string(kFrames) + "; i++)\n"
         "  scene.update();\n"
         "end\n"
         "elapsed = clock() - t0;\n"
         "for (var k = 0; k < boxes.size(); k++)\n"
         "  meanY = meanY + boxes[k].y / boxes.size();\n"
         "end\n";
    return p;
}

// Milliseconds per frame of the program's update loop, or a negative value.
double run_vm(const std::string& compiled, float* meanY) {
    init_vm();
    // No Display.update in the loop: every update sees a frame of 1/60 s.
    frame_clock.delta = kDt;
    ObjFunction* script = load_program(compiled.c_str());
    const int result = script ? interpret(script) : 2;
    const Value elapsed = program_global("elapsed");
    const double ms = result == 0 && is_int(elapsed) ? double(as_int(elapsed)) / kFrames : -1.0;
    const Value mean = program_global("meanY");
    *meanY = is_float(mean) ? float(as_float(mean)) : NAN;
    free_vm();
    return ms;
}

// The same bodies and world parameters as the scene gives its world.
double run_engine(const std::vector<PlacedBody>& bodies, float* meanY) {
    PhysicsWorld w;
    world_init(&w);
    w.gravityY = kGravity;
    w.maxStep = 0.05f;
    w.iterations = 3;
    w.bulletsOn = 0;
    w.maxCorrection = 1000000000.0f;
    for (const PlacedBody& s : bodies) {
        BodyDef d;
        std::memset(&d, 0, sizeof d);
        d.type = s.type;
        d.shape = SHAPE_BOX;
        d.flags = BODY_ENABLED | BODY_COLLIDABLE;
        d.category = 1;
        d.mask = 0xFFFF;
        d.x = s.x;
        d.y = s.y;
        d.halfWidth = float(s.w) / 2;
        d.halfHeight = float(s.h) / 2;
        d.radius = std::sqrt(d.halfWidth * d.halfWidth + d.halfHeight * d.halfHeight);
        d.mass = 1;
        d.restitution = 0.5f;
        d.gravityScale = 1;
        world_create_body(&w, &d);
    }
    const auto start = std::chrono::steady_clock::now();
    for (int f = 0; f < kFrames; ++f) world_step(&w, kDt, false);
    const double ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
    double sum = 0;
    int n = 0;
    for (uint32_t i = 0; i < w.bodyCount; ++i)
        if (w.bodies[i].type == BODY_DYNAMIC) sum += w.bodies[i].y, ++n;
    *meanY = float(sum / n);
    world_clear(&w);
    return ms / kFrames;
}

}  // namespace

int main() {
    setenv("SDL_VIDEODRIVER", "dummy", 0);
    char pattern[] = "/tmp/kivo-scene-bench-XXXXXX";
    if (!mkdtemp(pattern)) return 1;
    const std::string folder = pattern;
    set_flash_folder(folder);
    register_subsystem(&media_subsystem());
    register_subsystem(&game_subsystem());
    const std::vector<PlacedBody> bodies = layout();
    const std::string source = folder + "/bench.kvo", compiled = folder + "/bench.kxr";
    std::ofstream(source) << "var elapsed = 0;\nvar meanY = 0.0;\nvar boxes = [];\n" << program(bodies);
    bool ok = compile_program(source, compiled);
    if (!ok) std::fprintf(stderr, "scene_bench: the program did not compile\n");
    double vm_ms = 1e30, engine_ms = 1e30;
    float meanY = 0, vmMeanY = 0;
    for (int r = 0; r < kRuns && ok; ++r) {
        const double v = run_vm(compiled, &vmMeanY);
        if (v < 0) {
            std::fprintf(stderr, "scene_bench: the program failed\n");
            ok = false;
            break;
        }
        vm_ms = std::min(vm_ms, v);
        engine_ms = std::min(engine_ms, run_engine(bodies, &meanY));
    }
    std::error_code ec;
    std::filesystem::remove_all(folder, ec);
    if (!ok) return 1;
    std::printf("%d bodies, %d frames of 1/60 s, best of %d runs; mean y of the boxes at the end: "
                "%.1f (scene), %.1f (engine)\n",
                int(bodies.size()), kFrames, kRuns, double(vmMeanY), double(meanY));
    std::printf("scene300 %.3f ms\n", vm_ms);
    std::printf("scene300.engine %.3f ms\n", engine_ms);
    std::printf("scene300/engine %.3f ratio\n", vm_ms / engine_ms);
    return 0;
}
