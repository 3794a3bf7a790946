// The scene asset cache on fixtures of its own: PNG sheets, sprite and tile
// map documents in a project.
#include "../IdeTestSupport.h"

#include "scenes/editor/uSceneAssets.h"

#include <QImage>

namespace {
// Each test gets a fresh cache and an empty error list. The helpers write a file into the project
// and register it, and the node's ID is then the key to the cache.
class SceneAssets : public ProjectFixture {
protected:
    void SetUp() override {
        ProjectFixture::SetUp();
        // Collects what the cache reports, so that tests can tell a single report from a repeated
        // one.
        assets.OnReadError = [this](const QString& m) { errors << m; };
    }
    // Writes a PNG of one colour, then registers it with the project.
    TProjectNode* image(const QString& name, int w, int h, QRgb fill = qRgb(200, 10, 10)) {
        QImage img(w, h, QImage::Format_ARGB32);
        img.fill(fill);
        // QImage::save does not create folders.
        QDir().mkpath(path("Images"));
        EXPECT_TRUE(img.save(path("Images/" + name), "PNG"));
        return manager->AddImageFile(path("Images/" + name), root("Images")->ID);
    }
    // Registers a sprite for the folder "Sprites" and a tile map for any other name.
    TProjectNode* document(const QString& folder, const QString& name, const QByteArray& json) {
        write(folder + "/" + name, json);
        return folder == "Sprites" ? manager->AddSpriteFile(path(folder + "/" + name), root(folder)->ID)
                                   : manager->AddTilemapFile(path(folder + "/" + name), root(folder)->ID);
    }
    // Tiles of 16 x 16. `tiles` goes into the JSON as it is, so a map can list fewer entries than
    // it has cells.
    QByteArray map(int tileset, int w, int h, const QByteArray& tiles, const QByteArray& mode = "tiles") {
        return "{\"mapWidth\": " + QByteArray::number(w) + ", \"mapHeight\": " + QByteArray::number(h) +
               ", \"tileWidth\": 16, \"tileHeight\": 16, \"tilesetNodeID\": " + QByteArray::number(tileset) +
               ", \"mode\": \"" + mode + "\", \"tiles\": [" + tiles + "]}";
    }
    TSceneAssets assets;
    QStringList errors;
};
}  // namespace

TEST_F(SceneAssets, ImagesPlaceholdersAndThumbnails) {
    // An id without a node gives null, unlike a node whose file cannot be read, which gives a
    // placeholder.
    EXPECT_EQ(assets.Image(-1), nullptr);
    EXPECT_EQ(assets.Sprite(-1), nullptr);
    EXPECT_EQ(assets.Tilemap(-1), nullptr);
    TProjectNode* small = image("small.png", 10, 10);
    TProjectNode* wide = image("wide.png", 200, 100);
    // 48 / 10 allows a whole factor of 4: the image is 40 wide with a margin of 4, so it covers
    // pixels 4 to 43 and the background shows around it.
    QImage t = assets.Thumbnail(small->ID, 48);
    EXPECT_EQ(t.pixel(3, 3), qRgb(45, 49, 59));
    EXPECT_EQ(t.pixel(4, 4), qRgb(200, 10, 10));
    EXPECT_EQ(t.pixel(43, 43), qRgb(200, 10, 10));
    EXPECT_EQ(t.pixel(44, 44), qRgb(45, 49, 59));
    // A large image is scaled down in proportion: 200 x 100 becomes 48 x 24, with 12 background
    // rows above and below, so it covers rows 12 to 35.
    t = assets.Thumbnail(wide->ID, 48);
    EXPECT_EQ(t.pixel(0, 11), qRgb(45, 49, 59));
    EXPECT_EQ(t.pixel(0, 12), qRgb(200, 10, 10));
    EXPECT_EQ(t.pixel(47, 35), qRgb(200, 10, 10));
    EXPECT_EQ(t.pixel(47, 36), qRgb(45, 49, 59));

    TProjectNode* missing = image("gone.png", 4, 4);
    // The node stays in the project while its file is gone.
    QFile::remove(path("Images/gone.png"));
    ASSERT_NE(assets.Image(missing->ID), nullptr);
    EXPECT_EQ(assets.Image(missing->ID)->size(), QSize(1, 1));
    int w = 0, h = 0;
    // The result is false, yet the sizes are filled in with 16 x 16.
    EXPECT_FALSE(assets.NaturalSize(missing->ID, w, h));
    EXPECT_EQ(std::pair(w, h), std::pair(16, 16));
    // A corrupt image is cached as the placeholder and reported once.
    TProjectNode* corrupt = image("bad.png", 4, 4);
    // Overwritten before the cache first reads it, so the good version was never cached.
    write("Images/bad.png", "not a png at all");
    EXPECT_EQ(assets.Image(corrupt->ID)->size(), QSize(1, 1));
    // Neither this call nor the thumbnail may report the file again. The count below also covers
    // gone.png, which reported nothing.
    assets.Image(corrupt->ID);
    assets.Thumbnail(corrupt->ID, 16);
    EXPECT_EQ(errors.size(), 1) << errors.join("\n").toStdString();
    // value(0) gives an empty string if the list is empty, so the check fails without crashing.
    // The reason in the brackets is left open.
    EXPECT_TRUE(errors.value(0).startsWith("bad.png cannot be read ("));
    EXPECT_TRUE(errors.value(0).endsWith("): it shows empty until it is fixed."));
    // Black is transparent in scene images.
    TProjectNode* black = image("black.png", 2, 2, qRgb(0, 0, 0));
    EXPECT_EQ(qAlpha(assets.Image(black->ID)->pixel(0, 0)), 0);
}

TEST_F(SceneAssets, SpritesFramesPivotsAndColliders) {
    TProjectNode* sheet = image("sheet.png", 64, 16, qRgb(1, 2, 3));
    const QByteArray id = QByteArray::number(sheet->ID);
    // Six regions: one overhangs the sheet, one has width 0 and one is 5000 wide. The background
    // colour is 1 * 65536 + 2 * 256 + 3 = 66051, the colour that fills the sheet.
    TProjectNode* sprite = document("Sprites", "hero.spr",
        "{\"imageNodeID\": " + id + ", \"animation\": {\"isTransparent\": true, \"backgroundColor\": 66051, "
        "\"hasPivot\": true, \"pivotX\": 5, \"pivotY\": 6, \"colliderType\": 2}, \"regions\": ["
        "{\"x\": 0, \"y\": 0, \"width\": 20, \"height\": 12}, {\"x\": 60, \"y\": 0, \"width\": 8, \"height\": 8},"
        "{\"x\": 0, \"y\": 0, \"width\": 0, \"height\": 5}, {\"x\": 0, \"y\": 0, \"width\": 5000, \"height\": 5},"
        "{\"x\": 16, \"y\": 0, \"width\": 16, \"height\": 16}, {\"x\": 32, \"y\": 0, \"width\": 16, \"height\": 16}]}");
    // The regions of width 0 and 5000 are dropped and the rest close up, so frame numbers are not
    // region numbers.
    EXPECT_EQ(assets.SpriteFrameCount(sprite->ID), 4);
    // An index out of range goes to the nearest end. Equal pointers show that it is the same
    // cached frame.
    EXPECT_EQ(assets.SpriteFrame(sprite->ID, 99), assets.SpriteFrame(sprite->ID, 3));
    EXPECT_EQ(assets.SpriteFrame(sprite->ID, -5), assets.SpriteFrame(sprite->ID, 0));
    // The background colour $010203 is transparent; past the sheet's edge too.
    EXPECT_EQ(qAlpha(assets.SpriteFrame(sprite->ID, 0)->pixel(0, 0)), 0);
    // This region starts at x 60, so its pixel 7 would be at 67 on a sheet that ends at 63.
    EXPECT_EQ(assets.SpriteFrame(sprite->ID, 1)->pixel(7, 7), 0u);
    int px = 0, py = 0;
    // 40 x 32 is twice 20 x 16, the greatest width and height among the kept frames, so the pivot
    // 5, 6 doubles to 10, 12. The first frame's own height of 12 would give 16 for y.
    EXPECT_TRUE(assets.SpritePivot(sprite->ID, 40, 32, px, py));
    EXPECT_EQ(std::pair(px, py), std::pair(10, 12));
    int kind = 0, ox = 0, oy = 0, w = 0, h = 0, r = 0;
    bool defined = false;
    TProjectNode* small = document("Sprites", "small.spr",
        "{\"imageNodeID\": " + id + ", \"animation\": {\"colliderType\": 2}, \"regions\": [{\"width\": 20, \"height\": 12}]}");
    EXPECT_TRUE(assets.SpriteCollider(small->ID, kind, ox, oy, w, h, r, defined));
    EXPECT_EQ(kind, 2);
    // The document gives no radius; it is half the shorter side of the 20 x 12 frame.
    EXPECT_EQ(r, 6);
    EXPECT_TRUE(defined);
    // A document that can be read but has no usable region: no frames, a null frame and a
    // thumbnail of plain background, with no error.
    TProjectNode* empty = document("Sprites", "empty.spr", "{\"imageNodeID\": " + id + ", \"regions\": [{\"width\": 0}]}");
    EXPECT_EQ(assets.SpriteFrameCount(empty->ID), 0);
    EXPECT_EQ(assets.SpriteFrame(empty->ID, 0), nullptr);
    EXPECT_EQ(assets.Thumbnail(empty->ID, 8).pixel(4, 4), qRgb(45, 49, 59));
    // The JSON breaks off, which is the one error counted in this test.
    TProjectNode* broken = document("Sprites", "broken.spr", "{\"regions\": [");
    EXPECT_EQ(assets.SpriteFrameCount(broken->ID), 0);
    EXPECT_EQ(errors.size(), 1);
}

TEST_F(SceneAssets, TileMapsRenderReloadAndLimits) {
    QImage set(64, 32, QImage::Format_ARGB32);
    // Eight tiles, four to a row. Tile i has red 10 + i, so one pixel of the painted map tells
    // which tile was drawn.
    for (int i = 0; i < 8; ++i)
        for (int y = 0; y < 16; ++y)
            for (int x = 0; x < 16; ++x) set.setPixel((i % 4) * 16 + x, (i / 4) * 16 + y, qRgb(10 + i, 20, 30));
    set.setPixel(16 + 3, 16 + 5, qRgb(1, 2, 3));  // one marked pixel inside tile 5
    QDir().mkpath(path("Images"));
    set.save(path("Images/set.png"), "PNG");
    TProjectNode* tileset = manager->AddImageFile(path("Images/set.png"), root("Images")->ID);
    // Six cells but only four entries, the third past the eight tiles of the set.
    TProjectNode* level = document("Maps", "level.map", map(tileset->ID, 3, 2, "0, 5, 9, 65535"));
    const TSceneTilemapAsset* m = assets.Tilemap(level->ID);
    ASSERT_FALSE(m->Bitmap.isNull());
    EXPECT_EQ(m->Bitmap.size(), QSize(48, 32));
    EXPECT_EQ(m->Bitmap.pixel(0, 0), qRgb(10, 20, 30));
    EXPECT_EQ(m->Bitmap.pixel(16, 0), qRgb(15, 20, 30)) << "tile 5 is column 1 of row 1";
    EXPECT_EQ(m->Bitmap.pixel(16 + 3, 5), qRgb(1, 2, 3)) << "a tile's pixels land where they are in the tile";
    EXPECT_EQ(m->Bitmap.pixel(16 + 2, 5), qRgb(15, 20, 30));
    EXPECT_EQ(qAlpha(m->Bitmap.pixel(32, 0)), 0) << "tile 9 is past the last row";
    EXPECT_EQ(m->Tiles.size(), 6u);
    // A cell without an entry is filled with 65535.
    EXPECT_EQ(m->Tiles[5], 65535);

    // Nothing was written since the map was loaded; the next check writes another file into the
    // same folder, which does not count either.
    EXPECT_FALSE(assets.ReloadChangedTilemaps());
    write("Maps/other.txt", "touched");
    EXPECT_FALSE(assets.ReloadChangedTilemaps());
    write("Maps/level.map", map(tileset->ID, 1, 1, "1"));
    EXPECT_TRUE(assets.ReloadChangedTilemaps());
    // Asked for again instead of using `m`, which was fetched before the reload.
    EXPECT_EQ(assets.Tilemap(level->ID)->MapWidth, 1);
    // Forgetting the tileset drops the maps painted from it.
    const TSceneTilemapAsset* before = assets.Tilemap(level->ID);
    // It is the image that is forgotten, not the map. The map is then painted anew, and its single
    // tile 1 shows red 10 + 1. `before` is not read after this.
    assets.Forget(tileset->ID);
    const TSceneTilemapAsset* after = assets.Tilemap(level->ID);
    EXPECT_EQ(after->Bitmap.pixel(0, 0), qRgb(11, 20, 30));
    (void)before;

    // A map in this mode has no bitmap, but its size is still known: 4 cells of 16 pixels are 64.
    TProjectNode* cells = document("Maps", "cells.map", map(tileset->ID, 4, 4, "", "collision"));
    EXPECT_TRUE(assets.Tilemap(cells->ID)->Bitmap.isNull());
    int w = 0, h = 0;
    EXPECT_TRUE(assets.NaturalSize(cells->ID, w, h));
    EXPECT_EQ(std::pair(w, h), std::pair(64, 64));

    TProjectNode* huge = document("Maps", "huge.map", map(tileset->ID, 100000, 100000, "1"));
    // A refused map still gives an object, with a width of 0, so callers get no null here.
    EXPECT_EQ(assets.Tilemap(huge->ID)->MapWidth, 0);
    ASSERT_EQ(errors.size(), 1);
    EXPECT_TRUE(errors[0].startsWith("huge.map cannot be read (the map is 100000 x 100000 cells")) << errors[0].toStdString();
    // A map wider than a bitmap may be is drawn smaller, never refused.
    TProjectNode* wide = document("Maps", "wide.map", map(tileset->ID, 1024, 2, "0"));
    const TSceneTilemapAsset* big = assets.Tilemap(wide->ID);
    // 1024 tiles of 16 pixels are 16384. The bitmap stops at 8192, and BitmapScale holds the ratio
    // between the two, while PixelWidth stays the true size.
    EXPECT_EQ(big->PixelWidth(), 16384);
    EXPECT_EQ(big->Bitmap.width(), 8192);
    EXPECT_DOUBLE_EQ(big->BitmapScale, 0.5);
    EXPECT_EQ(big->Bitmap.pixel(0, 0), qRgb(10, 20, 30));
    EXPECT_EQ(errors.size(), 1);
}
