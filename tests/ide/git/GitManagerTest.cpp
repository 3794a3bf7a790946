/*
 * Drives TGitManager, RunGit and RunProcessToLines against real repositories and checks what git
 * and the disk hold afterwards. A test sets up its state with TTestRepo, which writes files and
 * runs git directly, then acts through the manager and compares the result with raw git output,
 * file contents or the manager's own queries. Refusals and failures show in the return value and,
 * where the text matters, in the log lines and colours the fixture gathers. TNoGitOnPath and
 * TGitStandIn change which git is found, so a test that also needs a repository builds it before
 * creating either of them.
 */
#include "GitTestSupport.h"

#include <QThread>
#include <atomic>

using namespace uGitManager;

namespace {
// Names that a shell, a pattern or an option parser would misread.
const QStringList OddNames = {"with space.kvo", "quote\"d.kvo", "it's.kvo", "new\nline.kvo", "tab\there.kvo",
                              "back\\slash.kvo", "-dash.kvo", QString::fromUtf8("ñandú.kvo"), "*.kvo",
                              "[ab].kvo"};

QStringList StagedPaths(const TTestRepo& repo) {
    QStringList items;
    // With -z git ends each path with a NUL and leaves it unquoted. Without it "ñandú.kvo" or a
    // name with a newline would come back escaped and match no expected name.
    SplitNulSeparated(repo.git({"diff", "--cached", "--name-only", "-z"}), items);
    return items;
}
}  // namespace

// Adds nothing of its own: it gives the suite its name, and log, colours, logged, colourOf and
// clearLog are inherited.
class GitManager : public GitLogFixture {};

TEST_F(GitManager, OddNamesTouchOnlyTheirOwnFile) {
    for (const QString& name : OddNames) {
        SCOPED_TRACE(name.toStdString());
        TTestRepo repo;
        // Files the name could match as a pattern: a.kvo, b.kvo, x.kvo.
        for (const QString& f : QStringList{name, "a.kvo", "b.kvo", "x.kvo"}) repo.write(f, "one\n");
        repo.commitAll("base");
        // All four files differ from HEAD, so a name taken as a pattern betrays itself: "*.kvo"
        // would also stage a.kvo, b.kvo and x.kvo, and "[ab].kvo" would stage a.kvo and b.kvo.
        for (const QString& f : QStringList{name, "a.kvo", "b.kvo", "x.kvo"}) repo.write(f, "two\n");
        TGitManager git(repo.folder);

        ASSERT_TRUE(git.StageFiles({name}));
        EXPECT_EQ(StagedPaths(repo), QStringList{name});
        ASSERT_TRUE(git.UnstageFiles({name}));
        EXPECT_TRUE(StagedPaths(repo).isEmpty());
        // The index is back at "one" after the unstaging, so the discard has to bring back "one"
        // for this file, while a.kvo must keep its uncommitted "two".
        ASSERT_TRUE(git.DiscardChanges({name}));
        EXPECT_EQ(repo.read(name), "one\n");
        EXPECT_EQ(repo.read("a.kvo"), "two\n");

        // The discard left the file equal to HEAD, so it needs new text before there is anything
        // to commit. The other three are still modified but unstaged, and the commit must not pick
        // them up.
        repo.write(name, "three\n");
        ASSERT_TRUE(git.StageFiles({name}));
        ASSERT_TRUE(git.Commit("only " + name));
        QStringList changed;
        // The empty format drops the commit header, which leaves only the changed paths in the
        // output.
        SplitNulSeparated(repo.git({"show", "--name-only", "-z", "--format=", "HEAD"}), changed);
        EXPECT_EQ(changed, QStringList{name});
        QByteArray text;
        ASSERT_TRUE(git.GetFileAtRevision("HEAD", name, text));
        EXPECT_EQ(text, "three\n");
    }
}

TEST_F(GitManager, StatusAndTrackedFilesOnRealChanges) {
    TTestRepo repo;
    // Each file holds its own name as text. With equal contents git could pair new.kvo with
    // del.kvo, which also leaves the index, and report another rename.
    for (const char* f : {"mod.kvo", "del.kvo", "gone.kvo", "old.kvo", "same.kvo"}) repo.write(f, QByteArray(f) + "\n");
    repo.write(".gitignore", "*.log\n");
    repo.commitAll();
    repo.write("mod.kvo", "y\n");
    // Removed from the index but kept on disk, so del.kvo yields two entries: deleted in the
    // index, and untracked.
    repo.git({"rm", "-q", "--cached", "del.kvo"});
    QFile::remove(repo.path("gone.kvo"));
    repo.git({"mv", "old.kvo", "new.kvo"});
    repo.write("added.kvo", "a\n");
    repo.git({"add", "added.kvo"});
    repo.write("untracked.kvo", "u\n");
    repo.write("skip.log", "i\n");
    TGitManager git(repo.folder);
    QStringList got;
    for (const TGitStatusEntry& e : git.GetStatus())
        got << GitFileStatusName(e.IndexStatus) + " " + GitFileStatusName(e.WorkTreeStatus) + " " + e.Path + " " + e.OldPath;
    // Sorting makes the check independent of the order git reports. An entry without an old path
    // ends in a space, and same.kvo (unchanged) and skip.log (ignored) must not appear.
    got.sort();
    EXPECT_EQ(got, (QStringList{"fsAdded fsUnmodified added.kvo ", "fsDeleted fsUnmodified del.kvo ",
                                "fsRenamed fsUnmodified new.kvo old.kvo", "fsUnmodified fsDeleted gone.kvo ",
                                "fsUnmodified fsModified mod.kvo ", "fsUntracked fsUntracked del.kvo ",
                                "fsUntracked fsUntracked untracked.kvo "}));
    EXPECT_TRUE(git.GetTrackedFiles().contains("same.kvo"));
}

TEST_F(GitManager, UnstagingARenameLeavesNeitherPathStaged) {
    TTestRepo repo;
    repo.write("old.kvo", "text\n");
    repo.commitAll();
    repo.git({"mv", "old.kvo", "new.kvo"});
    TGitManager git(repo.folder);
    const auto status = git.GetStatus();
    ASSERT_EQ(status.size(), 1u);
    ASSERT_EQ(status[0].IndexStatus, fsRenamed);
    // One rename entry stands for two index changes, the added new.kvo and the deleted old.kvo.
    // Passing Path alone would leave the deletion staged.
    ASSERT_TRUE(git.UnstageFiles({status[0].Path, status[0].OldPath}));
    EXPECT_TRUE(StagedPaths(repo).isEmpty());
}

TEST_F(GitManager, EmptyInputsStartNoGit) {
    TNoGitOnPath noGit;  // a start would fail loudly in the log
    TGitManager git(QDir::tempPath());
    EXPECT_FALSE(git.StageFiles({}));
    EXPECT_FALSE(git.UnstageFiles({}));
    EXPECT_FALSE(git.DiscardChanges({}));
    EXPECT_FALSE(git.Commit("  \n "));
    EXPECT_FALSE(git.CreateBranch("  "));
    // False alone would not prove that git was never started, since a failed start could return it
    // too. The empty log also shows that these refusals are silent.
    EXPECT_TRUE(log.isEmpty());
}

TEST_F(GitManager, MissingFolderAndMissingGit) {
    // Filled beforehand to show that RunGit empties both buffers even when it cannot start git, so
    // a caller never reads the output of an earlier run.
    QByteArray out = "stale", err = "stale";
    EXPECT_EQ(RunGit("/no/such/folder", {"status"}, out, err), -1);
    EXPECT_TRUE(out.isEmpty() && err.isEmpty());
    QStringList outLines, errLines;
    EXPECT_EQ(RunProcessToLines("git", {"status"}, "/no/such/folder", outLines, errLines), -1);
    EXPECT_EQ(errLines, QStringList{"Error: El directorio de trabajo no existe: /no/such/folder"});

    TTestRepo repo;
    TNoGitOnPath noGit;
    EXPECT_TRUE(GitExecutable().isEmpty());
    out = err = "stale";
    EXPECT_EQ(RunGit(repo.folder, {"status"}, out, err), -1);
    EXPECT_TRUE(out.isEmpty() && err.isEmpty());
    TGitManager git(repo.folder);
    // An empty status can therefore mean that git could not run, not only that the tree has no
    // changes.
    EXPECT_TRUE(git.GetStatus().empty());
    EXPECT_FALSE(git.InitRepository());
}

TEST_F(GitManager, SignalEndedGitIsAFailure) {
    TTestRepo repo;
    // The script kills its own shell, so there is no normal exit code to pass on. RunGit must
    // report -1, as it does when git cannot start.
    TGitStandIn standIn("kill -9 $$");
    QByteArray out, err;
    EXPECT_EQ(RunGit(repo.folder, {"status"}, out, err), -1);
}

TEST_F(GitManager, RunGitFromManyThreadsAtOnce) {
    TTestRepo repo;
    repo.write("a.kvo", "base\n");
    repo.commitAll();
    // Atomic because eight threads add to it. Each runs git five times with its own buffers, and a
    // run counts only if it exits with 0 and returns exactly "base\n", so 8 x 5 = 40 means no call
    // failed or got another's output.
    std::atomic<int> good{0};
    std::vector<QThread*> threads;
    for (int i = 0; i < 8; ++i) {
        threads.push_back(QThread::create([&] {
            for (int k = 0; k < 5; ++k) {
                QByteArray out, err;
                if (RunGit(repo.folder, {"show", "HEAD:./a.kvo"}, out, err) == 0 && out == "base\n") ++good;
            }
        }));
        threads.back()->start();
    }
    for (QThread* t : threads) {
        // A QThread must have finished before it is deleted, and the lambdas refer to repo and
        // good on this stack frame.
        t->wait();
        delete t;
    }
    EXPECT_EQ(good, 40);
}

TEST_F(GitManager, InitialCommitWithIgnoreRulesAndWithoutIdentity) {
    TTestRepo repo(false);
    repo.write("Code/main.kvo", "print 1\n");
    repo.write("Build/out.kxr", "bin");
    repo.write("Config/windows.cfg", "{\"mqtt_password\":\"p\"}");
    repo.write("nested/inner.kvo", "x");
    // A repository without commits inside the project: git refuses to add such a folder, so the
    // initial commit has to leave it out and say so.
    TestGit(repo.path("nested"), {"init", "-q"});
    TGitManager git(repo.folder);
    // Written before the commit so that the rules already apply and .gitignore itself is part of
    // it.
    ASSERT_TRUE(git.WriteDefaultGitignore());
    ASSERT_TRUE(git.CreateInitialCommit("First commit"));
    QStringList files;
    SplitNulSeparated(repo.git({"ls-files", "-z"}), files);
    EXPECT_EQ(files, (QStringList{".gitignore", "Code/main.kvo"}));
    EXPECT_TRUE(logged("Skipped \"nested/\": it is a git repository of its own."));
    EXPECT_EQ(colourOf("Skipped"), uGitColours::Yellow);
    // With no identity configured, the commit is still made, under this author name.
    EXPECT_EQ(repo.git({"log", "-1", "--format=%an"}).trimmed(), "KIVO IDE");
}

TEST_F(GitManager, RepositoryTopInALinkedWorktreeAndNotInASubfolder) {
    TTestRepo repo;
    repo.write("a.kvo", "a");
    repo.commitAll();
    const QString linked = repo.root() + "/linked";
    // In a linked worktree .git is a file, not a folder, so testing for a .git folder would not
    // recognise this top.
    repo.git({"worktree", "add", "-q", "-b", "side", linked});
    EXPECT_TRUE(TGitManager(linked).IsRepositoryTop());
    QDir().mkpath(repo.path("Code"));
    EXPECT_FALSE(TGitManager(repo.path("Code")).IsRepositoryTop());
    EXPECT_FALSE(TGitManager(repo.root()).IsRepositoryTop());
    // The linked worktree lists the main one's branch as a plain name.
    bool sawMain = false;
    for (const TGitBranch& b : TGitManager(linked).GetBranches()) {
        // Git marks a branch checked out in another worktree with "+" in its branch list. The mark
        // must be stripped, and main must not count as current here.
        if (b.Name == "main") sawMain = !b.IsCurrent;
        EXPECT_FALSE(b.Name.startsWith('+'));
    }
    EXPECT_TRUE(sawMain);
    EXPECT_EQ(TGitManager(linked).GetCurrentBranch(), "side");
}

TEST_F(GitManager, BranchesCreateSwitchDelete) {
    TTestRepo repo;
    repo.write("a.kvo", "a\n");
    repo.commitAll();
    TGitManager git(repo.folder);
    EXPECT_FALSE(git.CreateBranch("with space"));
    EXPECT_TRUE(logged("Error: A branch name cannot contain spaces."));
    clearLog();
    // "-x" could be read as an option and git's naming rules forbid "..". Each refusal logs one
    // line, hence the two below.
    EXPECT_FALSE(git.CreateBranch("-x"));
    EXPECT_FALSE(git.CreateBranch("a..b"));
    ASSERT_EQ(log.size(), 2);
    EXPECT_TRUE(log[0].contains("not a valid branch name"));
    EXPECT_EQ(colours[0], uGitColours::Red);
    ASSERT_TRUE(git.CreateBranch("feature"));
    // CreateBranch also switches to the new branch, so the commit that follows lands on feature.
    EXPECT_EQ(git.GetCurrentBranch(), "feature");
    repo.write("b.kvo", "b\n");
    repo.commitAll("on feature");

    QStringList changed;
    ASSERT_TRUE(git.CheckoutBranch("main", changed));
    // The list names the files that differ between the two commits: b.kvo exists only on feature,
    // so going back to main removes it.
    EXPECT_EQ(changed, QStringList{"b.kvo"});
    clearLog();
    EXPECT_FALSE(git.DeleteBranch("main", false));  // current
    EXPECT_FALSE(git.DeleteBranch("feature", false));  // not merged
    EXPECT_TRUE(logged("not fully merged"));
    EXPECT_TRUE(git.DeleteBranch("feature", true));

    // A switch refused by local changes leaves everything as it was.
    git.CreateBranch("other");
    // The branch other changes a.kvo in a commit, so switching to it would overwrite the
    // uncommitted edit made on main, and git refuses.
    repo.write("a.kvo", "other\n");
    repo.commitAll();
    git.CheckoutBranch("main", changed);
    repo.write("a.kvo", "local edit\n");
    EXPECT_FALSE(git.CheckoutBranch("other", changed));
    EXPECT_EQ(git.GetCurrentBranch(), "main");
    EXPECT_EQ(repo.read("a.kvo"), "local edit\n");

    // Detached: no current branch.
    repo.git({"checkout", "-q", "--detach", "HEAD"});
    EXPECT_EQ(git.GetCurrentBranch(), "");
    // On a detached HEAD git lists a placeholder such as "(HEAD detached at ...)" among the
    // branches, which must not come back as a branch.
    for (const TGitBranch& b : git.GetBranches()) {
        EXPECT_FALSE(b.IsCurrent);
        EXPECT_FALSE(b.Name.contains("detached"));
    }
}

TEST_F(GitManager, CheckoutWithoutCommits) {
    TTestRepo repo;
    QStringList changed;
    // CheckoutBranch needs the commit it leaves. A repository without commits has none, so it
    // stops before switching.
    EXPECT_FALSE(TGitManager(repo.folder).CheckoutBranch("main", changed));
    EXPECT_TRUE(logged("Error: Could not determine the current commit before the checkout."));
}

TEST_F(GitManager, HistoryPagesDetailsAndCount) {
    TTestRepo repo;
    repo.write("a.kvo", "a\n");
    repo.commitAll("first");
    repo.git({"mv", "a.kvo", "b.kvo"});
    repo.git({"commit", "-q", "-m", QString::fromUtf8("second \u00A6 cut")});
    TGitManager git(repo.folder);
    EXPECT_EQ(git.GetCommitCount(), 2);
    const auto page = git.GetHistory(1);
    ASSERT_EQ(page.size(), 1u);
    // The subject ends at the broken bar, and the space before it is kept.
    EXPECT_EQ(page[0].Subject, "second ");
    EXPECT_EQ(page[0].Parents.size(), 1);
    // The second argument skips commits from the newest: skipping one reaches "first", the root
    // commit, which has no parents.
    const auto next = git.GetHistory(1, 1);
    ASSERT_EQ(next.size(), 1u);
    EXPECT_TRUE(next[0].Parents.isEmpty());
    QStringList details;
    std::vector<TGitFileChange> changes;
    ASSERT_TRUE(git.GetCommitDetails(page[0].ShortHash, details, changes));
    EXPECT_TRUE(details[0].startsWith("Commit: "));
    EXPECT_EQ(details[1], "Author: Test User <test@example.com>");
    ASSERT_EQ(changes.size(), 1u);
    EXPECT_EQ(changes[0].Status, fsRenamed);
    EXPECT_EQ(changes[0].OldPath, "a.kvo");
    EXPECT_EQ(changes[0].Path, "b.kvo");
    EXPECT_EQ(TGitManager(TTestRepo().folder).GetCommitCount(), 0);
}

// A conflict on every file named, between main and "theirs".
static void MakeConflict(const TTestRepo& repo, const QStringList& files, bool theirsDeletes = false) {
    // Both branches rewrite the same single line of a common base, so git cannot combine them and
    // the final merge stops with the files unmerged.
    for (const QString& f : files) repo.write(f, "base\n");
    repo.commitAll("base");
    repo.git({"checkout", "-q", "-b", "theirs"});
    for (const QString& f : files) {
        // A deletion on one side against an edit on the other also conflicts, but the index then
        // holds no "theirs" version to check out.
        if (theirsDeletes) repo.git({"rm", "-q", "--", f});
        else repo.write(f, "theirs\n");
    }
    repo.commitAll("theirs");
    repo.git({"checkout", "-q", "main"});
    for (const QString& f : files) repo.write(f, "mine\n");
    repo.commitAll("mine");
    repo.git({"merge", "theirs"});
}

TEST_F(GitManager, ResolveConflictKeepsASideOrRemovesTheDeletedOne) {
    TTestRepo repo;
    MakeConflict(repo, {"a.kvo", "b.kvo"});
    TGitManager git(repo.folder);
    EXPECT_TRUE(git.IsMerging());
    // True keeps the current branch's side, false the side being merged in. Both files must be
    // resolved before CommitMerge can succeed.
    EXPECT_TRUE(git.ResolveConflict("a.kvo", true));
    EXPECT_EQ(repo.read("a.kvo"), "mine\n");
    EXPECT_TRUE(git.ResolveConflict("b.kvo", false));
    EXPECT_EQ(repo.read("b.kvo"), "theirs\n");
    EXPECT_TRUE(git.CommitMerge());
    EXPECT_FALSE(git.IsMerging());

    TTestRepo deleted;
    MakeConflict(deleted, {"d.kvo"}, true);
    TGitManager g2(deleted.folder);
    // The chosen side deleted the file, so keeping that side means removing it from disk and
    // staging the deletion.
    EXPECT_TRUE(g2.ResolveConflict("d.kvo", false));
    EXPECT_FALSE(deleted.exists("d.kvo"));
    EXPECT_TRUE(deleted.porcelain().contains("D  d.kvo"));
}

TEST_F(GitManager, FailedCheckoutOfASideLeavesTheFile) {
    TTestRepo repo;
    MakeConflict(repo, {"a.kvo"});
    const QByteArray before = repo.read("a.kvo");
    // Fails only the calls that carry --ours, with git's lock error and exit code 128, and hands
    // the rest to the real git. Such a failure must not be taken for a side that deleted the file,
    // or the user's file would be removed.
    TGitStandIn standIn(R"(for a in "$@"; do [ "$a" = "--ours" ] && { echo "fatal: Unable to create '.git/index.lock': File exists." >&2; exit 128; }; done
exec "$REAL_GIT" "$@")");
    TGitManager git(repo.folder);
    EXPECT_FALSE(git.ResolveConflict("a.kvo", true));
    EXPECT_TRUE(repo.exists("a.kvo"));
    EXPECT_EQ(repo.read("a.kvo"), before);
    EXPECT_TRUE(logged("index.lock"));
    EXPECT_TRUE(repo.porcelain().contains("UU a.kvo"));
}

TEST_F(GitManager, AbortMergeAndMarkResolved) {
    TTestRepo repo;
    MakeConflict(repo, {"a.kvo"});
    TGitManager git(repo.folder);
    // Marking the file resolved does not end the merge: it stays open until it is committed or
    // aborted, and the abort still brings back "mine".
    EXPECT_TRUE(git.MarkResolved("a.kvo"));
    EXPECT_TRUE(git.IsMerging());
    EXPECT_TRUE(git.AbortMerge());
    EXPECT_FALSE(git.IsMerging());
    EXPECT_EQ(repo.read("a.kvo"), "mine\n");
}
