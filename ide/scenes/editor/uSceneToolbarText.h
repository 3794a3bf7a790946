// The texts of the scene editor's status line and the enabled items of its
// canvas menu, without a window.
#pragma once

#include "scenes/model/uSceneTypes.h"

#include <QString>

// The read-out ("No scene open" without a room).
QString SceneStatusReadOut(const TSceneDocument* doc, int selectedCount, double zoom);
QString SceneZoomLabel(double zoom);
// The status line after Generate wrote the room's file (message: what the
// write returned, if anything), and the output log's line.
QString GenerateStatusText(const TSceneDocument& doc, const QString& fileName, const QString& message);
QString GenerateLogLine(const QString& fileName);

struct TSceneCanvasMenu {
    bool Cut = false, Copy = false, Paste = false, Duplicate = false, Delete = false, Order = false, Align = false,
         Distribute = false, MoveToLayer = false, SnapToGrid = false, RouteItemsShown = false, DeleteNode = false,
         Reverse = false, SelectAll = false;
    bool operator==(const TSceneCanvasMenu&) const = default;
};
// routeSelected: a route is the single selection (with nodes, and whether
// the click hit one of them).
TSceneCanvasMenu SceneCanvasMenuState(int selectedCount, bool clipboardHasObjects, bool activeIsObjectLayer,
                                      bool routeSelected, int routeNodes, bool nodeHit);
