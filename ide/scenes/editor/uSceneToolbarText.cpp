/*
 * Builds the editor's status, zoom and log texts and decides which canvas menu items are enabled,
 * from the passed values alone. The status line and the zoom label share percent(), so they show
 * the same number.
 */
#include "scenes/editor/uSceneToolbarText.h"

#include <cmath>

namespace {
// An infinite or NaN zoom shows as 100, because lround has no usable result for it; 0.333 gives
// 33.
int percent(double zoom) { return std::isfinite(zoom) ? static_cast<int>(std::lround(zoom * 100)) : 100; }
}  // namespace

QString SceneStatusReadOut(const TSceneDocument* doc, int selectedCount, double zoom) {
    // An empty editor says where a room is made.
    if (!doc) return "No scene open. A room is made with \"New Scene\": in the explorer's tool bar, or a right-click on its Scenes folder.";
    QString text = QString("%1     world %2x%3 px     %4 layers     %5 objects     %6 selected     zoom %7%")
                       .arg(doc->name)
                       .arg(doc->worldWidth)
                       .arg(doc->worldHeight)
                       .arg(doc->layers.size())
                       .arg(doc->ElementCount())
                       .arg(selectedCount)
                       .arg(percent(zoom));
    if (doc->ReadOnly)
        text += QString("     READ ONLY (file version %1, this IDE understands %2)").arg(doc->FileVersion).arg(2);
    return text;
}

QString SceneZoomLabel(double zoom) { return QString("%1%").arg(percent(zoom)); }

QString GenerateStatusText(const TSceneDocument& doc, const QString& fileName, const QString& message) {
    // A message replaces the whole text, including the warning about generation being off.
    if (!message.isEmpty()) return message;
    if (doc.generate) return "Generated " + fileName + "   ->   import \"" + fileName + "\"";
    return "Generated " + fileName +
           "   -   WARNING: \"Generate .kvo\" is off for this room, so a Build will not refresh it.";
}

QString GenerateLogLine(const QString& fileName) { return "Scene Editor: generated Code/" + fileName; }

TSceneCanvasMenu SceneCanvasMenuState(int selectedCount, bool clipboardHasObjects, bool activeIsObjectLayer,
                                      bool routeSelected, int routeNodes, bool nodeHit) {
    TSceneCanvasMenu m;
    const bool any = selectedCount > 0;
    m.Cut = m.Copy = m.Duplicate = m.Delete = m.Order = m.SnapToGrid = any;
    m.Paste = clipboardHasObjects && activeIsObjectLayer;
    // One object has nothing to line up with, and distributing needs at least one object between
    // two outer ones.
    m.Align = selectedCount > 1;
    m.Distribute = selectedCount > 2;
    m.MoveToLayer = any && activeIsObjectLayer;
    m.RouteItemsShown = routeSelected;
    m.DeleteNode = routeSelected && nodeHit;
    // Reversing needs two nodes to change the order; RouteItemsShown depends on the selection
    // alone.
    m.Reverse = routeSelected && routeNodes >= 2;
    m.SelectAll = activeIsObjectLayer;
    return m;
}
