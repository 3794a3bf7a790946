// The game tools: the variables, controls, frame rate and gamepad that every
// scene of the game shares, changed through the Scene Editor's Game tab as
// one undoable step.
#include "ai/uMcpResourcesSceneEdit.h"

#include "scenes/codegen/uSceneCodeGen.h"
#include "scenes/catalogue/uSceneComponents.h"
#include "scenes/editor/uSceneEditorAi.h"
#include "scenes/model/uSceneTypes.h"

#include <cmath>

namespace {

// Drops one leading "game.", in upper or lower case: "Game.score" becomes "score", and "score"
// comes back as it is. Rules write the prefix, but the list of variables is searched without it.
QString WithoutGamePrefix(QString name) {
    if (name.startsWith("game.", Qt::CaseInsensitive)) name = name.mid(5);
    return name;
}

// Joins notes with a newline, which GameEditTool splits again so that each note becomes a line of
// the answer. SetSettings needs this because one call can raise two notes; the other handlers
// assign edit.Note directly, as they have one at most.
void AddNote(TGameEdit& edit, const QString& note) { edit.Note = edit.Note.isEmpty() ? note : edit.Note + "\n" + note; }

// Adds the variable or changes the one that is there. SetVariableArgs does both and records in
// edit.Existed which it was, so that Report can choose between "Changed" and "Added".
void SetVariable(QString& error, TSceneGame& game, TGameEdit& edit) {
    const QString name = WithoutGamePrefix(ArgText(edit.Arguments, "name"));
    if (ArgText(edit.Arguments, "name").isEmpty()) {
        error = "name is missing: the name of the game variable, without \"game.\".";
        return;
    }
    TSceneVariable* known = game.FindVariable(name);
    // A variable that was found is passed on under its stored name, so the edit goes to that entry
    // however the argument was spelled. Only an unknown name is used as given.
    TSceneVariable* variable =
        SetVariableArgs(error, edit.Arguments, known ? known->name : name, "game variable",
                        uSceneTypes::IsFixedGameVariable(name), game.variables, edit.Existed);
    if (!variable) return;
    // The name is taken from the variable and not from the argument, because Report looks it up
    // again with FindVariable.
    edit.Name = variable->name;
    if (SceneSameText(edit.Name, "health") || SceneSameText(edit.Name, "maxHealth"))
        edit.Note = "health is kept between 0 and maxHealth when the game is saved.";
}

// Removes a variable the user added. The fixed ones are refused, and rules that use the name are
// not searched or changed: the note tells where they will show up.
void RemoveVariable(QString& error, TSceneGame& game, TGameEdit& edit) {
    const QString name = WithoutGamePrefix(ArgText(edit.Arguments, "name"));
    if (ArgText(edit.Arguments, "name").isEmpty()) {
        error = "name is missing: the name of the game variable.";
        return;
    }
    TSceneVariable* variable = game.FindVariable(name);
    if (!variable) {
        error = "The game has no variable called \"" + name + "\".";
        return;
    }
    // The test uses the stored name of the variable that was found, so another spelling in the
    // argument makes no difference.
    if (uSceneTypes::IsFixedGameVariable(variable->name)) {
        error = "\"" + variable->name + "\" is one of the four variables every game has: it cannot be removed.";
        return;
    }
    // Name and note are filled before EraseOwned, because variable points at the very entry that
    // is erased and must not be read afterwards.
    edit.Name = variable->name;
    edit.Note = "A rule of any scene that still names game." + variable->name +
                " shows it among the problems of that scene.";
    EraseOwned(game.variables, variable);
}

// Finds the control or adds it, then applies each argument that was given and leaves the other
// fields alone. The first bad value ends the call with error set, while earlier arguments may
// already be written to game, so a caller has to treat game as unusable when error is not empty.
void SetControl(QString& error, TSceneGame& game, TGameEdit& edit) {
    const McpJson& args = edit.Arguments;
    const QString name = ArgText(args, "name");
    if (name.isEmpty()) {
        error = "name is missing: the name of the control (\"jump\", \"fire\").";
        return;
    }
    // Counts the arguments applied, plus one for a new control. It does not compare values: giving
    // the key a control already has still counts as a change.
    int changes = 0;
    TSceneControl* control = game.FindControl(name);
    if (control) {
        edit.Existed = true;
    } else {
        QString message;
        if (!uSceneComponents::CheckVariableName(name, message)) {
            // Control names obey the same rule as variable names, so the check is shared and only
            // the word in its message is swapped.
            error = message.replace("variable", "control");
            return;
        }
        // A new control starts on SPACE, so a call with nothing but a name is complete. A null
        // result means the game has no room for another control.
        control = game.AddControl(name, "SPACE");
        if (!control) {
            error = "A game can have at most 14 controls, and this one has them all.";
            return;
        }
        ++changes;
    }
    if (GivenArg(args, "key")) {
        // Key names are compared in capitals, so "space" is accepted and stored as "SPACE". For an
        // unknown key the answer lists the valid names, which lets the caller correct the call
        // without asking.
        const QString key = ArgText(args, "key").toUpper();
        if (!uSceneComponents::IsKeyName(key)) {
            QStringList names;
            uSceneComponents::FillKeyNames(names);
            error = "\"" + key + "\" is not the name of a key. The names: " + names.join(", ") + ".";
            return;
        }
        control->key = key;
        ++changes;
    }
    // Pairs each argument with the field it sets, so one loop can check all the boards alike. The
    // pointers lead into control, so the table can only be built once the control has been found
    // or added.
    const std::pair<const char*, std::int32_t*> pins[] = {{"gpio_esp32", &control->gpioEsp32},
                                                          {"gpio_s3", &control->gpioS3},
                                                          {"gpio_p4", &control->gpioP4},
                                                          {"gpio_s31", &control->gpioS31}};
    for (const auto& [key, pin] : pins) {
        const McpJson* v = GivenArg(args, key);
        if (!v) continue;
        std::int64_t n = 0;
        // -1 is inside the range because it means no button on that board. The check also makes
        // the later cast to 32 bits lossless.
        if (!WholeInRange(*v, -1, 63, n)) {
            error = QString(key) + " must be a GPIO number from 0 to 63, or -1 for no button on that board.";
            return;
        }
        *pin = static_cast<std::int32_t>(n);
        ++changes;
    }
    // An empty text is a valid value here and takes the button off the control; leaving pad out
    // keeps the button it has.
    if (const McpJson* v = GivenArg(args, "pad")) {
        if (!v->is_string()) {
            error = "pad must be a text: a button of the gamepad, or \"\" for none.";
            return;
        }
        const QString text = QString::fromStdString(v->get<std::string>()).trimmed();
        const QString button = uSceneTypes::NormalizePadButton(text);
        // NormalizePadButton gives an empty text for a name it does not know, so only a text that
        // was not empty to begin with is an error.
        if (!text.isEmpty() && button.isEmpty()) {
            error = "\"" + text + "\" is not a button of the gamepad. The buttons: A, B, X, Y, Start, Select, joyLeft, "
                                  "joyRight, joyUp, joyDown; \"\" for none.";
            return;
        }
        if (!button.isEmpty())
            for (const auto& other : game.controls)
                if (other->id != control->id && SceneSameText(other->pad.trimmed(), button)) {
                    error = "The gamepad button " + button + " is already on \"" + other->name +
                            "\": a button drives one control.";
                    return;
                }
        control->pad = button;
        ++changes;
        // The button is stored even while the gamepad is off; this only adds a note, since the two
        // settings can be made in either order.
        if (!button.isEmpty() && !game.gamepad.enable)
            edit.Note = "The gamepad of the game is off: until it is switched on (game_set_settings with gamepad "
                        "true), its buttons do nothing.";
    }
    // Only reached for a control that already existed and was named without anything to change,
    // because adding one has counted as a change.
    if (changes == 0) {
        error = "There is already a control called \"" + control->name +
                "\". Give key, gpio_esp32, gpio_s3, gpio_p4, gpio_s31 or pad to change it.";
        return;
    }
    edit.Name = control->name;
}

void RemoveControl(QString& error, TSceneGame& game, TGameEdit& edit) {
    const QString name = ArgText(edit.Arguments, "name");
    if (name.isEmpty()) {
        error = "name is missing: the name of the control.";
        return;
    }
    TSceneControl* control = game.FindControl(name);
    if (!control) {
        error = "The game has no control called \"" + name + "\".";
        return;
    }
    // As with variables, name and note are read before the erase, which ends the use of control.
    // Behaviours that name the control stay as they are.
    edit.Name = control->name;
    edit.Note = "A behaviour of any scene that still names the control \"" + control->name +
                "\" shows it among the problems of that scene.";
    EraseOwned(game.controls, control);
}

// Applies the frame rate and the gamepad settings in one edit. Unlike SetControl it compares each
// value with the present one, so FpsChanged and GamepadChanged are set by real differences alone
// and Report speaks only of those.
void SetSettings(QString& error, TSceneGame& game, TGameEdit& edit) {
    const McpJson& args = edit.Arguments;
    const bool padGiven = GivenArg(args, "gamepad") || GivenArg(args, "gamepad_address") ||
                          GivenArg(args, "gamepad_dead_zone") || GivenArg(args, "gamepad_open_bus");
    const McpJson* fps = GivenArg(args, "fps");
    if (!fps && !padGiven) {
        error = "Nothing to change: give fps (the frames per second of the game, 0 to 120) or gamepad (true switches "
                "on the I2C gamepad of the game).";
        return;
    }
    int changes = 0;
    if (fps) {
        std::int64_t rate = 0;
        if (!WholeInRange(*fps, 0, 120, rate)) {
            error = "fps must be a whole number from 0 to 120: 30 is usual, and 0 leaves it to the code of the game.";
            return;
        }
        if (rate != game.fps) {
            game.fps = static_cast<std::int32_t>(rate);
            edit.FpsChanged = true;
            ++changes;
            // 0 is left out of the range for the slow motion note, because it means the game's own
            // code sets the rate.
            if (rate >= 1 && rate <= 19) AddNote(edit, "Below 20 frames per second a room with physics runs in slow motion.");
        } else if (!padGiven) {
            error = rate > 0 ? QString::asprintf("The game already runs at %d frames per second.", game.fps)
                             : QString("The game already has no frame rate (0).");
            return;
        }
    }
    // The switch is handled before the details, so that the check further down sees the new state:
    // gamepad true and gamepad_address 81 can come in one call.
    if (const McpJson* v = GivenArg(args, "gamepad")) {
        if (!v->is_boolean()) {
            error = "gamepad must be true or false: true switches on the I2C gamepad of the game, false switches it "
                    "off.";
            return;
        }
        if (v->get<bool>() != game.gamepad.enable) {
            game.gamepad.enable = v->get<bool>();
            edit.GamepadChanged = true;
            ++changes;
        }
    }
    // Remembers that an address, dead zone or bus was given, even if its value equals the present
    // one.
    bool detailGiven = false;
    if (const McpJson* v = GivenArg(args, "gamepad_address")) {
        detailGiven = true;
        std::int64_t n = 0;
        if (!WholeInRange(*v, 80, 83, n)) {
            error = "gamepad_address must be 80, 81, 82 or 83 (0x50 to 0x53): 80 unless the A0/A1 jumpers of the "
                    "gamepad are cut.";
            return;
        }
        if (n != game.gamepad.address) game.gamepad.address = static_cast<std::int32_t>(n), edit.GamepadChanged = true, ++changes;
    }
    if (const McpJson* v = GivenArg(args, "gamepad_dead_zone")) {
        detailGiven = true;
        std::int64_t n = 0;
        if (!WholeInRange(*v, 0, 511, n)) {
            error = "gamepad_dead_zone must be a whole number from 0 to 511: how far the joystick goes from its centre "
                    "before a direction counts. 200 is usual.";
            return;
        }
        if (n != game.gamepad.deadZone) game.gamepad.deadZone = static_cast<std::int32_t>(n), edit.GamepadChanged = true, ++changes;
    }
    if (const McpJson* v = GivenArg(args, "gamepad_open_bus")) {
        detailGiven = true;
        if (!v->is_boolean()) {
            error = "gamepad_open_bus must be true or false: true when the code of the game already calls I2C.init.";
            return;
        }
        if (v->get<bool>() != game.gamepad.openBus) game.gamepad.openBus = v->get<bool>(), edit.GamepadChanged = true, ++changes;
    }
    // Tests the state after this call, so gamepad false together with a dead zone is refused as
    // well as a dead zone for a gamepad that was off already.
    if (!game.gamepad.enable && detailGiven) {
        error = "The gamepad of the game is off, and its address, its dead zone and its bus are only kept while it is "
                "on: give gamepad true as well.";
        return;
    }
    if (changes == 0) {
        error = "Nothing changes: the game already has those settings.";
        return;
    }
    // Uses AddNote because the slow motion note may be there already. It also appears when only a
    // detail such as the address changed, as long as no control has a button.
    if (edit.GamepadChanged && game.gamepad.enable &&
        std::none_of(game.controls.begin(), game.controls.end(), [](const auto& c) { return !c->pad.trimmed().isEmpty(); }))
        AddNote(edit, "No control of the game has a gamepad button yet: give each one its pad with game_set_control.");
}

// Describes the result from uSceneCodeGen::GameSettings() and not from the arguments, so the
// values shown are those the game holds after the edit. It must run after an edit without error,
// since it relies on the Name and flags that the handlers set.
void Report(const TGameEdit& edit, TMcpLines& lines) {
    const TSceneGame& game = uSceneCodeGen::GameSettings();
    switch (edit.Tool) {
    case getSetVariable:
        lines << (edit.Existed ? "Changed. The game variable is now:" : "Added the game variable:");
        if (const TSceneVariable* v = game.FindVariable(edit.Name))
            lines << "  " + OneLine(v->name) + " (" + uSceneTypes::VariableTypeText(v->type) + ") = " + OneLine(v->value);
        lines << "It keeps its value from room to room. A rule of any scene names it game." + OneLine(edit.Name) + ".";
        break;
    case getRemoveVariable: lines << "Removed the game variable \"" + OneLine(edit.Name) + "\"."; break;
    case getSetControl:
        lines << (edit.Existed ? "Changed. The control is now:" : "Added the control:");
        if (const TSceneControl* c = game.FindControl(edit.Name)) lines << "  " + ControlText(*c);
        lines << "The behaviours that take a control (platformer, topdown...) name it by its name.";
        break;
    case getRemoveControl: lines << "Removed the control \"" + OneLine(edit.Name) + "\"."; break;
    case getSetSettings:
        if (edit.FpsChanged)
            lines << (game.fps > 0 ? QString::asprintf("The game now runs at %d frames per second: the generated code "
                                                       "sets Display.fps once, when the game starts.",
                                                       game.fps)
                                   : QString("The game no longer sets its frames per second: the code of the game has "
                                             "to set Display.fps."));
        if (edit.GamepadChanged)
            lines << (game.gamepad.enable
                          ? "The I2C gamepad of the game is on: on a board whose profile has the pins of the I2C bus "
                            "(board_info shows them) the generated code reads it, and each control answers to its pad "
                            "button as well as to its key. On this computer there is no gamepad, and the keys answer."
                          : "The I2C gamepad of the game is off: the pad buttons of the controls do nothing.");
        break;
    default: break;
    }
}

}  // namespace

// Runs the handler for the tool on the game it is given. An empty error afterwards means success,
// which is why it is cleared first; edit carries the arguments in and the name, flags and notes
// out.
void ApplyGameEdit(QString& error, TSceneGame& game, TGameEdit& edit) {
    error.clear();
    switch (edit.Tool) {
    case getSetVariable: SetVariable(error, game, edit); break;
    case getRemoveVariable: RemoveVariable(error, game, edit); break;
    case getSetControl: SetControl(error, game, edit); break;
    case getRemoveControl: RemoveControl(error, game, edit); break;
    case getSetSettings: SetSettings(error, game, edit); break;
    default: error = "This game tool is not part of this build of KIVO IDE."; break;
    }
}

// Answers a game tool call: it opens the Scene Editor, has the change made through EditGame, and
// then reports it. Any error text ends the call before the report.
McpJson GameEditTool(std::int32_t tool, const McpJson& arguments) {
    if (!arguments.is_object())
        return McpTextResult(tool == getSetSettings ? "Nothing to change: give fps or gamepad." : "name is missing.",
                             true);
    TGameEdit edit;
    edit.Tool = tool;
    edit.Arguments = arguments;
    ShowSceneEditor(true);
    QString error;
    // The lambda holds edit by reference, so what ApplyGameEdit records in it is there for Report
    // below.
    SceneEditorAi()->EditGame(error, [&edit](QString& e, TSceneGame& game) { ApplyGameEdit(e, game, edit); });
    if (!error.isEmpty()) return McpTextResult(error, true);
    TMcpLines lines;
    Report(edit, lines);
    if (!edit.Note.isEmpty()) lines << edit.Note.split('\n');
    lines << "Not saved yet: the user sees it in the Game tab of the Scene Editor and can undo it there; build and run "
             "save it.";
    DescribeGame(lines);
    return McpTextResult(lines.join('\n') + '\n', false);
}
