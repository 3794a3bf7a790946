// Temporary repositories for the source-control tests, driven by the real
// git. The machine's configuration never leaks in: no system file, the test
// program's private home, and each repository with an identity of its own.
#pragma once

#include "../IdeTestSupport.h"
#include "git/uGitManager.h"
#include "shell/IdeServices.h"
#include "shell/uPrompts.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QThread>
#include <QTimer>
#include <gtest/gtest.h>
#include <functional>
#include <ostream>

// git run by the test itself (not through the code under test).
inline QByteArray TestGit(const QString& folder, const QStringList& args, int* code = nullptr,
                          const QByteArray& input = {}) {
    QProcess git;
    git.setWorkingDirectory(folder);
    git.setProcessChannelMode(QProcess::MergedChannels);
    git.start("git", args);
    git.waitForStarted();
    if (!input.isEmpty()) git.write(input);
    git.closeWriteChannel();
    git.waitForFinished(60000);
    if (code) *code = git.exitStatus() == QProcess::NormalExit ? git.exitCode() : -1;
    return git.readAll();
}

class TTestRepo {
public:
    explicit TTestRepo(bool identity = true, const QString& sub = "project") {
        qputenv("GIT_CONFIG_NOSYSTEM", "1");
        folder = QDir(dir.path()).filePath(sub);
        QDir().mkpath(folder);
        git({"init", "-q", "-b", "main"});
        if (identity) {
            git({"config", "user.name", "Test User"});
            git({"config", "user.email", "test@example.com"});
        }
    }
    QByteArray git(const QStringList& args, int* code = nullptr, const QByteArray& input = {}) const {
        return TestGit(folder, args, code, input);
    }
    QString path(const QString& relative) const { return QDir(folder).filePath(relative); }
    void write(const QString& relative, const QByteArray& bytes) const {
        const QString p = path(relative);
        QDir().mkpath(QFileInfo(p).path());
        QFile f(p);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
    }
    QByteArray read(const QString& relative) const {
        QFile f(path(relative));
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }
    bool exists(const QString& relative) const { return QFileInfo::exists(path(relative)); }
    void commitAll(const QString& message = "change") const {
        git({"add", "-A"});
        git({"commit", "-q", "-m", message});
    }
    // The porcelain status as git prints it, one "XY path" per entry.
    QStringList porcelain() const {
        QStringList items;
        uGitManager::SplitNulSeparated(git({"status", "--porcelain=v1", "-z", "-u"}), items);
        return items;
    }
    QString root() const { return dir.path(); }

    QTemporaryDir dir;
    QString folder;
};

// Every log line and message of a test.
class GitLogFixture : public ::testing::Test {
protected:
    void SetUp() override {
        uOutputWin::SetLogSink([this](const QString& text, TColor colour) { log << text; colours << colour; });
        uDialogs::SetMessageHandler([this](const QString& caption, const QString& text, TMsgDlgType) {
            messages << caption + ": " + text;
        });
    }
    void TearDown() override {
        uOutputWin::SetLogSink(nullptr);
        uDialogs::SetMessageHandler(nullptr);
        uPrompts::SetConfirmHandler(nullptr);
        uPrompts::SetInputHandler(nullptr);
    }
    void clearLog() {
        log.clear();
        colours.clear();
    }
    bool logged(const QString& part) const {
        for (const QString& l : log)
            if (l.contains(part)) return true;
        return false;
    }
    TColor colourOf(const QString& part) const {
        for (qsizetype i = 0; i < log.size(); ++i)
            if (log[i].contains(part)) return colours[i];
        return 0xDEADBEEF;
    }
    // Runs the event loop until done() holds, or fails after timeoutMs.
    static bool waitFor(const std::function<bool()>& done, int timeoutMs = 30000) {
        QElapsedTimer t;
        t.start();
        while (!done()) {
            if (t.elapsed() > timeoutMs) return false;
            QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
            QThread::msleep(2);
        }
        return true;
    }
    // The event loop ran: a 5 ms timer fired count times within timeoutMs.
    static bool EventLoopRuns(int count = 10, int timeoutMs = 3000) {
        int ticks = 0;
        QTimer timer;
        QObject::connect(&timer, &QTimer::timeout, [&] { ++ticks; });
        timer.start(5);
        waitFor([&] { return ticks >= count; }, timeoutMs);
        return ticks >= count;
    }
    QStringList log;
    QList<TColor> colours;
    QStringList messages;
};

// A stand-in "git" first on the PATH: a shell script that runs script and
// hands every other call to the real git.
class TGitStandIn {
public:
    // body runs with "$@" set; end it with `exec "$REAL_GIT" "$@"` to pass on.
    explicit TGitStandIn(const QString& body) {
        savedPath = qgetenv("PATH");
        const QString real = QStandardPaths::findExecutable("git");
        const QString script = QDir(bin.path()).filePath("git");
        QFile f(script);
        f.open(QIODevice::WriteOnly);
        f.write(("#!/bin/sh\nREAL_GIT='" + real + "'\n" + body + "\n").toUtf8());
        f.close();
        f.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
        qputenv("PATH", bin.path().toUtf8() + ":" + savedPath);
    }
    ~TGitStandIn() { qputenv("PATH", savedPath); }
    QString folder() const { return bin.path(); }

private:
    QTemporaryDir bin;
    QByteArray savedPath;
};

// A PATH on which there is no git at all.
class TNoGitOnPath {
public:
    TNoGitOnPath() : saved(qgetenv("PATH")) { qputenv("PATH", empty.path().toUtf8()); }
    ~TNoGitOnPath() { qputenv("PATH", saved); }

private:
    QTemporaryDir empty;
    QByteArray saved;
};
