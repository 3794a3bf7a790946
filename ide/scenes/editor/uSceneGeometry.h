// The room canvas's geometry as plain functions over the model: room pixels to
// canvas pixels and back, element rectangles (pivots, parallax shifts, turns),
// the content bounds, the canvas size and the zoom arithmetic. The window
// keeps a TSceneView and calls these; the tests and the fuzz target call them
// without a window. Numbers from a file may be anything: coordinates are
// clamped to +-CoordLimit and all sums are 64-bit, so no value overflows.
#pragma once

#include "scenes/model/uSceneTypes.h"

#include <QPointF>
#include <array>
#include <cstdint>

class TSceneAssets;

struct TScenePoint {
    std::int64_t X = 0, Y = 0;
    bool operator==(const TScenePoint&) const = default;
};

// Left and top inside, right and bottom outside.
struct TSceneRect {
    std::int64_t Left = 0, Top = 0, Right = 0, Bottom = 0;
    std::int64_t Width() const { return Right - Left; }
    std::int64_t Height() const { return Bottom - Top; }
    bool IsEmpty() const { return Right <= Left || Bottom <= Top; }
    TSceneRect Normalized() const;
    TSceneRect United(const TSceneRect& other) const;
    bool operator==(const TSceneRect&) const = default;
};

// What the canvas shows of a room and how.
struct TSceneView {
    const TSceneDocument* Document = nullptr;
    TSceneAssets* Assets = nullptr;  // none: sprites pivot at their centre, layers have no picture
    bool SnapToGrid = true;
    bool SnapToObjects = true;
    bool DeviceScreen = true;
    double PreviewX = 0, PreviewY = 0;  // the tab's preview camera, before clamping
    std::int64_t OriginX = 0, OriginY = 0;  // the room point at canvas pixel (48, 48)
};

namespace uSceneGeometry {
constexpr std::int64_t CoordLimit = 16777216;
constexpr int Margin = 48;
constexpr double MinZoom = 0.1, MaxZoom = 8.0, MinReadZoom = 0.05;
// The largest size a widget may take.
constexpr std::int64_t MaxCanvasSide = 16777215;

// A room coordinate rounded half to even and clamped; NaN reads as 0.
std::int64_t RoomCoord(double value);
double ClampZoom(double zoom);

double Zoom(const TSceneView& view);
TScenePoint WorldToScreen(const TSceneView& view, double x, double y);
TScenePoint ScreenToWorld(const TSceneView& view, std::int64_t sx, std::int64_t sy);
QPointF WorldToScreenF(const TSceneView& view, double x, double y);

TScenePoint PreviewCameraPos(const TSceneView& view);
// The layer holding an element, or none.
const TSceneLayer* ElementLayer(const TSceneDocument& document, const TSceneElement& element);
TScenePoint LayerParallaxShift(const TSceneView& view, const TSceneLayer* layer);
bool IsOnDecorLayer(const TSceneView& view, const TSceneElement& element);
TScenePoint ElementShift(const TSceneView& view, const TSceneElement& element);

// The pivot a sprite is placed by: the sprite file's, scaled to the drawn
// size, else the centre; (0, 0) for every other kind.
TScenePoint ElementPivot(const TSceneView& view, const TSceneElement& element);
TSceneRect ElementRect(const TSceneView& view, const TSceneElement& element);
void SetElementRect(const TSceneView& view, TSceneElement& element, const TSceneRect& rect);
bool CanRotate(const TSceneElement& element);
bool CanResize(const TSceneElement& element);
double ElementAngle(const TSceneElement& element);
QPointF ElementCentre(const TSceneView& view, const TSceneElement& element);
// Top-left, top-right, bottom-right, bottom-left, turned about the centre.
std::array<QPointF, 4> ElementCorners(const TSceneView& view, const TSceneElement& element);
std::array<TScenePoint, 4> ElementCornersOnScreen(const TSceneView& view, const TSceneElement& element);
TSceneRect ElementBounds(const TSceneView& view, const TSceneElement& element);

// The pixel size of a tile or image layer's picture; false when it has none.
bool LayerPictureSize(const TSceneView& view, const TSceneLayer& layer, std::int64_t& width, std::int64_t& height);
TSceneRect ContentBounds(const TSceneView& view, bool withRepeatBands);

struct TSceneCanvasSize {
    std::int64_t OriginX = 0, OriginY = 0;
    std::int64_t Width = 1, Height = 1;
    std::int64_t AnchorX = 0, AnchorY = 0;  // where the content without repeat bands starts
};
TSceneCanvasSize CanvasSize(const TSceneView& view);
// Where the canvas sits in a client area: centred when smaller, else at 0.
std::int64_t CanvasOffset(std::int64_t canvasSide, std::int64_t clientSide);

// One axis of a zoom kept at an anchor: the scroll position that puts the
// room point under the anchor back under the same window pixel.
struct TSceneZoomAxis {
    double OldZoom = 1, NewZoom = 1;
    std::int64_t OldOrigin = 0, NewOrigin = 0;
    std::int64_t OldOffset = 0, NewOffset = 0;  // the canvas's place in the scroll box
    std::int64_t Anchor = 0;  // canvas pixel
    std::int64_t Scroll = 0;
};
std::int64_t ZoomScroll(const TSceneZoomAxis& axis);
// The zoom that fits a content box into a client area (0 when it has no size).
double FitZoom(const TSceneRect& content, std::int64_t clientWidth, std::int64_t clientHeight);

// Repeats of a picture of `size` from `origin` meeting [start, end): at most
// 65; false for an empty side.
bool RepeatRange(std::int64_t start, std::int64_t end, std::int64_t origin, std::int64_t size, std::int64_t& first,
                 std::int64_t& last);
}  // namespace uSceneGeometry
