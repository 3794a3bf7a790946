#include "scenes/widgets/uSceneCanvasWidget.h"

#include "scenes/uScenePaint.h"
#include "scenes/uSceneColor.h"
#include "scenes/widgets/uSceneEditor.h"
#include "scenes/widgets/uSceneEditorCanvas.h"

#include <QMouseEvent>
#include <QPainter>
#include <QPaintEvent>
#include <QScrollArea>
#include <QScrollBar>
#include <QWheelEvent>
#include <cmath>

namespace {
constexpr double DegreesPerRadian = 57.295779513082320876;

TScenePoint CanvasPoint(const QPointF& p) {
    return {static_cast<std::int64_t>(std::floor(p.x())), static_cast<std::int64_t>(std::floor(p.y()))};
}

QPolygonF Outline(const TSceneView& view, const TSceneElement& element) {
    QPolygonF polygon;
    for (const TScenePoint& c : uSceneGeometry::ElementCornersOnScreen(view, element))
        polygon << QPointF(static_cast<double>(c.X) + 0.5, static_cast<double>(c.Y) + 0.5);
    return polygon;
}
}  // namespace

TSceneCanvasWidget::TSceneCanvasWidget(TFormSceneEditor& owner, QScrollArea* box)
    : QWidget(box), form(owner), scrollBox(box) {
    setObjectName("pbCanvasSurface");
    setMouseTracking(true);
    setFocusPolicy(Qt::ClickFocus);
    setAttribute(Qt::WA_OpaquePaintEvent);
}

void TSceneCanvasWidget::paintEvent(QPaintEvent* event) {
    const QRect r = event->rect();
    if (r.isEmpty()) return;
    if (buffer.size() != r.size()) buffer = QImage(r.size(), QImage::Format_ARGB32_Premultiplied);
    const TSceneView view = SceneEditorView(form);
    if (view.Document) uScenePaint::PaintLayers(buffer, view, r.left(), r.top());
    else buffer.fill(uScenePaint::CanvasBackground);
    QPainter painter(this);
    painter.drawImage(r.topLeft(), buffer);
    if (view.Document) paintOverlay(painter);
}

void TSceneCanvasWidget::paintOverlay(QPainter& painter) {
    const TSceneView view = SceneEditorView(form);
    TSceneTab& tab = *form.CurrentTab;
    // The room's bounds, dotted.
    const TScenePoint a = uSceneGeometry::WorldToScreen(view, 0, 0);
    const TScenePoint b = uSceneGeometry::WorldToScreen(view, tab.Document.worldWidth, tab.Document.worldHeight);
    painter.setPen(QPen(QColor(255, 255, 255, 160), 1, Qt::DotLine));
    painter.drawRect(QRectF(static_cast<double>(a.X) + 0.5, static_cast<double>(a.Y) + 0.5,
                            static_cast<double>(b.X - a.X - 1), static_cast<double>(b.Y - a.Y - 1)));
    // The selection: every selected object outlined, the primary one's handles.
    painter.setPen(QPen(QColor(0, 200, 255), 1));
    painter.setBrush(Qt::NoBrush);
    for (int i = 0; i < tab.Selection.SelectionCount(); ++i)
        if (const TSceneElement* e = tab.Selection.SelectedElement(tab.Document, i)) painter.drawPolygon(Outline(view, *e));
    const TSceneElement* primary = tab.Selection.SelectionCount() == 1 ? tab.Selection.PrimaryElement(tab.Document) : nullptr;
    if (primary && !primary->locked) {
        painter.setBrush(Qt::white);
        painter.setPen(QPen(Qt::black, 1));
        const bool turns = uSceneGeometry::CanRotate(*primary);
        for (int k = 1; k <= 9; ++k) {
            if (k == 9 ? !turns : !uSceneGeometry::CanResize(*primary)) continue;
            const TScenePoint p = uSceneSnap::HandlePoint(view, *primary, k);
            const QRectF box(static_cast<double>(p.X) - 3.5, static_cast<double>(p.Y) - 3.5, 7, 7);
            if (k == 9) painter.drawEllipse(box);
            else painter.drawRect(box);
        }
    }
    painter.setBrush(Qt::NoBrush);
    if (form.DragState() == sdMove) {
        painter.setPen(QPen(QColor(255, 0, 255), 1, Qt::DashLine));
        if (guides.VerticalOn) {
            const double x = static_cast<double>(uSceneGeometry::WorldToScreen(view, static_cast<double>(guides.X), 0).X) + 0.5;
            painter.drawLine(QPointF(x, 0), QPointF(x, height()));
        }
        if (guides.HorizontalOn) {
            const double y = static_cast<double>(uSceneGeometry::WorldToScreen(view, 0, static_cast<double>(guides.Y)).Y) + 0.5;
            painter.drawLine(QPointF(0, y), QPointF(width(), y));
        }
    }
    if (form.DragState() == sdBand) {
        painter.setPen(QPen(Qt::white, 1, Qt::DashLine));
        painter.drawRect(QRect(bandStart, bandEnd).normalized());
    }
}

void TSceneCanvasWidget::beforeChange() {
    if (changed) return;
    changed = true;
    form.CommitPendingUndo();
}

void TSceneCanvasWidget::mousePressEvent(QMouseEvent* event) {
    TSceneTab* tab = form.CurrentTab;
    if (!tab || event->button() != Qt::LeftButton || form.DragState() != sdNone) return;
    const TSceneView view = SceneEditorView(form);
    const TScenePoint c = CanvasPoint(event->position());
    const TScenePoint room = uSceneGeometry::ScreenToWorld(view, c.X, c.Y);
    changed = false;
    guides = {};
    form.BeginPendingUndo();
    TSceneElement* primary =
        tab->Selection.SelectionCount() == 1 ? tab->Selection.PrimaryElement(tab->Document) : nullptr;
    handle = primary && !primary->locked ? uSceneSnap::HandleAt(view, primary, c.X, c.Y) : 0;
    if (handle == 9) {
        const QPointF centre = uSceneGeometry::WorldToScreenF(view, uSceneGeometry::ElementCentre(view, *primary).x(),
                                                              uSceneGeometry::ElementCentre(view, *primary).y());
        pressAngle = std::atan2(event->position().y() - centre.y(), event->position().x() - centre.x()) * DegreesPerRadian;
        startAngle = uSceneGeometry::ElementAngle(*primary);
        form.SetDragState(sdRotate);
        return;
    }
    if (handle > 0) {
        startRect = uSceneGeometry::ElementRect(view, *primary);
        form.SetDragState(sdResize);
        return;
    }
    TSceneElement* hit = uSceneSnap::ElementAt(view, room.X, room.Y);
    if (!hit) {
        if (!(event->modifiers() & (Qt::ShiftModifier | Qt::ControlModifier))) tab->Selection.SelectOnly(0);
        bandStart = bandEnd = QPoint(static_cast<int>(c.X), static_cast<int>(c.Y));
        form.SetDragState(sdBand);
        update();
        return;
    }
    if (event->modifiers() & Qt::ShiftModifier) tab->Selection.ToggleSelection(hit->id);
    else if (tab->Selection.IsSelected(hit->id)) tab->Selection.MakePrimary(hit->id);
    else tab->Selection.SelectOnly(hit->id);
    form.SyncTreeSelection();
    form.RefreshObjectSection();
    primary = tab->Selection.PrimaryElement(tab->Document);
    if (!primary) {
        update();
        return;
    }
    move = {};
    move.StartX = primary->x;
    move.StartY = primary->y;
    move.Anchor = uSceneGeometry::ElementPivot(view, *primary);
    move.Press = room;
    startPositions.clear();
    bool first = true;
    for (int i = 0; i < tab->Selection.SelectionCount(); ++i) {
        const TSceneElement* e = tab->Selection.SelectedElement(tab->Document, i);
        if (!e) continue;
        startPositions.insert(e->id, QPointF(e->x, e->y));
        const TSceneRect r = uSceneGeometry::ElementBounds(view, *e);
        move.Bounds = first ? r : move.Bounds.United(r);
        first = false;
    }
    form.SetDragState(sdMove);
    update();
}

void TSceneCanvasWidget::mouseMoveEvent(QMouseEvent* event) {
    TSceneTab* tab = form.CurrentTab;
    const std::int32_t state = form.DragState();
    if (!tab || state == sdNone) return;
    const TSceneView view = SceneEditorView(form);
    const TScenePoint c = CanvasPoint(event->position());
    const TScenePoint room = uSceneGeometry::ScreenToWorld(view, c.X, c.Y);
    TSceneElement* primary = tab->Selection.PrimaryElement(tab->Document);
    if (state == sdMove) {
        const TScenePoint off = uSceneSnap::MoveDragOffset(view, tab->Selection.Ids, move, room,
                                                           event->modifiers() & Qt::AltModifier, guides);
        for (auto it = startPositions.cbegin(); it != startPositions.cend(); ++it) {
            TSceneElement* e = tab->Document.FindElement(it.key());
            if (!e || e->locked) continue;
            const double x = it.value().x() + static_cast<double>(off.X), y = it.value().y() + static_cast<double>(off.Y);
            if (e->x == x && e->y == y) continue;
            beforeChange();
            e->x = x;
            e->y = y;
        }
    } else if (state == sdResize && primary) {
        const TSceneRect r = uSceneSnap::ResizeRect(view, startRect, handle, room);
        if (!(r == uSceneGeometry::ElementRect(view, *primary))) {
            beforeChange();
            uSceneGeometry::SetElementRect(view, *primary, r);
        }
    } else if (state == sdRotate && primary) {
        const QPointF centre = uSceneGeometry::ElementCentre(view, *primary);
        const QPointF on = uSceneGeometry::WorldToScreenF(view, centre.x(), centre.y());
        const double a = uSceneSnap::RotateAngle(event->position().x(), event->position().y(), on.x(), on.y(), pressAngle,
                                                 startAngle, event->modifiers() & Qt::ShiftModifier);
        if (a != primary->angle) {
            beforeChange();
            primary->angle = a;
        }
    } else if (state == sdBand) {
        bandEnd = QPoint(static_cast<int>(c.X), static_cast<int>(c.Y));
    }
    if (changed) form.SetModified(tab, true);
    update();
}

void TSceneCanvasWidget::mouseReleaseEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton || form.DragState() == sdNone) return;
    finishDrag();
}

void TSceneCanvasWidget::finishDrag() {
    TSceneTab* tab = form.CurrentTab;
    const std::int32_t state = form.DragState();
    form.SetDragState(sdNone);
    if (!tab) return;
    if (state == sdBand) {
        // The band picks from the active layer only.
        const TSceneView view = SceneEditorView(form);
        const TScenePoint a = uSceneGeometry::ScreenToWorld(view, bandStart.x(), bandStart.y());
        const TScenePoint b = uSceneGeometry::ScreenToWorld(view, bandEnd.x(), bandEnd.y());
        const TSceneRect rect = TSceneRect{a.X, a.Y, b.X, b.Y}.Normalized();
        const TSceneLayer* layer = tab->Document.ActiveLayer();
        if (layer && layer->visible && !layer->locked && !rect.IsEmpty())
            for (const auto& e : layer->elements)
                if (e->visible && !e->locked && uSceneSnap::ElementMeetsRect(view, *e, rect))
                    tab->Selection.AddToSelection(e->id);
        tab->Selection.SelectionChanged();
        form.SyncTreeSelection();
        form.RefreshObjectSection();
    }
    form.History.ForgetPending();
    if (changed) {
        changed = false;
        form.SetModified(tab, true);
        form.UpdateCanvasSize();
        form.RefreshObjectSection();
        form.RefreshProblems();
    }
    guides = {};
    update();
}

void TSceneCanvasWidget::ZoomAt(double zoom, QPoint anchor) {
    TSceneTab* tab = form.CurrentTab;
    if (!tab) return;
    const TSceneView before = SceneEditorView(form);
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
    form.UpdateCanvasSize();
    const TSceneView after = SceneEditorView(form);
    x.NewZoom = y.NewZoom = uSceneGeometry::Zoom(after);
    x.NewOrigin = after.OriginX;
    y.NewOrigin = after.OriginY;
    x.NewOffset = pos().x() + scrollBox->horizontalScrollBar()->value();
    y.NewOffset = pos().y() + scrollBox->verticalScrollBar()->value();
    scrollBox->horizontalScrollBar()->setValue(static_cast<int>(uSceneGeometry::ZoomScroll(x)));
    scrollBox->verticalScrollBar()->setValue(static_cast<int>(uSceneGeometry::ZoomScroll(y)));
    update();
}

void TSceneCanvasWidget::wheelEvent(QWheelEvent* event) {
    if (!(event->modifiers() & Qt::ControlModifier) || !form.CurrentTab) {
        QWidget::wheelEvent(event);
        return;
    }
    const double zoom = uSceneGeometry::Zoom(SceneEditorView(form));
    const TScenePoint c = CanvasPoint(event->position());
    ZoomAt(event->angleDelta().y() > 0 ? zoom * 1.25 : zoom / 1.25, QPoint(static_cast<int>(c.X), static_cast<int>(c.Y)));
    event->accept();
}
