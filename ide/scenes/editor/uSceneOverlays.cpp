/*
 * Computes the texts, colours and geometry for drawing an object's states and transitions over the
 * room, without painting anything itself. Short texts come from the behaviour, action and
 * transition definitions, with a fallback where one is not found. Ring radii are worked out from a
 * transition's distance or the object's bounds, and the dash functions then list just the strokes
 * near the visible area, so the work stays small at high zoom. Cards and labels are placed last:
 * each ring label is added to a shared list of rectangles that later labels must avoid, so the
 * order of the calls affects the layout.
 */
#include "scenes/editor/uSceneOverlays.h"

#include "scenes/catalogue/uSceneComponents.h"

#include <QtMath>
#include <algorithm>
#include <cmath>

using namespace uSceneComponents;

namespace {
constexpr double Tau = 2.0 * M_PI;

// With a definition the value is read through RuleFieldValue; without one the raw list is read, so
// a transition of an unknown kind can still show what it holds.
QString value(const TSceneRuleDef* def, const TSceneValues& values, const QString& key) {
    if (def) return SceneTrim(RuleFieldValue(*def, values, key));
    return SceneTrim(uSceneTypes::ListValue(&values, key, QString()));
}


// Asks for 4 pixels to the edges of the overlay and 3 pixels to each label already placed.
bool fits(const QRectF& r, double w, double h, const std::vector<QRectF>& placed) {
    if (r.left() < 4 || r.top() < 4 || r.right() > w - 4 || r.bottom() > h - 4) return false;
    const QRectF grown = r.adjusted(-3, -3, 3, 3);
    return std::none_of(placed.begin(), placed.end(), [&](const QRectF& p) { return grown.intersects(p); });
}

QRectF pushedInside(QRectF r, double w, double h) {
    // The outer max wins, so a rectangle wider than the overlay starts at 4 and runs off the right
    // side, keeping its beginning visible.
    r.moveLeft(std::max(4.0, std::min(r.left(), w - 4 - r.width())));
    r.moveTop(std::max(4.0, std::min(r.top(), h - 4 - r.height())));
    return r;
}

QRectF labelBeside(QPointF anchor, double angle, double w, double h) {
    const double c = std::cos(angle), s = std::sin(angle);
    // Puts the label on the outer side of the ring, 7 pixels from the anchor. An axis whose cosine
    // or sine is within 0.3 of zero is centred instead: at 0 degrees the label sits to the right
    // and is centred vertically. Screen y grows downwards, so a positive sine means below.
    const double left = std::abs(c) > 0.3 ? (c > 0 ? anchor.x() + 7 : anchor.x() - 7 - w) : anchor.x() - w / 2;
    const double top = std::abs(s) > 0.3 ? (s > 0 ? anchor.y() + 7 : anchor.y() - 7 - h) : anchor.y() - h / 2;
    return {left, top, w, h};
}
}  // namespace

bool OverlayNumber(const QString& text, double& v) {
    const QString t = SceneTrim(text);
    // A comma is refused before parsing, so "1,5" is no number here whatever the parser would
    // accept.
    if (t.isEmpty() || t.contains(',')) return false;
    return uSceneTypes::TryParseNumber(t, v) && std::isfinite(v);
}

QString TransitionValue(const TSceneTransition& transition, const QString& key) {
    TSceneRuleDef def;
    return value(FindTransitionDef(transition.kind, def) ? &def : nullptr, transition.values, key);
}

bool NearFiresAtStart(bool fartherThan, double dist, double distance) {
    // True when the object starts on the side that already meets the condition: "nearer than 100"
    // at distance 80 fires at once. Exactly at the distance neither direction does.
    return fartherThan ? dist < distance : dist > distance;
}

QRgb SceneStateColour(int index, int alpha) {
    static const QRgb palette[] = {0xFF5EEAD4, 0xFFFB7185, 0xFFA78BFA, 0xFFFBBF24, 0xFF60A5FA, 0xFFA3E635};
    // Six colours repeat, so state 6 looks like state 0, and a negative index gives the separate
    // red. The palette's own alpha is replaced by the one asked for.
    const QRgb c = index < 0 ? 0xFFFF6060 : palette[index % 6];
    return qRgba(qRed(c), qGreen(c), qBlue(c), std::clamp(alpha, 0, 255));
}

QString BehaviourListText(const TSceneState& state) {
    QStringList parts;
    for (const QString& id : state.behaviours) {
        TSceneComponentDef def;
        // An id without a definition is listed as it is written, so it does not vanish from the
        // text.
        parts << (FindBehaviourDef(SceneTrim(id), def) ? def.Caption : SceneTrim(id));
    }
    return parts.join(", ");
}

QString StateValuesText(const TSceneState& state) {
    QStringList parts;
    for (const auto& entry : state.values.Items) {
        const int dot = entry.Name.indexOf('.');
        TSceneComponentDef def;
        // The part before the first dot is looked up as a behaviour and replaced by its caption. A
        // name with no dot, with a leading dot or with an unknown behaviour is shown whole.
        if (dot > 0 && FindBehaviourDef(entry.Name.left(dot), def))
            parts << def.Caption + " " + entry.Name.mid(dot + 1) + " " + SceneTrim(entry.Value);
        else
            parts << entry.Name + " " + SceneTrim(entry.Value);
    }
    return parts.join(" \u00b7 ");
}

QString ActionShortText(const TSceneAction& action) {
    TSceneRuleDef def;
    if (!FindRuleAction(action.kind, def)) return action.kind;
    auto v = [&](const char* key) { return value(&def, action.values, key); };
    const QString kind = action.kind.toLower();
    if (kind == "anim") return "anim " + v("first") + "\u2013" + v("last");
    if (kind == "sound") return "note " + v("freq") + " Hz";
    if (kind == "setvar") {
        const QString op = v("op").toLower();
        // An op other than set, add or subtract is shown as a multiplication.
        const QString sign = op == "set" ? " = " : op == "add" ? " + " : op == "subtract" ? " \u2212 " : " \u00d7 ";
        return v("variable") + sign + v("value");
    }
    if (kind == "behaviour") return v("behaviour") + " " + v("mode");
    if (kind == "call") return v("fn") + "()";
    return def.Caption;
}

QString TransitionShortText(const TSceneTransition& transition) {
    TSceneRuleDef def;
    // Unlike an action, an unknown transition does not stop here: its raw values may still fill
    // the texts below.
    const bool known = FindTransitionDef(transition.kind, def);
    auto v = [&](const char* key) { return value(known ? &def : nullptr, transition.values, key); };
    const QString kind = transition.kind.toLower();
    if (kind == "timer") return "after " + v("seconds") + " s";
    if (kind == "near") {
        const QString target = v("target");
        // Any mode other than "farther than" is read as nearer, and a missing target or tag shows
        // as "?".
        const QString sign = SceneSameText(v("mode"), "farther than") ? " > " : " < ";
        return (target.isEmpty() ? QString("?") : target) + sign + v("dist") + " px";
    }
    if (kind == "touch") {
        const QString tag = v("tag");
        return "touches " + (tag.isEmpty() ? QString("?") : tag);
    }
    if (kind == "var") return v("variable") + " " + v("op") + " " + v("value");
    return TransitionLabel(transition.kind);
}

double NearRingRadius(const QString& dist, double zoom) {
    double d = 0;
    if (!OverlayNumber(dist, d) || !std::isfinite(zoom)) return 0;
    const double r = std::clamp(d, -SceneOverlayCoordLimit, SceneOverlayCoordLimit) * zoom;
    // Below 3 pixels the result is 0, meaning no ring: a distance of 4 at zoom 0.5 gives 2 and so
    // 0. Negative distances end the same way.
    return r < 3 ? 0 : r;
}

double TouchRingRadius(double boundsW, double boundsH, double zoom, int stateIndex) {
    const double side = std::clamp(std::max(boundsW, boundsH), 0.0, SceneOverlayCoordLimit);
    // The state index shifts the radius so that rings of neighbouring states do not cover each
    // other. Bounds of 40 x 20 at zoom 1 give 23, 26 and 29 for states 0 to 2, and state 3 is back
    // at 23.
    return std::max(6.0, side * zoom / 2) + 3 + 3 * (std::max(stateIndex, 0) % 3);
}

bool RingCrossesArea(QPointF centre, double radius, const QRectF& area, double pad) {
    if (!std::isfinite(radius) || !std::isfinite(centre.x()) || !std::isfinite(centre.y())) return false;
    // The nearest point of the area comes from clamping the centre into it, the farthest is one of
    // its corners. The ring can cross only if its radius lies between those two distances, widened
    // by pad; an area wholly inside a large ring is therefore rejected.
    const double nx = std::clamp(centre.x(), area.left(), area.right()) - centre.x();
    const double ny = std::clamp(centre.y(), area.top(), area.bottom()) - centre.y();
    const double fx = std::max(std::abs(area.left() - centre.x()), std::abs(area.right() - centre.x()));
    const double fy = std::max(std::abs(area.top() - centre.y()), std::abs(area.bottom() - centre.y()));
    return std::hypot(nx, ny) <= radius + pad && radius - pad <= std::hypot(fx, fy);
}

int DashedCircleCount(double radius) {
    const double r = std::clamp(radius, 3.0, SceneOverlayCoordLimit * 8);
    // One dash for about 15 pixels of circumference and at least 8: a radius of 30 gives 188.5 /
    // 15, rounded to 13.
    return std::max(8, static_cast<int>(std::lround(Tau * r / 15)));
}

std::vector<int> VisibleRingDashes(QPointF centre, double radius, const QRectF& area) {
    std::vector<int> dashes;
    if (!RingCrossesArea(centre, radius, area)) return dashes;
    const double r = std::max(radius, 3.0);
    const int n = DashedCircleCount(r);
    const double step = Tau / n;
    const QRectF box = area.adjusted(-2, -2, 2, 2);
    // Where the circle meets the box's edges cuts it into arcs wholly inside
    // or wholly outside; only the inside arcs' dashes are listed.
    std::vector<double> cuts;
    // Adding two full turns before fmod keeps the result in 0 to Tau, since fmod keeps the sign of
    // a negative angle.
    auto add = [&](double a) { cuts.push_back(std::fmod(a + 2 * Tau, Tau)); };
    for (double x : {box.left(), box.right()}) {
        const double dx = (x - centre.x()) / r;
        // A circle that does not reach this edge's line has no angle there, and acos would give
        // NaN.
        if (std::abs(dx) <= 1) {
            add(std::acos(dx));
            add(-std::acos(dx));
        }
    }
    for (double y : {box.top(), box.bottom()}) {
        const double dy = (y - centre.y()) / r;
        if (std::abs(dy) <= 1) {
            add(std::asin(dy));
            add(M_PI - std::asin(dy));
        }
    }
    std::sort(cuts.begin(), cuts.end());
    auto inside = [&](double a) { return box.contains(centre + QPointF(r * std::cos(a), r * std::sin(a))); };
    auto addArc = [&](double a0, double a1) {
        const long first = static_cast<long>(std::floor(a0 / step)), last = static_cast<long>(std::floor(a1 / step));
        // Indexes are folded back into 0 to n - 1, because the last arc runs past a full turn. The
        // k - first < n test stops an arc from listing a dash twice.
        for (long k = first; k <= last && k - first < n; ++k) dashes.push_back(static_cast<int>(((k % n) + n) % n));
    };
    if (cuts.empty()) {
        // Without cuts the circle is wholly inside or wholly outside, so one point decides.
        // Stopping half a step early makes the last index n - 1 and not n.
        if (inside(0)) addArc(0, Tau - step / 2);
    } else {
        for (size_t i = 0; i < cuts.size(); ++i) {
            // The last arc runs from the final cut through angle 0 to the first one, hence the
            // added turn. Its midpoint tells which side of the box the whole arc is on.
            const double a0 = cuts[i], a1 = i + 1 < cuts.size() ? cuts[i + 1] : cuts[0] + Tau;
            if (a1 > a0 && inside((a0 + a1) / 2)) addArc(a0, a1);
        }
    }
    std::sort(dashes.begin(), dashes.end());
    // Neighbouring arcs can share the dash lying across a cut, so duplicates are removed after
    // sorting.
    dashes.erase(std::unique(dashes.begin(), dashes.end()), dashes.end());
    return dashes;
}

std::vector<std::pair<QPointF, QPointF>> VisibleLineDashes(QPointF a, QPointF b, const QRectF& area) {
    std::vector<std::pair<QPointF, QPointF>> dashes;
    const double length = std::hypot(b.x() - a.x(), b.y() - a.y());
    if (!std::isfinite(length)) return dashes;
    const double len = std::max(length, 1.0);
    const QPointF dir = length > 0 ? (b - a) / length : QPointF(1, 0);
    // The part of the line inside the area (Liang-Barsky), in lengths from a.
    double t0 = 0, t1 = len;
    const QRectF box = area.adjusted(-2, -2, 2, 2);
    const double p[] = {-dir.x(), dir.x(), -dir.y(), dir.y()};
    const double q[] = {a.x() - box.left(), box.right() - a.x(), a.y() - box.top(), box.bottom() - a.y()};
    for (int i = 0; i < 4; ++i) {
        // The line is parallel to this edge: it is either outside it for its whole length or not
        // limited by it.
        if (p[i] == 0) {
            if (q[i] < 0) return dashes;
            continue;
        }
        const double t = q[i] / p[i];
        if (p[i] < 0) t0 = std::max(t0, t);
        else t1 = std::min(t1, t);
    }
    if (t0 > t1) return dashes;
    // The dash pattern starts at a, so the first stroke shown is whole.
    for (double s = std::floor(t0 / 9) * 9; s < t1; s += 9) {
        const double e = std::min(s + 5, len);
        if (e > t0) dashes.push_back({a + dir * s, a + dir * e});
    }
    return dashes;
}

QRectF PlaceStateCard(const QRectF& bounds, double anchorY, double width, double height, double overlayW,
                      double overlayH, bool& onRight) {
    double left = bounds.right() + 28;
    // The card goes to the right when it fits with 8 pixels to spare: bounds ending at 500 and a
    // width of 200 need up to 728, which fits an overlay of 800 but not one of 700.
    onRight = left + width <= overlayW - 8;
    if (!onRight) left = bounds.left() - 28 - width;
    left = std::max(left, 8.0);
    double top = anchorY - height / 2;
    if (top + height > overlayH - 8) top = overlayH - 8 - height;
    // Applied after the bottom limit, so a card taller than the overlay keeps its top in view.
    top = std::max(top, 8.0);
    return {left, top, width, height};
}

QRectF PlaceRingLabel(QPointF centre, double radius, double width, double height, bool cardOnRight, double overlayW,
                      double overlayH, std::vector<QRectF>& placed, QPointF& anchor) {
    // Angles in order of preference, in degrees with -90 at the top. With the card on the right
    // the left side of the ring is tried before the right, and the second table mirrors this.
    static const double right[] = {-135, -90, 135, 180, -45, 90, 45, 0};
    static const double left[] = {-45, -90, 45, 0, -135, 90, 135, 180};
    const double* angles = cardOnRight ? right : left;
    const double r = std::clamp(radius, 0.0, SceneOverlayCoordLimit * 8);
    auto anchorAt = [&](double degrees) {
        const double a = qDegreesToRadians(degrees);
        return centre + QPointF(r * std::cos(a), r * std::sin(a));
    };
    // The first pass takes a label only where it fits untouched; the second tries the same angles
    // again with the label pushed inside the overlay.
    for (int pass = 0; pass < 2; ++pass)
        for (int i = 0; i < 8; ++i) {
            const QPointF at = anchorAt(angles[i]);
            QRectF rect = labelBeside(at, qDegreesToRadians(angles[i]), width, height);
            if (pass == 1) rect = pushedInside(rect, overlayW, overlayH);
            if (fits(rect, overlayW, overlayH, placed)) {
                anchor = at;
                placed.push_back(rect);
                return rect;
            }
        }
    anchor = anchorAt(angles[0]);
    const QRectF first = pushedInside(labelBeside(anchor, qDegreesToRadians(angles[0]), width, height), overlayW, overlayH);
    QRectF chosen = first;
    // The last resort shifts the first choice down and up in turn, by one to twelve label heights
    // plus gaps: a height of 14 gives 18, -18, 36, -36. If none is free the label stays at its
    // first place, overlapping if need be.
    for (int t = 0; t < 24; ++t) {
        const int times = t / 2 + 1;
        const double dy = (t % 2 == 0 ? 1 : -1) * times * (height + 4);
        const QRectF tried = pushedInside(first.translated(0, dy), overlayW, overlayH);
        if (fits(tried, overlayW, overlayH, placed)) {
            chosen = tried;
            break;
        }
    }
    // Recorded even when it overlaps, so later labels still avoid it.
    placed.push_back(chosen);
    return chosen;
}
