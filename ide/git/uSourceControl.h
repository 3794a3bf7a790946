// The source-control window without its widgets: the repository state of the
// open project, the status lists, staging and committing, branches, remotes,
// fetch, pull and push, the unfinished merge and its conflicts, discarding a
// file, the history and the requests of the change viewer. No git call runs
// on the UI thread: changes go to the repository's worker in order, reads to
// their own lanes, and results come back by queued calls. The window shows
// what this holds and calls its commands.
#pragma once

#include "git/uGitHistory.h"
#include "git/uGitManager.h"
#include "git/uGitStatusList.h"
#include "git/uGitThread.h"

#include <QObject>
#include <memory>

class ISourceControlHost;

// One comparison for the change viewer.
struct TGitDiffRequest {
    QString Path;
    QString LeftTitle, RightTitle;
    QByteArray LeftText, RightText;
    bool LeftExists = false, RightExists = false;
    QString Note;
    bool CanDiscard = false;
    bool Kvo = false;  // a .kvo file: the viewer colours it as code
};

class TSourceControl : public QObject {
    Q_OBJECT
public:
    enum TView { vBlank, vInit, vMain, vAddRemote, vHistory };

    // What the git threads post to (public for the posting helper).
    struct TReceiver;

    explicit TSourceControl(QObject* parent = nullptr);
    ~TSourceControl() override;

    // Null restores the default host.
    void SetHost(std::shared_ptr<ISourceControlHost> host);
    ISourceControlHost& Host() const { return *host; }

    // --- State the window shows.
    TView View() const { return view; }
    QString InitText() const { return initText; }
    bool InitEnabled() const { return initEnabled; }
    bool HasRemote() const { return hasRemote; }
    bool MergeBarVisible() const { return mergeBarVisible; }
    QString MergeLabel() const { return mergeLabel; }
    bool FinishMergeEnabled() const { return finishEnabled; }
    QString HistoryButtonCaption() const { return historyLoading ? "Loading..." : "History"; }
    bool HistoryButtonEnabled() const { return !historyLoading; }
    QString BranchLabel() const { return branchLabel; }
    QString CommitsLabel() const { return commitsLabel; }
    QStringList CommitDetails() const { return commitDetails; }
    const std::vector<TGitFileChange>& ChangedFiles() const { return changedFiles; }
    QString SelectedCommitHash() const { return selectedCommit; }
    QString LoadingStatus() const { return loadingStatus; }
    // Git work of this window is waiting or running.
    bool Busy() const { return pending > 0; }
    bool OperationRunning() const { return worker && worker->OperationRunning(); }
    QString RepositoryFolder() const { return git ? git->RepositoryFolder : QString(); }
    QStringList Remotes() const { return remotes; }

    TGitStatusListModel Staged;
    TGitStatusListModel Unstaged;
    TGitBranchListModel Branches;
    TGitHistoryModel History;

    // --- The window's frame.
    void ReloadForProject();
    void Reload();
    void Refresh();
    void Stage(const std::vector<int>& unstagedRows);
    void Unstage(const std::vector<int>& stagedRows);
    void StageAll();
    // false when the message was refused (blank); the window keeps it.
    bool Commit(const QString& message);
    void InitializeRepository();

    // --- Branches and remotes.
    void CheckoutRow(int branchRow);
    void ComboBranchChosen(int branchRow);
    void SwitchToBranch(const QString& name);
    void NewBranch();
    void DeleteLocalBranch(int branchRow);
    void DeleteRemoteBranch(int branchRow);
    void MergeBranch(int branchRow);
    void ShowRemoteConfig(bool show);
    void ConnectAndPush(const QString& url);
    void Fetch();
    void Pull();
    void Push();
    void Stop();

    // --- Merge and conflicts.
    void FinishMerge();
    void AbortMerge();
    // Of the entry of a status row.
    void KeepSide(const TGitStatusEntry& entry, bool mine);
    void MarkResolved(const TGitStatusEntry& entry);
    void DiscardFile(const QString& path);

    // --- History and the change viewer.
    void ShowHistory(bool show);
    void LoadMoreHistory();
    void SelectCommit(int row);
    void ShowChanges(const TGitStatusEntry& entry);
    void ShowCommitChange(int changedFileRow);

signals:
    void Changed();
    void BusyChanged(bool busy);
    void CommitSucceeded();
    void ShowDiff(const TGitDiffRequest& request);
    void RemoteConnected();

private:
    struct TRefreshResult;
    struct TEndReport;
    void setView(TView v);
    void clearState();
    // A read on its lane; done runs here on the UI thread unless the window
    // reloaded meanwhile.
    template <class R>
    void read(const QString& kind, std::function<R(const TGitManager&)> work, std::function<void(R&)> done);
    template <class R>
    void change(std::function<R(const TGitManager&)> work, std::function<void(R&)> done);
    void post(TGitRepositoryWorker* w, const QString& kind, std::function<void()> job);
    void jobDone();
    void sweepRetired();
    void applyRefresh(TRefreshResult& r, bool statusOnly);
    void refreshStatusOnly();
    void runOperation(std::function<QStringList(const TGitManager&)> arguments, bool recordHead);
    void operationFinished(const TGitOperationResult& result);
    void loadHistory();
    bool askMarkResolved(const QString& path);
    void message(const QString& text);
    void warning(const QString& caption, const QString& text);
    // The remote a listed remote branch is on, and its name there.
    bool splitRemoteBranch(const QString& displayName, QString& remote, QString& branch) const;

    std::shared_ptr<TReceiver> receiver;
    std::shared_ptr<ISourceControlHost> host;
    std::unique_ptr<TGitManager> git;
    TView view = vBlank;
    QString initText;
    bool initEnabled = true;
    bool hasRemote = false;
    bool mergeBarVisible = false;
    QString mergeLabel;
    bool finishEnabled = false;
    bool merging = false;
    bool historyLoading = false;
    QString branchLabel = "Branch: ";
    QString commitsLabel = "Total Commits: 0";
    QStringList commitDetails;
    std::vector<TGitFileChange> changedFiles;
    QString selectedCommit;
    QString loadingStatus;
    QStringList remotes;
    int pending = 0;
    int generation = 0;
    // Last declared: gone first, so that no job outlives what it reports to.
    // Workers of a folder the window left end what they run, then go.
    std::vector<std::unique_ptr<TGitRepositoryWorker>> retired;
    std::unique_ptr<TGitRepositoryWorker> worker;
};

Q_DECLARE_METATYPE(TGitDiffRequest)
