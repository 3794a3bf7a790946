// The window's side of undo and redo: the current tab's stacks, the Game
// page's, and the look of the Undo, Redo and Save buttons.
#include "scenes/widgets/uSceneEditor.h"

#include "scenes/codegen/uSceneCodeGen.h"
#include "scenes/model/uSceneColor.h"
#include "scenes/widgets/uSceneButtonColours.h"
#include "shell/IdeServices.h"

#include <QToolButton>

// Connects the window to two kinds of history: each tab's own stacks and a pair for the shared
// game settings. RightPage chooses between them: on page 2 Undo, Redo and their buttons work on
// the game settings, on other pages on the current tab. A restored room goes through
// afterSnapshot, which prunes the selection, marks the room changed and reloads dialogs and
// panels. Methods that alter a stack end in UpdateHistoryButtons, because the buttons are worked
// out afresh from the stacks and modified flags.
void TFormSceneEditor::SetModified(TSceneTab* tab, bool modified) {
    if (!tab || tab->Document.Modified == modified) return;
    tab->Document.Modified = modified;
    RefreshTabCaptions();
    UpdateHistoryButtons();
}

void TFormSceneEditor::PushUndo(const QString& snapshot) {
    if (!CurrentTab) return;
    History.Push(CurrentTab->History, snapshot);
    UpdateHistoryButtons();
}

void TFormSceneEditor::PushUndoNow() {
    if (!CurrentTab) return;
    History.PushDocument(CurrentTab->History, CurrentTab->Document);
    UpdateHistoryButtons();
}

void TFormSceneEditor::PushUndoMerged(const QString& action) {
    if (!CurrentTab) return;
    const TSceneElement* primary = CurrentTab->Selection.PrimaryElement(CurrentTab->Document);
    // The action and the primary element's id, 0 when there is none, go along so that the history
    // can decide on merging. The buttons are refreshed only when it returns true.
    if (History.PushMerged(CurrentTab->History, CurrentTab->Document, action, primary ? primary->id : 0))
        UpdateHistoryButtons();
}

void TFormSceneEditor::BeginPendingUndo() {
    // Call this before the change starts: the document is handed over here, while
    // CommitPendingUndo passes only the tab's stacks.
    if (CurrentTab) History.BeginPending(CurrentTab->Document);
}

void TFormSceneEditor::CommitPendingUndo() {
    if (CurrentTab && History.CommitPending(CurrentTab->History)) UpdateHistoryButtons();
}

void TFormSceneEditor::SetDragState(std::int32_t state) {
    dragState = state;
    // Undo and Redo test this flag, so they do nothing until the state is sdNone again.
    History.DragRunning = state != sdNone;
}

void TFormSceneEditor::CancelDrag() {
    if (!CurrentTab) return;
    // Must be read before dragState is reset below. Only these five states tell the history that
    // the document was changed; a drag in another state passes false.
    const bool changed = dragState == sdMove || dragState == sdResize || dragState == sdLayerMove ||
                         dragState == sdRotate || dragState == sdRouteNode;
    dragState = sdNone;
    bool back = false;
    try {
        back = History.CancelDrag(CurrentTab->History, CurrentTab->Document, changed);
    } catch (const EIdeError& e) {
        // After a failed restore back stays false, so afterSnapshot is skipped, but the canvas and
        // the buttons below are still brought up to date.
        SetStatus("Could not restore the room: " + e.Message);
    }
    if (back) afterSnapshot();
    UpdateCanvasSize();
    RepaintCanvas();
    UpdateHistoryButtons();
}

void TFormSceneEditor::ApplySnapshot(const QString& snapshot) {
    if (!CurrentTab) return;
    try {
        ApplySceneSnapshot(CurrentTab->Document, snapshot);
    } catch (const EIdeError& e) {
        SetStatus("Could not restore the room: " + e.Message);
        return;
    }
    afterSnapshot();
}

void TFormSceneEditor::afterSnapshot() {
    // The restored room may lack elements that were selected, so the selection is pruned before
    // the dialogs and panels read it.
    CurrentTab->Selection.PruneSelection(CurrentTab->Document);
    // After undo or redo the room always counts as changed.
    CurrentTab->Document.Modified = false;
    // SetModified returns early when the flag already has the wanted value; with the flag cleared
    // first, the tab captions and buttons are refreshed even for a room that was already changed.
    SetModified(CurrentTab, true);
    RefreshMachineDialog();
    RefreshLogicDialog();
    RefreshObjectCodeDialog();
    RefreshAllPanels();
}

bool TFormSceneEditor::rawUndoRedo(bool redo) {
    if (!CurrentTab) return false;
    bool stepped = false;
    try {
        stepped = redo ? History.Redo(CurrentTab->History, CurrentTab->Document)
                       : History.Undo(CurrentTab->History, CurrentTab->Document);
    } catch (const EIdeError& e) {
        SetStatus("Could not restore the room: " + e.Message);
    }
    if (stepped) afterSnapshot();
    return stepped;
}

void TFormSceneEditor::Undo() {
    if (History.DragRunning) return;
    FinishFocusedEdit();  // the typed text is a step of its own first
    if (RightPage == 2) {
        GameUndoRedo(false);
        return;
    }
    rawUndoRedo(false);
    UpdateHistoryButtons();
}

void TFormSceneEditor::Redo() {
    if (History.DragRunning) return;
    FinishFocusedEdit();  // the typed text is a step of its own first
    if (RightPage == 2) {
        GameUndoRedo(true);
        return;
    }
    rawUndoRedo(true);
    UpdateHistoryButtons();
}

void TFormSceneEditor::BeginGameChange() {
    // Call this before the first write to the settings: what they hold now is what undo will bring
    // back.
    History.BeginGameChange(uSceneCodeGen::GameSettings());
    UpdateHistoryButtons();
}

void TFormSceneEditor::EndGameChange() {
    uSceneCodeGen::GameSettings().Modified = true;
    RefreshGameTab();
    UpdateHistoryButtons();
}

bool TFormSceneEditor::GameUndoRedo(bool redo) {
    // False means that no step was taken, and then nothing is refreshed.
    if (!History.GameUndoRedo(uSceneCodeGen::GameSettings(), redo)) return false;
    RefreshGameTab();
    RefreshProblems();
    UpdateHistoryButtons();
    return true;
}

void TFormSceneEditor::SetButtonEnabled(QToolButton* button, bool enabled) {
    if (!button) return;
    button->setEnabled(enabled);
    const QColor back = SceneColor(0x5C4C45), text = SceneColor(enabled ? 0xE2DAD6 : 0xAEA09A);
    SceneDialogHelpers::SetButtonColours(button, back, text, SceneDialogHelpers::kSceneBarPadding);
}

void TFormSceneEditor::UpdateHistoryButtons() {
    bool undo = false, redo = false;
    if (RightPage == 2) {
        undo = !History.GameUndo.isEmpty();
        redo = !History.GameRedo.isEmpty();
    } else if (CurrentTab) {
        undo = !CurrentTab->History.UndoStack.isEmpty();
        redo = !CurrentTab->History.RedoStack.isEmpty();
    }
    SetButtonEnabled(btUndo, undo);
    SetButtonEnabled(btRedo, redo);
    const bool room = CurrentTab && CurrentTab->Document.Modified && !CurrentTab->Document.ReadOnly;
    // One button saves both parts, so it can be live for an unchanged or read only room when the
    // game settings have changes to save, and the other way round.
    SetButtonEnabled(btSave, room || (GameModified() && GameEditable()));
}
