// A game of three rooms built as the IDE's Run builds it: the real resource
// build with the scene step, KivoCompiler on the game's main file, and
// KivoVM running it from Build/Flash.
#include "../resources/ResourceTestSupport.h"
#include "SceneTestSupport.h"

#include "scenes/buildstep/uSceneBuildService.h"
#include "scenes/buildstep/uSceneBuildStep.h"
#include "scenes/codegen/uSceneCodeGen.h"

namespace {
using Json = nlohmann::ordered_json;

// The game's main file. It runs ten frames in the order update, scene, resolve, draw, display, and
// prints values before and after; the test compares the whole output. The room files it imports
// exist only after the build.
const QByteArray MainKvo = R"(import "Screen.kvo"
import "Hall.gen.kvo"
import "Cave.gen.kvo"
var room = HallLoad(nil)
var hero = room.named["hero"]
println("start ", hero.x, " ", hero.y)
var i = 0
while (i < 10)
    HallUpdate(room)
    room.scene.update()
    HallResolve(room)
    HallDraw(room)
    Display.update()
    i = i + 1
end
println("moved ", hero.x, " ", hero.y)
println("next ", room.nextScene)
println("ticks ", room.vars.ticks > 0)
var cave = CaveLoad(nil)
println("cave ", len(cave.sprites))
)";

// Fixture that adds the scene step to the resource build and can compile and run the game that
// results.
class SceneBuildEndToEnd : public ResourceFixture {
protected:
    void SetUp() override {
        ResourceFixture::SetUp();
        // These settings live outside the fixture, so they are dropped before and after each test
        // and none sees those of another.
        uSceneCodeGen::DiscardGameSettings();
        InstallSceneBuild();
    }
    void TearDown() override {
        // Undone in reverse order: the scene step goes before the project it works on.
        RemoveSceneBuild();
        uSceneCodeGen::DiscardGameSettings();
        ResourceFixture::TearDown();
    }
    // Saves the scene under its name and registers the file. Call it once the scene is complete,
    // since later changes to the object do not reach the file.
    void room(TSceneDocument& scene) {
        const QString relative = "Scenes/" + scene.name + ".scn";
        scene.SaveToFile(path(relative));
        manager->AddSceneFile(path(relative), root("Scenes")->ID);
    }
    // KivoCompiler on Code/main.kvo into Build/Flash, KivoVM run there.
    QByteArray run() {
        QProcess compiler;
        compiler.start(KIVO_COMPILER_BINARY, {"-i", path("Code/main.kvo"), "-o", path("Build/Flash/main.kxr")});
        compiler.waitForFinished(60000);
        // The compiler's message is returned as the output, so the comparison in the test fails
        // and shows it.
        if (compiler.exitCode() != 0) return "COMPILE:" + compiler.readAllStandardOutput();
        QProcess vm;
        // "20" gives the frames of 20 ms that the expected distances are worked out from.
        vm.setProcessEnvironment(HeadlessVm(QFileInfo(folder.path()).fileName(), "20"));
        // Relative paths in the game are looked up from here, where the build puts its results.
        vm.setWorkingDirectory(path("Build/Flash"));
        vm.start(KIVO_VM_BINARY, {path("Build/Flash/main.kxr")});
        vm.waitForFinished(60000);
        QByteArray out = vm.readAllStandardOutput();
        const qsizetype start = out.indexOf("Checksum verified successfully\n");
        // 31 is the length of the line searched for, with its line break. If it is not found, the
        // output stays whole and the test shows all of it.
        if (start >= 0) out = out.mid(start + 31);
        const qsizetype end = out.indexOf("\n|    KIVO VM execution ended.");
        if (end >= 0) out.truncate(end);
        // Errors from the VM are added at the end, so a test that compares the whole output fails
        // when there are any.
        return out.trimmed() + vm.readAllStandardError();
    }
};
}  // namespace

TEST_F(SceneBuildEndToEnd, TheRoomsTheBuildWritesRunInTheVm) {
    // The picture comes first because the sprite document refers to it by ID.
    TProjectNode* picture = addImage("Images/hero.png", Filled(8, 8, 0xFFFFFF00), 1, false);
    TProjectNode* sprite = addDocument(pntSprite, "Sprites/hero.spr",
                                       Json{{"imageNodeID", picture->ID},
                                            {"regions", {{{"x", 0}, {"y", 0}, {"width", 8}, {"height", 8}}}}});
    TSceneDocument hall;
    // The name decides the rest: Scenes/Hall.scn, Code/Hall.gen.kvo and the functions such as
    // HallLoad that the main file calls.
    hall.name = "Hall";
    hall.AddVariable("ticks");
    TSceneLayer* objects = hall.AddLayer("Objects", lkEntities);
    objects->elements.push_back(std::make_unique<TSceneElement>());
    // The reference stays valid as the layer holds the element by unique_ptr.
    TSceneElement& hero = *objects->elements.back();
    hero.id = 1;
    hero.name = "hero";
    hero.resourceNodeID = sprite->ID;
    hero.x = 20;
    hero.y = 30;
    hero.components.push_back(std::make_unique<TSceneComponent>());
    hero.components.back()->kind = "linear";
    // Only a horizontal speed, so y must still be 30 at the end.
    hero.components.back()->values.Add("vx", "50");
    hall.events.push_back(std::make_unique<TSceneEvent>());
    hall.events.back()->kind = "every";
    // Ten frames of 20 ms are enough for this to fire at least once; the main file only asks
    // whether ticks is above 0.
    hall.events.back()->values.Add("seconds", "0.05");
    hall.events.back()->actions.push_back(std::make_unique<TSceneAction>());
    hall.events.back()->actions.back()->kind = "setvar";
    hall.events.back()->actions.back()->values.Add("variable", "ticks");
    hall.events.back()->actions.back()->values.Add("op", "add");
    hall.events.back()->actions.back()->values.Add("value", "1");
    hall.events.back()->actions.push_back(std::make_unique<TSceneAction>());
    // The main file never acts on the change of room: it runs its ten frames to the end and then
    // prints `nextScene`.
    hall.events.back()->actions.back()->kind = "goto";
    hall.events.back()->actions.back()->values.Add("scene", "Cave");
    room(hall);
    TSceneDocument cave;
    cave.name = "Cave";
    room(cave);
    TSceneDocument attic;
    attic.name = "Attic";
    // The build must leave this room out, and the main file does not import it.
    attic.generate = false;
    room(attic);
    // Imported first by the main file, so the display is open before a room is loaded.
    write("Code/Screen.kvo", "use Display\nDisplay.open(160, 120)\n");
    manager->AddCodeFile(path("Code/Screen.kvo"), root("Code")->ID);
    manager->AddCodeFile(write("Code/main.kvo", MainKvo), root("Code")->ID);

    // Has to come before `run`, which compiles against the files written here.
    ASSERT_TRUE(build()) << logText().toStdString();
    EXPECT_TRUE(logHas("    - Processing scene: Hall.scn\n      + Generated: Code/Hall.gen.kvo")) << logText().toStdString();
    EXPECT_TRUE(logHas("    - Skipping scene (generate is false): Attic.scn"));
    EXPECT_FALSE(exists("Code/Attic.gen.kvo"));
    // The runtime holds just the behaviours that the rooms use, and the hero uses "linear".
    const QByteArray runtime = read("Code/SceneRuntime.gen.kvo");
    EXPECT_TRUE(runtime.contains("struct SceneBehLinear")) << "the room's behaviour";
    EXPECT_FALSE(runtime.contains("struct SceneBehPatrol")) << "and no other";
    // 50 pixels a second over 10 frames of 20 ms, the first of which has no
    // time behind it yet (Display.dt is 0 before the first update).
    const QByteArray out = run();
    // Nine frames with time behind them: 9 * 0.02 s * 50 = 9 pixels, from 20 to 29. Cave has no
    // objects, hence 0 sprites.
    EXPECT_EQ(out, "start 20 30\nmoved 29 30\nnext Cave\nticks true\ncave 0") << out.constData();
}

TEST_F(SceneBuildEndToEnd, InDataModeASpriteEveryRoomShowsIsLoadedOnce) {
    TProjectNode* picture = addImage("Images/hero.png", Filled(8, 8, 0xFFFFFF00), 1, false);
    TProjectNode* sprite = addDocument(pntSprite, "Sprites/hero.spr",
                                       Json{{"imageNodeID", picture->ID},
                                            {"regions", {{{"x", 0}, {"y", 0}, {"width", 8}, {"height", 8}}}}});
    // Both rooms show the same sprite, which is what makes it one to keep loaded.
    for (const char* name : {"Hall", "Cave"}) {
        TSceneDocument scene;
        scene.name = name;
        TSceneLayer* objects = scene.AddLayer("Objects", lkEntities);
        objects->elements.push_back(std::make_unique<TSceneElement>());
        // Both rooms use id 1; element ids need to differ only within a room.
        objects->elements.back()->id = 1;
        objects->elements.back()->resourceNodeID = sprite->ID;
        room(scene);
    }
    // Loads the room by its name as a string and imports no generated room file, unlike the main
    // file of the test above.
    manager->AddCodeFile(write("Code/main.kvo", "var room = SceneLoad(\"Hall\", nil)\n"), root("Code")->ID);
    ASSERT_TRUE(build()) << logText().toStdString();
    EXPECT_EQ(colourOf("    - In every room, so loaded once and kept: Sprites/hero.spr"), 0xB0C850u) << logText().toStdString();
    EXPECT_TRUE(logHas("      + Exported: Scenes/World.gmap (2 rooms, "));
    EXPECT_TRUE(uSceneCodeGen::LastRuntimeNames().contains("@data.always"));
    EXPECT_TRUE(exists("Build/Flash/Sprites/hero.bmp")) << "the sprite step's export stays";
}

namespace {
// The least x and y of the pixels of each kind on screen, printed after
// the camera's place on frames 0, 20 and 39 of a hero running under a
// following camera: red and blue for the two frames, yellow and cyan for
// their texts.
const QByteArray HudMainKvo = R"(import "Screen.kvo"
import "Hud.gen.kvo"
var room = HudLoad(nil)
HudFollowCamera(room)
func Places()
    var at = [999, 999, 999, 999, 999, 999, 999, 999]
    for (var y = 0; y < 120; y++)
        for (var x = 0; x < 160; x++)
            var p = Draw.getPixel(x, y)
            var r = (p >> 16) & 255
            var g = (p >> 8) & 255
            var b = p & 255
            var k = -1
            if (r > 128 and g < 64 and b < 64) then
                k = 0
            elsif (r > 200 and g > 200 and b < 64) then
                k = 1
            elsif (r < 64 and g < 64 and b > 128) then
                k = 2
            elsif (r < 64 and g > 200 and b > 200) then
                k = 3
            end
            if (k >= 0) then
                if (x < at[2 * k]) then at[2 * k] = x end
                if (y < at[2 * k + 1]) then at[2 * k + 1] = y end
            end
        end
    end
    return at
end
var i = 0
while (i < 40)
    HudUpdate(room)
    room.scene.update()
    HudResolve(room)
    Draw.cls()
    HudDraw(room)
    if (i == 0 or i == 20 or i == 39) then
        var cam = room.scene.getCamera()
        var line = int(cam[0]).toString() + " " + int(cam[1]).toString()
        foreach (var v in Places()) line = line + " " + v.toString() end
        println(line)
    end
    Display.update()
    i = i + 1
end
)";
}  // namespace

// A score display is a frame sprite that shows a variable. Fixed on screen,
// the frame stays there with its text while the camera follows the hero; in
// the world, frame and text move together by the camera's whole pixels.
TEST_F(SceneBuildEndToEnd, AScoreFrameStaysWhereItsTextIs) {
    // Makes a sprite of one frame in one colour and returns its node ID. A plain colour lets the
    // main file find the sprite by its pixels.
    auto sprite = [&](const QString& name, int w, int h, QRgb colour) {
        TProjectNode* picture = addImage("Images/" + name + ".png", Filled(w, h, colour), 1, false);
        return addDocument(pntSprite, "Sprites/" + name + ".spr",
                           Json{{"imageNodeID", picture->ID},
                                {"regions", {{{"x", 0}, {"y", 0}, {"width", w}, {"height", h}}}}})
            ->ID;
    };
    TSceneDocument hud;
    hud.name = "Hud";
    // The world is wider than the view but just as high, so the camera can only move sideways.
    hud.worldWidth = 800;
    hud.worldHeight = hud.viewHeight = 120;
    hud.viewWidth = 160;
    hud.physicsEnabled = false;
    hud.AddVariable("coins");
    TSceneLayer* objects = hud.AddLayer("Objects", lkEntities);
    // The returned reference outlives further calls, because growing the vector does not move the
    // elements themselves.
    auto place = [&](std::int32_t id, const QString& name, std::int32_t resource, double x, double y) -> TSceneElement& {
        objects->elements.push_back(std::make_unique<TSceneElement>());
        TSceneElement& e = *objects->elements.back();
        e.id = id, e.kind = ekSprite, e.name = name, e.resourceNodeID = resource, e.x = x, e.y = y;
        return e;
    };
    // White falls into none of the four colour classes of the main file, so the hero is never
    // taken for a frame or a text. At 80 it starts in the middle of the 160 wide view.
    TSceneElement& hero = place(1, "hero", sprite("hero", 8, 8, 0xFFFFFFFF), 80, 100);
    hero.AddComponent("linear")->values.Set("vx", "100");
    // The id of the hero placed above, whom the camera follows.
    hud.followId = 1;
    // Whether the display is fixed on screen, and the colour of its text: yellow for the fixed
    // one, cyan for the one in the world.
    const std::pair<const char*, const char*> displays[] = {{"true", "yellow"}, {"false", "cyan"}};
    // Red and blue, in the same order as the displays.
    const std::int32_t frames[] = {sprite("frame", 24, 12, 0xFFFF0000), sprite("sign", 24, 12, 0xFF0000FF)};
    // Ids 2 and 3, as the hero has 1. Both displays get the same variable and label, so their
    // texts have the same shape and can be compared.
    for (int k = 0; k < 2; ++k) {
        TSceneComponent* show = place(2 + k, k ? "Sign" : "Frame", frames[k], k ? 130 : 30, k ? 60 : 20).AddComponent("showvar");
        show->values.Set("variable", "coins");
        show->values.Set("label", "Coins:");
        show->values.Set("screen", displays[k].first);
        show->values.Set("color", displays[k].second);
    }
    room(hud);
    write("Code/Screen.kvo", "use Display\nDisplay.open(160, 120)\n");
    manager->AddCodeFile(path("Code/Screen.kvo"), root("Code")->ID);
    manager->AddCodeFile(write("Code/main.kvo", HudMainKvo), root("Code")->ID);
    ASSERT_TRUE(build()) << logText().toStdString();

    const QByteArray out = run();
    // One printed line: the camera, then the least x and y of red, yellow, blue and cyan, in the
    // order of the classes in the main file.
    struct TSeen {
        QPoint camera, frame, text, worldFrame, worldText;
    };
    std::vector<TSeen> seen;
    for (const QByteArray& line : out.split('\n')) {
        std::vector<int> n;
        for (const QByteArray& word : line.trimmed().split(' ')) n.push_back(word.toInt());
        // Five points make ten numbers; a line with any other count of words is no measurement.
        if (n.size() == 10)
            seen.push_back({{n[0], n[1]}, {n[2], n[3]}, {n[4], n[5]}, {n[6], n[7]}, {n[8], n[9]}});
    }
    // Frames 0, 20 and 39. The checks below index into the list, so the test stops here if one is
    // missing.
    ASSERT_EQ(seen.size(), 3u) << out.constData();
    EXPECT_EQ(seen[0].camera, QPoint(0, 0)) << out.constData();
    // At 100 pixels a second and 20 ms a frame the hero runs about 78 pixels in 39 frames; 20
    // leaves room for a camera that trails behind.
    EXPECT_GE(seen[2].camera.x(), 20) << "the camera moved: " << out.constData();
    for (const TSeen& at : seen) {
        SCOPED_TRACE(out.constData());
        // 999 is the starting value in the main file and stays if no pixel of that colour is
        // found. The first pixel sets x and y together, so x is enough to check.
        for (QPoint p : {at.frame, at.text, at.worldFrame, at.worldText}) EXPECT_LT(p.x(), 999) << "all on screen";
        // A frame is centred on its object's place (pivot 12, 6), where its text starts.
        EXPECT_EQ(at.frame, QPoint(30 - 12, 20 - 6));
        // Compared with the first frame instead of a fixed number, so the test does not depend on
        // the font.
        EXPECT_EQ(at.text, seen[0].text);
        // In the world the corner is at 118, 54, and it shifts left on screen by as much as the
        // camera has moved.
        EXPECT_EQ(at.worldFrame, QPoint(130 - 12, 60 - 6) - at.camera);
        // Both texts are the same, so each lies on its frame alike.
        EXPECT_EQ(at.worldText - at.worldFrame, at.text - at.frame);
    }
}
