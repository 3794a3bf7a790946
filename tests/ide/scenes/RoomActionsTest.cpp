// Rule actions as lines, one table row per action.
#include "RoomTestSupport.h"

// Each row fills one TSceneAction, hands it to EmitAction and compares the lines that come back;
// nothing is run here. Bad values still have to end as usable numbers: an amount of "x" becomes 1,
// a first frame of 300 becomes 255 and a channel of 7 becomes 3. An action that cannot be written,
// such as one on an undeclared variable or a call to a language word, must leave a comment line
// saying why instead of vanishing.
TEST(RoomActions, LinesOfEachAction) {
    RoomCatalogueScope catalogue;
    TSceneDocument scene;
    scene.name = "Act";
    // Only "n" is declared, so the "zz" row has to end in its not-emitted comment.
    scene.AddVariable("n");
    AddElement(EntityLayer(scene), ekSprite, "", 0, 0).AddComponent("linear");
    TRoomGenContext g;
    g.Scene = &scene;
    g.Room = "Act";
    g.ROOM = "ACT";
    // The features are read from the scene as it stands, so the variable and the object with
    // "linear" have to be added before this call.
    uSceneCodeGen::CollectRoomFeatures(scene, g.Features);
    struct Case {
        QString kind;
        std::vector<std::pair<QString, QString>> values;
        QString subject;
        QStringList lines;
    } cases[] = {
        {"setvar", {{"variable", "n"}, {"op", "multiply"}, {"value", "2"}}, "nil", {"  room.vars.n = room.vars.n * 2"}},
        {"setvar", {{"variable", "zz"}}, "nil", {"  // Variable \"zz\" does not exist in this room: not emitted."}},
        {"destroy", {{"target", "subject"}}, "a1", {"  SceneDestroy(a1)"}},
        {"destroy", {{"target", "other"}}, "a1", {"  // This event has no other: not emitted."}},
        {"damage", {{"target", "every object with the tag"}, {"tag", "foe"}, {"amount", "x"}}, "nil",
         {"  if (room.tagged.contains(\"foe\")) then", "      foreach (var td in room.tagged[\"foe\"]) SceneDamage(room, td, 1) end", "  end"}},
        {"behaviour", {{"behaviour", "linear"}, {"mode", "on"}, {"target", "every object in the room"}}, "nil",
         {"  foreach (var tb in room.behLinear) SceneBehSet(room, tb, true, 0) end"}},
        {"behaviour", {{"behaviour", "health"}}, "nil", {"  // \"health\" is not a behaviour that can be turned on or off: not emitted."}},
        {"behaviour", {{"behaviour", "Move in a line"}, {"target", "subject"}}, "a2",
         {"  SceneBehSwitch(room, room.behLinear, a2, false, 0)"}},
        {"anim", {{"target", "subject"}, {"first", "300"}, {"last", "x"}, {"fps", "0"}, {"mode", "PingPong"}}, "s",
         {"  SceneAnimPlay(room, s, 255, 255, 0.1, 2)"}},
        {"goto", {{"scene", "(this room)"}}, "nil", {"  room.nextScene = \"Act\""}},
        {"call", {{"fn", "my fn"}}, "a1", {"  my_fn(a1, nil, room)"}},
        {"call", {{"fn", "if"}}, "a1", {"  // \"if\" is a word of the language, not a function name: not emitted."}},
        {"mystery", {}, "nil", {"  // Action \"mystery\" is unknown to this IDE: not emitted."}},
        {"music", {{"mode", "stop"}}, "nil", {"  Sound.stopMusic()"}},
        {"damage", {{"target", "subject"}, {"amount", " 3 "}}, "a1", {"  SceneDamage(room, a1, 3)"}},
        {"sfx", {{"effect", "Jump"}, {"pitch", "200"}, {"channel", "7"}}, "nil",
         {"  Sound.tone(3, 660, 180, Sound.SQUARE, 140)", "  Sound.slideFreq(3, 1760, 140)"}},
        {"sfx", {{"effect", "jump"}, {"pitch", "25"}, {"channel", "0"}}, "nil",
         {"  Sound.tone(0, 82, 180, Sound.SQUARE, 140)", "  Sound.slideFreq(0, 220, 140)"}},
        {"sfx", {{"effect", "blip"}, {"channel", "1"}}, "nil", {"  Sound.tone(1, 660, 180, Sound.SQUARE, 60)"}},
        {"sfx", {{"effect", "explosion"}, {"pitch", "100"}}, "nil", {"  Sound.noise(180, 24, 0, 450)"}},
        {"sfx", {{"effect", "explosion"}, {"pitch", "25"}}, "nil", {"  Sound.noise(180, 96, 0, 450)"}},
    };
    // The pitch of the sfx rows works as a percentage: 200 turns a jump into 660 sliding to 1760,
    // and 25 into 82 (82.5 cut down) sliding to 220. For an explosion it works the other way
    // round: 24 at 100 becomes 24 * 100 / 25 = 96 at 25.
    for (const Case& c : cases) {
        TSceneAction a;
        a.kind = c.kind;
        for (const auto& [k, v] : c.values) a.values.Add(k, v);
        QStringList lines;
        // The other object is the text "nil" in every row, which is why destroying "other" is
        // refused and my_fn receives nil as its second argument.
        uSceneCodeGen::EmitAction(g, lines, a, "  ", c.subject, "nil");
        EXPECT_EQ(lines.join("|").toStdString(), c.lines.join("|").toStdString()) << c.kind.toStdString();
    }
}

// Sends three effects through a start event and runs the result. Only reaching the println after
// SndLoad is checked, not what is heard.
TEST(RoomActions, SoundEffectsPlayInTheVm) {
    RoomCatalogueScope catalogue;
    TSceneDocument scene;
    scene.name = "Snd";
    scene.events.push_back(std::make_unique<TSceneEvent>());
    scene.events.back()->kind = "start";
    for (const char* effect : {"jump", "explosion", "shoot"}) {
        scene.events.back()->actions.push_back(std::make_unique<TSceneAction>());
        scene.events.back()->actions.back()->kind = "sfx";
        scene.events.back()->actions.back()->values.Add("effect", effect);
    }
    const QStringList lines = RoomLines(scene);
    // The effects need the Sound module named in the use line and initialised by the room itself.
    EXPECT_TRUE(lines.contains("use Bitmap, GridMap, Sprite, Scene, Draw, Sound"));
    EXPECT_TRUE(lines.contains("    Sound.init()"));
    EXPECT_EQ(RunRoom(scene, "var room = SndLoad(nil)\r\nprintln(\"played\")\r\n"), "played\n");
}
