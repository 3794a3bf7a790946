/*
 * Builds the settings dialog and carries values between its widgets and the global ProjectManager.
 * The constructor lays out the panels, lets registered pages add their own content and then fills
 * the fields through ShowIdeSettings; ApplyConfig takes the fields back, saves them and runs the
 * pages' Apply functions. The browse buttons write their choice into ProjectManager at once, ahead
 * of any Apply. Separately, SaveLayout and restoreLayout move the main window's dock state and
 * geometry to and from a layout file, reporting an EIdeError in a box and returning false.
 */
#include "shell/widgets/uSettingsForm.h"
#include "shell/uHostNames.h"

#include "shell/IdeServices.h"
#include "shell/uAiLinkService.h"
#include "shell/uDockLayout.h"
#include "shell/uIdeSubsystem.h"
#include "shell/uProjectManager.h"
#include "shell/widgets/UtilsIDEWidgets.h"
#include "shell/widgets/uIDEThemeWidgets.h"

#include <QCheckBox>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMainWindow>
#include <QPushButton>
#include <QVBoxLayout>

// The constructor does not set this pointer, so creating a form leaves it as it was.
TFormSettings* FormSettings = nullptr;

namespace {
// Puts an edit and its browse button side by side as one field of a form row. The layout reparents
// both to the new widget, which the panel owns; the zero margins keep the edit in line with rows
// that have no button.
QWidget* row(QWidget* parent, QLineEdit* e, QPushButton* b) {
    auto* w = new QWidget(parent);
    auto* h = new QHBoxLayout(w);
    h->setContentsMargins(0, 0, 0, 0);
    h->addWidget(e);
    h->addWidget(b);
    return w;
}
}  // namespace

// dockSite is a borrowed pointer and may be null: the layout methods test it before they touch the
// window.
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
    edProjectDirectory = SettingsEdit(pnlIDE);
    edCompilerPath = SettingsEdit(pnlIDE);
    edKivoVMPath = SettingsEdit(pnlIDE);
    edESP32Directory = SettingsEdit(pnlIDE);
    btKIVOCompiler = new QPushButton("...", pnlIDE);
    btKIVOVM = new QPushButton("...", pnlIDE);
    btESP32 = new QPushButton("...", pnlIDE);
    // esptool and the board image tools; empty: the search path.
    edBoardTools = SettingsEdit(pnlIDE);
    edBoardTools->setObjectName("edBoardTools");
    auto* btBoardTools = new QPushButton("...", pnlIDE);
    ide->addRow("Project Path :", edProjectDirectory);
    ide->addRow("KIVO Compiler :", row(pnlIDE, edCompilerPath, btKIVOCompiler));
    ide->addRow(uHostNames::HostVM() + " :", row(pnlIDE, edKivoVMPath, btKIVOVM));
    ide->addRow("ESP32 VM :", row(pnlIDE, edESP32Directory, btESP32));
    ide->addRow("Board tools :", row(pnlIDE, edBoardTools, btBoardTools));
    // ProjectManager is looked up at the click, not here, so the form can be built before it
    // exists; it must exist by the time a browse button is pressed.
    connect(btBoardTools, &QPushButton::clicked, this,
            [this] { browseFolderInto(edBoardTools, ProjectManager->PathBoardTools); });
    cbCheckForUpdates = new QCheckBox("Check for updates on startup", pnlIDE);
    // This stays in force when there is no ProjectManager, because ShowIdeSettings then returns
    // before it sets the box.
    cbCheckForUpdates->setChecked(true);
    cbMcpEnabled = new QCheckBox("Let AI assistants connect to this IDE (MCP)", pnlIDE);
    cbMcpEnabled->setObjectName("cbMcpEnabled");
    ide->addRow(cbCheckForUpdates);
    ide->addRow(cbMcpEnabled);
    panels->addWidget(pnlIDE);
    // The call comes after the built-in rows and after pnlIDE has joined the panels, since the
    // pages are appended to both.
    addRegisteredPages(pnlIDE, ide, panels);

    auto* buttons = new QHBoxLayout;
    btSaveConfig = new QPushButton("Apply config", this);
    btSaveConfig->setObjectName("btSaveConfig");
    // The accent look's style sheet drops the button's padding: it keeps a plain button's size.
    const QSize plain = btSaveConfig->sizeHint();
    uIDETheme::StyleButton(btSaveConfig, 1);
    btSaveConfig->setMinimumSize(plain);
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
    connect(btSaveLayout, &QPushButton::clicked, this, [this] { SaveLayout(uDockLayout::LayoutFile()); });
    // The button restores the per-user file as it stands, without the default copy.
    connect(btLoadLayout, &QPushButton::clicked, this, [this] { restoreLayout(uDockLayout::LayoutFile()); });

    ShowIdeSettings();
}

// The pages the linked subsystems bring: rows at the end of the IDE panel, or
// panels of their own after it.
void TFormSettings::addRegisteredPages(QWidget* idePanel, QFormLayout* ideRows, QHBoxLayout* panels) {
    // Each page with a Create function yields at most one content widget, and only pages that
    // yield one are recorded for ApplyConfig.
    for (const TSettingsPage* page : RegisteredSettingsPages()) {
        if (!page->Create) continue;
        // A page that names no panel gets one derived from its Id: "git" gives "Page_git", which
        // differs from "pnlIDE" and so leads to a box of its own. Two pages naming the same other
        // panel still get a box each, as only the IDE panel is shared.
        const QString panel = page->Panel.isEmpty() ? "Page_" + page->Id : page->Panel;
        QWidget* content = nullptr;
        if (panel == idePanel->objectName()) {
            content = page->Create(idePanel);
            if (!content) continue;
            ideRows->addRow(content);
        } else {
            auto* box = new QGroupBox(page->Title, this);
            box->setObjectName(panel);
            auto* boxLayout = new QVBoxLayout(box);
            boxLayout->setContentsMargins(0, 0, 0, 0);
            content = page->Create(box);
            if (!content) {
                // The box is already a child of the form, though not yet in a layout, so it has to
                // be deleted or it would linger as an empty child.
                delete box;
                continue;
            }
            boxLayout->addWidget(content);
            panels->addWidget(box);
        }
        // Apply may be empty here; ApplyConfig checks it before the call.
        RegisteredPages.push_back({page->Id, content, page->Apply});
    }
}

void TFormSettings::setVisible(bool visible) {
    // Centring happens only on the way from hidden to visible and before the window appears, so it
    // does not jump on screen, and a repeated show leaves a dialog the user has dragged where it
    // is.
    if (visible && !isVisible()) CentreOnOwner(this, parentWidget());
    QDialog::setVisible(visible);
}

// The compiler, VM and ESP32 paths are shown only if they exist on disk as the right kind, file or
// folder; otherwise the field keeps the text it had. The board tools path is shown unchecked,
// because an empty one is a valid choice.
void TFormSettings::ShowIdeSettings() {
    if (!ProjectManager) return;
    const TProjectManager& pm = *ProjectManager;
    // The placeholder text cannot end up as a path: the field is read-only and ApplyConfig does
    // not read it.
    edProjectDirectory->setText(!pm.ProjectFolder.isEmpty() && QFileInfo(pm.ProjectFolder).isDir() ? pm.ProjectFolder
                                                                                                  : "(No project loaded)");
    edProjectDirectory->setReadOnly(true);
    if (!pm.PathCompiler.isEmpty() && QFileInfo(pm.PathCompiler).isFile()) edCompilerPath->setText(pm.PathCompiler);
    if (!pm.PathVM.isEmpty() && QFileInfo(pm.PathVM).isFile()) edKivoVMPath->setText(pm.PathVM);
    if (!pm.PathESP32VM.isEmpty() && QFileInfo(pm.PathESP32VM).isDir()) edESP32Directory->setText(pm.PathESP32VM);
    edBoardTools->setText(pm.PathBoardTools);
    cbCheckForUpdates->setChecked(pm.CheckForUpdates);
    cbMcpEnabled->setChecked(pm.ClaudeEnabled);
}

// The values go into ProjectManager first, because SaveIdeConfig is given no arguments. They stay
// there even if the save fails.
void TFormSettings::ApplyConfig() {
    if (!ProjectManager) return;
    ProjectManager->PathCompiler = edCompilerPath->text();
    ProjectManager->PathVM = edKivoVMPath->text();
    ProjectManager->PathESP32VM = edESP32Directory->text();
    ProjectManager->PathBoardTools = edBoardTools->text().trimmed();
    ProjectManager->CheckForUpdates = cbCheckForUpdates->isChecked();
    ProjectManager->ClaudeEnabled = cbMcpEnabled->isChecked();
    try {
        // One try covers the save and the pages, so an EIdeError from the save skips every page,
        // and one from a page skips those after it while earlier pages stay applied.
        ProjectManager->SaveIdeConfig();
        for (const TPage& page : RegisteredPages) {
            if (page.Apply) page.Apply(page.Widget);
        }
    } catch (const EIdeError& e) {
        uDialogs::ShowMessageBox(this, "Settings", e.Message, TMsgDlgType::mtError);
    }
    // This runs after a failed save too, so the AI link follows the check box for the current
    // session either way.
    Service<IAiLinkService>().SetEnabled(ProjectManager->ClaudeEnabled);
}

void TFormSettings::browseFile(QLineEdit* e, QString& field) {
    // The dialog opens where the stored path lies, not where the text in the edit points: a stored
    // "/opt/kivo/kc" that exists opens "/opt/kivo", and a missing file opens the current
    // directory.
    const QString start = QFileInfo(field).isFile() ? QFileInfo(field).absolutePath() : QDir::currentPath();
    const QString file = QFileDialog::getOpenFileName(this, {}, start, "Executable Files (*)");
    if (file.isEmpty()) return;
    // Field and edit change together, in memory only; SaveIdeConfig is not called until the user
    // applies the settings. A cancelled dialog has returned above and changes neither.
    field = file;
    e->setText(file);
}

void TFormSettings::browseFolder() { browseFolderInto(edESP32Directory, ProjectManager->PathESP32VM); }

void TFormSettings::browseFolderInto(QLineEdit* e, QString& field) {
    // The stored value is itself a folder, so the dialog starts inside it, not in its parent as
    // browseFile does.
    const QString start = QFileInfo(field).isDir() ? field : QDir::currentPath();
    const QString folder = QFileDialog::getExistingDirectory(this, {}, start);
    if (folder.isEmpty()) return;
    field = folder;
    e->setText(folder);
}

bool TFormSettings::SaveLayout(const QString& file) {
    TDockLayout layout;
    // Without a dock site the file is still written, from a layout into which nothing was
    // captured.
    if (dockSite) {
        layout.State = dockSite->saveState();
        layout.Geometry = dockSite->saveGeometry();
    }
    try {
        uDockLayout::WriteLayoutFile(file, layout);
        return true;
    } catch (const EIdeError& e) {
        uDialogs::ShowMessageBox(this, "Error", "Error saving layout to file " + file + ":\r" + e.Message,
                                 TMsgDlgType::mtError, TMsgDlgButton::mbCancel);
        return false;
    }
}

// Makes sure the file exists before reading it, passing an empty IDE folder when there is no
// ProjectManager. If that fails the result is false without a message box from here, unlike a
// failure in restoreLayout.
bool TFormSettings::LoadLayout(const QString& file) {
    if (!uDockLayout::EnsureLayoutFile(file, ProjectManager ? ProjectManager->IdeFolder : QString())) return false;
    return restoreLayout(file);
}

bool TFormSettings::restoreLayout(const QString& file) {
    try {
        const TDockLayout layout = uDockLayout::ReadLayoutFile(file);
        if (dockSite) {
            // Geometry comes before state, so that the docks are arranged in a window that already
            // has its restored size. An empty part is skipped and does not count as an error.
            if (!layout.Geometry.isEmpty()) dockSite->restoreGeometry(layout.Geometry);
            // A state Qt rejects is thrown as an EIdeError and caught just below, so it gets the
            // same message as an unreadable file. The geometry has been applied by then and is not
            // rolled back.
            if (!layout.State.isEmpty() && !dockSite->restoreState(layout.State))
                throw EIdeError("the layout does not fit this window");
        }
        return true;
    } catch (const EIdeError& e) {
        uDialogs::ShowMessageBox(this, "Error", "Error loading layout from file " + file + ":\r" + e.Message,
                                 TMsgDlgType::mtError, TMsgDlgButton::mbCancel);
        return false;
    }
}
