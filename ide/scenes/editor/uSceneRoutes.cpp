/*
 * Finds, places and edits the nodes of a route. PathNodeWorld adds the element's shift, the
 * route's position and the node's offset; PathNodeScreen converts that to canvas pixels. Clicks
 * are tested on the canvas, so their reach is in pixels, whereas the rubber band is tested in
 * world coordinates. The edits change only the route passed in, and undo is left to the caller.
 */
#include "scenes/editor/uSceneRoutes.h"

#include "scenes/editor/uSceneSnap.h"

#include <algorithm>
#include <cmath>

namespace uSceneRoutes {
namespace {
int nodeCount(const TSceneElement& route) {
    return static_cast<int>(std::min<std::size_t>(route.points.size(), 0x7FFFFFFF));
}

// Must run before std::clamp, which would let a NaN through.
double finite(double v) { return std::isfinite(v) ? v : 0.0; }

// Liang-Barsky clipping against a closed box.
bool segmentMeetsBox(double x0, double y0, double x1, double y1, const TSceneRect& r) {
    // t0..t1 is the part of the segment still inside, narrowed by one edge at a time. From (0, 5)
    // to (10, 5) against a box spanning 4..6 across and 0..10 down, the left edge raises t0 to 0.4
    // and the right edge lowers t1 to 0.6, so they meet.
    double t0 = 0, t1 = 1;
    const double dx = x1 - x0, dy = y1 - y0;
    const double p[4] = {-dx, dx, -dy, dy};
    const double q[4] = {x0 - static_cast<double>(r.Left), static_cast<double>(r.Right) - x0,
                         y0 - static_cast<double>(r.Top), static_cast<double>(r.Bottom) - y0};
    for (int i = 0; i < 4; ++i) {
        // The segment runs parallel to this edge, so it is either wholly outside or not limited by
        // it; dividing would fail here. Two nodes at one spot make all four p zero, which leaves a
        // plain point test.
        if (p[i] == 0) {
            if (q[i] < 0) return false;
            continue;
        }
        const double t = q[i] / p[i];
        if (p[i] < 0) t0 = std::max(t0, t);
        else t1 = std::min(t1, t);
        // Strictly greater, so a segment that only touches a corner still counts.
        if (t0 > t1) return false;
    }
    return true;
}
}  // namespace

QPointF PathNodeWorld(const TSceneView& view, const TSceneElement& route, int index) {
    const TScenePoint shift = uSceneGeometry::ElementShift(view, route);
    const bool inRange = index >= 0 && index < nodeCount(route);
    // An index out of range yields the route's own position instead of reading past the nodes.
    const TScenePathPoint p = inRange ? route.points[static_cast<std::size_t>(index)] : TScenePathPoint{};
    const double far = 4.0 * uSceneGeometry::CoordLimit;
    const auto axis = [far](double v) { return std::clamp(finite(v), -far, far); };
    return {static_cast<float>(static_cast<double>(shift.X) + axis(route.x) + axis(p.X)),
            static_cast<float>(static_cast<double>(shift.Y) + axis(route.y) + axis(p.Y))};
}

TScenePoint PathNodeScreen(const TSceneView& view, const TSceneElement& route, int index) {
    const QPointF w = PathNodeWorld(view, route, index);
    return uSceneGeometry::WorldToScreen(view, w.x(), w.y());
}

int PathNodeAt(const TSceneView& view, const TSceneElement& route, std::int64_t x, std::int64_t y) {
    for (int i = nodeCount(route) - 1; i >= 0; --i) {
        const TScenePoint s = PathNodeScreen(view, route, i);
        // The reach is a square: a node at x 100 is hit from 94 to 106.
        if (std::llabs(s.X - x) <= NodeReach && std::llabs(s.Y - y) <= NodeReach) return i;
    }
    return -1;
}

int PathSegmentAt(const TSceneView& view, const TSceneElement& route, std::int64_t x, std::int64_t y) {
    const double px = static_cast<double>(x), py = static_cast<double>(y);
    for (int i = 0; i + 1 < nodeCount(route); ++i) {
        const TScenePoint a = PathNodeScreen(view, route, i), b = PathNodeScreen(view, route, i + 1);
        const double ax = static_cast<double>(a.X), ay = static_cast<double>(a.Y);
        const double dx = static_cast<double>(b.X) - ax, dy = static_cast<double>(b.Y) - ay;
        const double len2 = dx * dx + dy * dy;
        // t is where the click projects onto the segment, and the clamp keeps it between the two
        // nodes. For (0, 0) to (10, 0) and a click at (13, 4), t drops from 1.3 to 1 and the
        // distance is 5, a hit. Coinciding nodes have len2 0 and use t 0 to avoid the division.
        double t = len2 > 0 ? ((px - ax) * dx + (py - ay) * dy) / len2 : 0;
        t = std::clamp(t, 0.0, 1.0);
        if (std::hypot(px - (ax + t * dx), py - (ay + t * dy)) <= SegmentReach) return i;
    }
    return -1;
}

bool PathMeetsRect(const TSceneView& view, const TSceneElement& route, const TSceneRect& rect) {
    const int n = nodeCount(route);
    if (n == 0) return false;
    // The band may have been dragged in any direction, and the tests need its edges in order.
    const TSceneRect r = rect.Normalized();
    // A single node forms no segment, so the loop below would never find it.
    if (n == 1) {
        const QPointF p = PathNodeWorld(view, route, 0);
        return p.x() >= static_cast<double>(r.Left) && p.x() <= static_cast<double>(r.Right) &&
               p.y() >= static_cast<double>(r.Top) && p.y() <= static_cast<double>(r.Bottom);
    }
    for (int i = 0; i + 1 < n; ++i) {
        const QPointF a = PathNodeWorld(view, route, i), b = PathNodeWorld(view, route, i + 1);
        if (segmentMeetsBox(a.x(), a.y(), b.x(), b.y(), r)) return true;
    }
    return false;
}

TScenePathPoint PathPointFromMouse(const TSceneView& view, const TSceneElement& route, TScenePoint roomPoint,
                                   bool noSnap) {
    const TScenePoint shift = uSceneGeometry::ElementShift(view, route);
    std::int64_t x = roomPoint.X - shift.X, y = roomPoint.Y - shift.Y;
    if (!noSnap && view.Document) {
        // Snapping comes before the route's position is taken off, so the node itself lands on the
        // grid even if the route does not. If x snaps to 32 and route.x is 5, the node gets 27.
        x = uSceneSnap::SnapValue(view, x, view.Document->snapX);
        y = uSceneSnap::SnapValue(view, y, view.Document->snapY);
    }
    return {static_cast<double>(x) - finite(route.x), static_cast<double>(y) - finite(route.y)};
}

int AddPathNode(TSceneElement& route, int segment, TScenePathPoint point) {
    // With three nodes, segment 1 puts the new node at index 2 and moves the old last one to 3.
    // Segment 2 or -1 is not a segment, so the point is appended.
    if (segment >= 0 && segment + 1 < nodeCount(route)) {
        route.points.insert(route.points.begin() + segment + 1, point);
        return segment + 1;
    }
    route.points.push_back(point);
    return nodeCount(route) - 1;
}

bool DeletePathNode(TSceneElement& route, int index) {
    if (index < 0 || index >= nodeCount(route)) return false;
    route.points.erase(route.points.begin() + index);
    // The erased node may have been the leftmost or topmost one, so the origin has to be worked
    // out again.
    route.NormalizePath();
    return true;
}

bool ReversePath(TSceneElement& route) {
    if (route.points.size() < 2) return false;
    // Only the order changes, not the extent, so no normalising is needed.
    std::reverse(route.points.begin(), route.points.end());
    return true;
}

bool MirrorPath(TSceneElement& route, bool horizontal) {
    if (route.points.size() < 2) return false;
    double m = horizontal ? route.points[0].X : route.points[0].Y;
    for (const auto& p : route.points) m = std::max(m, horizontal ? p.X : p.Y);
    // Each value becomes its distance from the largest: X of 0, 10, 30 turns into 30, 20, 0. The
    // maximum must be complete before the first write.
    for (auto& p : route.points) (horizontal ? p.X : p.Y) = m - (horizontal ? p.X : p.Y);
    route.NormalizePath();
    return true;
}
}  // namespace uSceneRoutes
