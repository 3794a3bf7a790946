// The game library (Input, Timer; sprites, maps and scenes join it) as the core sees it.
#pragma once

#include "core/subsystem.h"

const Subsystem& game_subsystem();
