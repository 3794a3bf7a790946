// Arbitrary bytes as a sprite document and as a tile-map document of a
// project, read through the scene asset cache: no crash, and nothing it
// keeps is larger than its limits.
#include "scenes/editor/uSceneAssets.h"
#include "FuzzProject.h"

#include <QDir>
#include <QFile>
#include <QImage>
#include <cstdint>

namespace {
using fuzz_project::AddNode;
using fuzz_project::WriteFile;
TProjectNode *sprite, *tilemap;

}  // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
    const QDir projectFolder(fuzz_project::Open(argc, argv));
    QImage sheet(32, 32, QImage::Format_ARGB32);
    sheet.fill(qRgb(1, 2, 3));
    sheet.save(projectFolder.filePath("Images/sheet.png"), "PNG");
    WriteFile(projectFolder.filePath("Sprites/a.spr"), "{}");
    WriteFile(projectFolder.filePath("Maps/a.map"), "{}");
    // The seeds name the sheet as node 9001 (imageNodeID, tilesetNodeID).
    AddNode(9001, pntImage, "Images", "sheet.png");
    sprite = AddNode(9002, pntSprite, "Sprites", "a.spr");
    tilemap = AddNode(9003, pntTilemap, "Maps", "a.map");
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, size_t size) {
    const QByteArray bytes(reinterpret_cast<const char*>(data), qsizetype(size));
    WriteFile(sprite->FullPath, bytes);
    WriteFile(tilemap->FullPath, bytes);
    TSceneAssets assets;
    const int frames = assets.SpriteFrameCount(sprite->ID);
    for (int i = 0; i < frames; ++i) {
        const QImage* f = assets.SpriteFrame(sprite->ID, i);
        if (f->width() > TSceneAssets::MaxRegionSide || f->height() > TSceneAssets::MaxRegionSide) std::abort();
    }
    const TSceneTilemapAsset* map = assets.Tilemap(tilemap->ID);
    if (static_cast<std::int64_t>(map->Tiles.size()) > TSceneAssets::MaxMapCells) std::abort();
    if (map->Bitmap.width() > TSceneAssets::MaxBitmapSide || map->Bitmap.height() > TSceneAssets::MaxBitmapSide) std::abort();
    assets.Thumbnail(tilemap->ID, 48);
    assets.Thumbnail(sprite->ID, 48);
    return 0;
}
