#include "GitTestSupport.h"

#include "git/uGitHistory.h"
#include "git/uGitStatusList.h"

using namespace uGitStatusList;

namespace {
QStringList Rows(const std::vector<TGitStatusRow>& rows) {
    QStringList out;
    for (const TGitStatusRow& r : rows)
        out << r.Entry.Path + "|" + r.Text + "|" + QString::number(r.Colour, 16).toUpper();
    return out;
}
}  // namespace

TEST(GitStatusLists, PlacementTextsAndColours) {
    const std::vector<TGitStatusEntry> status = {
        {fsUnmodified, fsModified, "mod", {}},     {fsAdded, fsUnmodified, "new", {}},
        {fsModified, fsModified, "both", {}},      {fsUntracked, fsUntracked, "u", {}},
        {fsUpdatedButUnmerged, fsUpdatedButUnmerged, "c1", {}},
        {fsRenamed, fsUnmodified, "to", "from"},   {fsDeleted, fsUnmodified, "gone", {}},
        {fsUntracked, fsUntracked, "gone", {}},    {fsUpdatedButUnmerged, fsUpdatedButUnmerged, "c2", {}},
    };
    // ls-files lists a conflict once per stage.
    const QStringList tracked = {"both", "c1", "c1", "c1", "c2", "c2", "mod", "same"};
    const TGitStatusLists lists = BuildStatusLists(status, tracked);
    EXPECT_EQ(Rows(lists.Staged), (QStringList{"both|Modified|5CE0E0", "new|Staged|87E387",
                                               "to|Renamed|F0D0A9", "gone|Deleted|8181FA"}));
    EXPECT_EQ(Rows(lists.Unstaged), (QStringList{"c1|Conflict|55A8FF", "c2|Conflict|55A8FF", "mod|Modified|5CE0E0",
                                                 "same|Unmodified|CCCCCC", "u|Untracked|FFDDAA"}));
}

TEST(GitStatusLists, WhatMayBeDoneWithAnEntry) {
    struct Case {
        TGitStatusEntry e;
        bool changes, discard, conflict;
    } cases[] = {
        {{fsUnmodified, fsModified, "m", {}}, true, true, false},
        {{fsUnmodified, fsDeleted, "d", {}}, true, true, false},
        {{fsDeleted, fsUnmodified, "d", {}}, true, true, false},
        {{fsUntracked, fsUntracked, "u", {}}, true, false, false},
        {{fsAdded, fsUnmodified, "a", {}}, true, false, false},
        {{fsRenamed, fsUnmodified, "r", "o"}, true, false, false},
        {{fsCopied, fsUnmodified, "c", "o"}, true, false, false},
        {{fsUnmodified, fsUnmodified, "s", {}}, false, false, false},
        {{fsUpdatedButUnmerged, fsUpdatedButUnmerged, "x", {}}, true, false, true},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(HasChanges(&c.e), c.changes) << c.e.Path.toStdString();
        EXPECT_EQ(CanDiscard(&c.e), c.discard) << c.e.Path.toStdString();
        EXPECT_EQ(IsConflict(&c.e), c.conflict) << c.e.Path.toStdString();
    }
    EXPECT_FALSE(HasChanges(nullptr) || CanDiscard(nullptr) || IsConflict(nullptr));
}

TEST(GitStatusLists, EveryConflictKindListedOnceFromRealGit) {
    TTestRepo repo;
    for (const char* f : {"uu.kvo", "du.kvo", "ud.kvo", "same.kvo"}) repo.write(f, "base\n");
    repo.commitAll("base");
    repo.git({"checkout", "-q", "-b", "theirs"});
    repo.write("uu.kvo", "theirs\n");
    repo.write("du.kvo", "theirs\n");
    repo.git({"rm", "-q", "ud.kvo"});
    repo.write("aa.kvo", "theirs\n");
    repo.commitAll("theirs");
    repo.git({"checkout", "-q", "main"});
    repo.write("uu.kvo", "mine\n");
    repo.git({"rm", "-q", "du.kvo"});
    repo.write("ud.kvo", "mine\n");
    repo.write("aa.kvo", "mine\n");
    repo.commitAll("mine");
    repo.git({"merge", "theirs"});
    TGitManager git(repo.folder);
    const TGitStatusLists lists = BuildStatusLists(git.GetStatus(), git.GetTrackedFiles());
    EXPECT_TRUE(lists.Staged.empty());
    QStringList rows = Rows(lists.Unstaged);
    ASSERT_EQ(rows.size(), 5);
    EXPECT_EQ(rows.last(), "same.kvo|Unmodified|CCCCCC");
    rows.removeLast();
    rows.sort();
    EXPECT_EQ(rows, (QStringList{"aa.kvo|Conflict|55A8FF", "du.kvo|Conflict|55A8FF", "ud.kvo|Conflict|55A8FF",
                                 "uu.kvo|Conflict|55A8FF"}));
}

namespace {
TGitHistoryCommitData C(const char* hash, QStringList parents, const char* refs = "") {
    TGitHistoryCommitData c;
    c.ShortHash = hash;
    c.Parents = std::move(parents);
    c.Refs = refs;
    return c;
}
std::vector<int> Lanes(std::vector<TGitHistoryCommitData> commits) {
    uGitHistory::AssignLanes(commits);
    std::vector<int> lanes;
    for (const auto& c : commits) lanes.push_back(c.Lane);
    return lanes;
}
}  // namespace

TEST(GitHistoryLanes, TheLaneCases) {
    EXPECT_EQ(Lanes({C("c", {"b"}, "(HEAD -> main)"), C("b", {"a"}), C("a", {})}), (std::vector<int>{0, 0, 0}));
    // Two children of A: the older continues lane 0, the newer takes lane 1.
    EXPECT_EQ(Lanes({C("c", {"a"}), C("b", {"a"}), C("a", {})}), (std::vector<int>{1, 0, 0}));
    // A merge takes its first parent's lane and frees the second's.
    EXPECT_EQ(Lanes({C("n", {"m"}), C("m", {"b", "c"}), C("c", {"a"}), C("b", {"a"}), C("a", {})}),
              (std::vector<int>{0, 0, 1, 0, 0}));
    // A parent not loaded: the lowest free lane.
    EXPECT_EQ(Lanes({C("x", {"elsewhere"})}), (std::vector<int>{0}));
    // More than 20 lanes at once: lane 0.
    std::vector<TGitHistoryCommitData> many;
    for (int i = 0; i < 22; ++i) many.push_back(C(QByteArray::number(i).constData(), {}));
    const std::vector<int> lanes = Lanes(many);
    EXPECT_EQ(lanes[0], 0);
    EXPECT_EQ(lanes[1], 0);
    EXPECT_EQ(lanes[2], 19);
    EXPECT_EQ(uGitHistory::LaneColour(1), 0x87E387u);
    EXPECT_EQ(uGitHistory::LaneColour(9), 0x87E387u);
    EXPECT_EQ(uGitHistory::FormatDate(25569.0), "01/01/1970 00:00:00");
}

TEST(GitHistoryModel, PagesOfAGeneratedHistory) {
    TTestRepo repo;
    QByteArray stream;
    for (int i = 1; i <= 10000; ++i) {
        stream += "commit refs/heads/main\nmark :" + QByteArray::number(i) +
                  "\ncommitter T <t@e> " + QByteArray::number(1000000 + i) + " +0000\ndata 4\nc" +
                  QByteArray::number(i % 1000).rightJustified(3, '0') + "\n";
        if (i > 1) stream += "from :" + QByteArray::number(i - 1) + "\n";
        stream += "\n";
    }
    int code = 0;
    repo.git({"fast-import", "--quiet"}, &code, stream);
    ASSERT_EQ(code, 0);
    TGitManager git(repo.folder);
    TGitHistoryModel model;
    model.AppendPage(git.GetHistory(TGitHistoryModel::PageSize));
    ASSERT_EQ(model.Count(), 200);
    EXPECT_TRUE(model.MayHaveMore());
    model.AppendPage(git.GetHistory(TGitHistoryModel::PageSize, model.Count()));
    ASSERT_EQ(model.Count(), 400);
    // The pages join: each commit's first parent is the next row.
    for (int r = 0; r + 1 < model.Count(); ++r) {
        ASSERT_EQ(model.Commit(r)->Parents.value(0), model.Commit(r + 1)->ShortHash) << r;
        EXPECT_EQ(model.Commit(r)->Lane, 0);
    }
    EXPECT_EQ(model.data(model.index(0, 2)).toString(), "c000");
    EXPECT_EQ(git.GetCommitCount(), 10000);
}

TEST(GitBranchListModel, TextsFromRealBranches) {
    TTestRepo repo;
    repo.write("a", "a");
    repo.commitAll();
    repo.git({"branch", "feature"});
    TGitBranchListModel model;
    model.SetBranches(TGitManager(repo.folder).GetBranches());
    ASSERT_EQ(model.rowCount(), 2);
    EXPECT_EQ(model.data(model.index(0, 0)).toString(), "  feature");
    EXPECT_EQ(model.data(model.index(1, 0)).toString(), "* main");
    EXPECT_EQ(model.data(model.index(1, 1)).toString(), "Local");
    EXPECT_EQ(model.CurrentRow(), 1);
}
