// The boards' part of the IDE: the serial monitor with its controls in the
// output window's toolbar, the machine's serial ports, logged when the
// output window is made, the project's device store and the factory
// hardware profiles.
#pragma once

#include <QString>

class TBoardTools;
class TFormESP32;
class TSerialMonitor;

void RegisterBoardsSubsystem();

namespace uBoardsSubsystem {
// The monitor behind the toolbar's controls while they exist, else null.
TSerialMonitor* SerialMonitor();
// Start-up's copy of the factory hardware profiles into the user's folder;
// a failure is logged and start-up goes on.
void SyncHardwareProfiles(const QString& programFolder, const QString& configFolder);
// The board tools of the open project, which ESP32 Tools shows.
TBoardTools& BoardTools();
// ESP32 Tools while it is open, else null.
TFormESP32* BoardWindow();
}  // namespace uBoardsSubsystem
