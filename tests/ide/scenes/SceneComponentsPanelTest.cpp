// The behaviour blocks and the templates block: headers and hints, and the
// edits, each one undo step and each refusal none.
#include "scenes/editor/uSceneComponentEdits.h"

#include "scenes/catalogue/uSceneComponents.h"

#include "SceneInspectSupport.h"

#include <gtest/gtest.h>

namespace {
// A small catalogue with what the tests need: a behaviour that depends on physics, one with two
// plain fields, and a "create" action whose template field lets a rename find its references.
uSceneComponents::TCatalogue panelCatalogue() {
    uSceneComponents::TCatalogue c;
    TSceneComponentDef platformer;
    platformer.Id = "platformer";
    platformer.Caption = "Platform control";
    platformer.Description = "Runs and jumps.";
    platformer.NeedsPhysics = true;
    platformer.Fields = {SceneField("speed", "Speed", sfkNumber, sfeNumber, "120")};
    TSceneComponentDef linear;
    linear.Id = "linear";
    linear.Caption = "Linear motion";
    linear.Fields = {SceneField("vx", "vx", sfkNumber, sfeNumber, "0"), SceneField("vy", "vy", sfkNumber, sfeNumber, "0")};
    c.behaviours = {platformer, linear};
    c.actions = {{"create", "Create", "", {SceneField("template", "Template", sfkTemplate, sfeTemplateIndex, "")}}};
    return c;
}

class SceneComponentsPanel : public ::testing::Test {
protected:
    // Gives every test a sprite with id 1 and a shape with id 2. The catalogue goes in first,
    // before the document is built and loaded.
    void SetUp() override {
        uSceneComponents::SetCatalogueForTests(panelCatalogue());
        doc.layers.clear();
        TSceneLayer* layer = doc.AddLayer("Things", lkEntities);
        for (std::int32_t kind : {ekSprite, ekShape}) {
            auto e = std::make_unique<TSceneElement>();
            e->id = doc.NewElementId();
            e->kind = kind;
            layer->elements.push_back(std::move(e));
        }
        // A round trip through the text, so that the tests start from a document as loading leaves
        // it and can compare its text before and after an edit.
        doc.LoadFromText(doc.AsText());
    }
    // The catalogue is global, so it has to be taken out again or later tests would see these two
    // behaviours.
    void TearDown() override { uSceneComponents::SetCatalogueForTests(std::nullopt); }
    TSceneEditStep step() { return {doc, history, room}; }
    // Looked up by id on each call, because loading the document again replaces its elements.
    TSceneElement& sprite() { return *doc.FindElement(1); }
    TSceneDocument doc;
    TSceneRoomHistory room;
    // The function gives a constant 0, so whatever the history reads from it doesn't change
    // between edits.
    TSceneHistory history{[] { return 0; }};
};

using SceneBehavioursPanel = SceneComponentsPanel;
using SceneTemplatesPanel = SceneComponentsPanel;
}  // namespace

// Adding the behaviour and zeroing the bounce are one edit, so a single undo has to bring back the
// text from before both.
TEST_F(SceneBehavioursPanel, AddingThePlatformControlSetsBounceToZeroOnce) {
    const QString before = doc.AsText();
    const TSceneEditResult r = AddBehaviourTo(step(), 1, "Platformer");
    ASSERT_TRUE(r.Applied);
    EXPECT_EQ(sprite().elasticity, 0);
    EXPECT_EQ(r.Status, "Platform control: Bounce set to 0, so the player does not bounce when it lands");
    ExpectOneUndoStep(history, room, doc, before);
    // The platformer is still attached after the undo check, so a second one is refused whatever
    // its case.
    EXPECT_FALSE(AddBehaviourTo(step(), 1, "PLATFORMER").Applied) << "one of a kind";
    room.UndoStack.clear();
    // A bounce that was already set to 0.3 is left alone, and with nothing changed on the side the
    // status stays empty.
    doc.FindElement(2)->elasticity = 0.3;
    const TSceneEditResult kept = AddBehaviourTo(step(), 2, "platformer");
    EXPECT_EQ(doc.FindElement(2)->elasticity, 0.3);
    EXPECT_EQ(kept.Status, "");
}

TEST_F(SceneBehavioursPanel, ValueEditsAndRemovalAreSteps) {
    AddBehaviourTo(step(), 1, "linear");
    // The stack is emptied after the setup edit, so that the count below covers just the edit
    // under test.
    room.UndoStack.clear();
    const QString before = doc.AsText();
    // Values are given in field order. Typing the defaults again changes nothing, so it must not
    // leave an undo step.
    EXPECT_FALSE(CommitBehaviourValues(step(), 1, 0, {"0", "0"})) << "the defaults typed again";
    EXPECT_TRUE(room.UndoStack.isEmpty());
    ASSERT_TRUE(CommitBehaviourValues(step(), 1, 0, {"60", "0"}));
    EXPECT_EQ(sprite().components[0]->GetValue("vx", ""), "60");
    ExpectOneUndoStep(history, room, doc, before);
    EXPECT_FALSE(CommitBehaviourValues(step(), 1, 3, {"1"})) << "no such block";
    room.UndoStack.clear();
    const QString beforeDel = doc.AsText();
    ASSERT_TRUE(DeleteBehaviourAt(step(), 1, 0));
    EXPECT_TRUE(sprite().components.empty());
    ExpectOneUndoStep(history, room, doc, beforeDel);
    // The list is empty now, so index 0 is refused just as index 3 was above.
    EXPECT_FALSE(DeleteBehaviourAt(step(), 1, 0));
}

TEST_F(SceneBehavioursPanel, HeadersAndHints) {
    TSceneSelection selection;
    EXPECT_EQ(BehavioursHint(doc, selection), "");
    selection.SelectOnly(1);
    EXPECT_EQ(BehavioursHint(doc, selection), "No behaviour attached yet.");
    selection.AddToSelection(2);
    EXPECT_EQ(BehavioursHint(doc, selection), "Select a single object to edit its behaviours.");
    // Five kinds that the catalogue doesn't know: one more than the panel shows, and the first
    // serves the "(unknown)" caption below.
    for (int i = 0; i < 5; ++i) sprite().AddComponent(QString("k%1").arg(i));
    selection.SelectOnly(1);
    EXPECT_EQ(BehavioursHint(doc, selection), "Showing the first 4 behaviours of 5.");
    QString caption, hint;
    BehaviourHeader(doc, sprite(), *sprite().components[0], caption, hint);
    EXPECT_EQ(caption, "k0  (unknown)");
    // This component isn't attached to the sprite; the header is worked out from the three objects
    // passed in.
    TSceneComponent platform;
    platform.kind = "platformer";
    BehaviourHeader(doc, sprite(), platform, caption, hint);
    EXPECT_EQ(caption, "Platform control   (physics off)");
    EXPECT_EQ(hint, "Runs and jumps.  WARNING: this room has physics off, so it will not be generated.");
    // With physics on in the room, the warning moves on to the next condition, the body type.
    doc.physicsEnabled = true;
    sprite().bodyType = btStatic;
    BehaviourHeader(doc, sprite(), platform, caption, hint);
    EXPECT_EQ(caption, "Platform control   (needs Dynamic body)");
    EXPECT_EQ(hint, "Runs and jumps.  WARNING: it only works with Body = Dynamic; with Static the object neither "
                    "falls nor moves.");
}

TEST_F(SceneTemplatesPanel, MakeRemoveAndRename) {
    TSceneEditResult r;
    // Element 2 is the shape. A refusal gives -1 in place of an index, explains itself in the
    // status and leaves no undo step.
    EXPECT_EQ(MakeTemplateFrom(step(), 2, r), -1);
    EXPECT_EQ(r.Status, "Only a sprite can become a template: the VM has no way to instance a shape or a marker.");
    EXPECT_TRUE(room.UndoStack.isEmpty());
    sprite().x = 40;
    sprite().code = "say()";
    sprite().AddComponent("linear");
    sprite().AddComponent("platformer");
    sprite().tag = "enemy";
    const QString before = doc.AsText();
    ASSERT_EQ(MakeTemplateFrom(step(), 1, r), 0);
    // The name comes from the tag. Position and id go back to 0, since a template is not an object
    // placed in the room.
    EXPECT_EQ(doc.prefabs[0]->prefabName, "enemy");
    EXPECT_EQ(doc.prefabs[0]->element->x, 0);
    EXPECT_EQ(doc.prefabs[0]->element->id, 0);
    EXPECT_EQ(TemplateSummary(*doc.prefabs[0]), "sprite, 2 component(s), tag \"enemy\", with code");
    ExpectOneUndoStep(history, room, doc, before);
    // Without a tag the name falls back to "Template", and the next one gets a number to stay
    // unique.
    sprite().tag.clear();
    MakeTemplateFrom(step(), 1, r);
    MakeTemplateFrom(step(), 1, r);
    EXPECT_EQ(doc.prefabs[1]->prefabName, "Template");
    EXPECT_EQ(doc.prefabs[2]->prefabName, "Template2");

    // A rule that creates "enemy", built directly and not through an edit, gives the rename one
    // reference to follow.
    auto rule = std::make_unique<TSceneEvent>();
    rule->kind = "start";
    auto create = std::make_unique<TSceneAction>();
    create->kind = "create";
    create->values.Add("template", "enemy");
    rule->actions.push_back(std::move(create));
    doc.events.push_back(std::move(rule));
    room.UndoStack.clear();
    const QString beforeRename = doc.AsText();
    // Template 0 is itself called "enemy", so a change of case alone is refused too.
    EXPECT_EQ(RenameTemplateAt(step(), 0, "ENEMY").Status, "There is already a template called \"ENEMY\".");
    EXPECT_EQ(RenameTemplateAt(step(), 0, "template2").Status, "There is already a template called \"template2\".");
    EXPECT_TRUE(room.UndoStack.isEmpty());
    // The new name is trimmed, and the rule's stored value follows it. Both changes have to sit in
    // one undo step, or an undo would leave the rule pointing at a name that no longer exists.
    const TSceneEditResult renamed = RenameTemplateAt(step(), 0, " Bat ");
    ASSERT_TRUE(renamed.Applied);
    EXPECT_EQ(renamed.Status, "\"enemy\" is now \"Bat\": 1 reference(s) to it updated.");
    EXPECT_EQ(doc.events[0]->actions[0]->values.Items[0].Value, "Bat");
    ExpectOneUndoStep(history, room, doc, beforeRename);
    room.UndoStack.clear();
    const QString beforeDel = doc.AsText();
    ASSERT_TRUE(DeleteTemplateAt(step(), 2));
    ExpectOneUndoStep(history, room, doc, beforeDel);
    // Two templates are left, so index 9 is out of range and refused.
    EXPECT_FALSE(DeleteTemplateAt(step(), 9));
}
