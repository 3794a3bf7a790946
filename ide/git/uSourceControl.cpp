/*
 * Keeps the state of the source-control window and carries out its commands. A command checks its
 * input on the window's thread, then read() or change() runs a closure on the repository's worker,
 * with a TGitManager of its own. The result returns through PostToOwner, which is where models and
 * labels are updated and Changed() is emitted. Streamed commands go through runOperation() and end
 * in operationFinished(). Two counters tie this together: generation, raised by Reload(), discards
 * answers to questions asked before it, and pending counts unfinished jobs for BusyChanged().
 */
#include "git/uSourceControl.h"

#include "git/uSourceControlHost.h"
#include "shell/uPrompts.h"
#include "shell/uProjectManager.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTimer>
#include <future>
#include <mutex>

using namespace uGitManager;
using namespace uGitStatusList;

// Jobs on the git threads reach the window through this: once the window is
// gone, what they post is dropped.
struct TSourceControl::TReceiver {
    // Guards owner between the git threads that read it in PostToOwner and the destructor that
    // clears it.
    std::mutex lock;
    TSourceControl* owner = nullptr;
};

namespace {
// The lock is held until the call is queued. The destructor needs the same lock to clear owner, so
// the object cannot go away while PostTo uses it.
void PostToOwner(const std::shared_ptr<TSourceControl::TReceiver>& receiver, std::function<void(TSourceControl&)> fn) {
    std::lock_guard<std::mutex> g(receiver->lock);
    if (!receiver->owner) return;
    TSourceControl* owner = receiver->owner;
    uGitThread::PostTo(owner, [receiver, owner, fn = std::move(fn)] {
        // Asked again on the owner's thread, since the owner may have been detached after the call
        // was queued.
        if (receiver->owner == owner) fn(*owner);
    });
}

// An empty file gives true with empty text, a missing or unreadable one false. Callers rely on
// this to tell "empty" from "not there".
bool ReadFileText(const QString& path, QByteArray& text) {
    text.clear();
    QFile f(path);
    if (!f.exists() || !f.open(QIODevice::ReadOnly)) return false;
    text = f.readAll();
    return true;
}

// A zero byte among the first 8000 bytes marks the content as binary, the same rule of thumb git
// uses.
bool LooksBinary(const QByteArray& text) { return text.left(8000).contains('\0'); }

const char* MessageCaption = "Version Control";
}  // namespace

// Filled on a reader thread. refreshStatusOnly() leaves hasRemote, remotes and branches at their
// defaults, so they mean nothing after a status-only read.
struct TSourceControl::TRefreshResult {
    bool hasRemote = false;
    QStringList remotes;
    std::vector<TGitStatusEntry> status;
    QStringList tracked;
    std::vector<TGitBranch> branches;
    bool merging = false;
};

// A plain ISourceControlHost stands in until SetHost() is called, so host is never null and is
// used without a check.
TSourceControl::TSourceControl(QObject* parent) : QObject(parent), host(std::make_shared<ISourceControlHost>()) {
    qRegisterMetaType<TGitDiffRequest>();
    receiver = std::make_shared<TReceiver>();
    receiver->owner = this;
}

// The receiver is detached first, so that jobs ending from here on post nothing to a
// half-destroyed object. Freeing a worker waits for its running jobs, which is why a streamed
// operation is told to stop beforehand.
TSourceControl::~TSourceControl() {
    {
        std::lock_guard<std::mutex> g(receiver->lock);
        receiver->owner = nullptr;
    }
    if (worker) worker->StopOperation();
    worker.reset();
    // All retired workers are told to stop before the first is waited for, so their endings
    // overlap instead of adding up.
    for (auto& w : retired) w->StopOperation();
    retired.clear();
}

void TSourceControl::SetHost(std::shared_ptr<ISourceControlHost> h) {
    host = h ? std::move(h) : std::make_shared<ISourceControlHost>();
}

void TSourceControl::message(const QString& text) { uDialogs::ShowMessage(MessageCaption, text, TMsgDlgType::mtInformation); }

void TSourceControl::warning(const QString& caption, const QString& text) {
    uDialogs::ShowMessage(caption, text, TMsgDlgType::mtWarning);
}

void TSourceControl::setView(TView v) {
    view = v;
    emit Changed();
}

// Counts the job and queues it; an empty kind means the ordered change lane. A replaced read never
// runs and so never reaches jobDone(), hence the subtraction. With one "refresh" running and one
// waiting, pending is 2; a third makes it 3, Read() returns 1, and it is 2 again.
void TSourceControl::post(TGitRepositoryWorker* w, const QString& kind, std::function<void()> job) {
    if (pending++ == 0) emit BusyChanged(true);
    if (kind.isEmpty())
        w->Change(std::move(job));
    else
        pending -= w->Read(kind, std::move(job));
}

// Destroying a worker waits for its threads, so only idle ones are freed here and the window is
// not held up. Idle also means nothing waits, so each job has run and its jobDone() is on the way.
// While some remain, it looks again every 100 ms.
void TSourceControl::sweepRetired() {
    std::erase_if(retired, [](const std::unique_ptr<TGitRepositoryWorker>& w) { return w->Idle(); });
    if (!retired.empty()) QTimer::singleShot(100, this, [this] { sweepRetired(); });
}

// Runs once for each job that ended, also when its answer is out of date; otherwise the busy state
// would stay on.
void TSourceControl::jobDone() {
    if (pending > 0 && --pending == 0) emit BusyChanged(false);
}

// Runs work on a git thread and done on the window's thread. The job gets copies of the folder and
// the generation and does not touch this object, because Reload() may replace git while it runs.
// Without a repository or a worker nothing is queued and done is never called.
template <class R>
void TSourceControl::read(const QString& kind, std::function<R(const TGitManager&)> work, std::function<void(R&)> done) {
    if (!git || !worker) return;
    const int gen = generation;
    const QString folder = git->RepositoryFolder;
    post(worker.get(), kind, [folder, gen, receiver = receiver, work = std::move(work), done = std::move(done)] {
        // Held by a shared pointer because std::function copies its closure, and so that done may
        // move parts out of the result.
        auto result = std::make_shared<R>(work(TGitManager(folder)));
        PostToOwner(receiver, [gen, result, done](TSourceControl& self) {
            self.jobDone();
            // If Reload() raised generation from 4 to 5 while the job ran, an answer carrying 4
            // belongs to the former state and is dropped.
            if (gen == self.generation) done(*result);
        });
    });
}

// The empty kind selects the change lane, so the work keeps its place among the other changes.
template <class R>
void TSourceControl::change(std::function<R(const TGitManager&)> work, std::function<void(R&)> done) {
    read<R>(QString(), std::move(work), std::move(done));
}

// Emits nothing of its own beyond what the models do; Reload() emits Changed() afterwards.
void TSourceControl::clearState() {
    Staged.SetRows({});
    Unstaged.SetRows({});
    Branches.SetBranches({});
    History.Clear();
    commitDetails.clear();
    changedFiles.clear();
    selectedCommit.clear();
    mergeBarVisible = false;
    merging = false;
    // Reset here because a history read under way at a reload has its answer dropped, and its
    // callback would otherwise be the one to clear this flag. Left at true, it would block
    // LoadMoreHistory().
    historyLoading = false;
}

// ---------------------------------------------------------------------------
// Reloading and refreshing.

void TSourceControl::ReloadForProject() {
    // The viewer may still show a file of the former project. Reload() itself leaves it open, as
    // it also runs after each streamed operation.
    host->CloseChangeViewer();
    Reload();
}

// Starts over for the current project folder. The view is blank until the probe answers; it then
// becomes the init view, or the main view followed by a Refresh().
void TSourceControl::Reload() {
    // Raised before anything else, so that answers still under way no longer match.
    ++generation;
    clearState();
    git.reset();
    view = vBlank;
    if (!ProjectManager || ProjectManager->ProjectFolder.isEmpty()) {
        if (worker) worker->StopOperation();
        emit Changed();
        return;
    }
    const QString folder = ProjectManager->ProjectFolder;
    // The same folder keeps its worker, so changes already queued there still run in order before
    // newer ones.
    if (!worker || worker->Folder != folder) {
        // A worker of another folder ends with what it runs; it is freed
        // once idle, without holding up the window.
        if (worker) {
            worker->StopOperation();
            // The move leaves worker null, and the assignment below then sets the new one without
            // destroying, and waiting for, the old.
            retired.push_back(std::move(worker));
            sweepRetired();
        }
        worker = std::make_unique<TGitRepositoryWorker>(folder);
    }
    // Asked once per reload, before anything else asks git.
    git = std::make_unique<TGitManager>(folder);
    struct TProbe {
        bool found = false, top = false;
    };
    read<TProbe>(
        "probe",
        [](const TGitManager& g) {
            TProbe p;
            p.found = !GitExecutable().isEmpty();
            // The repository question is asked only when git was found, since it needs git to
            // answer.
            p.top = p.found && g.IsRepositoryTop();
            return p;
        },
        [this](TProbe& p) {
            if (!p.found) {
                initText = "Git was not found. Install git so that the \"git\" program is on the PATH.";
                initEnabled = false;
                setView(vInit);
            } else if (!p.top) {
                initText = "This project is not under version control yet.";
                initEnabled = true;
                setView(vInit);
            } else {
                setView(vMain);
                Refresh();
            }
        });
    // The probe's answer is queued to this thread and cannot arrive before this line, so the
    // window first shows the blank state.
    emit Changed();
}

// Without a git object this turns into a Reload(), which comes back here by itself if the probe
// finds a repository.
void TSourceControl::Refresh() {
    if (!git) {
        Reload();
        return;
    }
    read<TRefreshResult>(
        "refresh",
        [](const TGitManager& g) {
            TRefreshResult r;
            // One refresh's git calls side by side.
            auto status = std::async(std::launch::async, [&g] { return g.GetStatus(); });
            auto tracked = std::async(std::launch::async, [&g] { return g.GetTrackedFiles(); });
            auto branches = std::async(std::launch::async, [&g] { return g.GetBranches(); });
            r.remotes = g.GetRemotes();
            r.hasRemote = !r.remotes.isEmpty();
            r.merging = g.IsMerging();
            // The tasks hold g by reference, so they must all have ended before this function
            // returns. The calls made on this thread meanwhile run beside them.
            r.status = status.get();
            r.tracked = tracked.get();
            r.branches = branches.get();
            return r;
        },
        [this](TRefreshResult& r) { applyRefresh(r, false); });
}

// The lighter refresh after staging, which changes neither branches nor remotes; those keep what
// the last full refresh found.
void TSourceControl::refreshStatusOnly() {
    read<TRefreshResult>(
        "refresh",
        [](const TGitManager& g) {
            TRefreshResult r;
            auto tracked = std::async(std::launch::async, [&g] { return g.GetTrackedFiles(); });
            r.status = g.GetStatus();
            r.merging = g.IsMerging();
            r.tracked = tracked.get();
            return r;
        },
        [this](TRefreshResult& r) { applyRefresh(r, true); });
}

// Brings an answer into the models and the merge bar. The lists go first because the conflict
// count is taken from the new Unstaged rows.
void TSourceControl::applyRefresh(TRefreshResult& r, bool statusOnly) {
    TGitStatusLists lists = BuildStatusLists(r.status, r.tracked);
    Staged.SetRows(std::move(lists.Staged));
    Unstaged.SetRows(std::move(lists.Unstaged));
    // A status-only answer has empty branches and remotes; taking them over would wipe the lists.
    if (!statusOnly) {
        hasRemote = r.hasRemote;
        remotes = r.remotes;
        Branches.SetBranches(std::move(r.branches));
    }
    merging = r.merging;
    mergeBarVisible = merging;
    const int conflicts = Unstaged.ConflictCount();
    if (conflicts == 0)
        mergeLabel = "Merge in progress: no conflicts left";
    else if (conflicts == 1)
        mergeLabel = "Merge in progress: 1 file with conflicts";
    else
        mergeLabel = QString("Merge in progress: %1 files with conflicts").arg(conflicts);
    // With two conflicts left in a merge this is false; it turns true at the first refresh that
    // finds none while the merge is still open.
    finishEnabled = merging && conflicts == 0;
    if (!statusOnly) host->RefreshEditorGitState();
    emit Changed();
}

// ---------------------------------------------------------------------------
// Staging and committing.

bool TSourceControl::askMarkResolved(const QString& path) {
    QByteArray text;
    // Asks only when conflict marks are found in readable text. A file that is missing, for
    // example deleted on one side, or binary has no marks to warn about and passes. The file on
    // disk is examined, not the editor's text.
    if (!ReadFileText(QDir(RepositoryFolder()).filePath(path), text) || LooksBinary(text) || !HasConflictMarks(text))
        return true;
    return uPrompts::ConfirmDestructive("Mark as resolved", "\"" + path + "\" still has the conflict marks that Git wrote in it " +
                                                     "(<<<<<<<, =======, >>>>>>>). Mark it as resolved anyway?");
}

// Stages the given rows of the Unstaged list. Rows that no longer exist are skipped, and a refused
// question leaves out just that file while the others go on. If nothing is left, git is not
// called.
void TSourceControl::Stage(const std::vector<int>& rows) {
    if (!git) return;
    QStringList files;
    for (int row : rows) {
        const TGitStatusRow* r = Unstaged.Row(row);
        if (!r) continue;
        if (IsConflict(&r->Entry) && !askMarkResolved(r->Entry.Path)) continue;
        files << r->Entry.Path;
    }
    if (files.isEmpty()) return;
    // The job gets the paths, not the row numbers, because a refresh may reorder the list before
    // its turn.
    change<bool>([files](const TGitManager& g) { return g.StageFiles(files); },
                 [this](bool& ok) {
                     if (!ok) {
                         message("Error staging files.");
                         return;
                     }
                     Refresh();
                 });
}

// Takes rows of the Staged list. For a staged rename from a.txt to b.txt both paths are sent; with
// b.txt alone, the deletion of a.txt would stay staged.
void TSourceControl::Unstage(const std::vector<int>& rows) {
    if (!git) return;
    QStringList files;
    for (int row : rows) {
        const TGitStatusRow* r = Staged.Row(row);
        if (!r) continue;
        files << r->Entry.Path;
        // A staged rename: the old path's deletion goes too.
        if (!r->Entry.OldPath.isEmpty()) files << r->Entry.OldPath;
    }
    if (files.isEmpty()) return;
    change<bool>([files](const TGitManager& g) { return g.UnstageFiles(files); },
                 [this](bool& ok) {
                     if (!ok) {
                         message("Error unstaging files.");
                         return;
                     }
                     Refresh();
                 });
}

// The files come from a status read at the job's turn, not from the rows on screen, so changes
// queued earlier are taken into account.
void TSourceControl::StageAll() {
    if (!git) return;
    change<bool>(
        [](const TGitManager& g) {
            QStringList files;
            // Conflicts leave the list through Keep mine, Keep theirs or Mark
            // as resolved, never with git's marks still in them.
            for (const TGitStatusEntry& e : g.GetStatus())
                if (e.IndexStatus != fsIgnored && e.WorkTreeStatus != fsIgnored && !IsConflict(&e)) files << e.Path;
            if (!files.isEmpty()) g.StageFiles(files);
            return true;
        },
        [this](bool&) { refreshStatusOnly(); });
}

// True means that the commit was queued, not that it was made. CommitSucceeded() reports the
// success, so a caller that wants to clear its text field should wait for it. A message of blanks
// alone is refused.
bool TSourceControl::Commit(const QString& text) {
    if (!git) return false;
    const QString messageText = text.trimmed();
    if (messageText.isEmpty()) {
        message("Please enter a commit message.");
        return false;
    }
    change<bool>([messageText](const TGitManager& g) { return g.Commit(messageText); },
                 [this](bool& ok) {
                     if (!ok) {
                         message("Error committing changes.");
                         return;
                     }
                     emit CommitSucceeded();
                     Refresh();
                 });
    return true;
}

// Creates the repository, its ignore file and the first commit as one job, so no other change gets
// in between. It uses post() directly and therefore has to do what read() does: call jobDone() at
// every end and compare the generation.
void TSourceControl::InitializeRepository() {
    if (!ProjectManager || ProjectManager->ProjectFolder.isEmpty() || !worker) {
        message("No valid Kivo project is loaded.");
        return;
    }
    Log("Initializing local repository...", uGitColours::Yellow);
    enum TStep { Failed, InitFailed, CommitFailed, Done };
    const QString folder = ProjectManager->ProjectFolder;
    const int gen = generation;
    post(worker.get(), QString(), [folder, gen, receiver = receiver] {
        TGitManager g(folder);
        TStep step = Done;
        if (!g.InitRepository()) {
            step = InitFailed;
        } else {
            Log("Repository initialized. Creating first commit...", uGitColours::Yellow);
            // Build output and the device settings with passwords stay out.
            g.WriteDefaultGitignore();
            if (!g.CreateInitialCommit("First commit")) step = CommitFailed;
        }
        PostToOwner(receiver, [gen, step](TSourceControl& self) {
            self.jobDone();
            if (gen != self.generation) return;
            if (step == InitFailed) {
                self.message("Error initializing the repository.");
            } else if (step == CommitFailed) {
                self.message("Error creating the initial commit. Check the console.");
            } else {
                Log("First commit created successfully.", uGitColours::Green);
                // The new probe now finds a repository and leads to the main view. After a failure
                // the view stays as it is.
                self.Reload();
            }
        });
    });
}

// ---------------------------------------------------------------------------
// Background operations.

void TSourceControl::runOperation(std::function<QStringList(const TGitManager&)> arguments, bool recordHead) {
    // Runs a streamed command. The arguments are made on the worker at the command's turn, so they
    // reflect changes queued before it.
    if (!worker) return;
    // Pull and merge, which ask for the HEAD, can rewrite files in the work tree. Saving first
    // lets git see the current text; fetch and push leave those files alone.
    if (recordHead) host->SaveAll();
    const int gen = generation;
    // Counted by hand because RunOperation() does not pass through post(). The end is posted to
    // this thread, so jobDone() cannot run before the check below.
    ++pending;
    // This callback runs on the worker's thread, so it holds the receiver and not this object.
    worker->RunOperation(std::move(arguments), recordHead, [receiver = receiver, gen](const TGitOperationResult& result) {
        PostToOwner(receiver, [gen, result](TSourceControl& self) {
            self.jobDone();
            if (gen == self.generation) self.operationFinished(result);
        });
    });
    if (pending == 1) emit BusyChanged(true);
    emit Changed();
}

// What the editor must load again after an operation, and how many files are in conflict.
struct TSourceControl::TEndReport {
    QStringList reload;
    int conflicts = 0;
};

// Runs for failed and stopped operations too: a merge with conflicts ends with a non-zero exit
// code and still needs the report below.
void TSourceControl::operationFinished(const TGitOperationResult& result) {
    // Must come before change(), which takes the generation along: the other way round, Reload()
    // would make the report out of date and it would be dropped.
    Reload();
    // Only the operation's own recorded HEAD counts: another that ended
    // meanwhile has its own.
    const QString head = result.PreOperationHead;
    // Fetch, push and remote branch deletion record no HEAD and end here.
    if (head.isEmpty() || !git) return;
    change<TEndReport>(
        [head](const TGitManager& g) {
            TEndReport r;
            g.GetChangedFilesSince(head, r.reload);
            const bool merging = g.IsMerging();
            // An unfinished merge has not moved HEAD yet, so its merged files are added from the
            // index. Conflicted files are taken out of the list. If a and b changed since head, b
            // is in conflict and c is staged by the merge, the editor reloads a and c and the
            // count is 1.
            for (const TGitStatusEntry& e : g.GetStatus()) {
                if (IsConflict(&e)) {
                    ++r.conflicts;
                    r.reload.removeAll(e.Path);
                } else if (!r.reload.contains(e.Path) && merging && e.IndexStatus != fsUnmodified &&
                           e.IndexStatus != fsUntracked) {
                    r.reload << e.Path;
                }
            }
            return r;
        },
        [this](TEndReport& r) {
            host->ReloadChangedFiles(r.reload, true);
            if (r.conflicts > 0)
                warning("Merge with conflicts",
                        QString("The merge is not finished: %1 file(s) were changed both here and in what you are "
                                "merging, and Git cannot decide.")
                                .arg(r.conflicts) +
                            "\n\nThey are in the Unstaged list, marked \"Conflict\". Right-click each one "
                            "and choose Keep mine or Keep theirs (or fix a code file by hand and "
                            "choose Mark as resolved). Then press Finish merge. Abort merge undoes "
                            "the whole merge.");
        });
}

void TSourceControl::Fetch() {
    if (!ProjectManager || ProjectManager->ProjectFolder.isEmpty()) {
        message("No valid Kivo project is loaded.");
        return;
    }
    Log("Running \"git fetch\" ...", uGitColours::LightBlue, true);
    // With --prune, remote-tracking branches whose branch is gone from the remote disappear from
    // the list as well.
    runOperation([](const TGitManager&) { return QStringList{"fetch", "--all", "--prune"}; }, false);
}

void TSourceControl::Pull() {
    if (!ProjectManager || ProjectManager->ProjectFolder.isEmpty()) return;
    Log("Running \"git pull\" ...", uGitColours::LightBlue, true);
    runOperation(
        [](const TGitManager& g) {
            // Without a choice of the user's, diverged branches are merged (git
            // refuses to pick one itself).
            QStringList args{"pull"};
            if (!g.PullRebaseConfigured()) args << "--no-rebase";
            return args;
        },
        true);
}

void TSourceControl::Push() {
    if (!git) return;
    Log("Running \"git push\" ...", uGitColours::LightBlue, true);
    runOperation(
        [](const TGitManager& g) {
            // With an upstream set, git knows where to push. Otherwise a branch "work" gives "push
            // --set-upstream --end-of-options origin work", and the next push takes the short
            // form.
            if (g.HasUpstream()) return QStringList{"push"};
            const QString branch = g.GetCurrentBranch();
            if (branch.isEmpty()) {
                Log("WARNING: Could not determine the current branch. Trying a plain push.", uGitColours::Red);
                return QStringList{"push"};
            }
            Log("No upstream branch. Doing a first push for \"" + branch + "\"...", uGitColours::Yellow);
            // After --end-of-options a branch name that begins with a dash is not read as an
            // option.
            return QStringList{"push", "--set-upstream", "--end-of-options", "origin", branch};
        },
        false);
}

void TSourceControl::Stop() {
    // Only asks for the end; the state is updated when the operation reports back to
    // operationFinished().
    if (worker) worker->StopOperation();
}

// ---------------------------------------------------------------------------
// Branches and remotes.

void TSourceControl::CheckoutRow(int row) {
    const TGitBranch* b = Branches.Branch(row);
    // An invalid row and the branch already checked out are both ignored without a message.
    if (!git || !b || b->IsCurrent) return;
    if (b->IsRemote) {
        message("For now, only local branches can be checked out from the IDE.");
        return;
    }
    SwitchToBranch(b->Name);
}

void TSourceControl::ComboBranchChosen(int row) {
    const TGitBranch* b = Branches.Branch(row);
    if (!git || !b || b->IsCurrent) return;
    if (b->IsRemote) {
        message("To work on a remote branch, first create a local branch that tracks it. For now, only local "
                "branches can be checked out.");
        emit Changed();  // the combo box goes back to the current branch
        return;
    }
    SwitchToBranch(b->Name);
}

// Both ways of choosing a branch meet here. Open files are saved first, so that git compares the
// branch with what the user sees in the editor.
void TSourceControl::SwitchToBranch(const QString& name) {
    if (!git) return;
    host->SaveAll();
    Log("Switching to branch \"" + name + "\"...", uGitColours::Yellow, true);
    struct TSwitch {
        bool ok = false;
        QStringList changed;
    };
    change<TSwitch>(
        [name](const TGitManager& g) {
            TSwitch s;
            s.ok = g.CheckoutBranch(name, s.changed);
            return s;
        },
        [this, name](TSwitch& s) {
            if (s.ok) {
                Log("Branch switch completed.", uGitColours::Green);
                if (!s.changed.isEmpty()) host->ReloadChangedFiles(s.changed, false);
            } else {
                warning("Switch branch", "Could not switch to the branch \"" + name + "\". You are " +
                                             "still on the same branch, and your changes are still there." +
                                             "\n\nGit explains why in Output. If it says that your local changes " +
                                             "would be overwritten, commit them (or undo them) and try again.");
            }
            // Also after a failure, so that the branch shown as current is again the one git is
            // on.
            Refresh();
        });
}

void TSourceControl::NewBranch() {
    if (!git) return;
    QString name;
    if (!uPrompts::InputQuery("New Branch", "Name of the new branch:", name)) return;
    name = name.trimmed();
    // A blank name counts as cancelling.
    if (name.isEmpty()) return;
    Log("Creating branch \"" + name + "\" and switching to it...", uGitColours::Yellow, true);
    change<bool>([name](const TGitManager& g) { return g.CreateBranch(name); },
                 [this](bool& ok) {
                     if (!ok) return;
                     Log("Branch created successfully.", uGitColours::Green, true);
                     Refresh();
                 });
}

void TSourceControl::DeleteLocalBranch(int row) {
    const TGitBranch* b = Branches.Branch(row);
    if (!git || !b) return;
    if (b->IsRemote) {
        message("This option is only available for local branches.");
        return;
    }
    if (b->IsCurrent) {
        message("You cannot delete the branch you are currently on.");
        return;
    }
    // Copied before the question: a refresh can replace the branch list while the dialog is open,
    // and b came from that list.
    const QString name = b->Name;
    if (!uPrompts::ConfirmDestructive("Delete Local Branch", "Are you sure you want to delete the local branch \"" + name + "\"?"))
        return;
    change<bool>([name](const TGitManager& g) { return g.DeleteBranch(name, false); },
                 [this, name](bool& ok) {
                     if (!ok) return;
                     Log("Local branch \"" + name + "\" deleted.", uGitColours::Green);
                     Refresh();
                 });
}

// Splits a name such as "origin/feature/x" into "origin" and "feature/x". A remote's name may
// itself contain a slash, so the longest match wins: with remotes "origin" and "origin/eu",
// "origin/eu/main" gives "origin/eu" and "main", not "origin" and "eu/main". False when no remote
// matches or no branch name follows.
bool TSourceControl::splitRemoteBranch(const QString& displayName, QString& remote, QString& branch) const {
    remote.clear();
    for (const QString& r : remotes)
        if (displayName.startsWith(r + "/") && r.size() > remote.size()) remote = r;
    if (remote.isEmpty()) return false;
    branch = displayName.mid(remote.size() + 1);
    return !branch.isEmpty();
}

void TSourceControl::DeleteRemoteBranch(int row) {
    const TGitBranch* b = Branches.Branch(row);
    if (!git || !b) return;
    if (!b->IsRemote) {
        message("This option is only available for remote branches.");
        return;
    }
    QString remote, name;
    // The known remotes are those of the last full refresh. If none fits, nothing is deleted
    // rather than guessing the server.
    if (!splitRemoteBranch(b->DisplayName, remote, name)) return;
    if (!uPrompts::ConfirmDestructive("Delete Remote Branch", "DESTRUCTIVE ACTION ON THE SERVER!\n\nAre you sure you want to "
                                                   "delete the branch \"" + name + "\" from remote \"" + remote + "\"?"))
        return;
    Log("Deleting remote branch \"" + name + "\"...", uGitColours::Yellow);
    runOperation([remote, name](const TGitManager&) {
        return QStringList{"push", "--delete", "--end-of-options", remote, name};
    }, false);
}

void TSourceControl::MergeBranch(int row) {
    const TGitBranch* b = Branches.Branch(row);
    if (!git || !b) return;
    const int current = Branches.CurrentRow();
    // Without a current row the name is empty, and the comparison below then matches no named
    // branch.
    const QString currentName = current >= 0 ? Branches.Branch(current)->Name : QString();
    if (b->Name == currentName) {
        message("You cannot merge a branch into itself.");
        return;
    }
    if (b->IsRemote) {
        message("Please merge the local version of the branch.");
        return;
    }
    const QString name = b->Name;
    if (!uPrompts::Confirm("Merge Branch", "Are you sure you want to merge branch \"" + name +
                                               "\" into your current branch \"" + currentName + "\"?"))
        return;
    Log("Merging branch \"" + name + "\" into \"" + currentName + "\"...", uGitColours::Yellow);
    // The HEAD is recorded so that operationFinished() can find the changed files and report
    // conflicts.
    runOperation([name](const TGitManager&) { return QStringList{"merge", "--end-of-options", name}; }, true);
}

void TSourceControl::ShowRemoteConfig(bool show) {
    // Switches only between the main view and the remote form; in the blank, init and history
    // views the request is ignored.
    if (view != vMain && view != vAddRemote) return;
    setView(show ? vAddRemote : vMain);
}

void TSourceControl::ConnectAndPush(const QString& text) {
    if (!git) return;
    const QString url = text.trimmed();
    if (!url.startsWith("http") && !url.startsWith("git@")) {
        message("Please enter a valid repository URL");
        return;
    }
    loadingStatus = "Adding remote \"origin\"...";
    emit Changed();
    change<bool>([url](const TGitManager& g) { return g.AddRemote("origin", url); },
                 [this](bool& ok) {
                     if (!ok) {
                         loadingStatus.clear();
                         message("Error adding the remote server.");
                         emit Changed();
                         return;
                     }
                     Log("Remote successfully added. Starting initial push...", uGitColours::Yellow, true);
                     emit RemoteConnected();
                     // Called only after the remote was added, since the push needs "origin" to
                     // exist. Without an upstream it becomes a first push that sets one.
                     Push();
                 });
}

// ---------------------------------------------------------------------------
// Merge and conflicts.

void TSourceControl::FinishMerge() {
    if (!git) return;
    change<bool>([](const TGitManager& g) { return g.CommitMerge(); },
                 [this](bool& ok) {
                     if (ok)
                         Log("Merge finished.", uGitColours::Green, true);
                     else
                         warning("Finish merge", "Could not finish the merge. Git explains why in Output.");
                     // After a failure too, so that the list and the merge bar show what still
                     // stands in the way.
                     Refresh();
                 });
}

void TSourceControl::AbortMerge() {
    if (!git) return;
    if (!uPrompts::ConfirmDestructive("Abort merge", "Undo the merge? Every file goes back to how it was before the merge, and "
                                          "what you have resolved so far is lost."))
        return;
    struct TAbort {
        bool ok = false;
        QStringList touched;
    };
    change<TAbort>(
        [](const TGitManager& g) {
            TAbort a;
            // The files must be collected before the abort: afterwards git no longer reports what
            // the merge had touched, and the editor would not know which tabs to reload. Files
            // that are untracked or unchanged in the index are left out.
            for (const TGitStatusEntry& e : g.GetStatus())
                if (e.IndexStatus != fsUnmodified && e.IndexStatus != fsUntracked) a.touched << e.Path;
            a.ok = g.AbortMerge();
            return a;
        },
        [this](TAbort& a) {
            if (a.ok) {
                Log("Merge aborted.", uGitColours::Silver, true);
                host->CloseChangeViewer();
                host->ReloadChangedFiles(a.touched, true);
            } else {
                warning("Abort merge", "Could not abort the merge. Git explains why in Output.");
            }
            Refresh();
        });
}

void TSourceControl::KeepSide(const TGitStatusEntry& entry, bool mine) {
    // merging is as of the last refresh. Outside a merge there is no "mine" and "theirs" to choose
    // from here, so the call does nothing.
    if (!git || !IsConflict(&entry) || !merging) return;
    const QString path = entry.Path;
    change<bool>([path, mine](const TGitManager& g) { return g.ResolveConflict(path, mine); },
                 [this, path, mine](bool& ok) {
                     if (ok) {
                         Log("Conflict resolved, kept " + QString(mine ? "mine" : "theirs") + ": " + path,
                             uGitColours::Silver, true);
                         // The viewer may be showing the conflicted content that has just been
                         // replaced.
                         host->CloseChangeViewer();
                         host->ReloadChangedFiles({path}, true);
                     } else {
                         warning("Resolve conflict", "Could not resolve \"" + path + "\". Git explains why in Output.");
                     }
                     Refresh();
                 });
}

void TSourceControl::MarkResolved(const TGitStatusEntry& entry) {
    if (!git || !IsConflict(&entry)) return;
    // Before the question, because askMarkResolved() reads the file on disk: marks removed only in
    // the editor would still be found there.
    host->SaveAll();
    const QString path = entry.Path;
    if (!askMarkResolved(path)) return;
    change<bool>([path](const TGitManager& g) { return g.MarkResolved(path); },
                 [this, path](bool& ok) {
                     if (ok)
                         Log("Marked as resolved: " + path, uGitColours::Silver, true);
                     else
                         warning("Mark as resolved", "Could not mark \"" + path + "\" as resolved. Git explains why in Output.");
                     Refresh();
                 });
}

void TSourceControl::DiscardFile(const QString& path) {
    if (!git || path.isEmpty()) return;
    QString question = "Discard the changes in this file?\n\n    " + path +
                       "\n\nIt goes back to how it is in the last commit. What you changed "
                       "since then is lost, and it cannot be undone.";
    // Text not yet saved is not part of what git can restore, so the question names that loss
    // separately.
    if (host->HasUnsavedChanges(path))
        question += "\n\nIt is open in the editor with unsaved changes: those are lost too.";
    if (!uPrompts::ConfirmDestructive("Discard changes", question)) return;
    change<bool>([path](const TGitManager& g) { return g.DiscardChanges({path}); },
                 [this, path](bool& ok) {
                     if (ok) {
                         Log("Changes discarded: " + path, uGitColours::Silver, true);
                         host->CloseChangeViewer();
                         // The tab keeps unsaved text: the question said it is lost,
                         // and the reload asks before it goes.
                         host->ReloadChangedFiles({path}, true);
                     } else {
                         warning("Discard changes",
                                 "Could not discard the changes in \"" + path + "\". Git explains why in Output.");
                     }
                     Refresh();
                 });
}

// ---------------------------------------------------------------------------
// History.

void TSourceControl::ShowHistory(bool show) {
    // Opening the history loads it anew each time; going back only changes the view and keeps the
    // rows.
    if (!git) return;
    if (!show) {
        setView(vMain);
        return;
    }
    setView(vHistory);
    loadHistory();
}

// Empties the history and asks for its first page. The labels have a kind of their own, so they
// run beside the rows and neither replaces the other's waiting request.
void TSourceControl::loadHistory() {
    History.Clear();
    commitDetails.clear();
    changedFiles.clear();
    selectedCommit.clear();
    // Keeps LoadMoreHistory() from asking for a further page before the first has arrived.
    historyLoading = true;
    Log("Loading the commit history...", uGitColours::Yellow, true);
    emit Changed();
    // The count and the branch may come after the rows; they hold nothing up.
    struct TLabels {
        QString branch;
        int count = 0;
    };
    read<TLabels>(
        "history-labels",
        [](const TGitManager& g) {
            TLabels l;
            auto count = std::async(std::launch::async, [&g] { return g.GetCommitCount(); });
            l.branch = g.GetCurrentBranch();
            l.count = count.get();
            return l;
        },
        [this](TLabels& l) {
            branchLabel = "Branch: " + l.branch;
            commitsLabel = QString("Total Commits: %1").arg(l.count);
            emit Changed();
        });
    read<std::vector<TGitHistoryCommitData>>(
        "history", [](const TGitManager& g) { return g.GetHistory(TGitHistoryModel::PageSize); },
        [this](std::vector<TGitHistoryCommitData>& page) {
            historyLoading = false;
            // No commits and a failed read look the same here, which is why the message names
            // both.
            if (page.empty())
                Log("No commits in the history, or it could not be loaded.", uGitColours::Red, true);
            History.AppendPage(std::move(page));
            emit Changed();
        });
}

void TSourceControl::LoadMoreHistory() {
    // One page at a time: a second request made before the first was appended would skip the same
    // number of rows and bring them twice.
    if (!git || historyLoading || !History.MayHaveMore()) return;
    historyLoading = true;
    // With 40 rows loaded, the next page starts after the 40 newest commits.
    const int skip = History.Count();
    read<std::vector<TGitHistoryCommitData>>(
        "history", [skip](const TGitManager& g) { return g.GetHistory(TGitHistoryModel::PageSize, skip); },
        [this](std::vector<TGitHistoryCommitData>& page) {
            historyLoading = false;
            History.AppendPage(std::move(page));
            emit Changed();
        });
}

// The old details go first, so an invalid row leaves an empty panel, and a valid one shows no
// other commit's files while its own load.
void TSourceControl::SelectCommit(int row) {
    commitDetails.clear();
    changedFiles.clear();
    selectedCommit.clear();
    const TGitHistoryCommitData* c = History.Commit(row);
    if (!git || !c) {
        emit Changed();
        return;
    }
    selectedCommit = c->ShortHash;
    emit Changed();
    struct TDetails {
        bool ok = false;
        QStringList lines;
        std::vector<TGitFileChange> changes;
    };
    const QString hash = selectedCommit;
    read<TDetails>(
        "details",
        [hash](const TGitManager& g) {
            TDetails d;
            d.ok = g.GetCommitDetails(hash, d.lines, d.changes);
            return d;
        },
        [this, hash](TDetails& d) {
            // A newer request replaces only a waiting one; one already running still answers. Its
            // hash then differs from the selection, and without this test it would overwrite the
            // newer details.
            if (hash != selectedCommit) return;
            commitDetails = d.ok ? d.lines : QStringList{"Error loading commit details."};
            changedFiles = d.ok ? std::move(d.changes) : std::vector<TGitFileChange>{};
            emit Changed();
        });
}

// ---------------------------------------------------------------------------
// The change viewer's requests.

void TSourceControl::ShowChanges(const TGitStatusEntry& entry) {
    // Prepares a comparison of the last commit with the file on disk. What depends on the window
    // or the host is put into the request here; the job only reads the two texts.
    if (!git) return;
    if (!HasChanges(&entry)) {
        Log("\"" + entry.Path + "\" has no changes since the last commit.", uGitColours::Silver, true);
        return;
    }
    TGitDiffRequest request;
    request.Path = entry.Path;
    request.LeftTitle = "the last commit";
    request.RightTitle = "the file on disk";
    // The last commit knows a renamed file by its old name. After a rename from a.txt to b.txt,
    // the left side is read from a.txt and the right from b.txt.
    const QString oldPath = entry.OldPath.isEmpty() ? entry.Path : entry.OldPath;
    QString note = oldPath != entry.Path ? "(renamed from " + oldPath + ")" : QString();
    // trimmed() removes the leading blanks when there is no rename note in front.
    if (host->HasUnsavedChanges(entry.Path)) note = (note + "  The editor has unsaved changes: they are not shown here.").trimmed();
    request.Note = note;
    request.CanDiscard = CanDiscard(&entry);
    request.Kvo = entry.Path.endsWith(".kvo", Qt::CaseInsensitive);
    const QString disk = QDir(RepositoryFolder()).filePath(entry.Path);
    read<TGitDiffRequest>(
        "file",
        [request, oldPath, disk](const TGitManager& g) {
            TGitDiffRequest r = request;
            // One missing side is normal: a new file has no left side and a deleted one no right
            // side. Only when both are missing is there nothing to show.
            r.LeftExists = g.GetFileAtRevision("HEAD", oldPath, r.LeftText);
            r.RightExists = ReadFileText(disk, r.RightText);
            return r;
        },
        [this](TGitDiffRequest& r) {
            if (!r.LeftExists && !r.RightExists) {
                message("\"" + r.Path + "\" is neither in the last commit nor on disk.");
                return;
            }
            emit ShowDiff(r);
        });
}

void TSourceControl::ShowCommitChange(int row) {
    // The list is empty until the details of the selected commit have arrived, so a row chosen too
    // early ends here.
    if (!git || selectedCommit.isEmpty() || row < 0 || row >= int(changedFiles.size())) return;
    const TGitFileChange& c = changedFiles[size_t(row)];
    const QString hash = selectedCommit;
    TGitDiffRequest request;
    request.Path = c.Path;
    request.LeftTitle = "the commit before";
    request.RightTitle = "commit " + hash;
    const QString oldPath = c.OldPath.isEmpty() ? c.Path : c.OldPath;
    request.Note = oldPath != c.Path ? "(renamed from " + oldPath + ")" : QString();
    request.Kvo = c.Path.endsWith(".kvo", Qt::CaseInsensitive);
    read<TGitDiffRequest>(
        "file",
        [request, oldPath, hash](const TGitManager& g) {
            TGitDiffRequest r = request;
            // "~1" is the first parent, so a merge commit is compared with the branch that was
            // merged into. The old path is used on this side because a renamed file had that name
            // there.
            r.LeftExists = g.GetFileAtRevision(hash + "~1", oldPath, r.LeftText);
            r.RightExists = g.GetFileAtRevision(hash, r.Path, r.RightText);
            return r;
        },
        [this, hash](TGitDiffRequest& r) {
            if (!r.LeftExists && !r.RightExists) {
                message("Could not read \"" + r.Path + "\" from commit " + hash + ".");
                return;
            }
            emit ShowDiff(r);
        });
}
