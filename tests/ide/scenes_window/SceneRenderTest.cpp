// The picture of a room the render service gives: the room's layers painted
// from room (0, 0) at the picture's corner, at the scale asked.
#include "../scenes/SceneCanvasTestSupport.h"
#include "SceneWindowSupport.h"

#include <QColor>
#include <QProcess>

namespace {
// Paints small rooms and checks single pixels on both sides of each shape's edge, first through
// the editor's RenderScene and then through the command line tool run as a separate process. Room
// colours are written as $BBGGRR, so 0x0000FF comes out as QColor(255, 0, 0).
class SceneCanvasRender : public SceneWindowFixture {};
}  // namespace

TEST_F(SceneCanvasRender, RoomsPaintFromTheCornerAtTheScale) {
    TSceneDocument room;
    room.layers.clear();
    room.worldWidth = 320, room.worldHeight = 240;
    room.backgroundColor = 0x102030;
    TSceneLayer* objects = room.AddLayer("Things", lkEntities);
    // At scale 2 the 4 x 4 shape covers pixels 0 to 7, so (7, 7) is still red and (8, 8) is
    // background.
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

    // At scale 4 a side would be 262140 pixels, but the picture stops at 8192, about an eighth of
    // the room's size. Both shapes shrink into the first 40 columns, so the two pixels checked are
    // background.
    room.worldWidth = room.worldHeight = 65535;
    const QImage big = editor()->RenderScene(&room, 4, &used);
    ASSERT_EQ(big.size(), QSize(8192, 8192));
    EXPECT_EQ(big.pixelColor(8191, 8191), QColor(0x30, 0x20, 0x10));
    EXPECT_EQ(big.pixelColor(4000, 100), QColor(0x30, 0x20, 0x10));
}

TEST_F(SceneCanvasRender, TheCommandLineToolWritesThePictureAndSaysSo) {
    TSceneDocument room;
    room.layers.clear();
    room.worldWidth = 100, room.worldHeight = 50;
    room.backgroundColor = 0x00FF00;
    TSceneLayer* objects = room.AddLayer("Things", lkEntities);
    TSceneElement* box = AddTestElement(room, objects, ekShape, 10, 10, 5, 5);
    box->shapeFilled = true, box->shapeColor = 0xFF0000;
    const QString scene = path("Scenes/Pic.scn");
    room.SaveToFile(scene);
    const auto run = [](const QStringList& args, QByteArray& out) {
        QProcess tool;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        // The offscreen platform lets the tool paint on a machine without a display.
        env.insert("QT_QPA_PLATFORM", "offscreen");
        tool.setProcessEnvironment(env);
        tool.start(KIVO_SCENERENDER_BINARY, args);
        tool.waitForFinished(60000);
        // Both streams are joined, so the checks don't depend on which one a message goes to.
        out = tool.readAllStandardOutput() + tool.readAllStandardError();
        return tool.exitCode();
    };
    QByteArray out;
    ASSERT_EQ(run({scene, "3", path("pic.png")}, out), 0) << out.toStdString();
    EXPECT_TRUE(out.contains("rendered 300 x 150 at scale 3\n")) << out.toStdString();
    const QImage picture(path("pic.png"));
    ASSERT_EQ(picture.size(), QSize(300, 150));
    EXPECT_EQ(picture.pixelColor(0, 0), QColor(0, 255, 0));
    // The box spans 10 to 15 in the room, which is pixels 30 to 44 at scale 3; (45, 45) is the
    // first one outside.
    EXPECT_EQ(picture.pixelColor(31, 31), QColor(0, 0, 255));
    EXPECT_EQ(picture.pixelColor(45, 45), QColor(0, 255, 0));

    // The fourth argument limits the size: the room is 100 wide at scale 1, so 50 halves the scale
    // and the height becomes 25.
    ASSERT_EQ(run({scene, "1", path("small.png"), "50"}, out), 0);
    EXPECT_TRUE(out.contains("rendered 50 x 25 at scale 0.5\n")) << out.toStdString();

    write("Scenes/Broken.scn", "{");
    EXPECT_EQ(run({path("Scenes/Broken.scn"), "1", path("b.png")}, out), 2);
    EXPECT_TRUE(out.contains("error: ")) << out.toStdString();
    EXPECT_EQ(run({path("Scenes/None.scn"), "1", path("b.png")}, out), 2);
    EXPECT_EQ(run({scene, "x", path("b.png")}, out), 2);
    // All three failing runs name b.png, so one check shows that none of them left a picture.
    EXPECT_FALSE(QFile::exists(path("b.png")));
}
