// The behaviour drawings over the canvas, when "What the behaviours do" is
// on: the behaviour sketches, then what the state machines do (dots, rings,
// and for the selected object its card, links and ring labels).
// The canvas calls both at its overlay step; they change nothing.
#include "scenes/editor/uSceneBehaviourSketch.h"
#include "scenes/editor/uSceneGeometry.h"
#include "scenes/editor/uSceneOverlays.h"
#include "scenes/widgets/uSceneEditor.h"
#include "scenes/widgets/uSceneEditorCanvas.h"
#include "scenes/editor/uScenePaintList.h"
#include "shell/widgets/uStampCache.h"

#include <QFontMetricsF>
#include <QHash>
#include <QPainter>
#include <QPainterPath>
#include <QSet>
#include <algorithm>
#include <cmath>
#include <cstring>
#include <set>
#include <tuple>

namespace {
constexpr double Tau = 6.283185307179586;
// Index into ViewFlags of the switch that both overlays check first.
constexpr int GizmosFlag = 6;

// A style that is neither dashed nor dotted gives a solid line.
QPen sketchPen(std::int32_t style, const QColor& colour) {
    QPen pen(colour, 1);
    pen.setStyle(style == sspDashed ? Qt::DashLine : style == sspDotted ? Qt::DotLine : Qt::SolidLine);
    return pen;
}

// A point in whole pixels and quarters of a pixel (0-3).
struct TQuarterPoint {
    int X, Y, FracX, FracY;
};

// Splits so that whole + frac / 4 is the coordinate rounded to a quarter, with frac at 0-3 for
// negative values too. -0.3 becomes q = -1, whole = -1 and frac = 3, which is -0.25; plain
// division would give whole = 0 and frac = -1.
TQuarterPoint quarters(QPointF p) {
    const auto split = [](double v, int& whole, int& frac) {
        // Clamped before the rounding, so that the result fits an int however far off the view the
        // point lies.
        const long q = std::lround(std::clamp(v, -SceneOverlayCoordLimit, SceneOverlayCoordLimit) * 4);
        whole = static_cast<int>(q >= 0 ? q / 4 : -((-q + 3) / 4));
        frac = static_cast<int>(q - 4L * whole);
    };
    TQuarterPoint r{};
    split(p.x(), r.X, r.FracX);
    split(p.y(), r.Y, r.FracY);
    return r;
}

// The sketches' labels in the painter's font: each text drawn once per
// colour and quarter-pixel phase.
class TSketchLabels {
public:
    explicit TSketchLabels(const QFont& font)
        : font(font), fontKey(font.key()), metrics(font), ascent(static_cast<int>(std::ceil(metrics.ascent()))) {}

    void Draw(QPainter& painter, QPointF baseline, const QString& text, const QColor& colour) {
        using TKey = std::tuple<QString, QString, QRgb, int, int>;
        // Static, so the images outlast this object, which is made anew for each paint. That is
        // why the font's key is part of the cache key.
        static TStampCache<TKey> labels(512);
        // clamp passes a NaN through, and lround has no defined result for one.
        if (!std::isfinite(baseline.x()) || !std::isfinite(baseline.y())) return;
        const TQuarterPoint at = quarters(baseline);
        const QImage image = labels.Get(
            TKey(text, fontKey, colour.rgba(), at.FracX, at.FracY),
            [&] {
                // Room for the 2 pixel margin at the left and top, a phase of up to 0.75 pixel,
                // and the soft edge at the far sides.
                return QSize(static_cast<int>(std::ceil(metrics.horizontalAdvance(text))) + 5,
                             ascent + static_cast<int>(std::ceil(metrics.descent())) + 4);
            },
            [&](QPainter& q) {
                q.setFont(font);
                q.setPen(colour);
                q.drawText(QPointF(2 + at.FracX / 4.0, 2 + ascent + at.FracY / 4.0), text);
            });
        // Takes back the margin and the ascent used inside the image: its baseline sits at 2 +
        // ascent + phase, so on the canvas it lands on at.Y plus the phase.
        painter.drawImage(QPoint(at.X - 2, at.Y - 2 - ascent), image);
    }

private:
    QFont font;
    QString fontKey;
    QFontMetricsF metrics;
    int ascent;
};

// A stroke that shows nothing of itself inside the view is not drawn:
// Qt would clip it pixel by pixel.
bool sketchShows(const TSceneSketch& s, const QRectF& view) {
    // A horizontal or vertical line has a rectangle without area, which QRectF never counts as
    // intersecting; the one pixel margin below gives it some.
    const QRectF near = view.adjusted(-2, -2, 2, 2);
    switch (s.Kind) {
        case sskLine: return QRectF(s.A, s.B).normalized().adjusted(-1, -1, 1, 1).intersects(near);
        case sskRect: {
            const QRectF r = QRectF(s.A, s.B).normalized();
            // A rectangle around all of the view shows none of its edges.
            return r.adjusted(-1, -1, 1, 1).intersects(near) && !r.adjusted(2, 2, -2, -2).contains(near);
        }
        case sskCircle: return RingCrossesArea(s.A, s.Radius, view);
        default: return true;
    }
}
}  // namespace

// Collects the sketches in screen pixels, then draws each distinct one that shows. The painter's
// state is restored at the end, but not reached when the switch is off, where nothing has been
// changed yet.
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
    // Objects alike draw sketches alike (every "offscreen" one the room's
    // bounds): a sketch already drawn is not drawn again.
    using TDrawn = std::tuple<std::int32_t, std::int32_t, double, double, double, double, double, QString, bool>;
    // The key holds the exact coordinates, so two sketches count as one only if they agree in
    // every value, text and warning included.
    std::set<TDrawn> drawn;
    // The pen last set, so that a run of like strokes sets it once. Labels between strokes do not
    // disturb it: they are copied as images and leave the painter's pen alone.
    std::int32_t penStyle = -1;
    bool penWarning = false;
    TSketchLabels labels(font);
    for (const TSceneSketch& s : sketches) {
        // Tested before the set is touched, so hidden sketches do not fill it.
        if (!sketchShows(s, visible)) continue;
        if (!drawn.emplace(s.Kind, s.Pen, s.A.x(), s.A.y(), s.B.x(), s.B.y(), s.Radius, s.Text, s.Warning).second)
            continue;
        if (s.Kind == sskText) {
            // The point given is the baseline: 11 is the font's pixel size, so the text's top
            // comes about 4 pixels below the sketch's point and 6 to its right.
            labels.Draw(painter, s.A + QPointF(6, 4 + 11), s.Text, s.Warning ? warning : colour);
            continue;
        }
        if (s.Pen != penStyle || s.Warning != penWarning) {
            painter.setPen(sketchPen(s.Pen, s.Warning ? warning : colour));
            penStyle = s.Pen;
            penWarning = s.Warning;
        }
        switch (s.Kind) {
            case sskLine: painter.drawLine(s.A, s.B); break;
            case sskRect: painter.drawRect(QRectF(s.A, s.B).normalized()); break;
            case sskCircle: painter.drawEllipse(s.A, s.Radius, s.Radius); break;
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

// The QColor constructor that takes a QRgb drops the alpha, which these translucent colours need.
QColor argb(QRgb c) { return QColor::fromRgba(c); }

// Lists the state drawings of one part of the overlay in a TScenePaintList; nothing reaches a
// bitmap until that list is replayed. Place turns an element into overlay pixels, and the other
// public methods draw from its result. The list, the view and the document are held by reference
// and must outlive the object.
class TStateOverlayPainter {
public:
    // area is built from W and H, which works because they are declared before it in the class:
    // members are initialised in order of declaration.
    TStateOverlayPainter(TScenePaintList& p, const TSceneView& view, const TSceneDocument& doc, QPointF origin, QSizeF size)
        : W(size.width()), H(size.height()), p(p), view(view), doc(doc), origin(origin), area(0, 0, W, H) {
        font.setFamily("DejaVu Sans");
        font.setPixelSize(13);
        bold = font;
        bold.setBold(true);
        // "Hg" has both a tall letter and a descender, so its box gives the height a line of text
        // needs.
        lineH = QFontMetricsF(font).boundingRect("Hg").height();
        zoom = uSceneGeometry::Zoom(view);
    }

    // The result points to e, which must outlive it. A position that is not finite counts as 0 and
    // a huge one is clamped, so the drawing code gets usable numbers.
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

    // The first match in layer order wins when names repeat. Hidden layers and elements are
    // searched too, and an empty name finds nothing.
    const TSceneElement* FindByName(const QString& name) const {
        if (name.isEmpty()) return nullptr;
        for (const auto& layer : doc.layers)
            if (layer->kind == lkEntities)
                for (const auto& e : layer->elements)
                    if (e->name == name) return e.get();
        return nullptr;
    }

    // One ring per "near" transition, coloured by its state, or with the colour of index -1 when
    // no object has the target's name. For the selected object each ring also gets a label, placed
    // clear of what Placed holds, so the card has to be in there first.
    void Rings(const TStateObject& o, bool selected, bool cardOnRight) {
        const auto& states = o.Element->states;
        for (int i = 0; i < static_cast<int>(states.size()); ++i)
            for (const auto& t : states[i]->transitions) {
                if (!SceneSameText(t->kind, "near")) continue;
                const QString distText = TransitionValue(*t, "dist");
                const double r = NearRingRadius(distText, zoom);
                // Without a positive radius there is neither a ring nor a label.
                if (r <= 0) continue;
                const QString targetName = TransitionValue(*t, "target");
                const TSceneElement* target = FindByName(targetName);
                const QRgb colour = SceneStateColour(target ? i : -1);
                const bool farther = SceneSameText(TransitionValue(*t, "mode"), "farther than");
                // A ring wholly outside the overlay or around all of it shows nothing.
                if (RingCrossesArea(o.Anchor, r, area)) {
                    // "farther than" holds outside the ring, so it is a dashed outline with no
                    // fill; the other mode fills the disc it holds in.
                    if (farther) dashedCircle(o.Anchor, r, recolour(colour, selected ? 235 : 110), selected ? 2.0 : 1.2);
                    else disc(o.Anchor, r, recolour(colour, selected ? 40 : 16), recolour(colour, selected ? 235 : 110),
                              selected ? 2.0 : 1.2);
                }
                // Reached also when the ring itself does not cross the overlay: the selected
                // object's label is listed all the same.
                if (!selected) continue;
                std::vector<TTextPart> parts;
                // A name that is not found keeps a question mark: "Door" with distance 120 reads
                // "Door? < 120", and an empty name reads "target? < 120".
                const QString who = target ? targetName : (targetName.isEmpty() ? QString("target") : targetName) + "?";
                parts.push_back({who + (farther ? " > " : " < ") + distText, target ? 0xFFE8ECF4 : SceneStateColour(-1)});
                parts.push_back({"  \u2192  ", 0xFF969EB0});
                const int stateIndex = o.Element->IndexOfState(t->target);
                parts.push_back({t->target, SceneStateColour(stateIndex)});
                double dist = 0;
                OverlayNumber(distText, dist);
                // Only the first state is current at the start. The distance is taken in room
                // units, as the text gives it, not in zoomed pixels like r: objects 60 apart in x
                // and 80 in y are 100 apart at any zoom.
                if (i == 0 && target) {
                    const double distance = std::hypot(target->x - o.Element->x, target->y - o.Element->y);
                    if (NearFiresAtStart(farther, dist, distance)) parts.push_back({"  \u00b7 at start", 0xFFFBBF24});
                }
                ringLabel(o.Anchor, r, parts, colour, cardOnRight);
            }
    }

    void Dots(const TStateObject& o, bool selected) {
        const int n = static_cast<int>(o.Element->states.size());
        // Dots are 11 pixels apart with 9.5 from each end to the nearest centre. Three states give
        // a width of 41 and centres at 9.5, 20.5 and 31.5.
        const double w = n * 11.0 + 8, left = o.Anchor.x() - w / 2, top = o.Bounds.bottom() + 5;
        if (!QRectF(left, top, w, 13).intersects(area)) return;
        // Pills of one look recur on every object with as many states: each is
        // drawn once per quarter-pixel phase and then copied.
        if (n <= 32) {
            // The width and the dots' colours follow from n alone, so n, the selection and the
            // phase are all the key needs.
            static TStampCache<std::tuple<int, bool, int, int>> pills(512);
            const TQuarterPoint at = quarters(QPointF(left, top));
            // The image goes to whole pixels, since the quarter-pixel remainder is already drawn
            // into it.
            p.drawImage(QPointF(at.X, at.Y),
                        pills.Get({n, selected, at.FracX, at.FracY}, [&] { return QSize(static_cast<int>(std::ceil(w)) + 3, 17); },
                                  [&](QPainter& q) { drawPill(q, n, at.FracX / 4.0, at.FracY / 4.0, w, selected); }));
            return;
        }
        drawPill(p, n, left, top, w, selected);
    }

    // Takes either a QPainter, when a stamp is made, or the paint list, when the pill is drawn
    // directly. It is static, so a cached pill cannot depend on the object that first drew it.
    template <class TPainter>
    static void drawPill(TPainter& p, int n, double left, double top, double w, bool selected) {
        p.setPen(Qt::NoPen);
        p.setBrush(argb(selected ? 0xEB101218 : 0xBE101218));
        p.drawRoundedRect(QRectF(left, top, w, 13), 6.5, 6.5);
        for (int i = 0; i < n; ++i) {
            const QPointF c(left + 9.5 + 11.0 * i, top + 6.5);
            p.setPen(Qt::NoPen);
            p.setBrush(argb(SceneStateColour(i)));
            p.drawEllipse(c, 3, 3);
            // The extra ring marks the state the object starts in.
            if (i == 0) {
                p.setBrush(Qt::NoBrush);
                p.setPen(QPen(argb(SceneStateColour(0, 190)), 1.0));
                p.drawEllipse(c, 4.8, 4.8);
            }
        }
    }

    // Shows which objects the selected one's transitions refer to: a dashed line and a crosshair
    // for a "near" target, a coloured ring for each object whose tag a "touch" transition names.
    void Links(const TStateObject& o) {
        QSet<QString> drawn;
        const auto& states = o.Element->states;
        for (int i = 0; i < static_cast<int>(states.size()); ++i)
            for (const auto& t : states[i]->transitions) {
                if (SceneSameText(t->kind, "near")) {
                    const TSceneElement* target = FindByName(TransitionValue(*t, "target"));
                    if (!target || target == o.Element) continue;
                    // Keyed by target alone, so several states watching one object give a single
                    // line and crosshair.
                    const QString key = "n:" + QString::number(target->id);
                    if (drawn.contains(key)) continue;
                    drawn.insert(key);
                    const TStateObject to = Place(*target);
                    dashedLine(o.Anchor, to.Anchor, argb(0x78FFFFFF), 1.2);
                    // Half the longer side, at least 6, plus 5. Bounds of 40 by 24 give R = 25,
                    // and the four ticks below run from 29 in to 22.
                    const double R = std::max(6.0, std::max(to.Bounds.width(), to.Bounds.height()) / 2) + 5;
                    // The line above is kept even if the crosshair does not show, since part of it
                    // may cross the overlay.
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
                        // Unlike a target found by name, an object matched by tag must be visible,
                        // on a visible entity layer that is not decor.
                        if (!layer->visible || layer->kind != lkEntities || layer->isDecor) continue;
                        for (const auto& e : layer->elements) {
                            if (!e->visible || e.get() == o.Element || e->tag != tag) continue;
                            // Keyed by object and state, so an object touched in two states gets a
                            // ring for each, while two transitions of one state share theirs.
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
        // y is the top of the current line, and the ascent brings the text down to its baseline.
        // The width grows with the longest line and keeps 14 pixels free at its right; it does not
        // go below 120.
        const auto text = [&](const QString& s, QRgb colour, bool isBold) {
            const QFont& f = isBold ? bold : font;
            const double w = advance(s, isBold);
            if (draw) {
                p.setFont(f);
                p.setPen(argb(colour));
                p.drawText(QPointF(topLeft.x() + pen, topLeft.y() + y + QFontMetricsF(f).ascent()), s);
            }
            pen += w;
            width = std::max(width, pen + 14);
        };
        // The indent of 29 is the 14 pixel margin plus the 15 that a state's dot takes, so detail
        // lines start under the state's name.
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
            // Advanced outside the draw branch, or the measured width would leave out the dot.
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
                // A transition without a target still gets its line, with a question mark in the
                // name's place.
                text(t->target.isEmpty() ? QString("?") : t->target, SceneStateColour(target), true);
                text("   " + TransitionShortText(*t), 0xFFB0B8C8, false);
            }
        }
        // y is still the top of the last line, so that line's height and a bottom margin are
        // added. With lineH 15, one state without details ends at y = 9 + 26 = 35 and a height of
        // 62.
        return {width, y + lineH + 12};
    }

    // The order is the stacking: connecting line, shadow, body, colour strip, then the content on
    // top. The card must have the size Card measured, since the text is not clipped to it.
    void DrawCard(const TStateObject& o, const QRectF& card, bool onRight) {
        // The line from the object's edge to the card's near edge.
        const double fromX = onRight ? o.Bounds.right() + 2 : o.Bounds.left() - 2;
        const double toX = onRight ? card.left() : card.right();
        // Keeps the line's end 12 pixels away from the rounded corners. The inner max is for cards
        // under 24 pixels high, where the lower bound would exceed the upper one and std::clamp
        // would be undefined.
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

    // Rectangles handed to PlaceRingLabel as already taken. The caller adds the reserved area and
    // the card before it calls Rings.
    std::vector<QRectF> Placed;
    // The overlay's size in pixels. Both must stay declared ahead of area, which is built from
    // them.
    double W, H;

private:
    // A solid line cut to the overlay first, so far ends stay in range.
    void drawClippedLine(QPointF a, QPointF b) {
        // Borrows the dash cutting to clip: the line runs from the start of the first visible dash
        // to the end of the last, gaps included. With no visible dash nothing is drawn.
        const std::vector<std::pair<QPointF, QPointF>> dashes = VisibleLineDashes(a, b, area);
        if (dashes.empty()) return;
        p.drawLine(dashes.front().first, dashes.back().second);
    }

    // Replaces the alpha and keeps the colour.
    static QColor recolour(QRgb c, int alpha) { return QColor(qRed(c), qGreen(c), qBlue(c), alpha); }

    // Small discs are copied from the stamp cache; larger ones are filled row by row and then
    // outlined.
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
        // Writes the rows from runTop up to, but not including, bottom. Rows the disc misses have
        // the span 0 to 0 and are skipped here.
        const auto flush = [&](int bottom) {
            if (runX1 > runX0 && bottom > runTop) p.fillRect(QRectF(runX0, runTop, runX1 - runX0, bottom - runTop), fill);
        };
        for (int y = 0; y < static_cast<int>(H); ++y) {
            // Measured at the middle of the pixel row. With centre (100, 100), r = 300 and an
            // overlay of 200 by 200, row 0 has dy = -99.5 and dx of about 283, which clamps to 0
            // and 200. The other rows clamp alike, so one rectangle covers them all.
            const double dy = y + 0.5 - c.y();
            double x0 = 0, x1 = 0;
            if (std::abs(dy) <= r) {
                const double dx = std::sqrt(r * r - dy * dy);
                // Whole pixels make neighbouring rectangles meet exactly. With a translucent fill,
                // an overlap or a half-covered edge would show as a stripe.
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
        // The last run has no later row to end it, so it is written here.
        flush(static_cast<int>(H));
        arcs(c, r, line, width, 1.0);
    }

    void dashedCircle(QPointF c, double r, const QColor& colour, double width) {
        // Each step of the circle is 9 parts dash and 6 parts gap, the same share the stamp uses.
        if (!stamp(c, r, Qt::transparent, colour, width, true)) arcs(c, r, colour, width, 9.0 / 15);
    }

    // Rings of up to 256 px look alike by the dozen (one distance, one state
    // colour): each look is drawn antialiased once and then only copied.
    bool stamp(QPointF c, double r, const QColor& fill, const QColor& line, double width, bool dashed) {
        if (r > 256) return false;
        // Whatever changes the picture has to be part of this key, or one look would be copied for
        // another. The radius is kept in quarters and the width in tenths of a pixel: 100.1
        // becomes 400 and is drawn as 100.
        struct TKey {
            int Radius4, Width10;
            QRgb Fill, Line;
            bool Dashed;
            auto operator<=>(const TKey&) const = default;
        };
        static TStampCache<TKey> stamps(256);
        const TKey key{static_cast<int>(std::lround(r * 4)), static_cast<int>(std::lround(width * 10)), fill.rgba(),
                       line.rgba(), dashed};
        const double radius = key.Radius4 / 4.0;
        // Leaves the full line width and 2 more pixels around the ring, so its soft edge is not
        // cut off. Radius 100 with width 2 gives a side of 208.
        const int side = 2 * static_cast<int>(std::ceil(radius + width)) + 4;
        const QImage image = stamps.Get(key, QSize(side, side), [&](QPainter& q) {
            const QPointF mid(side / 2.0, side / 2.0);
            if (dashed) {
                // The same step count as in arcs, so a dashed ring looks alike on both sides of
                // the 256 pixel limit.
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
        });
        // Placed on whole pixels so that the image is copied without resampling, which can move
        // the ring by up to half a pixel.
        p.drawImage(QPointF(std::round(c.x() - image.width() / 2.0), std::round(c.y() - image.height() / 2.0)), image);
        return true;
    }

    // The dashes (or, with a share of 1, the whole steps) of a circle that
    // cross the overlay, each a polyline through 7 points.
    void arcs(QPointF c, double r, const QColor& colour, double width, double share) {
        const double radius = std::max(r, 3.0);
        const double step = Tau / DashedCircleCount(radius);
        // Flat caps end each piece exactly at its last point. With a share of 1 the pieces join
        // end to end, and longer caps would overlap and darken a translucent line there.
        p.setPen(QPen(colour, width, Qt::SolidLine, Qt::FlatCap));
        p.setBrush(Qt::NoBrush);
        for (int k : VisibleRingDashes(c, radius, area)) {
            QPointF points[7];
            for (int j = 0; j < 7; ++j) {
                // Six segments spread over the drawn share of step k. With a share of 1, the last
                // point is the first one of step k + 1.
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

    // Draws a pill with the parts in a row, a dot where it belongs on the ring, and a connecting
    // line if the pill had to move away. PlaceRingLabel chooses the rectangle and sets anchor.
    void ringLabel(QPointF centre, double r, const std::vector<TTextPart>& parts, QRgb colour, bool cardOnRight) {
        // 8 pixels of margin at each end, which is also where the first text starts below.
        double w = 16;
        const QFontMetricsF fm(font);
        for (const TTextPart& part : parts) w += advance(part.Text, false);
        QPointF anchor;
        const QRectF rect = PlaceRingLabel(centre, r, w, lineH + 6, cardOnRight, W, H, Placed, anchor);
        // The pill's point closest to the anchor. For a pill from x 50 to 150 and y 20 to 41, an
        // anchor at (170, 30) gives (150, 30); that is 20 pixels away, more than 9, so the line is
        // drawn.
        const QPointF nearest(std::clamp(anchor.x(), rect.left(), rect.right()),
                              std::clamp(anchor.y(), rect.top(), rect.bottom()));
        if (std::hypot(anchor.x() - nearest.x(), anchor.y() - nearest.y()) > 9) {
            // The anchor may lie far off the overlay: draw only the part that shows.
            p.setPen(QPen(recolour(colour, 170), 1.2));
            drawClippedLine(anchor, nearest);
        }
        // The margin is for the dot's radius of 3: its edge can show while its centre lies just
        // outside.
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
            x += advance(part.Text, false);
        }
    }

    // Texts come back on every repaint (state names, transitions, labels):
    // each is measured once.
    double advance(const QString& text, bool isBold) const {
        // Shared by all instances and keyed by text alone. That holds because the constructor
        // gives each instance the same two fonts; with a font that varies, its key would have to
        // be part of this one.
        static QHash<QString, double> widths[2];
        QHash<QString, double>& known = widths[isBold ? 1 : 0];
        auto it = known.constFind(text);
        if (it != known.constEnd()) return *it;
        // Emptied as a whole when full, so texts that keep changing cannot make it grow without
        // end. Widths are returned by value, so no caller is left with a reference into it.
        if (known.size() >= 4096) known.clear();
        return *known.insert(text, QFontMetricsF(isBold ? bold : font).horizontalAdvance(text));
    }

    TScenePaintList& p;
    const TSceneView& view;
    const TSceneDocument& doc;
    QPointF origin;
    QRectF area;
    QFont font, bold;
    double lineH = 15, zoom = 1;
};
}  // namespace

// The same overlay with no area kept free.
void TFormSceneEditor::PaintStateOverlay(QPainter& painter, const QRectF& visible) {
    PaintStateOverlay(painter, visible, QRectF());
}

// Lists the drawings, compares the lists with those drawn last, repaints only the bitmaps that
// changed and copies the result to the painter. reserved is in the same coordinates as visible and
// is kept free of ring labels; it is not passed to the card's placement.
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
    // Only a single selected object gets the card, links and labels. If it is not among the shown
    // ones, being hidden or without states, the next line drops it.
    const TSceneElement* primary = selection.SelectionCount() == 1 ? selection.PrimaryElement(doc) : nullptr;
    if (std::find(shown.begin(), shown.end(), primary) == shown.end()) primary = nullptr;

    // At least one pixel each way, since a QImage without width or height is null and cannot be
    // painted on.
    const QSize size(std::max(1, static_cast<int>(std::ceil(visible.width()))),
                     std::max(1, static_cast<int>(std::ceil(visible.height()))));
    // What the overlay draws is listed first, in two parts: the objects not
    // selected, then the selected object's rings, links, labels and card.
    // A part is drawn again only when its list differs from what was drawn:
    // a repaint for the pointer finds both as they were, a drag of the
    // selected object redraws only its own part over the kept first one.
    TScenePaintList base, top;
    {
        TStateOverlayPainter overlay(base, view, doc, visible.topLeft(), QSizeF(size));
        for (const TSceneElement* e : shown) {
            if (e == primary) continue;
            const TStateObject o = overlay.Place(*e);
            overlay.Rings(o, false, true);
            overlay.Dots(o, false);
        }
    }
    if (primary) {
        TStateOverlayPainter overlay(top, view, doc, visible.topLeft(), QSizeF(size));
        // Moved into overlay pixels like everything else in Placed. This and the card have to be
        // in before Rings places its labels.
        if (!reserved.isEmpty()) overlay.Placed.push_back(reserved.translated(-visible.topLeft()));
        const TStateObject o = overlay.Place(*primary);
        // A measuring run that lists nothing: the size is needed to choose the card's place before
        // it can be drawn.
        const QSizeF cardSize = overlay.Card(*primary, {}, false);
        bool onRight = true;
        const QRectF card =
            PlaceStateCard(o.Bounds, o.Anchor.y(), cardSize.width(), cardSize.height(), overlay.W, overlay.H, onRight);
        overlay.Placed.push_back(card);
        // Listed from bottom to top: links, rings with their labels, dots, and the card over them
        // all.
        overlay.Links(o);
        overlay.Rings(o, true, onRight);
        overlay.Dots(o, true);
        overlay.DrawCard(o, card, onRight);
    }
    // The painter is a local, so it has finished with the image before the bitmap is read or
    // copied.
    const auto replay = [](QImage& image, const TScenePaintList& list) {
        QPainter p(&image);
        p.setRenderHint(QPainter::Antialiasing, true);
        p.setRenderHint(QPainter::TextAntialiasing, true);
        list.Replay(p);
    };
    // Both bitmaps must have the current size. After a resize neither counts as kept, even if the
    // lists are equal.
    const bool sized = StateOverlayImage.size() == size && StateOverlayBase.size() == size;
    const bool baseKept = sized && base == StateOverlayBaseDrawn;
    if (!baseKept) {
        if (StateOverlayBase.size() != size) StateOverlayBase = QImage(size, QImage::Format_ARGB32_Premultiplied);
        // A new QImage has undefined pixels and a kept one still shows the last drawing, so both
        // need clearing.
        StateOverlayBase.fill(Qt::transparent);
        replay(StateOverlayBase, base);
        // Moved only after the replay: base is not to be read from here on.
        StateOverlayBaseDrawn = std::move(base);
    }
    // The shown bitmap contains a copy of the base, so a changed base means composing it again
    // even when the selected object's list is the same.
    if (!baseKept || !(top == StateOverlayDrawn)) {
        // Needs no clearing: the copy below overwrites every pixel, at 4 bytes each in this
        // format.
        if (StateOverlayImage.size() != size) StateOverlayImage = QImage(size, QImage::Format_ARGB32_Premultiplied);
        // Row by row: the two bitmaps may pad their rows differently.
        for (int y = 0; y < size.height(); ++y)
            std::memcpy(StateOverlayImage.scanLine(y), StateOverlayBase.constScanLine(y),
                        static_cast<size_t>(size.width()) * 4);
        replay(StateOverlayImage, top);
        StateOverlayDrawn = std::move(top);
    }
    // The lists count from the overlay's corner, so the bitmap goes back to where visible starts.
    painter.drawImage(visible.topLeft(), StateOverlayImage);
}
