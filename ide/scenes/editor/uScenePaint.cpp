/*
 * Works out which part of the room a window of the canvas shows, then paints the background,
 * picture layers and elements there, in layer order. PaintLayers puts that room rectangle in a
 * TPainting, which the helpers use to turn room pixels into target pixels and to cut picture
 * copies. Picture layers share one tiling routine and elements go through paintElement; both hand
 * the painter on at full opacity. RenderRoom sizes an image, reloads the room into a private copy
 * and runs the same painting over it.
 */
#include "scenes/editor/uScenePaint.h"

#include "scenes/editor/uSceneAssets.h"
#include "scenes/model/uSceneColor.h"
#include "shell/IdeServices.h"

#include <QPainter>
#include <algorithm>
#include <cmath>

using namespace uSceneGeometry;

namespace uScenePaint {
namespace {
// Canvas pixels handed to the painter: far outside any picture, never near
// the limits of its numbers.
constexpr double PaintLimit = 1e7;

// Left and Top are the canvas pixel at the target's corner, so both conversions subtract them.
// Visible has to be filled before a picture is drawn, since the tiling is cut to it.
struct TPainting {
    QPainter& Painter;
    const TSceneView& View;
    std::int64_t Left, Top;
    TSceneRect Visible;  // room pixels

    QPointF screen(double x, double y) const {
        const QPointF p = WorldToScreenF(View, x, y);
        return {std::clamp(p.x() - static_cast<double>(Left), -PaintLimit, PaintLimit),
                std::clamp(p.y() - static_cast<double>(Top), -PaintLimit, PaintLimit)};
    }
    // Edges are whole pixels here. The -1 is needed because a QRect built from two points includes
    // its second point: edges at 10 and 20 give pixels 10 to 19, a width of 10. The clamp comes
    // before the cast to int, which might not hold a far-off edge.
    QRect screenRect(const TSceneRect& r) const {
        const TScenePoint a = WorldToScreen(View, static_cast<double>(r.Left), static_cast<double>(r.Top));
        const TScenePoint b = WorldToScreen(View, static_cast<double>(r.Right), static_cast<double>(r.Bottom));
        const auto c = [](std::int64_t v) { return static_cast<int>(std::clamp<std::int64_t>(v, -10000000, 10000000)); };
        return QRect(QPoint(c(a.X - Left), c(a.Y - Top)), QPoint(c(b.X - Left) - 1, c(b.Y - Top) - 1));
    }
};

QColor withAlpha(QRgb rgb, int alpha) {
    QColor c = QColor::fromRgb(rgb);
    c.setAlpha(alpha);
    return c;
}

// One axis of a picture's placement: the region drawn and whether it repeats.
struct TAxis {
    std::int64_t Start = 0, End = 0;
    bool Repeats = false;
};

// Draws the copies of a picture that meet both the region and the visible room. Copy (0, 0) sits
// at (ox, oy) and is w by h room pixels; an axis that does not repeat keeps the index range 0 to
// 0, so it has one copy.
void drawPicture(TPainting& p, const QImage& picture, std::int64_t ox, std::int64_t oy, std::int64_t w, std::int64_t h,
                 TAxis ax, TAxis ay, int opacity) {
    if (w <= 0 || h <= 0 || opacity <= 0) return;
    // Cutting to the visible room first bounds the number of copies by the view, not by the room's
    // size.
    const std::int64_t x0 = std::max(ax.Start, p.Visible.Left), x1 = std::min(ax.End, p.Visible.Right);
    const std::int64_t y0 = std::max(ay.Start, p.Visible.Top), y1 = std::min(ay.End, p.Visible.Bottom);
    if (x1 <= x0 || y1 <= y0) return;
    std::int64_t fx = 0, lx = 0, fy = 0, ly = 0;
    if (ax.Repeats && !RepeatRange(x0, x1, ox, w, fx, lx)) return;
    if (ay.Repeats && !RepeatRange(y0, y1, oy, h, fy, ly)) return;
    const double sx = static_cast<double>(picture.width()) / static_cast<double>(w);
    const double sy = static_cast<double>(picture.height()) / static_cast<double>(h);
    p.Painter.setOpacity(opacity / 255.0);
    for (std::int64_t j = fy; j <= ly; ++j)
        for (std::int64_t i = fx; i <= lx; ++i) {
            // Each copy is cut to the region and its source is cut to match. With ox 10, w 64 and
            // a region from 100 to 200, copy 1 spans 74 to 138, is drawn from 100 to 138, and its
            // source starts 26 room pixels in, times sx.
            const std::int64_t cl = ox + i * w, ct = oy + j * h;
            const std::int64_t l = std::max(cl, x0), t = std::max(ct, y0);
            const std::int64_t r = std::min(cl + w, x1), b = std::min(ct + h, y1);
            if (r <= l || b <= t) continue;
            const QRectF source(static_cast<double>(l - cl) * sx, static_cast<double>(t - ct) * sy,
                                static_cast<double>(r - l) * sx, static_cast<double>(b - t) * sy);
            const QPointF a = p.screen(static_cast<double>(l), static_cast<double>(t));
            const QPointF z = p.screen(static_cast<double>(r), static_cast<double>(b));
            p.Painter.drawImage(QRectF(a, z), picture, source);
        }
    p.Painter.setOpacity(1.0);
}

void paintPictureLayer(TPainting& p, const TSceneLayer& layer, int opacity) {
    const QImage* picture = LayerBitmap(p.View, layer);
    std::int64_t w = 0, h = 0;
    if (!picture || !LayerPictureSize(p.View, layer, w, h)) return;
    const TSceneDocument& doc = *p.View.Document;
    const TScenePoint shift = LayerParallaxShift(p.View, &layer);
    const std::int64_t ox = std::clamp<std::int64_t>(layer.offsetX, -CoordLimit, CoordLimit) + shift.X;
    const std::int64_t oy = std::clamp<std::int64_t>(layer.offsetY, -CoordLimit, CoordLimit) + shift.Y;
    const std::int64_t roomW = std::max(1, doc.worldWidth), roomH = std::max(1, doc.worldHeight);
    // A wrapped axis fills the room from edge to edge; one that is not wrapped covers its single
    // copy, which may reach past the room.
    const TAxis ax = layer.wrapX ? TAxis{0, roomW, true} : TAxis{ox, ox + w, false};
    const TAxis ay = layer.wrapY ? TAxis{0, roomH, true} : TAxis{oy, oy + h, false};
    drawPicture(p, *picture, ox, oy, w, h, ax, ay, opacity);
    // A faint copy one picture beyond each room edge shows the repeat.
    const int faint = opacity * 96 / 255;
    // The strips keep ox and oy, so the pattern runs on across the room's edge. When both axes
    // wrap, each strip stays within the room on its other axis, and the corners outside get no
    // copy.
    if (layer.wrapX) {
        drawPicture(p, *picture, ox, oy, w, h, {-w, 0, true}, ay, faint);
        drawPicture(p, *picture, ox, oy, w, h, {roomW, roomW + w, true}, ay, faint);
    }
    if (layer.wrapY) {
        drawPicture(p, *picture, ox, oy, w, h, ax, {-h, 0, true}, faint);
        drawPicture(p, *picture, ox, oy, w, h, ax, {roomH, roomH + h, true}, faint);
    }
}

// The result may point into mirrored, which the caller must keep until the picture is drawn. The
// asset's own frame stays as it is, since QImage::mirrored returns a new image.
const QImage* elementPicture(const TSceneView& view, const TSceneElement& e, QImage& mirrored) {
    if (!view.Assets) return nullptr;
    if (e.kind == ekSprite) {
        const QImage* frame = view.Assets->SpriteFrame(e.resourceNodeID, e.frame);
        if (!frame || frame->isNull()) return nullptr;
        if (!e.flipX && !e.flipY) return frame;
        mirrored = frame->mirrored(e.flipX, e.flipY);
        return &mirrored;
    }
    const QImage* image = view.Assets->Image(e.resourceNodeID);
    return image && image->width() > 1 ? image : nullptr;
}

void paintElement(TPainting& p, const TSceneElement& e, int opacity) {
    QPainter& g = p.Painter;
    const TSceneRect room = ElementRect(p.View, e);
    const QPointF a = p.screen(static_cast<double>(room.Left), static_cast<double>(room.Top));
    const QPointF b = p.screen(static_cast<double>(room.Right), static_cast<double>(room.Bottom));
    const QRectF r(a, b);
    const QRect area = p.screenRect(room);
    // A 1-pixel stroke of a QRect covers one pixel more than the rectangle.
    const QRect outline = area.adjusted(0, 0, -1, -1);
    g.setBrush(Qt::NoBrush);
    if (e.kind == ekSprite || e.kind == ekImage) {
        QImage mirrored;
        const QImage* picture = elementPicture(p.View, e, mirrored);
        if (!picture) {
            g.setPen(QPen(withAlpha(0xFF5050, 200), 1));
            g.drawRect(outline);
            return;
        }
        g.setOpacity(opacity / 255.0);
        const double angle = ElementAngle(e);
        if (angle == 0) {
            g.drawImage(r, *picture);
        } else {
            // The origin moves to the centre so that the rotation turns the picture about its
            // middle. The save and restore keep the turned axes and the smoothing hint from
            // reaching later elements.
            g.save();
            g.setRenderHint(QPainter::SmoothPixmapTransform);
            g.translate(r.center());
            g.rotate(angle);
            g.drawImage(QRectF(-r.width() / 2, -r.height() / 2, r.width(), r.height()), *picture);
            g.restore();
        }
        g.setOpacity(1.0);
        return;
    }
    // A filled shape has no pen, as a stroke would widen it. The brush is cleared afterwards, or
    // the next outline drawn would be filled.
    const auto shape = [&](std::int32_t kind, const QColor& colour, bool filled) {
        g.setPen(filled ? QPen(Qt::NoPen) : QPen(colour, 1));
        g.setBrush(filled ? QBrush(colour) : QBrush(Qt::NoBrush));
        if (kind == 1) g.drawEllipse(filled ? r : QRectF(outline));
        else if (kind == 2) g.drawLine(a, QPointF(b.x() - 1, b.y() - 1));
        else if (filled) g.fillRect(area, colour);
        else g.drawRect(outline);
        g.setBrush(Qt::NoBrush);
    };
    if (e.kind == ekShape) {
        QColor colour = SceneColor(e.shapeColor);
        colour.setAlpha(opacity);
        g.setPen(QPen(colour, 1));
        // Lines do not go through shape: with shapeFilled set it would take the pen away and the
        // line would not show. The end point is pulled back by one because b lies just past the
        // last pixel.
        if (e.shapeKind == 2) g.drawLine(a, QPointF(b.x() - 1, b.y() - 1));
        else shape(e.shapeKind, colour, e.shapeFilled);
        return;
    }
    if (e.kind == ekMarker) {
        if (e.showInGame) {
            QColor colour = SceneColor(e.shapeColor);
            colour.setAlpha(opacity);
            shape(0, colour, e.shapeFilled);
        } else {
            g.fillRect(area, withAlpha(0xFF8080, 40));
            g.setPen(QPen(withAlpha(0xFF8080, 200), 1));
            g.drawRect(outline);
        }
        // The pen is set again because shape leaves none behind after a filled rectangle.
        g.setPen(QPen(withAlpha(0xFF8080, 120), 1));
        g.drawLine(area.topLeft(), area.bottomRight());
        g.drawLine(area.topRight(), area.bottomLeft());
    }
}
}  // namespace

// The caller borrows the picture. An image of 1 by 1 pixel counts as none, as does a tile layer
// with a negative node ID.
const QImage* LayerBitmap(const TSceneView& view, const TSceneLayer& layer) {
    if (!view.Assets) return nullptr;
    if (layer.kind == lkTiles && layer.tilemapNodeID >= 0) {
        const TSceneTilemapAsset* map = view.Assets->Tilemap(layer.tilemapNodeID);
        return map && !map->Bitmap.isNull() ? &map->Bitmap : nullptr;
    }
    if (layer.kind == lkImage) {
        const QImage* image = view.Assets->Image(layer.imageNodeID);
        return image && !image->isNull() && !(image->width() == 1 && image->height() == 1) ? image : nullptr;
    }
    return nullptr;
}

void PaintLayers(QImage& target, const TSceneView& view, std::int64_t left, std::int64_t top) {
    if (target.isNull()) return;
    QPainter painter(&target);
    PaintLayers(painter, target.size(), view, left, top);
}

void PaintLayers(QPainter& painter, QSize size, const TSceneView& view, std::int64_t left, std::int64_t top) {
    painter.fillRect(QRect(QPoint(0, 0), size), QColor::fromRgb(CanvasBackground));
    const TSceneDocument* doc = view.Document;
    if (!doc || size.isEmpty()) return;
    const double z = Zoom(view);
    // The inverse of the room to canvas conversion: at zoom 2 with origin 0, canvas pixel Margin +
    // 101 is room position 50.5.
    const auto roomUnits = [z](std::int64_t canvas, std::int64_t origin) {
        return static_cast<double>(canvas - Margin) / z + static_cast<double>(origin);
    };
    // Clamped while still a double, because casting a value outside the range of int64 is
    // undefined.
    const auto clampRoom = [](double v) { return static_cast<std::int64_t>(std::clamp(v, -8.0 * CoordLimit, 8.0 * CoordLimit)); };
    TPainting p{painter, view, left, top, {}};
    // Rounded outwards so that partly shown room pixels count: 50.5 becomes 50 on the left, and 51
    // + 1 = 52 on the right.
    p.Visible = {clampRoom(std::floor(roomUnits(left, view.OriginX))), clampRoom(std::floor(roomUnits(top, view.OriginY))),
                 clampRoom(std::ceil(roomUnits(left + size.width(), view.OriginX)) + 1),
                 clampRoom(std::ceil(roomUnits(top + size.height(), view.OriginY)) + 1)};
    const TSceneRect room{0, 0, std::max(1, doc->worldWidth), std::max(1, doc->worldHeight)};
    painter.fillRect(p.screenRect(room), SceneColor(doc->backgroundColor));

    const TSceneLayer* active = doc->ActiveLayer();
    const bool pictureActive = active && active->kind != lkEntities;
    for (const auto& layer : doc->layers) {
        if (!layer->visible) continue;
        int opacity = layer->opacity;
        if (layer->kind != lkEntities) {
            // While a picture layer is active the other picture layers drop to half, 255 to 127.
            // Entity layers keep their opacity, and with an entity layer active nothing is dimmed.
            if (pictureActive && layer.get() != active) opacity /= 2;
            paintPictureLayer(p, *layer, opacity);
            continue;
        }
        for (const auto& e : layer->elements) {
            if (!e->visible || e->kind == ekPath) continue;
            const TSceneRect b = ElementBounds(view, *e);
            if (b.Right <= p.Visible.Left || b.Left >= p.Visible.Right || b.Bottom <= p.Visible.Top ||
                b.Top >= p.Visible.Bottom)
                continue;
            paintElement(p, *e, opacity);
        }
    }
}

QImage RenderRoom(const TSceneDocument& document, TSceneAssets* assets, double scale, double* usedScale, int maxSide) {
    // Stays 0 on each early return; the real scale is written once the image is done.
    if (usedScale) *usedScale = 0;
    // Written as a negation so that a NaN scale also becomes 1.
    if (!(scale >= 1)) scale = 1;
    maxSide = std::clamp(maxSide, 1, 8192);
    const int w = std::max(1, document.worldWidth), h = std::max(1, document.worldHeight);
    const int longer = std::max(w, h);
    // A valid room of any size is painted, fitted to maxSide when too big.
    int bw, bh;
    if (longer * scale <= maxSide) {
        bw = std::max(1, static_cast<int>(std::nearbyint(w * scale)));
        bh = std::max(1, static_cast<int>(std::nearbyint(h * scale)));
    } else {
        // The longer side is set to maxSide itself, not to a rounded product. A room of 20000 by
        // 5000 with maxSide 8192 gets scale 0.4096 and an image of 8192 by 2048. The minimum of 1
        // keeps a very thin room from getting a side of zero.
        scale = static_cast<double>(maxSide) / longer;
        bw = w == longer ? maxSide : std::max(1, static_cast<int>(std::nearbyint(w * scale)));
        bh = w == longer ? std::max(1, static_cast<int>(std::nearbyint(h * scale))) : maxSide;
    }
    // A copy read back from the room's text, as the editor opens it, at the
    // scale with every layer shown.
    TSceneDocument copy;
    try {
        copy.LoadFromText(document.AsText());
    } catch (const EIdeError&) {
        return {};
    }
    copy.editorZoom = scale;
    copy.editorLayer = -1;
    QImage image(bw, bh, QImage::Format_ARGB32);
    if (image.isNull()) return {};
    image.fill(SceneColor(copy.backgroundColor));
    TSceneView view;
    view.Document = &copy;
    view.Assets = assets;
    view.DeviceScreen = false;
    {
        QPainter painter(&image);
        // Room pixel (0, 0) on the image's corner.
        const TScenePoint room = WorldToScreen(view, 0, 0);
        PaintLayers(painter, image.size(), view, room.X, room.Y);
    }
    if (usedScale) *usedScale = scale;
    return image;
}
}  // namespace uScenePaint
