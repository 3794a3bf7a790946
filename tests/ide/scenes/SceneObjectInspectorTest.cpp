// The INSTANCE section's texts, enabled rows and edits: each edit lands on
// the object it was made for, is one undo step, and a refusal changes
// nothing.
#include "scenes/editor/uSceneObjectEdits.h"

#include "scenes/catalogue/uSceneComponents.h"

#include "SceneInspectSupport.h"

#include <gtest/gtest.h>

namespace {
// Runs the inspector's edit functions on a five-object room and judges them by the room's text
// before and after. SetUp installs this small catalogue through a global setter and fills two
// layers, and TearDown takes the catalogue out again. A test passes step(), which ties the
// document, the history with its clock and the undo stacks together, then gives the text it saved
// beforehand to expectOneStep or expectNothing. Undo replaces the objects, so expectOneStep looks
// the fixture's pointers up again; a copy of such a pointer kept across it would dangle.
uSceneComponents::TCatalogue refCatalogue() {
    uSceneComponents::TCatalogue c;
    TSceneComponentDef follow;
    follow.Id = "follow";
    follow.Caption = "Follow";
    follow.Fields = {SceneField("target", "Target", sfkObject, sfeString, "")};
    c.behaviours = {follow};
    // The tests store values under these same keys ("tagA", "tagB", and "object" and "target" for
    // objects). A key or field kind changed here must be changed there too, or the stored names no
    // longer belong to a field that marks them as references.
    c.events = {{"collide", "When two things touch", "",
                 {SceneField("tagA", "Tag A", sfkTag, sfeString, ""), SceneField("tagB", "Tag B", sfkTag, sfeString, "")}}};
    c.actions = {{"destroy", "Destroy", "", {SceneField("object", "Object", sfkObject, sfeString, "")}}};
    return c;
}

// The layer owns the new object and the caller borrows it. Objects are held by pointer, so adding
// more does not move earlier ones. The layer index must exist already, and the object gets the
// document's next id, so the order of calls decides the ids.
TSceneElement* addObject(TSceneDocument& doc, int layer, std::int32_t kind, const QString& name,
                         const QString& tag = {}) {
    auto e = std::make_unique<TSceneElement>();
    e->id = doc.NewElementId();
    e->kind = kind;
    e->name = name;
    e->tag = tag;
    doc.layers[layer]->elements.push_back(std::move(e));
    // The local pointer was emptied by the move, so the address is read back from the layer.
    return doc.layers[layer]->elements.back().get();
}

class SceneObjectInspector : public ::testing::Test {
protected:
    void SetUp() override {
        uSceneComponents::SetCatalogueForTests(refCatalogue());
        // Whatever layers a new document starts with are dropped, so that index 0 is the normal
        // layer and index 1 the decor layer, as the addObject calls below assume.
        doc.layers.clear();
        doc.AddLayer("Things", lkEntities);
        doc.AddLayer("Decor", lkEntities)->isDecor = true;
        door = addObject(doc, 0, ekSprite, "door", "gem");
        exitObj = addObject(doc, 0, ekSprite, "exit", "gem");
        star = addObject(doc, 0, ekSprite, "lamp", "star");
        shape = addObject(doc, 0, ekShape, "box");
        cloud = addObject(doc, 1, ekSprite, "cloud");
    }
    // The catalogue is shared by the whole process, so without this a later test would still see
    // the small one.
    void TearDown() override { uSceneComponents::SetCatalogueForTests(std::nullopt); }
    TSceneEditStep step() { return {doc, history, room}; }
    // One step whose undo gives the text before back byte for byte, twice.
    void expectOneStep(const QString& before) {
        // The helper has to leave the edit in place when it is done: the body test sets btDynamic,
        // comes through here, and later expects the same edit to find nothing to change.
        ExpectOneUndoStep(history, room, doc, before);
        // Undo rebuilt the room: the objects are new ones.
        door = doc.FindElement(1);
        // The literal ids follow the order of creation in SetUp, from door as 1 to cloud as 5. An
        // object added there ahead of these would shift the numbers.
        exitObj = doc.FindElement(2);
        star = doc.FindElement(3);
        shape = doc.FindElement(4);
        cloud = doc.FindElement(5);
    }
    // The undo stack must be empty before the edit under test, so a test that has already made a
    // step clears it first. Checking the stack as well as the text catches an edit that records a
    // step without changing anything.
    void expectNothing(const QString& before) {
        EXPECT_EQ(doc.AsText(), before);
        EXPECT_TRUE(room.UndoStack.isEmpty());
    }
    TSceneDocument doc;
    TSceneRoomHistory room;
    std::int64_t now = 1000;
    // The history reads the clock through this lambda at the time of an edit, so a test sets the
    // pause between two edits by adding to now instead of waiting.
    TSceneHistory history{[this] { return now; }};
    TSceneSelection selection;
    TSceneElement *door = nullptr, *exitObj = nullptr, *star = nullptr, *shape = nullptr, *cloud = nullptr;
};
}  // namespace

TEST_F(SceneObjectInspector, RenameUpdatesReferencesInOneStep) {
    door->components.push_back(std::make_unique<TSceneComponent>());
    door->components.back()->kind = "follow";
    door->components.back()->values.Add("target", "door");
    // This frees the name "exit". Otherwise the rename below would be refused as a duplicate.
    exitObj->name = "way";
    for (int i = 0; i < 2; ++i) {
        auto rule = std::make_unique<TSceneEvent>();
        rule->kind = "collide";
        auto action = std::make_unique<TSceneAction>();
        action->kind = "destroy";
        action->values.Add("object", "door");
        rule->actions.push_back(std::move(action));
        doc.events.push_back(std::move(rule));
    }
    // Taken after the preparation above, so that undo is expected to return to the room with its
    // rules and not to the bare fixture.
    const QString before = doc.AsText();
    const TSceneEditResult r = RenameObject(step(), door->id, "  exit ");
    ASSERT_TRUE(r.Applied);
    // One reference is the follow component's target and two are the destroy actions, one in each
    // rule. The blanks around "exit" are trimmed before it is stored.
    EXPECT_EQ(r.References, 3);
    EXPECT_EQ(r.Status, "\"door\" is now \"exit\": 3 reference(s) to it updated.");
    EXPECT_EQ(doc.events[1]->actions[0]->values.Items[0].Value, "exit");
    expectOneStep(before);
}

TEST_F(SceneObjectInspector, RenameRefusalsChangeNothing) {
    exitObj->name = "ex_it";
    struct Case { QString text, status; };
    const Case cases[] = {
        {"EX_IT", "Another object already has that name."},
        {"ex it", "\"ex it\" and \"ex_it\" would become the same constant (EX_IT) in the generated code. Pick another "
                  "name."},
        {"door", ""},
    };
    // The three rows are a name that differs in capitals alone, a name whose blank turns into the
    // underscore of "ex_it" once it is a constant, and the object's own name, which is no error
    // and so gives no message. None of them makes a step, so the stack stays empty from row to
    // row.
    for (const Case& c : cases) {
        const QString before = doc.AsText();
        const TSceneEditResult r = RenameObject(step(), door->id, c.text);
        EXPECT_FALSE(r.Applied) << c.text.toStdString();
        EXPECT_EQ(r.Status, c.status);
        expectNothing(before);
    }
    // Neither a decor object nor a shape becomes a constant, and a word of the
    // language is made safe by the generator.
    EXPECT_TRUE(RenameObject(step(), cloud->id, "ex-it").Applied);
    EXPECT_TRUE(RenameObject(step(), shape->id, "ex.it").Applied);
    EXPECT_TRUE(RenameObject(step(), star->id, "while").Applied);
    EXPECT_TRUE(RenameObject(step(), door->id, "").Applied) << "an empty name is allowed";
    // An id that no object has is answered with a result that is not applied.
    EXPECT_EQ(RenameObject(step(), 999, "x").Applied, false);
}

TEST_F(SceneObjectInspector, TagOverThreeObjectsRenamesFreedTags) {
    auto rule = std::make_unique<TSceneEvent>();
    rule->kind = "collide";
    rule->values.Add("tagA", "gem");
    rule->values.Add("tagB", "star");
    doc.events.push_back(std::move(rule));
    // Together the three hold both tags completely, gem on two of them and star on the third. Once
    // they are retagged nobody has the old tags, which is why the rule that names them is to
    // follow.
    selection.AddToSelection(door->id);
    selection.AddToSelection(exitObj->id);
    selection.AddToSelection(star->id);
    const QString before = doc.AsText();
    // The last argument says whether the user typed. With false even a text that differs from the
    // stored tags is not written.
    EXPECT_FALSE(SetSelectionTag(step(), selection, "coin", false).Applied) << "left without typing";
    expectNothing(before);
    const TSceneEditResult r = SetSelectionTag(step(), selection, "coin", true);
    ASSERT_TRUE(r.Applied);
    EXPECT_EQ(doc.events[0]->values.Items[0].Value, "coin");
    EXPECT_EQ(doc.events[0]->values.Items[1].Value, "coin");
    // The status speaks of star alone, although the reference to gem was changed as well, as the
    // checks above show.
    EXPECT_EQ(r.Status, "\"star\" is now \"coin\": 1 reference(s) to it updated.");
    expectOneStep(before);
}

TEST_F(SceneObjectInspector, TagThatGivesAnotherTagsConstantIsRefused) {
    // With "st_ar" on the lamp, "st-ar" on the door would give the constant ST_AR a second time.
    // Only the door is selected, so the lamp keeps its tag and the clash is real.
    star->tag = "st_ar";
    selection.SelectOnly(door->id);
    const QString before = doc.AsText();
    const TSceneEditResult r = SetSelectionTag(step(), selection, "st-ar", true);
    EXPECT_FALSE(r.Applied);
    EXPECT_EQ(r.Status, "Tags \"st-ar\" and \"st_ar\" would become the same constant (ST_AR) in the generated code. "
                        "Pick another tag.");
    expectNothing(before);
    EXPECT_TRUE(SetSelectionTag(step(), selection, "ST_AR", true).Applied) << "capitals alone are a warning only";
}

TEST_F(SceneObjectInspector, PositionWritesOnlyTheAxisThatChanged) {
    // The stored y has a fraction that the box does not show. This is what lets the test tell a
    // move reckoned from the stored value from one reckoned from the shown one.
    door->x = -8;
    door->y = 10.4;
    exitObj->x = 100;
    exitObj->y = 50;
    // The door is added last and is the object whose position the boxes show. The other object
    // moves by the same distance.
    selection.AddToSelection(exitObj->id);
    selection.AddToSelection(door->id);
    const QString before = doc.AsText();
    // The boxes show -8 and 10; only Y is changed to 30.
    ASSERT_TRUE(MoveSelectionTo(doc, history, room, selection, -8, 10, -8, 30).Applied);
    EXPECT_EQ(door->x, -8);
    EXPECT_EQ(door->y, 30);
    EXPECT_EQ(exitObj->x, 100) << "no x moved";
    // The distance is 30 - 10.4 = 19.6, taken from the door's stored y, so 50 becomes 69.6.
    // Reckoned from the shown 10 it would have been 70.
    EXPECT_DOUBLE_EQ(exitObj->y, 69.6);
    // A pause of 200 on the clock is short enough for both moves to merge, so the check below
    // finds a single step back to the text saved before the first. The second move is -20 - (-8) =
    // -12, which takes 100 to 88.
    now += 200;
    ASSERT_TRUE(MoveSelectionTo(doc, history, room, selection, -8, 30, -20, 30).Applied);
    EXPECT_EQ(exitObj->x, 88);
    expectOneStep(before);
    EXPECT_FALSE(MoveSelectionTo(doc, history, room, selection, -20, 30, -20, 30).Applied);
    // A place outside the room is accepted with a notice, since 900 is past the width of 640. Only
    // the next move, to 99999, is pulled back to the largest position.
    const TSceneEditResult far = MoveSelectionTo(doc, history, room, selection, -20, 30, 900, 30);
    EXPECT_EQ(far.Status, "The object is at 900, 30, outside the room (640 x 480). Undo puts it back.");
    EXPECT_EQ(MoveSelectionTo(doc, history, room, selection, 900, 30, 99999, 30).Applied, true);
    EXPECT_EQ(door->x, ScenePositionMax);
}

TEST_F(SceneObjectInspector, NumbersAreSanitisedAndNonNumbersKeepTheValue) {
    struct Case { TSceneObjectNumber field; QString text; double want; QString shown; };
    const Case cases[] = {
        {sonMass, "0", 1, "1"},          {sonMass, "5000000", 1000000, "1000000"},
        {sonFriction, "1.5", 1, "1"},    {sonAngularVel, "1000", 720, "720"},
        {sonMass, "heavy", 1, "1"},      {sonMass, "inf", 1, "1"},
        {sonMass, "nan", 1, "1"},        {sonMass, "1e999", 1, "1"},
        {sonVX, "60", 60, "60"},
    };
    for (const Case& c : cases) {
        // Put back for each row, because the rows with text that is not a finite number expect the
        // mass to stay 1. "1e999" is one of them: it is too large for a double.
        door->mass = 1;
        door->friction = 0;
        QString shown;
        SetObjectNumber(step(), door->id, c.field, c.text, shown);
        // Picks the member that the row's field writes. The last branch stands for the angular
        // velocity, so a row with a new field needs its own branch here.
        double* field = c.field == sonMass       ? &door->mass
                        : c.field == sonFriction ? &door->friction
                        : c.field == sonVX       ? &door->vx
                                                 : &door->angularVel;
        EXPECT_EQ(*field, c.want) << c.text.toStdString();
        EXPECT_EQ(shown, c.shown) << c.text.toStdString();
    }
    // The rows above left their steps on the stack. The last row also left vx at 60, so typing
    // "60" again is an edit without a change.
    room.UndoStack.clear();
    QString shown;
    const QString before = doc.AsText();
    EXPECT_FALSE(SetObjectNumber(step(), door->id, sonVX, "60", shown).Applied) << "unchanged: no step";
    expectNothing(before);
}

TEST_F(SceneObjectInspector, BodyAndGroupsGoToTheSelectedSpritesOnly) {
    // The shape is in the selection on purpose, to show that it is passed over while the two
    // sprites change.
    selection.Ids = {shape->id, exitObj->id, door->id};
    QString before = doc.AsText();
    EXPECT_TRUE(SetSelectionBody(step(), selection, btDynamic));
    EXPECT_EQ(door->bodyType, btDynamic);
    EXPECT_EQ(exitObj->bodyType, btDynamic);
    EXPECT_EQ(shape->bodyType, btVisual);
    expectOneStep(before);

    struct Case { bool passes; QString text; std::int32_t want; QString shown; };
    const Case cases[] = {
        {true, "all", 0, "all"},  {true, "", 0xFFFF, ""}, {true, "2, 3", 0xFFFF & ~0x6, "2,3"},
        {false, "1, 4", 0x9, "1,4"}, {false, "0", 0x9, "1,4"}, {false, "lots", 0x9, "1,4"},
    };
    // Group n is bit n - 1. "2, 3" is 0x2 + 0x4 = 0x6 taken out of 0xFFFF for the groups to pass
    // through, and "1, 4" is 0x1 + 0x8 = 0x9 for the object's own groups. The last two rows are
    // refused and lean on the row before them: the value stays 0x9 and the box goes back to "1,4".
    for (const Case& c : cases) {
        QString shown;
        SetSelectionGroups(step(), selection, c.passes, c.text, shown);
        EXPECT_EQ(c.passes ? door->collideWith : door->category, c.want) << c.text.toStdString();
        EXPECT_EQ(c.passes ? exitObj->collideWith : exitObj->category, c.want) << c.text.toStdString();
        EXPECT_EQ(shown, c.shown) << c.text.toStdString();
    }
    EXPECT_EQ(shape->category, 1) << "a shape has no body";
    // What the objects already have is no step.
    room.UndoStack.clear();
    before = doc.AsText();
    EXPECT_FALSE(SetSelectionBody(step(), selection, btDynamic));
    QString shown;
    EXPECT_FALSE(SetSelectionGroups(step(), selection, false, "1, 4", shown));
    expectNothing(before);
}

TEST_F(SceneObjectInspector, PropertyEditsAreTheirOwnSteps) {
    door->props.Add("hp", "3");
    const QString before = doc.AsText();
    TSceneValues rows;
    rows.Add("hp", "3");
    // A row without a name is dropped, so these rows equal the single stored property and make no
    // step. The count of 1 after the real edit shows that it is not stored then either.
    rows.Add("", "ignored");
    EXPECT_FALSE(SetObjectProps(step(), door->id, rows)) << "nothing changed";
    expectNothing(before);
    rows.Items[0].Value = "5";
    ASSERT_TRUE(SetObjectProps(step(), door->id, rows));
    EXPECT_EQ(door->props.Count(), 1);
    expectOneStep(before);

    // A fresh stack for the next part, since a refused name must leave it empty. The text is saved
    // again because the value edit is still in place.
    room.UndoStack.clear();
    const QString beforeAdd = doc.AsText();
    const TSceneEditResult bad = AddObjectProperty(step(), door->id, "a=b");
    EXPECT_EQ(bad.Status, "A property name cannot hold \"=\".");
    expectNothing(beforeAdd);
    EXPECT_FALSE(AddObjectProperty(step(), door->id, "   ").Applied);
    // The name is trimmed and the new property starts at "0".
    ASSERT_TRUE(AddObjectProperty(step(), door->id, " speed ").Applied);
    EXPECT_EQ(uSceneTypes::ListValue(&door->props, "speed", ""), "0");
    expectOneStep(beforeAdd);

    room.UndoStack.clear();
    const QString beforeDel = doc.AsText();
    EXPECT_FALSE(DeleteObjectProperty(step(), door->id, "missing"));
    ASSERT_TRUE(DeleteObjectProperty(step(), door->id, "hp"));
    expectOneStep(beforeDel);
}

TEST_F(SceneObjectInspector, TextsAndEnabledRowsByKind) {
    selection.SelectOnly(door->id);
    EXPECT_EQ(ObjectKindLine(doc, selection), "sprite");
    selection.AddToSelection(exitObj->id);
    EXPECT_EQ(ObjectKindLine(doc, selection), "2 objects  -  tag, body, group go to all");
    TSceneElement* route = addObject(doc, 0, ekPath, "r");
    // The length adds up the stretches between nodes: 50 from (0, 0) to (30, 40), then 10 to (30,
    // 50), so 60.
    route->points = {{0, 0}, {30, 40}, {30, 50}};
    selection.SelectOnly(route->id);
    EXPECT_EQ(ObjectKindLine(doc, selection), "route  -  3 nodes, 60 px");
    EXPECT_EQ(ObjectKindLine(doc, TSceneSelection()), "No selection");

    EXPECT_EQ(ObjectStatesInfo(doc, *route), "A route has no states: it is data for \"Follow route\", found by its tag.");
    EXPECT_EQ(ObjectStatesInfo(doc, *cloud), "Decor objects have no states: they are not in the scene.");
    EXPECT_EQ(ObjectStatesInfo(doc, *door), "No states. With them, a state decides which behaviours are on.");
    door->AddState("idle");
    door->AddState("run");
    EXPECT_EQ(ObjectStatesInfo(doc, *door), "2 states, starting in \"idle\".");
    EXPECT_EQ(ObjectCodeInfo(doc, *cloud), "Decor objects have no code: they are not in the scene.");
    EXPECT_EQ(ObjectCodeInfo(doc, *shape), "Only objects with a sprite or an image can run code.");
    EXPECT_EQ(ObjectCodeInfo(doc, *door), "No code. It would run once, when the object is created.");
    // The middle line holds only blanks and is not counted, which leaves two.
    door->code = "a = 1\n  \nb = 2\n";
    EXPECT_EQ(ObjectCodeInfo(doc, *door), "2 line(s) of code, run once when it is created.");
    EXPECT_EQ(ObjectPositionLabel(door), "Position (pivot)");
    EXPECT_EQ(ObjectPositionLabel(shape), "Position (corner)");
    EXPECT_EQ(ObjectPositionLabel(route), "Position (px)");

    TSceneObjectEnabled sprite;
    // Rows not named here stay at the struct's default, and the comparison covers the whole
    // struct, so a row that is wrongly on fails as well as one that is wrongly off.
    sprite.Name = sprite.Tag = sprite.Frame = sprite.Flip = sprite.Body = sprite.Spin = sprite.States = sprite.Code =
        sprite.PhysicsBlock = sprite.MakeTemplate = true;
    EXPECT_EQ(ObjectEnabledRows(doc, *door, 1), sprite);
    door->bodyType = btDynamic;
    TSceneObjectEnabled dynamic = sprite;
    dynamic.Dynamic = dynamic.Bodied = dynamic.Moving = true;
    EXPECT_EQ(ObjectEnabledRows(doc, *door, 1), dynamic);
    door->bodyType = btStatic;
    TSceneObjectEnabled fixed = sprite;
    fixed.Bodied = true;
    EXPECT_EQ(ObjectEnabledRows(doc, *door, 2).Bodied, true);
    EXPECT_EQ(ObjectEnabledRows(doc, *door, 1), fixed);
    // Even with a dynamic body a decor object gets none of the body rows, nor those for tag,
    // states and code.
    cloud->bodyType = btDynamic;
    TSceneObjectEnabled decor;
    decor.Name = decor.Frame = decor.Flip = decor.PhysicsBlock = decor.MakeTemplate = true;
    EXPECT_EQ(ObjectEnabledRows(doc, *cloud, 1), decor);
    TSceneObjectEnabled box;
    box.Tag = box.Size = box.ShapeKind = box.ShapeColour = box.ShapeLabel = box.States = true;  // two selected: no template
    EXPECT_EQ(ObjectEnabledRows(doc, *shape, 2), box);
    TSceneElement* zone = addObject(doc, 0, ekMarker, "z");
    EXPECT_FALSE(ObjectEnabledRows(doc, *zone, 1).ShapeColour);
    // A zone's colour row follows this switch: off while the zone is hidden in the game, on once
    // it is shown.
    zone->showInGame = true;
    EXPECT_TRUE(ObjectEnabledRows(doc, *zone, 1).ShapeColour);
    EXPECT_TRUE(ObjectEnabledRows(doc, *zone, 1).ZoneShow);
    EXPECT_FALSE(ObjectEnabledRows(doc, *route, 1).States);
    EXPECT_FALSE(ObjectEnabledRows(doc, *route, 1).MakeTemplate);
}
