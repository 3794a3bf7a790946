// The AI pages of the settings dialog, offscreen: the "AI Agents" panel
// against kivo-agents.json, and the outside clients' buttons with their
// messages.
#include "../IdeTestSupport.h"
#include "AiSettingsSupport.h"
#include "ai/uAgentsSettings.h"
#include "ai/widgets/uAgentsSettingsPage.h"
#include "ai/widgets/uMcpClientsPage.h"
#include "shell/uPrompts.h"
#include "shell/widgets/uSettingsForm.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <sys/stat.h>

namespace {

// Stands in for the service behind the client buttons. A test sets claudeOk and codexState to
// choose the replies, and reads codexConnects to learn whether the page went as far as connecting.
class ClientRecorder : public IMcpClientSetup {
public:
    bool ConnectClaudeDesktop(QString& message) override {
        message = claudeOk ? "Opened." : "No extension file.";
        return claudeOk;
    }
    // The path is filled in for every state, so a question that names it, or the lack of one,
    // comes from the page's own choice by state.
    int CodexConnectionState(QString& other) override {
        other = "/other/kivo-mcp";
        return codexState;
    }
    QString CodexConfigFile() override { return "config.toml"; }
    bool ConnectCodex(QString& message) override {
        // Counted before the outcome is known, so a refused attempt counts too. States 0 and 1
        // fail; from 2 upwards the connection succeeds.
        ++codexConnects;
        message = codexState < 2 ? "No Codex here." : "Connected.";
        return codexState >= 2;
    }
    bool claudeOk = true;
    int codexState = 4;
    int codexConnects = 0;
};

// Puts the recorder and a scripted confirm answer in place before a test builds its form.
// Questions are collected instead of shown, so a click never waits for a user.
class AgentsPage : public ProjectFixture {
protected:
    void SetUp() override {
        ProjectFixture::SetUp();
        clients = std::make_shared<ClientRecorder>();
        ProvideService<IMcpClientSetup>(clients);
        uPrompts::SetConfirmHandler([this](const QString& title, const QString& text) {
            questions << title + ": " + text;
            return answer;
        });
    }
    void TearDown() override {
        // The handler holds this fixture's pointer, so it has to be cleared before the fixture is
        // destroyed. The base is torn down last, in the reverse of SetUp.
        uPrompts::SetConfirmHandler(nullptr);
        ProvideService<IMcpClientSetup>(nullptr);
        ProjectFixture::TearDown();
    }
    // The result of findChild is dereferenced unchecked: the form must already contain the page
    // when this is called.
    TAgentsSettingsPage& agents(TFormSettings& form) { return *form.findChild<TAgentsSettingsPage*>(); }
    TMcpClientsPage& buttons(TFormSettings& form) { return *form.findChild<TMcpClientsPage*>(); }

    TAiRegistered ai;
    std::shared_ptr<ClientRecorder> clients;
    QStringList questions;
    bool answer = true;
};

// Gives the permission bits alone, without the file type. A file that can't be examined gives 0,
// which fails the comparison with 0600 instead of passing unnoticed.
mode_t agentsFileMode() {
    struct stat st {};
    return ::stat(QFile::encodeName(uAgentsSettings::AgentsConfigPath()).constData(), &st) == 0 ? st.st_mode & 0777
                                                                                                  : 0u;
}

TEST_F(AgentsPage, FieldsFollowTheFileAndApplyWritesBothProviders) {
    TKivoAgentsSettings saved;
    uAgentsSettings::SetDefaults(saved);
    saved.DefaultProvider = "gemini";
    saved.Providers[0].ApiKey = "sk-one";
    saved.Providers[1].Model = "g-model";
    saved.I2CProvider = "openai";
    // Saved before the form is built, because the fields are expected to show the file's values
    // right after construction.
    uAgentsSettings::SaveAgentsSettings(saved);

    TFormSettings form;
    TAgentsSettingsPage& page = agents(form);
    EXPECT_EQ(page.cbAIDefaultProvider->currentText(), "gemini");
    EXPECT_EQ(page.cbAII2CProvider->currentText(), "openai");
    EXPECT_EQ(page.edAIProviderKey->text(), "sk-one");
    EXPECT_EQ(page.edAIProviderKey->echoMode(), QLineEdit::Password);
    EXPECT_EQ(page.edAIAgentsConfigPath->text(), uAgentsSettings::AgentsConfigPath());

    // Edits of both providers survive switching between them; a bad limit is ignored.
    page.edAIProviderKey->setText("  sk-two  ");
    page.edAIMaxOutputTokens->setText("-5");
    // Changing the selection is what stores the edits of the provider being left: the key is kept
    // trimmed as "sk-two", while -5 is dropped. Index 0 is openai and 1 is gemini, as in
    // Providers.
    page.cbAIProviderSelect->setCurrentIndex(1);
    EXPECT_EQ(page.edAIProviderModel->text(), "g-model");
    page.edAIMaxOutputTokens->setText("777");
    page.cbAIProviderSelect->setCurrentIndex(0);
    EXPECT_EQ(page.edAIProviderKey->text(), "sk-two");
    // No switch follows this edit, so ApplyConfig itself has to collect the fields of the provider
    // on show, and must pass over text that is not a number.
    page.edAIMaxOutputTokens->setText("abc");
    // A file that others could read before: the save narrows it.
    ::chmod(QFile::encodeName(uAgentsSettings::AgentsConfigPath()).constData(), 0644);
    form.ApplyConfig();

    TKivoAgentsSettings back;
    uAgentsSettings::LoadAgentsSettings(back);
    EXPECT_EQ(back.Providers[0].ApiKey, "sk-two");
    // Both "-5" and "abc" were typed here, yet the saved limit stands; only gemini's 777 got
    // through.
    EXPECT_EQ(back.Providers[0].MaxOutputTokens, saved.Providers[0].MaxOutputTokens);
    EXPECT_EQ(back.Providers[1].MaxOutputTokens, 777);
    EXPECT_EQ(back.DefaultProvider, "gemini");
    // The keys stay the owner's alone, save after save.
    EXPECT_EQ(agentsFileMode(), 0600u);
    form.ApplyConfig();
    EXPECT_EQ(agentsFileMode(), 0600u);
    EXPECT_TRUE(messages.isEmpty()) << messages.join("|").toStdString();
}

TEST_F(AgentsPage, AFileThatCannotBeWrittenIsReported) {
    // Built while the folder's place is still free, so the failure arises in the save and not in
    // loading.
    TFormSettings form;
    // The Agents folder's place is taken by a file.
    const QString agentsFolder = QFileInfo(uAgentsSettings::AgentsConfigPath()).path();
    QDir(agentsFolder).removeRecursively();
    // The removal may leave no parent folder either, and the blocking file needs one to be created
    // in.
    QDir().mkpath(QFileInfo(agentsFolder).path());
    QFile blocker(agentsFolder);
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    form.ApplyConfig();
    // Stops the test here if there is no message, since messages[0] would then be out of range.
    ASSERT_EQ(messages.size(), 1);
    EXPECT_TRUE(messages[0].startsWith("Settings: ")) << messages[0].toStdString();
}

TEST_F(AgentsPage, ClientButtonsSayWhatHappened) {
    TFormSettings form;
    TMcpClientsPage& page = buttons(form);
    // With the switch on, the message ends after the service's own text, with no note added.
    manager->ClaudeEnabled = true;
    page.btMcpClaude->click();
    EXPECT_EQ(messages.last(), "Connect Claude: Opened.");
    // A failure says only its own message, even with the switch off.
    manager->ClaudeEnabled = false;
    clients->claudeOk = false;
    page.ConnectClaude();
    EXPECT_EQ(messages.last(), "Connect Claude: No extension file.");

    // Already connected to this copy: no question; the switch off adds the note.
    page.btMcpCodex->click();
    EXPECT_TRUE(questions.isEmpty());
    EXPECT_EQ(messages.last(), "Connect Codex: Connected.\r\n\r\nThe connection of KIVO IDE is off: tick \"Let AI "
                               "assistants connect to this IDE (MCP)\" and press Apply config.");

    // Another copy: the question names it and the file; No changes nothing.
    clients->codexState = 3;
    answer = false;
    // The earlier click already counted one connection, so the refusal is checked against this
    // value and not against zero.
    const int connects = clients->codexConnects;
    page.ConnectCodex();
    ASSERT_EQ(questions.size(), 1);
    EXPECT_EQ(questions[0], "Connect Codex: Codex is connected to another copy of KIVO IDE:\r\n/other/kivo-mcp\r\n\r\n"
                            "KIVO IDE will change that connection to this copy, in the configuration of Codex:\r\n"
                            "config.toml\r\n\r\nNothing else in that file is changed, and a copy of it is saved "
                            "first. Continue?");
    EXPECT_EQ(clients->codexConnects, connects);

    // No Codex: its explanation, asked for nothing.
    clients->codexState = 0;
    page.ConnectCodex();
    // Still the one question from the step before. The text comes from the recorder's
    // ConnectCodex, so the page does call it in state 0 and passes on its refusal.
    EXPECT_EQ(questions.size(), 1);
    EXPECT_EQ(messages.last(), "Connect Codex: No Codex here.");
}

}  // namespace
