#include "GitTestSupport.h"

#include <nlohmann/json.hpp>

namespace {
struct TToolRun {
    int code = -1;
    std::vector<nlohmann::json> objects;
    QByteArray errors;
};
TToolRun RunTool(const QStringList& args) {
    QProcess tool;
    tool.start(KIVO_GIT_STATUS_TOOL, args);
    tool.waitForFinished(60000);
    TToolRun run;
    run.code = tool.exitCode();
    run.errors = tool.readAllStandardError();
    for (const QByteArray& line : tool.readAllStandardOutput().split('\n'))
        if (!line.isEmpty()) run.objects.push_back(nlohmann::json::parse(line.toStdString()));
    return run;
}
}  // namespace

TEST(GitStatusTool, EntriesAndListsOfOddNames) {
    TTestRepo repo;
    const QStringList names = {"with space.kvo", "quote\"d.kvo", "new\nline.kvo", "tab\there.kvo", "back\\slash.kvo",
                               "-dash.kvo", QString::fromUtf8("ñandú.kvo"), "*.kvo", "[ab].kvo"};
    for (const QString& n : names) repo.write(n, "one\n");
    repo.write("old.kvo", "moved\n");
    repo.commitAll();
    for (const QString& n : names) repo.write(n, "two\n");
    repo.git({"mv", "old.kvo", "renamed.kvo"});
    repo.git({"add", "--", "*.kvo"});  // a pattern, on purpose: every .kvo is staged

    const TToolRun entries = RunTool({repo.folder});
    ASSERT_EQ(entries.code, 0) << entries.errors.toStdString();
    ASSERT_EQ(entries.objects.size(), size_t(names.size()) + 1);
    QStringList paths;
    for (const auto& o : entries.objects) {
        paths << QString::fromStdString(o["path"].get<std::string>());
        if (o["path"] == "renamed.kvo") {
            EXPECT_EQ(o["index"], "fsRenamed");
            EXPECT_EQ(o["worktree"], "fsUnmodified");
            EXPECT_EQ(o["oldPath"], "old.kvo");
        } else {
            EXPECT_EQ(o["index"], "fsModified");
            EXPECT_EQ(o["oldPath"], "");
        }
    }
    for (const QString& n : names) EXPECT_TRUE(paths.contains(n)) << n.toStdString();

    const TToolRun lists = RunTool({repo.folder, "--lists"});
    ASSERT_EQ(lists.code, 0);
    ASSERT_EQ(lists.objects.size(), size_t(names.size()) + 1);
    for (const auto& o : lists.objects) {
        EXPECT_EQ(o["list"], "staged");
        EXPECT_EQ(o["status"], o["path"] == "renamed.kvo" ? "Renamed" : "Modified");
    }
}

TEST(GitStatusTool, Failures) {
    QTemporaryDir plain;
    qputenv("GIT_CEILING_DIRECTORIES", QFileInfo(plain.path()).path().toUtf8());
    for (const QStringList& args : {QStringList{plain.path()}, QStringList{"/no/such/folder"}, QStringList{}}) {
        const TToolRun run = RunTool(args);
        EXPECT_EQ(run.code, 2);
        EXPECT_FALSE(run.errors.isEmpty());
    }
    qunsetenv("GIT_CEILING_DIRECTORIES");
}
