// What the project's own code says to the scene build: which code files are
// the user's, whether the game loads its rooms as data (it calls SceneLoad),
// and which runtime pieces that code names.
#pragma once

#include "scenes/model/uSceneTypes.h"

#include <QString>
#include <QStringList>
#include <vector>

class TProjectNode;

namespace uSceneCodeGen {
// The text every room file the scene build writes carries near its top.
QString GeneratedFileMarker();
// The file's bytes as text; empty when it cannot be read.
QString ReadFileText(const QString& path);

// The user's code files (not generated, not the shared runtime, not a Play
// file), those texts in lower case, and the generated room files they import.
void ClassifyCodeFiles(QStringList& userTexts, QStringList& lowerUserTexts, QStringList& importedRoomTexts);
bool ImportsFileName(const QString& text, const QString& name);
bool TextsMentionWord(const QStringList& texts, const QString& word);
bool TextsMentionMember(const QStringList& texts, const QString& name);
bool TextsImportFile(const QStringList& lowerTexts, const QString& fileName);
bool IsDataMode(const QStringList& userTexts, const QStringList& lowerUserTexts);

// Data mode: the user's code names SceneLoad and imports no Scene.gen.kvo.
bool ProjectUsesSceneLoad();
// Whether the user's code imports the file (its name compared ignoring case).
bool ProjectCodeImports(const QString& fileName);
// Which other step of a build writes a file of Code/ by this name (capitals
// ignored), in words for a message; empty when none does.
QString OtherBuildFileOwner(const QString& fileName);
// Why a new or renamed room cannot be called this (capitals ignored): its
// generated file or its code's names are another part's of the build. Empty
// when it can. The validator checks only the file (a room read without a
// name is "Scene", and it builds where the loader is not used).
QString ReservedRoomNameReason(const QString& roomName);
// The file exists and carries the generated-file marker in its first 1000
// characters.
bool IsGeneratedFile(const QString& path);
// Adds the runtime pieces, loader and game names, room fields and the grid
// collision marker that the user's code (and the rooms it imports) names.
void AddDataPiecesUsedByCode(QStringList& needed);
// The same for any code that runs against a room: a room's creation code,
// object code and the functions its rules and states call run in both modes,
// so what they name must be there in data mode as well.
void AddDataPiecesUsedByTexts(const QStringList& texts, QStringList& needed);
void AddDataPiecesUsedByRoomCode(const TSceneDocument& scene, QStringList& needed);
// The room's code pieces, each that is not blank: creation code, the code of
// every object and template, the function names of its call actions.
void RoomCodeTexts(const TSceneDocument& scene, QStringList& texts);
// Whether those pieces read room.worldW, room.worldH, room.dt or
// room.elapsed: the fields a room's own file holds only with its logic.
bool RoomCodeReadsSizeOrClock(const TSceneDocument& scene);

// The identifiers of the project's code files, read once for a whole build
// and kept current as the build rewrites its own files: each room would
// otherwise read every code file again for its names in use.
class TCodeWordIndex {
public:
    // Every code file of the project (ProjectCodeScan's list), read now.
    void Scan();
    // A file the build has just written, with the text it wrote.
    void Update(const QString& path, const QByteArray& text);
    // As ProjectCodeScan::CollectAffixedIdentifiers with an empty suffix.
    void CollectAffixed(const QString& prefix, const QString& skipFileName, QStringList& list) const;

private:
    struct TFile {
        QString Key, Name;  // canonical path, file name
        std::vector<QByteArray> Words;  // each once, in order of appearance
    };
    std::vector<TFile> Files;
};
inline void CollectDataCodeNames(QStringList& needed) { AddDataPiecesUsedByCode(needed); }

// ---- the project's scenes and music ----
// Appends the scene nodes at and below node, depth first.
void CollectSceneNodes(TProjectNode* node, std::vector<TProjectNode*>& list);
std::vector<TProjectNode*> ProjectSceneNodes();
// A node's file name without its extension.
QString NodeBaseName(const TProjectNode* node);
// The names without extension of the scene (music) nodes, in project order.
void ListSceneNames(QStringList& list);
void ListMusicNames(QStringList& list);
// Reads a scene node's file, inside the project only, and names the room
// as the build does (its relative path, node id, a default name from the
// file); false with the reason.
bool ReadSceneNode(const TProjectNode* node, TSceneDocument& scene, QString& error);
// The code node parsed again and its types inferred again (main thread).
void RefreshCodeNode(TProjectNode* node);
// Data mode only: the ids (decimal text) of the tile maps the generating
// rooms use whose tiles (cells) table no room and no user code loads.
void SceneTilemapExports(QStringList& noTilesTable, QStringList& noCellsTable);
}  // namespace uSceneCodeGen
