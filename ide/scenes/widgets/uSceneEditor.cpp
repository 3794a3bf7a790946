/*
 * Keeps the open rooms as tabs and takes each one through opening, selecting, saving and closing.
 * Tabs owns the documents in the same order as the strip tcScenes, and CurrentTab is a bare
 * pointer into it, so a tab's dialogs are unbound and the pointer cleared before its document is
 * freed. Switching goes through SelectTab, which commits open edits to the old room before it
 * moves the pointer and refreshes the panels. Updating is raised while code alters the strip, so
 * the strip's own signal does not start a second switch. A save writes the game's settings, then
 * the room file, then the generated code, and a room loses its unsaved mark only after the steps
 * it needs have succeeded.
 */
#include "scenes/widgets/uSceneEditor.h"

#include "scenes/editor/uSceneBoxHints.h"
#include "scenes/buildstep/uSceneBuild.h"
#include "scenes/codegen/uSceneCodeGen.h"
#include "scenes/model/uSceneColor.h"
#include "scenes/widgets/uFormSceneCode.h"
#include "scenes/widgets/uFormSceneProblems.h"
#include "scenes/widgets/uSceneControls.h"
#include "scenes/widgets/uSceneInspector.h"
#include "scenes/widgets/uSceneLogic.h"
#include "scenes/widgets/uSceneMachine.h"
#include "scenes/widgets/uScenePaletteWidget.h"
#include "scenes/widgets/uScenePanelSplitter.h"
#include "shell/IdeServices.h"
#include "shell/ProjectPaths.h"
#include "shell/uIdeSubsystem.h"
#include "shell/uProjectManager.h"
#include "shell/uPrompts.h"

#include <QApplication>
#include <QCloseEvent>
#include <QDateTime>
#include <QDockWidget>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QTabBar>
#include <QToolButton>
#include <QVBoxLayout>
#include <utility>

// Turns null by itself when the editor is destroyed, so test it before each use.
QPointer<TFormSceneEditor> FormSceneEditor;

namespace {
constexpr const char* kTitle = "Scene Editor";
constexpr int kStatusFreshMs = 4000;

// The page under the tab strip, painted in the editor's own colour.
class TScenePage : public QWidget {
public:
    using QWidget::QWidget;

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.fillRect(rect(), SceneColor(0x27201E));
    }
};

// The object name lets findChild reach the button, the way the constructor finds the boxes it
// gives hints to.
QToolButton* toolButton(QWidget* parent, const QString& name, const QString& caption) {
    auto* b = new QToolButton(parent);
    b->setObjectName(name);
    b->setText(caption);
    b->setAutoRaise(false);
    return b;
}

// Qt takes a single & in a tab's text as a shortcut mark and hides it: "Rock & Sand" must be
// passed as "Rock && Sand" to show as written. The text is taken by value, so the caller's string
// stays as it was.
QString escapeAmpersands(QString text) { return text.replace('&', "&&"); }

QString nodeFullPath(const TProjectNode* node) { return node ? node->FullPath : QString(); }
}  // namespace

TSceneTab::TSceneTab() = default;

TFormSceneEditor::TFormSceneEditor(QWidget* parent) : QWidget(parent) {
    setObjectName("FormSceneEditor");
    setWindowTitle(kTitle);
    // Held until the settings are in, so handlers that test Updating ignore the changes made while
    // the widgets are built.
    Updating = true;
    // Must be set before LoadSettings, which hands these flags to ReadUI as its starting values.
    ViewFlags = {true, true, true, true, false, false, true, true};
    Assets.OnReadError = [this](const QString& message) {
        setStatusInternal(message);
        logRed("Scene Editor: " + message);
    };
    createWidgets();
    BuildPanels();
    settings = std::make_unique<TSceneEditorSettings>();
    // Needs both the settings object made above and the panels, whose sizes it reads and then
    // sets.
    LoadSettings();
    Updating = false;
    SyncViewMenu();
    UpdateToolButtons();
    RefreshAllPanels();
    // The boxes exist now: the inspector is made by the first refresh.
    for (const TSceneBoxHint& h : SceneBoxHints())
        for (const QString& name : h.Boxes)
            if (auto* box = findChild<QWidget*>(name)) box->setToolTip(h.Hint);
    // A filter on the application sees the events of every widget, not just the editor's own. It
    // goes in last, when the widgets it may ask about exist, and the destructor takes it out
    // first.
    qApp->installEventFilter(this);
}

TFormSceneEditor::~TFormSceneEditor() {
    qApp->removeEventFilter(this);
    // Has to run while the tabs, panels and dialogs still exist, since it stores each tab's view
    // and each window's bounds. It does nothing if closing the window has already saved them.
    SaveSettingsOnce();
    UnbindAndHideDialogs();
    // Its boxes commit when they lose the focus, which hiding this window
    // would do from QWidget's destructor, after this class is gone.
    if (Inspector) delete std::exchange(Inspector, nullptr)->parentWidget();
    // The pointer goes before the tab it points to is freed by the next line.
    CurrentTab = nullptr;
    Tabs.clear();
    // The entries' widgets die after this map, in QWidget's destructor.
    for (const auto& entry : focusedEdits) disconnect(entry.first, &QObject::destroyed, this, nullptr);
    focusedEdits.clear();
}

// Builds the fixed frame: toolbar, three columns, asset strip and status line, then the button
// connections. LoadSettings later replaces the starting widths given here.
void TFormSceneEditor::createWidgets() {
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(0);
    pnToolbar = new QFrame(this);
    pnToolbar->setObjectName("pnToolbar");
    auto* bar = new QHBoxLayout(pnToolbar);
    bar->setContentsMargins(4, 2, 4, 2);
    btUndo = toolButton(pnToolbar, "btUndo", "Undo");
    btRedo = toolButton(pnToolbar, "btRedo", "Redo");
    bar->addWidget(btUndo);
    bar->addWidget(btRedo);
    bar->addStretch(1);
    btPlay = toolButton(pnToolbar, "btPlay", "Play");
    btCompile = toolButton(pnToolbar, "btCompile", "Compile");
    btGenerate = toolButton(pnToolbar, "btGenerate", "Generate");
    btSave = toolButton(pnToolbar, "btSave", "Save");
    btClose = toolButton(pnToolbar, "btClose", "Close");
    for (QToolButton* b : {btPlay, btCompile, btGenerate, btSave, btClose}) bar->addWidget(b);
    outer->addWidget(pnToolbar);

    auto* body = new QHBoxLayout;
    body->setSpacing(0);
    pnLeft = new QWidget(this);
    pnLeft->setObjectName("pnLeft");
    pnCenter = new QWidget(this);
    pnCenter->setObjectName("pnCenter");
    pnRight = new QWidget(this);
    pnRight->setObjectName("pnRight");
    body->addWidget(pnLeft);
    body->addWidget(pnCenter, 1);
    body->addWidget(pnRight);
    pnLeft->setFixedWidth(240);
    spLeft = new TScenePanelSplitter(pnLeft, true, 120, 700, this);
    spLeft->setObjectName("spLeft");
    // The row holds left, centre and right at 0, 1 and 2, so inserting at 1 puts the splitter
    // between left and centre and moves the right panel to 3.
    body->insertWidget(1, spLeft);
    // The inspector's column, 290 px inside the page margins, until the user drags it.
    pnRight->setFixedWidth(302);
    spRight = new TScenePanelSplitter(pnRight, false, 240, 900, this);
    spRight->setObjectName("spRight");
    // Asks for the panel's place instead of using a fixed number because the left splitter has
    // already shifted it. The splitter takes place 3 and the panel moves on to 4.
    body->insertWidget(body->indexOf(pnRight), spRight);
    // The Room page's code button; the page's other sections come with the inspectors.
    auto* right = new QVBoxLayout(pnRight);
    right->setContentsMargins(6, 6, 6, 6);
    btOpenCode = toolButton(pnRight, "btOpenCode", "Creation code");
    btOpenCode->setToolTip("The code that runs when the room has been built");
    right->addWidget(btOpenCode);
    right->addStretch(1);
    auto* centre = new QVBoxLayout(pnCenter);
    centre->setContentsMargins(0, 0, 0, 0);
    centre->setSpacing(0);
    tcScenes = new QTabBar(pnCenter);
    tcScenes->setObjectName("tcScenes");
    tcScenes->setExpanding(false);
    tcScenes->setDocumentMode(true);
    centre->addWidget(tcScenes);
    pbCanvas = new TScenePage(pnCenter);
    pbCanvas->setObjectName("pbCanvas");
    centre->addWidget(pbCanvas, 1);
    pnAssets = new QWidget(pnCenter);
    pnAssets->setObjectName("pnAssets");
    centre->addWidget(pnAssets);
    outer->addLayout(body, 1);

    auto* status = new QFrame(this);
    status->setObjectName("pnStatus");
    auto* statusRow = new QHBoxLayout(status);
    statusRow->setContentsMargins(4, 2, 4, 2);
    lblStatus = new QLabel(status);
    lblStatus->setObjectName("lblStatus");
    // A long message must not widen the editor past the screen: the line
    // gives way, its whole text in the tip.
    lblStatus->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    btProblems = toolButton(status, "btProblems", "No problems");
    statusRow->addWidget(lblStatus, 1);
    statusRow->addWidget(btProblems);
    outer->addWidget(status);

    // Undo and Redo are the subsystem's commands, so a button, a key and a
    // tool reach the same step.
    connect(btUndo, &QToolButton::clicked, this, [] {
        // The command is looked up at each click, and a click does nothing when it is not
        // registered.
        if (const TCommand* c = FindCommand("scenes.undo")) c->Run();
    });
    connect(btRedo, &QToolButton::clicked, this, [] {
        if (const TCommand* c = FindCommand("scenes.redo")) c->Run();
    });
    connect(btSave, &QToolButton::clicked, this, [this] { SaveCurrentScene(); });
    connect(btGenerate, &QToolButton::clicked, this, [this] { btGenerateClick(); });
    connect(btClose, &QToolButton::clicked, this, [this] { CloseCurrentScene(); });
    connect(btPlay, &QToolButton::clicked, this, [this] { btPlayClick(); });
    connect(btCompile, &QToolButton::clicked, this, [this] { btCompileClick(); });
    connect(btProblems, &QToolButton::clicked, this, [this] { ShowProblemsWindow(); });
    connect(btOpenCode, &QToolButton::clicked, this, [this] { btOpenCodeClick(); });
    // Fires for the user's clicks and also when code adds, removes or moves a tab. Updating
    // silences the second kind, and the comparison with the current index drops a signal for the
    // tab that is already shown.
    connect(tcScenes, &QTabBar::currentChanged, this, [this](int index) {
        if (Updating) return;
        const int current = IndexOfTab(CurrentTab);
        if (index != current) SelectTab(index);
    });
}

// ---------------------------------------------------------------------------
// Tabs.

TSceneTab* TFormSceneEditor::FindTab(const TProjectNode* node) const {
    // Matches on the node's ID and not its address, so another node object with the same ID finds
    // the same tab. Tabs without a node are passed over.
    if (!node) return nullptr;
    for (const auto& t : Tabs)
        if (t->Node && t->Node->ID == node->ID) return t.get();
    return nullptr;
}

TSceneTab* TFormSceneEditor::TabAt(int index) const {
    // Out-of-range indexes give null, and SelectTab relies on this: it takes -1 to mean that no
    // tab is selected.
    return index >= 0 && index < TabCount() ? Tabs[static_cast<size_t>(index)].get() : nullptr;
}

// Gives -1 for null as well as for a tab that is not in Tabs.
int TFormSceneEditor::IndexOfTab(const TSceneTab* tab) const {
    for (int i = 0; i < TabCount(); ++i)
        if (Tabs[static_cast<size_t>(i)].get() == tab) return i;
    return -1;
}

// A scene that is already open is only brought forward, so one node never gets two tabs here. A
// new one is loaded into a tab that joins Tabs only after the read has succeeded; a failed read
// shows its message and leaves the strip and the current room as they were.
void TFormSceneEditor::OpenScene(TProjectNode* node) {
    if (!node) return;
    if (FindTab(node)) {
        ShowSceneTab(node);
        return;
    }
    auto tab = std::make_unique<TSceneTab>();
    tab->Node = node;
    TSceneDocument& doc = tab->Document;
    const QString path = nodeFullPath(node);
    try {
        // A link that leads out of the project is not the project's scene:
        // its save would go elsewhere, or nowhere.
        const QString folder = ProjectManager ? ProjectManager->ProjectFolder : QString();
        // With no project folder known the check is skipped. A null result means the path does not
        // lie inside the folder, and the throw joins the same error message as a failed read.
        if (!folder.isEmpty() && ProjectPaths::RelativeInside(folder, path).isNull())
            throw EIdeError(ProjectPaths::Shown(node->FilePathRelative) + " lies outside the project");
        doc.LoadFromFile(path);
    } catch (const EIdeError& e) {
        uDialogs::ShowMessage(kTitle, "Could not read the scene, so it has not been opened: " + e.Message,
                              TMsgDlgType::mtError);
        return;
    }
    doc.NodeId = node->ID;
    doc.RelativePath = node->FilePathRelative;
    if (settings) settings->ReadViewState(path, doc);
    // A missing name, or the plain name "Scene", gives way to the node's name without its last
    // suffix: "Cave.one.json" becomes "Cave.one".
    if (doc.name.isEmpty() || doc.name == "Scene") doc.name = QFileInfo(node->Name).completeBaseName();
    // A room without layers gets one for tiles and one for objects. Only an empty file, 0 bytes on
    // disk, also takes over the current room's settings; a file with content but no layers keeps
    // its own.
    if (doc.layers.empty()) {
        if (CurrentTab && QFileInfo(path).exists() && QFileInfo(path).size() == 0)
            doc.CopyRoomSettings(&CurrentTab->Document);
        doc.AddLayer("Tiles", lkTiles);
        doc.AddLayer("Objects", lkEntities);
        doc.editorLayer = 1;
        // The added layers are not on disk yet, so the room counts as unsaved and closing it will
        // ask.
        doc.Modified = true;
    }
    // Taken before the move, which leaves tab empty. The tab itself stays at the same address when
    // Tabs grows, so this pointer and CurrentTab remain valid.
    TSceneTab* added = tab.get();
    Tabs.push_back(std::move(tab));
    // Adding the first tab to an empty strip makes it current and sends the signal. That is
    // silenced here because SelectTab does the switch two lines below.
    Updating = true;
    tcScenes->addTab(escapeAmpersands(TabCaption(*added)));
    Updating = false;
    SelectTab(TabCount() - 1);
    BringEditorToFront();
}

void TFormSceneEditor::ShowSceneTab(const TProjectNode* node) {
    TSceneTab* tab = FindTab(node);
    if (!tab) return;
    SelectTab(IndexOfTab(tab));
    BringEditorToFront();
}

// The one path for changing the current room. An index outside the strip, such as -1 after the
// last tab has gone, selects nothing and hides the dialogs.
void TFormSceneEditor::SelectTab(int index) {
    // Text still being typed and open code belong to the old room, so they are committed while
    // CurrentTab still points to it.
    FinishFocusedEdit();
    ApplyCodeDialogs();
    History.ForgetPending();
    TSceneTab* tab = TabAt(index);
    if (!tab) {
        CurrentTab = nullptr;
        Updating = true;
        tcScenes->setCurrentIndex(-1);
        Updating = false;
        UnbindAndHideDialogs();
        setWindowTitle(kTitle);
    } else {
        CurrentTab = tab;
        // After a click the strip is already at this index; after a call from code it is not and
        // has to follow without signalling back.
        if (tcScenes->currentIndex() != index) {
            Updating = true;
            tcScenes->setCurrentIndex(index);
            Updating = false;
        }
        setWindowTitle(QString(kTitle) + " - " + tab->Document.name);
        finishTabChange();
    }
    RefreshAllPanels();
}

// Built from the node's file name, not the room's own name, which the window title uses: an
// unsaved "Cave.json" reads "Cave *". Without a node the room's name stands in.
QString TFormSceneEditor::TabCaption(const TSceneTab& tab) const {
    QString caption = tab.Node ? QFileInfo(tab.Node->Name).completeBaseName() : tab.Document.name;
    if (tab.Document.Modified) caption += " *";
    return caption;
}

void TFormSceneEditor::RefreshTabCaptions() {
    // Both counts are checked because Tabs and the strip are changed one after the other and can
    // differ for a moment. Captions are compared in their escaped form, the form the strip holds.
    for (int i = 0; i < TabCount() && i < tcScenes->count(); ++i) {
        const QString caption = escapeAmpersands(TabCaption(*TabAt(i)));
        if (tcScenes->tabText(i) != caption) tcScenes->setTabText(i, caption);
    }
}

// Looks up the parents for the nearest dock and falls back to the editor itself. Only a minimised
// holder is restored and given the focus; otherwise nothing changes.
void TFormSceneEditor::BringEditorToFront() {
    QWidget* holder = this;
    for (QWidget* w = parentWidget(); w; w = w->parentWidget())
        if (qobject_cast<QDockWidget*>(w)) {
            holder = w;
            break;
        }
    if (holder->isMinimized()) {
        holder->showNormal();
        holder->setFocus();
    }
}

void TFormSceneEditor::CloseCurrentScene() {
    if (!CurrentTab) return;
    // Committed before Modified is read, so a change still in an edit box counts as unsaved and is
    // asked about.
    FinishFocusedEdit();
    ApplyCodeDialogs();
    if (CurrentTab->Document.Modified) {
        const auto answer = uPrompts::AskYesNoCancel(
            kTitle, QString("Scene \"%1\" has unsaved changes. Save them?").arg(CurrentTab->Document.name));
        if (answer == uPrompts::TAnswer::Cancel) return;
        if (answer == uPrompts::TAnswer::Yes) {
            SaveCurrentScene();
            // A save that failed, or that a read-only room refused, leaves Modified set, and the
            // tab then stays open with its changes.
            if (!CurrentTab || CurrentTab->Document.Modified) return;
        }
    }
    // Must come before removeTab, which frees the document whose view is stored.
    storeViewState(*CurrentTab);
    removeTab(IndexOfTab(CurrentTab));
}

// Asks nothing and saves nothing. The order matters: the dialogs let go of the document,
// CurrentTab is cleared, and only then is the tab freed, so the commits that SelectTab starts
// cannot reach a freed room.
void TFormSceneEditor::removeTab(int index) {
    TSceneTab* tab = TabAt(index);
    if (!tab) return;
    UnbindDialogsOf(&tab->Document);
    if (tab == CurrentTab) CurrentTab = nullptr;
    Updating = true;
    Tabs.erase(Tabs.begin() + index);
    tcScenes->removeTab(index);
    Updating = false;
    // The next tab slides into the freed place. Of three tabs, removing 1 selects the former 2,
    // now at 1; removing 2 selects 1; removing the only tab gives -1, which means none.
    SelectTab(index < TabCount() ? index : TabCount() - 1);
}

// Closes without a question, so unsaved changes go with the tab. Use CloseCurrentScene where the
// user should be asked.
void TFormSceneEditor::CloseScene(const TProjectNode* node) {
    TSceneTab* tab = FindTab(node);
    if (!tab) return;
    removeTab(IndexOfTab(tab));
}

// Drops every room without asking; QuerySaveAll is the step that offers to save, and it has to
// come first. The dialogs are unbound before Tabs is cleared because they may still show one of
// its documents.
void TFormSceneEditor::CloseAll() {
    CurrentTab = nullptr;
    UnbindAndHideDialogs();
    for (const auto& t : Tabs) storeViewState(*t);
    Updating = true;
    Tabs.clear();
    while (tcScenes->count() > 0) tcScenes->removeTab(0);
    Updating = false;
    setWindowTitle(kTitle);
    // The game's settings and their undo steps belong to the closing project, not to a room, so
    // clearing Tabs does not remove them.
    uSceneCodeGen::DiscardGameSettings();
    History.ClearGame();
    // Copies name the closed project's sprites: they must not paste into the next one.
    Clipboard.Clear();
    RefreshAllPanels();
}

// Replaces a tab by a fresh read of its file, at the same place in the strip. A silent call on a
// room with unsaved changes only logs a warning and keeps the edited version; a call that is not
// silent drops those changes.
void TFormSceneEditor::Reload(TProjectNode* node, bool silent) {
    TSceneTab* tab = FindTab(node);
    if (!tab) return;
    if (tab->Document.Modified && silent) {
        uOutputWin::Log("Scene Editor: " + tab->Document.name +
                            " has changed on disk. Saving it will overwrite what is on disk.",
                        clLogWarning);
        return;
    }
    // Both values are taken now because removeTab frees the tab.
    const bool wasCurrent = tab == CurrentTab;
    const int index = IndexOfTab(tab);
    // The view (zoom, layer) comes back through the remembered view state.
    storeViewState(*tab);
    removeTab(index);
    OpenScene(node);
    // Looked up again since the old pointer is dead, and the read may have failed, in which case
    // the tab stays closed.
    TSceneTab* reopened = FindTab(node);
    if (!reopened) return;
    // Back to its old place in the strip.
    const int now = IndexOfTab(reopened);
    // OpenScene adds at the end. With A, B and C open, reloading A leaves B and C, puts the new A
    // at 2 and moves it back to 0. Erasing first is fine because the target lies before the erased
    // place and does not shift.
    if (index >= 0 && index < now) {
        auto moved = std::move(Tabs[static_cast<size_t>(now)]);
        Tabs.erase(Tabs.begin() + now);
        Tabs.insert(Tabs.begin() + index, std::move(moved));
        Updating = true;
        tcScenes->moveTab(now, index);
        Updating = false;
    }
    if (!wasCurrent && CurrentTab != reopened) return;
    SelectTab(IndexOfTab(reopened));
}

// Runs after CurrentTab has been set, so that the dialogs are refreshed for the new room.
void TFormSceneEditor::finishTabChange() {
    RefreshLogicDialog();
    RefreshMachineDialog();
    RefreshObjectCodeDialog();
}

// ---------------------------------------------------------------------------
// Saving.

bool TFormSceneEditor::GameModified() const {
    // Read-only settings never count as changed, so closing does not ask to save what cannot be
    // written.
    const TSceneGame& g = uSceneCodeGen::GameSettings();
    return g.Modified && !g.ReadOnly;
}

bool TFormSceneEditor::GameEditable() const {
    // Three things are needed: a path to save to, settings that are not read only, and no error
    // recorded for them.
    return !uSceneCodeGen::GameSettingsPath().isEmpty() && !uSceneCodeGen::GameSettings().ReadOnly &&
           uSceneCodeGen::GameSettingsError().isEmpty();
}

// True when Game.json was written or had nothing to write. The result speaks for that file alone:
// a failure to generate the runtime shows in the status line and in Output but still returns true.
bool TFormSceneEditor::SaveGameFromEditor() {
    if (!GameModified()) return true;
    try {
        uSceneCodeGen::SaveGameSettings();
    } catch (const EIdeError& e) {
        uDialogs::ShowMessage(kTitle, "Could not save Scenes/Game.json: " + e.Message, TMsgDlgType::mtError);
        return false;
    }
    // The shared runtime carries the game's settings; a failure to rewrite it
    // is said, though the settings themselves are saved.
    QString message;
    if (!uSceneCodeGen::GenerateAllScenes(CurrentTab ? &CurrentTab->Document : nullptr, message, false)) {
        setStatusInternal(message);
        logRed("Scene Editor: " + message);
    }
    RefreshGameTab();
    UpdateHistoryButtons();
    return true;
}

void TFormSceneEditor::logRed(const QString& text) { uOutputWin::Log(text, clLogError); }

// True only when the shared runtime has been written and, for a room that needs one, its own code
// file too. On failure the reason is left in error for saveTab to pass on.
bool TFormSceneEditor::writeGenerated(TSceneTab& tab, QString& error) {
    QString message;
    if (!uSceneCodeGen::GenerateAllScenes(&tab.Document, message, false)) {
        // The room counts as saved only with its runtime written.
        setStatusInternal(message);
        logRed("Scene Editor: " + message);
        error = message;
        return false;
    }
    if (uSceneCodeGen::RoomNeedsCodeFile(tab.Document)) {
        QString path;
        if (!uSceneCodeGen::WriteRoomFile(tab.Document, true, path, message)) {
            error = message;
            return false;
        }
    }
    return true;
}

// Writes the room file first, then its code if the room generates any, and clears the unsaved mark
// last. It opens no message box: the reason comes back in error, which SaveCurrentScene shows and
// SaveAll logs. If the room file itself fails, the mark is left as it was.
bool TFormSceneEditor::saveTab(TSceneTab& tab, QString& error) {
    try {
        tab.Document.SaveToFile(nodeFullPath(tab.Node));
    } catch (const EIdeError& e) {
        error = e.Message;
        return false;
    }
    storeViewState(tab);
    if (tab.Document.generate) {
        // Starts as false so that an exception, which skips the assignment, is handled like a
        // failure that was returned.
        bool written = false;
        try {
            written = writeGenerated(tab, error);
        } catch (const EIdeError& e) {
            error = e.Message;
        }
        if (!written) {
            // The file is on disk but its code is not: still unsaved.
            tab.Document.Modified = true;
            return false;
        }
    }
    SetModified(&tab, false);
    return true;
}

void TFormSceneEditor::SaveCurrentScene() {
    FinishFocusedEdit();
    // The game is saved even with no room open. Its result is not needed here: a failure has shown
    // its own message, and the room is still saved.
    SaveGameFromEditor();
    if (!CurrentTab || !CurrentTab->Node) return;
    // Moves the text of open code windows into the room before it is written.
    ApplyCodeDialogs();
    TSceneDocument& doc = CurrentTab->Document;
    if (doc.ReadOnly) {
        setStatusInternal(QString("%1 is read only: it was saved by a newer IDE (file version %2, this one understands "
                                  "%3). Nothing has been written.")
                              .arg(doc.name)
                              .arg(doc.FileVersion)
                              .arg(2));
    } else {
        QString error;
        if (!saveTab(*CurrentTab, error)) {
            uDialogs::ShowMessage(kTitle, "Could not save: " + error, TMsgDlgType::mtError);
        }
        RefreshTabCaptions();
        UpdateHistoryButtons();
    }
    RefreshStatusLine();
}

// Tries every changed room and carries on after a failure, so one bad file does not keep the
// others from being saved. True means that the game was saved and no room was refused or failed.
bool TFormSceneEditor::SaveAll() {
    FinishFocusedEdit();
    const bool gameSaved = SaveGameFromEditor();
    // Remembered here and put back after the loop, so saving the other rooms does not change which
    // one is current.
    TSceneTab* current = CurrentTab;
    ApplyCodeDialogs();
    QStringList readOnly, failed;
    for (const auto& t : Tabs) {
        if (!t->Document.Modified || !t->Node) continue;
        if (t->Document.ReadOnly) {
            readOnly << t->Document.name;
            continue;
        }
        QString error;
        if (!saveTab(*t, error)) {
            failed << t->Document.name;
            logRed("Scene Editor: could not save " + t->Document.name + ": " + error);
        }
    }
    CurrentTab = current;
    RefreshTabCaptions();
    UpdateHistoryButtons();
    RefreshStatusLine();
    // Set after RefreshStatusLine so that the outcome is the text left in the line. When some
    // rooms were read only and others failed, the failure is written last and is the one that
    // stays.
    if (!readOnly.isEmpty())
        setStatusInternal(
            QString("%1: read only, saved by a newer IDE (this one understands file version %2). Nothing has been written.")
                .arg(readOnly.join(", "))
                .arg(2));
    if (!failed.isEmpty()) setStatusInternal("Could not save " + failed.join(", ") + " (the reason is in Output).");
    return gameSaved && readOnly.isEmpty() && failed.isEmpty();
}

// True means that closing may go on: nothing was unsaved, everything was saved, or the user chose
// No. Cancel and an incomplete save both give false.
bool TFormSceneEditor::QuerySaveAll() {
    // Committed before the count, or a change still being typed would be lost without a question.
    FinishFocusedEdit();
    ApplyCodeDialogs();
    int n = 0;
    for (const auto& t : Tabs)
        if (t->Document.Modified) ++n;
    const bool game = GameModified();
    if (n == 0 && !game) return true;
    QString question;
    if (n > 0 && game) question = QString("%1 scene(s) and the game (Game tab) have unsaved changes. Save them?").arg(n);
    else if (n > 0) question = QString("%1 scene(s) have unsaved changes. Save them?").arg(n);
    else question = "The game (Game tab: variables and controls) has unsaved changes. Save it?";
    switch (uPrompts::AskYesNoCancel(kTitle, question)) {
    case uPrompts::TAnswer::Yes:
        if (SaveAll()) return true;
        // Repeats the status text, where SaveAll has just named the rooms it could not save.
        uDialogs::ShowMessage(kTitle,
                              "Some changes could not be saved (" + StatusText() +
                                  "). Nothing has been closed: fix it and save again, or close and answer No to "
                                  "discard them.",
                              TMsgDlgType::mtWarning);
        return false;
    case uPrompts::TAnswer::No:
        return true;
    case uPrompts::TAnswer::Cancel:
        break;
    }
    return false;
}

// ---------------------------------------------------------------------------
// Status line.

void TFormSceneEditor::setStatusInternal(const QString& text) {
    lblStatus->setText(text);
    lblStatus->setToolTip(text);
}
void TFormSceneEditor::SetStatus(const QString& text) { setStatusInternal(text); }
QString TFormSceneEditor::StatusText() const { return lblStatus->text(); }

// Tells whether a message is still new enough to keep. The clock starts when this method first
// sees a text, not when the text was set: first seen at 10000 ms, it is fresh at 13999 and no
// longer at 14000. An empty line, or one equal to ownReadout, is never fresh.
bool TFormSceneEditor::StatusIsFresh() {
    const QString text = lblStatus->text();
    if (text.isEmpty() || text == ownReadout) return false;
    const qint64 now = QDateTime::currentMSecsSinceEpoch();
    if (text != lastStatusSeen) {
        lastStatusSeen = text;
        lastStatusTime = now;
    }
    return now - lastStatusTime < kStatusFreshMs;
}

// ---------------------------------------------------------------------------
// Settings.

void TFormSceneEditor::storeViewState(const TSceneTab& tab) {
    // The view is filed under the file's full path, the same key OpenScene reads it back with, so
    // a tab without a node has nowhere to keep one.
    if (settings && tab.Node) settings->WriteViewState(nodeFullPath(tab.Node), tab.Document);
}

void TFormSceneEditor::LoadSettings() {
    settings->Load();
    // Filled with the present flags and sizes before ReadUI, and whatever ReadUI leaves in it is
    // then applied to the panels.
    TSceneUISettings ui;
    ui.View = ViewFlags;
    ui.LeftWidth = pnLeft->width();
    ui.RightWidth = pnRight->width();
    ui.AssetsHeight = Palette ? Palette->UnfoldedHeight() : pnAssets->height();
    settings->ReadUI(ui, TScenePaletteStrip::HeadHeight);
    ViewFlags = ui.View;
    pnLeft->setFixedWidth(ui.LeftWidth);
    pnRight->setFixedWidth(ui.RightWidth);
    if (Palette) Palette->Restore(ui.AssetsHeight, ui.AssetsFolded);
}

// Reached from closeEvent, dockClosing and the destructor, and only the first call writes. Changes
// to the layout after that call are not stored.
void TFormSceneEditor::SaveSettingsOnce() {
    if (settingsSaved || !settings) return;
    settingsSaved = true;
    for (const auto& t : Tabs) storeViewState(*t);
    TSceneUISettings ui;
    ui.View = ViewFlags;
    ui.LeftWidth = pnLeft ? pnLeft->width() : 0;
    ui.RightWidth = pnRight ? pnRight->width() : 0;
    ui.AssetsHeight = Palette ? Palette->UnfoldedHeight() : 0;
    // The chosen height, not what a low window squeezed it to.
    const bool unfolded = Palette && !Palette->IsFolded();
    // With the strip open, a chosen height of 180 is stored as 180 even if a low window shows only
    // 120 of it. With the strip folded, the panel's actual height is passed instead.
    const int assets = unfolded ? ui.AssetsHeight : (pnAssets ? pnAssets->height() : 0);
    settings->WriteUI(ui, unfolded, assets, TScenePaletteStrip::HeadHeight);
    // Windows that do not exist are null and skipped, so no bounds are written for them here.
    const std::pair<const char*, QWidget*> windows[] = {
        {"Code", dlgCode},        {"ObjCode", dlgObjCode}, {"Logic", LogicDialog},
        {"Controls", dlgControls}, {"Machine", MachineDialog}, {"Problems", problemsWindow}};
    for (const auto& [name, window] : windows)
        if (window) settings->WriteWindowBounds(name, window->geometry());
    // Comes last so that the views, panel sizes and window bounds written above are all included.
    settings->Save();
}

// ---------------------------------------------------------------------------
// Closing.

void TFormSceneEditor::closeEvent(QCloseEvent* event) {
    // Refusing the event keeps the window open when the user cancels or a save fails. The layout
    // is stored only once closing is certain.
    if (!QuerySaveAll()) {
        event->ignore();
        return;
    }
    SaveSettingsOnce();
    event->accept();
}

// The same steps as closeEvent for an editor held in a dock, with the answer returned instead of
// set on an event: false means that the dock must stay open.
bool TFormSceneEditor::dockClosing() {
    if (!QuerySaveAll()) return false;
    SaveSettingsOnce();
    return true;
}
