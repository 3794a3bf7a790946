// What the core calls of the debugging and board library (debugger client,
// debug information, GPIO, I2C, LED, Power, MQTT). The library provides these;
// until it exists the stub library does.
#pragma once

#include "core/object.h"

#include <cstdint>

ObjModule* register_gpio_module();
ObjModule* register_mqtt_module();
ObjModule* register_i2c_module();
ObjModule* register_power_module();
ObjModule* register_led_module();

// Collector roots: the callback of every GPIO interrupt record in use, and the
// program's MQTT callback.
void mark_interrupt_roots();
void mark_mqtt_callback();

// free_vm: every interrupt record free with a nil callback (under the GPIO
// lock when it exists); the MQTT callback nil.
void reset_interrupt_records();
void reset_mqtt_callback();

// The callback of the interrupt record of that pin; false when none.
bool interrupt_callback_for_pin(int pin, Value* callback);
// Takes the MQTT event at the ring's tail; true when a callback frame was started.
bool dispatch_mqtt_event();

bool debugger_session_active();
bool debug_info_loaded();
// Index of the named function in the debug information, or -1.
int find_debug_function(const char* name);

struct DebugInfo {
    // Source line and file of a code offset of a function; false when no
    // mapping covers the offset. file stays owned by the debug information.
    static bool lookup_location(int function_index, int32_t offset, int* line, const char** file);
};
