// A scene of a 256 x 256 map of 16 x 16 tiles and 10,000 sprites spread over
// it, its camera following one sprite across the map: every frame Scene.update
// and Draw.scene (called as the interpreter calls natives), against plain SDL
// copying the same visible tiles and the sprites in view, in one run on the
// same renderer (SDL_VIDEODRIVER=dummy unless set). Ends with the figures:
//   scenedraw10k FPS fps, scenedraw10k.sdl FPS fps, scenedraw10k/sdl RATIO ratio
//   (time per frame, below 1: ours is faster).
#include "../native_call.h"
#include "../stopwatch.h"
#include "core/memory.h"
#include "core/native.h"
#include "core/subsystem.h"
#include "core/vm.h"
#include "game/game.h"
#include "game/grid_map.h"
#include "game/scene.h"
#include "game/sprite.h"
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

// One map and one set of sprites are built in the VM, and both timed loops read them, so they draw
// the same world. Each loop places the followed sprite from the frame number alone, which lets
// either side replay any range of frames. A trial of 100 frames on each side is compared pixel by
// pixel before the timing starts. The objects pushed on the VM's stack during set-up stay there
// until the end.
constexpr int kSide = 256, kTile = 16, kSprites = 10000, kFrames = 2000, kViewW = 320, kViewH = 240;

// Makes a strip with one w x h block per colour, left to right: four colours of 16 x 16 give 64 x
// 16. The surface is handed to the bitmap object and not freed here.
ObjBitmap* solid_bitmap(int w, int h, std::initializer_list<uint32_t> colours) {
    SDL_Surface* s = SDL_CreateRGBSurfaceWithFormat(0, w * static_cast<int>(colours.size()), h, 16, SDL_PIXELFORMAT_RGB565);
    int k = 0;
    for (uint32_t c : colours) {
        SDL_Rect r = {k++ * w, 0, w, h};
        // Colours are 0xRRGGBB and the casts keep the low byte: 0x406080 gives 0x40, 0x60 and
        // 0x80.
        SDL_FillRect(s, &r, SDL_MapRGB(s->format, static_cast<Uint8>(c >> 16), static_cast<Uint8>(c >> 8), static_cast<Uint8>(c)));
    }
    ObjBitmap* b = new_bitmap_object();
    b->width = static_cast<uint16_t>(s->w);
    b->height = static_cast<uint16_t>(s->h);
    b->surface = s;
    return b;
}

// Where the followed sprite is at frame f: a slow diagonal drift.
float hero_x(int f) { return 200.0f + static_cast<float>((f * 3) % (kSide * kTile - 400)); }
// Stays within 150..3945, as hero_x stays within 200..3895. The camera, half a view less, then
// never reaches the map's edges.
float hero_y(int f) { return 150.0f + static_cast<float>((f * 2) % (kSide * kTile - 300)); }

}  // namespace

int main() {
    setenv("SDL_VIDEODRIVER", "dummy", 0);
    register_subsystem(&media_subsystem());
    register_subsystem(&game_subsystem());
    init_vm();
    ObjModule* display_module = use("Display");
    call(&display_module->members, make_obj(display_module), "open", {make_int(kViewW), make_int(kViewH)});
    if (!display.renderer) {
        std::fprintf(stderr, "no renderer: %s\n", SDL_GetError());
        return 1;
    }
    ObjModule* draw = use("Draw");
    ObjModule* grid = use("GridMap");
    ObjModule* scenes = use("Scene");
    use("Sprite");

    ObjBitmap* tileset = solid_bitmap(kTile, kTile, {0x203040, 0x406080, 0x80A0C0, 0x305020});
    // Kept on the VM's stack so that it stays reachable while later calls allocate.
    push(make_obj(tileset));
    ObjBitmap* picture = solid_bitmap(8, 8, {0xF0C000});
    push(make_obj(picture));
    Value map = call(&grid->members, make_obj(grid), "new", {make_int(kSide), make_int(kSide)});
    push(map);
    GridMapData* g = grid_map_data(map);
    // Modulo 4 matches the four tiles of the set. Row 0 starts 0, 3, 2, 1 and each row below is
    // shifted by one.
    for (uint32_t i = 0; i < g->cellCount; ++i) g->cells[i] = static_cast<uint8_t>((i * 7 + i / kSide) % 4);
    call(&as<ObjAbstract>(map)->members, map, "tSize", {make_int(kTile), make_int(kTile)});
    call(&as<ObjAbstract>(map)->members, map, "tileset", {make_obj(tileset)});

    Value scene = call(&scenes->members, make_obj(scenes), "new", {});
    push(scene);
    Table* members = &as<ObjAbstract>(scene)->members;
    call(members, scene, "setGridMap", {map});
    call(members, scene, "setBoundsFromGrid", {});
    // The SDL loop has no counterpart to physics, so the scene is told to do without it.
    call(members, scene, "physics", {FALSE_VAL});
    std::vector<SpriteData*> sprites;
    for (int i = 0; i < kSprites; ++i) {
        // 409 and 233 are odd and the map is 4096 wide, so starting places repeat only after 4096
        // sprites: number 11 starts at x = 4499 % 4096 = 403.
        ObjAbstract* o = new_sprite_object(static_cast<float>((i * 409) % (kSide * kTile)),
                                           static_cast<float>((i * 233) % (kSide * kTile)));
        // On the stack only until the scene has the sprite. The data pointers collected below rely
        // on the scene keeping it afterwards.
        push(make_obj(o));
        SpriteData* s = static_cast<SpriteData*>(o->data);
        Sprite_Add_Image(s, picture);
        call(members, scene, "addSprite", {make_obj(o)});
        pop();
        sprites.push_back(s);
    }
    SpriteData* hero = sprites[0];
    // The first sprite added is also the one hero points to, so moving hero moves the camera's
    // target.
    call(members, scene, "follow", {make_obj(scene_of(scene)->sprites[0])});
    SceneData* sc = scene_of(scene);

    auto run_vm = [&](int first, int frames) {
        const auto start = std::chrono::steady_clock::now();
        for (int f = first; f < first + frames; ++f) {
            // The position is written before update, so that the camera follows this frame's place
            // and the draw then uses it.
            hero->x = hero_x(f);
            hero->y = hero_y(f);
            call(members, scene, "update", {});
            call(&draw->members, make_obj(draw), "scene", {scene});
            SDL_RenderPresent(display.renderer);
        }
        return seconds_since(start);
    };
    // Textures are fetched once, outside the timed loop.
    SDL_Texture* tiles = bitmap_texture(tileset);
    SDL_Texture* dot = bitmap_texture(picture);
    auto run_sdl = [&](int first, int frames) {
        const auto start = std::chrono::steady_clock::now();
        for (int f = first; f < first + frames; ++f) {
            hero->x = hero_x(f);
            hero->y = hero_y(f);
            // The camera as the scene puts it: centred on the hero, inside the map.
            float cx = hero->x - kViewW * 0.5f, cy = hero->y - kViewH * 0.5f;
            // Limits are 4096 - 320 = 3776 across and 4096 - 240 = 3856 down. Frame 0 gives 200 -
            // 160 = 40 and 150 - 120 = 30.
            cx = cx < 0 ? 0 : cx > kSide * kTile - kViewW ? kSide * kTile - kViewW : cx;
            cy = cy < 0 ? 0 : cy > kSide * kTile - kViewH ? kSide * kTile - kViewH : cy;
            const int sx = static_cast<int>(cx), sy = static_cast<int>(cy);
            // The <= takes in the tiles cut by the lower and right edges, and the test against
            // kSide keeps the index inside the grid. With sx = 40 the columns are 2 to 22, the
            // first drawn 8 pixels left of the view.
            for (int r = sy / kTile; r <= (sy + kViewH) / kTile && r < kSide; ++r)
                for (int c = sx / kTile; c <= (sx + kViewW) / kTile && c < kSide; ++c) {
                    const uint8_t t = g->cells[static_cast<size_t>(r) * kSide + c];
                    SDL_Rect src = {t * kTile, 0, kTile, kTile};
                    SDL_Rect dst = {display.view_x + c * kTile - sx, display.view_y + r * kTile - sy, kTile, kTile};
                    SDL_RenderCopy(display.renderer, tiles, &src, &dst);
                }
            const SDL_FPoint pivot = {4, 4};
            for (SpriteData* s : sprites) {
                const float left = s->x - 4, top = s->y - 4;
                // Skips a sprite only when it is more than 16 pixels outside the view, so one
                // touching the edge is still drawn. With sx = 40, a left below 16 or above 376 is
                // skipped.
                if (left - 16 > sx + kViewW || left + 8 + 16 < sx || top - 16 > sy + kViewH || top + 8 + 16 < sy) continue;
                const SDL_FRect at = {display.view_x + s->x - sx - 4, display.view_y + s->y - sy - 4, 8, 8};
                SDL_RenderCopyExF(display.renderer, dot, nullptr, &at, 0, &pivot, SDL_FLIP_NONE);
            }
            // No clearing is needed between frames, because the tiles cover the whole view.
            SDL_RenderPresent(display.renderer);
        }
        return seconds_since(start);
    };
    // Both sides must leave the same picture of the same frame.
    auto screen = [&]() {
        // Each pixel takes four bytes in this format, hence the row length of kViewW * 4.
        std::vector<uint32_t> pixels(kViewW * kViewH);
        SDL_RenderReadPixels(display.renderer, nullptr, SDL_PIXELFORMAT_RGB888, pixels.data(), kViewW * 4);
        return pixels;
    };
    run_vm(0, 100);
    const std::vector<uint32_t> vm_picture = screen();
    run_sdl(0, 100);
    // Both trials end at frame 99, with the hero at 497, 348. The second test also requires the
    // scene's cull edge to be its camera's x cut to a whole pixel.
    if (screen() != vm_picture || sc->cullLeft != static_cast<int>(sc->cameraX)) {
        std::fprintf(stderr, "the VM and SDL drew different pictures\n");
        return 1;
    }
    // Alternating halves, so that a noisy neighbour weighs on both sides.
    double vm_time = 0, sdl_time = 0;
    for (int half = 0; half < 2; ++half) {
        // The halves cover frames 0 to 999 and 1000 to 1999, the same on both sides.
        vm_time += run_vm(half * kFrames / 2, kFrames / 2);
        sdl_time += run_sdl(half * kFrames / 2, kFrames / 2);
    }
    std::printf("scenedraw10k %.1f fps\n", kFrames / vm_time);
    std::printf("scenedraw10k.sdl %.1f fps\n", kFrames / sdl_time);
    std::printf("scenedraw10k/sdl %.3f ratio\n", vm_time / sdl_time);
    // Takes off the tileset, picture, map and scene pushed during set-up.
    drop(4);
    free_vm();
    return 0;
}
