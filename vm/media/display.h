// The Display module: the one SDL window and renderer of the VM, its view
// rectangle, skin and background, and the frame clock. The Draw, Sprite and
// map drawing code draw through what is kept here.
//
// Textures belong to the renderer that made them: when the renderer goes
// (Display.close, a second open, VM teardown) every cached texture is dropped
// first, through the listeners below, and made again on next use.
#pragma once

#include "core/object.h"

#include <SDL2/SDL.h>
#include <SDL2/SDL_ttf.h>

#include <cstdint>

struct DisplayState {
    SDL_Window* window = nullptr;
    SDL_Renderer* renderer = nullptr;
    TTF_Font* font = nullptr;
    uint16_t width = 320;
    uint16_t height = 240;
    uint8_t orientation = 1;
    uint8_t mode = 2;
    uint16_t view_width = 0;
    uint16_t view_height = 0;
    SDL_Rect view = {0, 0, 0, 0};
    int16_t view_x = 0;              // the origin the drawing natives add
    int16_t view_y = 0;
    bool auto_clear = true;
    bool show_bg = false;
    SDL_Texture* skin = nullptr;
    // With a window scale above 1: the frame is drawn here in display pixels
    // and scaled once when presented (none: the renderer's logical size).
    SDL_Texture* canvas = nullptr;
    SDL_Texture* background = nullptr;
    int32_t background_bytes = 0;    // counted in the VM's native memory in use
    uint16_t bg_width = 0;
    uint16_t bg_height = 0;
    int16_t bg_x = 0;
    int16_t bg_y = 0;
    int32_t target_fps = 0;
    uint64_t pacing_base = 0;
    uint64_t pacing_frame = 0;
    uint64_t last_update_us = 0;
    float dt = 0.0f;
    int window_scale = 1;            // the scale the window was opened with
    bool clipping = false;           // set by the first update
    uint64_t updates = 0;            // Display.update calls, each pumping events
};

extern DisplayState display;

// Shared with Draw and Sprite: the millisecond ticks of the last two updates.
struct FrameClock {
    uint32_t ticks = 0;
    uint32_t previous_ticks = 0;
    float delta = 0.0f;
};

extern FrameClock frame_clock;

// The clocks, the sleep and the desktop size the module reads, as a seam for
// the tests. Defaults: SDL's performance counter, a monotonic millisecond
// clock, SDL_Delay, the usable bounds of display 0.
struct MediaClock {
    uint64_t (*counter)();
    uint64_t (*frequency)();
    uint32_t (*ticks_ms)();
    void (*sleep_ms)(uint32_t ms);
    // Available width and height for the window; false when unknown.
    bool (*desktop_size)(int* width, int* height);
};

extern MediaClock media_clock;
void reset_media_clock();

// The performance counter in microseconds; the frequency is read once.
uint64_t media_clock_us();

// Called before the renderer is destroyed: drop every texture made on it.
// At most kRendererListeners; a listener added twice is kept once.
constexpr int kRendererListeners = 8;
void display_on_renderer_gone(void (*listener)());

// Destroys textures, font, renderer and window and shuts the SDL libraries
// down, as Display.close does; nothing when no window is open.
void display_close();
// Back to the values at registration (VM teardown).
void display_reset_settings();

ObjModule* register_display_module();
