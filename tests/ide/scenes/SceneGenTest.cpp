// The shared runtime of a whole project, through the library and through
// kivo-scenegen, compiled and run; and the game settings store on that project.
#include "../IdeTestSupport.h"
#include "SceneTestSupport.h"

#include "scenes/buildstep/uSceneBuildStep.h"
#include "scenes/codegen/uSceneCodeGen.h"

#include <sys/stat.h>
#include <unistd.h>

namespace {
const QByteArray GameJson = R"({
  "version": 1,
  "variables": [
    {"name": "health", "type": "int", "value": "7"},
    {"name": "maxHealth", "type": "int", "value": "3"},
    {"name": "coins", "type": "int", "value": "5"},
    {"name": "ratio", "type": "float", "value": "2,5"},
    {"name": "alive", "type": "bool", "value": "TRUE"},
    {"name": "motto", "type": "string", "value": "He said \"hi\" \\ back\nnext line \u00e9\ud83d\ude00"},
    {"name": "end", "type": "int", "value": "1"}
  ],
  "fps": 200,
  "controls": [
    {"name": "left", "id": 0, "key": "LEFT", "gpioEsp32": 12},
    {"name": "fire", "id": 5, "key": "SPACE", "gpioS3": 4}
  ]
})";

// The order of the prints is the order of the expected output in the first test, so the two must
// be changed together. Score and motto are overwritten just before the reset, to show that
// SceneGameReset brings back the starting values and not the current ones.
const QByteArray MainKvo =
    "import \"SceneRuntime.gen.kvo\"\r\n"
    "SceneInputMap()\r\n"
    "println(sceneGame.motto)\r\n"
    "println(sceneGame.score)\r\nprintln(sceneGame.lives)\r\nprintln(sceneGame.health)\r\n"
    "println(sceneGame.maxHealth)\r\nprintln(sceneGame.coins)\r\nprintln(sceneGame.ratio)\r\n"
    "println(sceneGame.alive)\r\nprintln(sceneGame.end_)\r\n"
    "println(SCENE_GAME_HEALTH0)\r\nprintln(Display.fps)\r\n"
    "SceneGameLoseLife()\r\nprintln(sceneGame.lives)\r\nprintln(sceneGame.health)\r\n"
    "sceneGame.motto = \"changed\"\r\nsceneGame.score = 9\r\n"
    "SceneGameReset()\r\nprintln(sceneGame.score)\r\nprintln(sceneGame.lives)\r\nprintln(sceneGame.motto)\r\n";

// The motto as the program prints it: the accent and the emoji in UTF-8, and the line end that
// println adds.
const QByteArray Motto = "He said \"hi\" \\ back\nnext line \xc3\xa9\xf0\x9f\x98\x80\n";

class SceneGenProject : public ProjectFixture {
protected:
    void SetUp() override {
        ProjectFixture::SetUp();
        // The settings store outlives a single test, so anything an earlier one left in it is
        // dropped before the new project is used.
        uSceneCodeGen::DiscardGameSettings();
        write("Scenes/Game.json", GameJson);
        write("Scenes/Level.scn", R"({"version": 2, "name": "Level 1"})");
        write("Code/main.kvo", MainKvo);
        manager->AddSceneFile(path("Scenes/Level.scn"), root("Scenes")->ID);
        manager->AddCodeFile(path("Code/main.kvo"), root("Code")->ID);
        // kivo-scenegen is a process of its own and finds the nodes only in the saved project
        // file.
        manager->SaveProjectFile("Demo.kpr");
    }
    void TearDown() override {
        // Edits still marked as modified would keep the store from reading the next project's
        // file.
        uSceneCodeGen::DiscardGameSettings();
        ProjectFixture::TearDown();
    }
    // kivo-scenegen's exit code and standard output.
    int sceneGen(const QStringList& args, QByteArray* out = nullptr) {
        QProcess p;
        // The tool sees what is on disk, not the manager or the settings store of this test, so a
        // change must be saved before it can count.
        p.start(KIVO_SCENEGEN_BINARY, args);
        p.waitForFinished(60000);
        if (out) *out = p.readAllStandardOutput();
        return p.exitCode();
    }
};
}  // namespace

TEST_F(SceneGenProject, TheRuntimeCompilesAndRunsWithTheRepairedValues) {
    std::int32_t rooms = 0;
    QString error;
    EXPECT_TRUE(uSceneCodeGen::BuildScenes(rooms, error)) << error.toStdString();
    const QByteArray library = read("Code/SceneRuntime.gen.kvo");
    ASSERT_FALSE(library.isEmpty());
    EXPECT_TRUE(library.contains("Display.fps = 120\r\n"));
    EXPECT_TRUE(library.contains("func SceneGameLoseLife()\r\n"));
    // The variable is called end in the settings and gets an underscore in the generated code.
    EXPECT_TRUE(library.contains("    var end_ = 1\r\n"));

    // Removed so that the comparison below reads what the tool wrote and not what the library
    // left.
    QFile::remove(path("Code/SceneRuntime.gen.kvo"));
    QByteArray out;
    EXPECT_EQ(sceneGen({path("")}, &out), 0) << out.constData();
    // The room's file is named after the scene's name, Level 1 with its space replaced, and not
    // after Level.scn.
    EXPECT_TRUE(out.endsWith("\nwrote Code/Level_1.gen.kvo\nwrote Code/SceneRuntime.gen.kvo\n")) << out.constData();
    EXPECT_EQ(read("Code/SceneRuntime.gen.kvo"), library);

    // Lives and health both start at 3, the latter because 7 is limited by maxHealth. Losing a
    // life gives 2 and a health of 3, and the reset returns to a score of 0 and 3 lives.
    const QByteArray expected = Motto + "0\n3\n3\n3\n5\n2.5\ntrue\n1\n3\n120\n2\n3\n0\n3\n" + Motto;
    EXPECT_EQ(RunKivoProgram(path("Code")), expected) << library.constData();
}

TEST_F(SceneGenProject, ExitCodesAndLines) {
    QByteArray out;
    // Exit code 2 means that there is no project to work on; a project that fails to build gives
    // 1.
    EXPECT_EQ(sceneGen({}, &out), 2);
    EXPECT_EQ(sceneGen({path("nothing-here")}, &out), 2);
    EXPECT_EQ(sceneGen({"--features", path("Demo.kpr")}, &out), 0);
    EXPECT_TRUE(out.contains("\nSceneGameLoseLife\n")) << out.constData();

    write("Scenes/Level.scn", "{\"name\": ");
    EXPECT_EQ(sceneGen({path("")}, &out), 1);
    // The same reason appears twice, as an indented line of the build's output and again in the
    // closing error line.
    EXPECT_TRUE(out.startsWith("      ERROR: Could not read Level.scn: ")) << out.constData();
    EXPECT_TRUE(out.contains("\nerror: Could not read Level.scn: ")) << out.constData();
    // A scene node without its file (or with a folder in its place) is no
    // empty room: nothing is generated from it.
    for (const QString& f : QDir(path("Code")).entryList({"*.gen.kvo"})) QFile::remove(path("Code/" + f));
    for (const bool folderInstead : {false, true}) {
        QFile::remove(path("Scenes/Level.scn"));
        if (folderInstead) QDir().mkpath(path("Scenes/Level.scn"));
        EXPECT_EQ(sceneGen({path("")}, &out), 1);
        const QByteArray reason = folderInstead ? "it is not a file" : "the file does not exist";
        EXPECT_TRUE(out.startsWith("      ERROR: Could not read Level.scn: " + reason + "\n")) << out.constData();
        EXPECT_TRUE(out.endsWith("\nerror: Could not read Level.scn: " + reason + "\n")) << out.constData();
        EXPECT_TRUE(QDir(path("Code")).entryList({"*.gen.kvo"}).isEmpty()) << out.constData();
    }
    // QFile::remove does not delete a folder, and this one would block the write to the same path
    // below.
    QDir(path("Scenes/Level.scn")).removeRecursively();

    QFile::remove(path("Code/SceneRuntime.gen.kvo"));
    write("Scenes/Level.scn", R"({"version": 2, "name": "Level 1"})");
    // Game settings that cannot be read (cut short, or a FIFO) stop the build
    // before any room is written: no file of the last build changes.
    write("Code/Level_1.gen.kvo", "// the last build's room\r\n");
    for (const bool fifo : {false, true}) {
        // The second round needs the path to be free, because mkfifo fails on a name that exists.
        QFile::remove(path("Scenes/Game.json"));
        if (fifo)
            ASSERT_EQ(mkfifo(QFile::encodeName(path("Scenes/Game.json")).constData(), 0600), 0);
        else
            write("Scenes/Game.json", GameJson.left(120));
        EXPECT_EQ(sceneGen({path("")}, &out), 1);
        EXPECT_TRUE(out.contains("\nerror: Scenes/Game.json: ")) << out.constData();
        // The kind of file has to be checked before it is opened: with no writer on the FIFO, a
        // plain read would wait until the process is given up on.
        if (fifo) EXPECT_TRUE(out.contains("it is not a regular file")) << out.constData();
        EXPECT_FALSE(out.contains("wrote ")) << out.constData();
        EXPECT_FALSE(exists("Code/SceneRuntime.gen.kvo"));
        EXPECT_EQ(read("Code/Level_1.gen.kvo"), "// the last build's room\r\n");
    }
}

TEST_F(SceneGenProject, ClashingVariablesAndTheGamepadDriverAreWarnedOf) {
    TSceneGame& game = uSceneCodeGen::GameSettings();
    // Characters that an identifier cannot hold are replaced or dropped, so the first two names
    // both end as my_var and score! as the built-in score. The name that comes first keeps the
    // identifier, and the later one is left out with a warning.
    game.AddVariable("my var");
    game.AddVariable("my-var");
    game.AddVariable("score!");
    game.gamepad.enable = true;
    // The tool reads Game.json, so the edits must reach the file before it runs.
    uSceneCodeGen::SaveGameSettings();
    // The per-user copy of the IDE's driver library.
    WriteTextFile(userData.filePath("KivoIDE/DriversI2C/input/DRV_SEESAW_GAMEPAD.kvo"),
                  ReadTextFile(QString(KIVO_DRIVERS_I2C) + "/input/DRV_SEESAW_GAMEPAD.kvo"));
    QByteArray out;
    // Warnings alone do not change the exit code.
    EXPECT_EQ(sceneGen({path("")}, &out), 0);
    EXPECT_TRUE(out.contains(
        "warning: game variable \"my-var\" not emitted: its identifier my_var is taken by \"my var\"\n"))
        << out.constData();
    EXPECT_TRUE(out.contains("warning: game variable \"score!\" not emitted: its identifier score is taken by \"score\"\n"));
    EXPECT_TRUE(out.contains("\nScene editor: I2C gamepad driver copied to Code/Drivers/DRV_SEESAW_GAMEPAD.kvo\n"))
        << out.constData();
    EXPECT_EQ(read("Code/Drivers/DRV_SEESAW_GAMEPAD.kvo"),
              ReadTextFile(QString(KIVO_DRIVERS_I2C) + "/input/DRV_SEESAW_GAMEPAD.kvo"));
    const QByteArray text = read("Code/SceneRuntime.gen.kvo");
    EXPECT_EQ(text.count("    var my_var = "), 1);
}

TEST_F(SceneGenProject, ABrokenGameJsonIsNeverOverwritten) {
    // The comma before the closing brace makes this invalid JSON.
    const QByteArray broken = "{\"version\": 1, \"fps\": 30,}";
    write("Scenes/Game.json", broken);
    TSceneGame& game = uSceneCodeGen::GameSettings();
    EXPECT_TRUE(game.ReadOnly);
    const QString error = uSceneCodeGen::GameSettingsError();
    EXPECT_FALSE(error.isEmpty());
    // The store hands out the same object on each of these calls, so a reference taken earlier
    // still refers to the current settings.
    EXPECT_EQ(&uSceneCodeGen::GameSettings(), &game);
    EXPECT_FALSE(uSceneCodeGen::GameSettingsError().isEmpty()) << "the error stays with the stamp";
    try {
        uSceneCodeGen::SharedRuntimeText({}, nullptr);
        ADD_FAILURE() << "generation went on";
    } catch (const EIdeError& e) {
        EXPECT_EQ(e.Message, "Scenes/Game.json: " + error);
    }
    try {
        uSceneCodeGen::SaveGameSettings();
        ADD_FAILURE() << "saved over the broken file";
    } catch (const EIdeError& e) {
        EXPECT_EQ(e.Message, "Scenes/Game.json could not be read (" + error + "); it is not overwritten.");
    }
    EXPECT_EQ(read("Scenes/Game.json"), broken);
    write("Scenes/Game.json", "{\"version\": 1, \"fps\": 30, \"controls\": []}  ");
    // The new content is picked up without a discard, which clears both the error and the ReadOnly
    // mark.
    EXPECT_TRUE(uSceneCodeGen::GameSettingsError().isEmpty());
    EXPECT_EQ(uSceneCodeGen::GameSettings().fps, 30);
    EXPECT_FALSE(uSceneCodeGen::GameSettings().ReadOnly);
}

TEST_F(SceneGenProject, TheStoreFollowsTheFileButNeverDropsEdits) {
    TSceneGame& game = uSceneCodeGen::GameSettings();
    EXPECT_EQ(game.fps, 120);
    EXPECT_TRUE(game.ControlsInFile);
    write("Scenes/Game.json", "{\"fps\": 25, \"controls\": []}");
    EXPECT_EQ(uSceneCodeGen::GameSettings().fps, 25);
    // With unsaved edits the store stops following the file, so the 26 written next is not seen
    // until the edits are discarded.
    game.Modified = true;
    write("Scenes/Game.json", "{\"fps\": 26, \"controls\": []}");
    EXPECT_EQ(uSceneCodeGen::GameSettings().fps, 25);
    uSceneCodeGen::DiscardGameSettings();
    EXPECT_EQ(uSceneCodeGen::GameSettings().fps, 26);
    bool isGame = false;
    EXPECT_NE(uSceneCodeGen::FindVariableRef(nullptr, "game.score", isGame), nullptr);
    EXPECT_TRUE(isGame);
    // The game prefix alone sets isGame, even when no such variable exists, so a caller can tell
    // an unknown game variable from an unknown scene one.
    EXPECT_EQ(uSceneCodeGen::FindVariableRef(nullptr, "game.nothing", isGame), nullptr);
    EXPECT_TRUE(isGame);
    // Without the prefix the game's variables are not searched, although the game does have a
    // score.
    EXPECT_EQ(uSceneCodeGen::FindVariableRef(nullptr, "Score", isGame), nullptr);
    EXPECT_FALSE(isGame);
    // No controls list: the defaults, not marked modified.
    write("Scenes/Game.json", "{\"fps\": 27}");
    EXPECT_EQ(uSceneCodeGen::GameSettings().controls.size(), 5u);
    // Filling in the defaults must not count as an edit, or the store would stop following the
    // file.
    EXPECT_FALSE(uSceneCodeGen::GameSettings().Modified);

    // An empty folder stands for no open project: reading then gives empty settings, while saving
    // is refused.
    manager->ProjectFolder.clear();
    EXPECT_EQ(uSceneCodeGen::GameSettings().fps, 0);
    try {
        uSceneCodeGen::SaveGameSettings();
        ADD_FAILURE();
    } catch (const EIdeError& e) {
        EXPECT_EQ(e.Message, "There is no project open.");
    }
}

TEST_F(SceneGenProject, ANewerGameJsonIsNotMigratedAndACodeLinkOutWritesNothing) {
    write("Scenes/Game.json", "{\"version\": 2, \"fps\": 10}");
    TSceneGame& game = uSceneCodeGen::GameSettings();
    EXPECT_TRUE(game.ReadOnly);
    // The same gap in a file of the current version is filled with five default controls.
    EXPECT_TRUE(game.controls.empty()) << "a newer file is never migrated";
    EXPECT_FALSE(game.Modified);

    QTemporaryDir outside;
    // The real folder is kept under another name, and Code becomes a link to a folder outside the
    // project.
    QDir(path("")).rename("Code", "Code.real");
    ASSERT_EQ(::symlink(QFile::encodeName(outside.path()).constData(), QFile::encodeName(path("Code")).constData()), 0);
    std::int32_t rooms = 0;
    QString error;
    EXPECT_FALSE(uSceneCodeGen::BuildScenes(rooms, error));
    EXPECT_TRUE(error.endsWith("the Code folder leads outside the project")) << error.toStdString();
    // The command line does not get that far: the project itself is refused.
    QByteArray out;
    EXPECT_EQ(sceneGen({path("")}, &out), 2);
    // Checked after both attempts, so neither the library nor the tool may have written through
    // the link.
    EXPECT_TRUE(QDir(outside.path()).isEmpty());
}
