// The rules and state-machine dialogs' row texts and the edits behind their
// buttons and grids, on a small catalogue.
#include "scenes/editor/uSceneLogicRows.h"

#include "scenes/catalogue/uSceneComponents.h"

#include <gtest/gtest.h>

namespace {
// Patrol has a ListName, a number with limits, a pick list and free text, and a state may set all
// three. The second behaviour has no ListName and no fields, which the tests use as the one that
// cannot be switched by a state.
uSceneComponents::TCatalogue logicCatalogue() {
    uSceneComponents::TCatalogue c;
    TSceneComponentDef patrol;
    patrol.Id = "patrol";
    patrol.Caption = "Patrol";
    patrol.ListName = "patrols";
    patrol.Fields = {SceneField("range", "Range", sfkNumber, sfeNumber, "64", 0, 1000),
                     SceneField("mode", "Mode", sfkChoice, sfeChoiceIndex, "loop", 0, 0, "loop|bounce"),
                     SceneField("label", "Label", sfkText, sfeString, "")};
    for (auto& f : patrol.Fields) f.StateCanSet = true;
    TSceneComponentDef label;
    label.Id = "showvar";
    label.Caption = "Show a variable";
    c.behaviours = {patrol, label};
    // The default "player" of tagA matters to the tests: a rule that holds it leaves it out of its
    // summary.
    c.events = {{"collide", "When two things touch", "",
                 {SceneField("tagA", "Tag A", sfkTag, sfeString, "player"), SceneField("tagB", "Tag B", sfkTag, sfeString, "")}},
                {"start", "When the room starts", "", {}}};
    // "self" is the default target, so an action that destroys its own object needs no stored
    // value.
    c.actions = {{"destroy", "Destroy", "",
                  {SceneField("target", "What", sfkChoice, sfeChoiceIndex, "self", 0, 0, "self|other|tag"),
                   SceneField("tag", "Tag", sfkTag, sfeString, "")}},
                 {"call", "Call a function of yours", "", {SceneField("fn", "Function", sfkText, sfeString, "")}}};
    c.transitions = {{"timer", "After a time", "", {SceneField("secs", "Seconds", sfkNumber, sfeNumber, "1")}}};
    return c;
}

// The catalogue and the rule clipboard live outside the fixture and would carry over from test to
// test. Both are set up before each test and reset after it.
class SceneLogic : public ::testing::Test {
protected:
    void SetUp() override {
        uSceneComponents::SetCatalogueForTests(logicCatalogue());
        ClearRuleClipboard();
        doc.layers.clear();
        TSceneLayer* layer = doc.AddLayer("Things", lkEntities);
        auto e = std::make_unique<TSceneElement>();
        e->id = doc.NewElementId();
        e->name = "guard";
        layer->elements.push_back(std::move(e));
        // The layer owns the object; this pointer is good for as long as the object stays in the
        // layer.
        guard = layer->elements.back().get();
    }
    void TearDown() override {
        ClearRuleClipboard();
        uSceneComponents::SetCatalogueForTests(std::nullopt);
    }
    TSceneDocument doc;
    TSceneElement* guard = nullptr;
};

using SceneRulesDialog = SceneLogic;
using SceneMachineDialog = SceneLogic;
}  // namespace

TEST_F(SceneRulesDialog, RowTextsAndSummaries) {
    const int rule = AddRoomRule(doc, "collide");
    ASSERT_EQ(rule, 0);
    EXPECT_EQ(RuleRowText(*doc.events[0]), "When two things touch") << "defaults are not summarised";
    EXPECT_EQ(RuleRowSecondary(*doc.events[0]), "0");
    // The third argument picks the action, and -1 means the rule itself. The values come in the
    // order of the catalogue's fields, here tagA and tagB.
    ASSERT_TRUE(CommitRuleValues(doc, 0, -1, {"player", "coin"}));
    // tagA equals its default "player" and is left out, so only "coin" from tagB is shown.
    EXPECT_EQ(RuleRowText(*doc.events[0]), "When two things touch: coin");
    EXPECT_FALSE(CommitRuleValues(doc, 0, -1, {"player", "coin"})) << "nothing changed";
    ASSERT_EQ(AddRuleAction(doc, 0, "destroy"), 0);
    EXPECT_EQ(ActionRowText(0, *doc.events[0]->actions[0]), "1.  Destroy");
    // The rule is a collide rule, so AddRuleAction has already set the target to "other".
    EXPECT_EQ(ActionSummary(*doc.events[0]->actions[0]), "other") << "an action lists every value";
    EXPECT_EQ(RuleRowSecondary(*doc.events[0]), "1");
    AddRoomRule(doc, "mystery");
    AddRuleAction(doc, 1, "zap");
    EXPECT_EQ(RuleRowText(*doc.events[1]), "mystery: mystery") << "an unknown kind stands for itself";
    EXPECT_EQ(ActionRowText(0, *doc.events[1]->actions[0]), "1.  zap");
    EXPECT_FALSE(CommitRuleValues(doc, 1, -1, {"x"})) << "no settings for an unknown kind";
}

TEST_F(SceneRulesDialog, DestroyTargetsOtherOnlyInACollideRule) {
    // "COLLIDE" here and "Destroy" below differ from the catalogue's ids in capitals and must
    // still be recognised.
    AddRoomRule(doc, "COLLIDE");
    AddRoomRule(doc, "start");
    AddRuleAction(doc, 0, "Destroy");
    AddRuleAction(doc, 1, "destroy");
    EXPECT_EQ(doc.events[0]->actions[0]->values.Items, (std::vector<TSceneValues::TEntry>{{"target", "other"}}));
    // In a start rule there is no second object, so nothing is stored and the default "self"
    // applies.
    EXPECT_EQ(doc.events[1]->actions[0]->values.Count(), 0);
    EXPECT_EQ(AddRuleAction(doc, 5, "destroy"), -1) << "a rule that is gone";
}

TEST_F(SceneRulesDialog, MoveAndDeleteActionsAndRules) {
    AddRoomRule(doc, "start");
    AddRuleAction(doc, 0, "destroy");
    AddRuleAction(doc, 0, "call");
    // The last argument is the direction, -1 up and 1 down. The result is the action's new index,
    // or -1 when it is already at that end.
    EXPECT_EQ(MoveRuleAction(doc, 0, 0, -1), -1);
    EXPECT_EQ(MoveRuleAction(doc, 0, 1, 1), -1);
    EXPECT_EQ(MoveRuleAction(doc, 0, 1, -1), 0);
    EXPECT_EQ(doc.events[0]->actions[0]->kind, "call");
    // With an action index only that action goes; with -1, as below, the whole rule goes.
    ASSERT_TRUE(DeleteRuleOrAction(doc, 0, 1));
    EXPECT_EQ(doc.events.size(), 1u) << "only the action";
    EXPECT_EQ(doc.events[0]->actions.size(), 1u);
    ASSERT_TRUE(DeleteRuleOrAction(doc, 0, -1));
    EXPECT_TRUE(doc.events.empty());
    EXPECT_FALSE(DeleteRuleOrAction(doc, 0, -1));
}

TEST_F(SceneRulesDialog, RulePastedInAnotherRoomIsACopy) {
    AddRoomRule(doc, "collide");
    AddRuleAction(doc, 0, "destroy");
    TSceneDocument other;
    EXPECT_EQ(PasteRule(other), -1) << "empty clipboard";
    ASSERT_TRUE(CopyRuleToClipboard(doc, 0));
    ASSERT_EQ(PasteRule(other), 0);
    ASSERT_EQ(other.events[0]->actions.size(), 1u);
    // Changes the first pasted copy only. If the clipboard shared its action with that copy, the
    // second paste would show "tag gold" as well.
    CommitRuleValues(other, 0, 0, {"tag", "gold"});
    // The source rule is gone before the second paste, so the clipboard has to hold a copy of its
    // own.
    doc.events.clear();
    ASSERT_EQ(PasteRule(other), 1) << "pasted again";
    EXPECT_EQ(ActionSummary(*other.events[1]->actions[0]), "other");
    EXPECT_EQ(ActionSummary(*other.events[0]->actions[0]), "tag gold");
}

TEST_F(SceneMachineDialog, StateNamesRowsAndRenames) {
    ASSERT_EQ(AddObjectState(doc, guard->id), 0);
    EXPECT_EQ(guard->states[0]->name, "state 1");
    guard->states[0]->name = "state 2";
    // With one state the next number would be 2, but "state 2" is taken, so the search goes on to
    // 3.
    EXPECT_EQ(NewStateName(*guard), "state 3");
    guard->states[0]->name = "walk";
    AddObjectState(doc, guard->id);
    guard->states[1]->name = "run";
    // The new transition leaves from state 1 and gets the other state, "walk", as its target.
    ASSERT_EQ(AddStateTransition(doc, guard->id, 1, "timer"), 0);
    guard->states[0]->transitions.push_back(std::make_unique<TSceneTransition>());
    guard->states[0]->transitions[0]->kind = "timer";
    // Written by hand with a capital, so that the rename below can show which targets follow it
    // and which do not.
    guard->states[0]->transitions[0]->target = "Walk";
    EXPECT_EQ(guard->states[1]->transitions[0]->target, "walk");
    EXPECT_EQ(StateRowText(0, *guard->states[0]), "walk   (start)");
    EXPECT_EQ(StateRowText(1, *guard->states[1]), "run");
    EXPECT_EQ(StateRowSecondary(*guard->states[1]), "0 on / 1 out");
    guard->states[1]->behaviours << "patrol";
    guard->states[1]->SetBehaviourValue("patrol", "range", "10");
    // One behaviour switched on, one value set, one transition out. The "set" part is left out
    // while the state sets no value, as in the row checked above.
    EXPECT_EQ(StateRowSecondary(*guard->states[1]), "1 on, 1 set / 1 out");
    EXPECT_EQ(TransitionRowText(0, *guard->states[1]->transitions[0]), "1.  After a time");
    EXPECT_EQ(TransitionRowSecondary(*guard->states[1]->transitions[0]), "-> walk");

    // State names must differ by more than capitals, and this holds even against the state's own
    // present name.
    EXPECT_FALSE(RenameObjectState(doc, guard->id, 0, "Walk")) << "the same name in other capitals";
    EXPECT_FALSE(RenameObjectState(doc, guard->id, 0, "RUN"));
    EXPECT_FALSE(RenameObjectState(doc, guard->id, 0, "  "));
    // The spaces at the ends are trimmed, and transitions that name the old state exactly are
    // changed along with it, so "walk" becomes "stroll".
    ASSERT_TRUE(RenameObjectState(doc, guard->id, 0, " stroll "));
    EXPECT_EQ(guard->states[1]->transitions[0]->target, "stroll");
    EXPECT_EQ(guard->states[0]->transitions[0]->target, "Walk") << "compared with case";

    TSceneElement* lone = guard;
    // Leaves "run" as the lone state, now at index 0 with its one transition. A second one finds
    // no other state to lead to, so its row shows "?".
    lone->states.erase(lone->states.begin());
    ASSERT_EQ(AddStateTransition(doc, guard->id, 0, "timer"), 1);
    EXPECT_EQ(TransitionRowSecondary(*guard->states[0]->transitions[1]), "-> ?");
    EXPECT_EQ(AddStateTransition(doc, 999, 0, "timer"), -1);
}

TEST_F(SceneMachineDialog, StateValuesAreCheckedBeforeTheyAreStored) {
    AddObjectState(doc, guard->id);
    guard->AddComponent("patrol");
    // Each key is the behaviour's id, a dot and the field's id. The values of a commit stand in
    // the same order as the keys.
    const QStringList keys{"patrol.range", "patrol.mode", "patrol.label"};
    struct Case { QStringList values; bool stored, refused; QString range; };
    // The cases run in order on the same state, and the last column is the range stored after
    // each. A refusal stores nothing: "zigzag" leaves the 2.5 of the case before it. Infinity,
    // nan, a decimal comma and 2000, above the limit of 1000, are refused; an empty text clears
    // the value.
    const Case cases[] = {
        {{"2,5", "", ""}, false, true, ""},      {{"far", "", ""}, false, true, ""},
        {{"inf", "", ""}, false, true, ""},      {{"nan", "", ""}, false, true, ""},
        {{"2000", "", ""}, false, true, ""},     {{"2.5", "", ""}, true, false, "2.5"},
        {{"2.5", "zigzag", ""}, false, true, "2.5"}, {{"2.5", "BOUNCE", "any \"text\""}, true, false, "2.5"},
        {{"", "BOUNCE", "any \"text\""}, true, false, ""},
    };
    for (const Case& c : cases) {
        bool refused = false;
        EXPECT_EQ(CommitStateValues(doc, guard->id, 0, keys, c.values, refused), c.stored) << c.values.join("|").toStdString();
        EXPECT_EQ(refused, c.refused) << c.values.join("|").toStdString();
        EXPECT_EQ(guard->states[0]->GetBehaviourValue("patrol", "range"), c.range) << c.values.join("|").toStdString();
    }
    // Free text is stored as typed, quotes included, and outlives the last case, which only clears
    // the range.
    EXPECT_EQ(guard->states[0]->GetBehaviourValue("patrol", "label"), "any \"text\"");
}

TEST_F(SceneMachineDialog, SwitchableBehavioursKeepOnesRemovedFromTheObject) {
    guard->AddComponent("showvar");
    AddObjectState(doc, guard->id);
    EXPECT_TRUE(SwitchableBehaviours(*guard).isEmpty()) << "one without a room list is not switched";
    // Neither is a component of the object. Both must still be listed, or the user could not
    // switch them off in this state.
    guard->states[0]->behaviours << "patrol" << "gone";
    guard->states[0]->SetBehaviourValue("patrol", "range", "5");
    EXPECT_EQ(SwitchableBehaviours(*guard), QStringList({"patrol", "gone"}));
    // "gone" is missing here: the state sets no value for it and the catalogue knows no fields of
    // it.
    EXPECT_EQ(StateValueBehaviours(*guard, *guard->states[0]), QStringList({"patrol"}));
    EXPECT_EQ(uSceneComponents::BehaviourLabel("gone"), "gone (unknown)");
}

TEST_F(SceneMachineDialog, ValueRowsShowTheObjectsOwnValueAndAnEmptyPickFirst) {
    AddObjectState(doc, guard->id);
    guard->AddComponent("patrol")->values.Set("range", "90");
    guard->AddComponent("showvar");
    guard->states[0]->SetBehaviourValue("patrol", "mode", "bounce");
    QStringList keys;
    SceneDialogHelpers::TSceneValueRows rows =
        StateValueRows(&doc, *guard, *guard->states[0], SceneDialogHelpers::TSceneChoiceSources(), keys);
    EXPECT_EQ(keys, QStringList({"patrol.range", "patrol.mode", "patrol.label"})) << "no room list, no rows";
    ASSERT_EQ(rows.size(), 3u);
    // The brackets hold what applies without the state: 90 is the object's own value, and Mode
    // below falls back to the catalogue's "loop".
    EXPECT_EQ(rows[0].Caption, "Patrol \u00b7 Range  [90]");
    EXPECT_TRUE(rows[0].Choices.isEmpty());
    EXPECT_EQ(rows[1].Caption, "Patrol \u00b7 Mode  [loop]");
    EXPECT_EQ(rows[1].Value, "bounce");
    // The empty choice comes first and stands for a value the state does not set.
    EXPECT_EQ(rows[1].Choices, QStringList({"", "loop", "bounce"}));
    EXPECT_TRUE(rows[1].Fixed) << "a pick list that cannot be typed into";

    guard->components.clear();
    rows = StateValueRows(&doc, *guard, *guard->states[0], SceneDialogHelpers::TSceneChoiceSources(), keys);
    // The state still sets patrol.mode, which is enough to keep all three rows, though the object
    // has lost the component.
    ASSERT_EQ(rows.size(), 3u) << "a value the state sets keeps its behaviour's rows";
    EXPECT_EQ(rows[0].Caption, "Patrol \u00b7 Range  [not on it]");
    guard->states[0]->values.Items.clear();
    EXPECT_TRUE(StateValueRows(&doc, *guard, *guard->states[0], {}, keys).empty());
    // The keys are emptied along with the rows, not left from the call before; a commit pairs keys
    // and values by position.
    EXPECT_TRUE(keys.isEmpty());
}

TEST_F(SceneMachineDialog, OnEntryActionsAndTransitionsMove) {
    AddObjectState(doc, guard->id);
    AddStateAction(doc, guard->id, 0, "destroy");
    AddStateAction(doc, guard->id, 0, "call");
    AddStateTransition(doc, guard->id, 0, "timer");
    TSceneState& s = *guard->states[0];
    // The flag picks the list, false for the on-entry actions and true for the transitions; then
    // come the entry's index and the direction.
    EXPECT_EQ(MoveStateEntry(doc, guard->id, 0, false, 1, -1), 0);
    EXPECT_EQ(s.actions[0]->kind, "call");
    EXPECT_EQ(MoveStateEntry(doc, guard->id, 0, false, 1, 1), -1) << "the last cannot go down";
    EXPECT_EQ(MoveStateEntry(doc, guard->id, 0, false, 0, -1), -1) << "the first cannot go up";
    EXPECT_EQ(MoveStateEntry(doc, guard->id, 0, true, 0, 1), -1) << "a lone transition stays";
    EXPECT_EQ(MoveStateEntry(doc, guard->id, 1, false, 0, 1), -1) << "no such state";
    // An object id that is not in the room gives -1, the same answer as a move that is not
    // possible.
    EXPECT_EQ(MoveStateEntry(doc, 999, 0, false, 0, 1), -1);
}
