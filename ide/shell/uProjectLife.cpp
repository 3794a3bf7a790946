/*
 * Opens, closes, saves and reloads the one project held by the global ProjectManager, and keeps
 * the editors, the project listeners, source control and the recent list in step with it. An open
 * checks the files on disk first, then asks to close the loaded project, and only after that
 * clears the manager and reads the new file. A close asks, shuts the editors while their nodes
 * still exist, then empties the model and tells the others. A changed project file goes back
 * through the same open. The refusals of an open travel through one variable shared by the whole
 * file, so opens must not run on several threads at once.
 */
#include "shell/uProjectLife.h"

#include "shell/IdeServices.h"
#include "shell/JsonReader.h"
#include "shell/ProjectPaths.h"
#include "shell/UtilsIDE.h"
#include "shell/uAssetEditorServices.h"
#include "shell/uProjectGitService.h"
#include "shell/uEditorHub.h"
#include "shell/uIdeSubsystem.h"
#include "shell/uProjectManager.h"
#include "shell/uPrompts.h"
#include "shell/uRibbonModel.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <algorithm>
#include <nlohmann/json.hpp>

namespace uProjectLife {

namespace {
// Where OpenProject's refusals go: the caller's text, or a message box.
QString* openErrorSink = nullptr;
void openError(const QString& text) {
    if (openErrorSink) *openErrorSink = text;
    else uDialogs::ShowMessage("Open Project", text, TMsgDlgType::mtError);
}

// The folders every project has, checked before the open project closes:
// one that is a link out of the project, or no folder, could not be made.
QString requiredFolderProblem(const QString& folder) {
    for (const QString& name : RequiredFolders) {
        const QFileInfo info(QDir(folder).filePath(name));
        // exists() follows links, so it is also false for a link whose target is gone; the second
        // test keeps such a link from passing as merely missing. A folder that is really missing
        // is fine, since EnsureRequiredFolders makes it during the load.
        if (!info.exists() && !info.isSymLink()) continue;
        if (ProjectPaths::ResolveInside(folder, name).isEmpty())
            return "its folder \"" + name + "\" leads outside the project folder (a link)";
        if (!info.isDir()) return "its folder \"" + name + "\" is not a folder";
    }
    return {};
}

// A round given by the caller replaces the usual questions altogether: neither the editors nor the
// listeners are asked from here then.
bool mayClose(const TMayClose& round) { return round ? round() : MayCloseProject(); }

// Null means either no match or more than one: with a/player.png and b/player.png in the project,
// "player.png" finds neither, so the wrong document is not reloaded.
TProjectNode* onlyNodeNamed(const QString& fileName) {
    TProjectNode* found = nullptr;
    for (TProjectNode* node : std::as_const(ProjectManager->NodesById)) {
        if (node->NodeType == pntFolder || node->FileName.compare(fileName, Qt::CaseInsensitive) != 0) continue;
        if (found) return nullptr;
        found = node;
    }
    return found;
}
}  // namespace

// The editors are asked first, and when they refuse the listeners are not asked at all.
bool MayCloseProject() { return EditorHub().ConfirmCloseEditors() && ProjectListenersMayClose(); }

bool OpenProject(const QString& path, const TMayClose& round, QString* error) {
    if (!ProjectManager) return false;
    // Restores the previous sink on every way out, exceptions included, so an open started from
    // within another one reports to its own caller and then hands the sink back. A null error
    // selects the message box.
    struct TSink {
        explicit TSink(QString* to) : before(openErrorSink) { openErrorSink = to; }
        ~TSink() { openErrorSink = before; }
        QString* before;
    } sink(error);
    QFileInfo info(path);
    if (info.isDir() && !QFileInfo::exists(QDir(path).filePath(info.fileName() + ".kpr"))) {
        // A folder whose one project file has another name opens that file.
        const QFileInfoList files = QDir(path).entryInfoList({"*.kpr"}, QDir::Files);
        // Any other folder is no project: nothing is written into it.
        if (files.isEmpty()) {
            openError("The folder " + ProjectPaths::Shown(path) + " holds no KIVO project (no .kpr file).");
            return false;
        }
        if (files.size() > 1) {
            openError("The folder " + ProjectPaths::Shown(path) + " holds several KIVO projects; open one of its .kpr files.");
            return false;
        }
        info = files.first();
    }
    // A folder gives its own path and name; a file gives the folder it lies in and its name
    // without the last suffix, so my.game.kpr gives my.game. The name always gets .kpr again, so
    // another file of the same base name leads to the project file beside it.
    const QString folder = info.isDir() ? info.absoluteFilePath() : info.absolutePath();
    const QString name = info.isDir() ? info.fileName() : info.completeBaseName();
    const QString file = name + ".kpr";
    const QString filePath = QDir(folder).filePath(file);
    if (!QFileInfo(folder).isDir() || !info.exists()) {
        openError("The project file " + ProjectPaths::Shown(path) + " does not exist.");
        return false;
    }
    if (!IsValidFileName(file)) {
        openError("The project name is not a valid file name: " + name);
        return false;
    }
    // What can be checked before the open project is closed: a file that
    // cannot be read, or is no project, keeps it open. A FIFO or a device
    // counts as there, so that the reader names what it is.
    const bool hasFile = QFileInfo::exists(filePath) && !QFileInfo(filePath).isDir();
    if (hasFile) {
        QString reason;
        // This reading is only a check and its bytes are dropped. LoadProjectFile reads the file
        // again once the old project is closed, and a change in between is caught by the try block
        // there.
        const auto read = JsonReader::TryReadFile(filePath, JsonReader::Project, &reason);
        if (!read) {
            openError("Could not read " + filePath + ": " + reason);
            return false;
        }
        const QByteArray& bytes = *read;
        if (!JsonReader::ParseOrDiscarded<nlohmann::ordered_json>(bytes, JsonReader::Project).is_object()) {
            // The parse has already failed to give an object; this second look only chooses the
            // message that names the reason.
            if (JsonReader::TooDeep({bytes.constData(), size_t(bytes.size())}, JsonReader::Project.MaxDepth)) {
                openError("The project file " + filePath + " is not a KIVO project (" +
                          JsonReader::TooDeepText(JsonReader::Project.MaxDepth) + ").");
                return false;
            }
            openError("The project file " + filePath + " is not a KIVO project (it does not hold a JSON object).");
            return false;
        }
    } else {
        openError("The project file " + ProjectPaths::Shown(path) + " does not exist.");
        return false;
    }
    if (const QString problem = requiredFolderProblem(folder); !problem.isEmpty()) {
        openError("The project " + filePath + " cannot be opened: " + problem + ".");
        return false;
    }
    // When the user declines, the result is false but no error text is set, so a caller can tell
    // this from a refusal that has a reason.
    if (::IsProjectLoaded(ProjectManager) && !CloseProject(true, round)) return false;

    // The folder must be set before LoadProjectFile, which resolves the file against it and throws
    // when it is empty. The name set here is provisional: the load replaces it with the one stored
    // in the file.
    ProjectManager->ClearProject();
    ProjectManager->ProjectFolder = folder;
    ProjectManager->ProjectName = name;
    ProjectManager->ProjectFolderName = QFileInfo(folder).fileName();
    try {
        ProjectManager->LoadProjectFile(file);
        // A file without a name of its own keeps the name of the file.
        if (ProjectManager->ProjectName.isEmpty()) ProjectManager->ProjectName = name;
    } catch (const std::exception& e) {
        // Never half a project: what was read goes again.
        ProjectManager->ClearProject();
        ProjectManager->ProjectFolderName.clear();
        openError(QString::fromUtf8(e.what()));
        return false;
    }
    // The project is already loaded at this point, so a recent list that cannot be written costs a
    // warning and not the open.
    try {
        uSettingsManagerIDE::AddRecentProject(ProjectManager->ProjectName, folder);
    } catch (const EIdeError& e) {
        uOutputWin::Log(e.Message, clLogWarning);
    }
    NotifySourceControlProject();
    NotifyProjectListeners([](IProjectListener& l) { l.ProjectOpened(*ProjectManager); });
    // A project file that names no main file reads as 0, and no editor is opened then. This comes
    // after the listeners have heard of the project, so they know it before its first editor
    // appears.
    if (ProjectManager->MainFileID > 0) {
        TProjectNode* main = ProjectManager->FindNodeById(ProjectManager->MainFileID);
        if (TProjectNode::IsCodeFile(main)) EditorHub().OpenNode(main);
    }
    uOutputWin::Log("Project opened: " + folder, 0x00D200);
    return true;
}

// False only when the question was asked and declined; without a manager there is nothing to close
// and the result is true. With askSave off, unsaved editors are closed without a question from
// here.
bool CloseProject(bool askSave, const TMayClose& round) {
    if (!ProjectManager) return true;
    if (askSave && !mayClose(round)) return false;
    EditorHub().CloseAllEditors();
    // Taken before ClearProject, which removes what the test looks at. The listeners are told only
    // if a project was loaded, and they find the model already empty; source control is told
    // either way.
    const bool wasOpen = ::IsProjectLoaded(ProjectManager);
    ProjectManager->ClearProject();
    ProjectManager->ProjectFolderName.clear();
    if (wasOpen) NotifyProjectListeners([](IProjectListener& l) { l.ProjectClosed(); });
    NotifySourceControlProject();
    return true;
}

void NotifySourceControlProject() {
    if (Service<IProjectGitService>().ReloadSourceControl()) uOutputWin::Log("[Source Control] Project context updated.", 0x00FF00);
}

// The editors are saved even when no project is loaded. An EIdeError from the project file ends in
// a message box, so the caller does not learn of it.
void SaveAll() {
    EditorHub().SaveAllEditors();
    if (!ProjectManager || !::IsProjectLoaded(ProjectManager)) return;
    try {
        ProjectManager->SaveProject();
    } catch (const EIdeError& e) {
        uDialogs::ShowMessage("Save", e.Message, TMsgDlgType::mtError);
    }
}

void ReloadChangedFiles(const QStringList& changed, bool silent, const TMayClose& round) {
    if (!ProjectManager) return;
    const QString folder = ProjectManager->ProjectFolder;
    const QString projectFile = QDir::cleanPath(QDir(folder).filePath(ProjectManager->ProjectName + ".kpr"));
    struct TReloadText {
        const char* Word;
        const char* Title;
    };
    // Indexed by the number of the node's kind, so the rows must keep the order of
    // TProjectNodeType. A kind beyond 7 is clamped to the last row.
    static const TReloadText texts[] = {{"", ""},
                                        {"File", "Reload Source File"},
                                        {"Image", "Reload Image File"},
                                        {"Sprite", "Reload Sprite File"},
                                        {"Map", "Reload Map File"},
                                        {"Music", "Reload Music File"},
                                        {"File", "Reload Source File"},
                                        {"Scene", "Reload Scene File"}};
    for (QString entry : changed) {
        // Qt takes a backslash as a separator on Windows only, so the entry is brought to "/"
        // before it is joined and compared. An absolute entry stays as it is in absoluteFilePath.
        entry.replace('\\', '/');
        const QString full = QDir::cleanPath(QDir(folder).absoluteFilePath(entry));
        if (full.compare(projectFile, Qt::CaseInsensitive) == 0) {
            // Asked even when silent is set, because reloading the project closes every editor.
            if (uPrompts::Confirm("The project file has been modified",
                                  "The project file has changed on disk. Do you want to reload the entire project?")) {
                OpenProject(projectFile, round);
                // The remaining entries are dropped: a reopened project has read everything anew.
                // When the question is declined, the loop goes on with the other files.
                return;
            }
            continue;
        }
        // By the path below the project: two files of one name are two
        // documents. A path that names none finds a file by its name only
        // when one file alone has that name.
        TProjectNode* node = ProjectManager->FindNodeByRelativePath(entry);
        if (!node) node = onlyNodeNamed(QFileInfo(entry).fileName());
        if (!node || node->NodeType == pntFolder) continue;
        TEditorHub& hub = EditorHub();
        // Comes before the test for an open editor, so that the scene service also hears of
        // changed assets nobody is editing.
        Service<ISceneEditorService>().ForgetAsset(node);
        if (!hub.IsNodeOpen(node)) continue;
        const TReloadText& t = texts[std::clamp<int>(node->NodeType, 0, 7)];
        if (!silent && !uPrompts::Confirm(t.Title, QString(t.Word) + " \"" + node->Name +
                                                       "\" has changed on disk. Do you want to reload it?")) {
            continue;
        }
        hub.ReloadNode(node, silent);
    }
}

TRecentProjectList RecentProjects() { return uSettingsManagerIDE::LoadRecentProjects(); }

}  // namespace uProjectLife
