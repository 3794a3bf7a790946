// The project's scene and music nodes as the scene build walks them, and the
// tile-map exports no room of data mode loads.
#include "scenes/codegen/uSceneCodeGen.h"
#include "scenes/codegen/uSceneCodeGenData.h"
#include "scenes/codegen/uSceneCodeScan.h"
#include "scenes/codegen/uSceneReadCache.h"
#include "scenes/codegen/uSceneRoomGen.h"

#include "shell/IdeServices.h"
#include "shell/ProjectPaths.h"
#include "shell/uProjectManager.h"

#include <QFileInfo>

namespace uSceneCodeGen {
namespace {
// A negative id is dropped here, so callers can pass a layer's or a room's map id unchecked. Ids
// keep the order in which they were first met, and the export lists come out in that order.
void addNodeIdOnce(std::vector<std::int32_t>& list, std::int32_t id) {
    if (id >= 0 && std::find(list.begin(), list.end(), id) == list.end()) list.push_back(id);
}
bool has(const std::vector<std::int32_t>& list, std::int32_t id) {
    return std::find(list.begin(), list.end(), id) != list.end();
}
// A substring search, not a comparison of whole names: the part "a_tiles.gmap" is also found
// inside "data_tiles.gmap".
bool textsContain(const QStringList& texts, const QString& part) {
    for (const QString& t : texts)
        if (t.contains(part)) return true;
    return false;
}
}  // namespace

// Depth first, a scene before the scenes below it, so the list has the order of the project tree.
// It appends without clearing, which lets one list gather several roots.
void CollectSceneNodes(TProjectNode* node, std::vector<TProjectNode*>& list) {
    if (!node) return;
    if (node->NodeType == pntScene) list.push_back(node);
    for (const auto& child : node->Children) CollectSceneNodes(child.get(), list);
}

// The pointers belong to the project tree and are good only while their nodes exist.
std::vector<TProjectNode*> ProjectSceneNodes() {
    std::vector<TProjectNode*> list;
    if (!ProjectManager) return list;
    for (const auto& root : ProjectManager->RootNodes) CollectSceneNodes(root.get(), list);
    return list;
}

QString NodeBaseName(const TProjectNode* node) {
    const QString name = node->Name.isEmpty() ? node->FileName : node->Name;
    const qsizetype dot = name.lastIndexOf('.');
    // Only the last extension goes, and a dot in first place is no extension: "level.1.json" gives
    // "level.1", while ".json" stays whole.
    return dot > 0 ? name.left(dot) : name;
}

void ListSceneNames(QStringList& list) {
    list.clear();
    if (!ProjectManager || ProjectManager->ProjectFolder.isEmpty()) return;
    for (const TProjectNode* node : ProjectSceneNodes()) list << NodeBaseName(node);
}

void ListMusicNames(QStringList& list) {
    list.clear();
    if (!ProjectManager || ProjectManager->ProjectFolder.isEmpty()) return;
    std::vector<const TProjectNode*> nodes;
    for (const auto& root : ProjectManager->RootNodes) CollectMusicNodes(root.get(), nodes);
    for (const TProjectNode* node : nodes) list << NodeBaseName(node);
}

bool ReadSceneNode(const TProjectNode* node, TSceneDocument& scene, QString& error) {
    if (!ProjectManager || ProjectManager->ProjectFolder.isEmpty()) {
        error = "There is no project open.";
        return false;
    }
    const QString path = ProjectPaths::ResolveInside(ProjectManager->ProjectFolder, node->FilePathRelative);
    try {
        // Thrown inside the try so that this refusal, the two file checks and a failed load all
        // leave by the same catch, as a text in error and false.
        if (path.isEmpty()) throw EIdeError("it lies outside the project");
        // The document reader makes an empty room of a missing file (a new
        // scene); a room of the project is its file or nothing.
        const QFileInfo info(path);
        if (!info.exists()) throw EIdeError("the file does not exist");
        if (!info.isFile()) throw EIdeError("it is not a file");
        scene.LoadFromFile(path);
    } catch (const EIdeError& e) {
        error = e.Message;
        return false;
    }
    scene.NodeId = node->ID;
    NameRoomDocument(scene, ProjectPaths::Shown(node->FilePathRelative));
    return true;
}

void SceneTilemapExports(QStringList& noTilesTable, QStringList& noCellsTable) {
    noTilesTable.clear();
    noCellsTable.clear();
    if (!ProjectManager || ProjectManager->ProjectFolder.isEmpty()) return;
    QStringList user, lower, imported;
    ClassifyCodeFiles(user, lower, imported);
    // Both lists stay empty outside data mode, which tells the caller that no table can be left
    // out.
    if (!IsDataMode(user, lower)) return;
    std::vector<std::int32_t> used, tiles, cells;
    for (const TProjectNode* node : ProjectSceneNodes()) {
        QString error;
        const auto shared = ReadSceneShared(node, error);
        // A room that cannot be read or is not generated asks for no table; its error text is
        // dropped here.
        if (!shared || !shared->generate) continue;
        const TSceneDocument& scene = *shared;
        const bool importedRoom = TextsImportFile(lower, RoomFileName(scene));
        for (const auto& layer : scene.layers) {
            if (layer->kind != lkTiles) continue;
            addNodeIdOnce(used, layer->tilemapNodeID);
            // Drawing a tile layer takes the tiles table. The cells table is added for a layer
            // only when code imports the room's own file.
            if (ProjectManager->FindNodeById(layer->tilemapNodeID)) addNodeIdOnce(tiles, layer->tilemapNodeID);
            if (importedRoom) addNodeIdOnce(cells, layer->tilemapNodeID);
        }
        addNodeIdOnce(used, scene.collisionMapNodeID);
        QString collision;
        std::int32_t collisionLayer = -1;
        CollisionSource(scene, collision, collisionLayer);
        // The collision map needs one of its two tables, depending on where the room takes its
        // collision from.
        if (!collision.isEmpty()) addNodeIdOnce(scene.collisionFromTiles ? tiles : cells, scene.collisionMapNodeID);
        // For an imported room both tables of the collision map are kept, whatever CollisionSource
        // answered.
        if (importedRoom) {
            addNodeIdOnce(tiles, scene.collisionMapNodeID);
            addNodeIdOnce(cells, scene.collisionMapNodeID);
        }
    }
    for (std::int32_t id : used) {
        const TProjectNode* map = ProjectManager->FindNodeById(id);
        if (!map) continue;
        // Code can also name an export itself: for a map file Level1.json, a text containing
        // "level1_tiles.gmap" keeps that map's tiles table. The name is put in lower case to match
        // the texts in lower.
        const QString base = QFileInfo(ProjectPaths::Shown(map->FilePathRelative)).completeBaseName().toLower();
        if (textsContain(lower, base + "_tiles.gmap")) addNodeIdOnce(tiles, id);
        if (textsContain(lower, base + "_cells.gmap")) addNodeIdOnce(cells, id);
    }
    // Runs last, when every reason to keep a table has been gathered. A map whose node is gone is
    // not listed, and one map can land in both lists.
    for (std::int32_t id : used) {
        if (!ProjectManager->FindNodeById(id)) continue;
        if (!has(tiles, id)) noTilesTable << QString::number(id);
        if (!has(cells, id)) noCellsTable << QString::number(id);
    }
}
}  // namespace uSceneCodeGen
