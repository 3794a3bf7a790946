// The room canvas's geometry without a window: room and canvas pixels, the
// canvas size and its anchor, zooming, parallax, and numbers from a file that
// no room should hold.
#include "../IdeTestSupport.h"
#include "SceneCanvasTestSupport.h"

#include "scenes/editor/uSceneAssets.h"
#include "scenes/editor/uSceneGeometry.h"
#include "scenes/editor/uSceneSnap.h"

#include <QImage>
#include <limits>

using namespace uSceneGeometry;

namespace {
// Feeds rooms built in memory to the canvas geometry and compares the results with numbers worked
// out by hand. Room holds a document and a view that points at it; layout() copies the origin from
// CanvasSize into the view, and the mappings between room and canvas read it there. Layout
// therefore has to run again after content or zoom changes and before points are mapped. The tests
// at the end add a project with real image files, because picture sizes and clear pixels decide
// how far bands repeat and which layer is hit.
struct Room {
    TSceneDocument doc;
    TSceneView view;
    TSceneLayer* objects = nullptr;
    // The layers a new document comes with are removed, so "Things" is layer 0 and layers added
    // later count from 1. The view keeps a pointer to this object's own doc, so a copied Room
    // would still look at the first one's document.
    Room(int width = 320, int height = 240, int snap = 16) {
        doc.layers.clear();
        doc.worldWidth = width, doc.worldHeight = height;
        doc.snapX = doc.snapY = snap;
        objects = doc.AddLayer("Things", lkEntities);
        view.Document = &doc;
    }
    TSceneElement* add(std::int32_t kind, double x, double y, int w, int h, TSceneLayer* layer = nullptr) {
        return AddTestElement(doc, layer ? layer : objects, kind, x, y, w, h);
    }
    // CanvasSize works the origin out but does not store it in the view.
    void layout() {
        const TSceneCanvasSize s = CanvasSize(view);
        view.OriginX = s.OriginX, view.OriginY = s.OriginY;
    }
};
}  // namespace

TEST(SceneCanvasGeometry, CanvasSizeMarginsAndMapping) {
    Room room;
    room.layout();
    const TSceneCanvasSize size = CanvasSize(room.view);
    // The room gets 16 room pixels around it and the canvas 48 more on each side: 320 + 2 * 16 + 2
    // * 48 = 448. Room point 0 is therefore at 48 + 16 = 64.
    EXPECT_EQ(size.Width, 320 + 32 + 96);
    EXPECT_EQ(size.Height, 240 + 32 + 96);
    EXPECT_EQ(WorldToScreen(room.view, 0, 0), (TScenePoint{64, 64}));
    EXPECT_EQ(ScreenToWorld(room.view, 64, 64), (TScenePoint{0, 0}));
    EXPECT_EQ(ScreenToWorld(room.view, 63, 63), (TScenePoint{-1, -1}));

    // Content left of the room moves the origin, not the anchor of the room.
    room.add(ekShape, -100, 10, 20, 20);
    room.layout();
    EXPECT_EQ(CanvasSize(room.view).Width, 320 + 100 + 32 + 96);
    EXPECT_EQ(WorldToScreen(room.view, -100, 0).X, 64);

    room.doc.editorZoom = 2;
    room.layout();
    // Zoom scales the 16 pixels of room space but not the 48 of margin: 48 + 16 * 2 = 80.
    EXPECT_EQ(WorldToScreen(room.view, -100, 0).X, 48 + 32);
    // Canvas pixel 83 is 35 past the margin, or 17.5 room pixels from the origin -116, which gives
    // -98.5. The expected -99 shows that the result is rounded down.
    EXPECT_EQ(ScreenToWorld(room.view, 48 + 32 + 3, 48).X, -100 + 1);

    // A canvas narrower than the window is centred, (300 - 100) / 2 = 100; a wider one starts at 0
    // and scrolls.
    EXPECT_EQ(CanvasOffset(100, 300), 100);
    EXPECT_EQ(CanvasOffset(500, 300), 0);
    TSceneView none;
    EXPECT_EQ(CanvasSize(none).Width, 1);
    EXPECT_EQ(ContentBounds(none, true), (TSceneRect{0, 0, 640, 480}));
}

TEST(SceneCanvasGeometry, ZoomIsReadSafelyAndKeptAtTheAnchor) {
    Room room;
    // Zero, negative, NaN and tiny zooms all read as 0.05, so no later division by the zoom can
    // meet zero.
    struct Case {
        double stored, read;
    } cases[] = {{0, 0.05}, {-3, 0.05}, {std::numeric_limits<double>::quiet_NaN(), 0.05}, {0.04, 0.05}, {1.5, 1.5}};
    for (const Case& c : cases) {
        room.doc.editorZoom = c.stored;
        EXPECT_DOUBLE_EQ(Zoom(room.view), c.read) << c.stored;
    }
    // Zooms that are set stay within 0.1 and 8, a higher floor than the 0.05 for a stored value:
    // 0.0625 becomes 0.1.
    EXPECT_DOUBLE_EQ(ClampZoom(0.05 * 1.25), 0.1);
    EXPECT_DOUBLE_EQ(ClampZoom(20), 8);
    EXPECT_DOUBLE_EQ(Zoom(TSceneView{}), 1);

    // Ctrl+wheel with the pointer at the view's top-left corner (canvas pixel
    // 200 scrolled to window pixel 0): the room point there stays put.
    room.doc.editorZoom = 1;
    room.layout();
    const TScenePoint before = ScreenToWorld(room.view, 200, 0);
    const TSceneCanvasSize old = CanvasSize(room.view);
    room.doc.editorZoom = 1.25;
    const TSceneCanvasSize now = CanvasSize(room.view);
    // Canvas pixel 200 is 152 past the margin. At zoom 1.25 that is 48 + 152 * 1.25 = 238, so the
    // view must scroll to 238 to keep room point 136 at its left edge.
    TSceneZoomAxis axis{1, 1.25, old.OriginX, now.OriginX, 0, 0, 200, 200};
    const std::int64_t scroll = ZoomScroll(axis);
    room.view.OriginX = now.OriginX, room.view.OriginY = now.OriginY;
    EXPECT_EQ(ScreenToWorld(room.view, scroll + 0, 0).X, before.X);
    // An anchor inside the margin would give 48 - 48 * 1.25 = -12, which is held at 0.
    axis.Anchor = axis.Scroll = 0;
    EXPECT_EQ(ZoomScroll(axis), 0) << "never below 0";

    // A point in the middle of a scrolled view stays too.
    room.doc.editorZoom = 1;
    room.layout();
    const double pBefore = static_cast<double>(room.view.OriginX) + (300.0 - 48) / 1.0;
    // The anchor is 200 pixels into a view scrolled by 100. Its point moves to 48 + 252 * 2 = 552,
    // so the new scroll is 352.
    axis = {1, 2, room.view.OriginX, room.view.OriginX, 0, 0, 300, 100};
    const std::int64_t s2 = ZoomScroll(axis);
    EXPECT_EQ(s2 + (300 - 100), static_cast<std::int64_t>(std::nearbyint((pBefore - room.view.OriginX) * 2)) + 48);
}

TEST(SceneCanvasGeometry, FitZoomUsesTheSmallerRatioWithinTheLimits) {
    // The 96 pixels of margin come off first: 800 / 400 = 2 across and 500 / 100 = 5 down, and the
    // smaller ratio wins.
    EXPECT_DOUBLE_EQ(FitZoom({0, 0, 400, 100}, 896, 596), 2);
    EXPECT_DOUBLE_EQ(FitZoom({0, 0, 400, 400}, 496, 1000), 1);
    EXPECT_DOUBLE_EQ(FitZoom({0, 0, 100000, 10}, 196, 196), 0.1);
    EXPECT_DOUBLE_EQ(FitZoom({0, 0, 1, 1}, 2000, 2000), 8);
    EXPECT_DOUBLE_EQ(FitZoom({0, 0, 10, 10}, 50, 50), 0.1) << "a client below the margins counts as 1 pixel";
    // An empty area has no fitting zoom; 0 lies outside the limits, so callers can tell it apart.
    EXPECT_EQ(FitZoom({0, 0, 0, 10}, 500, 500), 0);
}

TEST(SceneCanvasGeometry, ParallaxShiftAndPreviewCamera) {
    Room room(1000, 400);
    room.doc.viewWidth = 320, room.doc.viewHeight = 240;
    room.doc.useBounds = true;
    room.doc.minX = 0, room.doc.maxX = 1000, room.doc.minY = 0, room.doc.maxY = 400;
    // The camera stops where the screen's far edge meets the bounds: 1000 - 320 = 680. The
    // negative y is raised to 0.
    room.view.PreviewX = 5000, room.view.PreviewY = -7;
    EXPECT_EQ(PreviewCameraPos(room.view), (TScenePoint{680, 0}));
    room.view.PreviewX = 100, room.view.PreviewY = 50;
    EXPECT_EQ(PreviewCameraPos(room.view), (TScenePoint{100, 50}));

    TSceneLayer* back = room.doc.AddLayer("Hills", lkImage);
    back->parallaxX = 0.5, back->parallaxY = 1, back->offsetX = 10;
    // (c - o) + trunc(o - c * p) = 90 + trunc(10 - 50) = 50
    EXPECT_EQ(LayerParallaxShift(room.view, back), (TScenePoint{50, 0}));
    // A layer marked as the scene's map does not shift, even with a parallax of 0.5.
    back->isSceneMap = true;
    EXPECT_EQ(LayerParallaxShift(room.view, back), (TScenePoint{}));
    back->isSceneMap = false;

    TSceneLayer* decor = room.doc.AddLayer("Clouds", lkEntities);
    decor->isDecor = true, decor->parallaxX = 0.25;
    TSceneElement* cloud = room.add(ekImage, 10, 10, 8, 8, decor);
    // With no offset the shift is 100 + trunc(-100 * 0.25) = 75, and an element on the decor layer
    // moves with it from 10 to 85.
    EXPECT_EQ(LayerParallaxShift(room.view, decor).X, 100 - 25);
    EXPECT_EQ(ElementRect(room.view, *cloud).Left, 10 + 75);
    EXPECT_TRUE(IsOnDecorLayer(room.view, *cloud));
    EXPECT_EQ(LayerParallaxShift(room.view, room.objects), (TScenePoint{})) << "a plain object layer never shifts";

    // The shift belongs to the device preview. With that off, layers and elements are at their
    // stored places.
    room.view.DeviceScreen = false;
    EXPECT_EQ(LayerParallaxShift(room.view, back), (TScenePoint{}));
    EXPECT_EQ(ElementRect(room.view, *cloud).Left, 10);
}

TEST(SceneCanvasGeometry, ElementRectsPivotsAndTurns) {
    Room room;
    TSceneElement* sprite = room.add(ekSprite, 40.5, 41.5, 32, 16);
    // Half to even: 40.5 -> 40, 41.5 -> 42; no sprite file: the centre pivots.
    EXPECT_EQ(ElementRect(room.view, *sprite), (TSceneRect{24, 34, 56, 50}));
    // A size of zero or below is stored as 1, so an element cannot be shrunk to nothing.
    SetElementRect(room.view, *sprite, {0, 0, 0, -5});
    EXPECT_EQ(sprite->w, 1);
    EXPECT_EQ(sprite->h, 1);

    TSceneElement* image = room.add(ekImage, 0, 0, 20, 10);
    // The image turns about its centre (10, 5). The 20 by 10 box becomes 10 by 20 around that
    // point, and the top-left corner goes to the top right, (15, -5).
    image->angle = 90;
    const TSceneRect bounds = ElementBounds(room.view, *image);
    EXPECT_EQ(bounds, (TSceneRect{5, -5, 15, 15}));
    const auto corners = ElementCorners(room.view, *image);
    EXPECT_NEAR(corners[0].x(), 15, 1e-4) << "a positive angle turns clockwise";
    EXPECT_NEAR(corners[0].y(), -5, 1e-4);

    TSceneElement* shape = room.add(ekShape, 3, 4, 10, 10);
    shape->angle = 45;
    EXPECT_EQ(ElementAngle(*shape), 0) << "shapes never turn";
    EXPECT_EQ(ElementBounds(room.view, *shape), (TSceneRect{3, 4, 13, 14}));
}

TEST(SceneCanvasGeometry, AbsurdNumbersFromAFileStayBounded) {
    Room room;
    room.doc.worldWidth = std::numeric_limits<std::int32_t>::max();
    room.doc.snapX = std::numeric_limits<std::int32_t>::min();
    // Coordinates, sizes, angle, snap and zoom all get values that would overflow or spread NaN if
    // used as they are.
    TSceneElement* far = room.add(ekSprite, 1e300, -1e300, std::numeric_limits<std::int32_t>::max(), 0);
    TSceneElement* nan = room.add(ekImage, std::numeric_limits<double>::quiet_NaN(),
                                  std::numeric_limits<double>::infinity(), 0, 0);
    nan->angle = std::numeric_limits<double>::infinity();
    TSceneElement* turned = room.add(ekImage, 1e300, 1e300, 5, 5);
    turned->angle = 1e300;
    room.doc.editorZoom = std::numeric_limits<double>::infinity();
    room.layout();
    const TSceneCanvasSize size = CanvasSize(room.view);
    EXPECT_LE(size.Width, MaxCanvasSide);
    EXPECT_LE(size.Height, MaxCanvasSide);
    const TSceneRect content = ContentBounds(room.view, true);
    EXPECT_GE(content.Left, -8 * CoordLimit);
    EXPECT_LE(content.Right, 8 * CoordLimit);
    // The hit test must also return false at the room's origin. The two calls whose results are
    // dropped only have to return.
    for (const TSceneElement* e : {far, nan, turned}) {
        const TSceneRect r = ElementBounds(room.view, *e);
        EXPECT_LE(std::llabs(r.Left), 8 * CoordLimit);
        EXPECT_FALSE(uSceneSnap::HitElement(room.view, *e, 0, 0));
        (void)uSceneSnap::ElementMeetsRect(room.view, *e, {-10, -10, 10, 10});
        (void)ElementCornersOnScreen(room.view, *e);
    }
    // Limits apply when values are read for geometry. The document is not changed, so saving the
    // room would not alter its numbers.
    EXPECT_EQ(far->x, 1e300) << "the document keeps its value";
    EXPECT_EQ(RoomCoord(1e300), CoordLimit);
    EXPECT_EQ(RoomCoord(-1e300), -CoordLimit);
    EXPECT_EQ(RoomCoord(std::numeric_limits<double>::quiet_NaN()), 0);
}

TEST(SceneCanvasGeometry, RepeatCountsAreCappedAndEmptyPicturesSkipped) {
    std::int64_t first = 0, last = 0;
    ASSERT_TRUE(RepeatRange(0, 320, 0, 32, first, last));
    EXPECT_EQ(first, 0);
    EXPECT_EQ(last, 10);
    // Copies start at 3 + 4n. Copy -2 starts at -5 and copy 4 at 19, so they cover -5 to 20; both
    // ends of the range are included.
    ASSERT_TRUE(RepeatRange(-5, 20, 3, 4, first, last));
    EXPECT_EQ(first, -2);
    EXPECT_EQ(last, 4);
    // A step of 1 pixel would need some 100000 copies; the range stops at 65.
    ASSERT_TRUE(RepeatRange(0, 100000, 0, 1, first, last));
    EXPECT_EQ(last - first + 1, 65);
    // A zero or negative step returns false, so there is no division by it and no range to draw.
    EXPECT_FALSE(RepeatRange(0, 100, 0, 0, first, last));
    EXPECT_FALSE(RepeatRange(0, 100, 0, -3, first, last));
}

namespace {
class SceneCanvasGeometryAssets : public ProjectFixture {
protected:
    // Saves a plain opaque PNG and registers it. The save is checked with EXPECT because the fatal
    // ASSERT macros cannot be used in a function that returns a value.
    TProjectNode* image(const QString& name, int w, int h) {
        QImage img(w, h, QImage::Format_ARGB32);
        img.fill(qRgb(10, 200, 10));
        QDir().mkpath(path("Images"));
        EXPECT_TRUE(img.save(path("Images/" + name), "PNG"));
        return manager->AddImageFile(path("Images/" + name), root("Images")->ID);
    }
};
}  // namespace

TEST_F(SceneCanvasGeometryAssets, RepeatBandsWidenTheCanvasAndMoveTheAnchor) {
    TSceneAssets assets;
    Room room;
    room.view.Assets = &assets;
    TSceneLayer* hills = room.doc.AddLayer("Hills", lkImage);
    hills->imageNodeID = image("hills.png", 320, 64)->ID;
    const TSceneCanvasSize plain = CanvasSize(room.view);
    EXPECT_EQ(plain.Width, 448);
    EXPECT_EQ(plain.AnchorX, 0);

    // Repeating adds one picture width on each side, 2 * 320. The room's own bounds stay at -16;
    // only the bounds that include repeats reach out to -336.
    hills->wrapX = true;
    const TSceneCanvasSize wrapped = CanvasSize(room.view);
    EXPECT_EQ(wrapped.Width, 448 + 2 * 320);
    EXPECT_EQ(wrapped.AnchorX - plain.AnchorX, 320) << "the scroll position moves as much, so the room stays";
    EXPECT_EQ(ContentBounds(room.view, false).Left, -16);
    EXPECT_EQ(ContentBounds(room.view, true).Left, -320 - 16);

    // The 1x1 placeholder of an unreadable image is no picture.
    write("Images/broken.png", "not a png");
    // Wrapping is still on, but without a usable picture there are no bands and the width falls
    // back to 448.
    hills->imageNodeID = manager->AddImageFile(path("Images/broken.png"), root("Images")->ID)->ID;
    std::int64_t w = 0, h = 0;
    EXPECT_FALSE(LayerPictureSize(room.view, *hills, w, h));
    EXPECT_EQ(CanvasSize(room.view).Width, 448);
}

TEST_F(SceneCanvasGeometryAssets, TheMoveToolFindsTheLayerWithContentFirst) {
    TSceneAssets assets;
    Room room;
    room.view.Assets = &assets;
    room.view.DeviceScreen = false;
    TSceneLayer* ground = room.doc.AddLayer("Ground", lkImage);
    ground->imageNodeID = image("ground.png", 40, 40)->ID;
    TSceneLayer* glass = room.doc.AddLayer("Glass", lkImage);
    QImage clear(40, 40, QImage::Format_ARGB32);
    clear.fill(Qt::transparent);
    // Only the 10 by 10 corner of the glass is opaque. With the offset of 20 set below, that is
    // room x 20 to 29, while its whole area runs to 59.
    for (int y = 0; y < 10; ++y)
        for (int x = 0; x < 10; ++x) clear.setPixel(x, y, qRgba(9, 9, 9, 255));
    ASSERT_TRUE(clear.save(path("Images/glass.png"), "PNG"));
    glass->imageNodeID = manager->AddImageFile(path("Images/glass.png"), root("Images")->ID)->ID;
    glass->offsetX = 20;
    // "Things" is layer 0, so the two pictures are 1 and 2, and the higher index is on top.
    const int groundIndex = 1, glassIndex = 2;
    EXPECT_EQ(uSceneSnap::LayerAt(room.view, 25, 5), glassIndex) << "an opaque pixel of the top layer";
    EXPECT_EQ(uSceneSnap::LayerAt(room.view, 35, 5), groundIndex) << "a clear pixel: the layer below has content";
    EXPECT_EQ(uSceneSnap::LayerAt(room.view, 45, 5), glassIndex) << "nothing has content: the area decides";
    EXPECT_EQ(uSceneSnap::LayerAt(room.view, 100, 5), -1);
    glass->wrapX = true;
    // Room x 142 is 122 into the layer, which wraps to pixel 2. On the left, x -18 is -38 into it
    // and must also wrap to 2, so negative positions need a remainder that is not negative.
    EXPECT_EQ(uSceneSnap::LayerAt(room.view, 20 + 40 * 3 + 2, 5), glassIndex) << "wrapped into the picture";
    EXPECT_EQ(uSceneSnap::LayerAt(room.view, 20 - 40 + 2, 5), glassIndex);
    // A locked layer is passed over even where it is opaque, so the ground below is found.
    glass->locked = true;
    EXPECT_EQ(uSceneSnap::LayerAt(room.view, 25, 5), groundIndex);
}
