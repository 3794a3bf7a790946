// The text of Code/SceneRuntime.gen.kvo: which pieces are kept, the game
// section, the controls and the I2C gamepad.
#include "SceneTestSupport.h"

#include "scenes/codegen/uSceneCodeGen.h"

using namespace uSceneCodeGen;

namespace {
// Splits on CR LF and checks that the text ends with one, which shows as an empty last piece; that
// piece is dropped. EXPECT is used because ASSERT cannot leave a function that returns a value.
QStringList crlfLines(const QString& text) {
    QStringList lines = text.split("\r\n");
    EXPECT_EQ(lines.last(), "");
    lines.removeLast();
    return lines;
}
}  // namespace

TEST(SharedRuntime, NothingNamedLeavesEveryPieceOut) {
    TestCatalogueScope catalogue;
    TSceneGame game;
    const QString text = SharedRuntimeText({}, &game);
    const QStringList lines = crlfLines(text);
    EXPECT_EQ(lines[0], "// =============================================================================");
    EXPECT_TRUE(lines.contains("use Sprite, Scene, Math, Input"));
    EXPECT_FALSE(lines.contains("use Display"));
    EXPECT_TRUE(lines.contains("struct SceneGameVars"));
    EXPECT_TRUE(lines.contains("    // The game has no controls yet (Game > Controls)."));
    EXPECT_TRUE(lines.contains("//     SceneGameReset()      a new game: every game variable back to its start value"));
    EXPECT_TRUE(lines.contains("//     SceneTick SceneTag SceneEntity"));
    // The bare name is in the comment that lists the pieces left out, so the search is for the
    // definition.
    EXPECT_FALSE(text.contains("func SceneTick"));
}

TEST(SharedRuntime, KeptPiecesPullInWhatTheyName) {
    TestCatalogueScope catalogue;
    TSceneGame game;
    game.fps = 30;
    // Only three names are asked for. The rest has to come in through the text of the kept pieces:
    // SceneTick is here only because the body of SceneTag calls it.
    const QString text = SharedRuntimeText({"health", "SceneGameLoseLife", "SceneTag"}, &game);
    // The health behaviour names SceneGameClamp; SceneGameLoseLife names
    // SCENE_GAME_HEALTH0; SceneTag names SceneTick.
    for (const char* wanted : {"func SceneGameClamp()\r\n", "const SCENE_GAME_HEALTH0 = 3    // health at the start of each life\r\n",
                               "func SceneGameLoseLife()\r\n", "// --- Health ------------------------------------------------\r\n",
                               "func SceneTick(room)\r\n", "func SceneTag(room, s, tag)\r\n", "Display.fps = 30\r\n", "use Display\r\n"})
        EXPECT_TRUE(text.contains(wanted)) << wanted;
    EXPECT_FALSE(text.contains("struct SceneEntity\r\n"));
    // Nothing kept names SceneEntity, so it now stands alone on the line that held three names in
    // the test above; the line end in the search shows that no other name follows.
    EXPECT_TRUE(text.contains("//     SceneEntity\r\n"));
    EXPECT_FALSE(text.contains("//     SceneGameLoseLife()"));
    // A piece's own lines end with CR LF, as every other line of the file.
    EXPECT_TRUE(text.contains("// One frame of the room.\r\nfunc SceneTick(room)\r\n    room.elapsed = room.elapsed + 1\r\n"
                              "end\r\n\r\nfunc SceneTag(room, s, tag)\r\n    SceneTick(room)\r\nend\r\n\r\n"));
    // With the pairs gone, any CR or LF left over stood alone, such as the first CR of CR CR LF.
    const QString noCrLf = QString(text).remove("\r\n");
    EXPECT_FALSE(noCrLf.contains('\r') || noCrLf.contains('\n'));
}

TEST(SharedRuntime, ControlsGpioAndNamesWithLineBreaks) {
    TSceneGame game;
    game.AddControl("left", "LEFT")->gpioS3 = 4;
    // A control's name ends up in a // comment. A line break kept there would end the comment and
    // turn the println into code, so it has to come out as a space.
    game.AddControl("jump\nprintln(\"pwned\")", "SPACE");
    game.AddControl("none", " ");
    const QStringList lines = crlfLines(SharedRuntimeText({}, &game));
    const int at = lines.indexOf("func SceneInputMap()");
    ASSERT_GE(at, 0);
    // The first number in Input.map is the control's place in the game, left 0 and jump 1, in both
    // branches. Only left has an S3 pin, so jump is missing there, and the blank key of "none"
    // gives no line at all.
    const QStringList expected = {
        "func SceneInputMap()",
        "    if (platform() == HW_ESP32S3) then",
        "        Input.map(0, 4)    // left",
        "    elsif (platform() != HW_WIN32 and platform() != HW_WEB and platform() != HW_ESP32S31) then",
        "        // No GPIO buttons for this board in Game > Controls: no input,",
        "        // because Input.map with a key name would stop the VM here.",
        "        println(\"Controls: no GPIO buttons for this board in Game > Controls, so no input\")",
        "    else",
        "        Input.map(0, \"LEFT\")    // left",
        "        Input.map(1, \"SPACE\")    // jump println(\"pwned\")",
        "    end",
        "end"};
    EXPECT_EQ(lines.mid(at, expected.size()), expected);
}

TEST(SharedRuntime, GamepadOnTwoBoardsAndOpenBusBothWays) {
    // The first four numbers come back as the arguments of I2C.init, the sixth value as the
    // profile name in its comment, where the line break becomes a space and the quotes stay.
    SetI2CBusLookup([](const QString&, const QString&, const QString& chip, TESP32I2CBus& bus) {
        if (chip == "ESP32") bus = {0, 21, 22, 400000, "p1", "Main \"board\"\n", "ESP32"};
        else if (chip == "ESP32-S3") bus = {1, 8, 9, 100000, "p2", "S3 kit", "ESP32-S3"};
        else return false;
        return true;
    });
    TSceneGame game;
    game.gamepad.enable = true;
    game.AddControl("fire", "SPACE")->pad = "A";
    // A button gets a bind line of its own, while the stick directions share one bindAxes call:
    // left carries this control's number 1, and -1 marks a direction without a control.
    game.AddControl("left", "LEFT")->pad = "joyLeft";
    QStringList lines = crlfLines(SharedRuntimeText({}, &game));
    EXPECT_TRUE(lines.contains("import \"Drivers/DRV_SEESAW_GAMEPAD.kvo\"    // I2C gamepad (Game > Controls)"));
    for (const char* line : {"    if (platform() == HW_ESP32) then", "        I2C.init(0, 21, 22, 400000)    // profile \"Main \"board\" \"",
                             "    elsif (platform() == HW_ESP32S3) then", "        bus = 1",
                             "        I2C.init(1, 8, 9, 100000)    // profile \"S3 kit\"", "    gp.configureAddress(80)    // 0x50",
                             "        println(\"Gamepad: not found at 0x50 (error \", gp.getLastError(), \"), keys and GPIO only\")",
                             "    gp.bind(0, gp.BTN_A)    // fire", "    gp.bindAxes(1, -1, -1, -1, 200)    // left, right, up, down: left, -, -, -",
                             "    if (SceneGamepadSetup()) then"})
        EXPECT_TRUE(lines.contains(line)) << line;
    // The game now does the I2C.init itself, but the bus number is still set per board, since the
    // S3 kit is on bus 1.
    game.gamepad.openBus = true;
    lines = crlfLines(SharedRuntimeText({}, &game));
    EXPECT_TRUE(lines.contains("    // The game opens the I2C bus itself (\"The game opens the bus\")."));
    EXPECT_TRUE(lines.contains("    if (platform() == HW_ESP32S3) then bus = 1 end    // profile \"S3 kit\""));
    EXPECT_FALSE(lines.join("\n").contains("I2C.init"));
    // The lookup is set outside the game object and outlasts it, so clearing it gives the case
    // without pins and also keeps this one from reaching later tests.
    SetI2CBusLookup(nullptr);
    game.gamepad.openBus = false;
    lines = crlfLines(SharedRuntimeText({}, &game));
    EXPECT_TRUE(lines.contains("    // No I2C pins for the boards of this build (Config > ESP32, I2C Bus)."));
}

TEST(SharedRuntime, ClashingVariableNamesKeepTheFirst) {
    TSceneGame game;
    game.AddVariable("my var");
    // The space and the hyphen both become an underscore, so the two names meet at my_var.
    game.AddVariable("my-var");
    const QStringList lines = crlfLines(SharedRuntimeText({}, &game));
    EXPECT_EQ(lines.filter("    var my_var = ").size(), 1);
    EXPECT_TRUE(lines.contains("// game variable \"my-var\" not emitted: its identifier my_var is taken by \"my var\""));
}
