/*
 * Turns paint, mouse, wheel and drop events on the canvas into edits of the current tab's
 * document. A press chooses a drag state, kept in the form; mouse moves apply that state, and
 * finishDrag closes it. Drags that edit existing content begin a pending undo step at the press;
 * beforeChange commits it at the first real change, and finishDrag drops it if nothing changed.
 * Creating and dropping push their undo step at once, before the edit. Pointer positions arrive in
 * widget pixels and are converted to room coordinates through a freshly built view, since zoom,
 * scroll and layer can differ between events.
 */
#include "scenes/widgets/uSceneCanvasWidget.h"

#include "scenes/editor/uScenePaint.h"
#include "scenes/editor/uSceneRoutes.h"
#include "scenes/widgets/uSceneEditor.h"
#include "scenes/widgets/uSceneEditorCanvas.h"
#include "shell/uProjectManager.h"

#include <QDragMoveEvent>
#include <QDropEvent>
#include <QMimeData>
#include <QMouseEvent>
#include <QPainter>
#include <QPaintEvent>
#include <QScrollArea>
#include <QScrollBar>
#include <QWheelEvent>
#include <cmath>

namespace {
constexpr double DegreesPerRadian = 57.295779513082320876;
const QString NoObjectLayer = "The active layer takes no objects: pick an object layer.";

TScenePoint CanvasPoint(const QPointF& p) {
    return {static_cast<std::int64_t>(std::floor(p.x())), static_cast<std::int64_t>(std::floor(p.y()))};
}

std::int64_t roundCoord(double v) { return uSceneGeometry::RoomCoord(v); }

// Elements are stored without the parallax shift of their layer, so code that turns a pointer
// position into an element position subtracts this first.
TScenePoint layerShift(const TSceneView& view) {
    return uSceneGeometry::LayerParallaxShift(view, view.Document ? view.Document->ActiveLayer() : nullptr);
}

Qt::CursorShape toolCursor(int tool) {
    switch (tool) {
    case TFormSceneEditor::stSelect: return Qt::ArrowCursor;
    case TFormSceneEditor::stPan: case TFormSceneEditor::stLayerMove: return Qt::SizeAllCursor;
    default: return Qt::CrossCursor;
    }
}

// Opposite handles are four numbers apart and share a cursor, as 1 and 5 do. Handle 9, which
// rotates, falls through to the cross.
Qt::CursorShape handleCursor(int handle) {
    switch (handle) {
    case 1: case 5: return Qt::SizeFDiagCursor;
    case 2: case 6: return Qt::SizeVerCursor;
    case 3: case 7: return Qt::SizeBDiagCursor;
    case 4: case 8: return Qt::SizeHorCursor;
    default: return Qt::CrossCursor;
    }
}

}  // namespace

TSceneCanvasWidget::TSceneCanvasWidget(TFormSceneEditor& owner, QScrollArea* box)
    : QWidget(box), form(owner), scrollBox(box) {
    setObjectName("pbCanvasSurface");
    // Without tracking, Qt sends moves only while a button is held, and hover would never run.
    setMouseTracking(true);
    setFocusPolicy(Qt::ClickFocus);
    // Qt no longer clears the background before painting, so paintEvent has to cover the whole
    // exposed rectangle itself, even when there is no document.
    setAttribute(Qt::WA_OpaquePaintEvent);
    setAcceptDrops(true);
}

// The buffer is as large as the exposed rectangle, not the widget, so a zoomed-in canvas costs no
// more memory than the part being redrawn. PaintLayers gets the rectangle's corner to know which
// part that is. The overlay and the placement preview go straight to the widget afterwards, on top
// of the layers.
void TSceneCanvasWidget::paintEvent(QPaintEvent* event) {
    const QRect r = event->rect();
    if (r.isEmpty()) return;
    if (buffer.size() != r.size()) buffer = QImage(r.size(), QImage::Format_ARGB32_Premultiplied);
    const TSceneView view = SceneEditorView(form);
    if (view.Document) uScenePaint::PaintLayers(buffer, view, r.left(), r.top());
    else buffer.fill(uScenePaint::CanvasBackground);
    QPainter painter(this);
    painter.drawImage(r.topLeft(), buffer);
    if (view.Document) {
        paintOverlay(painter, r);
        form.PaintPlacementPreview(painter);
    }
}

void TSceneCanvasWidget::setToolCursor() {
    setCursor(form.SpaceHeld ? Qt::SizeAllCursor : toolCursor(form.CurrentTool));
}

// Drops what the previous tool had marked under the pointer, since the next hover may come much
// later than the tool change.
void TSceneCanvasWidget::ToolChanged() {
    ForgetRouteHover();
    hoverId = 0;
    // Handing the old point back switches the preview off without moving it; the same form is used
    // wherever the preview is hidden.
    form.SetPlacementHover(false, form.PlacementPoint);
    setToolCursor();
    update();
}

// -1 stands for none, because 0 is a valid node index.
void TSceneCanvasWidget::ForgetRouteHover() {
    hoverNode = hoverSegment = -1;
}

// The early return keeps mouse moves within one element from repainting the canvas.
void TSceneCanvasWidget::SetHoveredElement(std::int32_t id) {
    if (hoverId == id) return;
    hoverId = id;
    update();
}

// Runs ahead of the first write of a drag and commits the undo step begun at the press. Later
// calls in the same drag return early, so a drag of a hundred moves is one step. The flag is
// cleared by the next press or by finishDrag.
void TSceneCanvasWidget::beforeChange() {
    if (changed) return;
    changed = true;
    form.CommitPendingUndo();
}

// ---- press ----

void TSceneCanvasWidget::mousePressEvent(QMouseEvent* event) {
    TSceneTab* tab = form.CurrentTab;
    // A second button pressed during a drag is ignored, otherwise it would overwrite the start
    // values that the running drag measures from.
    if (!tab || form.DragState() != sdNone) return;
    scrollBox->setFocus();
    const TSceneView view = SceneEditorView(form);
    const TScenePoint c = CanvasPoint(event->position());
    const TScenePoint room = uSceneGeometry::ScreenToWorld(view, c.X, c.Y);
    // Kept in room coordinates, as the reference point for the later drag. Setting both corners
    // gives a click without movement a band of zero size.
    press = rectEnd = room;
    changed = duplicated = false;
    guides = {};
    const bool pan = form.SpaceHeld;
    // Tested before the tools, so the preview camera can be grabbed by its label whichever tool is
    // active, except while space asks for panning.
    if (event->button() == Qt::LeftButton && !pan && view.DeviceScreen && deviceLabel.contains(static_cast<int>(c.X), static_cast<int>(c.Y))) {
        cameraAtPress = uSceneGeometry::PreviewCameraPos(view);
        form.SetDragState(sdCamera);
        update();
        return;
    }
    if (event->button() == Qt::MiddleButton || (event->button() == Qt::LeftButton && (pan || form.CurrentTool == TFormSceneEditor::stPan))) {
        // Panning is measured in viewport pixels, because the canvas itself slides when the scroll
        // bars move and a position relative to it would change under a resting pointer.
        pressPixel = scrollBox->viewport()->mapFromGlobal(event->globalPosition().toPoint());
        pressScroll = QPoint(scrollBox->horizontalScrollBar()->value(), scrollBox->verticalScrollBar()->value());
        form.SetDragState(sdPan);
        return;
    }
    if (event->button() == Qt::RightButton) {
        // Looked up before the selection changes below, since afterwards the path may no longer be
        // the selected one.
        const TSceneElement* route = form.SelectedPath();
        const int node = route ? uSceneRoutes::PathNodeAt(view, *route, c.X, c.Y) : -1;
        if (!form.IsPictureLayerActive()) {
            TSceneElement* hit = uSceneSnap::ElementAt(view, room.X, room.Y);
            // A right click on empty space clears the selection. On an element that is already
            // selected it changes nothing, so the menu can act on the whole group.
            if (!hit) tab->Selection.SelectOnly(0);
            else if (!tab->Selection.IsSelected(hit->id)) tab->Selection.SelectOnly(hit->id);
            form.SelectionChanged();
        }
        form.pmCanvasPopup(event->globalPosition().toPoint(), node);
        return;
    }
    if (event->button() != Qt::LeftButton) return;
    pressByTool(event, room);
    update();
}

// Handles a left press that is neither a pan nor a camera drag. A branch either starts a drag
// state, acts at once, or refuses with a status text and leaves the state at sdNone, so the moves
// that follow only hover.
void TSceneCanvasWidget::pressByTool(QMouseEvent* event, TScenePoint room) {
    TSceneTab* tab = form.CurrentTab;
    const TSceneView view = SceneEditorView(form);
    const TScenePoint c = CanvasPoint(event->position());
    TSceneLayer* active = tab->Document.ActiveLayer();
    switch (form.CurrentTool) {
    case TFormSceneEditor::stSelect: {
        // Nodes of the selected path are tried before handles and elements, which may lie under
        // the same pixel and would otherwise take the press.
        if (TSceneElement* route = form.SelectedPath()) {
            const int node = uSceneRoutes::PathNodeAt(view, *route, c.X, c.Y);
            if (node >= 0) {
                form.BeginPendingUndo();
                dragNode = node;
                form.SetDragState(sdRouteNode);
                return;
            }
        }
        // Handles belong to a single, unlocked element; with several selected, the press goes on
        // to the hit test below.
        TSceneElement* primary =
            tab->Selection.SelectionCount() == 1 ? tab->Selection.PrimaryElement(tab->Document) : nullptr;
        handle = primary && !primary->locked ? uSceneSnap::HandleAt(view, primary, c.X, c.Y) : 0;
        // Must come before the test for handles above 0, which 9 would also pass and so start a
        // resize.
        if (handle == 9) {
            form.BeginPendingUndo();
            const QPointF centre = uSceneGeometry::ElementCentre(view, *primary);
            const QPointF on = uSceneGeometry::WorldToScreenF(view, centre.x(), centre.y());
            // Angle of the pointer around the element's centre on screen, in degrees. Screen y
            // grows downward, so a press straight below the centre gives 90. Later moves are
            // compared with this and startAngle.
            pressAngle = std::atan2(event->position().y() - on.y(), event->position().x() - on.x()) * DegreesPerRadian;
            startAngle = uSceneGeometry::ElementAngle(*primary);
            form.SetDragState(sdRotate);
            return;
        }
        if (handle > 0) {
            form.BeginPendingUndo();
            startRect = uSceneGeometry::ElementRect(view, *primary);
            form.SetDragState(sdResize);
            return;
        }
        TSceneElement* hit = uSceneSnap::ElementAt(view, room.X, room.Y);
        if (!hit) {
            // With Shift the old selection stays, and the band adds to it on release.
            if (!(event->modifiers() & Qt::ShiftModifier)) tab->Selection.SelectOnly(0);
            form.SelectionChanged();
            form.SetDragState(sdBand);
            return;
        }
        // A Shift press only toggles membership and starts no drag.
        if (event->modifiers() & Qt::ShiftModifier) {
            tab->Selection.ToggleSelection(hit->id);
            form.SelectionChanged();
            return;
        }
        // Pressing a member of the selection keeps the group together, so it can be dragged as a
        // whole; only the primary changes. Pressing anything else replaces the selection.
        if (tab->Selection.IsSelected(hit->id)) tab->Selection.MakePrimary(hit->id);
        else tab->Selection.SelectOnly(hit->id);
        form.SelectionChanged();
        startMove();
        return;
    }
    case TFormSceneEditor::stPlace: {
        if (form.PaletteResource < 0 || !SceneProjectNode(form.PaletteResource)) {
            form.SetStatus("Pick a resource in the palette first.");
            return;
        }
        if (!IsObjectLayer(active)) {
            form.SetStatus(NoObjectLayer);
            return;
        }
        TSceneElement* hit = uSceneSnap::ElementAt(view, room.X, room.Y);
        // A press on an instance of the chosen resource grabs it instead of stacking a second one
        // on top.
        if (hit && (hit->kind == ekSprite || hit->kind == ekImage) && hit->resourceNodeID == form.PaletteResource) {
            form.SetPlacementHover(false, form.PlacementPoint);
            tab->Selection.SelectOnly(hit->id);
            form.SelectionChanged();
            startMove();
            return;
        }
        // One step even when the placing is refused, as for a drop.
        form.PushUndoNow();
        // The stored position leaves out the layer's shift: a press at room x 120 on a layer
        // shifted by 20 places the resource at 100, which is drawn under the pointer.
        const TScenePoint shift = layerShift(view);
        form.PlaceResource(form.PaletteResource, ClampToInt(room.X - shift.X), ClampToInt(room.Y - shift.Y), true);
        return;
    }
    case TFormSceneEditor::stShape:
    case TFormSceneEditor::stZone:
        if (!IsObjectLayer(active)) {
            form.SetStatus(NoObjectLayer);
            return;
        }
        // Nothing is created or pushed for undo yet; createRectangle does both on release.
        form.SetDragState(sdNewShape);
        return;
    case TFormSceneEditor::stLayerMove: {
        const int found = uSceneSnap::LayerAt(view, room.X, room.Y);
        if (found >= 0 && found != tab->Document.editorLayer) form.SetActiveLayer(found);
        // Read again because SetActiveLayer may just have changed which layer is active; the
        // pointer taken at the top would still name the old one.
        active = tab->Document.ActiveLayer();
        if (!active || active->kind == lkEntities || active->locked) {
            form.SetStatus("Pick an unlocked tile or image layer first.");
            return;
        }
        form.BeginPendingUndo();
        offsetAtPress = {active->offsetX, active->offsetY};
        form.SetDragState(sdLayerMove);
        return;
    }
    case TFormSceneEditor::stPath:
        pathPress(event, room);
        return;
    default:
        return;
    }
}

// The caller settles the selection first, as the drag records the start position of whatever is
// selected at this moment.
void TSceneCanvasWidget::startMove() {
    form.BeginPendingUndo();
    duplicated = false;
    form.SetDragState(sdMove);
    beginMoveDrag();
}

// Records where the selected elements stand, their common bounds and the primary's pivot, for
// moveSelection to measure against. It runs a second time in mid-drag when copies take over the
// selection; press stays as it was.
void TSceneCanvasWidget::beginMoveDrag() {
    TSceneTab* tab = form.CurrentTab;
    const TSceneView view = SceneEditorView(form);
    const TSceneElement* primary = tab->Selection.PrimaryElement(tab->Document);
    move = {};
    move.Press = press;
    if (primary) {
        move.StartX = primary->x;
        move.StartY = primary->y;
        move.Anchor = uSceneGeometry::ElementPivot(view, *primary);
    }
    startPositions.clear();
    // The first element sets the bounds on its own, so the default rectangle never enters the
    // union.
    bool first = true;
    for (int i = 0; i < tab->Selection.SelectionCount(); ++i) {
        const TSceneElement* e = tab->Selection.SelectedElement(tab->Document, i);
        if (!e) continue;
        // Stored by id rather than by pointer, so moveSelection can look the element up again and
        // skip it if it is gone.
        startPositions.insert(e->id, QPointF(e->x, e->y));
        const TSceneRect r = uSceneGeometry::ElementBounds(view, *e);
        move.Bounds = first ? r : move.Bounds.United(r);
        first = false;
    }
    guides = {};
}

// Grabs a node of the selected path, adds a node to that path, or starts a new path when none is
// selected. In all three cases the node is dragged from the same press.
void TSceneCanvasWidget::pathPress(QMouseEvent* event, TScenePoint room) {
    TSceneTab* tab = form.CurrentTab;
    const TSceneView view = SceneEditorView(form);
    TSceneLayer* active = tab->Document.ActiveLayer();
    if (!IsObjectLayer(active)) {
        form.SetStatus(NoObjectLayer);
        return;
    }
    const bool noSnap = event->modifiers() & Qt::AltModifier;
    const TScenePoint c = CanvasPoint(event->position());
    TSceneElement* route = form.SelectedPath();
    int node = 0;
    if (route) {
        const int at = uSceneRoutes::PathNodeAt(view, *route, c.X, c.Y);
        if (at >= 0) {
            form.BeginPendingUndo();
            dragNode = at;
            form.SetDragState(sdRouteNode);
            return;
        }
        // Tells AddPathNode where the new point belongs; -1 means that no segment was hit.
        const int segment = uSceneRoutes::PathSegmentAt(view, *route, c.X, c.Y);
        form.PushUndoNow();
        node = uSceneRoutes::AddPathNode(*route, segment, uSceneRoutes::PathPointFromMouse(view, *route, room, noSnap));
    } else {
        form.PushUndoNow();
        auto e = std::make_unique<TSceneElement>();
        e->id = tab->Document.NewElementId();
        e->kind = ekPath;
        e->name = tab->Document.UniqueElementName("route");
        // Points are held relative to x and y. With a zero origin the first point carries the
        // whole position until finishDrag calls NormalizePath.
        e->x = e->y = 0;
        e->w = e->h = 1;
        // Taken before the move below empties e. The element stays at the same heap address, so
        // the pointer remains valid once the layer owns it.
        route = e.get();
        active->elements.push_back(std::move(e));
        uSceneRoutes::AddPathNode(*route, -1, uSceneRoutes::PathPointFromMouse(view, *route, room, noSnap));
        form.RebuildSceneTree();
        tab->Selection.SelectOnly(route->id);
        form.SelectionChanged();
    }
    // The step is taken: the new node drags at once, with nothing pending.
    form.History.ForgetPending();
    // For a new path this is still 0, the index of its only node.
    dragNode = node;
    hoverNode = node;
    hoverSegment = -1;
    // Set by hand because the undo step was already pushed. It makes beforeChange do nothing
    // during the drag, so adding and positioning the node undo together, and it makes finishDrag
    // normalize the path even if the pointer never moves.
    changed = true;
    form.SetDragState(sdRouteNode);
    form.SetModified(tab, true);
}

// Qt sends the second press of a double click here instead of to mousePressEvent. The path tool
// takes it as the end of the path; other tools treat it as a normal press, so quick clicking loses
// none.
void TSceneCanvasWidget::mouseDoubleClickEvent(QMouseEvent* event) {
    if (form.CurrentTool == TFormSceneEditor::stPath && event->button() == Qt::LeftButton) {
        if (form.DragState() != sdNone) finishDrag();
        form.EndPath();
        return;
    }
    mousePressEvent(event);
}

// ---- move ----

void TSceneCanvasWidget::mouseMoveEvent(QMouseEvent* event) {
    TSceneTab* tab = form.CurrentTab;
    if (!tab) return;
    const std::int32_t state = form.DragState();
    const TSceneView view = SceneEditorView(form);
    const TScenePoint c = CanvasPoint(event->position());
    const TScenePoint room = uSceneGeometry::ScreenToWorld(view, c.X, c.Y);
    TSceneElement* primary = tab->Selection.PrimaryElement(tab->Document);
    // Cases that break go on to the coordinate readout at the end; cases that return skip it.
    switch (state) {
    case sdNone:
        hover(event->position(), room);
        return;
    case sdMove:
        moveSelection(room, event->modifiers());
        break;
    case sdBand:
    case sdNewShape:
        rectEnd = room;
        update();
        break;
    case sdPan: {
        const QPoint now = scrollBox->viewport()->mapFromGlobal(event->globalPosition().toPoint());
        // The content follows the pointer: with the scroll bar at 100 and a press at 300, moving
        // left to 280 sets it to 120.
        scrollBox->horizontalScrollBar()->setValue(pressScroll.x() + pressPixel.x() - now.x());
        scrollBox->verticalScrollBar()->setValue(pressScroll.y() + pressPixel.y() - now.y());
        return;
    }
    case sdResize:
        if (primary) {
            const TSceneRect r = uSceneSnap::ResizeRect(view, startRect, handle, room);
            // Small moves can yield the same rectangle again. Comparing first keeps them from
            // committing an undo step or marking the document modified.
            if (!(r == uSceneGeometry::ElementRect(view, *primary))) {
                beforeChange();
                uSceneGeometry::SetElementRect(view, *primary, r);
                form.SetModified(tab, true);
                form.RefreshObjectSection();
                update();
            }
        }
        break;
    case sdRotate:
        if (primary) {
            const QPointF centre = uSceneGeometry::ElementCentre(view, *primary);
            const QPointF on = uSceneGeometry::WorldToScreenF(view, centre.x(), centre.y());
            // Whole degrees; 359.6 rounds to a full turn, stored as 0.
            double a = std::nearbyint(uSceneSnap::RotateAngle(event->position().x(), event->position().y(), on.x(),
                                                              on.y(), pressAngle, startAngle,
                                                              event->modifiers() & Qt::ShiftModifier));
            if (a >= 360) a = 0;
            // Compared with the rounded stored angle, so an element at 30.4 is not rewritten to 30
            // by a slight movement.
            if (a != std::nearbyint(primary->angle)) {
                beforeChange();
                primary->angle = a;
                form.SetModified(tab, true);
                form.RefreshObjectSection();
                form.SetStatus(QString("%1     angle %2 deg").arg(tab->Document.name).arg(static_cast<int>(a)));
                update();
            }
        }
        return;
    case sdLayerMove: {
        TSceneLayer* layer = tab->Document.ActiveLayer();
        if (!layer || layer->kind == lkEntities) break;
        const TScenePoint step = uSceneArrange::LayerStep(view, *layer, false);
        // Computed from the offset at the press and the total travel, not from the last move, so
        // stepping does not build up an error.
        const TScenePoint off = uSceneSnap::LayerMoveOffset(press, room, offsetAtPress, step);
        if (off.X != layer->offsetX || off.Y != layer->offsetY) {
            beforeChange();
            layer->offsetX = ClampToInt(off.X);
            layer->offsetY = ClampToInt(off.Y);
            form.SetModified(tab, true);
            form.RefreshLayerSection();
            update();
        }
        break;
    }
    case sdCamera: {
        // Moves the camera by the pointer's travel: starting at 50, a drag from 100 to 130 gives
        // 80. There is no beforeChange, so this drag commits no undo step.
        form.SetPreviewCamera(ClampToInt(cameraAtPress.X + room.X - press.X),
                              ClampToInt(cameraAtPress.Y + room.Y - press.Y));
        // Uses a new view, because the one built at the top predates the camera change.
        const TScenePoint cam = uSceneGeometry::PreviewCameraPos(SceneEditorView(form));
        form.SetStatus(QString("%1     camera x=%2  y=%3").arg(tab->Document.name).arg(cam.X).arg(cam.Y));
        return;
    }
    case sdRouteNode: {
        TSceneElement* route = form.SelectedPath();
        // The path is fetched afresh on each move and the index checked against it, since either
        // the selection or the number of points could have changed since the press.
        if (!route || dragNode < 0 || dragNode >= static_cast<int>(route->points.size())) return;
        const TScenePathPoint p =
            uSceneRoutes::PathPointFromMouse(view, *route, room, event->modifiers() & Qt::AltModifier);
        TScenePathPoint& node = route->points[static_cast<std::size_t>(dragNode)];
        // A snapped pointer often lands on the same point again; returning here leaves the undo
        // step uncommitted.
        if (p.X == node.X && p.Y == node.Y) return;
        beforeChange();
        node = p;
        form.SetModified(tab, true);
        // Nodes are counted from 1 for the user, so index 0 reads as node 1.
        form.SetStatus(QString("%1     node %2 at %3,%4")
                           .arg(tab->Document.name)
                           .arg(dragNode + 1)
                           .arg(roundCoord(route->x + p.X))
                           .arg(roundCoord(route->y + p.Y)));
        update();
        return;
    }
    default:
        return;
    }
    readout(room);
}

// Places the elements at their recorded start plus one common offset, which keeps the distances
// between them and leaves no drift however many moves arrive.
void TSceneCanvasWidget::moveSelection(TScenePoint room, Qt::KeyboardModifiers modifiers) {
    TSceneTab* tab = form.CurrentTab;
    const TSceneView view = SceneEditorView(form);
    if ((modifiers & Qt::ControlModifier) && !duplicated) {
        // The copies move; the pressed objects stay. One step for both.
        duplicated = true;
        // Commits before the copies are made, so that the one undo step covers both the copying
        // and the move.
        beforeChange();
        form.DuplicateSelection(0, 0, false);
        // The selection now holds the copies, so their start positions have to replace those of
        // the originals.
        beginMoveDrag();
    }
    // Alt is passed along as for path points, where it turns snapping off. The call also receives
    // guides, which is why the canvas is repainted below even when no element moved.
    const TScenePoint off =
        uSceneSnap::MoveDragOffset(view, tab->Selection.Ids, move, room, modifiers & Qt::AltModifier, guides);
    bool moved = false;
    for (auto it = startPositions.cbegin(); it != startPositions.cend(); ++it) {
        TSceneElement* e = tab->Document.FindElement(it.key());
        // Locked members of a group stay put while the rest moves.
        if (!e || e->locked) continue;
        // Start 64 with offset 16 gives 80, whatever position the previous move had set.
        const double x = it.value().x() + static_cast<double>(off.X), y = it.value().y() + static_cast<double>(off.Y);
        if (e->x == x && e->y == y) continue;
        beforeChange();
        e->x = x;
        e->y = y;
        moved = true;
    }
    if (moved) {
        form.SetModified(tab, true);
        form.RefreshObjectSection();
    }
    update();
}

// Runs for moves without a drag and shows what a press would do here: the element it would take,
// the placement preview, the path node or segment, and the cursor. Its tests have to follow the
// order in pressByTool, or the display promises something else.
void TSceneCanvasWidget::hover(QPointF at, TScenePoint room) {
    TSceneTab* tab = form.CurrentTab;
    const TSceneView view = SceneEditorView(form);
    const TScenePoint c = CanvasPoint(at);
    const bool pan = form.SpaceHeld;
    std::int32_t hovered = 0;
    bool preview = false;
    if (!pan && form.CurrentTool == TFormSceneEditor::stSelect && !form.IsPictureLayerActive()) {
        if (const TSceneElement* e = uSceneSnap::ElementAt(view, room.X, room.Y)) hovered = e->id;
    } else if (!pan && form.CurrentTool == TFormSceneEditor::stPlace) {
        // Over an instance of the resource a press grabs it: no preview there.
        const TSceneElement* e = uSceneSnap::ElementAt(view, room.X, room.Y);
        if (e && (e->kind == ekSprite || e->kind == ekImage) && e->resourceNodeID == form.PaletteResource) hovered = e->id;
        else preview = true;
    }
    form.SetPlacementHover(preview, preview ? QPoint(ClampToInt(room.X), ClampToInt(room.Y)) : form.PlacementPoint);
    SetHoveredElement(hovered);
    // The route under the pointer.
    int node = -1, segment = -1;
    const TSceneElement* route = form.SelectedPath();
    const bool pathTool = form.CurrentTool == TFormSceneEditor::stPath;
    if (route && !pan && (pathTool || form.CurrentTool == TFormSceneEditor::stSelect)) {
        node = uSceneRoutes::PathNodeAt(view, *route, c.X, c.Y);
        // Only the path tool inserts nodes into a segment, and a node under the pointer takes
        // precedence over it.
        if (node < 0 && pathTool) segment = uSceneRoutes::PathSegmentAt(view, *route, c.X, c.Y);
    }
    const bool routeChanged = node != hoverNode || segment != hoverSegment;
    hoverNode = node;
    hoverSegment = segment;
    lastPointer = at;
    const TSceneElement* selected = tab->Selection.SelectionCount() == 1 ? tab->Selection.PrimaryElement(tab->Document) : nullptr;
    const int h = selected && !selected->locked ? uSceneSnap::HandleAt(view, selected, c.X, c.Y) : 0;
    const bool label = view.DeviceScreen && deviceLabel.contains(static_cast<int>(c.X), static_cast<int>(c.Y));
    // The cursor is set only when what lies under the pointer changes, not on each move.
    if (h != hoverHandle || label != overLabel || routeChanged) {
        if (label != overLabel) update();
        hoverHandle = h;
        overLabel = label;
        // The label and path nodes come before the handles, matching the order in which a press
        // tests them.
        if (label || node >= 0) setCursor(Qt::SizeAllCursor);
        else if (h > 0) setCursor(handleCursor(h));
        else setToolCursor();
    }
    if (routeChanged || (pathTool && route)) update();
    readout(room);
}

void TSceneCanvasWidget::readout(TScenePoint room) {
    TSceneTab* tab = form.CurrentTab;
    if (!tab) return;
    const TSceneDocument& doc = tab->Document;
    if (overLabel) {
        form.ShowReadout("Drag to move the preview camera: tile layers with parallax scroll the way the game scrolls them");
        return;
    }
    // A tile size of 0 is treated as 1, as the cell numbers divide by it. With 32 px tiles, x 70
    // lies in cell 2.
    const std::int64_t tw = std::max(1, doc.tileWidth), th = std::max(1, doc.tileHeight);
    QString text = QString("%1     x=%2  y=%3     cell %4,%5").arg(doc.name).arg(room.X).arg(room.Y).arg(room.X / tw).arg(room.Y / th);
    if (form.DragState() == sdMove) {
        if (const TSceneElement* p = tab->Selection.PrimaryElement(doc))
            text += QString("     moving to %1,%2").arg(roundCoord(p->x)).arg(roundCoord(p->y));
    } else if (form.DragState() == sdBand || form.DragState() == sdNewShape) {
        // Shows the raw drag size; createRectangle may still snap it or replace it with one tile.
        text += QString("     %1 x %2 px").arg(std::abs(rectEnd.X - press.X)).arg(std::abs(rectEnd.Y - press.Y));
    }
    form.ShowReadout(text);
}

void TSceneCanvasWidget::leaveEvent(QEvent* event) {
    form.pbCanvasMouseLeave();
    QWidget::leaveEvent(event);
}

// ---- release ----

void TSceneCanvasWidget::mouseReleaseEvent(QMouseEvent* event) {
    if (form.DragState() == sdNone) return;
    // A pan can be started by the middle or the left button, so either ends it. Other drags start
    // with the left button and end only with that.
    if (form.DragState() == sdPan ? event->button() == Qt::LeftButton || event->button() == Qt::MiddleButton
                                  : event->button() == Qt::LeftButton)
        finishDrag();
}

// Turns the dragged rectangle into a shape or a zone on the active layer, depending on the tool
// still selected at release.
void TSceneCanvasWidget::createRectangle() {
    TSceneTab* tab = form.CurrentTab;
    const TSceneView view = SceneEditorView(form);
    TSceneDocument& doc = tab->Document;
    TSceneRect r = TSceneRect{press.X, press.Y, rectEnd.X, rectEnd.Y}.Normalized();
    // Less than 2 px in either direction counts as a click and gives one tile from the top left
    // corner. A drag of 1 by 40 px with 32 px tiles becomes 32 by 32; its height is dropped too.
    if (r.Width() < 2 || r.Height() < 2) {
        r.Right = r.Left + doc.tileWidth;
        r.Bottom = r.Top + doc.tileHeight;
    }
    r.Left = uSceneSnap::SnapValue(view, r.Left, doc.snapX);
    r.Right = uSceneSnap::SnapValue(view, r.Right, doc.snapX);
    r.Top = uSceneSnap::SnapValue(view, r.Top, doc.snapY);
    r.Bottom = uSceneSnap::SnapValue(view, r.Bottom, doc.snapY);
    TSceneLayer* layer = doc.ActiveLayer();
    // Checked before the undo push, so a refused rectangle leaves no step behind.
    if (!IsObjectLayer(layer)) return;
    form.PushUndoNow();
    const bool shape = form.CurrentTool == TFormSceneEditor::stShape;
    const TScenePoint shift = layerShift(view);
    auto e = std::make_unique<TSceneElement>();
    e->id = doc.NewElementId();
    e->kind = shape ? ekShape : ekMarker;
    e->name = doc.UniqueElementName(shape ? "shape" : "zone");
    e->x = static_cast<double>(r.Left - shift.X);
    e->y = static_cast<double>(r.Top - shift.Y);
    // Snapping can bring both edges onto the same line, so the size is held to at least 1; the
    // upper limit keeps the cast to 32 bits in range.
    e->w = e->colliderW = static_cast<std::int32_t>(std::clamp<std::int64_t>(r.Width(), 1, INT32_MAX));
    e->h = e->colliderH = static_cast<std::int32_t>(std::clamp<std::int64_t>(r.Height(), 1, INT32_MAX));
    // Read before the move, after which e is null.
    const std::int32_t id = e->id;
    layer->elements.push_back(std::move(e));
    form.SetModified(tab, true);
    form.RebuildSceneTree();
    tab->Selection.SelectOnly(id);
    form.SelectionChanged();
    form.RefreshProblems();
}

// Ends whichever drag is running, on release or from a double click. The state is cleared first,
// so the calls below already see a form without a drag, and it is cleared even when the tab has
// gone.
void TSceneCanvasWidget::finishDrag() {
    TSceneTab* tab = form.CurrentTab;
    const std::int32_t state = form.DragState();
    form.SetDragState(sdNone);
    if (!tab) return;
    if (state == sdBand) {
        const TSceneView view = SceneEditorView(form);
        const TSceneRect rect = TSceneRect{press.X, press.Y, rectEnd.X, rectEnd.Y}.Normalized();
        // The band picks from the active layer only.
        const TSceneLayer* layer = tab->Document.ActiveLayer();
        if (IsObjectLayer(layer) && !rect.IsEmpty())
            for (const auto& e : layer->elements)
                if (e->visible && !e->locked && uSceneSnap::ElementMeetsRect(view, *e, rect))
                    tab->Selection.AddToSelection(e->id);
        form.SelectionChanged();
    } else if (state == sdNewShape) {
        createRectangle();
    } else if (state == sdRouteNode) {
        // A node that was pressed but not moved leaves changed false, and the path is left as it
        // is. A newly added node has it set already.
        if (TSceneElement* route = form.SelectedPath(); route && changed) route->NormalizePath();
        dragNode = -1;
    }
    // Discards a step begun at the press but never committed, so a click without movement does not
    // show up in the undo history.
    form.History.ForgetPending();
    handle = 0;
    if (changed) {
        changed = false;
        form.SetModified(tab, true);
        form.RefreshObjectSection();
        form.RefreshProblems();
    }
    guides = {};
    // The canvas size is brought up to date only after the drag, so the surface does not change
    // size under the pointer while elements move.
    form.UpdateCanvasSize();
    update();
}

// ---- zoom ----

void TSceneCanvasWidget::ZoomAt(double zoom, QPoint anchor) {
    TSceneTab* tab = form.CurrentTab;
    if (!tab) return;
    const TSceneView before = SceneEditorView(form);
    // The canvas position inside the scroll area includes the scroll. Adding the scroll value back
    // leaves only the margin: position -200 at scroll 200 gives 0, while a small canvas placed 50
    // px in at scroll 0 gives 50.
    const QPoint offsetBefore = pos();
    uSceneGeometry::TSceneZoomAxis x, y;
    x.OldZoom = y.OldZoom = uSceneGeometry::Zoom(before);
    x.OldOrigin = before.OriginX;
    y.OldOrigin = before.OriginY;
    x.OldOffset = offsetBefore.x() + scrollBox->horizontalScrollBar()->value();
    y.OldOffset = offsetBefore.y() + scrollBox->verticalScrollBar()->value();
    x.Scroll = scrollBox->horizontalScrollBar()->value();
    y.Scroll = scrollBox->verticalScrollBar()->value();
    x.Anchor = anchor.x();
    y.Anchor = anchor.y();
    tab->Document.editorZoom = uSceneGeometry::ClampZoom(zoom);
    // Has to run before the new view and offsets are read and before scrolling, because a scroll
    // bar limits its value to the current range, which still fits the old size until then.
    form.UpdateCanvasSize();
    const TSceneView after = SceneEditorView(form);
    // Taken from the view, not from the argument, since the zoom may have been clamped.
    x.NewZoom = y.NewZoom = uSceneGeometry::Zoom(after);
    x.NewOrigin = after.OriginX;
    y.NewOrigin = after.OriginY;
    x.NewOffset = pos().x() + scrollBox->horizontalScrollBar()->value();
    y.NewOffset = pos().y() + scrollBox->verticalScrollBar()->value();
    // ZoomScroll works out the scroll value for each axis from the old and new zoom, origin and
    // margin, so the room point at the anchor stays where it was on screen.
    scrollBox->horizontalScrollBar()->setValue(static_cast<int>(uSceneGeometry::ZoomScroll(x)));
    scrollBox->verticalScrollBar()->setValue(static_cast<int>(uSceneGeometry::ZoomScroll(y)));
    form.RefreshStatusLine();
    update();
}

void TSceneCanvasWidget::wheelEvent(QWheelEvent* event) {
    if (!(event->modifiers() & Qt::ControlModifier) || !form.CurrentTab) {
        // The base class ignores the event, which passes it on to the scroll area for ordinary
        // scrolling.
        QWidget::wheelEvent(event);
        return;
    }
    const double zoom = uSceneGeometry::Zoom(SceneEditorView(form));
    const TScenePoint c = CanvasPoint(event->position());
    // One notch up and one down cancel out, 1 to 1.25 and back to 1, as long as the clamp does not
    // step in. The anchor is given in canvas pixels, not viewport pixels.
    ZoomAt(event->angleDelta().y() > 0 ? zoom * 1.25 : zoom / 1.25, QPoint(static_cast<int>(c.X), static_cast<int>(c.Y)));
    event->accept();
}

// ---- drops from the palette ----

std::int32_t TSceneCanvasWidget::dropNode(const QMimeData* data) const {
    // Yields -1 for data of another format and for text that is not a whole number: "42" gives 42,
    // "4x" gives -1.
    if (!data || !data->hasFormat(ScenePaletteMime)) return -1;
    bool ok = false;
    const std::int32_t id = QString::fromLatin1(data->data(ScenePaletteMime)).toInt(&ok);
    return ok ? id : -1;
}

bool TSceneCanvasWidget::acceptsDrop(std::int32_t id) const {
    TSceneTab* tab = form.CurrentTab;
    const TProjectNode* node = SceneProjectNode(id);
    if (!tab || !node) return false;
    // A tilemap is accepted whatever the active layer is, even if there is none. Other nodes need
    // an object layer, except that an image may also go onto an image layer.
    if (node->NodeType == pntTilemap) return true;
    const TSceneLayer* layer = tab->Document.ActiveLayer();
    return IsObjectLayer(layer) || (layer && layer->kind == lkImage && node->NodeType == pntImage);
}

void TSceneCanvasWidget::dragEnterEvent(QDragEnterEvent* event) {
    // Qt delivers no move events unless the enter event is accepted, so both go through the same
    // test.
    dragMoveEvent(event);
}

void TSceneCanvasWidget::dragMoveEvent(QDragMoveEvent* event) {
    if (!acceptsDrop(dropNode(event->mimeData()))) {
        form.SetPlacementHover(false, form.PlacementPoint);
        event->ignore();
        return;
    }
    event->acceptProposedAction();
    // acceptsDrop has already made sure of a tab. The preview shows an object to be placed, so it
    // stays off where the drop would be a tilemap or a layer picture on a layer without objects.
    if (!IsObjectLayer(form.CurrentTab->Document.ActiveLayer())) {
        form.SetPlacementHover(false, form.PlacementPoint);
        return;
    }
    const TScenePoint c = CanvasPoint(event->position());
    const TScenePoint p = uSceneGeometry::ScreenToWorld(SceneEditorView(form), c.X, c.Y);
    form.SetPlacementHover(true, QPoint(ClampToInt(p.X), ClampToInt(p.Y)));
}

void TSceneCanvasWidget::dragLeaveEvent(QDragLeaveEvent* event) {
    form.SetPlacementHover(false, form.PlacementPoint);
    QWidget::dragLeaveEvent(event);
}

void TSceneCanvasWidget::dropEvent(QDropEvent* event) {
    const std::int32_t id = dropNode(event->mimeData());
    TSceneTab* tab = form.CurrentTab;
    // Hidden before the outcome is known, so a refused drop leaves no preview behind.
    form.SetPlacementHover(false, form.PlacementPoint);
    // Passing this test also guarantees that tab and node are not null below.
    if (!acceptsDrop(id)) {
        event->ignore();
        return;
    }
    TProjectNode* node = SceneProjectNode(id);
    const TSceneView view = SceneEditorView(form);
    const TScenePoint c = CanvasPoint(event->position());
    const TScenePoint p = uSceneGeometry::ScreenToWorld(view, c.X, c.Y);
    // Pushed once for whichever branch follows and before any of them writes.
    form.PushUndoNow();
    TSceneLayer* layer = tab->Document.ActiveLayer();
    // Tested first, because a tilemap does not depend on the active layer. It also gets the plain
    // room position, without the layer shift subtracted.
    if (node->NodeType == pntTilemap) {
        form.PlaceTilemap(node, ClampToInt(p.X), ClampToInt(p.Y), false);
    } else if (layer && layer->kind == lkImage && node->NodeType == pntImage) {
        // Dropping an image on an image layer replaces the layer's picture and adds no element.
        // The canvas size is updated along with it.
        layer->imageNodeID = id;
        form.SetModified(tab, true);
        form.RefreshLayerSection();
        form.RebuildSceneTree();
        form.UpdateCanvasSize();
    } else {
        const TScenePoint shift = layerShift(view);
        form.PlaceResource(id, ClampToInt(p.X - shift.X), ClampToInt(p.Y - shift.Y), true);
    }
    event->acceptProposedAction();
    update();
}
