// The upkeep of the editor's dialogs: the code dialogs bound to the current
// room, and the commit of the text entry that has the focus.
#include "scenes/widgets/uSceneEditor.h"

#include "scenes/widgets/uFormSceneCode.h"
#include "scenes/widgets/uSceneLogic.h"
#include "scenes/widgets/uSceneMachine.h"

#include <QApplication>
#include <QGuiApplication>
#include <QScreen>

namespace {
// Covers the whole virtual desktop, not just the primary screen, so bounds saved on a second
// monitor can still match. The fixed size serves when there is no screen.
QRect desktopRect() {
    const QScreen* screen = QGuiApplication::primaryScreen();
    return screen ? screen->availableVirtualGeometry() : QRect(0, 0, 1024, 768);
}
}  // namespace

// Registering a widget again replaces its commit. The entry goes when the widget is destroyed, so
// FinishFocusedEdit cannot find a commit for a dead widget or for a new one at the same address.
void TFormSceneEditor::RegisterFocusedEdit(QWidget* widget, std::function<void()> commit) {
    if (!widget) return;
    focusedEdits[widget] = std::move(commit);
    connect(widget, &QObject::destroyed, this, [this, widget] { focusedEdits.erase(widget); });
}

void TFormSceneEditor::FinishFocusedEdit() {
    // The logic dialogs are windows of their own: a cell left open there
    // holds no focus here, yet is typed text all the same.
    if (LogicDialog) LogicDialog->CommitGrids();
    if (MachineDialog) MachineDialog->CommitGrids();
    // The focused widget, or the table whose cell editor holds the focus.
    for (QWidget* w = QApplication::focusWidget(); w; w = w->parentWidget()) {
        const auto it = focusedEdits.find(w);
        if (it != focusedEdits.end()) {
            // Only the nearest registered widget commits, and the walk stops there even if its
            // commit is empty.
            if (it->second) it->second();
            return;
        }
        if (w == this) return;
    }
}

bool TFormSceneEditor::CanHaveObjectCode(const TSceneElement* element) const {
    if (!element || !CurrentTab || (element->kind != ekSprite && element->kind != ekImage)) return false;
    TSceneLayer* layer = nullptr;
    // Looked up for the layer that holds the element: one not in the current room leaves layer
    // null and gives false, as does a decor layer.
    CurrentTab->Document.FindElement(element->id, &layer);
    return layer && !layer->isDecor;
}

// Receives text from a code dialog; id 0 stands for the room's creation code. It writes to the
// current tab, whichever room the dialog was bound to, so apply or unbind the dialogs before
// CurrentTab changes.
void TFormSceneEditor::codeApplied(std::int32_t elementId, const QString& text) {
    if (!CurrentTab) return;
    TSceneDocument& doc = CurrentTab->Document;
    if (elementId != 0) {
        TSceneElement* e = doc.FindElement(elementId);
        if (!e) return;
        // Object code of nothing but blanks is stored as empty. Other text keeps its outer spaces
        // and line breaks, since the trimmed copy only serves the test.
        const QString stored = text.trimmed().isEmpty() ? QString() : text;
        // Applying unchanged text ends here, so repeated applies leave no undo steps and no
        // modified mark.
        if (stored == e->code) return;
        // The undo text has to be taken before the assignment; it is pushed afterwards.
        const QString snapshot = doc.AsText();
        e->code = stored;
        PushUndo(snapshot);
        SetModified(CurrentTab, true);
        if (CurrentTab->PlayErrorElement == elementId) clearPlayError();
        RefreshObjectSection();
    } else {
        if (text == doc.creationCode) return;
        const QString snapshot = doc.AsText();
        doc.creationCode = text;
        PushUndo(snapshot);
        SetModified(CurrentTab, true);
        if (CurrentTab->PlayErrorElement == 0) clearPlayError();
    }
}

void TFormSceneEditor::clearPlayError() {
    CurrentTab->PlayError.clear();
    // Not 0, which would name the creation code: -1 is none, 0 the room and other values an
    // element's id.
    CurrentTab->PlayErrorElement = -1;
    CurrentTab->PlayErrorLine = 0;
    RefreshProblems();
}

TFormSceneCode* TFormSceneEditor::codeDialog(bool object) {
    // A reference to the member itself, so the dialog made below is stored in dlgObjCode or
    // dlgCode and reused on later calls.
    TFormSceneCode*& dialog = object ? dlgObjCode : dlgCode;
    if (!dialog) {
        dialog = new TFormSceneCode(this);
        placeDialog(dialog, object ? "ObjCode" : "Code");
    }
    return dialog;
}

// Tries three places in order: the saved bounds, which also set the size, then firstPlace, then
// the centre of the window. The last two keep the dialog's own size.
void TFormSceneEditor::placeDialog(QWidget* dialog, const QString& name, std::optional<QPoint> firstPlace) {
    QRect bounds;
    if (settings && settings->ReadWindowBounds(name, desktopRect(), bounds)) {
        dialog->setGeometry(bounds);
        return;
    }
    if (firstPlace) {
        dialog->move(*firstPlace);
        return;
    }
    // Never at the screen's corner, where a window manager puts a window
    // that names no place.
    const QWidget* over = window();
    const QPoint centre = over->isVisible() ? over->frameGeometry().center() : desktopRect().center();
    // Centring is done on a rectangle of the dialog's size: 400 by 300 around 960,540 puts the
    // corner at 761,391.
    QRect at(QPoint(0, 0), dialog->size());
    at.moveCenter(centre);
    dialog->move(at.topLeft());
}

void TFormSceneEditor::ApplyCodeDialogs() {
    for (TFormSceneCode* d : {dlgCode, dlgObjCode})
        if (d) d->Apply();
}

// The dialogs keep a plain pointer to their document, so this has to run before the document is
// destroyed. Dialogs bound to another room are left alone.
void TFormSceneEditor::UnbindDialogsOf(const TSceneDocument* document) {
    for (TFormSceneCode* d : {dlgCode, dlgObjCode})
        if (d && d->Document == document) d->Unbind();
    UnbindPanelDialogs(document);
}

void TFormSceneEditor::UnbindAndHideDialogs() {
    for (TFormSceneCode* d : {dlgCode, dlgObjCode})
        if (d) {
            // Hiding applies: unbind first, so nothing goes to a room no longer shown.
            d->Unbind();
            d->hide();
        }
    UnbindPanelDialogs(nullptr);
    // An empty dialog left on screen is a window nobody can use, and it keeps
    // the program running after the main window closes.
    for (QWidget* d : std::initializer_list<QWidget*>{LogicDialog, MachineDialog})
        if (d) d->hide();
}

void TFormSceneEditor::rebindCreationCode() {
    if (dlgCode && dlgCode->isVisible() && CurrentTab)
        dlgCode->LoadCode(&CurrentTab->Document, 0, CurrentTab->Document.name,
                          [this](std::int32_t id, const QString& text) { codeApplied(id, text); });
}

// The open dialog follows the selection when exactly one element that can have code is selected.
// Otherwise, as with two selected or none, it stays with the element it already shows and reloads
// that.
void TFormSceneEditor::RefreshObjectCodeDialog() {
    rebindCreationCode();
    if (!dlgObjCode || !dlgObjCode->isVisible()) return;
    if (!CurrentTab || dlgObjCode->ElementId == 0) {
        dlgObjCode->UnbindAndApply();
        return;
    }
    auto apply = [this](std::int32_t id, const QString& text) { codeApplied(id, text); };
    TSceneElement* primary =
        CurrentTab->Selection.SelectionCount() == 1 ? CurrentTab->Selection.PrimaryElement(CurrentTab->Document) : nullptr;
    if (primary && CanHaveObjectCode(primary)) {
        dlgObjCode->LoadCode(&CurrentTab->Document, primary->id, primary->DisplayName(), apply);
        return;
    }
    // The element may have been deleted meanwhile. The dialog then keeps the id with an empty
    // name, and codeApplied drops text for an id it cannot find.
    const TSceneElement* own = CurrentTab->Document.FindElement(dlgObjCode->ElementId);
    dlgObjCode->LoadCode(&CurrentTab->Document, dlgObjCode->ElementId, own ? own->DisplayName() : QString(), apply);
}

void TFormSceneEditor::btOpenCodeClick() {
    if (!CurrentTab) return;
    TFormSceneCode* d = codeDialog(false);
    d->LoadCode(&CurrentTab->Document, 0, CurrentTab->Document.name,
                [this](std::int32_t id, const QString& text) { codeApplied(id, text); });
    d->show();
    d->raise();
    d->activateWindow();
}

void TFormSceneEditor::btObjCodeEditClick() {
    // Code belongs to one element, so an empty or multiple selection opens nothing.
    if (!CurrentTab || CurrentTab->Selection.SelectionCount() != 1) return;
    TSceneElement* e = CurrentTab->Selection.PrimaryElement(CurrentTab->Document);
    if (!e || !CanHaveObjectCode(e)) return;
    TFormSceneCode* d = codeDialog(true);
    d->LoadCode(&CurrentTab->Document, e->id, e->DisplayName(),
                [this](std::int32_t id, const QString& text) { codeApplied(id, text); });
    d->show();
    d->raise();
    d->activateWindow();
}

// For an object the dialog opens on the selected element, not on elementId, so the caller has to
// select that element first.
void TFormSceneEditor::OpenCodeAt(std::int32_t elementId, std::int32_t line) {
    if (elementId == 0) btOpenCodeClick();
    else btObjCodeEditClick();
    TFormSceneCode* d = elementId == 0 ? dlgCode : dlgObjCode;
    // If the selection was a different element, or no dialog opened for it, the ids differ and the
    // cursor does not jump to a line in the wrong code.
    if (d && d->ElementId == elementId) d->GoToLine(line);
}
