// The canvas tools' arithmetic: grid snapping, what lies under the pointer,
// the handles of the one selected element, snapping a move onto other
// objects, and the rectangle and angle a resize or turn drag gives. Room
// pixels unless named canvas pixels.
#pragma once

#include "scenes/uSceneGeometry.h"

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

// The rectangle a resize handle dragged to `p` gives, from the rectangle at
// the press; never narrower or lower than 1.
TSceneRect ResizeRect(const TSceneView& view, const TSceneRect& atPress, int handle, TScenePoint p);
// The angle in [0, 360) a turn drag gives; canvas pixels, angles in degrees.
double RotateAngle(double pointerX, double pointerY, double centreX, double centreY, double pressPointerAngle,
                   double startAngle, bool fifteenDegreeSteps);
}  // namespace uSceneSnap
