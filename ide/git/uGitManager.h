// git, driven through its command line for one repository folder: the plain
// runners, the parsers of git's machine-readable outputs and TGitManager with
// one method per operation. Window-free; every function here may run on any
// thread (log lines are handed to the main thread), none throws.
#pragma once

#include "shell/IdeServices.h"
#include "shell/uGitProcess.h"

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <cstdint>
#include <vector>

enum TGitFileStatus : std::int32_t {
    fsUnmodified,
    fsModified,
    fsAdded,
    fsDeleted,
    fsRenamed,
    fsCopied,
    fsUpdatedButUnmerged,
    fsUntracked,
    fsIgnored
};

struct TGitStatusEntry {
    TGitFileStatus IndexStatus = fsUnmodified;
    TGitFileStatus WorkTreeStatus = fsUnmodified;
    QString Path;
    QString OldPath;
};

struct TGitFileChange {
    TGitFileStatus Status = fsUnmodified;
    QString Path;
    QString OldPath;
};

struct TGitBranch {
    QString Name;          // bare for local branches, "remotes/<remote>/..." for remote ones
    QString DisplayName;
    bool IsCurrent = false;
    bool IsRemote = false;
};

struct TGitHistoryCommitData {
    QString ShortHash;
    QString Refs;
    QString Author;
    double Date = 0;       // days since 1899-12-30, UTC
    QString Subject;
    QStringList Parents;
    std::int32_t Lane = -1;
};

// Log colours ($BBGGRR).
namespace uGitColours {
constexpr TColor Red = 0x0000FF;
constexpr TColor White = 0xFFFFFF;
constexpr TColor Yellow = 0x00FFFF;
constexpr TColor Green = 0x008000;
constexpr TColor LightBlue = 0xFFD382;
constexpr TColor Silver = 0xC0C0C0;
constexpr TColor OperationSuccess = 0x72B85F;
constexpr TColor OperationFailure = 0x727AE0;
}  // namespace uGitColours

namespace uGitManager {
// Found on the PATH and started as the shell starts every git (uGitProcess).
using uGitProcess::GitExecutable;
using uGitProcess::PrepareGitProcess;

// Runs a program and returns its exit code; -1 when it cannot start or ends
// by a signal. input, when given, is written to its standard input (else the
// null device).
int RunProcessCaptured(const QString& executable, const QStringList& parameters, const QString& folder,
                       QByteArray& output, QByteArray& errors, const QByteArray* input = nullptr);
// As above with the outputs as lines; -1 with the one error line
// "Error: El directorio de trabajo no existe: <folder>" when the folder is missing.
int RunProcessToLines(const QString& executable, const QStringList& parameters, const QString& folder,
                      QStringList& outputLines, QStringList& errorLines, const QByteArray* input = nullptr);
// git in folder: -1 with both outputs empty when the folder is missing or git
// cannot be started. Keeps no shared state.
int RunGit(const QString& folder, const QStringList& arguments, QByteArray& output, QByteArray& errors,
           const QByteArray* input = nullptr);

// The NUL-separated items of a text (a final NUL adds no empty item).
void SplitNulSeparated(const QByteArray& text, QStringList& items);
// A list of paths as git's --pathspec-file-nul reads it.
QByteArray NulJoined(const QStringList& paths);
// "scheme://user:secret@" becomes "scheme://user:***@".
QString MaskSecrets(const QString& text);

TGitFileStatus StatusFromLetter(QChar letter);
QString GitFileStatusText(TGitFileStatus status);
// The enumeration's own name ("fsRenamed").
QString GitFileStatusName(TGitFileStatus status);

std::vector<TGitStatusEntry> ParseStatusPorcelain(const QByteArray& text);
std::vector<TGitBranch> ParseBranchList(const QStringList& lines);
// for-each-ref lines "<refname>\0<symref>" into branches; current is the bare
// name of the checked-out branch (empty on a detached HEAD).
std::vector<TGitBranch> ParseBranchRefs(const QByteArray& text, const QString& current);
std::vector<TGitFileChange> ParseNameStatus(const QByteArray& text);
// Lines of "%h¦%d¦%an¦%at¦%p¦%s".
std::vector<TGitHistoryCommitData> ParseHistoryLines(const QStringList& lines);
// The stages of "ls-files -u -z" output (1 base, 2 ours, 3 theirs).
std::vector<int> ParseUnmergedStages(const QByteArray& text);
// Git's conflict marks at a line start ("<<<<<<< " or ">>>>>>> ").
bool HasConflictMarks(const QByteArray& text);

// A line in the IDE's log, with secrets masked; from any thread (posted to the
// main thread in order).
void Log(const QString& text, TColor colour, bool newLine = false);
}  // namespace uGitManager

class TGitManager {
public:
    explicit TGitManager(QString folder) : RepositoryFolder(std::move(folder)) {}

    const QString RepositoryFolder;

    bool RunGitLines(const QStringList& arguments, QStringList& outputLines, QStringList& errorLines,
                     const QByteArray* input = nullptr) const;
    bool RunGitText(const QStringList& arguments, QByteArray& output, bool logErrors,
                    const QByteArray* input = nullptr) const;

    std::vector<TGitStatusEntry> GetStatus() const;
    // Every tracked path once, in git's order (a conflict has several stages).
    QStringList GetTrackedFiles() const;
    bool StageFiles(const QStringList& files) const;
    bool UnstageFiles(const QStringList& files) const;
    bool DiscardChanges(const QStringList& files) const;
    bool Commit(const QString& message) const;
    bool InitRepository() const;
    // Stages what git does not ignore and commits it; a machine without an
    // identity of its own commits under fallbackAuthor.
    bool CreateInitialCommit(const QString& message, const QString& fallbackAuthor = {}) const;
    // Writes the ignore rules of a new project when the folder has none.
    bool WriteDefaultGitignore() const;

    bool HasRemote() const;
    QStringList GetRemotes() const;
    bool AddRemote(const QString& name, const QString& url) const;
    bool HasUpstream() const;
    // pull.rebase set by the user.
    bool PullRebaseConfigured() const;

    std::vector<TGitBranch> GetBranches() const;
    QString GetCurrentBranch() const;
    bool CheckoutBranch(const QString& branch, QStringList& changedFiles) const;
    bool CreateBranch(const QString& name) const;
    bool DeleteBranch(const QString& name, bool force) const;

    std::vector<TGitHistoryCommitData> GetHistory(int maxCount, int skip = 0) const;
    int GetCommitCount() const;
    bool GetCommitDetails(const QString& revision, QStringList& details, std::vector<TGitFileChange>& changes) const;
    QString GetHeadCommit() const;
    bool GetFileAtRevision(const QString& revision, const QString& path, QByteArray& text) const;
    bool GetChangedFilesSince(const QString& oldRevision, QStringList& files) const;

    // The folder is the top of a repository (not a folder inside one).
    bool IsRepositoryTop() const;
    bool IsMerging() const;
    bool AbortMerge() const;
    bool CommitMerge() const;
    bool ResolveConflict(const QString& path, bool keepOurs) const;
    bool MarkResolved(const QString& path) const;

    // A folder of the work tree with its own repository ("nested/").
    bool IsNestedRepository(const QString& path) const;

private:
    QStringList withoutNestedRepositories(const QStringList& files) const;
};

// The ignore rules the project wizard writes, secrets included.
QStringList DefaultGitignoreLines();
