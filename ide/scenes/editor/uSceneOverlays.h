// What the state-machine overlay draws, without a painter: the state
// colours, the short texts of its card and labels, the rings' radii and
// the dashes of a ring that cross the overlay, and where the card and the
// ring labels go. Any value a room holds gives bounded geometry.
#pragma once

#include "scenes/model/uSceneTypes.h"

#include <QPointF>
#include <QRectF>
#include <QRgb>
#include <QString>
#include <utility>
#include <vector>

// Room coordinates are clamped to this before they reach the screen.
constexpr double SceneOverlayCoordLimit = 16777216.0;

QRgb SceneStateColour(int index, int alpha = 255);

QString BehaviourListText(const TSceneState& state);
QString StateValuesText(const TSceneState& state);
QString ActionShortText(const TSceneAction& action);
QString TransitionShortText(const TSceneTransition& transition);

// A transition's value: its entry, or the field's default when its kind is
// known; trimmed.
QString TransitionValue(const TSceneTransition& transition, const QString& key);
// A number written with a point; false for anything else, infinities and
// "nan" included.
bool OverlayNumber(const QString& text, double& value);
// Whether a "near" transition of the start state fires at once, with the
// two objects that far apart.
bool NearFiresAtStart(bool fartherThan, double dist, double distance);

// The radius of a "near" ring in overlay pixels, 0 for a ring not drawn
// (not a number, or under 3 px).
double NearRingRadius(const QString& dist, double zoom);
// The radius of a "touch" ring around an object of that size, for state i.
double TouchRingRadius(double boundsW, double boundsH, double zoom, int stateIndex);

// A ring is drawn only when its stroke crosses the area: not one wholly
// outside, nor one enclosing it.
bool RingCrossesArea(QPointF centre, double radius, const QRectF& area, double pad = 2.0);
int DashedCircleCount(double radius);
// The indexes of the dashes of a dashed circle that cross the area, in
// order; only those are drawn, whatever the radius.
std::vector<int> VisibleRingDashes(QPointF centre, double radius, const QRectF& area);

// The 5 px strokes (4 px gaps) of a dashed line from a to b that cross the
// area, as pairs of end points; a line of any length gives at most the
// strokes the area can hold.
std::vector<std::pair<QPointF, QPointF>> VisibleLineDashes(QPointF a, QPointF b, const QRectF& area);

// The card beside its object: right of the bounds unless it would end
// within 8 px of the overlay's right edge.
QRectF PlaceStateCard(const QRectF& bounds, double anchorY, double width, double height, double overlayW,
                      double overlayH, bool& onRight);
// A ring label around the centre at radius R; placed holds the rectangles
// already taken, and gets this one.
QRectF PlaceRingLabel(QPointF centre, double radius, double width, double height, bool cardOnRight, double overlayW,
                      double overlayH, std::vector<QRectF>& placed, QPointF& anchor);
