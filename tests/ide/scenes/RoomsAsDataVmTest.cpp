// A game that loads its rooms by name, end to end: the project written here,
// kivo-scenegen writing the table and the runtime, KivoCompiler and KivoVM
// running the game's own loop headless, its printouts compared.
#include "../IdeTestSupport.h"
#include "RoomRecordSupport.h"
#include "SceneTestSupport.h"
#include "UsageExample.h"

#include "scenes/codegen/uSceneCodeGen.h"

#include <QImage>

namespace {
using TPairs = TScenePairs;

class RoomsAsDataVm : public ProjectFixture {
protected:
    void SetUp() override {
        ProjectFixture::SetUp();
        uSceneCodeGen::DiscardGameSettings();
        write("Scenes/Game.json", R"({"version": 1, "variables": [{"name": "score", "type": "int", "value": "0"}]})");
        dot = manager->AddImageFile(write("Images/dot.png"), root("Images")->ID);
        // The resource build's picture beside the program.
        QImage picture(4, 4, QImage::Format_RGB32);
        picture.fill(Qt::white);
        QDir().mkpath(path("Build/Flash/Images"));
        picture.save(path("Build/Flash/Images/dot.bmp"), "BMP");
    }
    void TearDown() override {
        uSceneCodeGen::DiscardGameSettings();
        ProjectFixture::TearDown();
    }
    TSceneElement& image(TSceneLayer& layer, const QString& name, const QString& tag, double x, double y) {
        auto e = std::make_unique<TSceneElement>();
        e->id = next++;
        e->kind = ekImage;
        e->name = name;
        e->tag = tag;
        e->resourceNodeID = dot->ID;
        e->x = x, e->y = y, e->w = 4, e->h = 4;
        layer.elements.push_back(std::move(e));
        return *layer.elements.back();
    }
    void marker(TSceneLayer& layer, const QString& name, const QString& tag, double x, double y, double w, double h) {
        auto e = std::make_unique<TSceneElement>();
        e->id = next++;
        e->kind = ekMarker;
        e->name = name;
        e->tag = tag;
        e->x = x, e->y = y, e->w = w, e->h = h;
        layer.elements.push_back(std::move(e));
    }
    // A state that runs the linear motion and gives way to target after seconds.
    static void linearAfter(TSceneElement& e, const QString& state, const QString& target, const QString& seconds) {
        TSceneState& s = *e.AddState(state);
        s.behaviours = {"linear"};
        auto timer = std::make_unique<TSceneTransition>();
        timer->kind = "timer";
        timer->target = target;
        timer->values.Add("seconds", seconds);
        s.transitions.push_back(std::move(timer));
    }
    static TSceneEvent& rule(TSceneDocument& s, const QString& kind, const TPairs& values,
                             const std::vector<std::pair<QString, TPairs>>& actions) {
        return AddSceneRule(s, kind, values, actions);
    }
    void save(TSceneDocument& s, const QString& relative) {
        s.SaveToFile(path(relative));
        manager->AddSceneFile(path(relative), root("Scenes")->ID);
        manager->SaveProjectFile("Demo.kpr");
    }
    // Generates, compiles Code/main.kvo beside the table and runs it.
    QByteArray play(const QByteArray& main) {
        write("Code/main.kvo", main);
        if (!manager->FindNodeByRelativePath("Code/main.kvo")) manager->AddCodeFile(path("Code/main.kvo"), root("Code")->ID);
        manager->SaveProjectFile("Demo.kpr");
        QProcess gen;
        gen.start(KIVO_SCENEGEN_BINARY, {path("Demo.kpr")});
        gen.waitForFinished(60000);
        if (gen.exitCode() != 0) return "SCENEGEN:" + gen.readAllStandardOutput() + gen.readAllStandardError();
        QProcess compiler;
        compiler.start(KIVO_COMPILER_BINARY, {"-i", path("Code/main.kvo"), "-o", path("Build/Flash/main.kxr")});
        compiler.waitForFinished(60000);
        if (compiler.exitCode() != 0) return "COMPILE:" + compiler.readAllStandardOutput();
        QProcess vm;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("SDL_VIDEODRIVER", "dummy");
        env.insert("SDL_AUDIODRIVER", "dummy");
        env.insert("KIVO_SIM_MEMORY", path("sim"));
        env.insert("KIVO_FRAME_STEP_MS", "20");
        vm.setProcessEnvironment(env);
        vm.setWorkingDirectory(path("Build/Flash"));
        vm.start(KIVO_VM_BINARY, {path("Build/Flash/main.kxr")});
        vm.waitForFinished(60000);
        const QByteArray out = vm.readAllStandardOutput();
        const QByteArray loaded = "Checksum verified successfully\n";
        const qsizetype start = out.indexOf(loaded);
        if (start < 0) return "RUN:" + out;
        QByteArray text = out.mid(start + loaded.size());
        const qsizetype stop = text.indexOf("\n|    KIVO VM execution ended.");
        if (stop >= 0) text.truncate(stop);
        if (vm.exitCode() != 0) text += "RUN:" + vm.readAllStandardError().right(1500);
        return text;
    }
    // kivo-scenegen --play ROOM (what it printed in out), the harness
    // compiled and run to its tenth frame: the lines it printed before.
    std::string preview(const QString& room, QByteArray& out) {
        if (RunSceneGen({"--play", room, path("Demo.kpr")}, out) != 0) return "SCENEGEN:" + out.toStdString();
        return tenFrames("Code/_Play_" + room + ".gen.kvo");
    }
    // A program of the project compiled and run to its tenth frame: the
    // lines it printed before.
    std::string tenFrames(const QString& source) {
        const QString program = "Build/Flash/" + QFileInfo(source).fileName().section('.', 0, 0) + ".kxr";
        QProcess compiler;
        compiler.start(KIVO_COMPILER_BINARY, {"-i", path(source), "-o", path(program)});
        compiler.waitForFinished(60000);
        if (compiler.exitCode() != 0) return "COMPILE:" + compiler.readAllStandardOutput().toStdString();
        QProcess vm;
        QProcessEnvironment env = HeadlessVm(QFileInfo(folder.path()).fileName(), "20");
        env.insert("KIVO_FRAME_GATE", "10");
        vm.setProcessEnvironment(env);
        vm.setWorkingDirectory(path("Build/Flash"));
        vm.start(KIVO_VM_BINARY, {path(program)});
        QByteArray printed;
        while (!printed.contains("frame 10\n") && vm.waitForReadyRead(30000)) printed += vm.readAllStandardOutput();
        vm.kill();
        vm.waitForFinished(5000);
        const QByteArray loaded = "Checksum verified successfully\n";
        const qsizetype from = printed.indexOf(loaded), to = printed.indexOf("frame 10\n");
        if (from < 0 || to < 0) return "RUN:" + printed.toStdString();
        return printed.mid(from + loaded.size(), to - from - loaded.size()).toStdString();
    }
    // The room played for count frames as its own file, then loaded by name
    // as data: then runs after the load, each after every frame (f is the
    // frame's number). Both must print the same; the trace is returned.
    QByteArray sameBothWays(const QByteArray& room, int count, const QByteArray& then, const QByteArray& each) {
        const auto game = [&](const QByteArray& head, const QByteArray& load, const QByteArray& prefix) {
            return play("import \"SceneRuntime.gen.kvo\"\n" + head +
                        "use Display, Math\n"
                        "Display.open(320, 240)\n"
                        "var room = " + load + "\n" + then +
                        "for (var f = 1; f <= " + QByteArray::number(count) + "; f++)\n"
                        "    " + prefix + "Update(room)\n"
                        "    room.scene.update()\n"
                        "    " + prefix + "Resolve(room)\n"
                        "    " + prefix + "Draw(room)\n"
                        "    Display.update()\n" + each +
                        "end\n");
        };
        const QByteArray source = game("import \"" + room + ".gen.kvo\"\n", room + "Load(nil)", room);
        EXPECT_TRUE(exists(QString::fromUtf8("Code/" + room + ".gen.kvo")));
        const QByteArray data = game("", "SceneLoad(\"" + room + "\", nil)", "Scene");
        EXPECT_FALSE(exists(QString::fromUtf8("Code/" + room + ".gen.kvo"))) << "a room that runs as data loses its old file";
        EXPECT_EQ(data.toStdString(), source.toStdString());
        return source;
    }
    TProjectNode* dot = nullptr;
    std::int32_t next = 1;
};

const QByteArray kLoop =
    "func Frames(room, n)\n"
    "    while (n > 0)\n"
    "        SceneUpdate(room)\n"
    "        room.scene.update()\n"
    "        SceneResolve(room)\n"
    "        SceneDraw(room)\n"
    "        Display.update()\n"
    "        n = n - 1\n"
    "    end\n"
    "end\n";
}  // namespace

TEST_F(RoomsAsDataVm, LoadsPlaysAndChangesRoom) {
    TSceneDocument level;
    level.name = "Level One";
    TSceneLayer& objects = *level.AddLayer("Objects", lkEntities);
    TSceneElement& hero = image(objects, "Hero", "hero", 10, 20);
    hero.flipX = true;
    hero.props.Add("hp", "3");
    hero.props.Add("who", "me");
    auto linear = std::make_unique<TSceneComponent>();
    linear->kind = "linear";
    linear->values.Add("vx", "50");
    hero.components.push_back(std::move(linear));
    linearAfter(hero, "go", "rest", "0.11");
    hero.AddState("rest");
    image(objects, "Skip", "coin", 50, 20);
    image(objects, "Coin", "coin", 16, 20);
    marker(objects, "Goal", "end", 100, 0, 16, 8);
    level.creationCode = "println(\"made \" + name)";
    rule(level, "start", {}, {{"setvar", {{"variable", "game.score"}, {"op", "set"}, {"value", "10"}}},
                              {"goto", {{"scene", "Cave"}}}});
    rule(level, "every", {{"seconds", "0.02"}}, {{"setvar", {{"variable", "game.score"}, {"op", "add"}, {"value", "1"}}}});
    rule(level, "collide", {{"taga", "hero"}, {"tagb", "coin"}},
         {{"destroy", {{"target", "other"}}},
          {"setvar", {{"variable", "game.score"}, {"op", "add"}, {"value", "100"}}}});
    save(level, "Scenes/Level1.scn");
    TSceneDocument cave;
    cave.name = "Cave";
    image(*cave.AddLayer("Objects", lkEntities), "Bat", "bat", 30, 40);
    save(cave, "Scenes/Cave.scn");

    const QByteArray out = play(
        "import \"SceneRuntime.gen.kvo\"\n"
        "use Display\n"
        "Display.open(320, 240)\n" + kLoop +
        "func Spawn(e)\n"
        "    println([e.name, e.tag, e.kind, e.res, e.x, e.y, e.w, e.h, e.angle, e.flipX, e.frame, e.layer, e.body, e.props])\n"
        "    if (e.name == \"Skip\") then return false end\n"
        "    return nil\n"
        "end\n"
        "println(SceneLoad(\"Nowhere\", nil) == nil)\n"
        "var room = SceneLoad(\"Level1\", Spawn)\n"
        "println([room.nextScene, sceneGame.score, len(room.sprites)])\n"
        "var z = SceneZone(room, \"Goal\")\n"
        "println([z[0], z[1], z[2], z[4], z[6], z[7], SceneZone(room, \"Nope\") == nil])\n"
        "Frames(room, 20)\n"
        "println([room.named[\"Hero\"].x, sceneGame.score, len(room.sprites)])\n"
        "room = SceneLoad(room.nextScene, nil)\n"
        "println([len(room.sprites), room.sprites[0].x, room.sprites[0].y])\n");
    EXPECT_EQ(out.toStdString(),
              "SceneLoad: there is no room Nowhere in Scenes/World.gmap\n"
              "true\n"
              "[Hero, hero, image, Images/dot.bmp, 12, 22, 4, 4, 0, true, 0, 0, 0, {hp: 3, who: me}]\n"
              "[Skip, coin, image, Images/dot.bmp, 52, 22, 4, 4, 0, false, 0, 0, 0, nil]\n"
              "[Coin, coin, image, Images/dot.bmp, 18, 22, 4, 4, 0, false, 0, 0, 0, nil]\n"
              "made Level1\n"
              "[Cave, 10, 2]\n"
              "[Goal, end, marker, 100, 16, 8, true]\n"
              // Display.dt is the single-precision 0.02, a hair under the
              // rule's 0.02: the every rule first fires on the third frame
              // (18 times), the hero moves 1 px in each of five frames
              // before its timer turns the motion off, the coin once.
              "[17, 128, 1]\n"
              "[1, 32, 42]\n");
}

TEST_F(RoomsAsDataVm, TemplatesZonesDecorAndCalls) {
    // A two-frame sheet as the sprite export writes it beside the program.
    TProjectNode* bat = manager->AddSpriteFile(write("Sprites/bat.spr"), root("Sprites")->ID);
    QImage sheet(4, 8, QImage::Format_RGB32);
    sheet.fill(Qt::red);
    QDir().mkpath(path("Build/Flash/Sprites"));
    sheet.save(path("Build/Flash/Sprites/bat.bmp"), "BMP");
    write("Build/Flash/Sprites/bat.json", R"({"frameWidth": 4, "frameHeight": 4, "totalFrames": 2, "sheet": 1})");

    TSceneDocument arena;
    arena.name = "Arena";
    TSceneLayer& objects = *arena.AddLayer("Objects", lkEntities);
    TSceneElement& hero = image(objects, "Hero", "hero", 40, 40);
    arena.followId = hero.id;
    arena.smooth = 0.5;
    TSceneElement& b = image(objects, "Bat", "bat", 41, 41);
    b.kind = ekSprite;
    b.resourceNodeID = bat->ID;
    b.flipX = true;
    b.frame = 1;
    auto pit = std::make_unique<TSceneElement>();
    pit->id = next++;
    pit->kind = ekShape;
    pit->name = "Pit";
    pit->x = 200, pit->y = 50, pit->w = 1, pit->h = 10;
    objects.elements.push_back(std::move(pit));
    TSceneLayer& decor = *arena.AddLayer("Trees", lkEntities);
    decor.isDecor = true;
    image(decor, "Tree", "", 0, 0);
    TScenePrefab* shot = arena.AddPrefab("Shot");
    shot->element->kind = ekSprite;
    shot->element->resourceNodeID = bat->ID;
    shot->element->tag = "shot";
    auto linear = std::make_unique<TSceneComponent>();
    linear->kind = "linear";
    linear->values.Add("vx", "30");
    shot->element->components.push_back(std::move(linear));
    rule(arena, "start", {}, {{"spawn", {{"prefab", "Shot"}, {"zone", "Pit"}}}});
    rule(arena, "zone", {{"tag", "shot"}, {"zone", "Pit"}, {"mode", "enter"}},
         {{"setvar", {{"variable", "game.score"}, {"op", "add"}, {"value", "1000"}}}});
    rule(arena, "collide", {{"taga", "hero"}, {"tagb", "bat"}},
         {{"destroy", {{"target", "other"}}},
          {"spawn", {{"prefab", "Shot"}, {"at", "at the other"}, {"x", "5"}, {"face", "like it"}}},
          {"setvar", {{"variable", "game.score"}, {"op", "add"}, {"value", "5"}}},
          {"setvar", {{"variable", "game.score"}, {"op", "multiply"}, {"value", "2"}}},
          {"setvar", {{"variable", "game.health"}, {"op", "set"}, {"value", "99"}}},
          {"call", {{"fn", "Warp"}}},
          {"setvar", {{"variable", "game.score"}, {"op", "add"}, {"value", "1"}}}});
    save(arena, "Scenes/Arena.scn");
    TSceneDocument cave;
    cave.name = "Cave";
    image(*cave.AddLayer("Objects", lkEntities), "Rock", "rock", 30, 40);
    save(cave, "Scenes/Cave.scn");

    const QByteArray out = play(
        "import \"SceneRuntime.gen.kvo\"\n"
        "use Display, Math\n"
        "Display.open(320, 240)\n" + kLoop +
        "func Warp(a, b, room)\n"
        "    var other = SceneLoad(\"Cave\", nil)\n"
        "    println([\"warp\", len(other.sprites), a == room.named[\"Hero\"], b.active])\n"
        "end\n"
        "var room = SceneLoad(\"Arena\", nil)\n"
        "SceneFollowCamera(room)\n"
        "println([room.follow, len(room.sprites), room.decorRows[0][0], room.decor[0] != nil])\n"
        "var at = sceneAt\n"
        "println([SceneSpawn(room, 5, 0, 0) == nil, SceneSpawn(room, -1, 0, 0) == nil, SceneZone(room, \"Nope\") == nil,\n"
        "         sceneAt == at])\n"
        "var z = room.sprites[2]\n"
        "println([z.x, z.y >= 50 and z.y < 60, room.tagged[\"shot\"][0] == z])\n"
        "Frames(room, 3)\n"
        "println([sceneGame.score, sceneGame.health == sceneGame.maxHealth, len(room.sprites)])\n"
        "foreach (var s in room.sprites) println([Math.round(s.x * 10), s.flipX, s.frame]) end\n"
        "foreach (var l in room.behLinear) println(l.vx) end\n");
    // The copy from the start stands in the 1-wide zone at its x; the one
    // made at the bat (x 41, drawn facing left) is mirrored: 5 px to its
    // left, flipped, its linear motion reversed. The zone rule fires once
    // when the first copy enters, the call's room load leaves the actions
    // after it in place: (1000 + 5) * 2 + 1.
    EXPECT_EQ(out.toStdString(),
              "[[Hero, 0.5], 3, Tree, true]\n"
              "[true, true, true, true]\n"
              "[200, true, true]\n"
              "[warp, 1, true, false]\n"
              "[2011, true, 3]\n"
              "[420, false, 0]\n"
              "[2012, false, 0]\n"
              "[348, true, 0]\n"
              "30\n"
              "-30\n");
}

TEST_F(RoomsAsDataVm, RulesOverFramesGameVariablesAndASharedTileset) {
    TProjectNode* tiles = manager->AddImageFile(write("Images/tiles.png"), root("Images")->ID);
    QImage sheet(16, 16, QImage::Format_RGB32);
    sheet.fill(Qt::green);
    sheet.save(path("Build/Flash/Images/tiles.bmp"), "BMP");
    TProjectNode* map = manager->AddTilemapFile(
        write("Maps/ground.map", QString(R"({"mode": "tiles", "tilesetNodeID": %1})").arg(tiles->ID).toUtf8()),
        root("Maps")->ID);
    QDir().mkpath(path("Build/Flash/Maps"));
    write("Build/Flash/Maps/ground_tiles.gmap",
          QByteArray("GMAP") + QByteArray::fromHex("010400020010100000ff00ff00ff00ff"));
    const auto room = [&](TSceneDocument& s, const QString& name) {
        s.name = name;
        s.AddLayer("Ground", lkTiles)->tilemapNodeID = map->ID;
        TSceneLayer& objects = *s.AddLayer("Objects", lkEntities);
        image(objects, "A", "ball", 10, 10);
        image(objects, "B", "ball", 11, 11);
        save(s, "Scenes/" + name + ".scn");
    };
    TSceneDocument one, two;
    rule(one, "every", {{"seconds", "0.01"}, {"once", "true"}},
         {{"setvar", {{"variable", "game.score"}, {"op", "add"}, {"value", "1"}}}});
    rule(one, "collide", {{"taga", "ball"}, {"tagb", "ball"}},
         {{"setvar", {{"variable", "game.score"}, {"op", "add"}, {"value", "10"}}}});
    rule(one, "var", {{"variable", "game.score"}, {"op", ">="}, {"value", "21"}, {"once", "true"}},
         {{"setvar", {{"variable", "game.lives"}, {"op", "subtract"}, {"value", "1"}}}});
    room(one, "One");
    room(two, "Two");

    const QByteArray out = play(
        "import \"SceneRuntime.gen.kvo\"\n"
        "use Display\n"
        "Display.open(320, 240)\n" + kLoop +
        "var one = SceneLoad(\"One\", nil)\n"
        "Frames(one, 5)\n"
        "println([sceneGame.score, sceneGame.lives])\n"
        "var two = SceneLoad(\"Two\", nil)\n"
        "println([len(two.grids), two.tilesets[0] == one.tilesets[0], two.grids[0] != one.grids[0]])\n"
        "println([SceneGameSet(\"score\", 0, 5), SceneGameSet(\"score\", 1, 2), SceneGameSet(\"score\", 2, 3),\n"
        "         SceneGameSet(\"score\", 3, 2), SceneGameSet(\"score\", 4, 100), sceneGame.score])\n"
        "println([SceneGameSet(\"nothing\", 4, 1), SceneGameSet(\"nothing\", 0, 7), SceneGameSet(\"health\", 0, 99),\n"
        "         sceneGame.health == sceneGame.maxHealth])\n");
    // Five frames: the one-off every rule once (its 0.01 s passes in the
    // second frame), the pair of balls once a frame, not twice: 1 + 5 * 10;
    // the variable rule once, on the frame the score reaches 21.
    EXPECT_EQ(out.toStdString(),
              "[51, 2]\n"
              "[1, true, true]\n"
              "[5, 7, 4, 8, 8, 8]\n"
              "[nil, 7, 3, true]\n");
}

TEST_F(RoomsAsDataVm, StateMachinesChangeAndGiveBackValues) {
    TSceneDocument s;
    s.name = "Machines";
    TSceneLayer& objects = *s.AddLayer("Objects", lkEntities);
    const auto moving = [&](const QString& name, const QString& vx) -> TSceneElement& {
        TSceneElement& e = image(objects, name, "thing", 10, 10);
        e.AddComponent("linear")->values.Add("vx", vx);
        return e;
    };
    TSceneElement& hero = moving("Hero", "10");
    linearAfter(hero, "slow", "fast", "0.03");
    TSceneState& fast = *hero.AddState("fast");
    fast.behaviours = {"linear"};
    fast.SetBehaviourValue("linear", "vx", "100");
    auto scored = std::make_unique<TSceneTransition>();
    scored->kind = "var";
    scored->target = "slow";
    scored->values.Add("variable", "game.score");
    scored->values.Add("op", ">=");
    scored->values.Add("value", "1");
    fast.transitions.push_back(std::move(scored));
    TSceneElement& ghost = moving("Ghost", "5");
    ghost.AddState("only")->behaviours = {"linear"};
    moving("Next", "7");
    save(s, "Scenes/Machines.scn");

    const QByteArray out = play(
        "import \"SceneRuntime.gen.kvo\"\n"
        "use Display\n"
        "Display.open(320, 240)\n" + kLoop +
        "func Spawn(e)\n"
        "    if (e.name == \"Ghost\") then return false end\n"
        "    return nil\n"
        "end\n"
        "var room = SceneLoad(\"Machines\", Spawn)\n"
        "println([len(room.behLinear), room.behLinear[1].vx, len(room.fsms)])\n"
        "var seen = []\n"
        "for (var f = 1; f <= 5; f++)\n"
        "    Frames(room, 1)\n"
        "    seen.append(room.behLinear[0].vx)\n"
        "    if (f == 4) then sceneGame.score = 1 end\n"
        "end\n"
        "println(seen)\n");
    // The entity the game kept for itself brings no behaviour and no machine,
    // and the one after it reads right. The timer leads to the state that
    // gives vx 100 on the third frame; the score leads back, and the own
    // value comes back with it.
    EXPECT_EQ(out.toStdString(), "[2, 7, 1]\n[10, 10, 100, 100, 10]\n");
}

TEST_F(RoomsAsDataVm, SourceAndDataPlayTheSameFrames) {
    TSceneDocument walk;
    walk.name = "Walk";
    TSceneLayer& objects = *walk.AddLayer("Objects", lkEntities);
    TSceneElement& hero = image(objects, "Hero", "hero", 10, 20);
    hero.AddComponent("linear")->values.Add("vx", "40");
    linearAfter(hero, "run", "dash", "0.05");
    TSceneState& dash = *hero.AddState("dash");
    dash.behaviours = {"linear"};
    dash.SetBehaviourValue("linear", "vx", "150");
    image(objects, "Coin", "coin", 16, 21);
    image(objects, "Bob", "bob", 30, 60).AddComponent("sine")->values.Add("amp", "6");
    TSceneComponent* patrol = image(objects, "Guard", "guard", 80, 40).AddComponent("patrol");
    patrol->values.Add("range", "8");
    patrol->values.Add("speed", "100");
    image(objects, "Dog", "dog", 60, 90).AddComponent("follow")->values.Add("target", "Hero");
    image(objects, "Ghost", "ghost", 5, 120).AddComponent("offscreen")->values.Add("margin", "8");
    walk.layers.back()->elements.back()->AddComponent("linear")->values.Add("vx", "-200");
    image(objects, "Ball", "ball", 100, 100);
    image(objects, "Ball2", "ball", 101, 101);
    marker(objects, "Gate", "", 25, 15, 4, 20);
    TScenePrefab* shot = walk.AddPrefab("Shot");
    shot->element->kind = ekImage;
    shot->element->resourceNodeID = dot->ID;
    shot->element->tag = "shot";
    shot->element->w = shot->element->h = 4;
    shot->element->AddComponent("linear")->values.Add("vy", "25");
    rule(walk, "start", {}, {{"spawn", {{"prefab", "Shot"}, {"x", "50"}, {"y", "5"}}}});
    rule(walk, "every", {{"seconds", "0.04"}}, {{"setvar", {{"variable", "game.score"}, {"op", "add"}, {"value", "1"}}}});
    rule(walk, "collide", {{"taga", "hero"}, {"tagb", "coin"}},
         {{"destroy", {{"target", "other"}}},
          {"setvar", {{"variable", "game.score"}, {"op", "add"}, {"value", "100"}}}});
    rule(walk, "collide", {{"taga", "ball"}, {"tagb", "ball"}},
         {{"setvar", {{"variable", "game.score"}, {"op", "add"}, {"value", "1000"}}}});
    rule(walk, "zone", {{"tag", "hero"}, {"zone", "Gate"}, {"mode", "enter"}},
         {{"setvar", {{"variable", "game.lives"}, {"op", "add"}, {"value", "10"}}}});
    rule(walk, "zone", {{"tag", "hero"}, {"zone", "Gate"}, {"mode", "inside"}},
         {{"setvar", {{"variable", "game.lives"}, {"op", "add"}, {"value", "100"}}}});
    rule(walk, "var", {{"variable", "game.lives"}, {"op", ">="}, {"value", "200"}, {"once", "true"}},
         {{"goto", {{"scene", "Cave"}}}});
    save(walk, "Scenes/Walk.scn");

    const QByteArray source = sameBothWays("Walk", 16, "",
                                           "    var line = [sceneGame.score, sceneGame.lives, room.nextScene]\n"
                                           "    foreach (var s in room.sprites)\n"
                                           "        line.append(Math.round(s.x * 100))\n"
                                           "        line.append(Math.round(s.y * 100))\n"
                                           "    end\n"
                                           "    println(line)\n");
    // Both traces are the real play. Nothing moves in the first frame; the
    // balls' pair counts once a frame; the hero dashes from the fourth frame
    // on and takes the coin; the every rule adds its 1 from then; the ghost,
    // 8 px past the left edge in frame 5, goes; the hero is in the gate in
    // frames 7 and 8 (entered once, inside twice), and the room is asked for.
    // As data the follow and offscreen behaviours need the room's names and
    // size: without them the loaded room stopped at its first update.
    const QList<QByteArray> frames = source.split('\n');
    ASSERT_EQ(frames.size(), 17) << source.toStdString();
    EXPECT_TRUE(frames[0].startsWith("[1000, 3, , 1200, 2200, 1800, 2300, ")) << source.toStdString();
    EXPECT_TRUE(frames[3].startsWith("[4101, 3, , 1660, 2200, 3200, ")) << source.toStdString();
    EXPECT_EQ(frames[3].count(','), 16) << "the ghost is still there";
    EXPECT_EQ(frames[4].count(','), 14) << "the ghost is gone";
    EXPECT_TRUE(frames[6].startsWith("[7102, 113, , ")) << source.toStdString();
    EXPECT_TRUE(frames[7].startsWith("[8103, 213, Cave, ")) << source.toStdString();
}

TEST_F(RoomsAsDataVm, ThePlatformControlPlaysTheSameFramesAsInCodeMode) {
    TSceneDocument field;
    field.name = "Field";
    field.physicsEnabled = true;
    field.gravity = 600;
    TSceneLayer& objects = *field.AddLayer("Objects", lkEntities);
    TSceneElement& hero = image(objects, "Hero", "hero", 40, 0);
    hero.bodyType = btDynamic;
    TSceneComponent* control = hero.AddComponent("platformer");
    control->values.Add("speed", "120");
    control->values.Add("jump", "200");
    control->values.Add("face", "the way it moves");
    TSceneElement& floor = image(objects, "Floor", "floor", 0, 40);
    floor.bodyType = btStatic;
    floor.useCollider = true;
    floor.colliderW = 200, floor.colliderH = 8;
    save(field, "Scenes/Field.scn");
    // No key is pressed: the hero falls towards the floor under the room's
    // gravity, its rotation fixed by the control as the room file fixes it,
    // frame by frame the same in both modes.
    const QByteArray source = sameBothWays("Field", 40,
                                           "var b = room.behPlatformer[0]\n"
                                           "println([len(room.behPlatformer), b.speed, b.jump, b.aleft, b.aright, b.ajump, b.face, "
                                           "b.spr.rotates])\n",
                                           "    if (f % 8 == 0) then\n"
                                           "        println([Math.round(b.spr.x * 100), Math.round(b.spr.y * 100), b.spr.onGround(), "
                                           "b.spr.angle])\n"
                                           "    end\n");
    const QList<QByteArray> lines = source.split('\n');
    ASSERT_EQ(lines.size(), 7) << source.toStdString();
    EXPECT_EQ(lines[0].toStdString(), "[1, 120, 200, 0, 1, 4, 1, false]");
    EXPECT_NE(lines[1], lines[5]) << "it falls: " << source.toStdString();
}

TEST_F(RoomsAsDataVm, ASpawnerOnAMarkerMakesItsCopiesAsInCodeMode) {
    TSceneDocument pit;
    pit.name = "Pit";
    TSceneLayer& objects = *pit.AddLayer("Objects", lkEntities);
    image(objects, "Hero", "hero", 10, 10);
    marker(objects, "Crack", "", 100, 20, 1, 1);
    TSceneComponent* spawner = objects.elements.back()->AddComponent("spawner");
    spawner->values.Add("prefab", "Drop");
    spawner->values.Add("interval", "0.05");
    spawner->values.Add("maxalive", "3");
    // A copy is made of a sprite: a one-frame sheet beside the program.
    TProjectNode* stone = manager->AddSpriteFile(write("Sprites/stone.spr"), root("Sprites")->ID);
    QImage sheet(4, 4, QImage::Format_RGB32);
    sheet.fill(Qt::gray);
    QDir().mkpath(path("Build/Flash/Sprites"));
    sheet.save(path("Build/Flash/Sprites/stone.bmp"), "BMP");
    write("Build/Flash/Sprites/stone.json", R"({"frameWidth": 4, "frameHeight": 4, "totalFrames": 1, "sheet": 1})");
    TScenePrefab* drop = pit.AddPrefab("Drop");
    drop->element->kind = ekSprite;
    drop->element->resourceNodeID = stone->ID;
    drop->element->AddComponent("linear")->values.Add("vy", "50");
    save(pit, "Scenes/Pit.scn");
    // Every third frame a copy at the marker, until three are alive. (Their
    // fall is not compared: a room file steps its behaviours in the order the
    // room names them, the shared loader in the catalogue's, so a copy made
    // this frame falls from the next one as data.)
    const QByteArray source = sameBothWays("Pit", 12, "",
                                           "    var line = [len(room.sprites)]\n"
                                           "    foreach (var s in room.sprites) line.append(s.x) end\n"
                                           "    println(line)\n");
    const QList<QByteArray> lines = source.split('\n');
    ASSERT_EQ(lines.size(), 13) << source.toStdString();
    EXPECT_EQ(lines[2].toStdString(), "[1, 12]");
    EXPECT_EQ(lines[3].toStdString(), "[2, 12, 100]");
    EXPECT_EQ(lines[11].toStdString(), "[4, 12, 100, 100, 100]");
}

TEST_F(RoomsAsDataVm, ShownVariablesWriteTheirTextsAndAFixedOneKeepsItsSpriteOnScreen) {
    write("Scenes/Game.json", R"({"version": 1, "variables": [{"name": "score", "type": "int", "value": "0"},
        {"name": "alive", "type": "bool", "value": "true"}, {"name": "who", "type": "string", "value": "Ann"}]})");
    TProjectNode* frame = manager->AddImageFile(write("Images/frame.png"), root("Images")->ID);
    QImage picture(16, 16, QImage::Format_RGB32);
    picture.fill(Qt::blue);
    picture.save(path("Build/Flash/Images/frame.bmp"), "BMP");
    TSceneDocument hud;
    hud.name = "Hud";
    TSceneLayer& objects = *hud.AddLayer("Objects", lkEntities);
    TSceneElement& hero = image(objects, "Hero", "hero", 500, 100);
    hud.followId = hero.id;
    hud.smooth = 1;
    const auto show = [](TSceneElement& e, const TPairs& values) {
        TSceneComponent* c = e.AddComponent("showvar");
        for (const auto& [k, v] : values) c->values.Add(k, v);
    };
    // A frame fixed on screen with the score, a sign in the world with the
    // lives, and two markers; no rule or behaviour, and the loop still calls
    // SceneUpdate.
    TSceneElement& board = image(objects, "Board", "", 100, 50);
    board.resourceNodeID = frame->ID;
    board.w = board.h = 16;
    show(board, {{"variable", "game.score"}, {"label", "Score:"}, {"color", "yellow"}});
    TSceneElement& sign = image(objects, "Sign", "", 380, 150);
    sign.resourceNodeID = frame->ID;
    sign.w = sign.h = 16;
    show(sign, {{"variable", "game.lives"}, {"label", "Lives:"}, {"color", "green"}, {"screen", "false"}});
    marker(objects, "Up", "", 10, 200, 8, 8);
    show(*objects.elements.back(), {{"variable", "game.alive"}, {"label", "Alive:"}});
    marker(objects, "Name", "", 10, 220, 8, 8);
    show(*objects.elements.back(), {{"variable", "game.who"}, {"label", ""}});
    save(hud, "Scenes/Hud.scn");

    const QByteArray out = play(
        "import \"SceneRuntime.gen.kvo\"\n"
        "use Display, Draw\n"
        "Display.open(320, 240)\n"
        "func Has(x, y, w, h, c)\n"
        "    for (var j = 0; j < h; j++)\n"
        "        for (var i = 0; i < w; i++)\n"
        "            if (Draw.getPixel(int(x) + i, int(y) + j) == c) then return true end\n"
        "        end\n"
        "    end\n"
        "    return false\n"
        "end\n"
        "func Frame(room)\n"
        "    SceneUpdate(room)\n"
        "    room.scene.update()\n"
        "    SceneResolve(room)\n"
        "    Draw.cls()\n"
        "    SceneDraw(room)\n"
        "end\n"
        "func Texts(room)\n"
        "    var l = []\n"
        "    foreach (var t in room.draw[len(room.draw) - 1][1]) l.append(t[9]) end\n"
        "    return l\n"
        "end\n"
        "var room = SceneLoad(\"Hud\", nil)\n"
        "SceneFollowCamera(room)\n"
        "println([room.scene.spriteCount(), len(room.sprites), room.named[\"Board\"] != nil])\n"
        "sceneGame.score = 7\n"
        "Frame(room)\n"
        "println(Texts(room))\n"
        "Display.update()\n"
        "sceneGame.score = 8\n"
        "sceneGame.alive = false\n"
        "Frame(room)\n"
        "println(Texts(room))\n"
        "var cam = room.scene.getCamera()\n"
        "println([cam[0] > 200, Has(100, 50, 40, 8, 0xFFFF00), Has(100, 62, 16, 4, 0x0000FF),\n"
        "         Has(380 - cam[0], 150 - cam[1], 40, 8, 0x00FF00), Has(380 - cam[0], 162 - cam[1], 16, 4, 0x0000FF),\n"
        "         Has(10, 200, 40, 8, 0xFFFFFF)])\n");
    // The board's sprite leaves the scene for the screen; the lives' sign
    // stays in the world. With the camera far to the right, the score and
    // its frame are at their places on screen and the sign where the camera
    // puts it.
    EXPECT_EQ(out.toStdString(),
              "[2, 3, true]\n"
              "[Score: 7, Lives: 3, Alive: true, Ann]\n"
              "[Score: 8, Lives: 3, Alive: false, Ann]\n"
              "[true, true, true, true, true, true]\n");
    EXPECT_FALSE(exists("Code/Hud.gen.kvo")) << "the room runs as data";
}

TEST_F(RoomsAsDataVm, TheRoomsOwnCodeReadsEveryRoomFieldInBothModes) {
    // Only the room's creation code and object code read the fields the
    // loader writes on demand; the game's code names none of them.
    TSceneDocument level;
    level.name = "Level";
    level.worldWidth = 800;
    level.worldHeight = 600;
    TSceneElement& hero = image(*level.AddLayer("Objects", lkEntities), "Hero", "hero", 10, 20);
    const QString fields = "room.worldW, room.worldH, room.dt, room.elapsed, room.named[\"Hero\"] != nil";
    hero.code = "println([\"object\", " + fields + "])";
    level.creationCode = "println([\"room\", " + fields + "])";
    save(level, "Scenes/Level.scn");
    const QByteArray open = "use Display\nDisplay.open(320, 240)\n";
    const std::string objectLine = "[object, 800, 600, 0, 0, true]\n", roomLine = "[room, 800, 600, 0, 0, true]\n";

    // Code mode: the game plays the room's own file.
    EXPECT_EQ(play("import \"Level.gen.kvo\"\n" + open + "var room = LevelLoad(nil)\n").toStdString(),
              objectLine + roomLine);
    // Data mode: the room out of the table runs its creation code...
    EXPECT_EQ(play("import \"SceneRuntime.gen.kvo\"\n" + open + "var room = SceneLoad(\"Level\", nil)\n").toStdString(),
              roomLine);
    // ...and its object code runs from its own file, which Play compiles.
    QByteArray out;
    EXPECT_EQ(preview("Level", out), objectLine + roomLine);
    EXPECT_EQ(out, "wrote Code/_Play_Display_.gen.kvo\nwrote Code/_Play_Level.gen.kvo\nwrote Code/SceneRuntime.gen.kvo\n");
    // A room that is only data gets its own file for Play.
    TSceneDocument cave;
    cave.name = "Cave";
    cave.worldWidth = 320;
    cave.worldHeight = 200;
    image(*cave.AddLayer("Objects", lkEntities), "Hero", "hero", 0, 0);
    cave.creationCode = "println([\"room\", " + fields + "])";
    save(cave, "Scenes/Cave.scn");
    play("import \"SceneRuntime.gen.kvo\"\nvar room = SceneLoad(\"Cave\", nil)\n");
    ASSERT_FALSE(exists("Code/Cave.gen.kvo"));
    EXPECT_EQ(preview("Cave", out), "[room, 320, 200, 0, 0, true]\n");
    EXPECT_EQ(out, "wrote Code/Cave.gen.kvo\nwrote Code/_Play_Display_.gen.kvo\nwrote Code/_Play_Cave.gen.kvo\n"
                   "wrote Code/SceneRuntime.gen.kvo\n");
}

TEST_F(RoomsAsDataVm, ARoomGivesItsBackgroundToTheCodeThatLoadsItInBothModes) {
    TSceneDocument level;
    level.name = "Level";
    level.backgroundColor = 0x402010;  // the editor's colour: 0x102040 on the screen
    image(*level.AddLayer("Objects", lkEntities), "Hero", "hero", 10, 20);
    save(level, "Scenes/Level.scn");
    const QByteArray open = "use Display\nDisplay.open(320, 240)\n";
    EXPECT_EQ(play("import \"Level.gen.kvo\"\n" + open + "println(LevelLoad(nil).background == 0x102040)\n")
                  .toStdString(),
              "true\n");
    EXPECT_EQ(play("import \"SceneRuntime.gen.kvo\"\n" + open +
                   "println(SceneLoad(\"Level\", nil).background == 0x102040)\n")
                  .toStdString(),
              "true\n");
}

TEST_F(RoomsAsDataVm, ASpriteWhoseResourceIsGoneIsNotCreatedAsTheValidatorSays) {
    TSceneDocument level;
    level.name = "Level";
    TSceneLayer& objects = *level.AddLayer("Objects", lkEntities);
    TSceneElement& ghost = image(objects, "Ghost", "ghost", 10, 20);
    ghost.kind = ekSprite;
    ghost.resourceNodeID = 999;  // no such node: its sprite was deleted
    ghost.code = "println(\"ghost code\")";
    image(objects, "Hero", "hero", 30, 20).code = "println(\"hero code\")";
    save(level, "Scenes/Level.scn");
    QProcess check;
    check.start(KIVO_SCENECHECK_BINARY, {"--project", path("Demo.kpr"), path("Scenes/Level.scn")});
    check.waitForFinished(60000);
    EXPECT_EQ(check.readAllStandardOutput().toStdString(),
              QString("warning\t2\t%1\t-1\tGhost: its sprite or image is no longer in the project, so the object is not "
                      "created in the game and its code does not run.\n")
                  .arg(ghost.id)
                  .toStdString());
    const QByteArray open = "use Display\nDisplay.open(320, 240)\n";
    EXPECT_EQ(play("import \"Level.gen.kvo\"\n" + open + "var room = LevelLoad(nil)\nprintln(len(room.sprites))\n"),
              "hero code\n1\n");
    EXPECT_EQ(play("import \"SceneRuntime.gen.kvo\"\n" + open + "var room = SceneLoad(\"Level\", nil)\n"
                   "println([len(room.sprites), room.sprites[0].x])\n"),
              "[1, 32]\n");
}

// The usage example at the top of a room file, for each kind of room, copied
// alone into the main file and Screen.kvo: it compiles and runs.
TEST_F(RoomsAsDataVm, TheUsageExampleOfEveryKindOfRoomCompilesAndRunsAlone) {
    struct TKind {
        const char* Name;
        bool Rules, Hero, Follow;
    };
    // Without logic (the short example), with rules, with a controlled hero
    // the camera follows.
    for (const TKind& kind : {TKind{"Plain", false, false, false}, TKind{"Ruled", true, false, false},
                              TKind{"Field", true, true, true}}) {
        SCOPED_TRACE(kind.Name);
        TSceneDocument room;
        room.name = kind.Name;
        room.viewWidth = 160, room.viewHeight = 120;
        TSceneLayer& objects = *room.AddLayer("Objects", lkEntities);
        image(objects, "Enemy", "enemy", 20, 20);
        if (kind.Rules) AddSceneRule(room, "start", {}, {{"goto", {{"scene", kind.Name}}}});
        if (kind.Hero) {
            room.physicsEnabled = true;
            TSceneElement& hero = image(objects, "Hero", "hero", 40, 0);
            hero.bodyType = btDynamic;
            hero.AddComponent("platformer");
            TSceneElement& floor = image(objects, "Floor", "floor", 0, 60);
            floor.bodyType = btStatic;
            if (kind.Follow) room.followId = hero.id;
        }
        save(room, "Scenes/" + QString(kind.Name) + ".scn");
        QByteArray out;
        ASSERT_EQ(RunSceneGen({path("Demo.kpr")}, out), 0) << out.constData();
        const TUsageExample example = UsageExampleOf(read("Code/" + QString(kind.Name) + ".gen.kvo"));
        EXPECT_TRUE(example.Main.contains(QString(kind.Name) + "Load(fn (e):")) << example.Main.toStdString();
        EXPECT_EQ(example.Main.contains("Update(room)"), kind.Rules) << example.Main.toStdString();
        EXPECT_EQ(example.Main.contains(QString(kind.Name) + "FollowCamera(room)"), kind.Follow);
        // In the order a frame runs.
        QStringList order;
        for (const char* step : {"import \"Screen.kvo\"", "SceneInputMap()", "Load(fn (e):", "while (true)",
                                 "room.scene.update()", "Resolve(room)", "Draw(room)", "Display.update()"})
            order << QString::number(example.Main.indexOf(step)).rightJustified(6, '0');
        QStringList sorted = order;
        sorted.sort();
        EXPECT_EQ(order, sorted) << example.Main.toStdString();
        EXPECT_FALSE(order.contains("0000-1")) << example.Main.toStdString();
        EXPECT_EQ(example.Screen.trimmed(), "use Display\n\nDisplay.open(160, 120)");
        write("Code/main.kvo", example.Main.toUtf8());
        write("Code/Screen.kvo", example.Screen.toUtf8());
        if (!manager->FindNodeByRelativePath("Code/main.kvo")) {
            manager->AddCodeFile(path("Code/main.kvo"), root("Code")->ID);
            manager->AddCodeFile(path("Code/Screen.kvo"), root("Code")->ID);
            manager->SaveProjectFile("Demo.kpr");
        }
        ASSERT_EQ(RunSceneGen({path("Demo.kpr")}, out), 0) << out.constData();
        const std::string printed = tenFrames("Code/main.kvo");
        EXPECT_FALSE(printed.starts_with("COMPILE:") || printed.starts_with("RUN:") || printed.find("rror") != std::string::npos)
            << printed;
    }
}
