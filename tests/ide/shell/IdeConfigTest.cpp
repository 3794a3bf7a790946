/*
 * Checks how the IDE's settings file is read, written and replaced, and how the paths of the
 * compiler and the VM are repaired. A project manager starts with default paths, and the file is
 * touched only when LoadIdeConfig or SaveIdeConfig is called. Loading takes stored values over
 * defaults, and a file it can't use is moved to a ".bad" name and replaced by the defaults with
 * one log line. The tests share one settings path, so they remove or overwrite what stands there.
 * FindIdePrograms works on the manager's fields afterwards and reports through the same log.
 */
#include "../IdeTestSupport.h"
#include "shell/uIdePrograms.h"
#include "shell/uProjectManager.h"

#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <functional>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {
// A file that can't be opened gives an empty array, so a missing file and an empty one look the
// same to the caller.
QByteArray readFile(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Collects the output window's lines, so that a test can check both the wording and the number of
// messages.
class IdeConfig : public ::testing::Test {
protected:
    void SetUp() override {
        uOutputWin::SetLogSink([this](const QString& text, TColor) { log << text; });
    }
    // The sink captures this fixture and must not outlive it.
    void TearDown() override { uOutputWin::SetLogSink(nullptr); }
    QString configPath() const { return uProjectManager::IdeConfigFolder() + "/ide_config.xml"; }
    QStringList log;
};
}  // namespace

TEST_F(IdeConfig, AManagerAloneLeavesTheSettingsAlone) {
    // What a command-line tool does: a project manager, a project, no settings.
    ASSERT_FALSE(QFile::exists(configPath()));
    {
        // The constructor alone derives the default from IdeFolder, without reading any settings.
        TProjectManager manager;
        EXPECT_EQ(manager.PathCompiler, manager.IdeFolder + "KivoCompiler");
    }
    // Not even the folder may be made by a manager that loads nothing.
    EXPECT_FALSE(QFileInfo::exists(uProjectManager::IdeConfigFolder()));
    QDir().mkpath(uProjectManager::IdeConfigFolder());
    // The closing CONFIG tag is missing and the path differs from the default. A manager that read
    // the file would either show /x/KivoVM or set the file aside; neither may happen.
    WriteFileAtomically(configPath(), "<CONFIG><Settings><Paths><PathVM Value=\"/x/KivoVM\"/></Paths></Settings>");
    {
        TProjectManager manager;
        EXPECT_EQ(manager.PathVM, manager.IdeFolder + "KivoVM");
    }
    EXPECT_FALSE(QFileInfo::exists(configPath() + ".bad")) << "a damaged file is the IDE's to set aside";
    // FirstStartWritesTheDefaults begins by asserting that there is no such file.
    QFile::remove(configPath());
}

TEST_F(IdeConfig, FirstStartWritesTheDefaults) {
    ASSERT_FALSE(QFile::exists(configPath()));
    TProjectManager manager;
    // With no file present, loading also writes one, which the checks on the text below read back.
    manager.LoadIdeConfig();
    EXPECT_EQ(manager.IdeConfigPath(), configPath());
    EXPECT_TRUE(configPath().startsWith(QString(qgetenv("XDG_DATA_HOME")) + "/KivoIDE/"));
    EXPECT_TRUE(manager.IdeFolder.endsWith('/'));
    EXPECT_EQ(manager.PathCompiler, manager.IdeFolder + "KivoCompiler");
    EXPECT_EQ(manager.PathVM, manager.IdeFolder + "KivoVM");
    const QByteArray text = readFile(configPath());
    EXPECT_TRUE(text.contains("<CONFIG>"));
    EXPECT_TRUE(text.contains("<PathCompiler Value=\"" + manager.PathCompiler.toUtf8() + "\"/>"));
    // Booleans are stored as the words True and False.
    EXPECT_TRUE(text.contains("<CheckForUpdates Value=\"True\"/>"));
    EXPECT_TRUE(text.contains("<Enabled Value=\"False\"/>"));
    // The section is left out as long as it has no value to hold.
    EXPECT_FALSE(text.contains("<Updates>"));
    EXPECT_TRUE(manager.CheckForUpdates);
    EXPECT_FALSE(manager.ClaudeEnabled);
}

// Covers both directions: a file with some keys is loaded over the defaults, then saved and loaded
// again by a second manager.
TEST_F(IdeConfig, StoredValuesWinAndAbsentKeysTakeTheirDefaults) {
    QDir().mkpath(uProjectManager::IdeConfigFolder());
    WriteFileAtomically(configPath(), R"(<?xml version="1.0" encoding="utf-8"?>
<CONFIG>
  <Settings>
    <Paths><PathCompiler Value="/opt/kivo/KivoCompiler &amp; co"/></Paths>
    <General><CheckForUpdates Value="False"/></General>
    <Updates><RemindUntil Value="2026-12-24"/><SkippedVersion Value="1.2.3"/></Updates>
    <Unknown Value="kept out"/>
  </Settings>
</CONFIG>
)");
    TProjectManager manager;
    manager.LoadIdeConfig();
    EXPECT_EQ(manager.PathCompiler, "/opt/kivo/KivoCompiler & co");
    // The file has no PathVM, so the default stands beside the stored compiler path.
    EXPECT_EQ(manager.PathVM, manager.IdeFolder + "KivoVM");
    EXPECT_FALSE(manager.CheckForUpdates);
    EXPECT_FALSE(manager.ClaudeEnabled);
    EXPECT_EQ(manager.RemindUntil, "2026-12-24");
    EXPECT_EQ(manager.SkippedVersion, "1.2.3");

    manager.ClaudeEnabled = true;
    // An emptied value must disappear from the file, not be written as an empty one.
    manager.RemindUntil.clear();
    manager.SaveIdeConfig();
    const QByteArray text = readFile(configPath());
    EXPECT_FALSE(text.contains("RemindUntil"));
    // Saving writes the file anew from the manager's fields, so an element that no field holds is
    // lost.
    EXPECT_FALSE(text.contains("Unknown"));
    EXPECT_TRUE(text.contains("<SkippedVersion Value=\"1.2.3\"/>"));
    TProjectManager again;
    again.LoadIdeConfig();
    EXPECT_TRUE(again.ClaudeEnabled);
    // The ampersand went through escaping on save and back on load.
    EXPECT_EQ(again.PathCompiler, "/opt/kivo/KivoCompiler & co");
    EXPECT_EQ(again.SkippedVersion, "1.2.3");
    EXPECT_TRUE(again.RemindUntil.isEmpty());
}

TEST_F(IdeConfig, ADamagedFileIsKeptAsideAndTheDefaultsUsed) {
    QDir().mkpath(uProjectManager::IdeConfigFolder());
    // Four kinds of damage: an element left open, no content, binary bytes, and well-formed XML
    // with another root. The third gives its length, 2 + 7 = 9, because the array would otherwise
    // end at the leading zero byte.
    for (const QByteArray& damaged :
         {QByteArray("<CONFIG><Settings><Paths><PathVM Value=\"x\"/></Paths>"), QByteArray(""),
          QByteArray("\x00\x01garbage", 9), QByteArray("<other><Settings/></other>")}) {
        WriteFileAtomically(configPath(), damaged);
        log.clear();
        TProjectManager manager;
        manager.LoadIdeConfig();
        EXPECT_EQ(manager.PathVM, manager.IdeFolder + "KivoVM");
        EXPECT_TRUE(manager.CheckForUpdates);
        // The ".bad" file of the previous pass is still there, so each pass also shows that a
        // newer damaged file replaces it.
        EXPECT_EQ(readFile(configPath() + ".bad"), damaged);
        EXPECT_TRUE(readFile(configPath()).contains("<CONFIG>"));
        // The log was cleared for this pass: one message for one damaged file.
        ASSERT_EQ(log.size(), 1);
        EXPECT_TRUE(log[0].contains("could not be read")) << log[0].toStdString();
    }
}

// What would block the start or fill the memory is set aside unread, with the
// reason: a FIFO, a link to /dev/zero, a sparse file of 1 GiB, a text nested
// 100,000 deep (parsed in linear time, refused past the bound).
TEST_F(IdeConfig, NoFileThatIsNotASettingsFileHoldsTheStart) {
    QDir().mkpath(uProjectManager::IdeConfigFolder());
    // mkfifo and symlink take the path as bytes in the file system's encoding.
    const QByteArray path = QFile::encodeName(configPath());
    // Each level takes 13 + 4 bytes, so the text is about 1.7 MB. That is far below the 16 MiB
    // limit, and the refusal has to come from the depth.
    const QByteArray deep = "<CONFIG>" + QByteArray("<a Value=\"1\">").repeated(100000) +
                            QByteArray("</a>").repeated(100000) + "</CONFIG>";
    struct Case {
        const char* name;
        std::function<void()> make;
        const char* reason;
    };
    const Case cases[] = {
        {"fifo", [&] { ASSERT_EQ(mkfifo(path.constData(), 0600), 0); }, "(it is not a regular file)"},
        {"zero", [&] { ASSERT_EQ(symlink("/dev/zero", path.constData()), 0); }, "(it is not a regular file)"},
        {"sparse",
         [&] {
             // Resizing sets the length to 1 GiB without writing the content, so the case costs
             // hardly any disk space.
             QFile f(configPath());
             ASSERT_TRUE(f.open(QIODevice::WriteOnly));
             ASSERT_TRUE(f.resize(qint64(1) << 30));
         },
         "(the file is larger than 16 MiB)"},
        {"deep", [&] { WriteFileAtomically(configPath(), deep); }, "(it is not a settings file of the IDE)"},
    };
    for (const Case& c : cases) {
        // Loading leaves a fresh default file behind, and mkfifo and symlink fail on a path that
        // exists.
        QFile::remove(configPath());
        QFile::remove(configPath() + ".bad");
        c.make();
        log.clear();
        QElapsedTimer clock;
        clock.start();
        TProjectManager manager;
        manager.LoadIdeConfig();
        // A generous bound for a slow machine. An open that blocks on the FIFO would never reach
        // this line.
        EXPECT_LT(clock.elapsed(), 5000) << c.name;
        EXPECT_EQ(manager.PathVM, manager.IdeFolder + "KivoVM") << c.name;
        ASSERT_EQ(log.size(), 1) << c.name;
        EXPECT_TRUE(log[0].contains(c.reason)) << log[0].toStdString();
        // The path must hold a regular file again; reading it would otherwise block or never end.
        EXPECT_TRUE(readFile(configPath()).contains("<CONFIG>")) << c.name;
    }
    QFile::remove(configPath() + ".bad");
}

TEST_F(IdeConfig, AProgramThatIsNotThereIsFoundBesideTheIdeOrInTheBuildTree) {
    QTemporaryDir tree;
    // Makes a small executable file, with its folders, and returns its full path for the
    // comparisons.
    const auto program = [&](const QString& relative) {
        const QString path = tree.filePath(relative);
        QDir().mkpath(QFileInfo(path).path());
        WriteFileAtomically(path, "#!/bin/sh\n");
        QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        return path;
    };
    // The build tree: the IDE in ide/, the compiler in compiler/, the VM in vm/host/.
    const QString compiler = program("compiler/KivoCompiler"), vm = program("vm/host/KivoVM");
    TProjectManager manager;
    // The trailing slash is needed, as program names are appended to the folder directly.
    manager.IdeFolder = tree.filePath("ide") + "/";
    QDir().mkpath(manager.IdeFolder);
    // Two different reasons to search: a path that leads nowhere and an empty setting. Each has
    // its own message below.
    manager.PathCompiler = tree.filePath("ide/scenes/KivoCompiler");
    manager.PathVM.clear();
    uIdePrograms::FindIdePrograms(manager);
    EXPECT_EQ(manager.PathCompiler, compiler);
    EXPECT_EQ(manager.PathVM, vm);
    ASSERT_EQ(log.size(), 2);
    EXPECT_EQ(log[0], "The settings name the compiler " + tree.filePath("ide/scenes/KivoCompiler") +
                          ", which is not there: using " + compiler + ".");
    EXPECT_EQ(log[1], "The settings name no VM: using " + vm + ".");

    // Beside the IDE comes first; a program that is there stays, without a word.
    const QString beside = program("ide/KivoCompiler");
    // Both the copy beside the IDE and the one in the build tree exist now, so the result shows
    // which is preferred. The VM found before is still valid and adds no line.
    manager.PathCompiler = tree.filePath("gone/KivoCompiler");
    log.clear();
    uIdePrograms::FindIdePrograms(manager);
    EXPECT_EQ(manager.PathCompiler, beside);
    EXPECT_EQ(manager.PathVM, vm);
    EXPECT_EQ(log.size(), 1);

    // Nowhere: the setting stays as it is and the log says where to set it.
    QFile::remove(beside);
    QFile::remove(compiler);
    manager.PathCompiler = tree.filePath("gone/KivoCompiler");
    log.clear();
    uIdePrograms::FindIdePrograms(manager);
    EXPECT_EQ(manager.PathCompiler, tree.filePath("gone/KivoCompiler"));
    ASSERT_EQ(log.size(), 1);
    EXPECT_TRUE(log[0].endsWith("and there is none beside the IDE (" + manager.IdeFolder + "): set it in Settings."))
        << log[0].toStdString();
    // A file that cannot run is no program.
    WriteFileAtomically(tree.filePath("ide/KivoCompiler"), "text");
    uIdePrograms::FindIdePrograms(manager);
    EXPECT_EQ(manager.PathCompiler, tree.filePath("gone/KivoCompiler"));
}
