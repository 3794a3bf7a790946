// The code-generation helpers, the value conversions and the model's queries,
// as tables of cases.
#include "../IdeTestSupport.h"
#include "SceneTestSupport.h"

#include "scenes/codegen/uSceneCodeGen.h"
#include "shell/uAssetEditorServices.h"

#include <cmath>
#include <limits>

using namespace uSceneCodeGen;

// Both entry points get the same table, so the service's built-in SceneIdent has to agree with the
// generator's. The cases fix the rules: characters outside ASCII are dropped ("Café Bar" gives
// "Caf_Bar"), other unusable characters become one underscore apiece ("a - b" gives "a___b"),
// outer underscores are trimmed, a leading digit gets an "S", and a name with nothing left becomes
// "Scene".
TEST(SceneCodeGenHelpers, SceneIdentAndTheShellsStandIn) {
    const std::vector<std::pair<QString, QString>> cases = {
        {"", "Scene"}, {"___", "Scene"}, {"9 lives", "S9_lives"}, {QString::fromUtf8("Café Bar"), "Caf_Bar"},
        {"-x-", "x"}, {"a - b", "a___b"}, {"3D level", "S3D_level"}, {"Level 1!", "Level_1"}, {"Boss__", "Boss"},
        {QString::fromUtf8("é9"), "S9"}, {QString::fromUtf8("a\xF0\x9F\x98\x80 b"), "a_b"},
        {QString(QChar(0xD800)) + "x", "x"}};
    ISceneEditorService standIn;
    for (const auto& [name, ident] : cases) {
        EXPECT_EQ(SceneIdent(name), ident) << name.toStdString();
        EXPECT_EQ(standIn.SceneIdent(name), ident) << name.toStdString();
    }
    // Sets nothing but the name, so the result depends on the spelling alone. A reserved word gets
    // a trailing underscore; the lookup ignores case but keeps the user's capitals, as "While"
    // shows.
    auto var = [](const char* n) {
        TSceneVariable v;
        v.name = n;
        return VariableIdent(v);
    };
    EXPECT_EQ(var("end"), "end_");
    EXPECT_EQ(var("While"), "While_");
    EXPECT_EQ(var("on"), "on_");
    EXPECT_EQ(var("my var"), "my_var");
    EXPECT_EQ(var("vlength"), "vlength");
    // The spelling matters: "vlength" passes unchanged while "vlenght" gets the suffix, so
    // correcting this text would break the case.
    EXPECT_EQ(var("vlenght"), "vlenght_");
}

// NumberText writes at most four decimals, strips trailing zeros and avoids exponents. NaN and
// infinity become "0", since the text goes straight into program code.
TEST(SceneCodeGenHelpers, NumbersAndLiterals) {
    const std::vector<std::pair<double, QString>> numbers = {
        {0.00001, "0"}, {1.0 / 3, "0.3333"}, {-0.5, "-0.5"}, {std::nan(""), "0"}, {1e15, "1000000000000000"},
        {3.0000001, "3"}, {-2.0, "-2"}, {1234.5678, "1234.5678"}, {std::numeric_limits<double>::infinity(), "0"}};
    for (const auto& [v, text] : numbers) EXPECT_EQ(NumberText(v), text) << v;
    // Starts at 1 so that the 0 expected after the loop proves that a refusal overwrites the
    // output. The loop leaves the result of its last text, "+".
    double v = 1;
    for (const char* refused : {"1,5", "", "0x10", "1e400", "+"}) EXPECT_FALSE(StrictNumber(refused, v)) << refused;
    EXPECT_EQ(v, 0);
    EXPECT_TRUE(StrictNumber(" 2.5 ", v));
    EXPECT_EQ(v, 2.5);
    // Commas, semicolons and blanks all separate, an empty place between two separators adds no
    // entry, and the word "x" is dropped instead of spoiling the list.
    EXPECT_EQ(IntListLiteral("1, 2;;3 x"), "[1, 2, 3]");
    EXPECT_EQ(ZeroListLiteral(3), "[0, 0, 0]");
    EXPECT_EQ(NilListLiteral(0), "[]");
    TSceneValues props;
    EXPECT_EQ(PropsLiteral(props), "nil");
    // An entry without a name is skipped, and with nothing else to write the result stays nil, not
    // an empty pair of braces.
    props.Add("", "x");
    EXPECT_EQ(PropsLiteral(props), "nil");
    props.Clear();
    // The first entry alone names std::pair and so sets the type for the bare braces after it;
    // keep it first. The values carry no type, so the literal's form comes from the text: "TRUE"
    // becomes true, "0.50" becomes 0.5, and "Hi" stays a quoted string.
    for (auto [n, value] : {std::pair{"speed", "3"}, {"label", "Hi"}, {"on", "TRUE"}, {"ratio", "0.50"}}) props.Add(n, value);
    EXPECT_EQ(PropsLiteral(props), "{\"speed\": 3, \"label\": \"Hi\", \"on\": true, \"ratio\": 0.5}");
    // The sign of a term goes into its operator: a speed of -2 is written "- secs * 2", not "+
    // secs * -2". A factor of 1 drops its multiplication, as the next case shows, while a start of
    // 0 is still written.
    EXPECT_EQ(LinearTermText(10, 0.5, -2, "cam.x"), "10 - cam.x * 0.5 - secs * 2");
    EXPECT_EQ(LinearTermText(0, 1, 3, "c"), "0 - c + secs * 3");
    EXPECT_EQ(BodyTypeConst(3), "Sprite.KINEMATIC");
    TSceneVariable s;
    // Type 3 is the string type, as VariableTypeFromText also has it. Its outer blanks belong to
    // the value and are kept, and the inner quote is spliced in as chr(34).
    s.type = 3;
    s.value = " a\"b ";
    EXPECT_EQ(VariableValueText(s), "\" a\" + chr(34) + \"b \"");
    // Type 0 holds whole numbers: "2,9" gives 2, not 3, so the fraction is cut off and not
    // rounded.
    s.type = 0, s.value = "2,9";
    EXPECT_EQ(VariableValueText(s), "2");
    s.type = 2, s.value = " True ";
    EXPECT_EQ(VariableValueText(s), "true");
    // With null as the first argument the text itself decides: "2.50" is a number and loses its
    // last zero, while "2,5" with a comma is kept as a quoted string.
    EXPECT_EQ(TypedValueText(nullptr, "2.50"), "2.5");
    EXPECT_EQ(TypedValueText(nullptr, "2,5"), "\"2,5\"");
}

// One scene serves all the kinds: two markers tagged "r" for the route, a shape for zones and for
// the object's own position, and two prefabs for the template index.
TEST(SceneCodeGenHelpers, FieldValuesOfEveryKind) {
    TSceneDocument scene;
    auto* layer = scene.AddLayer("o", lkEntities);
    // The 100.0 has to stay a double: the first tuple sets the type of the whole list, and zone's
    // 5.5 relies on it.
    for (auto [kind, name, tag, x] : {std::tuple{ekMarker, "wp10", "r", 100.0}, {ekMarker, "wp2", "r", 20.0},
                                      {ekShape, "zone", "", 5.5}}) {
        auto e = std::make_unique<TSceneElement>();
        e->kind = kind, e->name = name, e->tag = tag, e->x = x, e->y = 4, e->w = 10, e->h = 6;
        layer->elements.push_back(std::move(e));
    }
    scene.AddPrefab("Coin");
    scene.AddPrefab("Gem");
    // Element 2 is the shape "zone" at 5.5, 4. Kinds 7 and 8 read their x and y from it, whatever
    // the value says.
    const TSceneElement& own = *layer->elements[2];
    // The kind goes unchanged into EmitAs. Where value can't be used, def is tried next, and a
    // built-in fallback comes last.
    struct Case {
        int kind;
        QString value, def, choices, expected;
    };
    // Route points are centres in the order of the numbers in the names: wp2 gives 20 + 10 / 2 =
    // 25 and 4 + 6 / 2 = 7, and comes before wp10 although it was added later. Kind 10 turns a
    // rate into milliseconds: 1000 / 8 = 125, 0 stays 0, and 3000 gives 1 where rounding would
    // give 0. Kind 9 answers 14 both for a number that is too high and for an unknown name, but a
    // blank value takes the default.
    const std::vector<Case> cases = {
        {0, "2,5", "1", "", "2.5"},         {0, "x", "7", "", "7"},          {0, "x", "y", "", "0"},
        {1, "TRUE", "", "", "true"},        {1, "yes", "", "", "false"},     {2, "a\"b", "", "", "\"a\" + chr(34) + \"b\""},
        {3, "BACKWARD", "", "forward|backward", "1"}, {3, "x", "backward", "forward|backward", "1"},
        {3, "x", "y", "a|b", "0"},          {4, " r ", "", "", "[[25, 7], [105, 7]]"}, {4, "none", "", "", "nil"},
        {5, "gem", "", "", "1"},            {5, "x", "", "", "-1"},          {6, "ZONE", "", "", "[5.5, 4, 10, 6]"},
        {6, "x", "", "", "nil"},            {7, "", "", "", "5.5"},          {8, "", "", "", "4"},
        {9, "3", "", "", "3"},              {9, "20", "", "", "14"},         {9, "nobody", "", "", "14"},
        {9, " ", "5", "", "5"},             {10, "8", "", "", "125"},        {10, "0", "", "", "0"},
        {10, "word", "0", "", "0"},         {10, "3000", "", "", "1"},       {11, "1", "", "", "-1"},
        {11, "no", "", "", "1"},            {12, "q", "", "", "\"q\""}};
    for (const Case& c : cases) {
        TSceneFieldDef f;
        f.EmitAs = c.kind, f.DefaultValue = c.def, f.Choices = c.choices;
        EXPECT_EQ(FieldValueText(scene, f, c.value, &own), c.expected) << c.kind << " " << c.value.toStdString();
    }
    // A field that reads the object's own position still needs a valid literal when there is no
    // object, hence "0".
    TSceneFieldDef own7;
    own7.EmitAs = sfeObjectX;
    EXPECT_EQ(FieldValueText(scene, own7, "", nullptr), "0");
}

TEST(SceneCodeGenHelpers, BehaviourTextsThroughTheTestCatalogue) {
    TestCatalogueScope catalogue;
    TSceneDocument scene;
    TSceneComponentDef def;
    ASSERT_TRUE(uSceneComponents::FindBehaviourDef("LINEAR", def));
    TSceneComponent placed;
    placed.kind = "linear";
    placed.values.Add("speed", "12");
    // The object expression is pasted in as it stands, and the fields follow in catalogue order.
    // The enabled argument is left out while it equals its default and appears once it is set to
    // false.
    EXPECT_EQ(BehaviourCtorText(scene, def, placed, nullptr, "room.made[3]"), "SceneBehLinear(room.made[3], 12, 0)");
    placed.values.Add("enabled", "false");
    EXPECT_EQ(BehaviourCtorText(scene, def, placed, nullptr, "s"), "SceneBehLinear(s, 12, 0, false)");
    EXPECT_EQ(BehaviourInitText(scene, def, placed, nullptr, "s"), "s.vx = 12");

    // The layer owns the element; e is a plain pointer that is good for as long as the layer keeps
    // it.
    auto* e = scene.AddLayer("l", lkEntities)->elements.emplace_back(std::make_unique<TSceneElement>()).get();
    e->AddComponent("linear")->enabled = true;
    // A kind that the catalogue doesn't know adds no entry to the feature list below.
    e->AddComponent("unknown");
    auto* state = e->AddState("idle");
    state->actions.push_back(std::make_unique<TSceneAction>());
    state->actions[0]->kind = "Damage";
    QStringList features;
    CollectRoomFeatures(scene, features);
    // No health component is attached, so "health" and "@machine" come from the state and its
    // "Damage" action. The kind is matched without regard to case.
    EXPECT_EQ(features, (QStringList{"linear", "health", "@machine"}));
    EXPECT_TRUE(StatesUseAction(scene, "damage"));
    EXPECT_FALSE(RoomUsesAction(scene, "anim"));
}

// An identifier counts only as a whole word, so a letter on either side rules a match out. The
// search goes on after a failed hit: in "aSceneTick SceneTick" the second one counts.
TEST(SceneCodeGenHelpers, CodeScans) {
    EXPECT_FALSE(ContainsIdentifier("SceneTicker()", "SceneTick"));
    EXPECT_FALSE(ContainsIdentifier("mySceneTick()", "SceneTick"));
    EXPECT_TRUE(ContainsIdentifier("x = SceneTick(room)", "SceneTick"));
    EXPECT_TRUE(ContainsIdentifier("aSceneTick SceneTick", "SceneTick"));
    EXPECT_FALSE(ContainsIdentifier("x", ""));
    // The slashes inside the quoted address are not a comment, and the escaped quote doesn't end
    // its string. The blank before a removed comment and the line break stay, so line numbers
    // don't shift.
    EXPECT_EQ(StripLineComments("a = \"http://x\" // note\nb = 'it\\'s' // c"), "a = \"http://x\" \nb = 'it\\'s' ");
    // Blank lines at both ends and blanks at line ends go, indentation stays, and every line that
    // is left ends in CR LF, the last one included.
    EXPECT_EQ(NormalizeCode("\n\n  a  \n\tb\n \n"), "  a\r\n\tb\r\n");
    EXPECT_EQ(NormalizeCode(" \n "), "");
    EXPECT_EQ(LeadingBlankLines("\n \nx"), 2);
    EXPECT_TRUE(IsObjectCodeHeader("func heroCode(spr, room, props)"));
    // The parameters are the same as in the line above, so it is the function's name that decides.
    EXPECT_FALSE(IsObjectCodeHeader("func hero(spr, room, props)"));

    TSceneDocument scene;
    scene.creationCode = "a = 1\nb = 2";
    auto* e = scene.AddLayer("l", lkEntities)->elements.emplace_back(std::make_unique<TSceneElement>()).get();
    e->id = 7;
    // The two leading blank lines are missing from the generated body below, so locating a line
    // has to add them back.
    e->code = "\n\nprintln(1)\nprintln(2)";
    const QStringList lines = {"func LevelLoad(room)",
                               "    // --- Room creation code (from the scene editor) ---",
                               "    a = 1",
                               "    b = 2",
                               "end",
                               "func heroCode(spr, room, props)",
                               "    println(1)",
                               "    println(2)",
                               "end"};
    std::int32_t id = 0;
    int line = 0;
    EXPECT_FALSE(LocateGeneratedLine(&scene, &lines, 2, id, line));
    EXPECT_TRUE(LocateGeneratedLine(&scene, &lines, 3, id, line));
    EXPECT_EQ(id, 0);
    EXPECT_EQ(line, 1);
    EXPECT_TRUE(LocateGeneratedLine(&scene, &lines, 8, id, line));
    EXPECT_EQ(id, 7);
    EXPECT_EQ(line, 4);
    // A function header is not user code either, and 99 lies beyond the nine lines.
    EXPECT_FALSE(LocateGeneratedLine(&scene, &lines, 1, id, line));
    EXPECT_FALSE(LocateGeneratedLine(&scene, &lines, 99, id, line));
}

class SceneCodeGenPaths : public ProjectFixture {};

TEST_F(SceneCodeGenPaths, PathsOfProjectNodes) {
    write("Music/Theme Song.kms", "{}");
    // A first version with tileset 0. The image's ID isn't known until AddImageFile returns, so
    // the file is written again with the real one before the map joins the project.
    write("Maps/level1.map", "{\"tilesetNodeID\": 0}");
    write("Images/tiles.png", "x");
    TProjectNode* music = manager->AddMusicFile(path("Music/Theme Song.kms"), root("Music")->ID);
    TProjectNode* image = manager->AddImageFile(path("Images/tiles.png"), root("Images")->ID);
    write("Maps/level1.map", "{\"tilesetNodeID\": " + QByteArray::number(image->ID) + "}");
    TProjectNode* map = manager->AddTilemapFile(path("Maps/level1.map"), root("Maps")->ID);
    // The name is matched trimmed and without regard to case, but the path keeps the node's own
    // spelling and takes the compiled extension.
    EXPECT_EQ(MusicResourcePath(" theme song "), "Music/Theme Song.kmu");
    EXPECT_EQ(MusicResourcePath("other"), "");
    EXPECT_EQ(MusicResourcePath(""), "");
    EXPECT_EQ(ResourcePath(image->ID, ".bmp"), "Images/tiles.bmp");
    EXPECT_EQ(ResourcePath(-1, ""), "");
    // One map yields two data files; the flag picks between cells and tiles.
    EXPECT_EQ(TilemapDataPath(map->ID, true), "Maps/level1_cells.gmap");
    EXPECT_EQ(TilemapDataPath(map->ID, false), "Maps/level1_tiles.gmap");
    // This goes from the map node through the tilesetNodeID in its file to the image node, whose
    // path then gets the .bmp extension.
    EXPECT_EQ(TilesetBitmapPath(map->ID), "Images/tiles.bmp");
    // A stored path that leads out of the project is a missing file.
    map->FullPath.clear();
    // With FullPath empty, the relative path is all that is left to resolve. The image node is
    // untouched, so the empty tileset path comes from the map's file no longer being read.
    map->FilePathRelative = "..\\outside.map";
    EXPECT_EQ(TilesetBitmapPath(map->ID), "");
    EXPECT_EQ(NodeFilePath(map), "");
    (void)music;
}

TEST(SceneValues, Conversions) {
    using namespace uSceneTypes;
    // Mass is held between 0.0001 and 1000000 and rounded to four decimals. A negative mass gives
    // 1, not the lower limit.
    for (auto [in, out] : std::vector<std::pair<double, double>>{{0.00001, 0.0001}, {-5, 1}, {2000000, 1000000}, {1.23456, 1.2346}})
        EXPECT_DOUBLE_EQ(SanitizeMass(in), out);
    // This lies half way between 0 and 0.0001 and has to go down to 0.
    EXPECT_EQ(SanitizeUnitRatio(0.00005), 0);
    EXPECT_EQ(SanitizeUnitRatio(1.5), 1);
    EXPECT_EQ(SanitizeGravityScale(-2.5), -2.5);
    // The value is beyond the 32-bit range and must survive with its decimals, so rounding can't
    // pass through a 32-bit integer.
    EXPECT_EQ(SanitizeGravityScale(5000000000.123), 5000000000.123);
    EXPECT_EQ(SanitizeAngularVel(-1000), -720);
    EXPECT_EQ(SanitizeSpeed(std::nan("")), 0);
    // A set bit means "collides", and the text names the cleared ones. 0xFFFA lacks bits 0 and 2,
    // which are categories 1 and 3.
    EXPECT_EQ(IgnoreMaskText(0xFFFF), "");
    EXPECT_EQ(IgnoreMaskText(0), "all");
    EXPECT_EQ(IgnoreMaskText(0xFFFA), "1,3");
    std::int32_t mask = 0;
    EXPECT_TRUE(ParseIgnoreText(" NoNe ", mask));
    EXPECT_EQ(mask, 0xFFFF);
    EXPECT_TRUE(ParseIgnoreText("2,3", mask));
    // Ignoring 2 and 3 clears bits 1 and 2: 0xFFFF - 2 - 4 = 0xFFF9.
    EXPECT_EQ(mask, 0xFFF9);
    // Here a listed category sets its bit, the reverse of the ignore text: 1 + 4 + 16 = 0x15.
    // Categories run from 1 to 16, so 0 and 17 are refused.
    EXPECT_TRUE(ParseCategoryList("1 3;5", mask));
    EXPECT_EQ(mask, 0x15);
    EXPECT_FALSE(ParseCategoryList("0", mask));
    EXPECT_FALSE(ParseCategoryList("17", mask));
    EXPECT_FALSE(ParseCategoryList("-1", mask));
    double v = 5;
    EXPECT_FALSE(TryParseNumber("+", v));
    EXPECT_EQ(v, 0);
    // Unlike StrictNumber, this one takes a comma as the decimal sign. A comma together with a
    // point, or a second comma, is refused and not read as grouping.
    for (auto [text, value] : std::vector<std::pair<const char*, double>>{{"1,5", 1.5}, {"2e3", 2000}, {" 7 ", 7}}) {
        EXPECT_TRUE(TryParseNumber(text, v)) << text;
        EXPECT_EQ(v, value);
    }
    EXPECT_FALSE(TryParseNumber("1,000.5", v));
    EXPECT_FALSE(TryParseNumber("1,2,3", v));
    QString bad;
    EXPECT_EQ(ParseIntList("1, 2;;3", bad), (TSceneIntArray{1, 2, 3}));
    EXPECT_EQ(bad, "");
    // A word that is only partly a number is refused whole: "3x" doesn't count as 3. The refused
    // words come back quoted, ready for a message.
    EXPECT_TRUE(ParseIntList("a 3x", bad).empty());
    EXPECT_EQ(bad, "\"a\", \"3x\"");
    // An empty result means the value is fine; otherwise it is the end of a sentence about the
    // variable. "2.0" passes because its value is whole, however it is written.
    EXPECT_EQ(VariableValueError(0, "2.0"), "");
    EXPECT_EQ(VariableValueError(0, "2.5"), "is not a whole number");
    EXPECT_EQ(VariableValueError(2, "TRUE"), "");
    EXPECT_EQ(VariableValueError(2, "yes"), "is not true or false");
    EXPECT_EQ(ElementKindFromText("Marker"), 0);
    EXPECT_EQ(ShapeKindFromText("circle"), 1);
    EXPECT_EQ(VariableTypeFromText("STRING"), 3);
    EXPECT_EQ(BodyTypeCaption(3), "Kinematic");
    // A half goes to the even neighbour, and a value outside the range stops at the limit, where a
    // plain cast would be undefined.
    EXPECT_EQ(RoundToInt32(2.5), 2);
    EXPECT_EQ(RoundToInt32(-1e30), std::numeric_limits<std::int32_t>::min());
    QString name;
    EXPECT_TRUE(SplitGamePrefix("GAME.score", name));
    EXPECT_EQ(name, "score");
    // Without the dot there is no prefix, yet name still receives the full text.
    EXPECT_FALSE(SplitGamePrefix("gamescore", name));
    EXPECT_EQ(name, "gamescore");
}

TEST(SceneDocument, QueriesOfTheModel) {
    TSceneDocument doc;
    // These two calls use up ids 1 and 2 although no element is made, so the first element added
    // below gets id 3.
    EXPECT_EQ(doc.NewElementId(), 1);
    EXPECT_EQ(doc.NewElementId(), 2);
    auto* layer = doc.AddLayer("l", lkEntities);
    auto add = [&](std::int32_t kind, const char* name, const char* tag, bool visible = true) {
        auto* e = layer->elements.emplace_back(std::make_unique<TSceneElement>()).get();
        e->id = doc.NewElementId(), e->kind = kind, e->name = name, e->tag = tag, e->visible = visible;
        return e;
    };
    // A blank request falls back to "obj". The query reserves nothing: the same answer would come
    // again until an element with that name is added.
    EXPECT_EQ(doc.UniqueElementName("  "), "obj");
    add(ekSprite, "obj", "");
    EXPECT_EQ(doc.UniqueElementName(""), "obj2");
    add(ekSprite, "coin", ""), add(ekSprite, "Coin2", "");
    // "coin" and "Coin2" are both taken, since case is ignored, so the next free number is 3; the
    // answer keeps the spelling that was asked for.
    EXPECT_EQ(doc.UniqueElementName("Coin"), "Coin3");
    for (const char* wp : {"wp10", "WP3", "wp", "wp2", "wp1"}) add(ekMarker, wp, "r")->x = 0;
    std::vector<TSceneElement*> route;
    doc.CollectRouteShapes("R", route);
    QStringList order;
    for (auto* e : route) order << e->name;
    // Ordered by the number at the end of the name, and the one without a number first. Plain text
    // order would put "wp10" before "wp2".
    EXPECT_EQ(order, (QStringList{"wp", "wp1", "wp2", "WP3", "wp10"}));
    auto* path = add(ekPath, "p", "r");
    path->points = {{1, 2}};
    path->x = 10;
    // A visible path wins over markers with the same tag, so its single point is the route. Once
    // it is hidden, the five markers count again.
    EXPECT_EQ(doc.RoutePoints("r").size(), 1u);
    path->visible = false;
    EXPECT_EQ(doc.RoutePoints("r").size(), 5u);
    // The path's origin moves to its first point, 10 + 1 = 11, and the width, which is 0 for a
    // single point, is raised to 1.
    path->NormalizePath();
    EXPECT_EQ(path->w, 1);
    EXPECT_EQ(path->x, 11);
    EXPECT_EQ(doc.FindElement(0), nullptr);
    TSceneLayer* found = nullptr;
    // Id 4 is the second element, as ids 1 and 2 went to the bare calls at the start.
    EXPECT_EQ(doc.FindElement(4, &found), layer->elements[1].get());
    EXPECT_EQ(found, layer);
    std::int32_t lo = 0, hi = 0;
    doc.useBounds = false;
    doc.CameraRange(false, lo, hi);
    EXPECT_EQ(std::pair(lo, hi), std::pair(0, 320));
    // A world narrower than the view leaves the camera one position: (200 - 320) / 2 = -60 centres
    // it, so both ends of the range are equal.
    doc.worldWidth = 200;
    doc.CameraRange(false, lo, hi);
    EXPECT_EQ(std::pair(lo, hi), std::pair(-60, -60));
    TSceneState state;
    state.values.Add("Patrol.Speed", "3");
    // Values are stored under "behaviour.field" and found without regard to case. A blank value
    // removes the entry, so the behaviour's own setting applies again.
    state.SetBehaviourValue("patrol", "speed", "  ");
    EXPECT_EQ(state.values.Count(), 0);
    TSceneElement marker;
    marker.kind = ekMarker, marker.id = 12;
    EXPECT_EQ(marker.DisplayName(), "marker#12");
    // The values expected back for a body type, not the ones stored.
    struct Body {
        std::int32_t type;
        double mass, vx;
        std::int32_t category;
    };
    for (const Body& b : {Body{btVisual, 1, 0, 1}, Body{btDynamic, 5, 2, 4}, Body{btStatic, 1, 0, 4}, Body{btKinematic, 1, 2, 4}}) {
        TSceneElement e;
        // All four bodies store the same numbers, so the differences come from the type: mass
        // counts for dynamic bodies alone, speed for dynamic and kinematic ones, and a visual
        // object falls back to category 1.
        e.bodyType = b.type, e.mass = 5, e.vx = 2, e.category = 4;
        EXPECT_EQ(e.EffectiveMass(), b.mass);
        EXPECT_EQ(e.EffectiveVX(), b.vx);
        EXPECT_EQ(e.EffectiveCategory(), b.category);
    }
    doc.EnsureSceneMap(nullptr);
    for (const auto& l : doc.layers) EXPECT_FALSE(l->isSceneMap);
    // Clones are deep.
    auto* withState = layer->elements[0].get();
    withState->AddState("s")->actions.push_back(std::make_unique<TSceneAction>());
    auto clone = withState->Clone();
    // The copy keeps the id, so FindElement couldn't tell the two apart in one document until the
    // copy gets a new one.
    EXPECT_EQ(clone->id, withState->id);
    clone->states[0]->actions[0]->kind = "changed";
    EXPECT_EQ(withState->states[0]->actions[0]->kind, "");
    QString message;
    // The check trims and ignores case, and the message quotes the trimmed name as typed.
    EXPECT_FALSE(uSceneComponents::CheckVariableName(" Repeat ", message));
    EXPECT_EQ(message, "\"Repeat\" is a reserved word of the KIVO language. Pick another name.");
    EXPECT_TRUE(uSceneComponents::IsKeyName(" space "));
    EXPECT_FALSE(uSceneComponents::IsKeyName("ESCAPE"));
}

TEST(SceneComponentsRules, TheBuiltInRuleCatalogues) {
    using namespace uSceneComponents;
    // Joins the ids into one string, so an entry that is added, lost or moved fails the
    // comparison.
    auto ids = [](const TSceneRuleDefs& defs) {
        QStringList out;
        for (const auto& d : defs) out << d.Id;
        return out.join(' ');
    };
    EXPECT_EQ(ids(RuleEventDefs()), "start every collide zone leave key var");
    EXPECT_EQ(ids(RuleActionDefs()), "setvar spawn destroy damage behaviour anim sound sfx music loselife newgame goto call");
    EXPECT_EQ(ids(TransitionDefs()), "timer near touch var");
    TSceneRuleDef def;
    EXPECT_TRUE(FindRuleAction("Setvar", def));
    EXPECT_EQ(def.Caption, "Change a variable");
    // "timer" is a transition and not a room event. A failed lookup also empties def, so nothing
    // of the action found before is left in it.
    EXPECT_FALSE(FindRuleEvent("timer", def));
    EXPECT_TRUE(def.Fields.empty());
    EXPECT_EQ(RuleEventLabel("timer"), "timer (unknown)");
    EXPECT_EQ(TransitionLabel("timer"), "After a while");
    ASSERT_TRUE(FindRuleEvent("var", def));
    EXPECT_EQ(def.Fields.size(), 4u);
    EXPECT_EQ(ChoiceIndex(def.Fields[1].Choices, ">="), 5);
    // "var" exists both as an event and as a transition, with different fields, so the lookup has
    // to go to the right catalogue.
    ASSERT_TRUE(FindTransitionDef("VAR", def));
    EXPECT_EQ(def.Fields.size(), 3u);
    ASSERT_TRUE(FindRuleAction("sound", def));
    QStringList sound;
    for (const auto& f : def.Fields) sound << f.Key + "=" + f.DefaultValue;
    EXPECT_EQ(sound, (QStringList{"channel=0", "freq=440", "volume=160", "ms=120"}));
    ASSERT_TRUE(FindRuleEvent("key", def));
    EXPECT_EQ(def.Fields[0].EmitAs, sfeControlIndex);

    ASSERT_TRUE(FindRuleEvent("every", def));
    TSceneValues values;
    // A missing list and a list without the key both give the field's default.
    EXPECT_EQ(RuleFieldValue(def, nullptr, "seconds"), "2");
    EXPECT_EQ(RuleFieldValue(def, values, "seconds"), "2");
    values.Add("SECONDS", "5");
    EXPECT_EQ(RuleFieldValue(def, values, "seconds"), "5");
    // A stored empty text is a value in its own right and doesn't fall back to the default of 2.
    values.Items[0].Value = "";
    EXPECT_EQ(RuleFieldValue(def, values, "seconds"), "");
    ASSERT_TRUE(FindRuleAction("loselife", def));
    EXPECT_TRUE(def.Fields.empty());
    values.Add("extra", "x");
    // A key that the definition doesn't list is still read from the values.
    EXPECT_EQ(RuleFieldValue(def, values, "extra"), "x");
    EXPECT_EQ(RuleFieldValue(def, values, "nothing"), "");
}

TEST(SceneComponentsBehaviours, TheBuiltInBehaviourCatalogue) {
    using namespace uSceneComponents;
    QStringList ids;
    for (const auto& d : BehaviourDefs()) ids << d.Id;
    EXPECT_EQ(ids.join(' '), "linear patrol path follow sine platformer topdown health offscreen showvar animator spawner");
    // Compares addresses: repeated calls have to hand out the same list, not a new copy.
    EXPECT_EQ(&BehaviourDefs(), &BehaviourDefs());
    TSceneComponentDef def;
    EXPECT_TRUE(FindBehaviourDef("PATROL", def));
    // This lookup takes ids as they are, blanks included, and empties def when it fails. The
    // ByText variant is for typed text: it trims, and it takes the caption as well as the id.
    EXPECT_FALSE(FindBehaviourDef(" patrol", def));
    EXPECT_TRUE(def.Fields.empty());
    EXPECT_TRUE(FindBehaviourDefByText(" patrol ", def));
    EXPECT_TRUE(FindBehaviourDefByText("FOLLOW / Flee", def));
    EXPECT_EQ(def.Id, "follow");
    EXPECT_FALSE(FindBehaviourDefByText("  ", def));
    EXPECT_EQ(BehaviourLabel("jetpack"), "jetpack (unknown)");
    EXPECT_EQ(BehaviourCategoryText(3), "");
    EXPECT_EQ(ChoiceIndex("forward|backward", "Backward"), 1);
    EXPECT_EQ(ChoiceIndex("x|y", " y"), -1);
    EXPECT_EQ(ChoiceIndex("4|8", "8"), 1);
    QStringList parts;
    // The bar at the end adds no empty choice, but an empty one in the middle is kept, because
    // choices are addressed by index.
    SplitChoices("a|b|", parts);
    EXPECT_EQ(parts, (QStringList{"a", "b"}));
    SplitChoices("", parts);
    EXPECT_TRUE(parts.isEmpty());
    SplitChoices("a||b", parts);
    EXPECT_EQ(parts, (QStringList{"a", "", "b"}));

    // Constructor calls: trailing fields equal to their defaults drop only
    // where they were added later; the spawner keeps all nine arguments.
    TSceneDocument scene;
    TSceneComponent placed;
    ASSERT_TRUE(FindBehaviourDef("linear", def));
    placed.values.Add("vx", "40");
    EXPECT_EQ(uSceneCodeGen::BehaviourCtorText(scene, def, placed, nullptr, "s"), "SceneBehLinear(s, 40, 0)");
    ASSERT_TRUE(FindBehaviourDef("spawner", def));
    // A component without values shows the defaults alone. The nine arguments include the object
    // itself.
    EXPECT_EQ(uSceneCodeGen::BehaviourCtorText(scene, def, TSceneComponent(), nullptr, "s"),
              "SceneBehSpawner(s, -1, 2, 1, 8, nil, true, 0, 0)");
    ASSERT_TRUE(FindBehaviourDef("health", def));
    // The component is used again from the linear case, so its vx is cleared first. The definition
    // that is passed in picks the class.
    placed.values.Clear();
    placed.values.Add("pool", "THIS OBJECT");
    EXPECT_EQ(uSceneCodeGen::BehaviourCtorText(scene, def, placed, nullptr, "s"), "SceneBehHealth(s, 3, 0)");
    ASSERT_TRUE(FindBehaviourDef("animator", def));
    EXPECT_EQ(uSceneCodeGen::BehaviourInitText(scene, def, TSceneComponent(), nullptr, "s"),
              "s.frameRate = 125\ns.loop = true\ns.yoyo = false\ns.dir = 1\n");
    ASSERT_TRUE(FindBehaviourDef("platformer", def));
    EXPECT_TRUE(def.NeedsPhysics);
    EXPECT_EQ(def.StopMode, 2);
}
