// The editing aids painted over the room: grid, colliders, names, camera
// bounds, the device frame and its label, the room border, the active
// layer's outline, snap guides, routes, hover, selection, handles and the
// rectangles of a band or a new shape.
#include "scenes/widgets/uSceneCanvasWidget.h"

#include "scenes/editor/uSceneRoutes.h"
#include "scenes/widgets/uSceneEditor.h"
#include "scenes/widgets/uSceneEditorCanvas.h"

#include <QFont>
#include <QFontMetrics>
#include <QPainter>
#include <cmath>

namespace {
const QColor Gold(0xFF, 0xD7, 0x00), HoverBlue(0x4B, 0x91, 0xD7), Ink(0x1A, 0x1C, 0x22), Green(0x60, 0xFF, 0x60);
const QColor RouteBlue(0x80, 0x80, 0xFF);

// Moves a whole pixel position to the middle of that pixel, (10, 20) to (10.5, 20.5), so a line
// one pixel wide covers one row of pixels instead of straddling two.
QPointF px(const TScenePoint& p) { return {static_cast<double>(p.X) + 0.5, static_cast<double>(p.Y) + 0.5}; }

QRectF screenRect(const TSceneView& view, double l, double t, double r, double b) {
    const TScenePoint a = uSceneGeometry::WorldToScreen(view, l, t);
    const TScenePoint z = uSceneGeometry::WorldToScreen(view, r, b);
    return QRectF(px(a), px(z)).normalized();
}

// The corners are not repeated at the end; drawPolygon closes the shape.
QPolygonF outline(const TSceneView& view, const TSceneElement& element) {
    QPolygonF polygon;
    for (const TScenePoint& c : uSceneGeometry::ElementCornersOnScreen(view, element)) polygon << px(c);
    return polygon;
}

// The size is in pixels, so labels do not grow with the screen's font scaling. Text must be
// measured with this same font for its background box to fit.
QFont labelFont() {
    QFont font("DejaVu Sans");
    font.setPixelSize(11);
    return font;
}
}  // namespace

// Finds a shape for each visible sprite or image on the object layers: its own collider if it has
// one, else the one defined for its sprite, else its full box. The shape is flipped inside the
// element, turned about the element's centre and only then taken to the screen. A current tab is
// required.
void TSceneCanvasWidget::paintColliders(QPainter& painter, const QRect& visible) {
    const TSceneView view = SceneEditorView(form);
    // Only what reaches the part painted is drawn: a room of thousands of
    // objects shows a few hundred at a time.
    const QRectF shown = QRectF(visible).adjusted(-2, -2, 2, 2);
    // Starts as an invalid colour, which equals none of the colours used below, so the first shape
    // drawn sets the pen.
    QColor penColour;
    TSceneTab& tab = *form.CurrentTab;
    const bool all = form.ViewFlags[4];
    const double zoom = uSceneGeometry::Zoom(view);
    for (const auto& layer : tab.Document.layers) {
        if (!layer->visible || layer->kind != lkEntities || layer->isDecor) continue;
        for (const auto& e : layer->elements) {
            if (!e->visible || (e->kind != ekSprite && e->kind != ekImage)) continue;
            // With the view option off, only selected elements show their collider.
            if (!all && !tab.Selection.IsSelected(e->id)) continue;
            const TSceneRect r = uSceneGeometry::ElementRect(view, *e);
            // Kind 1 is a circle with its centre at cx, cy; other kinds are drawn as a box with
            // its corner there. All of this is set afresh per element, so nothing carries over
            // from the one before.
            int kind = 0, cx = 0, cy = 0, cw = e->w, ch = e->h, radius = 0;
            QColor colour(0xC9, 0x8A, 0x3C);
            if (e->useCollider) {
                cx = e->colliderX, cy = e->colliderY;
                // At least one unit each way, so a collider of no size still shows.
                cw = std::max(1, e->colliderW), ch = std::max(1, e->colliderH);
            } else {
                int nw = 0, nh = 0;
                // Only the answer matters here, the sizes are not used: without a natural size the
                // element gets no outline.
                if (!view.Assets || !view.Assets->NaturalSize(e->resourceNodeID, nw, nh)) continue;
                bool defined = false;
                if (e->kind == ekSprite &&
                    view.Assets->SpriteCollider(e->resourceNodeID, kind, cx, cy, cw, ch, radius, defined) && defined) {
                } else {
                    // The call above may have written to these values even when it found no
                    // collider, so the full box is set again.
                    kind = 0, cx = 0, cy = 0, cw = e->w, ch = e->h;
                }
                colour = e->bodyType != btVisual ? QColor(0xFF, 0x00, 0xFF) : QColor(0x80, 0x30, 0x80);
            }
            const QPointF centre = uSceneGeometry::ElementCentre(view, *e);
            // The divisor is 180 / pi and turns degrees into radians: 90 becomes about 1.5708.
            const double a = uSceneGeometry::ElementAngle(*e) / 57.295779513082320876;
            // Takes a point in room units, turns it about the element's centre and gives its
            // screen position. At 90 degrees an offset of (10, 0) becomes (0, 10).
            const auto turned = [&](double x, double y) {
                const double dx = x - centre.x(), dy = y - centre.y();
                return uSceneGeometry::WorldToScreenF(view, centre.x() + dx * std::cos(a) - dy * std::sin(a),
                                                      centre.y() + dx * std::sin(a) + dy * std::cos(a));
            };
            // Called after the visibility test, so a skipped shape costs no pen change, and a run
            // of shapes in one colour sets the pen once.
            const auto pen = [&] {
                if (penColour == colour) return;
                penColour = colour;
                painter.setPen(QPen(colour, 1, Qt::DotLine));
            };
            const double left = static_cast<double>(r.Left), top = static_cast<double>(r.Top);
            if (kind == 1) {
                double x = cx;
                double y = cy;
                // A flip mirrors the circle's centre: in an element 100 wide, 30 becomes 70.
                if (e->flipX) x = e->w - x;
                if (e->flipY) y = e->h - y;
                const QPointF c = turned(left + x, top + y);
                // The radius scales with the zoom but never falls below one pixel. At a zoom of
                // 0.25 a radius of 10 is 2.5, which the default rounding mode takes to 2.
                const double rr = std::max(1.0, std::nearbyint(radius * zoom));
                if (!shown.intersects(QRectF(c.x() - rr, c.y() - rr, 2 * rr, 2 * rr))) continue;
                pen();
                painter.drawEllipse(c, rr, rr);
            } else {
                double x = cx, y = cy;
                // Here x is the box's near edge, so the flip must take off its width as well: in
                // an element 100 wide, a box 30 wide at 10 moves to 60.
                if (e->flipX) x = e->w - x - cw;
                if (e->flipY) y = e->h - y - ch;
                const QPointF corners[4] = {turned(left + x, top + y), turned(left + x + cw, top + y),
                                            turned(left + x + cw, top + y + ch), turned(left + x, top + y + ch)};
                // A turned box is tested by the upright rectangle around its four corners. The
                // extra pixel on each side allows for the pen, and gives a box with no width or
                // height an area, as intersects() is false for an empty rectangle.
                double l = corners[0].x(), t = corners[0].y(), rt = l, b = t;
                for (const QPointF& q : corners) {
                    l = std::min(l, q.x()), rt = std::max(rt, q.x());
                    t = std::min(t, q.y()), b = std::max(b, q.y());
                }
                if (!shown.intersects(QRectF(QPointF(l, t), QPointF(rt, b)).adjusted(-1, -1, 1, 1))) continue;
                pen();
                painter.drawPolygon(corners, 4);
            }
        }
    }
}

// Draws each visible route as an open line with a square per point, then a preview of the next
// point for the route being edited. It counts on an empty brush at the start and leaves one
// behind.
void TSceneCanvasWidget::paintRoutes(QPainter& painter) {
    const TSceneView view = SceneEditorView(form);
    TSceneTab& tab = *form.CurrentTab;
    const TSceneElement* selectedRoute = form.SelectedPath();
    const bool dragging = form.DragState() != sdNone;
    painter.setFont(labelFont());
    for (const auto& layer : tab.Document.layers) {
        if (!layer->visible || layer->kind != lkEntities) continue;
        for (const auto& e : layer->elements) {
            if (e->kind != ekPath || !e->visible || e->points.empty()) continue;
            // Two different questions: isS is true only for the sole, unlocked route and governs
            // point hover and the preview, while selected also covers locked routes and groups and
            // governs the gold look.
            const bool isS = e.get() == selectedRoute;
            const bool selected = tab.Selection.IsSelected(e->id);
            const QColor line = selected ? Gold : (e->id == hoverId && !dragging ? HoverBlue : RouteBlue);
            painter.setPen(QPen(line, selected ? 2 : 1));
            QPolygonF poly;
            for (int i = 0; i < static_cast<int>(e->points.size()); ++i) poly << px(uSceneRoutes::PathNodeScreen(view, *e, i));
            painter.drawPolyline(poly);
            // Half the side of a square: 8 pixels across on a selected route, 6 on the others.
            const int h = selected ? 4 : 3;
            for (int i = 0; i < static_cast<int>(e->points.size()); ++i) {
                const TScenePoint p = uSceneRoutes::PathNodeScreen(view, *e, i);
                // The first point is filled with the line's colour so the start can be told from
                // the end; a hovered point takes precedence over that.
                const QColor fill = isS && i == hoverNode ? HoverBlue : (i == 0 ? line : Ink);
                painter.setPen(QPen(line, 1));
                painter.setBrush(fill);
                painter.drawRect(QRectF(static_cast<double>(p.X - h) + 0.5, static_cast<double>(p.Y - h) + 0.5, 2 * h, 2 * h));
                painter.setBrush(Qt::NoBrush);
                if (selected) {
                    painter.setPen(Gold);
                    painter.drawText(QPointF(static_cast<double>(p.X + 7), static_cast<double>(p.Y + 5) + 8), QString::number(i + 1));
                }
            }
            // The preview needs the Path tool, no drag, no point under the pointer, Space not
            // held, and the pointer inside the canvas.
            if (isS && form.CurrentTool == TFormSceneEditor::stPath && !dragging && hoverNode < 0 && !form.SpaceHeld &&
                rect().contains(lastPointer.toPoint())) {
                // floor, not a plain cast, which would round towards zero and put -0.5 on pixel 0
                // instead of -1.
                const TScenePoint c{static_cast<std::int64_t>(std::floor(lastPointer.x())),
                                    static_cast<std::int64_t>(std::floor(lastPointer.y()))};
                const TScenePoint room = uSceneGeometry::ScreenToWorld(view, c.X, c.Y);
                const TScenePathPoint rel = uSceneRoutes::PathPointFromMouse(view, *e, room, false);
                const TScenePoint shift = uSceneGeometry::ElementShift(view, *e);
                // The point is relative to the route, so its position and layer shift are added
                // before going back to the screen. The circle thus sits where PathPointFromMouse
                // puts the point, which need not be right under the pointer.
                const TScenePoint at = uSceneGeometry::WorldToScreen(view, e->x + rel.X + static_cast<double>(shift.X),
                                                                     e->y + rel.Y + static_cast<double>(shift.Y));
                painter.setPen(Gold);
                painter.drawEllipse(QRectF(static_cast<double>(at.X - 4), static_cast<double>(at.Y - 4), 9, 9));
                // Off any segment, a dotted line joins the last point to the preview; over a
                // segment only the circle shows. The line can use last() because routes without
                // points were skipped above.
                if (hoverSegment < 0) {
                    painter.setPen(QPen(Gold, 1, Qt::DotLine));
                    painter.drawLine(poly.last(), px(at));
                }
            }
        }
    }
}

// Paints the aids from back to front, so moving a block changes what covers what. Coordinates are
// worked out in room units and converted with one view taken at the start. A current tab is
// required, here and in the methods it calls.
void TSceneCanvasWidget::paintOverlay(QPainter& painter, const QRect& visible) {
    const TSceneView view = SceneEditorView(form);
    TSceneTab& tab = *form.CurrentTab;
    const TSceneDocument& doc = tab.Document;
    const double zoom = uSceneGeometry::Zoom(view);
    painter.setBrush(Qt::NoBrush);
    const TScenePoint roomA = uSceneGeometry::WorldToScreen(view, 0, 0);
    const TScenePoint roomB = uSceneGeometry::WorldToScreen(view, doc.worldWidth, doc.worldHeight);
    // Grid: the snap grid, every eighth line brighter.
    if (form.ViewFlags[1] && doc.snapX >= 1 && doc.snapY >= 1) {
        // The step is rounded to whole screen pixels: a snap of 32 at a zoom of 0.3 is 9.6 and
        // becomes 10.
        const std::int64_t sx = std::max<std::int64_t>(1, std::llround(doc.snapX * zoom));
        const std::int64_t sy = std::max<std::int64_t>(1, std::llround(doc.snapY * zoom));
        // Lines are cut to the part of the room that is being painted.
        const std::int64_t top = std::max<std::int64_t>(visible.top(), roomA.Y), bottom = std::min<std::int64_t>(visible.bottom() + 1, roomB.Y);
        const std::int64_t left = std::max<std::int64_t>(visible.left(), roomA.X), right = std::min<std::int64_t>(visible.right() + 1, roomB.X);
        // Below four pixels the lines would merge into a flat tone, so that direction is left out.
        // Counting starts at the last line at or before the painted edge: with the room at 5, a
        // step of 10 and a left edge of 205, i starts at 20.
        if (sx >= 4)
            for (std::int64_t i = std::max<std::int64_t>(0, (visible.left() - roomA.X) / sx); i <= (right - roomA.X) / sx; ++i) {
                const double x = static_cast<double>(roomA.X + i * sx) + 0.5;
                // i counts from the room's edge, not the window's, so the brighter lines stay in
                // place when the view scrolls.
                painter.setPen(i % 8 == 0 ? QColor(0x52, 0x5E, 0x6B) : QColor(0x38, 0x42, 0x4A));
                painter.drawLine(QPointF(x, static_cast<double>(top)), QPointF(x, static_cast<double>(bottom)));
            }
        if (sy >= 4)
            for (std::int64_t i = std::max<std::int64_t>(0, (visible.top() - roomA.Y) / sy); i <= (bottom - roomA.Y) / sy; ++i) {
                const double y = static_cast<double>(roomA.Y + i * sy) + 0.5;
                painter.setPen(i % 8 == 0 ? QColor(0x52, 0x5E, 0x6B) : QColor(0x38, 0x42, 0x4A));
                painter.drawLine(QPointF(static_cast<double>(left), y), QPointF(static_cast<double>(right), y));
            }
    }
    paintColliders(painter, visible);
    // Names above their objects, those far outside the view skipped.
    if (form.ViewFlags[5]) {
        painter.setFont(labelFont());
        const QFontMetrics metrics(painter.font());
        for (const auto& layer : doc.layers) {
            if (!layer->visible || layer->kind != lkEntities) continue;
            for (const auto& e : layer->elements) {
                if (!e->visible || e->name.isEmpty()) continue;
                const TSceneRect r = uSceneGeometry::ElementRect(view, *e);
                const TScenePoint p = uSceneGeometry::WorldToScreen(view, static_cast<double>(r.Left), static_cast<double>(r.Top));
                const std::int64_t x = p.X, y = p.Y - 15;
                // The name's width is not known yet, so one starting up to 200 pixels left of the
                // painted part is still drawn. Measuring comes after this test to spare it for the
                // names that are skipped.
                if (x > visible.right() || x < visible.left() - 200 || y > visible.bottom() || y < visible.top() - 20) continue;
                const int w = metrics.horizontalAdvance(e->name);
                painter.fillRect(QRect(static_cast<int>(x) - 3, static_cast<int>(y) - 1, w + 7, 15), Ink);
                painter.setPen(QColor(0xD6, 0xDA, 0xE2));
                // drawText places the baseline, so the ascent is added to bring the top of the
                // letters to y.
                painter.drawText(QPointF(static_cast<double>(x), static_cast<double>(y) + metrics.ascent()), e->name);
            }
        }
    }
    if (form.ViewFlags[3] && doc.useBounds) {
        painter.setPen(QPen(QColor(0xFF, 0xB0, 0x4B), 1, Qt::DashLine));
        painter.drawRect(screenRect(view, doc.minX, doc.minY, doc.maxX, doc.maxY));
    }
    // Cleared on every paint, so no old rectangle remains once the device screen is switched off.
    deviceLabel = {};
    const TScenePoint cam = uSceneGeometry::PreviewCameraPos(view);
    const TScenePoint camA = uSceneGeometry::WorldToScreen(view, static_cast<double>(cam.X), static_cast<double>(cam.Y));
    if (view.DeviceScreen) {
        painter.setPen(QPen(Green, 1));
        painter.drawRect(screenRect(view, static_cast<double>(cam.X), static_cast<double>(cam.Y),
                                    static_cast<double>(cam.X + doc.viewWidth), static_cast<double>(cam.Y + doc.viewHeight)));
    }
    painter.setPen(QPen(QColor(0x6B, 0x74, 0x88), 1));
    // The border lies just outside the room: for a room covering pixels 0 to 99 the lines fall on
    // pixels -1 and 100.
    painter.drawRect(QRectF(px(roomA) - QPointF(1, 1), px(roomB)));
    // The active picture layer's first copy.
    if (const TSceneLayer* active = doc.ActiveLayer(); active && active->kind != lkEntities) {
        std::int64_t w = 0, h = 0;
        if (uSceneGeometry::LayerPictureSize(view, *active, w, h)) {
            // The layer is drawn shifted by its parallax, so the frame needs the same shift to
            // stay on the picture.
            const TScenePoint s = uSceneGeometry::LayerParallaxShift(view, active);
            const double l = static_cast<double>(active->offsetX + s.X), t = static_cast<double>(active->offsetY + s.Y);
            const TScenePoint a = uSceneGeometry::WorldToScreen(view, l, t);
            const TScenePoint b = uSceneGeometry::WorldToScreen(view, l + static_cast<double>(w), t + static_cast<double>(h));
            painter.setPen(QPen(HoverBlue, 2));
            // Leaves room for the wider pen around the picture: from 10 to 110 on the screen, the
            // frame runs from 8 to 113.
            painter.drawRect(QRectF(static_cast<double>(a.X - 2), static_cast<double>(a.Y - 2),
                                    static_cast<double>(b.X - a.X + 5), static_cast<double>(b.Y - a.Y + 5)));
        }
    }
    if (form.DragState() == sdMove) {
        painter.setPen(QPen(QColor(0xFF, 0x00, 0xFF), 1));
        if (guides.VerticalOn) {
            // Each guide fixes one coordinate, so 0 is passed for the other and only the needed
            // half of the result is read.
            const double x = static_cast<double>(uSceneGeometry::WorldToScreen(view, static_cast<double>(guides.X), 0).X) + 0.5;
            painter.drawLine(QPointF(x, visible.top()), QPointF(x, visible.bottom() + 1));
        }
        if (guides.HorizontalOn) {
            const double y = static_cast<double>(uSceneGeometry::WorldToScreen(view, 0, static_cast<double>(guides.Y)).Y) + 0.5;
            painter.drawLine(QPointF(visible.left(), y), QPointF(visible.right() + 1, y));
        }
    }
    paintRoutes(painter);
    // Hover, then the selection over it.
    if (hoverId > 0 && form.DragState() == sdNone && !tab.Selection.IsSelected(hoverId))
        if (const TSceneElement* e = doc.FindElement(hoverId); e && e->kind != ekPath) {
            painter.setPen(QPen(HoverBlue, 1));
            painter.drawPolygon(outline(view, *e));
        }
    const int count = tab.Selection.SelectionCount();
    for (int i = 0; i < count; ++i) {
        const TSceneElement* e = tab.Selection.SelectedElement(doc, i);
        if (!e || e->kind == ekPath) continue;
        // The last element in the selection's order gets the thicker outline: of three, the one at
        // index 2.
        painter.setPen(QPen(Gold, i == count - 1 ? 2 : 1));
        painter.drawPolygon(outline(view, *e));
        if (e->kind == ekSprite) {
            // The cross marks the sprite's own position with the layer's shift, not the middle of
            // its outline.
            const QPointF c = px(uSceneGeometry::WorldToScreen(view, e->x + static_cast<double>(uSceneGeometry::ElementShift(view, *e).X),
                                                              e->y + static_cast<double>(uSceneGeometry::ElementShift(view, *e).Y)));
            painter.setPen(QPen(Gold, 1));
            painter.drawLine(c - QPointF(5, 0), c + QPointF(5, 0));
            painter.drawLine(c - QPointF(0, 5), c + QPointF(0, 5));
        }
    }
    // Handles appear only for a single selected element, and not for a locked one.
    const TSceneElement* primary = count == 1 ? tab.Selection.PrimaryElement(doc) : nullptr;
    if (primary && !primary->locked && primary->kind != ekPath) {
        // Rotation comes first: an element that could be both rotated and resized shows the knob
        // only. Handle 2 is where the stem starts, 9 is the knob, and 1 to 8 are the resize
        // squares.
        if (uSceneGeometry::CanRotate(*primary)) {
            const QPointF top = px(uSceneSnap::HandlePoint(view, *primary, 2));
            const QPointF knob = px(uSceneSnap::HandlePoint(view, *primary, 9));
            painter.setPen(QPen(Gold, 1));
            painter.drawLine(top, knob);
            painter.setPen(QPen(Ink, 1));
            painter.setBrush(Gold);
            painter.drawEllipse(knob, 6, 6);
        } else if (uSceneGeometry::CanResize(*primary)) {
            painter.setPen(QPen(Ink, 1));
            painter.setBrush(Gold);
            for (int k = 1; k <= 8; ++k) {
                const TScenePoint p = uSceneSnap::HandlePoint(view, *primary, k);
                painter.drawRect(QRectF(static_cast<double>(p.X - 6) + 0.5, static_cast<double>(p.Y - 6) + 0.5, 11, 11));
            }
        }
        // Back to an empty brush, or the rectangle below would be filled with gold.
        painter.setBrush(Qt::NoBrush);
    }
    if (form.DragState() == sdBand || form.DragState() == sdNewShape) {
        // The drag may run in any direction, so the corners are put in order before drawing.
        const TSceneRect r = TSceneRect{press.X, press.Y, rectEnd.X, rectEnd.Y}.Normalized();
        painter.setPen(form.DragState() == sdBand ? QPen(Gold, 1, Qt::DotLine) : QPen(RouteBlue, 1, Qt::DashLine));
        painter.drawRect(screenRect(view, static_cast<double>(r.Left), static_cast<double>(r.Top),
                                    static_cast<double>(r.Right), static_cast<double>(r.Bottom)));
    }
    // What the behaviours and the state machines do, over the aids; each
    // painter checks its own view option.
    // The camera label is placed first: the state overlay keeps its ring
    // labels off it.
    QString cameraText;
    if (view.DeviceScreen) {
        const QFontMetrics metrics(labelFont());
        cameraText = QString("%1x%2  \u00B7  camera %3, %4").arg(doc.viewWidth).arg(doc.viewHeight).arg(cam.X).arg(cam.Y);
        // Zoomed in or scrolled far away, the 64-bit position may not fit an int. The limit of
        // 268435456 also leaves room for the label's width to be added without overflow.
        const int left = static_cast<int>(std::clamp<std::int64_t>(camA.X, -(1 << 28), 1 << 28));
        const int top = static_cast<int>(std::clamp<std::int64_t>(camA.Y, -(1 << 28), 1 << 28));
        // This QRect constructor includes both corners, hence the two -1. A text 90 wide gives a
        // label 100 wide, 5 pixels free on each side, and 16 high, ending just above the camera
        // frame.
        deviceLabel = QRect(QPoint(left, top - 16), QPoint(left + metrics.horizontalAdvance(cameraText) + 10 - 1, top - 1));
    }
    form.PaintBehaviourOverlay(painter, QRectF(visible));
    form.PaintStateOverlay(painter, QRectF(visible), view.DeviceScreen ? QRectF(deviceLabel) : QRectF());
    if (view.DeviceScreen) {
        // The overlays above were given this same painter, so the font is set again to match the
        // one the label was measured with.
        painter.setFont(labelFont());
        const QFontMetrics metrics(painter.font());
        const QString& text = cameraText;
        // The label swaps its two colours while the pointer is over it and while the camera is
        // being dragged, when the pointer may have left it.
        const bool lit = overLabel || form.DragState() == sdCamera;
        painter.fillRect(deviceLabel, lit ? Green : Ink);
        painter.setPen(Green);
        painter.drawRect(QRectF(deviceLabel).adjusted(0.5, 0.5, -0.5, -0.5));
        painter.setPen(lit ? Ink : Green);
        painter.drawText(QPointF(deviceLabel.left() + 5, deviceLabel.top() + 1 + metrics.ascent()), text);
    }
}
