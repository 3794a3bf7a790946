// The MQTT module and the link's hooks into the VM: the program's callback
// (a collector root), the dispatch of EVENT_MQTT, and the connection
// thread's end at VM teardown.
#pragma once

#include "core/subsystem.h"

const Subsystem& mqtt_subsystem();
ObjModule* register_mqtt_module();
bool dispatch_mqtt_event(const VmEvent& event);
