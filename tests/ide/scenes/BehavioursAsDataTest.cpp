// Behaviours, templates and state machines in the room record, decoded back
// with the test's own reader, and the check that keeps a room's object
// programs out of the table when one of them cannot go.
#include "../IdeTestSupport.h"
#include "RoomRecordSupport.h"

#include "scenes/codegen/uSceneCodeGen.h"
#include "scenes/codegen/uSceneCodeGenData.h"
#include "scenes/codegen/uSceneDataTable.h"

using namespace uSceneCodeGen;

namespace {
using TPairs = TScenePairs;

// Each test starts from a room with one entity layer, a game variable score and a room variable
// roomvar. The helpers add entities, behaviours, states and transitions to it; encode() then turns
// the scene into a record and gives back its object programs as text lines.
class BehavioursAsData : public ProjectFixture {
public:
    void SetUp() override {
        ProjectFixture::SetUp();
        // Dropped before Game.json is written, and again in TearDown, so that game settings do not
        // carry over from one test to another.
        DiscardGameSettings();
        write("Scenes/Game.json", R"({"version": 1, "variables": [{"name": "score", "type": "int", "value": "0"}]})");
        scene.FileName = path("Scenes/Level1.scn");
        objects = scene.AddLayer("Objects", lkEntities);
        auto v = std::make_unique<TSceneVariable>();
        v->name = "roomvar";
        scene.variables.push_back(std::move(v));
    }
    void TearDown() override {
        DiscardGameSettings();
        ProjectFixture::TearDown();
    }
    // Ids count up from 1 by the number of elements in the layer. The returned reference stays
    // good while more entities are added, because the layer holds pointers and only those move;
    // clearing the layer ends it.
    TSceneElement& entity(const QString& name, std::int32_t kind = ekImage) {
        auto e = std::make_unique<TSceneElement>();
        e->id = static_cast<std::int32_t>(objects->elements.size()) + 1;
        e->kind = kind;
        e->name = name;
        objects->elements.push_back(std::move(e));
        return *objects->elements.back();
    }
    static TSceneComponent& behaviour(TSceneElement& e, const QString& kind, const TPairs& values = {}) {
        auto c = std::make_unique<TSceneComponent>();
        c->kind = kind;
        for (const auto& [k, v] : values) c->values.Add(k, v);
        e.components.push_back(std::move(c));
        return *e.components.back();
    }
    // The behaviours list names those switched on in this state. Keys in values have the form
    // "behaviour.field", such as "linear.vx".
    static TSceneState& state(TSceneElement& e, const QString& name, const QStringList& behaviours,
                              const TPairs& values = {}) {
        TSceneState& s = *e.AddState(name);
        s.behaviours = behaviours;
        for (const auto& [k, v] : values) s.values.Add(k, v);
        return s;
    }
    // The target is stored as a bare name and looked up only on encoding, so a test can name a
    // state that is added later or not at all.
    static void way(TSceneState& s, const QString& kind, const QString& target, const TPairs& values = {}) {
        auto t = std::make_unique<TSceneTransition>();
        t->kind = kind;
        t->target = target;
        for (const auto& [k, v] : values) t->values.Add(k, v);
        s.transitions.push_back(std::move(t));
    }
    // The templates, owners and machines lines of the record.
    QStringList encode() {
        // messages and keys hold the outcome of this call alone, which lets a test encode several
        // times and compare the full list each time.
        const QStringList lines = DecodedRecord(scene, messages, keys);
        for (const QString& l : lines) EXPECT_FALSE(l.contains("!length")) << l.toStdString();
        const qsizetype from = lines.indexOf(lines.filter(QRegularExpression("^templates ")).value(0));
        return lines.mid(from, lines.size() - from - 1);
    }
    TSceneDocument scene;
    // Points into the scene, which owns the layer.
    TSceneLayer* objects = nullptr;
    QStringList messages, keys;
};
}  // namespace

TEST_F(BehavioursAsData, BehavioursOfEntitiesAndTemplates) {
    TSceneElement& a = entity("A");
    behaviour(a, "linear", {{"vx", "30"}});
    // A disabled behaviour leaves no trace: no entry in the owner line and no key.
    behaviour(a, "patrol").enabled = false;
    behaviour(a, "platformer");  // no physics in the room: left out
    // The rate is written as a time per frame: 4 becomes 1000 / 4 = 250.
    behaviour(a, "animator", {{"rate", "4"}, {"loop", "false"}});
    // Without behaviours or states an entity gets no owner line, but it still takes a number, so B
    // below is owner 2 and not 1.
    entity("Plain");
    TSceneElement& b = entity("B");
    behaviour(b, "health", {{"hp", "5"}});
    TScenePrefab* shot = scene.AddPrefab("Shot");
    shot->element->kind = ekImage;
    shot->element->flipX = true;
    // The blanks around the tag are trimmed before it is written.
    shot->element->tag = " bullet ";
    shot->element->useCollider = true;
    shot->element->mass = 2;
    shot->element->bodyType = btDynamic;
    behaviour(*shot->element, "offscreen");
    EXPECT_EQ(encode(), (QStringList{
                            "templates 1",
                            "  tpl res= tag=bullet flips=1 angle=0 frame=0 body=1 coll=0,0,16,16 mask=2 2 "
                            "beh=[8(32,t)] m=255",
                            "owners 2",
                            "  owner 0 beh=[0(30,0,t) 10(250,f,f,1)] m=255",
                            "  owner 2 beh=[7(5,0,t,0)] m=255",
                            "machines 0",
                        }));
    EXPECT_TRUE(messages.isEmpty()) << messages.join('\n').toStdString();
    for (const char* key : {"@data.tpl", "@data.beh.linear", "@data.beh.animator", "@data.beh.health",
                            "@data.beh.offscreen", "@data.mass"})
        EXPECT_TRUE(keys.contains(key)) << key;
    EXPECT_FALSE(keys.contains("@data.beh.patrol"));
}

TEST_F(BehavioursAsData, ThePlatformControlAndShownVariablesGoAsData) {
    // Needed for the platformer behaviours below; with physics off they are left out, as in the
    // test before.
    scene.physicsEnabled = true;
    TSceneElement& hero = entity("Hero", ekSprite);
    // Set values replace the defaults seen on the template: speed 120 for 90, and "up" gives 2
    // where the template has 4.
    behaviour(hero, "platformer", {{"speed", "120"}, {"ajump", "up"}});
    behaviour(hero, "showvar", {{"variable", "game.score"}, {"label", "Score:"}, {"color", "red"}});
    TSceneElement& sign = entity("Sign", ekMarker);
    sign.x = 300, sign.y = 20;
    // The game declares no variable lives, yet the text still goes. With "screen" false it is
    // placed at the marker's 300,20 and is not fixed; a marker has no sprite, so the entity number
    // is 65535.
    behaviour(sign, "showvar", {{"variable", "game.lives"}, {"label", ""}, {"screen", "false"}});
    // A room variable cannot be shown from data. Only this one text is dropped, with a message;
    // the rest of the room's programs still go.
    behaviour(entity("Note", ekMarker), "showvar", {{"variable", "roomvar"}});
    // A spawner needs no sprite: on a marker it goes, a linear motion not.
    TSceneElement& rocks = entity("Rocks", ekMarker);
    behaviour(rocks, "linear");
    // Copy does not exist until the next line. The name is resolved on encoding, where it becomes
    // template number 0.
    behaviour(rocks, "spawner", {{"prefab", "Copy"}, {"interval", "1.5"}});
    TScenePrefab* copy = scene.AddPrefab("Copy");
    copy->element->kind = ekSprite;
    behaviour(*copy->element, "platformer");
    const QStringList lines = DecodedRecord(scene, messages, keys);
    // The hero's "Fixed rotation" is the body field its control sets; the
    // texts are the last paint step, the hero's sprite fixed with its own.
    EXPECT_EQ(lines.filter("step 5").value(0).toStdString(),
              "step 5 [0,0 'Score: ' score type=0 ff0000 fixed=1 entity=0] [300,20 '' lives type=0 ffffff fixed=0 "
              "entity=65535]");
    EXPECT_EQ(lines.filter(QRegularExpression("^entity Hero .* mask=1$")).size(), 1) << lines.join('\n').toStdString();
    EXPECT_EQ(encode(), (QStringList{
                            "templates 1",
                            "  tpl res= tag= flips=0 angle=0 frame=0 body=0 mask=1 beh=[5(90,260,0,1,4,t,0)] m=255",
                            "owners 2",
                            "  owner 0 beh=[5(120,260,0,1,2,t,0)] m=255",
                            "  owner 65535 beh=[11(0,1.5,1,8,n,t,0,0)] m=255",
                            "machines 0",
                        }));
    EXPECT_EQ(messages, QStringList{"\"Show a variable\" on roomvar does not run as data yet: only game variables do."});
    for (const char* key : {"@data.beh.platformer", "@data.rotates", "@data.showvar", "@data.showsprite",
                            "@data.beh.spawner", "@data.spriteless"})
        EXPECT_TRUE(keys.contains(key)) << key;
    // "Show a variable" travels as a paint step under its own key, so it is not listed among the
    // behaviours.
    EXPECT_FALSE(keys.contains("@data.beh.showvar"));
    // An empty answer means the programs can go as data; the dropped text on roomvar does not
    // count against them.
    EXPECT_EQ(CheckObjectsAsData(scene), "");
    // Without the room's physics the control is left out, and so is what it sets.
    scene.physicsEnabled = false;
    EXPECT_EQ(BodyFieldMask(scene, hero), 0);
}

TEST_F(BehavioursAsData, StateMachinesOfEntitiesThenTemplates) {
    TSceneElement& guard = entity("Guard");
    behaviour(guard, "linear");
    behaviour(guard, "sine");
    // The value for linear.vx is kept. " sine.amp " is trimmed and recognised, but its empty value
    // is written as "-", and "x" names no behaviour field and is dropped.
    TSceneState& walk = state(guard, "walk", {"linear"}, {{"linear.vx", "20"}, {" sine.amp ", ""}, {"x", "1"}});
    // "x" is no number, so the timer goes out with 2 seconds.
    way(walk, "timer", "rest", {{"seconds", "x"}});
    way(walk, "touch", "rest", {{"tag", " "}});           // no tag: left out
    // State names match without regard to case: "Rest" finds rest, which is state 1.
    way(walk, "touch", "Rest", {{"tag", "hero"}});
    way(walk, "timer", "nowhere");                         // no such state
    // No distance is given, so 64 is written; "farther than" sets farther=1.
    way(walk, "near", "rest", {{"target", "Hero"}, {"mode", "farther than"}});
    way(walk, "var", "rest", {{"variable", "game.score"}, {"op", ">="}, {"value", "3"}});
    // All states of a machine list the same fields, namely those that at least one state sets.
    // This state leaves linear.vx alone, so it shows 0.0=- next to its own 4.1=8.
    TSceneState& rest = state(guard, "rest", {"sine"}, {{"sine.amp", "8"}});
    auto act = std::make_unique<TSceneAction>();
    act->kind = "newgame";
    rest.actions.push_back(std::move(act));
    // It has no behaviours, but its state alone is enough to earn an owner line with an empty
    // list.
    TSceneElement& still = entity("Still");
    state(still, "only", {});
    // Machines are numbered through the entities first and the templates after them: Guard 0,
    // Still 1, Ghost 2. The owner and template lines refer to these numbers.
    TScenePrefab* tpl = scene.AddPrefab("Ghost");
    state(*tpl->element, "float", {});
    EXPECT_EQ(encode(), (QStringList{
                            "templates 1",
                            "  tpl res= tag= flips=0 angle=0 frame=0 body=0 mask=0 beh=[] m=2",
                            "owners 2",
                            "  owner 0 beh=[0(0,0,t) 4(1,24,2,0,t)] m=0",
                            "  owner 1 beh=[] m=1",
                            "machines 3",
                            "  machine values=[0.0 4.1] states=2",
                            "    state sw=[0:1:1 4:0:0] values=[0.0=20 4.1=-] acts=[] ways=[timer 2 ->1 ; touch hero "
                            "->1 ; near Hero 64 farther=1 ->1 ; var score op=5 #3 ->1]",
                            "    state sw=[0:0:1 4:1:0] values=[0.0=- 4.1=8] acts=[newgame] ways=[]",
                            "  machine values=[] states=1",
                            "    state sw=[] values=[] acts=[] ways=[]",
                            "  machine values=[] states=1",
                            "    state sw=[] values=[] acts=[] ways=[]",
                        }));
    for (const char* key : {"@data.fsm", "@data.fsm.v.linear.vx", "@data.fsm.v.sine.amp", "@data.fsm.tr.timer",
                            "@data.fsm.tr.touch", "@data.fsm.tr.near", "@data.fsm.tr.var", "@data.act.newgame"})
        EXPECT_TRUE(keys.contains(key)) << key;
}

TEST_F(BehavioursAsData, ARefusedProgramLeavesTheRoomWithoutAny) {
    struct TCase {
        // Adds one program that cannot go as data to a room where the rest could.
        std::function<void(BehavioursAsData&)> Build;
        QString Message;
    };
    const std::vector<TCase> cases = {
        {[](BehavioursAsData& t) { behaviour(t.entity("X"), "wobble"); }, "X: the behaviour \"wobble\" is unknown to this IDE."},
        {[](BehavioursAsData& t) {
             TSceneState& s = state(t.entity("X"), "idle", {});
             // Unlike a shown room variable, which is merely left out, a transition on one refuses
             // the programs of the whole room, since a machine lacking it would run differently.
             way(s, "var", "idle", {{"variable", "roomvar"}});
         },
         "the states of X: state \"idle\": the transition on roomvar does not run as data yet: only game variables do."},
        {[](BehavioursAsData& t) {
             TSceneState& s = state(*t.scene.AddPrefab("Boss")->element, "idle", {});
             auto a = std::make_unique<TSceneAction>();
             a->kind = "call";
             a->values.Add("fn", "while");
             s.actions.push_back(std::move(a));
         },
         "the states of template \"Boss\": state \"idle\": \"Call\" names \"while\", a word of the language."},
        {[](BehavioursAsData& t) {
             // One more than the 255 that fit.
             for (int i = 0; i < 256; ++i) t.scene.AddPrefab(QString("T%1").arg(i));
         },
         "more than 255 templates do not go as data."},
    };
    for (const TCase& c : cases) {
        // The scene is shared by the cases, so what the previous one built has to go, or its
        // refusal would show up again here.
        scene.prefabs.clear();
        objects->elements.clear();
        scene.physicsEnabled = false;
        // Keeper is valid on its own; its missing owner line shows that one refusal empties all
        // three tables.
        behaviour(entity("Keeper"), "linear");
        c.Build(*this);
        EXPECT_EQ(encode(), (QStringList{"templates 0", "owners 0", "machines 0"})) << c.Message.toStdString();
        EXPECT_EQ(messages, QStringList{c.Message});
        // The check made ahead of encoding must give the same reason as the encoder; its text
        // merely lacks the full stop.
        EXPECT_EQ(CheckObjectsAsData(scene) + ".", c.Message);
    }
}

TEST_F(BehavioursAsData, SpriteFieldTextsAndPositions) {
    QStringList list;
    // Each line turns into "field=value" with both dollar signs gone. Blank lines and uneven
    // spacing are accepted.
    EXPECT_TRUE(SpriteFieldAssignments("$spr.frameRate = $rate\n\n  $spr.loop=$loop  \n", list));
    EXPECT_EQ(list, (QStringList{"frameRate=rate", "loop=loop"}));
    // The list is replaced on each call and not added to, so an empty text succeeds and leaves it
    // empty.
    EXPECT_TRUE(SpriteFieldAssignments("", list));
    EXPECT_TRUE(list.isEmpty());
    // A constant for a body field the table carries goes as that field.
    EXPECT_TRUE(SpriteFieldAssignments("$spr.rotates = false\n$spr.loop = $loop\n$spr.mass = 2.5", list));
    // rotates and mass are accepted but stay out of the list, which holds only fields fed from a
    // behaviour's value.
    EXPECT_EQ(list, QStringList{"loop=loop"});
    // Covers broken forms (no field name, no dollar sign, no equals sign, a blank within the
    // name), constants of the wrong kind or range, and constants for fields that do not take one
    // here.
    for (const char* bad : {"$spr. = $x", "spr.x = $y", "$spr.x $y", "$spr.a b = $c", "$spr.rotates = maybe",
                            "$spr.keep = true", "$spr.mass = heavy", "$spr.category = -1", "$spr.frame = 2"})
        EXPECT_FALSE(SpriteFieldAssignments(bad, list)) << bad;
    // Names are matched without regard to case, and -1 stands for an unknown one. The numbers are
    // those in front of the brackets in the expected lines above.
    EXPECT_EQ(BehaviourNumber("LINEAR"), 0);
    EXPECT_EQ(BehaviourNumber("spawner"), 11);
    EXPECT_EQ(BehaviourNumber("wobble"), -1);
    TSceneComponentDef def;
    ASSERT_TRUE(uSceneComponents::FindBehaviourDef("patrol", def));
    EXPECT_EQ(BehaviourFieldIndex(def, "Range"), 1);
    EXPECT_EQ(BehaviourFieldIndex(def, "nope"), -1);
}

TEST_F(BehavioursAsData, WhatOnlyARoomFileRuns) {
    // This comes from the roomvar that SetUp adds. Each feature is led by a comma and a space, so
    // an empty text means there is nothing to report.
    EXPECT_EQ(DataOnlyFeatures(scene), ", room variables");
    scene.variables.clear();
    EXPECT_EQ(DataOnlyFeatures(scene), "");
    TSceneElement& a = entity("A");
    behaviour(a, "linear");
    state(a, "idle", {});
    EXPECT_EQ(DataOnlyFeatures(scene), "") << "they go as data";
    // Behaviours, states and templates go together or not at all, so this one unknown kind brings
    // all three into the answer, including the linear motion and the state that were fine a moment
    // ago.
    behaviour(a, "wobble");  // unknown here: the object programs cannot go
    scene.AddPrefab("T");
    a.code = " println(1) ";
    EXPECT_EQ(DataOnlyFeatures(scene), ", behaviours, state machines, templates, object code");
    TSceneLayer* decor = scene.AddLayer("Decor", lkEntities);
    decor->isDecor = true;
    // Clears the code on A, so that the code on the Decor element is the only one left to be
    // judged.
    a.code.clear();
    auto e = std::make_unique<TSceneElement>();
    e->code = "x";
    decor->elements.push_back(std::move(e));
    EXPECT_EQ(DataOnlyFeatures(scene), ", behaviours, state machines, templates") << "Decor code is no object code";
}
