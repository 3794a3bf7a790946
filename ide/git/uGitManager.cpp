/*
 * Runs git as a child process and turns its output into status, branch, history and change data.
 * RunProcessCaptured starts the process and blocks the calling thread until it ends; RunGit and
 * RunProcessToLines add the folder check, and the manager's RunGitText and RunGitLines call them
 * with RepositoryFolder, for raw bytes or for text lines. Lists of paths travel separated by NUL
 * bytes, so that names with spaces or line breaks survive. Failures come back as -1, false or an
 * empty result, and many methods also log git's error text.
 */
#include "git/uGitManager.h"

#include "shell/uProjectCreation.h"
#include "shell/uProjectManager.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QThread>

namespace uGitManager {

// Returns the exit code, or -1 when there is no program name, the start fails or the process
// crashes. After a crash the output read so far is still handed over.
int RunProcessCaptured(const QString& executable, const QStringList& parameters, const QString& folder,
                       QByteArray& output, QByteArray& errors, const QByteArray* input) {
    output.clear();
    errors.clear();
    if (executable.isEmpty()) return -1;
    QProcess process;
    PrepareGitProcess(process, folder);
    process.setProcessChannelMode(QProcess::SeparateChannels);
    // A program that reads standard input then meets its end at once and does not wait for data
    // that never comes.
    if (!input) process.setStandardInputFile(QProcess::nullDevice());
    process.start(executable, parameters);
    if (!process.waitForStarted(-1)) return -1;
    if (input) {
        process.write(*input);
        // Closing the channel marks the end of the input. Without it, git would go on waiting for
        // more paths and the wait below, which has no time limit, would not return.
        process.closeWriteChannel();
    }
    // QProcess drains both pipes while it waits, so neither can fill up.
    process.waitForFinished(-1);
    output = process.readAllStandardOutput();
    errors = process.readAllStandardError();
    if (process.exitStatus() != QProcess::NormalExit) return -1;
    return process.exitCode();
}

namespace {
QStringList Lines(const QByteArray& bytes) {
    if (bytes.isEmpty()) return {};
    QString text = QString::fromUtf8(bytes);
    text.replace("\r\n", "\n");
    QStringList lines = text.split('\n');
    // Only the empty piece after the final line break goes: "a\nb\n" gives two lines, while
    // "a\n\n" keeps its blank second line.
    if (!lines.isEmpty() && lines.last().isEmpty()) lines.removeLast();
    return lines;
}
}  // namespace

int RunProcessToLines(const QString& executable, const QStringList& parameters, const QString& folder,
                      QStringList& outputLines, QStringList& errorLines, const QByteArray* input) {
    outputLines.clear();
    errorLines.clear();
    // Checked before the start, so a missing folder is told apart from a program that cannot run.
    if (!QFileInfo(folder).isDir()) {
        errorLines << "Error: El directorio de trabajo no existe: " + folder;
        return -1;
    }
    QByteArray out, err;
    const int code = RunProcessCaptured(executable, parameters, folder, out, err, input);
    outputLines = Lines(out);
    errorLines = Lines(err);
    return code;
}

int RunGit(const QString& folder, const QStringList& arguments, QByteArray& output, QByteArray& errors,
           const QByteArray* input) {
    output.clear();
    errors.clear();
    if (!QFileInfo(folder).isDir()) return -1;
    const int code = RunProcessCaptured(GitExecutable(), arguments, folder, output, errors, input);
    // Drops the partial output of a crashed process, so that callers do not parse half a list.
    // RunProcessToLines keeps such output.
    if (code == -1) {
        output.clear();
        errors.clear();
    }
    return code;
}

// The log posts lines from other threads to the event loop itself.
void Log(const QString& text, TColor colour, bool newLine) { uOutputWin::Log(MaskSecrets(text), colour, newLine); }

}  // namespace uGitManager

using namespace uGitManager;

namespace {
void LogLinesIfAny(const QStringList& lines, TColor colour) {
    if (!lines.isEmpty()) Log(lines.join('\n'), colour);
}
// The pathspec options that read the list of paths from standard input.
const QStringList PathspecFromInput = {"--pathspec-from-file=-", "--pathspec-file-nul"};
}  // namespace

bool TGitManager::RunGitLines(const QStringList& arguments, QStringList& outputLines, QStringList& errorLines,
                              const QByteArray* input) const {
    return RunProcessToLines(GitExecutable(), arguments, RepositoryFolder, outputLines, errorLines, input) == 0;
}

bool TGitManager::RunGitText(const QStringList& arguments, QByteArray& output, bool logErrors,
                             const QByteArray* input) const {
    QByteArray errors;
    const int code = RunGit(RepositoryFolder, arguments, output, errors, input);
    // Callers pass false for logErrors where a failure is an ordinary answer, such as a setting
    // that is not there.
    if (code != 0 && logErrors) {
        const QString text = QString::fromUtf8(errors).trimmed();
        if (!text.isEmpty()) Log(text, uGitColours::Red);
    }
    return code == 0;
}

std::vector<TGitStatusEntry> TGitManager::GetStatus() const {
    QByteArray out;
    // Without optional locks, status does not write a refreshed index and so does not get in the
    // way of another git command. -u names the files inside untracked folders one by one, and -z
    // leaves paths unquoted. A failure gives an empty list, just like a repository without
    // changes.
    if (!RunGitText({"--no-optional-locks", "status", "--porcelain=v1", "-u", "-z"}, out, false)) return {};
    return ParseStatusPorcelain(out);
}

QStringList TGitManager::GetTrackedFiles() const {
    QByteArray out;
    QStringList files;
    if (!RunGitText({"ls-files", "-z"}, out, true)) return files;
    SplitNulSeparated(out, files);
    // A path in conflict has several index entries, and ls-files names it once for each.
    files.removeDuplicates();
    return files;
}

bool TGitManager::IsNestedRepository(const QString& path) const {
    // Status reports an untracked repository inside this one as a folder with a final slash, such
    // as "lib/", and does not list its files. The test is then for "lib/.git", which may be a
    // folder or a file.
    if (!path.endsWith('/')) return false;
    return QFileInfo::exists(QDir(RepositoryFolder).filePath(path + ".git"));
}

QStringList TGitManager::withoutNestedRepositories(const QStringList& files) const {
    QStringList kept;
    for (const QString& f : files) {
        if (IsNestedRepository(f))
            Log("Skipped \"" + f + "\": it is a git repository of its own.", uGitColours::Yellow);
        else
            kept << f;
    }
    return kept;
}

bool TGitManager::StageFiles(const QStringList& files) const {
    const QStringList kept = withoutNestedRepositories(files);
    // An empty list must not reach git, because add --all without paths takes in the whole work
    // tree.
    if (kept.isEmpty()) return false;
    QStringList out, err;
    // The paths go through standard input, so a long list does not run into the limit on command
    // line length.
    const QByteArray input = NulJoined(kept);
    // --all also stages the removal of files that are gone from the work tree.
    if (RunGitLines(QStringList{"add", "--all"} + PathspecFromInput, out, err, &input)) return true;
    LogLinesIfAny(err, uGitColours::Red);
    return false;
}

bool TGitManager::UnstageFiles(const QStringList& files) const {
    // Without paths, reset would unstage everything.
    if (files.isEmpty()) return false;
    QStringList out, err;
    const QByteArray input = NulJoined(files);
    // Without a tree, reset takes HEAD, and an unborn branch as empty.
    if (RunGitLines(QStringList{"reset", "--quiet"} + PathspecFromInput, out, err, &input)) return true;
    LogLinesIfAny(err, uGitColours::Red);
    return false;
}

bool TGitManager::DiscardChanges(const QStringList& files) const {
    if (files.isEmpty()) return false;
    QByteArray out;
    const QByteArray input = NulJoined(files);
    // Restoring from HEAD overwrites both the index and the work tree, so staged changes are lost
    // too. A path that HEAD does not have makes the command fail.
    return RunGitText(QStringList{"checkout", "HEAD"} + PathspecFromInput, out, true, &input);
}

bool TGitManager::Commit(const QString& message) const {
    if (message.trimmed().isEmpty()) return false;
    QStringList out, err;
    if (RunGitLines({"commit", "-m", message}, out, err)) return true;
    LogLinesIfAny(err, uGitColours::Red);
    return false;
}

bool TGitManager::InitRepository() const {
    QStringList out, err;
    return RunGitLines({"init"}, out, err);
}

QStringList DefaultGitignoreLines() {
    QStringList lines;
    const QString ideFolder = ProjectManager ? ProjectManager->IdeFolder : QString();
    // The folder is joined without a separator, so IdeFolder has to end with one.
    QFile file(ideFolder + "Resources/Templates/gitignore.txt");
    if (!ideFolder.isEmpty() && file.open(QIODevice::ReadOnly)) {
        QString text = QString::fromUtf8(file.readAll());
        text.replace("\r\n", "\n");
        lines = text.split('\n');
        while (!lines.isEmpty() && lines.last().isEmpty()) lines.removeLast();
    }
    // Without a template the list is still empty here, and GitignoreLines alone decides the
    // result.
    return uProjectCreation::GitignoreLines(lines);
}

bool TGitManager::WriteDefaultGitignore() const {
    const QString path = QDir(RepositoryFolder).filePath(".gitignore");
    // An existing file is left as it is and counts as success.
    if (QFileInfo::exists(path)) return true;
    try {
        uProjectCreation::WriteTextLines(path, DefaultGitignoreLines());
    } catch (const EIdeError& e) {
        Log(e.Message, uGitColours::Red);
        return false;
    }
    return true;
}

bool TGitManager::CreateInitialCommit(const QString& message, const QString& fallbackAuthor) const {
    QStringList files;
    for (const TGitStatusEntry& e : GetStatus())
        if (e.IndexStatus != fsIgnored && e.WorkTreeStatus != fsIgnored) files << e.Path;
    // StageFiles also returns false for an empty list, so a folder without files to stage gets no
    // first commit.
    if (!StageFiles(files)) {
        Log("Error preparing the files for the first commit.", uGitColours::Red);
        return false;
    }
    // Name and email are checked separately, and only a missing one gets a substitute. The -c
    // options apply to this one command and leave the user's configuration alone; they have to
    // stand before "commit" to be read as options of git itself.
    QStringList identity;
    QByteArray value;
    if (!RunGitText({"config", "user.name"}, value, false) || value.trimmed().isEmpty())
        identity << "-c" << "user.name=" + (fallbackAuthor.trimmed().isEmpty() ? QStringLiteral("KIVO IDE") : fallbackAuthor.trimmed());
    if (!RunGitText({"config", "user.email"}, value, false) || value.trimmed().isEmpty())
        identity << "-c" << "user.email=kivo@localhost";
    QStringList out, err;
    if (message.trimmed().isEmpty() || !RunGitLines(identity + QStringList{"commit", "-m", message}, out, err)) {
        LogLinesIfAny(err, uGitColours::Red);
        Log("Error making the first commit.", uGitColours::Red);
        return false;
    }
    return true;
}

bool TGitManager::HasRemote() const { return !GetRemotes().isEmpty(); }

QStringList TGitManager::GetRemotes() const {
    QStringList out, err;
    RunGitLines({"remote"}, out, err);
    out.removeAll(QString());
    return out;
}

bool TGitManager::AddRemote(const QString& name, const QString& url) const {
    QStringList out, err;
    // After "--", a name or URL that begins with "-" is not read as an option.
    if (RunGitLines({"remote", "add", "--", name, url}, out, err)) return true;
    LogLinesIfAny(err, uGitColours::Red);
    return false;
}

bool TGitManager::HasUpstream() const {
    QStringList out, err;
    // The command fails when the current branch has no upstream, so the exit code is the whole
    // answer.
    return RunGitLines({"rev-parse", "--abbrev-ref", "--symbolic-full-name", "@{u}"}, out, err);
}

bool TGitManager::PullRebaseConfigured() const {
    QByteArray out;
    // Tells whether a choice was made, not which one: a value of "false" also counts as
    // configured.
    return RunGitText({"config", "--get", "pull.rebase"}, out, false) && !out.trimmed().isEmpty();
}

QString TGitManager::GetCurrentBranch() const {
    QByteArray out;
    // Works on a branch without commits, where resolving HEAD to a commit would fail. With a
    // detached HEAD it fails quietly and the name is empty.
    if (!RunGitText({"symbolic-ref", "-q", "HEAD"}, out, false)) return {};
    const QString ref = QString::fromUtf8(out).trimmed();
    // 11 is the length of "refs/heads/", so "refs/heads/feature/x" gives "feature/x".
    return ref.startsWith("refs/heads/") ? ref.mid(11) : QString();
}

std::vector<TGitBranch> TGitManager::GetBranches() const {
    QByteArray text;
    // The second field is empty for an ordinary ref and names the target of a symbolic one such as
    // refs/remotes/origin/HEAD. A ref name cannot contain the NUL between them.
    if (!RunGitText({"for-each-ref", "--format=%(refname)%00%(symref)", "refs/heads", "refs/remotes"}, text, true))
        return {};
    return ParseBranchRefs(text, GetCurrentBranch());
}

bool TGitManager::CheckoutBranch(const QString& branch, QStringList& changedFiles) const {
    changedFiles.clear();
    if (branch.trimmed().isEmpty()) return false;
    // Has to be read before the checkout moves HEAD, because the changed files are found by
    // comparing the two commits. A repository without commits stops here.
    const QString before = GetHeadCommit();
    if (before.isEmpty()) {
        Log("Error: Could not determine the current commit before the checkout.", uGitColours::Red);
        return false;
    }
    // checkout takes no end of options: a name that begins with "-" would be read as one.
    if (branch.startsWith('-')) {
        Log("Error: \"" + branch + "\" is not a branch that can be checked out.", uGitColours::Red);
        return false;
    }
    QStringList out, err;
    // The final "--" makes git read the name as a branch; a file of the same name is not restored
    // by mistake.
    const bool ok = RunGitLines({"checkout", branch, "--"}, out, err);
    LogLinesIfAny(out, uGitColours::White);
    LogLinesIfAny(err, uGitColours::Red);
    // The checkout has already happened, so a missing file list brings only a warning and the
    // result stays true.
    if (ok && !GetChangedFilesSince(before, changedFiles))
        Log("Warning: Could not get the list of changed files after the checkout.", uGitColours::Yellow);
    return ok;
}

bool TGitManager::CreateBranch(const QString& name) const {
    if (name.trimmed().isEmpty()) return false;
    if (name.contains(' ')) {
        Log("Error: A branch name cannot contain spaces.", uGitColours::Red);
        return false;
    }
    QStringList out, err;
    const bool ok = RunGitLines({"checkout", "-b", name}, out, err);
    LogLinesIfAny(out, uGitColours::White);
    LogLinesIfAny(err, uGitColours::Red);
    return ok;
}

bool TGitManager::DeleteBranch(const QString& name, bool force) const {
    if (name.trimmed().isEmpty()) return false;
    QStringList out, err;
    // -d refuses a branch whose commits are not merged, while -D deletes it anyway.
    const bool ok = RunGitLines({"branch", force ? "-D" : "-d", "--end-of-options", name}, out, err);
    LogLinesIfAny(out, uGitColours::White);
    LogLinesIfAny(err, uGitColours::Red);
    return ok;
}

std::vector<TGitHistoryCommitData> TGitManager::GetHistory(int maxCount, int skip) const {
    // --all walks every ref and not just the current branch, so the graph can show the side
    // branches.
    QStringList args{"log", "--all", "--full-history"};
    // Zero or less means no limit. The third page of 200 commits is asked for with maxCount 200
    // and skip 400.
    if (maxCount > 0) args << "--max-count=" + QString::number(maxCount);
    if (skip > 0) args << "--skip=" + QString::number(skip);
    // Both the hash and the parents are abbreviated, because AssignLanes finds parents by their
    // short hash. The order of the fields is the one ParseHistoryLines has to expect.
    args << QString::fromUtf8("--pretty=format:%h\u00A6%d\u00A6%an\u00A6%at\u00A6%p\u00A6%s") << "--date=iso"
         << "--abbrev-commit";
    QStringList out, err;
    if (!RunGitLines(args, out, err)) {
        LogLinesIfAny(err, uGitColours::Red);
        return {};
    }
    return ParseHistoryLines(out);
}

int TGitManager::GetCommitCount() const {
    QStringList out, err;
    RunGitLines({"rev-list", "--count", "--all"}, out, err);
    const QString errors = err.join('\n').trimmed();
    // An empty repository has no HEAD to count from: that is 0, not an error.
    if (!errors.isEmpty() && out.isEmpty()) {
        Log("Error counting the commits: " + errors, uGitColours::Red);
        return 0;
    }
    return out.isEmpty() ? 0 : out.first().trimmed().toInt();
}

bool TGitManager::GetCommitDetails(const QString& revision, QStringList& details,
                                   std::vector<TGitFileChange>& changes) const {
    details.clear();
    changes.clear();
    QStringList err;
    // The first call brings only the header and message, without a diff; the second, with an empty
    // format, only the changed files.
    if (!RunGitLines({"show", "-s", "--date=format:%d/%m/%Y %H:%M",
                      "--pretty=format:Commit: %H%nAuthor: %an <%ae>%nDate: %ad%n%n%B", "--end-of-options", revision},
                     details, err)) {
        LogLinesIfAny(err, uGitColours::Red);
        return false;
    }
    QByteArray out;
    // When this second call fails, details is already filled although the result is false.
    if (!RunGitText({"show", "--name-status", "-z", "--format=", "--end-of-options", revision}, out, true))
        return false;
    if (!out.isEmpty()) changes = ParseNameStatus(out);
    return true;
}

QString TGitManager::GetHeadCommit() const {
    QStringList out, err;
    // On a branch without commits this fails without a message, and the caller gets an empty
    // string.
    if (!RunGitLines({"rev-parse", "--verify", "-q", "HEAD"}, out, err) || out.isEmpty()) return {};
    return out.first().trimmed();
}

bool TGitManager::GetFileAtRevision(const QString& revision, const QString& path, QByteArray& text) const {
    // "./" makes the path relative to RepositoryFolder, where git runs; without it git would count
    // from the top of the repository.
    if (RunGitText({"show", revision + ":./" + path}, text, false)) return true;
    // RunGit empties the buffer only when it returns -1, so after any other failure it is done
    // here.
    text.clear();
    return false;
}

bool TGitManager::GetChangedFilesSince(const QString& oldRevision, QStringList& files) const {
    files.clear();
    QByteArray out;
    // Without rename detection a renamed file names both of its paths.
    if (!RunGitText({"diff", "--name-only", "--no-renames", "-z", oldRevision, "HEAD", "--"}, out, true)) return false;
    SplitNulSeparated(out, files);
    return true;
}

bool TGitManager::IsRepositoryTop() const {
    QByteArray out;
    if (!RunGitText({"rev-parse", "--show-toplevel"}, out, false)) return false;
    // Both sides are resolved to canonical paths, so a folder reached through a symbolic link
    // still compares equal. A path that does not exist gives an empty string, which must not count
    // as a match.
    const QString top = QFileInfo(QString::fromUtf8(out).trimmed()).canonicalFilePath();
    return !top.isEmpty() && top == QFileInfo(RepositoryFolder).canonicalFilePath();
}

bool TGitManager::IsMerging() const {
    QByteArray out;
    // Git is asked for the place because in a linked work tree .git is a file and MERGE_HEAD lies
    // elsewhere. The answer may be relative to the folder git ran in.
    if (!RunGitText({"rev-parse", "--git-path", "MERGE_HEAD"}, out, false)) return false;
    const QString path = QString::fromUtf8(out).trimmed();
    return !path.isEmpty() && QFileInfo::exists(QDir(RepositoryFolder).absoluteFilePath(path));
}

bool TGitManager::AbortMerge() const {
    QByteArray out;
    return RunGitText({"merge", "--abort"}, out, true);
}

bool TGitManager::CommitMerge() const {
    QByteArray out;
    // --no-edit takes the prepared merge message. An editor opened by git would keep this call
    // waiting.
    if (!RunGitText({"commit", "--no-edit"}, out, true)) return false;
    const QString text = QString::fromUtf8(out).trimmed();
    if (!text.isEmpty()) Log(text, uGitColours::White);
    return true;
}

bool TGitManager::ResolveConflict(const QString& path, bool keepOurs) const {
    QByteArray out, errors;
    // checkout writes the chosen side into the work tree but leaves the path in conflict; the add
    // that follows settles it.
    if (RunGit(RepositoryFolder, {"checkout", keepOurs ? "--ours" : "--theirs", "--", path}, out, errors) == 0)
        return RunGitText({"add", "--", path}, out, true);
    // The chosen side may have deleted the file; any other failure (a lock
    // held for a moment, say) must leave the user's file where it is.
    QByteArray stages;
    if (!RunGitText({"ls-files", "-u", "-z", "--", path}, stages, true)) return false;
    // In the index of a merge, stage 1 is the common ancestor, 2 our side and 3 theirs.
    const int side = keepOurs ? 2 : 3;
    const std::vector<int> present = ParseUnmergedStages(stages);
    // With stages 1 and 3 present and our side wanted, stage 2 is missing: our side deleted the
    // file, and the code goes on to remove it. If the wanted stage exists, or the path is not in
    // conflict at all, the checkout failed for another reason and its error is logged.
    if (present.empty() || std::find(present.begin(), present.end(), side) != present.end()) {
        const QString text = QString::fromUtf8(errors).trimmed();
        if (!text.isEmpty()) Log(text, uGitColours::Red);
        return false;
    }
    return RunGitText({"rm", "--quiet", "--", path}, out, true);
}

bool TGitManager::MarkResolved(const QString& path) const {
    QByteArray out;
    // Takes the file as it stands in the work tree, without looking for conflict markers left in
    // it.
    return RunGitText({"add", "--", path}, out, true);
}
