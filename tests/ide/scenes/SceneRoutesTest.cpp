// Routes on the canvas: node and segment hits in canvas pixels, the band,
// where new nodes go, and the node edits, each leaving the route normalised.
#include "scenes/editor/uSceneRoutes.h"
#include "scenes/editor/uSceneSnap.h"

#include <gtest/gtest.h>

using namespace uSceneRoutes;

namespace {
// Sets up a document with one entity layer and one route, plus a view onto it, for tests of hits,
// the band and node edits. The document owns the route, and route is a plain pointer into it. The
// view points at doc too, so a Room has to stay where it was built. Node positions are relative to
// the route's x and y, which normalising moves to the left and top of the nodes.
struct Room {
    TSceneDocument doc;
    TSceneView view;
    TSceneElement* route = nullptr;
    explicit Room(std::vector<TScenePathPoint> nodes) {
        doc.layers.clear();
        TSceneLayer* layer = doc.AddLayer("Things", lkEntities);
        auto e = std::make_unique<TSceneElement>();
        e->id = doc.NewElementId();
        e->kind = ekPath;
        e->points = std::move(nodes);
        e->NormalizePath();
        layer->elements.push_back(std::move(e));
        // Taken from the layer because e is empty after the move.
        route = layer->elements.back().get();
        view.Document = &doc;  // origin 0: room (x, y) is canvas (x + 48, y + 48)
    }
    // Adds the route's x so that tests compare places in the room, which must hold even when
    // normalising shifts the origin and the relative points.
    std::vector<double> xs() const {
        std::vector<double> out;
        for (const auto& p : route->points) out.push_back(route->x + p.X);
        return out;
    }
};
}  // namespace

TEST(SceneRoutes, NodeAndSegmentHits) {
    Room room({{0, 0}, {100, 0}, {104, 0}, {104, 100}});
    // Nodes are hit within 6 pixels on each axis, a square: 6 left and 6 above node 1 still
    // counts, though that is about 8.5 away. Segments use the true distance, up to 8. Where
    // several segments are in reach the first wins: at (102, 3) segment 2 is nearest, yet the
    // answer is 0.
    struct Case {
        std::int64_t x, y;
        int node, segment;
    } cases[] = {
        {48 + 102, 48 + 3, 2, 0},  // within 6 of nodes 1 and 2: the later one
        {48 + 94, 48 - 6, 1, 0},
        {48 + 50, 48 + 8, -1, 0},   // 8 pixels off the first segment
        {48 + 50, 48 + 9, -1, -1},
        {48 + 111, 48 + 50, -1, 2},
        {48 - 9, 48, -1, -1},       // past the first node's end cap
    };
    for (const Case& c : cases) {
        EXPECT_EQ(PathNodeAt(room.view, *room.route, c.x, c.y), c.node) << c.x << "," << c.y;
        EXPECT_EQ(PathSegmentAt(room.view, *room.route, c.x, c.y), c.segment) << c.x << "," << c.y;
    }
    // A segment of length 0 counts as its first node.
    Room dot({{5, 5}, {5, 5}});
    // 8 straight to the side is a hit, but 7 and 7 is about 9.9 away and misses, so the reach
    // around the point is round.
    EXPECT_EQ(PathSegmentAt(dot.view, *dot.route, 48 + 5 + 8, 48 + 5), 0);
    EXPECT_EQ(PathSegmentAt(dot.view, *dot.route, 48 + 5 + 7, 48 + 5 + 7), -1);

    // As an element: hit near a node or a segment, in room pixels.
    EXPECT_TRUE(uSceneSnap::HitElement(room.view, *room.route, 50, 5));
    EXPECT_FALSE(uSceneSnap::HitElement(room.view, *room.route, 50, 30));
}

TEST(SceneRoutes, TheBandMeetsNodesAndSegments) {
    Room line({{0, 0}, {100, 100}});
    EXPECT_TRUE(PathMeetsRect(line.view, *line.route, {40, 40, 60, 60})) << "the band on the line";
    EXPECT_TRUE(PathMeetsRect(line.view, *line.route, {-10, -10, 200, 200})) << "the line in the band";
    // From x 60 on, the line is at y 60 or lower down, while the band ends at y 40. Comparing the
    // band with the route's bounding box alone would wrongly report a hit.
    EXPECT_FALSE(PathMeetsRect(line.view, *line.route, {60, 0, 100, 40}));
    EXPECT_TRUE(PathMeetsRect(line.view, *line.route, {100, 100, 120, 120})) << "edges count";
    // A single node has no segment, so the node itself has to be tested against the band.
    Room one({{30, 30}});
    EXPECT_TRUE(PathMeetsRect(one.view, *one.route, {30, 30, 40, 40}));
    EXPECT_FALSE(PathMeetsRect(one.view, *one.route, {31, 31, 40, 40}));
    Room none({});
    EXPECT_FALSE(PathMeetsRect(none.view, *none.route, {-100, -100, 100, 100}));
}

TEST(SceneRoutes, NewNodesAreSnappedAndInsertedOrAppended) {
    Room room({{0, 0}, {32, 0}, {64, 0}});
    room.route->x = 16, room.route->y = 16;
    room.doc.snapX = room.doc.snapY = 16;
    // Snapping happens in room pixels, before the route's position is subtracted: (41, 23) goes to
    // (48, 16) on the grid of 16, then to (32, 0) relative to the route. With the last argument
    // true the grid is skipped, giving (25, 7).
    TScenePathPoint p = PathPointFromMouse(room.view, *room.route, {41, 23}, false);
    EXPECT_DOUBLE_EQ(p.X, 48 - 16);
    EXPECT_DOUBLE_EQ(p.Y, 16 - 16);
    p = PathPointFromMouse(room.view, *room.route, {41, 23}, true);
    EXPECT_DOUBLE_EQ(p.X, 25);
    EXPECT_DOUBLE_EQ(p.Y, 7);

    // The second argument is a segment index, and the result is the index of the new node. Segment
    // 1 joins nodes 1 and 2, so the new node lands at 2; -1 appends.
    EXPECT_EQ(AddPathNode(*room.route, 1, {50, 10}), 2) << "on the line between nodes 2 and 3: node 3";
    EXPECT_DOUBLE_EQ(room.route->points[2].X, 50);
    EXPECT_EQ(AddPathNode(*room.route, -1, {80, 0}), 4);
    EXPECT_EQ(AddPathNode(*room.route, 4, {90, 0}), 5) << "past the last segment appends";
}

TEST(SceneRoutes, EditsNormaliseAndTheLastNodeEmptiesTheRoute) {
    Room room({{0, 0}, {10, 5}, {40, 20}});
    // Mirroring stays inside the route's own box, x becoming 40 - x, so 0, 10, 40 turns into 40,
    // 30, 0 while position and width hold.
    EXPECT_TRUE(MirrorPath(*room.route, true));
    EXPECT_EQ(room.xs(), (std::vector<double>{40, 30, 0}));
    EXPECT_EQ(room.route->x, 0);
    EXPECT_EQ(room.route->w, 40);
    EXPECT_TRUE(MirrorPath(*room.route, false));
    EXPECT_DOUBLE_EQ(room.route->points[0].Y, 20);

    EXPECT_TRUE(ReversePath(*room.route));
    EXPECT_EQ(room.xs(), (std::vector<double>{0, 30, 40}));

    // The nodes now stand at 100, 130 and 140. Deleting the first must leave the others in place,
    // so x moves to 130 and the points are shifted back by 30.
    room.route->x = 100;
    EXPECT_TRUE(DeletePathNode(*room.route, 0));
    EXPECT_EQ(room.xs(), (std::vector<double>{130, 140}));
    EXPECT_DOUBLE_EQ(room.route->points[0].X, 0) << "normalised: x is the nodes' left";
    EXPECT_FALSE(DeletePathNode(*room.route, 2));
    EXPECT_FALSE(DeletePathNode(*room.route, -1));
    EXPECT_TRUE(DeletePathNode(*room.route, 1));
    // With one node left there is nothing to reverse or mirror, and false reports no change. That
    // node can still be deleted; the element stays, with no points.
    EXPECT_FALSE(ReversePath(*room.route));
    EXPECT_FALSE(MirrorPath(*room.route, true));
    EXPECT_TRUE(DeletePathNode(*room.route, 0));
    EXPECT_TRUE(room.route->points.empty());
}
