// Object code: one function per distinct code, called for each object.
#include "RoomTestSupport.h"

TEST(RoomTemplatesCode, ObjectsWithTheSameCodeShareOneFunction) {
    RoomCatalogueScope catalogue;
    TSceneDocument scene;
    scene.name = "Oc";
    TSceneLayer& l = EntityLayer(scene);
    TSceneElement& a = AddElement(l, ekSprite, "A", 1, 0);
    a.code = "\n\nprintln(spr.x)\r  \rprintln(props == nil)   \n";
    a.props.Add("k", "v");
    AddElement(l, ekSprite, "B", 2, 0).code = "println(spr.x)\n\nprintln(props == nil)";
    TSceneElement& hidden = AddElement(l, ekSprite, "C", 3, 0);
    hidden.visible = false;
    hidden.code = "println(0)";
    const QStringList lines = RoomLines(scene);
    EXPECT_EQ(RoomSection(lines, "// A, B", "end"),
              QStringList({"// A, B", "func OcCode0(spr, room, props)", "    println(spr.x)", "", "    println(props == nil)", "end"}));
    for (const QString& line : QStringList{"    if (room.made[0] != nil) then OcCode0(room.made[0], room, OC_ENTITIES[0].props) end",
                                           "    if (room.made[1] != nil) then OcCode0(room.made[1], room, OC_ENTITIES[1].props) end",
                                           "    // \"C\" has code but no sprite: not emitted."})
        EXPECT_TRUE(lines.contains(line)) << line.toStdString();
    EXPECT_EQ(RunRoom(scene, "var room = OcLoad(DotSpawn)\r\n"), "1\nfalse\n2\ntrue\n");
}
