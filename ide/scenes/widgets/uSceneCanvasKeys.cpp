// The canvas's part of the key map: the clipboard, order, nudges, delete,
// the tool keys, zoom, flips and the Path tool's keys; and the route edits
// those keys and the canvas call.
#include "scenes/widgets/uSceneEditor.h"

#include "scenes/editor/uSceneRoutes.h"
#include "scenes/widgets/uSceneCanvasWidget.h"
#include "scenes/widgets/uSceneEditorCanvas.h"
#include "scenes/widgets/uSceneInspector.h"

#include <QToolButton>

#include <algorithm>

// Gives a route only when it is the sole selected element and not locked. The key handling and the
// overlay rely on this for the one route that may be edited point by point.
TSceneElement* TFormSceneEditor::SelectedPath() const {
    if (!CurrentTab || CurrentTab->Selection.SelectionCount() != 1) return nullptr;
    TSceneElement* e = CurrentTab->Selection.PrimaryElement(CurrentTab->Document);
    return e && e->kind == ekPath && !e->locked ? e : nullptr;
}

// Removes one point, and the whole element once its last point is gone. An index out of range
// changes nothing and leaves no undo step.
void TFormSceneEditor::DeleteRouteNode(TSceneElement* route, int index) {
    if (!CurrentTab || !route || index < 0 || index >= static_cast<int>(route->points.size())) return;
    PushUndoNow();
    // The points after the deleted one move down by one, so a remembered hover index would name
    // another point or none.
    if (Canvas) Canvas->ForgetRouteHover();
    uSceneRoutes::DeletePathNode(*route, index);
    SetModified(CurrentTab, true);
    if (!route->points.empty()) {
        RefreshObjectSection();
        RepaintCanvas();
        return;
    }
    TSceneLayer* layer = nullptr;
    // FindElement fills in the layer that holds the route. Once it is erased from there, route
    // must not be used again in this method, and the selection still naming its id is cleared
    // next.
    if (CurrentTab->Document.FindElement(route->id, &layer) && layer)
        std::erase_if(layer->elements, [route](const auto& e) { return e.get() == route; });
    CurrentTab->Selection.Ids.clear();
    RebuildSceneTree();
    SelectionChanged();
    RefreshProblems();
}

void TFormSceneEditor::ReverseRoute(TSceneElement* route) {
    // With fewer than two points there is nothing to turn round, so it leaves before an undo step
    // is pushed.
    if (!CurrentTab || !route || route->points.size() < 2) return;
    PushUndoNow();
    uSceneRoutes::ReversePath(*route);
    SetModified(CurrentTab, true);
    RepaintCanvas();
}

void TFormSceneEditor::MirrorRoute(TSceneElement* route, bool horizontal) {
    if (!CurrentTab || !route || route->points.size() < 2) return;
    PushUndoNow();
    uSceneRoutes::MirrorPath(*route, horizontal);
    SetModified(CurrentTab, true);
    RefreshObjectSection();
    RepaintCanvas();
}

// Only the tool changes; the points are already in the document, so there is nothing to commit.
void TFormSceneEditor::EndPath() {
    SetTool(stSelect);
    RepaintCanvas();
}

namespace {
// H and V are a click on the inspector's Flip X or Flip Y: the primary
// object only, and only when the button is there for it.
void flipPrimary(TFormSceneEditor& form, bool horizontal) {
    if (!form.CurrentTab || !form.CurrentTab->Selection.PrimaryElement(form.CurrentTab->Document)) return;
    form.RefreshObjectSection();  // the section edits the primary object
    TSceneInspector* inspector = form.Inspector;
    QToolButton* button = inspector ? (horizontal ? inspector->btFlipX : inspector->btFlipY) : nullptr;
    // isHidden() tells only of a widget's own hiding, not of one around it, hence the separate
    // check on pnPhysics.
    if (button && !button->isHidden() && !inspector->pnPhysics->isHidden() && button->isEnabled()) button->click();
}
}  // namespace

// Returns true when the key was used up here, false to leave it to the caller.
bool TFormSceneEditor::CanvasKey(int key, Qt::KeyboardModifiers modifiers) {
    if (!CurrentTab) return false;
    // Every key with Ctrl is settled in this block, so Ctrl+V pastes and never falls through to
    // the flip on V.
    if (modifiers & Qt::ControlModifier) {
        switch (key) {
        case Qt::Key_A: SelectAllInLayer(); return true;
        case Qt::Key_C: CopySelection(false); return true;
        case Qt::Key_X: CopySelection(true); return true;
        case Qt::Key_V: PasteClipboard(); return true;
        case Qt::Key_D: DuplicateSelection(CurrentTab->Document.snapX, CurrentTab->Document.snapY, true); return true;
        default: return false;
        }
    }
    const bool noSnap = modifiers & Qt::ShiftModifier;
    // Comes before the general keys so that Delete takes one point instead of the whole selection.
    // Without an editable route it breaks out: Delete then reaches DeleteSelection, and Backspace
    // ends as unused.
    if (CurrentTool == stPath && DragState() == sdNone) {
        switch (key) {
        case Qt::Key_Backspace:
        case Qt::Key_Delete:
            if (TSceneElement* route = SelectedPath()) {
                const int hovered = Canvas ? Canvas->HoveredNode() : -1;
                const int last = static_cast<int>(route->points.size()) - 1;
                // Of five points the last index is 4: hovering point 2 deletes that one, while -1
                // or a stale 7 deletes point 4.
                DeleteRouteNode(route, hovered >= 0 && hovered <= last ? hovered : last);
                return true;
            }
            break;
        case Qt::Key_Return:
        case Qt::Key_Enter:
        case Qt::Key_Escape:
            EndPath();
            return true;
        default:
            break;
        }
    }
    switch (key) {
    case Qt::Key_PageUp: StepSelection(true); return true;
    case Qt::Key_PageDown: StepSelection(false); return true;
    case Qt::Key_Home: MoveSelectionToEdge(true); return true;
    case Qt::Key_End: MoveSelectionToEdge(false); return true;
    case Qt::Key_Left: case Qt::Key_Right: case Qt::Key_Up: case Qt::Key_Down: {
        const int dx = key == Qt::Key_Left ? -1 : key == Qt::Key_Right ? 1 : 0;
        const int dy = key == Qt::Key_Up ? -1 : key == Qt::Key_Down ? 1 : 0;
        // The layer gets the first chance; the selection moves only when NudgeLayer returns false.
        if (!NudgeLayer(dx, dy, noSnap)) NudgeSelection(dx, dy, noSnap);
        return true;
    }
    case Qt::Key_Delete: DeleteSelection(); return true;
    case Qt::Key_1: case Qt::Key_2: case Qt::Key_3: case Qt::Key_4: case Qt::Key_5:
        // Keys 1 to 5 become tool numbers 0 to 4, so this depends on the order of the tool values.
        SetTool(key - Qt::Key_1);
        return true;
    case Qt::Key_6:
        // The Path tool is one of the object tools, shown only on an object layer.
        if (ObjectToolsShown()) SetTool(stPath);
        return true;
    case Qt::Key_H:
    case Qt::Key_V: {
        const bool horizontal = key == Qt::Key_H;
        // A route is flipped by mirroring its points; anything else goes through the inspector's
        // button.
        if (TSceneElement* route = SelectedPath()) MirrorRoute(route, horizontal);
        else flipPrimary(*this, horizontal);
        return true;
    }
    // Both keys are accepted, as on many keyboards plus is the shifted equals key. Zooming in
    // multiplies by the factor that zooming out divides by, so one step each way returns to the
    // start: 1, 1.25, 1.
    case Qt::Key_Plus: case Qt::Key_Equal:
        ZoomTo(uSceneGeometry::Zoom(SceneEditorView(*this)) * 1.25);
        return true;
    case Qt::Key_Minus:
        ZoomTo(uSceneGeometry::Zoom(SceneEditorView(*this)) / 1.25);
        return true;
    default:
        return false;
    }
}
