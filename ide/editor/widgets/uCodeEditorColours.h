// The colours of the code editor's log lines ($BBGGRR), which more than one
// file of the editor writes.
#pragma once

#include "shell/IdeServices.h"

constexpr TColor kSilver = 0xC0C0C0;
constexpr TColor kYellow = 0x00FFFF;  // #FFFF00
constexpr TColor kRed = 0x3030FF;     // #FF3030
