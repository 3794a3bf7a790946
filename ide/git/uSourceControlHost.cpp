/*
 * Saves, checks and reloads the open project's documents on behalf of source control. A
 * project-relative path is looked up as a node of the project, and the node's kind decides who
 * answers: the kind's own editor where it has one, else the editor hub. ReloadChangedFiles ties
 * the steps together, going from OpenNode through NodeModified to ReloadNode for an ordinary path.
 * Without a project the path lookups find nothing and the reload does nothing.
 */
#include "git/uSourceControlHost.h"

#include "shell/uCodeEditorService.h"
#include "shell/uEditorHub.h"
#include "shell/uIdeSubsystem.h"
#include "shell/uProjectManager.h"
#include "shell/uPrompts.h"

#include <QDir>

void ISourceControlHost::SaveAll() {
    for (const TIdeSubsystem& s : IdeSubsystems())
        for (const TDocumentKind& kind : s.Documents)
            if (kind.Editor) kind.Editor->SaveAll();
    EditorHub().SaveAllEditors();
    // An empty ProjectName counts as no open project, so no project file is written then.
    if (ProjectManager && !ProjectManager->ProjectName.isEmpty()) ProjectManager->SaveProject();
}

TProjectNode* ISourceControlHost::OpenNode(const QString& relativePath) {
    if (!ProjectManager) return nullptr;
    // By the path below the project: two files of one name in two folders
    // are two documents.
    TProjectNode* node = ProjectManager->FindNodeByRelativePath(relativePath);
    if (!node || node->NodeType == pntFolder) return nullptr;
    const TDocumentKind* kind = FindDocumentKind(node->NodeType);
    // A node whose kind has no editor of its own is looked for in the hub.
    const bool open = kind && kind->Editor ? kind->Editor->IsOpen(node) : EditorHub().IsNodeOpen(node);
    return open ? node : nullptr;
}

void ISourceControlHost::RefreshEditorGitState() { Service<ICodeEditorService>().RefreshGitState(); }

bool ISourceControlHost::NodeModified(TProjectNode* node) {
    if (!node) return false;
    const TDocumentKind* kind = FindDocumentKind(node->NodeType);
    if (kind && kind->Editor && kind->Editor->IsModified(node)) return true;
    // The hook is a second source of edits and may be unset; either source alone makes the node
    // modified.
    return NodeEditedHook && NodeEditedHook(node);
}

void ISourceControlHost::ReloadNode(TProjectNode* node) {
    const TDocumentKind* kind = FindDocumentKind(node->NodeType);
    if (kind && kind->Editor)
        kind->Editor->Reload(node, true);
    else
        EditorHub().ReloadNode(node, true);
}

bool ISourceControlHost::HasUnsavedChanges(const QString& relativePath) {
    if (!ProjectManager) return false;
    TProjectNode* node = ProjectManager->FindNodeByRelativePath(relativePath);
    return node && node->NodeType != pntFolder && NodeModified(node);
}

void ISourceControlHost::ReloadChangedFiles(const QStringList& files, bool quiet) {
    if (!ProjectManager || files.isEmpty()) return;
    const QString projectFile = ProjectManager->ProjectName + ".kpr";
    for (const QString& file : files) {
        // Cleaned and compared without case: in a project Demo, ./demo.kpr matches Demo.kpr. This
        // question is asked even when quiet is set.
        if (QDir::cleanPath(file).compare(projectFile, Qt::CaseInsensitive) == 0) {
            if (uPrompts::Confirm("The project file has been modified",
                                  "The project file has changed on disk. Do you want to reload the entire project?")) {
                ReopenProject();
                // Reopening takes the place of single reloads: the remaining paths are not
                // visited.
                return;
            }
            continue;
        }
        TProjectNode* node = OpenNode(file);
        if (!node) continue;
        const bool unsaved = NodeModified(node);
        // quiet drops the question just for a document without unsaved changes; declining leaves
        // the open text as it is.
        if ((!quiet || unsaved) &&
            !uPrompts::Confirm("Reload Source File", "File \"" + node->Name +
                                                         "\" has changed on disk. Do you want to reload it?" +
                                                         (unsaved ? " Your unsaved changes in it are lost." : "")))
            continue;
        ReloadNode(node);
    }
}
