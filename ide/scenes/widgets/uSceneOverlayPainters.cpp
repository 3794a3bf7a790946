// The behaviour drawings over the canvas, when "What the behaviours do" is
// on: the behaviour sketches, then what the state machines do (dots, rings,
// and for the selected object its card, links and ring labels).
// The canvas calls both at its overlay step; they change nothing.
#include "scenes/uSceneBehaviourSketch.h"
#include "scenes/uSceneGeometry.h"
#include "scenes/uSceneOverlays.h"
#include "scenes/widgets/uSceneEditor.h"
#include "scenes/widgets/uSceneEditorCanvas.h"

#include <QFontMetricsF>
#include <QPainter>
#include <QPainterPath>
#include <QSet>
#include <algorithm>
#include <cmath>
#include <map>
#include <tuple>

namespace {
constexpr double Tau = 6.283185307179586;
constexpr int GizmosFlag = 6;

QPen sketchPen(std::int32_t style, const QColor& colour) {
    QPen pen(colour, 1);
    pen.setStyle(style == sspDashed ? Qt::DashLine : style == sspDotted ? Qt::DotLine : Qt::SolidLine);
    return pen;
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

namespace {
// One object the state overlay draws, in overlay pixels.
struct TStateObject {
    const TSceneElement* Element = nullptr;
    QPointF Anchor;
    QRectF Bounds;
};

// A run of texts drawn one after another on a line.
struct TTextPart {
    QString Text;
    QRgb Colour;
    bool Bold = false;
};

QColor argb(QRgb c) { return QColor::fromRgba(c); }

class TStateOverlayPainter {
public:
    TStateOverlayPainter(QPainter& p, const TSceneView& view, const TSceneDocument& doc, QPointF origin, QSizeF size)
        : W(size.width()), H(size.height()), p(p), view(view), doc(doc), origin(origin), area(0, 0, W, H) {
        font.setFamily("DejaVu Sans");
        font.setPixelSize(13);
        bold = font;
        bold.setBold(true);
        lineH = QFontMetricsF(font).boundingRect("Hg").height();
        zoom = uSceneGeometry::Zoom(view);
    }

    TStateObject Place(const TSceneElement& e) const {
        const auto clamp = [](double v) {
            return std::isfinite(v) ? std::clamp(v, -SceneOverlayCoordLimit, SceneOverlayCoordLimit) : 0.0;
        };
        // Bounds are in room units: mapped like the anchor, unrounded.
        const TSceneRect r = uSceneGeometry::ElementBounds(view, e);
        const QRectF bounds(uSceneGeometry::WorldToScreenF(view, static_cast<double>(r.Left), static_cast<double>(r.Top)),
                            uSceneGeometry::WorldToScreenF(view, static_cast<double>(r.Right), static_cast<double>(r.Bottom)));
        return {&e, uSceneGeometry::WorldToScreenF(view, clamp(e.x), clamp(e.y)) - origin, bounds.translated(-origin)};
    }

    const TSceneElement* FindByName(const QString& name) const {
        if (name.isEmpty()) return nullptr;
        for (const auto& layer : doc.layers)
            if (layer->kind == lkEntities)
                for (const auto& e : layer->elements)
                    if (e->name == name) return e.get();
        return nullptr;
    }

    void Rings(const TStateObject& o, bool selected, bool cardOnRight) {
        const auto& states = o.Element->states;
        for (int i = 0; i < static_cast<int>(states.size()); ++i)
            for (const auto& t : states[i]->transitions) {
                if (!SceneSameText(t->kind, "near")) continue;
                const QString distText = TransitionValue(*t, "dist");
                const double r = NearRingRadius(distText, zoom);
                if (r <= 0) continue;
                const QString targetName = TransitionValue(*t, "target");
                const TSceneElement* target = FindByName(targetName);
                const QRgb colour = SceneStateColour(target ? i : -1);
                const bool farther = SceneSameText(TransitionValue(*t, "mode"), "farther than");
                // A ring wholly outside the overlay or around all of it shows nothing.
                if (RingCrossesArea(o.Anchor, r, area)) {
                    if (farther) dashedCircle(o.Anchor, r, recolour(colour, selected ? 235 : 110), selected ? 2.0 : 1.2);
                    else disc(o.Anchor, r, recolour(colour, selected ? 40 : 16), recolour(colour, selected ? 235 : 110),
                              selected ? 2.0 : 1.2);
                }
                if (!selected) continue;
                std::vector<TTextPart> parts;
                const QString who = target ? targetName : (targetName.isEmpty() ? QString("target") : targetName) + "?";
                parts.push_back({who + (farther ? " > " : " < ") + distText, target ? 0xFFE8ECF4 : SceneStateColour(-1)});
                parts.push_back({"  \u2192  ", 0xFF969EB0});
                const int stateIndex = o.Element->IndexOfState(t->target);
                parts.push_back({t->target, SceneStateColour(stateIndex)});
                double dist = 0;
                OverlayNumber(distText, dist);
                if (i == 0 && target) {
                    const double distance = std::hypot(target->x - o.Element->x, target->y - o.Element->y);
                    if (NearFiresAtStart(farther, dist, distance)) parts.push_back({"  \u00b7 at start", 0xFFFBBF24});
                }
                ringLabel(o.Anchor, r, parts, colour, cardOnRight);
            }
    }

    void Dots(const TStateObject& o, bool selected) {
        const int n = static_cast<int>(o.Element->states.size());
        const double w = n * 11.0 + 8, left = o.Anchor.x() - w / 2, top = o.Bounds.bottom() + 5;
        if (!QRectF(left, top, w, 13).intersects(area)) return;
        // Pills of one look recur on every object with as many states: each is
        // drawn once per quarter-pixel phase and then copied.
        if (n <= 32) {
            const double x0 = std::floor(left), y0 = std::floor(top);
            const int fx = static_cast<int>(std::lround((left - x0) * 4)), fy = static_cast<int>(std::lround((top - y0) * 4));
            static std::map<std::tuple<int, bool, int, int>, QImage> pills;
            const auto key = std::make_tuple(n, selected, fx, fy);
            auto it = pills.find(key);
            if (it == pills.end()) {
                if (pills.size() >= 512) pills.clear();
                QImage image(static_cast<int>(std::ceil(w)) + 3, 17, QImage::Format_ARGB32_Premultiplied);
                image.fill(Qt::transparent);
                QPainter q(&image);
                q.setRenderHint(QPainter::Antialiasing, true);
                drawPill(q, n, fx / 4.0, fy / 4.0, w, selected);
                q.end();
                it = pills.emplace(key, std::move(image)).first;
            }
            p.drawImage(QPointF(x0, y0), it->second);
            return;
        }
        drawPill(p, n, left, top, w, selected);
    }

    static void drawPill(QPainter& p, int n, double left, double top, double w, bool selected) {
        p.setPen(Qt::NoPen);
        p.setBrush(argb(selected ? 0xEB101218 : 0xBE101218));
        p.drawRoundedRect(QRectF(left, top, w, 13), 6.5, 6.5);
        for (int i = 0; i < n; ++i) {
            const QPointF c(left + 9.5 + 11.0 * i, top + 6.5);
            p.setPen(Qt::NoPen);
            p.setBrush(argb(SceneStateColour(i)));
            p.drawEllipse(c, 3, 3);
            if (i == 0) {
                p.setBrush(Qt::NoBrush);
                p.setPen(QPen(argb(SceneStateColour(0, 190)), 1.0));
                p.drawEllipse(c, 4.8, 4.8);
            }
        }
    }

    void Links(const TStateObject& o) {
        QSet<QString> drawn;
        const auto& states = o.Element->states;
        for (int i = 0; i < static_cast<int>(states.size()); ++i)
            for (const auto& t : states[i]->transitions) {
                if (SceneSameText(t->kind, "near")) {
                    const TSceneElement* target = FindByName(TransitionValue(*t, "target"));
                    if (!target || target == o.Element) continue;
                    const QString key = "n:" + QString::number(target->id);
                    if (drawn.contains(key)) continue;
                    drawn.insert(key);
                    const TStateObject to = Place(*target);
                    dashedLine(o.Anchor, to.Anchor, argb(0x78FFFFFF), 1.2);
                    const double R = std::max(6.0, std::max(to.Bounds.width(), to.Bounds.height()) / 2) + 5;
                    if (!RingCrossesArea(to.Anchor, R + 4, area) && !area.contains(to.Anchor)) continue;
                    p.setBrush(Qt::NoBrush);
                    p.setPen(QPen(argb(0xC8FFFFFF), 1.5));
                    p.drawEllipse(to.Anchor, R, R);
                    for (const QPointF d : {QPointF(1, 0), QPointF(-1, 0), QPointF(0, 1), QPointF(0, -1)})
                        p.drawLine(to.Anchor + d * (R + 4), to.Anchor + d * (R - 3));
                } else if (SceneSameText(t->kind, "touch")) {
                    const QString tag = TransitionValue(*t, "tag");
                    if (tag.isEmpty()) continue;
                    for (const auto& layer : doc.layers) {
                        if (!layer->visible || layer->kind != lkEntities || layer->isDecor) continue;
                        for (const auto& e : layer->elements) {
                            if (!e->visible || e.get() == o.Element || e->tag != tag) continue;
                            const QString key = QString("t:%1:%2").arg(e->id).arg(i);
                            if (drawn.contains(key)) continue;
                            drawn.insert(key);
                            const TStateObject to = Place(*e);
                            // Bounds are already zoomed: a zoom of 1 here.
                            const double r = TouchRingRadius(to.Bounds.width(), to.Bounds.height(), 1, i);
                            if (RingCrossesArea(to.Anchor, r, area))
                                disc(to.Anchor, r, argb(SceneStateColour(i, 34)), argb(SceneStateColour(i, 220)), 1.6);
                        }
                    }
                }
            }
    }

    // The card's content from its top-left, drawn or only measured; gives
    // the card's size.
    QSizeF Card(const TSceneElement& e, QPointF topLeft, bool draw) {
        double width = 120, y = 9, pen = 14;
        const auto text = [&](const QString& s, QRgb colour, bool isBold) {
            const QFont& f = isBold ? bold : font;
            const double w = QFontMetricsF(f).horizontalAdvance(s);
            if (draw) {
                p.setFont(f);
                p.setPen(argb(colour));
                p.drawText(QPointF(topLeft.x() + pen, topLeft.y() + y + QFontMetricsF(f).ascent()), s);
            }
            pen += w;
            width = std::max(width, pen + 14);
        };
        const auto newLine = [&](bool indented, double extra) {
            y += lineH + 4 + extra;
            pen = indented ? 29 : 14;
        };
        text(e.DisplayName().toUpper(), 0xFF969EB0, true);
        text(QString("   %1 states").arg(e.states.size()), 0xFF6E7688, false);
        for (int i = 0; i < static_cast<int>(e.states.size()); ++i) {
            const TSceneState& s = *e.states[i];
            newLine(false, 7);
            if (draw) {
                const QPointF c(topLeft.x() + pen + 4, topLeft.y() + y + lineH / 2);
                p.setPen(Qt::NoPen);
                p.setBrush(argb(SceneStateColour(i)));
                p.drawEllipse(c, 4, 4);
                if (i == 0) {
                    p.setBrush(Qt::NoBrush);
                    p.setPen(QPen(argb(SceneStateColour(0, 200)), 1.2));
                    p.drawEllipse(c, 6.5, 6.5);
                }
            }
            pen += 15;
            text(s.name, 0xFFECF0F8, true);
            if (i == 0) text("  start", SceneStateColour(0, 220), false);
            const QString behaviours = BehaviourListText(s);
            if (!behaviours.isEmpty()) text("   " + behaviours, 0xFF969EB0, false);
            if (s.values.Count() > 0) {
                newLine(true, 0);
                text("values  ", 0xFF6E7688, false);
                text(StateValuesText(s), 0xFFB0B8C8, false);
            }
            if (!s.actions.empty()) {
                newLine(true, 0);
                text("on entry  ", 0xFF6E7688, false);
                QStringList actions;
                for (const auto& a : s.actions) actions << ActionShortText(*a);
                text(actions.join(" \u00b7 "), 0xFFB0B8C8, false);
            }
            for (const auto& t : s.transitions) {
                newLine(true, 0);
                text("\u2192 ", 0xFF969EB0, false);
                const int target = e.IndexOfState(t->target);
                text(t->target.isEmpty() ? QString("?") : t->target, SceneStateColour(target), true);
                text("   " + TransitionShortText(*t), 0xFFB0B8C8, false);
            }
        }
        return {width, y + lineH + 12};
    }

    void DrawCard(const TStateObject& o, const QRectF& card, bool onRight) {
        // The line from the object's edge to the card's near edge.
        const double fromX = onRight ? o.Bounds.right() + 2 : o.Bounds.left() - 2;
        const double toX = onRight ? card.left() : card.right();
        const double y = std::clamp(o.Anchor.y(), card.top() + 12, std::max(card.top() + 12, card.bottom() - 12));
        p.setPen(QPen(argb(0x5AFFFFFF), 1.2));
        drawClippedLine(QPointF(fromX, o.Anchor.y()), QPointF(toX, y));
        p.setPen(Qt::NoPen);
        p.setBrush(argb(0x46000000));
        p.drawRoundedRect(card.translated(2, 3), 9, 9);
        p.setBrush(argb(0xEC101218));
        p.setPen(QPen(argb(0x28FFFFFF), 1));
        p.drawRoundedRect(card, 9, 9);
        p.setPen(Qt::NoPen);
        p.setBrush(argb(SceneStateColour(0)));
        p.drawRoundedRect(QRectF(card.left() + 1, card.top() + 10, 3, std::max(0.0, card.height() - 20)), 1.5, 1.5);
        Card(*o.Element, card.topLeft(), true);
    }

    std::vector<QRectF> Placed;
    double W, H;

private:
    // A solid line cut to the overlay first, so far ends stay in range.
    void drawClippedLine(QPointF a, QPointF b) {
        const std::vector<std::pair<QPointF, QPointF>> dashes = VisibleLineDashes(a, b, area);
        if (dashes.empty()) return;
        p.drawLine(dashes.front().first, dashes.back().second);
    }

    static QColor recolour(QRgb c, int alpha) { return QColor(qRed(c), qGreen(c), qBlue(c), alpha); }

    void disc(QPointF c, double r, const QColor& fill, const QColor& line, double width) {
        if (stamp(c, r, fill, line, width, false)) return;
        const double reach = r + width;
        if (!QRectF(c.x() - reach, c.y() - reach, 2 * reach, 2 * reach).intersects(area)) return;
        // Larger than a stamp: an antialiased fill of it would cost its whole
        // area, so its rows inside the overlay are filled, rows of one span as
        // one rectangle (a disc around the overlay is a single fill), and the
        // arcs that cross the overlay give it its smooth edge.
        int runTop = 0;
        double runX0 = 0, runX1 = 0;
        const auto flush = [&](int bottom) {
            if (runX1 > runX0 && bottom > runTop) p.fillRect(QRectF(runX0, runTop, runX1 - runX0, bottom - runTop), fill);
        };
        for (int y = 0; y < static_cast<int>(H); ++y) {
            const double dy = y + 0.5 - c.y();
            double x0 = 0, x1 = 0;
            if (std::abs(dy) <= r) {
                const double dx = std::sqrt(r * r - dy * dy);
                x0 = std::round(std::clamp(c.x() - dx, 0.0, W));
                x1 = std::round(std::clamp(c.x() + dx, 0.0, W));
            }
            if (x0 != runX0 || x1 != runX1) {
                flush(y);
                runTop = y;
                runX0 = x0;
                runX1 = x1;
            }
        }
        flush(static_cast<int>(H));
        arcs(c, r, line, width, 1.0);
    }

    void dashedCircle(QPointF c, double r, const QColor& colour, double width) {
        if (!stamp(c, r, Qt::transparent, colour, width, true)) arcs(c, r, colour, width, 9.0 / 15);
    }

    // Rings of up to 256 px look alike by the dozen (one distance, one state
    // colour): each look is drawn antialiased once and then only copied.
    bool stamp(QPointF c, double r, const QColor& fill, const QColor& line, double width, bool dashed) {
        if (r > 256) return false;
        struct TKey {
            int Radius4, Width10;
            QRgb Fill, Line;
            bool Dashed;
            auto operator<=>(const TKey&) const = default;
        };
        static std::map<TKey, QImage> stamps;
        const TKey key{static_cast<int>(std::lround(r * 4)), static_cast<int>(std::lround(width * 10)), fill.rgba(),
                       line.rgba(), dashed};
        auto it = stamps.find(key);
        if (it == stamps.end()) {
            if (stamps.size() >= 256) stamps.clear();
            const double radius = key.Radius4 / 4.0;
            const int side = 2 * static_cast<int>(std::ceil(radius + width)) + 4;
            QImage image(side, side, QImage::Format_ARGB32_Premultiplied);
            image.fill(Qt::transparent);
            QPainter q(&image);
            q.setRenderHint(QPainter::Antialiasing, true);
            const QPointF mid(side / 2.0, side / 2.0);
            if (dashed) {
                const double step = Tau / DashedCircleCount(std::max(radius, 3.0));
                q.setPen(QPen(line, width, Qt::SolidLine, Qt::FlatCap));
                for (int k = 0; k < DashedCircleCount(std::max(radius, 3.0)); ++k) {
                    QPointF points[7];
                    for (int j = 0; j < 7; ++j) {
                        const double a = k * step + step * 9.0 / 15 * j / 6;
                        points[j] = mid + QPointF(radius * std::cos(a), radius * std::sin(a));
                    }
                    q.drawPolyline(points, 7);
                }
            } else {
                q.setPen(QPen(line, width));
                q.setBrush(fill);
                q.drawEllipse(mid, radius, radius);
            }
            q.end();
            it = stamps.emplace(key, std::move(image)).first;
        }
        const QImage& image = it->second;
        p.drawImage(QPointF(std::round(c.x() - image.width() / 2.0), std::round(c.y() - image.height() / 2.0)), image);
        return true;
    }

    // The dashes (or, with a share of 1, the whole steps) of a circle that
    // cross the overlay, each a polyline through 7 points.
    void arcs(QPointF c, double r, const QColor& colour, double width, double share) {
        const double radius = std::max(r, 3.0);
        const double step = Tau / DashedCircleCount(radius);
        p.setPen(QPen(colour, width, Qt::SolidLine, Qt::FlatCap));
        p.setBrush(Qt::NoBrush);
        for (int k : VisibleRingDashes(c, radius, area)) {
            QPointF points[7];
            for (int j = 0; j < 7; ++j) {
                const double a = k * step + step * share * j / 6;
                points[j] = c + QPointF(radius * std::cos(a), radius * std::sin(a));
            }
            p.drawPolyline(points, 7);
        }
    }

    void dashedLine(QPointF a, QPointF b, const QColor& colour, double width) {
        p.setPen(QPen(colour, width, Qt::SolidLine, Qt::FlatCap));
        for (const auto& [from, to] : VisibleLineDashes(a, b, area)) p.drawLine(from, to);
    }

    void ringLabel(QPointF centre, double r, const std::vector<TTextPart>& parts, QRgb colour, bool cardOnRight) {
        double w = 16;
        const QFontMetricsF fm(font);
        for (const TTextPart& part : parts) w += fm.horizontalAdvance(part.Text);
        QPointF anchor;
        const QRectF rect = PlaceRingLabel(centre, r, w, lineH + 6, cardOnRight, W, H, Placed, anchor);
        const QPointF nearest(std::clamp(anchor.x(), rect.left(), rect.right()),
                              std::clamp(anchor.y(), rect.top(), rect.bottom()));
        if (std::hypot(anchor.x() - nearest.x(), anchor.y() - nearest.y()) > 9) {
            // The anchor may lie far off the overlay: draw only the part that shows.
            p.setPen(QPen(recolour(colour, 170), 1.2));
            drawClippedLine(anchor, nearest);
        }
        if (area.adjusted(-4, -4, 4, 4).contains(anchor)) {
            p.setPen(Qt::NoPen);
            p.setBrush(argb(colour));
            p.drawEllipse(anchor, 3, 3);
        }
        p.setPen(QPen(recolour(colour, 200), 1));
        p.setBrush(argb(0xE4101218));
        p.drawRoundedRect(rect, rect.height() / 2, rect.height() / 2);
        p.setFont(font);
        double x = rect.left() + 8;
        for (const TTextPart& part : parts) {
            p.setPen(argb(part.Colour));
            p.drawText(QPointF(x, rect.top() + 3 + fm.ascent()), part.Text);
            x += fm.horizontalAdvance(part.Text);
        }
    }

    QPainter& p;
    const TSceneView& view;
    const TSceneDocument& doc;
    QPointF origin;
    QRectF area;
    QFont font, bold;
    double lineH = 15, zoom = 1;
};
}  // namespace

void TFormSceneEditor::PaintStateOverlay(QPainter& painter, const QRectF& visible) {
    PaintStateOverlay(painter, visible, QRectF());
}

void TFormSceneEditor::PaintStateOverlay(QPainter& painter, const QRectF& visible, const QRectF& reserved) {
    if (!CurrentTab || !ViewFlags[GizmosFlag]) return;
    const TSceneDocument& doc = CurrentTab->Document;
    const TSceneView view = SceneEditorView(*this);
    std::vector<const TSceneElement*> shown;
    for (const auto& layer : doc.layers) {
        if (!layer->visible || layer->kind != lkEntities || layer->isDecor) continue;
        for (const auto& e : layer->elements)
            if (e->visible && !e->states.empty()) shown.push_back(e.get());
    }
    if (shown.empty()) return;
    const TSceneSelection& selection = CurrentTab->Selection;
    const TSceneElement* primary = selection.SelectionCount() == 1 ? selection.PrimaryElement(doc) : nullptr;
    if (std::find(shown.begin(), shown.end(), primary) == shown.end()) primary = nullptr;

    const QSize size(std::max(1, static_cast<int>(std::ceil(visible.width()))),
                     std::max(1, static_cast<int>(std::ceil(visible.height()))));
    if (StateOverlayImage.size() != size) StateOverlayImage = QImage(size, QImage::Format_ARGB32_Premultiplied);
    StateOverlayImage.fill(Qt::transparent);
    {
        QPainter p(&StateOverlayImage);
        p.setRenderHint(QPainter::Antialiasing, true);
        p.setRenderHint(QPainter::TextAntialiasing, true);
        TStateOverlayPainter overlay(p, view, doc, visible.topLeft(), QSizeF(size));
        if (!reserved.isEmpty()) overlay.Placed.push_back(reserved.translated(-visible.topLeft()));
        for (const TSceneElement* e : shown) {
            if (e == primary) continue;
            const TStateObject o = overlay.Place(*e);
            overlay.Rings(o, false, true);
            overlay.Dots(o, false);
        }
        if (primary) {
            const TStateObject o = overlay.Place(*primary);
            const QSizeF cardSize = overlay.Card(*primary, {}, false);
            bool onRight = true;
            const QRectF card = PlaceStateCard(o.Bounds, o.Anchor.y(), cardSize.width(), cardSize.height(), overlay.W,
                                               overlay.H, onRight);
            overlay.Placed.push_back(card);
            overlay.Links(o);
            overlay.Rings(o, true, onRight);
            overlay.Dots(o, true);
            overlay.DrawCard(o, card, onRight);
        }
    }
    painter.drawImage(visible.topLeft(), StateOverlayImage);
}
