#include "shell/widgets/uMainServices.h"

#include "shell/IdeServices.h"
#include "shell/uNativeBuild.h"
#include "shell/uProjectManager.h"
#include "shell/uUpdateChecker.h"

#include <QDialog>
#include <QDialogButtonBox>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QVBoxLayout>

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

int TMainServices::ShowProjectWizard(QWidget* parent) {
    // Until the wizard exists: load a project or leave.
    QDialog dialog(parent);
    dialog.setObjectName("FormProjectWizard");
    dialog.setWindowTitle("Kivo Project Wizard");
    auto* layout = new QVBoxLayout(&dialog);
    layout->addWidget(new QLabel("Creating projects in the wizard is not built yet.\n"
                                 "Load an existing project, or cancel to leave.", &dialog));
    auto* buttons = new QDialogButtonBox(&dialog);
    QPushButton* load = buttons->addButton("Load Project", QDialogButtonBox::AcceptRole);
    buttons->addButton(QDialogButtonBox::Cancel);
    QObject::connect(load, &QPushButton::clicked, &dialog, [&dialog] { dialog.done(6); });
    QObject::connect(buttons, &QDialogButtonBox::rejected, &dialog, &QDialog::reject);
    layout->addWidget(buttons);
    return dialog.exec();
}

bool TMainServices::OpenProject(const QString& path) {
    if (!ProjectManager) return false;
    const QFileInfo info(path);
    const QString folder = info.isDir() ? info.absoluteFilePath() : info.absolutePath();
    const QString name = info.isDir() ? info.fileName() : info.completeBaseName();
    if (!QFileInfo(folder).isDir()) {
        uDialogs::ShowMessage("Open Project", "The project folder " + folder + " does not exist.", TMsgDlgType::mtError);
        return false;
    }
    ProjectManager->ClearProject();
    ProjectManager->ProjectFolder = folder;
    const QString file = name + ".kpr";
    if (QFileInfo(QDir(folder).filePath(file)).isFile()) {
        try {
            ProjectManager->LoadProjectFile(file);
        } catch (const EIdeError& e) {
            ProjectManager->ClearProject();
            uDialogs::ShowMessage("Open Project", e.Message, TMsgDlgType::mtError);
            return false;
        }
    }
    ProjectManager->ProjectName = name;
    ProjectManager->ProjectFolderName = QFileInfo(folder).fileName();
    uOutputWin::Log("Project opened: " + folder, 0x00D200);
    return true;
}

bool TMainServices::OpenProjectDialog(QWidget* parent) {
    const QString start = ProjectManager ? ProjectManager->ProjectsFolder : QString();
    const QString file = QFileDialog::getOpenFileName(parent, "Open Project", start, "KIVO project (*.kpr)");
    return !file.isEmpty() && OpenProject(file);
}

void TMainServices::NewProject(QWidget*) { NotBuiltYet("New Project"); }
void TMainServices::SaveAll() { NotBuiltYet("Save"); }

void TMainServices::CloseProject(bool) {
    if (ProjectManager) ProjectManager->ClearProject();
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
