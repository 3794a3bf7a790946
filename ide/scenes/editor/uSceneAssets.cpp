// The scene asset cache: sprite documents cut into frames, images with black
// made transparent, tile maps rendered from their tilesets, thumbnails.
#include "scenes/editor/uSceneAssets.h"

#include "scenes/codegen/uSceneCodeGen.h"
#include "scenes/model/uSceneJsonRead.h"
#include "shell/IdeServices.h"
#include "shell/UtilsIDE.h"
#include "shell/uProjectManager.h"

#include <QImageReader>
#include <QPainter>
#include <algorithm>
#include <cmath>
#include <cstring>

namespace {
// Null for a negative id, the mark for no resource, and while there is no project manager.
const TProjectNode* findNode(std::int32_t id) {
    return (id >= 0 && ProjectManager) ? ProjectManager->FindNodeById(id) : nullptr;
}

// The file of a node of that kind, or empty.
QString fileOf(const TProjectNode* node, std::int32_t kind) {
    // A node of another kind counts as having no file, so a stale reference loads as an empty
    // asset and not as an error.
    if (!node || node->NodeType != kind) return {};
    return uSceneCodeGen::NodeFilePath(node);
}

// A document's root object; a null value for an empty file or a root that
// is not an object. Syntax errors throw.
TSceneJson readDocument(const QString& file, const JsonReader::TKind& kind) {
    bool exists = false;
    const QByteArray bytes = uSceneJson::ReadFileBytes(file, exists, kind);
    if (bytes.isEmpty()) return {};
    TSceneJson root = uSceneTypes::ParseJSON(bytes);
    // Turning other roots into null leaves callers a single test, is_null.
    return root.is_object() ? root : TSceneJson();
}

// An image file as 32-bit colour with alpha; throws for a file that is too
// large or cannot be decoded.
QImage loadBitmap(const QString& file) {
    QImageReader reader(file);
    // Reads the size from the header where the format offers it, so an oversized image is refused
    // before its pixels are decoded into memory.
    const QSize size = reader.size();
    if (size.isValid() &&
        (size.width() > TSceneAssets::MaxBitmapSide || size.height() > TSceneAssets::MaxBitmapSide))
        throw EIdeError(QString("the image is %1 x %2 pixels, more than %3 x %3")
                            .arg(size.width())
                            .arg(size.height())
                            .arg(TSceneAssets::MaxBitmapSide));
    QImage image = reader.read();
    if (image.isNull()) throw EIdeError(reader.errorString());
    // Checked again after decoding, because some formats can't tell their size beforehand.
    if (image.width() > TSceneAssets::MaxBitmapSide || image.height() > TSceneAssets::MaxBitmapSide)
        throw EIdeError("the image is too large");
    // The pixel loops here read rows as QRgb words, which needs this 32-bit layout.
    return image.convertToFormat(QImage::Format_ARGB32);
}

// Clears pixels that match in all four channels, alpha included, so a half-transparent pixel of
// the same colour stays. The image must be in a 32-bit format.
void replaceColour(QImage& image, QRgb colour) {
    // Sizes and rows taken once: a map's bitmap has millions of pixels.
    const int width = image.width(), height = image.height();
    // The non-const bits() first gives the image its own copy of shared pixels, so other holders
    // of the same data don't see the change.
    uchar* bits = image.bits();
    const qsizetype bytesPerLine = image.bytesPerLine();
    for (int y = 0; y < height; ++y) {
        auto* row = reinterpret_cast<QRgb*>(bits + y * bytesPerLine);
        for (int x = 0; x < width; ++x)
            if (row[x] == colour) row[x] = 0;
    }
}

// A single transparent pixel stands for an image that could not be had. NaturalSize and
// TreeThumbnail recognise it by its width of 1.
QImage placeholder() {
    QImage p(1, 1, QImage::Format_ARGB32);
    p.fill(0);
    return p;
}

std::int32_t clampInt32(std::int64_t v) {
    return static_cast<std::int32_t>(std::clamp<std::int64_t>(v, INT32_MIN, INT32_MAX));
}

// The integers of a JSON array member, at most n, each through cut.
template <class T>
void readCells(const TSceneJson& root, const char* key, std::vector<T>& into, T (*cut)(std::int64_t)) {
    // The caller sizes and fills the vector with defaults first. A missing or short array leaves
    // the rest at those defaults, and extra values are ignored.
    const TSceneJson* a = uSceneJson::Array(root, key);
    if (!a) return;
    const size_t n = std::min(into.size(), a->size());
    for (size_t i = 0; i < n; ++i) {
        const TSceneJson& v = (*a)[i];
        // One bad value gives up the whole document, so a map is never shown half read.
        if (!v.is_number()) throw EIdeError(QString("\"%1\" holds a value that is not a number").arg(key));
        // The cut wraps a value into the cell type: a tile of -1 becomes 65535, the empty cell.
        into[i] = cut(v.is_number_float() ? static_cast<std::int64_t>(uSceneTypes::RoundToInt32(v.get<double>()))
                                          : v.get<std::int64_t>());
    }
}
}  // namespace

std::int32_t TSceneTilemapAsset::PixelWidth() const {
    // Multiplied in 64 bits and then clamped: 100000 tiles of 100000 pixels give 2147483647, not
    // an overflowed number.
    return clampInt32(static_cast<std::int64_t>(TileWidth) * MapWidth);
}
std::int32_t TSceneTilemapAsset::PixelHeight() const {
    return clampInt32(static_cast<std::int64_t>(TileHeight) * MapHeight);
}

// Does nothing without a listener. The loaders' callers store an empty asset after a failure, so a
// broken file is reported once and not on every repaint.
void TSceneAssets::reportUnreadable(std::int32_t id, const QString& reason) {
    if (!OnReadError) return;
    const TProjectNode* node = findNode(id);
    const QString name = node ? node->Name : QString::number(id);
    OnReadError(QString("%1 cannot be read (%2): it shows empty until it is fixed.").arg(name, reason));
}

// Never returns null. The asset is filled in stages and handed back as far as it got: defaults
// without a file, settings but no frames without a sheet. Only a file that is there but can't be
// read throws.
std::unique_ptr<TSceneSpriteAsset> TSceneAssets::loadSprite(std::int32_t id) {
    auto asset = std::make_unique<TSceneSpriteAsset>();
    asset->NodeId = id;
    const QString file = fileOf(findNode(id), pntSprite);
    if (file.isEmpty()) return asset;
    const TSceneJson root = readDocument(file, JsonReader::Sprite);
    if (root.is_null()) return asset;
    using namespace uSceneJson;
    asset->ImageNodeId = Int(root, "imageNodeID", -1);
    if (const TSceneJson* a = Object(root, "animation")) {
        asset->Fps = Int(*a, "fps", 15);
        asset->IsTransparent = Bool(*a, "isTransparent", false);
        asset->BackgroundColor = RGBValueToTColor(static_cast<std::uint32_t>(Int(*a, "backgroundColor", 0)));
        asset->HasPivot = Bool(*a, "hasPivot", false);
        asset->PivotX = Int(*a, "pivotX", 0);
        asset->PivotY = Int(*a, "pivotY", 0);
        asset->ColliderType = Int(*a, "colliderType", 0);
        asset->ColliderX = Int(*a, "colliderX", 0);
        asset->ColliderY = Int(*a, "colliderY", 0);
        asset->ColliderW = Int(*a, "colliderW", 0);
        asset->ColliderH = Int(*a, "colliderH", 0);
        asset->ColliderR = Int(*a, "colliderR", 0);
    }
    const QString sheetFile = fileOf(findNode(asset->ImageNodeId), pntImage);
    if (sheetFile.isEmpty()) return asset;
    // Loaded directly and not through Image, which would turn the sheet's black pixels
    // transparent; a sprite has its own background colour for that.
    const QImage sheet = loadBitmap(sheetFile);
    const TSceneJson* regions = Array(root, "regions");
    if (!regions) return asset;
    const std::uint32_t c = asset->BackgroundColor;
    // The stored colour has red in its lowest byte, the reverse of QRgb, so it is taken apart and
    // rebuilt: 0x0000FF becomes opaque red.
    const QRgb background = qRgba(c & 0xFF, (c >> 8) & 0xFF, (c >> 16) & 0xFF, 255);
    for (const auto& r : *regions) {
        if (!r.is_object()) continue;
        const std::int32_t x = Int(r, "x", 0), y = Int(r, "y", 0), w = Int(r, "width", 0), h = Int(r, "height", 0);
        // Unusable regions are left out, so frame indexes count only the regions that are kept.
        if (w < 1 || h < 1 || w > MaxRegionSide || h > MaxRegionSide) continue;
        // The sprite's frame size is the largest width and the largest height over its frames,
        // which may come from different ones.
        asset->FrameWidth = std::max(asset->FrameWidth, w);
        asset->FrameHeight = std::max(asset->FrameHeight, h);
        // What lies outside the sheet is transparent.
        QImage frame(w, h, QImage::Format_ARGB32);
        frame.fill(0);
        // Clips the region to the sheet. With x -4 and width 16, columns 0 to 11 are copied to
        // frame columns 4 to 15, and the first four stay transparent. The sums are in 64 bits, so
        // a region near the integer limit can't overflow.
        const std::int64_t left = std::max<std::int64_t>(x, 0), top = std::max<std::int64_t>(y, 0);
        const std::int64_t right = std::min<std::int64_t>(static_cast<std::int64_t>(x) + w, sheet.width());
        const std::int64_t bottom = std::min<std::int64_t>(static_cast<std::int64_t>(y) + h, sheet.height());
        // A region wholly beside the sheet gives left >= right, which would be a backwards range
        // for the copy, so the loop doesn't start.
        for (std::int64_t sy = top; sy < bottom && left < right; ++sy) {
            const auto* src = reinterpret_cast<const QRgb*>(sheet.constScanLine(static_cast<int>(sy)));
            auto* dst = reinterpret_cast<QRgb*>(frame.scanLine(static_cast<int>(sy - y)));
            std::copy(src + left, src + right, dst + (left - x));
        }
        // Done on the cut frame, which leaves the sheet itself unchanged.
        if (asset->IsTransparent) replaceColour(frame, background);
        asset->Frames.push_back(std::move(frame));
    }
    return asset;
}

// Null only for a negative id. The asset belongs to the cache, and the pointer ends when Forget
// drops the entry, so don't keep it across a reload.
const TSceneSpriteAsset* TSceneAssets::Sprite(std::int32_t id) {
    if (id < 0) return nullptr;
    auto it = sprites.find(id);
    if (it != sprites.end()) return it->second.get();
    std::unique_ptr<TSceneSpriteAsset> asset;
    try {
        asset = loadSprite(id);
    } catch (const EIdeError& e) {
        // The failure is cached as an empty sprite; the file is not tried again until Forget
        // removes it.
        asset = std::make_unique<TSceneSpriteAsset>();
        asset->NodeId = id;
        reportUnreadable(id, e.Message);
    }
    return sprites.emplace(id, std::move(asset)).first->second.get();
}

// An index outside the range gives the nearest frame: with 5 frames, 9 gives the last and -1 the
// first. Sprites without frames are turned away first, as the clamp would have no valid range.
const QImage* TSceneAssets::SpriteFrame(std::int32_t id, int index) {
    const TSceneSpriteAsset* s = Sprite(id);
    if (!s || s->Frames.empty()) return nullptr;
    return &s->Frames[static_cast<size_t>(std::clamp(index, 0, static_cast<int>(s->Frames.size()) - 1))];
}

int TSceneAssets::SpriteFrameCount(std::int32_t id) {
    const TSceneSpriteAsset* s = Sprite(id);
    return s ? static_cast<int>(s->Frames.size()) : 0;
}

QImage TSceneAssets::loadImage(std::int32_t id) {
    const QString file = fileOf(findNode(id), pntImage);
    if (file.isEmpty()) return {};
    QImage image = loadBitmap(file);
    // Only pure opaque black turns transparent; a pixel of 1, 0, 0 stays visible.
    replaceColour(image, qRgba(0, 0, 0, 255));
    return image;
}

// For any id from 0 up there is an image to point at, if only the placeholder. A missing node or
// file gives it silently; an unreadable file is reported as well.
const QImage* TSceneAssets::Image(std::int32_t id) {
    if (id < 0) return nullptr;
    auto it = images.find(id);
    if (it != images.end()) return &it->second;
    QImage image;
    try {
        image = loadImage(id);
    } catch (const EIdeError& e) {
        reportUnreadable(id, e.Message);
    }
    if (image.isNull()) image = placeholder();
    return &images.emplace(id, std::move(image)).first->second;
}

std::unique_ptr<TSceneTilemapAsset> TSceneAssets::loadTilemap(std::int32_t id) {
    auto asset = std::make_unique<TSceneTilemapAsset>();
    asset->NodeId = id;
    const QString file = fileOf(findNode(id), pntTilemap);
    if (file.isEmpty()) return asset;
    // Stamped before reading, so a save that lands during the load still differs from the stamp
    // and is picked up by ReloadChangedTilemaps.
    asset->FileAge = uSceneCodeGen::FileStamp(file);
    const TSceneJson root = readDocument(file, JsonReader::TileMap);
    if (root.is_null()) return asset;
    using namespace uSceneJson;
    asset->MapWidth = Int(root, "mapWidth", 20);
    asset->MapHeight = Int(root, "mapHeight", 15);
    asset->TileWidth = Int(root, "tileWidth", 16);
    asset->TileHeight = Int(root, "tileHeight", 16);
    asset->TilesetNodeId = Int(root, "tilesetNodeID", -1);
    const QString mode = Str(root, "mode", "tiles");
    // Two modes hold cell values alone and "tiles" holds tiles alone; any other mode has both.
    asset->HasTiles = mode != "collision" && mode != "cellvalues_only";
    asset->HasCells = mode != "tiles";
    // Counted in 64 bits with negative sides as 0, and checked before the arrays are made, so a
    // damaged file can't ask for huge memory.
    const std::int64_t cells = static_cast<std::int64_t>(std::max(asset->MapWidth, 0)) * std::max(asset->MapHeight, 0);
    if (asset->MapWidth > MaxMapSide || asset->MapHeight > MaxMapSide || cells > MaxMapCells)
        throw EIdeError(QString("the map is %1 x %2 cells, more than the %3 cells a map may have")
                            .arg(asset->MapWidth)
                            .arg(asset->MapHeight)
                            .arg(MaxMapCells));
    if (asset->HasTiles) {
        // 65535 marks a cell without a tile; renderTilemap skips it.
        asset->Tiles.assign(static_cast<size_t>(cells), 65535);
        readCells<std::uint16_t>(root, "tiles", asset->Tiles, [](std::int64_t v) { return static_cast<std::uint16_t>(v & 0xFFFF); });
    }
    if (asset->HasCells) {
        asset->CellValues.assign(static_cast<size_t>(cells), 0);
        readCells<std::uint8_t>(root, "cellValues", asset->CellValues, [](std::int64_t v) { return static_cast<std::uint8_t>(v & 0xFF); });
    }
    renderTilemap(*asset);
    return asset;
}

// Draws the whole map into one bitmap for the editor to reuse. Needs Tiles filled already. When
// there is nothing to draw from, Bitmap stays null and callers must test for that.
void TSceneAssets::renderTilemap(TSceneTilemapAsset& a) {
    if (!a.HasTiles || a.MapWidth <= 0 || a.MapHeight <= 0 || a.TileWidth <= 0 || a.TileHeight <= 0) return;
    const QImage* tileset = Image(a.TilesetNodeId);
    if (!tileset || tileset->width() < a.TileWidth) return;
    // Only whole tiles count: a tileset 130 pixels wide with 16-pixel tiles has 8 columns, and the
    // last 2 pixels are unused.
    const int columns = tileset->width() / a.TileWidth, rows = tileset->height() / a.TileHeight;
    if (columns <= 0 || rows <= 0) return;
    const double pw = static_cast<double>(a.TileWidth) * a.MapWidth, ph = static_cast<double>(a.TileHeight) * a.MapHeight;
    // One factor for both axes, at most 1, so large maps shrink in proportion: a map twice as wide
    // as MaxBitmapSide gets 0.5. Whoever draws the bitmap has to allow for it.
    a.BitmapScale = std::min({1.0, MaxBitmapSide / pw, MaxBitmapSide / ph});
    const int bw = std::max(1, static_cast<int>(std::min<double>(MaxBitmapSide, std::ceil(pw * a.BitmapScale))));
    const int bh = std::max(1, static_cast<int>(std::min<double>(MaxBitmapSide, std::ceil(ph * a.BitmapScale))));
    a.Bitmap = QImage(bw, bh, QImage::Format_ARGB32);
    a.Bitmap.fill(0);
    const bool scaled = a.BitmapScale < 1.0;
    // Rows reached through the bitmap's bits once: scanLine checks for a copy each call.
    uchar* bits = a.Bitmap.bits();
    const qsizetype bytesPerLine = a.Bitmap.bytesPerLine();
    for (int y = 0; y < a.MapHeight; ++y)
        for (int x = 0; x < a.MapWidth; ++x) {
            const size_t i = static_cast<size_t>(y) * static_cast<size_t>(a.MapWidth) + static_cast<size_t>(x);
            if (i >= a.Tiles.size() || a.Tiles[i] == 65535) continue;
            // Tiles are numbered row by row. With 8 columns, tile 19 is column 3 of row 2, so with
            // 16-pixel tiles it starts at 48, 32.
            const int t = a.Tiles[i], c = t % columns, r = t / columns;
            // A number past the end of the tileset leaves its cell transparent.
            if (r >= rows) continue;
            const int sx = c * a.TileWidth, sy = r * a.TileHeight;
            // Destination cell, scaled when the map is larger than a bitmap may be.
            const int dx0 = static_cast<int>(std::floor(static_cast<double>(x) * a.TileWidth * a.BitmapScale));
            const int dy0 = static_cast<int>(std::floor(static_cast<double>(y) * a.TileHeight * a.BitmapScale));
            // When scaled, a cell ends where the next one's rounded start lies, so neighbours meet
            // without gaps or overlap. At scale 0.3 and 16-pixel tiles, cell 0 covers 0 to 4 and
            // cell 1 covers 4 to 9, ends excluded.
            const int dx1 = scaled ? static_cast<int>(std::floor(static_cast<double>(x + 1) * a.TileWidth * a.BitmapScale)) : dx0 + a.TileWidth;
            const int dy1 = scaled ? static_cast<int>(std::floor(static_cast<double>(y + 1) * a.TileHeight * a.BitmapScale)) : dy0 + a.TileHeight;
            for (int dy = dy0; dy < std::min(dy1, bh); ++dy) {
                // Picks the nearest source row: a 16-row tile drawn 4 rows high uses rows 0, 4, 8
                // and 12. At full size this is simply the next row. The divisor is kept at 1 or
                // more.
                const int ty = sy + (dy - dy0) * a.TileHeight / std::max(1, dy1 - dy0);
                const auto* src = reinterpret_cast<const QRgb*>(tileset->constScanLine(ty));
                auto* dst = reinterpret_cast<QRgb*>(bits + dy * bytesPerLine);
                if (!scaled) {
                    // At full size a tile's row is copied as it stands.
                    std::memcpy(dst + dx0, src + sx, size_t(std::min(dx1, bw) - dx0) * sizeof(QRgb));
                    continue;
                }
                // Columns are sampled the same way as rows, and cut at the bitmap's right edge.
                for (int dx = dx0; dx < std::min(dx1, bw); ++dx)
                    dst[dx] = src[sx + (dx - dx0) * a.TileWidth / std::max(1, dx1 - dx0)];
            }
        }
    replaceColour(a.Bitmap, qRgba(0, 0, 0, 255));
}

// Cached like sprites: null only for a negative id, and an empty map after a failure.
const TSceneTilemapAsset* TSceneAssets::Tilemap(std::int32_t id) {
    if (id < 0) return nullptr;
    auto it = tilemaps.find(id);
    if (it != tilemaps.end()) return it->second.get();
    std::unique_ptr<TSceneTilemapAsset> asset;
    try {
        asset = loadTilemap(id);
    } catch (const EIdeError& e) {
        asset = std::make_unique<TSceneTilemapAsset>();
        asset->NodeId = id;
        // The failed map keeps the file's stamp too. Without it ReloadChangedTilemaps would see a
        // change on every call and report the same file again and again.
        if (const TProjectNode* node = findNode(id)) asset->FileAge = uSceneCodeGen::FileStamp(uSceneCodeGen::NodeFilePath(node));
        reportUnreadable(id, e.Message);
    }
    return tilemaps.emplace(id, std::move(asset)).first->second.get();
}

// An opaque square with the picture centred on a plain background. A node without a picture gives
// the bare background, which is cached as well.
QImage TSceneAssets::Thumbnail(std::int32_t id, int size) {
    if (size < 1) return {};
    const QString key = QString::number(id) + "_" + QString::number(size);
    if (auto it = thumbnails.constFind(key); it != thumbnails.constEnd()) return *it;
    QImage thumb(size, size, QImage::Format_RGB32);
    thumb.fill(qRgb(45, 49, 59));
    const QImage* source = nullptr;
    if (const TProjectNode* node = findNode(id)) {
        if (node->NodeType == pntImage) source = Image(id);
        else if (node->NodeType == pntSprite) source = SpriteFrame(id, 0);
        else if (node->NodeType == pntTilemap) {
            const TSceneTilemapAsset* map = Tilemap(id);
            if (map && !map->Bitmap.isNull()) source = &map->Bitmap;
        }
    }
    if (source && source->width() > 0 && source->height() > 0) {
        double scale = std::min(static_cast<double>(size) / source->height(), static_cast<double>(size) / source->width());
        // Small pictures grow by whole factors only, so their pixels stay square: 20 x 20 in a
        // size of 64 could grow 3.2 times, is drawn 3 times, and sits 2 pixels in from the edge.
        // Shrinking uses the exact fraction.
        if (scale > 1) scale = std::max(1.0, std::floor(scale));
        const int w = std::max(1, static_cast<int>(std::nearbyint(source->width() * scale)));
        const int h = std::max(1, static_cast<int>(std::nearbyint(source->height() * scale)));
        const int ox = (size - w) / 2, oy = (size - h) / 2;
        for (int y = 0; y < h; ++y) {
            const int ty = oy + y;
            if (ty < 0 || ty >= size) continue;
            const auto* src = reinterpret_cast<const QRgb*>(
                source->constScanLine(static_cast<int>(static_cast<std::int64_t>(y) * source->height() / h)));
            auto* dst = reinterpret_cast<QRgb*>(thumb.scanLine(ty));
            for (int x = 0; x < w; ++x) {
                const int tx = ox + x;
                if (tx < 0 || tx >= size) continue;
                const QRgb s = src[static_cast<std::int64_t>(x) * source->width() / w];
                const int alpha = qAlpha(s);
                const QRgb d = dst[tx];
                // Blends over the background by alpha; the 127 makes the division round to
                // nearest. Source 200 over 45 at alpha 128 gives 31315, and adding 127 before
                // dividing by 255 gives 123 where plain division gives 122.
                auto mix = [alpha](int a, int b) { return (a * alpha + b * (255 - alpha) + 127) / 255; };
                dst[tx] = qRgb(mix(qRed(s), qRed(d)), mix(qGreen(s), qGreen(d)), mix(qBlue(s), qBlue(d)));
            }
        }
    }
    thumbnails.insert(key, thumb);
    return thumb;
}

// The small icon, transparent around the picture. Returns a null image when there is no picture,
// so the caller can show something else.
QImage TSceneAssets::TreeThumbnail(std::int32_t id, bool sprite) {
    constexpr int side = 16;
    // Starts with the id and an underscore like the Thumbnail keys, which is how Forget finds both
    // sorts.
    const QString key = QString::number(id) + (sprite ? "_tree_s" : "_tree_i");
    if (auto it = thumbnails.constFind(key); it != thumbnails.constEnd()) return *it;
    const QImage* source = sprite ? SpriteFrame(id, 0) : Image(id);
    QImage thumb;
    // A width of 1 is the placeholder of an image that could not be loaded, not something to show.
    if (source && source->width() > 1 && source->height() > 0) {
        const double scale = std::min(static_cast<double>(side) / source->width(), static_cast<double>(side) / source->height());
        const int w = std::max(1, static_cast<int>(std::nearbyint(source->width() * scale)));
        const int h = std::max(1, static_cast<int>(std::nearbyint(source->height() * scale)));
        // Fine resampling when shrinking, plain pixels when enlarging.
        const QImage scaled = source->scaled(w, h, Qt::IgnoreAspectRatio,
                                             scale < 1 ? Qt::SmoothTransformation : Qt::FastTransformation);
        thumb = QImage(side, side, QImage::Format_ARGB32_Premultiplied);
        thumb.fill(Qt::transparent);
        QPainter p(&thumb);
        p.drawImage((side - w) / 2, (side - h) / 2, scaled);
    }
    // Null results are stored too, so a missing picture isn't looked up on each repaint of the
    // tree.
    thumbnails.insert(key, thumb);
    return thumb;
}

bool TSceneAssets::SpritePivot(std::int32_t id, int drawWidth, int drawHeight, int& px, int& py) {
    // The centre is set before any test, so px and py are usable even when the result is false.
    px = drawWidth / 2;
    py = drawHeight / 2;
    if (id < 0) return false;
    const TSceneSpriteAsset* s = Sprite(id);
    if (!s || !s->HasPivot || s->FrameWidth <= 0 || s->FrameHeight <= 0) return false;
    // The pivot is stored in frame pixels and scaled to the drawn size: 8 in a frame 32 wide,
    // drawn 64 wide, gives 16.
    px = uSceneTypes::RoundToInt32(static_cast<double>(s->PivotX) * drawWidth / s->FrameWidth);
    py = uSceneTypes::RoundToInt32(static_cast<double>(s->PivotY) * drawHeight / s->FrameHeight);
    return true;
}

bool TSceneAssets::NaturalSize(std::int32_t id, int& width, int& height) {
    // 16 x 16 stands whenever false is returned, so callers always get a usable size.
    width = height = 16;
    const TProjectNode* node = findNode(id);
    if (!node) return false;
    if (node->NodeType == pntImage) {
        const QImage* image = Image(id);
        if (image && image->width() > 1) {
            width = image->width(), height = image->height();
            return true;
        }
    } else if (node->NodeType == pntSprite) {
        if (const QImage* f = SpriteFrame(id, 0)) {
            width = f->width(), height = f->height();
            return true;
        }
    } else if (node->NodeType == pntTilemap) {
        // Can't be null here: findNode gave a node, so the id is not negative.
        const TSceneTilemapAsset* map = Tilemap(id);
        width = map->PixelWidth(), height = map->PixelHeight();
        return true;
    }
    return false;
}

// Kind 1 is described by width and height, kind 2 by a radius with both sides 0. Without a
// collider of its own the result is kind 1 at natural size, with defined false. The return value
// only tells whether the natural size was known.
bool TSceneAssets::SpriteCollider(std::int32_t id, int& kind, int& offsetX, int& offsetY, int& width, int& height,
                                  int& radius, bool& defined) {
    kind = 1, offsetX = offsetY = 0, radius = 0, defined = false;
    const bool result = NaturalSize(id, width, height);
    const TProjectNode* node = findNode(id);
    if (!result || !node || node->NodeType != pntSprite) return result;
    const TSceneSpriteAsset* s = Sprite(id);
    if (!s) return result;
    // The largest frame size replaces the first frame's, so the default covers the whole
    // animation.
    if (s->FrameWidth > 0 && s->FrameHeight > 0) width = s->FrameWidth, height = s->FrameHeight;
    if (s->ColliderType == 1) {
        defined = true;
        offsetX = s->ColliderX, offsetY = s->ColliderY;
        // A side that is zero or missing keeps the frame's size.
        if (s->ColliderW > 0) width = s->ColliderW;
        if (s->ColliderH > 0) height = s->ColliderH;
    } else if (s->ColliderType == 2) {
        defined = true;
        kind = 2;
        offsetX = s->ColliderX, offsetY = s->ColliderY;
        // Without a radius, half the shorter side is used: 24 x 32 gives 12. This must come before
        // the sides are set to 0.
        radius = s->ColliderR >= 1 ? s->ColliderR : std::min(width, height) / 2;
        width = height = 0;
    }
    return result;
}

// Drops all that was cached under this id; the next request loads it again. Pointers handed out
// earlier for it are invalid afterwards.
void TSceneAssets::Forget(std::int32_t id) {
    sprites.erase(id);
    images.erase(id);
    tilemaps.erase(id);
    // Tile maps drawn from this image go too, since their bitmaps hold its old pixels.
    for (auto it = tilemaps.begin(); it != tilemaps.end();)
        it = it->second->TilesetNodeId == id ? tilemaps.erase(it) : std::next(it);
    // The underscore ends the id: without it, forgetting 1 would also drop the thumbnails of 12.
    const QString prefix = QString::number(id) + "_";
    for (auto it = thumbnails.begin(); it != thumbnails.end();)
        it = it.key().startsWith(prefix) ? thumbnails.erase(it) : std::next(it);
}

// Compares each cached map's stamp with its file and drops those that differ; they load again when
// next asked for. True tells the caller to repaint.
bool TSceneAssets::ReloadChangedTilemaps() {
    // Collected first and forgotten afterwards, because Forget erases from the very container the
    // loop is walking.
    std::vector<std::int32_t> changed;
    for (const auto& [id, map] : tilemaps) {
        const TProjectNode* node = findNode(id);
        if (node && uSceneCodeGen::FileStamp(uSceneCodeGen::NodeFilePath(node)) != map->FileAge) changed.push_back(id);
    }
    for (std::int32_t id : changed) Forget(id);
    return !changed.empty();
}
