/*
 * Applies layer edits to a room document and words the help and gap warning for a layer. An edit
 * checks its target first and returns without an undo step when it is refused or the value is
 * already set. Single edits then change the document between the step's Begin and Done. Offsets,
 * opacity, parallax and scroll speeds, which can change in quick series, go through PushMerged and
 * set Modified here.
 */
#include "scenes/editor/uSceneLayerEdits.h"

#include "scenes/editor/uSceneAssets.h"
#include "scenes/editor/uSceneObjectEdits.h"
#include "scenes/editor/uSceneRoomEdits.h"

#include <algorithm>
#include <cmath>

namespace {
// Null for an index out of range. The document owns the layer, so the pointer holds only while the
// layer stays in it.
TSceneLayer* layerAt(TSceneDocument& doc, int index) {
    return index >= 0 && index < static_cast<int>(doc.layers.size()) ? doc.layers[index].get() : nullptr;
}

// Tests one axis at both ends of the camera's travel: the picture must start at or before the
// screen's near edge at camLow and still reach the far edge at camHigh. For camera 0 to 400,
// parallax 0.5, screen 800 and a 900 px map at 0, the layer moves 200; 900 - 200 = 700 is less
// than 800, so the text asks for 1000 px.
QString axisWarning(const char* axis, bool wrap, double parallax, double scroll, int offset, int size, int camLow,
                    int camHigh, int screen) {
    if (wrap || size <= 0) return {};
    const QString a = axis;
    if (scroll != 0)
        return QString("Scrolls by itself in %1 without Wrap %1: sooner or later it leaves the screen. Turn on Wrap %1.")
            .arg(a);
    const double travel = double(camHigh) - camLow;
    // At parallax 1 the layer moves with the room and no gap is reported. A NaN or infinite factor
    // must stop here, because converting it to qint64 below has no defined result.
    if (parallax == 1 || travel <= 0 || !std::isfinite(parallax)) return {};
    const double moves = std::ceil(travel * parallax), start = std::floor(camLow * parallax);
    if (!(start < offset || offset + size - start - moves < screen)) return {};
    return QString("Leaves gaps in %1: the camera travels %2 px and this layer moves %3, so it needs %4 px from %5 <= "
                   "%6 (map: %7 at %8). Turn on Wrap %1 or make the map bigger.")
        .arg(a)
        .arg(qint64(travel))
        .arg(qint64(moves))
        .arg(qint64(screen + moves))
        .arg(a.toLower())
        .arg(qint64(start))
        .arg(size)
        .arg(offset);
}
}  // namespace

QString LayerGapWarning(const TSceneDocument& doc, const TSceneLayer& layer, int pictureW, int pictureH) {
    // Without a known picture size there is nothing to measure, so no warning is given.
    if (layer.kind == lkEntities || layer.isSceneMap || pictureW <= 0 || pictureH <= 0) return {};
    std::int32_t low = 0, high = 0;
    doc.CameraRange(false, low, high);
    QString w = axisWarning("X", layer.wrapX, layer.parallaxX, layer.scrollSpeedX, layer.offsetX, pictureW, low, high,
                            doc.viewWidth);
    // One axis at a time: a gap in Y shows only once X has none.
    if (!w.isEmpty()) return w;
    doc.CameraRange(true, low, high);
    return axisWarning("Y", layer.wrapY, layer.parallaxY, layer.scrollSpeedY, layer.offsetY, pictureH, low, high,
                       doc.viewHeight);
}

QString LayerHelpText(const TSceneDocument& doc, const TSceneLayer* layer, int pictureW, int pictureH, bool& warning) {
    // Set first, so the early returns leave it false; only the gap text turns it on.
    warning = false;
    if (!layer) return {};
    if (layer->kind == lkEntities)
        return layer->isDecor
                   ? "Decor layer: its sprites stay out of the scene; the room Draw paints them here, on screen, with "
                     "this parallax. No body, collider, tag or behaviours."
                   : "Object layer. Its objects scroll with the camera as they are: object layers have no parallax. "
                     "Turn on Decor for a background made of sprites.";
    if (layer->kind == lkTiles && layer->isSceneMap)
        return "Scene map: Draw.scene paints it right under the sprites, 1:1 with the camera. Layers above it go in "
               "front.";
    const QString gap = LayerGapWarning(doc, *layer, pictureW, pictureH);
    if (!gap.isEmpty()) {
        warning = true;
        return gap;
    }
    if (layer->kind == lkImage)
        return "Image layer. Parallax 100% scrolls with the camera, 50% at half speed, 0% stays on screen; Scroll moves "
               "it by itself (not animated here). Black is transparent, as in the game.";
    return "Tile layer. Parallax 100% scrolls with the camera, 50% at half speed, 0% stays on screen. Drag the camera "
           "frame to preview.";
}

// shownName is the name the caller displayed for this index. If the layers have shifted since,
// another layer may sit there, and the late text must not rename it.
bool RenameSceneLayer(TSceneEditStep step, int index, const QString& shownName, const QString& text) {
    TSceneLayer* layer = layerAt(step.Doc, index);
    if (!layer || layer->name != shownName || layer->name == text) return false;
    step.Begin();
    layer->name = text;
    step.Done();
    return true;
}

bool ChangeLayerOffset(TSceneDocument& doc, TSceneHistory& history, TSceneRoomHistory& room, int index, int shownX,
                       int shownY, int boxX, int boxY, std::int32_t primaryId) {
    TSceneLayer* layer = layerAt(doc, index);
    if (!layer) return false;
    // Only a box that differs from what was shown counts. With 10, 20 shown and 15, 20 in the
    // boxes, X becomes 15 and Y keeps the stored value, even one outside the limits.
    const int x = boxX != shownX ? std::clamp(boxX, ScenePositionMin, ScenePositionMax) : layer->offsetX;
    const int y = boxY != shownY ? std::clamp(boxY, ScenePositionMin, ScenePositionMax) : layer->offsetY;
    if (x == layer->offsetX && y == layer->offsetY) return false;
    // Has to come before the assignments, as it snapshots the document as it stands.
    history.PushMerged(room, doc, "loffset", primaryId);
    layer->offsetX = x;
    layer->offsetY = y;
    doc.Modified = true;
    return true;
}

bool ChangeLayerOpacity(TSceneDocument& doc, TSceneHistory& history, TSceneRoomHistory& room, int index, int value,
                        std::int32_t primaryId) {
    TSceneLayer* layer = layerAt(doc, index);
    // Keeps the cast to a byte below exact: 300 becomes 255, where a bare cast would wrap it to
    // 44.
    const int v = std::clamp(value, 0, 255);
    if (!layer || layer->opacity == v) return false;
    history.PushMerged(room, doc, "lopacity", primaryId);
    layer->opacity = static_cast<std::uint8_t>(v);
    doc.Modified = true;
    return true;
}

int AddSceneLayer(TSceneEditStep step, std::int32_t kind, std::int32_t imageNodeId) {
    TSceneDocument& doc = step.Doc;
    // Counts layers of all kinds, so with two layers of any kind the new image layer is "Image 3".
    const int number = static_cast<int>(doc.layers.size()) + 1;
    step.Begin();
    int index = 0;
    if (kind == lkImage) {
        auto layer = std::make_unique<TSceneLayer>();
        layer->name = QString("Image %1").arg(number);
        layer->kind = lkImage;
        layer->imageNodeID = imageNodeId;
        // An image layer goes right after the active one: with three layers and 0 active it lands
        // at 1. The clamp keeps the insert position valid when the stored active layer is out of
        // range, as -5 gives 0.
        index = std::clamp(doc.editorLayer + 1, 0, static_cast<int>(doc.layers.size()));
        doc.layers.insert(doc.layers.begin() + index, std::move(layer));
    } else {
        // Any kind other than image or tiles makes an object layer. The index below relies on the
        // new layer being the last.
        doc.AddLayer(QString(kind == lkTiles ? "Tiles %1" : "Objects %1").arg(number), kind == lkTiles ? lkTiles : lkEntities);
        index = static_cast<int>(doc.layers.size()) - 1;
    }
    doc.editorLayer = index;
    step.Done();
    return index;
}

namespace {
// A factor or speed from the file as the whole number its box shows.
int shownNumber(double value, double scale, int max) {
    // NaN would pass through the clamp, and its cast to int is undefined.
    if (!std::isfinite(value)) return 0;
    // Clamping before the cast keeps huge values within int. Negative values show as 0, and halves
    // round to even in the default rounding mode, so 12.5 shows as 12.
    return static_cast<int>(std::nearbyint(std::clamp(value * scale, 0.0, double(max))));
}

// Finds the layer only if it still has the name the caller's controls were filled with, so an edit
// meant for one layer cannot land on another that took its index.
TSceneLayer* filled(TSceneDocument& doc, int index, const QString& shownName) {
    TSceneLayer* layer = layerAt(doc, index);
    return layer && layer->name == shownName ? layer : nullptr;
}
}  // namespace

// Parallax is shown in percent, so 1.0 reads 100, up to 400; speeds are shown as they are, up to
// 9999. Rounding and clamping lose detail, so these numbers must not be written back unless the
// user changed them.
std::array<int, 2> LayerPairShown(const TSceneLayer& layer, TLayerPair pair) {
    if (pair == lpParallax) return {shownNumber(layer.parallaxX, 100, 400), shownNumber(layer.parallaxY, 100, 400)};
    return {shownNumber(layer.scrollSpeedX, 1, 9999), shownNumber(layer.scrollSpeedY, 1, 9999)};
}

bool ChangeLayerPair(TSceneDocument& doc, TSceneHistory& history, TSceneRoomHistory& room, int index, TLayerPair pair,
                     const std::array<int, 2>& shown, const std::array<int, 2>& boxes, std::int32_t primaryId) {
    TSceneLayer* layer = layerAt(doc, index);
    if (!layer) return false;
    const bool parallax = pair == lpParallax;
    double& x = parallax ? layer->parallaxX : layer->scrollSpeedX;
    double& y = parallax ? layer->parallaxY : layer->scrollSpeedY;
    const int max = parallax ? 400 : 9999;
    const double scale = parallax ? 100.0 : 1.0;
    // An untouched box keeps the stored double. A parallax of 0.333 shows as 33: left alone it
    // stays 0.333, while 50 typed over it stores 0.5.
    const double newX = boxes[0] != shown[0] ? std::clamp(boxes[0], 0, max) / scale : x;
    const double newY = boxes[1] != shown[1] ? std::clamp(boxes[1], 0, max) / scale : y;
    if (newX == x && newY == y) return false;
    // Both axes share one action name, so quick changes to X and then Y can merge into one step.
    history.PushMerged(room, doc, parallax ? "lparallax" : "lscroll", primaryId);
    x = newX;
    y = newY;
    doc.Modified = true;
    return true;
}

TSceneEditResult SetLayerTilemap(TSceneEditStep step, int index, const QString& shownName, std::int32_t nodeId,
                                 TSceneAssets& assets) {
    TSceneEditResult result;
    TSceneDocument& doc = step.Doc;
    TSceneLayer* layer = filled(doc, index, shownName);
    if (!layer || layer->kind != lkTiles || layer->tilemapNodeID == nodeId) return result;
    // Has to be found before the new id is stored, or this layer would count as an earlier map.
    // Negative ids mean no tilemap.
    bool first = true;
    for (const auto& l : doc.layers)
        if (l->kind == lkTiles && l->tilemapNodeID >= 0) first = false;
    step.Begin();
    layer->tilemapNodeID = nodeId;
    doc.EnsureSceneMap(nullptr);
    if (first && nodeId >= 0)
        if (const TSceneTilemapAsset* map = assets.Tilemap(nodeId)) {
            // Within the room's own range of 16 to 65535 a side.
            const int pw = map->PixelWidth(), ph = map->PixelHeight();
            // An 8 x 400 map gives a 16 x 400 room; an empty map leaves the room's size alone.
            const int w = std::clamp(pw, 16, 65535), h = std::clamp(ph, 16, 65535);
            if (pw > 0 && ph > 0 && (w != doc.worldWidth || h != doc.worldHeight)) {
                // Done between Begin and Done, so the new size belongs to the same step as the new
                // map.
                SetWorldSize(doc, w, h);
                result.Status = QString("The room takes the size of the map: %1 x %2 (Room > Size).").arg(w).arg(h);
            }
        }
    step.Done();
    result.Applied = true;
    return result;
}

// Refuses layers that are not image layers, and the picture already set makes no step.
bool SetLayerImage(TSceneEditStep step, int index, const QString& shownName, std::int32_t nodeId) {
    TSceneLayer* layer = filled(step.Doc, index, shownName);
    if (!layer || layer->kind != lkImage || layer->imageNodeID == nodeId) return false;
    step.Begin();
    layer->imageNodeID = nodeId;
    step.Done();
    return true;
}

bool ToggleLayerSwitch(TSceneEditStep step, int index, const QString& shownName, TLayerSwitch which) {
    TSceneLayer* layer = filled(step.Doc, index, shownName);
    if (!layer) return false;
    // Decor is for object layers, the scene map for tile layers, wrapping for both tile and image
    // layers. Tested before Begin, so a refused switch leaves no undo step.
    const bool allowed = which == lsDecor ? layer->kind == lkEntities
                         : which == lsSceneMap ? layer->kind == lkTiles
                                               : layer->kind != lkEntities;
    if (!allowed) return false;
    step.Begin();
    switch (which) {
    case lsWrapX: layer->wrapX = !layer->wrapX; break;
    case lsWrapY: layer->wrapY = !layer->wrapY; break;
    // Not flipped here like the other switches: the document is handed the layer and settles the
    // scene map itself.
    case lsSceneMap: step.Doc.EnsureSceneMap(layer); break;
    case lsDecor: layer->isDecor = !layer->isDecor; break;
    }
    step.Done();
    return true;
}

bool LayerPictureSize(TSceneAssets& assets, const TSceneLayer& layer, int& width, int& height) {
    // An object layer matches neither branch and so ends as 0 x 0 and false.
    width = height = 0;
    if (layer.kind == lkTiles) {
        const TSceneTilemapAsset* map = layer.tilemapNodeID >= 0 ? assets.Tilemap(layer.tilemapNodeID) : nullptr;
        if (!map || map->MapWidth <= 0 || map->MapHeight <= 0) return false;
        width = map->PixelWidth();
        height = map->PixelHeight();
    } else if (layer.kind == lkImage) {
        // A real picture of 1 x 1 cannot be told from the placeholder and also counts as none.
        const QImage* image = layer.imageNodeID >= 0 ? assets.Image(layer.imageNodeID) : nullptr;
        // A picture that could not be had is the 1 x 1 placeholder.
        if (!image || image->isNull() || (image->width() == 1 && image->height() == 1)) return false;
        width = image->width();
        height = image->height();
    }
    return width > 0 && height > 0;
}
