// One board profile's I2C bus: what the board tools read from a profile's
// configuration and the scene runtime's gamepad start-up asks of them.
#pragma once

#include <QString>
#include <cstdint>

struct TESP32I2CBus {
    std::int32_t Port = 0;
    std::int32_t Sda = -1;  // -1: not set
    std::int32_t Scl = -1;
    std::int32_t Freq = 400000;
    QString ProfileId, ProfileName, Chip;
};
