/*
 * Works out, for the canvas tools, what lies under a point and what offset, rectangle or angle a
 * drag gives. The document is only read: results are returned, or written to the dx, dy and guides
 * that the caller passes in. Grid rounding goes through SnapValue for both move and resize drags.
 * MoveDragOffset rounds to the grid first and then hands its offset to SnapToObjects, so a nearby
 * object can pull the result off the grid again. The hit tests use half-open ranges, where the
 * left and top edges belong to a shape and the right and bottom edges do not.
 */
#include "scenes/editor/uSceneSnap.h"

#include "scenes/editor/uSceneAssets.h"
#include "scenes/editor/uSceneRoutes.h"
#include "scenes/editor/uScenePaint.h"

#include <algorithm>
#include <cmath>

namespace uSceneSnap {
namespace {
constexpr double Pi = 3.14159265358979323846;

// C++ division cuts toward zero, so one is taken off when there is a remainder and the signs
// differ: -7 / 2 gives -3, corrected to -4. Without this, cells left of or above the origin would
// be off by one. b must not be zero.
std::int64_t floorDiv(std::int64_t a, std::int64_t b) { return a / b - ((a % b != 0) && ((a < 0) != (b < 0))); }
std::int64_t ceilDiv(std::int64_t a, std::int64_t b) { return -floorDiv(-a, b); }

// A step of 1 or less turns snapping off, which also keeps a zero step away from the divisions in
// SnapValue and SnapPivoted.
bool snapping(const TSceneView& view, std::int64_t step) { return view.SnapToGrid && step > 1; }

// The point turned back by the element's angle about its centre.
QPointF unturned(const TSceneView& view, const TSceneElement& element, double x, double y) {
    // The angle is negated to undo the turn. With y pointing down, a positive element angle turns
    // clockwise on screen, so at 90 degrees a point right of the centre comes back above it.
    const double a = -uSceneGeometry::ElementAngle(element) * Pi / 180.0;
    const QPointF c = uSceneGeometry::ElementCentre(view, element);
    const double dx = x - c.x(), dy = y - c.y();
    return {c.x() + dx * std::cos(a) - dy * std::sin(a), c.y() + dy * std::cos(a) + dx * std::sin(a)};
}

// Projections of both shapes onto an axis overlap with a non-empty interval.
bool overlapOn(const std::array<QPointF, 4>& a, const std::array<QPointF, 4>& b, double ax, double ay) {
    // The start values lie far outside any room coordinate, so the first corner replaces them.
    double minA = 1e300, maxA = -1e300, minB = 1e300, maxB = -1e300;
    for (const QPointF& p : a) {
        const double d = p.x() * ax + p.y() * ay;
        minA = std::min(minA, d), maxA = std::max(maxA, d);
    }
    for (const QPointF& p : b) {
        const double d = p.x() * ax + p.y() * ay;
        minB = std::min(minB, d), maxB = std::max(maxB, d);
    }
    // Strict comparisons make shapes that only touch count as apart. The axis need not have unit
    // length, because both projections are scaled alike.
    return minA < maxB && minB < maxA;
}
}  // namespace

std::int64_t SnapValue(const TSceneView& view, std::int64_t value, std::int64_t step) {
    if (!snapping(view, step)) return value;
    // In the default rounding mode halves go to the even multiple: with step 16, both 24 (1.5
    // steps) and 40 (2.5 steps) become 32.
    return static_cast<std::int64_t>(std::nearbyint(static_cast<double>(value) / static_cast<double>(step))) * step;
}

std::int64_t SnapPivoted(const TSceneView& view, std::int64_t value, std::int64_t step, std::int64_t pivot,
                         std::int64_t size) {
    if (!snapping(view, step)) return value;
    // The pivot is held inside 0 to size - 1 for choosing the cell; a size of 0 gives 0.
    const std::int64_t m = std::clamp<std::int64_t>(pivot, 0, std::max<std::int64_t>(0, size - 1));
    // Takes the start of the grid cell holding value, then the first position at or after it, less
    // m, whose distance from pivot is a whole number of steps. With step 16, value 37, pivot 8 and
    // size 16, the cell starts at 32, ceilDiv(24, 16) is 2, and the result is 40, which puts the
    // frame corner on 32.
    return pivot + step * ceilDiv(step * floorDiv(value, step) - m, step);
}

bool HitElement(const TSceneView& view, const TSceneElement& element, std::int64_t x, std::int64_t y) {
    if (element.kind == ekPath) {
        // Node and segment lookups take screen coordinates, and an index of 0 or more means a hit.
        const TScenePoint s = uSceneGeometry::WorldToScreen(view, static_cast<double>(x), static_cast<double>(y));
        return uSceneRoutes::PathNodeAt(view, element, s.X, s.Y) >= 0 ||
               uSceneRoutes::PathSegmentAt(view, element, s.X, s.Y) >= 0;
    }
    const TSceneRect r = uSceneGeometry::ElementRect(view, element);
    if (uSceneGeometry::ElementAngle(element) == 0) return r.Left <= x && x < r.Right && r.Top <= y && y < r.Bottom;
    const QPointF p = unturned(view, element, static_cast<double>(x), static_cast<double>(y));
    return static_cast<double>(r.Left) <= p.x() && p.x() < static_cast<double>(r.Right) &&
           static_cast<double>(r.Top) <= p.y() && p.y() < static_cast<double>(r.Bottom);
}

bool ElementMeetsRect(const TSceneView& view, const TSceneElement& element, const TSceneRect& rect) {
    if (element.kind == ekPath) return uSceneRoutes::PathMeetsRect(view, element, rect);
    // The edges may arrive swapped, and the comparisons below need Left before Right and Top
    // before Bottom.
    const TSceneRect band = rect.Normalized();
    const TSceneRect r = uSceneGeometry::ElementRect(view, element);
    if (uSceneGeometry::ElementAngle(element) == 0)
        return std::max(r.Left, band.Left) < std::min(r.Right, band.Right) &&
               std::max(r.Top, band.Top) < std::min(r.Bottom, band.Bottom);
    const auto corners = uSceneGeometry::ElementCorners(view, element);
    const auto d = [](std::int64_t v) { return static_cast<double>(v); };
    const std::array<QPointF, 4> box{QPointF(d(band.Left), d(band.Top)), QPointF(d(band.Right), d(band.Top)),
                                     QPointF(d(band.Right), d(band.Bottom)), QPointF(d(band.Left), d(band.Bottom))};
    // The band's own two axes come first; one axis without overlap is enough to prove the shapes
    // apart.
    if (!overlapOn(corners, box, 1, 0) || !overlapOn(corners, box, 0, 1)) return false;
    // Opposite sides of the turned rectangle are parallel, so two neighbouring edges give all the
    // axes it adds.
    for (int i = 0; i < 2; ++i) {
        const double ex = corners[i + 1].x() - corners[i].x(), ey = corners[i + 1].y() - corners[i].y();
        // (-ey, ex) is perpendicular to the edge. An edge of zero length is skipped, since on the
        // axis (0, 0) everything projects to 0 and the strict test would wrongly report a gap.
        if ((ex != 0 || ey != 0) && !overlapOn(corners, box, -ey, ex)) return false;
    }
    return true;
}

TSceneElement* ElementAt(const TSceneView& view, std::int64_t x, std::int64_t y) {
    if (!view.Document) return nullptr;
    const auto& layers = view.Document->layers;
    // Later layers, and later elements within a layer, lie on top, so both loops run backwards and
    // the first hit wins. The pointer returned still belongs to the document.
    for (auto l = layers.rbegin(); l != layers.rend(); ++l) {
        if (!(*l)->visible || (*l)->locked) continue;
        for (auto e = (*l)->elements.rbegin(); e != (*l)->elements.rend(); ++e)
            if ((*e)->visible && !(*e)->locked && HitElement(view, **e, x, y)) return e->get();
    }
    return nullptr;
}

// Odd numbers up to 7 are corners and even ones up to 8 are edge middles, both read from the
// turned corners, so the handles follow the element's angle.
TScenePoint HandlePoint(const TSceneView& view, const TSceneElement& element, int handle) {
    const auto c = uSceneGeometry::ElementCornersOnScreen(view, element);
    const auto mid = [](TScenePoint a, TScenePoint b) { return TScenePoint{(a.X + b.X) / 2, (a.Y + b.Y) / 2}; };
    switch (handle) {
    case 1: return c[0];
    case 2: return mid(c[0], c[1]);
    case 3: return c[1];
    case 4: return mid(c[1], c[2]);
    case 5: return c[2];
    case 6: return mid(c[2], c[3]);
    case 7: return c[3];
    case 8: return mid(c[3], c[0]);
    case 9: {
        const TScenePoint top = mid(c[0], c[1]);
        // The knob stands 22 pixels beyond the middle of the top edge, along the element's own
        // upward direction: straight above at 0 degrees, to the right of that edge at 90.
        const double a = uSceneGeometry::ElementAngle(element) * Pi / 180.0;
        return {top.X + static_cast<std::int64_t>(std::nearbyint(22 * std::sin(a))),
                top.Y - static_cast<std::int64_t>(std::nearbyint(22 * std::cos(a)))};
    }
    default: return {};
    }
}

int HandleAt(const TSceneView& view, const TSceneElement* selected, std::int64_t x, std::int64_t y) {
    if (!selected) return 0;
    const auto inside = [&](int k) {
        const TScenePoint p = HandlePoint(view, *selected, k);
        // A handle catches a square of 12 by 12 pixels, from 6 before its point to 5 after it.
        return p.X - 6 <= x && x < p.X + 6 && p.Y - 6 <= y && y < p.Y + 6;
    };
    // An element that can rotate answers only with its knob; a miss there does not go on to the
    // resize handles.
    if (uSceneGeometry::CanRotate(*selected)) return inside(9) ? 9 : 0;
    // On a small element the squares overlap, and then the lowest handle number wins.
    if (uSceneGeometry::CanResize(*selected))
        for (int k = 1; k <= 8; ++k)
            if (inside(k)) return k;
    return 0;
}

void SnapToObjects(const TSceneView& view, const QList<std::int32_t>& selection, const TSceneRect& pressBounds,
                   std::int64_t& dx, std::int64_t& dy, TSceneGuides& guides) {
    // Cleared before the early return, so guides from an earlier drag position do not linger.
    guides = {};
    if (!view.SnapToObjects || !view.Document) return;
    const TSceneDocument& doc = *view.Document;
    // Converts 6 canvas pixels to room pixels: 12 at zoom 0.5, 2 at zoom 4. The minimum of 1 keeps
    // snapping alive at high zoom, where the division rounds to 0.
    const std::int64_t t = std::max<std::int64_t>(1, std::llround(6.0 / uSceneGeometry::Zoom(view)));
    // The incoming dx and dy are already applied here, so distances are measured from where the
    // drag would put the bounds.
    const TSceneRect moving{pressBounds.Left + dx, pressBounds.Top + dy, pressBounds.Right + dx, pressBounds.Bottom + dy};
    const std::int64_t mx[3] = {moving.Left, (moving.Left + moving.Right) / 2, moving.Right};
    const std::int64_t my[3] = {moving.Top, (moving.Top + moving.Bottom) / 2, moving.Bottom};
    std::int64_t bestX = 0, bestY = 0;
    const auto test = [t](const std::int64_t (&cand)[3], const std::int64_t (&mov)[3], bool& on, std::int64_t& guide,
                          std::int64_t& best) {
        for (std::int64_t c : cand)
            for (std::int64_t m : mov) {
                const std::int64_t d = c - m;
                // Compares each of three candidate lines with each of three moving lines and keeps
                // the smallest distance. Equal distances keep the earlier find, so the room,
                // tested first, beats an object just as near.
                if (std::llabs(d) <= t && (!on || std::llabs(d) < std::llabs(best))) best = d, guide = c, on = true;
            }
    };
    const auto candidate = [&](const TSceneRect& r) {
        const std::int64_t cx[3] = {r.Left, (r.Left + r.Right) / 2, r.Right};
        const std::int64_t cy[3] = {r.Top, (r.Top + r.Bottom) / 2, r.Bottom};
        test(cx, mx, guides.VerticalOn, guides.X, bestX);
        test(cy, my, guides.HorizontalOn, guides.Y, bestY);
    };
    candidate({0, 0, doc.worldWidth, doc.worldHeight});
    for (const auto& layer : doc.layers) {
        if (!layer->visible || layer->kind != lkEntities) continue;
        // Selected elements travel with the drag, so their own rectangles must not attract it.
        // Locked elements and layers still do.
        for (const auto& e : layer->elements)
            if (e->visible && !selection.contains(e->id)) candidate(uSceneGeometry::ElementRect(view, *e));
    }
    // The axes are settled separately, so x may align with one object and y with another.
    if (guides.VerticalOn) dx += bestX;
    if (guides.HorizontalOn) dy += bestY;
}

TScenePoint MoveDragOffset(const TSceneView& view, const QList<std::int32_t>& selection, const TSceneMoveDrag& drag,
                           TScenePoint p, bool noSnap, TSceneGuides& guides) {
    const std::int64_t x0 = uSceneGeometry::RoomCoord(drag.StartX), y0 = uSceneGeometry::RoomCoord(drag.StartY);
    const std::int64_t tx = x0 + p.X - drag.Press.X, ty = y0 + p.Y - drag.Press.Y;
    if (noSnap || !view.Document) {
        guides = {};
        return {tx - x0, ty - y0};
    }
    // It is the frame corner that gets rounded, and the result is turned back into an offset. With
    // start 50, anchor 8, a pointer move of 10 and step 16, the corner 52 rounds to 48, so dx is
    // 48 + 8 - 50 = 6.
    std::int64_t dx = SnapValue(view, tx - drag.Anchor.X, view.Document->snapX) + drag.Anchor.X - x0;
    std::int64_t dy = SnapValue(view, ty - drag.Anchor.Y, view.Document->snapY) + drag.Anchor.Y - y0;
    SnapToObjects(view, selection, drag.Bounds, dx, dy, guides);
    return {dx, dy};
}

TScenePoint LayerMoveOffset(TScenePoint press, TScenePoint p, TScenePoint offsetAtPress, TScenePoint step) {
    const auto axis = [](std::int64_t moved, std::int64_t start, std::int64_t s) {
        const double st = static_cast<double>(std::max<std::int64_t>(1, s));
        // The whole offset is rounded, not just the movement: start 5, moved 10 and step 8 give
        // 16. A step below 1 counts as 1.
        return static_cast<std::int64_t>(std::nearbyint(static_cast<double>(moved + start) / st) * st);
    };
    return {axis(p.X - press.X, offsetAtPress.X, step.X), axis(p.Y - press.Y, offsetAtPress.Y, step.Y)};
}

namespace {
// The point relative to a layer's picture, wrapped on a repeating axis; false
// outside it.
bool layerPoint(const TSceneView& view, const TSceneLayer& layer, std::int64_t x, std::int64_t y, std::int64_t& lx,
                std::int64_t& ly) {
    std::int64_t w = 0, h = 0;
    if (!uSceneGeometry::LayerPictureSize(view, layer, w, h)) return false;
    const TScenePoint shift = uSceneGeometry::LayerParallaxShift(view, &layer);
    lx = x - (static_cast<std::int64_t>(layer.offsetX) + shift.X);
    ly = y - (static_cast<std::int64_t>(layer.offsetY) + shift.Y);
    // % keeps the sign of v, so size is added before the second %: -3 with size 16 gives 13. The
    // size must not be zero.
    const auto wrap = [](std::int64_t v, std::int64_t size) { return ((v % size) + size) % size; };
    if (layer.wrapX) lx = wrap(lx, w);
    if (layer.wrapY) ly = wrap(ly, h);
    return lx >= 0 && lx < w && ly >= 0 && ly < h;
}

bool contentAt(const TSceneView& view, const TSceneLayer& layer, std::int64_t lx, std::int64_t ly) {
    if (layer.kind == lkTiles) {
        const TSceneTilemapAsset* map = view.Assets->Tilemap(layer.tilemapNodeID);
        if (!map || map->TileWidth <= 0 || map->TileHeight <= 0) return false;
        const std::int64_t cx = lx / map->TileWidth, cy = ly / map->TileHeight;
        const std::int64_t cell = cy * map->MapWidth + cx;
        // The column is checked by itself, because a cx past the row's end would otherwise land on
        // a cell of the next row.
        if (cx >= map->MapWidth || cy >= map->MapHeight || cell < 0 ||
            cell >= static_cast<std::int64_t>(map->Tiles.size()))
            return false;
        // A cell holding 65535 counts as empty, so LayerAt looks further down in its first pass.
        return map->Tiles[static_cast<std::size_t>(cell)] != 65535;
    }
    const QImage* image = uScenePaint::LayerBitmap(view, layer);
    // The bitmap's own size is tested before pixel() reads it; fully transparent pixels count as
    // empty.
    return image && lx < image->width() && ly < image->height() &&
           qAlpha(image->pixel(static_cast<int>(lx), static_cast<int>(ly))) > 0;
}
}  // namespace

int LayerAt(const TSceneView& view, std::int64_t x, std::int64_t y) {
    if (!view.Document || !view.Assets) return -1;
    const auto& layers = view.Document->layers;
    // The first pass asks every eligible layer for real content before the second accepts mere
    // area, so a tile below wins over a transparent spot above it.
    for (int pass = 0; pass < 2; ++pass)
        for (int i = static_cast<int>(layers.size()) - 1; i >= 0; --i) {
            const TSceneLayer& layer = *layers[static_cast<std::size_t>(i)];
            if (!layer.visible || layer.locked || layer.kind == lkEntities) continue;
            std::int64_t lx = 0, ly = 0;
            if (!layerPoint(view, layer, x, y, lx, ly)) continue;
            if (pass == 1 || contentAt(view, layer, lx, ly)) return i;
        }
    return -1;
}

TSceneRect ResizeRect(const TSceneView& view, const TSceneRect& atPress, int handle, TScenePoint p) {
    TSceneRect r = atPress;
    if (handle < 1 || handle > 8 || !view.Document) return r;
    const std::int64_t qx = SnapValue(view, p.X, view.Document->snapX);
    const std::int64_t qy = SnapValue(view, p.Y, view.Document->snapY);
    // The dragged edge stops one pixel short of the opposite one instead of crossing it: with Left
    // 32 and Right 64, pulling handle 8 to 80 gives Left 63.
    if (handle == 1 || handle == 7 || handle == 8) r.Left = std::min(qx, atPress.Right - 1);
    if (handle >= 3 && handle <= 5) r.Right = std::max(qx, r.Left + 1);
    if (handle >= 1 && handle <= 3) r.Top = std::min(qy, atPress.Bottom - 1);
    if (handle >= 5 && handle <= 7) r.Bottom = std::max(qy, r.Top + 1);
    return r;
}

double RotateAngle(double pointerX, double pointerY, double centreX, double centreY, double pressPointerAngle,
                   double startAngle, bool fifteenDegreeSteps) {
    // Adds the pointer's turn since the press to the start angle, so grabbing the knob off its
    // centre causes no jump.
    double a = std::atan2(pointerY - centreY, pointerX - centreX) * 180.0 / Pi - pressPointerAngle + startAngle;
    if (!std::isfinite(a)) return 0;
    // The final angle is rounded, not the turn: start 10 plus a turn of 12 gives 22, which becomes
    // 15.
    if (fifteenDegreeSteps) a = std::nearbyint(a / 15.0) * 15.0;
    // Brings negative angles round as well: -30 becomes 330. A tiny negative value can round up to
    // exactly 360, which the return turns into 0.
    a -= std::floor(a / 360.0) * 360.0;
    return a >= 360.0 ? 0.0 : a;
}
}  // namespace uSceneSnap
