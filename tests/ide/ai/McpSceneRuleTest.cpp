// Rules and templates of a scene through the scene tools on the real Scene
// Editor, against the IDE's own catalogue.
#include "McpSceneSupport.h"

namespace {

// Opens a scene with a sprite, Coin #1, a marker, exit #2, and three rules that differ in taga
// alone: a, b and c are rules 1, 2 and 3. Rows made with call() are undone, so they start from
// these three rules again; a direct tool() call stays in the scene until the test ends.
class McpSceneRuleTest : public McpSceneTableFixture {
protected:
    void SetUp() override {
        McpSceneTableFixture::SetUp();
        TSceneDocument d;
        d.name = "Level1";
        TSceneLayer* objects = d.AddLayer("Objects", lkEntities);
        for (const auto& [id, kind, name] : std::initializer_list<std::tuple<int, std::int32_t, const char*>>{
                 {1, ekSprite, "Coin"}, {2, ekMarker, "exit"}}) {
            auto e = std::make_unique<TSceneElement>();
            // Both objects get the same tag and the same state, so the kind is what decides that
            // one can become a template and the other cannot.
            e->id = id, e->kind = kind, e->name = name, e->tag = "coin";
            e->AddState("spin");
            objects->elements.push_back(std::move(e));
        }
        d.NextElementId = 3;
        for (const char* tag : {"a", "b", "c"}) {
            auto rule = std::make_unique<TSceneEvent>();
            rule->kind = "collide";
            // tagb is left out and the action below has no values, so the text of a rule is just
            // "collide (taga=a) -> destroy".
            rule->values.Add("taga", tag);
            rule->actions.push_back(std::make_unique<TSceneAction>());
            rule->actions.back()->kind = "destroy";
            d.events.push_back(std::move(rule));
        }
        level = addScene("Level1.scn", d);
        SceneEditorAi()->OpenScene(level);
    }
    // Writes the open document's rules as one line, in order, so one comparison shows which rules
    // are left and where.
    QString rules() {
        QStringList list;
        for (const auto& r : doc()->events) list << RuleText(*r);
        return list.join(" | ");
    }
};

// Has a target, unlike the destroy of the fixture's rules, so a reply shows which of the two it is
// about.
const McpJson kDestroy = McpJson::parse(R"([{"kind": "destroy", "values": {"target": "other"}}])");

TEST_F(McpSceneRuleTest, RulesTable) {
    // "Start" is stored as "start". Position 1 puts the rule before the other three, which is why
    // the reply warns that their numbers have changed.
    call("scene_add_rule", {{"event", {{"kind", "Start"}}}, {"actions", kDestroy}, {"position", 1}},
         "Added to Level1, as rule 1 of 4:\n  start -> destroy (target=other)\nThe rules after it have moved down one "
         "number.\n",
         [&] { EXPECT_EQ(doc()->events.size(), 4u); });
    // Without a position the rule goes last. "Not saved" right after the rule pins down that
    // nothing is said about moved rules when none has moved.
    call("scene_add_rule", {{"event", {{"kind", "start"}}}, {"actions", kDestroy}},
         "Added to Level1, as rule 4 of 4:\n  start -> destroy (target=other)\nNot saved", [] {});
    // Three rules leave four places for a new one, 1 to 4, where 4 means the end.
    call("scene_add_rule", {{"event", {{"kind", "start"}}}, {"actions", kDestroy}, {"position", 5}},
         "position must be between 1 and 4: the number the new rule takes. Leave it out to add it at the end.");
    // Too big for any integer type, yet it has to get the same reply as 5.
    call("scene_add_rule", {{"event", {{"kind", "start"}}}, {"actions", kDestroy}, {"position", 1e20}},
         "position must be between 1 and 4: the number the new rule takes. Leave it out to add it at the end.");
    call("scene_add_rule", {{"event", {{"kind", "start"}}}, {"actions", McpJson::array()}},
         "A rule needs at least one action. To switch a rule off give \"enabled\": false; to remove it, "
         "scene_remove_rule.");
    call("scene_add_rule", {{"actions", kDestroy}},
         "event is missing: what fires the rule, like {\"kind\": \"collide\", \"values\": {\"taga\": \"player\", "
         "\"tagb\": \"coin\"}}. reference with name \"rules\" lists the events.");
    call("scene_add_rule", {{"event", {{"kind", "start"}}}},
         "actions is missing: what the rule does, a list like [{\"kind\": \"destroy\", \"values\": {\"target\": "
         "\"other\"}}]. reference with name \"rules\" lists the actions.");
    // The two valid actions before it do not help: one unknown kind refuses the whole rule, and
    // the reply counts actions from 1.
    call("scene_add_rule",
         {{"event", {{"kind", "start"}}},
          {"actions", McpJson::parse(R"([{"kind": "destroy"}, {"kind": "destroy"}, {"kind": "explode"}])")}},
         "Action 3: There is no action of kind \"explode\". reference with name \"rules\" lists them.");
    call("scene_add_rule", {{"event", {{"kind", "every"}, {"values", {{"seconds", 0}}}}}, {"actions", kDestroy}},
         "every.seconds must be between 0.05 and 3600.");
    // Rule numbers start at 1, so rule 2 is events[1]. A rule that is switched off keeps its place
    // and is marked [off].
    call("scene_set_rule", {{"rule", 2}, {"enabled", false}}, "Changed in Level1. Rule 2 is now:\n  collide (taga=b) "
                                                              "-> destroy [off]\n",
         [&] { EXPECT_FALSE(doc()->events[1]->enabled); });
    call("scene_set_rule", {{"rule", 2}}, "Nothing to change: give event, actions or enabled.");
    // 2.5 is treated as no rule number at all; cutting it to 2 would change a rule nobody asked
    // for.
    call("scene_set_rule", {{"rule", 2.5}, {"enabled", false}},
         "rule is missing: the number of the rule, as get_resource of the scene lists them (1 is the first).");
    call("scene_set_rule", {{"rule", 0}, {"enabled", false}}, "The scene has 3 rules: rule must be between 1 and 3.");
    // A whole number far past any integer type gets the range reply, the same as 0 does, and not
    // the one for a missing number.
    call("scene_set_rule", {{"rule", 6.7e64}, {"enabled", false}}, "The scene has 3 rules: rule must be between 1 and 3.");
    call("scene_set_rule", {{"rule", -1e20}, {"enabled", false}}, "The scene has 3 rules: rule must be between 1 and 3.");
    // The text "no" is not taken as false.
    call("scene_set_rule", {{"rule", 1}, {"enabled", "no"}}, "enabled must be true or false.");
    call("scene_remove_rule", {{"rule", 1}},
         "Removed rule 1 from Level1: collide (taga=a) -> destroy\nThe rules after it have moved up one number.\n",
         [&] { EXPECT_EQ(rules(), "collide (taga=b) -> destroy | collide (taga=c) -> destroy"); });
    // Rule 3 is the last one, so no other rule moves and the reply goes straight on to "Not
    // saved".
    call("scene_remove_rule", {{"rule", 3}}, "Removed rule 3 from Level1: collide (taga=c) -> destroy\nNot saved",
         [] {});
}

TEST_F(McpSceneRuleTest, TemplatesTable) {
    // "coin" is the tag of both objects, but the object is looked up by name, in any case, and so
    // Coin #1 is found.
    call("scene_add_template", {{"object", "coin"}},
         "Made in Level1, from the object #1, the template:\n  Coin: sprite (none), tag \"coin\", body visual\n", [&] {
             const TScenePrefab* p = doc()->FindPrefab("Coin");
             ASSERT_NE(p, nullptr);
             // The object inside a template has id 0 and no name, as it is not an object of the
             // scene; the name belongs to the template. Its one state is copied along.
             EXPECT_EQ(std::make_tuple(p->element->id, p->element->name, p->element->states.size()),
                       std::make_tuple(0, QString(), size_t{1}));
         });
    call("scene_add_template", {{"object", "exit"}},
         "Only a sprite can become a template: the game has no way to create a shape, a zone or a path while it runs. "
         "exit is not a sprite.");
    // Made with tool() so that it is not undone: the next call has to find the name Coin taken and
    // choose Coin2, and the rows after it need the template to exist.
    ASSERT_FALSE(isError(tool("scene_add_template", {{"scene", "Level1"}, {"object", "Coin"}})));
    const McpJson second = tool("scene_add_template", {{"scene", "Level1"}, {"object", "Coin"}});
    EXPECT_TRUE(text(second).startsWith("Made in Level1, from the object #1, the template:\n  Coin2:"))
        << text(second).toStdString();
    // Template names clash whatever their case, and a name given in the call is refused instead of
    // numbered.
    call("scene_add_template", {{"object", "Coin"}, {"name", "coin"}},
         "There is already a template called \"coin\". Give \"replace\": true to make it again from this object (what "
         "names it keeps naming it), or another name.");
    // The template keeps its old spelling, Coin, although the call says "coin".
    call("scene_add_template", {{"object", "Coin"}, {"name", "coin"}, {"replace", true}},
         "Made again in Level1, from the object #1, the template:\n  Coin:", [] {});
}

}  // namespace
