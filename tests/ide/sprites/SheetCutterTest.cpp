// Cutting frames from a sheet: the grid's cells, the groups of pixels found
// in automatic mode, their row order, and Cut All on a document.
#include "SpriteTestSupport.h"
#include "assets/uSheetCutter.h"

#include <QPainter>
#include <QProcess>

namespace {

constexpr QRgb kBack = 0xFFFF00FF;  // the sheets' magenta

// A magenta sheet with opaque blocks (x, y, w, h) in other colours.
QImage sheet(int w, int h, std::initializer_list<QRect> blocks, QRgb ink = 0xFF204080) {
    QImage image(w, h, QImage::Format_ARGB32);
    image.fill(kBack);
    QPainter p(&image);
    for (const QRect& r : blocks) p.fillRect(r, QColor::fromRgba(ink));
    return image;
}

TCutRectArray rects(std::initializer_list<TCutRect> list) { return list; }

class SheetCutterTest : public SpriteFixture {};

TEST_F(SheetCutterTest, AutomaticDetectionGroupsAndRows) {
    struct Case {
        const char* name;
        QImage image;
        TCutRectArray expected;
    };
    const std::vector<Case> cases = {
        // Touching only at a corner: one group.
        {"corner", sheet(20, 20, {{2, 2, 3, 3}, {5, 5, 2, 2}}), rects({{2, 2, 7, 7}})},
        // Tops 0 and 10 with the first bottom 10: two rows.
        {"two rows", sheet(40, 30, {{20, 0, 5, 10}, {2, 10, 5, 10}}), rects({{20, 0, 25, 10}, {2, 10, 7, 20}})},
        // Top 9: one row, ordered by left edge.
        {"one row", sheet(40, 30, {{20, 0, 5, 10}, {2, 9, 5, 10}}), rects({{2, 9, 7, 19}, {20, 0, 25, 10}})},
        {"empty", sheet(16, 16, {}), {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TSheetCutter cutter;
        cutter.SetSheet(c.image);
        EXPECT_EQ(cutter.BackgroundColor, RGBValueToTColor(0xFF00FF));
        cutter.EditMode = emAuto;
        EXPECT_EQ(cutter.DetectSprites(), c.expected);
    }
    // A transparent pixel of another colour joins a group but never seeds one.
    QImage image = sheet(10, 10, {{1, 1, 2, 2}});
    image.setPixel(3, 3, 0x00123456);
    image.setPixel(7, 7, 0x00123456);
    TSheetCutter cutter;
    cutter.SetSheet(image);
    EXPECT_EQ(cutter.DetectSprites(), rects({{1, 1, 4, 4}}));
}

TEST_F(SheetCutterTest, GridCellsAndTheirOffsetAndSpacing) {
    TSheetCutter cutter;
    cutter.SetSheet(sheet(40, 20, {{0, 0, 40, 20}}));
    cutter.SetBackgroundColor(RGBValueToTColor(0xFF00FF));
    // Two whole 16 x 16 cells: the partial ones are never taken.
    EXPECT_EQ(cutter.GridCellsWithContent(), rects({{0, 0, 16, 16}, {16, 0, 32, 16}}));
    EXPECT_EQ(cutter.GridCellsInRect({0, 0, 39, 19}), rects({{0, 0, 16, 16}, {16, 0, 32, 16}}));

    // Spacing: a point in it takes nothing; a corner in it counts the cell before.
    cutter.GridPadX = 4;
    std::int32_t col = -1, row = -1;
    EXPECT_FALSE(cutter.PointToCell(17, 3, col, row));
    EXPECT_FALSE(cutter.PickCell(17, 3));
    EXPECT_TRUE(cutter.PointToCell(21, 3, col, row));
    EXPECT_EQ(std::make_pair(col, row), std::make_pair(1, 0));
    EXPECT_EQ(cutter.CellRect(1, 0), (TCutRect{20, 0, 36, 16}));
    EXPECT_EQ(cutter.GridCellsInRect({17, 1, 18, 2}), rects({{0, 0, 16, 16}}));

    // Offset (5, 3): every cell starts there.
    cutter.GridPadX = 0;
    cutter.PanXGrid = 5;
    cutter.PanYGrid = 3;
    EXPECT_EQ(cutter.GridCellsWithContent(), rects({{5, 3, 21, 19}, {21, 3, 37, 19}}));
    ASSERT_TRUE(cutter.PickCell(22, 4));
    EXPECT_EQ(cutter.SelectedRegion.X, 21);
    EXPECT_EQ(cutter.SelectedRegion.Y, 3);
    EXPECT_EQ(cutter.GetSelectedBitmap().size(), QSize(16, 16));
    std::int32_t gx = 0, gy = 0;
    cutter.ViewToGrid(44, 8, 80, 40, gx, gy);  // zoom 2
    EXPECT_EQ(std::make_pair(gx, gy), std::make_pair(17, 1));

    // Sizes and pans from a hand-written file neither divide by zero nor wrap.
    cutter.GridWidth = 2147483647;
    cutter.PanXGrid = 2147483600;
    EXPECT_TRUE(cutter.GridCellsWithContent().empty());
    EXPECT_FALSE(cutter.CellInsideImage({2147483600, 0, 2147483647, 1}));
    cutter.GridWidth = 2;
    cutter.GridPadX = -2;
    EXPECT_TRUE(cutter.GridCellsWithContent().empty());
    EXPECT_FALSE(cutter.PointToCell(1, 1, col, row));
}

TEST_F(SheetCutterTest, AutomaticPickStaysInsideTheSheet) {
    TSheetCutter cutter;
    cutter.SetSheet(sheet(16, 16, {{10, 10, 6, 6}}));
    cutter.EditMode = emAuto;
    // Zoom 4: a release on the last half pixel rounds to 16, outside.
    EXPECT_FALSE(cutter.AutoPick(63.0, 63.0, 64, 64));
    ASSERT_TRUE(cutter.AutoPick(58.0, 58.0, 64, 64));
    EXPECT_EQ(cutter.SelectedRegion.X, 10);
    EXPECT_EQ(cutter.SelectedRegion.W, 6);
    EXPECT_EQ(cutter.GetSelectedBitmap().size(), QSize(6, 6));
    // The background colour, opaque: nothing, the old pick stays.
    EXPECT_FALSE(cutter.AutoPick(4, 4, 64, 64));
    EXPECT_EQ(cutter.SelectedRegion.X, 10);
    EXPECT_EQ(cutter.PixelColor(16, 0), 0u);
    EXPECT_EQ(cutter.PixelColor(10, 10), RGBValueToTColor(0x204080));
}

TEST_F(SheetCutterTest, CutAllAddsOnceAndReportsWhatIsThere) {
    TSheetCutter cutter;
    cutter.SetSheet(sheet(32, 16, {{1, 1, 4, 4}, {20, 2, 3, 3}}));
    TSpriteDoc doc;
    QString line;
    TColor colour = 0;
    EXPECT_EQ(AddCutRegions(doc, cutter.CutAll(), "Cut sheet", line, colour), 2);
    EXPECT_EQ(line, "Cut sheet: 2 frame(s) added.");
    EXPECT_EQ(colour, TColor(0xB0C850));
    EXPECT_EQ(doc.UndoStack.size(), 1u);
    EXPECT_EQ(AddCutRegions(doc, cutter.CutAll(), "Cut sheet", line, colour), 0);
    EXPECT_EQ(line, "Cut sheet: the 2 region(s) were already cut.");
    EXPECT_EQ(colour, TColor(0xB3DEF5));
    EXPECT_EQ(doc.UndoStack.size(), 1u);
    cutter.EditMode = emAuto;
    EXPECT_EQ(AddCutRegions(doc, cutter.CutAll(), "Detect all", line, colour), 2);
    EXPECT_EQ(doc.GetRegion(2), (TSpriteRegionRec{1, 1, 4, 4}));
    EXPECT_EQ(AddCutRegions(doc, {{1, 1, 5, 5}, {0, 0, 1, 1}}, "Marquee", line, colour), 1);
    EXPECT_EQ(line, "Marquee: 1 frame(s) added, 1 already there.");

    // A single-colour sheet: nothing in either mode, and no undo step.
    TSheetCutter flat;
    flat.SetSheet(sheet(32, 32, {}));
    TSpriteDoc empty;
    for (TEditMode mode : {emGrid, emAuto}) {
        flat.EditMode = mode;
        EXPECT_TRUE(flat.CutAll().empty());
        EXPECT_EQ(AddCutRegions(empty, flat.CutAll(), "x", line, colour), 0);
    }
    EXPECT_FALSE(empty.CanUndo());
}

TEST_F(SheetCutterTest, BackgroundGuessAndEyedropperAgainstDocumentColour) {
    // The border's most frequent colour, counted once per pixel.
    QImage image = sheet(8, 8, {});
    QPainter(&image).fillRect(0, 0, 8, 1, QColor(0, 0, 255));  // 8 of blue, 20 of magenta
    TSheetCutter cutter;
    cutter.SetSheet(image);
    EXPECT_EQ(cutter.BackgroundColor, RGBValueToTColor(0xFF00FF));
    TSheetCutter none;
    none.SetSheet(QImage());
    EXPECT_EQ(none.BackgroundColor, TSheetCutter::NoBackground);
    EXPECT_TRUE(none.DetectSprites().empty());
    EXPECT_TRUE(none.GetSelectedBitmap().isNull());
    // The eyedropper's pick changes what cutting skips.
    cutter.SetBackgroundColor(RGBValueToTColor(0x0000FF));
    EXPECT_EQ(cutter.GridCellsWithContent().size(), 0u);  // 8 x 8 sheet, no whole 16 x 16 cell
    cutter.GridWidth = cutter.GridHeight = 4;
    EXPECT_EQ(cutter.GridCellsWithContent().size(), 4u);
}

TEST_F(SheetCutterTest, KivoAssetsCutPrintsCutAllsFrames) {
    ASSERT_TRUE(sheet(40, 20, {{1, 1, 4, 4}, {20, 2, 3, 3}}).save(path("sheet.png")));
    auto run = [](const QStringList& args, QByteArray& out, QByteArray& err) {
        QProcess p;
        p.start(KIVO_ASSETS_BINARY, args);
        EXPECT_TRUE(p.waitForFinished(30000));
        out = p.readAllStandardOutput();
        err = p.readAllStandardError();
        return p.exitCode();
    };
    QByteArray out, err;
    EXPECT_EQ(run({"cut", path("sheet.png")}, out, err), 0);
    EXPECT_EQ(out, "0 0 16 16\n16 0 16 16\n");
    EXPECT_EQ(run({"cut", path("sheet.png"), "--mode", "auto"}, out, err), 0);
    EXPECT_EQ(out, "1 1 4 4\n20 2 3 3\n");
    EXPECT_EQ(run({"cut", path("sheet.png"), "--cell", "8", "8", "--spacing", "2", "2", "--offset", "1", "1"}, out,
                  err),
              0);
    EXPECT_EQ(out, "1 1 8 8\n21 1 8 8\n");
    EXPECT_EQ(run({"cut", path("sheet.png"), "--mode", "auto", "--background", "204080"}, out, err), 0);
    EXPECT_EQ(out, "0 0 40 20\n");
    ASSERT_TRUE(sheet(16, 16, {}).save(path("flat.png")));
    EXPECT_EQ(run({"cut", path("flat.png"), "--mode", "auto"}, out, err), 0);
    EXPECT_TRUE(out.isEmpty());
    EXPECT_EQ(err, "Cut All: nothing found. Check the background color (the eyedropper sets it).\n");
    EXPECT_EQ(run({"cut", path("flat.png"), "--mode", "diagonal"}, out, err), 2);
}

}  // namespace
