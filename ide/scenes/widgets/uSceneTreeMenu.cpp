// The scene tree's right-click menu and the name box it and F2 focus: the
// items run the operations of the keys, the inspector and the layer
// buttons, on the objects or on the layer of the row clicked.
#include "scenes/widgets/uSceneEditor.h"

#include "scenes/widgets/uSceneInspector.h"
#include "scenes/widgets/uSceneTreeView.h"

#include <QLineEdit>
#include <QMenu>
#include <QScrollArea>

// Also false without an open room or an active layer, so the object tools are then hidden.
bool TFormSceneEditor::ObjectToolsShown() const {
    const TSceneLayer* layer = CurrentTab ? CurrentTab->Document.ActiveLayer() : nullptr;
    return layer && layer->kind == lkEntities;
}

// Puts the cursor in the selected object's name box, or in the active layer's when no object is
// selected, with the whole name marked for typing over.
void TFormSceneEditor::FocusNameBox() {
    if (!CurrentTab || !Inspector) return;
    const bool object = CurrentTab->Selection.PrimaryElement(CurrentTab->Document) != nullptr;
    if (!object && !CurrentTab->Document.ActiveLayer()) return;
    if (RightPage != 0) TabClick(0);
    // The page and the fold come before the visibility check below: a box in a hidden or folded
    // section is not visible, and the method would give up.
    SectionUnfolded[object ? ssInstance : ssLayer] = true;
    ShowTabSections();
    QLineEdit* box = object ? Inspector->edObjName : Inspector->edLayerName;
    if (!box || !box->isVisible() || !box->isEnabled() || box->focusPolicy() == Qt::NoFocus) return;
    if (sbProps) sbProps->ensureWidgetVisible(box);
    box->setFocus(Qt::ShortcutFocusReason);
    box->selectAll();
}

// Makes the menu once. TreeMenuClick tells the items apart by their pointers, so pmTreePopup can
// change the captions freely.
void TFormSceneEditor::BuildTreeMenu() {
    pmTree = new QMenu(this);
    pmTree->setObjectName("pmTree");
    const auto item = [this](const char* name, const QString& caption) {
        QAction* a = pmTree->addAction(caption);
        a->setObjectName(name);
        connect(a, &QAction::triggered, this, [this, a] { TreeMenuClick(a); });
        return a;
    };
    // The text after the tab is shown in the menu's shortcut column and binds no key.
    miTreeRename = item("miTreeRename", "Rename\tF2");
    pmTree->addSeparator();
    miTreeDuplicate = item("miTreeDuplicate", "Duplicate");
    miTreeDelete = item("miTreeDelete", "Delete");
    pmTree->addSeparator();
    miTreeUp = item("miTreeUp", "Bring forward");
    miTreeDown = item("miTreeDown", "Send backward");
}

// Gives the layer of a layer row or of an object row, and -1 for other rows, empty space or a row
// whose layer is gone. The object drag looks up its drop target here.
int TFormSceneEditor::TreeLayerIndexAt(const QPoint& viewportPos) const {
    if (!CurrentTab || !vstScene) return -1;
    const TSceneTreeRow* row = vstScene->RowAt(viewportPos);
    if (!row || (row->kind != strLayer && row->kind != strObject)) return -1;
    return LayerOfRow(CurrentTab->Document, *row) ? row->layer : -1;
}

void TFormSceneEditor::pmTreePopup(const QPoint& viewportPos, const QPoint& globalPos) {
    FinishFocusedEdit();
    const TSceneTreeRow* hit = CurrentTab && vstScene ? vstScene->RowAt(viewportPos) : nullptr;
    // A copy, because a rebuild of the tree replaces the rows that hit points into.
    const TSceneTreeRow row = hit ? *hit : TSceneTreeRow{};
    TSceneDocument* doc = CurrentTab ? &CurrentTab->Document : nullptr;
    const TSceneElement* element = doc && row.kind == strObject ? ElementOfRow(*doc, row) : nullptr;
    const bool layer = doc && row.kind == strLayer && LayerOfRow(*doc, row);
    if (element) {
        // A right click on an unselected object selects it alone, as focusing its row does.
        if (!CurrentTab->Selection.IsSelected(element->id)) {
            // The id is taken before the calls below, so that nothing has to be read through
            // element after them.
            const std::int32_t id = element->id;
            SetActiveLayer(row.layer);
            SelectElement(id);
        }
    } else if (layer) {
        SetActiveLayer(row.layer);
    }
    const bool on = element || layer;
    for (QAction* a : {miTreeRename, miTreeDuplicate, miTreeDelete, miTreeUp, miTreeDown}) a->setEnabled(on);
    if (on) {
        // Remembered for TreeMenuClick, which runs later and has to know whether a layer or
        // objects were meant.
        TreeMenuForLayer = layer;
        miTreeUp->setText(layer ? "Move the layer forward" : "Bring forward");
        miTreeDown->setText(layer ? "Move the layer back" : "Send backward");
    }
    pmTree->popup(globalPos);
}

// Works on the active layer or the selection, not on a row: pmTreePopup has already made the
// clicked row the active one.
void TFormSceneEditor::TreeMenuClick(QAction* sender) {
    if (Updating || !CurrentTab || !vstScene || !sender) return;
    TSceneTab& tab = *CurrentTab;
    const int active = tab.Document.editorLayer;
    if (sender == miTreeRename) {
        // FocusNameBox prefers a selected object, so the selection is dropped first when the layer
        // is to be renamed.
        if (TreeMenuForLayer && tab.Selection.SelectionCount() > 0) {
            tab.Selection.SelectOnly(0);
            SelectionChanged();
        }
        FocusNameBox();
    } else if (TreeMenuForLayer) {
        // The zone numbers are those of LayerOperation: 3 forward, 4 back, 5 duplicate, 6 delete.
        const int zone = sender == miTreeUp ? 3 : sender == miTreeDown ? 4 : sender == miTreeDuplicate ? 5
                       : sender == miTreeDelete ? 6 : 0;
        if (zone) vstScene->LayerOperation(active, zone);
    } else if (sender == miTreeDuplicate) {
        DuplicateSelection(tab.Document.snapX, tab.Document.snapY, true);
    } else if (sender == miTreeDelete) {
        DeleteSelection();
    } else if (sender == miTreeUp || sender == miTreeDown) {
        StepSelection(sender == miTreeUp);
    }
}
