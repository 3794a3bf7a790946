// The editor's context menu: the edit commands, "Add Watch" and, inside a
// merge-conflict block, the three ways to resolve it.
#include "editor/uTextDiff.h"
#include "editor/widgets/uCodeEdit.h"
#include "editor/widgets/uCodeEditor.h"

#include <QAction>
#include <QMenu>

void TFormSourceCode::createPopupMenu() {
    PopupMenu1 = new QMenu(this);
    PopupMenu1->setObjectName("PopupMenu1");
    auto onEditor = [this](void (QsciScintilla::*command)()) {
        return [this, command] {
            if (TCodeEditorTabData* tab = GetActivePageTab(); tab && tab->Editor) (tab->Editor->*command)();
        };
    };
    miCut = PopupMenu1->addAction("Cut", this, onEditor(&QsciScintilla::cut));
    miCopy = PopupMenu1->addAction("Copy", this, onEditor(&QsciScintilla::copy));
    miPaste = PopupMenu1->addAction("Paste", this, onEditor(&QsciScintilla::paste));
    miSelectAll = PopupMenu1->addAction("Select all", this, [this] {
        if (TCodeEditorTabData* tab = GetActivePageTab(); tab && tab->Editor) tab->Editor->selectAll(true);
    });
    PopupMenu1->addSeparator();
    miAddWatch = PopupMenu1->addAction("Add Watch", this, &TFormSourceCode::AddWatchClick);
    SeparatorConflict = PopupMenu1->addSeparator();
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

void TFormSourceCode::PopupMenu1Popup(TCodeEdit* editor, QPoint point, bool inClient) {
    conflictLine = -1;
    TCodeEditorTabData* tab = GetActivePageTab();
    if (tab && tab->Editor == editor && editor && !tab->ConflictBlocks.empty()) {
        int line = editor->CaretLine() - 1;
        int column = 0;
        if (inClient && editor->TextPositionAt(point, line, column)) line -= 1;
        if (uTextDiff::FindConflictAt(tab->ConflictBlocks, line) >= 0) conflictLine = line;
    }
    for (QAction* a : {SeparatorConflict, miConflictMine, miConflictTheirs, miConflictBoth})
        a->setVisible(conflictLine >= 0);
}
