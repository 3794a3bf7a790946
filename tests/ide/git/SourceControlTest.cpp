#include "SourceControlSupport.h"
#include "shell/uCodeEditorService.h"
#include "shell/uIdeSubsystem.h"

class SourceControl : public SourceControlFixture {};

TEST_F(SourceControl, ViewsFollowTheProjectFolder) {
    control->Reload();
    settle();
    EXPECT_EQ(control->View(), TSourceControl::vBlank);

    QTemporaryDir plain;
    open(plain.path());
    EXPECT_EQ(control->View(), TSourceControl::vInit);
    EXPECT_EQ(control->InitText(), "This project is not under version control yet.");
    EXPECT_TRUE(control->InitEnabled());

    {
        TNoGitOnPath noGit;
        open(plain.path());
        EXPECT_EQ(control->View(), TSourceControl::vInit);
        EXPECT_EQ(control->InitText(), "Git was not found. Install git so that the \"git\" program is on the PATH.");
        EXPECT_FALSE(control->InitEnabled());
    }

    // A folder inside a repository is not one, a linked worktree is.
    TTestRepo repo;
    repo.write("Code/a.kvo", "a\n");
    repo.commitAll();
    open(repo.path("Code"));
    EXPECT_EQ(control->View(), TSourceControl::vInit);
    const QString linked = repo.root() + "/linked";
    repo.git({"worktree", "add", "-q", "-b", "side", linked});
    open(linked);
    EXPECT_EQ(control->View(), TSourceControl::vMain);
    EXPECT_EQ(unstaged(), QStringList{"Code/a.kvo=Unmodified"});

    manager->ProjectFolder.clear();
    control->ReloadForProject();
    settle();
    EXPECT_EQ(control->View(), TSourceControl::vBlank);
    EXPECT_TRUE(control->Unstaged.Rows().empty());
}

TEST_F(SourceControl, InitializeRepositoryWritesIgnoreRulesAndCommits) {
    TTestRepo scratch;
    QTemporaryDir project;
    // No identity on this machine: the first commit still goes in.
    QDir().mkpath(project.path() + "/Code");
    QFile(project.path() + "/Code/main.kvo").open(QIODevice::WriteOnly);
    QDir().mkpath(project.path() + "/Config");
    QFile cfg(project.path() + "/Config/windows.cfg");
    cfg.open(QIODevice::WriteOnly);
    cfg.write("{\"mqtt_password\":\"x\"}");
    cfg.close();
    QDir().mkpath(project.path() + "/nested");
    TestGit(project.path() + "/nested", {"init", "-q"});
    open(project.path());
    ASSERT_EQ(control->View(), TSourceControl::vInit);
    control->InitializeRepository();
    settle();
    settle();
    EXPECT_TRUE(messages.isEmpty()) << messages.join("\n").toStdString();
    const QStringList expected = {"Initializing local repository...", "Repository initialized. Creating first commit...",
                                  "First commit created successfully."};
    for (const QString& line : expected) EXPECT_TRUE(logged(line)) << line.toStdString();
    EXPECT_TRUE(logged("Skipped \"nested/\": it is a git repository of its own."));
    EXPECT_EQ(control->View(), TSourceControl::vMain);
    EXPECT_EQ(unstaged(), (QStringList{".gitignore=Unmodified", "Code/main.kvo=Unmodified", "nested/=Untracked"}));
}

TEST_F(SourceControl, StageUnstageCommit) {
    TTestRepo repo;
    repo.write("a.kvo", "a\n");
    repo.write("b.kvo", "b\n");
    repo.commitAll();
    repo.write("a.kvo", "changed\n");
    repo.git({"mv", "b.kvo", "c.kvo"});
    open(repo.folder);
    EXPECT_EQ(staged(), QStringList{"c.kvo=Renamed"});
    EXPECT_EQ(unstaged(), QStringList{"a.kvo=Modified"});
    EXPECT_GT(host->gutterRefreshes, 0);

    // The rename unstaged: neither of its paths stays staged.
    control->Unstage({rowOf(control->Staged, "c.kvo")});
    settle();
    EXPECT_TRUE(staged().isEmpty());
    EXPECT_TRUE(unstaged().contains("b.kvo=Deleted"));
    EXPECT_TRUE(unstaged().contains("c.kvo=Untracked"));

    control->Stage({rowOf(control->Unstaged, "a.kvo")});
    settle();
    EXPECT_EQ(staged(), QStringList{"a.kvo=Modified"});

    EXPECT_FALSE(control->Commit(" \n  "));
    EXPECT_EQ(messages, QStringList{"Version Control: Please enter a commit message."});
    bool committed = false;
    QObject::connect(control.get(), &TSourceControl::CommitSucceeded, [&] { committed = true; });
    EXPECT_TRUE(control->Commit("Briefly describe the changes made."));
    settle();
    EXPECT_TRUE(committed);
    EXPECT_EQ(repo.git({"log", "-1", "--format=%s"}).trimmed(), "Briefly describe the changes made.");
    EXPECT_TRUE(staged().isEmpty());
    EXPECT_TRUE(unstaged().contains("a.kvo=Unmodified"));
}

TEST_F(SourceControl, ChangeRequestsForTheViewer) {
    TTestRepo repo;
    repo.write("a.kvo", "one\n");
    repo.write("old.txt", "text\n");
    repo.commitAll();
    repo.write("a.kvo", "two\n");
    repo.git({"mv", "old.txt", "new.txt"});
    repo.write("fresh.txt", "new\n");
    open(repo.folder);
    host->unsaved << "new.txt";
    control->ShowChanges(entry("a.kvo"));
    control->ShowChanges(entry("new.txt"));
    control->ShowChanges(entry("fresh.txt"));
    settle();
    ASSERT_EQ(diffs.size(), 1u);  // a newer request of the viewer replaces one still waiting
    diffs.clear();
    for (const char* p : {"a.kvo", "new.txt", "fresh.txt"}) {
        control->ShowChanges(entry(p));
        settle();
    }
    ASSERT_EQ(diffs.size(), 3u);
    EXPECT_EQ(diffs[0].LeftText, "one\n");
    EXPECT_EQ(diffs[0].RightText, "two\n");
    EXPECT_TRUE(diffs[0].CanDiscard && diffs[0].Kvo);
    EXPECT_EQ(diffs[1].Note, "(renamed from old.txt)  The editor has unsaved changes: they are not shown here.");
    EXPECT_FALSE(diffs[1].CanDiscard);
    EXPECT_FALSE(diffs[2].LeftExists);
    EXPECT_TRUE(diffs[2].RightExists);

    control->ShowChanges(entry("no-such"));
    settle();
    control->ShowChanges(TGitStatusEntry{fsUnmodified, fsUnmodified, "same", {}});
    EXPECT_TRUE(logged("\"same\" has no changes since the last commit."));
}

TEST_F(SourceControl, HistoryPagesDetailsAndTheViewerOnACommit) {
    TTestRepo repo;
    repo.write("a.kvo", "a\n");
    repo.commitAll("first");
    repo.git({"mv", "a.kvo", "b.kvo"});
    repo.commitAll("renamed");
    open(repo.folder);
    control->ShowHistory(true);
    EXPECT_EQ(control->HistoryButtonCaption(), "Loading...");
    EXPECT_FALSE(control->HistoryButtonEnabled());
    settle();
    EXPECT_EQ(control->View(), TSourceControl::vHistory);
    EXPECT_EQ(control->HistoryButtonCaption(), "History");
    EXPECT_EQ(control->BranchLabel(), "Branch: main");
    EXPECT_EQ(control->CommitsLabel(), "Total Commits: 2");
    ASSERT_EQ(control->History.Count(), 2);
    control->SelectCommit(0);
    settle();
    ASSERT_EQ(control->ChangedFiles().size(), 1u);
    EXPECT_EQ(control->ChangedFiles()[0].OldPath, "a.kvo");
    control->ShowCommitChange(0);
    settle();
    ASSERT_EQ(diffs.size(), 1u);
    EXPECT_EQ(diffs[0].Note, "(renamed from a.kvo)");
    EXPECT_EQ(diffs[0].LeftText, diffs[0].RightText);
    // The root commit: the commit before does not exist.
    control->SelectCommit(1);
    settle();
    control->ShowCommitChange(0);
    settle();
    ASSERT_EQ(diffs.size(), 2u);
    EXPECT_FALSE(diffs[1].LeftExists);
    EXPECT_EQ(diffs[1].RightTitle, "commit " + control->SelectedCommitHash());
    control->ShowHistory(false);
    EXPECT_EQ(control->View(), TSourceControl::vMain);

    TTestRepo empty;
    open(empty.folder);
    control->ShowHistory(true);
    settle();
    EXPECT_TRUE(logged("No commits in the history, or it could not be loaded."));
    EXPECT_EQ(control->CommitsLabel(), "Total Commits: 0");
}

TEST_F(SourceControl, BranchCommandsAndTheirQuestions) {
    TTestRepo repo;
    repo.write("a.kvo", "a\n");
    repo.commitAll();
    repo.git({"branch", "feature"});
    open(repo.folder);
    control->DeleteLocalBranch(branchRow("main"));
    EXPECT_EQ(messages.takeLast(), "Version Control: You cannot delete the branch you are currently on.");
    answer = false;  // No, or the dialog closed
    control->DeleteLocalBranch(branchRow("feature"));
    settle();
    EXPECT_EQ(questions.takeLast(), "Delete Local Branch: Are you sure you want to delete the local branch \"feature\"?");
    EXPECT_NE(branchRow("feature"), -1);
    control->MergeBranch(branchRow("main"));
    EXPECT_EQ(messages.takeLast(), "Version Control: You cannot merge a branch into itself.");

    uPrompts::SetInputHandler([](const QString&, const QString&, QString& value) {
        value = "  topic  ";
        return true;
    });
    control->NewBranch();
    settle();
    EXPECT_TRUE(logged("Creating branch \"topic\" and switching to it..."));
    EXPECT_TRUE(logged("Branch created successfully."));
    EXPECT_EQ(control->Branches.Branch(control->Branches.CurrentRow())->Name, "topic");

    control->SwitchToBranch("main");
    settle();
    EXPECT_TRUE(logged("Branch switch completed."));
    EXPECT_GE(host->saves, 1);
    answer = true;
    control->DeleteLocalBranch(branchRow("topic"));
    settle();
    EXPECT_TRUE(logged("Local branch \"topic\" deleted."));
    EXPECT_EQ(branchRow("topic"), -1);

    // Refused by local changes: the dialog, and everything as it was.
    repo.git({"checkout", "-q", "feature"});
    repo.write("a.kvo", "feature\n");
    repo.commitAll();
    repo.git({"checkout", "-q", "main"});
    repo.write("a.kvo", "local\n");
    control->Refresh();
    settle();
    messages.clear();
    control->SwitchToBranch("feature");
    settle();
    ASSERT_EQ(messages.size(), 1);
    EXPECT_TRUE(messages[0].startsWith("Switch branch: Could not switch to the branch \"feature\"."));
    EXPECT_EQ(repo.read("a.kvo"), "local\n");
}

namespace {
struct TGutterCounter : ICodeEditorService {
    int refreshes = 0;
    void RefreshGitState() override { ++refreshes; }
};
}  // namespace

// The host source control gets in the IDE sends the gutter refresh to the code editor.
TEST(SourceControlHost, TheEditorsGutterFollowsAGitOperation) {
    ISourceControlHost plain;
    plain.RefreshEditorGitState();   // no editor: nothing to refresh, nothing breaks
    auto editor = std::make_shared<TGutterCounter>();
    ProvideService<ICodeEditorService>(editor);
    plain.RefreshEditorGitState();
    ProvideService<ICodeEditorService>(nullptr);
    EXPECT_EQ(editor->refreshes, 1);
}
