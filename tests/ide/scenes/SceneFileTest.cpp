// The scene and game files: repairs on reading, round trips, the float text
// and the atomic save.
#include "SceneTestSupport.h"

#include "scenes/model/uSceneTypes.h"
#include "shell/IdeServices.h"

#include <QFile>
#include <atomic>
#include <clocale>
#include <thread>
#include <unistd.h>

namespace {
// The temporary folder is gone when this returns, so the document must not need its file any
// longer. An error from the reader passes through to the caller, which the EXPECT_THROW checks
// rely on.
void loadText(TSceneDocument& doc, const QByteArray& text) {
    QTemporaryDir dir;
    WriteTextFile(dir.filePath("a.scn"), text);
    doc.LoadFromFile(dir.filePath("a.scn"));
}
void loadGame(TSceneGame& game, const QByteArray& text) {
    QTemporaryDir dir;
    WriteTextFile(dir.filePath("Game.json"), text);
    game.LoadFromFile(dir.filePath("Game.json"));
}
// The order is kept, because the caller compares the whole list and not just which names are in
// it.
QStringList names(const TSceneVariables& vars) {
    QStringList out;
    for (const auto& v : vars) out << v->name;
    return out;
}
}  // namespace

TEST(SceneFileRead, RepairsOfTheReader) {
    // One document takes one load after another, so these checks also need each load to clear what
    // the previous one left.
    TSceneDocument doc;
    loadText(doc, "{}");
    EXPECT_EQ(doc.FileVersion, 1);
    EXPECT_TRUE(doc.layers.empty());
    EXPECT_EQ(doc.controls.size(), 5u);
    // A file of version 3 is still read, but the document is marked ReadOnly.
    loadText(doc, R"({"version": 3, "name": "New"})");
    EXPECT_TRUE(doc.ReadOnly);
    EXPECT_EQ(doc.name, "New");

    // The scene-wide background becomes an image layer put in front of the others. That moves a
    // and b up by one, so editorLayer goes from 1 to 2 and still points at b. The old member is
    // then written as -1, and the node id stays with the layer.
    loadText(doc, R"({"backgroundImageNodeID": 7, "editorLayer": 1, "layers": [{"name": "a"}, {"name": "b"}]})");
    ASSERT_EQ(doc.layers.size(), 3u);
    EXPECT_EQ(doc.layers[0]->name, "Background");
    EXPECT_EQ(doc.layers[0]->kind, lkImage);
    EXPECT_EQ(doc.layers[0]->imageNodeID, 7);
    EXPECT_EQ(doc.editorLayer, 2);
    EXPECT_EQ(doc.WriteJSON(false)["backgroundImageNodeID"], -1);
    // An index past the end is pulled back to the last layer, here from 5 to 1.
    loadText(doc, R"({"editorLayer": 5, "layers": [{}, {}]})");
    EXPECT_EQ(doc.editorLayer, 1);

    // Two kinds of repair meet here. The world width is clamped to the largest 32-bit integer and
    // the snap raised to 1, whereas a category of 70000 is not clamped but falls back to 1. The
    // collider takes its width from the element's w, as the file gives none.
    loadText(doc, R"({"worldWidth": 1e30, "tileWidth": 2.5, "snapX": 0, "layers": [{"elements": [
        {"id": 5, "mass": 0, "category": 70000, "w": 40},
        {"id": 2147483647, "kind": "path", "x": 0, "y": 0, "points": [[10, 20], [30, 5], "x", [1]]},
        "not an element"]}],
        "prefabs": [{"id": 12, "prefabName": "Coin"}, {"id": 99}]})");
    EXPECT_EQ(doc.worldWidth, 2147483647);
    EXPECT_EQ(doc.tileWidth, 2);
    EXPECT_EQ(doc.snapX, 1);
    const auto& es = doc.layers[0]->elements;
    ASSERT_EQ(es.size(), 2u);
    EXPECT_EQ(es[0]->mass, 1);
    EXPECT_EQ(es[0]->category, 1);
    EXPECT_EQ(es[0]->colliderW, 40);
    const TSceneElement& p = *es[1];
    // The text and the point with one coordinate are dropped. The other two are made relative to
    // their top left corner (10, 5): (10, 20) becomes (0, 15) and (30, 5) becomes (20, 0). The
    // element moves to that corner and gets the size 20 by 15, so the path stays where it was in
    // the room.
    ASSERT_EQ(p.points.size(), 2u);
    EXPECT_EQ(p.points[0].X, 0);
    EXPECT_EQ(p.points[0].Y, 15);
    EXPECT_EQ(p.points[1].X, 20);
    EXPECT_EQ(p.points[1].Y, 0);
    EXPECT_EQ(p.x, 10);
    EXPECT_EQ(p.y, 5);
    EXPECT_EQ(p.w, 20);
    EXPECT_EQ(p.h, 15);
    // A prefab without a prefabName is dropped, and the one that stays loses the id it had in the
    // file.
    ASSERT_EQ(doc.prefabs.size(), 1u);
    EXPECT_EQ(doc.prefabs[0]->element->id, 0);
    // Past the last 32-bit id nothing wraps and no used id comes back.
    EXPECT_EQ(doc.NewElementId(), 1);
    // In this state an id counts as used only once an element carries it, so asking twice gives
    // the same answer.
    EXPECT_EQ(doc.NewElementId(), 1) << "nothing took 1 yet";
    doc.layers[0]->elements[0]->id = 1;
    EXPECT_EQ(doc.NewElementId(), 2);
}

TEST(SceneFileRead, ErrorsAndNesting) {
    TSceneDocument doc;
    loadText(doc, R"({"layers": [{"elements": [{"id": 5}, {"id": 9}, {"id": 9, "name": "twin"}]}],
        "prefabs": [{"id": 12, "prefabName": "Coin"}]})");
    // The id of the prefab counts as well: the highest element id is 9, which alone would give 10,
    // but Coin had 12 in the file.
    EXPECT_EQ(doc.NewElementId(), 13);
    EXPECT_EQ(doc.FindElement(9)->name, "") << "the first of two equal ids";
    EXPECT_EQ(doc.layers[0]->elements.size(), 3u);
    EXPECT_THROW(loadText(doc, "[1, 2]"), EIdeError);
    try {
        loadText(doc, "[]");
    } catch (const EIdeError& e) {
        EXPECT_EQ(e.Message, "the file is not a scene (its JSON is not an object)");
    }
    EXPECT_THROW(loadText(doc, "{\"name\": "), EIdeError);
    EXPECT_EQ(doc.name, "Scene");
    // A file of nothing but blanks is no error and reads as an empty scene, unlike the cut-off
    // text above.
    loadText(doc, "   ");
    EXPECT_EQ(doc.name, "Scene");
    // The brackets all match, so this is valid JSON and only its depth can make the reader refuse
    // it.
    const QByteArray deep = "{\"layers\": [{\"elements\": [{\"props\": {\"a\": " + QByteArray(600, '[') +
                            QByteArray(600, ']') + "}}]}]}";
    EXPECT_THROW(loadText(doc, deep), EIdeError);
    const QByteArray fine = "{\"layers\": [{\"elements\": [{\"props\": {\"a\": [[1, 2.5], {\"b\": true}]}}]}]}";
    loadText(doc, fine);
    // A property holds text, so an array or object is kept as its compact JSON, with the spaces
    // taken out.
    EXPECT_EQ(doc.layers[0]->elements[0]->props.Items[0].Value, "[[1,2.5],{\"b\":true}]");
}

TEST(SceneFileRoundTrip, EveryMemberWrittenAndReadBack) {
    TSceneDocument doc;
    // The accent and the quotes put both the UTF-8 output and the escaping to the test.
    doc.name = "Café \"1\"";
    doc.worldWidth = 1000, doc.smooth = 0.25, doc.physicsEnabled = true, doc.collisionFromTiles = true;
    doc.creationCode = "println(1)\n";
    auto* tiles = doc.AddLayer("Tiles", lkTiles);
    tiles->tilemapNodeID = 4;
    tiles->scrollSpeedX = 1.5;
    tiles->isSceneMap = true;
    auto* layer = doc.AddLayer("Objects", lkEntities);
    layer->isDecor = true;
    layer->parallaxX = 0.1;
    auto e = std::make_unique<TSceneElement>();
    e->id = doc.NewElementId();
    e->name = "hero", e->tag = "t", e->x = 1e-5, e->y = 640, e->angle = 1.0 / 3, e->rotates = false;
    e->mass = 2, e->friction = 0.3, e->vx = 0.5, e->spin = 2.5e20, e->category = 3, e->collideWith = 7;
    e->keepInRoom = e->showInGame = e->bullet = true;
    e->props.Add("speed", "3");
    e->code = "  \n ";
    e->prefab = "Coin";
    auto* c = e->AddComponent("patrol");
    c->values.Add("speed", "4");
    c->enabled = false;
    auto* s = e->AddState("idle");
    s->behaviours << "patrol";
    // The state's own value, 9, differs from the component's 4, so reading back the wrong one of
    // the two would show.
    s->SetBehaviourValue("patrol", "speed", "9");
    s->transitions.push_back(std::make_unique<TSceneTransition>());
    s->transitions[0]->kind = "timer", s->transitions[0]->target = "run";
    s->actions.push_back(std::make_unique<TSceneAction>());
    s->actions[0]->kind = "sound";
    layer->elements.push_back(std::move(e));
    auto path = std::make_unique<TSceneElement>();
    path->kind = ekPath;
    path->id = doc.NewElementId();
    layer->elements.push_back(std::move(path));
    doc.AddVariable("lives")->type = 3;
    doc.events.push_back(std::make_unique<TSceneEvent>());
    doc.events[0]->kind = "key";
    doc.AddPrefab("Coin")->element->kind = ekMarker;

    QTemporaryDir dir;
    const QString a = dir.filePath("a.scn"), b = dir.filePath("b.scn");
    doc.SaveToFile(a);
    TSceneDocument back;
    back.LoadFromFile(a);
    back.SaveToFile(b);
    // Two equal files prove that loading loses nothing that was written. They cannot show a member
    // the writer leaves out, which is why some are looked up by name further down.
    EXPECT_EQ(ReadTextFile(a).toStdString(), ReadTextFile(b).toStdString());
    EXPECT_EQ(back.AsText(), [&] {
        TSceneDocument again;
        again.LoadFromText(back.AsText());
        return again.AsText();
    }());
    const QByteArray file = ReadTextFile(a);
    // The tree and the text writers give one document.
    EXPECT_EQ(QByteArray::fromStdString(uSceneTypes::FormatJSON(doc.WriteJSON(false))), file);
    // The flag passed as true adds the editor's own state, such as editorZoom. AsText has it,
    // while the saved file, built with false, does not.
    EXPECT_EQ(QString::fromStdString(uSceneTypes::CompactJSON(doc.WriteJSON(true))), doc.AsText());
    // Numbers carry up to 15 significant digits, whole ones have no decimal point, and an exponent
    // is a capital E without a plus sign.
    for (const char* member : {"\"parallaxX\": 0.1,", "\"x\": 1E-5,", "\"y\": 640,", "\"angle\": 0.333333333333333,", "\"vx\": 0.5,",
                               "\"spin\": 2.5E20,", "\"rotates\": false,", "\"isDecor\": true,", "\"points\": []",
                               "\"scrollSpeedX\": 1.5,", "\"collisionFromTiles\": true,", "\"prefabName\": \"Coin\""})
        EXPECT_TRUE(file.contains(member)) << member;
    EXPECT_FALSE(file.contains("\"code\"")) << "blank object code is not written";
    EXPECT_FALSE(file.contains("editorZoom"));
    EXPECT_TRUE(back.AsText().contains("\"editorZoom\":1"));
    const TSceneElement& hero = *back.layers[1]->elements[0];
    // The behaviour was stored as patrol, so its name is matched without regard to case.
    EXPECT_EQ(hero.states[0]->GetBehaviourValue("PATROL", "speed"), "9");
    EXPECT_FALSE(hero.components[0]->enabled);
    EXPECT_EQ(back.name, doc.name);
}

TEST(SceneFileRoundTrip, NumbersIgnoreTheLocale) {
    struct Case {
        double value;
        const char* text;
    };
    // Run once in the locale the program starts with and once in the German one, whose decimal
    // comma would slip into numbers formatted by the C library. The list also holds the switch to
    // exponents: 0.0001 is still written plainly, 1e-5 is not.
    auto check = [] {
        for (const Case& c : {Case{0.1, "0.1"}, Case{640, "640"}, Case{1e-5, "1E-5"}, Case{2.5e20, "2.5E20"},
                              Case{1.0 / 3, "0.333333333333333"}, Case{-0.5, "-0.5"}, Case{1e15, "1E15"},
                              Case{123456.75, "123456.75"}, Case{0.0001, "0.0001"}})
            EXPECT_EQ(uSceneTypes::FloatText(c.value), c.text);
        double v = 0;
        // A comma is accepted as the decimal mark in both locales.
        EXPECT_TRUE(uSceneTypes::TryParseNumber("1,5", v));
        EXPECT_EQ(v, 1.5);
    };
    check();
    // A failed setlocale changes nothing, so there is no locale to restore before skipping.
    if (!std::setlocale(LC_ALL, "de_DE.UTF-8")) GTEST_SKIP() << "no de_DE locale";
    check();
    // The locale belongs to the whole process and would otherwise carry over into later tests.
    std::setlocale(LC_ALL, "C");
}

TEST(SceneFileAtomicSave, AFailedMoveLeavesTheTargetAndNoTemporary) {
    QTemporaryDir dir;
    // A file cannot be renamed onto a folder, so the save fails at its last step, when the new
    // text has already been written elsewhere.
    QDir().mkpath(dir.filePath("target/inner"));
    try {
        uSceneTypes::SaveTextAtomic(dir.filePath("target"), "x");
        ADD_FAILURE();
    } catch (const EIdeError& e) {
        EXPECT_TRUE(e.Message.startsWith("Could not replace " + dir.filePath("target") + ": ")) << e.Message.toStdString();
    }
    // Hidden files are listed too, so a temporary whose name starts with a dot would be found. The
    // target is a folder and is not counted.
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden | QDir::System).size(), 0);
    // A link named like the old fixed temporary is never followed.
    WriteTextFile(dir.filePath("victim"), "keep");
    // A writer that opened a.scn.tmp by name would go through this link and overwrite victim.
    ASSERT_EQ(::symlink(QFile::encodeName(dir.filePath("victim")).constData(),
                        QFile::encodeName(dir.filePath("a.scn.tmp")).constData()), 0);
    uSceneTypes::SaveTextAtomic(dir.filePath("sub/a.scn"), "new");
    uSceneTypes::SaveTextAtomic(dir.filePath("a.scn"), "new");
    EXPECT_EQ(ReadTextFile(dir.filePath("victim")), "keep");
    EXPECT_EQ(ReadTextFile(dir.filePath("a.scn")), "new");
    EXPECT_EQ(ReadTextFile(dir.filePath("sub/a.scn")), "new");
    // Two writers of one file leave one whole version.
    const QByteArray one(200000, 'a'), two(100000, 'b');
    // The texts differ in both letter and length, so a mixture, or a short text with the tail of
    // the long one, equals neither. An exception that left one of these thread functions would end
    // the whole test program.
    std::thread t1([&] { for (int i = 0; i < 20; ++i) uSceneTypes::SaveTextAtomic(dir.filePath("a.scn"), one); });
    std::thread t2([&] { for (int i = 0; i < 20; ++i) uSceneTypes::SaveTextAtomic(dir.filePath("a.scn"), two); });
    t1.join();
    t2.join();
    const QByteArray last = ReadTextFile(dir.filePath("a.scn"));
    EXPECT_TRUE(last == one || last == two);
    EXPECT_EQ(QDir(dir.path()).entryList({"*.tmp"}, QDir::Files | QDir::Hidden).size(), 1) << "only the planted link";
}

TEST(GameSettingsFile, RepairsOfTheReader) {
    TSceneGame game;
    loadGame(game, R"({"controls": [{"name": "a", "id": 2}, {"name": "b", "id": 2}, {"name": "c", "id": 15},
        {"name": "p", "id": 3, "pad": "a"}, {"name": "q", "id": 4, "pad": "A"}, {"name": "r", "id": 5, "pad": "Z"}]})");
    // A repeated or unusable id is replaced by a free one: b repeats 2 and gets 0, and c, with 15,
    // gets 1. Pads are put in capitals, a second use of the same pad is cleared, and so is the
    // unknown Z.
    ASSERT_EQ(game.controls.size(), 6u);
    EXPECT_EQ(game.controls[0]->id, 2);
    EXPECT_EQ(game.controls[1]->id, 0);
    EXPECT_EQ(game.controls[2]->id, 1);
    EXPECT_EQ(game.controls[3]->pad, "A");
    EXPECT_EQ(game.controls[4]->pad, "");
    EXPECT_EQ(game.controls[5]->pad, "");
    QByteArray fifteen = "{\"controls\": [";
    // The ids run from 0 to 13 and start again, so c14 repeats 0. With 14 controls the list is
    // full: the fifteenth is dropped and AddControl returns null.
    for (int i = 0; i < 15; ++i) fifteen += QByteArray(i ? "," : "") + "{\"name\": \"c" + QByteArray::number(i) + "\", \"id\": " + QByteArray::number(i % 14) + "}";
    loadGame(game, fifteen + "]}");
    EXPECT_EQ(game.controls.size(), 14u);
    EXPECT_EQ(game.controls.back()->name, "c13");
    EXPECT_EQ(game.AddControl("x", "X"), nullptr);

    loadGame(game, R"({"fps": 200, "gamepad": {"enable": true, "type": "other", "address": 0, "deadZone": 600}})");
    EXPECT_EQ(game.fps, 120);
    EXPECT_EQ(game.gamepad.type, "seesaw");
    EXPECT_EQ(game.gamepad.address, 1);
    EXPECT_EQ(game.gamepad.deadZone, 511);
    EXPECT_FALSE(game.ControlsInFile);
    // An empty list still counts as a list in the file, while the text before this one had none
    // and left ControlsInFile false.
    loadGame(game, R"({"fps": -5, "gamepad": {"address": 300}, "controls": []})");
    EXPECT_EQ(game.fps, 0);
    EXPECT_EQ(game.gamepad.address, 127);
    EXPECT_TRUE(game.ControlsInFile);

    // The four built-in variables come first, in a fixed order, whatever the order in the file,
    // and SCORE is taken as score. The maximum of 4.9 is cut to 4, which then limits the health of
    // 7 to 4; lives is not in the file and gets 3.
    loadGame(game, R"({"variables": [{"name": "coins"}, {"name": "maxHealth", "value": "4.9"}, {"name": "SCORE"},
        {"name": "health", "value": "7"}]})");
    EXPECT_EQ(names(game.variables), (QStringList{"score", "lives", "health", "maxHealth", "coins"}));
    EXPECT_EQ(game.FindVariable("maxHealth")->value, "4");
    EXPECT_EQ(game.FindVariable("health")->value, "4");
    EXPECT_EQ(game.FindVariable("lives")->value, "3");
    loadGame(game, R"({"variables": [{"name": "health", "value": "x"}, {"name": "maxHealth", "value": "1e300"}]})");
    EXPECT_EQ(game.FindVariable("health")->value, "0");
    EXPECT_EQ(game.StartHealth(), 0);
    // Valid JSON that is not an object is an error here as well.
    EXPECT_THROW(loadGame(game, "true"), EIdeError);
}

TEST(GameSettingsFile, RoundTrip) {
    TSceneGame game;
    game.AddVariable("motto")->type = 3;
    game.FindVariable("motto")->value = "a \"b\"\n";
    game.ResetControls();
    // This key and the pad below make the controls differ from the defaults, which the last check
    // of the test depends on.
    game.controls[1]->gpioS3 = 4;
    game.controls[2]->pad = "Start";
    game.gamepad.enable = true;
    game.fps = 30;
    QTemporaryDir dir;
    game.SaveToFile(dir.filePath("Game.json"));
    TSceneGame back;
    back.LoadFromFile(dir.filePath("Game.json"));
    back.SaveToFile(dir.filePath("Again.json"));
    EXPECT_EQ(ReadTextFile(dir.filePath("Game.json")), ReadTextFile(dir.filePath("Again.json")));
    EXPECT_EQ(back.AsText(), game.AsText());
    EXPECT_TRUE(uSceneTypes::ControlsAreDefault([] {
        TSceneControls c;
        uSceneTypes::SetDefaultControls(c);
        return c;
    }()));
    EXPECT_FALSE(uSceneTypes::ControlsAreDefault(back.controls));
}
