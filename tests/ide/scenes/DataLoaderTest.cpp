// The one loader of data mode: its pieces as text for the cases that shape
// them, its table readers run in KivoVM on a table made by hand, and every
// switch alone and all of them together accepted by KivoCompiler.
#include "SceneTestSupport.h"

#include "scenes/codegen/uSceneCodeGen.h"

#include <QImage>

using namespace uSceneCodeGen;

namespace {
// Gives the text of the first piece with this name, or an empty string if there is none. A check
// that something is not in the text also passes for a missing piece, so it needs a positive check
// or HasPiece beside it.
QString PieceText(const TScenePreludePieces& pieces, const QString& name) {
    for (const auto& p : pieces)
        if (p.name == name) return p.text;
    return {};
}

// Tells a missing piece from one with an empty text, which PieceText cannot.
bool HasPiece(const TScenePreludePieces& pieces, const QString& name) {
    for (const auto& p : pieces)
        if (p.name == name) return true;
    return false;
}

// What the code of a game that calls everything would add.
const QStringList kCodeNames = {"SceneLoad", "SceneUpdate", "SceneResolve", "SceneDraw", "SceneFollowCamera",
                                "SceneZone", "SceneN", "SceneText", "SceneTextIs"};

// The keys of every switch, each with the catalogue names a room using it
// brings along (CollectRoomFeatures adds those in a real build).
std::vector<QStringList> SwitchKeys() {
    // Each inner list stands for one room and has to compile by itself. A key that builds on
    // another is therefore listed with it: "@data.imgwrap" comes with "@data.image", and each
    // "@data.rule." key with "@data.rules".
    std::vector<QStringList> keys = {
        {"@data.image"}, {"@data.image", "@data.imgwrap"}, {"@data.imgent"}, {"@data.scroll"}, {"@data.decor"},
        {"@data.decor", "@data.decorimg"}, {"@data.shapes"}, {"@data.keep"}, {"@data.rules"}, {"@data.start"},
        {"@data.rules", "@data.rule.every"}, {"@data.rules", "@data.rule.key"}, {"@data.rules", "@data.rule.var"},
        {"@data.rules", "@data.rule.collide"}, {"@data.rules", "@data.rule.zone"}, {"@data.tpl"},
        {"@data.fsm", "@machine"}, {QString("@data.code:Level1") + QChar(1) + "println(\"made\")"},
        {"@data.phys"}, {"@data.bounds"}, {"@data.follows"}, {"@data.gridpos"}, {"@data.collmap"}, {"@data.plat"},
        {"@data.collpos"}, {"@data.collider"}, {"@data.rules", "@data.rule.collide", "@data.sametag"},
        {"@data.rules", "@data.rule.key", "@data.rule.collide", "@data.cooldown"},
        {"@data.rules", "@data.rule.key", "@data.held"}, {"@data.rules", "@data.rule.key", "@data.keytag"},
        {"@data.rules", "@data.rule.zone", "@data.zonein"}, {"@data.field.named"}, {"@data.field.worldW"},
        {"@data.field.dt"}, {"@data.field.elapsed"}, {"@data.gridcoll"}, {"@data.always"},
        {"@data.fsm", "@machine", "@data.fsm.tr.timer"}, {"@data.fsm", "@machine", "@data.fsm.tr.touch"},
        {"@data.fsm", "@machine", "@data.fsm.tr.var"}, {"@data.fsm", "@machine", "@data.fsm.tr.near"},
        {"@data.fsm", "@machine", "@machval", "linear", "@data.beh.linear", "@data.fsm.v.linear.vx"},
        {"@data.fsm.v.linear.vx"}, {"@data.call:Jump"}};
    for (const QString kind : {"goto", "setvar", "sfx", "call", "destroy", "loselife", "newgame", "spawn", "damage",
                                "music", "anim", "behaviour"}) {
        // Each action kind is paired with both rules and start. Some kinds need more: a call needs
        // a function to name, and a spawn needs the templates of "@data.tpl".
        QStringList k = {"@data.rules", "@data.start", "@data.act." + kind};
        if (kind == "call") k << "@data.call:Jump";
        if (kind == "damage") k << "health";
        if (kind == "anim") k << "@anim";
        if (kind == "spawn") k << "@data.tpl";
        keys.push_back(k);
    }
    for (const auto& def : uSceneComponents::BehaviourDefs())
        if (!def.Code.isEmpty() || !def.InitCode.isEmpty()) keys.push_back({def.Id, "@data.beh." + def.Id});
    for (const QString field : {"rotates", "mass", "category", "bullet", "keep"}) keys.push_back({"@data." + field});
    return keys;
}

// Gives the game variables of its own, one of them with its type set to 1, so that the last
// compile covers project variables too.
void AddRichVariables(TSceneGame& game) {
    game.AddVariable("coins");
    game.AddVariable("best")->type = 1;
}

// Compiles a program that imports the runtime of these keys; '' when the
// compiler accepts it, else what it said.
QString CompileRuntime(const QStringList& keys, const TSceneGame& game) {
    QTemporaryDir dir;
    // "@data" goes in first, then the keys under test, then the names a game's own code could
    // call, so those functions are compiled in each run.
    QStringList features = {"@data"};
    for (const QString& k : keys + kCodeNames) AddFeature(features, k);
    WriteTextFile(dir.filePath("SceneRuntime.gen.kvo"), SharedRuntimeText(features, &game).toUtf8());
    // Jump has to exist with three parameters, because the runtime made for "@data.call:Jump"
    // calls Jump(spr, other, room). Without it the call sets would fail for a reason outside the
    // runtime.
    WriteTextFile(dir.filePath("main.kvo"),
                  "import \"SceneRuntime.gen.kvo\"\nfunc Jump(a, b, room)\nend\nprintln(\"ok\")\n");
    QProcess compiler;
    compiler.start(KIVO_COMPILER_BINARY, {"-i", dir.filePath("main.kvo"), "-o", dir.filePath("main.kxr")});
    compiler.waitForFinished(60000);
    const QString said = compiler.readAllStandardOutput() + compiler.readAllStandardError();
    // A warning counts as a failure even when the compiler exits with 0. Its output goes back to
    // the caller, so the failed EXPECT_EQ shows what it said.
    if (compiler.exitCode() != 0 || said.contains("warning", Qt::CaseInsensitive)) return said;
    return {};
}
}  // namespace

// Checks the lower limit: with no switch on, a room carries no fields or functions for features it
// lacks, while the functions a game calls itself, such as SceneLoad and SceneDraw, are still
// there.
TEST(DataLoader, OnlyTheBareLoaderForARoomOfNothing) {
    const TScenePreludePieces pieces = DataLoaderPieces({"@data"}, nullptr);
    const QString room = PieceText(pieces, "SceneRoomData");
    for (const char* field : {"images", "clock0", "named", "bound", "decor", "decorRows", "worldW", "viewW", "follow",
                              "zonesAt", "rules", "tplAt", "fsms", "anims"})
        EXPECT_FALSE(room.contains(QString("    var %1 =").arg(field))) << field;
    EXPECT_TRUE(room.startsWith("// --- Rooms as data ------------------------------------------------------------\n"));
    EXPECT_TRUE(room.contains("\n    var scene = nil       // the Scene, ready for Draw.scene()\n"));
    EXPECT_TRUE(room.contains("\n    var music = \"\"        // the music of the room (a .kmu), or \"\"\n"));
    for (const char* name : {"SceneValue", "SceneProps", "SceneLit", "SceneUpdate", "SceneDo", "SceneGameSet"})
        EXPECT_FALSE(HasPiece(pieces, name)) << name;
    for (const char* name : {"sceneWorld", "SceneB", "SceneW", "SceneN", "SceneText", "SceneTextIs", "SceneLoad",
                             "SceneResolve", "SceneDraw", "SceneFollowCamera", "SceneZone"})
        EXPECT_TRUE(HasPiece(pieces, name)) << name;
    // The pieces are joined into one file and compared with "\n" in these tests, so a stray
    // carriage return would break the matches.
    for (const auto& p : pieces) EXPECT_FALSE(p.text.contains('\r')) << p.name.toStdString();
}

// A reader becomes a function of its own once two places need it; with a single user its body is
// written in place.
TEST(DataLoader, ValuesAndPropertiesReadOnceOrInPlace) {
    // Setting a variable and testing one in a rule both read a value, so SceneValue exists and
    // both SceneDo and SceneLoad call it.
    const QStringList both = {"@data", "@data.rules", "@data.act.setvar", "@data.rule.var"};
    TSceneGame game;
    TScenePreludePieces pieces = DataLoaderPieces(both, &game);
    ASSERT_TRUE(HasPiece(pieces, "SceneValue"));
    EXPECT_TRUE(PieceText(pieces, "SceneDo").contains("            val = SceneValue()\n"));
    EXPECT_TRUE(PieceText(pieces, "SceneLoad").contains("                ep[key] = SceneValue()\n"));
    EXPECT_TRUE(PieceText(pieces, "SceneValue").contains("        var vw = SceneW()\n"));
    // Without the variable rule, SceneDo is the one reader left. It starts with its own SceneB()
    // read, and SceneLoad reads the properties in place as well.
    pieces = DataLoaderPieces({"@data", "@data.rules", "@data.act.setvar"}, &game);
    EXPECT_FALSE(HasPiece(pieces, "SceneValue"));
    EXPECT_TRUE(PieceText(pieces, "SceneDo").contains("            var vtd = SceneB()\n"));
    EXPECT_TRUE(PieceText(pieces, "SceneLoad").contains("        var np = SceneB()\n"));
    EXPECT_FALSE(HasPiece(pieces, "SceneProps"));
    // Decor brings the second reader of properties, so SceneProps appears and SceneLoad calls it
    // instead of counting them itself.
    pieces = DataLoaderPieces({"@data", "@data.decor"}, &game);
    EXPECT_TRUE(HasPiece(pieces, "SceneProps"));
    EXPECT_TRUE(PieceText(pieces, "SceneLoad").contains("        var ep = SceneProps()\n"));
}

TEST(DataLoader, RoomsSharingCodeShareABranchAndCallsAreSorted) {
    const QString code = "println(1)\nprintln(2)";
    // A code key is the room's name, QChar(1), then the code with its line breaks. A and C carry
    // the same text and B another.
    const TScenePreludePieces pieces = DataLoaderPieces(
        {"@data", "@data.code:A" + QString(QChar(1)) + code, "@data.code:B" + QString(QChar(1)) + "x = 1",
         "@data.code:C" + QString(QChar(1)) + code, "@data.act.call", "@data.call:jump", "@data.call:Jump"},
        nullptr);
    // Equal code gives one branch that tests both names. Branches stand in the order in which
    // their code is first met, so A and C come before B, and each line of the code is indented to
    // fit its branch.
    EXPECT_EQ(PieceText(pieces, "SceneRoomCode"),
              "// The code of each room (Room > creation code in the editor), run at the end\n"
              "// of loading it, with the room built. name is the room.\n"
              "func SceneRoomCode(room, name)\n"
              "    if (name == \"A\" or name == \"C\") then\n"
              "        println(1)\n"
              "        println(2)\n"
              "    elsif (name == \"B\") then\n"
              "        x = 1\n"
              "    end\n"
              "end\n");
    // The keys arrive as jump, Jump and come out sorted, capital first. The two stay separate
    // functions.
    EXPECT_TRUE(PieceText(pieces, "SceneCall").contains("    if (name == \"Jump\") then Jump(spr, other, room)\n"
                                                        "    elsif (name == \"jump\") then jump(spr, other, room)\n"
                                                        "    end\n"));
}

TEST(DataLoader, GameSetGoesOverTheVariablesTheRuntimeHolds) {
    TSceneGame game;
    // Both names turn into the same identifier, my_var, so the runtime can hold one field for
    // them. The first name gets the branch and the second gets none.
    for (const char* name : {"my var", "my-var"}) game.AddVariable(name);
    const QString text = PieceText(DataLoaderPieces({"@data", "@data.act.setvar"}, &game), "SceneGameSet");
    EXPECT_TRUE(text.contains("(name == \"my var\") then v = sceneGame.my_var\n"));
    EXPECT_FALSE(text.contains("\"my-var\"")) << text.toStdString();
    // The clamp runs after the assignment and may change health, so v is read back from the game.
    // Whatever uses v later then sees the value that was really stored.
    EXPECT_TRUE(text.contains("    if (name == \"health\" or name == \"maxHealth\") then SceneGameClamp() end\n"
                              "    if (name == \"health\") then v = sceneGame.health end\n"));
}

TEST(DataLoader, TableReadersInKivoVm) {
    QTemporaryDir dir;
    QByteArray table;
    // Appends a 16-bit number with the low byte first.
    const auto word = [&](int w) { table.append(char(w & 0xFF)).append(char((w >> 8) & 0xFF)); };
    word(16384);
    // With the word above, seven words fill bytes 0 to 13. That is why the program prints 14 for
    // sceneAt after its three SceneN() calls.
    for (int w : {32768, 5, 32768, 32770, 1234, 32768}) word(w);
    // Two filler bytes take the table from 14 to 16, the offset the program puts into sceneTexts.
    table.append(QByteArray(2, 0));
    // The text directory at 16: text 0 (empty) and text 1, "hey" at 24.
    table.append(QByteArray::fromHex("1800000018000003"));
    table.append("hey");
    // The header is 4 + 5 + 3 = 12 bytes long and the table follows it. Offsets such as 16 and 24
    // count from the start of the table, not of the file.
    QByteArray file("GMAP", 4);
    file.append(char(1)).append(char(0)).append(char(1)).append(char(1)).append(char(0));
    file.append(char(1)).append(char(1)).append(char(0));
    // Fills the table up to 256 bytes with zeros.
    file.append(table.leftJustified(256, '\0'));
    WriteTextFile(dir.filePath("t.gmap"), file);
    TSceneGame game;
    QStringList features = {"@data"};
    features << kCodeNames;
    WriteTextFile(dir.filePath("SceneRuntime.gen.kvo"), SharedRuntimeText(features, &game).toUtf8());
    // Sets sceneWorld, sceneAt and sceneTexts by hand, so the readers run without SceneLoad. While
    // sceneWorld is nil, SceneText(0) has to give an empty text without touching the table.
    // SceneTextIs is tried with the same text, with one that differs in the last letter and with a
    // shorter one that matches as far as it goes.
    WriteTextFile(dir.filePath("main.kvo"),
                  "import \"SceneRuntime.gen.kvo\"\n"
                  "sceneWorld = GridMap.load(\"t.gmap\")\n"
                  "sceneAt = 0\n"
                  "println(SceneN())\nprintln(SceneN())\nprintln(SceneN())\nprintln(sceneAt)\n"
                  "sceneTexts = 16\n"
                  "sceneWorld = nil\n"
                  "println(\"[\" + SceneText(0) + \"]\")\n"
                  "sceneWorld = GridMap.load(\"t.gmap\")\n"
                  "println(SceneText(1))\n"
                  "println(SceneTextIs(1, \"hey\"))\nprintln(SceneTextIs(1, \"hex\"))\nprintln(SceneTextIs(1, \"he\"))\n");
    EXPECT_EQ(RunKivoProgram(dir.path()), "0\n5\n12.34\n14\n[]\nhey\ntrue\nfalse\nfalse\n");
}

TEST(DataLoader, EverySwitchAloneAndAllTogetherCompile) {
    TSceneGame rich;
    AddRichVariables(rich);
    const TSceneGame plain;
    QStringList all;
    // Runs each set alone before the sum, so a switch that lacks something it needs is reported
    // with its own keys and not hidden by another set that supplies it.
    for (const QStringList& keys : SwitchKeys()) {
        all << keys;
        EXPECT_EQ(CompileRuntime(keys, plain), "") << keys.join(' ').toStdString();
    }
    // All switches in one runtime show up clashes between pieces, such as a name declared twice.
    // The second run adds the game's own variables.
    EXPECT_EQ(CompileRuntime(all, plain), "");
    EXPECT_EQ(CompileRuntime(all, rich), "");
}

TEST(DataLoader, BehavioursAndTheValuesStatesChange) {
    // Linear and animator are used by objects. Sine appears just through a state value,
    // "@data.fsm.v.sine.amp", with no "@data.beh.sine" key.
    const TScenePreludePieces pieces = DataLoaderPieces(
        {"@data", "@data.fsm", "@data.beh.linear", "@data.beh.animator", "@data.fsm.v.linear.vx", "@data.fsm.v.sine.amp"},
        nullptr);
    // Linear is the one behaviour here that keeps a list in the room. Any other number, animator's
    // 10 included, gets an empty list, so a caller can loop over the result without a nil check.
    EXPECT_EQ(PieceText(pieces, "SceneBehList"),
              "// The list of the room that holds behaviour k (its number in the table).\n"
              "func SceneBehList(room, k)\n"
              "    if (k == 0) then return room.behLinear end\n"
              "    return []\n"
              "end\n");
    // The values are read into locals one by one, then passed on, which keeps the reads in the
    // order of the table. Animator makes no object: its four values go straight to fields of the
    // sprite.
    EXPECT_TRUE(PieceText(pieces, "SceneBehRead")
                    .contains("            if (k == 0) then    // linear\n"
                              "                var b0_0 = SceneLit()\n"
                              "                var b0_1 = SceneLit()\n"
                              "                var b0_2 = SceneLit()\n"
                              "                room.behLinear.append(SceneBehLinear(s, b0_0, b0_1, b0_2))\n"
                              "            elsif (k == 10) then    // animator\n"
                              "                s.frameRate = SceneLit()\n"
                              "                s.loop = SceneLit()\n"
                              "                s.yoyo = SceneLit()\n"
                              "                s.dir = SceneLit()\n"
                              "            end\n"));
    // A state value of a behaviour no object uses still has its branch.
    EXPECT_TRUE(PieceText(pieces, "SceneBehGet").contains("    if (k == 0 and f == 0) then return b.vx end\n"
                                                          "    if (k == 4 and f == 1) then return b.amp end\n"
                                                          "    return nil\n"));
    // Uses the same pairs as SceneBehGet, k for the behaviour and f for the value: 0 and 0 is
    // linear's vx, 4 and 1 is sine's amp. A pair without a branch changes nothing here and reads
    // as nil there.
    EXPECT_TRUE(PieceText(pieces, "SceneBehPut").contains("    if (k == 0 and f == 0) then b.vx = v\n"
                                                          "    elsif (k == 4 and f == 1) then b.amp = v\n"
                                                          "    end\n"));
    EXPECT_TRUE(PieceText(pieces, "SceneRoomData").contains("    // --- behaviours ---\n    var behLinear = nil\n"));
    // None of the keys asks for templates or a spawn action, so the function stays out.
    EXPECT_FALSE(HasPiece(pieces, "SceneSpawn"));
}
