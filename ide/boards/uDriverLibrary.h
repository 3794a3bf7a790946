// What the I2C Driver Manager does without its window: the library folder,
// the category names, the example code with its placeholders filled, and
// putting a driver into the project (copied into Code/Drivers, its import
// inserted at the caret of the active code tab).
#pragma once

#include "boards/uDriverMetadataParser.h"

#include <QString>

namespace uDriverLibrary {
// DriversI2C in the IDE's per-user folder, with a trailing "/".
QString DefaultDriversFolder();
QString CategoryDisplayName(const QString& category);

struct TCodeSettings {
    QString Port = "0";
    int Sda = 10, Scl = 11;
    QString Instance;
};
// "// Select a driver" for an invalid driver; the built-in template for one
// without an example block.
QString BuildExampleCode(const TDriverMetadata& driver, const TCodeSettings& settings);

// Inserts text at the caret of the active code tab; false (with its
// message shown) when there is no such tab. what: "code", "driver", "method".
bool InsertAtCaret(const QString& text, const QString& what);
// The driver copied into the project and its import inserted; every
// failure is shown as a message box. True when the driver is in the project.
bool InsertDriverIntoProject(const TDriverMetadata& driver, const QString& driversPath);
}  // namespace uDriverLibrary
