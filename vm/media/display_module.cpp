// The Display module: opens the window at its scale, keeps the view, skin and
// background, presents and paces frames.
#include "media/display.h"

#include "core/error.h"
#include "core/memory.h"
#include "core/native.h"
#include "core/program_stop.h"
#include "media/bitmap.h"
#include "media/bmp_reader.h"
#include "media/draw.h"
#include "media/frame_seams.h"
#include "media/media_args.h"
#include "media/sdl_addons.h"
#include "natives/storage_units.h"
#include "runtime/boot_config.h"

#include <SDL2/SDL_image.h>

#include <algorithm>
#include <charconv>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

// Opens the VM's SDL window and drives its frames, with the shared state kept in display and
// frame_clock. A program's open call fixes the size, the view rectangle and the scale and creates
// the renderer, canvas and font; the loaders then turn BMP files into textures on that renderer.
// Each update shows what was drawn since the last one, prepares the next frame with skin, clear
// and background, then waits for the target rate and advances the clocks. Orientation and view
// size are only stored when set and are applied by the next open. Closing releases textures before
// the renderer, and the renderer before SDL itself.
DisplayState display;
FrameClock frame_clock;

namespace {

uint64_t sdl_counter() { return SDL_GetPerformanceCounter(); }
uint64_t sdl_frequency() { return SDL_GetPerformanceFrequency(); }
// Milliseconds since the first reading, as SDL_GetTicks counts them, but on a
// clock of our own: Draw's registration starts the frame clock, and a program
// that names Draw without drawing must not open SDL for it.
uint32_t monotonic_ticks() {
    using std::chrono::steady_clock;
    // Set on the first call, so the first reading is about 0. The 32-bit result wraps after some
    // 49.7 days; advance_frame_clock subtracts unsigned values, which stays right across a wrap.
    static const steady_clock::time_point start = steady_clock::now();
    return static_cast<uint32_t>(std::chrono::duration_cast<std::chrono::milliseconds>(steady_clock::now() - start).count());
}
void sdl_sleep(uint32_t ms) { SDL_Delay(ms); }

// Prefers the usable bounds, which leave out system bars, and falls back to the full desktop mode.
// On false neither output has been written, so the caller's values stand.
bool sdl_desktop_size(int* width, int* height) {
    SDL_Rect bounds;
    if (SDL_GetDisplayUsableBounds(0, &bounds) == 0) {
        *width = bounds.w;
        *height = bounds.h;
        return true;
    }
    SDL_DisplayMode mode;
    if (SDL_GetDesktopDisplayMode(0, &mode) == 0) {
        *width = mode.w;
        *height = mode.h;
        return true;
    }
    return false;
}

// Zero means not read yet. reset_media_clock clears it so that a replaced clock's frequency is
// read again.
uint64_t clock_frequency = 0;

void (*renderer_listeners[kRendererListeners])() = {};
int renderer_listener_count = 0;

constexpr const char* kFontPath = "font/consola.ttf";
constexpr const char* kFallbackFont = "/usr/share/fonts/truetype/dejavu/DejaVuSansMono.ttf";
constexpr int kFontPoints = 13;

}  // namespace

MediaClock media_clock = {sdl_counter, sdl_frequency, monotonic_ticks, sdl_sleep, sdl_desktop_size};

void reset_media_clock() {
    media_clock = {sdl_counter, sdl_frequency, monotonic_ticks, sdl_sleep, sdl_desktop_size};
    clock_frequency = 0;
}

uint64_t media_clock_us() {
    if (!clock_frequency) clock_frequency = media_clock.frequency();
    if (!clock_frequency) return 0;
    const uint64_t c = media_clock.counter();
    // Whole seconds and the remainder are converted apart, because multiplying the full counter by
    // 1000000 could overflow 64 bits. With a frequency of 1000000000, a counter of 2500000000
    // gives 2 * 1000000 + 500000 = 2500000 microseconds.
    return (c / clock_frequency) * 1000000 + (c % clock_frequency) * 1000000 / clock_frequency;
}

void display_on_renderer_gone(void (*listener)()) {
    for (int i = 0; i < renderer_listener_count; ++i)
        if (renderer_listeners[i] == listener) return;
    if (renderer_listener_count < kRendererListeners) renderer_listeners[renderer_listener_count++] = listener;
}

namespace {

void destroy_skin() {
    if (display.skin) SDL_DestroyTexture(display.skin);
    display.skin = nullptr;
}

// Takes off exactly the bytes display_load_bg added and zeroes the count, so a second call
// subtracts nothing.
void destroy_background() {
    if (display.background) SDL_DestroyTexture(display.background);
    display.background = nullptr;
    vm.bitmap_bytes -= display.background_bytes;
    display.background_bytes = 0;
}

// Everything made on the renderer goes before the renderer does: SDL frees
// a renderer's textures with it, and a pointer kept past that is a dangling one.
void destroy_window() {
    // The listeners run while the renderer still exists, so they can destroy their textures
    // normally. Every pointer below is cleared once released, which lets display_open and
    // display_close call this with nothing open.
    if (display.renderer) {
        drop_bitmap_textures();
        for (int i = 0; i < renderer_listener_count; ++i) renderer_listeners[i]();
    }
    destroy_skin();
    destroy_background();
    if (display.canvas) SDL_DestroyTexture(display.canvas);
    display.canvas = nullptr;
    if (display.font) sdl_addons().TTF_CloseFont(display.font);
    display.font = nullptr;
    if (display.renderer) SDL_DestroyRenderer(display.renderer);
    display.renderer = nullptr;
    if (display.window) SDL_DestroyWindow(display.window);
    display.window = nullptr;
    display.clipping = false;
}

// True from the first successful start of SDL and both add-on libraries until display_close. A
// second open replaces the window but does not start the libraries again.
bool sdl_started = false;

// KIVO_FRAME_STEP_MS, a testing aid: a positive number of milliseconds that
// every frame lasts on the frame clock, whatever the real time. Read at every
// frame so that a test may set it at any point; fractions of a millisecond
// carry over into the ticks.
double frame_step_ms() {
    const char* text = std::getenv("KIVO_FRAME_STEP_MS");
    if (!text || !*text) return 0;
    double ms = 0;
    const char* end = text + std::strlen(text);
    const auto [stop, error] = std::from_chars(text, end, ms);
    // The whole text has to be a number: "16.5" is accepted, while "16.5ms" stops early and counts
    // as 0, meaning no fixed step.
    return error == std::errc() && stop == end && ms > 0 && ms <= 3600000 ? ms : 0;  // at most an hour a frame
}

// The fraction of a millisecond not yet added to the ticks, always below 1.
double frame_step_carry = 0;

void advance_frame_clock() {
    frame_clock.previous_ticks = frame_clock.ticks;
    if (const double step = frame_step_ms()) {
        frame_step_carry += step;
        const double whole = std::floor(frame_step_carry);
        frame_step_carry -= whole;
        frame_clock.ticks += static_cast<uint32_t>(whole);
        frame_clock.delta = static_cast<float>(step / 1000.0);
        return;
    }
    // A fraction left from an earlier fixed step must not leak into a later one.
    frame_step_carry = 0;
    frame_clock.ticks = media_clock.ticks_ms();
    frame_clock.delta = static_cast<float>(static_cast<uint32_t>(frame_clock.ticks - frame_clock.previous_ticks)) / 1000.0f;
}

}  // namespace

// The font and textures go first, since they need their libraries still running. Zeroing the view
// size makes the next open use the whole window; orientation, mode and target_fps keep their
// values.
void display_close() {
    destroy_window();
    if (sdl_started) {
        sdl_addons().TTF_Quit();
        sdl_addons().IMG_Quit();
        SDL_Quit();
        sdl_started = false;
    }
    display.auto_clear = true;
    display.show_bg = false;
    display.view_width = 0;
    display.view_height = 0;
}

void display_reset_settings() {
    // Closing comes first: assigning a fresh DisplayState over live pointers would lose the window
    // and its textures.
    display_close();
    display = DisplayState();
    frame_clock = FrameClock();
}

namespace {

// A boolean, or an integer counted as (v != 0).
bool flag_arg(Value v, bool* out) {
    if (is_bool(v)) {
        *out = as_bool(v);
        return true;
    }
    if (is_int(v)) {
        *out = as_int(v) != 0;
        return true;
    }
    return false;
}

ObjModule* display_module = nullptr;

// Needs display_module, which register_display_module sets before its first use. Called again with
// the same name, it publishes the new value to programs.
void set_constant(const char* name, int32_t value) { define_native_constant(&display_module->members, name, make_int(value)); }

void fill_rect(const SDL_Rect& rect, uint32_t rgb) {
    // rgb is packed as 0xRRGGBB, so 0xFF8000 becomes 255, 128, 0. The renderer keeps this as its
    // draw colour afterwards.
    SDL_SetRenderDrawColor(display.renderer, (rgb >> 16) & 0xFF, (rgb >> 8) & 0xFF, rgb & 0xFF, 255);
    SDL_RenderFillRect(display.renderer, &rect);
}

// Arguments start at slots[1]. The sizes and constants are stored before SDL is touched, so they
// have changed even when opening the window then fails.
Value display_open(int argc, Value* slots) {
    if (argc != 2) return make_error(ERR_INVALID_ARG_NUMBER);
    if (!is_int(slots[1]) || !is_int(slots[2])) return make_error(ERR_TYPE_MISMATCH);
    int32_t a = as_int(slots[1]), b = as_int(slots[2]);
    // A window has at least one pixel and keeps its size in 16 bits.
    if (a < 1 || b < 1 || a > 8192 || b > 8192) return make_error(ERR_INVALID_VALUE);
    // Orientations 0 and 2 exchange the sides: open(320, 240) then gives a display 240 wide and
    // 320 high.
    const bool swap = display.orientation == 0 || display.orientation == 2;
    display.width = static_cast<uint16_t>(swap ? b : a);
    display.height = static_cast<uint16_t>(swap ? a : b);
    // If either side of the view is zero, both are taken from the display; otherwise the size set
    // earlier is kept.
    if (display.view_width == 0 || display.view_height == 0) {
        display.view_width = display.width;
        display.view_height = display.height;
    }
    // Centres the view: a view 240 wide on a display 320 wide starts at x = 40. A view larger than
    // the display gets a negative origin.
    display.view.x = (display.width - display.view_width) / 2;
    display.view.y = (display.height - display.view_height) / 2;
    display.view.w = display.view_width;
    display.view.h = display.view_height;
    display.view_x = static_cast<int16_t>(display.view.x);
    display.view_y = static_cast<int16_t>(display.view.y);
    set_constant("width", display.width);
    set_constant("height", display.height);

    // Only the newest window is kept: the one before goes with its textures.
    destroy_window();
    if (!sdl_started) {
        if (SDL_Init(SDL_INIT_VIDEO) != 0) return make_error(ERR_UNKNOWN);
        const bool addons = sdl_addons_load();
        // IMG_Init returns the formats it has ready, so the PNG bit is tested rather than zero for
        // success. Any failure shuts SDL down again and leaves sdl_started false, so the next open
        // starts from the beginning.
        if (!addons || (sdl_addons().IMG_Init(IMG_INIT_PNG) & IMG_INIT_PNG) == 0 || sdl_addons().TTF_Init() != 0) {
            if (addons) sdl_addons().IMG_Quit();
            SDL_Quit();
            return make_error(ERR_UNKNOWN);
        }
        sdl_started = true;
    }

    int requested = boot_settings.window_scale;
    if (requested < kBootScaleMin) requested = kBootScaleMin;
    if (requested > kBootScaleMax) requested = kBootScaleMax;
    int n = requested;
    int available_w = 0, available_h = 0;
    // Lowers the scale until the window fits, with 48 pixels of height kept free, but never below
    // 1. For 320x240 on 1280x1000 available, scale 4 needs 960 + 48 = 1008 in height and is
    // refused; 3 needs 768 and fits. When the desktop size is unknown the requested scale stands.
    if (media_clock.desktop_size(&available_w, &available_h))
        while (n > 1 && (n * display.width > available_w || n * display.height + 48 > available_h)) --n;
    if (n < requested) std::printf("Window scale x%d does not fit on screen, using x%d\n", requested, n);
    // SDL reads this hint when a texture is created, so it has to be set before the canvas is
    // made. "0" selects nearest-pixel sampling, which keeps enlarged pixels sharp.
    if (n > 1) SDL_SetHint(SDL_HINT_RENDER_SCALE_QUALITY, "0");
    display.window_scale = n;

    if (SDL_CreateWindowAndRenderer(n * display.width, n * display.height, 0, &display.window, &display.renderer) != 0)
        return make_error(ERR_UNKNOWN);
    if (n > 1) {
        // Drawing at the display's own size and scaling the finished frame
        // once costs a quarter of scaling every copy (software renderers).
        display.canvas = SDL_CreateTexture(display.renderer, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_TARGET,
                                           display.width, display.height);
        // From here on the canvas is the render target, and display_update leaves it only to
        // present. If it can't be created or targeted, the renderer's logical size does the
        // scaling instead.
        if (display.canvas && SDL_SetRenderTarget(display.renderer, display.canvas) != 0) {
            SDL_DestroyTexture(display.canvas);
            display.canvas = nullptr;
        }
        if (!display.canvas) SDL_RenderSetLogicalSize(display.renderer, display.width, display.height);
    }

    display.font = sdl_addons().TTF_OpenFont(kFontPath, kFontPoints);
    if (!display.font) display.font = sdl_addons().TTF_OpenFont(kFallbackFont, kFontPoints);
    if (!display.font) return make_error(ERR_UNKNOWN);

    SDL_SetRenderDrawColor(display.renderer, 0, 0, 0, 255);
    SDL_RenderClear(display.renderer);
    return TRUE_VAL;
}

Value display_close_native(int argc, Value*) {
    if (argc != 0) return make_error(ERR_INVALID_ARG_NUMBER);
    display_close();
    return TRUE_VAL;
}

// Frame pacing towards target_fps; the count of frame periods consumed.
int64_t pace_frame() {
    // T must be above zero, as it is a divisor below; display_update calls this only then.
    const int64_t T = display.target_fps;
    int64_t now = static_cast<int64_t>(media_clock_us());
    // A zero pacing_frame asks for a new schedule: it starts now, and the first frame waits one
    // full period.
    if (display.pacing_frame == 0) {
        display.pacing_base = static_cast<uint64_t>(now);
        display.pacing_frame = 1;
    }
    // Each target is computed from the base rather than from the previous target, so rounding does
    // not add up. At 60 frames a second the targets lie 16666, 33333 and 50000 microseconds after
    // the base.
    const int64_t target =
        static_cast<int64_t>(display.pacing_base) + static_cast<int64_t>(display.pacing_frame) * 1000000 / T;
    if (now < target) {
        for (;;) {
            const int64_t remaining = target - static_cast<int64_t>(media_clock_us());
            if (remaining <= 0) break;
            // Sleeps until at least a millisecond is left, because a sleep may overrun, and polls
            // the clock for the rest. With 16666 microseconds remaining it sleeps 15 ms.
            if (remaining >= 2000) media_clock.sleep_ms(static_cast<uint32_t>((remaining - 1000) / 1000));
        }
        display.pacing_frame += 1;
        return 1;
    }
    const int64_t late = now - target;
    // More than 150 ms behind, the schedule restarts from now instead of counting the lost
    // periods, and the call reports one.
    if (late > 150000) {
        display.pacing_base = static_cast<uint64_t>(now);
        display.pacing_frame = 1;
        return 1;
    }
    // Skips the periods already missed, without waiting. At 60 frames a second and 40000
    // microseconds late, k is 2 + 1 = 3, so the next target is 50000 after the missed one, 10000
    // ahead of now.
    const int64_t k = late * T / 1000000 + 1;
    display.pacing_frame += static_cast<uint64_t>(k);
    return k;
}

// Returns the frame periods consumed when a target rate is set, and true otherwise. Without a
// window the drawing part is skipped, but pacing and clocks still run.
Value display_update(int argc, Value*) {
    if (argc != 0) return make_error(ERR_INVALID_ARG_NUMBER);
    SDL_Event event;
    bool quit = false;
    ++display.updates;
    if (sdl_started)
        while (SDL_PollEvent(&event))
            if (event.type == SDL_QUIT) quit = true;
    if (quit) {
        // The close button ends the program with 0 through the VM's own
        // teardown (output flushed, devices closed), not by leaving at once.
        stop_program();
        return TRUE_VAL;
    }
    if (display.renderer) {
        // Lifts the clip the previous update set, so that the skin below reaches the whole display
        // and not just the view.
        SDL_RenderSetClipRect(display.renderer, nullptr);
        if (display.canvas) {
            // The canvas is scaled onto the window and presented there, then made the target again
            // so that later drawing lands on it.
            SDL_SetRenderTarget(display.renderer, nullptr);
            SDL_RenderCopy(display.renderer, display.canvas, nullptr, nullptr);
            SDL_RenderPresent(display.renderer);
            SDL_SetRenderTarget(display.renderer, display.canvas);
        } else {
            SDL_RenderPresent(display.renderer);
        }
        if (display.skin) SDL_RenderCopy(display.renderer, display.skin, nullptr, nullptr);
        // Mode 1 leaves out the clip, the clear and the background. In the other modes the order
        // matters: the clip is set after the skin is drawn, and the background goes over the
        // cleared view.
        if (display.mode != 1) {
            SDL_RenderSetClipRect(display.renderer, &display.view);
            display.clipping = true;
            if (display.auto_clear) fill_rect(display.view, draw_state.color_bg);
            if (display.show_bg && display.background) {
                // bg_x and bg_y count from the view's corner: with the view at x = 40 and bg_x =
                // -10 the picture starts at 30, and the clip hides its first 10 columns.
                SDL_Rect at = {display.view.x + display.bg_x, display.view.y + display.bg_y, display.bg_width,
                               display.bg_height};
                SDL_RenderCopy(display.renderer, display.background, nullptr, &at);
            }
        }
    }
    if (!frame_gate_pass()) {
        stop_program();
        return TRUE_VAL;
    }
    // Read before pacing, so this time does not include the wait; the reading passed to
    // frame_log_resume is taken after it.
    frame_log_work(media_clock_us());
    int64_t periods = 0;
    if (display.target_fps > 0) periods = pace_frame();

    advance_frame_clock();

    // Taken after pacing, so dt covers the wait as well as the work.
    const uint64_t now = media_clock_us();
    if (const double step = frame_step_ms()) {
        // The fixed step stands for the whole frame, Display.dt included, under
        // the same ceiling a real frame has.
        display.dt = static_cast<float>(std::min(step, 150.0) / 1000.0);
    } else if (display.last_update_us) {
        // The first update has no earlier time to compare with and leaves dt as it was. Later ones
        // are held between 0 and 150 ms, so a long pause reaches the program as 0.15 at most.
        int64_t elapsed = static_cast<int64_t>(now - display.last_update_us);
        if (elapsed < 0) elapsed = 0;
        if (elapsed > 150000) elapsed = 150000;
        display.dt = static_cast<float>(elapsed) / 1000000.0f;
    }
    display.last_update_us = now;
    frame_log_resume(media_clock_us());
    if (display.target_fps > 0) return make_int(static_cast<int32_t>(periods));
    return TRUE_VAL;
}

Value display_orientation(int argc, Value* slots) {
    if (argc != 1) return make_error(ERR_INVALID_ARG_NUMBER);
    if (!is_int(slots[1])) return make_error(ERR_TYPE_MISMATCH);
    // Keeps the low two bits, so 5 is stored as 1. An open window does not change; display_open
    // reads the value.
    display.orientation = static_cast<uint8_t>(as_int(slots[1]) & 3);
    return TRUE_VAL;
}

// Checks its argument and changes nothing.
Value display_backlight(int argc, Value* slots) {
    if (argc != 1) return make_error(ERR_INVALID_ARG_NUMBER);
    if (!is_bool(slots[1]) && !is_int(slots[1])) return make_error(ERR_TYPE_MISMATCH);
    return TRUE_VAL;
}

Value display_mode(int argc, Value* slots) {
    if (argc == 0) return make_int(display.mode);
    if (argc != 1) return make_error(ERR_INVALID_ARG_NUMBER);
    int32_t m = 0;
    if (!number_arg(slots[1], &m) || m < 0 || m > 2) return make_error(ERR_TYPE_MISMATCH);
    display.mode = static_cast<uint8_t>(m);
    // Overrides an earlier autoClear of false, so the view is cleared again once the program
    // leaves mode 1.
    if (m == 1) display.auto_clear = true;
    return TRUE_VAL;
}

// A unit path to a host path; false with the line printed when refused.
bool picture_path(Value name, std::string* host, int* unit) {
    UnitPathStatus status = unit_host_path(as_cstring(name), host, unit);
    // The limit is on the resolved host path, not on the name the program gave: 255 bytes pass,
    // 256 do not.
    if (status == UnitPathStatus::Ok && host->size() < 256) return true;
    std::printf("File name too long\n");
    return false;
}

// Takes a file name, or x, y and a file name; x and y are checked for type but not used, and the
// skin is stretched over the whole display.
Value display_load_tft(int argc, Value* slots) {
    if (argc != 1 && argc != 3)
        return vm_runtime_error(ERR_INVALID_ARG_NUMBER, "Wrong argument count in 'Display.skin()'.");
    if (argc == 3) {
        if (!is_int(slots[1]))
            return vm_runtime_error(ERR_TYPE_MISMATCH, "Invalid argument type in 'Display.skin( > x <, y, fileName)'.");
        if (!is_int(slots[2]))
            return vm_runtime_error(ERR_TYPE_MISMATCH, "Invalid argument type in 'Display.skin( x , > y < , fileName)'.");
    }
    Value name = slots[argc];
    if (!is_string(name)) return vm_runtime_error(ERR_TYPE_MISMATCH, "Invalid argument type in 'Display.skin(fileName)'.");
    std::string host;
    int unit = kUnitFlash;
    if (!picture_path(name, &host, &unit)) return make_error(ERR_UNKNOWN);
    // The old skin goes before the file is read, so a failed load leaves no skin at all.
    destroy_skin();
    SDL_Surface* surface = read_bmp(unit == kUnitSd ? 1 : 0, host.c_str(), nullptr);
    if (!surface) {
        std::printf("Error loading image (%s): %s\n", host.c_str(), SDL_GetError());
        return make_error(ERR_FILE_READ_FAIL);
    }
    display.skin = display.renderer ? SDL_CreateTextureFromSurface(display.renderer, surface) : nullptr;
    SDL_FreeSurface(surface);
    if (!display.skin) {
        std::printf("Error creating texture: %s\n", display.renderer ? SDL_GetError() : "no window is open");
        return make_error(ERR_UNKNOWN);
    }
    // Draws the skin into the current frame too; display_update repeats it for each following one.
    SDL_RenderCopy(display.renderer, display.skin, nullptr, nullptr);
    return TRUE_VAL;
}

// Wrong arguments give an error value, while a file that can't be loaded gives false. The picture
// is drawn only while showBG is on.
Value display_load_bg(int argc, Value* slots) {
    if (argc != 1) return make_error(ERR_INVALID_ARG_NUMBER);
    if (!is_string(slots[1])) return make_error(ERR_TYPE_MISMATCH);
    std::string host;
    int unit = kUnitFlash;
    if (!picture_path(slots[1], &host, &unit)) return FALSE_VAL;
    SDL_Surface* surface = read_bmp(unit == kUnitSd ? 1 : 0, host.c_str(), nullptr);
    if (!surface) {
        std::printf("Error al cargar la imagen: %s\n", SDL_GetError());
        return FALSE_VAL;
    }
    SDL_Texture* texture = display.renderer ? SDL_CreateTextureFromSurface(display.renderer, surface) : nullptr;
    SDL_FreeSurface(surface);
    if (!texture) {
        std::printf("Error al crear la textura: %s\n", display.renderer ? SDL_GetError() : "no window is open");
        return FALSE_VAL;
    }
    // Done only once the new texture exists, so a failed load keeps the old background and its
    // byte count.
    destroy_background();
    uint32_t format = 0;
    int w = 0, h = 0;
    SDL_QueryTexture(texture, &format, nullptr, &w, &h);
    display.background = texture;
    // Counts the texture's own format, which SDL chooses and which may differ from the file's:
    // 320x240 at 4 bytes a pixel is 307200.
    display.background_bytes = static_cast<int32_t>(SDL_BYTESPERPIXEL(format)) * w * h;
    vm.bitmap_bytes += display.background_bytes;
    display.bg_width = static_cast<uint16_t>(w);
    display.bg_height = static_cast<uint16_t>(h);
    return TRUE_VAL;
}

// Accepts two numbers or one list of two. Both are converted before either is stored, so a bad
// value leaves the position unchanged.
Value display_pos_bg(int argc, Value* slots) {
    int32_t x = 0, y = 0;
    if (argc == 2) {
        if (!number_arg(slots[1], &x) || !number_arg(slots[2], &y)) return make_error(ERR_TYPE_MISMATCH);
    } else if (argc == 1) {
        if (!is_list(slots[1])) return make_error(ERR_TYPE_MISMATCH);
        ObjList* list = as<ObjList>(slots[1]);
        if (list->count != 2) return make_error(ERR_INVALID_ARG_NUMBER);
        if (!number_arg(list->items[0], &x) || !number_arg(list->items[1], &y)) return make_error(ERR_TYPE_MISMATCH);
    } else {
        return make_error(ERR_INVALID_ARG_NUMBER);
    }
    display.bg_x = static_cast<int16_t>(x);
    display.bg_y = static_cast<int16_t>(y);
    return TRUE_VAL;
}

// Serves both view properties: no argument reads, one writes. The rectangle in display.view stays
// as it is until the next open, which also replaces both sides if either is zero.
Value view_size(int argc, Value* slots, uint16_t* field, const char* constant) {
    if (argc == 0) return make_int(*field);
    if (argc != 1) return make_error(ERR_INVALID_ARG_NUMBER);
    int32_t n = 0;
    if (!number_arg(slots[1], &n)) return make_error(ERR_TYPE_MISMATCH);
    *field = static_cast<uint16_t>(n);
    set_constant(constant, *field);
    return TRUE_VAL;
}

Value display_view_width(int argc, Value* slots) { return view_size(argc, slots, &display.view_width, "view_width"); }
Value display_view_height(int argc, Value* slots) { return view_size(argc, slots, &display.view_height, "view_height"); }

Value display_fps(int argc, Value* slots) {
    if (argc > 1) return vm_runtime_error(ERR_INVALID_ARG_NUMBER, "Display.fps expects 0 or 1 argument.");
    if (argc == 0) return make_int(display.target_fps);
    int32_t n = 0;
    if (!number_arg(slots[1], &n)) return vm_runtime_error(ERR_TYPE_MISMATCH, "Display.fps must be a number.");
    // Negative rates become 0, which turns pacing off, and the top is 1000. The schedule must
    // restart because the frame count belongs to the old rate: frame 600 is 10 seconds after the
    // base at 60, but 20 seconds at 30.
    display.target_fps = n < 0 ? 0 : n > 1000 ? 1000 : n;
    display.pacing_frame = 0;
    return TRUE_VAL;
}

Value display_dt(int argc, Value*) {
    if (argc != 0) return vm_runtime_error(ERR_INVALID_OPERATION, "Display.dt is read-only.");
    return make_float(display.dt);
}

// Hands the live flag to flag_arg, which writes it only for a boolean or an integer, so a wrong
// type leaves it unchanged.
Value flag_property(int argc, Value* slots, bool* flag) {
    if (argc == 0) return make_bool(*flag);
    if (argc != 1) return make_error(ERR_INVALID_ARG_NUMBER);
    if (!flag_arg(slots[1], flag)) return make_error(ERR_TYPE_MISMATCH);
    return TRUE_VAL;
}

Value display_show_bg(int argc, Value* slots) { return flag_property(argc, slots, &display.show_bg); }
Value display_auto_clear(int argc, Value* slots) { return flag_property(argc, slots, &display.auto_clear); }

}  // namespace

ObjModule* register_display_module() {
    ObjModule* module = new_module(copy_string("Display"));
    // Must come before the set_constant calls below, which write through this pointer.
    display_module = module;
    Table* t = &module->members;
    define_native(t, "open", display_open);
    define_native(t, "close", display_close_native);
    define_native(t, "update", display_update);
    define_native(t, "orientation", display_orientation);
    define_native(t, "backlight", display_backlight);
    define_native(t, "loadBG", display_load_bg);
    define_native(t, "loadTFT", display_load_tft);
    define_native(t, "mode", display_mode);
    define_native_property(t, "posBG", display_pos_bg);
    define_native_property(t, "viewWidth", display_view_width);
    define_native_property(t, "viewHeight", display_view_height);
    define_native_property(t, "fps", display_fps);
    define_native_property(t, "dt", display_dt);
    define_native_property(t, "showBG", display_show_bg);
    define_native_property(t, "autoClear", display_auto_clear);
    ObjModule* draw = register_draw_module();
    define_native_constant(t, "draw", make_obj(draw));
    // Starting values, so that programs can read the size before a window exists; display_open
    // replaces them.
    set_constant("width", display.width);
    set_constant("height", display.height);
    return module;
}
