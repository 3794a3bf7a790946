#include "shell/widgets/uMainServices.h"

#include "shell/IdeServices.h"
#include "shell/uEditorHub.h"
#include "shell/uNativeBuild.h"
#include "shell/uProjectManager.h"
#include "shell/uPrompts.h"
#include "shell/uRibbonModel.h"
#include "shell/uSettingsManagerIDE.h"
#include "shell/uUpdateChecker.h"
#include "shell/widgets/uExplorerForm.h"
#include "shell/widgets/uMainIDEForm.h"
#include "shell/widgets/uProjectWizard.h"

#include <QDialog>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QMessageBox>
#include <QVBoxLayout>
#include <algorithm>
#include <nlohmann/json.hpp>

namespace {
std::unique_ptr<TMainServices>& current() {
    static std::unique_ptr<TMainServices> services = std::make_unique<TMainServices>();
    return services;
}
}  // namespace

TMainServices& MainServices() { return *current(); }
void SetMainServices(std::unique_ptr<TMainServices> services) {
    current() = services ? std::move(services) : std::make_unique<TMainServices>();
}

TFormProjectWizard* TMainServices::ProjectWizard() const { return wizard.data(); }

int TMainServices::RunWizard(QWidget* parent, bool newPage, bool firstShow) {
    if (!ProjectManager) return TFormProjectWizard::mrCancel;
    if (!wizard) wizard = new TFormProjectWizard(*ProjectManager, parent);
    wizard->TerminateOnCancel = firstShow;
    wizard->Creator.OnProjectChanged = [] {
        if (FormExplorer) FormExplorer->RefreshTree();
    };
    if (newPage) {
        // The activation that the showing runs selects the start page again,
        // as the wizard does; the name field starts empty.
        wizard->BCButtonNewProjectClick();
    }
    return wizard->exec();
}

int TMainServices::ShowProjectWizard(QWidget* parent) { return RunWizard(parent, false, true); }

bool TMainServices::ConfirmCloseEditors() { return EditorHub().ConfirmCloseEditors(); }

namespace {
void refreshWindows() {
    if (FormExplorer) FormExplorer->RefreshTree();
    if (MainIDEForm) {
        MainIDEForm->UpdateTargetButton();
        MainIDEForm->SetRunState(0);
    }
}

void openError(const QString& text) { uDialogs::ShowMessage("Open Project", text, TMsgDlgType::mtError); }
}  // namespace

bool TMainServices::OpenProject(const QString& path) {
    if (!ProjectManager) return false;
    if (wizard && wizard->isVisible()) wizard->done(0);
    QFileInfo info(path);
    if (info.isDir() && !QFileInfo::exists(QDir(path).filePath(info.fileName() + ".kpr"))) {
        // A folder whose one project file has another name opens that file.
        const QFileInfoList files = QDir(path).entryInfoList({"*.kpr"}, QDir::Files);
        if (files.size() == 1) info = files.first();
    }
    const QString folder = info.isDir() ? info.absoluteFilePath() : info.absolutePath();
    const QString name = info.isDir() ? info.fileName() : info.completeBaseName();
    const QString file = name + ".kpr";
    const QString filePath = QDir(folder).filePath(file);
    if (!QFileInfo(folder).isDir() || (!info.isDir() && !info.isFile())) {
        openError("The project file " + path + " does not exist.");
        return false;
    }
    if (!IsValidFileName(file)) {
        openError("The project name is not a valid file name: " + name);
        return false;
    }
    // What can be checked before the open project is closed: a file that
    // cannot be read, or is no project, keeps it open.
    const bool hasFile = QFileInfo(filePath).isFile();
    if (hasFile) {
        QFile project(filePath);
        if (!project.open(QIODevice::ReadOnly)) {
            openError("Could not read " + filePath + ": " + project.errorString());
            return false;
        }
        const QByteArray bytes = project.readAll();
        if (!nlohmann::ordered_json::parse(bytes.constData(), bytes.constData() + bytes.size(), nullptr, false)
                 .is_object()) {
            openError("The project file " + filePath + " is not a KIVO project (it does not hold a JSON object).");
            return false;
        }
    } else if (!info.isDir()) {
        openError("The project file " + path + " does not exist.");
        return false;
    }
    if (::IsProjectLoaded(ProjectManager) && !CloseOpenProject(true)) return false;

    ProjectManager->ClearProject();
    ProjectManager->ProjectFolder = folder;
    ProjectManager->ProjectName = name;
    ProjectManager->ProjectFolderName = QFileInfo(folder).fileName();
    try {
        if (hasFile) ProjectManager->LoadProjectFile(file);
        else ProjectManager->EnsureRequiredFolders();
        // A file without a name of its own keeps the name of the file.
        if (ProjectManager->ProjectName.isEmpty()) ProjectManager->ProjectName = name;
        EditorHub().ParseAllCodeNodes(*ProjectManager);
    } catch (const std::exception& e) {
        // Never half a project: what was read goes again.
        ProjectManager->ClearProject();
        ProjectManager->ProjectFolderName.clear();
        refreshWindows();
        openError(QString::fromUtf8(e.what()));
        return false;
    }
    try {
        uSettingsManagerIDE::AddRecentProject(ProjectManager->ProjectName, folder);
    } catch (const EIdeError& e) {
        uOutputWin::Log(e.Message, clLogWarning);
    }
    if (FormExplorer) FormExplorer->RefreshTree();
    TEditorHub& hub = EditorHub();
    if (hub.SimulatorExists()) hub.LoadSimConfig();
    hub.LoadProjectDevices();
    if (MainIDEForm) MainIDEForm->UpdateTargetButton();
    NotifySourceControlProject();
    hub.ShowIdeSettings();
    LoadWindowsVMSettings(folder);
    if (ProjectManager->MainFileID > 0) {
        TProjectNode* main = ProjectManager->FindNodeById(ProjectManager->MainFileID);
        if (TProjectNode::IsCodeFile(main)) hub.OpenNode(main);
    }
    if (MainIDEForm) MainIDEForm->SetRunState(0);
    uOutputWin::Log("Project opened: " + folder, 0x00D200);
    return true;
}

bool TMainServices::CloseOpenProject(bool askSave) {
    if (!ProjectManager) return true;
    if (askSave && !ConfirmCloseEditors()) return false;
    TEditorHub& hub = EditorHub();
    hub.CloseAllEditors();
    if (hub.SimulatorExists()) {
        hub.SaveSimConfig();
        hub.ClearSimPins();
    }
    ProjectManager->ClearProject();
    ProjectManager->ProjectFolderName.clear();
    if (FormExplorer) FormExplorer->RefreshTree();
    hub.ClearErrors();
    NotifySourceControlProject();
    if (MainIDEForm) {
        MainIDEForm->UpdateTargetButton();
        MainIDEForm->SetRunState(0);
    }
    return true;
}

void TMainServices::NotifySourceControlProject() {
    if (EditorHub().ReloadSourceControl()) uOutputWin::Log("[Source Control] Project context updated.", 0x00FF00);
}

bool TMainServices::OpenProjectDialog(QWidget* parent) {
    QFileDialog dialog(parent, "Open KIVO Project",
                       ProjectManager && ::IsProjectLoaded(ProjectManager) ? ProjectManager->ProjectFolder : QString(),
                       "Project files (*.kpr);;All files (*)");
    dialog.setObjectName("OpenDialog1");
    dialog.setDefaultSuffix("kpr");
    dialog.setFileMode(QFileDialog::ExistingFile);
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return false;
    return OpenProject(dialog.selectedFiles().first());
}

void TMainServices::wizardCommand(QWidget* parent, bool newPage) {
    CloseProject(true);
    if (ProjectManager && ::IsProjectLoaded(ProjectManager)) return;  // an editor refused
    const int result = RunWizard(parent, newPage, false);
    if (result == TFormProjectWizard::mrOK && ProjectManager) {
        OpenProject(QDir(ProjectManager->ProjectFolder).filePath(ProjectManager->ProjectName + ".kpr"));
    } else if (result == TFormProjectWizard::mrYes) {
        OpenProjectDialog(parent);
    }
}

void TMainServices::NewProject(QWidget* parent) { wizardCommand(parent, true); }
void TMainServices::CloseCommand(QWidget* parent) { wizardCommand(parent, false); }

void TMainServices::SaveAll() {
    EditorHub().SaveAllEditors();
    if (!ProjectManager || !::IsProjectLoaded(ProjectManager)) return;
    try {
        ProjectManager->SaveProject();
    } catch (const EIdeError& e) {
        uDialogs::ShowMessage("Save", e.Message, TMsgDlgType::mtError);
    }
}

void TMainServices::ReloadChangedFiles(const QStringList& changed, bool silent) {
    if (!ProjectManager) return;
    const QString folder = ProjectManager->ProjectFolder;
    const QString projectFile = QDir::cleanPath(QDir(folder).filePath(ProjectManager->ProjectName + ".kpr"));
    struct TReloadText {
        const char* Word;
        const char* Title;
    };
    static const TReloadText texts[] = {{"", ""},
                                        {"File", "Reload Source File"},
                                        {"Image", "Reload Image File"},
                                        {"Sprite", "Reload Sprite File"},
                                        {"Map", "Reload Map File"},
                                        {"Music", "Reload Music File"},
                                        {"File", "Reload Source File"},
                                        {"Scene", "Reload Scene File"}};
    for (QString entry : changed) {
        entry.replace('\\', '/');
        const QString full = QDir::cleanPath(QDir(folder).absoluteFilePath(entry));
        if (full.compare(projectFile, Qt::CaseInsensitive) == 0) {
            if (uPrompts::Confirm("The project file has been modified",
                                  "The project file has changed on disk. Do you want to reload the entire project?")) {
                OpenProject(projectFile);
                return;
            }
            continue;
        }
        // By the path below the project: two files of one name are two documents.
        TProjectNode* node = ProjectManager->FindNodeByRelativePath(entry);
        if (!node || node->NodeType == pntFolder) continue;
        TEditorHub& hub = EditorHub();
        hub.ForgetAsset(node);
        if (!hub.IsNodeOpen(node)) continue;
        const TReloadText& t = texts[std::clamp<int>(node->NodeType, 0, 7)];
        if (!silent && !uPrompts::Confirm(t.Title, QString(t.Word) + " \"" + node->Name +
                                                       "\" has changed on disk. Do you want to reload it?")) {
            continue;
        }
        hub.ReloadNode(node, silent);
    }
}

void TMainServices::StartUpdateCheck(bool manual) {
    if (manual) {
        uUpdateChecker::CheckForUpdatesNow();
    } else {
        uUpdateChecker::CheckForUpdatesAtStart();
    }
}

void TMainServices::ShutdownUpdateCheck(int timeoutMs) { uUpdateChecker::StopUpdateChecks(timeoutMs); }

QString TMainServices::FindNativeTool(const QString& ideFolder) { return uNativeBuild::FindNativeTool(ideFolder); }

bool TMainServices::Confirm(QWidget* parent, const QString& title, const QString& text) {
    return QMessageBox::question(parent, title, text, QMessageBox::Yes | QMessageBox::No) != QMessageBox::No;
}

void TMainServices::NotBuiltYet(const QString& command) {
    uOutputWin::Log("\"" + command + "\": this command is not built yet.", 0x808080);
}
