// The game library (Input, Timer, Sprite, GridMap, Scene) as the core sees it.
#pragma once

#include "core/subsystem.h"

const Subsystem& game_subsystem();
