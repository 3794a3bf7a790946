// The "Connect Claude" and "Connect Codex" buttons at the end of the settings
// dialog's IDE panel: they connect an outside AI client to kivo-mcp and say
// what happened, adding a note when the IDE's own AI connection is off.
#pragma once

#include <QString>
#include <QWidget>

class QPushButton;
struct TSettingsPage;

// The client operations the buttons call (Service<IMcpClientSetup>(); tests
// provide their own). These defaults are the real ones of uMcpClientSetup.
class IMcpClientSetup {
public:
    virtual ~IMcpClientSetup() = default;
    virtual bool ConnectClaudeDesktop(QString& message);
    // 0 no Codex folder, 1 bridge missing, 2 not connected, 3 another copy, 4 this copy.
    virtual int CodexConnectionState(QString& otherCommand);
    virtual QString CodexConfigFile();
    virtual bool ConnectCodex(QString& message);
};

class TMcpClientsPage : public QWidget {
    Q_OBJECT
public:
    explicit TMcpClientsPage(QWidget* parent = nullptr);

    void ConnectClaude();
    void ConnectCodex();

    QPushButton *btMcpClaude, *btMcpCodex;

private:
    QString linkOffNote() const;
};

// The page as the AI subsystem registers it (rows of the panel "pnlIDE").
TSettingsPage McpClientsPage();
