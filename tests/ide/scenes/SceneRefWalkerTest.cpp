// The reference walk over a room, and the renaming, counting and call
// collection built on it, on a small catalogue of known fields.
#include "scenes/check/uSceneCheck.h"

#include <gtest/gtest.h>

namespace {
// Defines a small catalogue, installs it through a fixture, and walks one hand-built room to check
// which fields count as references. fillRoom makes the room, TRecorder writes down each visit of
// the walk, and the rename, count and call tests reuse the same room, so a change to it or to the
// catalogue shifts their expected numbers. The later tests need no catalogue: they read script
// text for calls, definitions and signatures.
uSceneComponents::TCatalogue RefCatalogue() {
    uSceneComponents::TCatalogue c;
    TSceneComponentDef follow;
    follow.Id = "follow";
    follow.Caption = "Follow / flee";
    follow.Fields = {SceneField("target", "Target", sfkObject, sfeString, "player"),
                     SceneField("speed", "Speed", sfkNumber, sfeNumber, "40"),
                     SceneField("selfX", "Own X", sfkInteger, sfeObjectX, "0"),
                     SceneField("route", "Route", sfkTag, sfeRoutePoints, ""),
                     SceneField("mode", "Mode", sfkChoice, sfeChoiceIndex, "a", 0, 0, "a|b")};
    // Index 2 is selfX, so keep it in step with the list above. Hidden fields are not visited: the
    // expected lines have no Own X, although the integer field dist does appear.
    follow.Fields[2].Hidden = true;
    c.behaviours = {follow};
    c.events = {{"collide", "When two things touch", "",
                 {SceneField("tagA", "Tag A", sfkTag, sfeString, ""), SceneField("tagB", "Tag B", sfkTag, sfeString, "")}},
                {"key", "When a control is pressed", "",
                 {SceneField("control", "Control", sfkControl, sfeControlIndex, "A"),
                  SceneField("tag", "Tag", sfkTag, sfeString, "")}}};
    c.actions = {{"create", "Create from a template", "",
                  {SceneField("template", "Template", sfkTemplate, sfeTemplateIndex, ""),
                   SceneField("zone", "At", sfkZone, sfeZoneRect, "")}},
                 {"call", "Call a function of yours", "", {SceneField("fn", "Function", sfkText, sfeString, "")}},
                 {"setvar", "Set a variable", "", {SceneField("var", "Variable", sfkVariable, sfeString, "")}}};
    c.transitions = {{"near", "Distance to an object", "",
                      {SceneField("object", "Object", sfkObject, sfeString, ""),
                       SceneField("dist", "Distance", sfkInteger, sfeNumber, "32")}}};
    return c;
}

// The catalogue is shared by the whole program, so TearDown takes the test one out again with
// nullopt. Otherwise the tests that use plain TEST would run against it.
class SceneRefCatalogue : public ::testing::Test {
protected:
    void SetUp() override { uSceneComponents::SetCatalogueForTests(RefCatalogue()); }
    void TearDown() override { uSceneComponents::SetCatalogueForTests(std::nullopt); }
};

// Each visit as one line: kind, place, value, where, scope, element id.
class TRecorder : public TSceneRefWalker {
public:
    using TSceneRefWalker::TSceneRefWalker;
    QStringList Lines;
    // Where, Scope and Element belong to the walker and describe the current visit, so they are
    // copied into the line here. After the walk they no longer tell where a value came from.
    // Without an element the id is written as 0.
    void VisitReference(const TSceneFieldDef&, TSceneValues&, const QString& value, const QString& place) override {
        Lines << QString("R|%1|%2|%3|%4|%5").arg(place, value).arg(Where).arg(Scope).arg(Element ? Element->id : 0);
    }
    void VisitValue(const TSceneFieldDef&, const QString& value, const QString& place) override {
        Lines << QString("V|%1|%2").arg(place, value);
    }
};

// The layer owns the object and the returned pointer is only borrowed. It stays valid when more
// objects are added, since the vector moves the unique_ptr and not the object.
TSceneElement* addObject(TSceneLayer* layer, std::int32_t id, const QString& name) {
    auto e = std::make_unique<TSceneElement>();
    e->id = id;
    e->name = name;
    layer->elements.push_back(std::move(e));
    return layer->elements.back().get();
}

TSceneAction* addAction(TSceneActions& list, const QString& kind) {
    list.push_back(std::make_unique<TSceneAction>());
    list.back()->kind = kind;
    return list.back().get();
}

// Rules are appended, and their position gives the number in the walker's places, so the order of
// calls in fillRoom decides which one is Rule 1.
TSceneEvent* addRule(TSceneDocument& doc, const QString& kind) {
    doc.events.push_back(std::make_unique<TSceneEvent>());
    doc.events.back()->kind = kind;
    return doc.events.back().get();
}

// A room with an object of each kind of place: a named and an unnamed object
// on two layers of different kinds, a state machine, a template, rules.
void fillRoom(TSceneDocument& doc) {
    // Drops whatever layers a new document has, so that index 0 is Ground and index 1 is Things in
    // the tests.
    doc.layers.clear();
    TSceneLayer* tiles = doc.AddLayer("Ground", lkTiles);
    TSceneLayer* ents = doc.AddLayer("Things", lkEntities);
    TSceneElement* enemy = addObject(tiles, 7, "Enemy");
    // Written in capitals on purpose: the catalogue entry is follow, and the walk still finds it.
    TSceneComponent* f = enemy->AddComponent("FOLLOW");
    f->values.Set("target", "Coin");
    f->values.Set("route", "patrol");
    // No catalogue entry means no known fields, so this Coin is neither visited, counted nor
    // renamed.
    enemy->AddComponent("unknown")->values.Set("target", "Coin");
    TSceneState* chase = enemy->AddState("chase");
    addAction(chase->actions, "create")->values.Set("template", "Bullet");
    chase->transitions.push_back(std::make_unique<TSceneTransition>());
    chase->transitions.back()->kind = "near";
    chase->transitions.back()->values.Set("object", "coin");
    TSceneElement* nameless = addObject(ents, 9, "");
    nameless->kind = ekShape;
    // No values are set, so the walk reports the catalogue defaults, such as player for the target
    // and 40 for the speed.
    nameless->AddComponent("follow");
    doc.prefabs.push_back(std::make_unique<TScenePrefab>());
    doc.prefabs.back()->prefabName = "Empty";
    // A template without an element must be passed over by the walk. It also takes index 0, which
    // puts Bullet at prefabs[1].
    doc.prefabs.back()->element.reset();
    TScenePrefab* bullet = doc.AddPrefab("Bullet");
    bullet->element->AddComponent("follow")->values.Set("target", "COIN");
    TSceneEvent* touch = addRule(doc, "collide");
    touch->values.Set("tagA", "patrol");
    addAction(touch->actions, "create")->values.Set("template", "bullet");
    // For an unknown rule kind the place is just Rule 2 without a caption and no fields of its own
    // are visited, but its actions still are.
    TSceneEvent* odd = addRule(doc, "nosuch");
    addAction(odd->actions, "setvar")->values.Set("var", "game.score");
    // A tag of spaces counts as empty, so this rule keeps the scope key, while the next one with
    // hero gets key+tag. The values themselves are reported untrimmed.
    addRule(doc, "key")->values.Set("tag", "   ");
    addRule(doc, "key")->values.Set("tag", " hero ");
}
}  // namespace

TEST_F(SceneRefCatalogue, SceneRefWalkerVisitsEveryPlaceInOrder) {
    TSceneDocument doc;
    fillRoom(doc);
    TRecorder walker(&doc);
    EXPECT_EQ(walker.Where, 0);
    walker.Walk();
    const QString shape = doc.layers[1]->elements[0]->DisplayName();
    // The order is objects layer by layer, then templates, then rules. Within an object the
    // behaviours come before the states, and within a state the actions come before the
    // transitions; a rule gives its own fields before its actions. Where reads 2 for objects, 4
    // for templates and 3 for rules. Mode is absent because a choice is neither a reference nor a
    // plain value here.
    const QStringList expected = {
        "R|Enemy > Follow / flee > Target|Coin|2|@state|7",
        "V|Enemy > Follow / flee > Speed|40",
        "R|Enemy > Follow / flee > Route|patrol|2|@state|7",
        "R|Enemy > state chase > Create from a template > Template|Bullet|2|@state|7",
        "R|Enemy > state chase > Create from a template > At||2|@state|7",
        "R|Enemy > state chase > Distance to an object > Object|coin|2|@state|7",
        "V|Enemy > state chase > Distance to an object > Distance|32",
        "R|" + shape + " > Follow / flee > Target|player|2|@state|9",
        "V|" + shape + " > Follow / flee > Speed|40",
        "R|" + shape + " > Follow / flee > Route||2|@state|9",
        "R|Template Bullet > Follow / flee > Target|COIN|4|@state|0",
        "V|Template Bullet > Follow / flee > Speed|40",
        "R|Template Bullet > Follow / flee > Route||4|@state|0",
        "R|Rule 1 (When two things touch) > Tag A|patrol|3|collide|0",
        "R|Rule 1 (When two things touch) > Tag B||3|collide|0",
        "R|Rule 1 (When two things touch) > Create from a template > Template|bullet|3|collide|0",
        "R|Rule 1 (When two things touch) > Create from a template > At||3|collide|0",
        "R|Rule 2 > Set a variable > Variable|game.score|3|nosuch|0",
        "R|Rule 3 (When a control is pressed) > Control|A|3|key|0",
        "R|Rule 3 (When a control is pressed) > Tag|   |3|key|0",
        "R|Rule 4 (When a control is pressed) > Control|A|3|key+tag|0",
        "R|Rule 4 (When a control is pressed) > Tag| hero |3|key+tag|0",
    };
    EXPECT_EQ(walker.Lines, expected);
    EXPECT_TRUE(shape.contains("#9"));
    // The scope is cleared at the end, so nothing of the last rule's key+tag is left on the
    // walker.
    EXPECT_TRUE(walker.Scope.isEmpty());
}

TEST_F(SceneRefCatalogue, SceneRenameChangesReferencesIgnoringCase) {
    TSceneDocument doc;
    fillRoom(doc);
    const QString before = doc.AsText();
    // An identical new name, a blank old or new name and a null document all return 0, and the
    // text comparison below proves that nothing was written.
    EXPECT_EQ(uSceneCheck::RenameReferences(&doc, SceneRefObjectsAndZones, "Coin", "Coin"), 0);
    EXPECT_EQ(uSceneCheck::RenameReferences(&doc, SceneRefObjectsAndZones, " ", "x"), 0);
    EXPECT_EQ(uSceneCheck::RenameReferences(&doc, SceneRefObjectsAndZones, "Coin", "  "), 0);
    EXPECT_EQ(uSceneCheck::RenameReferences(nullptr, SceneRefObjectsAndZones, "Coin", "Gem"), 0);
    EXPECT_EQ(doc.AsText(), before);

    // Enemy's target, its transition's "coin", the template's "COIN"; the
    // unknown behaviour's field is not a known place.
    EXPECT_EQ(uSceneCheck::CountReferences(&doc, SceneRefObjectsAndZones, "coin"), 3);
    // Changing only the case is a real rename, unlike Coin to Coin above. The result counts
    // matches and not changed texts: the transition already reads coin and is still one of the 3.
    EXPECT_EQ(uSceneCheck::RenameReferences(&doc, SceneRefObjectsAndZones, "Coin", "coin"), 3);
    EXPECT_EQ(doc.layers[0]->elements[0]->components[0]->GetValue("target", ""), "coin");
    EXPECT_EQ(doc.layers[0]->elements[0]->components[1]->GetValue("target", ""), "Coin");
    EXPECT_EQ(doc.prefabs[1]->element->components[0]->GetValue("target", ""), "coin");

    // A default value that is renamed is written into the list.
    EXPECT_EQ(uSceneCheck::RenameReferences(&doc, SceneRefObjectsAndZones, "player", "Hero"), 1);
    EXPECT_EQ(doc.layers[1]->elements[0]->components[0]->values.Items,
              (std::vector<TSceneValues::TEntry>{{"target", "Hero"}}));
}

TEST_F(SceneRefCatalogue, SceneRenameTagsTemplatesAndVariablesByKindSet) {
    TSceneDocument doc;
    fillRoom(doc);
    doc.layers[0]->elements[0]->tag = "patrol";
    // The two matches are Enemy's route and the first rule's tagA, both tag fields. The object's
    // own tag is what they refer to, not a reference, so it keeps patrol.
    EXPECT_EQ(uSceneCheck::RenameReferences(&doc, SceneRefTags, "PATROL", "guard"), 2);
    EXPECT_EQ(doc.layers[0]->elements[0]->components[0]->GetValue("route", ""), "guard");
    EXPECT_EQ(doc.events[0]->GetValue("tagA", ""), "guard");
    EXPECT_EQ(doc.layers[0]->elements[0]->tag, "patrol");
    // One match is in Enemy's chase state and one in the first rule. The next line asks for the
    // same name under another set of kinds and finds none.
    EXPECT_EQ(uSceneCheck::CountReferences(&doc, SceneRefTemplates, "Bullet"), 2);
    EXPECT_EQ(uSceneCheck::CountReferences(&doc, SceneRefObjectsAndZones, "Bullet"), 0);
    // The whole value must match, so score does not find game.score.
    EXPECT_EQ(uSceneCheck::CountReferences(&doc, SceneRefVariables, "score"), 0);
    EXPECT_EQ(uSceneCheck::CountReferences(&doc, SceneRefVariables, "GAME.score"), 1);
    EXPECT_EQ(uSceneCheck::CountReferences(&doc, SceneRefVariables, " "), 0);
}

// Both the stored tag and the one asked for are trimmed and compared without case. A blank tag is
// never in use, and a null document has none.
TEST(SceneRename, TagInUseLooksAtObjectsAndTemplates) {
    TSceneDocument doc;
    doc.layers.clear();
    addObject(doc.AddLayer("A", lkEntities), 1, "a")->tag = " Enemy ";
    doc.AddPrefab("Shot")->element->tag = "bullet";
    EXPECT_TRUE(uSceneCheck::TagInUse(&doc, "enemy"));
    EXPECT_TRUE(uSceneCheck::TagInUse(&doc, " BULLET"));
    EXPECT_FALSE(uSceneCheck::TagInUse(&doc, "coin"));
    EXPECT_FALSE(uSceneCheck::TagInUse(&doc, "  "));
    EXPECT_FALSE(uSceneCheck::TagInUse(nullptr, "enemy"));
}

TEST_F(SceneRefCatalogue, SceneCallsNamedByRulesAndStates) {
    TSceneDocument doc;
    fillRoom(doc);
    addAction(doc.events[0]->actions, "CALL")->values.Set("fn", "hit player");
    addAction(doc.events[1]->actions, "call")->values.Set("fn", " hit_player ");
    addAction(doc.events[1]->actions, "call")->values.Set("fn", "  ");
    // Added last but listed before hit_player, because object states are walked before the rules.
    addAction(doc.layers[0]->elements[0]->states[0]->actions, "call")->values.Set("fn", "onChase");
    QStringList names{"kept"};
    uSceneCheck::CollectCalledFunctions(&doc, &names);
    // Names are appended to what the list already holds, trimmed and without blanks. The three
    // values set in the rules leave the single entry hit_player.
    EXPECT_EQ(names, (QStringList{"kept", "onChase", "hit_player"}));
    uSceneCheck::CollectCalledFunctions(&doc, nullptr);
    uSceneCheck::CollectCalledFunctions(nullptr, &names);
    EXPECT_EQ(names.size(), 3);
}

// Each row is the code of a room and the calls expected from it. Names defined in the same code,
// names after a dot, and text in comments or strings do not count; an unclosed comment runs to the
// end, and an escaped quote does not end a string. Repeated calls are listed once. Keywords are
// not filtered, so if(x) yields if.
TEST(SceneCalls, CodePiecesScannedForCallsTheyDoNotDefine) {
    struct Row {
        const char* code;
        QStringList calls;
    } rows[] = {
        {"func a() b() end", {"b"}},
        {"x.b()", {}},
        {"x . b ()", {}},
        {"// b()\nc()", {"c"}},
        {"/* b() */ c ()", {"c"}},
        {"/* b()", {}},
        {"print(\"f(\\\" g()\") h()", {"print", "h"}},
        {"1f() b()", {"b"}},
        {"b() b() func c() c()", {"b"}},
        {"   \r\n", {}},
        {"if(x) then\n  y()\nend", {"if", "y"}},
    };
    for (const Row& row : rows) {
        TSceneDocument doc;
        doc.creationCode = row.code;
        QStringList list;
        uSceneCheck::CollectCodeCalls(&doc, &list);
        EXPECT_EQ(list, row.calls) << row.code;
    }
}

// A definition hides calls only within its own piece: the room defines obj, yet obj is listed
// because the object's code calls it. The list is shared by all pieces, so the second start is not
// added again.
TEST(SceneCalls, CodeCallsInRoomObjectAndTemplateOrderEachPieceAlone) {
    TSceneDocument doc;
    doc.layers.clear();
    doc.creationCode = "start() func obj() end";
    addObject(doc.AddLayer("A", lkEntities), 1, "a")->code = "obj() start()";
    doc.AddPrefab("T")->element->code = "tmpl()";
    QStringList list;
    uSceneCheck::CollectCodeCalls(&doc, &list);
    EXPECT_EQ(list, (QStringList{"start", "obj", "tmpl"}));
}

// A definition must begin in the first column and match the name with its case, written as func or
// as const or var with fn. Parameters may run over several lines and come back joined with a comma
// and a space; a list that is not closed still counts as found.
TEST(SceneCalls, FunctionSignaturesAndDefinitions) {
    struct Row {
        QStringList lines;
        const char* name;
        bool found;
        const char* parameters;
    } rows[] = {
        {{"func jump(spr, power)"}, "jump", true, "spr, power"},
        {{"const onHit = fn(a,b)"}, "onHit", true, "a, b"},
        {{"var onHit=fn ( a )"}, "onHit", true, "a"},
        {{"func f(a,", "  b)"}, "f", true, "a, b"},
        {{"func f()"}, "f", true, ""},
        {{"func f(a"}, "f", true, "a"},
        {{"  func f(a)"}, "f", false, ""},
        {{"func F(a)"}, "f", false, ""},
        {{"func f"}, "f", false, ""},
        {{"var f = 3"}, "f", false, ""},
        {{"return f(a)"}, "f", false, ""},
        {{""}, "f", false, ""},
    };
    for (const Row& row : rows) {
        // Starts with old text so that f() proves an empty parameter list replaces what was there.
        // Rows without a match do not check it.
        QString parameters = "old";
        EXPECT_EQ(uSceneCheck::FindFunctionSignature(row.lines, 0, row.name, parameters), row.found)
            << row.lines.join("|").toStdString();
        if (row.found) {
            EXPECT_EQ(parameters, row.parameters) << row.lines.join("|").toStdString();
        }
    }
    QStringList longLines{"func g(a,"};
    for (int i = 0; i < 25; ++i) longLines << QString("p%1,").arg(i);
    QString parameters;
    ASSERT_TRUE(uSceneCheck::FindFunctionSignature(longLines, 0, "g", parameters));
    // The bracket never closes. Reading all 26 lines would give at least 25 separators, so 20
    // shows that the search stops after a limited number of lines.
    EXPECT_EQ(parameters.count(", "), 20);
    // A start index past the last line is answered with false.
    EXPECT_FALSE(uSceneCheck::FindFunctionSignature(longLines, 99, "g", parameters));

    QStringList defined;
    uSceneCheck::CollectDefinedFunctions({"func a()", "  func inner()", "const b = fn()", "var c = 1", "func", "x"},
                                         defined);
    // The indented inner function, the plain variable c and a bare func without a name are left
    // out, so only a and b remain.
    EXPECT_EQ(defined, (QStringList{"a", "b"}));
}

// When nothing is found the old parameter text is emptied, so a caller cannot show the signature
// of an earlier lookup.
TEST(SceneCalls, ProjectFunctionFoundInOwnCodeOnly) {
    QString parameters = "old";
    EXPECT_FALSE(uSceneCheck::FindProjectFunction("jump", parameters));
    EXPECT_TRUE(parameters.isEmpty());
}
