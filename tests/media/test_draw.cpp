// The Draw module on the headless renderer: every primitive read back as
// pixels (filled and outline forms, the view-relative and display-absolute
// frames of reference, clipping), text in the font, bitmaps with their colour
// key and rotation, batches, byte images through a palette, and the misuse values.
#include "media_test.h"

#include "media/draw.h"
#include "natives/bytes_module.h"

#include <SDL2/SDL_ttf.h>

namespace {

constexpr uint32_t kRed = 0xFF0000, kGreen = 0x00FF00, kBlue = 0x0000FF, kWhite = 0xFFFFFF, kBlack = 0;

class DrawTest : public MediaTest {
protected:
    void SetUp() override {
        MediaTest::SetUp();
        draw_ = use("Draw");
    }
    Value draw(const char* name, std::initializer_list<Value> args = {}) { return call(draw_, name, args); }
    // Opens 320 x 240 with a 200 x 150 view: its origin is (60, 45).
    void open_with_view() {
        display("viewWidth", {make_int(200)});
        display("viewHeight", {make_int(150)});
        ASSERT_TRUE(is_true(display_open(320, 240)));
    }
    Value array(std::initializer_list<Value> items) {
        Value n = make_int(static_cast<int32_t>(items.size()));
        ObjArray* a = new_array(1, &n);
        keep(make_obj(a));
        int i = 0;
        for (Value v : items) a->elements[i++] = v;
        return make_obj(a);
    }
    Value bitmap(const char* name, int w, int h, std::vector<uint32_t> pixels, int key = 0) {
        BmpWriter b;
        b.width = w;
        b.height = -h;  // top-down: pixels row by row from the top
        b.pixels = std::move(pixels);
        write_file(name, b.bytes());
        return call(use("Bitmap"), "load", {str(name), make_int(key)});
    }
    int count(uint32_t colour, int x0, int y0, int x1, int y1) {
        int n = 0;
        for (int y = y0; y <= y1; ++y)
            for (int x = x0; x <= x1; ++x) n += pixel(x, y) == colour;
        return n;
    }
    static Value i(int v) { return make_int(v); }
    ObjModule* draw_ = nullptr;
};

// Equal up to the rounding of the bitmaps' 16-bit pixels.
bool near(uint32_t a, uint32_t b) {
    for (int shift = 0; shift < 24; shift += 8)
        if (std::abs(static_cast<int>((a >> shift) & 0xFF) - static_cast<int>((b >> shift) & 0xFF)) > 8) return false;
    return true;
}

bool is_error_code(Value v, int code) { return is_error(v) && as_error(v) == code; }

TEST_F(DrawTest, ColoursAndTheTwoFramesOfReference) {
    EXPECT_TRUE(is_int_value(draw("color"), 0xFFFFFF));
    EXPECT_TRUE(is_int_value(draw("colorBG"), 0));
    EXPECT_TRUE(is_int_value(draw("font"), 1));
    open_with_view();
    // Bits above the lowest 24 read back and are not drawn.
    EXPECT_TRUE(is_true(draw("color", {i(0x7F345678)})));
    EXPECT_TRUE(is_int_value(draw("color"), 0x7F345678));
    EXPECT_TRUE(is_nil(draw("setPixel", {i(0), i(0)})));
    EXPECT_EQ(pixel(60, 45), 0x345678u);
    draw("color", {i(kRed)});
    draw("line", {i(0), i(0), i(0), i(0)});
    EXPECT_EQ(pixel(0, 0), kRed);
    draw("setPixel", {list({make_float(2.9), i(1)})});
    EXPECT_EQ(pixel(62, 46), kRed);
    // cls fills the view only.
    EXPECT_TRUE(is_nil(draw("cls", {i(kBlue)})));
    EXPECT_EQ(pixel(60, 45), kBlue);
    EXPECT_EQ(pixel(259, 194), kBlue);
    EXPECT_EQ(pixel(59, 45), kBlack);
    EXPECT_EQ(pixel(0, 0), kRed);
    EXPECT_TRUE(is_true(draw("colorBG", {i(kGreen)})));
    draw("cls");
    EXPECT_EQ(pixel(100, 100), kGreen);
    // getPixel is display-absolute.
    EXPECT_TRUE(is_int_value(draw("getPixel", {i(100), i(100)}), kGreen));
    EXPECT_TRUE(is_int_value(draw("getPixel", {i(0), i(0)}), kRed));
}

TEST_F(DrawTest, RectanglesEllipsesAndCircles) {
    ASSERT_TRUE(is_true(display_open(320, 240)));
    draw("rect", {i(10), i(10), i(0), i(5)});  // a vertical line of 6 pixels
    EXPECT_EQ(count(kWhite, 0, 0, 40, 40), 6);
    EXPECT_EQ(pixel(10, 15), kWhite);
    draw("cls");
    draw("rect", {i(10), i(10), i(4), i(3)});
    EXPECT_EQ(count(kWhite, 0, 0, 40, 40), 10);  // the outline of x 10..13, y 10..12
    EXPECT_EQ(pixel(13, 12), kWhite);
    EXPECT_EQ(pixel(11, 11), kBlack);
    draw("cls");
    draw("rect", {i(10), i(10), i(4), i(3), TRUE_VAL});
    EXPECT_EQ(count(kWhite, 0, 0, 40, 40), 12);
    draw("cls");
    draw("ellipse", {i(20), i(20), i(0), i(0)});
    EXPECT_EQ(count(kWhite, 0, 0, 40, 40), 1);
    draw("cls");
    draw("circle", {i(20), i(20), i(-3)});
    EXPECT_EQ(count(kWhite, 0, 0, 40, 40), 0);
    draw("circle", {i(20), i(20), i(5)});
    EXPECT_EQ(pixel(25, 20), kWhite);
    EXPECT_EQ(pixel(20, 20), kBlack);
    draw("circle", {i(20), i(20), i(5), TRUE_VAL});
    EXPECT_EQ(pixel(20, 20), kWhite);
    draw("cls");
    draw("ellipse", {i(50), i(50), i(10), i(4), TRUE_VAL});
    EXPECT_EQ(pixel(59, 50), kWhite);
    EXPECT_EQ(pixel(50, 55), kBlack);
    // Clipped at the edges of the target: nothing outside is touched, nothing fails.
    EXPECT_TRUE(is_nil(draw("circle", {i(0), i(0), i(30), TRUE_VAL})));
    EXPECT_EQ(pixel(0, 0), kWhite);
    EXPECT_TRUE(is_nil(draw("rect", {i(300), i(220), i(100), i(100), TRUE_VAL})));
    EXPECT_EQ(pixel(319, 239), kWhite);
}

TEST_F(DrawTest, ClippingToTheViewAfterTheFirstUpdate) {
    open_with_view();
    display("update");
    draw("rect", {i(-30), i(-30), i(400), i(400), TRUE_VAL});
    EXPECT_EQ(pixel(60, 45), kWhite);
    EXPECT_EQ(pixel(259, 194), kWhite);
    EXPECT_EQ(pixel(59, 44), kBlack);
    EXPECT_EQ(pixel(260, 195), kBlack);
}

TEST_F(DrawTest, Polygons) {
    ASSERT_TRUE(is_true(display_open(320, 240)));
    EXPECT_TRUE(is_error_code(draw("polygon", {list({i(1), i(2), i(3), i(4), i(5)})}), ERR_INVALID_VALUE));
    EXPECT_TRUE(is_true(draw("polygon", {list({i(1), i(2), i(3), i(4)})})));
    EXPECT_EQ(count(kWhite, 0, 0, 10, 10), 0);
    // A corner that is no number refuses the call and draws nothing.
    EXPECT_TRUE(is_error_code(draw("polygon", {list({i(10), i(10), str("x"), i(30), i(10), i(30)})}), ERR_TYPE_MISMATCH));
    EXPECT_EQ(count(kWhite, 0, 0, 40, 40), 0);
    Value triangle = list({i(10), i(10), i(40), i(10), i(10), i(40)});
    EXPECT_TRUE(is_true(draw("polygon", {triangle})));
    EXPECT_EQ(pixel(25, 10), kWhite);
    EXPECT_EQ(pixel(10, 25), kWhite);
    EXPECT_EQ(pixel(15, 15), kBlack);
    EXPECT_TRUE(is_true(draw("polygon", {triangle, TRUE_VAL})));
    EXPECT_EQ(pixel(15, 15), kWhite);
    EXPECT_EQ(pixel(35, 35), kBlack);
}

// The list fits under the heap limit but its corners' buffers do not: an
// error value for the program, not the end of it.
TEST_F(DrawTest, PolygonPastTheHeapLimitIsOutOfMemory) {
    ASSERT_TRUE(is_true(display_open(320, 240)));
    Value corners = list({});
    for (int k = 0; k < 5000; ++k) {
        list_append(as<ObjList>(corners), i(k % 300));
        list_append(as<ObjList>(corners), i(k % 200));
    }
    collect_garbage();  // no garbage left whose collection would make room
    const uint64_t saved = heap_limit();
    set_heap_limit(vm.bytes_allocated + 5000);  // the buffers need 20000 bytes
    const Value result = draw("polygon", {corners, TRUE_VAL});
    set_heap_limit(saved);
    EXPECT_TRUE(is_error_code(result, ERR_OUT_OF_MEMORY));
    EXPECT_EQ(count(kWhite, 0, 0, 319, 239), 0);
    EXPECT_TRUE(is_true(draw("polygon", {corners, TRUE_VAL})));
}

TEST_F(DrawTest, TextIsDrawnInItsBoxInItsColour) {
    open_with_view();
    EXPECT_TRUE(is_nil(draw("text", {i(0), i(0), str("")})));
    EXPECT_EQ(count(kWhite, 55, 40, 100, 70), 0);
    EXPECT_TRUE(is_nil(draw("text", {i(5), i(5), str("Hi #"), i(kGreen)})));
    int w = 0, h = 0;
    ASSERT_EQ(TTF_SizeUTF8(display_state().font, "Hi #", &w, &h), 0);
    const int x0 = 65, y0 = 50;
    int inside = 0;
    for (int y = y0 - 5; y < y0 + h + 5; ++y)
        for (int x = x0 - 5; x < x0 + w + 5; ++x) {
            const uint32_t p = pixel(x, y);
            const bool in_box = x >= x0 && x < x0 + w && y >= y0 && y < y0 + h;
            if (!in_box) {
                EXPECT_EQ(p, kBlack) << x << "," << y;
            } else {
                EXPECT_TRUE(p == kGreen || p == kBlack) << x << "," << y;
            }
            inside += in_box && p == kGreen;
        }
    EXPECT_GT(inside, 20);
}

TEST_F(DrawTest, BitmapsWithTheirColourKeyAndRotation) {
    ASSERT_TRUE(is_true(display_open(320, 240)));
    // 4 x 2: the top row red, green, blue, key (white); the bottom row key.
    Value b = bitmap("b.bmp", 4, 2, {kRed, kGreen, kBlue, kWhite, kWhite, kWhite, kWhite, kWhite}, kWhite);
    ASSERT_TRUE(is_obj_kind(ObjType::Bitmap, b));
    draw("cls", {i(0x202020)});
    EXPECT_TRUE(is_nil(draw("bitmap", {i(10), i(10), b})));
    EXPECT_EQ(pixel(10, 10), kRed);
    EXPECT_EQ(pixel(12, 10), kBlue);
    EXPECT_EQ(pixel(13, 10), 0x202020u);  // the key is not drawn
    EXPECT_EQ(pixel(10, 11), 0x202020u);
    draw("bitmapOpaque", {i(20), i(10), b});
    EXPECT_TRUE(near(pixel(23, 10), kWhite));  // here it is
    EXPECT_EQ(pixel(20, 10), kRed);
    // 180 degrees about the centre (2, 1): the top row lands reversed on the bottom.
    draw("bitmap", {i(30), i(10), b, i(180)});
    EXPECT_EQ(pixel(33, 11), kRed);
    EXPECT_EQ(pixel(31, 11), kBlue);
    EXPECT_EQ(pixel(33, 10), 0x202020u);
    // 90 degrees clockwise about the centre of a 4 x 4: the top row becomes the right column.
    Value sq = bitmap("sq.bmp", 4, 4, {kRed, kGreen, kBlue, kWhite, kWhite, kWhite, kWhite, kWhite}, kWhite);
    draw("bitmap", {i(50), i(50), sq, make_float(90.7)});
    EXPECT_EQ(pixel(53, 50), kRed);
    EXPECT_TRUE(near(pixel(53, 51), kGreen));
    EXPECT_EQ(pixel(53, 52), kBlue);
    EXPECT_EQ(pixel(50, 50), 0x202020u);
    EXPECT_EQ(pixel(53, 53), 0x202020u);
    // A batch copies the bitmap at each pair; a pair with a non-number is skipped.
    draw("cls", {i(0x202020)});
    EXPECT_TRUE(is_nil(draw("bitmapBatch", {b, array({i(0), i(0), str("x"), i(5), i(100), i(100)})})));
    EXPECT_EQ(pixel(0, 0), kRed);
    EXPECT_EQ(pixel(100, 100), kRed);
    EXPECT_TRUE(is_error_code(draw("bitmapBatch", {b, array({i(0)})}), ERR_INVALID_VALUE));
    EXPECT_TRUE(is_error_code(draw("bitmapBatch", {b, array({i(0), i(1), i(2)})}), ERR_INVALID_VALUE));
    EXPECT_TRUE(is_error_code(draw("bitmapBatch", {b, list({i(0), i(0)})}), ERR_TYPE_MISMATCH));
}

TEST_F(DrawTest, BytesThroughAPalette) {
    ASSERT_TRUE(is_true(display_open(320, 240)));
    Value bytes = keep(make_obj(new_bytes_object(4)));
    uint8_t* data = bytes_buffer_of(bytes)->data;
    data[0] = 0, data[1] = 1, data[2] = 2, data[3] = 3;
    // Byte 3 has no palette entry: it is drawn black.
    Value palette = array({i(kRed), i(kGreen), i(kBlue)});
    draw("cls", {i(kWhite)});
    EXPECT_TRUE(is_nil(draw("bytes", {i(0), i(0), i(2), i(2), bytes, palette})));
    // Stretched over the whole target: each byte covers a quarter.
    EXPECT_EQ(pixel(10, 10), kRed);
    EXPECT_EQ(pixel(300, 10), kGreen);
    EXPECT_EQ(pixel(10, 200), kBlue);
    EXPECT_EQ(pixel(300, 200), kBlack);
    Value three = keep(make_obj(new_bytes_object(3)));
    EXPECT_TRUE(is_error_code(draw("bytes", {i(0), i(0), i(2), i(2), three, palette}), ERR_INDEX_OUT_OF_RANGE));
    EXPECT_TRUE(is_error_code(draw("bytes", {i(0), i(0), i(-2), i(-2), bytes, palette}), ERR_INVALID_VALUE));
    EXPECT_TRUE(is_error_code(draw("bytes", {i(0), i(0), make_float(2), i(2), bytes, palette}), ERR_TYPE_MISMATCH));
    EXPECT_TRUE(is_error_code(draw("bytes", {i(0), i(0), i(2), i(2), bytes}), ERR_INVALID_ARG_NUMBER));
}

TEST_F(DrawTest, GetPixelUnderAWindowScale) {
    boot_settings.window_scale = 2;
    ASSERT_TRUE(is_true(display_open(320, 240)));
    draw("color", {i(kRed)});
    draw("setPixel", {i(100), i(50)});
    EXPECT_TRUE(is_int_value(draw("getPixel", {i(100), i(50)}), kRed));
    EXPECT_TRUE(is_int_value(draw("getPixel", {i(101), i(50)}), 0));
    EXPECT_TRUE(is_int_value(draw("getPixel", {i(100), i(51)}), 0));
}

TEST_F(DrawTest, MisuseValuesAndTheFontIndex) {
    struct Case {
        const char* member;
        std::vector<Value> args;
        int code;
    };
    const Case cases[] = {
        {"line", {i(1), i(2), i(3)}, ERR_INVALID_ARG_NUMBER},
        {"line", {i(1), i(2), i(3), str("4")}, ERR_TYPE_MISMATCH},
        {"rect", {i(1), i(2), i(3), i(4), i(1)}, ERR_TYPE_MISMATCH},
        {"circle", {i(1), i(2)}, ERR_INVALID_ARG_NUMBER},
        {"setPixel", {list({i(1)})}, ERR_INVALID_VALUE},
        {"setPixel", {i(1)}, ERR_TYPE_MISMATCH},
        {"text", {i(1), i(2), i(3)}, ERR_TYPE_MISMATCH},
        {"bitmap", {i(1), i(2), i(3)}, ERR_TYPE_MISMATCH},
        {"cls", {str("red")}, ERR_TYPE_MISMATCH},
        {"color", {make_float(1.5)}, ERR_TYPE_MISMATCH},
        {"sprite", {i(1)}, ERR_TYPE_MISMATCH},
        {"polygon", {array({i(1), i(2)})}, ERR_TYPE_MISMATCH},
    };
    for (const Case& c : cases) {
        Value native = NIL_VAL;
        ASSERT_TRUE(table_get(&draw_->members, make_obj(copy_string(c.member)), &native));
        Value* slots = vm.stack_top;
        push(make_obj(draw_));
        for (Value a : c.args) push(a);
        Value r = as<ObjNative>(native)->function(static_cast<int>(c.args.size()), slots);
        vm.stack_top = slots;
        EXPECT_TRUE(is_error_code(r, c.code)) << c.member;
    }
    EXPECT_EQ(raised(draw("font", {i(9)})), "ERR_INVALID_VALUE: Font index out of range in 'draw.font(nfont)'. Valid: 0..8.");
    EXPECT_EQ(raised(draw("font", {str("a")})), "ERR_TYPE_MISMATCH: The «font» property must be an integer.");
    EXPECT_TRUE(is_true(draw("font", {i(3)})));
    EXPECT_TRUE(is_int_value(draw("font"), 3));
    // Before Display.open nothing is drawn and nothing fails.
    EXPECT_TRUE(is_nil(draw("line", {i(1), i(2), i(3), i(4)})));
}

TEST_F(DrawTest, DrawingBeforeOpenDoesNothing) {
    EXPECT_TRUE(is_nil(draw("rect", {i(1), i(2), i(3), i(4), TRUE_VAL})));
    EXPECT_TRUE(is_nil(draw("text", {i(1), i(2), str("x")})));
    EXPECT_TRUE(is_nil(draw("getPixel", {i(1), i(2)})));
    EXPECT_TRUE(is_true(draw("polygon", {list({i(1), i(2), i(3), i(4), i(5), i(6)}), TRUE_VAL})));
}

}  // namespace
