// The board library (simulator block, GPIO, LED, I2C, Power) as the core sees it.
#pragma once

#include "core/subsystem.h"

const Subsystem& board_subsystem();
