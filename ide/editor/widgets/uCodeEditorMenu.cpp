// The editor's context menu: the edit commands, "Add Watch" and, inside a
// merge-conflict block, the three ways to resolve it.
#include "editor/uTextDiff.h"
#include "editor/widgets/uCodeEdit.h"
#include "editor/widgets/uCodeEditor.h"

#include <QAction>
#include <QHBoxLayout>
#include <QMenu>
#include <QToolButton>

// Fills the members that PopupMenu1Popup later shows or hides, so it has to run before the first
// popup. The entries look their target up when triggered, which lets one menu serve whichever tab
// is active by then.
void TFormSourceCode::createPopupMenu() {
    PopupMenu1 = new QMenu(this);
    PopupMenu1->setObjectName("PopupMenu1");
    // Turns a QsciScintilla method without arguments into a click handler. The tab is fetched
    // inside the inner lambda, at click time; with no tab or no editor the command does nothing.
    auto onEditor = [this](void (QsciScintilla::*command)()) {
        return [this, command] {
            if (TCodeEditorTabData* tab = GetActivePageTab(); tab && tab->Editor) (tab->Editor->*command)();
        };
    };
    miCut = PopupMenu1->addAction("Cut", this, onEditor(&QsciScintilla::cut));
    miCopy = PopupMenu1->addAction("Copy", this, onEditor(&QsciScintilla::copy));
    miPaste = PopupMenu1->addAction("Paste", this, onEditor(&QsciScintilla::paste));
    // selectAll takes a bool, so it does not fit the pointer type onEditor accepts and gets its
    // own lambda.
    miSelectAll = PopupMenu1->addAction("Select all", this, [this] {
        if (TCodeEditorTabData* tab = GetActivePageTab(); tab && tab->Editor) tab->Editor->selectAll(true);
    });
    PopupMenu1->addSeparator();
    miAddWatch = PopupMenu1->addAction("Add Watch", this, &TFormSourceCode::AddWatchClick);
    SeparatorConflict = PopupMenu1->addSeparator();
    // The handler captures the choice but reads conflictLine when clicked, so it acts on the row
    // PopupMenu1Popup stored last; -1 means there is no block to resolve.
    auto resolve = [this](int choice) {
        return [this, choice] {
            if (conflictLine >= 0) ResolveConflict(conflictLine, choice);
        };
    };
    miConflictMine = PopupMenu1->addAction("Conflict: keep mine", this, resolve(uTextDiff::ccMine));
    miConflictTheirs = PopupMenu1->addAction("Conflict: keep theirs", this, resolve(uTextDiff::ccTheirs));
    miConflictBoth = PopupMenu1->addAction("Conflict: keep both", this, resolve(uTextDiff::ccBoth));
    for (QAction* a : {SeparatorConflict, miConflictMine, miConflictTheirs, miConflictBoth}) a->setVisible(false);
}

// Decides which row the conflict entries act on and stores it in conflictLine, zero-based, for the
// handlers made in createPopupMenu. The reset to -1 comes first so that a row from an earlier
// popup cannot survive.
void TFormSourceCode::PopupMenu1Popup(TCodeEdit* editor, QPoint point, bool inClient) {
    conflictLine = -1;
    TCodeEditorTabData* tab = GetActivePageTab();
    if (tab && tab->Editor == editor && editor && !tab->ConflictBlocks.empty()) {
        // The clicked row, also right of its text's end; else the caret's line.
        int line = editor->CaretLine() - 1;
        if (const int clicked = inClient ? editor->LineAtPoint(point) : 0; clicked > 0) line = clicked - 1;
        if (uTextDiff::FindConflictAt(tab->ConflictBlocks, line) >= 0) conflictLine = line;
    }
    for (QAction* a : {SeparatorConflict, miConflictMine, miConflictTheirs, miConflictBoth})
        a->setVisible(conflictLine >= 0);
}

void TFormSourceCode::createButtonMenus() {
    QWidget* tools = findChild<QWidget*>("BCPanel1");
    // Without the panel, or with a layout of another type, row is null: the buttons are still
    // created but not inserted into a layout.
    auto* row = tools ? qobject_cast<QHBoxLayout*>(tools->layout()) : nullptr;
    auto button = [&](const char* name, const QString& text) {
        auto* b = new QToolButton(tools ? tools : this);
        b->setObjectName(name);
        b->setText(text);
        b->setAutoRaise(true);
        return b;
    };
    BCButtonMenuFile = button("BCButtonMenuFile", "File");
    BCButtonMenuEdit = button("BCButtonMenuEdit", "Edit");
    if (row) {
        // Both go in at index 0, so the later one ends up leftmost: File, Edit, then what the row
        // already held.
        row->insertWidget(0, BCButtonMenuEdit);
        row->insertWidget(0, BCButtonMenuFile);
    }
    pmFile = new QMenu(this);
    pmFile->setObjectName("pmFile");
    pmFile->addAction("New", this, &TFormSourceCode::BCBNewClick);
    pmFile->addAction("Open", this, &TFormSourceCode::BCBOpenClick);
    pmFile->addAction("Save", this, &TFormSourceCode::BCBSaveClick);
    pmFile->addAction("Close", this, &TFormSourceCode::BCBCloseClick);
    pmEdit = new QMenu(this);
    pmEdit->setObjectName("pmEdit");
    // Like the helper in createPopupMenu, but the tab comes from GetActiveTab instead of
    // GetActivePageTab.
    auto onEditor = [this](void (QsciScintilla::*command)()) {
        return [this, command] {
            if (TCodeEditorTabData* tab = GetActiveTab(); tab && tab->Editor) (tab->Editor->*command)();
        };
    };
    pmEdit->addAction("Copy", this, onEditor(&QsciScintilla::copy));
    pmEdit->addAction("Cut", this, onEditor(&QsciScintilla::cut));
    pmEdit->addAction("Paste", this, onEditor(&QsciScintilla::paste));
    pmEdit->addAction("Select All", this, [this] {
        if (TCodeEditorTabData* tab = GetActiveTab(); tab && tab->Editor) tab->Editor->selectAll(true);
    });
    for (auto [b, menu] : {std::pair{BCButtonMenuFile, pmFile}, std::pair{BCButtonMenuEdit, pmEdit}}) {
        // The init-capture copies the pointer, because C++17 lambdas cannot capture a structured
        // binding directly.
        connect(b, &QToolButton::clicked, this, [this, b = b] { ShowButtonMenu(b); });
        connect(menu, &QMenu::aboutToHide, this, [this, b = b] {
            b->setDown(false);
            // Cleared only while it still names this button, so a late hide of one menu does not
            // erase the state of the other.
            if (menuButton == b) menuButton = nullptr;
        });
    }
}

// Keeps at most one of the two menus open, with menuButton naming the button whose menu is up.
void TFormSourceCode::ShowButtonMenu(QToolButton* button) {
    QMenu* menu = button == BCButtonMenuFile ? pmFile : pmEdit;
    if (menuButton && menuButton != button) {
        // The other button is released before this menu opens.
        QToolButton* other = menuButton;
        other->setDown(false);
        (other == BCButtonMenuFile ? pmFile : pmEdit)->hide();
        menuButton = nullptr;
    }
    if (menuButton) return;   // this menu is still open
    menuButton = button;
    button->setDown(true);
    // popup returns at once, so the pressed look and menuButton stay set until the aboutToHide
    // handler resets them. The menu opens at the button's lower left corner.
    menu->popup(button->mapToGlobal(QPoint(0, button->height())));
}
