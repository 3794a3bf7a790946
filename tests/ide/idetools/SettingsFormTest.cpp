// The settings dialog offscreen against ide_config.xml and kivo-agents.json,
// and the docking layout saved, restored and copied from the program folder.
#include "../IdeTestSupport.h"
#include "shell/uAgentsSettings.h"
#include "shell/uDockLayout.h"
#include "shell/widgets/uSettingsForm.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDockWidget>
#include <QLineEdit>
#include <QMainWindow>
#include <QPlainTextEdit>
#include <QPushButton>
#include <sys/stat.h>

namespace {

class McpRecorder : public IMcpClientSetup {
public:
    void McpSetEnabled(bool on) override { calls << QString("enabled %1").arg(on); }
    bool ConnectClaudeDesktop(QString& message) override {
        message = "Opened.";
        return true;
    }
    int CodexConnectionState(QString&) override { return 4; }
    QString CodexConfigFile() override { return "config.toml"; }
    bool ConnectCodex(QString& message) override {
        message = "Connected.";
        return true;
    }
    QStringList calls;
};

class SettingsForm : public ProjectFixture {
protected:
    void SetUp() override {
        ProjectFixture::SetUp();
        mcp = std::make_shared<McpRecorder>();
        SetMcpClientSetup(mcp);
    }
    void TearDown() override {
        SetMcpClientSetup(nullptr);
        ProjectFixture::TearDown();
    }
    std::shared_ptr<McpRecorder> mcp;
};

TEST_F(SettingsForm, FieldsFollowTheConfigFiles) {
    const QString compiler = write("tools/KivoCompiler");
    manager->PathCompiler = compiler;
    manager->PathVM = path("missing/KivoVM");
    manager->CheckForUpdates = false;
    TKivoAgentsSettings agents;
    uAgentsSettings::SetDefaults(agents);
    agents.DefaultProvider = "gemini";
    agents.Providers[0].ApiKey = "sk-one";
    agents.Providers[1].Model = "g-model";
    agents.I2CProvider = "openai";
    uAgentsSettings::SaveAgentsSettings(agents);

    TFormSettings form;
    EXPECT_EQ(form.edProjectDirectory->text(), folder.path());
    EXPECT_TRUE(form.edProjectDirectory->isReadOnly());
    EXPECT_EQ(form.edCompilerPath->text(), compiler);
    EXPECT_EQ(form.edKivoVMPath->text(), "");  // a path that is not there is not shown
    EXPECT_FALSE(form.cbCheckForUpdates->isChecked());
    EXPECT_EQ(form.cbAIDefaultProvider->currentText(), "gemini");
    EXPECT_EQ(form.cbAII2CProvider->currentText(), "openai");
    EXPECT_EQ(form.edAIProviderKey->text(), "sk-one");
    EXPECT_EQ(form.edAIProviderKey->echoMode(), QLineEdit::Password);
    EXPECT_EQ(form.edAIAgentsConfigPath->text(), uAgentsSettings::AgentsConfigPath());

    // Edits of both providers survive switching between them; a bad limit is ignored.
    form.edAIProviderKey->setText("  sk-two  ");
    form.edAIMaxOutputTokens->setText("-5");
    form.cbAIProviderSelect->setCurrentIndex(1);
    EXPECT_EQ(form.edAIProviderModel->text(), "g-model");
    form.edAIMaxOutputTokens->setText("777");
    form.edKivoVMPath->setText("/opt/kivo/KivoVM");
    form.cbCheckForUpdates->setChecked(true);
    form.cbMcpEnabled->setChecked(true);
    // A file that others could read before: the save narrows it.
    const auto mode = [] {
        struct stat st {};
        return ::stat(QFile::encodeName(uAgentsSettings::AgentsConfigPath()).constData(), &st) == 0 ? st.st_mode & 0777
                                                                                                      : 0u;
    };
    ::chmod(QFile::encodeName(uAgentsSettings::AgentsConfigPath()).constData(), 0644);
    form.ApplyConfig();
    EXPECT_EQ(mcp->calls, QStringList{"enabled 1"});

    TKivoAgentsSettings saved;
    uAgentsSettings::LoadAgentsSettings(saved);
    EXPECT_EQ(saved.Providers[0].ApiKey, "sk-two");
    EXPECT_EQ(saved.Providers[0].MaxOutputTokens, agents.Providers[0].MaxOutputTokens);
    EXPECT_EQ(saved.Providers[1].MaxOutputTokens, 777);
    // The keys stay the owner's alone, save after save.
    EXPECT_EQ(mode(), 0600u);
    form.ApplyConfig();
    EXPECT_EQ(mode(), 0600u);
    TProjectManager reloaded;
    reloaded.LoadIdeConfig();
    EXPECT_EQ(reloaded.PathVM, "/opt/kivo/KivoVM");
    EXPECT_TRUE(reloaded.CheckForUpdates);
    EXPECT_TRUE(reloaded.ClaudeEnabled);

    form.ConnectClaude();
    EXPECT_EQ(messages.last(), "Connect Claude: Opened.");
    manager->ClaudeEnabled = false;
    form.ConnectCodex();
    EXPECT_EQ(messages.last(), "Connect Codex: Connected.\r\n\r\nThe connection of KIVO IDE is off: tick \"Let AI "
                               "assistants connect to this IDE (MCP)\" and press Apply config.");
}

TEST_F(SettingsForm, WithoutTheAiServerNothingConnects) {
    SetMcpClientSetup(nullptr);
    TFormSettings form;
    form.ConnectClaude();
    EXPECT_EQ(messages.last(), "Connect Claude: The AI tool server is not part of this build.");
    form.ConnectCodex();
    EXPECT_EQ(messages.last(), "Connect Codex: The AI tool server is not part of this build.");
}

struct DockWindow {
    DockWindow() {
        window.setCentralWidget(new QPlainTextEdit);
        dock = new QDockWidget("Output");
        dock->setObjectName("Output");
        dock->setWidget(new QPlainTextEdit);
        window.addDockWidget(Qt::BottomDockWidgetArea, dock);
        window.resize(800, 600);
        window.show();
    }
    QMainWindow window;
    QDockWidget* dock;
};

TEST_F(SettingsForm, LayoutSavedRestoredAndCopiedWhenMissing) {
    DockWindow site;
    TFormSettings form(&site.window);
    const QString file = uDockLayout::LayoutFile();
    EXPECT_FALSE(QFileInfo::exists(file));
    // Missing, and no default in the program folder: nothing happens.
    manager->IdeFolder = path("program");
    EXPECT_FALSE(form.LoadLayout(file));

    site.window.addDockWidget(Qt::LeftDockWidgetArea, site.dock);
    form.btSaveLayout->click();
    ASSERT_TRUE(QFileInfo::exists(file));
    site.window.addDockWidget(Qt::RightDockWidgetArea, site.dock);
    form.btLoadLayout->click();
    EXPECT_EQ(site.window.dockWidgetArea(site.dock), Qt::LeftDockWidgetArea);

    // The program folder's layout.xml is copied when the user has none.
    QDir().mkpath(path("program"));
    ASSERT_TRUE(QFile::rename(file, path("program/layout.xml")));
    site.window.addDockWidget(Qt::RightDockWidgetArea, site.dock);
    EXPECT_TRUE(form.LoadLayout(file));
    EXPECT_TRUE(QFileInfo::exists(file));
    EXPECT_EQ(site.window.dockWidgetArea(site.dock), Qt::LeftDockWidgetArea);
    EXPECT_TRUE(messages.isEmpty()) << messages.join("|").toStdString();
}

TEST_F(SettingsForm, DamagedLayoutIsReportedAndChangesNothing) {
    DockWindow site;
    TFormSettings form(&site.window);
    const QString file = uDockLayout::LayoutFile();
    for (const QByteArray& bad : {QByteArray("<CONFIG><Layout"), QByteArray("<other/>"),
                                  QByteArray("<CONFIG><Layout><State>AAAA</State></Layout></CONFIG>")}) {
        messages.clear();
        QDir().mkpath(QFileInfo(file).path());
        QFile f(file);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bad);
        f.close();
        EXPECT_FALSE(form.LoadLayout(file)) << bad.constData();
        ASSERT_EQ(messages.size(), 1);
        EXPECT_TRUE(messages[0].startsWith("Error: Error loading layout from file " + file + ":\r"));
        EXPECT_EQ(site.window.dockWidgetArea(site.dock), Qt::BottomDockWidgetArea);
    }
    // Saving where no file can go says so.
    EXPECT_FALSE(form.SaveLayout("/proc/layout.xml"));
    EXPECT_TRUE(messages.last().startsWith("Error: Error saving layout to file /proc/layout.xml:\r"));
}

}  // namespace
