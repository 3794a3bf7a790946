#include "shell/widgets/uSettingsForm.h"
#include "shell/uHostNames.h"

#include "shell/IdeServices.h"
#include "shell/uDockLayout.h"
#include "shell/uIdeSubsystem.h"
#include "shell/uProjectManager.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMainWindow>
#include <QMessageBox>
#include <QPushButton>
#include <QVBoxLayout>

TFormSettings* FormSettings = nullptr;

namespace {
class TNoMcpClientSetup : public IMcpClientSetup {
public:
    void McpSetEnabled(bool on) override {
        if (on) uOutputWin::Log("The AI tool server is not part of this build.", clLogNote);
    }
    bool ConnectClaudeDesktop(QString& message) override {
        message = "The AI tool server is not part of this build.";
        return false;
    }
    int CodexConnectionState(QString&) override { return 0; }
    QString CodexConfigFile() override { return {}; }
    bool ConnectCodex(QString& message) override {
        message = "The AI tool server is not part of this build.";
        return false;
    }
};
std::shared_ptr<IMcpClientSetup>& setupSlot() {
    static std::shared_ptr<IMcpClientSetup> slot = std::make_shared<TNoMcpClientSetup>();
    return slot;
}

QLineEdit* edit(QWidget* parent, bool password = false) {
    auto* e = new QLineEdit(parent);
    e->setFrame(false);
    e->setStyleSheet("background:#3D4352; color:#D6DAE2;");
    if (password) e->setEchoMode(QLineEdit::Password);
    return e;
}
QWidget* row(QWidget* parent, QLineEdit* e, QPushButton* b) {
    auto* w = new QWidget(parent);
    auto* h = new QHBoxLayout(w);
    h->setContentsMargins(0, 0, 0, 0);
    h->addWidget(e);
    h->addWidget(b);
    return w;
}
}  // namespace

void SetMcpClientSetup(std::shared_ptr<IMcpClientSetup> setup) {
    setupSlot() = setup ? std::move(setup) : std::make_shared<TNoMcpClientSetup>();
}
IMcpClientSetup& McpClientSetup() { return *setupSlot(); }

TFormSettings::TFormSettings(QMainWindow* site, QWidget* parent) : QDialog(parent), dockSite(site) {
    setWindowTitle("Settings");
    resize(1037, 711);
    // A panel's title stands in the margin above its rows, not over them.
    setStyleSheet("QDialog{background:#262931;} QGroupBox{background:#2D313B; border-radius:6px; margin-top:26px;}"
                  "QGroupBox::title{subcontrol-origin:margin; subcontrol-position:top left; left:6px; padding:0 2px;}");
    auto* top = new QVBoxLayout(this);
    auto* header = new QLabel(" IDE Settings", this);
    header->setObjectName("lbHeader");
    header->setStyleSheet("font-size:22px;");
    // The header takes its text's height; the panels take the rest.
    header->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    top->addWidget(header);
    auto* panels = new QHBoxLayout;
    top->addLayout(panels, 1);

    auto* pnlIDE = new QGroupBox(this);
    pnlIDE->setObjectName("pnlIDE");
    auto* ide = new QFormLayout(pnlIDE);
    edProjectDirectory = edit(pnlIDE);
    edCompilerPath = edit(pnlIDE);
    edKivoVMPath = edit(pnlIDE);
    edESP32Directory = edit(pnlIDE);
    btKIVOCompiler = new QPushButton("...", pnlIDE);
    btKIVOVM = new QPushButton("...", pnlIDE);
    btESP32 = new QPushButton("...", pnlIDE);
    ide->addRow("Project Path :", edProjectDirectory);
    ide->addRow("KIVO Compiler :", row(pnlIDE, edCompilerPath, btKIVOCompiler));
    ide->addRow(uHostNames::HostVM() + " :", row(pnlIDE, edKivoVMPath, btKIVOVM));
    ide->addRow("ESP32 VM :", row(pnlIDE, edESP32Directory, btESP32));
    cbCheckForUpdates = new QCheckBox("Check for updates on startup", pnlIDE);
    cbCheckForUpdates->setChecked(true);
    cbMcpEnabled = new QCheckBox("Let AI assistants connect to this IDE (MCP)", pnlIDE);
    btMcpClaude = new QPushButton("Connect Claude", pnlIDE);
    btMcpClaude->setToolTip(
        "Opens in Claude Desktop the extension that lets Claude work with this KIVO IDE, ready to install.");
    btMcpCodex = new QPushButton("Connect Codex", pnlIDE);
    btMcpCodex->setToolTip("Adds this KIVO IDE to the configuration of Codex (OpenAI), so Codex can work with it.");
    ide->addRow(cbCheckForUpdates);
    ide->addRow(cbMcpEnabled);
    ide->addRow(btMcpClaude);
    ide->addRow(btMcpCodex);
    panels->addWidget(pnlIDE);

    auto* pnlAI = new QGroupBox("AI Agents", this);
    pnlAI->setObjectName("pnlAI");
    auto* ai = new QFormLayout(pnlAI);
    cbAIDefaultProvider = new QComboBox(pnlAI);
    cbAIDefaultProvider->addItems({"fake", "openai", "gemini"});
    cbAIProviderSelect = new QComboBox(pnlAI);
    edAIProviderModel = edit(pnlAI);
    edAIProviderKey = edit(pnlAI, true);
    edAIMaxOutputTokens = edit(pnlAI);
    cbAII2CProvider = new QComboBox(pnlAI);
    cbAII2CProvider->addItems({"inherit", "fake", "openai", "gemini"});
    edAII2CModel = edit(pnlAI);
    edAIAgentsConfigPath = edit(pnlAI);
    edAIAgentsConfigPath->setReadOnly(true);
    ai->addRow("Default provider :", cbAIDefaultProvider);
    ai->addRow("Configure provider :", cbAIProviderSelect);
    ai->addRow("Model :", edAIProviderModel);
    ai->addRow("API key :", edAIProviderKey);
    ai->addRow("Max output tokens :", edAIMaxOutputTokens);
    ai->addRow("I2C agent provider :", cbAII2CProvider);
    ai->addRow("I2C model override :", edAII2CModel);
    ai->addRow("Config file :", edAIAgentsConfigPath);
    panels->addWidget(pnlAI);
    // The pages the linked subsystems bring, each in a panel of its own.
    for (const TSettingsPage* page : RegisteredSettingsPages()) {
        if (!page->Create) continue;
        auto* box = new QGroupBox(page->Title, this);
        box->setObjectName("Page_" + page->Id);
        auto* boxLayout = new QVBoxLayout(box);
        QWidget* content = page->Create(box);
        if (!content) {
            delete box;
            continue;
        }
        boxLayout->addWidget(content);
        panels->addWidget(box);
        RegisteredPages.push_back({page->Id, content, page->Apply});
    }

    auto* buttons = new QHBoxLayout;
    btSaveConfig = new QPushButton("Apply config", this);
    btLoadLayout = new QPushButton("Load Layout", this);
    btSaveLayout = new QPushButton("Save Layout", this);
    buttons->addWidget(btSaveConfig);
    buttons->addStretch();
    buttons->addWidget(btLoadLayout);
    buttons->addWidget(btSaveLayout);
    top->addLayout(buttons);

    connect(btSaveConfig, &QPushButton::clicked, this, &TFormSettings::ApplyConfig);
    connect(btKIVOCompiler, &QPushButton::clicked, this, [this] { browseFile(edCompilerPath, ProjectManager->PathCompiler); });
    connect(btKIVOVM, &QPushButton::clicked, this, [this] { browseFile(edKivoVMPath, ProjectManager->PathVM); });
    connect(btESP32, &QPushButton::clicked, this, &TFormSettings::browseFolder);
    connect(btMcpClaude, &QPushButton::clicked, this, &TFormSettings::ConnectClaude);
    connect(btMcpCodex, &QPushButton::clicked, this, &TFormSettings::ConnectCodex);
    connect(btSaveLayout, &QPushButton::clicked, this, [this] { SaveLayout(uDockLayout::LayoutFile()); });
    // The button restores the per-user file as it stands, without the default copy.
    connect(btLoadLayout, &QPushButton::clicked, this, [this] { restoreLayout(uDockLayout::LayoutFile()); });
    connect(cbAIProviderSelect, &QComboBox::currentIndexChanged, this, &TFormSettings::providerChanged);

    ShowIdeSettings();
    LoadAgentsToForm();
}

void TFormSettings::ShowIdeSettings() {
    if (!ProjectManager) return;
    const TProjectManager& pm = *ProjectManager;
    edProjectDirectory->setText(!pm.ProjectFolder.isEmpty() && QFileInfo(pm.ProjectFolder).isDir() ? pm.ProjectFolder
                                                                                                  : "(No project loaded)");
    edProjectDirectory->setReadOnly(true);
    if (!pm.PathCompiler.isEmpty() && QFileInfo(pm.PathCompiler).isFile()) edCompilerPath->setText(pm.PathCompiler);
    if (!pm.PathVM.isEmpty() && QFileInfo(pm.PathVM).isFile()) edKivoVMPath->setText(pm.PathVM);
    if (!pm.PathESP32VM.isEmpty() && QFileInfo(pm.PathESP32VM).isDir()) edESP32Directory->setText(pm.PathESP32VM);
    cbCheckForUpdates->setChecked(pm.CheckForUpdates);
    cbMcpEnabled->setChecked(pm.ClaudeEnabled);
}

void TFormSettings::showProvider(int i) {
    if (i < 0 || i > 1) return;
    edAIProviderModel->setText(FProviders[i].Model);
    edAIProviderKey->setText(FProviders[i].ApiKey);
    edAIMaxOutputTokens->setText(QString::number(FProviders[i].MaxOutputTokens));
}

void TFormSettings::storeProvider(int i) {
    if (i < 0 || i > 1) return;
    FProviders[i].Model = edAIProviderModel->text().trimmed();
    FProviders[i].ApiKey = edAIProviderKey->text().trimmed();
    bool ok = false;
    const int limit = edAIMaxOutputTokens->text().trimmed().toInt(&ok);
    if (ok && limit > 0) FProviders[i].MaxOutputTokens = limit;
}

void TFormSettings::providerChanged(int index) {
    if (loading || index == FCurrentProvider) return;
    storeProvider(FCurrentProvider);
    FCurrentProvider = index;
    showProvider(index);
}

void TFormSettings::LoadAgentsToForm() {
    TKivoAgentsSettings s;
    uAgentsSettings::LoadAgentsSettings(s);
    FProviders = s.Providers;
    loading = true;
    cbAIProviderSelect->clear();
    cbAIProviderSelect->addItems({"openai", "gemini"});
    FCurrentProvider = 0;
    cbAIProviderSelect->setCurrentIndex(0);
    loading = false;
    showProvider(0);
    cbAIDefaultProvider->setCurrentIndex(cbAIDefaultProvider->findText(s.DefaultProvider));
    cbAII2CProvider->setCurrentIndex(cbAII2CProvider->findText(s.I2CProvider));
    edAII2CModel->setText(s.I2CModel);
    edAIAgentsConfigPath->setText(s.ConfigPath);
}

void TFormSettings::SaveAgentsFromForm() {
    storeProvider(FCurrentProvider);
    TKivoAgentsSettings s;
    uAgentsSettings::SetDefaults(s);
    s.Providers = FProviders;
    s.DefaultProvider = cbAIDefaultProvider->currentText();
    s.I2CProvider = cbAII2CProvider->currentText();
    s.I2CModel = edAII2CModel->text();
    uAgentsSettings::SaveAgentsSettings(s);
}

void TFormSettings::ApplyConfig() {
    if (!ProjectManager) return;
    ProjectManager->PathCompiler = edCompilerPath->text();
    ProjectManager->PathVM = edKivoVMPath->text();
    ProjectManager->PathESP32VM = edESP32Directory->text();
    ProjectManager->CheckForUpdates = cbCheckForUpdates->isChecked();
    ProjectManager->ClaudeEnabled = cbMcpEnabled->isChecked();
    try {
        ProjectManager->SaveIdeConfig();
        SaveAgentsFromForm();
        for (const TPage& page : RegisteredPages) {
            if (page.Apply) page.Apply(page.Widget);
        }
    } catch (const EIdeError& e) {
        uDialogs::ShowMessage("Settings", e.Message, TMsgDlgType::mtError);
    }
    McpClientSetup().McpSetEnabled(ProjectManager->ClaudeEnabled);
}

void TFormSettings::browseFile(QLineEdit* e, QString& field) {
    const QString start = QFileInfo(field).isFile() ? QFileInfo(field).absolutePath() : QDir::currentPath();
    const QString file = QFileDialog::getOpenFileName(this, {}, start, "Executable Files (*)");
    if (file.isEmpty()) return;
    field = file;
    e->setText(file);
}

void TFormSettings::browseFolder() {
    QString& field = ProjectManager->PathESP32VM;
    const QString start = QFileInfo(field).isDir() ? field : QDir::currentPath();
    const QString folder = QFileDialog::getExistingDirectory(this, {}, start);
    if (folder.isEmpty()) return;
    field = folder;
    edESP32Directory->setText(folder);
}

bool TFormSettings::SaveLayout(const QString& file) {
    TDockLayout layout;
    if (dockSite) {
        layout.State = dockSite->saveState();
        layout.Geometry = dockSite->saveGeometry();
    }
    try {
        uDockLayout::WriteLayoutFile(file, layout);
        return true;
    } catch (const EIdeError& e) {
        uDialogs::ShowMessage("Error", "Error saving layout to file " + file + ":\r" + e.Message, TMsgDlgType::mtError);
        return false;
    }
}

bool TFormSettings::LoadLayout(const QString& file) {
    if (!uDockLayout::EnsureLayoutFile(file, ProjectManager ? ProjectManager->IdeFolder : QString())) return false;
    return restoreLayout(file);
}

bool TFormSettings::restoreLayout(const QString& file) {
    try {
        const TDockLayout layout = uDockLayout::ReadLayoutFile(file);
        if (dockSite) {
            if (!layout.Geometry.isEmpty()) dockSite->restoreGeometry(layout.Geometry);
            if (!layout.State.isEmpty() && !dockSite->restoreState(layout.State))
                throw EIdeError("the layout does not fit this window");
        }
        return true;
    } catch (const EIdeError& e) {
        uDialogs::ShowMessage("Error", "Error loading layout from file " + file + ":\r" + e.Message, TMsgDlgType::mtError);
        return false;
    }
}

QString TFormSettings::linkOffNote() const {
    if (ProjectManager && ProjectManager->ClaudeEnabled) return {};
    return "\r\n\r\nThe connection of KIVO IDE is off: tick \"" + cbMcpEnabled->text() + "\" and press Apply config.";
}

void TFormSettings::ConnectClaude() {
    QString message;
    if (!McpClientSetup().ConnectClaudeDesktop(message)) {
        uDialogs::ShowMessage("Connect Claude", message, TMsgDlgType::mtWarning);
        return;
    }
    uDialogs::ShowMessage("Connect Claude", message + linkOffNote(), TMsgDlgType::mtInformation);
}

void TFormSettings::ConnectCodex() {
    QString other, message;
    const int state = McpClientSetup().CodexConnectionState(other);
    if (state == 0 || state == 1) {
        McpClientSetup().ConnectCodex(message);
        uDialogs::ShowMessage("Connect Codex", message, TMsgDlgType::mtWarning);
        return;
    }
    QString question = state == 3 ? "Codex is connected to another copy of KIVO IDE:\r\n" + other +
                                        "\r\n\r\nKIVO IDE will change that connection to this copy, in the "
                                        "configuration of Codex:"
                                  : QString("KIVO IDE will add its connection to the configuration of Codex:");
    if (state != 4) {
        question += "\r\n" + McpClientSetup().CodexConfigFile() +
                    "\r\n\r\nNothing else in that file is changed, and a copy of it is saved first. Continue?";
        if (QMessageBox::question(this, "Connect Codex", question) != QMessageBox::Yes) return;
    }
    if (!McpClientSetup().ConnectCodex(message)) {
        uDialogs::ShowMessage("Connect Codex", message, TMsgDlgType::mtError);
        return;
    }
    uDialogs::ShowMessage("Connect Codex", message + linkOffNote(), TMsgDlgType::mtInformation);
}
