// Room rules and their actions: the lines of <Room>Events and the rules run
// in the VM.
#include "RoomTestSupport.h"

namespace {
TSceneEvent& addRule(TSceneDocument& scene, const QString& kind, std::initializer_list<std::pair<QString, QString>> values) {
    scene.events.push_back(std::make_unique<TSceneEvent>());
    TSceneEvent& ev = *scene.events.back();
    ev.kind = kind;
    for (const auto& [k, v] : values) ev.values.Add(k, v);
    return ev;
}
TSceneAction& addAction(TSceneEvent& ev, const QString& kind, std::initializer_list<std::pair<QString, QString>> values) {
    ev.actions.push_back(std::make_unique<TSceneAction>());
    TSceneAction& a = *ev.actions.back();
    a.kind = kind;
    for (const auto& [k, v] : values) a.values.Add(k, v);
    return a;
}
}  // namespace

TEST(RoomRules, LinesOfTheRules) {
    RoomCatalogueScope catalogue;
    TSceneDocument scene;
    scene.name = "R";
    scene.AddVariable("n");
    addRule(scene, "every", {}).enabled = false;
    addAction(addRule(scene, "every", {{"seconds", "abc"}}), "call", {{"fn", "end"}});
    addRule(scene, "start", {});
    addAction(addRule(scene, "var", {{"variable", "n"}, {"op", "=>"}, {"value", "3"}}), "goto", {{"scene", "(this room)"}});
    addRule(scene, "collide", {{"taga", "Enemy"}, {"tagb", "enemy"}});
    addRule(scene, "collide", {{"taga", "Enemy"}, {"tagb", "Enemy"}});
    addRule(scene, "zone", {{"tag", "x"}, {"zone", "nowhere"}});
    const QStringList lines = RoomLines(scene);
    for (const QString& line : QStringList{
             "    // Every 2 s", "    room.evt[2] = room.evt[2] + room.dt", "    if (room.evt[2] >= 2) then",
             "        room.evt[2] = room.evt[2] - 2",
             "        // \"end\" is a word of the language, not a function name: not emitted.",
             "    // When n == 3", "    if (room.evt[7] == 0) then", "        if (room.vars.n == 3) then", "            room.nextScene = \"R\"",
             "                        if (a4.active and b4.active) then",
             "                        if (a5.active and b5.active and SceneIsAfter(la5, ia5, b5)) then",
             "    // A zone rule needs a tag and an existing zone: not emitted.", "    room.evt = [0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0]",
             "    // --- When the room starts ---", "    // (no actions)", "    REvents(room)"})
        EXPECT_TRUE(lines.contains(line)) << line.toStdString();
    EXPECT_TRUE(RunRoom(scene, "var room = RLoad(nil)\r\nRUpdate(room)\r\nprintln(room.nextScene == \"\")\r\n") == "true\n");
}

TEST(RoomRules, OnlyStartRulesWriteNoEvents) {
    RoomCatalogueScope catalogue;
    TSceneDocument scene;
    scene.name = "S";
    addAction(addRule(scene, "start", {}), "goto", {{"scene", "Next"}});
    addRule(scene, "every", {}).enabled = false;
    const QStringList lines = RoomLines(scene);
    EXPECT_FALSE(lines.contains("func SEvents(room)"));
    EXPECT_FALSE(lines.contains("    SEvents(room)"));
    EXPECT_EQ(RunRoom(scene, "var room = SLoad(nil)\r\nprintln(room.nextScene)\r\n"), "Next\n");
}

TEST(RoomRules, RulesFireInTheVm) {
    RoomCatalogueScope catalogue;
    TSceneDocument scene;
    scene.name = "Play";
    scene.AddVariable("ticks");
    scene.AddVariable("pairs");
    TSceneVariable* target = scene.AddVariable("where");
    target->type = 3;
    target->value = "";
    TSceneLayer& l = EntityLayer(scene);
    for (const auto& [x, y] : std::vector<std::pair<int, int>>{{10, 10}, {11, 10}, {50, 50}}) AddElement(l, ekSprite, "", x, y).tag = "Enemy";
    addAction(addRule(scene, "every", {{"seconds", "1"}}), "setvar", {{"variable", "ticks"}, {"op", "add"}, {"value", "1"}});
    addAction(addRule(scene, "collide", {{"taga", "Enemy"}, {"tagb", "Enemy"}}), "setvar",
              {{"variable", "pairs"}, {"op", "add"}, {"value", "1"}});
    TSceneEvent& once = addRule(scene, "var", {{"variable", "ticks"}, {"op", ">="}, {"value", "2"}, {"once", "true"}});
    addAction(once, "goto", {{"scene", "say \"hi\" 'x' \\ end"}});
    addAction(once, "setvar", {{"variable", "where"}, {"op", "set"}, {"value", "a\"b"}});
    const QByteArray out = RunRoom(scene,
                                   "var room = PlayLoad(DotSpawn)\r\nfor (var i = 0; i < 6; i = i + 1)\r\n    PlayUpdate(room)\r\nend\r\n"
                                   "println(room.vars.ticks, \" \", room.vars.pairs)\r\nprintln(room.nextScene)\r\nprintln(room.vars.where)\r\n");
    // Six frames of 0.5 s: three ticks; the one touching pair counted once a frame.
    EXPECT_EQ(out, "3 6\nsay \"hi\" 'x' \\ end\na\"b\n");
}
