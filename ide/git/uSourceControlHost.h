// What source control asks of the rest of the IDE: saving, the editors'
// unsaved changes, reloading documents that git changed on disk, the code
// editor's change gutter and the change viewer. The defaults reach the
// editors through the registry and the editor hub (no editor: nothing to save,
// nothing unsaved); the window installs the rest.
#pragma once

#include <QString>
#include <QStringList>

class TProjectNode;

class ISourceControlHost {
public:
    virtual ~ISourceControlHost() = default;
    // Every open document, without asking, then the project file.
    virtual void SaveAll();
    // The document of that project-relative path has unsaved changes.
    virtual bool HasUnsavedChanges(const QString& relativePath);
    // Documents of these project-relative paths changed on disk. Open ones
    // without unsaved changes are reloaded (asking first unless quiet); one
    // with unsaved changes is always asked about, never kept without a word.
    virtual void ReloadChangedFiles(const QStringList& files, bool quiet);
    // The project file changed on disk and the user wants it reopened.
    virtual void ReopenProject() {}
    // The code editor compares with the new last commit.
    virtual void RefreshEditorGitState();
    virtual void CloseChangeViewer() {}

protected:
    // The open document's node of a project-relative path, else null.
    static TProjectNode* OpenNode(const QString& relativePath);
    static bool NodeModified(TProjectNode* node);
    static void ReloadNode(TProjectNode* node);
};
