// Stand-ins for the debugging and board library: its modules register empty,
// there is never a debug session, an interrupt record or an MQTT callback.
#include "core/debug_services.h"
#include "core/native.h"

ObjModule* register_gpio_module() { return empty_native_module("GPIO"); }
ObjModule* register_mqtt_module() { return empty_native_module("MQTT"); }
ObjModule* register_i2c_module() { return empty_native_module("I2C"); }
ObjModule* register_power_module() { return empty_native_module("Power"); }
ObjModule* register_led_module() { return empty_native_module("LED"); }

void mark_interrupt_roots() {}
void mark_mqtt_callback() {}
void reset_interrupt_records() {}
void reset_mqtt_callback() {}

bool interrupt_callback_for_pin(int, Value*) { return false; }
bool dispatch_mqtt_event() { return false; }

bool debugger_session_active() { return false; }
bool debug_info_loaded() { return false; }
int find_debug_function(const char*) { return -1; }

bool DebugInfo::lookup_location(int, int32_t, int*, const char**) { return false; }
