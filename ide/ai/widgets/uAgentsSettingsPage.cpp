/*
 * Keeps an in-memory copy of two provider records and edits it through one shared set of model,
 * key and token-limit fields. Choosing the other provider first stores the typed text in the
 * record being left, then shows the new one. Loading fills the form from the settings, and nothing
 * is written back until SaveAgentsFromForm runs, which the page's Apply callback does.
 * FCurrentProvider says whose values the shared fields hold.
 */
#include "ai/widgets/uAgentsSettingsPage.h"

#include "shell/uIdeSubsystem.h"
#include "shell/widgets/UtilsIDEWidgets.h"

#include <QComboBox>
#include <QFormLayout>
#include <QLineEdit>

TAgentsSettingsPage::TAgentsSettingsPage(QWidget* parent) : QWidget(parent) {
    setObjectName("AgentsSettingsPage");
    auto* ai = new QFormLayout(this);
    cbAIDefaultProvider = new QComboBox(this);
    cbAIDefaultProvider->addItems({"fake", "openai", "gemini"});
    cbAIProviderSelect = new QComboBox(this);
    edAIProviderModel = SettingsEdit(this);
    edAIProviderKey = SettingsEdit(this, true);
    edAIMaxOutputTokens = SettingsEdit(this);
    cbAII2CProvider = new QComboBox(this);
    cbAII2CProvider->addItems({"inherit", "fake", "openai", "gemini"});
    edAII2CModel = SettingsEdit(this);
    edAIAgentsConfigPath = SettingsEdit(this);
    edAIAgentsConfigPath->setReadOnly(true);
    ai->addRow("Default provider :", cbAIDefaultProvider);
    ai->addRow("Configure provider :", cbAIProviderSelect);
    ai->addRow("Model :", edAIProviderModel);
    ai->addRow("API key :", edAIProviderKey);
    ai->addRow("Max output tokens :", edAIMaxOutputTokens);
    ai->addRow("I2C agent provider :", cbAII2CProvider);
    ai->addRow("I2C model override :", edAII2CModel);
    ai->addRow("Config file :", edAIAgentsConfigPath);
    connect(cbAIProviderSelect, &QComboBox::currentIndexChanged, this, &TAgentsSettingsPage::providerChanged);
    // Runs last because it fills the widgets created above. The change signal is already connected
    // by now, so the load relies on the loading flag to keep it quiet.
    LoadAgentsToForm();
}

void TAgentsSettingsPage::ShowProvider(int i) {
    // A combo box without a selection reports -1, and FProviders has just the entries 0 and 1.
    if (i < 0 || i > 1) return;
    edAIProviderModel->setText(FProviders[i].Model);
    edAIProviderKey->setText(FProviders[i].ApiKey);
    edAIMaxOutputTokens->setText(QString::number(FProviders[i].MaxOutputTokens));
}

void TAgentsSettingsPage::StoreProvider(int i) {
    if (i < 0 || i > 1) return;
    FProviders[i].Model = edAIProviderModel->text().trimmed();
    FProviders[i].ApiKey = edAIProviderKey->text().trimmed();
    bool ok = false;
    const int limit = edAIMaxOutputTokens->text().trimmed().toInt(&ok);
    // Text that is not a whole number above zero leaves the stored limit alone: with 2048 stored,
    // typing "0" or "2k" keeps 2048.
    if (ok && limit > 0) FProviders[i].MaxOutputTokens = limit;
}

void TAgentsSettingsPage::providerChanged(int index) {
    if (loading || index == FCurrentProvider) return;
    // Must come before FCurrentProvider changes, since the fields still hold the old provider's
    // text.
    StoreProvider(FCurrentProvider);
    FCurrentProvider = index;
    ShowProvider(index);
}

void TAgentsSettingsPage::LoadAgentsToForm() {
    TKivoAgentsSettings s;
    uAgentsSettings::LoadAgentsSettings(s);
    FProviders = s.Providers;
    // Clearing and refilling the box emits index changes. Without the flag they could store the
    // old field text over the records just read.
    loading = true;
    cbAIProviderSelect->clear();
    // The row number is the index into FProviders, so "openai" edits entry 0 and "gemini" entry 1.
    cbAIProviderSelect->addItems({"openai", "gemini"});
    FCurrentProvider = 0;
    cbAIProviderSelect->setCurrentIndex(0);
    loading = false;
    ShowProvider(0);
    // findText gives -1 for a name not in the list, which leaves the box with nothing selected.
    cbAIDefaultProvider->setCurrentIndex(cbAIDefaultProvider->findText(s.DefaultProvider));
    cbAII2CProvider->setCurrentIndex(cbAII2CProvider->findText(s.I2CProvider));
    edAII2CModel->setText(s.I2CModel);
    edAIAgentsConfigPath->setText(s.ConfigPath);
}

void TAgentsSettingsPage::SaveAgentsFromForm() {
    // Edits to the provider now on screen have not gone through providerChanged, so they are
    // collected here.
    StoreProvider(FCurrentProvider);
    TKivoAgentsSettings s;
    uAgentsSettings::SetDefaults(s);
    s.Providers = FProviders;
    s.DefaultProvider = cbAIDefaultProvider->currentText();
    s.I2CProvider = cbAII2CProvider->currentText();
    s.I2CModel = edAII2CModel->text();
    uAgentsSettings::SaveAgentsSettings(s);
}

TSettingsPage AgentsSettingsPage() {
    TSettingsPage page;
    page.Id = "ai.agents";
    page.Title = "AI Agents";
    page.Panel = "pnlAI";
    page.Create = [](QWidget* parent) -> QWidget* { return new TAgentsSettingsPage(parent); };
    page.Apply = [](QWidget* widget) {
        // Apply receives a plain QWidget, and a widget of another class is skipped.
        if (auto* agents = qobject_cast<TAgentsSettingsPage*>(widget)) agents->SaveAgentsFromForm();
    };
    return page;
}
