// The Display module on the headless renderer: sizes and scale, the view, the
// skin, background and clearing read back as pixels, frame pacing and dt on
// the fake clock, the misuse values, and textures dropped with the renderer.
#include "media_test.h"

#include "core/program_stop.h"
#include "media/bitmap.h"
#include "media/draw.h"

namespace {

constexpr uint32_t kRed = 0xFF0000, kGreen = 0x00FF00, kBlue = 0x0000FF, kWhite = 0xFFFFFF;

class DisplayTest : public MediaTest {
protected:
    Value prop(const char* name) { return display(name); }
    Value assign(const char* name, Value v) { return display(name, {v}); }
    Value member(const char* name) {
        Value v = NIL_VAL;
        table_get(&display_->members, make_obj(copy_string(name)), &v);
        return v;
    }
    void picture(const char* name, int w, int h, uint32_t colour) {
        BmpWriter b;
        b.width = w;
        b.height = h;
        b.pixels = {colour};
        write_file(name, b.bytes());
    }
    void fill_window(uint32_t rgb) {
        SDL_SetRenderDrawColor(display_state().renderer, rgb >> 16, (rgb >> 8) & 0xFF, rgb & 0xFF, 255);
        SDL_RenderFillRect(display_state().renderer, nullptr);
    }
};

TEST_F(DisplayTest, OrientationDecidesTheLogicalSize) {
    EXPECT_TRUE(is_int_value(member("width"), 320));
    EXPECT_TRUE(is_int_value(member("height"), 240));
    ASSERT_TRUE(is_true(display_open(240, 320)));  // orientation 1: as given
    EXPECT_TRUE(is_int_value(member("width"), 240));
    EXPECT_TRUE(is_int_value(member("height"), 320));
    EXPECT_TRUE(is_true(display("orientation", {make_int(4)})));  // 4 & 3 = 0
    ASSERT_TRUE(is_true(display_open(240, 320)));
    EXPECT_TRUE(is_int_value(member("width"), 320));
    EXPECT_TRUE(is_int_value(member("height"), 240));
    int w = 0, h = 0;
    SDL_GetWindowSize(display_state().window, &w, &h);
    EXPECT_EQ(w, 320);
    EXPECT_EQ(h, 240);
}

TEST_F(DisplayTest, TheWindowScaleFitsTheDesktop) {
    boot_settings.window_scale = 4;
    media_test::fake_desktop_h = 1000;  // 4 * 240 + 48 = 1008 does not fit
    {
        Captured out;
        ASSERT_TRUE(is_true(display_open(320, 240)));
        EXPECT_EQ(out.text(), "Window scale x4 does not fit on screen, using x3\n");
    }
    int w = 0, h = 0;
    SDL_GetWindowSize(display_state().window, &w, &h);
    EXPECT_EQ(w, 960);
    EXPECT_EQ(h, 720);
    // The frame is drawn in display pixels and each fills scale x scale
    // pixels of the window once presented.
    ASSERT_NE(display_state().canvas, nullptr);
    SDL_QueryTexture(display_state().canvas, nullptr, nullptr, &w, &h);
    EXPECT_EQ(w, 320);
    EXPECT_EQ(h, 240);
    EXPECT_EQ(SDL_GetRenderTarget(display_state().renderer), display_state().canvas);
    fill_window(kRed);
    SDL_Rect one = {10, 10, 1, 1};
    SDL_SetRenderDrawColor(display_state().renderer, 0, 0, 255, 255);
    SDL_RenderFillRect(display_state().renderer, &one);
    EXPECT_EQ(pixel(10, 10), kBlue);
    display("mode", {make_int(1)});  // no clearing after the present
    ASSERT_TRUE(is_true(display("update")));
    EXPECT_EQ(SDL_GetRenderTarget(display_state().renderer), display_state().canvas);
    SDL_SetRenderTarget(display_state().renderer, nullptr);
    EXPECT_EQ(pixel(30, 30), kBlue);
    EXPECT_EQ(pixel(32, 32), kBlue);
    EXPECT_EQ(pixel(33, 33), kRed);
    SDL_SetRenderTarget(display_state().renderer, display_state().canvas);
    display("mode", {make_int(2)});

    // An unknown desktop does no fitting and says nothing.
    media_test::fake_desktop_w = 0;
    Captured out;
    ASSERT_TRUE(is_true(display_open(320, 240)));
    EXPECT_EQ(out.text(), "");
    SDL_GetWindowSize(display_state().window, &w, &h);
    EXPECT_EQ(w, 1280);
}

TEST_F(DisplayTest, TheViewIsCentredInTheDisplay) {
    EXPECT_TRUE(is_true(assign("viewWidth", make_int(200))));
    EXPECT_TRUE(is_true(assign("viewHeight", make_float(150.9))));
    EXPECT_TRUE(is_int_value(prop("viewHeight"), 150));
    EXPECT_TRUE(is_int_value(member("view_width"), 200));
    EXPECT_TRUE(is_int_value(member("view_height"), 150));
    ASSERT_TRUE(is_true(display_open(320, 240)));
    const SDL_Rect v = display_state().view;
    EXPECT_EQ(v.x, 60);
    EXPECT_EQ(v.y, 45);
    EXPECT_EQ(v.w, 200);
    EXPECT_EQ(v.h, 150);
    EXPECT_EQ(display_state().view_x, 60);
    EXPECT_EQ(display_state().view_y, 45);
    // close sets the view size back to 0; with either at 0 the view is the display.
    EXPECT_TRUE(is_true(display("close")));
    assign("viewWidth", make_int(100));
    ASSERT_TRUE(is_true(display_open(320, 240)));
    EXPECT_EQ(display_state().view.x, 0);
    EXPECT_EQ(display_state().view.w, 320);
    EXPECT_EQ(display_state().view.h, 240);
}

TEST_F(DisplayTest, SkinBackgroundAndClearingAsPixels) {
    picture("skin.bmp", 320, 240, kBlue);
    picture("bg.bmp", 50, 40, kRed);
    assign("viewWidth", make_int(200));
    assign("viewHeight", make_int(150));
    ASSERT_TRUE(is_true(display_open(320, 240)));
    EXPECT_EQ(pixel(0, 0), 0x000000);  // open clears to black
    EXPECT_TRUE(is_true(display("loadTFT", {str("skin.bmp")})));
    EXPECT_EQ(pixel(0, 0), kBlue);     // the skin is copied at once
    const int32_t before = vm.bitmap_bytes;
    EXPECT_TRUE(is_true(display("loadBG", {str("flash:bg.bmp")})));
    EXPECT_GE(vm.bitmap_bytes - before, 50 * 40 * 2);
    EXPECT_TRUE(is_true(assign("showBG", TRUE_VAL)));
    Value at = keep(make_obj(new_list()));
    list_append(as<ObjList>(at), make_int(10));
    list_append(as<ObjList>(at), make_float(5.7));
    EXPECT_TRUE(is_true(assign("posBG", at)));
    draw_state.color_bg = kGreen;

    EXPECT_TRUE(is_true(display("update")));
    EXPECT_EQ(pixel(0, 0), kBlue);      // skin around the view
    EXPECT_EQ(pixel(59, 45), kBlue);
    EXPECT_EQ(pixel(60, 45), kGreen);   // the view cleared with colorBG
    EXPECT_EQ(pixel(259, 194), kGreen);
    EXPECT_EQ(pixel(260, 195), kBlue);
    EXPECT_EQ(pixel(70, 50), kRed);     // background at view + (10, 5)
    EXPECT_EQ(pixel(119, 89), kRed);
    EXPECT_EQ(pixel(120, 50), kGreen);
    EXPECT_EQ(pixel(69, 50), kGreen);

    // Drawing is clipped to the view from the first update on.
    fill_window(kWhite);
    EXPECT_EQ(pixel(0, 0), kBlue);
    EXPECT_EQ(pixel(60, 45), kWhite);

    // Without autoClear and showBG the skin copied over the whole window
    // shows through the view, with no background on it.
    assign("autoClear", make_int(0));
    assign("showBG", FALSE_VAL);
    EXPECT_TRUE(is_false(prop("autoClear")));
    display("update");
    EXPECT_EQ(pixel(60, 45), kBlue);
    EXPECT_EQ(pixel(70, 50), kBlue);

    // Mode 1: the whole window is the program's; autoClear comes back on.
    EXPECT_TRUE(is_true(display("mode", {make_int(1)})));
    EXPECT_TRUE(is_true(prop("autoClear")));
    EXPECT_TRUE(is_int_value(display("mode"), 1));
    display("update");
    fill_window(kWhite);
    EXPECT_EQ(pixel(0, 0), kWhite);
    display("update");
    EXPECT_EQ(pixel(0, 0), kBlue);     // only the skin copy
    EXPECT_EQ(pixel(60, 45), kBlue);   // and no clearing inside the view

    EXPECT_TRUE(is_true(display("close")));
    EXPECT_EQ(vm.bitmap_bytes, before);  // the background's count goes with it
    EXPECT_TRUE(is_true(prop("autoClear")));
    EXPECT_TRUE(is_false(prop("showBG")));
}

TEST_F(DisplayTest, PicturesThatCannotBeLoaded) {
    Captured out;
    EXPECT_TRUE(is_error(display("loadTFT", {str("skin.bmp")})));  // missing
    EXPECT_EQ(as_error(display("loadTFT", {str("skin.bmp")})), ERR_FILE_READ_FAIL);
    EXPECT_TRUE(is_false(display("loadBG", {str("bg.bmp")})));
    const std::string host = path("skin.bmp"), bg = path("bg.bmp");
    std::string text = out.text();
    EXPECT_NE(text.find("Error loading image (" + host + "): [ERROR] File " + host + " could not be opened.\n"),
              std::string::npos);
    EXPECT_NE(text.find("Error al cargar la imagen: [ERROR] File " + bg + " could not be opened.\n"), std::string::npos);

    // A readable picture before any window: no texture can be made.
    picture("p.bmp", 2, 2, kRed);
    Captured more;
    EXPECT_EQ(as_error(display("loadTFT", {make_int(1), make_int(2), str("p.bmp")})), ERR_UNKNOWN);
    EXPECT_TRUE(is_false(display("loadBG", {str("p.bmp")})));
    text = more.text();
    EXPECT_NE(text.find("Error creating texture: "), std::string::npos);
    EXPECT_NE(text.find("Error al crear la textura: "), std::string::npos);

    Captured longer;
    EXPECT_EQ(as_error(display("loadTFT", {str(std::string(300, 'a'))})), ERR_UNKNOWN);
    EXPECT_EQ(longer.text(), "File name too long\n");
}

TEST_F(DisplayTest, FramePacingOnTheClock) {
    media_clock.counter = media_test::creeping_counter;
    ASSERT_TRUE(is_true(display_open(64, 48)));
    EXPECT_TRUE(is_true(display("update")));  // no rate: no pacing
    EXPECT_TRUE(media_test::slept.empty());

    EXPECT_TRUE(is_true(assign("fps", make_int(60))));
    EXPECT_TRUE(is_int_value(prop("fps"), 60));
    // On time: each update waits for its frame and counts 1.
    const uint64_t start = media_test::fake_us;
    for (int i = 0; i < 3; ++i) EXPECT_TRUE(is_int_value(display("update"), 1));
    EXPECT_GE(media_test::fake_us - start, 2u * 16666);
    EXPECT_FALSE(media_test::slept.empty());
    for (uint32_t ms : media_test::slept) EXPECT_LE(ms, 16u);   // the last 2 ms are spun
    // 50 ms late: 50000 * 60 / 1000000 = 3 missed frames, plus this one.
    media_test::fake_us += 16667 + 50000;
    EXPECT_TRUE(is_int_value(display("update"), 4));
    // 200 ms late: the run starts again.
    media_test::fake_us += 200000;
    EXPECT_TRUE(is_int_value(display("update"), 1));
    EXPECT_TRUE(is_int_value(display("update"), 1));

    EXPECT_TRUE(is_true(assign("fps", make_int(2000))));
    EXPECT_TRUE(is_int_value(prop("fps"), 1000));
    EXPECT_TRUE(is_true(assign("fps", make_float(-5.0))));
    EXPECT_TRUE(is_int_value(prop("fps"), 0));
    EXPECT_TRUE(is_true(display("update")));
}

TEST_F(DisplayTest, DtAndTheFrameClock) {
    use("Draw");
    const uint32_t registered = frame_clock.ticks;
    EXPECT_EQ(frame_clock.previous_ticks, registered);
    EXPECT_TRUE(is_float_value(prop("dt"), 0.0));
    display("update");
    EXPECT_TRUE(is_float_value(prop("dt"), 0.0));  // the first update leaves it at 0
    media_test::fake_us += 30000;
    display("update");
    EXPECT_NEAR(as_float(prop("dt")), 0.03, 1e-6);
    EXPECT_EQ(frame_clock.ticks - frame_clock.previous_ticks, 30u);
    EXPECT_NEAR(frame_clock.delta, 0.03f, 1e-6);
    media_test::fake_us += 500000;
    display("update");
    EXPECT_NEAR(as_float(prop("dt")), 0.15, 1e-6);  // clamped
    EXPECT_NEAR(frame_clock.delta, 0.5f, 1e-6);      // the frame clock is not
}

// KIVO_FRAME_STEP_MS: every frame lasts the given time whatever the clock
// says; fractions of a millisecond carry into the ticks. A value that is not
// a positive number leaves the real clock in charge.
TEST_F(DisplayTest, AFixedFrameStepReplacesTheClock) {
    use("Draw");
    setenv("KIVO_FRAME_STEP_MS", "12.5", 1);
    const uint32_t start = frame_clock.ticks;
    std::vector<uint32_t> ticks;
    for (int k = 0; k < 4; ++k) {
        media_test::fake_us += 700000;  // ignored
        display("update");
        EXPECT_FLOAT_EQ(frame_clock.delta, 0.0125f);
        ticks.push_back(frame_clock.ticks - start);
    }
    EXPECT_EQ(ticks, (std::vector<uint32_t>{12, 25, 37, 50}));
    // Display.dt follows the step too, under the ceiling of a real frame.
    setenv("KIVO_FRAME_STEP_MS", "40", 1);
    for (int k = 0; k < 3; ++k) {
        media_test::fake_us += 1000 + 90000 * k;  // ignored
        display("update");
        EXPECT_NEAR(as_float(prop("dt")), 0.04, 1e-6);
    }
    setenv("KIVO_FRAME_STEP_MS", "500", 1);
    display("update");
    EXPECT_NEAR(as_float(prop("dt")), 0.15, 1e-6);
    EXPECT_FLOAT_EQ(frame_clock.delta, 0.5f);
    unsetenv("KIVO_FRAME_STEP_MS");
    display("update");  // back on the real clock
    media_test::fake_us += 20000;
    display("update");
    EXPECT_NEAR(as_float(prop("dt")), 0.02, 1e-6);
    for (const char* bad : {"0", "-5", "fast", "12ms", ""}) {
        setenv("KIVO_FRAME_STEP_MS", bad, 1);
        media_test::fake_us += 40000;
        display("update");
        EXPECT_NEAR(frame_clock.delta, 0.04f, 1e-6) << bad;
    }
    unsetenv("KIVO_FRAME_STEP_MS");
}

TEST_F(DisplayTest, MisuseValuesAndRaisedErrors) {
    Value list1 = keep(make_obj(new_list()));
    list_append(as<ObjList>(list1), make_int(1));
    Value bad_pair = keep(make_obj(new_list()));
    list_append(as<ObjList>(bad_pair), str("a"));
    list_append(as<ObjList>(bad_pair), make_int(1));
    const Value s = str("x"), i = make_int(1);
    struct Case {
        const char* member;
        std::vector<Value> args;
        int error;
    };
    const std::vector<Case> cases = {
        {"open", {i}, ERR_INVALID_ARG_NUMBER}, {"open", {make_float(320.0), i}, ERR_TYPE_MISMATCH},
        {"close", {i}, ERR_INVALID_ARG_NUMBER}, {"update", {i}, ERR_INVALID_ARG_NUMBER},
        {"orientation", {}, ERR_INVALID_ARG_NUMBER}, {"orientation", {make_float(1.0)}, ERR_TYPE_MISMATCH},
        {"backlight", {}, ERR_INVALID_ARG_NUMBER}, {"backlight", {s}, ERR_TYPE_MISMATCH},
        {"loadBG", {}, ERR_INVALID_ARG_NUMBER}, {"loadBG", {i}, ERR_TYPE_MISMATCH},
        {"mode", {i, i}, ERR_INVALID_ARG_NUMBER}, {"mode", {make_int(3)}, ERR_TYPE_MISMATCH},
        {"mode", {make_int(-1)}, ERR_TYPE_MISMATCH}, {"mode", {s}, ERR_TYPE_MISMATCH},
        {"posBG", {}, ERR_INVALID_ARG_NUMBER}, {"posBG", {list1}, ERR_INVALID_ARG_NUMBER},
        {"posBG", {i}, ERR_TYPE_MISMATCH}, {"posBG", {bad_pair}, ERR_TYPE_MISMATCH},
        {"viewWidth", {s}, ERR_TYPE_MISMATCH}, {"viewHeight", {NIL_VAL}, ERR_TYPE_MISMATCH},
        {"showBG", {s}, ERR_TYPE_MISMATCH}, {"autoClear", {make_float(1.0)}, ERR_TYPE_MISMATCH},
    };
    for (const Case& c : cases) {
        Value* slots = vm.stack_top;
        push(make_obj(display_));
        for (Value a : c.args) push(a);
        Value native = member(c.member);
        Value result = as<ObjNative>(native)->function(static_cast<int>(c.args.size()), slots);
        vm.stack_top = slots;
        EXPECT_TRUE(is_error(result) && as_error(result) == c.error)
            << c.member << " with " << c.args.size() << " arguments: " << raised(keep(result));
    }
    EXPECT_EQ(raised(display("loadTFT", {s, s})), "ERR_INVALID_ARG_NUMBER: Wrong argument count in 'Display.skin()'.");
    EXPECT_EQ(raised(display("loadTFT", {s, i, s})),
              "ERR_TYPE_MISMATCH: Invalid argument type in 'Display.skin( > x <, y, fileName)'.");
    EXPECT_EQ(raised(display("loadTFT", {i, s, s})),
              "ERR_TYPE_MISMATCH: Invalid argument type in 'Display.skin( x , > y < , fileName)'.");
    EXPECT_EQ(raised(display("loadTFT", {i})), "ERR_TYPE_MISMATCH: Invalid argument type in 'Display.skin(fileName)'.");
    EXPECT_EQ(raised(display("fps", {i, i})), "ERR_INVALID_ARG_NUMBER: Display.fps expects 0 or 1 argument.");
    EXPECT_EQ(raised(display("fps", {s})), "ERR_TYPE_MISMATCH: Display.fps must be a number.");
    EXPECT_EQ(raised(display("dt", {make_float(1.0)})), "ERR_INVALID_OPERATION: Display.dt is read-only.");
    // Accepted forms.
    EXPECT_TRUE(is_true(display("backlight", {TRUE_VAL})));
    EXPECT_TRUE(is_true(display("posBG", {make_int(3), make_float(-4.5)})));
    EXPECT_EQ(display_state().bg_x, 3);
    EXPECT_EQ(display_state().bg_y, -4);
    EXPECT_TRUE(is_int_value(display("mode"), 2));
    EXPECT_TRUE(is_true(display("mode", {make_float(0.5)})));
    EXPECT_TRUE(is_int_value(display("mode"), 0));
    // Before open and after close nothing is drawn and nothing fails.
    EXPECT_TRUE(is_true(display("update")));
    EXPECT_TRUE(is_true(display("close")));
    EXPECT_TRUE(is_true(display("close")));
}

int renderer_gone_calls = 0;
void count_renderer_gone() { ++renderer_gone_calls; }

TEST_F(DisplayTest, TexturesGoWithTheirRendererAndComeBackOnUse) {
    display_on_renderer_gone(count_renderer_gone);
    renderer_gone_calls = 0;
    picture("b.bmp", 4, 4, kRed);
    picture("s.bmp", 8, 8, kGreen);
    ASSERT_TRUE(is_true(display_open(32, 32)));
    Value b = call(use("Bitmap"), "load", {str("b.bmp")});
    ObjBitmap* bm = as<ObjBitmap>(b);
    ASSERT_NE(bm->texture, nullptr);
    display("loadTFT", {str("s.bmp")});
    display("loadBG", {str("s.bmp")});

    EXPECT_TRUE(is_true(display("close")));
    EXPECT_EQ(renderer_gone_calls, 1);
    EXPECT_EQ(bm->texture, nullptr);
    EXPECT_EQ(display_state().skin, nullptr);
    EXPECT_EQ(display_state().background, nullptr);
    EXPECT_EQ(bitmap_texture(bm), nullptr);  // no renderer, no texture

    // A second open, and a third without a close between: each renderer gets
    // its own texture, and drawing with it shows the picture.
    for (int round = 0; round < 2; ++round) {
        ASSERT_TRUE(is_true(display_open(32, 32)));
        SDL_Texture* t = bitmap_texture(bm);
        ASSERT_NE(t, nullptr);
        SDL_Rect at = {8, 8, 4, 4};
        SDL_RenderCopy(display_state().renderer, t, nullptr, &at);
        EXPECT_EQ(pixel(9, 9), kRed);
        EXPECT_EQ(pixel(12, 12), 0x000000);
    }
    EXPECT_EQ(renderer_gone_calls, 2);
    // The window stays open: the collector frees the bitmap at teardown with
    // the texture of a renderer that is gone by then or still alive, never freed.
}

TEST_F(DisplayTest, TheCloseButtonStopsTheProgram) {
    ASSERT_TRUE(is_true(display_open(32, 32)));
    clear_stop_request();
    EXPECT_TRUE(is_true(display("update")));
    EXPECT_FALSE(stop_requested());
    SDL_Event quit;
    quit.type = SDL_QUIT;
    ASSERT_EQ(SDL_PushEvent(&quit), 1);
    EXPECT_TRUE(is_true(display("update")));
    EXPECT_TRUE(stop_requested());
    clear_stop_request();
}

}  // namespace
