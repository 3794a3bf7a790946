// The sound subsystem: the Sound module over SDL's audio device, handed to
// the core as one descriptor.
#pragma once

#include "core/subsystem.h"

class AudioEngine;

const Subsystem& sound_subsystem();

// The module's engine and whether its device is open, for tests. Touch the
// engine only while the device is closed.
AudioEngine& sound_engine();
bool sound_device_open();
