// LED strips: their place in the pixel pool, pixels and colours, show and
// close, the finalizer, and pool records the simulator scribbled over.
#include "board_test.h"

#include <cstring>

namespace {

class LedTest : public BoardTest {
protected:
    void SetUp() override {
        BoardTest::SetUp();
        led_ = use("LED");
    }
    Value strip(int32_t pin, int32_t count) { return call(led_, "new", {make_int(pin), make_int(count)}); }
    uint8_t record(int slot, std::size_t field) { return sim::get8(peer(), sim::strip_at(slot) + field); }
    uint16_t offset_of(int slot) { return sim::get16(peer(), sim::strip_at(slot) + sim::kStripOffset); }
    const uint8_t* pool() { return peer() + sim::kPoolBase; }

    ObjModule* led_ = nullptr;
};

std::string alloc_error(int pin, int count) {
    return "ERR_INVALID_OPERATION: Could not allocate LED strip (pin:" + std::to_string(pin) +
           ", count:" + std::to_string(count) + "). No free slots or pixel pool full.";
}

std::vector<int> rgb(Value list) {
    std::vector<int> out;
    if (!is_list(list)) return out;
    for (int i = 0; i < as<ObjList>(list)->count; ++i) out.push_back(as_int(as<ObjList>(list)->items[i]));
    return out;
}

}  // namespace

TEST_F(LedTest, StripsShareThePool) {
    for (int s = 0; s < 8; ++s) {
        ASSERT_TRUE(is_obj_kind(ObjType::Abstract, strip(s, 256))) << s;
        EXPECT_EQ(record(s, sim::kStripActive), 1);
        EXPECT_EQ(offset_of(s), 768 * s);
        EXPECT_EQ(sim::get16(peer(), sim::strip_at(s) + sim::kStripCount), 256);
        EXPECT_EQ(record(s, sim::kStripBrightness), 255);
    }
    EXPECT_EQ(raised(strip(9, 1)), alloc_error(9, 1));
}

TEST_F(LedTest, PoolSpaceIsReusedOnlyAboveTheLastStrip) {
    Value a = strip(1, 1024);
    strip(2, 1024);
    EXPECT_EQ(raised(strip(3, 1)), alloc_error(3, 1));
    method(a, "close");
    // A's space lies below B: a small strip does not fit above B either.
    EXPECT_EQ(raised(strip(3, 1)), alloc_error(3, 1));
    release();

    BoardTest::TearDown();
    BoardTest::SetUp();
    led_ = use("LED");
    Value first = strip(1, 100);
    strip(2, 100);
    method(first, "close");
    strip(3, 50);
    EXPECT_EQ(offset_of(0), 600);   // C took A's free record, placed after B
    EXPECT_EQ(record(0, sim::kStripPin), 3);
}

TEST_F(LedTest, PixelsColoursAndShow) {
    Value s = strip(300, 4);
    EXPECT_EQ(record(0, sim::kStripPin), 44);
    auto* object = as<ObjAbstract>(s);
    char* text = object->to_text_fn(object);
    EXPECT_STREQ(text, "<ledstrip pin:44 leds:4>");
    std::free(text);

    EXPECT_TRUE(is_true(method(s, "setPixel", {make_int(0), make_int(300), make_int(-4), make_int(7)})));
    EXPECT_EQ(rgb(method(s, "getPixel", {make_int(0)})), (std::vector<int>{255, 0, 7}));
    method(s, "setPixel", {make_int(1), make_float(9.5), str("x"), make_int(128)});
    EXPECT_EQ(rgb(method(s, "getPixel", {make_int(1)})), (std::vector<int>{0, 0, 128}));

    // Hue wraps round the circle; no saturation is grey at the value.
    const struct {
        int h, s, v;
        std::vector<int> want;
    } colours[] = {
        {0, 255, 255, {255, 0, 0}},   {360, 255, 255, {255, 0, 0}}, {120, 255, 255, {0, 255, 0}},
        {-60, 255, 255, {255, 0, 254}}, {300, 255, 255, {255, 0, 254}}, {77, 0, 90, {90, 90, 90}},
        {30, 255, 200, {200, 100, 0}},
    };
    for (const auto& c : colours) {
        method(s, "setHSV", {make_int(2), make_int(c.h), make_int(c.s), make_int(c.v)});
        EXPECT_EQ(rgb(method(s, "getPixel", {make_int(2)})), c.want) << c.h << " " << c.s << " " << c.v;
    }

    // The pool changes only at show, with the brightness and the changed flag.
    EXPECT_EQ(pool()[0], 0);
    method(s, "setBrightness", {make_int(40)});
    EXPECT_EQ(record(0, sim::kStripBrightness), 255);
    EXPECT_TRUE(is_true(method(s, "show")));
    EXPECT_EQ(std::vector<uint8_t>(pool(), pool() + 6), (std::vector<uint8_t>{255, 0, 7, 0, 0, 128}));
    EXPECT_EQ(record(0, sim::kStripBrightness), 40);
    EXPECT_EQ(record(0, sim::kStripChanged), 1);
    sim::put8(peer(), sim::strip_at(0) + sim::kStripChanged, 0);
    method(s, "setBrightness", {make_int(999)});
    method(s, "fill", {make_int(1), make_int(2), make_int(3)});
    method(s, "show");
    EXPECT_EQ(record(0, sim::kStripBrightness), 255);
    EXPECT_EQ(std::vector<uint8_t>(pool() + 9, pool() + 12), (std::vector<uint8_t>{1, 2, 3}));
    method(s, "setBrightness", {str("dim")});
    method(s, "fillHSV", {make_int(120), make_int(255), make_int(255)});
    EXPECT_EQ(rgb(method(s, "getPixel", {make_int(3)})), (std::vector<int>{0, 255, 0}));
    method(s, "clear");
    EXPECT_EQ(rgb(method(s, "getPixel", {make_int(3)})), (std::vector<int>{0, 0, 0}));
    EXPECT_EQ(pool()[9], 1);   // clear leaves the pool to the next show
    EXPECT_TRUE(is_true(method(s, "setOrder", {make_int(5)})));
}

TEST_F(LedTest, CloseBlanksTheStripAndKeepsItsLength) {
    Value s = strip(5, 3);
    method(s, "fill", {make_int(9), make_int(9), make_int(9)});
    method(s, "show");
    sim::put8(peer(), sim::strip_at(0) + sim::kStripChanged, 0);
    EXPECT_TRUE(is_true(method(s, "close")));
    EXPECT_EQ(record(0, sim::kStripActive), 0);
    EXPECT_EQ(record(0, sim::kStripChanged), 1);
    EXPECT_EQ(record(0, sim::kStripBrightness), 255);
    for (int i = 0; i < 9; ++i) EXPECT_EQ(pool()[i], 0);
    EXPECT_TRUE(is_true(method(s, "close")));
    EXPECT_TRUE(is_int_value(method(s, "length"), 3));
    EXPECT_TRUE(is_true(method(s, "setBrightness", {make_int(3)})));
    EXPECT_TRUE(is_true(method(s, "setOrder", {make_int(1)})));
    for (const char* member : {"clear", "show"}) EXPECT_EQ(raised(method(s, member)), "ERR_INVALID_OPERATION: Strip closed.");
    EXPECT_EQ(raised(method(s, "setPixel", {make_int(0), make_int(1), make_int(1), make_int(1)})),
              "ERR_INVALID_OPERATION: Strip closed.");
    EXPECT_EQ(raised(method(s, "getPixel", {make_int(0)})), "ERR_INVALID_OPERATION: Strip closed.");
}

TEST_F(LedTest, MisuseRaises) {
    Value s = strip(5, 3);
    const struct {
        const char* member;
        std::vector<Value> args;
        std::string error;
    } cases[] = {
        {"setPixel", {make_int(0), make_int(1), make_int(1)}, "ERR_INVALID_ARG_NUMBER: setPixel() expects 4 args."},
        {"setPixel", {make_int(3), make_int(1), make_int(1), make_int(1)}, "ERR_INDEX_OUT_OF_RANGE: LED index out of range."},
        {"setPixel", {make_float(0.0), make_int(1), make_int(1), make_int(1)}, "ERR_INDEX_OUT_OF_RANGE: LED index out of range."},
        {"setHSV", {make_int(0)}, "ERR_INVALID_ARG_NUMBER: setHSV() expects 4 args."},
        {"setHSV", {make_int(-1), make_int(1), make_int(1), make_int(1)}, "ERR_INDEX_OUT_OF_RANGE: LED index out of range."},
        {"getPixel", {}, "ERR_INVALID_ARG_NUMBER: getPixel() expects 1 arg."},
        {"getPixel", {make_int(-1)}, "ERR_INDEX_OUT_OF_RANGE: LED index out of range."},
        {"fill", {make_int(1)}, "ERR_INVALID_ARG_NUMBER: fill() expects 3 args."},
        {"fillHSV", {}, "ERR_INVALID_ARG_NUMBER: fillHSV() expects 3 args."},
        {"setBrightness", {}, "ERR_INVALID_ARG_NUMBER: setBrightness() expects 1 arg."},
        {"setOrder", {}, "ERR_INVALID_ARG_NUMBER: setOrder() expects 1 arg."},
        {"setOrder", {make_int(6)}, "ERR_INVALID_VALUE: Invalid color order constant."},
        {"setOrder", {make_float(1.0)}, "ERR_INVALID_VALUE: Invalid color order constant."},
    };
    for (const auto& c : cases) {
        Value* slots = vm.stack_top;
        push(s);
        for (Value a : c.args) push(a);
        Value native;
        ASSERT_TRUE(table_get(&as<ObjAbstract>(s)->members, make_obj(copy_string(c.member)), &native));
        Value result = as<ObjNative>(native)->function(static_cast<int>(c.args.size()), slots);
        vm.stack_top = slots;
        EXPECT_EQ(raised(keep(result)), c.error) << c.member;
    }
    EXPECT_EQ(raised(call(led_, "new", {make_int(1)})), "ERR_INVALID_ARG_NUMBER: LED.new() expects 2 arguments: pin, count.");
    for (Value count : {make_int(0), make_int(1025), make_float(3.0), str("3")}) {
        const std::string shown = is_int(count) ? std::to_string(as_int(count)) : "0";
        EXPECT_EQ(raised(call(led_, "new", {make_int(1), count})),
                  "ERR_INVALID_VALUE: LED count must be between 1 and 1024. Got " + shown + ".");
    }
    // A pin that is not an integer is pin 0.
    Value other = call(led_, "new", {str("pin"), make_int(2)});
    ASSERT_TRUE(is_obj_kind(ObjType::Abstract, other));
    EXPECT_EQ(record(1, sim::kStripPin), 0);
    EXPECT_EQ(record(1, sim::kStripActive), 1);
}

// The collector gives the record back without blanking what was shown.
TEST_F(LedTest, FinalizerFreesTheRecord) {
    Value* mark = vm.stack_top;
    Value s = strip(5, 2);
    method(s, "fill", {make_int(7), make_int(7), make_int(7)});
    method(s, "show");
    vm.stack_top = mark;
    collect_garbage();
    EXPECT_EQ(record(0, sim::kStripActive), 0);
    EXPECT_EQ(pool()[0], 7);
}

// Offsets and counts in the block may have been written by anyone: a strip
// whose record points past the pool is cut at its end, never followed.
TEST_F(LedTest, ScribbledRecordsStayInsideThePool) {
    Value s = strip(1, 1024);
    method(s, "fill", {make_int(5), make_int(5), make_int(5)});
    sim::put16(peer(), sim::strip_at(0) + sim::kStripOffset, 6000);
    method(s, "show");
    EXPECT_EQ(pool()[6143], 5);
    EXPECT_EQ(pool()[5999], 0);
    sim::put16(peer(), sim::strip_at(0) + sim::kStripOffset, 0xFFFF);
    sim::put16(peer(), sim::strip_at(0) + sim::kStripCount, 0xFFFF);
    EXPECT_TRUE(is_true(method(s, "show")));
    EXPECT_TRUE(is_true(method(s, "close")));
    // A record whose end lies past the pool leaves no room for a new strip.
    sim::put8(peer(), sim::strip_at(3) + sim::kStripActive, 1);
    sim::put16(peer(), sim::strip_at(3) + sim::kStripOffset, 0xFFFF);
    EXPECT_EQ(raised(strip(2, 1)), alloc_error(2, 1));
}
