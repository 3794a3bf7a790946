// Run runs the project's main file, which may load none of the rooms the
// Scene Editor made: the line that says so, and where the loop to copy is
// (the usage example at the top of every generated room file).
#pragma once

#include <QString>
#include <QStringList>

namespace uSceneMainNote {
// Empty when the main file loads a room (imports one of the room files, or
// loads one as data), when there is no room file or no main file to read.
// roomFiles: project-relative, "/" (Code/Level.gen.kvo).
QString MainLoadsNoRoomNote(const QString& projectFolder, const QString& mainRelative, const QStringList& roomFiles);
}  // namespace uSceneMainNote
