// The window's side of "Room logic" and "States": each dialog made on first
// use, bound to the current room (and object), reloaded after undo and a tab
// switch with its selection kept, and its changes recorded on the tab that
// owns the changed room.
#include "scenes/widgets/uSceneEditor.h"
#include "scenes/widgets/uSceneLogic.h"
#include "scenes/widgets/uSceneMachine.h"
#include "scenes/widgets/uSceneValueGrid.h"

void TFormSceneEditor::LogicChanged(TSceneDocument* room, const QString& before) {
    for (const auto& tab : Tabs)
        if (&tab->Document == room) {
            History.Push(tab->History, before);
            SetModified(tab.get(), true);
            if (tab.get() == CurrentTab) RefreshAllPanels();
            return;
        }
    // The room is no longer open: nothing to record it on.
    UnbindPanelDialogs(room);
}

void TFormSceneEditor::btOpenLogicClick() {
    if (!CurrentTab) return;
    if (!LogicDialog) {
        LogicDialog = new TFormSceneLogic(this);
        placeDialog(LogicDialog, "Logic");
        for (TSceneValueGrid* grid : {LogicDialog->vleRule, LogicDialog->vleAction})
            RegisterFocusedEdit(grid, [grid] { grid->CommitOpenEditor(); });
    }
    LogicDialog->LoadRoom(&CurrentTab->Document, CurrentTab->Document.name,
                          [this](TSceneDocument* room, const QString& before) { LogicChanged(room, before); });
    LogicDialog->show();
    LogicDialog->raise();
    LogicDialog->activateWindow();
}

void TFormSceneEditor::RefreshLogicDialog() {
    if (!LogicDialog || !LogicDialog->isVisible()) return;
    if (!CurrentTab) {
        LogicDialog->ClearRoom();
        LogicDialog->hide();
        return;
    }
    // A dialog whose room was closed stays empty until it is opened again.
    if (!LogicDialog->Room()) return;
    const bool same = LogicDialog->Room() == &CurrentTab->Document;
    const int rule = LogicDialog->SelectedRuleIndex(), action = LogicDialog->SelectedActionIndex();
    LogicDialog->LoadRoom(&CurrentTab->Document, CurrentTab->Document.name,
                          [this](TSceneDocument* room, const QString& before) { LogicChanged(room, before); });
    if (!same) return;
    LogicDialog->SelectRule(rule);
    LogicDialog->SelectAction(action);
}

void TFormSceneEditor::UnbindPanelDialogs(const TSceneDocument* document) {
    if (LogicDialog && (!document || LogicDialog->Room() == document)) LogicDialog->ClearRoom();
    if (MachineDialog && (!document || MachineDialog->Room() == document)) MachineDialog->ClearObject();
}

namespace {
// The object whose states the dialog shows: the one selected, when it can have states.
const TSceneElement* statesObject(const TSceneTab* tab) {
    if (!tab || tab->Selection.SelectionCount() != 1) return nullptr;
    const TSceneElement* e = tab->Selection.PrimaryElement(tab->Document);
    TSceneLayer* layer = nullptr;
    if (!e || e->kind == ekPath || !tab->Document.FindElement(e->id, &layer) || (layer && layer->isDecor))
        return nullptr;
    return e;
}
}  // namespace

void TFormSceneEditor::btStatesEditClick() {
    const TSceneElement* e = statesObject(CurrentTab);
    if (!e) return;
    if (!MachineDialog) {
        MachineDialog = new TFormSceneMachine(this);
        placeDialog(MachineDialog, "Machine");
        for (TSceneValueGrid* grid : {MachineDialog->vleStateBeh, MachineDialog->vleMachAct, MachineDialog->vleMachTrans})
            RegisterFocusedEdit(grid, [grid] { grid->CommitOpenEditor(); });
    }
    MachineDialog->LoadObject(&CurrentTab->Document, e->id,
                              [this](TSceneDocument* room, const QString& before) { LogicChanged(room, before); });
    MachineDialog->show();
    MachineDialog->raise();
    MachineDialog->activateWindow();
}

void TFormSceneEditor::RefreshMachineDialog() {
    if (!MachineDialog || !MachineDialog->isVisible()) return;
    const TSceneElement* e = statesObject(CurrentTab);
    if (!e) {
        // Nothing to show here; a dialog bound to another room lets it go.
        if (!CurrentTab || MachineDialog->Room() != &CurrentTab->Document) MachineDialog->ClearObject();
        return;
    }
    const bool same = MachineDialog->Room() == &CurrentTab->Document && MachineDialog->ObjectId() == e->id;
    const int state = MachineDialog->SelectedStateIndex(), transition = MachineDialog->SelectedTransitionIndex();
    const int action = MachineDialog->SelectedStateActionIndex();
    MachineDialog->LoadObject(&CurrentTab->Document, e->id,
                              [this](TSceneDocument* room, const QString& before) { LogicChanged(room, before); });
    if (!same) return;
    MachineDialog->SelectState(state);
    MachineDialog->SelectStateAction(action);
    MachineDialog->SelectTransition(transition);
}
