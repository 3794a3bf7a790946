/*
 * Builds the states dialog of one scene object and writes its edits back to the room that holds
 * the object. The object is kept as a room pointer and an id and looked up at each use, and the
 * selected state, action and transition come from the lists' current rows. Drawing cascades from
 * the states to the columns of the selected state and then to the settings of the selected
 * entries, with updating raised to mute the widgets' signals. Edits take the room's text first,
 * call a document helper, report the old text through changed() and then redraw as little as the
 * edit allows.
 */
#include "scenes/widgets/uSceneMachine.h"

#include "scenes/editor/uSceneLogicRows.h"
#include "scenes/model/uSceneTypes.h"
#include "scenes/widgets/uSceneDialogRows.h"
#include "scenes/widgets/uScenePicker.h"
#include "scenes/widgets/uSceneValueGrid.h"

#include <QCloseEvent>
#include <QComboBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLineEdit>
#include <QTimer>
#include <QVBoxLayout>

using namespace SceneDialogHelpers;

namespace {
// Gives the dialog's lists the same look. The parent owns the list, and the list owns its
// delegate, which setItemDelegate alone would not arrange.
QListWidget* dialogList(QWidget* parent, const char* name) {
    auto* list = new QListWidget(parent);
    list->setObjectName(name);
    list->setItemDelegate(new TSceneDialogRowDelegate(list));
    list->setUniformItemSizes(true);
    return list;
}

void addButtons(QVBoxLayout* column, std::initializer_list<QToolButton*> buttons) {
    auto* row = new QHBoxLayout;
    for (QToolButton* b : buttons) row->addWidget(b);
    // The stretch takes up the spare width, so the buttons stay together on the left.
    row->addStretch(1);
    column->addLayout(row);
}
}  // namespace

// Builds the widgets in three columns and connects them, but loads nothing; the labels, lists and
// enabled states are set when LoadObject runs.
TFormSceneMachine::TFormSceneMachine(QWidget* parent) : QDialog(parent, Qt::Tool) {
    setObjectName("FormSceneMachine");
    setWindowTitle("States");
    resize(1040, 600);
    auto* outer = new QVBoxLayout(this);
    lblMachTitle = DialogCaption(this, "States");
    lblMachTitle->setObjectName("lblMachTitle");
    outer->addWidget(lblMachTitle);
    auto* bar = new QHBoxLayout;
    lblMachWhere = new QLabel(this);
    lblMachWhere->setObjectName("lblMachWhere");
    btMachClose = DialogButton(this, "btMachClose", "Close", "Keep it and close");
    bar->addWidget(lblMachWhere, 1);
    bar->addWidget(btMachClose);
    outer->addLayout(bar);

    auto* columns = new QHBoxLayout;
    auto* states = new QVBoxLayout;
    states->addWidget(DialogCaption(this, "STATES"));
    btStateAdd = DialogButton(this, "btStateAdd", "+ State", "Add a state");
    btStateDel = DialogButton(this, "btStateDel", "Remove", "Delete the selected state");
    btStateUp = DialogButton(this, "btStateUp", "Up", "Move it up; the first one is where it starts");
    btStateDown = DialogButton(this, "btStateDown", "Down", "Move it down");
    addButtons(states, {btStateAdd, btStateDel, btStateUp, btStateDown});
    vstStates = dialogList(this, "vstStates");
    states->addWidget(vstStates, 1);
    states->addWidget(new QLabel("Name", this));
    edStateName = new QLineEdit(this);
    edStateName->setObjectName("edStateName");
    states->addWidget(edStateName);

    auto* inState = new QVBoxLayout;
    inState->addWidget(DialogCaption(this, "IN THIS STATE"));
    lblBehCap = DialogCaption(this, "BEHAVIOURS ON");
    lblBehCap->setObjectName("lblBehCap");
    inState->addWidget(lblBehCap);
    vleStateBeh = new TSceneValueGrid("Behaviour", "On", this);
    vleStateBeh->setObjectName("vleStateBeh");
    inState->addWidget(vleStateBeh, 1);
    lblValsCap = DialogCaption(this, "VALUES IN THIS STATE");
    lblValsCap->setObjectName("lblValsCap");
    inState->addWidget(lblValsCap);
    vleStateVals = new TSceneValueGrid("Setting [its own]", "Here", this);
    vleStateVals->setObjectName("vleStateVals");
    // Its keys are long ("Patrol · Range (px)  [48]"): one line each, read whole.
    vleStateVals->setWordWrap(false);
    // The first column follows its longest key, which with wrapping off is what lets a key be read
    // whole.
    vleStateVals->horizontalHeader()->setSectionResizeMode(0, QHeaderView::ResizeToContents);
    inState->addWidget(vleStateVals, 1);
    inState->addWidget(DialogCaption(this, "ON ENTRY"));
    btMachActAdd = DialogButton(this, "btMachActAdd", "+ Action...", "Add an action that runs when it enters");
    btMachActDel = DialogButton(this, "btMachActDel", "Remove", "Delete the selected one");
    btMachActUp = DialogButton(this, "btMachActUp", "Up", {});
    btMachActDown = DialogButton(this, "btMachActDown", "Down", {});
    addButtons(inState, {btMachActAdd, btMachActDel, btMachActUp, btMachActDown});
    vstMachActs = dialogList(this, "vstMachActs");
    inState->addWidget(vstMachActs, 1);
    vleMachAct = new TSceneValueGrid("Setting", "Value", this);
    vleMachAct->setObjectName("vleMachAct");
    inState->addWidget(vleMachAct, 1);

    auto* leaves = new QVBoxLayout;
    leaves->addWidget(DialogCaption(this, "WHEN IT LEAVES"));
    btMachTrAdd = DialogButton(this, "btMachTrAdd", "+ Transition...", "Add a way out of this state");
    btMachTrDel = DialogButton(this, "btMachTrDel", "Remove", "Delete the selected one");
    btMachTrUp = DialogButton(this, "btMachTrUp", "Up", {});
    btMachTrDown = DialogButton(this, "btMachTrDown", "Down", {});
    addButtons(leaves, {btMachTrAdd, btMachTrDel, btMachTrUp, btMachTrDown});
    vstMachTrans = dialogList(this, "vstMachTrans");
    leaves->addWidget(vstMachTrans, 1);
    leaves->addWidget(new QLabel("To state", this));
    cbMachTo = new QComboBox(this);
    cbMachTo->setObjectName("cbMachTo");
    leaves->addWidget(cbMachTo);
    vleMachTrans = new TSceneValueGrid("Setting", "Value", this);
    vleMachTrans->setObjectName("vleMachTrans");
    leaves->addWidget(vleMachTrans, 1);
    lblMachHelp = new QLabel(this);
    lblMachHelp->setObjectName("lblMachHelp");
    lblMachHelp->setWordWrap(true);
    leaves->addWidget(lblMachHelp);
    columns->addLayout(states, 3);
    columns->addLayout(inState, 5);
    columns->addLayout(leaves, 4);
    outer->addLayout(columns, 1);

    // Connected once, here.
    connect(btMachClose, &QToolButton::clicked, this, [this] { close(); });
    connect(btStateAdd, &QToolButton::clicked, this, [this] { AddState(); });
    connect(btStateDel, &QToolButton::clicked, this, [this] { DeleteState(); });
    connect(btStateUp, &QToolButton::clicked, this, [this] { MoveState(-1); });
    connect(btStateDown, &QToolButton::clicked, this, [this] { MoveState(1); });
    connect(edStateName, &QLineEdit::editingFinished, this, [this] { commitName(); });
    // state() is tested before the picker so that it does not open for nothing. AddStateAction
    // reads the selection again afterwards, so an object cleared in the meantime gets no action.
    connect(btMachActAdd, &QToolButton::clicked, this, [this] {
        QString kind;
        if (state() && uScenePicker::PickFromList("Add action", "When it enters this state...",
                                                  DialogPickItems(uSceneComponents::RuleActionDefs()), kind, this))
            AddStateAction(kind);
    });
    connect(btMachTrAdd, &QToolButton::clicked, this, [this] {
        QString kind;
        if (state() && uScenePicker::PickFromList("Add transition", "It leaves this state when...",
                                                  DialogPickItems(uSceneComponents::TransitionDefs()), kind, this))
            AddTransition(kind);
    });
    connect(btMachActDel, &QToolButton::clicked, this, [this] { DeleteEntry(false); });
    connect(btMachTrDel, &QToolButton::clicked, this, [this] { DeleteEntry(true); });
    connect(btMachActUp, &QToolButton::clicked, this, [this] { MoveEntry(false, -1); });
    connect(btMachActDown, &QToolButton::clicked, this, [this] { MoveEntry(false, 1); });
    connect(btMachTrUp, &QToolButton::clicked, this, [this] { MoveEntry(true, -1); });
    connect(btMachTrDown, &QToolButton::clicked, this, [this] { MoveEntry(true, 1); });
    connect(vstStates, &QListWidget::currentRowChanged, this, [this] {
        if (!updating) refreshStateColumn();
    });
    // Either list refreshes both settings grids, because refreshEntrySettings redraws the action
    // and the transition together.
    for (QListWidget* list : {vstMachActs, vstMachTrans})
        connect(list, &QListWidget::currentRowChanged, this, [this] {
            if (!updating) refreshEntrySettings();
        });
    connect(vleStateBeh, &TSceneValueGrid::Edited, this, [this] { commitBehaviours(); });
    connect(vleStateVals, &TSceneValueGrid::Edited, this, [this] { commitValues(); });
    connect(vleMachAct, &TSceneValueGrid::Edited, this, [this] { commitEntry(false); });
    connect(vleMachTrans, &TSceneValueGrid::Edited, this, [this] { commitEntry(true); });
    // activated is emitted for a choice by the user and not for changes made in code, so filling
    // the box or setting its index commits nothing.
    connect(cbMachTo, &QComboBox::activated, this, [this] { commitTarget(); });
}

// Looked up by id at each call instead of keeping a pointer, so an element that has left the room
// gives null here and the selection indexes below become -1.
TSceneElement* TFormSceneMachine::object() const { return room ? room->FindElement(objectId) : nullptr; }

// The pointer belongs to the document and is good until the states change, so the edit methods
// work with indexes and fetch the state again afterwards.
TSceneState* TFormSceneMachine::state() const {
    const int i = SelectedStateIndex();
    return i >= 0 ? object()->states[i].get() : nullptr;
}

// The row is checked against the document and not just the list: if the list still shows three
// rows but the object has two states, row 2 gives -1.
int TFormSceneMachine::SelectedStateIndex() const {
    const TSceneElement* e = object();
    const int row = vstStates->currentRow();
    return e && row >= 0 && row < static_cast<int>(e->states.size()) ? row : -1;
}

// A valid result implies that a state is selected, so callers may index the state's actions
// without testing it again. SelectedTransitionIndex gives the same promise.
int TFormSceneMachine::SelectedStateActionIndex() const {
    const TSceneState* s = state();
    const int row = vstMachActs->currentRow();
    return s && row >= 0 && row < static_cast<int>(s->actions.size()) ? row : -1;
}

int TFormSceneMachine::SelectedTransitionIndex() const {
    const TSceneState* s = state();
    const int row = vstMachTrans->currentRow();
    return s && row >= 0 && row < static_cast<int>(s->transitions.size()) ? row : -1;
}

// Ignores an index outside the list, such as the -1 left when the last state is deleted. A real
// change of row redraws the state's columns through the list's signal.
void TFormSceneMachine::SelectState(int index) {
    if (index >= 0 && index < vstStates->count()) vstStates->setCurrentRow(index);
}

void TFormSceneMachine::SelectStateAction(int index) {
    if (index >= 0 && index < vstMachActs->count()) vstMachActs->setCurrentRow(index);
}

void TFormSceneMachine::SelectTransition(int index) {
    if (index >= 0 && index < vstMachTrans->count()) vstMachTrans->setCurrentRow(index);
}

// The room is borrowed, not owned, so ClearObject or another LoadObject must come before it is
// destroyed. All three members are set before the refresh, which looks the object up through them.
void TFormSceneMachine::LoadObject(TSceneDocument* bound, std::int32_t id, TChange callback) {
    room = bound;
    objectId = id;
    change = std::move(callback);
    refreshStates();
}

// With a null room the lookup gives no object whatever the id, so the refresh empties the lists
// and disables their buttons.
void TFormSceneMachine::ClearObject() { LoadObject(nullptr, -1, {}); }

// Puts the selection back on the first state, so callers select the one they want afterwards.
void TFormSceneMachine::refreshStates() {
    updating = true;
    const TSceneElement* e = object();
    const QString title = e ? "States - " + e->DisplayName() : QString("States");
    setWindowTitle(title);
    lblMachTitle->setText(title);
    lblMachWhere->setText(e ? "the first state is where it starts; checked every frame, before the behaviours"
                            : QString());
    vstStates->clear();
    if (e)
        for (int i = 0; i < static_cast<int>(e->states.size()); ++i)
            AddDialogRow(vstStates, StateRowText(i, *e->states[i]), StateRowSecondary(*e->states[i]));
    if (vstStates->count() > 0) vstStates->setCurrentRow(0);
    for (QToolButton* b : {btStateAdd, btStateDel, btStateUp, btStateDown}) b->setEnabled(e != nullptr);
    updating = false;
    // Called by hand because the flag muted the row change, and because an object without states
    // still needs its old columns cleared.
    refreshStateColumn();
}

// Redraws what belongs to the selected state: its name, behaviours, values, actions and
// transitions. With no state it leaves them empty and the controls disabled.
void TFormSceneMachine::refreshStateColumn() {
    updating = true;
    const TSceneElement* e = object();
    const TSceneState* s = state();
    edStateName->setText(s ? s->name : QString());
    edStateName->setEnabled(s != nullptr);
    TSceneValueRows rows;
    // One row for each behaviour that SwitchableBehaviours names, on or off. The state's list is
    // matched without regard to case, so "patrol" stored there switches on "Patrol".
    if (s)
        for (const QString& id : SwitchableBehaviours(*e))
            rows.push_back({uSceneComponents::BehaviourLabel(id),
                            s->behaviours.contains(id, Qt::CaseInsensitive) ? "true" : "false",
                            {"true", "false"},
                            true});
    vleStateBeh->Fill(rows);
    lblBehCap->setText(s && rows.empty() ? "BEHAVIOURS ON   (this object has none yet)" : "BEHAVIOURS ON");
    // Runs with updating already raised and must leave it so, as the two lists are cleared right
    // after it.
    refreshValues();
    vstMachActs->clear();
    vstMachTrans->clear();
    if (s) {
        for (int i = 0; i < static_cast<int>(s->actions.size()); ++i)
            AddDialogRow(vstMachActs, StateActionRowText(i, *s->actions[i]), {});
        for (int i = 0; i < static_cast<int>(s->transitions.size()); ++i)
            AddDialogRow(vstMachTrans, TransitionRowText(i, *s->transitions[i]),
                         TransitionRowSecondary(*s->transitions[i]));
        if (vstMachActs->count() > 0) vstMachActs->setCurrentRow(0);
        if (vstMachTrans->count() > 0) vstMachTrans->setCurrentRow(0);
    }
    for (QToolButton* b : {btMachActAdd, btMachActDel, btMachActUp, btMachActDown, btMachTrAdd, btMachTrDel,
                           btMachTrUp, btMachTrDown})
        b->setEnabled(s != nullptr);
    updating = false;
    // Comes last, once both lists have their first row selected, because the settings are read
    // from those rows.
    refreshEntrySettings();
}

void TFormSceneMachine::refreshValues() {
    // The old flag is put back instead of plain false. Inside refreshStateColumn, a false here
    // would let the list changes that follow start refreshEntrySettings halfway through the
    // rebuild.
    const bool was = updating;
    updating = true;
    const TSceneElement* e = object();
    const TSceneState* s = state();
    TSceneValueRows rows;
    // Filled again by StateValueRows together with the rows. commitValues hands these keys over
    // with the grid's values, so they must be renewed whenever the grid is.
    stateValKeys.clear();
    if (s) rows = StateValueRows(room, *e, *s, TSceneChoiceSources::FromProject(), stateValKeys);
    vleStateVals->Fill(rows);
    lblValsCap->setText(!s                ? "VALUES IN THIS STATE"
                        : rows.empty()    ? "VALUES IN THIS STATE   (no behaviour to change)"
                                          : "VALUES IN THIS STATE   (empty = its own)");
    updating = was;
}

// Redraws both entry grids and the target box. Everything is emptied first, so an entry whose kind
// has no definition shows a blank grid.
void TFormSceneMachine::refreshEntrySettings() {
    updating = true;
    vleMachAct->Fill({});
    vleMachTrans->Fill({});
    cbMachTo->clear();
    lblMachHelp->clear();
    const TSceneElement* e = object();
    const TSceneState* s = state();
    const int action = SelectedStateActionIndex(), transition = SelectedTransitionIndex();
    const TSceneChoiceSources sources = s ? TSceneChoiceSources::FromProject() : TSceneChoiceSources();
    TSceneRuleDef def;
    if (action >= 0 && uSceneComponents::FindRuleAction(s->actions[action]->kind, def))
        vleMachAct->Fill(FillValueGrid(room, def.Fields, &s->actions[action]->values, sources));
    // The box offers the object's states in their own order, the selected one included, so a
    // transition may lead back to where it started.
    if (s)
        for (const auto& other : e->states) cbMachTo->addItem(other->name);
    cbMachTo->setEnabled(transition >= 0);
    // Adding the first item makes it current, so the index is set explicitly. A target that
    // matches no state name gives -1 from findText and the box shows blank instead of a wrong
    // state.
    cbMachTo->setCurrentIndex(transition >= 0 ? cbMachTo->findText(s->transitions[transition]->target) : -1);
    if (transition >= 0 && uSceneComponents::FindTransitionDef(s->transitions[transition]->kind, def)) {
        vleMachTrans->Fill(FillValueGrid(room, def.Fields, &s->transitions[transition]->values, sources));
        lblMachHelp->setText(def.Caption + ": " + def.Description);
    }
    updating = false;
}

// Rewrites the selected row in place. Unlike refreshStates it keeps the selection and leaves the
// grids alone, so it can be called while a grid's edit is being handled.
void TFormSceneMachine::repaintStateRow() {
    const int i = SelectedStateIndex();
    if (i < 0) return;
    const TSceneState& s = *object()->states[i];
    vstStates->item(i)->setText(StateRowText(i, s));
    vstStates->item(i)->setData(DialogSecondaryRole, StateRowSecondary(s));
}

// Must be given the text from before the edit and be called after it, so that the callback sees
// the changed room beside its old text.
void TFormSceneMachine::changed(const QString& before) {
    if (change && room) change(room, before);
}

// Needs an object but no selected state, since this is how the first state is made.
void TFormSceneMachine::AddState() {
    if (updating || !object()) return;
    const QString before = room->AsText();
    const int index = AddObjectState(*room, objectId);
    if (index < 0) return;
    changed(before);
    refreshStates();
    SelectState(index);
}

void TFormSceneMachine::DeleteState() {
    const int i = SelectedStateIndex();
    if (updating || i < 0) return;
    const QString before = room->AsText();
    if (!DeleteObjectState(*room, objectId, i)) return;
    changed(before);
    refreshStates();
    // Deleting state 3 of four leaves a count of 3, and min(3, 2) selects state 2; deleting state
    // 1 keeps index 1, now the state that followed it.
    SelectState(std::min(i, vstStates->count() - 1));
}

// The first state is where the object starts, so moving one into or out of row 0 changes the start
// as well as the order.
void TFormSceneMachine::MoveState(int delta) {
    const int i = SelectedStateIndex();
    if (updating || i < 0) return;
    const QString before = room->AsText();
    const int moved = MoveObjectState(*room, objectId, i, delta);
    if (moved < 0) return;
    changed(before);
    refreshStates();
    SelectState(moved);
}

// Runs on Enter, when the box loses focus, and from CommitGrids. A refused name leaves the
// document alone and records no step.
void TFormSceneMachine::commitName() {
    const int i = SelectedStateIndex();
    if (updating || i < 0) return;
    const QString before = room->AsText();
    if (!RenameObjectState(*room, objectId, i, edStateName->text())) {
        edStateName->setText(object()->states[i]->name);  // a name taken or blank: the old one back
        return;
    }
    changed(before);
    // A full refresh, because state names are also shown in the target box and not just in the
    // selected row.
    refreshStates();
    SelectState(i);
}

bool TFormSceneMachine::AddStateAction(const QString& kind) {
    const int i = SelectedStateIndex();
    if (updating || i < 0) return false;
    const QString before = room->AsText();
    // The :: reaches the free function; without it the name would mean this method, which takes
    // one argument.
    const int index = ::AddStateAction(*room, objectId, i, kind);
    if (index < 0) return false;
    changed(before);
    refreshStateColumn();
    vstMachActs->setCurrentRow(index);
    return true;
}

bool TFormSceneMachine::AddTransition(const QString& kind) {
    const int i = SelectedStateIndex();
    if (updating || i < 0) return false;
    const QString before = room->AsText();
    const int index = AddStateTransition(*room, objectId, i, kind);
    if (index < 0) return false;
    changed(before);
    repaintStateRow();
    // Rebuilds the transition list and leaves it on its first row, so the new transition can be
    // selected only after this.
    refreshStateColumn();
    SelectTransition(index);
    return true;
}

// One method serves both lists: the flag picks which selection is read and tells DeleteStateEntry
// which kind of entry the index counts.
void TFormSceneMachine::DeleteEntry(bool transition) {
    const int i = SelectedStateIndex();
    const int index = transition ? SelectedTransitionIndex() : SelectedStateActionIndex();
    if (updating || index < 0) return;
    const QString before = room->AsText();
    if (!DeleteStateEntry(*room, objectId, i, transition, index)) return;
    changed(before);
    repaintStateRow();
    // The rebuilt list goes back to its first entry, not to the neighbour of the deleted one.
    refreshStateColumn();
}

// The whole column of on and off values is handed over at each edit. The grid already shows the
// new choice, so the state's row is the one thing redrawn.
void TFormSceneMachine::commitBehaviours() {
    const int i = SelectedStateIndex();
    if (updating || i < 0) return;
    const QString before = room->AsText();
    if (!SetStateBehavioursOn(*room, objectId, i, vleStateBeh->Values())) return;
    changed(before);
    repaintStateRow();
}

void TFormSceneMachine::commitValues() {
    const int i = SelectedStateIndex();
    // Without keys the grid has no rows to store, as for a state with no behaviour to change.
    if (updating || i < 0 || stateValKeys.isEmpty()) return;
    const QString before = room->AsText();
    bool refused = false;
    // stored and refused are separate answers and are handled separately, so one pass may record a
    // step and still need the grid redrawn.
    const bool stored = CommitStateValues(*room, objectId, i, stateValKeys, vleStateVals->Values(), refused);
    if (stored) {
        changed(before);
        repaintStateRow();
    }
    // After the event that committed, so the cell editor has let go.
    if (refused) QTimer::singleShot(0, this, [this] { refreshValues(); });
}

// delta is -1 for up and 1 for down. The helper returns the new index, which is needed because the
// rebuild puts both lists back on their first row.
void TFormSceneMachine::MoveEntry(bool transition, int delta) {
    const int i = SelectedStateIndex();
    const int index = transition ? SelectedTransitionIndex() : SelectedStateActionIndex();
    if (updating || index < 0) return;
    const QString before = room->AsText();
    const int moved = MoveStateEntry(*room, objectId, i, transition, index, delta);
    if (moved < 0) return;
    changed(before);
    refreshStateColumn();
    if (transition) SelectTransition(moved);
    else SelectStateAction(moved);
}

void TFormSceneMachine::commitEntry(bool transition) {
    const int i = SelectedStateIndex();
    const int index = transition ? SelectedTransitionIndex() : SelectedStateActionIndex();
    if (updating || index < 0) return;
    const QString before = room->AsText();
    if (!CommitStateEntryValues(*room, objectId, i, transition, index,
                                (transition ? vleMachTrans : vleMachAct)->Values()))
        return;
    changed(before);
}

// The target is stored by name, taken from the box's text. In the list the change goes to the
// row's secondary text, so no rebuild disturbs the selection.
void TFormSceneMachine::commitTarget() {
    const int i = SelectedStateIndex(), t = SelectedTransitionIndex();
    if (updating || t < 0) return;
    const QString before = room->AsText();
    if (!SetTransitionTarget(*room, objectId, i, t, cbMachTo->currentText())) return;
    changed(before);
    vstMachTrans->item(t)->setData(DialogSecondaryRole, TransitionRowSecondary(*object()->states[i]->transitions[t]));
}

// The grids go first: a name that is accepted runs refreshStates, which refills them and would
// overwrite a value still being typed.
void TFormSceneMachine::CommitGrids() {
    for (TSceneValueGrid* grid : {vleStateBeh, vleStateVals, vleMachAct, vleMachTrans}) grid->CommitOpenEditor();
    if (edStateName->isModified()) {
        // Cleared before the commit, so a repeated call, such as closing after the window was
        // deactivated, does not submit the same text twice.
        edStateName->setModified(false);
        commitName();
    }
}

// Typed values are stored as soon as the user turns to another window, before the room can be
// edited from there.
bool TFormSceneMachine::event(QEvent* e) {
    if (e->type() == QEvent::WindowDeactivate) CommitGrids();
    return QDialog::event(e);
}

// Stores what is still being typed, then hides instead of closing, so the object stays bound and
// the dialog can be shown again as it was.
void TFormSceneMachine::closeEvent(QCloseEvent* e) {
    CommitGrids();
    e->ignore();
    hide();
}
