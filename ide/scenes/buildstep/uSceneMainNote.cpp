/*
 * Builds the note shown when the project's main file loads none of its rooms. The main file is
 * searched as text, first for a load by name and then for the quoted file name of each room. If
 * neither is found, the note points to the usage example in the first room file.
 */
#include "scenes/buildstep/uSceneMainNote.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace uSceneMainNote {
namespace {
// A file that cannot be opened reads as empty text, for which exampleLine answers 1.
QString readText(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
}

// The line (from 1) of the example in a room file; 1 when it has none.
int exampleLine(const QString& path) {
    const QStringList lines = readText(path).split('\n');
    for (int i = 0; i < lines.size(); ++i)
        if (lines[i].contains("How to use it from the game code")) return i + 1;
    return 1;
}
}  // namespace

QString MainLoadsNoRoomNote(const QString& projectFolder, const QString& mainRelative, const QStringList& roomFiles) {
    if (roomFiles.isEmpty() || mainRelative.trimmed().isEmpty()) return {};
    const QString main = QString(mainRelative).replace('\\', '/');
    const QString mainPath = QDir(projectFolder).filePath(main);
    if (!QFileInfo(mainPath).isFile()) return {};
    const QString text = readText(mainPath);
    // A room as data is loaded by name.
    if (text.contains("SceneLoad(")) return {};
    // The quotes are part of the search: "Level.gen.kvo" is not found inside "BigLevel.gen.kvo".
    for (const QString& room : roomFiles)
        if (text.contains("\"" + QFileInfo(room).fileName() + "\"")) return {};
    const QString first = roomFiles.first();
    // The two-string arg fills both %1 places and %2 in one pass, which leaves %3 for the line
    // number.
    return QString("Run runs %1, which loads no room. To run a room, copy the example at the top of %2 (line %3) into "
                   "%1. In the order Play runs them, it imports Screen.kvo (a file of yours that opens the display) and the room, "
                   "calls SceneInputMap() for the keys, loads the room, calls its FollowCamera and runs the frame loop "
                   "that ends with Display.update(); Play in the Scene Editor runs a room as it stands.")
        .arg(main, first)
        .arg(exampleLine(QDir(projectFolder).filePath(first)));
}
}  // namespace uSceneMainNote
