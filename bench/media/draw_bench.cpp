// N animated, spinning sprites moved and drawn every frame by a program in
// the VM, against a C++ loop making the same SDL_RenderCopyEx calls with the
// same texture on the same renderer, in one run, for N = 1000 and 10000.
// Ends with the figures (milliseconds per frame):
//   sprites1k MS ms, sprites1k.sdl MS ms, sprites1k/sdl RATIO ratio, and the same for 10k.
// The renderer is SDL's software renderer on the dummy video driver unless
// SDL_VIDEODRIVER says otherwise.
#include "../vm_program.h"
#include "bmp24.h"
#include "core/subsystem.h"
#include "core/vm.h"
#include "game/game.h"
#include "game/sprite.h"
#include "media/bitmap.h"
#include "media/display.h"
#include "media/media.h"
#include "natives/storage_units.h"
#include "runtime/interpreter.h"
#include "runtime/loader.h"

#include <SDL2/SDL.h>
#include <unistd.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace {

// The sheet and its description are written to a temporary folder, and for each case a generated
// program is compiled and run there. When it ends, its globals give the elapsed time and the
// sprite list, and the C++ loop borrows the renderer and texture the program left behind. The VM
// is therefore freed only after the second loop. Figures are printed once both cases have
// succeeded and the folder is gone.
constexpr int kFrameSide = 16, kSheetFrames = 4;

void write_sheet(const std::string& folder) {
    // The frames are stacked downwards, giving a picture 16 wide and 64 high.
    const int w = kFrameSide, h = kFrameSide * kSheetFrames;
    uint32_t pitch = 0;
    std::vector<uint8_t> bytes = bmp24_file(w, h, &pitch);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            uint8_t* p = &bytes[54 + y * pitch + x * 3];
            // BMP stores blue, green, red. The largest values are 15 * 16 = 240 and 63 * 4 = 252,
            // so neither wraps a byte, and the green makes each frame look different.
            p[0] = static_cast<uint8_t>(x * 16), p[1] = static_cast<uint8_t>(y * 4), p[2] = 200;
        }
    std::ofstream(folder + "/anim.bmp", std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()),
                                                                 static_cast<std::streamsize>(bytes.size()));
    // The numbers repeat kFrameSide and kSheetFrames as text, so they must change together.
    std::ofstream(folder + "/anim.json") << "{\"frameWidth\": 16, \"frameHeight\": 16, \"totalFrames\": 4, "
                                            "\"sheet\": 1, \"fps\": 30, \"backgroundcolor\": 0}";
}

// Moves every sprite half a pixel right (wrapping) and draws them all.
std::string program(int n, int frames) {
    // The clock is read after loading, creating the sprites and a first update, so only the frame
    // loop counts. The names sprites and elapsed are looked up by measure and must stay global.
    return "use Display\nuse Draw\nuse Sprite\n"
           "Display.open(320, 240);\n"
           "var base = Sprite.load(\"anim.spr\");\n"
           "var sprites = [];\n"
           "for (var i = 0; i < " + std::to_string(n) + "; i++)\n"
           "  var s = Sprite.new((i * 7) % 320, (i * 13) % 240, base);\n"
           "  s.spin = 90;\n"
           "  sprites.append(s);\n"
           "end\n"
           "Display.update();\n"
           "var t0 = clock();\n"
           "for (var f = 0; f < " + std::to_string(frames) + "; f++)\n"
           "  for (var k = 0; k < " + std::to_string(n) + "; k++)\n"
           "    var s = sprites[k];\n"
           "    s.x = s.x + 0.5;\n"
           "    if (s.x > 330) then\n"
           "      s.x = -10;\n"
           "    end\n"
           "  end\n"
           "  Draw.sprite(sprites);\n"
           "  Display.update();\n"
           "end\n"
           "elapsed = clock() - t0;\n";
}

struct Figures {
    double vm_ms = 0, sdl_ms = 0;
};

// The VM's frames, then the same calls from C++ on the renderer the program left open.
bool measure(const std::string& folder, int n, int frames, Figures* out) {
    const std::string source = folder + "/bench.kvo", compiled = folder + "/bench.kxr";
    // Declares elapsed ahead of the program, whose last line assigns it. The temporary stream
    // closes at the end of the statement, so the compiler finds the whole file.
    std::ofstream(source) << "var elapsed = 0;\n" << program(n, frames);
    if (!compile_program(source, compiled)) {
        std::fprintf(stderr, "draw_bench: the program did not compile\n");
        return false;
    }
    init_vm();
    ObjFunction* script = load_program(compiled.c_str());
    const int result = script ? interpret(script) : 2;
    Value elapsed = program_global("elapsed");
    Value list = program_global("sprites");
    // Everything used below is checked here first: the time, the list and an open renderer. A
    // script that did not load counts as result 2.
    if (result != 0 || !is_int(elapsed) || !is_list(list) || !display.renderer) {
        std::fprintf(stderr, "draw_bench: the program failed\n");
        free_vm();
        return false;
    }
    out->vm_ms = static_cast<double>(as_int(elapsed)) / frames;

    // The peer: the same per-sprite motion, spin and frame step, the same copies.
    struct Plain {
        float x, y, angle;
        int frame;
    };
    // All the sprites were made from one base, so the first one's image serves for every copy. It
    // belongs to the VM and is used until free_vm.
    SpriteData* first = sprite_of(as<ObjList>(list)->items[0]);
    SDL_Texture* texture = bitmap_texture(first->images[0]);
    std::vector<Plain> plain;
    // The same starting places as in the program: sprite 100 begins at x = 700 % 320 = 60, y =
    // 1300 % 240 = 100.
    for (int i = 0; i < n; ++i) plain.push_back({static_cast<float>((i * 7) % 320), static_cast<float>((i * 13) % 240), 0, 0});
    SDL_Renderer* r = display.renderer;
    const SDL_FPoint pivot = {kFrameSide / 2.0f, kFrameSide / 2.0f};
    uint32_t tick = 0;
    const auto start = std::chrono::steady_clock::now();
    for (int f = 0; f < frames; ++f) {
        const auto now = std::chrono::steady_clock::now();
        const float delta = 1.0f / 60;
        // tick holds the milliseconds already spent on steps, 33 for each at 30 fps. At 70 ms with
        // tick at 33, 37 remain, so the frame steps and tick becomes 66. A draw frame advances the
        // animation by one step at most.
        const bool step = static_cast<uint32_t>(std::chrono::duration_cast<std::chrono::milliseconds>(now - start).count()) - tick >= 33;
        if (step) tick += 33;
        for (Plain& p : plain) {
            p.x += 0.5f;
            if (p.x > 330) p.x = -10;
            // A fixed delta of 1/60 turns a sprite 1.5 degrees per frame, however long the frame
            // took.
            p.angle = std::fmod(p.angle + 90 * delta, 360.0f);
            if (step) p.frame = (p.frame + 1) % kSheetFrames;
            const SDL_Rect src = {0, p.frame * kFrameSide, kFrameSide, kFrameSide};
            // x and y are the sprite's centre, so the corner lies half a side up and left.
            const SDL_FRect dst = {p.x - pivot.x, p.y - pivot.y, kFrameSide, kFrameSide};
            SDL_RenderCopyExF(r, texture, &src, &dst, p.angle, &pivot, SDL_FLIP_NONE);
        }
        SDL_RenderPresent(r);
        // Blackens the view for the next frame; without it, sprites would be drawn over their
        // earlier positions.
        SDL_SetRenderDrawColor(r, 0, 0, 0, 255);
        SDL_RenderFillRect(r, &display.view);
    }
    out->sdl_ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count() / frames;
    free_vm();
    return true;
}

}  // namespace

int main() {
    // The final 0 keeps a value the caller has already set.
    setenv("SDL_VIDEODRIVER", "dummy", 0);
    // An array, not a pointer to a literal, because mkdtemp replaces the X's in place.
    char pattern[] = "/tmp/kivo-draw-bench-XXXXXX";
    if (!mkdtemp(pattern)) return 1;
    const std::string folder = pattern;
    write_sheet(folder);
    set_flash_folder(folder);
    register_subsystem(&media_subsystem());
    register_subsystem(&game_subsystem());
    struct Case {
        const char* name;
        int n, frames;
    };
    // Frame counts keep the totals close: 600,000 sprite draws against 800,000.
    const Case cases[] = {{"sprites1k", 1000, 600}, {"sprites10k", 10000, 80}};
    Figures figures[2];
    bool ok = true;
    for (int c = 0; c < 2 && ok; ++c) ok = measure(folder, cases[c].n, cases[c].frames, &figures[c]);
    std::error_code ec;
    // Runs before the check of ok, so a failed run also removes its folder; the error code keeps
    // it from throwing.
    std::filesystem::remove_all(folder, ec);
    if (!ok) return 1;
    for (int c = 0; c < 2; ++c) {
        std::printf("%s %.3f ms\n", cases[c].name, figures[c].vm_ms);
        std::printf("%s.sdl %.3f ms\n", cases[c].name, figures[c].sdl_ms);
        if (figures[c].sdl_ms > 0) std::printf("%s/sdl %.3f ratio\n", cases[c].name, figures[c].vm_ms / figures[c].sdl_ms);
    }
    return 0;
}
