// Painting a room as the game draws it (background, tile and image layers
// with their repeats, sprites, images, shapes and zones) into a picture whose
// top-left corner lies at a given canvas pixel. The canvas paints its back
// buffer with it, and RenderRoom pictures a whole room with it for the
// render service and kivo-scenerender.
#pragma once

#include "scenes/editor/uSceneGeometry.h"

#include <QImage>
#include <QSize>

class QPainter;

namespace uScenePaint {
// The canvas's colour outside the room.
constexpr QRgb CanvasBackground = 0xFF1E2027;

// The picture of a tile or image layer at its size in room pixels, or none.
const QImage* LayerBitmap(const TSceneView& view, const TSceneLayer& layer);
// `target` should be ARGB32 premultiplied.
void PaintLayers(QImage& target, const TSceneView& view, std::int64_t left, std::int64_t top);
// The same onto any painter, over the rectangle (0, 0, size).
void PaintLayers(QPainter& painter, QSize size, const TSceneView& view, std::int64_t left, std::int64_t top);
// The whole room as the editor shows it without grid, handles or guides, at
// scale (1 at least), fitted to maxSide (1 to 8192) pixels on its longer side
// when larger; usedScale gets the scale used. Its pictures come from assets
// (none: drawn as unreadable ones). A null image when it cannot be made.
QImage RenderRoom(const TSceneDocument& document, TSceneAssets* assets, double scale, double* usedScale,
                  int maxSide = 8192);
}  // namespace uScenePaint
