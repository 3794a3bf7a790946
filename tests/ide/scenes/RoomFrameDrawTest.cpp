// The loader, the per-frame functions and the layer stack of a room file, on
// rooms whose layers point at real project nodes.
#include "../IdeTestSupport.h"
#include "RoomTestSupport.h"

namespace {
// Gives the tests real project nodes: each helper writes a file, registers it with the manager and
// returns the node ID that a layer or scene refers to. An image must be made before the tilemap
// using it, because its ID goes into the tilemap's JSON.
class RoomProject : public ProjectFixture {
protected:
    std::int32_t image(const QString& name) { return manager->AddImageFile(write("Images/" + name), root("Images")->ID)->ID; }
    std::int32_t tilemap(const QString& name, std::int32_t tileset) {
        const QString json = QString("{\"tilesetNodeID\": %1}").arg(tileset);
        return manager->AddTilemapFile(write("Maps/" + name, json.toUtf8()), root("Maps")->ID)->ID;
    }
    RoomCatalogueScope catalogue;
};
}  // namespace

// Two layers show the same image, one repeated in both directions and one drawn once, so the two
// forms of the drawing code can be compared in full.
TEST_F(RoomProject, RoomFrameDrawImageLayersWrapOrCull) {
    TSceneDocument scene;
    scene.name = "Sky";
    const std::int32_t bg = image("bg.bmp");
    TSceneLayer& both = *scene.AddLayer("Clouds", lkImage);
    both.imageNodeID = bg;
    both.wrapX = both.wrapY = true;
    both.parallaxX = 0.5;
    TSceneLayer& none = *scene.AddLayer("Sun", lkImage);
    none.imageNodeID = bg;
    const QStringList lines = RoomLines(scene);
    // The wrapped start is brought to zero or below so that the tiles cover the left and top
    // edges. With an image 64 wide and a camera x of -100, ix is 50, which becomes 50 - 64 = -14,
    // and the columns start at -14, 50, 114 and so on. Without that step the first 50 pixels would
    // stay empty.
    EXPECT_EQ(RoomSection(lines, "    // Clouds (image)", "    end"),
              QStringList({"    // Clouds (image)", "    img = room.images[0]", "    ix = int(0 - cam[0] * 0.5)",
                           "    iy = int(0 - cam[1])", "    ix = ix % img.width()", "    if (ix > 0) then ix = ix - img.width() end",
                           "    iy = iy % img.height()", "    if (iy > 0) then iy = iy - img.height() end", "    jy = iy",
                           "    while (jy < SKY_VIEW_H)", "        jx = ix", "        while (jx < SKY_VIEW_W)",
                           "            Draw.bitmap(jx, jy, img)", "            jx = jx + img.width()", "        end",
                           "        jy = jy + img.height()", "    end"}));
    // Without wrapping, the single bitmap is drawn only when its rectangle overlaps the view. The
    // default parallax writes no factor after cam[0].
    EXPECT_EQ(RoomSection(lines, "    // Sun (image)", "    end"),
              QStringList({"    // Sun (image)", "    img = room.images[0]", "    ix = int(0 - cam[0])", "    iy = int(0 - cam[1])",
                           "    if (ix < SKY_VIEW_W and ix + img.width() > 0 and iy < SKY_VIEW_H and iy + img.height() > 0) then",
                           "        Draw.bitmap(ix, iy, img)", "    end"}));
    // One image loaded once for both layers.
    EXPECT_EQ(lines.filter("Bitmap.load(").size(), 1);
    EXPECT_TRUE(lines.contains("    room.images.append(Bitmap.load(\"Images/bg.bmp\"))"));
}

// Two tilemaps share one tileset, so the second grid reuses room.tilesets[0]. The scene map is
// painted by Draw.scene, while the other layer is drawn by its own Draw.tilemap call.
TEST_F(RoomProject, RoomLoaderTilesetsGridsAndCollision) {
    TSceneDocument scene;
    scene.name = "Maze";
    const std::int32_t tiles = image("tiles.bmp");
    const std::int32_t a = tilemap("a.map", tiles), b = tilemap("b.map", tiles);
    TSceneLayer& ground = *scene.AddLayer("Ground", lkTiles);
    ground.tilemapNodeID = a;
    ground.isSceneMap = true;
    TSceneLayer& top = *scene.AddLayer("Top", lkTiles);
    top.tilemapNodeID = b;
    top.offsetX = 8;
    // This is the map the layer "Top" paints, so with collisionFromTiles its loaded grid,
    // room.grids[1], serves for collision too. That is why its x goes back to 8 after being drawn
    // at 8 - cam[0]: otherwise the collision would shift with the camera.
    scene.collisionMapNodeID = b;
    scene.collisionFromTiles = true;
    scene.physicsEnabled = false;
    const QStringList lines = RoomLines(scene);
    for (const QString& line : QStringList{
             "    // Layer \"Ground\"  (grid 0)   <- scene map: Draw.scene paints it under the sprites",
             "    g = GridMap.load(\"Maps/a_tiles.gmap\")", "    ts = Bitmap.load(\"Images/tiles.bmp\")",
             "    g.tileset = room.tilesets[0]   // already loaded", "    g.x = 8",
             "    // Collision by tile number: the grid of the layer \"Top\" also collides.",
             "    room.collision = room.grids[1]", "    room.collision.solids = [1]",
             "    if (len(room.grids) > 0) then room.scene.setGridMap(room.grids[0]) end", "    room.scene.physics = false",
             "    // Top", "    room.grids[1].x = 8 - cam[0]", "    Draw.tilemap(room.grids[1])", "    room.grids[1].x = 8"})
        EXPECT_TRUE(lines.contains(line)) << line.toStdString();
    // With physics off no gravity line may be written at all.
    EXPECT_FALSE(lines.filter("room.scene.gravity").size());
    EXPECT_EQ(lines.filter("Draw.scene(room.scene)").size(), 1);
    // Without tile numbers the cells half is loaded on its own.
    scene.collisionFromTiles = false;
    // The lines are generated again because the scene has changed; the collision now comes from a
    // cells file of its own instead of a painted grid.
    const QStringList cells = RoomLines(scene);
    EXPECT_TRUE(cells.contains("const MAZE_COLLMAP = \"Maps/b_cells.gmap\""));
    EXPECT_TRUE(cells.contains("    room.collision = GridMap.load(MAZE_COLLMAP)"));
    EXPECT_TRUE(cells.contains("    // Moved with the layer \"Top\", which paints this same map."));
}

// Checks the settings written when physics is on. An iters of 0 is raised to 1, and music alone,
// with no sound effect in the room, is enough to bring in the Sound module and its init.
TEST_F(RoomProject, RoomLoaderPhysicsCameraAndMusic) {
    TSceneDocument scene;
    scene.name = "Run";
    scene.physicsEnabled = true;
    scene.iters = 0;
    scene.gravity = 9.5;
    // A project without a "Music" root puts the node under "Images" instead.
    scene.musicNodeID = manager->AddMusicFile(write("Music/song.mus"), root("Music") ? root("Music")->ID : root("Images")->ID)->ID;
    const QStringList lines = RoomLines(scene);
    for (const QString& line : QStringList{"    room.scene.gravity = 9.5", "    room.scene.iters = 1", "    room.scene.stepRate = 60",
                                           "    room.scene.setBounds(0, 0, 320, 240)", "    room.scene.cameraMode([0, 0])",
                                           "    if (Sound.loadMusic(RUN_MUSIC)) then Sound.playMusic(true) end", "    Sound.init()",
                                           "use Bitmap, GridMap, Sprite, Scene, Draw, Sound"})
        EXPECT_TRUE(lines.contains(line)) << line.toStdString();
}

// Mixes decor layers, a shape and markers, checks the written lines, then loads and draws the room
// to see that the tables can be read.
TEST(RoomFrameDraw, ShapesDecorAndTheZoneTable) {
    RoomCatalogueScope catalogue;
    TSceneDocument scene;
    scene.name = "Deco";
    TSceneLayer& first = EntityLayer(scene, "Far");
    first.isDecor = true;
    for (int i = 0; i < 3; ++i) AddElement(first, ekSprite, "", i, 0);
    TSceneLayer& second = EntityLayer(scene, "Near");
    second.isDecor = true;
    second.parallaxX = 0.5;
    AddElement(second, ekSprite, "", 0, 0);
    TSceneLayer& objects = EntityLayer(scene);
    // An ellipse is drawn from its centre and radii: 100 + 10 / 2 = 105 and 50 + 4 / 2 = 52, with
    // radii 5 and 2.
    TSceneElement& ellipse = AddElement(objects, ekShape, "Pond", 100, 50);
    ellipse.shapeKind = 1;
    ellipse.w = 10;
    ellipse.h = 4;
    ellipse.shapeFilled = true;
    // The name and tag look like QString::arg placeholders and must come out unchanged, whatever
    // is filled in around them. The quote in the name is written as chr(34).
    AddElement(objects, ekMarker, "%1 %7 \"", 0, 0).tag = "%2";
    TSceneElement& flat = AddElement(objects, ekMarker, "Spot", 1, 2);
    // A width of 0 is written as 1 in the zone table, and the hidden marker is still listed there.
    flat.w = 0;
    flat.visible = false;
    const QStringList lines = RoomLines(scene);
    EXPECT_TRUE(lines.contains("    Draw.ellipse(105 - cam[0], 52 - cam[1], 5, 2, true)"));
    // All decor sprites share one list. The first layer holds entries 0 to 2, so this one starts
    // at 3 and stops before 4.
    EXPECT_EQ(RoomSection(lines, "    // Near (decor)", "    while (k < 4)"),
              QStringList({"    // Near (decor)", "    dx = 0 - cam[0] * 0.5", "    dy = 0 - cam[1]", "    k = 3", "    while (k < 4)"}));
    EXPECT_TRUE(lines.contains("    [\"Spot\", \"\", \"marker\", \"rect\", 1, 2, 1, 16, 16777215, false]"));
    EXPECT_TRUE(lines.contains("func DecoZone(name)"));
    EXPECT_TRUE(lines.contains("    [\"%1 %7 \" + chr(34), \"%2\", \"marker\", \"rect\", 0, 0, 16, 16, 16777215, false],"))
        << lines.filter("marker").join("\n").toStdString();
    const QByteArray out = RunRoom(scene,
                                   "var room = DecoLoad(nil)\r\nDecoDraw(room)\r\nprintln(DecoZone(\"Spot\")[2], \" \", "
                                   "len(room.decor), \" \", DecoZone(\"x\") == nil)\r\n");
    // The 4 is the three sprites of "Far" plus the one of "Near"; a name that is not in the table
    // gives nil.
    EXPECT_EQ(out, "marker 4 true\n");
}

// The camera finds its target through room.named, so an object without a name cannot be followed.
TEST(RoomFrameDraw, FollowCameraOnlyForANamedObjectOutsideDecor) {
    RoomCatalogueScope catalogue;
    TSceneDocument scene;
    scene.name = "Cam";
    TSceneLayer& decor = EntityLayer(scene, "D");
    decor.isDecor = true;
    AddElement(decor, ekSprite, "Bird", 0, 0, 5);
    TSceneLayer& l = EntityLayer(scene);
    AddElement(l, ekSprite, "", 0, 0, 6);
    AddElement(l, ekSprite, "Hero", 0, 0, 7);
    // In turn: a named sprite in a decor layer, an unnamed one, the named "Hero", an ID no object
    // here was given, and 0. Only "Hero" may bring in the camera function.
    for (const auto& [id, written] : std::vector<std::pair<int, bool>>{{5, false}, {6, false}, {7, true}, {99, false}, {0, false}}) {
        scene.followId = id;
        EXPECT_EQ(RoomLines(scene).contains("func CamFollowCamera(room)"), written) << id;
    }
    // The loop ends with followId at 0, so it is set again before the follow line is checked.
    scene.followId = 7;
    EXPECT_TRUE(RoomLines(scene).contains("        room.scene.follow(room.named[\"Hero\"], 0.1)"));
}
