#include "../IdeTestSupport.h"
#include "shell/uProjectManager.h"

#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {
QByteArray readFile(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

class IdeConfig : public ::testing::Test {
protected:
    void SetUp() override {
        uOutputWin::SetLogSink([this](const QString& text, TColor) { log << text; });
    }
    void TearDown() override { uOutputWin::SetLogSink(nullptr); }
    QString configPath() const { return uProjectManager::IdeConfigFolder() + "/ide_config.xml"; }
    QStringList log;
};
}  // namespace

TEST_F(IdeConfig, FirstStartWritesTheDefaults) {
    ASSERT_FALSE(QFile::exists(configPath()));
    TProjectManager manager;
    EXPECT_EQ(manager.IdeConfigPath(), configPath());
    EXPECT_TRUE(configPath().startsWith(QString(qgetenv("XDG_DATA_HOME")) + "/KivoIDE/"));
    EXPECT_TRUE(manager.IdeFolder.endsWith('/'));
    EXPECT_EQ(manager.PathCompiler, manager.IdeFolder + "KivoCompiler");
    EXPECT_EQ(manager.PathVM, manager.IdeFolder + "KivoVM");
    const QByteArray text = readFile(configPath());
    EXPECT_TRUE(text.contains("<CONFIG>"));
    EXPECT_TRUE(text.contains("<PathCompiler Value=\"" + manager.PathCompiler.toUtf8() + "\"/>"));
    EXPECT_TRUE(text.contains("<CheckForUpdates Value=\"True\"/>"));
    EXPECT_TRUE(text.contains("<Enabled Value=\"False\"/>"));
    EXPECT_FALSE(text.contains("<Updates>"));
    EXPECT_TRUE(manager.CheckForUpdates);
    EXPECT_FALSE(manager.ClaudeEnabled);
}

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
    EXPECT_EQ(manager.PathCompiler, "/opt/kivo/KivoCompiler & co");
    EXPECT_EQ(manager.PathVM, manager.IdeFolder + "KivoVM");
    EXPECT_FALSE(manager.CheckForUpdates);
    EXPECT_FALSE(manager.ClaudeEnabled);
    EXPECT_EQ(manager.RemindUntil, "2026-12-24");
    EXPECT_EQ(manager.SkippedVersion, "1.2.3");

    manager.ClaudeEnabled = true;
    manager.RemindUntil.clear();
    manager.SaveIdeConfig();
    const QByteArray text = readFile(configPath());
    EXPECT_FALSE(text.contains("RemindUntil"));
    EXPECT_FALSE(text.contains("Unknown"));
    EXPECT_TRUE(text.contains("<SkippedVersion Value=\"1.2.3\"/>"));
    TProjectManager again;
    EXPECT_TRUE(again.ClaudeEnabled);
    EXPECT_EQ(again.PathCompiler, "/opt/kivo/KivoCompiler & co");
    EXPECT_EQ(again.SkippedVersion, "1.2.3");
    EXPECT_TRUE(again.RemindUntil.isEmpty());
}

TEST_F(IdeConfig, ADamagedFileIsKeptAsideAndTheDefaultsUsed) {
    QDir().mkpath(uProjectManager::IdeConfigFolder());
    for (const QByteArray& damaged :
         {QByteArray("<CONFIG><Settings><Paths><PathVM Value=\"x\"/></Paths>"), QByteArray(""),
          QByteArray("\x00\x01garbage", 9), QByteArray("<other><Settings/></other>")}) {
        WriteFileAtomically(configPath(), damaged);
        log.clear();
        TProjectManager manager;
        EXPECT_EQ(manager.PathVM, manager.IdeFolder + "KivoVM");
        EXPECT_TRUE(manager.CheckForUpdates);
        EXPECT_EQ(readFile(configPath() + ".bad"), damaged);
        EXPECT_TRUE(readFile(configPath()).contains("<CONFIG>"));
        ASSERT_EQ(log.size(), 1);
        EXPECT_TRUE(log[0].contains("could not be read")) << log[0].toStdString();
    }
}
