// The INSTANCE section: the selected objects' name, tag, position, body,
// the physics numbers and groups, the custom properties and the summary
// lines of their states and code.
#include "scenes/editor/uSceneFields.h"
#include "scenes/editor/uSceneObjectEdits.h"
#include "scenes/widgets/uSceneEditor.h"
#include "scenes/widgets/uSceneInspector.h"
#include "scenes/widgets/uSceneInspectorRows.h"
#include "shell/uPrompts.h"

#include <QComboBox>
#include <QHeaderView>
#include <QTableWidget>
#include <QToolButton>
#include <cmath>

using namespace uSceneInspectorRows;

namespace {
// The place in this list is the field index shared by edObjNumbers, the enable table in
// RefreshObject and the cast to TSceneObjectNumber in commitObjNumber, so a new number has to take
// the same place in all of them. The index is not checked and must be 0 to 9; 3, for example,
// gives gravityScale.
double numberOf(const TSceneElement& e, int field) {
    const double values[] = {e.mass,  e.friction, e.elasticity, e.gravityScale, e.damping,
                             e.angularDamping, e.vx, e.vy, e.spin, e.angularVel};
    return values[field];
}

// Infinity and NaN become 0, and the clamp keeps the result of lround inside an int. Halves round
// away from zero: 12.5 gives 13, -12.5 gives -13, and 3e12 gives 2147483647.
int rounded(double v) {
    return std::isfinite(v) ? static_cast<int>(std::lround(std::clamp(v, -2147483647.0, 2147483647.0))) : 0;
}

}  // namespace

// The kind line and the property table go straight into the panel, not into pnBodyObj, so
// disabling that body does not reach them and RefreshObject switches the property buttons itself.
// The wiring comes after buildObjectFields because it needs the body combo, the ten number boxes
// and the group boxes to exist.
void TSceneInspector::buildObject(QVBoxLayout* panel) {
    lblObjKind = new QLabel("No selection");
    lblObjKind->setObjectName("lblObjKind");
    panel->addWidget(lblObjKind);
    pnBodyObj = new QWidget;
    pnBodyObj->setObjectName("pnBodyObj");
    auto* body = new QVBoxLayout(pnBodyObj);
    body->setContentsMargins(0, 0, 0, 0);
    panel->addWidget(pnBodyObj);
    edObjName = Edit("edObjName");
    Row(body, "Name", {edObjName});
    edObjTag = Edit("edObjTag");
    Row(body, "Tag", {edObjTag});
    edObjX = Spin("edObjX", ScenePositionMin, ScenePositionMax);
    edObjY = Spin("edObjY", ScenePositionMin, ScenePositionMax);
    lblObPos = Row(body, "Position (px)", {edObjX, edObjY});
    buildObjectFields(body);

    Head(panel, "PROPERTIES");
    vleProps = new QTableWidget(0, 2);
    vleProps->setObjectName("vleProps");
    vleProps->setHorizontalHeaderLabels({"Name", "Value"});
    vleProps->horizontalHeader()->setStretchLastSection(true);
    vleProps->verticalHeader()->hide();
    vleProps->setFixedHeight(110);
    panel->addWidget(vleProps);
    btPropAdd = Button("btPropAdd", "+ Property");
    btPropDel = Button("btPropDel", "Delete");
    Buttons(panel, {btPropAdd, btPropDel});

    wireEdit(edObjName, [this] { commitObjText(false); });
    wireEdit(edObjTag, [this] { commitObjText(true); });
    wireSpin(edObjX, [this] { commitObjPos(); });
    wireSpin(edObjY, [this] { commitObjPos(); });
    // The index is captured by value, so each box commits its own field.
    for (int i = 0; i < 10; ++i) wireEdit(edObjNumbers[i], [this, i] { commitObjNumber(i); });
    wireEdit(edObjGroup, [this] { commitObjGroups(false); });
    wireEdit(edObjPasses, [this] { commitObjGroups(true); });
    // activated comes only from a choice by the user, and also when the same entry is picked
    // again; SetSelectionBody reports whether there was anything to write.
    connect(cbObjBody, &QComboBox::activated, this, [this] {
        if (!editor.Updating) commitObjBody();
    });
    // Filling the table raises itemChanged as well. Without the Updating test RefreshObject would
    // write a half-filled table back into the object.
    connect(vleProps, &QTableWidget::itemChanged, this, [this] {
        if (!editor.Updating) commitProps();
    });
    editor.RegisterFocusedEdit(vleProps, [this] {
        // Closing the cell editor commits it into its item, and so into the object.
        vleProps->setCurrentIndex({});
    });
    connect(btPropAdd, &QToolButton::clicked, this, [this] { addProperty(); });
    connect(btPropDel, &QToolButton::clicked, this, [this] { deleteProperty(); });
    buildObjectActions();
}

// Fills the section from the primary object of the current tab, or blanks it when there is none.
// commitTyped has to come first, while objectTab and objectId still name the object the boxes were
// filled for; the commit methods work on these remembered values, not on the live selection.
void TSceneInspector::RefreshObject() {
    commitTyped();
    // The old value is put back at the end instead of false, so a caller that is itself updating
    // keeps its guard.
    const bool was = editor.Updating;
    editor.Updating = true;
    objectTab = editor.CurrentTab;
    const TSceneDocument* doc = objectTab ? &objectTab->Document : nullptr;
    const TSceneElement* e = doc ? objectTab->Selection.PrimaryElement(*doc) : nullptr;
    // An id of 0 stands for no object here.
    objectId = e ? e->id : 0;
    objectIds = objectTab ? objectTab->Selection.Ids : QList<std::int32_t>();
    // The rounded position is kept as the boxes show it, because commitObjPos needs it to tell a
    // typed change from a rounding difference.
    objectPosShown = e ? QPoint(rounded(e->x), rounded(e->y)) : QPoint();
    const int count = objectTab ? objectTab->Selection.SelectionCount() : 0;
    lblObjKind->setText(doc && e ? ObjectKindLine(*doc, objectTab->Selection) : "No selection");
    lblObPos->setText(ObjectPositionLabel(e));
    lblObPos->setToolTip(ObjectPositionHint(e));
    pnBodyObj->setEnabled(e != nullptr);
    edObjName->setText(e ? e->name : QString());
    edObjTag->setText(e ? e->tag : QString());
    Fill(edObjX, objectPosShown.x());
    Fill(edObjY, objectPosShown.y());
    // A body type outside the four entries shows the nearest one: 7 selects entry 3 and -1 selects
    // entry 0.
    cbObjBody->setCurrentIndex(e ? std::clamp(e->bodyType, 0, 3) : 0);
    for (int i = 0; i < 10; ++i) edObjNumbers[i]->setText(e ? uSceneFields::FloatText(numberOf(*e, i)) : QString());
    edObjGroup->setText(e ? uSceneTypes::CategoryMaskText(e->category) : QString());
    edObjPasses->setText(e ? uSceneTypes::IgnoreMaskText(e->collideWith) : QString());
    for (QLineEdit* edit : {edObjName, edObjTag, edObjGroup, edObjPasses}) edit->setModified(false);
    for (QLineEdit* edit : edObjNumbers) edit->setModified(false);
    if (e) {
        const TSceneObjectEnabled on = ObjectEnabledRows(*doc, *e, count);
        edObjName->setEnabled(on.Name);
        edObjTag->setEnabled(on.Tag);
        cbObjBody->setEnabled(on.Body);
        // The entries follow the order of numberOf: friction and elasticity at 1 and 2 need
        // on.Bodied, while spin at 8 has a switch of its own.
        const bool dyn[] = {on.Dynamic, on.Bodied, on.Bodied, on.Dynamic, on.Dynamic,
                            on.Dynamic, on.Moving, on.Moving, on.Spin,    on.Moving};
        for (int i = 0; i < 10; ++i) edObjNumbers[i]->setEnabled(dyn[i]);
        edObjGroup->setEnabled(on.Bodied);
        edObjPasses->setEnabled(on.Bodied);
        lblStatesInfo->setText(ObjectStatesInfo(*doc, *e));
        // States are edited for one object at a time, so a multiple selection turns the button
        // off.
        btStatesEdit->setEnabled(on.States && count == 1);
        lblObjCodeInfo->setText(ObjectCodeInfo(*doc, *e));
    } else {
        lblStatesInfo->clear();
        btStatesEdit->setEnabled(false);
        lblObjCodeInfo->clear();
    }
    vleProps->setRowCount(0);
    if (e)
        for (const auto& p : e->props.Items) {
            // Nameless properties get no row, which is why the row number comes from the table and
            // not from the place in props.
            if (p.Name.isEmpty()) continue;
            const int row = vleProps->rowCount();
            vleProps->insertRow(row);
            auto* key = new QTableWidgetItem(p.Name);
            // Names are read-only here because commitProps takes them as keys; they come and go
            // through addProperty and deleteProperty.
            key->setFlags(key->flags() & ~Qt::ItemIsEditable);
            vleProps->setItem(row, 0, key);
            vleProps->setItem(row, 1, new QTableWidgetItem(p.Value));
        }
    btPropAdd->setEnabled(e != nullptr);
    btPropDel->setEnabled(e != nullptr);
    refreshObjectFields(e, count);
    editor.Updating = was;
    RefreshBehaviours();
}

namespace {
// The selection the section was filled for, primary last.
TSceneSelection filledSelection(const QList<std::int32_t>& ids) {
    TSceneSelection s;
    s.Ids = ids;
    return s;
}
}  // namespace

// A tag goes to all the objects the section was filled for, a name only to the primary one. An
// edit that is neither applied nor given a status leaves the box as typed and says nothing.
void TSceneInspector::commitObjText(bool tag) {
    TSceneTab* tab = tabOf(objectTab);
    if (!tab) return;
    QLineEdit* edit = tag ? edObjTag : edObjName;
    const TSceneEditStep step{tab->Document, editor.History, tab->History};
    const TSceneEditResult r = tag ? SetSelectionTag(step, filledSelection(objectIds), edit->text(), true)
                                   : RenameObject(step, objectId, edit->text());
    if (r.Applied) {
        edited(*tab, r.Status, true);
    } else if (!r.Status.isEmpty()) {
        // Refused: the old text comes back.
        if (const TSceneElement* e = tab->Document.FindElement(objectId)) edit->setText(tag ? e->tag : e->name);
        editor.SetStatus(r.Status);
    }
}

// Hands over the position the boxes were filled with next to the one they hold now, so an
// untouched box can be recognised. An object at x = 10.4 is shown as 10; if only Y is typed, X
// passes 10 twice and its fraction need not be lost.
void TSceneInspector::commitObjPos() {
    TSceneTab* tab = tabOf(objectTab);
    if (!tab || !tab->Document.FindElement(objectId)) return;
    const TSceneEditResult r =
        MoveSelectionTo(tab->Document, editor.History, tab->History, filledSelection(objectIds), objectPosShown.x(),
                        objectPosShown.y(), edObjX->value(), edObjY->value());
    if (!r.Applied) return;
    // The next commit compares with where the object stands after the move, so the position is
    // read back from the document.
    if (const TSceneElement* e = tab->Document.FindElement(objectId))
        objectPosShown = QPoint(rounded(e->x), rounded(e->y));
    editor.UpdateCanvasSize();
    edited(*tab, r.Status, false);
}

// The combo index is used as the body type itself, so the order of the entries must match the
// values of bodyType.
void TSceneInspector::commitObjBody() {
    TSceneTab* tab = tabOf(objectTab);
    if (!tab) return;
    if (SetSelectionBody({tab->Document, editor.History, tab->History}, filledSelection(objectIds),
                         cbObjBody->currentIndex()))
        edited(*tab, {}, true);
}

// Writes to the primary object only. The edit can hand back the text to show, even when nothing
// was applied; an empty one leaves the typed text alone.
void TSceneInspector::commitObjNumber(int field) {
    TSceneTab* tab = tabOf(objectTab);
    if (!tab) return;
    QString shown;
    const TSceneEditResult r = SetObjectNumber({tab->Document, editor.History, tab->History}, objectId,
                                               static_cast<TSceneObjectNumber>(field), edObjNumbers[field]->text(), shown);
    if (!shown.isEmpty()) edObjNumbers[field]->setText(shown);
    if (r.Applied) edited(*tab, r.Status, false);
}

// Unlike commitObjNumber, this puts the returned text into the box without testing it, so
// SetSelectionGroups has to fill it on every path or the box goes blank.
void TSceneInspector::commitObjGroups(bool passes) {
    TSceneTab* tab = tabOf(objectTab);
    if (!tab) return;
    QLineEdit* edit = passes ? edObjPasses : edObjGroup;
    QString shown;
    const bool applied = SetSelectionGroups({tab->Document, editor.History, tab->History},
                                            filledSelection(objectIds), passes, edit->text(), shown);
    edit->setText(shown);
    if (applied) edited(*tab, {}, false);
}

// Sends the whole table, not just the changed cell. A row without a value item counts as an empty
// value, and a row without a name item is left out.
void TSceneInspector::commitProps() {
    TSceneTab* tab = tabOf(objectTab);
    if (!tab) return;
    TSceneValues rows;
    for (int r = 0; r < vleProps->rowCount(); ++r) {
        const QTableWidgetItem* key = vleProps->item(r, 0);
        const QTableWidgetItem* value = vleProps->item(r, 1);
        if (key) rows.Add(key->text(), value ? value->text() : QString());
    }
    if (SetObjectProps({tab->Document, editor.History, tab->History}, objectId, rows)) edited(*tab, {}, false);
}

void TSceneInspector::addProperty() {
    if (!tabOf(objectTab)) return;
    const std::int32_t id = objectId;
    const TSceneDocument* asked = &objectTab->Document;
    QString name;
    if (!uPrompts::InputQuery("New property", "Property name:", name)) return;
    // The box ran the event loop: look the object up again.
    TSceneTab* tab = editor.CurrentTab;
    // An id means something only within its own room, so the document must be the one the question
    // was asked for before the id is looked up. The remembered address is only compared, never
    // read through.
    if (!tab || &tab->Document != asked || !tab->Document.FindElement(id)) return;
    const TSceneEditResult r = AddObjectProperty({tab->Document, editor.History, tab->History}, id, name);
    if (r.Applied) edited(*tab, r.Status, true);
    else if (!r.Status.isEmpty()) editor.SetStatus(r.Status);
}

// With no current cell the row is -1, item() gives null and nothing is deleted.
void TSceneInspector::deleteProperty() {
    TSceneTab* tab = tabOf(objectTab);
    if (!tab) return;
    const QTableWidgetItem* key = vleProps->item(vleProps->currentRow(), 0);
    if (key && DeleteObjectProperty({tab->Document, editor.History, tab->History}, objectId, key->text()))
        edited(*tab, {}, true);
}
