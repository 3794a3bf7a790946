// A temporary project folder with a project manager on it, and the messages
// the operations showed.
#pragma once

#include "shell/uIdeSubsystem.h"
#include "shell/uProjectManager.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QRegularExpression>
#include <QStringList>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <algorithm>
#include <memory>
#include <ostream>

// The names of the files in the per-user Trash, sorted.
inline QStringList TrashedNames() {
    QStringList names;
    QDirIterator it(QString(qgetenv("XDG_DATA_HOME")) + "/Trash/files", QDir::AllEntries | QDir::NoDotAndDotDot);
    while (it.hasNext()) names << QFileInfo(it.next()).fileName();
    names.sort();
    return names;
}

// The texts that name what another host has, each with what it names: the
// word Windows (a file windows.cfg aside), a COM port, the file manager as
// Explorer, a path with backslashes (a string escape such as \n aside).
inline QStringList HostWordsIn(const QStringList& texts) {
    static const QRegularExpression words(
        R"((?i:\bwindows\b)(?!\.cfg)|\bCOM\d*\b|\b(?:in|File|Windows) Explorer\b|[\w.:$]\\(?![ntr"'\\](?!\w))[\w.$-])");
    QStringList found;
    for (const QString& text : texts) {
        const QRegularExpressionMatch m = words.match(text);
        if (m.hasMatch()) found << "\"" + m.captured() + "\" in: " + text.mid(std::max(0, int(m.capturedStart()) - 100), 240);
    }
    return found;
}

// Readable QStrings in failure messages.
inline void PrintTo(const QString& text, std::ostream* os) { *os << '"' << text.toStdString() << '"'; }

class ProjectFixture : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(folder.isValid() && userData.isValid());
        // A per-user folder (and Trash) of this test's own.
        savedDataHome = qgetenv("XDG_DATA_HOME");
        qputenv("XDG_DATA_HOME", userData.path().toUtf8());
        uDialogs::SetMessageHandler([this](const QString& caption, const QString& text, TMsgDlgType) {
            messages << caption + ": " + text;
        });
        uOutputWin::SetLogSink([this](const QString& text, TColor) { log << text; });
        manager = std::make_unique<TProjectManager>();
        ProjectManager = manager.get();
        manager->ClearProject();
        manager->ProjectFolder = folder.path();
        manager->ProjectName = "Demo";
        manager->EnsureRequiredFolders();
    }
    void TearDown() override {
        ProjectManager = nullptr;
        manager.reset();
        uDialogs::SetMessageHandler(nullptr);
        uOutputWin::SetLogSink(nullptr);
        qputenv("XDG_DATA_HOME", savedDataHome);
    }

    QString path(const QString& relative) const { return folder.path() + "/" + relative; }
    // A file inside the project (folders made as needed).
    QString write(const QString& relative, const QByteArray& bytes = "x") const {
        const QString p = path(relative);
        QDir().mkpath(QFileInfo(p).path());
        QFile f(p);
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
        return p;
    }
    QByteArray read(const QString& relative) const {
        QFile f(path(relative));
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }
    bool exists(const QString& relative) const { return QFileInfo::exists(path(relative)); }
    TProjectNode* root(const QString& name) const { return manager->FindFolderByName(name); }
    // The project file as saved, after loading it back into the manager.
    void reload() { manager->LoadProjectFile("Demo.kpr"); }

    QTemporaryDir folder;
    QTemporaryDir userData;
    QByteArray savedDataHome;
    std::unique_ptr<TProjectManager> manager;
    QStringList messages;
    QStringList log;
};

// Counts the project listeners' notifications while it lives: it registers a
// listener of its own, named so that it replaces no subsystem.
class TNotificationCount {
public:
    struct TCounts {
        int Opened = 0, Closed = 0, Added = 0, Renamed = 0, Moved = 0, Removed = 0;
    };
    TNotificationCount() {
        TIdeSubsystem s;
        s.Name = "test.count";
        s.Listener = std::make_shared<TCounter>(counts);
        RegisterIdeSubsystem(std::move(s));
    }
    ~TNotificationCount() { UnregisterIdeSubsystem("test.count"); }
    TNotificationCount(const TNotificationCount&) = delete;
    TNotificationCount& operator=(const TNotificationCount&) = delete;
    const TCounts& operator*() const { return counts; }
    const TCounts* operator->() const { return &counts; }

private:
    class TCounter : public IProjectListener {
    public:
        explicit TCounter(TCounts& c) : c(c) {}
        void ProjectOpened(TProjectManager&) override { ++c.Opened; }
        void ProjectClosed() override { ++c.Closed; }
        void NodeAdded(TProjectNode*) override { ++c.Added; }
        void NodeRenamed(TProjectNode*, const QString&) override { ++c.Renamed; }
        void NodeMoved(TProjectNode*) override { ++c.Moved; }
        void NodeRemoved(TProjectNode*) override { ++c.Removed; }
        TCounts& c;
    };
    TCounts counts;
};
