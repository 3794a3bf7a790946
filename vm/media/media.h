// The media library (Display, Draw, Bitmap) as the core sees it.
#pragma once

#include "core/subsystem.h"

const Subsystem& media_subsystem();
