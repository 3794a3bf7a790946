// Whole room files compared byte for byte with the files kept beside the
// tests (KIVO_UPDATE_GOLDENS=1 rewrites them), each compiled and run, with
// every runtime helper it calls defined in the runtime written with it.
#include "../IdeTestSupport.h"
#include "RoomTestSupport.h"

#include <QRegularExpression>

namespace {
// Builds rooms in memory, turns each into source text and checks that text from two sides. The
// fixture's compare method sets it against a golden and then looks up the helpers it calls in the
// runtime generated for the same scene. RunRoom then drives the generated functions with a small
// script and checks what it prints. The pruned room takes the first path only. The last test
// reuses one scene for both its full and its pruned golden, so a change to that scene alters two
// files.
class RoomGoldens : public ProjectFixture {
protected:
    RoomCatalogueScope catalogue;

    // The golden's text, or the test's own when asked to rewrite them.
    void compare(const TSceneDocument& scene, const QStringList* names, const QString& file) {
        const QByteArray text = uSceneCodeGen::RoomSourceText(scene, names).toUtf8();
        const QString golden = QString(KIVO_SCENE_GOLDENS) + "/" + file;
        // The rewrite comes before the comparison, so with the variable set the golden is read
        // back just after it was written and the check below passes.
        if (qEnvironmentVariableIsSet("KIVO_UPDATE_GOLDENS")) WriteTextFile(golden, text);
        EXPECT_EQ(text.toStdString(), ReadTextFile(golden).toStdString()) << file.toStdString();
        // Every Scene... helper the room calls is in the runtime written with it.
        QStringList helpers;
        // Both collectors add to the same list: the first works from the scene, the second from
        // the names in the finished text. The runtime is built from the two together, so it has to
        // wait until both have run.
        uSceneCodeGen::CollectRoomFeatures(scene, helpers);
        uSceneCodeGen::CollectNamedHelpers(QString::fromUtf8(text), helpers);
        TSceneGame game;
        const QString runtime = uSceneCodeGen::SharedRuntimeText(helpers, &game);
        const QRegularExpression call("\\b(Scene[A-Za-z0-9_]*)\\(");
        // Comments are stripped first, so a helper that is only mentioned in a comment does not
        // have to be defined.
        for (auto it = call.globalMatch(QString::fromUtf8(uSceneCodeGen::StripLineComments(QString::fromUtf8(text)).toUtf8()));
             it.hasNext();) {
            const QString name = it.next().captured(1);
            // The closing word boundary stops a longer name from counting: a call to SceneBeh is
            // not satisfied by func SceneBehOf.
            EXPECT_TRUE(runtime.contains(QRegularExpression("(func|struct) " + name + "\\b")))
                << file.toStdString() << ": " << name.toStdString();
        }
    }
};
}  // namespace

TEST(RoomNames, NamesAtTheirBoundsCompileAndRun) {
    // The longest room name and object name the editor takes.
    TSceneDocument room;
    room.name = QString(48, 'R');
    room.RelativePath = "Scenes\\Long.scn";
    room.followId = 2;
    AddElement(EntityLayer(room), ekSprite, QString(48, 'o'), 40, 50, 2).tag = QString(48, 't');
    room.AddPrefab(QString(48, 'p'))->element->kind = ekSprite;
    const QString r = QString(48, 'R');
    // Both markers are filled in one call, so %1 becomes the room name in each function name and
    // %2 the key in room.named. The 40 printed is the sprite's x, found under its full
    // 48-character name.
    EXPECT_EQ(RunRoom(room, (QString("var room = %1Load(DotSpawn)\r\n%1Draw(room)\r\n"
                                     "println(room.named[\"%2\"].x)\r\n")
                                 .arg(r, QString(48, 'o')))
                                .toUtf8()),
              "40\n");
}

TEST_F(RoomGoldens, GeneratedRoomsCompile) {
    TSceneDocument plain;
    plain.name = "Plain";
    plain.RelativePath = "Scenes\\Plain.scn";
    AddElement(EntityLayer(plain), ekSprite, "Rock", 40, 50).tag = "solid";
    compare(plain, nullptr, "Plain.gen.kvo");
    EXPECT_EQ(RunRoom(plain, "var room = PlainLoad(DotSpawn)\r\nPlainDraw(room)\r\nprintln(room.named[\"Rock\"].x)\r\n"), "40\n");

    TSceneDocument full;
    full.name = "Full Room";
    full.RelativePath = "Scenes\\Full Room.scn";
    full.physicsEnabled = true;
    // This is the id Hero gets below, as the last argument of AddElement, so the two numbers must
    // change together.
    full.followId = 2;
    full.creationCode = "room.vars.count = 5";
    full.AddVariable("count");
    full.AddVariable("label")->type = 3;
    TSceneLayer& sky = *full.AddLayer("Sky", lkImage);
    sky.imageNodeID = manager->AddImageFile(write("Images/sky.bmp"), root("Images")->ID)->ID;
    sky.wrapX = true;
    sky.scrollSpeedX = 4;
    TSceneLayer& far = EntityLayer(full, "Far");
    far.isDecor = true;
    far.parallaxX = 0.25;
    AddElement(far, ekSprite, "Tree", 5, 6);
    TSceneLayer& objects = EntityLayer(full);
    TSceneElement& hero = AddElement(objects, ekSprite, "Hero", 10, 20, 2);
    hero.tag = "player";
    hero.bodyType = btDynamic;
    hero.keepInRoom = true;
    // The speed must not show in the result: Linear is listed only by the state "run", while Hero
    // starts in "idle". Two updates therefore leave x at 10.
    hero.AddComponent("linear")->values.Set("speed", "2");
    TSceneState* idle = hero.AddState("idle");
    idle->transitions.push_back(std::make_unique<TSceneTransition>());
    idle->transitions.back()->kind = "timer";
    idle->transitions.back()->target = "run";
    hero.AddState("run")->behaviours << "linear";
    full.events.push_back(std::make_unique<TSceneEvent>());
    full.events.back()->kind = "collide";
    full.events.back()->values.Add("taga", "player");
    full.events.back()->values.Add("tagb", "player");
    full.events.back()->actions.push_back(std::make_unique<TSceneAction>());
    full.events.back()->actions.back()->kind = "goto";
    full.events.back()->actions.back()->values.Add("scene", "Next");
    TSceneElement& box = AddElement(objects, ekShape, "Box", 1, 2);
    box.shapeFilled = true;
    box.shapeColor = 0x0000FF;
    TSceneComponent* shown = AddElement(objects, ekMarker, "Hud", 2, 2).AddComponent("showvar");
    shown->values.Set("variable", "count");
    shown->values.Set("screen", "true");
    compare(full, nullptr, "Full_Room.gen.kvo");
    // The space in "Full Room" becomes an underscore in the function names. The 5 in the result
    // comes from the creation code, which shows that it ran during the load.
    EXPECT_EQ(RunRoom(full,
                      "var room = Full_RoomLoad(DotSpawn)\r\nFull_RoomFollowCamera(room)\r\n"
                      "for (var i = 0; i < 2; i = i + 1)\r\n    Full_RoomUpdate(room)\r\n    room.scene.update()\r\n"
                      "    Full_RoomResolve(room)\r\n    Full_RoomDraw(room)\r\nend\r\nprintln(room.named[\"Hero\"].x, \" \", room.vars.count)\r\n",
                      nullptr, {"Images/sky.bmp"}),
              "10 5\n");  // idle for the first 2 s: its Linear is off

    // With a list instead of nullptr the same scene is pruned to what the list names. Functions
    // keep the room's own case, while constants use it in capitals.
    const QStringList names{"Full_RoomLoad", "FULL_ROOM_I_HERO"};
    compare(full, &names, "Full_Room.pruned.gen.kvo");
}
