// A 256 x 256 map of 16 x 16 tiles scrolled and drawn every frame at a
// 320 x 240 view, through the VM's GridMap accessors and Draw.tilemap (called
// as the interpreter calls natives), against plain SDL copying the same
// visible tiles from one texture, in one run on the same renderer
// (SDL_VIDEODRIVER=dummy unless set). Ends with the figures:
//   map256 FPS fps, map256.sdl FPS fps, map256/sdl RATIO ratio (time per
//   frame, below 1: ours is faster).
#include "../native_call.h"
#include "../stopwatch.h"
#include "core/memory.h"
#include "core/native.h"
#include "core/subsystem.h"
#include "core/vm.h"
#include "game/game.h"
#include "game/grid_map.h"
#include "media/bitmap.h"
#include "media/display.h"
#include "media/media.h"

#include <SDL2/SDL.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <initializer_list>
#include <vector>

namespace {

constexpr int kSide = 256, kTile = 16, kFrames = 3000;

// The scroll of frame f: a slow diagonal drift across the whole map.
int scroll_x(int f) { return (f * 3) % (kSide * kTile - 320); }
int scroll_y(int f) { return (f * 2) % (kSide * kTile - 240); }

}  // namespace

int main() {
    setenv("SDL_VIDEODRIVER", "dummy", 0);
    register_subsystem(&media_subsystem());
    register_subsystem(&game_subsystem());
    init_vm();
    ObjModule* display_module = use("Display");
    call(&display_module->members, make_obj(display_module), "open", {make_int(320), make_int(240)});
    if (!display.renderer) {
        std::fprintf(stderr, "no renderer: %s\n", SDL_GetError());
        return 1;
    }
    ObjModule* draw = use("Draw");
    ObjModule* grid = use("GridMap");

    // A tileset of 16 tiles in a row, each its own colour.
    SDL_Surface* tiles = SDL_CreateRGBSurfaceWithFormat(0, 16 * kTile, kTile, 16, SDL_PIXELFORMAT_RGB565);
    for (int t = 0; t < 16; ++t) {
        SDL_Rect r = {t * kTile, 0, kTile, kTile};
        SDL_FillRect(tiles, &r, SDL_MapRGB(tiles->format, static_cast<Uint8>(t * 16), static_cast<Uint8>(255 - t * 16), 128));
    }
    ObjBitmap* tileset = new_bitmap_object();
    tileset->width = static_cast<uint16_t>(tiles->w);
    tileset->height = static_cast<uint16_t>(tiles->h);
    tileset->surface = tiles;
    push(make_obj(tileset));

    Value map = call(&grid->members, make_obj(grid), "new", {make_int(kSide), make_int(kSide)});
    push(map);
    GridMapData* g = grid_map_data(map);
    for (uint32_t i = 0; i < g->cellCount; ++i) g->cells[i] = static_cast<uint8_t>((i * 7 + i / kSide) % 16);
    Table* members = &as<ObjAbstract>(map)->members;
    call(members, map, "tSize", {make_int(kTile), make_int(kTile)});
    call(members, map, "tileset", {make_obj(tileset)});

    auto run_vm = [&](int frames) {
        const auto start = std::chrono::steady_clock::now();
        for (int f = 0; f < frames; ++f) {
            call(members, map, "x", {make_int(-scroll_x(f))});
            call(members, map, "y", {make_int(-scroll_y(f))});
            call(&draw->members, make_obj(draw), "tilemap", {map});
            SDL_RenderPresent(display.renderer);
        }
        return seconds_since(start);
    };
    SDL_Texture* texture = bitmap_texture(tileset);
    auto run_sdl = [&](int frames) {
        const auto start = std::chrono::steady_clock::now();
        for (int f = 0; f < frames; ++f) {
            const int sx = scroll_x(f), sy = scroll_y(f);
            for (int r = sy / kTile; r <= (sy + 240) / kTile && r < kSide; ++r)
                for (int c = sx / kTile; c <= (sx + 320) / kTile && c < kSide; ++c) {
                    const uint8_t t = g->cells[static_cast<size_t>(r) * kSide + c];
                    SDL_Rect src = {t * kTile, 0, kTile, kTile};
                    SDL_Rect dst = {display.view_x + c * kTile - sx, display.view_y + r * kTile - sy, kTile, kTile};
                    SDL_RenderCopy(display.renderer, texture, &src, &dst);
                }
            SDL_RenderPresent(display.renderer);
        }
        return seconds_since(start);
    };
    // Both sides must leave the same picture of the same frame.
    auto picture = [&]() {
        std::vector<uint32_t> pixels(320 * 240);
        SDL_RenderReadPixels(display.renderer, nullptr, SDL_PIXELFORMAT_RGB888, pixels.data(), 320 * 4);
        return pixels;
    };
    run_vm(100);
    const std::vector<uint32_t> vm_picture = picture();
    run_sdl(100);
    if (picture() != vm_picture) {
        std::fprintf(stderr, "the VM and SDL drew different pictures\n");
        return 1;
    }
    // Alternating halves, so that a noisy neighbour weighs on both sides.
    double vm_time = 0, sdl_time = 0;
    for (int half = 0; half < 2; ++half) {
        vm_time += run_vm(kFrames / 2);
        sdl_time += run_sdl(kFrames / 2);
    }
    const double vm_fps = kFrames / vm_time, sdl_fps = kFrames / sdl_time;
    std::printf("map256 %.1f fps\n", vm_fps);
    std::printf("map256.sdl %.1f fps\n", sdl_fps);
    std::printf("map256/sdl %.3f ratio\n", vm_time / sdl_time);
    drop(2);
    free_vm();
    return 0;
}
