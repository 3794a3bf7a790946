// The I2C gamepad's driver: found in the IDE's driver library and copied
// into the project's Code/Drivers when the game switches the gamepad on.
#pragma once

#include <QString>
#include <QStringList>

namespace uSceneCodeGen {
// major * 10000 + minor * 100 + patch of the first "@version" line within the
// first 40 lines; 0 without one or for a file that cannot be read.
int DriverFileVersion(const QString& path);
// The library folders in search order (each searched in input, misc, then
// itself).
QStringList DriverLibraryFolders();
// The newest DRV_SEESAW_GAMEPAD.kvo of the library (the first of equals);
// empty when there is none.
QString FindGamepadDriverInLibrary();
// Copies the driver into Code/Drivers when missing and registers it; false
// with the message when the game could not compile without it. A warning
// may come back with true.
bool EnsureGamepadDriver(QString& message);
}  // namespace uSceneCodeGen
