// The canvas tools' arithmetic: grid and object snapping, hit tests of plain
// and turned elements, handles, resizing and turning.
#include "SceneCanvasTestSupport.h"
#include "scenes/editor/uSceneSnap.h"

#include <gtest/gtest.h>

using namespace uSceneSnap;

namespace {
struct Room {
    TSceneDocument doc;
    TSceneView view;
    TSceneLayer* objects = nullptr;
    Room() {
        doc.layers.clear();
        doc.worldWidth = 320, doc.worldHeight = 240;
        objects = doc.AddLayer("Things", lkEntities);
        view.Document = &doc;
    }
    TSceneElement* add(std::int32_t kind, double x, double y, int w, int h) {
        return AddTestElement(doc, objects, kind, x, y, w, h);
    }
};
}  // namespace

TEST(SceneCanvasTools, GridSnapping) {
    Room room;
    struct Case {
        std::int64_t value, step, want;
    } cases[] = {{7, 16, 0}, {8, 16, 0}, {24, 16, 32}, {9, 16, 16}, {-9, 16, -16}, {5, 1, 5}, {5, 0, 5}, {5, -4, 5}};
    for (const Case& c : cases) EXPECT_EQ(SnapValue(room.view, c.value, c.step), c.want) << c.value << "/" << c.step;
    room.view.SnapToGrid = false;
    EXPECT_EQ(SnapValue(room.view, 9, 16), 9);
    EXPECT_EQ(SnapPivoted(room.view, 37, 16, 16, 32), 37);
    room.view.SnapToGrid = true;

    // A 32x32 sprite pivoting at its centre lands with its frame corner on
    // the grid: x = 16 + 16k.
    struct Pivoted {
        std::int64_t value, pivot, size, want;
    } pivoted[] = {{37, 16, 32, 32}, {47, 16, 32, 32}, {48, 16, 32, 48}, {0, 16, 32, 0}, {-5, 16, 32, -16},
                   {37, 0, 16, 32}, {37, 40, 16, 72}, {37, -3, 16, 29}};
    for (const Pivoted& c : pivoted)
        EXPECT_EQ(SnapPivoted(room.view, c.value, 16, c.pivot, c.size), c.want)
            << c.value << " pivot " << c.pivot << " size " << c.size;
}

TEST(SceneCanvasTools, HitTestsAndTheRubberBand) {
    Room room;
    TSceneElement* box = room.add(ekShape, 10, 10, 20, 10);
    EXPECT_TRUE(HitElement(room.view, *box, 10, 10));
    EXPECT_TRUE(HitElement(room.view, *box, 29, 19));
    EXPECT_FALSE(HitElement(room.view, *box, 30, 15)) << "right edge excluded";
    EXPECT_FALSE(HitElement(room.view, *box, 15, 20)) << "bottom edge excluded";

    EXPECT_TRUE(ElementMeetsRect(room.view, *box, {29, 19, 0, 0})) << "a band drawn backwards is normalised";
    EXPECT_FALSE(ElementMeetsRect(room.view, *box, {30, 0, 40, 40})) << "touching edges do not count";

    // A 20x20 image turned 45 degrees about (20, 20): its corner box reaches
    // (5.86, 5.86) but the diamond does not.
    TSceneElement* diamond = room.add(ekImage, 10, 10, 20, 20);
    diamond->angle = 45;
    EXPECT_TRUE(HitElement(room.view, *diamond, 20, 7));
    EXPECT_FALSE(HitElement(room.view, *diamond, 11, 11));
    EXPECT_FALSE(ElementMeetsRect(room.view, *diamond, {0, 0, 12, 12}));
    EXPECT_TRUE(ElementMeetsRect(room.view, *diamond, {0, 0, 15, 15}));
    EXPECT_TRUE(ElementMeetsRect(room.view, *diamond, {19, 19, 21, 21}));

    // ElementAt: topmost first; hidden and locked elements and layers skipped.
    EXPECT_EQ(ElementAt(room.view, 20, 15), diamond);
    diamond->locked = true;
    EXPECT_EQ(ElementAt(room.view, 20, 15), box);
    box->visible = false;
    EXPECT_EQ(ElementAt(room.view, 20, 15), nullptr);
    box->visible = true;
    room.objects->locked = true;
    EXPECT_EQ(ElementAt(room.view, 20, 15), nullptr);
}

TEST(SceneCanvasTools, HandlesOfShapesAndTheKnobOfTurnables) {
    Room room;
    room.view.OriginX = room.view.OriginY = 0;
    TSceneElement* shape = room.add(ekShape, 0, 0, 40, 20);
    const TScenePoint want[] = {{48, 48}, {68, 48}, {88, 48}, {88, 58}, {88, 68}, {68, 68}, {48, 68}, {48, 58}};
    for (int k = 1; k <= 8; ++k) EXPECT_EQ(HandlePoint(room.view, *shape, k), want[k - 1]) << k;
    EXPECT_EQ(HandleAt(room.view, shape, 88, 68), 5);
    EXPECT_EQ(HandleAt(room.view, shape, 94, 68), 0) << "the right edge of a handle is outside";
    EXPECT_EQ(HandleAt(room.view, nullptr, 88, 68), 0);

    TSceneElement* sprite = room.add(ekImage, 0, 0, 40, 20);
    EXPECT_EQ(HandlePoint(room.view, *sprite, 9), (TScenePoint{68, 26}));
    EXPECT_EQ(HandleAt(room.view, sprite, 68, 26), 9);
    EXPECT_EQ(HandleAt(room.view, sprite, 48, 48), 0) << "turnables have no sizing handles";
    sprite->angle = 90;
    const TScenePoint knob = HandlePoint(room.view, *sprite, 9);
    const TScenePoint top = HandlePoint(room.view, *sprite, 2);
    EXPECT_EQ(knob.X - top.X, 22);
    EXPECT_EQ(knob.Y - top.Y, 0);
}

TEST(SceneCanvasTools, ObjectSnappingWithinSixScreenPixels) {
    Room room;
    room.doc.editorZoom = 2;
    TSceneElement* wall = room.add(ekShape, 100, 100, 20, 20);
    TSceneElement* mover = room.add(ekShape, 0, 50, 10, 10);
    const TSceneRect press{0, 50, 10, 60};
    TSceneGuides guides;
    struct Case {
        std::int64_t dx, dy;
        std::int64_t wantDx, wantDy;
        bool vertical, horizontal;
        std::int64_t guideX;
    } cases[] = {
        {87, 0, 90, 0, true, false, 100},   // right edge 97 -> wall's left 100 (3 room px)
        {86, 0, 86, 0, false, false, 0},    // 4 room px: too far at zoom 2
        {103, 0, 105, 0, true, false, 110}, // centre 108 -> wall's centre 110
        {159, 0, 160, 0, true, false, 160}, // left 159 -> the room's centre 160
        {0, 42, 0, 40, true, true, 0},      // bottom 102 -> wall top 100; left on the room's edge
    };
    for (const Case& c : cases) {
        std::int64_t dx = c.dx, dy = c.dy;
        SnapToObjects(room.view, {mover->id}, press, dx, dy, guides);
        EXPECT_EQ(dx, c.wantDx) << c.dx;
        EXPECT_EQ(guides.VerticalOn, c.vertical) << c.dx;
        if (c.vertical) {
            EXPECT_EQ(guides.X, c.guideX) << c.dx;
        }
        EXPECT_EQ(guides.HorizontalOn, c.horizontal) << c.dx;
        EXPECT_EQ(dy, c.wantDy) << c.dx;
    }
    // The selected objects are no candidates; the toggle turns it off.
    std::int64_t dx = 87, dy = 0;
    SnapToObjects(room.view, {mover->id, wall->id}, press, dx, dy, guides);
    EXPECT_EQ(dx, 87);
    room.view.SnapToObjects = false;
    dx = 87;
    SnapToObjects(room.view, {mover->id}, press, dx, dy, guides);
    EXPECT_EQ(dx, 87);
    EXPECT_FALSE(guides.VerticalOn);
}

TEST(SceneCanvasTools, ResizeAndRotate) {
    Room room;
    const TSceneRect r0{16, 16, 48, 32};
    struct Case {
        int handle;
        TScenePoint p;
        TSceneRect want;
    } cases[] = {
        {8, {100, 0}, {47, 16, 48, 32}},   // left handle past the right edge stops at width 1
        {4, {0, 0}, {16, 16, 17, 32}},     // right handle past the left edge
        {5, {70, 41}, {16, 16, 64, 48}},   // snapped to 16
        {2, {20, 3}, {16, 0, 48, 32}},     // top only
        {9, {0, 0}, {16, 16, 48, 32}},     // the knob resizes nothing
    };
    for (const Case& c : cases) EXPECT_EQ(ResizeRect(room.view, r0, c.handle, c.p), c.want) << c.handle;

    // Shift: 15-degree steps; -15 stored as 345; 360 is 0.
    EXPECT_DOUBLE_EQ(RotateAngle(10, -1, 0, 0, 0, 0, true), 0);
    EXPECT_DOUBLE_EQ(RotateAngle(10, -2.7, 0, 0, 0, 0, true), 345);
    EXPECT_NEAR(RotateAngle(10, -2.7, 0, 0, 0, 0, false), 360 - 15.11, 0.01);
    EXPECT_DOUBLE_EQ(RotateAngle(0, 10, 0, 0, 0, 30, false), 120);
    EXPECT_DOUBLE_EQ(RotateAngle(10, 0, 0, 0, 90, 0, false), 270);
    EXPECT_DOUBLE_EQ(RotateAngle(10, 0, 0, 0, 0, 720, false), 0);
}

TEST(SceneCanvasTools, MoveDragsKeepTheFrameCornerOnTheGrid) {
    Room room;
    room.view.SnapToObjects = false;
    room.doc.snapX = room.doc.snapY = 16;
    // A 32x32 sprite pivoting at its centre, at 48, 48: its corner is at 32.
    TSceneElement* sprite = room.add(ekSprite, 48, 48, 32, 32);
    const TSceneMoveDrag drag{48, 48, {16, 16}, {50, 50}, {32, 32, 64, 64}};
    TSceneGuides guides;
    struct Case {
        TScenePoint p;
        bool alt;
        TScenePoint want;
    } cases[] = {{{59, 50}, false, {16, 0}}, {{53, 50}, false, {0, 0}}, {{50, 35}, false, {0, -16}},
                 {{41, 75}, false, {-16, 32}}, {{53, 51}, true, {3, 1}}, {{-1000, 50}, false, {-1056, 0}}};
    for (const Case& c : cases) {
        const TScenePoint d = MoveDragOffset(room.view, {sprite->id}, drag, c.p, c.alt, guides);
        EXPECT_EQ(d, c.want) << c.p.X << "," << c.p.Y;
        if (!c.alt) {
            EXPECT_EQ((48 + d.X - 16) % 16, 0) << "x stays 16 + 16k";
        }
    }
    // Alt also clears the guides object snapping set.
    room.view.SnapToObjects = true;
    room.add(ekShape, 66, 200, 10, 10);
    EXPECT_EQ(MoveDragOffset(room.view, {sprite->id}, drag, {51, 50}, false, guides).X, 2) << "right edge onto 66";
    EXPECT_TRUE(guides.VerticalOn);
    MoveDragOffset(room.view, {sprite->id}, drag, {51, 50}, true, guides);
    EXPECT_FALSE(guides.VerticalOn);
    EXPECT_FALSE(guides.HorizontalOn);

    // Layers move in whole steps from where they were at the press.
    EXPECT_EQ(LayerMoveOffset({0, 0}, {21, -9}, {0, 0}, {16, 16}), (TScenePoint{16, -16}));
    EXPECT_EQ(LayerMoveOffset({10, 10}, {13, 10}, {32, 5}, {16, 1}), (TScenePoint{32, 5}));
    EXPECT_EQ(LayerMoveOffset({0, 0}, {3, 3}, {0, 0}, {0, -2}), (TScenePoint{3, 3})) << "a step below 1 is 1";
}
