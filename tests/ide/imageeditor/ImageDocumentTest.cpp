/*
 * Exercises the image document and the drawing functions on in-memory pictures, with no window.
 * The document tests go through its setters, whole-image operations and undo history; the tool
 * tests draw straight on a QImage and count or compare the pixels. Document colours are numbers
 * with red in the low byte, while the pictures hold QRgb values with red in the high colour byte,
 * so the same red is 0x0000FF in one and qRgb(255, 0, 0) in the other.
 */
#include "assets/uImageEditorFinalDocument.h"
#include "assets/uImageEditorFinalTools.h"

#include <gtest/gtest.h>
#include <set>

namespace {

// ARGB32 keeps the alpha of each pixel exactly, and the fill is needed because a new QImage has
// undefined contents.
QImage filled(int w, int h, QRgb c) {
    QImage img(w, h, QImage::Format_ARGB32);
    img.fill(c);
    return img;
}

// The pixels of a colour, as (x, y) pairs.
std::set<std::pair<int, int>> pixelsOf(const QImage& img, QRgb c) {
    std::set<std::pair<int, int>> s;
    for (int y = 0; y < img.height(); ++y)
        for (int x = 0; x < img.width(); ++x)
            if (img.pixel(x, y) == c) s.insert({x, y});
    return s;
}

TEST(ImageDocumentTest, SettersClampAndSignalOnlyChanges) {
    TImageEditorFinalDocument doc;
    int changes = 0;
    doc.OnChange = [&] { ++changes; };
    struct Case {
        double zoom, expected;
    } zooms[] = {{100, 32}, {0.1, 0.25}, {1.0, 1.0}};
    for (auto c : zooms) {
        doc.SetZoom(1.0);
        doc.SetZoom(c.zoom);
        EXPECT_EQ(doc.Zoom(), c.expected);
    }
    changes = 0;
    // A difference of 0.00005 counts as no change: the zoom stays at exactly 1.0 and no signal
    // goes out.
    doc.SetZoom(1.00005);
    EXPECT_EQ(changes, 0);
    EXPECT_EQ(doc.Zoom(), 1.0);
    // The value is clamped before it is compared, so 0 becomes the size 1 it already had and sends
    // no signal. The tile size of -3 becomes 0 in the same way.
    doc.SetBrushSize(0);
    EXPECT_EQ(doc.BrushSize(), 1);
    doc.SetBrushSize(200);
    EXPECT_EQ(doc.BrushSize(), 64);
    doc.SetTileSize(-3);
    EXPECT_EQ(doc.TileSize(), 0);
    EXPECT_EQ(changes, 1);  // only the brush size to 64 changed anything
    EXPECT_EQ(doc.Image().size(), QSize(1, 1));
    EXPECT_EQ(doc.Image().pixel(0, 0), qRgb(255, 255, 255));
}

TEST(ImageDocumentTest, WholeImageOperations) {
    TImageEditorFinalDocument doc;
    doc.NewImage(4, 4, 0x0000FF);
    doc.EditImage().setPixel(1, 3, qRgba(0, 9, 0, 7));
    // Resizing to the present size leaves no undo step and does not mark the picture as modified.
    doc.ResizeCanvas(4, 4, 0);
    EXPECT_EQ(doc.UndoCount(), 0);
    EXPECT_FALSE(doc.Modified());
    // Two columns are cut and two rows added. Pixel (1, 3) is kept with its alpha, and (1, 5) lies
    // in the new part and takes the fill colour.
    doc.ResizeCanvas(2, 6, 0x00FF00);
    ASSERT_EQ(doc.Image().size(), QSize(2, 6));
    EXPECT_EQ(doc.Image().pixel(0, 0), qRgb(255, 0, 0));
    EXPECT_EQ(doc.Image().pixel(1, 3), qRgba(0, 9, 0, 7));
    EXPECT_EQ(doc.Image().pixel(1, 5), qRgb(0, 255, 0));
    EXPECT_TRUE(doc.Modified());
    EXPECT_EQ(doc.LastUndo().Name, "Resize Canvas");

    doc.NewImage(40, 30, 0);
    doc.EditImage().setPixel(39, 0, qRgb(1, 2, 3));
    // A left turn brings the top right corner, x 39 of 40, to the top left and swaps the sides to
    // 30 x 40.
    doc.RotateLeft();
    ASSERT_EQ(doc.Image().size(), QSize(30, 40));
    EXPECT_EQ(doc.Image().pixel(0, 0), qRgb(1, 2, 3));
    doc.RotateRight();
    EXPECT_EQ(doc.Image().pixel(39, 0), qRgb(1, 2, 3));

    // A fully clear pixel still has a colour: inverting gives 255 - 10 = 245 and so on, and alpha
    // stays 0. Grayscale turns it into (10 * 11 + 20 * 16 + 30 * 5) / 32 = 18.
    doc.EditImage().setPixel(0, 0, qRgba(10, 20, 30, 0));
    const QImage before = doc.Image();
    doc.Invert();
    EXPECT_EQ(doc.Image().pixel(0, 0), qRgba(245, 235, 225, 0));
    doc.Invert();
    EXPECT_EQ(doc.Image(), before);
    doc.Grayscale();
    EXPECT_EQ(doc.Image().pixel(0, 0), qRgba(qGray(10, 20, 30), qGray(10, 20, 30), qGray(10, 20, 30), 0));

    // Undo, then a new step: the redo stack empties.
    doc.Undo();
    EXPECT_TRUE(doc.CanRedo());
    doc.PushHistory("Pencil");
    EXPECT_FALSE(doc.CanRedo());
}

TEST(ImageDocumentTest, HistoryOfALargePictureStaysWithinItsCap) {
    TImageEditorFinalDocument doc;
    doc.NewImage(4096, 4096, 0);  // 64 MB a snapshot
    for (int i = 0; i < 20; ++i) {
        // The snapshot is taken before the edit, so each step holds the value of the round before.
        // After the last round the pixel is 19, and one undo brings back 18.
        doc.PushHistory("Pencil");
        doc.EditImage().setPixel(0, 0, qRgb(i, 0, 0));
    }
    EXPECT_EQ(doc.UndoCount(), 16);
    EXPECT_LE(doc.HistoryBytes(), TImageEditorFinalDocument::MaxHistoryBytes);
    doc.Undo();  // the newest steps are the ones kept
    EXPECT_EQ(doc.Image().pixel(0, 0), qRgb(18, 0, 0));
    doc.ClearHistory();
    EXPECT_EQ(doc.HistoryBytes(), 0);
}

TEST(ImageToolsTest, BrushSizesAndLines) {
    struct Case {
        int size;
        std::size_t pixels;
    } cases[] = {{1, 1}, {2, 5}, {3, 13}};
    // The counts equal the points within a distance of size - 1 from the centre: 1, then 5, then
    // 13.
    for (auto c : cases) {
        QImage img = filled(9, 9, qRgb(255, 255, 255));
        StampBrush(img, {4, 4}, c.size, qRgb(0, 0, 0));
        EXPECT_EQ(pixelsOf(img, qRgb(0, 0, 0)).size(), c.pixels) << c.size;
        if (c.size == 2) {
            EXPECT_EQ(pixelsOf(img, qRgb(0, 0, 0)), (std::set<std::pair<int, int>>{{4, 4}, {3, 4}, {5, 4}, {4, 3}, {4, 5}}));
        }
    }
    // The brush clips at the edge and paints opaque.
    QImage img = filled(3, 3, qRgba(0, 0, 0, 0));
    StampBrush(img, {0, 0}, 3, qRgba(1, 2, 3, 9));
    EXPECT_EQ(img.pixel(0, 0), qRgb(1, 2, 3));
    const auto line = BrushLinePoints({0, 0}, {5, 2});
    EXPECT_EQ(line.front(), QPoint(0, 0));
    EXPECT_EQ(line.back(), QPoint(5, 2));
    EXPECT_EQ(line.size(), 6u);  // no gaps along the longer axis
}

TEST(ImageToolsTest, FillStopsAtExactValues) {
    QImage img = filled(5, 1, qRgb(10, 10, 10));
    img.setPixel(3, 0, qRgba(10, 10, 10, 200));  // the same colour, another alpha
    // The fill covers x 0 to 2 and stops at the pixel with another alpha, so x 4 is never reached
    // although it matches. The alpha 9 of the new colour is ignored; the result is opaque.
    EXPECT_TRUE(FloodFill(img, {0, 0}, qRgba(0, 0, 255, 9)));
    EXPECT_EQ(pixelsOf(img, qRgb(0, 0, 255)).size(), 3u);
    EXPECT_EQ(img.pixel(4, 0), qRgb(10, 10, 10));
    // Nothing to do is reported as false: the start already has the new colour, or lies outside
    // the picture.
    EXPECT_FALSE(FloodFill(img, {0, 0}, qRgb(0, 0, 255)));
    EXPECT_FALSE(FloodFill(img, {7, 0}, qRgb(0, 0, 255)));
    // A whole large picture: each pixel enters the stack once.
    QImage big = filled(1024, 1024, qRgb(1, 1, 1));
    EXPECT_TRUE(FloodFill(big, {512, 512}, qRgb(2, 2, 2)));
    EXPECT_EQ(big.pixel(0, 1023), qRgb(2, 2, 2));
}

TEST(ImageToolsTest, Shapes) {
    const QRgb white = qRgb(255, 255, 255), red = qRgb(255, 0, 0), blue = qRgb(0, 0, 255);
    QImage img = filled(12, 12, white);
    // The corners may come in either order and both are included, so 2 to 8 is 7 pixels a side:
    // the border has 4 * 7 - 4 = 24 and the inside 5 * 5 = 25.
    DrawRectangleShape(img, {8, 8}, {2, 2}, false, red, blue);
    EXPECT_EQ(pixelsOf(img, red).size(), 24u);  // a one-pixel border, whatever the brush
    EXPECT_EQ(img.pixel(5, 5), white);
    DrawRectangleShape(img, {2, 2}, {8, 8}, true, red, blue);
    EXPECT_EQ(pixelsOf(img, blue).size(), 25u);

    img = filled(12, 12, white);
    DrawEllipseShape(img, {5, 5}, {5, 5}, false, 1, red, blue);
    EXPECT_EQ(pixelsOf(img, red), (std::set<std::pair<int, int>>{{5, 5}}));
    img = filled(12, 12, white);
    DrawEllipseShape(img, {1, 4}, {9, 4}, false, 1, red, blue);  // flat: a full row
    EXPECT_EQ(pixelsOf(img, red).size(), 9u);
    img = filled(12, 12, white);
    // The box runs from (1, 1) to (9, 7) with its centre at (5, 4). The outline touches the middle
    // of each side, and the corner of the box stays outside.
    DrawEllipseShape(img, {1, 1}, {9, 7}, true, 1, red, blue);
    EXPECT_EQ(img.pixel(5, 4), blue);
    EXPECT_EQ(img.pixel(1, 4), red);
    EXPECT_EQ(img.pixel(9, 4), red);
    EXPECT_EQ(img.pixel(5, 1), red);
    EXPECT_EQ(img.pixel(5, 7), red);
    EXPECT_EQ(img.pixel(1, 1), white);
}

}  // namespace
