// The animation step of a sprite (spin and frames by the frame clock), its
// cached rotation, and its drawing by pivot, angle and flips.
#include "game/sprite.h"

#include "media/bitmap.h"
#include "media/display.h"

#include <cmath>

// The cache is keyed by the version and not by the angle, so code that changes the angle must also
// raise transformVersion or the old values stay.
void sprite_refresh_rotation(SpriteData* s) {
    if (s->cacheVersion == static_cast<uint32_t>(s->transformVersion)) return;
    const double radians = s->angle * 0.017453292;
    s->cosCache = static_cast<float>(std::cos(radians));
    s->sinCache = static_cast<float>(std::sin(radians));
    s->cacheVersion = static_cast<uint32_t>(s->transformVersion);
}

void sprite_animate(SpriteData* s) {
    if (!s || !s->active) return;
    if (s->spin != 0.0f) {
        // Keeps the angle from 0 up to 360. The remainder has the sign of its input, hence the
        // correction: angle 10, spin -100 and delta 0.2 give -10, stored as 350.
        float a = std::fmod(s->angle + s->spin * frame_clock.delta, 360.0f);
        if (a < 0) a += 360.0f;
        s->angle = a;
        s->transformVersion++;
    }
    // A sprite with no frames has nothing to step through (and no modulo).
    if (s->frames == 0) return;
    if (s->frameRate == 0) {
        // The frame is held, but brought back into range if the frame count has shrunk below it.
        if (s->frame >= s->frames) s->frame = static_cast<uint8_t>(s->frame % s->frames);
        return;
    }
    // frameRate is the least number of ticks between frames. The unsigned difference stays right
    // when the tick counter wraps.
    if (static_cast<uint32_t>(frame_clock.ticks - s->frameTick) < static_cast<uint32_t>(static_cast<int32_t>(s->frameRate)))
        return;
    // Counting restarts from now, so a long pause advances one frame and is not caught up.
    s->frameTick = frame_clock.ticks;
    const int n = s->frame + s->dir;
    const int last = s->frames - 1;
    if (n > last) {
        if (s->yoyo) {
            s->dir = -1;
            // The end frame is not shown twice: four frames run 0, 1, 2, 3, 2, 1, 0, 1.
            s->frame = static_cast<uint8_t>(s->frames < 2 ? 0 : s->frames - 2);
        } else if (s->loop) {
            s->frame = 0;
        } else {
            s->frame = static_cast<uint8_t>(n);
            s->active = 0;
        }
    } else if (n < 0) {
        if (s->yoyo) {
            s->dir = 1;
            s->frame = s->frames > 1 ? 1 : 0;
        } else if (s->loop) {
            s->frame = static_cast<uint8_t>(last);
        } else {
            s->active = 0;
        }
    } else {
        s->frame = static_cast<uint8_t>(n);
    }
}

namespace {

// The current frame at the sprite's place, moved left and up by the camera.
void render_sprite(SpriteData* s, float cameraX, float cameraY) {
    ObjBitmap* image;
    SDL_Rect source;
    const SDL_Rect* from = nullptr;
    if (s->sheetFrames > 0) {
        // Sheet frames are stacked downwards in the first image: frame 2 at height 32 starts at
        // row 64.
        const int f = s->frame < s->sheetFrames ? s->frame : s->frame % s->sheetFrames;
        image = s->images[0];
        source = {0, f * s->sheetFrameHeight, image->width, s->sheetFrameHeight};
        from = &source;
    } else {
        // The modulo needs at least one image, which draw_sprite_in_camera checks beforehand.
        image = s->images[s->frame < s->imageCount ? s->frame : s->frame % s->imageCount];
    }
    SDL_Texture* texture = bitmap_texture(image);
    if (!texture) return;
    // Taking off the pivot puts that point at the sprite's x and y, and the rotation turns around
    // it.
    const SDL_FRect at = {display.view_x + s->x - cameraX - s->pivotX, display.view_y + s->y - cameraY - s->pivotY,
                          static_cast<float>(s->width), static_cast<float>(s->height)};
    const SDL_FPoint pivot = {static_cast<float>(s->pivotX), static_cast<float>(s->pivotY)};
    const int flip = (s->flipX ? SDL_FLIP_HORIZONTAL : 0) | (s->flipY ? SDL_FLIP_VERTICAL : 0);
    SDL_RenderCopyExF(display.renderer, texture, from, &at, s->angle, &pivot, static_cast<SDL_RendererFlip>(flip));
}

}  // namespace

void draw_sprite_in_camera(SpriteData* s, float cameraX, float cameraY) {
    if (!s->active || s->imageCount == 0) return;
    sprite_animate(s);
    // Checked again because the animation step may just have ended a sprite that does not loop.
    if (s->active && display.renderer) render_sprite(s, cameraX, cameraY);
}

bool draw_sprite_value(Value value) {
    SpriteData* s = sprite_of(value);
    if (!s) return false;
    draw_sprite_in_camera(s, 0, 0);
    return true;
}
