#include "scenes/editor/uSceneBehaviourSketch.h"

#include "scenes/catalogue/uSceneComponents.h"
#include "scenes/editor/uSceneOverlays.h"

#include <algorithm>
#include <cmath>

namespace {
double limit(double v) { return std::isfinite(v) ? std::clamp(v, -SceneOverlayCoordLimit, SceneOverlayCoordLimit) : 0; }

double number(const TSceneComponent& c, const char* key, const char* def) {
    double v = 0;
    const QString t = SceneTrim(c.GetValue(key, def));
    if (t.contains(',') || !uSceneTypes::TryParseNumber(t, v)) return 0;
    return limit(v);
}

QString text(const TSceneComponent& c, const char* key, const char* def) { return SceneTrim(c.GetValue(key, def)); }

struct TSketcher {
    const TSceneWorldToScreen& map;
    TSceneSketches& out;
    QPointF at(double x, double y) const { return map(limit(x), limit(y)); }
    void line(QPointF a, QPointF b, std::int32_t pen = sspSolid) { out.push_back({sskLine, pen, a, b, 0, {}, false}); }
    void rect(QPointF a, QPointF b, std::int32_t pen) { out.push_back({sskRect, pen, a, b, 0, {}, false}); }
    void circle(QPointF c, double r, std::int32_t pen) { out.push_back({sskCircle, pen, c, c, r, {}, false}); }
    void label(QPointF p, const QString& t, bool warning) {
        out.push_back({sskText, sspSolid, p + QPointF(6, 4), {}, 0, t, warning});
    }
    // The span of a patrol or a wave: a line d room pixels each way with ticks.
    void span(double x, double y, double d, bool vertical, std::int32_t pen) {
        const QPointF a = vertical ? at(x, y - d) : at(x - d, y), b = vertical ? at(x, y + d) : at(x + d, y);
        line(a, b, pen);
        for (QPointF end : {a, b})
            if (vertical) line(end + QPointF(-5, 0), end + QPointF(6, 0), pen);
            else line(end + QPointF(0, -5), end + QPointF(0, 6), pen);
    }
};
}  // namespace

void SketchBehaviour(const TSceneDocument& doc, const TSceneElement& e, const TSceneComponent& c,
                     const TSceneWorldToScreen& toScreen, double zoom, const QRectF& view, TSceneSketches& out) {
    TSketcher s{toScreen, out};
    const QPointF p = s.at(e.x, e.y);
    const QString kind = c.kind.toLower();
    if (kind == "patrol") {
        s.span(e.x, e.y, number(c, "range", "48"), SceneSameText(text(c, "axis", "x"), "y"), sspSolid);
    } else if (kind == "sine") {
        s.span(e.x, e.y, number(c, "amp", "24"), !SceneSameText(text(c, "axis", "y"), "x"), sspDotted);
    } else if (kind == "path") {
        const TScenePathPoints points = doc.RoutePoints(text(c, "route", ""));
        if (points.empty()) {
            s.label(p, "route?", true);
            return;
        }
        s.line(p, s.at(points[0].X, points[0].Y), sspDotted);
        for (size_t k = 0; k < points.size(); ++k) {
            const QPointF q = s.at(points[k].X, points[k].Y);
            s.rect(q - QPointF(3, 3), q + QPointF(4, 4), sspSolid);
            s.label(q, QString::number(k + 1), false);
            if (k > 0) s.line(s.at(points[k - 1].X, points[k - 1].Y), q);
        }
        if (SceneSameText(text(c, "mode", "loop"), "loop") && points.size() >= 3)
            s.line(s.at(points.back().X, points.back().Y), s.at(points[0].X, points[0].Y), sspDotted);
    } else if (kind == "follow") {
        const QString name = text(c, "target", "");
        const TSceneElement* target = nullptr;
        if (!name.isEmpty())
            for (const auto& layer : doc.layers)
                if (layer->kind == lkEntities)
                    for (const auto& other : layer->elements)
                        if (SceneSameText(other->name, name)) target = other.get();
        if (!target) {
            s.label(p, "target?", true);
            return;
        }
        const QPointF t = s.at(target->x, target->y);
        s.line(p, t, sspDashed);
        s.circle(t + QPointF(0.5, 0.5), 5.5, sspSolid);
        const double stop = number(c, "stop", "0");
        const double r = std::round(stop * (std::isfinite(zoom) ? zoom : 1));
        if (stop > 0 && RingCrossesArea(t, r, view)) s.circle(t, r, sspDotted);
    } else if (kind == "spawner") {
        const QString area = text(c, "area", "");
        if (const TSceneElement* zone = area.isEmpty() ? nullptr : doc.FindZone(area)) {
            const QPointF a = s.at(zone->x, zone->y), b = s.at(double(zone->x) + zone->w, double(zone->y) + zone->h);
            s.rect(a, b, sspDashed);
            s.line(p, (a + b) / 2, sspDotted);
        } else if (!area.isEmpty()) {
            s.label(p, "zone?", true);
        }
        const QString prefab = text(c, "prefab", "");
        const bool found = !prefab.isEmpty() && doc.FindPrefab(prefab);
        s.label(p + QPointF(0, 12), found ? prefab : QString("template?"), !found);
    } else if (kind == "offscreen") {
        const double m = number(c, "margin", "32");
        s.rect(s.at(-m, -m), s.at(doc.worldWidth + m, doc.worldHeight + m), sspDotted);
    } else if (kind == "linear") {
        const QPointF end = s.at(e.x + number(c, "vx", "0"), e.y + number(c, "vy", "0"));
        if (end == p) return;
        s.line(p, end);
        s.circle(end + QPointF(0.5, 0.5), 3.5, sspSolid);
    }
}

void SketchRoomBehaviours(const TSceneDocument& doc, const TSceneWorldToScreen& toScreen, double zoom,
                          const QRectF& view, TSceneSketches& out) {
    for (const auto& layer : doc.layers) {
        if (layer->kind != lkEntities || !layer->visible) continue;
        for (const auto& e : layer->elements) {
            if (!e->visible) continue;
            for (const auto& c : e->components) {
                TSceneComponentDef def;
                if (c->enabled && uSceneComponents::FindBehaviourDef(c->kind, def))
                    SketchBehaviour(doc, *e, *c, toScreen, zoom, view, out);
            }
        }
    }
}
