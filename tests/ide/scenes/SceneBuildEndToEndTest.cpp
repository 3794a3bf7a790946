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

class SceneBuildEndToEnd : public ResourceFixture {
protected:
    void SetUp() override {
        ResourceFixture::SetUp();
        uSceneCodeGen::DiscardGameSettings();
        InstallSceneBuild();
    }
    void TearDown() override {
        RemoveSceneBuild();
        uSceneCodeGen::DiscardGameSettings();
        ResourceFixture::TearDown();
    }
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
        if (compiler.exitCode() != 0) return "COMPILE:" + compiler.readAllStandardOutput();
        QProcess vm;
        vm.setProcessEnvironment(HeadlessVm(QFileInfo(folder.path()).fileName(), "20"));
        vm.setWorkingDirectory(path("Build/Flash"));
        vm.start(KIVO_VM_BINARY, {path("Build/Flash/main.kxr")});
        vm.waitForFinished(60000);
        QByteArray out = vm.readAllStandardOutput();
        const qsizetype start = out.indexOf("Checksum verified successfully\n");
        if (start >= 0) out = out.mid(start + 31);
        const qsizetype end = out.indexOf("\n|    KIVO VM execution ended.");
        if (end >= 0) out.truncate(end);
        return out.trimmed() + vm.readAllStandardError();
    }
};
}  // namespace

TEST_F(SceneBuildEndToEnd, TheRoomsTheBuildWritesRunInTheVm) {
    TProjectNode* picture = addImage("Images/hero.png", Filled(8, 8, 0xFFFFFF00), 1, false);
    TProjectNode* sprite = addDocument(pntSprite, "Sprites/hero.spr",
                                       Json{{"imageNodeID", picture->ID},
                                            {"regions", {{{"x", 0}, {"y", 0}, {"width", 8}, {"height", 8}}}}});
    TSceneDocument hall;
    hall.name = "Hall";
    hall.AddVariable("ticks");
    TSceneLayer* objects = hall.AddLayer("Objects", lkEntities);
    objects->elements.push_back(std::make_unique<TSceneElement>());
    TSceneElement& hero = *objects->elements.back();
    hero.id = 1;
    hero.name = "hero";
    hero.resourceNodeID = sprite->ID;
    hero.x = 20;
    hero.y = 30;
    hero.components.push_back(std::make_unique<TSceneComponent>());
    hero.components.back()->kind = "linear";
    hero.components.back()->values.Add("vx", "50");
    hall.events.push_back(std::make_unique<TSceneEvent>());
    hall.events.back()->kind = "every";
    hall.events.back()->values.Add("seconds", "0.05");
    hall.events.back()->actions.push_back(std::make_unique<TSceneAction>());
    hall.events.back()->actions.back()->kind = "setvar";
    hall.events.back()->actions.back()->values.Add("variable", "ticks");
    hall.events.back()->actions.back()->values.Add("op", "add");
    hall.events.back()->actions.back()->values.Add("value", "1");
    hall.events.back()->actions.push_back(std::make_unique<TSceneAction>());
    hall.events.back()->actions.back()->kind = "goto";
    hall.events.back()->actions.back()->values.Add("scene", "Cave");
    room(hall);
    TSceneDocument cave;
    cave.name = "Cave";
    room(cave);
    TSceneDocument attic;
    attic.name = "Attic";
    attic.generate = false;
    room(attic);
    write("Code/Screen.kvo", "use Display\nDisplay.open(160, 120)\n");
    manager->AddCodeFile(path("Code/Screen.kvo"), root("Code")->ID);
    manager->AddCodeFile(write("Code/main.kvo", MainKvo), root("Code")->ID);

    ASSERT_TRUE(build()) << logText().toStdString();
    EXPECT_TRUE(logHas("    - Processing scene: Hall.scn\n      + Generated: Code/Hall.gen.kvo")) << logText().toStdString();
    EXPECT_TRUE(logHas("    - Skipping scene (generate is false): Attic.scn"));
    EXPECT_FALSE(exists("Code/Attic.gen.kvo"));
    const QByteArray runtime = read("Code/SceneRuntime.gen.kvo");
    EXPECT_TRUE(runtime.contains("struct SceneBehLinear")) << "the room's behaviour";
    EXPECT_FALSE(runtime.contains("struct SceneBehPatrol")) << "and no other";
    // 50 pixels a second over 10 frames of 20 ms, the first of which has no
    // time behind it yet (Display.dt is 0 before the first update).
    const QByteArray out = run();
    EXPECT_EQ(out, "start 20 30\nmoved 29 30\nnext Cave\nticks true\ncave 0") << out.constData();
}

TEST_F(SceneBuildEndToEnd, InDataModeASpriteEveryRoomShowsIsLoadedOnce) {
    TProjectNode* picture = addImage("Images/hero.png", Filled(8, 8, 0xFFFFFF00), 1, false);
    TProjectNode* sprite = addDocument(pntSprite, "Sprites/hero.spr",
                                       Json{{"imageNodeID", picture->ID},
                                            {"regions", {{{"x", 0}, {"y", 0}, {"width", 8}, {"height", 8}}}}});
    for (const char* name : {"Hall", "Cave"}) {
        TSceneDocument scene;
        scene.name = name;
        TSceneLayer* objects = scene.AddLayer("Objects", lkEntities);
        objects->elements.push_back(std::make_unique<TSceneElement>());
        objects->elements.back()->id = 1;
        objects->elements.back()->resourceNodeID = sprite->ID;
        room(scene);
    }
    manager->AddCodeFile(write("Code/main.kvo", "var room = SceneLoad(\"Hall\", nil)\n"), root("Code")->ID);
    ASSERT_TRUE(build()) << logText().toStdString();
    EXPECT_EQ(colourOf("    - In every room, so loaded once and kept: Sprites/hero.spr"), 0xB0C850u) << logText().toStdString();
    EXPECT_TRUE(logHas("      + Exported: Scenes/World.gmap (2 rooms, "));
    EXPECT_TRUE(uSceneCodeGen::LastRuntimeNames().contains("@data.always"));
    EXPECT_TRUE(exists("Build/Flash/Sprites/hero.bmp")) << "the sprite step's export stays";
}
