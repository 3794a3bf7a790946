// The VM's version text: printed at start-up, published by MQTT.pubinfo.
#pragma once

constexpr const char* kVmVersion = "0.9.9.20261120 01";
