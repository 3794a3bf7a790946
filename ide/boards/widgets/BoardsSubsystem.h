// The boards' part of the IDE: the serial monitor with its controls in the
// output window's toolbar, and the machine's serial ports, logged when the
// output window is made.
#pragma once

class TSerialMonitor;

void RegisterBoardsSubsystem();

namespace uBoardsSubsystem {
// The monitor behind the toolbar's controls while they exist, else null.
TSerialMonitor* SerialMonitor();
}  // namespace uBoardsSubsystem
