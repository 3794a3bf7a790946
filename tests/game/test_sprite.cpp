// Sprites: loading from frame pictures and from a sheet with their metadata
// (committed fixtures of data/sprite_fixtures.py), the metadata's defaults and
// faults, Sprite.new and addImage, the member table's misuse values and body
// fields, animation on the frame clock, and drawing by pivot, angle and flips.
#include "../media/media_test.h"

#include "game/sprite.h"
#include "media/draw.h"

#include <filesystem>

namespace {

// Packed as 0xRRGGBB with one full channel each, so a swapped or lost channel shows up in a pixel
// comparison. The tests expect 0 where nothing was drawn.
constexpr uint32_t kRed = 0xFF0000, kGreen = 0x00FF00, kBlue = 0x0000FF;

// is_error() is tested first so that as_error() is applied only to an error value. This is for
// members that hand an error code back as their result; raised() compares the full text of a
// raised error instead.
bool is_error_code(Value v, int code) { return is_error(v) && as_error(v) == code; }
// An integer value fails even when its number is right, because the script type is part of the
// check. The margin of 1e-3 absorbs rounding in the stored number.
bool is_float_near(Value v, double expected) { return is_float(v) && std::fabs(as_float(v) - expected) < 1e-3; }

// Fixture that gives each test its own copies of the picture and metadata files, plus short calls
// into the script modules. The frame clock that tick() moves is shared rather than owned by a
// sprite, so time spent on one sprite has also passed for the others in that test.
class SpriteTest : public MediaTest {
protected:
    void SetUp() override {
        MediaTest::SetUp();
        sprite_ = use("Sprite");
        draw_ = use("Draw");
        // copy_file() throws when the target already exists, so these names must not be in the
        // test's folder yet. A test may overwrite them afterwards.
        for (const char* f : {"walk.json", "walk_00.bmp", "walk_01.bmp", "walk_02.bmp", "sheet.json", "sheet.bmp"})
            std::filesystem::copy_file(std::string(KIVO_TEST_DATA) + "/" + f, path(f));
    }
    // Returns whatever the call gave, including a failure. Callers check sprite_of() for null
    // before they use the sprite, or pass the value to raised() to compare the error text.
    Value load(const std::string& name) { return call(sprite_, "load", {str(name)}); }
    // Members are called like methods: without an argument they read, with one they write. Some
    // members support only one of the two, which the member table test pins down.
    Value get(Value s, const char* m) { return method(s, m); }
    Value set(Value s, const char* m, Value v) { return method(s, m, {v}); }
    // Goes through a real file and Bitmap.load() rather than building a bitmap in memory. One
    // pixel value is enough for a picture of one colour, whatever its size; using a name again
    // replaces the earlier file.
    Value bitmap(const char* name, int w, int h, uint32_t colour) {
        BmpWriter b;
        b.width = w;
        b.height = h;
        b.pixels = {colour};
        write_file(name, b.bytes());
        return call(use("Bitmap"), "load", {str(name)});
    }
    std::vector<int32_t> ints(Value v) {
        std::vector<int32_t> out;
        // A value that is not a list, such as an error, turns into a marker that no expected list
        // contains, so the comparison fails instead of reading the value as a list. The items
        // themselves must be integers, as as_int() is applied unchecked.
        if (!is_list(v)) return {-999};
        for (int32_t k = 0; k < as<ObjList>(v)->count; ++k) out.push_back(as_int(as<ObjList>(v)->items[k]));
        return out;
    }
    // Advances the frame clock as Display.update does and steps the sprite.
    void tick(SpriteData* s, uint32_t ms) {
        // The old time has to be saved before ticks moves on, or the two would be equal. ticks
        // counts milliseconds and delta is in seconds: a tick of 350 gives a delta of 0.35. Frame
        // stepping goes by the milliseconds, spin by the delta.
        frame_clock.previous_ticks = frame_clock.ticks;
        frame_clock.ticks += ms;
        frame_clock.delta = static_cast<float>(ms) / 1000.0f;
        sprite_animate(s);
    }
    static Value i(int v) { return make_int(v); }
    ObjModule* sprite_ = nullptr;
    ObjModule* draw_ = nullptr;
};

// There is no walk.spr among the copied files: the name only supplies the stem, from which
// walk.json and the numbered pictures walk_00.bmp to walk_02.bmp are found.
TEST_F(SpriteTest, FramesFromNumberedPicturesAndTheMetadataDefaults) {
    Value s = load("walk.spr");
    ASSERT_NE(sprite_of(s), nullptr) << raised(s);
    EXPECT_TRUE(is_int_value(get(s, "frames"), 3));
    EXPECT_TRUE(is_int_value(get(s, "width"), 8));
    EXPECT_TRUE(is_int_value(get(s, "height"), 6));
    // The metadata gives frames per second, but the member holds the period of one frame in
    // milliseconds, cut to a whole number: 83.33 becomes 83.
    EXPECT_TRUE(is_int_value(get(s, "frameRate"), 83));  // 1000 / 12
    EXPECT_TRUE(is_true(get(s, "loop")));               // a boolean member is not read
    EXPECT_TRUE(is_false(get(s, "yoyo")));
    // The default pivot is the middle of the 8 x 6 frame, and the default collider is a box over
    // the whole frame.
    EXPECT_EQ(ints(get(s, "pivot")), (std::vector<int32_t>{4, 3}));
    EXPECT_EQ(ints(get(s, "collider")), (std::vector<int32_t>{0, 0, 8, 6}));
    EXPECT_TRUE(is_int_value(get(s, "colliderType"), 1));
    // The memory figure adds up all the frames' pictures. Multiplying the first one's size by
    // three works because the three are equally large.
    EXPECT_TRUE(is_int_value(method(s, "mem"), static_cast<int32_t>(3 * sprite_of(s)->images[0]->data_size)));
    ASSERT_TRUE(is_true(display_open(320, 240)));
    // A period of 0 turns timed stepping off, so the frames chosen below stay as set.
    sprite_of(s)->frameRate = 0;
    set(s, "pos", list({i(50), i(50)}));
    const uint32_t colours[] = {kRed, kGreen, kBlue};
    // Setting bit 0x0100 on both sides hides the one bit that may differ: a green read back as
    // 0xFE00 becomes 0xFF00, while red and blue still have to match in their own channels.
    for (int f = 0; f < 3; ++f) {
        set(s, "frame", i(f));
        // With the pivot (4, 3) placed at (50, 50), the frame's top left corner lands on (46, 47),
        // so the check reads column f of the top row.
        call(draw_, "sprite", {s});
        // Green loses its lowest bit in the bitmaps' 16-bit pixels.
        EXPECT_EQ(pixel(46 + f, 47) | 0x0100, colours[f] | 0x0100) << f;
    }
}

TEST_F(SpriteTest, FramesFromOneSheet) {
    // The device prefix is accepted in front of the name, and sheet.json is still found.
    Value s = load("flash:sheet.spr");
    ASSERT_NE(sprite_of(s), nullptr) << raised(s);
    SpriteData* d = sprite_of(s);
    // All four frames lie in a single bitmap, one above the other, so imageCount stays 1 while the
    // member frames reports 4. Code that walks the images must not use the frame count as its
    // limit here.
    EXPECT_EQ(d->sheetFrames, 4);
    EXPECT_EQ(d->sheetFrameHeight, 6);
    EXPECT_EQ(d->imageCount, 1);
    EXPECT_TRUE(is_int_value(get(s, "frames"), 4));
    EXPECT_TRUE(is_int_value(get(s, "height"), 6));
    EXPECT_TRUE(is_true(get(s, "yoyo")));
    EXPECT_EQ(ints(get(s, "pivot")), (std::vector<int32_t>{1, 3}));
    // Three numbers describe a circle as centre x, centre y and radius; four describe a box.
    EXPECT_EQ(ints(get(s, "collider")), (std::vector<int32_t>{0, 0, 3}));  // min(8, 6) / 2
    EXPECT_FLOAT_EQ(d->boundRadius, 3.0f);
    EXPECT_EQ(raised(method(s, "addImage", {bitmap("b.bmp", 2, 2, kRed)})),
              "ERR_INVALID_VALUE: addImage() is not available on a sprite loaded as a sheet.");
    ASSERT_TRUE(is_true(display_open(320, 240)));
    d->frameRate = 0;
    d->x = 20;
    d->y = 20;
    d->frame = 6;  // taken modulo the sheet's frames: frame 2, blue
    call(draw_, "sprite", {s});
    // The pivot (1, 3) at (20, 20) puts the 8 x 6 frame on columns 19 to 26 and rows 17 to 22.
    // Column 25 is the last one with colour.
    EXPECT_EQ(pixel(19, 17), kBlue);
    EXPECT_EQ(pixel(25, 17), kBlue);
    EXPECT_EQ(pixel(26, 17), 0u);  // the key column
    // Row 23 is the first below the frame; a colour here would mean that the next frame of the
    // sheet had leaked in.
    EXPECT_EQ(pixel(19, 23), 0u);
}

TEST_F(SpriteTest, MetadataFaultsGiveClearErrors) {
    // At 9 x 24 the sheet has exactly the height of four frames of 6, so the first wide.json case
    // can fail only on its width of 8. The other two fail on height: 300 x 6 is 1800 rows, and 255
    // x 32767 is 8355585, far beyond 16 bits.
    BmpWriter wide;
    wide.width = 9;
    wide.height = 24;
    write_file("wide.bmp", wide.bytes());
    struct Case {
        const char* file;
        const char* json;
        const char* error;
    };
    const Case cases[] = {
        {"a.json", "[1, 2]", "ERR_INVALID_FORMAT: Sprite metadata file a.json is not usable: its top level is not an object."},
        {"b.json", "{\"frameHeight\": 70000}", "ERR_INVALID_FORMAT: Sprite metadata file b.json is not usable: frameHeight 70000 is out of range 0..32767."},
        {"c.json", "{\"pivotX\": -40000}", "ERR_INVALID_FORMAT: Sprite metadata file c.json is not usable: pivotX -40000 is out of range -32768..32767."},
        {"d.json", "{\"frameWidth\": -8}", "ERR_INVALID_FORMAT: Sprite metadata file d.json is not usable: frameWidth -8 is out of range 0..32767."},
        {"e.json", "{\"frameWidth\": 8, ", "ERR_FILE_NOT_FOUND: Cannot load or parse metadata file: e.json"},
        {"f.json", "{\"totalFrames\": 256}", "ERR_INVALID_VALUE: Sprite 'f' has 256 frames: a sprite holds at most 255 frames."},
        {"g.json", "{\"totalFrames\": 2}", "ERR_FILE_NOT_FOUND: Cannot load image file: g_0.bmp"},
        {"wide.json", "{\"frameWidth\": 8, \"frameHeight\": 6, \"totalFrames\": 4, \"sheet\": 1}",
         "ERR_INVALID_VALUE: Sprite sheet 'wide.bmp' does not match its metadata."},
        {"wide.json", "{\"frameWidth\": 9, \"frameHeight\": 6, \"totalFrames\": 300, \"sheet\": 1}",
         "ERR_INVALID_VALUE: Sprite sheet 'wide.bmp' does not match its metadata."},
        {"wide.json", "{\"frameWidth\": 9, \"frameHeight\": 32767, \"totalFrames\": 255, \"sheet\": 1}",
         "ERR_INVALID_VALUE: Sprite sheet 'wide.bmp' does not match its metadata."},
    };
    for (const Case& c : cases) {
        // The stream is a temporary that closes at the end of this statement, so the text is on
        // disk before load() reads it. Opening it also empties the file, which lets wide.json be
        // used three times.
        std::ofstream(path(c.file)) << c.json;
        std::string name = c.file;
        name.replace(name.rfind('.'), std::string::npos, ".spr");
        Captured out;  // the BMP loader's own lines
        EXPECT_EQ(raised(load(name)), c.error) << c.file;
        release();
    }
    EXPECT_EQ(raised(load("missing.spr")), "ERR_FILE_NOT_FOUND: Cannot load or parse metadata file: missing.json");
    EXPECT_EQ(raised(call(sprite_, "load", {i(3)})),
              "ERR_INVALID_ARG_NUMBER: 'Sprite.load()' expects 1 string argument (path to .spr file).");
    // A path without a dot is used whole; a dot in a folder name cuts there.
    std::ofstream(path("plain.json")) << "{}";
    EXPECT_NE(sprite_of(load("plain")), nullptr);
    std::filesystem::create_directories(path("levels.old"));
    // The name below is cut at its last dot, so "levels.old/hero" leads to this levels.json beside
    // the folder and "hero" is dropped. A rate of 0 must give a period of 0 rather than a division
    // by zero.
    std::ofstream(path("levels.json")) << "{\"fps\": 0, \"totalFrames\": 0}";
    Value s = load("levels.old/hero");
    ASSERT_NE(sprite_of(s), nullptr);
    EXPECT_TRUE(is_int_value(get(s, "frames"), 0));
    EXPECT_TRUE(is_int_value(get(s, "frameRate"), 0));
    // A sprite without frames may be loaded, but it cannot serve as the source of a copy.
    EXPECT_EQ(raised(call(sprite_, "new", {s})), "ERR_INVALID_VALUE: Source sprite has no frames.");
}

TEST_F(SpriteTest, NewAndAddImage) {
    Value b32 = bitmap("b32.bmp", 32, 32, kRed);
    Value s = call(sprite_, "new", {i(3), make_float(4.5), b32});
    SpriteData* d = sprite_of(s);
    ASSERT_NE(d, nullptr);
    EXPECT_FLOAT_EQ(d->x, 3);
    // The previous position starts equal to the position, so a new sprite does not appear to have
    // moved from (0, 0).
    EXPECT_FLOAT_EQ(d->prevY, 4.5f);
    EXPECT_EQ(ints(get(s, "pivot")), (std::vector<int32_t>{16, 16}));
    EXPECT_TRUE(is_int_value(get(s, "frameRate"), 25));
    Value b64 = bitmap("b64.bmp", 64, 64, kGreen);
    EXPECT_TRUE(is_true(method(s, "addImage", {b64})));
    // Adding a larger picture raises the size to 64, and the pivot and collider follow only
    // because the program has not set them itself yet.
    EXPECT_TRUE(is_int_value(get(s, "width"), 64));
    EXPECT_EQ(ints(get(s, "pivot")), (std::vector<int32_t>{32, 32}));
    EXPECT_EQ(ints(get(s, "collider")), (std::vector<int32_t>{0, 0, 64, 64}));
    // A collider and a pivot of the program's own survive.
    set(s, "collider", list({i(1), i(2), i(3), i(4)}));
    set(s, "pivot", list({i(5), i(6)}));
    method(s, "addImage", {b32});
    EXPECT_EQ(ints(get(s, "collider")), (std::vector<int32_t>{1, 2, 3, 4}));
    EXPECT_EQ(ints(get(s, "pivot")), (std::vector<int32_t>{5, 6}));
    EXPECT_TRUE(is_int_value(get(s, "frames"), 3));
    // A copy shares the bitmaps and keeps its own position.
    Value c = call(sprite_, "new", {s});
    SpriteData* cd = sprite_of(c);
    ASSERT_NE(cd, nullptr);
    // The bitmaps are the same objects, but the arrays that list them are separate, so adding a
    // picture to one sprite leaves the other's list alone.
    EXPECT_EQ(cd->images[1], sprite_of(s)->images[1]);
    EXPECT_NE(cd->images, sprite_of(s)->images);
    EXPECT_EQ(cd->frames, 3);
    EXPECT_FLOAT_EQ(cd->x, 0);
    EXPECT_EQ(ints(get(c, "collider")), (std::vector<int32_t>{1, 2, 3, 4}));
    // 255 frames at most: the count is 8 bits.
    for (int n = 3; n < 255; ++n) ASSERT_TRUE(is_true(method(s, "addImage", {b32})));
    EXPECT_TRUE(is_int_value(get(s, "frames"), 255));
    EXPECT_EQ(raised(method(s, "addImage", {b32})), "ERR_INVALID_VALUE: addImage(): a sprite holds at most 255 frames.");
    // The sprite is already full here, yet a wrong argument still gives its own error: arguments
    // are checked before the frame limit.
    EXPECT_TRUE(is_error_code(method(s, "addImage", {i(1)}), ERR_TYPE_MISMATCH));
    EXPECT_TRUE(is_error_code(method(s, "addImage"), ERR_INVALID_ARG_NUMBER));
    EXPECT_EQ(raised(call(sprite_, "new", {i(1), i(2)})),
              "ERR_INVALID_ARG_NUMBER: Sprite.new() expects 1 or 3 arguments: (bitmap|sprite) or (x, y, bitmap|sprite).");
    EXPECT_EQ(raised(call(sprite_, "new", {str("x"), i(2), b32})), "ERR_TYPE_MISMATCH: X coordinate must be a number.");
    EXPECT_EQ(raised(call(sprite_, "new", {i(1)})), "ERR_TYPE_MISMATCH: Argument must be a bitmap or a sprite.");
}

TEST_F(SpriteTest, TheMemberTable) {
    Value s = call(sprite_, "new", {bitmap("b.bmp", 10, 10, kRed)});
    set(s, "frame", i(0));
    // The sprite's own picture is added again, since one bitmap may stand for several frames. One
    // frame plus three additions makes 0 to 3 the valid indexes, which the frame cases below rely
    // on.
    method(s, "addImage", {sprite_of(s)->images[0] ? make_obj(sprite_of(s)->images[0]) : NIL_VAL});
    method(s, "addImage", {make_obj(sprite_of(s)->images[0])});
    method(s, "addImage", {make_obj(sprite_of(s)->images[0])});  // four frames
    struct Case {
        const char* member;
        Value value;
        int code;  // 0: accepted
    };
    // The code for a wrong argument differs from member to member: text gives ERR_TYPE_MISMATCH
    // for angle but ERR_INVALID_ARG_NUMBER for friction. Scripts can see these codes, so making
    // them uniform would change behaviour. All rows act on the same sprite, and what an accepted
    // row sets remains for the checks after the loop.
    const Case cases[] = {
        {"angle", str("a"), ERR_TYPE_MISMATCH},
        {"y", NIL_VAL, ERR_TYPE_MISMATCH},
        {"pos", i(3), ERR_TYPE_MISMATCH},
        {"active", str("on"), ERR_TYPE_MISMATCH},
        {"width", i(3), ERR_INVALID_ARG_NUMBER},
        {"frames", i(3), ERR_INVALID_OPERATION},
        {"frame", i(4), ERR_INDEX_OUT_OF_RANGE},
        {"frame", i(-1), ERR_INDEX_OUT_OF_RANGE},
        {"frame", str("1"), ERR_TYPE_MISMATCH},
        {"dir", i(0), ERR_INVALID_VALUE},
        {"dir", make_float(1), ERR_TYPE_MISMATCH},
        {"dir", i(255), 0},
        {"yoyo", i(1), ERR_TYPE_MISMATCH},
        {"flipX", TRUE_VAL, 0},
        {"bodyType", i(4), ERR_INVALID_VALUE},
        {"bodyType", make_float(1), ERR_TYPE_MISMATCH},
        {"velocity", i(1), ERR_TYPE_MISMATCH},
        {"category", i(70000), ERR_INVALID_VALUE},
        {"friction", str("x"), ERR_INVALID_ARG_NUMBER},
        {"rotates", make_float(1), ERR_INVALID_ARG_NUMBER},
        {"bullet", str("x"), ERR_INVALID_ARG_NUMBER},
        {"spin", str("x"), ERR_TYPE_MISMATCH},
    };
    for (const Case& c : cases) {
        Value r = set(s, c.member, c.value);
        if (c.code) {
            EXPECT_TRUE(is_error_code(r, c.code)) << c.member;
        } else {
            EXPECT_FALSE(is_error(r)) << c.member;
        }
    }
    EXPECT_TRUE(is_error_code(set(s, "collider", list({i(0), i(0), i(0), i(5)})), ERR_INVALID_VALUE));
    EXPECT_TRUE(is_error_code(set(s, "collider", list({i(0), i(0)})), ERR_INVALID_VALUE));
    EXPECT_TRUE(is_error_code(set(s, "collider", list({i(0), str("0"), i(5)})), ERR_TYPE_MISMATCH));
    EXPECT_TRUE(is_error_code(set(s, "pos", list({i(1), i(2), i(3)})), ERR_INVALID_VALUE));
    EXPECT_TRUE(is_error_code(get(s, "pos"), ERR_INVALID_ARG_NUMBER));
    // Fractions are cut, not rounded: 10.9 is stored as 10, and the bound radius follows the
    // stored value.
    EXPECT_TRUE(is_true(set(s, "collider", list({i(0), i(0), make_float(10.9)}))));
    EXPECT_EQ(ints(get(s, "collider")), (std::vector<int32_t>{0, 0, 10}));
    EXPECT_FLOAT_EQ(sprite_of(s)->boundRadius, 10.0f);
    EXPECT_TRUE(is_true(set(s, "frame", make_float(2.7))));
    EXPECT_TRUE(is_int_value(get(s, "frame"), 2));
    // The value 255 accepted in the table is kept as a signed 8-bit number, so it reads back as
    // 255 - 256 = -1, which means backwards.
    EXPECT_TRUE(is_int_value(get(s, "dir"), -1));
    EXPECT_EQ(raised(set(s, "prevX", str("a"))), "ERR_TYPE_MISMATCH: 'prevX' must be a number.");
    // These two setters return their code and also write to the error stream. The text is compared
    // exactly, including the name animation_speed for frameRate and the missing line break at the
    // end.
    testing::internal::CaptureStderr();
    EXPECT_TRUE(is_error_code(set(s, "x", str("a")), ERR_TYPE_MISMATCH));
    EXPECT_TRUE(is_error_code(set(s, "frameRate", str("a")), ERR_TYPE_MISMATCH));
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "\n[ ERROR ] In 'x',\n[ ERROR ] In 'animation_speed',");
    EXPECT_TRUE(is_true(set(s, "frameRate", i(0x12345))));
    // Only the low 16 bits are kept: 0x12345 becomes 0x2345, and the call still reports success.
    EXPECT_TRUE(is_int_value(get(s, "frameRate"), 0x2345));
    EXPECT_TRUE(is_nil(set(s, "angle", i(30))));
    EXPECT_TRUE(is_float_value(get(s, "angle"), 30.0));
    // onCollision raises.
    EXPECT_EQ(raised(method(s, "onCollision", {i(1)})), "ERR_TYPE_MISMATCH: Callback must be a function, method or string.");
    EXPECT_TRUE(is_true(method(s, "onCollision", {str("hit"), i(-3)})));
    // The negative minimum impulse of -3 is raised to 0 instead of being refused.
    EXPECT_FLOAT_EQ(sprite_of(s)->minImpulse, 0.0f);
    EXPECT_TRUE(is_true(method(s, "onCollision", {NIL_VAL})));
    EXPECT_TRUE(is_nil(sprite_of(s)->collisionCallback));
}

TEST_F(SpriteTest, BodyFieldsAreStoredAndReadBack) {
    Value s = call(sprite_, "new", {bitmap("b.bmp", 10, 10, kRed)});
    SpriteData* d = sprite_of(s);
    // Reading a body field does not create a body; the defaults are returned and the pointer stays
    // null. The first write creates it, even when it only stores zeros as the velocity below does.
    EXPECT_TRUE(is_float_value(get(s, "vx"), 0));
    EXPECT_TRUE(is_float_value(get(s, "mass"), 1));
    EXPECT_EQ(d->body, nullptr);
    EXPECT_TRUE(is_error_code(method(s, "applyForce", {i(1), i(2)}), ERR_INVALID_VALUE));
    EXPECT_TRUE(is_true(set(s, "velocity", list({i(0), i(0)}))));
    ASSERT_NE(d->body, nullptr);
    EXPECT_EQ(d->body->category, 1);
    EXPECT_EQ(d->body->collideWith, 0xFFFF);
    EXPECT_FLOAT_EQ(d->body->elasticity, 0.5f);
    EXPECT_TRUE(is_true(method(s, "applyForce", {i(1), i(2)})));
    EXPECT_TRUE(is_true(method(s, "applyForce", {i(1), i(2)})));
    // Forces add up until something consumes them: (1, 2) applied twice gives (2, 4).
    EXPECT_EQ(ints(list({make_int(static_cast<int>(d->body->forceX)), make_int(static_cast<int>(d->body->forceY))})),
              (std::vector<int32_t>{2, 4}));
    set(s, "mass", i(0));
    // A mass of 0 is not taken over, so the inverse mass never comes from a division by zero.
    EXPECT_TRUE(is_float_value(get(s, "mass"), 1));
    set(s, "mass", i(4));
    EXPECT_FLOAT_EQ(d->body->invMass, 0.25f);
    method(s, "applyImpulse", {i(8), i(0)});
    // An impulse changes the velocity at once, scaled by the inverse mass: 8 x 0.25 = 2. A force
    // is only stored in the body.
    EXPECT_TRUE(is_float_value(get(s, "vx"), 2));
    set(s, "angularVel", i(1000));
    EXPECT_TRUE(is_float_near(get(s, "angularVel"), 720));
    set(s, "friction", i(3));
    EXPECT_TRUE(is_float_value(get(s, "friction"), 1));
    set(s, "rotates", FALSE_VAL);
    EXPECT_TRUE(is_false(get(s, "rotates")));
    EXPECT_TRUE(is_float_value(get(s, "angularVel"), 0));
    method(s, "applyTorque", {i(90)});
    // Scripts give torque in degrees and the body keeps radians, so 90 becomes half of pi. It is
    // stored even though rotation is switched off at this point.
    EXPECT_NEAR(d->body->torque, 1.5707963, 1e-5);
    // A force at the collider's centre turns nothing; one off centre does.
    d->x = 100;
    d->y = 100;
    const float before = d->body->torque;
    method(s, "applyForceAt", {i(0), i(10), i(100), i(100)});
    EXPECT_FLOAT_EQ(d->body->torque, before);
    method(s, "applyForceAt", {i(0), i(10), i(103), i(100)});
    // The lever arm is the point minus the collider's centre, (3, 0), so the torque grows by 3 x
    // 10 - 0 x 0 = 30.
    EXPECT_FLOAT_EQ(d->body->torque, before + 30);
    EXPECT_TRUE(is_true(set(s, "bodyType", i(2))));
    // Changing to this type clears the velocity of 2 that the impulse left.
    EXPECT_EQ(ints(list({make_int(static_cast<int>(d->body->vx))})), (std::vector<int32_t>{0}));
    EXPECT_TRUE(is_true(set(s, "bodyType", i(0))));
    // Type 0 discards the body with all its values, so the mass reads 1 again and not 4. A pointer
    // taken from d->body earlier must not be used after this.
    EXPECT_EQ(d->body, nullptr);
    EXPECT_TRUE(is_float_value(get(s, "mass"), 1));
    EXPECT_TRUE(is_false(method(s, "onGround")));
    EXPECT_TRUE(is_true(set(s, "bodyType", i(1))));
    EXPECT_NE(d->body, nullptr);
    EXPECT_TRUE(is_int_value(get(s, "bodyType"), 1));
}

TEST_F(SpriteTest, AnimationOnTheFrameClock) {
    Value b = bitmap("b.bmp", 4, 4, kRed);
    Value s = call(sprite_, "new", {b});
    for (int n = 0; n < 3; ++n) method(s, "addImage", {b});
    SpriteData* d = sprite_of(s);
    d->frameRate = 100;
    auto run = [&](int steps) {
        std::vector<int> seen;
        for (int k = 0; k < steps; ++k) {
            tick(d, 100);
            // An inactive sprite is recorded as -frame - 1. The extra 1 keeps an inactive frame 0,
            // recorded as -1, apart from an active frame 0; stopping on frame 4 gives -5.
            seen.push_back(d->active ? d->frame : -d->frame - 1);
        }
        return seen;
    };
    // Loop off: 1, 2, 3, then one past the end and inactive.
    set(s, "loop", FALSE_VAL);
    // The first period starts now, so each tick of 100 below is exactly one frame.
    d->frameTick = frame_clock.ticks;
    EXPECT_EQ(run(4), (std::vector<int>{1, 2, 3, -5}));
    set(s, "active", TRUE_VAL);
    // Switching a finished sprite on again rewinds it, as frame 4 is past the end.
    EXPECT_TRUE(is_int_value(get(s, "frame"), 0));
    // Yoyo.
    set(s, "yoyo", TRUE_VAL);
    // Yoyo keeps the sprite running although loop is off, and the end frames are shown once per
    // turn, not twice.
    EXPECT_EQ(run(8), (std::vector<int>{1, 2, 3, 2, 1, 0, 1, 2}));
    // Loop backwards.
    set(s, "yoyo", FALSE_VAL);
    set(s, "loop", TRUE_VAL);
    set(s, "dir", i(-1));
    set(s, "frame", i(3));
    EXPECT_EQ(run(4), (std::vector<int>{2, 1, 0, 3}));
    // One-shot backwards from frame 0: inactive, frame stays; on again it ends again.
    set(s, "loop", FALSE_VAL);
    set(s, "frame", i(0));
    EXPECT_EQ(run(1), (std::vector<int>{-1}));
    set(s, "active", TRUE_VAL);
    EXPECT_EQ(run(1), (std::vector<int>{-1}));
    // At most one frame per step, however late; a frame is due only after the period.
    set(s, "active", TRUE_VAL);
    set(s, "dir", i(1));
    set(s, "loop", TRUE_VAL);
    tick(d, 350);
    EXPECT_EQ(d->frame, 1);
    // The step above restarted the period at the current time and dropped the 250 ms left over. If
    // they were carried over, these 99 ms would bring another step.
    tick(d, 99);
    EXPECT_EQ(d->frame, 1);
    // No timed stepping: the frame is brought into range and stays.
    d->frameRate = 0;
    d->frame = 7;
    tick(d, 1000);
    EXPECT_EQ(d->frame, 3);
    tick(d, 1000);
    EXPECT_EQ(d->frame, 3);
    // A negative period freezes the animation.
    set(s, "frameRate", i(-5));
    tick(d, 60000);
    EXPECT_EQ(d->frame, 3);
    // Spin by the clock's delta, wrapped into 0..360.
    set(s, "angle", i(350));
    set(s, "spin", i(90));
    tick(d, 500);
    // Half a second at 90 degrees per second: 350 + 45 = 395, less 360 is 35. Spin runs even
    // though the negative period has frozen the frames. Below, 10 - 45 = -35 wraps to 325.
    EXPECT_FLOAT_EQ(d->angle, 35.0f);
    set(s, "angle", i(10));
    set(s, "spin", i(-90));
    const int32_t version = d->transformVersion;
    tick(d, 500);
    EXPECT_FLOAT_EQ(d->angle, 325.0f);
    EXPECT_EQ(d->transformVersion, version + 1);
    // The sine and cosine are cached, so they have to be refreshed after the angle changes and
    // before cosCache is read.
    sprite_refresh_rotation(d);
    EXPECT_NEAR(d->cosCache, std::cos(325 * 0.017453292), 1e-6);
    // A single frame with yoyo stays at 0; nextFrame wraps.
    Value one = call(sprite_, "new", {b});
    SpriteData* o = sprite_of(one);
    o->frameRate = 100;
    set(one, "yoyo", TRUE_VAL);
    tick(o, 100);
    tick(o, 100);
    EXPECT_EQ(o->frame, 0);
    EXPECT_TRUE(o->active);
    set(s, "frame", i(3));
    // Moves by hand, independent of the clock and of the frozen period.
    method(s, "nextFrame");
    EXPECT_TRUE(is_int_value(get(s, "frame"), 0));
}

TEST_F(SpriteTest, DrawnByPivotAngleAndFlips) {
    ASSERT_TRUE(is_true(display_open(320, 240)));
    // 4 x 2: left half red, right half blue (bottom-up rows written as given).
    BmpWriter w;
    // The four values given for eight pixels describe one row and serve both.
    w.width = 4;
    w.height = 2;
    w.pixels = {kRed, kRed, kBlue, kBlue};
    write_file("h.bmp", w.bytes());
    Value b = call(use("Bitmap"), "load", {str("h.bmp")});
    Value s = call(sprite_, "new", {i(100), i(100), b});
    sprite_of(s)->frameRate = 0;
    // The pivot (2, 1) is drawn at (100, 100).
    EXPECT_TRUE(is_nil(call(draw_, "sprite", {list({i(1), s, str("x")})})));
    // The list also held a number and a text, which are skipped without an error. The picture
    // covers columns 98 to 101 and rows 99 to 100.
    EXPECT_EQ(pixel(98, 99), kRed);
    EXPECT_EQ(pixel(101, 100), kBlue);
    EXPECT_EQ(pixel(97, 99), 0u);
    display("update");
    set(s, "flipX", TRUE_VAL);
    call(draw_, "sprite", {s});
    EXPECT_EQ(pixel(98, 99), kBlue);
    EXPECT_EQ(pixel(101, 100), kRed);
    display("update");
    // Pivot at the left edge and 90 degrees: the picture turns about (100, 100).
    set(s, "flipX", FALSE_VAL);
    set(s, "pivot", list({i(0), i(1)}));
    set(s, "angle", i(90));
    call(draw_, "sprite", {s});
    // With y pointing down, a quarter turn sends an offset (x, y) to (-y, x), so the picture's
    // length now runs down rows 100 to 103 with red first. Unturned, (103, 100) would be blue.
    EXPECT_EQ(pixel(99, 100), kRed);
    EXPECT_EQ(pixel(99, 103), kBlue);
    EXPECT_EQ(pixel(103, 100), 0u);
    display("update");
    // An inactive sprite is not drawn; a finished one-shot is not drawn either.
    set(s, "active", FALSE_VAL);
    call(draw_, "sprite", {s});
    // This pixel was red before the last update, so 0 shows both that the update left an empty
    // buffer and that nothing was drawn since.
    EXPECT_EQ(pixel(99, 100), 0u);
}

}  // namespace
