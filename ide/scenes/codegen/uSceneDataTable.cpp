/*
 * Encodes a list of rooms into the bytes of the rooms table, and describes rooms for the build's
 * messages. BuildRoomsTable checks the names, finds the sprites common to the rooms, writes the
 * records one after another and closes with an index of names and offsets. Messages and loader
 * keys gather in the TRoomsTable on the way, and the first error ends the work with Failed set and
 * Bytes empty. Saving is a separate step that does not look at Failed, so the caller has to check
 * it first.
 */
#include "scenes/codegen/uSceneDataTable.h"

#include "scenes/codegen/uSceneCodeGen.h"
#include "scenes/codegen/uSceneCodeGenData.h"
#include "scenes/codegen/uSceneCodeScan.h"
#include "shell/IdeServices.h"
#include "shell/ProjectPaths.h"
#include "shell/uProjectManager.h"

#include <QDir>
#include <QHash>

namespace uSceneCodeGen {
// A scene without a file is known by its name, and one outside the project by its bare file name,
// without the folders.
QString RoomFileLabel(const TSceneDocument& scene) {
    if (scene.FileName.isEmpty()) return scene.name;
    if (ProjectManager && !ProjectManager->ProjectFolder.isEmpty()) {
        const QString relative = ProjectPaths::RelativeInside(ProjectManager->ProjectFolder, scene.FileName);
        if (!relative.isEmpty()) return QString(relative).replace('\\', '/');
    }
    return QDir::fromNativeSeparators(scene.FileName).section('/', -1);
}

TRoomsTable BuildRoomsTable(const std::vector<const TSceneDocument*>& rooms) {
    TRoomsTable table;
    // The loader finds a room by its index name: a second room of one name
    // could never be played.
    QHash<QString, const TSceneDocument*> byName;
    for (const TSceneDocument* room : rooms) {
        const QString name = RoomIndexName(*room);
        // The lookup gives null for a name not met yet, so the first room of a name passes and the
        // second one is reported together with the first.
        if (const TSceneDocument* first = byName.value(name)) {
            table.Lines << QString("error: World.gmap: two rooms are named \"%1\" (%2, %3)")
                               .arg(name, RoomFileLabel(*first), RoomFileLabel(*room));
            table.Failed = true;
            return table;
        }
        byName.insert(name, room);
    }
    QStringList common;
    std::int32_t counted = 0;
    // The intersection has to run over all rooms before the first record is written, because each
    // record is encoded against the finished common list.
    for (const TSceneDocument* room : rooms) IntersectRoomSprites(*room, common, counted);
    FinishCommonSprites(common, counted);
    if (!common.isEmpty()) {
        AddDataKey(table.Keys, "@data.always");
        table.Lines << "    - In every room, so loaded once and kept: " + common.join(", ");
    }
    TSceneWorldWriter writer;
    writer.PutHead();
    std::vector<std::int32_t> offsets;
    for (const TSceneDocument* room : rooms) {
        // Taken before the record is written, so it is the record's start; offsets[i] belongs to
        // rooms[i], which the index loop relies on.
        offsets.push_back(writer.Position());
        // The encoding adds the keys a dry run of the scan would.
        AddDataKey(table.Keys, "@data");
        QStringList messages;
        const bool ok = WriteRoomRecord(writer, *room, messages, &table.Keys, common);
        CollectDataSceneKeys(*room, table.Keys);
        // Warnings are copied before ok is looked at, so a room that fails still shows what led up
        // to it.
        for (const QString& m : messages) table.Lines << "warning: " + RoomFileLabel(*room) + ": " + m;
        if (!ok) {
            table.Lines << "error: " + RoomFileLabel(*room) + ": " + writer.FirstError();
            table.Failed = true;
            return table;
        }
    }
    // The index stands behind the records because their offsets are known only now; SaveTo is
    // given its position and the number of rooms.
    const std::int32_t index = writer.Position();
    for (size_t i = 0; i < rooms.size(); ++i) {
        writer.PutText(RoomIndexName(*rooms[i]));
        writer.Put24(offsets[i]);
    }
    const QByteArray bytes = writer.SaveTo(static_cast<std::int32_t>(rooms.size()), index);
    // Checked after SaveTo, so an error from the index or from saving also keeps the bytes out of
    // the table.
    if (!writer.FirstError().isEmpty()) {
        table.Lines << "error: World.gmap: " + writer.FirstError();
        table.Failed = true;
        return table;
    }
    table.Bytes = bytes;
    return table;
}

QString RoomsTablePath() {
    if (!ProjectManager || ProjectManager->ProjectFolder.isEmpty()) return {};
    return QDir(ProjectManager->ProjectFolder).filePath("Build/Flash/Scenes/World.gmap");
}

void SaveRoomsTable(const QByteArray& bytes) { uSceneTypes::SaveTextAtomic(RoomsTablePath(), bytes); }

QString DataOnlyFeatures(const TSceneDocument& scene) {
    QString out;
    // An empty answer means the objects can run as data, and then behaviours, state machines and
    // templates are not listed.
    if (!CheckObjectsAsData(scene).isEmpty()) {
        QStringList needs;
        CollectRuntimeNeeds(scene, needs);
        if (!needs.isEmpty()) out += ", behaviours";
        if (scene.HasStateMachine()) out += ", state machines";
        if (!scene.prefabs.empty()) out += ", templates";
    }
    if (!scene.variables.empty()) out += ", room variables";
    for (const auto& l : scene.layers) {
        if (l->isDecor) continue;
        for (const auto& e : l->elements)
            if (!SceneTrim(e->code).isEmpty()) {
                out += ", object code";
                // One object with code is enough: returning here keeps the item from being
                // repeated. Decor layers are not searched.
                return out;
            }
    }
    return out;
}

}  // namespace uSceneCodeGen
