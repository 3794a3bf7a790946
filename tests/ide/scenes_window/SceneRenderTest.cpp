// The picture of a room the render service gives: the room's layers painted
// from room (0, 0) at the picture's corner, at the scale asked.
#include "../scenes/SceneCanvasTestSupport.h"
#include "SceneWindowSupport.h"

#include <QColor>

namespace {
class SceneCanvasRender : public SceneWindowFixture {};
}  // namespace

TEST_F(SceneCanvasRender, RoomsPaintFromTheCornerAtTheScale) {
    TSceneDocument room;
    room.layers.clear();
    room.worldWidth = 320, room.worldHeight = 240;
    room.backgroundColor = 0x102030;
    TSceneLayer* objects = room.AddLayer("Things", lkEntities);
    TSceneElement* corner = AddTestElement(room, objects, ekShape, 0, 0, 4, 4);
    corner->shapeFilled = true, corner->shapeColor = 0x0000FF;
    TSceneElement* zone = AddTestElement(room, objects, ekMarker, 300, 200, 20, 40);
    zone->showInGame = true, zone->shapeFilled = true, zone->shapeColor = 0x00FF00;

    double used = 0;
    const QImage image = editor()->RenderScene(&room, 2, &used);
    ASSERT_EQ(image.size(), QSize(640, 480));
    EXPECT_EQ(used, 2);
    EXPECT_EQ(image.pixelColor(0, 0), QColor(255, 0, 0));
    EXPECT_EQ(image.pixelColor(7, 7), QColor(255, 0, 0));
    EXPECT_EQ(image.pixelColor(8, 8), QColor(0x30, 0x20, 0x10));
    EXPECT_EQ(image.pixelColor(639, 440), QColor(0, 255, 0)) << "the zone reaches the far edge";
    EXPECT_EQ(image.pixelColor(590, 420), QColor(0x30, 0x20, 0x10));

    room.worldWidth = room.worldHeight = 65535;
    const QImage big = editor()->RenderScene(&room, 4, &used);
    ASSERT_EQ(big.size(), QSize(8192, 8192));
    EXPECT_EQ(big.pixelColor(8191, 8191), QColor(0x30, 0x20, 0x10));
    EXPECT_EQ(big.pixelColor(4000, 100), QColor(0x30, 0x20, 0x10));
}
