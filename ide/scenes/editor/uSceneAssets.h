// The cache through which the scene editor draws the sprites, images and tile
// maps a room places, keyed by project node id: each resource is read once
// and kept until Forget drops it. A resource that cannot be read is cached
// empty (reported once through OnReadError), so a broken file never fails a
// paint. Sizes from files are bounded: nothing read allocates without limit.
#pragma once

#include <QHash>
#include <QImage>
#include <QString>
#include <cstdint>
#include <functional>
#include <memory>
#include <unordered_map>
#include <vector>

class TProjectNode;

class TSceneSpriteAsset {
public:
    std::int32_t NodeId = -1;
    std::int32_t ImageNodeId = -1;
    std::int32_t Fps = 15;
    bool IsTransparent = false;
    std::uint32_t BackgroundColor = 0;  // a platform colour, $BBGGRR
    std::int32_t FrameWidth = 0, FrameHeight = 0;
    bool HasPivot = false;
    std::int32_t PivotX = 0, PivotY = 0;
    std::int32_t ColliderType = 0;
    std::int32_t ColliderX = 0, ColliderY = 0, ColliderW = 0, ColliderH = 0, ColliderR = 0;
    std::vector<QImage> Frames;
};

class TSceneTilemapAsset {
public:
    std::int32_t NodeId = -1;
    std::int32_t MapWidth = 0, MapHeight = 0;
    std::int32_t TileWidth = 16, TileHeight = 16;
    std::int32_t TilesetNodeId = -1;
    bool HasTiles = false, HasCells = false;
    std::vector<std::uint16_t> Tiles;  // 65535: an empty cell
    std::vector<std::uint8_t> CellValues;
    // The rendered map (null when nothing could be painted). A map larger than
    // MaxBitmapSide pixels a side is rendered smaller, by BitmapScale (at most
    // 1); the canvas draws it scaled back to PixelWidth x PixelHeight.
    QImage Bitmap;
    double BitmapScale = 1.0;
    QString FileAge;  // the file's stamp when read; empty when unknown
    std::int32_t PixelWidth() const;
    std::int32_t PixelHeight() const;
};

class TSceneAssets {
public:
    // Limits of what a file may ask for.
    static constexpr std::int32_t MaxBitmapSide = 8192;
    static constexpr std::int32_t MaxMapSide = 65535;
    static constexpr std::int64_t MaxMapCells = 16777216;
    static constexpr std::int32_t MaxRegionSide = 4096;

    TSceneAssets() = default;
    TSceneAssets(const TSceneAssets&) = delete;
    TSceneAssets& operator=(const TSceneAssets&) = delete;

    const TSceneSpriteAsset* Sprite(std::int32_t id);
    const QImage* SpriteFrame(std::int32_t id, int index);
    int SpriteFrameCount(std::int32_t id);
    const QImage* Image(std::int32_t id);
    const TSceneTilemapAsset* Tilemap(std::int32_t id);
    QImage Thumbnail(std::int32_t id, int size);
    // The scene tree's 16 x 16 picture of a sprite (its first frame) or an
    // image, transparent around it; null when there is no picture wider
    // than one pixel.
    QImage TreeThumbnail(std::int32_t id, bool sprite);
    bool SpritePivot(std::int32_t id, int drawWidth, int drawHeight, int& px, int& py);
    bool NaturalSize(std::int32_t id, int& width, int& height);
    bool SpriteCollider(std::int32_t id, int& kind, int& offsetX, int& offsetY, int& width, int& height, int& radius,
                        bool& defined);
    void Forget(std::int32_t id);
    bool ReloadChangedTilemaps();

    std::function<void(const QString& message)> OnReadError;

private:
    std::unique_ptr<TSceneSpriteAsset> loadSprite(std::int32_t id);
    QImage loadImage(std::int32_t id);
    std::unique_ptr<TSceneTilemapAsset> loadTilemap(std::int32_t id);
    void renderTilemap(TSceneTilemapAsset& asset);
    void reportUnreadable(std::int32_t id, const QString& reason);

    std::unordered_map<std::int32_t, std::unique_ptr<TSceneSpriteAsset>> sprites;
    std::unordered_map<std::int32_t, QImage> images;
    std::unordered_map<std::int32_t, std::unique_ptr<TSceneTilemapAsset>> tilemaps;
    QHash<QString, QImage> thumbnails;
};
