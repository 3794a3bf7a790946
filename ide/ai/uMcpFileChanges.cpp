/*
 * Creates, deletes and renames files of the open project for the tools, and answers with a text
 * that says what was done or why it was refused. The checks come first, so a refusal changes
 * nothing. Deleting and renaming share ResolveFileArg and OpenEditorReason and then act through
 * the explorer pointer, which McpSetExplorer has to set beforehand; creating writes the file first
 * and then adds its node to the project. After a delete or a rename, FindReferences looks for
 * files that still mention the old one; they are reported and not edited.
 */
#include "ai/uMcpFileChanges.h"

#include "ai/uMcpBuildTools.h"
#include "ai/uMcpFileTools.h"
#include "ai/uMcpResources.h"
#include "scenes/buildstep/uSceneBuildStep.h"
#include "scenes/codegen/uSceneCodeGen.h"
#include "scenes/editor/uSceneEditorAi.h"
#include "scenes/model/uSceneTypes.h"
#include "shell/uAtomicWrite.h"
#include "shell/uCodeEditorService.h"
#include "shell/uExplorerModel.h"
#include "shell/uIdeSubsystem.h"
#include "shell/uProjectManager.h"

#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>

namespace {

// Null until McpSetExplorer is called. ResolveFileArg refuses while it is null, which is why the
// delete and rename tools use it without a check of their own.
TExplorerCommands* explorer = nullptr;

bool ValidBase(const QString& base) {
    static const QRegularExpression rule("^[A-Za-z][A-Za-z0-9_]*$");
    return rule.match(base).hasMatch();
}

// Cuts at the last dot: "Enemy.gen.kvo" gives "Enemy.gen" here and ".kvo" from Extension. The dot
// left in the base then fails ValidBase, so names of that form cannot be created by the tools.
QString BaseName(const QString& name) {
    qsizetype dot = name.lastIndexOf('.');
    return dot < 0 ? name : name.left(dot);
}
QString Extension(const QString& name) {
    qsizetype dot = name.lastIndexOf('.');
    return dot < 0 ? QString() : name.mid(dot);
}

bool Generated(const TProjectNode* node) {
    return node->NodeType == pntCode && node->Name.endsWith(".gen.kvo", Qt::CaseInsensitive);
}

// Looks through the project and not on the disk, so it also finds a node whose file is missing or
// lies in another folder.
bool NodeNamed(const QString& fileName) { return ProjectManager->FindNodeByFileName(fileName) != nullptr; }

// The content as lines ended by CR LF; the number of lines.
QByteArray AsLines(const QString& content, int& count) {
    count = 0;
    if (content.isEmpty()) return {};
    QStringList lines = content.split('\n');
    // A final line break ends the last line and does not start another: "a\nb\n" and "a\nb" both
    // give 2 lines and the same bytes.
    if (lines.size() > 1 && lines.back().isEmpty()) lines.removeLast();
    count = static_cast<int>(lines.size());
    QByteArray bytes;
    for (const QString& line : lines) bytes += line.toUtf8() + "\r\n";
    return bytes;
}

// The clause that follows the file's name in a refusal, or an empty text when no editor stands in
// the way. Code, text, tile maps and scenes block only with unsaved changes; an image, a sprite or
// a piece of music blocks as soon as it is open.
QString OpenEditorReason(TProjectNode* node) {
    if (node->NodeType == pntCode || node->NodeType == pntText) {
        ICodeEditorService::TTabState tab;
        if (Service<ICodeEditorService>().FindTab(node->FullPath, tab) && tab.Unsaved)
            return "has changes in the editor that are not saved: build saves them, or the user saves or discards them";
        return {};
    }
    const TDocumentKind* kind = FindDocumentKind(node->NodeType);
    // A kind with no editor of its own has nothing open that could be lost.
    if (!kind || !kind->Editor) return {};
    switch (node->NodeType) {
    case pntImage:
        return kind->Editor->IsOpen(node) ? "is open in the Image Editor: the user has to close it there first" : "";
    case pntSprite:
        return kind->Editor->IsOpen(node) ? "is open in the Sprite Editor: the user has to close it there first" : "";
    case pntMusic:
        return kind->Editor->IsOpen(node) ? "is open in the Music Editor: the user has to close it there first" : "";
    case pntTilemap:
        return kind->Editor->IsModified(node) ? "has changes in the Tilemap Editor that are not saved: build saves them"
                                              : "";
    case pntScene:
        return kind->Editor->IsModified(node)
                   ? "has changes in the Scene Editor that are not saved: build saves them, or the user undoes them"
                   : "";
    default: return {};
    }
}

// A node of the project that the file tools may change, or the refusal.
TProjectNode* ResolveFileArg(const McpJson& arguments, const QString& verb, QString& error) {
    // On success the error is empty and the node can be used at once; each null comes with a full
    // sentence for the user. The verb is a participle, "deleted" or "renamed", that is fitted into
    // those sentences.
    if (QString busy = McpBusyReason(); !busy.isEmpty()) {
        error = busy;
        return nullptr;
    }
    const QString file = ArgText(arguments, "file");
    if (file.isEmpty()) {
        error = "file is missing: the path of the file as project_info lists it, such as \"Code/Enemy.kvo\".";
        return nullptr;
    }
    TProjectNode* node = McpFindNode(file);
    if (!node) {
        error = McpQuoted(file) + " is not a file of this project. project_info lists them.";
        return nullptr;
    }
    const QString relative = McpRelativePath(node->FullPath);
    if (node->NodeType == pntFolder) {
        error = relative + " is a folder: only files can be " + verb + ".";
        return nullptr;
    }
    // The assignment also clears the error when the node is not a generated file.
    if (error = McpGeneratedFileRefusal(node, verb); !error.isEmpty()) return nullptr;
    if (!McpNodeInsideProject(node)) {
        error = McpOutsideProjectText(file);
        return nullptr;
    }
    if (!explorer) {
        error = "The Project window of KIVO IDE is not ready.";
        return nullptr;
    }
    return node;
}

// A new file of these bytes. It is made exclusively first, so that a file
// that appeared since the caller's check is never touched (false with an
// empty reason), then written whole; on failure nothing is left.
bool createNew(const QString& path, const QByteArray& bytes, QString& reason) {
    reason.clear();
    {
        // The inner block closes this handle before the same path is written or removed below.
        QFile empty(path);
        if (!empty.open(QIODevice::WriteOnly | QIODevice::NewOnly)) {
            // An empty reason tells the caller that the name is taken, and it answers with its
            // "already has a file" text instead of a system error.
            if (!QFileInfo::exists(path)) reason = empty.errorString();
            return false;
        }
    }
    // With no bytes to write, the empty file just made is already the result.
    if (bytes.isEmpty() || TryWriteFileAtomically(path, bytes, reason)) return true;
    // Only reached for the file made above, so it cannot remove one that was there before.
    QFile::remove(path);
    return false;
}

McpJson CreateTextDocument(const QString& name, const McpJson& arguments) {
    // Borrows the rule for code files by swapping the extension: "Notes.md" is tested as
    // "Notes.kvo". A folder in the name fails too, because a slash is not allowed in the base.
    if (!McpValidCodeFileName(BaseName(name) + ".kvo"))
        return McpErrorResult(McpQuoted(name) +
                              " is not a valid name for a text document. Use letters, digits and _ only, starting with "
                              "a letter, with no folders: for example \"Notes.md\".");
    const QString path = ProjectManager->ProjectFolder + "/" + name;
    const QString exists = "The project already has a file called " + McpQuoted(name) +
                           ". create_file never overwrites: change that one with apply_edit, or choose another name.";
    // Three tests, because each sees what the others miss: exists() follows a link and is false
    // when its target is gone, isSymLink() catches that link, and NodeNamed() catches a name the
    // project uses elsewhere.
    if (QFileInfo::exists(path) || QFileInfo(path).isSymLink() || NodeNamed(name)) return McpErrorResult(exists);
    int count = 0;
    const QByteArray bytes = AsLines(ArgRawText(arguments, "content"), count);
    const QString failed = "KIVO IDE could not create " + McpQuoted(name) + ".";
    // The name can still be taken between the test above and this call, which is why both texts
    // are needed here.
    if (QString reason; !createNew(path, bytes, reason))
        return McpErrorResult(reason.isEmpty() ? exists : failed + " " + reason);
    TProjectNode* node = ProjectManager->AddTextFile(path, -1);
    if (!node) return McpErrorResult("KIVO IDE could not create " + McpQuoted(name) + ".");
    Service<ICodeEditorService>().OpenNode(node);
    return McpTextResult(QString("Created %1 (%2 lines) at the root of the project, as a text document, and added it to "
                                 "the project. It is open in the editor: apply_edit changes it. It is a document of the "
                                 "project (notes, instructions), not a file of the game: build does not export it, so the "
                                 "program cannot read it.")
                             .arg(McpRelativePath(path))
                             .arg(count),
                         false);
}

}  // namespace

// Only the pointer is kept, and nothing here deletes it: the object has to outlive its use by the
// tools, or be replaced by null.
void McpSetExplorer(TExplorerCommands* e) { explorer = e; }

// Empty when the node is not generated, so callers test the text itself.
QString McpGeneratedFileRefusal(const TProjectNode* node, const QString& verb) {
    if (!Generated(node)) return {};
    return McpRelativePath(node->FullPath) + " is generated by KIVO IDE from a scene and cannot be " + verb +
           ": it follows its scene.";
}
TExplorerCommands* McpExplorer() { return explorer; }

// The limit of 64 includes the extension, which leaves 60 characters for the base. The extension
// may be in any case.
bool McpValidCodeFileName(const QString& name) {
    return name.size() <= 64 && Extension(name).compare(".kvo", Qt::CaseInsensitive) == 0 && ValidBase(BaseName(name));
}

namespace {
// An open scene as the Scene Editor has it, its edits not saved yet.
bool OpenSceneUses(const TSceneDocument& doc, std::int32_t id) {
    if (doc.musicNodeID == id || doc.collisionMapNodeID == id || doc.backgroundImageNodeID == id) return true;
    for (const auto& layer : doc.layers) {
        if (layer->tilemapNodeID == id || layer->imageNodeID == id) return true;
        for (const auto& e : layer->elements)
            if (e->resourceNodeID == id) return true;
    }
    return false;
}
}  // namespace

// The project files that still mention a file, as a text for the answer, empty when there are
// none. With an id of 0 or more, uses by node id count as well, as after a delete; with -1 only
// names count, as after a rename, where the node lives on.
QString FindReferences(const QString& fileName, std::int32_t kind, std::int32_t id, const TProjectNode* skip) {
    const QString lowerName = fileName.toLower();
    const QString base = BaseName(lowerName);
    // A scene, a sprite or a tile map knows its resources by node id, under
    // keys that end in "nodeID" (imageNodeID, tilesetNodeID...).
    const QRegularExpression idKey(QString("nodeid\"\\s*:\\s*%1(?!\\d)").arg(id));
    QStringList found;
    std::function<void(TProjectNode*)> walk = [&](TProjectNode* node) {
        for (auto& child : node->Children) walk(child.get());
        const bool byId = node->NodeType == pntScene || node->NodeType == pntSprite || node->NodeType == pntTilemap;
        // Generated code is left out since it follows its scene, which is searched itself; skip is
        // the renamed file.
        if ((node->NodeType != pntCode && !byId) || node == skip || Generated(node) || !McpNodeInsideProject(node))
            return;
        // A sprite or a map is read only for a file that is gone (id given).
        if (node->NodeType != pntCode && node->NodeType != pntScene && id < 0) return;
        // An open scene is judged by its document in memory, which may differ from the file, and
        // the file is then not read at all. For a rename the id is -1, and the saved file is
        // searched as usual.
        if (node->NodeType == pntScene && id >= 0)
            if (const TSceneDocument* open = SceneEditorAi()->SceneOfNode(node->ID)) {
                if (OpenSceneUses(*open, id)) found << McpRelativePath(node->FullPath);
                return;
            }
        QFile file(node->FullPath);
        // A file that cannot be read is passed over: the list is a help to the caller, not a
        // condition of the change.
        if (!file.open(QIODevice::ReadOnly)) return;
        const QString text = QString::fromUtf8(file.readAll()).toLower();
        bool uses = text.contains(lowerName);
        // Music and scenes can be named without their extension, so the quoted base counts too:
        // for "Boss.ogg" that is "boss" in quotes, compared in lower case.
        if (!uses && (kind == pntMusic || kind == pntScene)) uses = text.contains("\"" + base + "\"");
        // Code can also mention a scene through the name of a generated file.
        if (!uses && kind == pntScene) uses = text.contains(base + ".gen.kvo");
        if (!uses && byId && id >= 0) uses = idKey.match(text).hasMatch();
        if (uses) found << McpRelativePath(node->FullPath);
    };
    for (auto& root : ProjectManager->RootNodes) walk(root.get());
    // 15 files found are shown as 12 names and "and 3 more".
    QString list = found.mid(0, 12).join(", ");
    if (found.size() > 12) list += QString(" and %1 more").arg(found.size() - 12);
    return list;
}

// The extension decides what is made: .txt and .md go to CreateTextDocument, a name without one
// becomes code, so "Enemy" is "Enemy.kvo", and any other is refused.
McpJson McpCreateFileTool(const McpJson& arguments) {
    if (!McpProjectOpen()) return McpErrorResult("No project is open in KIVO IDE.");
    QString name = ArgText(arguments, "name");
    const QString ext = Extension(name).toLower();
    if (ext == ".txt" || ext == ".md") return CreateTextDocument(name, arguments);
    // An empty name stays empty, so that the check below refuses it instead of seeing ".kvo".
    if (ext.isEmpty() && !name.isEmpty()) name += ".kvo";
    if (!McpValidCodeFileName(name))
        return McpErrorResult(
            McpQuoted(name) +
            " is not a valid name for a new code file. Use letters, digits and _ only, starting with a "
            "letter, with no folders and ending in .kvo: for example \"Enemy.kvo\". A name ending in "
            ".txt or .md makes a text document instead.");
    TProjectNode* code = ProjectManager->FindFolderByName("Code");
    if (!code) return McpErrorResult("This project has no Code folder.");
    const QString path = ProjectManager->ProjectFolder + "/Code/" + name;
    const QString exists = "The project already has a file called " + McpQuoted(name) +
                           ". create_file never overwrites: change that one with apply_edit, or choose another name.";
    if (QFileInfo::exists(path) || QFileInfo(path).isSymLink() || NodeNamed(name)) return McpErrorResult(exists);
    // Asked before the file is made, so a missing editor leaves nothing behind on the disk.
    if (!HasServiceProvider<ICodeEditorService>()) return McpErrorResult(kMcpEditorNotReady);
    const QString failed = "KIVO IDE could not create " + McpQuoted(name) + ".";
    int count = 0;
    const QByteArray bytes = AsLines(ArgRawText(arguments, "content"), count);
    if (QString reason; !createNew(path, bytes, reason))
        return McpErrorResult(reason.isEmpty() ? exists : failed + " " + reason);
    TProjectNode* node = ProjectManager->AddCodeFile(path, code->ID);
    if (!node) {
        // Without its node the file would be unknown to the project and would still block the next
        // try with the same name.
        QFile::remove(path);
        return McpErrorResult(failed);
    }
    Service<ICodeEditorService>().OpenNode(node);
    ICodeEditorService::TTabState tab;
    // Success is reported only when the editor has a tab for the path and the file is really on
    // the disk.
    if (!Service<ICodeEditorService>().FindTab(path, tab) || !QFileInfo::exists(path)) return McpErrorResult(failed);
    return McpTextResult(QString("Created %1 (%2 lines) and added it to the project. It is open in the editor. To use it "
                                 "from another file, that file needs: import \"%3\"")
                             .arg(McpRelativePath(path))
                             .arg(count)
                             .arg(name),
                         false);
}

// The order matters: what is needed from the node and from the scene is read first, then the file
// goes, and only then are references and generated code dealt with.
McpJson McpDeleteFileTool(const McpJson& arguments) {
    if (!McpProjectOpen()) return McpErrorResult("No project is open in KIVO IDE.");
    QString error;
    TProjectNode* node = ResolveFileArg(arguments, "deleted", error);
    if (!node) return McpErrorResult(error);
    const QString relative = McpRelativePath(node->FullPath);
    if (node->ID == ProjectManager->MainFileID)
        return McpErrorResult(relative +
                              " is the main file of the project and cannot be deleted: the user would have to choose "
                              "another main file first, in the Project window.");
    // Copied now, because the node must not be used once it has been deleted.
    const QString fileName = node->Name;
    const std::int32_t kind = node->NodeType, id = node->ID;
    // The room's name is inside its file: read before the file goes.
    TSceneDocument room;
    // Only the name is copied, which is what RoomFileName needs here. For other kinds, or a scene
    // without a document, it stays empty and the steps for rooms below are skipped.
    if (kind == pntScene)
        if (const TSceneAccess access = SceneForNode(node); access.Document) room.name = access.Document->name;
    // A room whose generated file is another part's of the build can never be
    // saved: deleting it, changes and all, is the way out.
    const bool unsavable =
        !room.name.isEmpty() && !uSceneCodeGen::OtherBuildFileOwner(uSceneCodeGen::RoomFileName(room)).isEmpty();
    if (QString reason = OpenEditorReason(node); !reason.isEmpty() && !unsavable)
        return McpErrorResult(relative + " " + reason + ".");
    // Only to the trash: when there is none, the file and its node stay.
    if (!explorer->DeleteNodeToRecycleBin(node, error)) return McpErrorResult(relative + ": " + error);
    // Searched after the delete, so the file itself is no longer among those walked and there is
    // nothing to skip.
    const QString refs = FindReferences(fileName, kind, id, nullptr);
    QString text = "Deleted " + relative + ": it is no longer in the project, and the file is in the trash, where the "
                                           "user can restore it.";
    // As the build does for a room that is gone; a file of that name without the marker is the user's and stays.
    if (!room.name.isEmpty()) {
        bool generated = false, removed = false;
        uSceneCodeGen::RemoveRoomFile(room, generated, removed);
        if (generated) text += " Its generated file, Code/" + uSceneCodeGen::RoomFileName(room) + ", was removed too.";
    }
    if (!refs.isEmpty()) text += "\nThese files still name or use it: " + refs + ". Change them, or they will fail or miss it.";
    return McpTextResult(text, false);
}

// Changes the name within the same folder and keeps the extension. Files that use the old name are
// listed for the caller to change.
McpJson McpRenameFileTool(const McpJson& arguments) {
    if (!McpProjectOpen()) return McpErrorResult("No project is open in KIVO IDE.");
    QString error;
    TProjectNode* node = ResolveFileArg(arguments, "renamed", error);
    if (!node) return McpErrorResult(error);
    const QString relative = McpRelativePath(node->FullPath);
    if (node->NodeType == pntScene)
        return McpErrorResult(
            relative +
            " is a scene, and rename_file does not rename scenes: a scene keeps its name inside its "
            "file, and the generated code and the rules use that name, so renaming the file would not "
            "rename the scene. The user renames a scene in the Scene Editor.");
    // Copied, as the old name is needed for the search after the rename.
    const QString current = node->Name;
    const QString currentExt = Extension(current);
    QString newName = ArgText(arguments, "new_name");
    // The folder part first: "../x" is a move, whatever its extension.
    if (newName.contains('/') || newName.contains('\\') || newName.contains(':') || newName.startsWith('.'))
        return McpErrorResult(McpQuoted(newName) +
                              " is not a valid new name: it names a folder, and rename_file does not move a file "
                              "to another folder. Give the new name alone, with letters, digits and _ only, "
                              "starting with a letter.");
    // "Boss" for Enemy.kvo becomes "Boss.kvo". An empty name is left alone and refused by the
    // check of the base below.
    if (!newName.isEmpty() && Extension(newName).isEmpty()) newName += currentExt;
    // The case of the extension may differ: "Boss.KVO" passes for a .kvo file, "Boss.txt" does
    // not.
    if (!newName.isEmpty() && Extension(newName).compare(currentExt, Qt::CaseInsensitive) != 0)
        return McpErrorResult("The extension of a file cannot change: " + current + " stays a " + currentExt +
                              " file. Give the new name with no extension.");
    const QString base = BaseName(newName);
    // Here the 64 characters are those of the base alone, unlike in McpValidCodeFileName.
    if (base.isEmpty() || base.size() > 64 || !ValidBase(base))
        return McpErrorResult(McpQuoted(newName) +
                              " is not a valid new name. Use letters, digits and _ only, starting with a letter and "
                              "with no folders: rename_file does not move a file to another folder.");
    // Compared without case, so a change of case alone, "enemy.kvo" for "Enemy.kvo", is refused
    // here as well.
    if (newName.compare(current, Qt::CaseInsensitive) == 0)
        return McpErrorResult(relative + " is already called that.");
    const QString target = QFileInfo(node->FullPath).absolutePath() + "/" + newName;
    // The project's folder and the disk are both asked, since either can hold the name without the
    // other; the link test covers a link whose target is gone.
    if ((node->Parent && TProjectManager::FolderHasFile(newName, node->Parent)) || QFileInfo::exists(target) ||
        QFileInfo(target).isSymLink())
        return McpErrorResult("There is already a file called " + McpQuoted(newName) +
                              " in that folder. rename_file never overwrites.");
    if (!QFileInfo::exists(node->FullPath)) return McpErrorResult(relative + " is in the project but not on disk.");
    if (QString reason = OpenEditorReason(node); !reason.isEmpty())
        return McpErrorResult(relative + " " + reason + ".");
    const std::int32_t kind = node->NodeType;
    // From here on only the returned node is used, not the one passed in.
    TProjectNode* renamed = explorer->RenameNode(node, newName, error);
    if (!renamed) return McpErrorResult(relative + ": " + error);
    QString text = "Renamed " + relative + " to " + McpRelativePath(renamed->FullPath) + ".";
    if (kind == pntCode)
        text += "\nA file that imports it now needs: import " + McpQuoted(newName);
    else if (kind == pntImage || kind == pntSprite || kind == pntTilemap || kind == pntMusic)
        text += "\nThe scenes that use it keep using it: a scene knows its resources by their place in the project, not "
                "by their file name.";
    // The id is -1 because links by node id still hold after a rename, and the renamed file itself
    // is left out of the search.
    const QString refs = FindReferences(current, kind, -1, renamed);
    if (!refs.isEmpty())
        text += "\nThese files still name it by its old name: " + refs + ". Nothing was changed in them: change them yourself.";
    return McpTextResult(text, false);
}
