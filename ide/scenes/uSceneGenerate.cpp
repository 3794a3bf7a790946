// One generation of the open project's shared runtime, as kivo-scenegen and
// (until the build step lands) the tests drive it.
#include "scenes/uSceneCodeGen.h"
#include "scenes/uSceneCodeScan.h"
#include "scenes/uSceneDataTable.h"

#include "shell/IdeServices.h"
#include "shell/ProjectPaths.h"
#include "shell/uProjectManager.h"

#include <QFile>
#include <QFileInfo>

namespace {
// Depth first, a node before its children.
void walk(const TProjectNode* node, std::vector<const TProjectNode*>& out) {
    out.push_back(node);
    for (const auto& c : node->Children) walk(c.get(), out);
}

QString stored(const TProjectNode* node) { return ProjectPaths::Shown(node->FilePathRelative); }
}  // namespace

namespace uSceneCodeGen {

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
    if (!error.isEmpty()) {
        r.Lines << "error: Scenes/Game.json: " + error;
        r.Failed = true;
        return r;
    }
    std::vector<const TProjectNode*> nodes;
    for (const auto& root : ProjectManager->RootNodes) walk(root.get(), nodes);
    const bool dataMode = ProjectUsesSceneLoad();
    std::vector<std::unique_ptr<TSceneDocument>> rooms;
    for (const TProjectNode* node : nodes) {
        if (node->NodeType != pntScene) continue;
        const QString path = ProjectPaths::ResolveInside(folder, node->FilePathRelative);
        rooms.push_back(std::make_unique<TSceneDocument>());
        TSceneDocument& scene = *rooms.back();
        try {
            if (path.isEmpty()) throw EIdeError("it lies outside the project");
            scene.LoadFromFile(path);
        } catch (const EIdeError& e) {
            r.Lines << "error: Could not read " + QFileInfo(stored(node)).fileName() + ": " + e.Message;
            r.Failed = true;
            rooms.pop_back();
            continue;
        }
        if (scene.generate) CollectRoomFeatures(scene, r.Features);
        else rooms.pop_back();
    }
    if (dataMode) {
        // A room that could not be read would be missing from the table: an
        // earlier table and runtime stay as they are.
        std::vector<const TSceneDocument*> generated;
        for (const auto& room : rooms) generated.push_back(room.get());
        if (r.Failed || !GenerateRoomsTable(generated, r)) {
            r.Failed = true;
            return r;
        }
    }
    for (const TProjectNode* node : nodes) {
        if (dataMode) break;  // the code's names were gathered with the table
        if (node->NodeType != pntCode || node->FileName.endsWith(".gen.kvo", Qt::CaseInsensitive)) continue;
        const QString path = ProjectPaths::ResolveInside(folder, node->FilePathRelative);
        QFile f(path);
        if (path.isEmpty() || !f.open(QIODevice::ReadOnly)) continue;
        CollectNamedHelpers(QString::fromUtf8(f.readAll()), r.Features);
    }
    const QString code = ProjectPaths::ResolveInside(folder, "Code");
    if (code.isEmpty()) {
        r.Lines << "error: Code/ leads outside the project: nothing written";
        r.Failed = true;
        return r;
    }
    for (const QString& clash : GameVariableClashes(game)) r.Lines << "warning: " + clash.mid(3);
    if (GamepadIsSeesaw(&game))
        r.Lines << "warning: the I2C gamepad driver is not copied by this build yet: Code/Drivers/DRV_SEESAW_GAMEPAD.kvo";
    try {
        const QString text = SharedRuntimeText(r.Features, &game);
        uSceneTypes::SaveTextAtomic(code + "/SceneRuntime.gen.kvo", text.toUtf8());
        r.Lines << "wrote Code/SceneRuntime.gen.kvo";
    } catch (const EIdeError& e) {
        r.Lines << "error: " + e.Message;
        r.Failed = true;
    }
    return r;
}

}  // namespace uSceneCodeGen
