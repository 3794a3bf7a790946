// Behaviours, rule items and state machines read against a small catalogue
// made for the test: kinds and fields by their case, values checked by their
// type and range, lists read whole before the object changes.
#include "ai/uMcpResourcesSceneEdit.h"
#include "scenes/catalogue/uSceneComponents.h"
#include "scenes/model/uSceneTypes.h"

#include <gtest/gtest.h>

namespace {

// Feeds JSON to ApplyBehaviours, ReadCatalogueItem and ApplyStates, and compares the exact error
// text and what the sprite or the outputs hold afterwards. The fixture installs its own catalogue
// for the process and puts one sprite into an entity layer, then removes the catalogue again after
// the test. Most checks are table rows in which an empty error means the input is accepted. The
// state machine rows build on the behaviours, since a state can only switch and change behaviours
// the sprite already has.
TSceneFieldDef Field(const char* key, std::int32_t kind, double low = 0, double high = 0, const char* choices = "") {
    return SceneField(key, key, kind, sfeNumber, "", low, high, choices);
}

class McpCatalogueItemTest : public ::testing::Test {
protected:
    void SetUp() override {
        uSceneComponents::TCatalogue c;
        TSceneComponentDef patrol;
        // Each flag has a row that depends on it: SpritesOnly refuses patrol on a shape,
        // OnePerObject refuses a second one, and the list name lets a state switch it on.
        patrol.Id = "patrol", patrol.SpritesOnly = patrol.OnePerObject = true, patrol.ListName = "patrols";
        // speed is held to 0..1000. inner leaves both limits at 0 and still accepts 2 below, so
        // two zero limits mean no range.
        patrol.Fields = {Field("speed", sfkInteger, 0, 1000), Field("back", sfkChoice, 0, 0, "forward|backward"),
                         Field("on", sfkBoolean), Field("who", sfkObject), Field("inner", sfkInteger)};
        // The indexes follow the order of the list above: 0 is speed, 4 is inner. As only speed is
        // marked, a state that sets patrol.back is refused.
        patrol.Fields[0].StateCanSet = true;
        // Hidden keeps inner out of the "Its fields" part of an error, though a behaviour that
        // names it can still set it.
        patrol.Fields[4].Hidden = true;
        TSceneComponentDef counter;
        counter.Id = "counter", counter.OnePerObject = true;  // no room list: no state switches it
        counter.Fields = {Field("step", sfkNumber)};
        c.behaviours = {patrol, counter};
        c.events = {{"collide", "", "", {Field("taga", sfkTag), Field("secret", sfkText)}}};
        // For an event, a hidden field is refused even when named, unlike the hidden field of the
        // behaviour above.
        c.events[0].Fields[1].Hidden = true;
        c.actions = {{"destroy", "", "", {Field("target", sfkText)}}};
        c.transitions = {{"timer", "", "", {Field("seconds", sfkNumber, 0.01, 3600)}}};
        uSceneComponents::SetCatalogueForTests(c);
        doc.AddLayer("Objects", lkEntities)->elements.push_back(std::make_unique<TSceneElement>());
        // The layer owns the element; this plain pointer holds only while the element stays in
        // doc.
        sprite = doc.layers[0]->elements[0].get();
        sprite->id = 1;
        sprite->name = "hero";
    }
    // Passing nullopt drops the test catalogue, so tests that run later in the same process do not
    // see it.
    void TearDown() override { uSceneComponents::SetCatalogueForTests(std::nullopt); }
    // Returns an empty text when the list is accepted. The JSON itself must be well formed, as
    // parse throws here otherwise.
    QString behaviours(const char* json) {
        QString error;
        ApplyBehaviours(error, *sprite, McpJson::parse(json));
        return error;
    }
    QString states(const char* json) {
        QString error;
        ApplyStates(error, doc, *sprite, McpJson::parse(json));
        return error;
    }
    TSceneDocument doc;
    TSceneElement* sprite = nullptr;
};

TEST_F(McpCatalogueItemTest, Behaviours) {
    // Kinds match in any case and are stored in the catalogue's spelling, but field names must
    // match exactly: "Speed" is refused. Values are stored as text, so "TRUE" becomes true while
    // the choice "Backward" keeps its spelling, and they stay in the order given: speed, on, back.
    // Only a real false switches a behaviour off; the text "false" leaves it on.
    const struct {
        const char* list;
        const char* error;   // empty: accepted
        const char* stored;  // "kind(values)[ off]; ..." when accepted
    } rows[] = {
        {R"([{"kind": "Patrol"}])", "", "patrol()"},
        {R"([{"kind": "patrol", "values": {"speed": "90", "on": "TRUE", "back": "Backward"}}])", "",
         "patrol(speed=90,on=true,back=Backward)"},
        {R"([{"kind": "patrol", "values": {"inner": 2}}])", "", "patrol(inner=2)"},  // named: still taken
        {R"([{"kind": "patrol", "enabled": "false"}])", "", "patrol()"},
        {R"([{"kind": "patrol", "enabled": false}])", "", "patrol() off"},
        {R"([{"kind": "patrol", "values": {"who": "a\"b\n"}}])", "", "patrol(who=a\"b\n)"},
        {R"([])", "", ""},
        {R"([{"kind": "patrol", "values": {"Speed": 60}}])",
         "The behaviour \"patrol\" has no field \"Speed\". Its fields: speed, back, on, who.", ""},
        {R"([{"kind": "patrol", "values": {"speed": 90.5}}])", "patrol.speed must be a whole number.", ""},
        {R"([{"kind": "patrol", "values": {"speed": 1e9}}])", "patrol.speed must be between 0 and 1000.", ""},
        {R"([{"kind": "patrol", "values": {"speed": "fast"}}])", "patrol.speed must be a number, not \"fast\".", ""},
        {R"([{"kind": "patrol", "values": {"on": "yes"}}])", "patrol.on must be true or false.", ""},
        {R"([{"kind": "patrol", "values": {"back": "up"}}])", "patrol.back must be one of: forward | backward.", ""},
        {R"([{"kind": "patrol", "values": {"speed": [1]}}])", "patrol.speed must be a text, a number or true/false.", ""},
        {R"([{"kind": "patrol"}, {"kind": "PATROL"}])", "An object can have only one \"patrol\" behaviour.", ""},
        {R"([{"kind": "fly"}])", "There is no behaviour of kind \"fly\". reference with name \"behaviours\" lists them.", ""},
        {R"([3])", "Each behaviour must be an object like {\"kind\": \"patrol\", \"values\": {}}.", ""},
        {R"([{"kind": "patrol", "values": 3}])", "\"values\" of the behaviour \"patrol\" must be an object.", ""},
    };
    for (const auto& row : rows) {
        // Each row starts from a lone counter, which shows both outcomes. An accepted list
        // replaces everything, so even [] removes the counter, while a refused list leaves
        // "counter()" in place.
        sprite->components.clear();
        sprite->AddComponent("counter");
        EXPECT_EQ(behaviours(row.list), row.error) << row.list;
        QStringList stored;
        for (const auto& c : sprite->components) {
            QStringList values;
            for (const auto& v : c->values.Items) values << v.Name + "=" + v.Value;
            stored << c->kind + "(" + values.join(',') + ")" + (c->enabled ? "" : " off");
        }
        // A non-empty error text has a first character other than zero, which selects the
        // untouched counter as the expected result.
        EXPECT_EQ(stored.join("; "), QString(*row.error ? "counter()" : row.stored)) << row.list;
    }
    // From here the object is no sprite: patrol is refused for its SpritesOnly flag, while
    // counter, which lacks it, is accepted.
    sprite->kind = ekShape;
    EXPECT_EQ(behaviours(R"([{"kind": "patrol"}])"), "The behaviour \"patrol\" only works on a sprite.");
    EXPECT_EQ(behaviours(R"([{"kind": "counter"}])"), "");
}

TEST_F(McpCatalogueItemTest, RuleItems) {
    // One reader serves all three kinds of item. The kind selects the catalogue list, the noun in
    // the message and the reference to look in: "rules" for an action, "states" for a transition.
    const struct {
        TCatalogueItemKind kind;
        const char* item;
        const char* error;
    } rows[] = {
        {TCatalogueItemKind::Event, R"({"kind": "COLLIDE", "values": {"taga": "coin"}})", ""},
        {TCatalogueItemKind::Event, R"({"kind": "collide", "values": {"secret": 1}})",
         "The event \"collide\" has no field \"secret\". Its fields: taga."},
        {TCatalogueItemKind::Action, R"({"kind": "jump"})",
         "There is no action of kind \"jump\". reference with name \"rules\" lists them."},
        {TCatalogueItemKind::Transition, R"({"kind": "near"})",
         "There is no transition of kind \"near\". reference with name \"states\" lists them."},
        {TCatalogueItemKind::Action, R"([])", "The action must be an object like {\"kind\": \"...\", \"values\": {}}."},
        {TCatalogueItemKind::Action, R"({"kind": "destroy", "values": []})",
         "\"values\" of the action \"destroy\" must be an object."},
        {TCatalogueItemKind::Transition, R"({"kind": "timer", "values": {"seconds": 0}})",
         "timer.seconds must be between 0.01 and 3600."},
    };
    for (const auto& row : rows) {
        QString error, id;
        TSceneValues values;
        ReadCatalogueItem(error, McpJson::parse(row.item), row.kind, values, id);
        EXPECT_EQ(error, row.error) << row.item;
        // COLLIDE is the only accepted row, so its id can be written here, in the catalogue's
        // spelling. Another accepted row with a different kind would need an id of its own in the
        // table.
        if (!*row.error) {
            EXPECT_EQ(id, "collide");
        }
    }
}

TEST_F(McpCatalogueItemTest, StateMachines) {
    // The rows below rely on both behaviours being there: patrol can be switched by a state and
    // counter cannot, which is why the errors list patrol alone.
    ASSERT_EQ(behaviours(R"([{"kind": "patrol"}, {"kind": "counter"}])"), "");
    // Transitions and actions are counted from 1 in the messages, so the unknown "x" after
    // "destroy" is action 2. An unknown field is reported by the state's position, "State 1", even
    // when the state has a name. Names are compared without regard to case, so "Idle" and "idle"
    // clash.
    const struct {
        const char* list;
        const char* error;
    } rows[] = {
        {R"([{"name": "Idle", "behaviours": ["PATROL"], "values": {"patrol.speed": "20"},
             "actions": [{"kind": "destroy"}], "transitions": [{"kind": "timer", "to": "IDLE"}]}])", ""},
        {R"([{"name": "Idle"}, {"name": "idle"}])",
         "Two states are called \"idle\": transitions go to a state by its name, so each needs its own."},
        {R"([{"name": "a", "behaviours": ["counter"]}])",
         "State \"a\": the object has no behaviour \"counter\" that a state can switch on. It has: patrol."},
        {R"([{"name": "a", "values": {"speed": 1}}])",
         "State \"a\": \"speed\" is not a value of a state. A value is \"behaviour.field\", such as \"patrol.speed\", "
         "of a behaviour the object has: patrol."},
        {R"([{"name": "a", "values": {"patrol.back": 1}}])",
         "State \"a\": \"patrol.back\" is not a field a state can change. Of patrol, a state can change: speed."},
        {R"([{"name": "a", "values": {"patrol.speed": 2.5}}])", "State \"a\": patrol.speed must be a whole number."},
        {R"([{"name": "a", "transitions": [{"kind": "timer"}]}])",
         "State \"a\", transition 1: \"to\" is missing: the name of the state it goes to."},
        {R"([{"name": "a", "transitions": [{"kind": "timer", "to": "b"}]}])",
         "State \"a\", transition 1: it goes to a state called \"b\", and there is none. The states: a."},
        {R"([{"name": "a", "actions": [{"kind": "destroy"}, {"kind": "x"}]}])",
         "State \"a\", action 2: There is no action of kind \"x\". reference with name \"rules\" lists them."},
        {R"([{"name": "a", "colour": 1}])",
         "State 1: \"colour\" is not a field of a state. Its fields: name, behaviours, values, actions and "
         "transitions."},
        {R"([{"behaviours": []}])", "State 1 has no name."},
        {R"({"name": "a"})", "states must be a list like [{\"name\": \"idle\", \"behaviours\": [], \"transitions\": "
                             "[{\"kind\": \"...\", \"to\": \"chase\"}]}]. [] removes the state machine."},
    };
    for (const auto& row : rows) {
        sprite->states.clear();
        // "kept" marks the state machine from before the call; finding it afterwards proves that
        // the refusal changed nothing.
        sprite->AddState("kept");
        EXPECT_EQ(states(row.list), row.error) << row.list;
        if (*row.error) {
            ASSERT_EQ(sprite->states.size(), 1u);  // nothing of a refused list
            EXPECT_EQ(sprite->states[0]->name, "kept");
        }
    }
    // The first row, stored: the target takes the state's own spelling.
    states(R"([{"name": "Idle", "behaviours": ["PATROL"], "values": {"patrol.speed": "20"},
               "transitions": [{"kind": "timer", "to": "IDLE"}]}])");
    // Stops here unless exactly one state is stored, because the checks below index into the list.
    ASSERT_EQ(sprite->states.size(), 1u);
    // "PATROL" is stored under the catalogue's id, so the value can be looked up as patrol and
    // speed.
    EXPECT_EQ(sprite->states[0]->behaviours, QStringList{"patrol"});
    EXPECT_EQ(sprite->states[0]->GetBehaviourValue("patrol", "speed"), "20");
    EXPECT_EQ(sprite->states[0]->transitions[0]->target, "Idle");
    // An empty list is valid input: it removes the state stored just above.
    EXPECT_EQ(states("[]"), "");
    EXPECT_FALSE(sprite->HasStates());
    // A counter alone switches nothing.
    ASSERT_EQ(behaviours(R"([{"kind": "counter"}])"), "");
    // patrol is still in the catalogue, but the call above replaced the sprite's whole list with
    // counter, so the state names a behaviour the object lacks.
    EXPECT_EQ(states(R"([{"name": "a", "behaviours": ["patrol"]}])"),
              "State \"a\": the object has no behaviour \"patrol\" that a state can switch on. It has: (none).");
}

}  // namespace
