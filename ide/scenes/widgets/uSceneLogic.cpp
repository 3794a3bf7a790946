/*
 * Builds the room logic dialog and keeps its two lists and two grids in step with the bound
 * document. Drawing runs as a cascade, from rules to actions to settings, and the updating flag is
 * raised at each stage so that signals from widgets being rebuilt start no refresh or commit. An
 * edit takes the room's text first, changes the document through a helper, hands the old text to
 * changed() and then redraws what it touched. Selection lives in the lists' current rows, so after
 * a rebuild it has to be restored, rule before action.
 */
#include "scenes/widgets/uSceneLogic.h"

#include "scenes/catalogue/uSceneComponents.h"
#include "scenes/editor/uSceneDialogHelpers.h"
#include "scenes/editor/uSceneLogicRows.h"
#include "scenes/model/uSceneTypes.h"
#include "scenes/widgets/uScenePicker.h"
#include "scenes/widgets/uSceneDialogRows.h"
#include "scenes/widgets/uSceneValueGrid.h"

#include <QCloseEvent>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QListWidget>
#include <QPainter>
#include <QStyledItemDelegate>
#include <QToolButton>
#include <QVBoxLayout>

using namespace SceneDialogHelpers;

// Leaves the dialog unbound: while room is null both selection indexes are -1 and the edit
// handlers return early, so the buttons can be clicked before the first LoadRoom.
TFormSceneLogic::TFormSceneLogic(QWidget* parent) : QDialog(parent, Qt::Tool) {
    setObjectName("FormSceneLogic");
    setWindowTitle("Room logic");
    resize(900, 460);
    auto* outer = new QVBoxLayout(this);
    lblLogicTitle = DialogCaption(this, "Room logic");
    lblLogicTitle->setObjectName("lblLogicTitle");
    outer->addWidget(lblLogicTitle);
    auto* bar = new QHBoxLayout;
    btLogicAddRule = DialogButton(this, "btLogicAddRule", "+ Rule...", "Create a rule");
    btLogicAddAction = DialogButton(this, "btLogicAddAction", "+ Action...", "Add an action to the rule");
    btLogicUp = DialogButton(this, "btLogicUp", "Up", "Move the selected action up");
    btLogicDown = DialogButton(this, "btLogicDown", "Down", "Move the selected action down");
    btLogicDel = DialogButton(this, "btLogicDel", "Delete", "Delete what is selected");
    btLogicClose = DialogButton(this, "btLogicClose", "Close", "Keep it and close");
    lblLogicWhere = new QLabel(this);
    lblLogicWhere->setObjectName("lblLogicWhere");
    for (QToolButton* b : {btLogicAddRule, btLogicAddAction, btLogicUp, btLogicDown, btLogicDel}) bar->addWidget(b);
    bar->addWidget(lblLogicWhere, 1);
    bar->addWidget(btLogicClose);
    outer->addLayout(bar);

    auto* columns = new QHBoxLayout;
    auto* when = new QVBoxLayout;
    when->addWidget(DialogCaption(this, "WHEN"));
    vstRules = new QListWidget(this);
    vstRules->setObjectName("vstRules");
    vstRules->setToolTip("Ctrl+C copies the rule, Ctrl+V pastes it: here or in the logic of another room.");
    when->addWidget(vstRules, 1);
    auto* doColumn = new QVBoxLayout;
    lblDoCap = DialogCaption(this, "DO");
    lblDoCap->setObjectName("lblDoCap");
    doColumn->addWidget(lblDoCap);
    vstActions = new QListWidget(this);
    vstActions->setObjectName("vstActions");
    doColumn->addWidget(vstActions, 1);
    for (QListWidget* list : {vstRules, vstActions}) {
        // setItemDelegate does not take ownership, so the list is made the delegate's parent and
        // deletes it.
        list->setItemDelegate(new TSceneDialogRowDelegate(list));
        list->setUniformItemSizes(true);
    }
    auto* settings = new QVBoxLayout;
    settings->addWidget(DialogCaption(this, "SETTINGS"));
    lblSetRule = new QLabel(this);
    lblSetRule->setObjectName("lblSetRule");
    vleRule = new TSceneValueGrid("Setting", "Value", this);
    vleRule->setObjectName("vleRule");
    lblSetAction = new QLabel(this);
    lblSetAction->setObjectName("lblSetAction");
    vleAction = new TSceneValueGrid("Setting", "Value", this);
    vleAction->setObjectName("vleAction");
    lblSetHelp = new QLabel(this);
    lblSetHelp->setObjectName("lblSetHelp");
    lblSetHelp->setWordWrap(true);
    // The help keeps its height whatever its text: a field hint growing it
    // would move the grids under the pointer between the two clicks of a
    // double-click, which then edits the row below.
    lblSetHelp->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    // Room for eight lines of text and 4 pixels more: a line spacing of 16 gives 16 * 8 + 4 = 132.
    lblSetHelp->setFixedHeight(lblSetHelp->fontMetrics().lineSpacing() * 8 + 4);
    for (QWidget* w : std::initializer_list<QWidget*>{lblSetRule, vleRule, lblSetAction, vleAction, lblSetHelp})
        settings->addWidget(w);
    // The stretch factors share the width 3:3:4, so 900 pixels give roughly 270, 270 and 360
    // before margins and spacing.
    columns->addLayout(when, 3);
    columns->addLayout(doColumn, 3);
    columns->addLayout(settings, 4);
    outer->addLayout(columns, 1);

    // Connected once, here: a handler attached at every load would run once per load.
    connect(btLogicAddRule, &QToolButton::clicked, this, [this] { btLogicAddRuleClick(); });
    connect(btLogicAddAction, &QToolButton::clicked, this, [this] { btLogicAddActionClick(); });
    connect(btLogicUp, &QToolButton::clicked, this, [this] { MoveAction(-1); });
    connect(btLogicDown, &QToolButton::clicked, this, [this] { MoveAction(1); });
    connect(btLogicDel, &QToolButton::clicked, this, [this] { btLogicDelClick(); });
    connect(btLogicClose, &QToolButton::clicked, this, [this] { close(); });
    // clear() and setCurrentRow() emit this signal too. The flag keeps a rebuild from refreshing
    // halfway, while a SelectRule() call made afterwards still gets through and redraws the
    // actions.
    connect(vstRules, &QListWidget::currentRowChanged, this, [this] {
        if (!updating) refreshActions();
    });
    connect(vstActions, &QListWidget::currentRowChanged, this, [this] {
        if (!updating) refreshSettings();
    });
    connect(vleRule, &TSceneValueGrid::Edited, this, [this] { commitRule(); });
    connect(vleAction, &TSceneValueGrid::Edited, this, [this] { commitAction(); });
    connect(vleRule, &QTableWidget::currentCellChanged, this, [this](int row) { showFieldHint(false, row); });
    connect(vleAction, &QTableWidget::currentCellChanged, this, [this](int row) { showFieldHint(true, row); });
    // A click on the cell that is already current emits no currentCellChanged. Without
    // cellClicked, coming back to the same cell from the other grid would leave the other grid's
    // hint on show.
    connect(vleRule, &QTableWidget::cellClicked, this, [this](int row) { showFieldHint(false, row); });
    connect(vleAction, &QTableWidget::cellClicked, this, [this](int row) { showFieldHint(true, row); });
    vstRules->installEventFilter(this);
}

// The document is held by plain pointer and not owned, so ClearRoom or another LoadRoom must come
// before it is destroyed. The members are set first because refreshRules reads them.
void TFormSceneLogic::LoadRoom(TSceneDocument* bound, const QString& roomName, TChange callback) {
    room = bound;
    change = std::move(callback);
    const QString title = room ? "Room logic - " + roomName : QString("Room logic");
    setWindowTitle(title);
    lblLogicTitle->setText(title);
    lblLogicWhere->setText(room ? "every frame, in the room Update (\"When the room starts\": once)" : QString());
    refreshRules();
}

void TFormSceneLogic::ClearRoom() { LoadRoom(nullptr, {}, {}); }

// Gives -1 for no room, no current row, or a row past the end of the events. The size test matters
// between a change to the document and the next refresh, when the list may still show more rows
// than there are rules.
int TFormSceneLogic::SelectedRuleIndex() const {
    const int row = vstRules->currentRow();
    return room && row >= 0 && row < static_cast<int>(room->events.size()) ? row : -1;
}

// A result of 0 or more also means the rule index is valid, so callers may test the action alone.
int TFormSceneLogic::SelectedActionIndex() const {
    const int rule = SelectedRuleIndex();
    const int row = vstActions->currentRow();
    return rule >= 0 && row >= 0 && row < static_cast<int>(room->events[rule]->actions.size()) ? row : -1;
}

// An index outside the list is ignored, -1 included. Selecting the row that is already current
// emits no signal and redraws nothing.
void TFormSceneLogic::SelectRule(int index) {
    if (index >= 0 && index < vstRules->count()) vstRules->setCurrentRow(index);
}

void TFormSceneLogic::SelectAction(int index) {
    if (index >= 0 && index < vstActions->count()) vstActions->setCurrentRow(index);
}

// Resets the selection to the first rule, so a caller that wants another one must call SelectRule
// afterwards.
void TFormSceneLogic::refreshRules() {
    updating = true;
    vstRules->clear();
    if (room)
        for (const auto& rule : room->events) AddDialogRow(vstRules, RuleRowText(*rule), RuleRowSecondary(*rule));
    if (vstRules->count() > 0) vstRules->setCurrentRow(0);
    updating = false;
    // Called directly because the row change above was muted by the flag, and because an empty
    // list must clear the actions as well.
    refreshActions();
}

void TFormSceneLogic::refreshActions() {
    updating = true;
    vstActions->clear();
    const int rule = SelectedRuleIndex();
    if (rule >= 0) {
        const TSceneEvent& r = *room->events[rule];
        for (int i = 0; i < static_cast<int>(r.actions.size()); ++i)
            AddDialogRow(vstActions, ActionRowText(i, *r.actions[i]), ActionSummary(*r.actions[i]));
        if (vstActions->count() > 0) vstActions->setCurrentRow(0);
    }
    lblDoCap->setText(rule >= 0 ? "DO   " + RuleSummary(*room->events[rule]) : QString("DO"));
    updating = false;
    refreshSettings();
}

// Both grids are emptied first, so a missing selection or a kind with no definition leaves its
// grid blank instead of showing the previous values.
void TFormSceneLogic::refreshSettings() {
    updating = true;
    vleRule->Fill({});
    vleAction->Fill({});
    lblSetRule->clear();
    lblSetAction->clear();
    QString help;
    const int rule = SelectedRuleIndex(), action = SelectedActionIndex();
    const TSceneChoiceSources sources = rule >= 0 ? TSceneChoiceSources::FromProject() : TSceneChoiceSources();
    TSceneRuleDef def;
    if (rule >= 0 && uSceneComponents::FindRuleEvent(room->events[rule]->kind, def)) {
        lblSetRule->setText(def.Caption);
        vleRule->Fill(FillValueGrid(room, def.Fields, &room->events[rule]->values, sources));
        help = def.Description;
    }
    // def is reused here, so the rule's caption, fields and description must have been read before
    // this lookup overwrites them.
    if (action >= 0 && uSceneComponents::FindRuleAction(room->events[rule]->actions[action]->kind, def)) {
        lblSetAction->setText(def.Caption);
        vleAction->Fill(FillValueGrid(room, def.Fields, &room->events[rule]->actions[action]->values, sources));
        if (!def.Description.isEmpty()) help = help + "\n" + def.Description;
    }
    // Kept apart from the label, because showFieldHint puts a hint above this text and needs the
    // plain version to go back to.
    baseHelp = help;
    lblSetHelp->setText(help);
    updating = false;
}

// Finds the definition behind the selected rule or action again, then matches the grid row to a
// field by caption, since the grid knows its rows by their shown key.
void TFormSceneLogic::showFieldHint(bool action, int row) {
    if (updating || row < 0) return;
    const int rule = SelectedRuleIndex(), act = SelectedActionIndex();
    TSceneRuleDef def;
    const bool known = action ? act >= 0 && uSceneComponents::FindRuleAction(room->events[rule]->actions[act]->kind, def)
                              : rule >= 0 && uSceneComponents::FindRuleEvent(room->events[rule]->kind, def);
    QString hint;
    const QString key = (action ? vleAction : vleRule)->KeyAt(row);
    if (known)
        for (const TSceneFieldDef& f : def.Fields)
            if (!f.Hidden && f.Caption == key) {
                if (!f.Hint.isEmpty()) hint = f.Caption + ": " + f.Hint;
                break;
            }
    // A field without a hint brings the plain help back, so the hint of the cell visited before
    // does not linger.
    if (hint.isEmpty()) lblSetHelp->setText(baseHelp);
    else lblSetHelp->setText(baseHelp.isEmpty() ? hint : hint + "\n\n" + baseHelp);
}

void TFormSceneLogic::changed(const QString& before) {
    if (change && room) change(room, before);
}

// The text is taken after the picker closes, so cancelling costs nothing and the recorded step
// starts from the document as it is at that moment.
void TFormSceneLogic::btLogicAddRuleClick() {
    if (!room) return;
    TSceneDocument* asked = room;
    QString id;
    if (!uScenePicker::PickFromList("Add rule", "When something happens...", DialogPickItems(uSceneComponents::RuleEventDefs()), id,
                                    this))
        return;
    // The picker ran the event loop: the room may have been closed or rebound.
    if (room != asked) return;
    const QString before = room->AsText();
    const int index = AddRoomRule(*room, id);
    if (index < 0) return;
    changed(before);
    refreshRules();
    SelectRule(index);
}

// The rule index is read before the picker opens and used again after it, provided the same room
// is still bound.
void TFormSceneLogic::btLogicAddActionClick() {
    if (!room || SelectedRuleIndex() < 0) return;
    TSceneDocument* asked = room;
    const int rule = SelectedRuleIndex();
    QString id;
    if (!uScenePicker::PickFromList("Add action", "...do this", DialogPickItems(uSceneComponents::RuleActionDefs()), id, this)) return;
    if (room != asked) return;
    const QString before = room->AsText();
    const int index = AddRuleAction(*room, rule, id);
    if (index < 0) return;
    changed(before);
    refreshRules();
    // The order matters: selecting a rule rebuilds the action list and puts it on row 0, which
    // would undo an earlier SelectAction.
    SelectRule(rule);
    SelectAction(index);
}

// A negative result counts as nothing moved and records no step. The rules stay as they are, so
// refreshing from the actions down is enough.
void TFormSceneLogic::MoveAction(int delta) {
    const int rule = SelectedRuleIndex(), action = SelectedActionIndex();
    if (action < 0) return;
    const QString before = room->AsText();
    const int moved = MoveRuleAction(*room, rule, action, delta);
    if (moved < 0) return;
    changed(before);
    refreshActions();
    SelectAction(moved);
}

// action is -1 for a rule without actions; otherwise refreshActions has preselected the first one.
// DeleteRuleOrAction gets both indexes and chooses from them.
void TFormSceneLogic::btLogicDelClick() {
    const int rule = SelectedRuleIndex(), action = SelectedActionIndex();
    if (rule < 0) return;
    const QString before = room->AsText();
    if (!DeleteRuleOrAction(*room, rule, action)) return;
    changed(before);
    refreshRules();
    // Keeps the selection near the deleted place: with rule 2 the last of three deleted, the count
    // is 2 and min(2, 1) selects rule 1. An emptied list gives -1, which SelectRule ignores.
    SelectRule(std::min(rule, vstRules->count() - 1));
}

void TFormSceneLogic::commitRule() {
    const int rule = SelectedRuleIndex();
    if (updating || rule < 0) return;
    const QString before = room->AsText();
    // The -1 in place of an action index marks these values as the rule's own; commitAction passes
    // a real index to the same helper.
    if (!CommitRuleValues(*room, rule, -1, vleRule->Values())) return;
    changed(before);
    // Changed in place, since refreshRules would refill vleRule while its Edited signal is still
    // being handled.
    vstRules->item(rule)->setText(RuleRowText(*room->events[rule]));
    lblDoCap->setText("DO   " + RuleSummary(*room->events[rule]));
}

void TFormSceneLogic::commitAction() {
    const int rule = SelectedRuleIndex(), action = SelectedActionIndex();
    if (updating || action < 0) return;
    const QString before = room->AsText();
    if (!CommitRuleValues(*room, rule, action, vleAction->Values())) return;
    changed(before);
    const TSceneAction& a = *room->events[rule]->actions[action];
    vstActions->item(action)->setText(ActionRowText(action, a));
    vstActions->item(action)->setData(DialogSecondaryRole, ActionSummary(a));
}

void TFormSceneLogic::CommitGrids() {
    vleRule->CommitOpenEditor();
    vleAction->CommitOpenEditor();
}

void TFormSceneLogic::CopyRule() {
    const int rule = SelectedRuleIndex();
    if (rule < 0 || !CopyRuleToClipboard(*room, rule)) return;
    lblLogicWhere->setText("rule copied: Ctrl+V pastes it here or in the logic of another room");
}

// Needs a bound room but no selected rule, so pasting also works into a room that has none.
void TFormSceneLogic::PasteRule() {
    if (!room || !RuleClipboardFilled()) return;
    const QString before = room->AsText();
    // The :: is required: the member of the same name hides the free function that does the
    // pasting.
    const int index = ::PasteRule(*room);
    if (index < 0) return;
    changed(before);
    refreshRules();
    SelectRule(index);
}

bool TFormSceneLogic::event(QEvent* e) {
    if (e->type() == QEvent::WindowDeactivate) CommitGrids();
    return QDialog::event(e);
}

// The close is refused and turned into a hide, so the dialog and its binding survive and it can be
// shown again.
void TFormSceneLogic::closeEvent(QCloseEvent* e) {
    CommitGrids();
    e->ignore();
    hide();
}

bool TFormSceneLogic::eventFilter(QObject* watched, QEvent* e) {
    if (watched == vstRules && e->type() == QEvent::KeyPress) {
        const auto* key = static_cast<QKeyEvent*>(e);
        // The modifiers must be exactly Ctrl, so Ctrl+Shift+C goes on to the list. Returning true
        // keeps the list from also acting on the key, as its own Ctrl+C would put the row's text
        // on the clipboard.
        if (key->modifiers() == Qt::ControlModifier && (key->key() == Qt::Key_C || key->key() == Qt::Key_V)) {
            if (key->key() == Qt::Key_C) CopyRule();
            else PasteRule();
            return true;
        }
    }
    return QDialog::eventFilter(watched, e);
}
