/*
 * Draws grid maps and scenes through SDL for the Draw natives. The natives check their arguments
 * and reduce positions to whole pixels, then draw_map takes one of two paths: it copies the map's
 * cached picture from map_texture, or, when there is no such picture, walks the visible cells and
 * copies tiles one at a time. The cache lives in the GridMapData record and is remade when its key
 * no longer matches; cached_maps lists the records that hold a texture, so they can be dropped
 * with the renderer. A map must leave that list before its record is freed.
 */
#include "game/grid_map_draw.h"

#include "core/error.h"
#include "core/native.h"
#include "game/grid_map.h"
#include "game/scene.h"
#include "media/bitmap.h"
#include "media/display.h"
#include "media/map_draw.h"

#include <SDL2/SDL.h>

#include <algorithm>
#include <cmath>
#include <vector>

namespace {

// Maps whose texture lives on the current renderer: dropped when it goes.
std::vector<GridMapData*> cached_maps;

void drop_map_textures() {
    for (GridMapData* g : cached_maps) {
        SDL_DestroyTexture(static_cast<SDL_Texture*>(g->texture));
        g->texture = nullptr;
    }
    cached_maps.clear();
}

// C++ division rounds toward zero, so one is taken off when there is a remainder and the signs
// differ: -7 / 2 gives -3 and becomes -4. Without this, positions left of or above the origin
// would get the wrong cell index.
int64_t floor_div(int64_t a, int64_t b) { return a / b - ((a % b != 0) && ((a < 0) != (b < 0))); }
int64_t ceil_div(int64_t a, int64_t b) { return -floor_div(-a, b); }
// The remainder of a negative index is negative or zero, so n is added before the second
// remainder: -1 in a map 5 wide becomes 4.
int64_t wrap_index(int64_t c, int64_t n) { return ((c % n) + n) % n; }

// What one drawing needs, settled by the caller: ox and oy place the map's top left corner
// relative to the view, and per_row must be at least 1 because source_of divides by it.
struct MapDraw {
    GridMapData* g;
    ObjBitmap* tileset;
    uint8_t empty;
    int64_t ox, oy;
    int tw, th, per_row;
};

// Tiles are numbered row by row from the tileset's top left: with 16 x 16 tiles and 4 per row,
// tile 6 is column 2 of row 1, at (32, 16).
void source_of(const MapDraw& d, uint8_t tile, SDL_Rect* src) {
    *src = {(tile % d.per_row) * d.tw, (tile / d.per_row) * d.th, d.tw, d.th};
}

// Value 255 stays undrawn even when the empty tile is another number.
bool drawable(const MapDraw& d, uint8_t tile) { return tile != 255 && tile != d.empty; }

bool fits_in_cache(const GridMapData* g) {
    const uint64_t w = static_cast<uint64_t>(g->width) * g->tileWidth;
    const uint64_t h = static_cast<uint64_t>(g->height) * g->tileHeight;
    if (w * h * 4 > kMapCacheBudget) return false;
    SDL_RendererInfo info;
    if (SDL_GetRendererInfo(display.renderer, &info) == 0) {
        if (info.max_texture_width > 0 && w > static_cast<uint64_t>(info.max_texture_width)) return false;
        if (info.max_texture_height > 0 && h > static_cast<uint64_t>(info.max_texture_height)) return false;
    }
    return true;
}

void forget(GridMapData* g) {
    if (g->texture) SDL_DestroyTexture(static_cast<SDL_Texture*>(g->texture));
    g->texture = nullptr;
    // Taking the map off the list matters as much as the destroy: drop_map_textures would
    // otherwise write through a pointer to a freed record.
    cached_maps.erase(std::remove(cached_maps.begin(), cached_maps.end(), g), cached_maps.end());
}

// The map's whole picture, made or remade when its key changed; null when
// there is none (no tileset texture, too large, or the texture failed).
SDL_Texture* map_texture(const MapDraw& d, SDL_Texture* tiles) {
    GridMapData* g = d.g;
    const ObjBitmap* t = d.tileset;
    // Setting or clearing cells raises contentVersion, so one comparison stands for all the cells;
    // the other parts of the key are compared by value and need no version.
    if (g->texture && g->textureVersion == g->contentVersion && g->textureTileset == t && g->textureEmpty == d.empty &&
        g->textureTileWidth == g->tileWidth && g->textureTileHeight == g->tileHeight && g->textureColorKey == t->tcolor &&
        g->textureSurface == t->surface)
        return static_cast<SDL_Texture*>(g->texture);
    // The stale texture goes before the size test, so a map that no longer fits is left with no
    // texture at all.
    forget(g);
    if (!fits_in_cache(g)) return nullptr;
    SDL_Texture* texture = SDL_CreateTexture(display.renderer, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_TARGET,
                                             g->width * d.tw, g->height * d.th);
    if (!texture) return nullptr;
    SDL_SetTextureBlendMode(texture, SDL_BLENDMODE_BLEND);
    SDL_Texture* previous = SDL_GetRenderTarget(display.renderer);
    if (SDL_SetRenderTarget(display.renderer, texture) != 0) {
        SDL_DestroyTexture(texture);
        return nullptr;
    }
    Uint8 r, gg, b, a;
    SDL_GetRenderDrawColor(display.renderer, &r, &gg, &b, &a);
    // The texture starts fully transparent, so cells that are skipped below let the background
    // show through. The draw colour is put back at once because it belongs to the renderer, not to
    // the texture.
    SDL_SetRenderDrawColor(display.renderer, 0, 0, 0, 0);
    SDL_RenderClear(display.renderer);
    SDL_SetRenderDrawColor(display.renderer, r, gg, b, a);
    // The view's clip would cut the picture: it is off while it is drawn.
    SDL_Rect clip;
    const bool clipped = SDL_RenderIsClipEnabled(display.renderer);
    if (clipped) SDL_RenderGetClipRect(display.renderer, &clip);
    SDL_RenderSetClipRect(display.renderer, nullptr);
    for (int r0 = 0; r0 < g->height; ++r0)
        for (int c = 0; c < g->width; ++c) {
            const uint8_t tile = g->cells[static_cast<size_t>(r0) * g->width + c];
            if (!drawable(d, tile)) continue;
            SDL_Rect src, dst = {c * d.tw, r0 * d.th, d.tw, d.th};
            source_of(d, tile, &src);
            SDL_RenderCopy(display.renderer, tiles, &src, &dst);
        }
    SDL_SetRenderTarget(display.renderer, previous);
    if (clipped) SDL_RenderSetClipRect(display.renderer, &clip);
    g->texture = texture;
    g->textureVersion = g->contentVersion;
    g->textureTileset = d.tileset;
    g->textureEmpty = d.empty;
    g->textureTileWidth = g->tileWidth;
    g->textureTileHeight = g->tileHeight;
    g->textureColorKey = d.tileset->tcolor;
    g->textureSurface = d.tileset->surface;
    cached_maps.push_back(g);
    display_on_renderer_gone(drop_map_textures);
    return texture;
}

// Copies at the given origins (relative to the view), each clipped to it.
void copy_clipped(SDL_Texture* texture, int64_t px, int64_t py, int64_t mw, int64_t mh, int64_t vw, int64_t vh) {
    // A map 100 wide at px -30 in a view 320 wide gives left 0 and right 70, so 70 columns are
    // copied, starting at column 30 of the picture.
    const int64_t left = std::max<int64_t>(px, 0), top = std::max<int64_t>(py, 0);
    const int64_t right = std::min(px + mw, vw), bottom = std::min(py + mh, vh);
    if (right <= left || bottom <= top) return;
    SDL_Rect src = {static_cast<int>(left - px), static_cast<int>(top - py), static_cast<int>(right - left),
                    static_cast<int>(bottom - top)};
    SDL_Rect dst = {static_cast<int>(display.view_x + left), static_cast<int>(display.view_y + top), src.w, src.h};
    SDL_RenderCopy(display.renderer, texture, &src, &dst);
}

// The origins of the copies along one axis: one, or every repeat that can
// meet the view when the map wraps.
void copy_origins(bool wrap, int64_t o, int64_t m, int64_t v, std::vector<int64_t>* out) {
    out->clear();
    if (!wrap) {
        out->push_back(o);
        return;
    }
    // r becomes a repeat origin at or left of the view's edge. With o 10, m 100 and v 320 it is
    // -90, and k runs from -1 to 5, giving origins from -190 to 410; copy_clipped drops those that
    // miss the view.
    int64_t r = o % m;
    if (r > 0) r -= m;
    for (int64_t k = -1; k <= (v - r) / m + 1; ++k) out->push_back(r + k * m);
}

void draw_map(const MapDraw& d) {
    GridMapData* g = d.g;
    SDL_Texture* tiles = bitmap_texture(d.tileset);
    if (!tiles) return;
    const int64_t vw = display.view_width ? display.view_width : display.width;
    const int64_t vh = display.view_height ? display.view_height : display.height;
    if (SDL_Texture* cache = map_texture(d, tiles)) {
        const int64_t mw = static_cast<int64_t>(g->width) * d.tw, mh = static_cast<int64_t>(g->height) * d.th;
        std::vector<int64_t> xs, ys;
        copy_origins(g->wrapX, d.ox, mw, vw, &xs);
        copy_origins(g->wrapY, d.oy, mh, vh, &ys);
        for (int64_t py : ys)
            for (int64_t px : xs) copy_clipped(cache, px, py, mw, mh, vw, vh);
        return;
    }
    // The columns and rows that can meet the view, end excluded. With ox -20, tiles 16 wide and a
    // view of 320, c0 is 1 and c1 is 23; column 1 lands at -4 and shows in part.
    int64_t c0 = floor_div(-d.ox, d.tw), c1 = ceil_div(-d.ox + vw, d.tw) + 1;
    int64_t r0 = floor_div(-d.oy, d.th), r1 = ceil_div(-d.oy + vh, d.th) + 1;
    // Without wrapping, indices must stay inside the cells. With it they run past the edges:
    // wrap_index folds them back for the lookup while r and c still set the position on screen.
    if (!g->wrapX) c0 = std::max<int64_t>(c0, 0), c1 = std::min<int64_t>(c1, g->width);
    if (!g->wrapY) r0 = std::max<int64_t>(r0, 0), r1 = std::min<int64_t>(r1, g->height);
    for (int64_t r = r0; r < r1; ++r) {
        const int64_t row = g->wrapY ? wrap_index(r, g->height) : r;
        for (int64_t c = c0; c < c1; ++c) {
            const int64_t col = g->wrapX ? wrap_index(c, g->width) : c;
            const uint8_t tile = g->cells[static_cast<size_t>(row) * g->width + static_cast<size_t>(col)];
            if (!drawable(d, tile)) continue;
            SDL_Rect src, dst = {static_cast<int>(display.view_x + c * d.tw + d.ox),
                                 static_cast<int>(display.view_y + r * d.th + d.oy), d.tw, d.th};
            source_of(d, tile, &src);
            SDL_RenderCopy(display.renderer, tiles, &src, &dst);
        }
    }
}

// A float position truncated toward zero, kept far inside the int range.
int64_t truncated(double v) {
    // Written as a negation so that NaN lands here too, since casting NaN to an integer is
    // undefined. In range, 1.9 gives 1 and -1.9 gives -1.
    if (!(v > -1e9)) return -1000000000;
    if (v > 1e9) return 1000000000;
    return static_cast<int64_t>(v);
}

}  // namespace

Value grid_map_draw_tilemap(int argc, Value* slots) {
    if (argc < 1 || argc > 3)
        return vm_runtime_error(ERR_INVALID_ARG_NUMBER, "draw.tilemap expects 1 to 3 arguments: (gridmap [, tileset [, emptyTile]])");
    if (!is_grid_map(slots[1])) return vm_runtime_error(ERR_TYPE_MISMATCH, "First argument must be a GridMap.");
    GridMapData* g = grid_map_data(slots[1]);
    ObjBitmap* tileset = g->tileset;
    if (argc == 1 && !tileset)
        return vm_runtime_error(ERR_INVALID_VALUE,
                                "No tileset provided and GridMap has no tileset assigned. Set grid.tileset = bitmap first.");
    if (argc >= 2) {
        if (!is_obj_kind(ObjType::Bitmap, slots[2])) return vm_runtime_error(ERR_TYPE_MISMATCH, "Second argument must be a Bitmap (tileset).");
        tileset = as<ObjBitmap>(slots[2]);
    }
    uint8_t empty = g->emptyTile;
    if (argc == 3) {
        if (!is_int(slots[3])) return vm_runtime_error(ERR_TYPE_MISMATCH, "emptyTile must be an integer.");
        empty = static_cast<uint8_t>(as_int(slots[3]));
    }
    if (g->tileWidth == 0 || g->tileHeight == 0)
        return vm_runtime_error(ERR_INVALID_VALUE, "GridMap tileWidth/tileHeight not set. Use grid.tSize(width, height) first.");
    if (tileset->width < g->tileWidth || tileset->height < g->tileHeight)
        return vm_runtime_error(ERR_INVALID_VALUE, "Tileset too small (%dx%d) for tile size (%dx%d).", tileset->width,
                                tileset->height, g->tileWidth, g->tileHeight);
    if (!display.renderer) return NIL_VAL;
    push(make_obj(tileset));
    draw_map({g, tileset, empty, truncated(g->x), truncated(g->y), g->tileWidth, g->tileHeight,
              tileset->width / g->tileWidth});
    pop();
    return NIL_VAL;
}

namespace {

bool number_of(Value v, double* out) {
    if (is_int(v)) *out = as_int(v);
    else if (is_float(v)) *out = as_float(v);
    else return false;
    return true;
}

}  // namespace

Value grid_map_draw_grid_bitmap(int argc, Value* slots) {
    if (argc != 7) return make_error(ERR_INVALID_ARG_NUMBER);
    double n[4];
    if (!is_grid_map(slots[1]) || !is_int(slots[2]) || !is_obj_kind(ObjType::Bitmap, slots[3]))
        return make_error(ERR_TYPE_MISMATCH);
    for (int i = 0; i < 4; ++i)
        if (!number_of(slots[4 + i], &n[i]) || !std::isfinite(n[i])) return make_error(ERR_TYPE_MISMATCH);
    if (!display.renderer) return NIL_VAL;
    GridMapData* g = grid_map_data(slots[1]);
    ObjBitmap* bitmap = as<ObjBitmap>(slots[3]);
    SDL_Texture* texture = bitmap_texture(bitmap);
    if (!texture) return NIL_VAL;
    const uint8_t value = static_cast<uint8_t>(as_int(slots[2]));
    for (int r = 0; r < g->height; ++r)
        for (int c = 0; c < g->width; ++c) {
            if (g->cells[static_cast<size_t>(r) * g->width + c] != value) continue;
            // Positions are worked out from the origin for each cell, so truncation errors do not
            // add up: start 0.5 and step 10.5 give 0, 11, 21 and 32. The steps space the copies,
            // while the bitmap keeps its own size.
            SDL_Rect dst = {static_cast<int>(display.view_x + truncated(n[0] + c * n[2])),
                            static_cast<int>(display.view_y + truncated(n[1] + r * n[3])), bitmap->width, bitmap->height};
            SDL_RenderCopy(display.renderer, texture, nullptr, &dst);
        }
    return NIL_VAL;
}

Value grid_map_draw_scene(int argc, Value* slots) {
    if (argc != 1) return vm_runtime_error(ERR_INVALID_ARG_NUMBER, "draw.scene expects 1 argument: (scene)");
    SceneData* scene = scene_of(slots[1]);
    if (!scene) return vm_runtime_error(ERR_TYPE_MISMATCH, "Argument must be a Scene.");
    // The camera is truncated once and used for map and sprites alike, so both shift by the same
    // whole pixels.
    const int64_t cx = truncated(scene->cameraX), cy = truncated(scene->cameraY);
    if (scene->gridMap) {
        GridMapData* g = static_cast<GridMapData*>(scene->gridMap->data);
        ObjBitmap* tileset = g->tileset;
        if (!tileset) return vm_runtime_error(ERR_INVALID_VALUE, "Scene's GridMap has no tileset assigned.");
        if (display.renderer && g->tileWidth && g->tileHeight && tileset->width >= g->tileWidth)
            draw_map({g, tileset, g->emptyTile, truncated(g->x) - cx, truncated(g->y) - cy, g->tileWidth, g->tileHeight,
                      tileset->width / g->tileWidth});
    }
    // Sprites up to 16 pixels outside the camera rectangle are still drawn
    // (and animated): a rotated frame may reach into the view.
    constexpr float kCullMargin = 16;
    for (uint16_t i = 0; i < scene->spriteCount; ++i) {
        SpriteData* s = scene_sprite(scene, i);
        if (!s->active || s->imageCount == 0) continue;
        const float left = s->x - s->pivotX, top = s->y - s->pivotY;
        // With cullRight 320, a sprite whose left edge is at 332 gives 316 and is still drawn,
        // while one at 337 gives 321 and is left out.
        if (left - kCullMargin > scene->cullRight || left + s->width + kCullMargin < scene->cullLeft ||
            top - kCullMargin > scene->cullBottom || top + s->height + kCullMargin < scene->cullTop)
            continue;
        draw_sprite_in_camera(s, static_cast<float>(cx), static_cast<float>(cy));
    }
    return NIL_VAL;
}

// map_texture clears the pointer before it refuses a map, so a map drawn tile by tile shows null
// here.
bool map_drawn_from_cache(const GridMapData* map) { return map->texture != nullptr; }

void map_texture_release(GridMapData* map) { forget(map); }


void install_map_drawing() {
    draw_tilemap_hook = grid_map_draw_tilemap;
    draw_grid_bitmap_hook = grid_map_draw_grid_bitmap;
    draw_scene_hook = grid_map_draw_scene;
}
