#include "GitTestSupport.h"

using namespace uGitManager;

namespace {
QByteArray Nul(std::initializer_list<const char*> items) {
    QByteArray b;
    for (const char* i : items) b += QByteArray(i) + '\0';
    return b;
}
QString Entry(const TGitStatusEntry& e) {
    return GitFileStatusName(e.IndexStatus) + "/" + GitFileStatusName(e.WorkTreeStatus) + " " + e.Path +
           (e.OldPath.isEmpty() ? "" : " <- " + e.OldPath);
}
}  // namespace

TEST(GitParsers, SplitNulSeparated) {
    struct Case {
        QByteArray text;
        QStringList items;
    } cases[] = {
        {"", {}},
        {QByteArray("a\0b\0", 4), {"a", "b"}},
        {QByteArray("a\0\0b", 4), {"a", "", "b"}},
        {"tail", {"tail"}},
    };
    for (const Case& c : cases) {
        QStringList items{"stale"};
        SplitNulSeparated(c.text, items);
        EXPECT_EQ(items, c.items);
    }
}

TEST(GitParsers, StatusPorcelainTable) {
    struct Case {
        QByteArray raw;
        QStringList entries;
    } cases[] = {
        {"", {}},
        {Nul({"R  new/name.kvo", "old/name.kvo"}), {"fsRenamed/fsUnmodified new/name.kvo <- old/name.kvo"}},
        {Nul({"UU a", "AA b", "DD c", "AU d", "UD e"}),
         {"fsUpdatedButUnmerged/fsUpdatedButUnmerged a", "fsUpdatedButUnmerged/fsUpdatedButUnmerged b",
          "fsUpdatedButUnmerged/fsUpdatedButUnmerged c", "fsUpdatedButUnmerged/fsUpdatedButUnmerged d",
          "fsUpdatedButUnmerged/fsUpdatedButUnmerged e"}},
        {Nul({"?? u", "MM m", "A  s", "T  t"}),
         {"fsUntracked/fsUntracked u", "fsModified/fsModified m", "fsAdded/fsUnmodified s",
          "fsUnmodified/fsUnmodified t"}},
        {Nul({"M ", "?? x"}), {"fsUntracked/fsUntracked x"}},
        // A rename as the last item, its old path missing.
        {Nul({"R  only"}), {"fsRenamed/fsUnmodified only"}},
    };
    for (const Case& c : cases) {
        QStringList got;
        for (const TGitStatusEntry& e : ParseStatusPorcelain(c.raw)) got << Entry(e);
        EXPECT_EQ(got, c.entries) << c.raw.toStdString();
    }
    EXPECT_EQ(GitFileStatusText(fsAdded), "Staged");
    EXPECT_EQ(GitFileStatusText(fsUpdatedButUnmerged), "Conflict");
    EXPECT_EQ(GitFileStatusText(TGitFileStatus(42)), "");
}

TEST(GitParsers, BranchListAsGitPrintsIt) {
    const auto branches = ParseBranchList(
        {"* main", "  feature", "  remotes/origin/HEAD -> origin/main", "  remotes/origin/main", ""});
    ASSERT_EQ(branches.size(), 3u);
    EXPECT_TRUE(branches[0].IsCurrent);
    EXPECT_EQ(branches[0].Name, "main");
    EXPECT_FALSE(branches[1].IsCurrent || branches[1].IsRemote);
    EXPECT_TRUE(branches[2].IsRemote);
    EXPECT_EQ(branches[2].Name, "remotes/origin/main");
    EXPECT_EQ(branches[2].DisplayName, "origin/main");
}

TEST(GitParsers, BranchRefs) {
    QByteArray raw;
    raw += QByteArray("refs/heads/main\0", 16) + "\n";
    raw += QByteArray("refs/heads/fix/x\0", 17) + "\n";
    raw += QByteArray("refs/remotes/origin/HEAD\0refs/remotes/origin/main", 49) + "\n";
    raw += QByteArray("refs/remotes/origin/main\0", 25) + "\n";
    const auto branches = ParseBranchRefs(raw, "main");
    ASSERT_EQ(branches.size(), 3u);
    EXPECT_TRUE(branches[0].IsCurrent);
    EXPECT_EQ(branches[1].Name, "fix/x");
    EXPECT_FALSE(branches[1].IsCurrent);
    EXPECT_EQ(branches[2].Name, "remotes/origin/main");
    EXPECT_EQ(branches[2].DisplayName, "origin/main");
    // A detached HEAD: no branch is current.
    for (const TGitBranch& b : ParseBranchRefs(raw, "")) EXPECT_FALSE(b.IsCurrent);
}

TEST(GitParsers, NameStatus) {
    const auto changes = ParseNameStatus(Nul({"M", "a.kvo", "R087", "old.kvo", "new.kvo", "A", "b", "D"}));
    ASSERT_EQ(changes.size(), 3u);
    EXPECT_EQ(changes[0].Status, fsModified);
    EXPECT_EQ(changes[1].Status, fsRenamed);
    EXPECT_EQ(changes[1].Path, "new.kvo");
    EXPECT_EQ(changes[1].OldPath, "old.kvo");
    EXPECT_EQ(changes[2].Path, "b");
}

TEST(GitParsers, HistoryLines) {
    const QString s = QString(QChar(0x00A6));
    const auto commits = ParseHistoryLines({
        "abc" + s + " (HEAD -> main)" + s + "Ann" + s + "86400" + s + "p1 p2" + s + "Merge " + s + "rest",
        "def" + s + "" + s + "Bob" + s + "x" + s + "" + s + "root",
        "short" + s + s + s + s,
    });
    ASSERT_EQ(commits.size(), 2u);
    EXPECT_EQ(commits[0].Refs, "(HEAD -> main)");
    EXPECT_EQ(commits[0].Subject, "Merge ");
    EXPECT_EQ(commits[0].Parents, (QStringList{"p1", "p2"}));
    EXPECT_DOUBLE_EQ(commits[0].Date, 25570.0);
    EXPECT_DOUBLE_EQ(commits[1].Date, 25569.0);
    EXPECT_TRUE(commits[1].Parents.isEmpty());
    EXPECT_EQ(commits[1].Lane, -1);
}

TEST(GitParsers, SecretsAndConflictMarks) {
    EXPECT_EQ(MaskSecrets("fatal: https://ann:s3cr%40t@host/x.git not found"),
              "fatal: https://ann:***@host/x.git not found");
    EXPECT_EQ(MaskSecrets("ssh://git@host/x and https://host/y"), "ssh://git@host/x and https://host/y");
    EXPECT_TRUE(HasConflictMarks("<<<<<<< HEAD\na\n=======\nb\n>>>>>>> x\n"));
    EXPECT_TRUE(HasConflictMarks("a\n>>>>>>> theirs\n"));
    EXPECT_FALSE(HasConflictMarks("=======\n=======\n"));
    EXPECT_EQ(ParseUnmergedStages(Nul({"100644 aaa 1\tf", "100644 bbb 3\tf"})), (std::vector<int>{1, 3}));
}
