// The canvas tools' arithmetic: grid snapping, what lies under the pointer,
// the handles of the one selected element, snapping a move onto other
// objects, and the rectangle and angle a resize or turn drag gives. Room
// pixels unless named canvas pixels.
#pragma once

#include "scenes/editor/uSceneGeometry.h"

#include <QList>

namespace uSceneSnap {
std::int64_t SnapValue(const TSceneView& view, std::int64_t value, std::int64_t step);
std::int64_t SnapPivoted(const TSceneView& view, std::int64_t value, std::int64_t step, std::int64_t pivot,
                         std::int64_t size);

bool HitElement(const TSceneView& view, const TSceneElement& element, std::int64_t x, std::int64_t y);
// Touching edges do not count; a turned element by separating axes.
bool ElementMeetsRect(const TSceneView& view, const TSceneElement& element, const TSceneRect& rect);
// The topmost visible, unlocked element on a visible, unlocked layer.
TSceneElement* ElementAt(const TSceneView& view, std::int64_t x, std::int64_t y);

// Handles 1 to 8 go round the turned corners from the top-left; 9 is the
// rotation knob. Canvas pixels.
TScenePoint HandlePoint(const TSceneView& view, const TSceneElement& element, int handle);
// 0 when none; `selected` is the only selected element, or none.
int HandleAt(const TSceneView& view, const TSceneElement* selected, std::int64_t x, std::int64_t y);

struct TSceneGuides {
    bool VerticalOn = false, HorizontalOn = false;
    std::int64_t X = 0, Y = 0;
};
// Moves (dx, dy) onto the nearest edge or centre of the room or an unselected
// object within 6 canvas pixels; the guides show where.
void SnapToObjects(const TSceneView& view, const QList<std::int32_t>& selection, const TSceneRect& pressBounds,
                   std::int64_t& dx, std::int64_t& dy, TSceneGuides& guides);

// A move drag's offset for every selected element: the primary element's
// frame corner (its position minus `anchor`, the sprite pivot) on the grid,
// then onto other objects; pixel by pixel with `noSnap` (Alt), no guides.
struct TSceneMoveDrag {
    double StartX = 0, StartY = 0;  // the primary element's position at the press
    TScenePoint Anchor;
    TScenePoint Press;  // room pixels
    TSceneRect Bounds;  // the selection's rectangles at the press
};
TScenePoint MoveDragOffset(const TSceneView& view, const QList<std::int32_t>& selection, const TSceneMoveDrag& drag,
                           TScenePoint p, bool noSnap, TSceneGuides& guides);
// The layer move drag's offsets: whole steps from the offsets at the press.
TScenePoint LayerMoveOffset(TScenePoint press, TScenePoint p, TScenePoint offsetAtPress, TScenePoint step);
// The topmost visible, unlocked tile or image layer under a room point: first
// one whose content there is not empty, else one whose area holds it; -1.
int LayerAt(const TSceneView& view, std::int64_t x, std::int64_t y);

// The rectangle a resize handle dragged to `p` gives, from the rectangle at
// the press; never narrower or lower than 1.
TSceneRect ResizeRect(const TSceneView& view, const TSceneRect& atPress, int handle, TScenePoint p);
// The angle in [0, 360) a turn drag gives; canvas pixels, angles in degrees.
double RotateAngle(double pointerX, double pointerY, double centreX, double centreY, double pressPointerAngle,
                   double startAngle, bool fifteenDegreeSteps);
}  // namespace uSceneSnap
