// One generation of the open project's shared runtime, as kivo-scenegen and
// (until the build step lands) the tests drive it.
#include "scenes/uSceneCodeGen.h"
#include "scenes/uSceneCodeScan.h"
#include "scenes/uSceneDataTable.h"
#include "scenes/uSceneRoomGen.h"

#include "shell/IdeServices.h"
#include "shell/ProjectPaths.h"
#include "shell/uProjectManager.h"

#include <QFile>
#include <QSet>
#include <QFileInfo>

namespace {
// Depth first, a node before its children.
void walk(const TProjectNode* node, std::vector<const TProjectNode*>& out) {
    // The list holds bare pointers into the project tree, so it is good only while the tree keeps
    // its nodes.
    out.push_back(node);
    for (const auto& c : node->Children) walk(c.get(), out);
}

// GenerateSceneRuntime names its rooms from this form of the path. RoomTextOfFile gives
// NameRoomDocument the same form, so both routes name a room alike.
QString stored(const TProjectNode* node) { return ProjectPaths::Shown(node->FilePathRelative); }


}  // namespace

namespace uSceneCodeGen {

// Works in two modes. In data mode the rooms go into one table; otherwise each room becomes its
// own code file. Both end with the shared runtime, cut down to what r.Features gathered on the
// way. Problems are added to r.Lines and set r.Failed. Some end the run at once, while one room's
// failure lets the other rooms be tried.
TSceneGenResult GenerateSceneRuntime() {
    TSceneGenResult r;
    if (!ProjectManager || ProjectManager->ProjectFolder.isEmpty()) {
        r.Lines << "error: There is no project open.";
        r.Failed = true;
        return r;
    }
    const QString folder = ProjectManager->ProjectFolder;
    TSceneGame game;
    QString error;
    CopyGameSettings(game, error);
    // The settings report failure through the text, not by throwing, and the run ends here before
    // anything has been written.
    if (!error.isEmpty()) {
        r.Lines << "error: Scenes/Game.json: " + error;
        r.Failed = true;
        return r;
    }
    std::vector<std::pair<const TProjectNode*, std::unique_ptr<TSceneDocument>>> rooms;
    std::vector<const TProjectNode*> nodes;
    for (const auto& root : ProjectManager->RootNodes) walk(root.get(), nodes);
    const bool dataMode = ProjectUsesSceneLoad();
    for (const TProjectNode* node : nodes) {
        if (node->NodeType != pntScene) continue;
        const QString path = ProjectPaths::ResolveInside(folder, node->FilePathRelative);
        auto scene = std::make_unique<TSceneDocument>();
        try {
            // An empty path means the node's file resolves outside the project. Throwing here
            // sends it through the same handler as a failed read, so both give one kind of
            // message.
            if (path.isEmpty()) throw EIdeError("it lies outside the project");
            scene->LoadFromFile(path);
        } catch (const EIdeError& e) {
            r.Lines << "error: Could not read " + QFileInfo(stored(node)).fileName() + ": " + e.Message;
            // The loop goes on after a failure so that one run reports each unreadable room. In
            // data mode the flag then stops the table below.
            r.Failed = true;
            continue;
        }
        // A room with its generate flag off adds no features, gets no file and is not in the
        // table.
        if (!scene->generate) continue;
        CollectRoomFeatures(*scene, r.Features);
        NameRoomDocument(*scene, stored(node));
        rooms.push_back({node, std::move(scene)});
    }
    if (dataMode) {
        // A room that could not be read would be missing from the table: an
        // earlier table and runtime stay as they are.
        std::vector<const TSceneDocument*> generated;
        // The pointers stay owned by rooms, which must outlive the call and is not changed after
        // this point.
        for (const auto& room : rooms) generated.push_back(room.second.get());
        // The flag is tested first, so after a failed read GenerateRoomsTable is not called at
        // all.
        if (r.Failed || !GenerateRoomsTable(generated, r)) {
            r.Failed = true;
            return r;
        }
    }
    QSet<QString> words;  // every identifier of the project's own code
    for (const TProjectNode* node : nodes) {
        if (dataMode) break;  // the code's names were gathered with the table
        if (node->NodeType != pntCode || node->FileName.endsWith(".gen.kvo", Qt::CaseInsensitive)) continue;
        const QString path = ProjectPaths::ResolveInside(folder, node->FilePathRelative);
        QFile f(path);
        if (path.isEmpty() || !f.open(QIODevice::ReadOnly)) continue;
        const QString text = QString::fromUtf8(f.readAll());
        CollectNamedHelpers(text, r.Features);
        // The room files' names in use: generated files are passed over, so a
        // room never keeps itself alive.
        ForEachIdentifier(text, [&](const QString& w) { words.insert(w); });
    }
    // Resolved before the first room file is written, so a Code folder that leads outside the
    // project stops the run with no room text saved.
    const QString code = ProjectPaths::ResolveInside(folder, "Code");
    if (code.isEmpty()) {
        r.Lines << "error: Code/ leads outside the project: nothing written";
        r.Failed = true;
        return r;
    }
    // Rooms loaded by name run from the table; the others are program text.
    for (const auto& [node, scene] : rooms) {
        if (dataMode) break;
        const QString file = RoomFileName(*scene);
        const QString room = SceneIdent(scene->name), prefix = room.toUpper() + "_";
        QStringList names;
        // Picks the words of the user's code that start with this room's names and go on after
        // them. With the identifier Cave, the words CAVE_DOOR and CaveStart are kept, while Cave
        // and CAVE_ alone are not. The comparison minds upper and lower case.
        for (const QString& w : words)
            if ((w.startsWith(prefix) && w.size() > prefix.size()) || (w.startsWith(room) && w.size() > room.size())) names << w;
        const QStringList clashes = RoomRuntimeClashes(*scene);
        if (!clashes.isEmpty())
            r.Lines << "warning: " + scene->RelativePath + ": its names clash with the shared runtime (" + clashes.join(", ") +
                           "); rename the room";
        try {
            const QString text = RoomSourceText(*scene, &names);
            // The room's own text calls runtime helpers too. They must be in r.Features before
            // SharedRuntimeText runs below, or the runtime would be written without them.
            CollectNamedHelpers(text, r.Features);
            uSceneTypes::SaveTextAtomic(code + "/" + file, text.toUtf8());
            r.Lines << "wrote Code/" + file;
        } catch (const EIdeError& e) {
            r.Lines << "error: " + e.Message;
            // The other rooms and the shared runtime are still written after this; the caller
            // learns of the failure from the flag.
            r.Failed = true;
        }
    }
    for (const QString& clash : GameVariableClashes(game)) r.Lines << "warning: " + clash.mid(3);
    if (GamepadIsSeesaw(&game))
        r.Lines << "warning: the I2C gamepad driver is not copied by this build yet: Code/Drivers/DRV_SEESAW_GAMEPAD.kvo";
    try {
        // Comes last because r.Features is complete only now: it holds what the rooms, the user's
        // code and the room texts need.
        const QString text = SharedRuntimeText(r.Features, &game);
        uSceneTypes::SaveTextAtomic(code + "/SceneRuntime.gen.kvo", text.toUtf8());
        r.Lines << "wrote Code/SceneRuntime.gen.kvo";
    } catch (const EIdeError& e) {
        r.Lines << "error: " + e.Message;
        r.Failed = true;
    }
    return r;
}

// Makes one room's text without writing a file. Returns 0 with text filled, 1 when the scene
// cannot be loaded, and 2 when no project is open, the file is missing or it lies outside the
// project. On 1 and 2 error is set and text is left as it was.
int RoomTextOfFile(const QString& sceneFile, const QStringList* namesInUse, QString& text, QString& error) {
    if (!ProjectManager || ProjectManager->ProjectFolder.isEmpty()) {
        error = "There is no project open.";
        return 2;
    }
    const QString absolute = QFileInfo(sceneFile).absoluteFilePath();
    const QString relative = ProjectPaths::RelativeInside(ProjectManager->ProjectFolder, absolute);
    if (!QFileInfo(absolute).isFile()) {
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
    // The name has to be set before RoomSourceText, as in the full generation, where
    // NameRoomDocument also comes before the text is made.
    NameRoomDocument(scene, ProjectPaths::Shown(relative));
    text = RoomSourceText(scene, namesInUse);
    return 0;
}

}  // namespace uSceneCodeGen
