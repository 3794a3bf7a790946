// run with "scene": the lookup and its refusals, Play's own error, and one
// scene played alone by the real KivoCompiler and KivoVM.
#include "McpSceneSupport.h"
#include "McpTestSupport.h"

#include "ai/uMcpBuildTools.h"
#include "scenes/widgets/uSceneEditor.h"

#include <QDirIterator>

namespace {

// Takes scenes from a TSceneDocument through the run and build tools, the compiler and the VM to
// the text get_output returns. SetUp makes a project with a main program and a scene whose
// creation code prints a marker, and gives the tools a real TRunController. A test that needs Play
// calls connectPlay first; one that leaves it out gets Play's own refusal. Program output arrives
// while a test waits, so it is polled for with WaitUntil. TearDown stops the program before it
// takes the controller away from the tools.
class McpRunSceneTest : public McpSceneFixture {
protected:
    void SetUp() override {
        McpSceneFixture::SetUp();
        manager->PathCompiler = KIVO_COMPILER_BINARY;
        manager->PathVM = KIVO_VM_BINARY;
        TProjectNode* main = manager->AddCodeFile(write("Code/main.kvo", "println(\"main\");\n"), root("Code")->ID);
        manager->MainFileName = "Code\\main.kvo";
        manager->MainFileID = main->ID;
        controller = std::make_unique<TRunController>(host, &services);
        controller->StopGraceMs = 200;
        // The tools get a plain pointer and the fixture keeps ownership, so TearDown has to pass
        // nullptr before it resets the controller.
        McpSetRunController(controller.get());
        TSceneDocument doc;
        doc.name = "Level";
        doc.worldWidth = 160;
        doc.worldHeight = 120;
        doc.AddLayer("Tiles", lkTiles);
        doc.AddLayer("Objects", lkEntities);
        // The main program prints "main" and the room prints this, so finding "room ready" in the
        // output shows that the room's own code ran.
        doc.creationCode = "println(\"room ready\")";
        level = addScene("Level.scn", doc);
    }
    void TearDown() override {
        controller->Stop();
        // The controller is polled after Stop until it is no longer busy, so that it is not
        // destroyed in the middle of a run.
        WaitUntil([&] { return !controller->IsBusy(); }, 5000);
        McpBuildToolsShutdown();
        // Both callbacks capture the fixture and use its controller, so they are cleared while the
        // controller still exists.
        uScenePlayHost::Set({}, {});
        McpSetRunController(nullptr);
        controller.reset();
        McpSceneFixture::TearDown();
    }
    // Gives Play its two callbacks: whether a run is under way, and how to compile a source. It is
    // not part of SetUp because Refusals needs Play without them.
    void connectPlay() {
        uScenePlayHost::Set([this] { return controller->IsBusy(); },
                            [this](const QString& source, bool preview) { controller->CompileProject(source, preview); });
    }

    IRunHost host;
    LinkServices services;
    std::unique_ptr<TRunController> controller;
    TProjectNode* level = nullptr;
};

TEST_F(McpRunSceneTest, Refusals) {
    McpJson r = RunTool("run", {{"scene", "Nowhere"}});
    EXPECT_TRUE(IsError(r));
    EXPECT_TRUE(Text(r).startsWith("The project has nothing called \"Nowhere\" that is a scene.")) << Text(r).toStdString();

    // This is valid JSON with a list at the top where an object is needed. The lookup therefore
    // finds the scene and the read fails, which gives a different message from an unknown name.
    write("Scenes/Bad.scn", "[1]");
    manager->AddSceneFile(path("Scenes/Bad.scn"), root("Scenes")->ID);
    r = RunTool("run", {{"scene", "Bad"}});
    EXPECT_TRUE(IsError(r));
    EXPECT_TRUE(Text(r).startsWith("Scenes/Bad.scn could not be read: ")) << Text(r).toStdString();

    // Without a way to compile, Play itself refuses, and says why.
    r = RunTool("run", {{"scene", "Level"}});
    EXPECT_TRUE(IsError(r));
    EXPECT_TRUE(Text(r).startsWith("The Scene Editor could not run Level: ")) << Text(r).toStdString();
    EXPECT_FALSE(controller->IsProgramRunning());
}

TEST_F(McpRunSceneTest, PlaysTheSceneAloneInTheVm) {
    connectPlay();
    const McpJson r = RunTool("run", {{"scene", "Level"}});
    ASSERT_FALSE(IsError(r)) << Text(r).toStdString();
    EXPECT_TRUE(Text(r).contains("\nThis is the scene Level alone, saved first and started as the Play button of the "
                                 "Scene Editor does: no title screen and no other scene before it.\n"))
        << Text(r).toStdString();
    // Each poll asks get_output afresh; the long limit leaves time to compile and start the VM.
    EXPECT_TRUE(WaitUntil([] { return Text(RunTool("get_output")).contains("room ready"); }, 20000));
}

// What the tools reported is what a build writes: the room and the game
// settings read back from their files equal the documents the tools changed.
TEST_F(McpRunSceneTest, SavedAsReported) {
    connectPlay();
    // The first four calls change the room and the last two the game settings, which are kept in a
    // file of their own, Scenes/Game.json. Both files are read back below.
    const struct {
        const char* tool;
        McpJson args;
    } calls[] = {
        {"scene_set_settings", {{"scene", "Level"}, {"width", 320}, {"background", "#102040"}, {"physics", true}}},
        {"scene_add_object", {{"scene", "Level"}, {"kind", "rect"}, {"x", 16}, {"y", 16}, {"filled", true}}},
        {"scene_add_rule", {{"scene", "Level"}, {"event", {{"kind", "start"}}},
                            {"actions", McpJson::parse(R"([{"kind": "destroy"}])")}}},
        {"scene_set_variable", {{"scene", "Level"}, {"name", "coins"}, {"value", 3}}},
        {"game_set_control", {{"name", "fire"}, {"key", "A"}}},
        {"game_set_settings", {{"fps", 30}}},
    };
    for (const auto& c : calls) {
        const McpJson r = RunTool(c.tool, c.args);
        ASSERT_FALSE(IsError(r)) << c.tool << ": " << Text(r).toStdString();
    }
    // The edits so far are in the open documents; the build saves them, so the files can be
    // compared only after it.
    const McpJson built = RunTool("build");
    ASSERT_FALSE(IsError(built)) << Text(built).toStdString();
    TSceneDocument fromFile;
    fromFile.LoadFromFile(level->FullPath);
    EXPECT_EQ(fromFile.WriteJSON(false), open(level)->WriteJSON(false));
    TSceneGame game;
    game.LoadFromFile(path("Scenes/Game.json"));
    // Equal texts alone would also pass if both sides had lost the change, so fps and the key of
    // "fire" are checked by value as well.
    EXPECT_EQ(game.AsText(), uSceneCodeGen::GameSettings().AsText());
    EXPECT_EQ(game.fps, 30);
    ASSERT_NE(game.FindControl("fire"), nullptr);
    EXPECT_EQ(game.FindControl("fire")->key, "A");
}

// Texts the AI gives that the room's generated code carries: each holds a
// quote, a backslash, a line break and a call, and the room still builds and
// runs without running it.
TEST_F(McpRunSceneTest, TextsFromTheAiNeverBecomeCode) {
    connectPlay();
    // The scene is opened first because open() gives nullptr for a scene without a tab. The check
    // for null stands outside the lambda, since a fatal assertion needs a function that returns
    // void.
    TSceneDocument* doc = [&] {
        SceneEditorAi()->OpenScene(level);
        return open(level);
    }();
    ASSERT_NE(doc, nullptr);
    auto hero = std::make_unique<TSceneElement>();
    hero->id = doc->NewElementId();
    hero->name = "hero";
    // Layer index 1 is "Objects" from SetUp. The hero goes straight into the document so that the
    // calls below can find it by name.
    doc->layers[1]->elements.push_back(std::move(hero));
    // Pasted unescaped between the quotes of a call, this text would end the string and the call
    // at d"), run the println as a statement of its own, and hide the rest of the line behind the
    // two slashes.
    const std::string evil = "a\"b\\c\nd\"); println(\"INJECTED\"); //";
    const struct {
        const char* tool;
        McpJson args;
    } calls[] = {
        {"scene_add_object", {{"kind", "rect"}, {"x", 8}, {"y", 8}, {"tag", evil}, {"props", {{"note", evil}}}}},
        {"scene_set_variable", {{"name", "motto"}, {"value", evil}}},
        {"scene_set_object",
         {{"object", "hero"},
          {"tag", evil},
          {"behaviours", McpJson::array({{{"kind", "follow"}, {"values", {{"target", evil}}}}})},
          {"states", McpJson::array({{{"name", evil}, {"behaviours", McpJson::array({"follow"})}}})}}},
        {"scene_add_template", {{"object", "hero"}, {"name", evil}}},
        {"scene_add_layer", {{"kind", "objects"}, {"name", evil}}},
    };
    for (const auto& c : calls) {
        McpJson args = c.args;
        args["scene"] = "Level";
        const McpJson r = RunTool(c.tool, args);
        ASSERT_FALSE(IsError(r)) << c.tool << ": " << Text(r).toStdString();
    }
    // The value is kept unchanged in the document, so the quoting has to happen where the room's
    // code is generated.
    ASSERT_EQ(doc->FindVariable("motto")->value.toStdString(), evil);  // stored as given
    const McpJson r = RunTool("run", {{"scene", "Level"}});
    ASSERT_FALSE(IsError(r)) << Text(r).toStdString();
    EXPECT_TRUE(WaitUntil([] { return Text(RunTool("get_output")).contains("room ready"); }, 20000))
        << Text(RunTool("get_output")).toStdString();
    // That the word is missing means something only once the room has run, hence the wait for its
    // marker before this.
    EXPECT_FALSE(Text(RunTool("get_output")).contains("INJECTED"));
    // The texts did reach what the room build wrote, quoted.
    QStringList carriers;
    QDirIterator it(path(""), QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        QFile f(it.next());
        // Scene files hold these texts as plain data and are skipped. A hit in another file shows
        // that the texts got as far as the build's output, so the check above did not pass merely
        // because they were dropped.
        if (!f.fileName().endsWith(".scn") && f.open(QIODevice::ReadOnly) && f.readAll().contains("INJECTED"))
            carriers << QFileInfo(f.fileName()).fileName();
    }
    EXPECT_FALSE(carriers.isEmpty());
}

}  // namespace
