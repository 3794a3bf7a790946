#include "shell/widgets/uMainServices.h"

#include "shell/uAiLinkService.h"

#include "shell/IdeServices.h"
#include "shell/uDebugSessionService.h"
#include "shell/uEditorHub.h"
#include "shell/uIdeSubsystem.h"
#include "shell/uNativeBuild.h"
#include "shell/uProjectManager.h"
#include "shell/uProjectLife.h"
#include "shell/uRibbonModel.h"
#include "shell/uUpdateChecker.h"
#include "shell/widgets/uProjectWizard.h"

#include <QDialog>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QMessageBox>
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

TFormProjectWizard* TMainServices::ProjectWizard() const { return wizard.data(); }

int TMainServices::RunWizard(QWidget* parent, bool newPage, bool firstShow) {
    if (!ProjectManager) return TFormProjectWizard::mrCancel;
    if (!wizard) wizard = new TFormProjectWizard(*ProjectManager, parent);
    wizard->TerminateOnCancel = firstShow;
    if (newPage) {
        // The activation that the showing runs selects the start page again,
        // as the wizard does; the name field starts empty.
        wizard->BCButtonNewProjectClick();
    }
    return wizard->exec();
}

int TMainServices::ShowProjectWizard(QWidget* parent) { return RunWizard(parent, false, true); }

bool TMainServices::ConfirmCloseEditors() { return uProjectLife::MayCloseProject(); }

bool TMainServices::OpenProject(const QString& path) {
    if (wizard && wizard->isVisible()) wizard->done(0);
    return uProjectLife::OpenProject(path, [this] { return ConfirmCloseEditors(); });
}

bool TMainServices::CloseOpenProject(bool askSave) {
    return uProjectLife::CloseProject(askSave, [this] { return ConfirmCloseEditors(); });
}

void TMainServices::NotifySourceControlProject() { uProjectLife::NotifySourceControlProject(); }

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

void TMainServices::SaveAll() { uProjectLife::SaveAll(); }

void TMainServices::ReloadChangedFiles(const QStringList& changed, bool silent) {
    uProjectLife::ReloadChangedFiles(changed, silent, [this] { return ConfirmCloseEditors(); });
}

void TMainServices::SetAILink(bool on) { Service<IAiLinkService>().SetEnabled(on); }
void TMainServices::ShutdownAILink() { Service<IAiLinkService>().Shutdown(); }

bool TMainServices::DebugSessionActive() { return Service<IDebugSessionService>().DebugActive(); }
void TMainServices::StopDebugSession() { Service<IDebugSessionService>().StopDebugSession(); }

void TMainServices::StartUpdateCheck(bool manual) {
    if (manual) {
        uUpdateChecker::CheckForUpdatesNow();
    } else {
        uUpdateChecker::CheckForUpdatesAtStart();
    }
}

void TMainServices::ShutdownUpdateCheck(int timeoutMs) { uUpdateChecker::StopUpdateChecks(timeoutMs); }

QString TMainServices::FindNativeTool(const QString& ideFolder) { return uNativeBuild::FindNativeTool(ideFolder); }

namespace {
TFactorySyncHook& factorySyncHook() {
    static TFactorySyncHook hook;
    return hook;
}
}  // namespace

void SetFactorySyncHook(TFactorySyncHook hook) { factorySyncHook() = std::move(hook); }

void TMainServices::SyncFactoryFiles(const QString& programFolder, const QString& configFolder) {
    if (factorySyncHook()) factorySyncHook()(programFolder, configFolder);
}

bool TMainServices::Confirm(QWidget* parent, const QString& title, const QString& text) {
    return QMessageBox::question(parent, title, text, QMessageBox::Yes | QMessageBox::No) != QMessageBox::No;
}

void TMainServices::NotBuiltYet(const QString& command) {
    uOutputWin::Log("\"" + command + "\": this command is not built yet.", 0x808080);
}
