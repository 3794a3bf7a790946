// One room's generated file, the shared runtime, and what decides whether a
// room of data mode still needs its program text.
#include "scenes/buildstep/uSceneBuildStep.h"
#include "scenes/codegen/uSceneCodeGen.h"
#include "scenes/codegen/uSceneCodeScan.h"
#include "scenes/catalogue/uSceneComponents.h"
#include "scenes/buildstep/uSceneGamepadDriver.h"
#include "scenes/buildstep/uSceneMainThread.h"
#include "scenes/codegen/uSceneReadCache.h"
#include "scenes/codegen/uSceneRoomGen.h"

#include "shell/IdeServices.h"
#include "shell/ProjectPaths.h"
#include "shell/uAtomicWrite.h"
#include "shell/uEditorHub.h"
#include "shell/uProjectManager.h"
#include "shell/uProjectOpen.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSet>

namespace uSceneCodeGen {
using uOutputWin::Log;

namespace {
// Runtime names outside the prelude pieces. WriteSceneRuntime adds those that the project's code
// mentions; GenerateAllScenes adds them all when the current room's text cannot be made.
const QStringList kGameNames = {"SCENE_GAME_HEALTH0", "SceneGameReset", "SceneGameClamp", "SceneGameLoseLife",
                                "SceneInputRead"};

// A file of Code/ as a native path; empty when Code/ leads out of the project.
QString codeFilePath(const QString& fileName) {
    if (!ProjectIsOpen()) return {};
    return ProjectPaths::ResolveInside(ProjectManager->ProjectFolder, "Code/" + fileName);
}

void saveText(const QString& path, const QByteArray& text) {
    // An empty path is codeFilePath's refusal. Throwing here lets the callers report it in the
    // same catch as a failed write.
    if (path.isEmpty()) throw EIdeError("the Code folder leads outside the project");
    uSceneTypes::SaveTextAtomic(path, text);
}

// A room's file name can meet a file of the user's own: only a file that
// carries the generated-file marker (or an empty one) is ever written over.
void saveRoomText(const QString& path, const QByteArray& text) {
    const QFileInfo info(path);
    // An empty path skips this test so that saveText can report it with its own message. The size
    // counts for a plain file only, so a folder of that name is not mistaken for an empty file.
    if (!path.isEmpty() && info.exists() && (!info.isFile() || info.size() > 0) && !IsGeneratedFile(path))
        throw EIdeError("that file is not one the scene editor generated, so it is kept as it is; rename the room "
                        "or that file");
    saveText(path, text);
}

// Closes the node's editors and deletes it with its file (main thread).
void deleteCodeNode(TProjectNode* node) {
    // Editors are closed while the node still exists; once DeleteNode has run, node must not be
    // used again.
    const std::int32_t id = node->ID;
    OnMainThread([node, id] {
        EditorHub().CloseNodeEditor(node);
        ProjectManager->DeleteNode(id, false);
    });
}

void mergeOnce(QStringList& into, const QStringList& from) {
    for (const QString& name : from) AddFeature(into, name);
}
}  // namespace

void RefreshCodeNode(TProjectNode* node) {
    // Null is accepted, so RegisterCodeFile can pass on the result of AddCodeFile unchecked. That
    // call comes from inside OnMainThread, which therefore has to work on the main thread as well.
    if (!node || !ProjectManager) return;
    OnMainThread([node] {
        ProjectManager->ParseCodeNode(node);
        ProjectManager->UpdateTypeInference(node);
    });
}

QString RoomFilePath(const TSceneDocument& scene) {
    if (!ProjectIsOpen()) return {};
    // Joined without codeFilePath's check. WriteRoomFile hands this path to its caller and its
    // messages, but writes to the one from codeFilePath.
    return QDir(ProjectManager->ProjectFolder).filePath("Code/" + RoomFileName(scene));
}

void RegisterCodeFile(const QString& fileName) {
    if (!ProjectIsOpen()) return;
    OnMainThread([fileName] {
        // Project nodes are looked up with a backslash, unlike the paths on disk. A file that
        // already has its node is just parsed again, so no second node appears.
        if (TProjectNode* node = ProjectManager->FindNodeByRelativePath("Code\\" + fileName)) {
            RefreshCodeNode(node);
            return;
        }
        TProjectNode* code = ProjectManager->FindFolderByName("Code");
        // Without a Code folder in the project the file stays on disk unregistered, and no error
        // is raised.
        if (!code || code->NodeType != pntFolder) return;
        // Adding tells the project's listeners, the explorer among them.
        RefreshCodeNode(ProjectManager->AddCodeFile(codeFilePath(fileName), code->ID));
    });
}

bool WriteRoomFile(const TSceneDocument& scene, bool add, QString& path, QString& message) {
    return WriteRoomFile(scene, add, path, message, nullptr);
}

bool WriteRoomFile(const TSceneDocument& scene, bool add, QString& path, QString& message, TCodeWordIndex* words) {
    message.clear();
    path = RoomFilePath(scene);
    if (!ProjectIsOpen()) {
        message = "There is no project open.";
        return false;
    }
    TCodeWordIndex own;
    // BuildScenes passes one index for all its rooms, so the code is scanned once; a single write
    // scans for itself.
    if (!words) {
        own.Scan();
        words = &own;
    }
    const QString file = RoomFileName(scene), room = SceneIdent(scene.name);
    if (const QString owner = OtherBuildFileOwner(file); !owner.isEmpty()) {
        message = "Could not write " + ProjectPaths::Shown(path) + ": that file belongs to " + owner + "; rename the room";
        return false;
    }
    QStringList names;
    // Names built on the room's identifier go to RoomSourceText: for an identifier Hall these are
    // the ones with HALL_ and with Hall.
    words->CollectAffixed(room.toUpper() + "_", file, names);
    words->CollectAffixed(room, file, names);
    try {
        // The whole text is made before the file is touched, so a room that cannot be generated
        // leaves its old file alone. The index is updated after the save, so that later rooms and
        // the runtime see the new text.
        const QByteArray text = RoomSourceText(scene, &names).toUtf8();
        saveRoomText(codeFilePath(file), text);
        words->Update(codeFilePath(file), text);
        NoteWrittenFile(codeFilePath(file));
    } catch (const EIdeError& e) {
        message = "Could not write " + ProjectPaths::Shown(path) + ": " + AtomicWriteReason(codeFilePath(file), e.Message);
        return false;
    }
    if (add) {
        try {
            RegisterCodeFile(file);
        } catch (const EIdeError& e) {
            // The file is on disk by now, so this is a note for the caller and the result stays
            // true.
            message = "Scene generated, but it could not be added to the project: " + e.Message;
        }
    }
    return true;
}

bool WriteSceneRuntime(const QStringList& needed, bool roomProcessed, QString& message,
                       const TCodeWordIndex* words) {
    message.clear();
    if (!ProjectIsOpen()) return true;
    const QString path = codeFilePath("SceneRuntime.gen.kvo");
    const QString shown = ProjectPaths::Shown(QDir(ProjectManager->ProjectFolder).filePath("Code/SceneRuntime.gen.kvo"));
    // With no room to serve the runtime is deleted, through its project node if it has one and
    // straight from disk otherwise.
    if (!roomProcessed) {
        if (TProjectNode* node = ProjectManager->FindNodeByRelativePath("Code\\SceneRuntime.gen.kvo")) deleteCodeNode(node);
        else if (!path.isEmpty() && QFileInfo(path).isFile()) QFile::remove(path);
        return true;
    }
    // needed holds what the rooms ask for; the project's own code may call more, which is added
    // here. Without "@data" the names come from the word index: a file that mentions
    // SceneGameReset is found under "Scene" and gets that piece. With "@data"
    // AddDataPiecesUsedByCode decides, and words is not used.
    QStringList working = needed;
    if (!FeatureListHas(working, "@data")) {
        TCodeWordIndex own;
        if (!words) {
            own.Scan();
            words = &own;
        }
        QStringList named;
        words->CollectAffixed("Scene", "SceneRuntime.gen.kvo", named);
        words->CollectAffixed("SCENE_GAME_", "SceneRuntime.gen.kvo", named);
        const QSet<QString> inUse(named.begin(), named.end());
        for (const TScenePreludePiece& piece : uSceneComponents::PreludePieces())
            if (inUse.contains(piece.name)) AddFeature(working, piece.name);
        for (const QString& name : kGameNames)
            if (inUse.contains(name)) AddFeature(working, name);
    } else {
        AddDataPiecesUsedByCode(working);
    }
    TSceneGame game;
    QString settingsError;
    CopyGameSettings(game, settingsError);
    if (!settingsError.isEmpty()) {
        // The runtime of the settings in the file, never of defaults.
        message = "Scenes/Game.json: " + settingsError;
        return false;
    }
    try {
        // The names are noted after the save, and from working instead of needed, so
        // LastRuntimeNames matches the file that was written.
        saveText(path, SharedRuntimeText(working, &game).toUtf8());
        NoteWrittenFile(path);
        NoteRuntimeNames(working);
    } catch (const EIdeError& e) {
        message = "Could not write " + shown + ": " + AtomicWriteReason(path, e.Message);
        return false;
    }
    // A driver that cannot be provided fails the call although the runtime is already saved; the
    // runtime is then not registered either.
    if (GamepadIsSeesaw(&game)) {
        if (!EnsureGamepadDriver(message)) return false;
    }
    try {
        RegisterCodeFile("SceneRuntime.gen.kvo");
    } catch (const EIdeError& e) {
        message = "Shared runtime written, but not added to the project: " + e.Message;
    }
    return true;
}

bool GenerateAllScenes(const TSceneDocument* current, QString& message, bool forceProgramText) {
    message.clear();
    if (!ProjectIsOpen()) return true;
    // A room passed in keeps the runtime alive even when its own generate is false and no other
    // room counts.
    bool processed = current != nullptr;
    QStringList user, lower, imported;
    ClassifyCodeFiles(user, lower, imported);
    const bool dataMode = IsDataMode(user, lower);
    QStringList needed, always;
    std::int32_t alwaysCount = 0;
    for (const TProjectNode* node : ProjectSceneNodes()) {
        // The caller's copy stands in for this room's file. A negative NodeId matches no node, so
        // then all the files are read.
        if (current && current->NodeId >= 0 && node->ID == current->NodeId) continue;
        QString error;
        const auto shared = ReadSceneShared(node, error);
        // Rooms that cannot be read or are not generated add nothing to the runtime and do not
        // stop it.
        if (!shared || !shared->generate) continue;
        const TSceneDocument& scene = *shared;
        processed = true;
        QStringList own;
        CollectRuntimeNeeds(scene, own);
        mergeOnce(needed, own);
        if (dataMode) {
            CollectDataNeeds(scene, needed);
            IntersectAlwaysResources(scene, always, alwaysCount);
        }
    }
    if (current) {
        // True when the room will run from its code file: outside data mode, on request, or
        // because a user file imports it. Otherwise, in data mode, a room with generate off adds
        // nothing.
        const bool programText = !dataMode || forceProgramText || TextsImportFile(lower, RoomFileName(*current));
        if (programText || current->generate) {
            QStringList own;
            CollectRuntimeNeeds(*current, own);
            mergeOnce(needed, own);
        }
        if (dataMode && current->generate) {
            CollectDataNeeds(*current, needed);
            IntersectAlwaysResources(*current, always, alwaysCount);
        }
        if (programText) {
            try {
                // The room's source is generated just to see which runtime pieces it calls; the
                // text is then dropped.
                AddPiecesUsedByText(RoomSourceText(*current, nullptr), needed);
            } catch (const std::exception&) {
                // The room's names are unknown: every piece it could call.
                AddPiecesUsedByText(uSceneComponents::RuntimePreludeText(), needed);
                for (const QString& name : kGameNames) AddFeature(needed, name);
            }
        }
    }
    // The list is narrowed room by room, so it is final, and can be tested for being empty, only
    // after the last room.
    FinishAlwaysResources(always, alwaysCount);
    if (!always.isEmpty()) AddFeature(needed, "@data.always");
    return WriteSceneRuntime(needed, processed, message);
}

// Takes the texts ready made, so that the build classifies the code files once and not for each
// room. A room needs its file when it uses a feature that data cannot run, or when user code
// imports it.
bool RoomNeedsCodeFileIn(const TSceneDocument& scene, const QStringList& lowerUserTexts) {
    if (!DataOnlyFeatures(scene).isEmpty()) return true;
    return TextsImportFile(lowerUserTexts, RoomFileName(scene));
}

bool RoomNeedsCodeFile(const TSceneDocument& scene) {
    QStringList user, lower, imported;
    ClassifyCodeFiles(user, lower, imported);
    // Outside data mode the code file is the only form a room has.
    if (!IsDataMode(user, lower)) return true;
    return RoomNeedsCodeFileIn(scene, lower);
}

void RemoveRoomFile(const TSceneDocument& scene, bool& generated, bool& removed) {
    generated = removed = false;
    if (!ProjectIsOpen()) return;
    const QString path = codeFilePath(RoomFileName(scene));
    generated = IsGeneratedFile(path);
    // A file without the generated marker is the user's, so it and its node stay and both results
    // are false.
    if (!path.isEmpty() && QFileInfo::exists(path) && !generated) return;
    // The two results are independent: a node whose file is already gone gives removed without
    // generated, and a generated file outside the project gives generated without removed.
    if (TProjectNode* node = ProjectManager->FindNodeByRelativePath("Code\\" + RoomFileName(scene))) {
        deleteCodeNode(node);
        removed = true;
    } else if (generated) {
        QFile::remove(path);
    }
}
}  // namespace uSceneCodeGen
