// The scene build's entry points that the scene editor calls on the main
// thread: one room's generated file, the shared runtime from all rooms, and
// the files of a Play run. The resource build reaches the rest through
// ISceneCodeGen.
#pragma once

#include "scenes/model/uSceneTypes.h"

#include <QString>

namespace uSceneCodeGen {
QString RoomFilePath(const TSceneDocument& scene);
// Writes Code/<Room>.gen.kvo of one room (added to the project when add is
// set). On false, message is the error; on true it may hold a note.
bool WriteRoomFile(const TSceneDocument& scene, bool add, QString& path, QString& message);
// Rewrites the shared runtime from every room, with current (may be null) in
// place of its file on disk; writes no room file.
bool GenerateAllScenes(const TSceneDocument* current, QString& message, bool forceProgramText);
// Whether the room still needs its own Code/<Room>.gen.kvo.
bool RoomNeedsCodeFile(const TSceneDocument& scene);
// Writes the Play harness and its display file for one room.
bool WritePlayHarness(const TSceneDocument& scene, QString& harnessPath, QString& message);
// Removes what earlier Play runs left behind.
void DeletePlayFiles();
// Play's files of one room before the compile, as the Play button writes
// them: the earlier preview's files deleted, the room's own source when its
// room goes as data, the harness. False with the message.
bool WritePlayFiles(const TSceneDocument& scene, QString& harnessPath, QString& message);
// Play's step just before the compile where the rooms go as data: the room's
// source again when the resource build removed it, and the shared runtime
// with this room as program text. Outside data mode nothing; false with the
// message.
bool PreparePlayRuntime(const TSceneDocument& scene, QString& message);
}  // namespace uSceneCodeGen
