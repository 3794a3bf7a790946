#include "GitTestSupport.h"

#include "git/uGitThread.h"

#include <QElapsedTimer>
#include <QObject>

namespace {
struct TStreamed {
    QString text;
    QStringList chunks;
    TGitOperationResult result;
};
TStreamed Stream(const QString& folder, const QStringList& args, const std::atomic<bool>& stop) {
    TStreamed s;
    s.result = uGitThread::RunStreaming(folder, args, [&](const QString& c) { s.chunks << c; s.text += c; }, stop);
    return s;
}
}  // namespace

class GitWorker : public GitLogFixture {
protected:
    std::atomic<bool> noStop{false};
};

TEST_F(GitWorker, LargeOutputArrivesWholeAndInOrder) {
    TTestRepo repo;
    TGitStandIn standIn(R"(i=0; while [ $i -lt 3000 ]; do echo "line $i"; i=$((i+1)); done; exit 0)");
    const TStreamed s = Stream(repo.folder, {"fetch"}, noStop);
    QString expected;
    for (int i = 0; i < 3000; ++i) expected += "line " + QString::number(i) + "\n";
    EXPECT_EQ(s.text, expected);
    EXPECT_TRUE(s.result.Succeeded());
    EXPECT_TRUE(logged("Operation \"fetch\" completed successfully."));
    EXPECT_EQ(colourOf("completed successfully"), uGitColours::OperationSuccess);
}

TEST_F(GitWorker, CharacterCutBetweenReadsAndSecretsInOutput) {
    TTestRepo repo;
    // "ñ" is C3 B1: the two bytes in two reads, and a password in an address.
    TGitStandIn standIn(R"(printf '\303'; sleep 0.3; printf '\261 https://ann:s3cret@host/r.git\n'; exit 3)");
    const TStreamed s = Stream(repo.folder, {"push"}, noStop);
    EXPECT_EQ(s.text, QString::fromUtf8("ñ https://ann:***@host/r.git\n"));
    EXPECT_FALSE(s.text.contains("s3cret"));
    EXPECT_EQ(s.result.ExitCode, 3);
    EXPECT_TRUE(logged("Operation \"push\" finished with errors (code: 3)."));
    EXPECT_EQ(colourOf("finished with errors"), uGitColours::OperationFailure);
}

TEST_F(GitWorker, MissingGitAndSignalEndedGit) {
    TTestRepo repo;
    {
        TNoGitOnPath noGit;
        const TStreamed s = Stream(repo.folder, {"fetch", "--all"}, noStop);
        EXPECT_FALSE(s.result.Started);
        EXPECT_TRUE(logged("Operation \"fetch\" could not start: git was not found."));
    }
    TGitStandIn standIn("kill -9 $$");
    const TStreamed s = Stream(repo.folder, {"pull"}, noStop);
    EXPECT_FALSE(s.result.Succeeded());
    EXPECT_TRUE(logged("Operation \"pull\" finished with errors (code: -1)."));
    EXPECT_FALSE(logged("\"pull\" completed"));
}

TEST_F(GitWorker, OperationsRunInOrderAndStopEndsTheHeldOne) {
    TTestRepo repo;
    repo.write("a.kvo", "a");
    repo.commitAll();
    QTemporaryDir marks;
    qputenv("KIVO_TEST_MARKS", marks.path().toUtf8());
    TGitStandIn standIn(R"(case "$1" in
pull) touch "$KIVO_TEST_MARKS/pull-started"; while [ ! -e "$KIVO_TEST_MARKS/release" ]; do sleep 0.05; done
      touch "$KIVO_TEST_MARKS/pull-ended"; exit 0;;
hold) sleep 60; exit 0;;
fetch) [ -e "$KIVO_TEST_MARKS/pull-ended" ] && touch "$KIVO_TEST_MARKS/fetch-after-pull"; exit 0;;
esac
exec "$REAL_GIT" "$@")");
    QObject context;
    TGitRepositoryWorker worker(repo.folder);
    std::vector<TGitOperationResult> ended;
    auto onEnd = [&](const TGitOperationResult& r) { ended.push_back(r); };
    worker.RunOperation({"pull"}, true, &context, onEnd);
    worker.RunOperation({"fetch"}, false, &context, onEnd);
    ASSERT_TRUE(waitFor([&] { return QFile::exists(marks.path() + "/pull-started"); }));
    // The UI thread goes on while git is held.
    EXPECT_TRUE(EventLoopRuns());
    EXPECT_TRUE(ended.empty());
    QFile(marks.path() + "/release").open(QIODevice::WriteOnly);
    ASSERT_TRUE(waitFor([&] { return ended.size() == 2; }));
    EXPECT_EQ(ended[0].Name, "pull");
    EXPECT_FALSE(ended[0].PreOperationHead.isEmpty());
    EXPECT_EQ(ended[1].Name, "fetch");
    EXPECT_TRUE(ended[1].PreOperationHead.isEmpty());
    EXPECT_TRUE(QFile::exists(marks.path() + "/fetch-after-pull"));

    QElapsedTimer clock;
    clock.start();
    worker.RunOperation({"hold"}, false, &context, onEnd);
    ASSERT_TRUE(waitFor([&] { return worker.OperationRunning(); }));
    QThread::msleep(100);
    worker.StopOperation();
    ASSERT_TRUE(waitFor([&] { return ended.size() == 3; }));
    EXPECT_TRUE(ended[2].Stopped);
    EXPECT_LT(clock.elapsed(), 10000);
    EXPECT_TRUE(waitFor([&] { return logged("Operation \"hold\" was stopped."); }));
    EXPECT_EQ(colourOf("was stopped"), uGitColours::OperationFailure);
    qunsetenv("KIVO_TEST_MARKS");
}

TEST_F(GitWorker, ANewerReadReplacesOneStillWaiting) {
    TGitLane lane(true);
    std::atomic<bool> release{false};
    std::atomic<int> ran{0}, last{0};
    lane.Post([&] {
        while (!release) QThread::msleep(5);
        ++ran;
    });
    QThread::msleep(50);
    for (int i = 1; i <= 5; ++i) lane.Post([&, i] { ++ran; last = i; });
    release = true;
    ASSERT_TRUE(waitFor([&] { return !lane.Busy(); }));
    EXPECT_EQ(ran, 2);
    EXPECT_EQ(last, 5);
}
