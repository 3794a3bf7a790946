/*
 * Shows a list of named variables and edits it, reaching the data and the undo step only through
 * the hooks. Each user action first asks blocked() and MayChange, fetches the list, checks the
 * input, and only then brackets its change with Before and After. Fill rebuilds the table from the
 * list, and syncTypeCombo makes the type combo and the Remove button follow the current row. Both
 * raise the own flag, so that signals caused by the refresh are not taken for edits. Rows passed
 * between the methods count from 1, while the table and the list count from 0.
 */
#include "scenes/widgets/uSceneVarList.h"

#include "scenes/check/uSceneVarChecks.h"

#include <QComboBox>
#include <QGridLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableWidget>

void TSceneVarTable::CommitOpenEditor() {
    // indexWidget returns the open editor of the current cell, or null when there is none. The
    // commit has to come before the close, which would otherwise drop the typed text.
    if (QWidget* editor = indexWidget(currentIndex())) {
        commitData(editor);
        closeEditor(editor, QAbstractItemDelegate::NoHint);
    }
}

TSceneVarList::TSceneVarList(TSceneVarHooks hooks_, const QString& addHint, const QString& help, QWidget* parent)
    : QWidget(parent), hooks(std::move(hooks_)) {
    auto* grid = new QGridLayout(this);
    grid->setContentsMargins(0, 0, 0, 0);
    auto* header = new QLabel("VARIABLES", this);
    header->setStyleSheet("color: #9AA0AE; font-weight: bold;");
    List = new TSceneVarTable(0, 2, this);
    List->setObjectName(hooks.Game ? "vleGameVars" : "vleRoomVars");
    List->setHorizontalHeaderLabels({"Variable", "Starts at"});
    List->verticalHeader()->hide();
    List->verticalHeader()->setDefaultSectionSize(24);
    List->horizontalHeader()->setStretchLastSection(true);
    List->setSelectionBehavior(QAbstractItemView::SelectRows);
    List->setSelectionMode(QAbstractItemView::SingleSelection);
    List->setMinimumHeight(140);
    edName = new QLineEdit(this);
    edName->setPlaceholderText("new name");
    cbType = new QComboBox(this);
    cbType->addItems({"int", "float", "bool", "string"});
    btAdd = new QPushButton("Add", this);
    btAdd->setToolTip(addHint);
    btRemove = new QPushButton("Remove", this);
    btRemove->setToolTip("Delete the selected variable");
    lblHelp = new QLabel(help, this);
    lblHelp->setWordWrap(true);
    // The name and its type on one row, the buttons under them: on one row
    // the four left the name a few pixels in a narrow panel.
    edName->setMinimumWidth(edName->fontMetrics().horizontalAdvance(edName->placeholderText() + "MMMM"));
    grid->addWidget(header, 0, 0, 1, 2);
    grid->addWidget(List, 1, 0, 1, 2);
    grid->addWidget(edName, 2, 0);
    grid->addWidget(cbType, 2, 1);
    grid->addWidget(btAdd, 3, 0);
    grid->addWidget(btRemove, 3, 1);
    grid->addWidget(lblHelp, 4, 0, 1, 2);
    grid->setColumnStretch(0, 1);

    // The delegate commits an accepted text before it asks to close, so EditingDone already finds
    // it in the item. After Escape the item still holds its old text.
    connect(List->itemDelegate(), &QAbstractItemDelegate::closeEditor, this, [this] { EditingDone(); });
    // The signal counts rows from 0 and gives -1 for no current cell, so adding 1 turns that into
    // the 0 that syncTypeCombo treats as no row.
    connect(List, &QTableWidget::currentCellChanged, this, [this](int row) { syncTypeCombo(row + 1); });
    connect(btAdd, &QPushButton::clicked, this, [this] { AddClick(); });
    connect(edName, &QLineEdit::returnPressed, this, [this] { AddClick(); });
    connect(btRemove, &QPushButton::clicked, this, [this] { RemoveClick(); });
    connect(cbType, &QComboBox::currentIndexChanged, this, [this] { TypeChange(); });
}

bool TSceneVarList::blocked() const { return own || (hooks.Updating && hooks.Updating()); }

int TSceneVarList::CurrentRow() const { return List->currentRow() + 1; }

QStringList TSceneVarList::typed() const {
    QStringList out;
    for (int r = 0; r < List->rowCount(); ++r) out << (List->item(r, 1) ? List->item(r, 1)->text() : QString());
    return out;
}

void TSceneVarList::Fill(int keepRow) {
    // The old value is saved and put back, not simply cleared: setCurrentCell below can run
    // syncTypeCombo through currentCellChanged, and that nested call must leave the guard up for
    // the rest of Fill.
    const bool was = own;
    own = true;
    // Read before setRowCount, which can move the current cell when it drops rows.
    int row = keepRow > 0 ? keepRow : CurrentRow();
    const TSceneVariables* vars = hooks.Variables ? hooks.Variables() : nullptr;
    const int n = vars ? static_cast<int>(vars->size()) : 0;
    List->setRowCount(n);
    for (int r = 0; r < n; ++r) {
        const TSceneVariable& v = *(*vars)[static_cast<size_t>(r)];
        auto* name = new QTableWidgetItem(v.name);
        // Leaving out ItemIsEditable makes the name read-only; the value item keeps the default
        // flags and can be edited.
        name->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable);
        if (hooks.Game && uSceneTypes::IsFixedGameVariable(v.name)) name->setForeground(QColor(0x9AA0AE));
        List->setItem(r, 0, name);
        List->setItem(r, 1, new QTableWidgetItem(v.value));
    }
    // A row past the new end is not selected: row 3 of a list that now has 2 stays unused.
    if (row >= 1 && row <= n) List->setCurrentCell(row - 1, 1);
    own = was;
    syncTypeCombo(CurrentRow());
}

void TSceneVarList::syncTypeCombo(int row) {
    const bool was = own;
    own = true;
    const TSceneVariables* vars = hooks.Variables ? hooks.Variables() : nullptr;
    const bool valid = vars && row >= 1 && row <= static_cast<int>(vars->size());
    // A variable's type is the index in the combo: 0 int, 1 float, 2 bool, 3 string. The change of
    // index also reaches TypeChange, which returns at once because own is set.
    if (valid) cbType->setCurrentIndex((*vars)[static_cast<size_t>(row - 1)]->type);
    bool removable = valid;
    // In the game's list, Remove also needs a variable that is not fixed and permission to change;
    // a MayChange hook left empty counts as permission. In the room's list a valid row is enough.
    if (valid && hooks.Game)
        removable = !uSceneTypes::IsFixedGameVariable((*vars)[static_cast<size_t>(row - 1)]->name) &&
                    (!hooks.MayChange || hooks.MayChange());
    btRemove->setEnabled(removable);
    own = was;
}

void TSceneVarList::CommitEditor() {
    // Closing the editor from here does not pass through the delegate's
    // signal, so the editing done runs here.
    List->CommitOpenEditor();
    EditingDone();
}

void TSceneVarList::EditingDone() {
    if (blocked() || !hooks.MayChange()) return;
    TSceneVariables* vars = hooks.Variables();
    if (!vars) return;
    // The whole value column is checked against the stored list, not just the cell that closed.
    const uSceneVarChecks::TVarValueCheck check = uSceneVarChecks::CheckVarValues(typed(), *vars);
    {
        const bool was = own;
        own = true;
        for (int r = 0; r < List->rowCount() && r < check.Shown.size(); ++r)
            if (List->item(r, 1) && List->item(r, 1)->text() != check.Shown[r]) List->item(r, 1)->setText(check.Shown[r]);
        own = was;
    }
    if (!check.Message.isEmpty()) hooks.Status(check.Message);
    // The message has gone out by now, so a refused value is still reported. With nothing valid to
    // store, Before is not reached and merely opening and closing a cell makes no undo step.
    if (check.ValidChanges <= 0) return;
    hooks.Before();
    uSceneVarChecks::CommitVarValues(check.Shown, *vars);
    hooks.After();
}

void TSceneVarList::AddClick() {
    if (blocked() || !hooks.MayChange()) return;
    TSceneVariables* vars = hooks.Variables();
    if (!vars) return;
    // The trimmed name is both checked and added, so " hp " is tested for a duplicate as "hp".
    const QString name = edName->text().trimmed();
    const QString message = uSceneVarChecks::CheckNewVarName(name, hooks.Find(name) != nullptr);
    if (!message.isEmpty()) {
        hooks.Status(message);
        return;
    }
    hooks.Before();
    TSceneVariable* v = hooks.Add(name);
    // The type is set before the value, because the default text depends on it. With no combo
    // entry selected, the type that Add gave stays.
    if (cbType->currentIndex() >= 0) v->type = cbType->currentIndex();
    v->value = uSceneVarChecks::DefaultValueText(v->type);
    edName->clear();
    // Rows count from 1 here, so the size of the list names its last row.
    Fill(static_cast<int>(vars->size()));
    hooks.After();
}

void TSceneVarList::RemoveClick() {
    if (blocked() || !hooks.MayChange()) return;
    TSceneVariables* vars = hooks.Variables();
    const int i = CurrentRow() - 1;
    if (!vars || i < 0 || i >= static_cast<int>(vars->size())) return;
    const QString name = (*vars)[static_cast<size_t>(i)]->name;
    if (hooks.Game && uSceneTypes::IsFixedGameVariable(name)) {
        hooks.Status("\"" + name + "\" is one of the four variables every game has: it cannot be removed.");
        return;
    }
    hooks.Before();
    vars->erase(vars->begin() + i);
    // The variable that moved up takes the selection. Removing i = 1 of 3 calls Fill(2), the
    // former third; removing i = 2 also gives 2, since min holds it at the new last row.
    Fill(std::min(static_cast<int>(vars->size()), i + 1));
    hooks.After();
}

void TSceneVarList::TypeChange() {
    if (blocked() || !hooks.MayChange()) return;
    TSceneVariables* vars = hooks.Variables();
    const int i = CurrentRow() - 1;
    const int type = cbType->currentIndex();
    if (!vars || i < 0 || i >= static_cast<int>(vars->size()) || type < 0) return;
    TSceneVariable& v = *(*vars)[static_cast<size_t>(i)];
    if (v.type == type || (hooks.Game && uSceneTypes::IsFixedGameVariable(v.name))) {
        // Nothing is changed, but the combo may show a type the variable does not have, as with a
        // fixed one, so it is set back to the stored type.
        syncTypeCombo(i + 1);
        return;
    }
    hooks.Before();
    uSceneVarChecks::ChangeVarType(v, type);
    // 0 keeps the current row while its value is read again from the list.
    Fill(0);
    hooks.After();
}
