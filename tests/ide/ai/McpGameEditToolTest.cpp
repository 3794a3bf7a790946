// The game tools on the real Scene Editor: each call one step of the Game
// tab's own undo, refusals that leave the game settings as they were, and
// nothing written until a save.
#include "McpSceneSupport.h"

#include "scenes/catalogue/uSceneComponents.h"

namespace {

// Sends the tools that set and remove game variables, controls and settings to the live scene
// editor, and compares both the answer and the settings left behind. The rows of each table go
// through call(), which takes a snapshot, runs the tool and then either expects nothing to have
// moved or undoes the edit. A row therefore leaves no trace for the next one. Where a later row
// needs an edit to last, the test calls tool() directly, so the order of the lines matters within
// a test.
class McpGameEditToolTest : public McpSceneFixture {
protected:
    static TSceneGame& game() { return uSceneCodeGen::GameSettings(); }
    static TSceneHistory& history() { return EnsureSceneEditor()->History; }

    // A refusal (check empty) changes nothing; an edit is checked, then one
    // Undo of the Game tab gives back the settings before it.
    void call(const char* name, const McpJson& args, const QString& reply, const std::function<void()>& check = {}) {
        // The rows share the expectations below, so the trace is what tells which row failed.
        SCOPED_TRACE(reply.toStdString());
        const QString before = game().AsText();
        // Kept apart from the text, so a refusal that merely marks the settings as modified is
        // caught too.
        const bool modified = game().Modified;
        const qsizetype depth = history().GameUndo.size();
        const McpJson r = tool(name, args);
        if (!check) {
            EXPECT_TRUE(isError(r));
            EXPECT_EQ(text(r), reply);
            EXPECT_EQ(game().AsText(), before);
            EXPECT_EQ(game().Modified, modified);
            EXPECT_EQ(history().GameUndo.size(), depth);
            return;
        }
        // A failed assert leaves only this function, and the following rows still run. It also
        // keeps the undo below from taking back an older step when the tool added none.
        ASSERT_FALSE(isError(r)) << text(r).toStdString();
        EXPECT_TRUE(text(r).startsWith(reply)) << text(r).toStdString();
        EXPECT_TRUE(text(r).contains("\nNot saved yet: the user sees it in the Game tab of the Scene Editor and can "
                                     "undo it there; build and run save it.\n"));
        // Has to run before the undo, while the edit is still in place.
        check();
        EXPECT_FALSE(exists("Scenes/Game.json"));
        // Exactly one more step: an edit recorded in two steps would be only half taken back by
        // the single undo that follows.
        EXPECT_EQ(history().GameUndo.size(), depth + 1);
        EXPECT_TRUE(EnsureSceneEditor()->GameUndoRedo(false));
        EXPECT_EQ(game().AsText(), before);
    }
};

TEST_F(McpGameEditToolTest, VariablesTable) {
    // The name is given with its "game." prefix but is stored as "coins". No type is given either,
    // so it follows from the JSON value: 3 makes an int, and in the next rows true makes a bool
    // and 2.5 a float.
    call("game_set_variable", {{"name", "game.coins"}, {"value", 3}},
         "Added the game variable:\n  coins (int) = 3\nIt keeps its value from room to room. A rule of any scene "
         "names it game.coins.\n",
         [] { EXPECT_NE(game().FindVariable("coins"), nullptr); });
    call("game_set_variable", {{"name", "flag"}, {"value", true}}, "Added the game variable:\n  flag (bool) = true", [] {});
    call("game_set_variable", {{"name", "speed"}, {"value", 2.5}}, "Added the game variable:\n  speed (float) = 2.5",
         [] {});
    // score exists in a new game, so the answer is "Changed" and not "Added".
    call("game_set_variable", {{"name", "score"}, {"value", 5}}, "Changed. The game variable is now:\n  score (int) = 5",
         [] {});
    call("game_set_variable", {{"name", "health"}, {"value", 2}}, "Changed.", [] {});
    // The row above may change the value of score; its type is fixed.
    call("game_set_variable", {{"name", "score"}, {"type", "float"}},
         "\"score\" is one of the four variables every game has (score, lives, health and maxHealth): it is int, and "
         "only its starting value changes.");
    call("game_set_variable", {{"name", "score"}}, "There is already a game variable called \"score\". Give type or "
                                                   "value to change it.");
    call("game_set_variable", {{"name", "n"}, {"type", "bool"}, {"value", "yes"}},
         "The game variable \"n\" is of type bool and cannot start at \"yes\", which is not true or false: give a "
         "value of its type, or change the type.");
    call("game_set_variable", McpJson::object(), "name is missing: the name of the game variable, without \"game.\".");
    // Arguments that are no object at all get the short text, while an empty object gets the
    // longer one above. Refusals are compared whole, so the two cannot be swapped.
    call("game_set_variable", McpJson::array({"x"}), "name is missing.");
    call("game_remove_variable", {{"name", "score"}}, "\"score\" is one of the four variables every game has: it "
                                                      "cannot be removed.");
    call("game_remove_variable", {{"name", "nope"}}, "The game has no variable called \"nope\".");
}

TEST_F(McpGameEditToolTest, ControlsTable) {
    // With only a name given, the key falls back to SPACE.
    call("game_set_control", {{"name", "fire"}}, "Added the control:\n  ", [] {
        const TSceneControl* c = game().FindControl("fire");
        // Leaves only the lambda, before the null pointer would be read; call() goes on to its
        // undo.
        ASSERT_NE(c, nullptr);
        EXPECT_EQ(c->key, "SPACE");
    });
    // The row above has undone its own "fire", so it is added again here, this time to stay for
    // the rows below.
    ASSERT_FALSE(isError(tool("game_set_control", {{"name", "fire"}})));
    call("game_set_control", {{"name", "fire"}}, "There is already a control called \"fire\". Give key, gpio_esp32, "
                                                 "gpio_s3, gpio_p4, gpio_s31 or pad to change it.");
    // Key and pad are accepted in any case seen here and the pad is stored in its listed spelling:
    // "start" becomes "Start". A pin of -1 means no button.
    call("game_set_control", {{"name", "fire"}, {"key", "space"}, {"gpio_s3", -1}, {"pad", "start"}},
         "Changed. The control is now:\n", [] {
             EXPECT_EQ(game().FindControl("fire")->pad, "Start");
             EXPECT_EQ(game().FindControl("fire")->gpioS3, -1);
         });
    // The expected list comes from the same source as the valid names, so a new key needs no
    // change here.
    QStringList keys;
    uSceneComponents::FillKeyNames(keys);
    call("game_set_control", {{"name", "fire"}, {"key", "F1"}},
         "\"F1\" is not the name of a key. The names: " + keys.join(", ") + ".");
    // 64 is the first number past the range, 1e20 fits no integer type, and 2.5 is not whole.
    for (const McpJson& pin : {McpJson(64), McpJson(1e20), McpJson(2.5)})
        call("game_set_control", {{"name", "fire"}, {"gpio_s3", pin}},
             "gpio_s3 must be a GPIO number from 0 to 63, or -1 for no button on that board.");
    call("game_set_control", {{"name", "fire"}, {"pad", "Z"}},
         "\"Z\" is not a button of the gamepad. The buttons: A, B, X, Y, Start, Select, joyLeft, joyRight, joyUp, "
         "joyDown; \"\" for none.");
    // Both edits must last: "fire" has to hold button A and "jump2" has to exist before the clash
    // below can arise. That clash is found although the pad is given as "a".
    ASSERT_FALSE(isError(tool("game_set_control", {{"name", "fire"}, {"pad", "A"}})));
    ASSERT_FALSE(isError(tool("game_set_control", {{"name", "jump2"}})));
    call("game_set_control", {{"name", "jump2"}, {"pad", "a"}}, "The gamepad button A is already on \"fire\": a button "
                                                                "drives one control.");
    // Fills the free ids, naming each control after the current count so that the names differ.
    // The assert also ends the loop: if an add failed, the free id would stay and the loop would
    // never finish.
    while (game().FreeControlId() >= 0)
        ASSERT_FALSE(isError(tool("game_set_control", {{"name", QString("c%1").arg(game().controls.size()).toStdString()}})));
    call("game_set_control", {{"name", "one_more"}}, "A game can have at most 14 controls, and this one has them all.");
    call("game_remove_control", {{"name", "nothing"}}, "The game has no control called \"nothing\".");
}

TEST_F(McpGameEditToolTest, SettingsTable) {
    call("game_set_settings", {{"fps", 30}}, "The game now runs at 30 frames per second: the generated code sets "
                                             "Display.fps once, when the game starts.\n",
         [] { EXPECT_EQ(game().fps, 30); });
    // Set again without an undo, so that the next row asks for the rate the game already has.
    ASSERT_FALSE(isError(tool("game_set_settings", {{"fps", 30}})));
    call("game_set_settings", {{"fps", 30}}, "The game already runs at 30 frames per second.");
    call("game_set_settings", {{"fps", 15}}, "The game now runs at 15 frames per second: the generated code sets "
                                             "Display.fps once, when the game starts.\nBelow 20 frames per second a "
                                             "room with physics runs in slow motion.\n",
         [] {});
    // One past the limit, a number too large for an integer, and a text that only looks like a
    // number.
    for (const McpJson& fps : {McpJson(121), McpJson(1e20), McpJson("30")})
        call("game_set_settings", {{"fps", fps}}, "fps must be a whole number from 0 to 120: 30 is usual, and 0 leaves "
                                                  "it to the code of the game.");
    // The address alone is refused while the gamepad is off; the next row gives the same address
    // together with gamepad true and is accepted.
    call("game_set_settings", {{"gamepad_address", 81}},
         "The gamepad of the game is off, and its address, its dead zone and its bus are only kept while it is on: "
         "give gamepad true as well.");
    call("game_set_settings", {{"gamepad", true}, {"gamepad_address", 81}},
         "The I2C gamepad of the game is on: on a board whose profile has the pins of the I2C bus (board_info shows "
         "them) the generated code reads it, and each control answers to its pad button as well as to its key. On "
         "this computer there is no gamepad, and the keys answer.\nNo control of the game has a gamepad button yet: "
         "give each one its pad with game_set_control.\n",
         [] { EXPECT_EQ(game().gamepad.address, 81); });
    call("game_set_settings", McpJson::object(), "Nothing to change: give fps (the frames per second of the game, 0 "
                                                 "to 120) or gamepad (true switches on the I2C gamepad of the game).");
    // A null argument is answered like an empty object, but with the shorter text.
    call("game_set_settings", McpJson(), "Nothing to change: give fps or gamepad.");
}

}  // namespace
