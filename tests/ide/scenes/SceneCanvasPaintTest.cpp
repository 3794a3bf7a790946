// Painting a room's layers into a picture, checked by its pixels: room
// (0, 0) lands on the picture's (0, 0) (snap 0, painted from canvas 48, 48).
#include "../IdeTestSupport.h"
#include "SceneCanvasTestSupport.h"

#include "scenes/editor/uSceneAssets.h"
#include "scenes/editor/uScenePaint.h"

#include <QImage>

namespace {
// Each test builds a 100 by 80 room in memory, has PaintLayers draw it into a QImage and compares
// single pixels. SetUp ties the view to the document and the assets, tests then add elements or
// picture layers, and paint() can be called again after a change to see its effect. Flat colours
// are compared exactly, while blended ones are checked by range on one channel.
class SceneCanvasPaint : public ProjectFixture {
protected:
    void SetUp() override {
        ProjectFixture::SetUp();
        // With the layers cleared first, "Things" has index 0 and layers added by a test follow
        // from 1, which the editorLayer values below rely on.
        doc.layers.clear();
        doc.worldWidth = 100, doc.worldHeight = 80;
        doc.snapX = doc.snapY = 0;
        doc.backgroundColor = 0x332211;
        objects = doc.AddLayer("Things", lkEntities);
        view.Document = &doc;
        view.Assets = &assets;
    }
    TSceneElement* add(std::int32_t kind, double x, double y, int w, int h) {
        return AddTestElement(doc, objects, kind, x, y, w, h);
    }
    // Writes a one-colour PNG into the project's Images folder and registers it there, so the
    // returned node ID leads to a real file. Give each picture in a test its own name, or the
    // later one overwrites the earlier.
    std::int32_t image(const QString& name, int w, int h, QRgb fill) {
        QImage img(w, h, QImage::Format_ARGB32);
        img.fill(fill);
        QDir().mkpath(path("Images"));
        EXPECT_TRUE(img.save(path("Images/" + name), "PNG"));
        return manager->AddImageFile(path("Images/" + name), root("Images")->ID)->ID;
    }
    // The default left and top of 48 cancel the canvas margin, so picture and room coordinates
    // agree. With 0, 0 the margin shows and room x is found at picture x + 48.
    QImage paint(int width = 160, int height = 120, std::int64_t left = 48, std::int64_t top = 48) {
        view.OriginX = view.OriginY = 0;  // whatever repeat bands the canvas would add
        QImage out(width, height, QImage::Format_ARGB32_Premultiplied);
        uScenePaint::PaintLayers(out, view, left, top);
        return out;
    }
    TSceneDocument doc;
    TSceneAssets assets;
    // Holds plain pointers to doc and assets, so it is declared after them and destroyed first.
    TSceneView view;
    TSceneLayer* objects = nullptr;
};

int red(const QImage& img, int x, int y) { return qRed(img.pixel(x, y)); }
int green(const QImage& img, int x, int y) { return qGreen(img.pixel(x, y)); }
}  // namespace

TEST_F(SceneCanvasPaint, BackgroundShapesZonesAndUnreadableSprites) {
    TSceneElement* filled = add(ekShape, 10, 10, 20, 20);
    // Colours are $BBGGRR, so 0x0000FF is red here and 0xFF0000 further down is blue.
    filled->shapeColor = 0x0000FF, filled->shapeFilled = true;
    TSceneElement* outlined = add(ekShape, 10, 40, 20, 20);
    outlined->shapeColor = 0x00FF00;
    add(ekMarker, 40, 10, 20, 20);  // a zone, not shown in the game
    TSceneElement* shown = add(ekMarker, 40, 40, 20, 20);
    shown->showInGame = true, shown->shapeFilled = true, shown->shapeColor = 0xFF0000;
    add(ekSprite, 80, 50, 10, 10)->resourceNodeID = 999;  // no such node

    const QImage img = paint();
    EXPECT_EQ(img.pixel(99, 79), qRgb(0x11, 0x22, 0x33)) << "the room's background, $BBGGRR";
    EXPECT_EQ(img.pixel(100, 40), uScenePaint::CanvasBackground) << "outside the room";
    EXPECT_EQ(img.pixel(15, 15), qRgb(255, 0, 0));
    EXPECT_EQ(img.pixel(29, 29), qRgb(255, 0, 0));
    EXPECT_EQ(img.pixel(30, 15), qRgb(0x11, 0x22, 0x33)) << "right edge excluded";
    EXPECT_EQ(img.pixel(10, 45), qRgb(0, 255, 0)) << "an outline";
    EXPECT_EQ(img.pixel(15, 45), qRgb(0x11, 0x22, 0x33));

    // A zone not shown in the game: a translucent pink box with both diagonals.
    const int inside = red(img, 45, 12), border = red(img, 40, 20), diagonal = red(img, 50, 20);
    EXPECT_GT(inside, 0x11);
    EXPECT_LT(inside, 0x80);
    EXPECT_GT(border, 200);
    EXPECT_GT(diagonal, inside);
    // The box covers x 40..59 and y 10..29. Column 50 is 10 in from the left, so the rising
    // diagonal is at 29 - 10 = 19.
    EXPECT_GT(red(img, 50, 29 - 10 + 0), inside) << "the other diagonal";
    // Shown in the game: its own colour, still crossed.
    EXPECT_EQ(img.pixel(45, 42), qRgb(0, 0, 255));
    // The blue fill has no red, so the red here comes from the diagonal.
    EXPECT_GT(red(img, 50, 50), 100);

    // The unreadable sprite (pivot at its centre): a red outline of 75..84.
    EXPECT_GT(red(img, 75, 50), 200);
    EXPECT_GT(red(img, 84, 50), 200);
    EXPECT_EQ(img.pixel(80, 50), qRgb(0x11, 0x22, 0x33));
    EXPECT_EQ(img.pixel(85, 50), qRgb(0x11, 0x22, 0x33));

    // Hidden elements and layers are not painted.
    filled->visible = false;
    EXPECT_EQ(paint().pixel(15, 15), qRgb(0x11, 0x22, 0x33));
    filled->visible = true;
    // The element is visible again, so only the layer's flag can hide it.
    objects->visible = false;
    EXPECT_EQ(paint().pixel(15, 15), qRgb(0x11, 0x22, 0x33));
}

TEST_F(SceneCanvasPaint, RepeatsAcrossTheRoomAndFaintCopiesBeyond) {
    TSceneLayer* hills = doc.AddLayer("Hills", lkImage);
    hills->imageNodeID = image("hills.png", 20, 10, qRgb(0, 200, 0));
    doc.editorLayer = 0;
    // Painted from canvas 0: room x 0 at picture x 48.
    QImage img = paint(250, 120, 0, 0);
    EXPECT_EQ(img.pixel(48 + 5, 50), qRgb(0, 200, 0));
    EXPECT_EQ(img.pixel(48 + 25, 50), qRgb(0x11, 0x22, 0x33)) << "drawn once without wrapX";

    hills->wrapX = true;
    img = paint(250, 120, 0, 0);
    // The picture is 20 wide, so these columns fall in the copies starting at 0, 20, 40 and 80.
    for (int x : {5, 25, 55, 95}) EXPECT_EQ(img.pixel(48 + x, 50), qRgb(0, 200, 0)) << x;
    for (int x : {-10, 110}) {
        const int g = green(img, 48 + x, 50);
        // 200 * 96 / 255 gives about 75, and the canvas background showing through adds the rest.
        EXPECT_GT(g, 80) << x << ": 96 of 255";
        EXPECT_LT(g, 110) << x;
    }
    EXPECT_EQ(img.pixel(48 + 125, 50), uScenePaint::CanvasBackground) << "one width beyond only";
    EXPECT_EQ(img.pixel(48 + 50, 48 + 15), qRgb(0x11, 0x22, 0x33)) << "y does not repeat";

    // A zero-size or unreadable picture is skipped.
    write("Images/broken.png", "not a png");
    // The file gets a node like any other, so the failure comes only when its pixels are read.
    hills->imageNodeID = manager->AddImageFile(path("Images/broken.png"), root("Images")->ID)->ID;
    img = paint(250, 120, 0, 0);
    EXPECT_EQ(img.pixel(48 + 5, 50), qRgb(0x11, 0x22, 0x33));
}

TEST_F(SceneCanvasPaint, OtherPictureLayersAtHalfWhileOneIsActive) {
    // On black, half strength is simply half the red: 254 becomes about 127, with a little room
    // for rounding.
    doc.backgroundColor = 0;
    TSceneLayer* back = doc.AddLayer("Back", lkImage);
    back->imageNodeID = image("back.png", 10, 10, qRgb(254, 0, 0));
    TSceneLayer* front = doc.AddLayer("Front", lkImage);
    front->imageNodeID = image("front.png", 10, 10, qRgb(0, 0, 254));
    front->offsetX = 50;
    doc.editorLayer = 0;  // the object layer
    EXPECT_EQ(red(paint(), 5, 5), 254);
    // Index 2 is "Front", so "Back" at index 1 is the one dimmed.
    doc.editorLayer = 2;
    const int halved = red(paint(), 5, 5);
    EXPECT_GE(halved, 124);
    EXPECT_LE(halved, 130);
    EXPECT_EQ(qBlue(paint().pixel(55, 5)), 254) << "the active layer itself is drawn full";
}

TEST_F(SceneCanvasPaint, AbsurdPositionsPaintWithoutAFault) {
    // 1e300 fits no integer type, and converting it unchecked is undefined in C++.
    TSceneElement* far = add(ekShape, 1e300, -1e300, 2147483647, 2147483647);
    far->shapeFilled = true;
    TSceneElement* turned = add(ekImage, 1e300, 5, 5, 5);
    turned->angle = 33;
    TSceneLayer* tiles = doc.AddLayer("Hills", lkImage);
    tiles->imageNodeID = image("one.png", 1, 300, qRgb(1, 2, 3));
    tiles->wrapX = tiles->wrapY = true;
    // The largest 32-bit int: adding even one picture width to it as an int would overflow.
    tiles->offsetX = 2147483647;
    doc.editorZoom = 0;
    const QImage img = paint();
    EXPECT_FALSE(img.isNull());
    // Painting must not write a limited position back into the element.
    EXPECT_EQ(far->x, 1e300);
}
