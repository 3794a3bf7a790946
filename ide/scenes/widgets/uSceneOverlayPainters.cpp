// The behaviour drawings over the canvas, when "What the behaviours do" is
// on: the behaviour sketches, then the state-machine dots and "near" rings.
// The canvas calls both at its overlay step; they change nothing.
#include "scenes/uSceneBehaviourSketch.h"
#include "scenes/uSceneGeometry.h"
#include "scenes/uSceneOverlays.h"
#include "scenes/widgets/uSceneEditor.h"
#include "scenes/widgets/uSceneEditorCanvas.h"

#include <QPainter>
#include <cmath>

namespace {
constexpr double Tau = 6.283185307179586;
constexpr int GizmosFlag = 6;

QPen sketchPen(std::int32_t style, const QColor& colour) {
    QPen pen(colour, 1);
    pen.setStyle(style == sspDashed ? Qt::DashLine : style == sspDotted ? Qt::DotLine : Qt::SolidLine);
    return pen;
}

// On the canvas: the element's bounds are in room pixels.
QRectF boundsOf(const TSceneView& view, const TSceneElement& e) {
    const TSceneRect r = uSceneGeometry::ElementBounds(view, e);
    return QRectF(uSceneGeometry::WorldToScreenF(view, static_cast<double>(r.Left), static_cast<double>(r.Top)),
                  uSceneGeometry::WorldToScreenF(view, static_cast<double>(r.Right), static_cast<double>(r.Bottom)));
}
}  // namespace

void TFormSceneEditor::PaintBehaviourOverlay(QPainter& painter, const QRectF& visible) {
    if (!CurrentTab || !ViewFlags[GizmosFlag]) return;
    const TSceneView view = SceneEditorView(*this);
    TSceneSketches sketches;
    SketchRoomBehaviours(
        CurrentTab->Document, [&view](double x, double y) { return uSceneGeometry::WorldToScreenF(view, x, y); },
        uSceneGeometry::Zoom(view), visible, sketches);
    painter.save();
    painter.setBrush(Qt::NoBrush);
    QFont font = painter.font();
    font.setPixelSize(11);
    painter.setFont(font);
    const QColor colour(0xFF, 0xD0, 0x60), warning(0xFF, 0x40, 0x40);
    for (const TSceneSketch& s : sketches) {
        painter.setPen(sketchPen(s.Pen, s.Warning ? warning : colour));
        switch (s.Kind) {
            case sskLine: painter.drawLine(s.A, s.B); break;
            case sskRect: painter.drawRect(QRectF(s.A, s.B).normalized()); break;
            case sskCircle: painter.drawEllipse(s.A, s.Radius, s.Radius); break;
            case sskText: painter.drawText(s.A + QPointF(6, 4 + 11), s.Text); break;
            default: break;
        }
    }
    painter.restore();
}

void TFormSceneEditor::PaintStateOverlay(QPainter& painter, const QRectF& visible) {
    if (!CurrentTab || !ViewFlags[GizmosFlag]) return;
    const TSceneView view = SceneEditorView(*this);
    const double zoom = uSceneGeometry::Zoom(view);
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing, true);
    for (const auto& layer : CurrentTab->Document.layers) {
        if (!layer->visible || layer->kind != lkEntities || layer->isDecor) continue;
        for (const auto& e : layer->elements) {
            if (!e->visible || e->states.empty()) continue;
            const QRectF bounds = boundsOf(view, *e);
            // A dot per state under the object, the start state first.
            if (bounds.adjusted(-8, -8, 8, 12).intersects(visible)) {
                const int n = static_cast<int>(std::min<size_t>(e->states.size(), 12));
                const double left = bounds.center().x() - (n - 1) * 4.0;
                painter.setPen(Qt::NoPen);
                for (int i = 0; i < n; ++i) {
                    painter.setBrush(QColor::fromRgba(SceneStateColour(i)));
                    painter.drawEllipse(QPointF(left + i * 8.0, bounds.bottom() + 5), 2.5, 2.5);
                }
            }
            // Each "near" ring, only the dashes that cross what is shown.
            painter.setBrush(Qt::NoBrush);
            for (int i = 0; i < static_cast<int>(e->states.size()); ++i)
                for (const auto& t : e->states[i]->transitions) {
                    if (!SceneSameText(t->kind, "near")) continue;
                    const double r = NearRingRadius(t->GetValue("dist", "64"), zoom);
                    if (r <= 0) continue;
                    const QPointF centre = bounds.center();
                    const std::vector<int> dashes = VisibleRingDashes(centre, r, visible);
                    if (dashes.empty()) continue;
                    painter.setPen(QPen(QColor::fromRgba(SceneStateColour(i)), 1));
                    const double step = Tau / DashedCircleCount(r);
                    for (int d : dashes) {
                        const double a0 = d * step, a1 = a0 + step / 2;
                        painter.drawLine(centre + QPointF(r * std::cos(a0), r * std::sin(a0)),
                                         centre + QPointF(r * std::cos(a1), r * std::sin(a1)));
                    }
                }
        }
    }
    painter.restore();
}
