// Power: the board's deep sleep on the PC. A timer wake-up is remembered and
// sleep becomes a pause of the VM thread (events wait in the ring meanwhile).
// Misuse comes back as an error value, never raised.
#include "board/board_modules.h"

#include "core/error.h"
#include "core/native.h"

#include <chrono>
#include <cmath>
#include <thread>

namespace {

// Microseconds of the next timer wake-up; 0 for none.
uint64_t wake_time_us = 0;

// The longest wake-up a sleep can wait: its milliseconds fit 32 bits (49.7 days).
constexpr uint64_t kMaxWakeUs = 0xFFFFFFFFull * 1000 + 999;

Value power_wake_on_timer(int argc, Value* slots) {
    if (argc != 1) return make_error(ERR_INVALID_ARG_NUMBER);
    Value v = slots[1];
    uint64_t us;
    if (is_int(v)) {
        // A time before now or beyond the longest sleep is refused, not wrapped.
        if (as_int(v) < 0) return make_error(ERR_INVALID_VALUE);
        us = static_cast<uint64_t>(as_int(v));
    } else if (is_float(v)) {
        const double d = as_float(v);
        if (!(d >= 0.0 && d <= static_cast<double>(kMaxWakeUs))) return make_error(ERR_INVALID_VALUE);
        us = static_cast<uint64_t>(d);
    } else {
        return make_error(ERR_TYPE_MISMATCH);
    }
    wake_time_us = us;
    return TRUE_VAL;
}

Value power_wake_on_pin(int argc, Value* slots) {
    if (argc != 2) return make_error(ERR_INVALID_ARG_NUMBER);
    if (!is_number(slots[1]) || !is_number(slots[2])) return make_error(ERR_TYPE_MISMATCH);
    // On the PC no pin wakes the VM.
    return TRUE_VAL;
}

Value power_sleep(int argc, Value*) {
    if (argc != 0) return make_error(ERR_INVALID_ARG_NUMBER);
    const uint32_t ms = power_next_sleep_ms();
    // A timer wake-up is used once.
    wake_time_us = 0;
    std::this_thread::sleep_for(std::chrono::milliseconds(ms));
    return TRUE_VAL;
}

Value power_wake_reason(int, Value*) { return make_int(2); }

}  // namespace

uint32_t power_next_sleep_ms() {
    if (wake_time_us == 0) return 100;
    const uint64_t ms = wake_time_us / 1000;
    return ms == 0 ? 1 : static_cast<uint32_t>(ms);
}

ObjModule* register_power_module() {
    wake_time_us = 0;
    ObjString* name = copy_string("Power");
    push(make_obj(name));
    ObjModule* module = new_module(name);
    push(make_obj(module));
    Table* t = &module->members;
    define_native(t, "wakeOnTimer", power_wake_on_timer);
    define_native(t, "wakeOnPin", power_wake_on_pin);
    define_native(t, "wakeOnGPIO", power_wake_on_pin);
    define_native(t, "sleep", power_sleep);
    define_native(t, "wakeReason", power_wake_reason);
    static const struct {
        const char* name;
        int32_t value;
    } kConstants[] = {
        {"WAKE_UNDEFINED", 0}, {"WAKE_TIMER", 2}, {"WAKE_EXT0", 3}, {"WAKE_EXT1", 4}, {"WAKE_GPIO", 6}, {"WAKE_UART", 7},
    };
    for (const auto& c : kConstants) define_native_constant(t, c.name, make_int(c.value));
    drop(2);
    return module;
}
