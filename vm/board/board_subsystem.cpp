/*
 * Gathers the modules, the GPIO event handler, the strip kind and the lifecycle hooks in one
 * constant descriptor, which the core gets by reference.
 */
#include "board/board_subsystem.h"

#include "board/board_modules.h"
#include "board/sim_bridge.h"

namespace {

const SubsystemModule kModules[] = {
    {"GPIO", register_gpio_module},
    {"LED", register_led_module},
    {"I2C", register_i2c_module},
    {"Power", register_power_module},
};

const SubsystemEvent kEvents[] = {{EVENT_GPIO, gpio_dispatch_event}};

// A strip's record holds no values of the VM: nothing to trace.
const SubsystemAbstractKind kKinds[] = {{AbstractKind::LedStrip, nullptr}};

// The counts are written by hand and must match the arrays: a fifth module needs module_count 5.
const Subsystem kBoard{
    .name = "board",
    .modules = kModules,
    .module_count = 4,
    .events = kEvents,
    .event_count = 1,
    .kinds = kKinds,
    .kind_count = 1,
    .mark_roots = gpio_mark_roots,
    .stop = gpio_stop,
    .reset = gpio_reset,
    .shutdown = SimBridge::shutdown,
};

}  // namespace

const Subsystem& board_subsystem() { return kBoard; }
