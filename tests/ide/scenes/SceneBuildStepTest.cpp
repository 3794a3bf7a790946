// The scene step of the real resource build, with the scenes subsystem's
// build installed: the exact log lines and colours, the files written and
// removed, and the project tree afterwards.
#include "../IdeTestSupport.h"
#include "RoomTestSupport.h"
#include "RoomsTableReader.h"
#include "SceneTestSupport.h"

#include "assets/uResourceBuilder.h"
#include "scenes/buildstep/uSceneBuildService.h"
#include "scenes/buildstep/uSceneBuildStep.h"
#include "scenes/codegen/uSceneCodeGen.h"
#include "scenes/codegen/uSceneCodeScan.h"
#include "scenes/buildstep/uSceneMainThread.h"
#include "shell/uAssetEditorServices.h"
#include "shell/uIdeSubsystem.h"

#include <QCoreApplication>
#include <QImage>
#include <QThread>
#include <atomic>
#include <thread>

namespace {
// Runs the resource builder on small projects and compares what the scene step logs, writes and
// deletes. A log sink stores each output line with its colour in one shared vector; build()
// empties it and runs a fresh builder, step() cuts the scene step's part out of it, and
// expectStep() compares that part line by line. Rooms and code files must be registered and the
// project saved before a build, which the room and code helpers do. The last test needs no
// project: it checks how work is handed from a worker to the main thread and how a stop ends that
// wait.
struct TLine {
    QString Text;
    TColor Colour;
};

// Blue is in the high byte and red in the low one: Orange, 0x30B0F0, is red F0, green B0, blue 30.
constexpr TColor Red = 0x0000FF, Orange = 0x30B0F0, Grey = 0x808080, Progress = 0xB0C850, Amber = 0x14B1FF,
                 CleanUp = 0x64FFFF;

class SceneBuildStep : public ProjectFixture {
protected:
    // The base fixture goes first because it sets up the project. Game settings held from an
    // earlier test are dropped before any build can read them, and the sink goes in last, so lines
    // collects from here on.
    void SetUp() override {
        ProjectFixture::SetUp();
        uSceneCodeGen::DiscardGameSettings();
        InstallSceneBuild();
        uOutputWin::SetLogSink([this](const QString& text, TColor colour) { lines.push_back({text, colour}); });
    }
    // Undoes SetUp in reverse: the scene build is taken out and the settings dropped while the
    // project fixture is still up.
    void TearDown() override {
        RemoveSceneBuild();
        uSceneCodeGen::DiscardGameSettings();
        ProjectFixture::TearDown();
    }
    // The project is saved after the node is added, so that a later reload() finds the room in the
    // project file as well as in the manager's tree.
    TProjectNode* room(const QString& relative, TSceneDocument& scene) {
        QDir().mkpath(QFileInfo(path(relative)).path());
        scene.SaveToFile(path(relative));
        TProjectNode* node = manager->AddSceneFile(path(relative), root("Scenes")->ID);
        manager->SaveProjectFile("Demo.kpr");
        return node;
    }
    // Builds a room from just its name and generate flag. The scene's name is set apart from the
    // file name, and the generated file is named after the scene.
    TProjectNode* room(const QString& relative, const QString& name, bool generate = true) {
        TSceneDocument scene;
        scene.name = name;
        scene.generate = generate;
        return room(relative, scene);
    }
    TProjectNode* code(const QString& relative, const QByteArray& text) {
        write(relative, text);
        TProjectNode* node = manager->AddCodeFile(path(relative), root("Code")->ID);
        manager->SaveProjectFile("Demo.kpr");
        return node;
    }
    // Lines are cleared first, so step() and the direct searches in lines see the latest build
    // only.
    bool build() {
        lines.clear();
        TResourceBuilder builder;
        return builder.Build();
    }
    // The scene step's lines after its title, up to the builder's blank line.
    std::vector<TLine> step() const {
        std::vector<TLine> out;
        bool in = false;
        for (const TLine& l : lines) {
            if (l.Text == "  - Building scenes...") in = true;
            else if (in && (l.Text.isEmpty() || l.Text.startsWith("==="))) break;
            else if (in) out.push_back(l);
        }
        return out;
    }
    QStringList stepTexts() const {
        QStringList out;
        for (const TLine& l : step()) out << l.Text;
        return out;
    }
    // Every step line equals the expected (text, colour), in order.
    void expectStep(const std::vector<TLine>& expected) const {
        const std::vector<TLine> got = step();
        const std::string all = stepTexts().join("\n").toStdString();
        ASSERT_EQ(got.size(), expected.size()) << all;
        for (size_t i = 0; i < got.size(); ++i) {
            if (expected[i].Text.endsWith("*")) EXPECT_TRUE(got[i].Text.startsWith(expected[i].Text.chopped(1))) << all;
            else EXPECT_EQ(got[i].Text, expected[i].Text) << all;
            EXPECT_EQ(got[i].Colour, expected[i].Colour) << got[i].Text.toStdString();
        }
    }
    bool hasNode(const QString& relative) const { return manager->FindNodeByRelativePath(relative) != nullptr; }

    std::vector<TLine> lines;
};

// Naming SceneLoad in the project's code is what switches a build to data mode; no other setting
// is made in these tests.
const QByteArray DataModeMain = "import \"SceneRuntime.gen.kvo\"\nvar room = SceneLoad(\"Level1\", nil)\n";
}  // namespace

TEST_F(SceneBuildStep, WithoutRoomsTheRuntimeGoesAndNothingIsGenerated) {
    // The old runtime is a project node here, so both the file and its node have to go. The second
    // half of the test leaves one on disk without a node, and it is deleted too.
    code("Code/SceneRuntime.gen.kvo", "// old\n");
    ASSERT_TRUE(build());
    expectStep({{"    - No scenes to generate.", Grey}});
    EXPECT_FALSE(exists("Code/SceneRuntime.gen.kvo"));
    EXPECT_FALSE(hasNode("Code\\SceneRuntime.gen.kvo"));

    // Rooms with generate off are logged and skipped, and with no other room the outcome is the
    // same as with none at all.
    room("Scenes/A.scn", "A", false);
    room("Scenes/B.scn", "B", false);
    write("Code/SceneRuntime.gen.kvo", "// old, not in the project\n");
    ASSERT_TRUE(build());
    expectStep({{"    - Skipping scene (generate is false): A.scn", Grey},
                {"    - Skipping scene (generate is false): B.scn", Grey},
                {"    - No scenes to generate.", Grey}});
    EXPECT_FALSE(exists("Code/SceneRuntime.gen.kvo"));
}

TEST_F(SceneBuildStep, EachRoomGetsItsFileAndAClashOrAnUnreadableRoomStopsOnlyItself) {
    // The game has its controls: no migration reads the rooms.
    write("Scenes/Game.json", R"({"version": 1, "controls": [{"name": "jump", "id": 0, "key": "UP"}]})");
    // "Level 1" and "Level-1" both turn into Level_1, since the blank and the hyphen each become
    // an underscore. The room that comes first in the project gets the file.
    room("Scenes/Level 1.scn", "Level 1");
    room("Scenes/Level-1.scn", "Level-1");
    // The JSON stops after a key, so the room is registered and on disk but cannot be parsed.
    write("Scenes/Bad.scn", "{\"name\": ");
    manager->AddSceneFile(path("Scenes/Bad.scn"), root("Scenes")->ID);
    room("Scenes/Cave.scn", "Cave");
    // The build fails through the step's own errors: the refused second room and the unreadable
    // one. The validator's red line also appears under "Level 1", which is still generated, and
    // Cave after the errors is generated as usual.
    EXPECT_FALSE(build());
    // The validator names the clash too; its lines never fail the build.
    expectStep({{"    - Processing scene: Level 1.scn", Progress},
                {"      ERROR in the scene: This room and \"Level-1\" generate the same file (Level_1.gen.kvo): one "
                 "overwrites the other. Rename one of them.",
                 Red},
                {"      + Generated: Code/Level_1.gen.kvo", Amber},
                {"    - Processing scene: Level-1.scn", Progress},
                {"      ERROR in the scene: This room and \"Level 1\" generate the same file (Level_1.gen.kvo): one "
                 "overwrites the other. Rename one of them.",
                 Red},
                {"      ERROR: Scenes/Level-1.scn and Scenes/Level 1.scn both make Code/Level_1.gen.kvo: rename one of "
                 "the rooms.",
                 Red},
                {"      ERROR: Could not read Bad.scn: *", Red},
                {"    - Processing scene: Cave.scn", Progress},
                {"      + Generated: Code/Cave.gen.kvo", Amber},
                {"      + Generated: Code/SceneRuntime.gen.kvo  (0 behaviours, 4 game variables)", Amber}});
    // The header names the source room, which proves that the second room did not write over the
    // first. The check includes the CRLF line end.
    EXPECT_TRUE(read("Code/Level_1.gen.kvo").contains("GENERATED FROM Scenes/Level 1.scn\r\n")) << "the first room keeps it";
    EXPECT_TRUE(hasNode("Code\\Level_1.gen.kvo"));
    EXPECT_TRUE(hasNode("Code\\Cave.gen.kvo"));
    EXPECT_TRUE(hasNode("Code\\SceneRuntime.gen.kvo"));
    // The completion line belongs to the builder and not to the scene step, so the whole log is
    // searched.
    EXPECT_TRUE(std::any_of(lines.begin(), lines.end(), [](const TLine& l) { return l.Text.endsWith("Completion: FAILED"); }));

    // A room file that cannot be written: its error, and the build goes on.
    QFile::remove(path("Scenes/Bad.scn"));
    // The clashing and unreadable rooms leave the project, so that the only error left in the next
    // build is the failed write.
    manager->DeleteNode(manager->FindNodeByRelativePath("Scenes\\Level-1.scn")->ID, false);
    manager->DeleteNode(manager->FindNodeByRelativePath("Scenes\\Bad.scn")->ID, false);
    manager->DeleteNode(manager->FindNodeByRelativePath("Code\\Level_1.gen.kvo")->ID, false);
    // A folder now stands where the room's file should go. Its subfolder keeps it from being
    // empty, so it cannot be replaced as an empty folder could.
    ASSERT_TRUE(QDir().mkpath(path("Code/Level_1.gen.kvo/in-the-way")));
    EXPECT_FALSE(build());
    const QStringList texts = stepTexts();
    // Guards the access to texts[1]: the first line is the room's "Processing scene" line and the
    // second its error.
    ASSERT_GE(texts.size(), 2);
    EXPECT_TRUE(texts[1].startsWith("      ERROR: Could not write " + path("Code/Level_1.gen.kvo") + ": "))
        << texts.join("\n").toStdString();
    EXPECT_TRUE(texts.contains("      + Generated: Code/Cave.gen.kvo")) << texts.join("\n").toStdString();
}

TEST_F(SceneBuildStep, AFileOfTheUsersOwnOrOfAnotherStepIsNeverWrittenOver) {
    // A hand-written file by the room's name, without the generated-file marker.
    const QByteArray mine = "// my own hall\nfunc HallHelp()\n    return 1\nend\n";
    // Ownership is decided by the file's content: without the generator's marker it counts as the
    // user's, though its name is exactly the one room Hall needs.
    code("Code/Hall.gen.kvo", mine);
    room("Scenes/Hall.scn", "Hall");
    EXPECT_FALSE(build());
    // Matches the start and the end of a line, since the full project path stands between them.
    // The texts are read anew on each call, so after a second build the lambda looks at that
    // build's lines.
    auto hasLine = [this](const QString& start, const QString& end) {
        const QStringList texts = stepTexts();
        return std::any_of(texts.begin(), texts.end(),
                           [&](const QString& t) { return t.startsWith(start) && t.endsWith(end); });
    };
    EXPECT_TRUE(hasLine("      ERROR: Could not write ", "Hall.gen.kvo: that file is not one the scene editor "
                                                        "generated, so it is kept as it is; rename the room or that file"))
        << stepTexts().join("\n").toStdString();
    EXPECT_EQ(read("Code/Hall.gen.kvo"), mine);
    TSceneDocument hall;
    hall.name = "Hall";
    QString file, message;
    // The same refusal holds when a room file is written directly, outside a build: the call
    // returns false, gives the reason in message and leaves the file's bytes alone.
    EXPECT_FALSE(uSceneCodeGen::WriteRoomFile(hall, true, file, message));
    EXPECT_TRUE(message.endsWith("rename the room or that file")) << message.toStdString();
    EXPECT_EQ(read("Code/Hall.gen.kvo"), mine);
    // An empty file (a save a full disk cut) and a generated one are written.
    write("Code/Hall.gen.kvo", "");
    // The first call fills the empty file and leaves a marked one. The second call then writes
    // over that marked file, which is the normal case of generating a room again.
    EXPECT_TRUE(uSceneCodeGen::WriteRoomFile(hall, true, file, message)) << message.toStdString();
    EXPECT_TRUE(uSceneCodeGen::IsGeneratedFile(path("Code/Hall.gen.kvo")));
    EXPECT_TRUE(uSceneCodeGen::WriteRoomFile(hall, true, file, message)) << message.toStdString();

    // Rooms named as the files of other steps: refused, and those files are theirs.
    room("Scenes/SceneRuntime.scn", "SceneRuntime");
    // The scene is called "actors" while its file is Actors.scn. The error names actors.gen.kvo,
    // so the output name comes from the scene's name.
    room("Scenes/Actors.scn", "actors");
    EXPECT_FALSE(build());
    const std::string all = stepTexts().join("\n").toStdString();
    EXPECT_TRUE(hasLine("      ERROR: Could not write ", "SceneRuntime.gen.kvo: that file belongs to the shared scene "
                                                        "runtime; rename the room")) << all;
    EXPECT_TRUE(hasLine("      ERROR: Could not write ", "actors.gen.kvo: that file belongs to the actors of the "
                                                        "sprites; rename the room")) << all;
    EXPECT_TRUE(hasLine("      ERROR in the scene: This room and the shared scene runtime generate the same file "
                        "(SceneRuntime.gen.kvo): one overwrites the other. Rename the room.", "")) << all;
    // SceneRuntime.gen.kvo may exist, written by the step as the shared runtime, but it must not
    // hold the room's code.
    EXPECT_FALSE(read("Code/SceneRuntime.gen.kvo").contains("GENERATED FROM Scenes/SceneRuntime.scn"));
}

TEST_F(SceneBuildStep, DataModeWritesTheTableKeepsOtherExportsAndRemovesOldRoomFiles) {
    code("Code/main.kvo", DataModeMain);
    // A picture kept beside the rooms is exported beside the table.
    QImage picture(4, 4, QImage::Format_RGB32);
    picture.fill(Qt::red);
    ASSERT_TRUE(picture.save(path("Scenes/back.png")));
    manager->AddImageFile(path("Scenes/back.png"), root("Scenes")->ID);
    room("Scenes/Level1.scn", "Level1");
    // The room variable makes Cave a room that still needs its code file in data mode; Level1 and
    // Hand have nothing that does.
    TSceneDocument cave;
    cave.name = "Cave";
    cave.AddVariable("depth");
    room("Scenes/Cave.scn", cave);
    room("Scenes/Hand.scn", "Hand");
    // Level1's file of an earlier build, and a file the user wrote under Hand's name.
    code("Code/Level1.gen.kvo", "// =====\n//  Level1 - scene generated by the KIVO IDE scene editor.\n");
    // No marker in this one, unlike Level1's old file, so the clean-up has to leave it.
    code("Code/Hand.gen.kvo", "// mine\n");

    ASSERT_TRUE(build()) << stepTexts().join("\n").toStdString();
    // The counts follow from the rooms. Three go in the table. Cave also gets code, so 2 are only
    // data. Of those two, Level1 has an old file with the marker and Hand's file is the user's, so
    // 1 is removed. Hand raises no error here because a data room writes no code file.
    expectStep({{"    - Data mode: the game names SceneLoad, so every scene also goes to Build/Flash/Scenes/World.gmap as "
                 "data",
                 Progress},
                {"    - Processing scene: Level1.scn", Progress},
                {"    - Processing scene: Cave.scn", Progress},
                {"      + Generated: Code/Cave.gen.kvo", Amber},
                {"      warning: as data, this room does not run its room variables yet: they only run from Cave.gen.kvo.",
                 Orange},
                {"    - Processing scene: Hand.scn", Progress},
                {"    - 2 room(s) are only data: no Code/<Room>.gen.kvo (the scene preview writes the one it needs)", Grey},
                {"      - Removed the old .gen.kvo of 1 of them", CleanUp},
                {"      + Exported: Scenes/World.gmap (3 rooms, *", Amber},
                {"      + Generated: Code/SceneRuntime.gen.kvo  (0 behaviours, 4 game variables)", Amber},
                {"    - 3 scene(s) generated", Progress}});
    // The picture was saved as a PNG and is exported as a BMP, into the folder that also holds the
    // table.
    EXPECT_TRUE(exists("Build/Flash/Scenes/back.bmp"));
    EXPECT_FALSE(exists("Code/Level1.gen.kvo"));
    EXPECT_EQ(read("Code/Hand.gen.kvo"), "// mine\n");
    // The step took one node out of the tree and put others in. Reloading from disk then shows
    // that those changes reached the project file.
    EXPECT_TRUE(uSceneCodeGen::SceneBuildChangedProject());
    reload();
    EXPECT_FALSE(hasNode("Code\\Level1.gen.kvo")) << "the project file was saved";
    EXPECT_TRUE(hasNode("Code\\Hand.gen.kvo"));
    // Word(8) of the table gives the number of rooms, the same 3 as in the log line.
    TTableReader table{read("Build/Flash/Scenes/World.gmap")};
    EXPECT_EQ(table.Word(8), 3);

    // Outside data mode the table of the last build goes, the picture stays;
    // Hand now needs its file, and the user's file of that name is kept.
    write("Code/main.kvo", "import \"SceneRuntime.gen.kvo\"\n");
    EXPECT_FALSE(build());
    EXPECT_EQ(read("Code/Hand.gen.kvo"), "// mine\n");
    // The filter must find exactly one line, so the kept file is reported once.
    EXPECT_TRUE(stepTexts().filter("Hand.gen.kvo: that file is not one the scene editor generated").size() == 1)
        << stepTexts().join("\n").toStdString();
    // The old table is deleted before any room is processed, so its line comes first in the step.
    EXPECT_EQ(stepTexts().first(),
              "    - Deleting the scene data of the last build: " + path("Build/Flash/Scenes/World.gmap"));
    EXPECT_EQ(step().front().Colour, CleanUp);
    EXPECT_FALSE(exists("Build/Flash/Scenes/World.gmap"));
    EXPECT_TRUE(exists("Build/Flash/Scenes/back.bmp"));
    EXPECT_FALSE(uSceneCodeGen::SceneBuildChangedProject());
}

TEST_F(SceneBuildStep, DataModeEdgesOfTheTable) {
    code("Code/main.kvo", DataModeMain);
    // Data mode with no room to generate still writes a table, one with 0 rooms, but no runtime.
    room("Scenes/Off.scn", "Off", false);
    ASSERT_TRUE(build());
    expectStep({{"    - Data mode: the game names SceneLoad, so every scene also goes to Build/Flash/Scenes/World.gmap as "
                 "data",
                 Progress},
                {"    - Skipping scene (generate is false): Off.scn", Grey},
                {"      + Exported: Scenes/World.gmap (0 rooms, 268 bytes)", Amber},
                {"    - No scenes to generate.", Grey}});
    EXPECT_FALSE(exists("Code/SceneRuntime.gen.kvo"));

    // A record that cannot go in the table: one error naming its room; the
    // third room is processed but not written, and no table is left.
    room("Scenes/A.scn", "A");
    TSceneDocument deep;
    deep.name = "Deep";
    // The loop adds L0 to L256, which is 257 layers, and the object goes on the last one. Its
    // layer is thus past the 256th however many layers a new document starts with. It is the
    // object there that cannot be stored.
    for (int i = 0; i < 257; ++i) deep.AddLayer("L" + QString::number(i), lkEntities);
    AddElement(*deep.layers.back(), ekSprite, "box", 10, 10, 1);
    room("Scenes/Deep.scn", deep);
    room("Scenes/C.scn", "C");
    EXPECT_FALSE(build());
    const QStringList texts = stepTexts();
    // One error in all: the table's failure is not reported again for room C or at the end of the
    // step.
    EXPECT_EQ(texts.filter("ERROR").size(), 1) << texts.join("\n").toStdString();
    EXPECT_TRUE(texts.contains("      ERROR: Deep.scn: an object on a layer past the 256th cannot go in the table"))
        << texts.join("\n").toStdString();
    EXPECT_TRUE(texts.contains("    - Processing scene: C.scn"));
    // The first build of this test left a table with 0 rooms, so this also shows that a failed
    // export leaves no older table behind.
    EXPECT_FALSE(exists("Build/Flash/Scenes/World.gmap"));
}

TEST_F(SceneBuildStep, TheRuntimeLineCountsBehavioursAndMachinesButNotTheTablesNeeds) {
    TSceneDocument scene;
    scene.name = "Walk";
    TSceneElement& hero = AddElement(EntityLayer(scene), ekSprite, "hero", 10, 10, 1);
    // One behaviour and one state machine: the runtime line counts them together as 2. The
    // reference hero points into the scene, so the scene has to outlive its use.
    hero.components.push_back(std::make_unique<TSceneComponent>());
    hero.components.back()->kind = "linear";
    hero.states.push_back(std::make_unique<TSceneState>());
    hero.states.back()->name = "idle";
    room("Scenes/Walk.scn", scene);
    ASSERT_TRUE(build());
    EXPECT_TRUE(stepTexts().contains("      + Generated: Code/SceneRuntime.gen.kvo  (2 behaviours, 4 game variables)"))
        << stepTexts().join("\n").toStdString();

    // Data mode makes the runtime take in more parts, for reading the table, but the line must
    // still say 2.
    code("Code/main.kvo", DataModeMain);
    ASSERT_TRUE(build());
    EXPECT_TRUE(stepTexts().contains("      + Generated: Code/SceneRuntime.gen.kvo  (2 behaviours, 4 game variables)"))
        << stepTexts().join("\n").toStdString();
}

TEST_F(SceneBuildStep, SceneNamesFollowTheProjectAndTheStepComesAndGoesWithTheSubsystem) {
    room("Scenes/Level 1.scn", "Level 1");
    room("Scenes/Cave.scn", "Cave");
    // The stale entry must go: the list is replaced, not added to. The names come in the order in
    // which the rooms joined the project.
    QStringList names{"stale"};
    uSceneCodeGen::ListSceneNames(names);
    EXPECT_EQ(names, QStringList({"Level 1", "Cave"}));
    EXPECT_NE(uResourceBuilder::SceneCodeGen(), nullptr);
    // The builder reaches the scene step through a hook. Removing the subsystem sets it to null,
    // and installing it again leaves the state that TearDown starts from.
    RemoveSceneBuild();
    EXPECT_EQ(uResourceBuilder::SceneCodeGen(), nullptr);
    InstallSceneBuild();
}

TEST_F(SceneBuildStep, DataModeLeavesOutTheMapTablesNoRoomLoads) {
    write("Maps/level.map", R"({"mode": "tiles_collision"})");
    write("Maps/hud.map", R"({"mode": "tiles_collision"})");
    TProjectNode* level = manager->AddTilemapFile(path("Maps/level.map"), root("Maps")->ID);
    TProjectNode* hud = manager->AddTilemapFile(path("Maps/hud.map"), root("Maps")->ID);
    TSceneDocument scene;
    scene.name = "Level1";
    // Each map is used in one way only: level as a tile layer, which loads level_tiles, and hud as
    // the collision map, which loads hud_cells. The other two tables, level_cells and hud_tiles,
    // are loaded by no room.
    scene.AddLayer("Ground", lkTiles)->tilemapNodeID = level->ID;
    scene.collisionMapNodeID = hud->ID;
    room("Scenes/Level1.scn", scene);
    // Searches the whole log and not just the scene step. The prefix is 40 characters long, so
    // mid(40) leaves the table's file name.
    const auto mapLines = [this] {
        QStringList out;
        for (const TLine& l : lines)
            if (l.Text.startsWith("      - Not exported, no room loads it: ")) out << l.Text.mid(40);
        return out;
    };

    ASSERT_TRUE(build());
    EXPECT_TRUE(mapLines().isEmpty()) << "outside data mode every table is exported";
    // Outside data mode the call empties both lists, whatever they held.
    QStringList tiles{"x"}, cells{"y"};
    uSceneCodeGen::SceneTilemapExports(tiles, cells);
    EXPECT_TRUE(tiles.isEmpty() && cells.isEmpty());

    // The user's code reads the collision map's tiles by name.
    code("Code/main.kvo", DataModeMain + "var hud = \"Maps/HUD_tiles.gmap\"\n");
    ASSERT_TRUE(build());
    EXPECT_EQ(mapLines(), QStringList{"level_cells.gmap"});
    EXPECT_TRUE(exists("Build/Flash/Maps/level_tiles.gmap"));
    EXPECT_FALSE(exists("Build/Flash/Maps/level_cells.gmap"));
    EXPECT_TRUE(exists("Build/Flash/Maps/hud_tiles.gmap") && exists("Build/Flash/Maps/hud_cells.gmap"));
    for (const TLine& l : lines) {
        if (l.Text.startsWith("      - Not exported")) {
            EXPECT_EQ(l.Colour, Grey);
        }
    }
}

TEST_F(SceneBuildStep, GenerateAllScenesTakesTheEditorsUnsavedRoom) {
    // On disk the room stays empty. The hero is added only to the copy loaded below, so a
    // behaviour in the runtime can have come from nowhere else.
    TProjectNode* node = room("Scenes/Walk.scn", "Walk");
    TSceneDocument current;
    current.LoadFromFile(path("Scenes/Walk.scn"));
    // Ties the document in memory to the room's node in the project.
    current.NodeId = node->ID;
    TSceneElement& hero = AddElement(EntityLayer(current), ekSprite, "hero", 10, 10, 1);
    hero.components.push_back(std::make_unique<TSceneComponent>());
    hero.components.back()->kind = "linear";
    QString message;
    ASSERT_TRUE(uSceneCodeGen::GenerateAllScenes(&current, message, false)) << message.toStdString();
    const QByteArray runtime = read("Code/SceneRuntime.gen.kvo");
    EXPECT_TRUE(runtime.contains("struct SceneBehLinear")) << "the unsaved behaviour, not the file's empty room";
    EXPECT_TRUE(hasNode("Code\\SceneRuntime.gen.kvo"));
    EXPECT_FALSE(exists("Code/Walk.gen.kvo")) << "no room file is written";

    // In data mode a plain room runs as data, unless forced or imported.
    code("Code/main.kvo", DataModeMain);
    TSceneDocument plain;
    plain.name = "Walk";
    // With SceneLoad named in the code, neither the empty room nor the one with a behaviour needs
    // a file. Object code does, and so does an import of Walk.gen.kvo, as the end of the test
    // shows.
    EXPECT_FALSE(uSceneCodeGen::RoomNeedsCodeFile(plain));
    EXPECT_FALSE(uSceneCodeGen::RoomNeedsCodeFile(current)) << "its behaviours go as data";
    // hero still refers to the element inside current, so this changes the document checked in the
    // next line.
    hero.code = "println(\"hi\");";
    EXPECT_TRUE(uSceneCodeGen::RoomNeedsCodeFile(current)) << "object code runs only from a room file";
    ASSERT_TRUE(uSceneCodeGen::GenerateAllScenes(&plain, message, true));
    // The names the last runtime was built for include "@data" beside SceneLoad, which shows that
    // the data reader was asked for.
    const QStringList names = uSceneCodeGen::LastRuntimeNames();
    EXPECT_TRUE(names.contains("@data") && names.contains("SceneLoad")) << names.join(" ").toStdString();
    write("Code/main.kvo", DataModeMain + "import \"Walk.gen.kvo\"\n");
    EXPECT_TRUE(uSceneCodeGen::RoomNeedsCodeFile(plain));
}

TEST(SceneBuildThreads, WorkForTheMainThreadRunsThereAndAStopEndsTheWait) {
    bool onMain = false;
    std::atomic<bool> done{false};
    std::thread worker([&] {
        // The worker waits inside this call until the work has run. onMain can be a plain bool: it
        // is written before done is set and read only after the join.
        uSceneCodeGen::OnMainThread([&] { onMain = QThread::currentThread() == QCoreApplication::instance()->thread(); });
        done = true;
    });
    while (!done) QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    worker.join();
    EXPECT_TRUE(onMain);

    // Stop pressed while the main thread waits for the build's worker: the
    // worker gives up instead of waiting for ever, and the work never runs.
    bool ran = false, stopped = false;
    std::thread blocked([&] {
        try {
            uSceneCodeGen::OnMainThread([&] { ran = true; });
        } catch (const EIdeError&) {
            stopped = true;
        }
    });
    // No events are handled between this and the join, so the request is the worker's only way out
    // of its wait.
    uResourceBuilder::RequestCancel();
    blocked.join();
    // Gives a call still in the queue its chance to run; ran staying false then proves that the
    // abandoned work was dropped and not just late.
    QCoreApplication::processEvents();
    EXPECT_TRUE(stopped);
    EXPECT_FALSE(ran);
    TResourceBuilder().Build();  // the next build clears the request
}
