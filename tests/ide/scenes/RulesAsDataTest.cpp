// Start actions, rules and actions in the room record, decoded back with the
// test's own reader, with the messages of what is left out.
#include "../IdeTestSupport.h"
#include "RoomRecordSupport.h"

#include "scenes/codegen/uSceneCodeGen.h"
#include "scenes/codegen/uSceneCodeGenData.h"

using namespace uSceneCodeGen;

namespace {
using TPairs = TScenePairs;

// Each test adds rules to one prepared scene, then compares the decoded lines, the messages and
// the keys.
class RulesAsData : public ProjectFixture {
protected:
    void SetUp() override {
        ProjectFixture::SetUp();
        DiscardGameSettings();
        // One variable of each type, so that values can be checked for number, bool and text. The
        // room's own variable, added below, is for the cases that must be refused.
        write("Scenes/Game.json", R"({"version": 1, "variables": [
            {"name": "score", "type": "int", "value": "0"},
            {"name": "alive", "type": "bool", "value": "true"},
            {"name": "title", "type": "string", "value": ""}]})");
        scene.name = "Level One";
        scene.FileName = path("Scenes/Level1.scn");
        auto v = std::make_unique<TSceneVariable>();
        v->name = "roomvar";
        scene.variables.push_back(std::move(v));
        auto e = std::make_unique<TSceneElement>();
        e->kind = ekShape;
        e->name = "Goal";
        // The size 1 by 0 is an edge case: the zone rule shows it as 1x1, the spawn place as 0x0.
        e->x = 5, e->y = 6, e->w = 1, e->h = 0;
        scene.AddLayer("Zones", lkEntities)->elements.push_back(std::move(e));
        // A template with a "linear" component, present in every test. It accounts for
        // @data.beh.linear and @data.tpl in the key lists, even where no rule spawns anything.
        scene.AddPrefab("Bullet")->element->components.push_back(std::make_unique<TSceneComponent>());
        scene.prefabs[0]->element->components[0]->kind = "linear";
    }
    void TearDown() override {
        DiscardGameSettings();
        ProjectFixture::TearDown();
    }
    void event(const QString& kind, const TPairs& values, const std::vector<std::pair<QString, TPairs>>& actions) {
        AddSceneRule(scene, kind, values, actions);
    }
    // The start and rules lines of the record.
    QStringList encode() {
        const QStringList lines = DecodedRecord(scene, messages, keys);
        // Cuts the record from the "start" line up to the first zone, or to "templates" when the
        // room has no zones. A "!length" mark of the start or rules section falls inside the cut
        // and so fails the test.
        const qsizetype from = lines.indexOf(lines.filter(QRegularExpression("^start ")).value(0));
        const qsizetype to = lines.indexOf(lines.filter(QRegularExpression("^zone |^templates ")).value(0));
        return lines.mid(from, to - from);
    }
    TSceneDocument scene;
    // Filled by encode(), so they can be compared only after it has been called.
    QStringList messages, keys;
};
}  // namespace

TEST_F(RulesAsData, StartActionsAndTheirMessages) {
    // Ten actions, of which three are written and seven leave a message, in the order of the
    // actions. "(this room)" becomes the room's file name, Level1.
    event("start", {}, {{"setvar", {{"variable", "game.score"}, {"op", "set"}, {"value", "5"}}},
                        {"goto", {{"scene", "(this room)"}}},
                        {"setvar", {{"variable", "roomvar"}, {"value", "1"}}},
                        {"sound", {}},
                        {"call", {{"fn", "end"}}},
                        {"call", {{"fn", "  "}}},
                        {"spawn", {{"prefab", "Nope"}}},
                        {"music", {{"music", "Theme"}}},
                        {"behaviour", {{"behaviour", "no such"}}},
                        {"goto", {{"scene", "Cave"}}}});
    event("start", {}, {{"loselife", {}}});
    // A disabled rule leaves neither a line nor a message, so its loselife must not appear below.
    scene.events.back()->enabled = false;
    EXPECT_EQ(encode(), (QStringList{"start 3", "  setvar score op=0 #5", "  goto Level1", "  goto Cave", "rules 0"}));
    EXPECT_EQ(messages,
              (QStringList{"When the room starts: \"Change a variable\" on roomvar does not run as data yet: only game "
                           "variables do.",
                           "When the room starts: the action \"" + uSceneComponents::RuleActionLabel("sound") +
                               "\" does not run as data yet.",
                           "When the room starts: \"Call\" names \"end\", a word of the language.",
                           "When the room starts: \"Call\" has no function name.",
                           "When the room starts: template \"Nope\" does not exist in this room.",
                           "When the room starts: music \"Theme\" is not in the project.",
                           "When the room starts: \"no such\" is not a behaviour that can be turned on or off."}));
}

TEST_F(RulesAsData, RulesWithTheirFieldsAndKeys) {
    // Zero seconds become 0.01. The jump sweep scales with the pitch in percent: 330..880 at 100
    // gives 165..440 at 50 and 1320..3520 at 400.
    event("every", {{"seconds", "0"}, {"once", "true"}}, {{"sfx", {{"effect", "jump"}, {"pitch", "50"}}}});
    // Seconds that are not a number become 2, channel 9 becomes 3 and volume 999 becomes 255. The
    // noise period goes the other way from the pitch: 96 at 25 percent, 6 at 400.
    event("every", {{"seconds", "x"}},
          {{"sfx", {{"effect", "jump"}, {"pitch", "400"}, {"channel", "9"}}},
           {"sfx", {{"effect", "explosion"}, {"pitch", "25"}}},
           {"sfx", {{"effect", "explosion"}, {"pitch", "400"}, {"volume", "999"}}}});
    // A blank tag drops the rule without a message, as the missing zone does further down.
    event("collide", {{"taga", " "}, {"tagb", "enemy"}}, {});
    // "enemy " loses its space and so equals the other tag. The amount 70000 is held at 65535, and
    // "x" counts as 1.
    event("collide", {{"taga", "enemy"}, {"tagb", "enemy "}, {"cooldown", "0.5"}},
          {{"damage", {{"target", "other"}, {"amount", "70000"}}}, {"damage", {{"target", "tagged"}, {"tag", "x"}, {"amount", "x"}}}});
    event("var", {{"variable", "roomvar"}}, {});
    // Bool texts match without regard to case, and "1" is true while "yes" is false. An action
    // without an op gets code 1. The text " hi " keeps its spaces, and 2.7 for an int variable is
    // cut to 2.
    event("var", {{"variable", "game.alive"}, {"op", "!="}, {"value", "TRUE"}},
          {{"setvar", {{"variable", "game.alive"}, {"value", "1"}}},
           {"setvar", {{"variable", "game.alive"}, {"op", "subtract"}, {"value", "yes"}}},
           {"setvar", {{"variable", "game.title"}, {"value", " hi "}}},
           {"setvar", {{"variable", "game.score"}, {"op", "multiply"}, {"value", "2.7"}}}});
    // "bullet" finds the template "Bullet", so both spawns name template 0. Frame 300 is held at
    // 255, the unreadable last frame comes out as 255 too, and fps 500 is held at 120.
    event("zone", {{"tag", "hero"}, {"zone", "Goal"}, {"mode", "inside"}},
          {{"spawn", {{"prefab", "bullet"}, {"zone", "Goal"}}},
           {"spawn", {{"prefab", "Bullet"}, {"at", "at the subject"}, {"x", "3"}, {"face", "true"}}},
           {"anim", {{"target", "subject"}, {"first", "300"}, {"last", "x"}, {"fps", "500"}, {"mode", "pingpong"}}},
           {"call", {{"fn", "Jump"}}}});
    event("zone", {{"tag", "hero"}, {"zone", "Missing"}}, {});
    event("leave", {}, {});
    // Only the refused call is dropped. The rule itself stays, with an empty action list.
    event("every", {}, {{"call", {{"fn", "while"}}}});
    const QStringList lines = encode();
    // Six of the ten rules remain. The blank tag, the room variable, the missing zone and "leave"
    // remove the other four.
    EXPECT_EQ(lines, (QStringList{
                         "start 0",
                         "rules 6",
                         "  every 0.01 once=1 | sfx tone ch=1 165..440 vol=180 wave=0 ms=140",
                         "  every 2 once=0 | sfx tone ch=3 1320..3520 vol=180 wave=0 ms=140 ; sfx noise vol=180 "
                         "period=96 ; sfx noise vol=255 period=6",
                         "  collide enemy enemy cooldown=0.5 | damage w1 65535 ; damage w2:x 1",
                         "  var alive op=1 true once=1 | setvar alive op=1 true ; setvar alive op=2 false ; setvar "
                         "title op=1 ' hi ' ; setvar score op=3 #2",
                         "  zone hero at 5,6 1x1 enter=0 | spawn 0 place=1 5,6 0x0 ; spawn 0 place=2 3,0 face=1 "
                         "linear=1 ; anim w0 255..255 fps=120 mode=2 ; call Jump",
                         "  every 2 once=0 | ",
                     }));
    EXPECT_EQ(keys, (QStringList{"@data.bounds", "@data.sametag", "@data.cooldown", "@data.zonein", "@data.beh.linear", "@data.tpl"}));
    EXPECT_EQ(messages,
              (QStringList{"the rule on roomvar does not run as data yet: only game variables do.",
                           "The rule \"" + uSceneComponents::RuleEventLabel("leave") + "\" does not run as data yet.",
                           "Rule \"" + uSceneComponents::RuleEventLabel("every") +
                               "\": \"Call\" names \"while\", a word of the language."}));
}

TEST_F(RulesAsData, KeyRulesAndCodes) {
    event("key", {{"control", "fire"}, {"mode", "while held"}, {"tag", " hero "}}, {{"newgame", {}}});
    // A key rule with no values at all: not held, no tag and no cooldown.
    event("key", {}, {{"loselife", {}}, {"destroy", {{"target", "subject"}}}});
    const QStringList lines = encode();
    // Stops the test here on a wrong count, because the lines are indexed below.
    ASSERT_EQ(lines.size(), 4);
    // The control's number is left out of the comparison; only the text before and after it is
    // checked.
    EXPECT_TRUE(lines[2].startsWith("  key control=") && lines[2].endsWith(" held=1 tag=hero cooldown=0 | newgame"))
        << lines[2].toStdString();
    EXPECT_TRUE(lines[3].endsWith(" held=0 tag= cooldown=0 | loselife ; destroy w0")) << lines[3].toStdString();
    EXPECT_EQ(keys, (QStringList{"@data.bounds", "@data.held", "@data.keytag", "@data.beh.linear", "@data.tpl"}));
    // Lookup ignores case, and the codes are the places in the reader's name lists: zone is 4,
    // behaviour is 11. Kinds without a code give -1, the same "leave" and "sound" that are refused
    // with a message above.
    EXPECT_EQ(RuleKindCode("ZONE"), 4);
    EXPECT_EQ(RuleKindCode("leave"), -1);
    EXPECT_EQ(ActionKindCode("Behaviour"), 11);
    EXPECT_EQ(ActionKindCode("sound"), -1);
}
