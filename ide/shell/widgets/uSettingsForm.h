// The settings dialog: the IDE's tool paths and switches (ide_config.xml), the
// AI agents (kivo-agents.json), the connection of outside AI clients, and the
// saved docking layout (layout.xml).
#pragma once

#include "shell/uAgentsSettings.h"

#include <QDialog>
#include <array>
#include <functional>
#include <vector>
#include <memory>

class QCheckBox;
class QComboBox;
class QLineEdit;
class QMainWindow;
class QPushButton;

// What the dialog needs of the AI tool server; the server installs its own.
// The stand-in turns nothing on and connects no client.
class IMcpClientSetup {
public:
    virtual ~IMcpClientSetup() = default;
    virtual void McpSetEnabled(bool on) = 0;
    virtual bool ConnectClaudeDesktop(QString& message) = 0;
    // 0 no Codex folder, 1 bridge missing, 2 not connected, 3 another copy, 4 this copy.
    virtual int CodexConnectionState(QString& otherCommand) = 0;
    virtual QString CodexConfigFile() = 0;
    virtual bool ConnectCodex(QString& message) = 0;
};
void SetMcpClientSetup(std::shared_ptr<IMcpClientSetup> setup);
IMcpClientSetup& McpClientSetup();

class TFormSettings : public QDialog {
    Q_OBJECT
public:
    // dockSite: the window whose docks the layout buttons save and restore.
    explicit TFormSettings(QMainWindow* dockSite = nullptr, QWidget* parent = nullptr);

    void ShowIdeSettings();
    void LoadAgentsToForm();
    void SaveAgentsFromForm();
    void ApplyConfig();
    bool SaveLayout(const QString& file);
    bool LoadLayout(const QString& file);
    void ConnectClaude();
    void ConnectCodex();

    QLineEdit *edProjectDirectory, *edCompilerPath, *edKivoVMPath, *edESP32Directory;
    QCheckBox *cbCheckForUpdates, *cbMcpEnabled;
    QPushButton *btKIVOCompiler, *btKIVOVM, *btESP32, *btMcpClaude, *btMcpCodex;
    QComboBox *cbAIDefaultProvider, *cbAIProviderSelect, *cbAII2CProvider;
    QLineEdit *edAIProviderModel, *edAIProviderKey, *edAIMaxOutputTokens, *edAII2CModel, *edAIAgentsConfigPath;
    QPushButton *btSaveConfig, *btLoadLayout, *btSaveLayout;

    // The registered settings pages as the dialog shows them; Apply runs at
    // "Apply config".
    struct TPage {
        QString Id;
        QWidget* Widget = nullptr;
        std::function<void(QWidget*)> Apply;
    };
    std::vector<TPage> RegisteredPages;

    std::array<TProviderSettings, 2> FProviders;
    int FCurrentProvider = 0;

private:
    void showProvider(int index);
    void storeProvider(int index);
    void providerChanged(int index);
    void browseFile(QLineEdit* edit, QString& field);
    void browseFolder();
    bool restoreLayout(const QString& file);
    QString linkOffNote() const;

    QMainWindow* dockSite;
    bool loading = false;
};

extern TFormSettings* FormSettings;
