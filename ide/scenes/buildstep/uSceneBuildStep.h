// The scene step of the resource build: every generating room becomes its
// program text (and, in data mode, a record of the rooms table), and the
// shared runtime is written with what the rooms and the user's code name.
// The entry points the scene editor calls are in uSceneBuild.h.
#pragma once

#include "scenes/buildstep/uSceneBuild.h"
#include "scenes/codegen/uSceneCodeGenData.h"
#include "scenes/codegen/uSceneCodeScan.h"
#include "scenes/codegen/uSceneDataTable.h"
#include "scenes/model/uSceneTypes.h"

#include <QString>
#include <QStringList>
#include <cstdint>

namespace uSceneCodeGen {
// Log colours of the step ($BBGGRR).
constexpr std::uint32_t clSceneError = 0x0000FF;
constexpr std::uint32_t clSceneWarning = 0x30B0F0;
constexpr std::uint32_t clSceneGrey = 0x808080;
constexpr std::uint32_t clSceneProgress = 0xB0C850;
constexpr std::uint32_t clSceneResult = 0x14B1FF;
constexpr std::uint32_t clSceneCleanUp = 0x64FFFF;

// The whole step, logging its lines; rooms counts the room files written
// and the data-only rooms. False when a room, the table or the runtime
// failed (error: the last failure); every room is tried.
bool BuildScenes(std::int32_t& rooms, QString& error);
// Set when the last build removed a project node.
bool SceneBuildChangedProject();
// The files the last build wrote (project-relative, "/"), in order, and the
// names the shared runtime was last written from.
QStringList LastBuildWrittenFiles();
QStringList LastRuntimeNames();
void NoteRuntimeNames(const QStringList& names);
// Notes a file (native path) the build has written.
void NoteWrittenFile(const QString& path);

// WriteRoomFile with the build's identifier index (null: the project's code
// is read for this room alone); the index learns the file written.
bool WriteRoomFile(const TSceneDocument& scene, bool add, QString& path, QString& message, TCodeWordIndex* words);
// Writes (or, when no room generates, removes) Code/SceneRuntime.gen.kvo;
// words, when given, stands for the project's code files.
bool WriteSceneRuntime(const QStringList& needed, bool roomProcessed, QString& message,
                       const TCodeWordIndex* words = nullptr);
// As RoomNeedsCodeFile, with the lower-case user texts of a classification.
bool RoomNeedsCodeFileIn(const TSceneDocument& scene, const QStringList& lowerUserTexts);
// Removes a data-only room's old generated file (and its node); a file of
// that name without the marker is the user's and stays.
void RemoveRoomFile(const TSceneDocument& scene, bool& generated, bool& removed);
// Why the room's behaviours, machines or templates cannot go as data; empty
// when they can.
inline QString DataRefusal(const TSceneDocument& scene) { return CheckObjectsAsData(scene); }
// Registers a file of Code/ under the Code folder node (or refreshes its
// node); throws EIdeError when adding fails.
void RegisterCodeFile(const QString& fileName);

// The writer's names of the table's steps as the build calls them.
inline void CollectDataNeeds(const TSceneDocument& scene, QStringList& needed) { CollectDataFeatures(scene, needed); }
inline void IntersectAlwaysResources(const TSceneDocument& scene, QStringList& list, std::int32_t& count) {
    IntersectRoomSprites(scene, list, count);
}
inline void FinishAlwaysResources(QStringList& list, std::int32_t count) { FinishCommonSprites(list, count); }
}  // namespace uSceneCodeGen
