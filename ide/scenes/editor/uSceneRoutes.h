// Routes on the canvas: hit tests of their nodes and segments (canvas pixels),
// the rubber-band test, where a new node goes, and the node edits. Node
// positions are relative to the route element; the edits that end a gesture
// normalise the route so its x, y is the nodes' top-left again.
#pragma once

#include "scenes/editor/uSceneGeometry.h"

namespace uSceneRoutes {
constexpr int NodeReach = 6;     // pixels on each axis
constexpr int SegmentReach = 8;  // pixels from the line

QPointF PathNodeWorld(const TSceneView& view, const TSceneElement& route, int index);
TScenePoint PathNodeScreen(const TSceneView& view, const TSceneElement& route, int index);
// The later node wins when two lie within reach.
int PathNodeAt(const TSceneView& view, const TSceneElement& route, std::int64_t x, std::int64_t y);
int PathSegmentAt(const TSceneView& view, const TSceneElement& route, std::int64_t x, std::int64_t y);
// Edges of the band count as inside.
bool PathMeetsRect(const TSceneView& view, const TSceneElement& route, const TSceneRect& rect);
TScenePathPoint PathPointFromMouse(const TSceneView& view, const TSceneElement& route, TScenePoint roomPoint,
                                   bool noSnap);

// Inserts after `segment` when it is one of the route's, else appends; the
// new node's index.
int AddPathNode(TSceneElement& route, int segment, TScenePathPoint point);
// False for an index out of range. The route is normalised while nodes remain;
// an empty route is for the caller to remove.
bool DeletePathNode(TSceneElement& route, int index);
// Both need two nodes; false (nothing changed) otherwise.
bool ReversePath(TSceneElement& route);
bool MirrorPath(TSceneElement& route, bool horizontal);
}  // namespace uSceneRoutes
