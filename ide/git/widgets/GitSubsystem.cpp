#include "git/GitSubsystem.h"

#include "git/uGitManager.h"
#include "git/widgets/uSourceControlForm.h"
#include "shell/uIdeSubsystem.h"
#include "shell/uProjectGitService.h"

#include <QCoreApplication>
#include <QPointer>

namespace {
QPointer<TSourceControlForm> theForm;
bool cleanupRegistered = false;

void DeleteLooseForm() {
    // A window of its own (not in a dock) goes with the application.
    if (theForm && !theForm->parentWidget()) delete theForm.data();
}

// The wizard's repository and first commit, with the runner and the rules of
// the Version Control window.
class TProjectGit : public IProjectGitService {
public:
    bool InitRepository(const QString& folder) override { return TGitManager(folder).InitRepository(); }
    bool CreateInitialCommit(const QString& folder, const QString& message, const QString& fallbackAuthor) override {
        return TGitManager(folder).CreateInitialCommit(message, fallbackAuthor);
    }
    // The window follows the project through its listener below.
    bool ReloadSourceControl() override { return theForm != nullptr; }
};

class TGitProjectListener : public IProjectListener {
public:
    void ProjectOpened(TProjectManager&) override { reload(); }
    void ProjectClosed() override { reload(); }

private:
    static void reload() {
        if (theForm) theForm->ReloadForProject();
    }
};
}  // namespace

namespace uGitSubsystem {

TSourceControlForm* SourceControlForm() { return theForm; }

TSourceControlForm* ShowSourceControl() {
    if (!theForm) {
        theForm = new TSourceControlForm(nullptr);
        theForm->setWindowFlags(Qt::Window | Qt::WindowStaysOnTopHint);
        theForm->setAttribute(Qt::WA_DeleteOnClose);
        theForm->resize(380, 882);
        if (!cleanupRegistered) qAddPostRoutine(DeleteLooseForm);
        cleanupRegistered = true;
    }
    // In a dock the dock (and whatever holds it) shows too.
    for (QWidget* w = theForm; w; w = w->parentWidget()) {
        w->show();
        w->raise();
    }
    return theForm;
}

}  // namespace uGitSubsystem

void RegisterGitSubsystem() {
    TIdeSubsystem s;
    s.Name = "git";
    s.Docks.push_back(TDockEntry{"SourceControlForm", "Version Control", [](QWidget* parent) -> QWidget* {
                                    if (theForm && !theForm->parentWidget()) delete theForm.data();
                                    theForm = new TSourceControlForm(parent);
                                    return theForm;
                                }});
    TCommand git;
    git.Id = uCommandIds::Git;
    git.Run = [] { uGitSubsystem::ShowSourceControl(); };
    s.Commands.push_back(std::move(git));
    // Created projects are opened afterwards, which reloads the window too.
    s.Listener = std::make_shared<TGitProjectListener>();
    s.Start = [] { ProvideService<IProjectGitService>(std::make_shared<TProjectGit>()); };
    s.Stop = [] { ProvideService<IProjectGitService>(nullptr); };
    RegisterIdeSubsystem(std::move(s));
}
