// Arbitrary bytes as a sprite document and as a tile-map document of a
// project, read through the scene asset cache: no crash, and nothing it
// keeps is larger than its limits.
#include "scenes/uSceneAssets.h"
#include "shell/uProjectManager.h"

#include <QCoreApplication>
#include <QFile>
#include <QImage>
#include <QTemporaryDir>
#include <cstdint>
#include <cstdlib>

namespace {
TProjectManager* manager;
TProjectNode *sprite, *tilemap;

void writeFile(const QString& path, const QByteArray& bytes) {
    QFile f(path);
    if (f.open(QIODevice::WriteOnly)) f.write(bytes);
}

TProjectNode* node(std::int32_t id, TProjectNodeType kind, const QString& folder, const QString& name) {
    auto n = std::make_unique<TProjectNode>();
    n->SetNodeType(kind);
    n->ID = id;
    n->Name = n->FileName = name;
    n->FilePathRelative = folder + "\\" + name;
    n->FullPath = manager->ProjectFolder + "/" + folder + "/" + name;
    TProjectNode* raw = n.get();
    manager->FindFolderByName(folder)->AddChild(std::move(n));
    manager->RegisterNode(raw);
    return raw;
}
}  // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
    static QCoreApplication app(*argc, *argv);
    static QTemporaryDir userFolder, projectFolder;
    setenv("XDG_DATA_HOME", userFolder.path().toUtf8().constData(), 1);
    uOutputWin::SetLogSink([](const QString&, TColor) {});
    manager = new TProjectManager;
    ProjectManager = manager;
    manager->ProjectFolder = projectFolder.path();
    manager->EnsureRequiredFolders();
    QImage sheet(32, 32, QImage::Format_ARGB32);
    sheet.fill(qRgb(1, 2, 3));
    sheet.save(projectFolder.filePath("Images/sheet.png"), "PNG");
    writeFile(projectFolder.filePath("Sprites/a.spr"), "{}");
    writeFile(projectFolder.filePath("Maps/a.map"), "{}");
    // The seeds name the sheet as node 9001 (imageNodeID, tilesetNodeID).
    node(9001, pntImage, "Images", "sheet.png");
    sprite = node(9002, pntSprite, "Sprites", "a.spr");
    tilemap = node(9003, pntTilemap, "Maps", "a.map");
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, size_t size) {
    const QByteArray bytes(reinterpret_cast<const char*>(data), qsizetype(size));
    writeFile(sprite->FullPath, bytes);
    writeFile(tilemap->FullPath, bytes);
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
