// How the IDE names the computer it runs on, where a program runs without a
// board: one place for the shown texts. Project files keep the target key
// "windows" and the file names windows.cfg and boot.cfg whatever this says.
#pragma once

#include <QString>

namespace uHostNames {
// The platform: "Linux".
inline constexpr char HostText[] = "Linux";
inline QString Host() { return QString::fromLatin1(HostText); }
// The desktop build target: "Linux x64".
inline QString HostTarget() { return Host() + " x64"; }
// The VM that runs programs here: "Linux VM".
inline QString HostVM() { return Host() + " VM"; }
}  // namespace uHostNames
