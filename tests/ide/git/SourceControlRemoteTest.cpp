#include "SourceControlSupport.h"

#include <QElapsedTimer>
#include <QTcpServer>
#include <QTcpSocket>

namespace {
const char* RemoteUrl = "https://git.example.invalid/team/project.git";
}

class SourceControlRemote : public SourceControlFixture {
protected:
    void SetUp() override {
        SourceControlFixture::SetUp();
        bare = server.path() + "/project.git";
        TestGit(server.path(), {"init", "-q", "--bare", "-b", "main", bare});
        repo.write("a.kvo", "base\n");
        repo.commitAll("base");
        // The address the user types stays an https one; git maps it to the bare repository.
        repo.git({"config", "url." + bare + ".insteadOf", RemoteUrl});
    }
    // A second clone of the server, as another user's.
    QString otherClone() {
        const QString path = server.path() + "/other";
        TestGit(server.path(), {"clone", "-q", bare, path});
        TestGit(path, {"config", "user.name", "Other"});
        TestGit(path, {"config", "user.email", "other@example.com"});
        return path;
    }
    void commitIn(const QString& clone, const QString& file, const QByteArray& text) {
        QFile f(clone + "/" + file);
        f.open(QIODevice::WriteOnly);
        f.write(text);
        f.close();
        TestGit(clone, {"add", "-A"});
        TestGit(clone, {"commit", "-q", "-m", "other"});
    }
    void connectAndPush() {
        open(repo.folder);
        EXPECT_FALSE(control->HasRemote());
        control->ConnectAndPush(QString("  ") + RemoteUrl + " ");
        settle();
        settle();
    }
    QTemporaryDir server;
    QString bare;
    TTestRepo repo;
};

TEST_F(SourceControlRemote, ConnectPushFetchAndPull) {
    control->ShowRemoteConfig(true);
    open(repo.folder);
    control->ConnectAndPush("ssh://host/x.git");
    EXPECT_EQ(messages.takeLast(), "Version Control: Please enter a valid repository URL");
    control->ConnectAndPush("HTTPS://host/x.git");
    EXPECT_EQ(messages.takeLast(), "Version Control: Please enter a valid repository URL");

    connectAndPush();
    EXPECT_TRUE(logged("Remote successfully added. Starting initial push..."));
    EXPECT_TRUE(logged("No upstream branch. Doing a first push for \"main\"..."));
    EXPECT_TRUE(logged("Operation \"push\" completed successfully."));
    EXPECT_TRUE(control->HasRemote());
    EXPECT_EQ(TestGit(bare, {"rev-parse", "main"}), repo.git({"rev-parse", "main"}));

    repo.write("a.kvo", "second\n");
    repo.commitAll("second");
    clearLog();
    control->Push();
    settle();
    EXPECT_FALSE(logged("No upstream branch"));
    EXPECT_TRUE(logged("Operation \"push\" completed successfully."));

    const QString other = otherClone();
    commitIn(other, "b.kvo", "from other\n");
    TestGit(other, {"push", "-q"});
    control->Fetch();
    settle();
    EXPECT_TRUE(logged("Operation \"fetch\" completed successfully."));
    EXPECT_NE(branchRow("origin/main"), -1);
    control->Pull();
    settle();
    settle();
    EXPECT_TRUE(logged("Operation \"pull\" completed successfully."));
    EXPECT_EQ(repo.read("b.kvo"), "from other\n");
    EXPECT_TRUE(host->reloads.contains("quiet:b.kvo"));
}

TEST_F(SourceControlRemote, PullOfDivergedBranchesMergesWithConflicts) {
    connectAndPush();
    const QString other = otherClone();
    commitIn(other, "a.kvo", "theirs\n");
    TestGit(other, {"push", "-q"});
    repo.write("a.kvo", "mine\n");
    repo.commitAll("mine");
    messages.clear();
    control->Pull();
    settle();
    settle();
    EXPECT_TRUE(logged("Operation \"pull\" finished with errors (code: 1)."));
    ASSERT_EQ(messages.size(), 1);
    EXPECT_TRUE(messages[0].contains("The merge is not finished: 1 file(s)"));
    EXPECT_EQ(control->MergeLabel(), "Merge in progress: 1 file with conflicts");
}

TEST_F(SourceControlRemote, RejectedPushShowsGitsLines) {
    connectAndPush();
    const QString other = otherClone();
    commitIn(other, "b.kvo", "first\n");
    TestGit(other, {"push", "-q"});
    repo.write("a.kvo", "late\n");
    repo.commitAll("late");
    clearLog();
    control->Push();
    settle();
    EXPECT_TRUE(logged("[rejected]"));
    EXPECT_EQ(colourOf("[rejected]"), uGitColours::White);
    EXPECT_TRUE(logged("Operation \"push\" finished with errors (code: 1)."));
}

TEST_F(SourceControlRemote, DeletingRemoteBranchesOnTheirOwnRemote) {
    connectAndPush();
    const QString bare2 = server.path() + "/second.git";
    TestGit(server.path(), {"init", "-q", "--bare", "-b", "main", bare2});
    repo.git({"remote", "add", "upstream", bare2});
    for (const char* b : {"fix/origin/x", "fix/x", "keep"}) repo.git({"push", "-q", "origin", QString("HEAD:refs/heads/") + b});
    repo.git({"push", "-q", "origin", "HEAD:refs/heads/-x"});
    repo.git({"push", "-q", "upstream", "HEAD:refs/heads/feature"});
    repo.git({"fetch", "-q", "--all"});
    control->Refresh();
    settle();
    control->DeleteRemoteBranch(branchRow("main"));
    EXPECT_EQ(messages.takeLast(), "Version Control: This option is only available for remote branches.");

    answer = false;
    control->DeleteRemoteBranch(branchRow("origin/fix/origin/x"));
    settle();
    EXPECT_EQ(questions.takeLast(), "Delete Remote Branch: DESTRUCTIVE ACTION ON THE SERVER!\n\nAre you sure you want "
                                    "to delete the branch \"fix/origin/x\" from remote \"origin\"?");
    answer = true;
    for (const char* b : {"origin/fix/origin/x", "origin/-x", "upstream/feature"}) {
        control->DeleteRemoteBranch(branchRow(b));
        settle();
        settle();
    }
    const QString left = TestGit(bare, {"for-each-ref", "--format=%(refname:short)"});
    EXPECT_EQ(left.split('\n', Qt::SkipEmptyParts), (QStringList{"fix/x", "keep", "main"}));
    EXPECT_TRUE(TestGit(bare2, {"for-each-ref"}).isEmpty());
    EXPECT_TRUE(questions.last().contains("from remote \"upstream\""));
}

TEST_F(SourceControlRemote, DetachedHeadPushWarnsThenGitRefuses) {
    connectAndPush();
    repo.git({"checkout", "-q", "--detach", "HEAD"});
    open(repo.folder);
    control->ShowHistory(true);
    settle();
    EXPECT_EQ(control->BranchLabel(), "Branch: ");
    clearLog();
    control->Push();
    settle();
    const int warn = int(log.indexOf("WARNING: Could not determine the current branch. Trying a plain push."));
    ASSERT_GE(warn, 0);
    EXPECT_EQ(colours[warn], uGitColours::Red);
    EXPECT_TRUE(logged("You are not currently on a branch."));
    EXPECT_TRUE(logged("Operation \"push\" finished with errors (code: 128)."));
}

TEST_F(SourceControlRemote, PasswordRequestFailsAtOnceAndHidesTheSecret) {
    QTcpServer http;
    ASSERT_TRUE(http.listen(QHostAddress::LocalHost));
    QObject::connect(&http, &QTcpServer::newConnection, [&] {
        while (QTcpSocket* s = http.nextPendingConnection()) {
            QObject::connect(s, &QTcpSocket::readyRead, s, [s] {
                s->readAll();
                s->write("HTTP/1.1 401 Unauthorized\r\nWWW-Authenticate: Basic realm=\"git\"\r\n"
                         "Content-Length: 0\r\nConnection: close\r\n\r\n");
                s->disconnectFromHost();
            });
        }
    });
    const QString url = QString("http://ann:s3cret@127.0.0.1:%1/repo.git").arg(http.serverPort());
    repo.git({"remote", "add", "origin", url});
    open(repo.folder);
    QElapsedTimer clock;
    clock.start();
    control->Fetch();
    settle();
    EXPECT_LT(clock.elapsed(), 20000);
    EXPECT_TRUE(logged("Operation \"fetch\" finished with errors"));
    for (const QString& line : log) EXPECT_FALSE(line.contains("s3cret")) << line.toStdString();

    // Without a password in the address git would ask, and may not.
    repo.git({"remote", "set-url", "origin", QString("http://127.0.0.1:%1/repo.git").arg(http.serverPort())});
    clearLog();
    control->Fetch();
    settle();
    EXPECT_TRUE(logged("terminal prompts disabled"));
}
