// The Input module over a fake keyboard state and the fake millisecond clock.
#include "../media/media_test.h"

#include "game/input.h"

#include <cstring>

namespace {

// Drives the Input module with keys and time that the tests set by hand, and checks its pressed,
// just-pressed and released answers and its error texts. A test writes fake_keys, moves the clock
// or the display frame, then queries an action by its id. The order matters: the first query in a
// new tick or frame reads the keyboard, and later ones in the same tick and frame repeat that
// answer. The fixture swaps the keyboard function in SetUp and puts it back in TearDown.
uint8_t fake_keys[SDL_NUM_SCANCODES];
// Has the shape of SDL_GetKeyboardState, where count may be null. The returned pointer is to the
// live array, so a later write to fake_keys shows without another call.
const uint8_t* fake_state(int* count) {
    if (count) *count = SDL_NUM_SCANCODES;
    return fake_keys;
}

class InputTest : public MediaTest {
protected:
    void SetUp() override {
        MediaTest::SetUp();
        // The array is static and outlives a test, so a key left down by one test would show in
        // the next.
        std::memset(fake_keys, 0, sizeof fake_keys);
        input_keyboard_state = fake_state;
        input_ = use("Input");
    }
    void TearDown() override {
        input_keyboard_state = saved_;
        MediaTest::TearDown();
    }
    Value in(const char* name, std::initializer_list<Value> args = {}) { return call(input_, name, args); }
    bool pressed(int a) { return is_true(in("pressed", {make_int(a)})); }
    bool just(int a) { return is_true(in("justPressed", {make_int(a)})); }
    bool released(int a) { return is_true(in("released", {make_int(a)})); }
    void next_tick() { media_test::fake_us += 1000; }

    ObjModule* input_ = nullptr;
    // This initializer runs when the fixture is constructed, before SetUp installs the fake, so it
    // holds the function that was there before.
    const uint8_t* (*saved_)(int*) = input_keyboard_state;
};

TEST_F(InputTest, KeyNamesGiveTheirScancodes) {
    // The lookup is case-sensitive and gives 0, SDL's unknown scancode, for a name it does not
    // have. SDL places the digit 0 after 9, so "1" is 30 and "0" is 39.
    const std::pair<const char*, int32_t> names[] = {
        {"A", 4}, {"Z", 29}, {"1", 30}, {"9", 38}, {"0", 39}, {"ENTER", 40}, {"ESC", 41}, {"TAB", 43},
        {"SPACE", 44}, {"RIGHT", 79}, {"LEFT", 80}, {"DOWN", 81}, {"UP", 82}, {"CTRL", 224}, {"SHIFT", 225},
        {"ALT", 226}, {"a", 0}, {"Enter", 0}, {"", 0}, {"AB", 0}, {"F1", 0},
    };
    for (const auto& [name, code] : names) EXPECT_EQ(input_key_scancode(name), code) << name;
}

TEST_F(InputTest, AKeyHeldOverFrames) {
    EXPECT_TRUE(is_true(in("map", {make_int(3), str("SPACE")})));
    EXPECT_FALSE(pressed(3));
    next_tick();
    fake_keys[SDL_SCANCODE_SPACE] = 1;
    EXPECT_TRUE(pressed(3));
    EXPECT_TRUE(just(3));   // the same tick: the same answer
    next_tick();
    // The new refresh finds the key down both before and now, so the press is no longer new while
    // pressed stays true.
    EXPECT_TRUE(just(3) == false);
    EXPECT_TRUE(pressed(3));
    next_tick();
    fake_keys[SDL_SCANCODE_SPACE] = 0;
    EXPECT_TRUE(released(3));
    EXPECT_FALSE(pressed(3));
    next_tick();
    EXPECT_FALSE(released(3));
    // Input.update refreshes too.
    fake_keys[SDL_SCANCODE_SPACE] = 1;
    next_tick();
    EXPECT_TRUE(is_true(in("update")));
    next_tick();
    EXPECT_TRUE(is_true(in("update")));
    EXPECT_FALSE(just(3));   // the refresh at update saw it go down
    // Rebinding resets the states; the next query refreshes at once.
    EXPECT_TRUE(is_true(in("map", {make_int(3), str("A")})));
    // SPACE is still down here, but the action now listens to A, which is up.
    EXPECT_FALSE(pressed(3));
    fake_keys[SDL_SCANCODE_A] = 1;
    EXPECT_TRUE(pressed(3) == false);  // still the same tick as the map's refresh
    next_tick();
    EXPECT_TRUE(pressed(3));
}

TEST_F(InputTest, TheFirstMillisecondAndFramesFasterThanTheClock) {
    // The clock reads 0 until the program's first millisecond has passed.
    media_test::fake_us = 0;
    in("map", {make_int(1), str("A")});
    in("set", {make_int(1), TRUE_VAL});
    // Time 0 must not pass for a tick already refreshed, or the forced state would not show here.
    EXPECT_TRUE(just(1));
    EXPECT_TRUE(pressed(1));

    // One press over three frames within one clock tick: one frame sees it.
    in("map", {make_int(2), str("SPACE")});
    EXPECT_FALSE(pressed(2));
    fake_keys[SDL_SCANCODE_SPACE] = 1;
    // A display update starts a new frame, which allows a refresh even though the clock stands
    // still.
    display("update");
    EXPECT_TRUE(just(2));
    EXPECT_TRUE(just(2));  // the same frame and tick: the same answer
    display("update");
    EXPECT_FALSE(just(2));
    EXPECT_TRUE(pressed(2));
    fake_keys[SDL_SCANCODE_SPACE] = 0;
    display("update");
    EXPECT_TRUE(released(2));
    display("update");
    EXPECT_FALSE(released(2));
    // The clock has not moved, so the changes above came from the frames alone.
    EXPECT_EQ(media_test::fake_us, 0u);
}

TEST_F(InputTest, ForcedStates) {
    // Without a key: set changes the states at once and no refresh touches them.
    EXPECT_TRUE(is_true(in("set", {make_int(5), TRUE_VAL})));
    EXPECT_TRUE(pressed(5));
    EXPECT_TRUE(just(5));
    next_tick();
    EXPECT_TRUE(just(5));
    // The integer 7 is taken as true. Setting on an action that is already on keeps it pressed,
    // but it no longer counts as just pressed.
    EXPECT_TRUE(is_true(in("set", {make_int(5), make_int(7)})));
    EXPECT_TRUE(pressed(5));
    EXPECT_FALSE(just(5));
    EXPECT_TRUE(is_true(in("set", {make_int(5), FALSE_VAL})));
    EXPECT_TRUE(released(5));

    // With a key: forced on while the key is up, from the next refresh on.
    in("map", {make_int(6), str("LEFT")});
    next_tick();
    EXPECT_FALSE(pressed(6));
    in("set", {make_int(6), TRUE_VAL});
    EXPECT_TRUE(pressed(6));
    in("set", {make_int(6), FALSE_VAL});
    EXPECT_FALSE(pressed(6));
    fake_keys[SDL_SCANCODE_LEFT] = 1;  // only the key is left
    next_tick();
    EXPECT_TRUE(pressed(6));
}

TEST_F(InputTest, UnmappedActionsAndMisuse) {
    EXPECT_FALSE(pressed(0));
    EXPECT_FALSE(just(15));
    EXPECT_FALSE(released(15));
    const Value i = make_int(1), s = str("A");
    struct Case {
        const char* member;
        std::vector<Value> args;
        const char* raised;
    };
    // 16 and -1 are the nearest values outside 0 to 15, and 1.0 is refused although it is a whole
    // number.
    const std::vector<Case> cases = {
        {"pressed", {make_int(16)}, "ERR_INVALID_VALUE: Action ID for 'Input.pressed()' must be between 0 and 15."},
        {"pressed", {make_int(-1)}, "ERR_INVALID_VALUE: Action ID for 'Input.pressed()' must be between 0 and 15."},
        {"pressed", {}, "ERR_INVALID_ARG_NUMBER: Function 'Input.pressed()' expects 1 argument, but got 0."},
        {"pressed", {make_float(1.0)}, "ERR_TYPE_MISMATCH: Action ID for 'Input.pressed()' must be an integer."},
        {"justPressed", {i, i}, "ERR_INVALID_ARG_NUMBER: Function 'Input.justPressed()' expects 1 argument, but got 2."},
        {"justPressed", {s}, "ERR_TYPE_MISMATCH: Action ID for 'Input.justPressed()' must be an integer."},
        {"released", {make_int(99)}, "ERR_INVALID_VALUE: Action ID for 'Input.released()' must be between 0 and 15."},
        {"map", {i}, "ERR_INVALID_ARG_NUMBER: Function 'Input.map()' expects 2 arguments, but got 1."},
        {"map", {s, s}, "ERR_TYPE_MISMATCH: Action ID for 'Input.map()' must be an integer."},
        {"map", {make_int(16), s}, "ERR_INVALID_VALUE: Action ID for 'Input.map()' must be between 0 and 15."},
        {"map", {i, i}, "ERR_TYPE_MISMATCH: Key name for 'Input.map()' must be a string."},
        {"map", {i, str("space")}, "ERR_INVALID_VALUE: Unknown key name for 'Input.map()': space."},
        {"update", {i}, "ERR_INVALID_ARG_NUMBER: Function 'Input.update()' expects 0 arguments, but got 1."},
        {"set", {i}, "ERR_INVALID_ARG_NUMBER: Function 'Input.set()' expects 2 arguments, but got 1."},
        {"set", {s, TRUE_VAL}, "ERR_TYPE_MISMATCH: Action ID for 'Input.set()' must be an integer."},
        {"set", {make_int(-3), TRUE_VAL}, "ERR_INVALID_VALUE: Action ID for 'Input.set()' must be between 0 and 15."},
        {"set", {i, s}, "ERR_TYPE_MISMATCH: State for 'Input.set()' must be a boolean."},
    };
    for (const Case& c : cases) {
        // in() takes an initializer_list, which cannot be built from a vector, so the native is
        // called by hand. slots points at the receiver, the arguments follow it, and the count
        // passed leaves the receiver out.
        Value* slots = vm.stack_top;
        push(make_obj(input_));
        for (Value a : c.args) push(a);
        Value native = NIL_VAL;
        table_get(&input_->members, make_obj(copy_string(c.member)), &native);
        Value result = as<ObjNative>(native)->function(static_cast<int>(c.args.size()), slots);
        vm.stack_top = slots;
        EXPECT_EQ(raised(keep(result)), c.raised);
    }
}

TEST_F(InputTest, WithoutEventPumpingKeyedActionsNeverChange) {
    // SDL's own keyboard state, never pumped: a pushed key event changes nothing.
    input_keyboard_state = saved_;
    in("map", {make_int(0), str("A")});
    SDL_Event key{};
    key.type = SDL_KEYDOWN;
    key.key.keysym.scancode = SDL_SCANCODE_A;
    // SDL_PushEvent queues the event without writing the keyboard state array that the module
    // reads.
    SDL_PushEvent(&key);
    for (int i = 0; i < 3; ++i) {
        next_tick();
        EXPECT_FALSE(pressed(0));
    }
}

TEST_F(InputTest, TeardownUnbindsEveryAction) {
    // One action is bound to a key and the other is merely forced, so the reset has to clear both
    // kinds.
    in("map", {make_int(2), str("UP")});
    in("set", {make_int(4), TRUE_VAL});
    input_reset();
    EXPECT_FALSE(pressed(2));
    EXPECT_FALSE(pressed(4));
    for (const InputAction& a : input_actions) EXPECT_EQ(a.mapped, 0);
}

}  // namespace
