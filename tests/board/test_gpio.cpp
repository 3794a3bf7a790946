// GPIO natives over the block: modes, levels, PWM channels, their errors, and
// the interrupt poller's rules.
#include "board_test.h"

#include <algorithm>

namespace {

// Calls the GPIO natives straight from the test process and checks their results and the bytes
// they leave in the shared block. gpio() runs a native by name and gpio_raised() returns the error
// text of a refused call. The inherited accessors work through a second mapping, so set_level()
// acts as the simulator while the natives act as the program. Interrupt cases arm pins, change
// levels, run gpio_poll_interrupts() and only then empty the event ring with take_events(). A poll
// thread runs meanwhile, so those cases must not depend on which pass saw a change.
class GpioTest : public BoardTest {
protected:
    // The order matters: the base sets the block's name and registers the subsystem before the
    // module loads. peer() expects to find a block rather than create one, so use() must come
    // before the first pin access.
    void SetUp() override {
        BoardTest::SetUp();
        gpio_ = use("GPIO");
    }
    Value gpio(const char* name, std::initializer_list<Value> args) { return call(gpio_, name, args); }
    std::string gpio_raised(const char* name, std::initializer_list<Value> args) { return raised(gpio(name, args)); }

    // Set in SetUp(). Cases that build a call by hand look the native up in its members table.
    ObjModule* gpio_ = nullptr;
};

// Passed to onInterrupt as plain integers; 0 and 6, just outside this range, are refused as
// invalid modes.
constexpr int RISING = 1, FALLING = 2, CHANGE = 3, ONLOW = 4, ONHIGH = 5;

}  // namespace

TEST_F(GpioTest, PinModesAndLevels) {
    struct Mode {
        int32_t given;
        uint8_t mode;
        int level;   // -1: unchanged
    };
    // The stored byte is not always the given number: 3 is kept as 2, 19 as 18, and 300 as its low
    // eight bits, 300 - 256 = 44. Modes 5 and 9 also set the pin's level.
    const Mode modes[] = {{1, 1, -1}, {3, 2, -1}, {5, 5, 1}, {9, 9, 0}, {19, 18, -1}, {77, 77, -1}, {300, 44, -1}};
    for (const Mode& m : modes) {
        set_level(20, 0);
        // The level starts as the opposite of the expected one, so the check below passes only if
        // pinmode itself wrote the byte.
        if (m.level == 0) set_level(20, 1);
        EXPECT_TRUE(is_true(gpio("pinmode", {make_int(20), make_int(m.given)})));
        EXPECT_EQ(pin_byte(20, sim::kPinMode), m.mode) << m.given;
        if (m.level >= 0) {
            EXPECT_EQ(pin_byte(20, sim::kPinLevel), m.level) << m.given;
        }
    }
    // A float pin is cut, not rounded: 21.9 addresses pin 21.
    EXPECT_TRUE(is_true(gpio("pinmode", {make_float(21.9), make_int(3)})));
    EXPECT_EQ(pin_byte(21, sim::kPinMode), 2);

    struct Write {
        Value value;
        uint8_t level;
    };
    // Expected levels alternate 1, 0, 1, 0, so each write after the first has to flip the byte and
    // a write that did nothing would show. Negative numbers count as high, nil as low, and 0.4 as
    // low because its whole part is 0.
    const Write writes[] = {{make_int(2), 1},     {FALSE_VAL, 0}, {TRUE_VAL, 1},      {make_int(0), 0},
                            {make_int(-1), 1},    {NIL_VAL, 0},   {make_float(2.7), 1}, {make_float(0.4), 0}};
    for (const Write& w : writes) {
        EXPECT_TRUE(is_true(gpio("write", {make_int(7), w.value})));
        EXPECT_EQ(pin_byte(7, sim::kPinLevel), w.level);
    }
    // Pins outside 0..48 keep nothing and read 0.
    const uint8_t* v = peer();
    // A copy of the whole block, while v stays a live view. Comparing the two catches a stray
    // write at any offset, such as one landing in a neighbouring pin or channel.
    std::vector<uint8_t> before(v, v + sim::kSize);
    EXPECT_TRUE(is_true(gpio("write", {make_int(60), make_int(1)})));
    EXPECT_TRUE(is_true(gpio("write", {make_int(-1), make_int(1)})));
    EXPECT_TRUE(is_true(gpio("pinmode", {make_int(49), make_int(2)})));
    EXPECT_EQ(std::vector<uint8_t>(v, v + sim::kSize), before);
    EXPECT_TRUE(is_int_value(gpio("read", {make_int(60)}), 0));

    // What the simulator writes is read back, any non-zero byte as level 1.
    set_level(8, 1);
    EXPECT_TRUE(is_int_value(gpio("read", {make_int(8)}), 1));
    set_level(8, 7);
    // read accepts a float pin, which aread refuses.
    EXPECT_TRUE(is_int_value(gpio("read", {make_float(8.0)}), 1));
    set_level(8, 0);
    EXPECT_TRUE(is_int_value(gpio("read", {make_int(8)}), 0));
    sim::put16(peer(), sim::pin_at(34) + sim::kPinAnalog, 4095);
    EXPECT_TRUE(is_int_value(gpio("aread", {make_int(34)}), 4095));
    EXPECT_TRUE(is_int_value(gpio("aread", {make_int(99)}), 0));
}

TEST_F(GpioTest, PwmChannels) {
    // The duty is clamped, not wrapped: 70000 becomes 65535, where a 16-bit wrap would give 4464.
    // The limit is that of the 16-bit field, not of the channel's 8-bit resolution. This first use
    // also gives the pin channel 0 with the defaults of 5000 Hz and 8 bits.
    EXPECT_TRUE(is_true(gpio("awrite", {make_int(4), make_int(70000)})));
    EXPECT_EQ(pin_byte(4, sim::kPinChannel), 0);
    EXPECT_EQ(pin_byte(4, sim::kPinMode), 3);
    EXPECT_EQ(channel_byte(0, sim::kChanPin), 4);
    EXPECT_EQ(channel_frequency(0), 5000u);
    EXPECT_EQ(channel_byte(0, sim::kChanResolution), 8);
    EXPECT_EQ(channel_duty(0), 65535);
    EXPECT_EQ(pin_analog(4), 65535);
    EXPECT_TRUE(is_int_value(gpio("getduty", {make_int(4)}), 65535));
    gpio("awrite", {make_int(4), make_float(-5.5)});
    EXPECT_EQ(channel_duty(0), 0);
    EXPECT_EQ(pin_analog(4), 0);

    // The pin already owns channel 0, so the frequency changes there and no second channel is
    // taken.
    gpio("frequency", {make_int(4), make_int(1000)});
    EXPECT_EQ(channel_frequency(0), 1000u);
    // The bit count is narrowed to eight bits first and then held to 1..16: 259 becomes 3, whereas
    // clamping first would give 16. 0 rises to 1 and 20 falls to 16.
    const std::pair<int32_t, uint8_t> bits[] = {{0, 1}, {20, 16}, {12, 12}, {256 + 3, 3}};
    for (auto [given, stored] : bits) {
        gpio("resolution", {make_int(4), make_int(given)});
        EXPECT_EQ(channel_byte(0, sim::kChanResolution), stored) << given;
    }
    // A pin without a channel takes the lowest free one.
    gpio("resolution", {make_int(6), make_int(10)});
    EXPECT_EQ(pin_byte(6, sim::kPinChannel), 1);
    EXPECT_EQ(channel_frequency(1), 5000u);
    EXPECT_EQ(channel_byte(1, sim::kChanResolution), 10);
    // frequency on a pin without a channel allocates one too, filling in the default 8 bits; 440.9
    // is cut to 440.
    gpio("frequency", {make_int(7), make_float(440.9)});
    EXPECT_EQ(pin_byte(7, sim::kPinChannel), 2);
    EXPECT_EQ(channel_frequency(2), 440u);
    EXPECT_EQ(channel_byte(2, sim::kChanResolution), 8);

    // detach frees the channel; the pin keeps its mode.
    EXPECT_TRUE(is_true(gpio("detach", {make_int(4)})));
    EXPECT_EQ(pin_byte(4, sim::kPinChannel), 255);
    EXPECT_EQ(pin_byte(4, sim::kPinMode), 3);
    EXPECT_EQ(channel_byte(0, sim::kChanPin), 255);
    EXPECT_EQ(channel_frequency(0), 0u);
    EXPECT_EQ(channel_byte(0, sim::kChanResolution), 0);
    EXPECT_TRUE(is_int_value(gpio("getduty", {make_int(4)}), 0));
    // Detaching a pin that has no channel, or one outside the block, still returns true.
    EXPECT_TRUE(is_true(gpio("detach", {make_int(4)})));
    EXPECT_TRUE(is_true(gpio("detach", {make_int(70)})));

    // A pin outside 0..48 sets a channel that stays free.
    gpio("awrite", {make_int(60), make_int(9)});
    // Channel 0 was freed by the detach of pin 4, while 1 and 2 still belong to pins 6 and 7, so
    // it is the lowest free one. Its owner byte stays 255, which leaves it open to the next pin.
    EXPECT_EQ(channel_duty(0), 9);
    EXPECT_EQ(channel_byte(0, sim::kChanPin), 255);

    // A channel byte the simulator scribbled over is never followed.
    sim::put8(peer(), sim::pin_at(9) + sim::kPinChannel, 200);
    // 200 is past the last channel, so the pin counts as having none: getduty gives 0, and the
    // awrite below allocates channel 0 afresh and replaces the duty of 9 left there.
    EXPECT_TRUE(is_int_value(gpio("getduty", {make_int(9)}), 0));
    gpio("awrite", {make_int(9), make_int(33)});
    EXPECT_EQ(pin_byte(9, sim::kPinChannel), 0);
    EXPECT_EQ(channel_duty(0), 33);

    // Sixteen channels in all.
    for (int pin = 20; pin < 33; ++pin) ASSERT_TRUE(is_true(gpio("awrite", {make_int(pin), make_int(1)}))) << pin;
    // Pins 9, 6 and 7 hold channels 0 to 2 and the thirteen pins 20..32 took 3 to 15, so pin 40
    // finds none free. The snapshot shows that a failed allocation leaves the pin's mode and
    // analog value alone as well.
    const uint8_t* v = peer();
    std::vector<uint8_t> before(v, v + sim::kSize);
    EXPECT_EQ(gpio_raised("awrite", {make_int(40), make_int(1)}), "ERR_OUT_OF_MEMORY: No free LEDC channels.");
    EXPECT_EQ(gpio_raised("frequency", {make_int(40), make_int(1)}), "ERR_OUT_OF_MEMORY: No free LEDC channels.");
    EXPECT_EQ(gpio_raised("resolution", {make_int(40), make_int(1)}), "ERR_OUT_OF_MEMORY: No free LEDC channels.");
    EXPECT_EQ(std::vector<uint8_t>(v, v + sim::kSize), before);
}

TEST_F(GpioTest, MisuseRaisesAndChangesNothing) {
    Value cb = str("on_pin");
    // The argument count differs from row to row, so args is a vector. gpio() takes an
    // initializer_list, which is why the loop below builds its calls by hand.
    struct Case {
        const char* member;
        std::vector<Value> args;
        const char* error;
    };
    // Error texts are compared whole, so their exact wording, including the Spanish messages of
    // the interrupt natives, is fixed by this table. Float pins are refused by aread, resolution,
    // detach and the interrupt natives, although pinmode accepts them.
    const Case cases[] = {
        {"pinmode", {make_int(1)}, "ERR_INVALID_ARG_NUMBER: pinmode() expects 2 arguments (pin, mode)."},
        {"pinmode", {str("1"), make_int(2)}, "ERR_TYPE_MISMATCH: Argument 1 (pin) must be an integer."},
        {"pinmode", {make_int(1), NIL_VAL}, "ERR_TYPE_MISMATCH: Argument 2 (mode) must be an integer."},
        {"write", {make_int(1)}, "ERR_INVALID_ARG_NUMBER: write() expects 2 arguments (pin, value)."},
        {"write", {make_int(1), str("x")}, "ERR_TYPE_MISMATCH: Argument 2 (value) must be a boolean or a number."},
        {"read", {}, "ERR_INVALID_ARG_NUMBER: read() expects 1 argument (pin)."},
        {"read", {TRUE_VAL}, "ERR_TYPE_MISMATCH: Argument (pin) must be an integer."},
        {"awrite", {make_int(1)}, "ERR_INVALID_ARG_NUMBER: awrite() expects 2 arguments (pin, value)."},
        {"awrite", {str("1"), make_int(2)}, "ERR_TYPE_MISMATCH: Argument 1 (pin) must be an integer."},
        {"awrite", {make_int(1), NIL_VAL}, "ERR_TYPE_MISMATCH: Argument 2 (value) must be a number."},
        {"aread", {}, "ERR_INVALID_ARG_NUMBER: aread() expects 1 argument (pin)."},
        {"aread", {make_float(1.0)}, "ERR_TYPE_MISMATCH: Argument (pin) must be a number."},
        {"resolution", {make_int(1)}, "ERR_INVALID_ARG_NUMBER: resolution() expects 2 arguments (pin, bits)."},
        {"resolution", {make_float(1.0), make_int(8)}, "ERR_TYPE_MISMATCH: Argument 1 (pin) must be a number."},
        {"resolution", {make_int(1), make_float(8.0)}, "ERR_TYPE_MISMATCH: Argument 2 (bits) must be a number."},
        {"frequency", {make_int(1)}, "ERR_INVALID_ARG_NUMBER: frequency() expects 2 arguments (pin, freq)."},
        {"frequency", {make_int(1), str("f")}, "ERR_TYPE_MISMATCH: Argument 2 (frequency) must be a number."},
        {"getduty", {}, "ERR_INVALID_ARG_NUMBER: getduty() expects 1 argument (pin)."},
        {"getduty", {NIL_VAL}, "ERR_TYPE_MISMATCH: Argument (pin) must be a number."},
        {"detach", {make_int(1), make_int(2)}, "ERR_INVALID_ARG_NUMBER: detach() expects 1 argument (pin)."},
        {"detach", {make_float(1.0)}, "ERR_TYPE_MISMATCH: Argument (pin) must be a number."},
        {"onInterrupt", {make_int(1), make_int(1)},
         "ERR_INVALID_ARG_NUMBER: onInterrupt() espera 3 argumentos (pin, mode, callback)."},
        {"onInterrupt", {make_float(1.0), make_int(1), cb}, "ERR_TYPE_MISMATCH: Argument 1 (pin) must be an integer."},
        {"onInterrupt", {make_int(1), make_float(1.0), cb}, "ERR_TYPE_MISMATCH: Argument 2 (mode) must be an integer."},
        {"onInterrupt", {make_int(1), make_int(0), cb}, "ERR_INVALID_VALUE: Invalid interrupt mode."},
        {"onInterrupt", {make_int(1), make_int(6), cb}, "ERR_INVALID_VALUE: Invalid interrupt mode."},
        {"onInterrupt", {make_int(1), make_int(1), make_int(5)},
         "ERR_TYPE_MISMATCH: Argument 3 (callback) must be a function, method or string."},
        {"offInterrupt", {}, "ERR_INVALID_ARG_NUMBER: offInterrupt() espera 1 argumento (pin)."},
        {"offInterrupt", {str("1")}, "ERR_TYPE_MISMATCH: Argument (pin) must be an integer."},
    };
    // Gives pin 1 a channel and a duty before the snapshot, so a refused detach, awrite or
    // resolution that acted anyway would change bytes.
    gpio("awrite", {make_int(1), make_int(5)});
    const uint8_t* v = peer();
    std::vector<uint8_t> before(v, v + sim::kSize);
    for (const Case& c : cases) {
        // A native expects the module in slot 0 and its arguments after it, with a count that
        // leaves the module out. Called directly, it needs the stack top put back by hand, so that
        // each row starts at the same height.
        Value* slots = vm.stack_top;
        push(make_obj(gpio_));
        for (Value a : c.args) push(a);
        Value native;
        ASSERT_TRUE(table_get(&gpio_->members, make_obj(copy_string(c.member)), &native));
        Value result = as<ObjNative>(native)->function(static_cast<int>(c.args.size()), slots);
        vm.stack_top = slots;
        EXPECT_EQ(raised(keep(result)), c.error) << c.member;
    }
    EXPECT_EQ(std::vector<uint8_t>(v, v + sim::kSize), before);
    // No interrupt was armed by the refused calls.
    set_level(1, 1);
    // Pin 1 has just risen, so a refused onInterrupt row that had still armed it with mode 1
    // (RISING) would put an event on the ring here.
    gpio_poll_interrupts();
    EXPECT_TRUE(take_events().empty());
}

TEST_F(GpioTest, InterruptModesAndLatches) {
    // pins[i] is armed with modes[i], so a pin number in an expected event also names the mode: 10
    // is RISING, 13 is ONLOW.
    const int pins[] = {10, 11, 12, 13, 14};
    const int modes[] = {RISING, FALLING, CHANGE, ONLOW, ONHIGH};
    for (int i = 0; i < 5; ++i)
        ASSERT_TRUE(is_true(gpio("onInterrupt", {make_int(pins[i]), make_int(modes[i]), str("on_pin")})));
    using Events = std::vector<std::pair<int, int>>;
    // The poll thread runs meanwhile and may take some of the pins in a pass
    // of its own before the last level is set, so the events are compared in
    // pin order: which pins fired, and each once.
    auto all = [&](uint8_t level) {
        for (int p : pins) set_level(p, level);
        // Polling here guarantees a pass after the last level is set, so the events can be read
        // without waiting for the poll thread.
        gpio_poll_interrupts();
        Events events = take_events();
        std::sort(events.begin(), events.end());
        return events;
    };
    // Every pin starts low: only ONLOW fires, and only once while it stays low.
    gpio_poll_interrupts();
    EXPECT_EQ(take_events(), (Events{{13, 0}}));
    gpio_poll_interrupts();
    EXPECT_EQ(take_events(), Events{});
    // Pin 13 reports nothing on the way up, but going high reopens its latch, which lets it fire
    // again on the next low.
    EXPECT_EQ(all(1), (Events{{10, 1}, {12, 1}, {14, 1}}));
    // The levels have not moved, so pin 14 must stay quiet: ONHIGH fires once per high period, not
    // once per pass.
    gpio_poll_interrupts();
    EXPECT_EQ(take_events(), Events{});
    // Pin 14 is silent here, but the low level reopens its latch and so it fires again when the
    // pins next go high.
    EXPECT_EQ(all(0), (Events{{11, 0}, {12, 0}, {13, 0}}));
    // A byte other than 0 or 1 from the simulator counts as high.
    EXPECT_EQ(all(9), (Events{{10, 1}, {12, 1}, {14, 1}}));

    // A second onInterrupt replaces the first; offInterrupt disarms.
    gpio("onInterrupt", {make_int(10), make_int(FALLING), str("on_pin")});
    // The pins are still high from all(9), so the next all(0) is a falling edge. Pin 10 now
    // reports it, which RISING would not have done, and pin 12 is gone from the list. Pin 40 was
    // never armed, and disarming it must leave the other entries alone.
    gpio("offInterrupt", {make_int(12)});
    gpio("offInterrupt", {make_int(40)});
    EXPECT_EQ(all(0), (Events{{10, 0}, {11, 0}, {13, 0}}));
}

TEST_F(GpioTest, InterruptTableHoldsSixteenPins) {
    // Pins outside 0..48 read low and are kept whole: 300 is not pin 44.
    gpio("onInterrupt", {make_int(300), make_int(ONLOW), str("on_pin")});
    gpio("onInterrupt", {make_int(44), make_int(ONHIGH), str("on_pin")});
    // Pins 300 and 44 plus these fourteen make sixteen. Had 300 been narrowed to 44, the two would
    // share an entry and the call for pin 20 below would still find room.
    for (int pin = 0; pin < 14; ++pin)
        ASSERT_TRUE(is_true(gpio("onInterrupt", {make_int(pin), make_int(RISING), str("on_pin")}))) << pin;
    EXPECT_EQ(gpio_raised("onInterrupt", {make_int(20), make_int(RISING), str("on_pin")}),
              "ERR_OUT_OF_MEMORY: Maximum number of GPIO interrupts reached.");
    // A pin already armed is re-armed in place even when the table is full.
    EXPECT_TRUE(is_true(gpio("onInterrupt", {make_int(3), make_int(CHANGE), str("on_pin")})));
    // Pin 44 fires as ONHIGH and pin 3 as CHANGE, which shows that its re-arming took effect. Pin
    // 300 has no byte to set; it reads low and so fires its ONLOW once. The other armed pins stay
    // low and silent.
    set_level(44, 1);
    set_level(3, 1);
    gpio_poll_interrupts();
    using Events = std::vector<std::pair<int, int>>;
    // The poll thread may be half through a pass while the two levels change,
    // and then sees pin 3 in that pass and pin 44 in the next: any order.
    Events events = take_events();
    std::sort(events.begin(), events.end());
    EXPECT_EQ(events, (Events{{3, 1}, {44, 1}, {300, 0}}));
    // Disarming one pin frees its entry, so pin 20, refused above, now fits.
    gpio("offInterrupt", {make_int(5)});
    EXPECT_TRUE(is_true(gpio("onInterrupt", {make_int(20), make_int(RISING), str("on_pin")})));
}

// The callback of an armed interrupt is a root of the collector: a string made
// for the call survives collections after the program dropped it.
TEST_F(GpioTest, CallbacksSurviveCollection) {
    // The call is laid out by hand so the test controls each stack reference to the string. It
    // sits at mark[0], pushed before anything else is allocated; the call frame starts at mark + 1
    // with the module, followed by the three arguments.
    Value* mark = vm.stack_top;
    ObjString* name = copy_string("a_callback_made_here");
    push(make_obj(name));
    push(make_obj(gpio_));
    push(make_int(5));
    push(make_int(RISING));
    push(make_obj(name));
    Value native;
    ASSERT_TRUE(table_get(&gpio_->members, make_obj(copy_string("onInterrupt")), &native));
    EXPECT_TRUE(is_true(as<ObjNative>(native)->function(3, mark + 1)));
    // Drops both stack references to the string, leaving the armed interrupt to keep it alive
    // through the collections.
    vm.stack_top = mark;
    collect_garbage();
    collect_garbage();
    // Strings are interned: asking for the same text returns the existing object while it lives,
    // so an equal pointer stands for survival.
    EXPECT_EQ(copy_string("a_callback_made_here"), name);
}
