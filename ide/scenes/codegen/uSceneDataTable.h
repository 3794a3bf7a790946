// The whole rooms table of data mode: every generated room's record, the
// room index and the file Build/Flash/Scenes/World.gmap, written whole or
// not at all.
#pragma once

#include "scenes/codegen/uSceneCodeGen.h"
#include "scenes/model/uSceneTypes.h"

#include <QByteArray>
#include <QStringList>
#include <vector>

struct TRoomsTable {
    QByteArray Bytes;   // the file's bytes; empty when the table failed
    QStringList Lines;  // "warning: …", "error: …" and the common-sprites line
    QStringList Keys;   // the loader pieces the rooms need
    bool Failed = false;
};

namespace uSceneCodeGen {
// The scene's file as the build's messages name it (project-relative).
QString RoomFileLabel(const TSceneDocument& scene);
// What of the room does not run as data ('' when all of it does), each item
// after ", ": behaviours, state machines and templates when the object check
// refuses them, room variables, object code.
QString DataOnlyFeatures(const TSceneDocument& scene);
// Encodes the rooms in their order. Two rooms the index would know by one
// name fail the table before anything is encoded.
TRoomsTable BuildRoomsTable(const std::vector<const TSceneDocument*>& rooms);
QString RoomsTablePath();
// Writes the table through the atomic save; throws EIdeError when it cannot.
void SaveRoomsTable(const QByteArray& bytes);
}  // namespace uSceneCodeGen
