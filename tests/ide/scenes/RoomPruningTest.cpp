// A build's room file: what the project's code never names is commented out
// or left unwritten, and the rest still compiles.
#include "RoomTestSupport.h"

// Generates room files with a list of the names that project code uses and checks what is kept,
// commented out or replaced by a note. Names found in the room's own creation code count as well.
// Each test first compares whole lines of the text, then runs a pruned file to show that what is
// left still works together.
TEST(RoomPruning, UnnamedConstantsBecomeCommentsAndTheFileStillRuns) {
    RoomCatalogueScope catalogue;
    TSceneDocument scene;
    scene.name = "P";
    TSceneLayer& l = EntityLayer(scene);
    AddElement(l, ekSprite, "Hero", 0, 0).tag = "player";
    AddElement(l, ekSprite, "Coin", 0, 0).tag = "gold";
    AddElement(l, ekShape, "Zone", 0, 0);
    scene.AddVariable("n");
    // The names in the two trailing comments do not count, so P_TAG_PLAYER and P_VIEW_H are
    // commented out. P_VIEW_W stands only inside a string, and that is enough to keep it.
    scene.creationCode = "println(P_TAG_GOLD) // P_TAG_PLAYER\nprintln(\"P_VIEW_W\") // P_VIEW_H";
    const QStringList names{"P_I_HERO", "PZone"};
    const QStringList lines = RoomLines(scene, &names);
    for (const QString& line : QStringList{
             "// Only the constants the project's code names are written: on the board", "const P_TAG_GOLD = \"gold\"",
             "// const P_TAG_PLAYER = \"player\"", "// const P_VIEW_H  = 240", "const P_VIEW_W  = 320",
             "const P_WORLD_W = 640",  // the loader uses it
             "// --- Index of every named entity inside the table ----------------------------",
             "// Only the ones the project's code names are written as constants: on the", "const P_I_HERO = 0",
             "// const P_I_COIN = 1", "func PZone(name)"})
        EXPECT_TRUE(lines.contains(line)) << line.toStdString();
    EXPECT_FALSE(lines.contains("struct PEntity"));
    // The creation code runs inside PLoad, so its two lines come first. Then P_I_HERO prints 0 and
    // the first field of the zone prints its name, with no space between them.
    EXPECT_EQ(RunRoom(scene, "var room = PLoad(nil)\r\nprintln(P_I_HERO, PZone(\"Zone\")[0])\r\n", &names),
              "gold\nP_VIEW_W\n0Zone\n");
}

TEST(RoomPruning, EmptyTablesAndUnusedZonesGiveWayToNotes) {
    RoomCatalogueScope catalogue;
    TSceneDocument scene;
    scene.name = "E";
    TSceneLayer& l = EntityLayer(scene);
    // A marker is a zone and not an entity, so this room has an empty entity table and one zone.
    AddElement(l, ekMarker, "m", 0, 0);
    // An empty list still asks for pruning: it says that no name is used, whereas a null pointer
    // leaves the file whole.
    const QStringList none;
    const QStringList lines = RoomLines(scene, &none);
    for (const QString& line : QStringList{"// None, so E_ENTITIES and the EEntity struct are not",
                                           "// Not written, because nothing in the project names them: E_ZONES,"})
        EXPECT_TRUE(lines.contains(line)) << line.toStdString();
    for (const QString& line : QStringList{"var E_ENTITIES = []", "struct EEntity", "func EZone(name)"})
        EXPECT_FALSE(lines.contains(line)) << line.toStdString();
    // Naming the table does not bring in its lookup function. The two are kept or dropped
    // separately, and the table must still compile alone.
    const QStringList zonesOnly{"E_ZONES"};
    const QStringList kept = RoomLines(scene, &zonesOnly);
    EXPECT_TRUE(kept.contains("var E_ZONES = ["));
    EXPECT_TRUE(kept.contains("// EZone(name), which finds a zone by name, is not written: nothing in"));
    EXPECT_EQ(RunRoom(scene, "var room = ELoad(nil)\r\nprintln(len(E_ZONES))\r\n", &zonesOnly), "1\n");
    // Nothing to comment out: no note after the world header.
    TSceneDocument bare;
    bare.name = "B";
    // B_ENTITIES is in the list, so its table is written even though it is empty. In the room
    // above the unnamed empty table gave way to a note.
    const QStringList all{"B_WORLD_W", "B_WORLD_H", "B_TILE_W", "B_TILE_H", "B_VIEW_W", "B_VIEW_H", "B_ENTITIES"};
    const QStringList plain = RoomLines(bare, &all);
    EXPECT_FALSE(plain.contains("// Only the constants the project's code names are written: on the board"));
    EXPECT_TRUE(plain.contains("var B_ENTITIES = []"));
}
