// The room file as a whole: its header, constants, structs and tables, the
// names it makes from what the user typed, and that it compiles and runs.
#include "RoomTestSupport.h"

TEST(RoomSourceText, ProbeRuns) {
    RoomCatalogueScope catalogue;
    TSceneDocument scene;
    scene.name = "Level 1";
    TSceneLayer& l = EntityLayer(scene);
    AddElement(l, ekSprite, "Hero", 10, 20, 1).tag = "player";
    const QByteArray out = RunRoom(scene, "var room = Level_1Load(nil)\r\nprintln(len(LEVEL_1_ENTITIES))\r\n");
    EXPECT_EQ(out, "1\n") << uSceneCodeGen::RoomSourceText(scene).toStdString();
}
