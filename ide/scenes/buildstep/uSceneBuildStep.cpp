/*
 * Builds the project's rooms into code files, table records or both, then writes World.gmap and
 * the shared runtime. BuildScenes checks the settings, decides on data mode and carries one TBuild
 * through prepareTable, buildRoom and finishTable. Each room adds to Needed, so the runtime has to
 * come after the last one. A room that fails marks the build as failed while the others still go
 * on; a stop request ends it at once. The written files and runtime names outlive the build,
 * behind a lock, for later queries.
 */
#include "scenes/buildstep/uSceneBuildStep.h"

#include "assets/uResourceBuilder.h"
#include "scenes/check/uSceneCheck.h"
#include "scenes/codegen/uSceneCodeGen.h"
#include "scenes/codegen/uSceneCodeScan.h"
#include "scenes/buildstep/uSceneMainThread.h"
#include "scenes/codegen/uSceneRoomGen.h"

#include "shell/IdeServices.h"
#include "shell/ProjectPaths.h"
#include "shell/uAtomicWrite.h"
#include "shell/uProjectManager.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <atomic>
#include <memory>
#include <mutex>

namespace uSceneCodeGen {
using uOutputWin::Log;

namespace {
std::atomic<bool> changedProject{false};
// Guards the two lists below. The getters copy them while holding it, so a reader on another
// thread gets a complete list.
std::mutex lastBuildLock;
QStringList lastWritten, lastNeeded;

struct TRoomIndexEntry {
    QString Name;
    // Where the room's record starts in the table, taken from the writer before the record is put.
    std::int32_t Offset = 0;
    QString Scene;  // its file, for messages
};

struct TBuild {
    TBuild(std::int32_t& rooms, QString& error) : Rooms(rooms), Error(error) {}
    // Both refer to the variables of BuildScenes' caller, so results show there at once and a
    // TBuild must not outlive that call.
    std::int32_t& Rooms;
    QString& Error;
    bool Result = true;
    bool DataMode = false, Processed = false, WorldErrorReported = false;
    // Rooms without a code file, then the generated files and the project nodes that went with
    // them.
    int DataOnly = 0, Deleted = 0, Removed = 0;
    QStringList Needed, Always, User, LowerUser, Imported;
    std::vector<TProjectNode*> Nodes;
    // Data mode reads every room before the first one is built; kept so that
    // each scene file is read once (null where reading failed, with Reasons).
    std::vector<std::unique_ptr<TSceneDocument>> Scenes;
    QStringList Reasons;
    TCodeWordIndex Words;
    std::unique_ptr<TSceneWorldWriter> Writer;
    std::vector<TRoomIndexEntry> Index;
    QHash<QString, QString> FileOwners;  // room file (lower case) -> the scene that made it
    QString ScenesFolder;

    // A later failure replaces Error, so the caller gets the last one while the log holds them
    // all. It does not stop the build by itself.
    void fail(const QString& text) {
        Result = false;
        Error = text;
        Log("      ERROR: " + text, clSceneError);
    }
};

// Only the table goes: the sprites, maps and images of the project's Scenes
// folder were exported beside it by this same build.
void deleteLastTable(const QString& folder) {
    const QString table = folder + "/World.gmap";
    const QFileInfo info(table);
    // exists() follows a link and is false when its target is gone, so a dangling link is asked
    // for separately and deleted too.
    if (!info.exists() && !info.isSymLink()) return;
    Log("    - Deleting the scene data of the last build: " + ProjectPaths::Shown(table), clSceneCleanUp);
    if (!QFile::remove(table)) {
        Log("      warning: could not delete " + ProjectPaths::Shown(table), clSceneWarning);
        return;
    }
    QDir().rmdir(folder);  // only when it is empty now
}

void prepareTable(TBuild& b) {
    Log("    - Data mode: the game names SceneLoad, so every scene also goes to Build/Flash/Scenes/World.gmap as data",
        clSceneProgress);
    b.Writer = std::make_unique<TSceneWorldWriter>();
    // Goes in before any record, because the record offsets are positions in the same output.
    b.Writer->PutHead();
    std::int32_t counted = 0;
    // All rooms are read ahead because Always must be complete before the first record: a resource
    // belongs there only if each generated room has it, and WriteRoomRecord takes the finished
    // list.
    for (const TProjectNode* node : b.Nodes) {
        auto scene = std::make_unique<TSceneDocument>();
        QString error;
        if (!ReadSceneNode(node, *scene, error)) scene.reset();
        else if (scene->generate) IntersectAlwaysResources(*scene, b.Always, counted);
        // Pushed for unreadable rooms too, with a null scene, so that Scenes and Reasons keep the
        // same positions as Nodes.
        b.Scenes.push_back(std::move(scene));
        b.Reasons << error;
    }
    FinishAlwaysResources(b.Always, counted);
    if (!b.Always.isEmpty()) {
        AddFeature(b.Needed, "@data.always");
        Log("    - In every room, so loaded once and kept: " + b.Always.join(", "), clSceneProgress);
    }
}

void writeRecord(TBuild& b, const TProjectNode* node, const TSceneDocument& scene) {
    QStringList warnings;
    const std::int32_t start = b.Writer->Position();
    bool written = false;
    // After the first error no more records are put, as the table will not be saved, but the
    // rooms' code files are still built.
    if (b.Writer->FirstError().isEmpty()) {
        try {
            CollectDataNeeds(scene, b.Needed);
            // The loader finds a room by this name: a second one could never be played.
            const QString name = RoomIndexName(scene);
            for (const TRoomIndexEntry& e : b.Index)
                if (e.Name.compare(name, Qt::CaseInsensitive) == 0)
                    b.Writer->Record("two rooms are named \"" + name + "\" (" + e.Scene + ", " + scene.RelativePath + ")");
            // A name clash recorded just above already counts as an error here, so the second room
            // of that name is not written.
            written = b.Writer->FirstError().isEmpty() && WriteRoomRecord(*b.Writer, scene, warnings, &b.Needed, b.Always);
        } catch (const std::exception& e) {
            b.Writer->Record(e.what());
        }
        // Only complete records reach the index, so each entry points at a room that can be
        // loaded.
        if (written) b.Index.push_back({RoomIndexName(scene), start, scene.RelativePath});
        else if (!b.WorldErrorReported) {
            // Reported once, with the file of the room that caused it; the writer's error stays
            // set, so later rooms skip the record.
            b.WorldErrorReported = true;
            b.fail(node->FileName + ": " + b.Writer->FirstError());
        }
    }
    for (const QString& w : warnings) Log("      warning: " + w, clSceneWarning);
    const QString dataOnly = DataOnlyFeatures(scene);
    if (!dataOnly.isEmpty())
        Log("      warning: as data, this room does not run its " + dataOnly.mid(2) + " yet: they only run from " +
                RoomFileName(scene) + ".",
            clSceneWarning);
}

void buildRoom(TBuild& b, size_t at) {
    TProjectNode* node = b.Nodes[at];
    TSceneDocument read;
    QString reason;
    // Data mode has filled Scenes for every node; otherwise it is empty and the room is read here,
    // one at a time.
    const bool wasRead = at < b.Scenes.size();
    if (wasRead ? !b.Scenes[at] : !ReadSceneNode(node, read, reason)) {
        b.fail("Could not read " + node->FileName + ": " + (wasRead ? b.Reasons[at] : reason));
        return;
    }
    TSceneDocument& scene = wasRead ? *b.Scenes[at] : read;
    if (!scene.generate) {
        Log("    - Skipping scene (generate is false): " + node->FileName, clSceneGrey);
        return;
    }
    Log("    - Processing scene: " + node->FileName, clSceneProgress);
    b.Processed = true;
    QStringList others;
    for (const TProjectNode* other : b.Nodes)
        if (other != node) others << NodeBaseName(other);
    TSceneProblems problems;
    // Problems are only logged: even one of the error kind does not set Result, and the room is
    // still generated.
    uSceneCheck::ValidateScene(&scene, &others, &problems);
    for (const auto& p : problems) {
        const bool isError = p->Kind == splError;
        Log((isError ? "      ERROR in the scene: " : "      warning: ") + p->Text, isError ? clSceneError : clSceneWarning);
    }
    QStringList own;
    CollectRuntimeNeeds(scene, own);
    for (const QString& n : own) AddFeature(b.Needed, n);

    // Such a room lives in the table alone, so a code file left from an earlier build is removed.
    // It still counts as a built room.
    if (b.DataMode && !RoomNeedsCodeFileIn(scene, b.LowerUser)) {
        ++b.Rooms;
        ++b.DataOnly;
        bool generated = false, removed = false;
        RemoveRoomFile(scene, generated, removed);
        if (generated) ++b.Deleted;
        if (removed) ++b.Removed;
    } else {
        // Two rooms of one identifier would write one file: the first keeps it.
        const QString file = RoomFileName(scene), key = file.toLower();
        if (b.FileOwners.contains(key)) {
            b.fail(scene.RelativePath + " and " + b.FileOwners.value(key) + " both make Code/" + file +
                   ": rename one of the rooms.");
        } else {
            b.FileOwners.insert(key, scene.RelativePath);
            const QStringList clashes = RoomRuntimeClashes(scene);
            if (!clashes.isEmpty())
                Log("      warning: its names clash with the shared runtime (" + clashes.join(", ") + "); rename the room",
                    clSceneWarning);
            QString path, message;
            // The shared index saves a scan for each room, and WriteRoomFile updates it with the
            // new text.
            if (WriteRoomFile(scene, true, path, message, &b.Words)) {
                ++b.Rooms;
                Log("      + Generated: Code/" + QFileInfo(path).fileName(), clSceneResult);
                if (!message.isEmpty()) Log("        " + message, clSceneGrey);
            } else {
                b.fail(message);
            }
        }
    }
    // In data mode every room that gets this far goes into the table, also one that keeps its code
    // file or whose code file failed.
    if (b.DataMode) writeRecord(b, node, scene);
}

void finishTable(TBuild& b) {
    // writeRecord has already reported such an error, so nothing is added and no table is written.
    if (!b.Writer || !b.Writer->FirstError().isEmpty()) return;
    // The index follows the last record. SaveTo is given its position and the number of entries,
    // each a name and a 24 bit offset.
    const std::int32_t indexOffset = b.Writer->Position();
    for (const TRoomIndexEntry& e : b.Index) {
        b.Writer->PutText(e.Name);
        b.Writer->Put24(e.Offset);
    }
    const QByteArray bytes = b.Writer->SaveTo(static_cast<std::int32_t>(b.Index.size()), indexOffset);
    // Asked again because putting the index or saving can record an error of its own.
    if (!b.Writer->FirstError().isEmpty()) {
        b.fail("World.gmap: " + b.Writer->FirstError());
        return;
    }
    const QString path = b.ScenesFolder + "/World.gmap";
    try {
        // Thrown inside the try so that it is reported in the same way as a failed write.
        if (b.ScenesFolder.isEmpty()) throw EIdeError("Build/Flash/Scenes leads outside the project");
        uSceneTypes::SaveTextAtomic(path, bytes);
        NoteWrittenFile(path);
        Log(QString("      + Exported: Scenes/World.gmap (%1 rooms, %2 bytes)").arg(b.Index.size()).arg(bytes.size()),
            clSceneResult);
    } catch (const EIdeError& e) {
        b.fail("Could not write " + ProjectPaths::Shown(path) + ": " + AtomicWriteReason(path, e.Message));
    }
}
}  // namespace

bool SceneBuildChangedProject() { return changedProject.load(); }

QStringList LastBuildWrittenFiles() {
    std::lock_guard guard(lastBuildLock);
    return lastWritten;
}

QStringList LastRuntimeNames() {
    std::lock_guard guard(lastBuildLock);
    return lastNeeded;
}

void NoteRuntimeNames(const QStringList& names) {
    std::lock_guard guard(lastBuildLock);
    lastNeeded = names;
}

void NoteWrittenFile(const QString& path) {
    if (!ProjectManager) return;
    // A null result means the file is not inside the project, and the full path is noted instead.
    // Writes from the editor are added as well, until the next build clears the list.
    const QString relative = ProjectPaths::RelativeInside(ProjectManager->ProjectFolder, path);
    std::lock_guard guard(lastBuildLock);
    lastWritten << ProjectPaths::Shown(relative.isNull() ? path : relative);
}

bool BuildScenes(std::int32_t& rooms, QString& error) {
    rooms = 0;
    error.clear();
    // Reset before the test for an open project, so that after an empty run the queries do not
    // answer with the build before it.
    changedProject = false;
    {
        std::lock_guard guard(lastBuildLock);
        lastWritten.clear();
        lastNeeded.clear();
    }
    if (!ProjectManager || ProjectManager->ProjectFolder.isEmpty()) return true;
    TBuild b{rooms, error};
    b.Nodes = ProjectSceneNodes();
    // Every room is generated against the game's settings: a file that cannot
    // be read stops the build before anything is written or deleted.
    if (!b.Nodes.empty()) {
        TSceneGame game;
        QString settingsError;
        CopyGameSettings(game, settingsError);
        if (!settingsError.isEmpty()) {
            b.fail("Scenes/Game.json: " + settingsError);
            return false;
        }
    }
    ClassifyCodeFiles(b.User, b.LowerUser, b.Imported);
    b.DataMode = IsDataMode(b.User, b.LowerUser);
    b.Words.Scan();
    b.ScenesFolder = ProjectPaths::ResolveInside(ProjectManager->ProjectFolder, "Build/Flash/Scenes");
    // Deleted in either mode and before any room is built, so that neither a failed build nor a
    // game that has left data mode keeps an old table.
    if (!b.ScenesFolder.isEmpty()) deleteLastTable(b.ScenesFolder);
    if (b.DataMode) prepareTable(b);
    try {
        for (size_t at = 0; at < b.Nodes.size(); ++at) {
            // Asked between rooms and thrown, so that it leaves by the same way as a stop during a
            // main thread call.
            if (uResourceBuilder::BuildCancelled()) throw EIdeError("the build was stopped");
            buildRoom(b, at);
            if (at < b.Scenes.size()) b.Scenes[at].reset();  // built: its memory goes
        }
    } catch (const EIdeError& e) {
        // Stopped while a project change waited for the main thread.
        error = e.Message;
        // Leaves without the table or a new runtime; files of the rooms already built stay.
        return false;
    }
    if (b.DataOnly > 0)
        Log(QString("    - %1 room(s) are only data: no Code/<Room>.gen.kvo (the scene preview writes the one it needs)")
                .arg(b.DataOnly),
            clSceneGrey);
    // The larger count is logged because a room often has both a file and a node: 3 files, 2 of
    // them with nodes, are 3 rooms and not 5.
    if (b.Deleted + b.Removed > 0)
        Log(QString("      - Removed the old .gen.kvo of %1 of them").arg(std::max(b.Deleted, b.Removed)), clSceneCleanUp);
    if (b.Removed > 0) {
        // Set before saving, so the change is still reported when the save fails, which is just a
        // warning.
        changedProject = true;
        try {
            OnMainThread([] { ProjectManager->SaveProject(); });
        } catch (const EIdeError& e) {
            Log("      warning: could not save the project: " + e.Message, clSceneWarning);
        }
    }
    if (b.DataMode) finishTable(b);
    QString message;
    // Runs after failed rooms too, with what the others need, and can replace their message in
    // Error.
    if (!WriteSceneRuntime(b.Needed, b.Processed, message, &b.Words)) {
        b.fail(message);
    } else if (b.Processed) {
        // Entries that begin with "@data" are switches for the runtime and are left out of the
        // count.
        int behaviours = 0;
        for (const QString& n : b.Needed)
            if (!n.startsWith("@data")) ++behaviours;
        TSceneGame game;
        QString settingsError;
        // WriteSceneRuntime has just read these settings without an error, so settingsError is not
        // looked at again.
        CopyGameSettings(game, settingsError);
        Log(QString("      + Generated: Code/SceneRuntime.gen.kvo  (%1 behaviours, %2 game variables)")
                .arg(behaviours)
                .arg(game.variables.size()),
            clSceneResult);
        for (const QString& clash : GameVariableClashes(game)) Log("      warning: " + clash.mid(3), clSceneWarning);
    }
    return b.Result;
}
}  // namespace uSceneCodeGen
