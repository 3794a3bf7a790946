/*
 * Connects an outside AI client at the press of a button and reports the outcome in a message box.
 * Both handlers reach the setup operations through Service<IMcpClientSetup>(), so another
 * implementation can take their place. Claude is a single attempt, while Codex first reads the
 * connection state, which decides whether to warn, ask or go straight on. Successful messages may
 * get a note that the IDE's own connection is off.
 */
#include "ai/widgets/uMcpClientsPage.h"

#include "ai/uMcpClientSetup.h"
#include "shell/IdeServices.h"
#include "shell/uIdeSubsystem.h"
#include "shell/uProjectManager.h"
#include "shell/uPrompts.h"

#include <QCheckBox>
#include <QPushButton>
#include <QVBoxLayout>

// The default methods forward to the functions of the same names in uMcpClientSetup, which the
// full qualification selects.
bool IMcpClientSetup::ConnectClaudeDesktop(QString& message) { return uMcpClientSetup::ConnectClaudeDesktop(message); }
int IMcpClientSetup::CodexConnectionState(QString& otherCommand) {
    return uMcpClientSetup::CodexConnectionState(otherCommand);
}
QString IMcpClientSetup::CodexConfigFile() { return uMcpClientSetup::CodexConfigFile(); }
bool IMcpClientSetup::ConnectCodex(QString& message) { return uMcpClientSetup::ConnectCodex(message); }

TMcpClientsPage::TMcpClientsPage(QWidget* parent) : QWidget(parent) {
    setObjectName("McpClientsPage");
    auto* rows = new QVBoxLayout(this);
    rows->setContentsMargins(0, 0, 0, 0);
    btMcpClaude = new QPushButton("Connect Claude", this);
    btMcpClaude->setObjectName("btMcpClaude");
    btMcpClaude->setToolTip(
        "Opens in Claude Desktop the extension that lets Claude work with this KIVO IDE, ready to install.");
    btMcpCodex = new QPushButton("Connect Codex", this);
    btMcpCodex->setObjectName("btMcpCodex");
    btMcpCodex->setToolTip("Adds this KIVO IDE to the configuration of Codex (OpenAI), so Codex can work with it.");
    rows->addWidget(btMcpClaude);
    rows->addWidget(btMcpCodex);
    connect(btMcpClaude, &QPushButton::clicked, this, &TMcpClientsPage::ConnectClaude);
    connect(btMcpCodex, &QPushButton::clicked, this, &TMcpClientsPage::ConnectCodex);
}

// Names the dialog's switch of the IDE's AI connection by its caption.
QString TMcpClientsPage::linkOffNote() const {
    if (ProjectManager && ProjectManager->ClaudeEnabled) return {};
    // The check box belongs to the surrounding dialog and not to this page, so the search starts
    // at the window. Without it there is no caption to quote and the note stays empty.
    const auto* enabled = window()->findChild<QCheckBox*>("cbMcpEnabled");
    if (!enabled) return {};
    return "\r\n\r\nThe connection of KIVO IDE is off: tick \"" + enabled->text() + "\" and press Apply config.";
}

void TMcpClientsPage::ConnectClaude() {
    QString message;
    if (!Service<IMcpClientSetup>().ConnectClaudeDesktop(message)) {
        // On failure the message stands alone, since the note about the IDE's connection would not
        // explain it.
        uDialogs::ShowMessageBox(window(), "Connect Claude", message, TMsgDlgType::mtWarning);
        return;
    }
    uDialogs::ShowMessageBox(window(), "Connect Claude", message + linkOffNote(), TMsgDlgType::mtInformation);
}

void TMcpClientsPage::ConnectCodex() {
    IMcpClientSetup& setup = Service<IMcpClientSetup>();
    QString other, message;
    const int state = setup.CodexConnectionState(other);
    // With no Codex folder or no bridge there is nothing to confirm. ConnectCodex is called here
    // for the message it fills in, which is shown as a warning whatever it returns.
    if (state == 0 || state == 1) {
        setup.ConnectCodex(message);
        uDialogs::ShowMessageBox(window(), "Connect Codex", message, TMsgDlgType::mtWarning);
        return;
    }
    // State 3 quotes the command of the other copy, so the user sees what will be replaced. State
    // 2 gets the plain wording.
    QString question = state == 3 ? "Codex is connected to another copy of KIVO IDE:\r\n" + other +
                                        "\r\n\r\nKIVO IDE will change that connection to this copy, in the "
                                        "configuration of Codex:"
                                  : QString("KIVO IDE will add its connection to the configuration of Codex:");
    // State 4 already points to this copy, so no question is asked, but ConnectCodex still runs
    // below.
    if (state != 4) {
        question += "\r\n" + setup.CodexConfigFile() +
                    "\r\n\r\nNothing else in that file is changed, and a copy of it is saved first. Continue?";
        // Declining leaves the configuration untouched and shows no further message.
        if (!uPrompts::Confirm("Connect Codex", question)) return;
    }
    if (!setup.ConnectCodex(message)) {
        uDialogs::ShowMessageBox(window(), "Connect Codex", message, TMsgDlgType::mtError);
        return;
    }
    uDialogs::ShowMessageBox(window(), "Connect Codex", message + linkOffNote(), TMsgDlgType::mtInformation);
}

TSettingsPage McpClientsPage() {
    TSettingsPage page;
    // Apply is not set, because the buttons act at once and the page holds no values to save.
    page.Id = "ai.clients";
    page.Panel = "pnlIDE";
    page.Create = [](QWidget* parent) -> QWidget* { return new TMcpClientsPage(parent); };
    return page;
}
