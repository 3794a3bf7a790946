// The board library's modules and the hooks its subsystem descriptor hands
// the core (board_subsystem.h).
#pragma once

#include "core/event_ring.h"
#include "core/object.h"

#include <cstdint>

ObjModule* register_gpio_module();
ObjModule* register_led_module();
ObjModule* register_i2c_module();
ObjModule* register_power_module();

// GPIO interrupts: one pass of the poller (the poll thread runs it every
// millisecond while an interrupt is armed), the dispatch of an event taken off
// the ring, the callbacks as collector roots, the poll thread stopped and
// joined, the table emptied.
void gpio_poll_interrupts();
bool gpio_dispatch_event(const VmEvent& event);
void gpio_mark_roots();
void gpio_stop();
void gpio_reset();

// Milliseconds the next Power.sleep waits: 100 without a timer wake-up, else
// the wake-up time in whole milliseconds, at least 1.
uint32_t power_next_sleep_ms();
