// What the behaviour overlay draws for one behaviour of an object, as a
// list of strokes and texts in canvas pixels, without a painter. Every
// value a room holds gives bounded geometry: room positions are clamped
// before they are mapped, and a circle that does not cross the view is
// left out.
#pragma once

#include "scenes/model/uSceneTypes.h"

#include <QPointF>
#include <QRectF>
#include <QString>
#include <functional>
#include <vector>

enum TSceneSketchKind : std::int32_t { sskLine, sskCircle, sskRect, sskText };
enum TSceneSketchPen : std::int32_t { sspSolid, sspDashed, sspDotted };

struct TSceneSketch {
    std::int32_t Kind = sskLine;
    std::int32_t Pen = sspSolid;
    QPointF A, B;       // a line's ends, a rectangle's corners, a circle's centre (A) or a text's point
    double Radius = 0;  // circles
    QString Text;
    bool Warning = false;
};
using TSceneSketches = std::vector<TSceneSketch>;

// Room position to canvas pixels (the canvas's mapping).
using TSceneWorldToScreen = std::function<QPointF(double x, double y)>;

void SketchBehaviour(const TSceneDocument& doc, const TSceneElement& element, const TSceneComponent& behaviour,
                     const TSceneWorldToScreen& toScreen, double zoom, const QRectF& view, TSceneSketches& out);
// Every drawn behaviour of the room: visible objects of visible object
// layers, behaviours switched on and known to the catalogue.
void SketchRoomBehaviours(const TSceneDocument& doc, const TSceneWorldToScreen& toScreen, double zoom,
                          const QRectF& view, TSceneSketches& out);
