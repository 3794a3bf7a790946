// What the editor draws from a document: frame bitmaps, the padded preview,
// the onion ghost, content bounds, and the pivot and collider pad.
#include "SpriteTestSupport.h"
#include "assets/uSpriteFrames.h"

#include <QPainter>

using namespace uSpriteFrames;

namespace {

// Sets each pixel, alpha included, to one value, so a test can mark single pixels afterwards and
// know what surrounds them.
QImage filled(int w, int h, QRgb colour) {
    QImage image(w, h, QImage::Format_ARGB32);
    image.fill(colour);
    return image;
}

class SpriteFramesTest : public SpriteFixture {};

// Two frames of different width or height share a cell as large as the widest and the tallest of
// them. The pixel checks sit on both sides of a frame's edge, so a shift by one pixel fails the
// test.
TEST_F(SpriteFramesTest, PreviewPadsFramesAsTheBuild) {
    TSpriteDoc doc;
    doc.AddRegion(0, 0, 32, 32);
    doc.AddRegion(32, 0, 16, 32);
    QImage sheet = filled(48, 32, 0xFFFF0000);
    // The temporary painter is destroyed at the end of the statement, which ends painting before
    // the sheet is read.
    QPainter(&sheet).fillRect(32, 0, 16, 32, QColor(0, 0, 255));
    // Starts at a value no count can have, so the zero expected below proves that the call wrote
    // it.
    int outside = -1;
    const TFrameBitmaps frames = BuildFrameBitmaps(doc, sheet, outside);
    EXPECT_EQ(outside, 0);
    TPreviewStyle style;
    style.Alignment = 2;
    style.SwatchRgb = 0x00FF00;
    const QImage picture = BuildPreviewPicture(frames, style);
    // Two cells of 32 x 32 side by side. The second frame is 16 wide, so (32 - 16) / 2 = 8 swatch
    // columns stand on each side and the frame fills columns 8 to 23 of its cell.
    ASSERT_EQ(picture.size(), QSize(64, 32));
    // The narrow frame sits at (8, 0) of its cell, swatch colour around it.
    EXPECT_EQ(picture.pixel(32 + 7, 0), 0xFF00FF00u);
    EXPECT_EQ(picture.pixel(32 + 8, 0), 0xFF0000FFu);
    EXPECT_EQ(picture.pixel(32 + 23, 31), 0xFF0000FFu);
    EXPECT_EQ(picture.pixel(32 + 24, 31), 0xFF00FF00u);

    TSpriteDoc tall;
    tall.AddRegion(0, 0, 16, 16);
    tall.AddRegion(0, 0, 16, 24);
    const TFrameBitmaps two = BuildFrameBitmaps(tall, filled(16, 24, 0xFFFF0000), outside);
    // With this alignment the 16 high frame is centred in the 24 high cell: (24 - 16) / 2 = 4, so
    // it fills rows 4 to 19 and the swatch shows above and below.
    style.Alignment = 0;
    const QImage cell = PreviewCell(two, 0, style);
    ASSERT_EQ(cell.size(), QSize(16, 24));
    EXPECT_EQ(cell.pixel(0, 3), 0xFF00FF00u);
    EXPECT_EQ(cell.pixel(0, 4), 0xFFFF0000u);
    EXPECT_EQ(cell.pixel(0, 19), 0xFFFF0000u);
    EXPECT_EQ(cell.pixel(0, 20), 0xFF00FF00u);
    // "Remove background": the key colour becomes the checker.
    style.RemoveBackground = true;
    // The key is now the red of the frame itself. Frame 1 fills its whole cell, so any checker
    // seen there replaced frame pixels and not padding.
    style.SwatchRgb = 0xFF0000;
    // Squares of 4 pixels put x = 0 and x = 4 in neighbouring squares, hence the two greys
    // expected below.
    style.CellSize = 4;
    const QImage checked = PreviewCell(two, 1, style);
    EXPECT_EQ(checked.pixel(0, 0), 0xFF696969u);
    EXPECT_EQ(checked.pixel(4, 0), 0xFF505050u);
}

TEST_F(SpriteFramesTest, RegionsOutsideTheSheetAreCappedGreyStandIns) {
    TSpriteDoc doc;
    doc.AddRegion(0, 0, 100000, 100000);
    // 2147483600 + 100 is 2147483700, above the 32-bit maximum of 2147483647. A sum taken in 32
    // bits would overflow and could make the region look as if it lay inside the sheet.
    doc.AddRegion(2147483600, 0, 100, 1);  // x + width passes 32 bits
    doc.AddRegion(-4, 0, 2, 2);
    doc.AddRegion(0, 0, 8, 8);
    int outside = 0;
    const TFrameBitmaps frames = BuildFrameBitmaps(doc, filled(64, 64, 0xFF123456), outside);
    ASSERT_EQ(frames.size(), 4u);
    // The first three regions count as outside. The last one fits and keeps its sheet pixels, so a
    // bad region doesn't disturb its neighbours or their indexes.
    EXPECT_EQ(outside, 3);
    EXPECT_EQ(frames[0].size(), QSize(64, 64));
    EXPECT_EQ(frames[0].pixel(63, 63), 0xFFC8C8C8u);
    // Each side is capped on its own: the width of 100 drops to the sheet's 64 while the height of
    // 1 stays.
    EXPECT_EQ(frames[1].size(), QSize(64, 1));
    EXPECT_EQ(frames[3].pixel(0, 0), 0xFF123456u);
    EXPECT_EQ(BuildPreviewPicture(frames, {}).size(), QSize(64 * 4, 64));
    // Without a sheet the stand-in stops at 4096; a strip beyond 256 MB is not made.
    const TFrameBitmaps blind = BuildFrameBitmaps(doc, QImage(), outside);
    // With no sheet there is nothing to lie outside of, so the count goes back from 3 to 0.
    EXPECT_EQ(outside, 0);
    EXPECT_EQ(blind[0].size(), QSize(4096, 4096));
    TSpriteDoc many;
    // Five cells of 4096 x 4096 at 4 bytes a pixel take 64 MB each, 320 MB as one strip, which
    // passes the limit. A single cell can still be made, so callers must expect a null strip
    // beside usable cells.
    for (int i = 0; i < 5; ++i) many.AddRegion(0, 0, 100000, 100000);
    const TFrameBitmaps big = BuildFrameBitmaps(many, QImage(), outside);
    EXPECT_TRUE(BuildPreviewPicture(big, {}).isNull());
    EXPECT_EQ(PreviewCell(big, 4, {}).size(), QSize(4096, 4096));
}

TEST_F(SpriteFramesTest, OnionGhostAndContentBounds) {
    TSpriteDoc doc;
    doc.State.BackgroundColor = 0xFF00FF;
    doc.AddRegion(0, 0, 16, 16);
    doc.AddRegion(0, 0, 8, 8);
    QImage big = filled(16, 16, 0xFFFF00FF);
    big.setPixel(3, 5, 0xFF000000);
    QImage small = filled(8, 8, 0xFFFF00FF);
    small.setPixel(7, 7, 0xFFFFFFFF);
    // If this pixel counted, it would land at (4, 4) of the padded frame and pull the top bound
    // from 5 up to 4.
    small.setPixel(0, 0, 0x00FFFFFF);  // transparent: not content
    const TFrameBitmaps frames = {big, small};
    const QImage ghost = MakeOnionBitmap(frames, 0xFF00FF);
    // The ghost has the size of the second bitmap, without padding. Its key-coloured pixels turn
    // fully transparent and the white one takes the half-transparent tint.
    ASSERT_EQ(ghost.size(), QSize(8, 8));
    EXPECT_EQ(ghost.pixel(7, 7), qRgba(0, 0x5A, 0xFF, 130));
    EXPECT_EQ(ghost.pixel(1, 1), 0u);
    EXPECT_TRUE(MakeOnionBitmap({}, 0).isNull());
    TCutRect bounds;
    // The bounds cover all frames after padding, and right and bottom are exclusive: the big frame
    // gives (3, 5) as the start, the small one's pixel at (11, 11) gives 12 and 12 as the end.
    ASSERT_TRUE(ContentBounds(doc, frames, bounds));
    // The small frame sits at (4, 4): its pixel (7, 7) is (11, 11).
    EXPECT_EQ(bounds, (TCutRect{3, 5, 12, 12}));
    // The bounds measure 9 x 7, so trimming drops 256 - 63 = 193 pixels of a frame, and 193 * 2 *
    // 2 makes 772 bytes.
    EXPECT_EQ(TrimSavingBytes(doc, frames), std::int64_t(16 * 16 - 9 * 7) * 2 * 2);
    TSpriteDoc blank;
    blank.AddRegion(0, 0, 4, 4);
    // Opaque black equals the default background, so nothing counts as content. The result is
    // false, yet the bounds are still set to the whole frame rather than left at their former
    // value.
    EXPECT_FALSE(ContentBounds(blank, {filled(4, 4, 0xFF000000)}, bounds));
    EXPECT_EQ(bounds, (TCutRect{0, 0, 4, 4}));
}

TEST_F(SpriteFramesTest, PadGeometryPresetsAndDrags) {
    // The smaller ratio wins for both axes: 200 / 32 = 6.25 against 200 / 16 = 12.5. The picture
    // is then 100 high, and half of the remaining 100 becomes the top offset of 50.
    const TPadGeometry g = PadGeometry(32, 16, QRect(0, 0, 200, 200), QPoint(0, 0));
    ASSERT_TRUE(g.Ok);
    EXPECT_DOUBLE_EQ(g.Sx, 6.25);
    EXPECT_DOUBLE_EQ(g.Sy, 6.25);
    EXPECT_EQ(g.Oy, 50);
    EXPECT_EQ(g.SpriteToPad(16, 8), QPoint(100, 100));
    EXPECT_EQ(g.PadToSprite(100, 100), QPoint(16, 8));
    EXPECT_FALSE(PadGeometry(0, 16, QRect(0, 0, 200, 200), QPoint()).Ok);

    TSpriteDoc feet;
    feet.AddRegion(0, 0, 31, 20);
    // The preset puts the pivot at the middle of the bottom edge: 31 / 2 rounds down to 15, and y
    // is the full height, 20, one past the last row.
    PivotPreset(feet, 1);
    EXPECT_TRUE(feet.State.HasPivot);
    EXPECT_EQ(std::make_pair(feet.State.PivotX, feet.State.PivotY), std::make_pair(15, 20));

    TSpriteDoc circle;
    circle.AddRegion(0, 0, 32, 32);
    // The circle comes from the rectangle passed in, not from the frame: 16 x 12 around (12, 8),
    // with half the shorter side, 6, as radius.
    ColliderPreset(circle, 2, true, {4, 2, 20, 14});
    EXPECT_EQ(circle.State.ColliderType, 2);
    EXPECT_EQ(std::vector<int>({circle.State.ColliderX, circle.State.ColliderY, circle.State.ColliderR}),
              std::vector<int>({12, 8, 6}));

    // The whole-frame collider's corner dragged: a rectangle, one undo step,
    // stopped at the frame's edge and never smaller than 1 x 1.
    TSpriteDoc doc;
    doc.AddRegion(0, 0, 32, 16);
    const TPadGeometry pad = PadGeometry(32, 16, QRect(0, 0, 320, 160), QPoint());
    bool prefer = false;
    TPadDrag drag;
    // No collider has been set yet, but the frame's own corner can already be grabbed. The press
    // also turns the preference towards the collider on, which later hit tests use.
    ASSERT_TRUE(PadPress(doc, pad, pad.SpriteToPad(32, 16), prefer, drag));
    EXPECT_EQ(drag.Handle, phBottomRight);
    EXPECT_TRUE(prefer);
    EXPECT_TRUE(PadMove(doc, pad, pad.SpriteToPad(20, 10), drag));
    EXPECT_EQ(doc.State.ColliderType, 1);
    EXPECT_EQ(std::vector<int>({doc.State.ColliderW, doc.State.ColliderH}), std::vector<int>({20, 10}));
    // The corner opposite the dragged one stays at (0, 0), so dragging past it stops at 1 x 1
    // instead of flipping the rectangle.
    EXPECT_TRUE(PadMove(doc, pad, pad.SpriteToPad(-5, -5), drag));
    EXPECT_EQ(std::vector<int>({doc.State.ColliderX, doc.State.ColliderY, doc.State.ColliderW, doc.State.ColliderH}),
              std::vector<int>({0, 0, 1, 1}));
    EXPECT_EQ(doc.UndoStack.size(), 1u);
    drag = {};
    ASSERT_TRUE(PadPress(doc, pad, pad.SpriteToPad(1, 1), prefer, drag));
    PadMove(doc, pad, pad.SpriteToPad(50, 50), drag);
    EXPECT_EQ(std::vector<int>({doc.State.ColliderW, doc.State.ColliderH}), std::vector<int>({32, 16}));

    // A corner on the pivot: the pivot first, the corner once a collider was handled.
    TSpriteDoc both;
    both.AddRegion(0, 0, 16, 16);
    both.State.ColliderType = 1;
    // No pivot is set, so its handle lies at the frame's centre, (8, 8), exactly under the
    // collider's top left corner.
    both.State.ColliderX = both.State.ColliderY = 8;
    both.State.ColliderW = both.State.ColliderH = 4;
    const TPadGeometry p16 = PadGeometry(16, 16, QRect(0, 0, 160, 160), QPoint());
    EXPECT_EQ(PadHitTest(both, p16, p16.SpriteToPad(8, 8), false), phPivot);
    EXPECT_EQ(PadHitTest(both, p16, p16.SpriteToPad(8, 8), true), phTopLeft);
    EXPECT_EQ(PadHitTest(both, p16, p16.SpriteToPad(10, 10), false), phBody);
    // The body moves and stays inside the frame.
    prefer = false;
    ASSERT_TRUE(PadPress(both, p16, p16.SpriteToPad(10, 10), prefer, drag));
    EXPECT_EQ(drag.Handle, phBody);
    // The pointer moves 30 pixels to the right, but x stops at 16 - 4 = 12, where the 4 wide body
    // touches the frame's edge.
    PadMove(both, p16, p16.SpriteToPad(40, 10), drag);
    EXPECT_EQ(both.State.ColliderX, 12);
}

TEST_F(SpriteFramesTest, TwoPosesOfAnActorFitOnThePivots) {
    TProjectNode* a = addSprite("hero_a.spr", "Hero");
    TProjectNode* b = addSprite("hero_b.spr", "Hero");
    TSpriteDoc doc;
    doc.AddRegion(0, 0, 16, 16);
    QImage mine = filled(16, 16, 0xFF000000);  // background 0: black is not content
    QPainter(&mine).fillRect(0, 0, 8, 8, Qt::white);
    // Stands in for reading the other pose's file. It is asked for the second sprite only, as the
    // open document supplies its own content from the bitmaps.
    auto other = [&](std::int32_t id, TCutRect& r, QPoint& pivot) {
        EXPECT_EQ(id, b->ID);
        r = {4, 4, 16, 12};
        pivot = {8, 8};
        return true;
    };
    TCutRect bounds;
    ASSERT_TRUE(ActorContentBounds(doc, {mine}, a->ID, other, bounds));
    // Both pivots are at (8, 8), so the other pose needs no shift: {0, 0, 8, 8} joined with {4, 4,
    // 16, 12} gives this.
    EXPECT_EQ(bounds, (TCutRect{0, 0, 16, 12}));
    ColliderPreset(doc, 1, true, bounds);
    EXPECT_EQ(std::vector<int>({doc.State.ColliderX, doc.State.ColliderY, doc.State.ColliderW, doc.State.ColliderH}),
              std::vector<int>({0, 0, 16, 12}));
    // A smaller padded frame clips the union.
    TSpriteDoc small;
    small.AddRegion(0, 0, 8, 8);
    QImage s8 = filled(8, 8, 0xFFFFFFFF);
    auto shifted = [&](std::int32_t, TCutRect& r, QPoint& pivot) {
        r = {4, 4, 16, 12};
        pivot = {4, 4};
        return true;
    };
    // The pivots match again, at (4, 4), and the union would reach 16 x 12. The result is cut to
    // the open document's 8 x 8 frame.
    ASSERT_TRUE(ActorContentBounds(small, {s8}, a->ID, shifted, bounds));
    EXPECT_EQ(bounds, (TCutRect{0, 0, 8, 8}));
}

TEST_F(SpriteFramesTest, PoseFileContentReadsTheSheetInsideTheProject) {
    QImage sheet = filled(16, 16, 0xFFFF00FF);
    QPainter(&sheet).fillRect(2, 3, 4, 5, Qt::black);
    QDir().mkpath(path("Images"));
    ASSERT_TRUE(sheet.save(path("Images/s.png")));
    TSpriteDoc doc;
    doc.State.ImageRelativePath = "Images\\s.png";
    doc.State.BackgroundColor = 0xFF00FF;
    doc.AddRegion(0, 0, 16, 16);
    QString error;
    ASSERT_TRUE(doc.SaveToFile(path("Sprites/s.spr"), error));
    TCutRect bounds;
    QPoint pivot;
    ASSERT_TRUE(PoseFileContent(folder.path(), path("Sprites/s.spr"), bounds, pivot));
    // The black block starts at (2, 3) and is 4 x 5, so its exclusive end is (6, 8).
    EXPECT_EQ(bounds, (TCutRect{2, 3, 6, 8}));
    EXPECT_EQ(pivot, QPoint(8, 8));
    // A sheet path that leads out of the project is a missing sheet.
    QTemporaryDir outside;
    ASSERT_TRUE(sheet.save(outside.path() + "/x.png"));
    // The picture is really written to disk, and the path climbs out of the project towards it.
    // The refusal is meant to come from where the sheet lies, not from a failed save.
    doc.State.ImageRelativePath = "..\\" + QFileInfo(outside.path()).fileName() + "\\x.png";
    ASSERT_TRUE(doc.SaveToFile(path("Sprites/s.spr"), error));
    EXPECT_FALSE(PoseFileContent(folder.path(), path("Sprites/s.spr"), bounds, pivot));
    EXPECT_TRUE(LoadSheet(folder.path(), doc).isNull());
}

}  // namespace
