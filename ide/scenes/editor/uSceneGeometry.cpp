/*
 * Maps between room coordinates and canvas pixels, and works out where elements, layers and the
 * whole canvas lie. A screen position is zoom * (world - origin) + Margin, with the origin taken
 * from the view. CanvasSize derives the origin from ContentBounds, so both mappings agree with the
 * canvas only while the view carries that origin. Element rectangles are built from position,
 * pivot and parallax shift, and corners, centre and bounds all follow from them. Coordinates and
 * sizes are clamped on the way in, so that bad numbers in a scene file cannot overflow the 64-bit
 * sums.
 */
#include "scenes/editor/uSceneGeometry.h"

#include "scenes/editor/uSceneAssets.h"

#include <algorithm>
#include <cmath>

namespace uSceneGeometry {
namespace {
constexpr double Pi = 3.14159265358979323846;

// NaN becomes 0 and infinities become the limit. Both must be settled before the cast, which is
// undefined for values outside the integer's range.
std::int64_t clampDouble(double v, std::int64_t limit) {
    if (std::isnan(v)) return 0;
    const double l = static_cast<double>(limit);
    return static_cast<std::int64_t>(std::clamp(v, -l, l));
}

// Sizes from a file are clamped like coordinates, so sums stay small.
std::int64_t side(std::int32_t v) { return std::clamp<std::int64_t>(v, -CoordLimit, CoordLimit); }

std::int64_t roundedDouble(double v) { return clampDouble(std::nearbyint(v), 4 * CoordLimit); }
}  // namespace

// Rounds to the nearest integer, with halves going to the even one in the default rounding mode:
// 10.5 gives 10 and 11.5 gives 12.
std::int64_t RoomCoord(double value) { return clampDouble(std::nearbyint(value), CoordLimit); }

double ClampZoom(double zoom) {
    if (std::isnan(zoom)) return 1.0;
    return std::clamp(zoom, MinZoom, MaxZoom);
}

double Zoom(const TSceneView& view) {
    if (!view.Document) return 1.0;
    const double z = view.Document->editorZoom;
    // Written as a negated comparison so that NaN also lands here and yields MinReadZoom. A finite
    // zoom above MaxZoom is passed on as it is.
    if (!(z >= MinReadZoom)) return MinReadZoom;
    return std::isfinite(z) ? z : MaxZoom;
}

// The unrounded counterpart of WorldToScreen, for drawing at fractions of a pixel. NaN counts as 0
// here as well.
QPointF WorldToScreenF(const TSceneView& view, double x, double y) {
    const double z = Zoom(view);
    const double far = 4.0 * CoordLimit;
    const double cx = std::isnan(x) ? 0.0 : std::clamp(x, -far, far);
    const double cy = std::isnan(y) ? 0.0 : std::clamp(y, -far, far);
    return {z * (cx - static_cast<double>(view.OriginX)) + Margin, z * (cy - static_cast<double>(view.OriginY)) + Margin};
}

TScenePoint WorldToScreen(const TSceneView& view, double x, double y) {
    const double z = Zoom(view);
    const auto axis = [z](double v, std::int64_t origin) {
        const double c = std::isnan(v) ? 0.0 : std::clamp(v, -4.0 * CoordLimit, 4.0 * CoordLimit);
        // With zoom 2 and origin -100, a world x of 50 gives 2 * 150 = 300, plus Margin.
        return roundedDouble(z * (c - static_cast<double>(origin))) + Margin;
    };
    return {axis(x, view.OriginX), axis(y, view.OriginY)};
}

TScenePoint ScreenToWorld(const TSceneView& view, std::int64_t sx, std::int64_t sy) {
    const double z = Zoom(view);
    // floor, not truncation, keeps pixels left of the origin apart from those right of it. At zoom
    // 2, one pixel before the margin gives -0.5 and so -1, where truncation would give 0; six and
    // seven pixels past it both give 3.
    return {clampDouble(std::floor(static_cast<double>(sx - Margin) / z), 4 * CoordLimit) + view.OriginX,
            clampDouble(std::floor(static_cast<double>(sy - Margin) / z), 4 * CoordLimit) + view.OriginY};
}

TScenePoint PreviewCameraPos(const TSceneView& view) {
    if (!view.Document) return {};
    std::int32_t lowX = 0, highX = 0, lowY = 0, highY = 0;
    view.Document->CameraRange(false, lowX, highX);
    view.Document->CameraRange(true, lowY, highY);
    const auto clampAxis = [](double v, std::int64_t low, std::int64_t high) {
        std::int64_t c = RoomCoord(v);
        // Two separate tests instead of std::clamp, which is undefined when low exceeds high. Here
        // the high end wins in that case.
        if (c < low) c = low;
        if (c > high) c = high;
        return c;
    };
    return {clampAxis(view.PreviewX, lowX, highX), clampAxis(view.PreviewY, lowY, highY)};
}

const TSceneLayer* ElementLayer(const TSceneDocument& document, const TSceneElement& element) {
    // Searches by address first, so the very object is found even if ids repeat. The lookup by id
    // serves an element that is not itself in the document, such as a copy.
    for (const auto& layer : document.layers)
        for (const auto& e : layer->elements)
            if (e.get() == &element) return layer.get();
    TSceneLayer* found = nullptr;
    return document.FindElement(element.id, &found) ? found : nullptr;
}

TScenePoint LayerParallaxShift(const TSceneView& view, const TSceneLayer* layer) {
    // Parallax shows only in the device screen view. An ordinary entities layer is not shifted
    // either, while a decor one is.
    if (!view.Document || !layer || !view.DeviceScreen || layer->isSceneMap) return {};
    if (layer->kind == lkEntities && !layer->isDecor) return {};
    const TScenePoint camera = PreviewCameraPos(view);
    const auto axis = [](std::int64_t c, std::int64_t o, double p) {
        const double moved = static_cast<double>(o) - static_cast<double>(c) * (std::isfinite(p) ? p : 0.0);
        // The shift moves the layer in room space so that it appears at offset - camera * parallax
        // on the device screen. With camera 200, offset 10 and parallax 0.5, moved is -90 and the
        // shift 100: the layer lands at 110, which is 90 left of the camera. Parallax 1 gives no
        // shift, and 0 makes the layer follow the camera.
        return (c - o) + clampDouble(std::trunc(moved), 4 * CoordLimit);
    };
    return {axis(camera.X, layer->offsetX, layer->parallaxX), axis(camera.Y, layer->offsetY, layer->parallaxY)};
}

namespace {
// Only decor layers are searched: every paint and hit test asks this of
// every element, and most rooms have none.
const TSceneLayer* decorLayerOf(const TSceneDocument& document, const TSceneElement& element) {
    for (const auto& layer : document.layers) {
        if (layer->kind != lkEntities || !layer->isDecor) continue;
        for (const auto& e : layer->elements)
            if (e.get() == &element) return layer.get();
    }
    return nullptr;
}
}  // namespace

bool IsOnDecorLayer(const TSceneView& view, const TSceneElement& element) {
    return view.Document && decorLayerOf(*view.Document, element);
}

TScenePoint ElementShift(const TSceneView& view, const TSceneElement& element) {
    // The view is tested before the layer search, so the normal view skips that search.
    if (!view.DeviceScreen || !view.Document) return {};
    const TSceneLayer* layer = decorLayerOf(*view.Document, element);
    return layer ? LayerParallaxShift(view, layer) : TScenePoint{};
}

TScenePoint ElementPivot(const TSceneView& view, const TSceneElement& element) {
    if (element.kind != ekSprite) return {};
    // Half the size is the default, 16 for a width of 33, and SpritePivot receives it by reference
    // to put the asset's own pivot in its place. Other kinds are placed by their top left corner.
    int px = element.w / 2, py = element.h / 2;
    if (view.Assets) view.Assets->SpritePivot(element.resourceNodeID, element.w, element.h, px, py);
    return {side(px), side(py)};
}

// The element's unrotated box in room coordinates, with exclusive right and bottom edges. A sprite
// 32 wide at x 100 with its pivot at 16 and no shift spans 84 to 116.
TSceneRect ElementRect(const TSceneView& view, const TSceneElement& element) {
    const TScenePoint pivot = ElementPivot(view, element);
    const TScenePoint shift = ElementShift(view, element);
    TSceneRect r;
    r.Left = RoomCoord(element.x) - pivot.X + shift.X;
    r.Top = RoomCoord(element.y) - pivot.Y + shift.Y;
    r.Right = r.Left + side(element.w);
    r.Bottom = r.Top + side(element.h);
    return r;
}

// The inverse of ElementRect: a left of 84 with a width of 32 and a pivot of 16 gives x 100 again.
// Sizes below 1 become 1, so an inside-out rectangle has to be normalized by the caller.
void SetElementRect(const TSceneView& view, TSceneElement& element, const TSceneRect& rect) {
    const auto size = [](std::int64_t v) { return static_cast<std::int32_t>(std::clamp<std::int64_t>(v, 1, CoordLimit)); };
    element.w = size(rect.Width());
    element.h = size(rect.Height());
    // Asked for only after w and h are set, because the pivot depends on the size. With the old
    // size the element would jump as it is resized.
    const TScenePoint pivot = ElementPivot(view, element);
    const TScenePoint shift = ElementShift(view, element);
    element.x = static_cast<double>(rect.Left + pivot.X - shift.X);
    element.y = static_cast<double>(rect.Top + pivot.Y - shift.Y);
}

bool CanRotate(const TSceneElement& element) { return element.kind == ekSprite || element.kind == ekImage; }
bool CanResize(const TSceneElement& element) { return element.kind == ekShape || element.kind == ekMarker; }

double ElementAngle(const TSceneElement& element) {
    // An angle stored on a kind that cannot rotate is ignored, and one that is not finite counts
    // as 0.
    if (!CanRotate(element) || !std::isfinite(element.angle)) return 0;
    return element.angle;
}

QPointF ElementCentre(const TSceneView& view, const TSceneElement& element) {
    const TSceneRect r = ElementRect(view, element);
    // Halves are kept, so an odd size has its centre between two pixels. The narrowing to float
    // holds halves exactly only below 8,388,608.
    return {static_cast<float>(static_cast<double>(r.Left + r.Right) / 2.0),
            static_cast<float>(static_cast<double>(r.Top + r.Bottom) / 2.0)};
}

// Turns the box about its centre, not its pivot. The order is top left, top right, bottom right,
// bottom left, and as y grows downwards a positive angle turns clockwise. For a box of 40 by 20 at
// the origin turned by 90 degrees, the top left corner goes to (30, -10).
std::array<QPointF, 4> ElementCorners(const TSceneView& view, const TSceneElement& element) {
    const TSceneRect r = ElementRect(view, element);
    const QPointF c = ElementCentre(view, element);
    const double a = ElementAngle(element) * Pi / 180.0;
    const double cs = std::cos(a), sn = std::sin(a);
    const auto turn = [&](std::int64_t x, std::int64_t y) {
        const double dx = static_cast<double>(x) - c.x(), dy = static_cast<double>(y) - c.y();
        return QPointF(c.x() + dx * cs - dy * sn, c.y() + dy * cs + dx * sn);
    };
    return {turn(r.Left, r.Top), turn(r.Right, r.Top), turn(r.Right, r.Bottom), turn(r.Left, r.Bottom)};
}

std::array<TScenePoint, 4> ElementCornersOnScreen(const TSceneView& view, const TSceneElement& element) {
    const auto corners = ElementCorners(view, element);
    std::array<TScenePoint, 4> out;
    for (int i = 0; i < 4; ++i) out[i] = WorldToScreen(view, corners[i].x(), corners[i].y());
    return out;
}

TSceneRect ElementBounds(const TSceneView& view, const TSceneElement& element) {
    // Without a rotation the integer box is returned as it is, which avoids the trip through
    // floating point.
    if (ElementAngle(element) == 0) return ElementRect(view, element);
    const auto corners = ElementCorners(view, element);
    double minX = corners[0].x(), maxX = minX, minY = corners[0].y(), maxY = minY;
    for (const QPointF& p : corners) {
        minX = std::min(minX, p.x()), maxX = std::max(maxX, p.x());
        minY = std::min(minY, p.y()), maxY = std::max(maxY, p.y());
    }
    const std::int64_t far = 4 * CoordLimit;
    // Rounds outwards, so that no part of a turned element falls outside its bounds.
    return {clampDouble(std::floor(minX), far), clampDouble(std::floor(minY), far), clampDouble(std::ceil(maxX), far),
            clampDouble(std::ceil(maxY), far)};
}

bool LayerPictureSize(const TSceneView& view, const TSceneLayer& layer, std::int64_t& width, std::int64_t& height) {
    // Zeroed first, so that a layer without a picture does not leave the sizes of an earlier one.
    width = height = 0;
    if (!view.Assets) return false;
    if (layer.kind == lkTiles && layer.tilemapNodeID >= 0) {
        const TSceneTilemapAsset* map = view.Assets->Tilemap(layer.tilemapNodeID);
        if (!map || map->Bitmap.isNull()) return false;
        width = map->PixelWidth(), height = map->PixelHeight();
    } else if (layer.kind == lkImage) {
        const QImage* image = view.Assets->Image(layer.imageNodeID);
        // An image of 1 by 1 pixel counts as no picture.
        if (!image || image->isNull() || (image->width() == 1 && image->height() == 1)) return false;
        width = image->width(), height = image->height();
    } else {
        return false;
    }
    return width > 0 && height > 0;
}

TSceneRect ContentBounds(const TSceneView& view, bool withRepeatBands) {
    const TSceneDocument* doc = view.Document;
    // A fallback size for a view without a document. With one, the room is taken to be at least 1
    // by 1.
    if (!doc) return {0, 0, 640, 480};
    const std::int64_t roomW = std::max<std::int64_t>(1, side(doc->worldWidth));
    const std::int64_t roomH = std::max<std::int64_t>(1, side(doc->worldHeight));
    TSceneRect bounds{0, 0, roomW, roomH};
    for (const auto& layer : doc->layers) {
        if (layer->kind == lkEntities) {
            bool any = false;
            TSceneRect u;
            for (const auto& e : layer->elements) {
                const TSceneRect b = ElementBounds(view, *e);
                // Starts from the first element's own box, so the default rectangle is not merged
                // in.
                u = any ? u.United(b) : b;
                any = true;
            }
            if (any) bounds = bounds.United(u);
            continue;
        }
        std::int64_t w = 0, h = 0;
        if (!LayerPictureSize(view, *layer, w, h)) continue;
        const std::int64_t ox = side(layer->offsetX), oy = side(layer->offsetY);
        TSceneRect r{ox, oy, ox + w, oy + h};
        // A wrapped layer fills the room on that axis, so its offset drops out. The bands add one
        // picture on each side: a 256 wide picture in a 1000 wide room spans -256 to 1256 with
        // them and 0 to 1000 without.
        if (layer->wrapX) r.Left = withRepeatBands ? -w : 0, r.Right = withRepeatBands ? roomW + w : roomW;
        if (layer->wrapY) r.Top = withRepeatBands ? -h : 0, r.Bottom = withRepeatBands ? roomH + h : roomH;
        bounds = bounds.United(r);
    }
    const std::int64_t sx = std::clamp<std::int64_t>(doc->snapX, 0, CoordLimit);
    const std::int64_t sy = std::clamp<std::int64_t>(doc->snapY, 0, CoordLimit);
    // One snap step of room is added on each side; a negative step counts as 0.
    bounds.Left -= sx, bounds.Right += sx, bounds.Top -= sy, bounds.Bottom += sy;
    bounds.Left = std::min<std::int64_t>(bounds.Left, 0);
    bounds.Top = std::min<std::int64_t>(bounds.Top, 0);
    return bounds;
}

TSceneCanvasSize CanvasSize(const TSceneView& view) {
    TSceneCanvasSize size;
    if (!view.Document) return size;
    const TSceneRect a = ContentBounds(view, true);
    const TSceneRect b = ContentBounds(view, false);
    const double z = Zoom(view);
    size.OriginX = a.Left, size.OriginY = a.Top;
    const auto extent = [z](std::int64_t v) {
        const std::int64_t scaled = std::max<std::int64_t>(1, roundedDouble(static_cast<double>(v) * z));
        // The margins are added after scaling, so they keep their width at any zoom. The cap
        // shortens the canvas and leaves the zoom alone.
        return std::min<std::int64_t>(scaled + 2 * Margin, MaxCanvasSide);
    };
    size.Width = extent(a.Width());
    size.Height = extent(a.Height());
    // The anchor is how far the content proper lies from the canvas origin, in pixels. With a band
    // of 256 on the left and zoom 0.5 it is 128.
    size.AnchorX = roundedDouble(z * static_cast<double>(b.Left - a.Left));
    size.AnchorY = roundedDouble(z * static_cast<double>(b.Top - a.Top));
    return size;
}

// Centres a canvas smaller than its window: 600 in 800 gives 100. A larger one starts at 0 and is
// scrolled.
std::int64_t CanvasOffset(std::int64_t canvasSide, std::int64_t clientSide) {
    return canvasSide < clientSide ? (clientSide - canvasSide) / 2 : 0;
}

// Finds the scroll position that keeps the world point under the anchor at the same place in the
// window. From zoom 1 to 2 with origins, offsets and scroll at 0 and the anchor 100 past the
// margin, the point is 100, it moves to 200, and the scroll becomes 100.
std::int64_t ZoomScroll(const TSceneZoomAxis& a) {
    // Guards the division below against a zoom of zero or less.
    const double oldZoom = a.OldZoom > 0 ? a.OldZoom : MinReadZoom;
    const double p = static_cast<double>(a.OldOrigin) + static_cast<double>(a.Anchor - Margin) / oldZoom;
    const std::int64_t w = a.OldOffset + a.Anchor - a.Scroll;
    const std::int64_t moved = roundedDouble((p - static_cast<double>(a.NewOrigin)) * a.NewZoom);
    // Only the lower end is limited here; the result may exceed the scroll range of the new
    // canvas.
    return std::max<std::int64_t>(0, a.NewOffset + moved + Margin - w);
}

// The smaller of the two ratios makes both sides fit: 1000 by 500 in a usable area of 500 by 500
// gives 0.5. An empty content returns 0, which is no usable zoom, so the caller must test for it.
double FitZoom(const TSceneRect& content, std::int64_t clientWidth, std::int64_t clientHeight) {
    if (content.Width() <= 0 || content.Height() <= 0) return 0;
    const double cw = static_cast<double>(std::max<std::int64_t>(1, clientWidth - 2 * Margin));
    const double ch = static_cast<double>(std::max<std::int64_t>(1, clientHeight - 2 * Margin));
    return ClampZoom(std::min(cw / static_cast<double>(content.Width()), ch / static_cast<double>(content.Height())));
}

// Finds the indexes of the repeats touching start to end, where repeat n begins at origin + n *
// size and last is included. From -10 to 300 with size 256 and origin 0, that is -1 to 1.
bool RepeatRange(std::int64_t start, std::int64_t end, std::int64_t origin, std::int64_t size, std::int64_t& first,
                 std::int64_t& last) {
    first = last = 0;
    if (size <= 0 || end <= start) return false;
    // Integer division truncates towards zero, so -10 / 256 would give 0 and lose the repeat left
    // of the origin; the correction makes it -1.
    const auto floorDiv = [](std::int64_t a, std::int64_t b) { return a / b - ((a % b != 0) && ((a < 0) != (b < 0))); };
    first = floorDiv(start - origin, size);
    // Limits the range to 65 repeats, so a tiny picture across a wide span does not cause an
    // endless row of draws.
    last = std::min(floorDiv(end - origin, size), first + 64);
    return true;
}
}  // namespace uSceneGeometry

// Orders the edges on each axis, so a rectangle dragged up or to the left gets a positive size.
TSceneRect TSceneRect::Normalized() const {
    return {std::min(Left, Right), std::min(Top, Bottom), std::max(Left, Right), std::max(Top, Bottom)};
}

// Takes the outer edges as they are: unlike QRect, an empty rectangle is not skipped and still
// stretches the result to its position.
TSceneRect TSceneRect::United(const TSceneRect& o) const {
    return {std::min(Left, o.Left), std::min(Top, o.Top), std::max(Right, o.Right), std::max(Bottom, o.Bottom)};
}
