#include "assets/uTileExtraction.h"
#include "assets/uTileMapDoc.h"

#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

// A black sheet with solid 4 x 4 tiles of distinct colours at the given places.
QImage sheet(int w, int h, const std::vector<QPoint>& at) {
    QImage img(w, h, QImage::Format_ARGB32);
    img.fill(qRgb(0, 0, 0));
    int n = 1;
    for (QPoint p : at) {
        for (int y = 0; y < 4; ++y)
            for (int x = 0; x < 4; ++x) img.setPixel(p.x() + x, p.y() + y, qRgba(n * 10, 200, 50, 128));
        ++n;
    }
    return img;
}

TEST(TileExtractionTest, FindTilesKeepsComponentsOfExactlyOneTile) {
    // Two separate tiles, found bottom-right first in the scan but sorted by
    // top then left; two touching tiles merge into one 8 x 4 component and
    // are dropped; a tile cut in two by background gives nothing.
    QImage img = sheet(40, 20, {{20, 10}, {10, 2}, {0, 14}, {4, 14}});
    img.setPixel(31, 0, qRgb(255, 255, 255));  // a lone pixel: too small
    auto found = FindTiles(img, 0, 4, 4);
    ASSERT_EQ(found.size(), 2u);
    EXPECT_EQ(found[0], QRect(10, 2, 4, 4));
    EXPECT_EQ(found[1], QRect(20, 10, 4, 4));
    // Pixels touching only by a corner join the component.
    QImage diagonal(10, 10, QImage::Format_ARGB32);
    diagonal.fill(Qt::black);
    for (int i = 0; i < 4; ++i) diagonal.setPixel(2 + i, 3 + i, qRgb(9, 9, 9));
    EXPECT_EQ(FindTiles(diagonal, 0, 4, 4), (std::vector<QRect>{QRect(2, 3, 4, 4)}));
    // Alpha is ignored; the background is compared by its colour.
    EXPECT_EQ(FindTiles(diagonal, 0x090909, 4, 4).size(), 0u);
    EXPECT_TRUE(FindTiles(QImage(), 0, 4, 4).empty());
    EXPECT_TRUE(FindTiles(img, 0, 0, 4).empty());
}

TEST(TileExtractionTest, ComposeTilesPacksSixteenARow) {
    std::vector<QPoint> at;
    for (int i = 0; i < 17; ++i) at.push_back({(i % 9) * 6, (i / 9) * 6});
    const QImage img = sheet(60, 12, at);
    const auto found = FindTiles(img, 0, 4, 4);
    ASSERT_EQ(found.size(), 17u);
    QString reason;
    const QImage out = ComposeTiles(img, found, 0x00FF00, 4, 4, reason);
    ASSERT_EQ(out.size(), QSize(64, 8));
    EXPECT_EQ(out.pixel(0, 0), qRgba(10, 200, 50, 255));  // copied opaque
    EXPECT_EQ(out.pixel(4, 4), qRgb(0, 255, 0));         // second row: one tile, then background
    EXPECT_EQ(out.pixel(0, 4), img.pixel(found[16].topLeft()) | 0xFF000000u);
}

TEST(TileExtractionTest, GenerateTilesetLeavesEmptyAndMissingTilesTransparent) {
    TTileMapDoc doc;
    doc.tileWidth = doc.tileHeight = 2;
    doc.InitMap(3, 1);
    QImage tileset(4, 3, QImage::Format_ARGB32);  // 2 x 1 whole tiles, one spare row
    tileset.fill(qRgba(1, 2, 3, 40));
    tileset.setPixel(2, 0, qRgb(200, 0, 0));
    doc.SetTileset(tileset);
    doc.tiles = {1, TTileMapDoc::EmptyTile, 3};  // tile 3 lies below the image
    QString reason;
    const QImage out = RenderMapImage(doc, reason);
    ASSERT_EQ(out.size(), QSize(6, 2));
    EXPECT_EQ(out.pixel(0, 0), qRgb(200, 0, 0));
    EXPECT_EQ(out.pixel(1, 1), qRgba(1, 2, 3, 255));
    EXPECT_EQ(qAlpha(out.pixel(2, 0)), 0);
    EXPECT_EQ(qAlpha(out.pixel(5, 1)), 0);

    doc.tileWidth = doc.tileHeight = 255;
    doc.InitMap(60000, 1);
    EXPECT_TRUE(RenderMapImage(doc, reason).isNull());
    EXPECT_EQ(reason.toStdString(), "A picture of 15300000x255 pixels is too large to make.");
}

TEST(TileExtractionTest, ExtractNamesCountUpWhileTaken) {
    QTemporaryDir dir;
    EXPECT_EQ(NextExtractFileName(dir.path(), "tiles", 16, 16), dir.filePath("tiles_extracted_16x16.png"));
    QFile(dir.filePath("tiles_extracted_16x16.png")).open(QIODevice::WriteOnly);
    EXPECT_EQ(NextExtractFileName(dir.path(), "tiles", 16, 16), dir.filePath("tiles_extracted_16x16_001.png"));
    QFile(dir.filePath("tiles_extracted_16x16_001.png")).open(QIODevice::WriteOnly);
    EXPECT_EQ(NextExtractFileName(dir.path(), "tiles", 16, 16), dir.filePath("tiles_extracted_16x16_002.png"));
}

}  // namespace
