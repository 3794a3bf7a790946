// Code/SceneRuntime.gen.kvo: the game variables, the controls and the I2C
// gamepad of the game, and the runtime pieces something in the project names
// (on a board every function takes RAM, so nothing unnamed is written).
#include "scenes/codegen/uSceneCodeGen.h"

#include "shell/IdeServices.h"
#include "shell/uProjectManager.h"

#include <mutex>
#include <set>

namespace {
struct TBoard {
    const char* Chip;
    const char* Constant;
    std::int32_t TSceneControl::*Gpio;
};
const TBoard Boards[4] = {{"ESP32", "HW_ESP32", &TSceneControl::gpioEsp32},
                          {"ESP32-S3", "HW_ESP32S3", &TSceneControl::gpioS3},
                          {"ESP32-P4", "HW_ESP32P4", &TSceneControl::gpioP4},
                          {"ESP32-S31", "HW_ESP32S31", &TSceneControl::gpioS31}};
const char* const OptionalGameNames[5] = {"SCENE_GAME_HEALTH0", "SceneGameReset", "SceneGameClamp",
                                          "SceneGameLoseLife", "SceneInputRead"};

std::mutex lookupLock;
uSceneCodeGen::TI2CBusLookup busLookup;

QString println(int indent, const QString& message) {
    return QString(indent, ' ') + "println(" + uSceneCodeGen::QuotedText(message) + ")";
}

QString quotedName(const QString& name) { return "\"" + uSceneCodeGen::CommentText(name) + "\""; }

// One game variable of the struct: its identifier and, when its start value
// cannot be a constant literal, the statement that sets it after the struct.
struct TGameField {
    const TSceneVariable* Variable;
    QString Ident, Default, Later;
};

struct TGameFields {
    std::vector<TGameField> Fields;
    QStringList Clashes;  // comment lines in place of the variables left out
};

TGameFields gameFields(const TSceneGame& game) {
    TGameFields out;
    std::vector<std::pair<QString, const TSceneVariable*>> taken;
    for (const auto& v : game.variables) {
        const QString ident = uSceneCodeGen::VariableIdent(*v);
        const TSceneVariable* owner = nullptr;
        for (const auto& t : taken)
            if (t.first == ident) owner = t.second;
        if (owner) {
            out.Clashes << "// game variable " + quotedName(v->name) + " not emitted: its identifier " + ident +
                               " is taken by " + quotedName(owner->name);
            continue;
        }
        taken.push_back({ident, v.get()});
        TGameField f{v.get(), ident, uSceneCodeGen::GameVarStartText(game, *v), QString()};
        if (v->type == 3) {
            QString literal;
            if (!uSceneCodeGen::QuotedLiteral(v->value, literal)) {
                f.Later = "sceneGame." + ident + " = " + f.Default;
                literal = "\"\"";
            }
            f.Default = literal;
        }
        out.Fields.push_back(std::move(f));
    }
    return out;
}

bool anyGpio(const TSceneGame& game, std::int32_t TSceneControl::*gpio) {
    for (const auto& c : game.controls)
        if ((*c).*gpio >= 0) return true;
    return false;
}

void boardInputBranch(const TSceneGame& game, const TBoard& board, QString& keyword, bool gamepad, QStringList& out) {
    if (!anyGpio(game, board.Gpio)) return;
    out << QString("%1 (platform() == %2) then").arg(keyword, board.Constant);
    for (const auto& c : game.controls)
        if ((*c).*board.Gpio >= 0)
            out << QString("        Input.map(%1, %2)    // %3")
                       .arg(c->id)
                       .arg((*c).*board.Gpio)
                       .arg(uSceneCodeGen::CommentText(c->name));
    if (gamepad) out << "        SceneGamepadSetup()";
    keyword = "    elsif";
}

QStringList gamepadLines(const TSceneGame& game) {
    QStringList out;
    struct TBus {
        bool Found;
        TESP32I2CBus Bus;
    };
    std::vector<TBus> buses;
    const QString folder = ProjectManager ? ProjectManager->ProjectFolder : QString();
    const QString profile = ProjectManager ? ProjectManager->ActiveESP32ProfileID : QString();
    bool anyBus = false;
    for (const auto& b : Boards) {
        TBus entry{false, {}};
        entry.Found = uSceneCodeGen::FindI2CBusForChip(folder, profile, b.Chip, entry.Bus);
        if (!entry.Found) entry.Bus = TESP32I2CBus();
        anyBus = anyBus || entry.Found;
        buses.push_back(entry);
    }
    out << "// --- I2C gamepad (Game > Controls > I2C GAMEPAD) -----------------------------"
        << "// The Adafruit Mini I2C Gamepad (seesaw) of the game; its driver is in"
        << "// Code\\Drivers. SceneInputMap starts it once per program, AFTER the keys and"
        << "// GPIO: Input.map clears what the gamepad pushed into an action. The update"
        << "// of each room reads it first thing, and so does SceneUpdate for a room"
        << "// loaded by name. A room file without behaviours has no update: call"
        << "// sceneGamepad.update() once per frame there yourself. The pins come from"
        << "// the board profiles (Config > ESP32, I2C Bus); on Windows there is no I2C,"
        << "// and the keys answer."
        << "var sceneGamepad = nil"
        << "var sceneGamepadTried = false"
        << ""
        << "// True if the gamepad answers. Only the first call does the work."
        << "func SceneGamepadSetup()"
        << "    if (sceneGamepadTried) then return sceneGamepad != nil end"
        << "    sceneGamepadTried = true"
        << "    if (platform() == HW_WIN32 or platform() == HW_WEB) then return false end";
    const QString noPins = "Gamepad: no I2C pins for this board in Config > ESP32, so no gamepad";
    if (!game.gamepad.openBus && !anyBus) {
        out << "    // No I2C pins for the boards of this build (Config > ESP32, I2C Bus)." << println(4, noPins)
            << "    return false"
            << "end"
            << "";
        return out;
    }
    out << "    var bus = 0";
    if (!game.gamepad.openBus) {
        QString keyword = "    if";
        for (size_t i = 0; i < 4; ++i) {
            if (!buses[i].Found) continue;
            const TESP32I2CBus& bus = buses[i].Bus;
            out << QString("%1 (platform() == %2) then").arg(keyword, Boards[i].Constant);
            if (bus.Port != 0) out << QString("        bus = %1").arg(bus.Port);
            out << QString("        I2C.init(%1, %2, %3, %4)    // profile ")
                           .arg(bus.Port)
                           .arg(bus.Sda)
                           .arg(bus.Scl)
                           .arg(bus.Freq) +
                       quotedName(bus.ProfileName);
            keyword = "    elsif";
        }
        out << "    else" << println(8, noPins) << "        return false"
            << "    end";
    } else {
        out << "    // The game opens the I2C bus itself (\"The game opens the bus\").";
        for (size_t i = 0; i < 4; ++i)
            if (buses[i].Found && buses[i].Bus.Port != 0)
                out << QString("    if (platform() == %1) then bus = %2 end    // profile ")
                               .arg(Boards[i].Constant)
                               .arg(buses[i].Bus.Port) +
                           quotedName(buses[i].Bus.ProfileName);
    }
    const QString hex = QString("0x%1").arg(game.gamepad.address, 2, 16, QChar('0'));
    out << "    var gp = SeesawGamepad(bus)"
        << QString("    gp.configureAddress(%1)    // %2").arg(game.gamepad.address).arg(hex)
        << "    if (not gp.beginChecked()) then"
        << "        println(" + uSceneCodeGen::QuotedText("Gamepad: not found at " + hex + " (error ") +
               ", gp.getLastError(), " + uSceneCodeGen::QuotedText("), keys and GPIO only") + ")"
        << "        return false"
        << "    end";
    static const std::pair<const char*, const char*> buttons[6] = {{"A", "BTN_A"}, {"B", "BTN_B"},
                                                                   {"X", "BTN_X"}, {"Y", "BTN_Y"},
                                                                   {"Start", "BTN_START"}, {"Select", "BTN_SELECT"}};
    static const char* axes[4] = {"joyLeft", "joyRight", "joyUp", "joyDown"};
    std::int32_t axisId[4] = {-1, -1, -1, -1};
    QString axisName[4] = {"-", "-", "-", "-"};
    bool anyPad = false, anyAxis = false;
    for (const auto& c : game.controls) {
        if (c->pad.isEmpty()) continue;
        anyPad = true;
        for (const auto& b : buttons)
            if (c->pad == b.first)
                out << QString("    gp.bind(%1, gp.%2)    // %3").arg(c->id).arg(b.second).arg(uSceneCodeGen::CommentText(c->name));
        for (int a = 0; a < 4; ++a)
            if (c->pad == axes[a]) {
                axisId[a] = c->id;
                axisName[a] = uSceneCodeGen::CommentText(c->name);
                anyAxis = true;
            }
    }
    if (anyAxis) {
        out << QString("    gp.bindAxes(%1, %2, %3, %4, %5)    // left, right, up, down: %6")
                   .arg(axisId[0])
                   .arg(axisId[1])
                   .arg(axisId[2])
                   .arg(axisId[3])
                   .arg(game.gamepad.deadZone)
                   .arg(QStringList{axisName[0], axisName[1], axisName[2], axisName[3]}.join(", "));
    }
    if (!anyPad) out << "    // No control has a Pad button yet (Game > Controls).";
    out << "    sceneGamepad = gp"
        << "    return true"
        << "end"
        << "";
    return out;
}

QStringList gameVarsLines(const TSceneGame& game, const QStringList& wanted, bool note) {
    auto isWanted = [&](const char* name) { return uSceneCodeGen::FeatureListHas(wanted, name); };
    const TGameFields fields = gameFields(game);
    const std::int64_t health0 = game.StartHealth();
    QStringList out;
    out << "// --- Game variables (Scenes/Game.json) ---------------------------------------"
        << "// The ones every room shares. <Room>Load does room.game = sceneGame and"
        << "// never makes a new one, so what a room leaves here is what the next room"
        << "// finds. score, lives, health and maxHealth are always there.";
    if (isWanted("SCENE_GAME_HEALTH0"))
        out << QString("const SCENE_GAME_HEALTH0 = %1    // health at the start of each life").arg(health0);
    out << "struct SceneGameVars";
    for (const auto& f : fields.Fields) out << QString("    var %1 = %2").arg(f.Ident, f.Default);
    out << fields.Clashes;
    out << "end"
        << "var sceneGame = SceneGameVars()";
    for (const auto& f : fields.Fields)
        if (!f.Later.isEmpty()) out << f.Later;
    out << "";
    if (isWanted("SceneGameReset")) {
        out << "// A new game: every game variable back to its start value. Field by"
            << "// field and never a new struct, because every room.game points here."
            << "func SceneGameReset()";
        for (const auto& f : fields.Fields)
            out << QString("    sceneGame.%1 = %2").arg(f.Ident, uSceneCodeGen::GameVarStartText(game, *f.Variable));
        out << "end"
            << "";
    }
    if (isWanted("SceneGameClamp"))
        out << "// Keeps health inside [0, maxHealth]. The rules call it after changing"
            << "// either of them; call it too if your own code changes them."
            << "func SceneGameClamp()"
            << "    if (sceneGame.maxHealth < 0) then sceneGame.maxHealth = 0 end"
            << "    if (sceneGame.health > sceneGame.maxHealth) then sceneGame.health = sceneGame.maxHealth end"
            << "    if (sceneGame.health < 0) then sceneGame.health = 0 end"
            << "end"
            << "";
    if (isWanted("SceneGameLoseLife"))
        out << "// One life less, and health back to where every life starts."
            << "func SceneGameLoseLife()"
            << "    sceneGame.lives = sceneGame.lives - 1"
            << "    sceneGame.health = SCENE_GAME_HEALTH0"
            << "    SceneGameClamp()"
            << "end"
            << "";
    if (note) {
        bool someMissing = false;
        for (const char* n : OptionalGameNames) someMissing = someMissing || !isWanted(n);
        if (someMissing) {
            out << "// Left out: nothing in the project names them, and on a board every"
                << "// function and constant takes RAM, used or not. Name one in your code (or"
                << "// use the rule that needs it in a room) and the next build writes it.";
            if (!isWanted("SceneGameReset"))
                out << "//     SceneGameReset()      a new game: every game variable back to its start value";
            if (!isWanted("SceneGameClamp"))
                out << "//     SceneGameClamp()      keeps health inside [0, maxHealth]; call it if your code changes them";
            if (!isWanted("SceneGameLoseLife"))
                out << "//     SceneGameLoseLife()   one life less, and health back to where every life starts";
            if (!isWanted("SCENE_GAME_HEALTH0"))
                out << QString("//     SCENE_GAME_HEALTH0    health at the start of each life: %1").arg(health0);
            if (!isWanted("SceneInputRead"))
                out << "//     SceneInputRead()      reads the I2C gamepad once per frame where no room does (a title, a game over)";
            out << "";
        }
    }
    const bool gamepad = uSceneCodeGen::GamepadIsSeesaw(&game);
    if (gamepad) out << gamepadLines(game);
    bool gpio = false;
    for (const auto& b : Boards) gpio = gpio || anyGpio(game, b.Gpio);
    out << "// --- Game controls (Game > Controls) -----------------------------------------"
        << "// Maps the controls of the game to their keys, the same action ids in every"
        << "// room. Nothing calls it for you: your game may have its own mapping, so"
        << "// call it where you want these.";
    if (gpio)
        out << "// On a board Input.map takes a GPIO, not a key name: each platform"
            << "// with a button set in the editor gets its own branch.";
    if (gamepad)
        out << "// The I2C gamepad starts after the GPIO of each board; a board without"
            << "// GPIO buttons uses the gamepad alone, and the keys are for Windows.";
    out << "func SceneInputMap()";
    if (game.controls.empty()) {
        // A body of a comment alone is an empty block to the editor's check.
        out << "    // The game has no controls yet (Game > Controls)." << "    return";
    } else {
        QString keyword = "    if";
        for (const auto& b : Boards) boardInputBranch(game, b, keyword, gamepad, out);
        if (gamepad) {
            out << keyword + " (SceneGamepadSetup()) then"
                << "        // The gamepad is the only input on this board: Input.map with a"
                << "        // key name would stop the VM here."
                << "    elsif (platform() != HW_WIN32 and platform() != HW_WEB) then"
                << "        // No gamepad and no GPIO buttons on this board: no input, because"
                << "        // Input.map with a key name would stop the VM here too."
                << println(8, "Controls: no gamepad and no GPIO buttons for this board in Game > Controls, so no input");
        } else {
            out << keyword + " (platform() != HW_WIN32 and platform() != HW_WEB and platform() != HW_ESP32S31) then"
                << "        // No GPIO buttons for this board in Game > Controls: no input,"
                << "        // because Input.map with a key name would stop the VM here."
                << println(8, "Controls: no GPIO buttons for this board in Game > Controls, so no input");
        }
        out << "    else";
        for (const auto& c : game.controls)
            if (!SceneTrim(c->key).isEmpty())
                out << QString("        Input.map(%1, %2)    // %3")
                           .arg(c->id)
                           .arg(uSceneCodeGen::QuotedText(c->key), uSceneCodeGen::CommentText(c->name));
        out << "    end";
    }
    out << "end"
        << "";
    if (isWanted("SceneInputRead")) {
        out << "// Reads the input that no room reads for you: the I2C gamepad, once per"
            << "// frame. Call it every frame of a title, a game over or a menu of your"
            << "// own; while a room runs, its update already reads it."
            << "func SceneInputRead()";
        if (gamepad) out << "    if (sceneGamepad != nil) then sceneGamepad.update() end";
        else out << "    // No I2C gamepad (Game > Controls): keys and GPIO need no reading.";
        out << "end"
            << "";
    }
    return out;
}

QString crlfText(const QStringList& lines) {
    QString out;
    // A catalogue piece is one entry of many lines: each of them ends in CR LF too.
    for (const QString& l : lines) out += QString(l).replace("\r\n", "\n").replace('\n', "\r\n") + "\r\n";
    return out;
}
}  // namespace

namespace uSceneCodeGen {

void SetI2CBusLookup(TI2CBusLookup lookup) {
    std::lock_guard guard(lookupLock);
    busLookup = std::move(lookup);
}

bool FindI2CBusForChip(const QString& projectFolder, const QString& profileId, const QString& chip, TESP32I2CBus& bus) {
    TI2CBusLookup lookup;
    {
        std::lock_guard guard(lookupLock);
        lookup = busLookup;
    }
    bus = TESP32I2CBus();
    return lookup ? lookup(projectFolder, profileId, chip, bus) : false;
}

QString RuntimeFilePath() {
    if (!ProjectManager) return {};
    return ProjectManager->ProjectFolder + "/Code/SceneRuntime.gen.kvo";
}

void CollectNamedHelpers(const QString& code, QStringList& names) {
    for (const auto& piece : uSceneComponents::RuntimePieces())
        if (ContainsIdentifier(code, piece.name)) AddFeature(names, piece.name);
    for (const char* n : OptionalGameNames)
        if (ContainsIdentifier(code, n)) AddFeature(names, n);
}

bool GamepadIsSeesaw(const TSceneGame* game) {
    return game && game->gamepad.enable && SceneSameText(game->gamepad.type, "seesaw");
}

QString GameVarStartText(const TSceneGame& game, const TSceneVariable& variable) {
    if (SceneSameText(variable.name, "health")) return QString::number(game.StartHealth());
    return VariableValueText(variable);
}

QString GameVarsText(const TSceneGame& game, const QStringList& wanted, bool note) {
    return crlfText(gameVarsLines(game, wanted, note));
}

QString GamepadText(const TSceneGame& game) { return crlfText(gamepadLines(game)); }

QStringList GameVariableClashes(const TSceneGame& game) { return gameFields(game).Clashes; }

std::vector<std::pair<QString, QString>> GameVariableFields(const TSceneGame& game) {
    std::vector<std::pair<QString, QString>> out;
    for (const auto& f : gameFields(game).Fields) out.emplace_back(f.Variable->name, f.Ident);
    return out;
}

QString SharedRuntimeText(const QStringList& features, const TSceneGame* given) {
    TSceneGame copy;
    if (!given) {
        QString error;
        CopyGameSettings(copy, error);
        if (!error.isEmpty()) throw EIdeError("Scenes/Game.json: " + error);
        given = &copy;
    }
    const TSceneGame& game = *given;
    const bool dataMode = FeatureListHas(features, "@data");
    TScenePreludePieces pieces = uSceneComponents::RuntimePieces();
    if (dataMode)
        for (auto& piece : DataLoaderPieces(features, &game)) pieces.push_back(std::move(piece));
    std::vector<bool> kept(pieces.size());
    for (size_t i = 0; i < pieces.size(); ++i) kept[i] = FeatureListHas(features, pieces[i].name);

    QStringList body;
    if (FeatureListHas(features, "@machine")) body << uSceneComponents::StateMachinePiece();
    if (FeatureListHas(features, "@machval")) body << uSceneComponents::BehaviourLookupPiece();
    if (FeatureListHas(features, "@anim")) body << uSceneComponents::AnimationPiece();
    for (const auto& def : uSceneComponents::BehaviourDefs())
        if (!def.Code.isEmpty() && FeatureListHas(features, def.Id))
            body << "// --- " + def.Caption + " ------------------------------------------------" << def.Code;
    const QString bodyText = body.join('\n');

    QStringList wanted;
    for (const char* n : OptionalGameNames)
        if (FeatureListHas(features, n)) wanted << n;
    auto named = [&](const QString& section, const QString& name) {
        if (ContainsIdentifier(section, name) || ContainsIdentifier(bodyText, name)) return true;
        for (size_t i = 0; i < pieces.size(); ++i)
            if (kept[i] && ContainsIdentifier(pieces[i].text, name)) return true;
        return false;
    };
    for (bool changed = true; changed;) {
        changed = false;
        const QString section = GameVarsText(game, wanted, false);
        for (const char* n : OptionalGameNames)
            if (!wanted.contains(n) && named(section, n)) {
                wanted << n;
                changed = true;
            }
        for (size_t i = 0; i < pieces.size(); ++i)
            if (!kept[i] && named(section, pieces[i].name)) {
                kept[i] = true;
                changed = true;
            }
    }
    const QString finalSection = GameVarsText(game, wanted, true);
    QStringList keptTexts, leftOut;
    for (size_t i = 0; i < pieces.size(); ++i) {
        if (kept[i]) keptTexts << pieces[i].text;
        else leftOut << pieces[i].name;
    }
    const QString helpers = keptTexts.join('\n');

    QStringList out;
    out << "// ============================================================================="
        << "//  Shared scene runtime - generated by the KIVO IDE scene editor."
        << "//"
        << "//  DO NOT EDIT BY HAND: every Build rewrites this file."
        << "//"
        << "//  It holds the game variables, the helpers the project uses and the"
        << "//  struct and the step function of every behaviour it uses, ONCE. Each"
        << "//  generated scene imports it; the compiler preprocessor drops repeated"
        << "//  imports, so importing it from several scenes costs nothing.";
    if (dataMode)
        out << "//"
            << "//  The game loads its rooms by name, so the build also writes every"
            << "//  room as data into one table, Build/flash/Scenes/World.gmap, and"
            << "//  this file brings the one loader for all of them (Rooms as data,"
            << "//  below). Only the room being played is in memory.";
    out << "// =============================================================================" << "";
    if (!dataMode) out << "use Sprite, Scene, Math, Input";
    else if (FeatureListHas(features, "@data.act.sfx") || FeatureListHas(features, "@data.act.music"))
        out << "use Sprite, Scene, Math, Input, Bitmap, GridMap, Draw, GC, Sound";
    else out << "use Sprite, Scene, Math, Input, Bitmap, GridMap, Draw, GC";
    if (GamepadIsSeesaw(&game))
        out << "use I2C"
            << "import \"Drivers/DRV_SEESAW_GAMEPAD.kvo\"    // I2C gamepad (Game > Controls)";
    if (game.fps >= 1 || helpers.contains("Display.") || finalSection.contains("Display.") ||
        bodyText.contains("Display."))
        out << "use Display";
    out << "";
    if (game.fps > 0)
        out << "// --- Frame rate (Game > Frame rate) ------------------------------------------"
            << "// The whole game draws at most this many frames per second, on every board:"
            << "// Display.update() waits until the next frame is due. It is set once, when"
            << "// the rooms import this file; your code can change it later. Set the rate"
            << "// to 0 in the editor to leave it to your code." << QString("Display.fps = %1").arg(game.fps) << "";
    QString text = crlfText(out);
    text += finalSection;
    out.clear();
    if (!helpers.isEmpty()) out << helpers;
    if (!leftOut.isEmpty()) {
        out << "// --- Helpers left out -------------------------------------------------------"
            << "// Nothing in the project names these, so they are not written: on a board"
            << "// every function takes RAM, used or not. Name one in your code (or use what"
            << "// needs it in a room) and the next build writes it.";
        QString line = "//    ";
        for (const QString& n : leftOut) {
            if (line.size() + 1 + n.size() > 78 && line != "//    ") {
                out << line;
                line = "//    ";
            }
            line += " " + n;
        }
        out << line << "";
    }
    out << body;
    return text + crlfText(out);
}

}  // namespace uSceneCodeGen
