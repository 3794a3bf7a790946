// The headless harness of the media tests: a VM with the media and game
// libraries, SDL's dummy video driver (the software renderer, whose pixels
// are read back), a fake clock whose sleeps advance it, a fake desktop size,
// and a private flash folder for the test's files.
#pragma once

#include "../natives/module_calls.h"

#include "core/subsystem.h"
#include "game/game.h"
#include "media/display.h"
#include "media/media.h"
#include "natives/storage_units.h"
#include "runtime/boot_config.h"

#include <SDL2/SDL.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace media_test {

inline uint64_t fake_us = 0;
inline int fake_desktop_w = 1920;
inline int fake_desktop_h = 1080;
inline std::vector<uint32_t> slept;  // every sleep asked for, in ms

inline uint64_t fake_counter() { return fake_us; }
inline uint64_t fake_frequency() { return 1000000; }
inline uint32_t fake_ticks() { return static_cast<uint32_t>(fake_us / 1000); }
inline void fake_sleep(uint32_t ms) {
    slept.push_back(ms);
    fake_us += static_cast<uint64_t>(ms) * 1000;
}
inline bool fake_desktop(int* w, int* h) {
    if (fake_desktop_w <= 0) return false;
    *w = fake_desktop_w;
    *h = fake_desktop_h;
    return true;
}

// A spin without a sleep must still end: every read of the clock moves it on.
inline uint64_t creeping_counter() { return fake_us += 100; }

}  // namespace media_test

class MediaTest : public ModuleTest {
protected:
    void SetUp() override {
        setenv("SDL_VIDEODRIVER", "dummy", 1);
        register_subsystem(&media_subsystem());
        register_subsystem(&game_subsystem());
        media_test::fake_us = 1000000;
        media_test::fake_desktop_w = 1920;
        media_test::fake_desktop_h = 1080;
        media_test::slept.clear();
        reset_media_clock();
        media_clock.counter = media_test::fake_counter;
        media_clock.frequency = media_test::fake_frequency;
        media_clock.ticks_ms = media_test::fake_ticks;
        media_clock.sleep_ms = media_test::fake_sleep;
        media_clock.desktop_size = media_test::fake_desktop;
        boot_settings.window_scale = 1;
        char pattern[] = "/tmp/kivo-media-XXXXXX";
        root_ = mkdtemp(pattern) ? pattern : "/tmp/kivo-media";
        // The sd unit is the folder sd beside the flash folder.
        folder_ = root_ + "/flash";
        std::filesystem::create_directories(folder_);
        std::filesystem::create_directories(root_ + "/sd");
        set_flash_folder(folder_);
        ModuleTest::SetUp();
        display_ = use("Display");
    }
    void TearDown() override {
        ModuleTest::TearDown();
        reset_media_clock();
        std::error_code ec;
        std::filesystem::remove_all(root_, ec);
    }

    std::string path(const std::string& name) const { return folder_ + "/" + name; }
    void write_file(const std::string& name, const std::vector<uint8_t>& bytes) const {
        std::ofstream(path(name), std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()),
                                                          static_cast<std::streamsize>(bytes.size()));
    }

    Value display(const char* name, std::initializer_list<Value> args = {}) { return call(display_, name, args); }
    Value display_open(int w, int h) { return display("open", {make_int(w), make_int(h)}); }

    // 0xRRGGBB of the renderer's current target at (x, y), in window pixels.
    uint32_t pixel(int x, int y) {
        uint32_t value = 0;
        SDL_Rect at = {x, y, 1, 1};
        if (SDL_RenderReadPixels(display_state().renderer, &at, SDL_PIXELFORMAT_RGB888, &value, 4) != 0) {
            ADD_FAILURE() << "read-back failed: " << SDL_GetError();
            return 0xDEADBEEF;
        }
        return value & 0xFFFFFF;
    }
    static DisplayState& display_state() { return ::display; }

    // Captures what the code under test prints on standard output.
    struct Captured {
        Captured() { testing::internal::CaptureStdout(); }
        std::string text() {
            std::fflush(stdout);
            return done ? out : (done = true, out = testing::internal::GetCapturedStdout());
        }
        ~Captured() { text(); }
        bool done = false;
        std::string out;
    };

    // A program function of that many parameters (no code), kept on the stack.
    Value closure(int arity) {
        ObjFunction* f = new_function();
        push(make_obj(f));
        f->arity = arity;
        Value c = make_obj(new_closure(f));
        pop();
        return keep(c);
    }

    // Takes every event off the ring and dispatches it as the interpreter
    // would; each callback started shows its argc arguments to read, and its
    // frame is dropped again.
    template <class Read>
    static void dispatch_events(uint32_t type, int argc, Read read) {
        for (;;) {
            VmEvent event;
            {
                std::lock_guard<std::mutex> guard(event_ring.lock);
                if (event_ring.head == event_ring.tail) return;
                event = event_ring.slots[event_ring.tail];
                event_ring.tail = (event_ring.tail + 1) % kEventRingSize;
            }
            EXPECT_EQ(event.type, type);
            Value* top = vm.stack_top;
            const int frames = vm.frame_count;
            if (subsystems_dispatch(event)) {
                EXPECT_EQ(vm.frame_count, frames + 1);
                EXPECT_EQ(vm.stack_top, top + argc + 1);  // the callee and its arguments
                read(top + 1);
                vm.frame_count = frames;
                vm.stack_top = top;
            }
        }
    }

    std::string root_;
    std::string folder_;  // the flash unit
    ObjModule* display_ = nullptr;
};

// A small BMP writer for the forms no real encoder here writes (top-down
// rows, 16-bit X1R5G5B5, bit fields right after a 40-byte header) and for
// broken files. Pixels are given as raw little-endian values of bpp bits.
struct BmpWriter {
    int32_t width = 1;
    int32_t height = 1;       // negative: top-down
    uint16_t bpp = 24;
    uint32_t compression = 0;
    uint32_t info_size = 40;
    uint16_t planes = 1;
    std::vector<uint32_t> masks;  // written right after the info header when given
    std::vector<uint32_t> pixels; // rows in file order, width values each

    std::vector<uint8_t> bytes() const {
        std::vector<uint8_t> out;
        auto u16 = [&](uint32_t v) {
            out.push_back(static_cast<uint8_t>(v));
            out.push_back(static_cast<uint8_t>(v >> 8));
        };
        auto u32 = [&](uint32_t v) {
            u16(v);
            u16(v >> 16);
        };
        // Broken sizes are written as given, with no rows.
        const int32_t rows = width <= 0 || width > 100000 ? 0 : height < 0 ? -height : height;
        const uint32_t pitch = rows ? (static_cast<uint32_t>(width) * (bpp / 8) + 3) & ~3u : 0;
        const uint32_t offset = 14 + info_size + static_cast<uint32_t>(masks.size()) * 4;
        out.push_back('B');
        out.push_back('M');
        u32(offset + pitch * static_cast<uint32_t>(rows));
        u32(0);
        u32(offset);
        u32(info_size);
        u32(static_cast<uint32_t>(width));
        u32(static_cast<uint32_t>(height));
        u16(planes);
        u16(bpp);
        u32(compression);
        while (out.size() < 14 + info_size) out.push_back(0);
        for (uint32_t m : masks) u32(m);
        for (int32_t y = 0; y < rows; ++y) {
            const size_t start = out.size();
            for (int32_t x = 0; x < width; ++x) {
                uint32_t v = pixels.empty() ? 0 : pixels[static_cast<size_t>(y * width + x) % pixels.size()];
                for (int b = 0; b < bpp / 8; ++b) out.push_back(static_cast<uint8_t>(v >> (8 * b)));
            }
            while (out.size() - start < pitch) out.push_back(0);
        }
        return out;
    }
};
