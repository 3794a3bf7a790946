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

#include "../IdeTestSupport.h"

namespace {
class RoomTemplates : public ProjectFixture {
protected:
    RoomCatalogueScope catalogue;
};
}  // namespace

// A facing spawn reverses the copy's own Linear motion, and only when the
// template's Linear is on: a turned-off one is never appended.
TEST_F(RoomTemplates, FacingSpawnsFlipOnlyTheirOwnCopy) {
    TSceneDocument scene;
    scene.name = "Tp";
    const std::int32_t sprite = manager->AddSpriteFile(write("Sprites/bullet.spr"), root("Sprites")->ID)->ID;
    auto addTemplate = [&](const QString& name, bool linearOn) {
        TScenePrefab* p = scene.AddPrefab(name);
        p->element->kind = ekSprite;
        p->element->resourceNodeID = sprite;
        p->element->tag = "shot";
        TSceneComponent* c = p->element->AddComponent("linear");
        c->values.Set("speed", "5");
        c->enabled = linearOn;
    };
    addTemplate("On", true);
    addTemplate("Off", false);
    TSceneLayer& l = EntityLayer(scene);
    TSceneElement& gun = AddElement(l, ekSprite, "Gun", 100, 10);
    gun.tag = "gun";
    gun.flipX = true;
    scene.events.push_back(std::make_unique<TSceneEvent>());
    TSceneEvent& ev = *scene.events.back();
    ev.kind = "key";
    ev.values.Add("tag", "gun");
    for (const char* name : {"On", "Off"}) {
        ev.actions.push_back(std::make_unique<TSceneAction>());
        TSceneAction& a = *ev.actions.back();
        a.kind = "spawn";
        a.values.Add("prefab", name);
        a.values.Add("at", "at the subject");
        a.values.Add("face", "like it");
        a.values.Add("x", "8");
    }
    const QStringList lines = RoomLines(scene);
    for (const QString& line : QStringList{"func TpSpawn(room, idx, x, y)", "    elsif (idx == 1) then    // Off",
                                           "        s = SceneTemplate(room, \"Sprites/bullet.spr\")", "                    var sp1 = nil",
                                           "                            var bl1 = room.behLinear[len(room.behLinear) - 1]",
                                           "                    var sp2 = nil", "    room.spawnFn = TpSpawn"})
        EXPECT_TRUE(lines.contains(line)) << line.toStdString();
    EXPECT_FALSE(lines.contains("                            var bl2 = room.behLinear[len(room.behLinear) - 1]"));
    // Two spawns in one room file number their locals apart.
    EXPECT_EQ(lines.filter("var sp1 = nil").size() + lines.filter("var sp2 = nil").size(), 2);
}

// The editor finds the object and the line of its code from a line of the file.
TEST(RoomTemplatesCode, AGeneratedLineLeadsBackToTheObjectCode) {
    RoomCatalogueScope catalogue;
    TSceneDocument scene;
    scene.name = "Loc";
    scene.creationCode = "println(1)\nprintln(2)";
    AddElement(EntityLayer(scene), ekSprite, "A", 0, 0, 9).code = "\nvar a = 1\nprintln(a)";
    const QStringList lines = RoomLines(scene);
    std::int32_t id = 0;
    int codeLine = 0;
    const int call = static_cast<int>(lines.indexOf("    println(a)")) + 1;
    ASSERT_TRUE(uSceneCodeGen::LocateGeneratedLine(&scene, &lines, call, id, codeLine));
    EXPECT_EQ(id, 9);
    EXPECT_EQ(codeLine, 3);
    const int created = static_cast<int>(lines.indexOf("    println(2)")) + 1;
    ASSERT_TRUE(uSceneCodeGen::LocateGeneratedLine(&scene, &lines, created, id, codeLine));
    EXPECT_EQ(id, 0);
    EXPECT_EQ(codeLine, 2);
}
