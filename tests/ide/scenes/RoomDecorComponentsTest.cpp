// Behaviour components placed on objects, one frame of the room's logic and
// the "Show a variable" texts.
#include "RoomTestSupport.h"

// Covers three ways a component can be held back: an unknown one leaves a comment, one disabled in
// the scene is not written, and one whose "enabled" value is false is written but skipped at run
// time. The run then shows that the remaining one moves its object.
TEST(RoomDecorComponents, ComponentsAreWrittenOrSayWhyNot) {
    RoomCatalogueScope catalogue;
    TSceneDocument scene;
    scene.name = "Mov";
    TSceneLayer& l = EntityLayer(scene);
    TSceneElement& runner = AddElement(l, ekSprite, "Runner", 10, 0);
    runner.AddComponent("linear")->values.Set("speed", "3");
    TSceneElement& marker = AddElement(l, ekMarker, "", 0, 0, 7);
    marker.AddComponent("mystery");
    // This is the component's own flag, not its "enabled" value, so no append is written for the
    // marker.
    marker.AddComponent("linear")->enabled = false;
    TSceneElement& off = AddElement(l, ekSprite, "Off", 0, 0);
    off.AddComponent("linear")->values.Set("enabled", "false");
    const QStringList lines = RoomLines(scene);
    EXPECT_TRUE(lines.contains("    // Component \"mystery\" is unknown to this IDE: not emitted.")) << lines.join("\n").toStdString();
    // The two appends are those of Runner and Off; the marker's disabled component adds none.
    EXPECT_EQ(lines.filter("room.behLinear.append(").size(), 2);
    // The component is attached only if the object was really made, since its entry in room.made
    // can be nil.
    EXPECT_TRUE(lines.contains("    if (room.made[0] != nil) then"));
    // Turned off on one object: every instance tests its flag.
    EXPECT_TRUE(lines.contains("    foreach (var b in room.behLinear) if (b.enabled) then SceneBehLinear_Step(b, room) end end"));
    EXPECT_TRUE(lines.contains("    SceneCompactList(room.behLinear)"));
    const QByteArray out = RunRoom(scene,
                                   "var room = MovLoad(DotSpawn)\r\nfor (var i = 0; i < 3; i = i + 1)\r\n    MovUpdate(room)\r\nend\r\n"
                                   "println(room.named[\"Runner\"].x, \" \", room.elapsed)\r\n");
    // Three updates at speed 3 take Runner from 10 to 10 + 3 * 3 = 19, and each update adds 0.5 to
    // room.elapsed, giving 1.5.
    EXPECT_EQ(out, "19 1.5\n");
}

// Boolean variables are turned into "true" or "false" through a numbered local (sv0, sv1), while
// the score is joined to its label with toString and a space. An undeclared variable gives a
// comment.
TEST(RoomDecorComponents, ShownVariables) {
    RoomCatalogueScope catalogue;
    TSceneDocument scene;
    scene.name = "Hud";
    scene.AddVariable("alive")->type = 2;
    scene.AddVariable("dead")->type = 2;
    scene.AddVariable("score");
    TSceneLayer& l = EntityLayer(scene);
    // With screen set to true the text stays at 4, 8 with no camera subtracted. An empty extra
    // leaves the component's defaults in place, so "alive" is drawn in 16777215 while "dead" asks
    // for Red and gets 16711680.
    auto show = [&](const QString& variable, const QString& extra, const QString& value) {
        TSceneElement& e = AddElement(l, ekMarker, variable, 4, 8);
        TSceneComponent* c = e.AddComponent("showvar");
        c->values.Set("variable", variable);
        c->values.Set("screen", "true");
        if (!extra.isEmpty()) c->values.Set(extra, value);
    };
    show("alive", "", "");
    show("dead", "color", "Red");
    show("score", "label", "Score:");
    show("nope", "", "");
    const QStringList lines = RoomLines(scene);
    for (const QString& line : QStringList{"    var sv0 = \"false\"", "    if (room.vars.alive) then sv0 = \"true\" end",
                                           "    Draw.text(4, 8, sv0, 16777215)", "    Draw.text(4, 8, sv1, 16711680)",
                                           "    Draw.text(4, 8, \"Score: \" + room.vars.score.toString(), 16777215)",
                                           "    // Show a variable on nope: Variable \"nope\" does not exist in this room, not emitted."})
        EXPECT_TRUE(lines.contains(line)) << line.toStdString();
}
