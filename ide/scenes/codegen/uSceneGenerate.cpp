// One room's file of a scene file inside the open project, as kivo-scenegen
// --room prints it.
#include "scenes/codegen/uSceneCodeGen.h"
#include "scenes/codegen/uSceneRoomGen.h"

#include "shell/IdeServices.h"
#include "shell/ProjectPaths.h"
#include "shell/uProjectManager.h"

#include <QFileInfo>

namespace uSceneCodeGen {

int RoomTextOfFile(const QString& sceneFile, const QStringList* namesInUse, QString& text, QString& error) {
    if (!ProjectManager || ProjectManager->ProjectFolder.isEmpty()) {
        error = "There is no project open.";
        return 2;
    }
    const QString absolute = QFileInfo(sceneFile).absoluteFilePath();
    const QString relative = ProjectPaths::RelativeInside(ProjectManager->ProjectFolder, absolute);
    // A FIFO or a device is there: the reader says what it is.
    if (!QFileInfo::exists(absolute) || QFileInfo(absolute).isDir()) {
        error = "no such scene file: " + sceneFile;
        return 2;
    }
    if (relative.isNull()) {
        error = sceneFile + " is not inside the project folder";
        return 2;
    }
    TSceneDocument scene;
    try {
        scene.LoadFromFile(absolute);
    } catch (const EIdeError& e) {
        error = "Could not read " + QFileInfo(absolute).fileName() + ": " + e.Message;
        return 1;
    }
    NameRoomDocument(scene, ProjectPaths::Shown(relative));
    text = RoomSourceText(scene, namesInUse);
    return 0;
}

}  // namespace uSceneCodeGen
