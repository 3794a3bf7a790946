// The settings dialog's "AI Agents" panel over kivo-agents.json: the default
// provider, each provider's model, API key and output-token limit, and the
// I2C driver agent's provider and model.
#pragma once

#include "ai/uAgentsSettings.h"

#include <QWidget>
#include <array>

class QComboBox;
class QLineEdit;
struct TSettingsPage;

class TAgentsSettingsPage : public QWidget {
    Q_OBJECT
public:
    explicit TAgentsSettingsPage(QWidget* parent = nullptr);

    void LoadAgentsToForm();
    // Raises EIdeError when the file cannot be written.
    void SaveAgentsFromForm();
    void ShowProvider(int index);
    void StoreProvider(int index);

    QComboBox *cbAIDefaultProvider, *cbAIProviderSelect, *cbAII2CProvider;
    QLineEdit *edAIProviderModel, *edAIProviderKey, *edAIMaxOutputTokens, *edAII2CModel, *edAIAgentsConfigPath;

    // The two providers' edits, kept while the user switches between them.
    std::array<TProviderSettings, 2> FProviders;
    int FCurrentProvider = 0;

private:
    void providerChanged(int index);
    bool loading = false;
};

// The page as the AI subsystem registers it (panel "pnlAI").
TSettingsPage AgentsSettingsPage();
