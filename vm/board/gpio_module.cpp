// GPIO: digital levels, pin modes, PWM through 16 LEDC-style channels, analog
// reads and pin interrupts, all over the simulator block. The poll thread
// watches the levels of pins with interrupts and only pushes events; the
// interpreter starts the callbacks when it takes them off the ring.
#include "board/board_modules.h"

#include "board/board_args.h"
#include "board/sim_bridge.h"
#include "core/error.h"
#include "core/event_ring.h"
#include "core/memory.h"
#include "core/native.h"
#include "platform/console_control.h"
#include "runtime/interpreter.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <pthread.h>
#include <thread>

namespace {

// Entries are per pin: registering a pin again reuses its entry, and a seventeenth distinct pin is
// refused.
constexpr int kInterrupts = 16;

// Programs see these numbers as constants. They are contiguous, which lets gpio_on_interrupt check
// a mode by its two ends alone.
enum InterruptMode : uint8_t { RISING = 1, FALLING = 2, CHANGE = 3, ONLOW = 4, ONHIGH = 5 };

// The pin is kept whole, so no pin number aliases another pin or reads as a
// free entry.
struct GpioInterrupt {
    bool used;
    int32_t pin;
    Value callback;
    uint8_t mode;
    // The level the last pass saw. It starts as the level at registration, so a pin that is
    // already high gives no rising edge.
    uint8_t last_level;
    // Set once ONLOW or ONHIGH has fired, cleared when the level leaves the active one: one event
    // per stretch, not one per millisecond.
    uint8_t latch;
};

// The GPIO lock: the interrupt table is shared with the poll thread. Nothing
// allocates while holding it (a collection marks the callbacks under it).
std::mutex gpio_lock;
GpioInterrupt interrupts[kInterrupts];
int armed_count = 0;   // entries in use; under gpio_lock

// The poll thread and what it sleeps on. Never destroyed: std::exit may end
// the process while the thread runs, and neither a joinable thread object nor
// a condition variable with a waiter survives its static destructor.
std::thread* poll_thread = nullptr;
std::atomic<bool> poll_stop{false};
// True while armed_count is above zero. Atomic, so the poll thread can test it in its wait without
// taking the GPIO lock.
std::atomic<bool> poll_armed{false};
std::mutex& poll_sleep_lock = *new std::mutex;
std::condition_variable& poll_wake = *new std::condition_variable;

// Takes 64 bits so that a large number is checked before it is narrowed to int: 4294967300 must
// not pass as pin 4.
bool valid_pin(int64_t pin) { return pin >= 0 && pin < sim::kPins; }

// Gives exactly 0 or 1, whatever nonzero byte the block holds, because fires compares with these
// two. Without a block or with a pin out of range the level is 0.
uint8_t level_of(const uint8_t* view, int64_t pin) {
    if (!view || !valid_pin(pin)) return 0;
    return sim::get8(view, sim::pin_at(static_cast<int>(pin)) + sim::kPinLevel) ? 1 : 0;
}

// The used flag alone marks a free entry. The -1 is no marker, since a program may register that
// number as well.
void clear_entry(GpioInterrupt& e) { e = GpioInterrupt{false, -1, NIL_VAL, 0, 0, 0}; }

// The caller holds gpio_lock. The count and the armed flag change together with the table; the
// poller finds the flag down before its next wait and parks.
void clear_all_locked() {
    for (GpioInterrupt& e : interrupts) clear_entry(e);
    armed_count = 0;
    poll_armed.store(false);
}

// Call it after setting poll_stop or poll_armed. Passing through the sleep lock means that the
// poller has either not yet tested the flags or is already waiting. Without that, the notification
// could fall between its test and its wait, and a parked thread would sleep on.
void wake_poller() {
    { std::lock_guard<std::mutex> guard(poll_sleep_lock); }
    poll_wake.notify_all();
}

// Tells whether the new level triggers the entry and keeps the latch; last_level is left to the
// caller. With ONHIGH, levels 0, 1, 1, 0, 1 on successive passes fire on the second and the fifth.
bool fires(GpioInterrupt& e, uint8_t level) {
    switch (e.mode) {
    case RISING: return e.last_level == 0 && level == 1;
    case FALLING: return e.last_level == 1 && level == 0;
    case CHANGE: return level != e.last_level;
    case ONLOW:
    case ONHIGH: {
        const uint8_t active = e.mode == ONHIGH ? 1 : 0;
        if (level != active) {
            e.latch = 0;
            return false;
        }
        if (e.latch) return false;
        e.latch = 1;
        return true;
    }
    default: return false;
    }
}

}  // namespace

void gpio_poll_interrupts() {
    // Fetched once per pass. With a null view each pin reads 0, which is a falling edge for a pin
    // last seen high. A pulse that begins and ends between two passes is not seen.
    const uint8_t* view = sim_view();
    // The whole pass under the GPIO lock, the push included (GPIO lock, then the ring lock).
    std::lock_guard<std::mutex> guard(gpio_lock);
    for (GpioInterrupt& e : interrupts) {
        if (!e.used) continue;
        const uint8_t level = level_of(view, e.pin);
        const bool fire = fires(e, level);
        // Only after fires, which compares with the level of the pass before; stored earlier, it
        // would hide each edge.
        e.last_level = level;
        // The pin passes through uint32_t so that a negative number is not sign-extended: -1
        // travels as 4294967295, and gpio_dispatch_event turns it back into -1.
        if (fire)
            event_ring_push(VmEvent{EVENT_GPIO, event_timestamp_us(), static_cast<uint64_t>(static_cast<uint32_t>(e.pin)),
                                    level});
    }
}

namespace {

// Every millisecond while an interrupt is armed; parked while none is.
void gpio_poll_thread() {
    pthread_setname_np(pthread_self(), "gpio-poll");
    kivo::console_control_block_in_this_thread();
    std::unique_lock<std::mutex> sleeping(poll_sleep_lock);
    while (!poll_stop.load()) {
        // The sleep lock is dropped for the pass, so wake_poller need not wait for a whole pass
        // and this thread never holds both locks at once.
        sleeping.unlock();
        gpio_poll_interrupts();
        sleeping.lock();
        // While armed, only a stop cuts the wait short; otherwise it times out and the next pass
        // runs. Parked, the thread needs a stop or a first interrupt to go on.
        if (poll_armed.load())
            poll_wake.wait_for(sleeping, std::chrono::milliseconds(1), [] { return poll_stop.load(); });
        else
            poll_wake.wait(sleeping, [] { return poll_stop.load() || poll_armed.load(); });
    }
}

// A thread that already runs is kept, so registering the module again adds no second poller. The
// stop flag is lowered before the thread starts: gpio_stop leaves it raised, and a new thread
// would leave its loop at once.
void start_poll_thread() {
    if (poll_thread) return;
    poll_stop.store(false);
    try {
        poll_thread = new std::thread(gpio_poll_thread);
    } catch (...) {
        // Without the thread interrupts never fire; everything else works.
        poll_thread = nullptr;
    }
}

// ---- natives ----------------------------------------------------------------

Value count_error(const char* text) { return vm_runtime_error(ERR_INVALID_ARG_NUMBER, "%s", text); }
Value kind_error(const char* text) { return vm_runtime_error(ERR_TYPE_MISMATCH, "%s", text); }
Value no_channel() { return vm_runtime_error(ERR_OUT_OF_MEMORY, "No free LEDC channels."); }

// A channel is free while its pin byte is kNone; -1 means that all are taken.
int lowest_free_channel(const uint8_t* view) {
    for (int c = 0; c < sim::kChannels; ++c)
        if (sim::get8(view, sim::channel_at(c) + sim::kChanPin) == sim::kNone) return c;
    return -1;
}

// The channel's pin byte, the pin's channel byte and its mode byte (3: PWM).
void attach(uint8_t* view, int pin, int channel) {
    sim::put8(view, sim::pin_at(pin) + sim::kPinChannel, static_cast<uint8_t>(channel));
    sim::put8(view, sim::channel_at(channel) + sim::kChanPin, static_cast<uint8_t>(pin));
    sim::put8(view, sim::pin_at(pin) + sim::kPinMode, 3);
}

// The duty is not touched here; gpio_detach zeroes it separately.
void set_channel(uint8_t* view, int channel, uint32_t frequency, uint8_t resolution) {
    sim::put32(view, sim::channel_at(channel) + sim::kChanFrequency, frequency);
    sim::put8(view, sim::channel_at(channel) + sim::kChanResolution, resolution);
}

Value gpio_pinmode(int argc, Value* slots) {
    if (argc != 2) return count_error("pinmode() expects 2 arguments (pin, mode).");
    int64_t pin, mode;
    if (!number_arg(slots[1], &pin)) return kind_error("Argument 1 (pin) must be an integer.");
    if (!number_arg(slots[2], &mode)) return kind_error("Argument 2 (mode) must be an integer.");
    // Mode byte 3 stands for PWM in the block, as attach writes it, so OUTPUT is stored as 2.
    // OPEN_DRAIN goes from 19 to 18 in the same way.
    if (mode == 3) mode = 2;
    else if (mode == 19) mode = 18;
    uint8_t* view = sim_view();
    if (view && valid_pin(pin)) {
        const std::size_t at = sim::pin_at(static_cast<int>(pin));
        sim::put8(view, at + sim::kPinMode, static_cast<uint8_t>(mode));
        // PULLUP and PULLDOWN also set the resting level, so a read straight after pinmode gives 1
        // or 0 accordingly.
        if (mode == 5) sim::put8(view, at + sim::kPinLevel, 1);
        else if (mode == 9) sim::put8(view, at + sim::kPinLevel, 0);
    }
    return TRUE_VAL;
}

Value gpio_write(int argc, Value* slots) {
    if (argc != 2) return count_error("write() expects 2 arguments (pin, value).");
    int64_t pin, number;
    if (!number_arg(slots[1], &pin)) return kind_error("Argument 1 (pin) must be an integer.");
    // Nil and false write 0. Floats are truncated before the test against zero, so 0.5 writes 0
    // while -1.5 writes 1.
    uint8_t level;
    if (is_bool(slots[2])) level = as_bool(slots[2]) ? 1 : 0;
    else if (is_nil(slots[2])) level = 0;
    else if (number_arg(slots[2], &number)) level = number != 0 ? 1 : 0;
    else return kind_error("Argument 2 (value) must be a boolean or a number.");
    uint8_t* view = sim_view();
    if (view && valid_pin(pin)) sim::put8(view, sim::pin_at(static_cast<int>(pin)) + sim::kPinLevel, level);
    return TRUE_VAL;
}

Value gpio_read(int argc, Value* slots) {
    if (argc != 1) return count_error("read() expects 1 argument (pin).");
    int64_t pin;
    if (!number_arg(slots[1], &pin)) return kind_error("Argument (pin) must be an integer.");
    return make_int(level_of(sim_view(), pin));
}

Value gpio_awrite(int argc, Value* slots) {
    if (argc != 2) return count_error("awrite() expects 2 arguments (pin, value).");
    int64_t pin, value;
    if (!number_arg(slots[1], &pin)) return kind_error("Argument 1 (pin) must be an integer.");
    if (!number_arg(slots[2], &value)) return kind_error("Argument 2 (value) must be a number.");
    uint8_t* view = sim_view();
    if (!view) return no_channel();
    // A channel byte that names no channel (255, or anything the block was
    // given from outside) counts as none.
    int channel = valid_pin(pin) ? sim::get8(view, sim::pin_at(static_cast<int>(pin)) + sim::kPinChannel) : sim::kNone;
    // The first write to a pin without a channel takes the lowest free one, at 5000 Hz and 8 bits.
    // Later writes find it through the pin's channel byte and keep its settings.
    if (channel >= sim::kChannels) {
        channel = lowest_free_channel(view);
        if (channel < 0) return no_channel();
        set_channel(view, channel, 5000, 8);
        if (valid_pin(pin)) attach(view, static_cast<int>(pin), channel);
    }
    // Clamped to 16 bits, not scaled to the resolution: 70000 becomes 65535 and 300 stays 300 even
    // on an 8-bit channel.
    const uint16_t duty = static_cast<uint16_t>(value < 0 ? 0 : value > 65535 ? 65535 : value);
    sim::put16(view, sim::channel_at(channel) + sim::kChanDuty, duty);
    // The duty is mirrored as the analog value of the pin the channel names, so aread gives back
    // what awrite set. The owner comes from the block and is checked like any other pin.
    const uint8_t owner = sim::get8(view, sim::channel_at(channel) + sim::kChanPin);
    if (valid_pin(owner)) sim::put16(view, sim::pin_at(owner) + sim::kPinAnalog, duty);
    return TRUE_VAL;
}

Value gpio_aread(int argc, Value* slots) {
    if (argc != 1) return count_error("aread() expects 1 argument (pin).");
    if (!is_int(slots[1])) return kind_error("Argument (pin) must be a number.");
    const int32_t pin = as_int(slots[1]);
    const uint8_t* view = sim_view();
    if (!view || !valid_pin(pin)) return make_int(0);
    return make_int(sim::get16(view, sim::pin_at(pin) + sim::kPinAnalog));
}

// frequency and resolution: the pin's own channel, else the lowest free one.
Value channel_setting(int64_t pin, bool set_frequency, uint32_t frequency, uint8_t resolution) {
    uint8_t* view = sim_view();
    if (!view) return no_channel();
    if (valid_pin(pin)) {
        // Channel bytes below 128 never lead to a new channel: a real one is updated, and one from
        // kChannels to 127 is answered with true and changes nothing. From 128 on, the pin counts
        // as having none.
        const uint8_t held = sim::get8(view, sim::pin_at(static_cast<int>(pin)) + sim::kPinChannel);
        if (held < 128) {
            if (held < sim::kChannels) {
                if (set_frequency) sim::put32(view, sim::channel_at(held) + sim::kChanFrequency, frequency);
                else sim::put8(view, sim::channel_at(held) + sim::kChanResolution, resolution);
            }
            return TRUE_VAL;
        }
    }
    const int channel = lowest_free_channel(view);
    if (channel < 0) return no_channel();
    if (valid_pin(pin)) attach(view, static_cast<int>(pin), channel);
    // A new channel gets the default for the setting the caller did not give: 8 bits, or 5000 Hz,
    // the same pair as in gpio_awrite.
    if (set_frequency) set_channel(view, channel, frequency, 8);
    else set_channel(view, channel, 5000, resolution);
    return TRUE_VAL;
}

Value gpio_resolution(int argc, Value* slots) {
    if (argc != 2) return count_error("resolution() expects 2 arguments (pin, bits).");
    if (!is_int(slots[1])) return kind_error("Argument 1 (pin) must be a number.");
    if (!is_int(slots[2])) return kind_error("Argument 2 (bits) must be a number.");
    // Narrowed to a byte first, then held to 1..16: 0 gives 1, 20 gives 16, and -1 becomes 255 and
    // then 16.
    uint8_t bits = static_cast<uint8_t>(as_int(slots[2]));
    if (bits == 0) bits = 1;
    if (bits > 16) bits = 16;
    return channel_setting(as_int(slots[1]), false, 0, bits);
}

Value gpio_frequency(int argc, Value* slots) {
    if (argc != 2) return count_error("frequency() expects 2 arguments (pin, freq).");
    if (!is_int(slots[1])) return kind_error("Argument 1 (pin) must be a number.");
    int64_t frequency;
    if (!number_arg(slots[2], &frequency)) return kind_error("Argument 2 (frequency) must be a number.");
    // Saturates at both ends: a negative frequency gives 0, and 5000000000 gives 4294967295.
    const uint32_t hz = static_cast<uint32_t>(frequency < 0 ? 0 : frequency > UINT32_MAX ? UINT32_MAX : frequency);
    return channel_setting(as_int(slots[1]), true, hz, 0);
}

Value gpio_getduty(int argc, Value* slots) {
    if (argc != 1) return count_error("getduty() expects 1 argument (pin).");
    if (!is_int(slots[1])) return kind_error("Argument (pin) must be a number.");
    const int32_t pin = as_int(slots[1]);
    const uint8_t* view = sim_view();
    if (!view || !valid_pin(pin)) return make_int(0);
    const uint8_t channel = sim::get8(view, sim::pin_at(pin) + sim::kPinChannel);
    if (channel >= sim::kChannels) return make_int(0);
    return make_int(sim::get16(view, sim::channel_at(channel) + sim::kChanDuty));
}

Value gpio_detach(int argc, Value* slots) {
    if (argc != 1) return count_error("detach() expects 1 argument (pin).");
    if (!is_int(slots[1])) return kind_error("Argument (pin) must be a number.");
    const int32_t pin = as_int(slots[1]);
    uint8_t* view = sim_view();
    if (!view || !valid_pin(pin)) return TRUE_VAL;
    const std::size_t at = sim::pin_at(pin) + sim::kPinChannel;
    const uint8_t old = sim::get8(view, at);
    sim::put8(view, at, sim::kNone);
    // The channel is released only if it still names this pin; one that names another pin keeps
    // running. The pin's mode and analog bytes stay as they are.
    if (old < sim::kChannels && sim::get8(view, sim::channel_at(old) + sim::kChanPin) == pin) {
        sim::put8(view, sim::channel_at(old) + sim::kChanPin, sim::kNone);
        set_channel(view, old, 0, 0);
        sim::put16(view, sim::channel_at(old) + sim::kChanDuty, 0);
    }
    return TRUE_VAL;
}

// Nil is refused as well, which gpio_dispatch_event relies on when no entry matches.
bool is_callback(Value v) {
    return is_string(v) || is_obj_kind(ObjType::Closure, v) || is_obj_kind(ObjType::BoundMethod, v);
}

Value gpio_on_interrupt(int argc, Value* slots) {
    if (argc != 3) return count_error("onInterrupt() espera 3 argumentos (pin, mode, callback).");
    if (!is_int(slots[1])) return kind_error("Argument 1 (pin) must be an integer.");
    if (!is_int(slots[2])) return kind_error("Argument 2 (mode) must be an integer.");
    const int32_t mode = as_int(slots[2]);
    if (mode < RISING || mode > ONHIGH) return vm_runtime_error(ERR_INVALID_VALUE, "Invalid interrupt mode.");
    if (!is_callback(slots[3])) return kind_error("Argument 3 (callback) must be a function, method or string.");
    const int32_t pin = as_int(slots[1]);
    // Read before the lock is taken and stored as last_level, so edges count from here. The latch
    // starts at 0, so ONHIGH on a pin that is already high fires on the next pass.
    const uint8_t level = level_of(sim_view(), pin);
    bool stored = false;
    {
        std::lock_guard<std::mutex> guard(gpio_lock);
        GpioInterrupt* entry = nullptr;
        // The whole table is searched for the pin before a free entry is taken. gpio_off_interrupt
        // leaves holes, and taking the first hole at once could give one pin two entries.
        for (GpioInterrupt& e : interrupts)
            if (e.used && e.pin == pin) {
                entry = &e;
                break;
            }
        if (!entry)
            for (GpioInterrupt& e : interrupts)
                if (!e.used) {
                    entry = &e;
                    ++armed_count;
                    break;
                }
        if (entry) {
            *entry = GpioInterrupt{true, pin, slots[3], static_cast<uint8_t>(mode), level, 0};
            stored = true;
            poll_armed.store(true);
        }
    }
    // Raised only here, after the lock is released, since making an error may allocate.
    if (!stored) return vm_runtime_error(ERR_OUT_OF_MEMORY, "Maximum number of GPIO interrupts reached.");
    wake_poller();
    return TRUE_VAL;
}

Value gpio_off_interrupt(int argc, Value* slots) {
    if (argc != 1) return count_error("offInterrupt() espera 1 argumento (pin).");
    if (!is_int(slots[1])) return kind_error("Argument (pin) must be an integer.");
    const int32_t pin = as_int(slots[1]);
    std::lock_guard<std::mutex> guard(gpio_lock);
    for (GpioInterrupt& e : interrupts)
        if (e.used && e.pin == pin) {
            // Events of this pin still on the ring find no entry when dispatched and start
            // nothing. The poller needs no wake: its timed wait runs out by itself, and then it
            // parks if this was the last entry.
            clear_entry(e);
            if (--armed_count == 0) poll_armed.store(false);
            break;
        }
    return TRUE_VAL;
}

}  // namespace

// ---- the subsystem's hooks --------------------------------------------------

bool gpio_dispatch_event(const VmEvent& event) {
    const int32_t pin = static_cast<int32_t>(static_cast<uint32_t>(event.word1));
    Value callback = NIL_VAL;
    {
        // The callback is looked up now, not carried in the event, so a replaced callback gets the
        // events that were pending. It is copied out and the lock released before the call: a
        // collection during the call would take this mutex again in gpio_mark_roots.
        std::lock_guard<std::mutex> guard(gpio_lock);
        for (const GpioInterrupt& e : interrupts)
            if (e.used && e.pin == pin) {
                callback = e.callback;
                break;
            }
    }
    if (!is_callback(callback)) return false;
    Value args[2] = {make_int(pin), make_int(static_cast<int32_t>(event.word2))};
    return call_callback(args, 2, callback);
}

// The table is not part of the collector's heap. A closure that a program holds nowhere else lives
// only through this mark.
void gpio_mark_roots() {
    std::lock_guard<std::mutex> guard(gpio_lock);
    for (const GpioInterrupt& e : interrupts)
        if (e.used) mark_value(e.callback);
}

// Must be called without gpio_lock, because the join waits for a pass that may need it. Stop flag,
// wake and join come in this order, and the thread is joined before its object is deleted. The
// null pointer makes a second call harmless and lets start_poll_thread begin anew.
void gpio_stop() {
    if (!poll_thread) return;
    poll_stop.store(true);
    wake_poller();
    poll_thread->join();
    delete poll_thread;
    poll_thread = nullptr;
}

// The thread stays; with the armed flag down it only parks.
void gpio_reset() {
    std::lock_guard<std::mutex> guard(gpio_lock);
    clear_all_locked();
}

ObjModule* register_gpio_module() {
    SimBridge::open();
    ObjString* name = copy_string("GPIO");
    // Name and module stay on the VM stack while the members are defined, so that a collection in
    // between finds them; drop(2) takes both off again.
    push(make_obj(name));
    ObjModule* module = new_module(name);
    push(make_obj(module));
    {
        // The lock is needed even here: on a second registration the poll thread may already be
        // running over the table.
        std::lock_guard<std::mutex> guard(gpio_lock);
        clear_all_locked();
    }
    start_poll_thread();
    Table* t = &module->members;
    define_native(t, "pinmode", gpio_pinmode);
    define_native(t, "write", gpio_write);
    define_native(t, "read", gpio_read);
    define_native(t, "awrite", gpio_awrite);
    define_native(t, "aread", gpio_aread);
    define_native(t, "resolution", gpio_resolution);
    define_native(t, "frequency", gpio_frequency);
    define_native(t, "getduty", gpio_getduty);
    define_native(t, "detach", gpio_detach);
    define_native(t, "onInterrupt", gpio_on_interrupt);
    define_native(t, "offInterrupt", gpio_off_interrupt);
    static const struct {
        const char* name;
        int32_t value;
    } kConstants[] = {
        {"INPUT", 1}, {"OUTPUT", 3}, {"PULLUP", 5}, {"PULLDOWN", 9}, {"OPEN_DRAIN", 19},
        {"RISING", RISING}, {"FALLING", FALLING}, {"CHANGE", CHANGE}, {"ONLOW", ONLOW}, {"ONHIGH", ONHIGH},
    };
    for (const auto& c : kConstants) define_native_constant(t, c.name, make_int(c.value));
    drop(2);
    return module;
}
