// Adding, deleting, moving and renaming nodes: the tree and the disk kept in
// step, every path kept inside the project folder.
#include "shell/ProjectPaths.h"
#include "shell/uProjectManager.h"

#include "shell/uIdeSubsystem.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

using ProjectPaths::JoinStored;

namespace {
// The folder a document kind falls back to when no project folder is given. An empty result also
// carries meaning: addFile treats exactly the kinds named here as documents, so adding a case
// changes how paths of that kind are worked out.
QString defaultFolderOf(TProjectNodeType kind) {
    switch (kind) {
    case pntSprite: return "Sprites";
    case pntTilemap: return "Maps";
    case pntMusic: return "Music";
    case pntScene: return "Scenes";
    default: return {};
    }
}

// The extension RenameNode holds a kind to, dot included. Kinds that fall to the default, such as
// text and image, keep whatever name was typed.
QString extensionOf(TProjectNodeType kind) {
    switch (kind) {
    case pntCode: return ".kvo";
    case pntSprite: return ".spr";
    case pntTilemap: return ".map";
    case pntMusic: return ".kms";
    case pntScene: return ".scn";
    default: return {};
    }
}

// Renames without ever replacing what lies at the target (rename(2) would):
// Qt's rename refuses an existing target, atomically where the system can.
bool renameNoReplace(const QString& from, const QString& to) {
    // isDir follows links, so the isSymLink test is what sends a link to a directory down the
    // QFile branch, where it is handled as an entry of its own and not as the directory it points
    // to.
    if (QFileInfo(from).isDir() && !QFileInfo(from).isSymLink()) return QDir().rename(from, to);
    return QFile::rename(from, to);
}

// Recomputes both stored paths of the node from its new parent folder, then hands the fresh
// results down as the base for its children. With folderFull "/p/Maps" and FileName "a.map",
// FullPath becomes "/p/Maps/a.map". An empty folderFull empties FullPath for the whole subtree,
// and deleteTree does no disk work for such nodes.
void rebasePaths(TProjectNode* node, const QString& folderRelative, const QString& folderFull) {
    node->FilePathRelative = JoinStored(folderRelative, node->FileName);
    node->FullPath = folderFull.isEmpty() ? QString() : folderFull + '/' + node->FileName;
    for (auto& child : node->Children) rebasePaths(child.get(), node->FilePathRelative, node->FullPath);
}
}  // namespace

// Takes ownership of the node. Any negative folderId means the project root; otherwise the ID has
// to name a folder. The check comes before AddChild, so on a throw the tree is unchanged and the
// node is destroyed with the parameter.
void TProjectManager::attach(std::unique_ptr<TProjectNode> node, std::int32_t folderId, const QString& error) {
    if (folderId < 0) {
        AddRootNode(std::move(node));
        return;
    }
    TProjectNode* folder = FindNodeById(folderId);
    if (!folder || folder->NodeType != pntFolder) throw EIdeError(error);
    // The plain pointer is taken before the move, which leaves the unique_ptr null; registration
    // still needs the node afterwards.
    TProjectNode* raw = node.get();
    folder->AddChild(std::move(node));
    RegisterNode(raw);
}

// Shared by all the Add...File methods; only the kind differs. Each check that can refuse the path
// runs before the node is built, and attach refuses a bad folder before anything is saved or
// announced. The returned pointer is owned by the tree, not by the caller.
TProjectNode* TProjectManager::addFile(const QString& path, std::int32_t folderId, TProjectNodeType kind) {
    const QFileInfo info(path);
    const bool isDocument = !defaultFolderOf(kind).isEmpty();
    // Only code and text files must already exist. The other kinds can be listed before there is
    // anything on disk.
    if ((kind == pntCode || kind == pntText) && !info.isFile()) throw EIdeError("File not found: " + path);
    const QString fileName = info.fileName();
    if (!IsValidFileName(fileName)) throw EIdeError("The file name is not valid: " + path);

    QString relative;
    if (isDocument) {
        // A document is named after its folder in the project, wherever the path points.
        const TProjectNode* folder = folderId >= 0 ? FindNodeById(folderId) : nullptr;
        // With folderId -1, a sprite given as "/tmp/hero.spr" is stored as hero.spr under
        // "Sprites"; with a valid folder that folder's path is used instead. An ID that names no
        // folder also lands on the default here, but attach throws for it later.
        const QString base = folder && folder->NodeType == pntFolder ? folder->FilePathRelative : defaultFolderOf(kind);
        relative = JoinStored(base, fileName);
    } else {
        relative = ProjectPaths::RelativeInside(ProjectFolder, info.absoluteFilePath());
        if (relative.isNull()) throw EIdeError("The file lies outside the project folder: " + path);
    }
    // The relative path is resolved again even when RelativeInside has accepted it, because
    // documents never pass through that test. An empty result means there is no place inside the
    // project for it.
    const QString fullPath = ResolveProjectPath(relative);
    if (fullPath.isEmpty()) throw EIdeError("The file lies outside the project folder: " + path);

    auto node = std::make_unique<TProjectNode>();
    node->Name = fileName;
    node->FileName = fileName;
    node->FilePathRelative = relative;
    node->FullPath = fullPath;
    const QFileInfo onDisk(fullPath);
    if (kind == pntImage) {
        // A missing image is marked with -1, which keeps it apart from an empty one; for the other
        // kinds a missing file and an empty file both give 0.
        node->FileSize = onDisk.isFile() ? onDisk.size() : -1;
    } else {
        node->FileSize = onDisk.isFile() ? onDisk.size() : 0;
    }
    node->SetNodeType(kind);
    if (kind == pntImage) {
        node->PaletteOption = poKeepOriginal;
        node->SaveToData = true;
    }
    TProjectNode* raw = node.get();
    attach(std::move(node), folderId, "Selected folder not found or is not a folder.");
    // Saved before the listeners hear of it, so if saving throws, no listener is told about the
    // node.
    SaveProject();
    NotifyProjectListeners([raw](IProjectListener& l) { l.NodeAdded(raw); });
    return raw;
}

TProjectNode* TProjectManager::AddCodeFile(const QString& path, std::int32_t folderId) {
    return addFile(path, folderId, pntCode);
}
TProjectNode* TProjectManager::AddTextFile(const QString& path, std::int32_t folderId) {
    return addFile(path, folderId, pntText);
}
TProjectNode* TProjectManager::AddImageFile(const QString& path, std::int32_t folderId) {
    return addFile(path, folderId, pntImage);
}
TProjectNode* TProjectManager::AddSpriteFile(const QString& path, std::int32_t folderId) {
    return addFile(path, folderId, pntSprite);
}
TProjectNode* TProjectManager::AddTilemapFile(const QString& path, std::int32_t folderId) {
    return addFile(path, folderId, pntTilemap);
}
TProjectNode* TProjectManager::AddMusicFile(const QString& path, std::int32_t folderId) {
    return addFile(path, folderId, pntMusic);
}
TProjectNode* TProjectManager::AddSceneFile(const QString& path, std::int32_t folderId) {
    return addFile(path, folderId, pntScene);
}

// Creates the node first and the directory second, undoing the first if the second fails. Here
// only -1 stands for the root; any other value is looked up as an ID, unlike in attach, which
// takes every negative number as the root.
TProjectNode* TProjectManager::AddFolder(const QString& name, std::int32_t parentId) {
    auto node = std::make_unique<TProjectNode>();
    node->Name = name;
    node->FileName = name;
    TProjectNode* raw = node.get();
    if (parentId == -1) {
        node->FilePathRelative = name;
        AddRootNode(std::move(node));
    } else {
        TProjectNode* parent = FindNodeById(parentId);
        if (!parent || parent->NodeType != pntFolder) {
            throw EIdeError(QString("The parent folder with ID%1 does not exist or is not a folder.").arg(parentId));
        }
        node->FilePathRelative = JoinStored(parent->FilePathRelative, name);
        parent->AddChild(std::move(node));
        RegisterNode(raw);
    }
    const QString directory = ResolveProjectPath(raw->FilePathRelative);
    // mkpath also succeeds when the directory is already there, so an existing directory is taken
    // into the project as it is.
    if (directory.isEmpty() || !QDir().mkpath(directory)) {
        const QString shown = directory.isEmpty() ? QDir(ProjectFolder).filePath(raw->FilePathRelative) : directory;
        // The result of detach is dropped, which destroys the node; raw dangles from here on, so
        // the text for the error is put together beforehand.
        detach(raw);
        throw EIdeError("The directory could not be created on disk: " + shown);
    }
    raw->FullPath = directory;
    SaveProject();
    NotifyProjectListeners([raw](IProjectListener& l) { l.NodeAdded(raw); });
    return raw;
}

// Hands ownership of the node to the caller; ignoring the result deletes it. When RemoveNodeTree
// returns nothing, the node is searched for among its parent's children and taken from there. Null
// comes back if neither way finds it.
std::unique_ptr<TProjectNode> TProjectManager::detach(TProjectNode* node) {
    std::unique_ptr<TProjectNode> taken = RemoveNodeTree(node);
    if (taken || !node->Parent) return taken;
    auto& siblings = node->Parent->Children;
    for (auto it = siblings.begin(); it != siblings.end(); ++it) {
        if (it->get() == node) {
            taken = std::move(*it);
            siblings.erase(it);
            break;
        }
    }
    return taken;
}

// Returns an empty string on success, otherwise the message to show. On an error the node itself
// stays in the tree, but children already dealt with by the loop are gone. Calls itself for
// everything below a folder.
QString TProjectManager::deleteTree(TProjectNode* node, bool useRecycleBin) {
    // No disk work for a node whose path would lead outside the project.
    const bool onDisk = !node->FullPath.isEmpty();
    const QFileInfo info(node->FullPath);
    if (node->NodeType == pntFolder) {
        // The folder goes to the Trash in one piece, before its children are visited. The calls
        // for the children then find nothing on disk and only clear the model, and a failure here
        // leaves the whole subtree as it was.
        if (useRecycleBin && onDisk && info.isDir() && !uProjectManager::MoveToRecycleBin(node->FullPath)) {
            return "The folder could not be moved to the Trash, so it was not deleted: " + node->FullPath;
        }
        // Runs backwards because each successful call erases its child from this same list. With
        // three children the indexes are 2, 1, 0. The size is tested again each time since
        // listeners run inside the nested call and the list may have become shorter.
        for (auto i = node->Children.size(); i-- > 0;) {
            if (i >= node->Children.size()) continue;
            const QString error = deleteTree(node->Children[i].get(), useRecycleBin);
            if (!error.isEmpty()) return error;
        }
        // rmdir removes empty directories only, so files the project does not list keep their
        // folder on disk. The state is queried afresh, as info may still hold what was true before
        // the move to the Trash.
        if (onDisk && QFileInfo(node->FullPath).isDir()) QDir().rmdir(node->FullPath);
    } else if (onDisk && ProjectPaths::ExistsOnDisk(node->FullPath) && !(info.isDir() && !info.isSymLink())) {
        // (a file node never takes a directory with it)
        if (useRecycleBin) {
            // A file that cannot go to the Trash is not deleted for good
            // without the user's say.
            if (!uProjectManager::MoveToRecycleBin(node->FullPath)) {
                return "The file could not be moved to the Trash, so it was not deleted: " + node->FullPath;
            }
        } else {
            QFile::remove(node->FullPath);
        }
    }
    if (MainFileID == node->ID) {
        MainFileID = -1;
        MainFileName.clear();
    }
    // Listeners are called while the node is still alive and in the tree; detach on the next line
    // destroys it, since its result is dropped. Swapping the two would pass them a dangling
    // pointer.
    NotifyProjectListeners([node](IProjectListener& l) { l.NodeRemoved(node); });
    detach(node);
    return {};
}

// An unknown ID gives the same empty string as a successful deletion.
QString TProjectManager::DeleteNode(std::int32_t id, bool useRecycleBin) {
    TProjectNode* node = FindNodeById(id);
    if (!node) return {};
    return deleteTree(node, useRecycleBin);
}

// Has three outcomes: true when the node is in the destination, false when the user has been told
// of a name clash, and an exception for everything else. The file is moved on disk first, so a
// refused rename leaves the tree untouched.
bool TProjectManager::MoveNode(std::int32_t sourceId, std::int32_t destFolderId) {
    TProjectNode* source = FindNodeById(sourceId);
    TProjectNode* dest = FindNodeById(destFolderId);
    if (!source || !dest) throw EIdeError("Internal error: Source or destination node not found.");
    if (!source->Parent) throw EIdeError("Project root nodes cannot be moved.");
    if (dest->NodeType != pntFolder) throw EIdeError("The destination is not a folder.");
    // Already there: nothing is saved and no listener is called.
    if (dest == source->Parent) return true;
    // Walks from the destination up to the root. Moving A into its own subfolder B visits B, then
    // A, and stops there; moving A into A is caught on the first step. Without this the subtree
    // would end up owning itself.
    for (const TProjectNode* up = dest; up; up = up->Parent) {
        if (up == source) throw EIdeError("A folder cannot be moved into itself.");
    }
    const QString fileName = source->FileName;
    // Resolved, not taken from the stored path: a folder that has become a
    // link leading out of the project is no destination.
    const QString newPath =
        IsValidFileName(fileName) ? ResolveProjectPath(JoinStored(dest->FilePathRelative, fileName)) : QString();
    if (source->FullPath.isEmpty() || dest->FullPath.isEmpty() || newPath.isEmpty()) {
        throw EIdeError(QString("The file \"%1\" could not be moved to the new location.").arg(fileName));
    }
    if (ProjectPaths::ExistsOnDisk(newPath)) {
        uDialogs::ShowMessage("Operation canceled",
                              "The destination folder already contains a file named \"" + fileName + "\".",
                              TMsgDlgType::mtError);
        return false;
    }
    if (!renameNoReplace(source->FullPath, newPath)) {
        throw EIdeError(QString("The file \"%1\" could not be moved to the new location.").arg(fileName));
    }
    std::unique_ptr<TProjectNode> moving;
    // The list is fetched through the old parent, so this has to happen before AddChild hands the
    // node to the new one. The node object stays the same throughout, so source remains valid
    // after the move.
    auto& siblings = source->Parent->Children;
    for (auto it = siblings.begin(); it != siblings.end(); ++it) {
        if (it->get() == source) {
            moving = std::move(*it);
            siblings.erase(it);
            break;
        }
    }
    dest->AddChild(std::move(moving));
    // A moved folder takes everything below it along.
    rebasePaths(source, dest->FilePathRelative, dest->FullPath);
    SaveProject();
    NotifyProjectListeners([source](IProjectListener& l) { l.NodeMoved(source); });
    return true;
}

// Returns the node on success or when there is nothing to change, and null once the reason for a
// refusal has been shown. Exceptions from the disk step or from saving become a message too, so
// callers test the pointer.
TProjectNode* TProjectManager::RenameNode(std::int32_t id, const QString& newName) {
    auto refuse = [](const QString& caption, const QString& text, TMsgDlgType type = TMsgDlgType::mtError) {
        uDialogs::ShowMessage(caption, text, type);
        return nullptr;
    };
    TProjectNode* node = FindNodeById(id);
    if (!node) return refuse("Error", "The node to be renamed was not found.");
    if (node->NodeType == pntFolder) {
        return refuse("Not implemented", "The function to rename folders is not yet available.",
                      TMsgDlgType::mtInformation);
    }
    if (!node->Parent) return refuse("Error", "Project root items cannot be renamed.");
    QString name = newName;
    const QString extension = extensionOf(node->NodeType);
    if (!extension.isEmpty()) EnsureExtension(name, extension);
    if (!IsValidFileName(name)) return refuse("Invalid name", "The file name contains invalid characters.");
    // Names that differ only in case, such as "Main.kvo" and "main.kvo", count as unchanged. On a
    // file system that ignores case the existence test below would otherwise find the file itself
    // and report a clash.
    if (name.compare(node->FileName, Qt::CaseInsensitive) == 0) return node;
    // A file on disk that the model does not list is never replaced either.
    const QString newPath = node->FullPath.isEmpty() ? QString() : QFileInfo(node->FullPath).path() + '/' + name;
    if (FolderHasFile(name, node->Parent) || (!newPath.isEmpty() && ProjectPaths::ExistsOnDisk(newPath))) {
        return refuse("Error while renaming", "A file with the name \"" + name + "\" already exists in this location.");
    }
    // Copied now because Name is overwritten before the listeners are given the old name.
    const QString oldName = node->Name;
    try {
        // A node without a full path gets this far with an empty newPath and is refused here,
        // before any field has changed.
        if (newPath.isEmpty() || !renameNoReplace(node->FullPath, newPath)) {
            return refuse("File Error",
                          "The file could not be renamed on disk. Please check if it is being used by another program.");
        }
        node->Name = name;
        node->FileName = name;
        node->FullPath = newPath;
        node->FilePathRelative = JoinStored(node->Parent->FilePathRelative, name);
        // MainFileName repeats the name of the node that MainFileID points to, so both have to
        // change together.
        if (MainFileID == node->ID) MainFileName = name;
        SaveProject();
    } catch (const std::exception& e) {
        return refuse("Error while renaming",
                      "An error occurred while attempting to rename the file: " + QString::fromUtf8(e.what()));
    }
    NotifyProjectListeners([node, &oldName](IProjectListener& l) { l.NodeRenamed(node, oldName); });
    return node;
}
