// The side panel's inspector in the real window: typing in a box changes the
// room, one undo gives back exactly the room before; refusals leave no step;
// a box left typed in commits into what it showed, never into another object.
#include "SceneTyping.h"
#include "SceneWindowSupport.h"

#include "scenes/widgets/uSceneInspector.h"
#include "scenes/widgets/uScenePicker.h"
#include "scenes/widgets/uSceneValueGrid.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QSpinBox>
#include <QTableWidget>
#include <QTest>
#include <QToolButton>
#include <functional>

namespace {
// Types into the inspector of a real, active editor window and checks the room behind it. SetUp
// opens the level, adds a coin beside its door on layer 1 and selects the door. A test takes
// doc().AsText() as a snapshot, works a widget, then compares, so undo and refusals are judged on
// the whole room and not just on the field edited. Most edits go through TypeInto and
// expectOneStep. doc() follows the current tab, so after another room is opened it means that
// room.
class SceneInspector : public SceneWindowFixture {
protected:
    void SetUp() override {
        SceneWindowFixture::SetUp();
        editor()->resize(1200, 800);
        editor()->show();
        editor()->activateWindow();
        // Typing needs an active window, because Qt gives keyboard focus, and the focus changes
        // that commit a box, to the active one.
        ASSERT_TRUE(QTest::qWaitForWindowActive(editor()));
        editor()->OpenScene(level);
        ASSERT_NE(ins(), nullptr);
        // A second sprite beside the door, saved so that both tabs start clean.
        TSceneLayer& objects = *doc().layers[1];
        auto coin = std::make_unique<TSceneElement>();
        coin->id = doc().NewElementId();
        coin->kind = ekSprite;
        coin->name = "coin";
        coin->x = 40;
        objects.elements.push_back(std::move(coin));
        // The tests count on these numbers: door at x -8, y 20, coin at x 40. They are written
        // past the panels, hence the refresh below.
        doc().layers[1]->elements[0]->x = -8;
        doc().layers[1]->elements[0]->y = 20;
        doc().layers[1]->elements[0]->bodyType = btDynamic;  // its physics boxes enabled
        doc().physicsEnabled = true;  // the room's gravity box too
        editor()->RefreshAllPanels();
        select("door");
    }
    // The handlers are static, and the tests' lambdas hold references to locals that are gone by
    // now. Clearing them before the base class tears the window down keeps anything run there from
    // calling them.
    void TearDown() override {
        uScenePicker::SetPickHandler(nullptr);
        uPrompts::SetInputHandler(nullptr);
        uDialogs::SetMessageHandler(nullptr);
        SceneWindowFixture::TearDown();
    }

    TSceneInspector* ins() { return editor()->Inspector; }
    // Gives the first element, in layer order, whose name matches exactly, case included, or null.
    // The room owns it; the tests ask again for each check instead of holding the pointer across
    // an edit.
    TSceneElement* el(const char* name) {
        for (const auto& l : doc().layers)
            for (const auto& e : l->elements)
                if (e->name == name) return e.get();
        return nullptr;
    }
    void select(const char* name) { editor()->SelectElement(el(name)->id); }
};
}  // namespace

TEST_F(SceneInspector, EachBoxTypedInIsOneStepOnTheRoom) {
    struct Case {
        const char* what;
        std::function<QWidget*(TSceneInspector&)> box;
        QString typed;
        std::function<bool(TSceneDocument&)> done;
        int layer = 1;  // the active layer
    };
    // The expected values show how typed text is cleaned: " gold " loses its outer spaces, mass
    // stops at 1000000 and friction at 1, "all" is stored as collideWith 0, "9,81" is read as
    // 9.81, and "1, 2 x 7;3" drops the x and takes the semicolon as a separator. In pairs such as
    // x and y, the value not typed must stay.
    const std::vector<Case> cases = {
        {"name", [](TSceneInspector& i) { return i.edObjName; }, "exit",
         [](TSceneDocument& d) { return d.layers[1]->elements[0]->name == "exit"; }},
        {"tag", [](TSceneInspector& i) { return i.edObjTag; }, " gold ",
         [](TSceneDocument& d) { return d.layers[1]->elements[0]->tag == "gold"; }},
        {"mass 5000000 becomes 1000000", [](TSceneInspector& i) { return i.edObjNumbers[0]; }, "5000000",
         [](TSceneDocument& d) { return d.layers[1]->elements[0]->mass == 1000000.0; }},
        {"friction 1.5 becomes 1", [](TSceneInspector& i) { return i.edObjNumbers[1]; }, "1.5",
         [](TSceneDocument& d) { return d.layers[1]->elements[0]->friction == 1.0; }},
        {"passes all", [](TSceneInspector& i) { return i.edObjPasses; }, "all",
         [](TSceneDocument& d) { return d.layers[1]->elements[0]->collideWith == 0; }},
        {"x", [](TSceneInspector& i) { return i.edObjX; }, "100",
         [](TSceneDocument& d) { return d.layers[1]->elements[0]->x == 100 && d.layers[1]->elements[0]->y == 20; }},
        {"room name", [](TSceneInspector& i) { return i.edSceneName; }, "Cave",
         [](TSceneDocument& d) { return d.name == "Cave"; }},
        {"world width", [](TSceneInspector& i) { return i.edWorldW; }, "800",
         [](TSceneDocument& d) { return d.worldWidth == 800 && d.worldHeight == 240; }},
        {"gravity with a comma", [](TSceneInspector& i) { return i.edGravity; }, "9,81",
         [](TSceneDocument& d) { return d.gravity == 9.81; }},
        {"solids", [](TSceneInspector& i) { return i.edSolids; }, "1, 2 x 7;3",
         [](TSceneDocument& d) { return d.solidValues == "1, 2, 7, 3"; }},
        {"layer name", [](TSceneInspector& i) { return i.edLayerName; }, "Actors",
         [](TSceneDocument& d) { return d.layers[1]->name == "Actors"; }},
        {"tile layer offset y", [](TSceneInspector& i) { return i.edLayerOffY; }, "-12",
         [](TSceneDocument& d) { return d.layers[0]->offsetY == -12 && d.layers[0]->offsetX == 0; }, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        select("door");
        // Set directly on the document, so the panels need the refresh that follows. The snapshot
        // comes after both, so that neither counts as part of the typed change.
        doc().editorLayer = c.layer;
        editor()->RefreshAllPanels();
        const QString before = doc().AsText();
        TypeInto(c.box(*ins()), c.typed);
        EXPECT_TRUE(c.done(doc()));
        expectOneStep(before, c.what);
        // expectOneStep leaves the change in place, so one more Undo clears it. ASSERT stops the
        // loop here, since a room left changed would mislead the cases after it.
        editor()->Undo();
        ASSERT_EQ(doc().AsText(), before);
    }
    EXPECT_EQ(editor()->TabCaption(*editor()->CurrentTab).contains("Level"), true);
}

TEST_F(SceneInspector, RefusalsGiveTheOldTextBackAndLeaveNoStep) {
    struct Case {
        const char* what;
        std::function<QWidget*(TSceneInspector&)> box;
        // What the box reads afterwards differs by case: the names and the mass go back to the
        // stored value, while the gravity box keeps "inf" and the room keeps its gravity. An empty
        // status is not checked.
        QString typed, shownAfter, status;
    };
    const std::vector<Case> cases = {
        {"a taken name", [](TSceneInspector& i) { return i.edObjName; }, "COIN", "door",
         "Another object already has that name."},
        {"the same constant", [](TSceneInspector& i) { return i.edObjName; }, "coin!", "door",
         "\"coin!\" and \"coin\" would become the same constant (COIN) in the generated code. Pick another name."},
        {"another room's file", [](TSceneInspector& i) { return i.edSceneName; }, "other", "Level",
         "This room and \"Other\" would generate the same file (other.gen.kvo). Pick another name."},
        {"gravity inf", [](TSceneInspector& i) { return i.edGravity; }, "inf", "inf", ""},
        {"mass nan", [](TSceneInspector& i) { return i.edObjNumbers[0]; }, "nan", "1", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const QString before = doc().AsText();
        // The text alone would not show a step that changes nothing, so the size of the undo stack
        // is compared too.
        const qsizetype steps = editor()->CurrentTab->History.UndoStack.size();
        editor()->SetStatus("");
        QWidget* box = c.box(*ins());
        TypeInto(box, c.typed);
        EXPECT_EQ(doc().AsText(), before);
        EXPECT_EQ(editor()->CurrentTab->History.UndoStack.size(), steps);
        // The cast gives null for anything but a line edit, so a box of another type cannot go in
        // this table.
        EXPECT_EQ(qobject_cast<QLineEdit*>(box)->text(), c.shownAfter);
        if (!c.status.isEmpty()) {
            EXPECT_EQ(editor()->StatusText(), c.status);
        }
        editor()->RefreshAllPanels();
    }
}

// Passing false to TypeInto leaves the text unconfirmed in the box. Each part then selects, saves,
// undoes or changes the tab, and the text has to be committed to its old target first.
TEST_F(SceneInspector, ABoxLeftTypedInCommitsIntoTheObjectItShowed) {
    // A selection change on the canvas or the tree: the door gets the name, not the coin.
    TypeInto(ins()->edObjName, "gate", false);
    select("coin");
    EXPECT_NE(el("gate"), nullptr);
    EXPECT_EQ(el("coin")->name, "coin");
    EXPECT_EQ(ins()->edObjName->text(), "coin");

    // Save with a typed, unconfirmed tag: the saved file has it.
    TypeInto(ins()->edObjTag, "gold", false);
    editor()->SaveCurrentScene();
    TSceneDocument saved;
    saved.LoadFromFile(path("Scenes/Level.scn"));
    ASSERT_EQ(saved.layers.size(), 2u);
    bool found = false;
    for (const auto& e : saved.layers[1]->elements) found |= e->name == "coin" && e->tag == "gold";
    EXPECT_TRUE(found);

    // Undo with a typed name: the name is a step of its own and is what undo takes back.
    const QString before = doc().AsText();
    TypeInto(ins()->edObjName, "token", false);
    // Undo first turns the typed name into a step and then takes that step back. Without the
    // commit it would reach the step before, the tag "gold".
    editor()->Undo();
    EXPECT_EQ(doc().AsText(), before);
    editor()->Redo();
    EXPECT_NE(el("token"), nullptr);

    // A tab switch: the name goes into the room the box showed, not the other tab's door.
    TypeInto(ins()->edObjName, "portal", false);
    editor()->OpenScene(other);
    EXPECT_EQ(doc().layers[1]->elements[0]->name, "door") << "the other room is untouched";
    EXPECT_EQ(editor()->FindTab(level)->Document.layers[1]->elements[1]->name, "portal");
}

TEST_F(SceneInspector, PositionBoxesWriteOnlyTheAxisChanged) {
    // The door stands at x = -8: the box shows it, and changing y keeps it.
    EXPECT_EQ(ins()->edObjX->value(), -8);
    // A fraction shows whether x is written back from its box: if the change of y stored both
    // boxes, any rounding in the x box would replace -8.4.
    el("door")->x = -8.4;
    editor()->RefreshAllPanels();
    TypeInto(ins()->edObjY, "30");
    EXPECT_EQ(el("door")->x, -8.4);
    EXPECT_EQ(el("door")->y, 30);

    // A multiple selection moves alike: the others by the primary's difference.
    editor()->CurrentTab->Selection.Ids = {el("coin")->id, el("door")->id};
    editor()->RefreshAllPanels();
    // Edits of the same box may merge into one step. Cutting that off sets the change to 50 apart
    // from the earlier one to 30, which the single-step check needs.
    editor()->History.ForgetMerge();  // as after a pause
    const QString before = doc().AsText();
    TypeInto(ins()->edObjY, "50");
    EXPECT_EQ(el("door")->y, 50);
    EXPECT_EQ(el("coin")->y, 20);
    EXPECT_EQ(el("coin")->x, 40);
    expectOneStep(before, "move of two");
}

TEST_F(SceneInspector, BodyAndGroupsGoToEverySelectedSprite) {
    TSceneLayer& objects = *doc().layers[1];
    auto shape = std::make_unique<TSceneElement>();
    shape->id = doc().NewElementId();
    shape->kind = ekShape;
    shape->name = "box";
    objects.elements.push_back(std::move(shape));
    editor()->CurrentTab->Selection.Ids = {el("box")->id, el("coin")->id, el("door")->id};
    editor()->RefreshAllPanels();
    const QString before = doc().AsText();
    ins()->cbObjBody->setCurrentIndex(1);
    // Qt sends activated for a user's choice and not for setCurrentIndex, so the test emits it by
    // hand after setting the index.
    emit ins()->cbObjBody->activated(1);
    EXPECT_EQ(el("door")->bodyType, btDynamic);
    EXPECT_EQ(el("coin")->bodyType, btDynamic);
    EXPECT_EQ(el("box")->bodyType, btVisual);
    expectOneStep(before, "body");

    // Leaving the group box of a multiple selection without typing changes nothing.
    const QString now = doc().AsText();
    // Focusing the box and finishing the edit runs a commit with nothing typed, which must not
    // write the shown text to all the selected objects.
    ins()->edObjGroup->setFocus();
    editor()->FinishFocusedEdit();
    EXPECT_EQ(doc().AsText(), now);
}

TEST_F(SceneInspector, PropertiesAddEditAndDelete) {
    QStringList names = {"speed", "a=b"};
    // Answers the name prompt: the first click gets "speed", the second "a=b". The list must hold
    // a name for each prompt, as takeFirst needs a list that is not empty.
    uPrompts::SetInputHandler([&](const QString&, const QString&, QString& value) {
        value = names.takeFirst();
        return true;
    });
    QString before = doc().AsText();
    ins()->btPropAdd->click();
    ASSERT_EQ(ins()->vleProps->rowCount(), 1);
    expectOneStep(before, "property add");

    // A value typed in the grid is its own step.
    before = doc().AsText();
    EditCell(ins()->vleProps, 0, "12");
    EXPECT_EQ(el("door")->props.Items.at(0).Value, "12");
    expectOneStep(before, "property value");

    // A name holding "=" is refused.
    before = doc().AsText();
    ins()->btPropAdd->click();
    EXPECT_EQ(doc().AsText(), before);
    EXPECT_EQ(editor()->StatusText(), "A property name cannot hold \"=\".");

    // Delete works on the grid's current row, so row 0 is made current first. The snapshot taken
    // before the refused name still holds, because the refusal changed nothing.
    ins()->vleProps->setCurrentCell(0, 0);
    ins()->btPropDel->click();
    EXPECT_TRUE(el("door")->props.Items.empty());
    expectOneStep(before, "property delete");
}

TEST_F(SceneInspector, BehavioursFromThePickerAndTheirGrid) {
    QString asked;
    // Picks the first item whose label starts with asked, which is held by reference, so the test
    // steers later clicks by assigning to it. No match returns false, as a cancelled picker does.
    uScenePicker::SetPickHandler([&](const QString&, const SceneDialogHelpers::TPickItems& items, QString& id) {
        for (const auto& item : items)
            if (item.label.startsWith(asked)) {
                id = item.id;
                return true;
            }
        return false;
    });
    asked = "Linear";
    QString before = doc().AsText();
    ins()->btAddBehaviour->click();
    ASSERT_EQ(el("door")->components.size(), 1u);
    EXPECT_EQ(el("door")->components[0]->kind, "linear");
    expectOneStep(before, "behaviour add");
    ASSERT_GE(ins()->vleComps.size(), 1u);
    QTableWidget* grid = ins()->vleComps[0];
    ASSERT_TRUE(grid->isVisibleTo(ins()));

    before = doc().AsText();
    EditCell(grid, 0, "60");
    EXPECT_EQ(el("door")->components[0]->values.Items.at(0).Value, "60");
    expectOneStep(before, "behaviour value");

    // A cancelled picker changes nothing.
    asked = "No such behaviour";
    before = doc().AsText();
    ins()->btAddBehaviour->click();
    EXPECT_EQ(doc().AsText(), before);

    ins()->btCompDels[0]->click();
    EXPECT_TRUE(el("door")->components.empty());
    expectOneStep(before, "behaviour delete");
}

TEST_F(SceneInspector, TemplatesMadeRenamedAndRemoved) {
    QStringList boxes;
    uDialogs::SetMessageHandler([&](const QString&, const QString& text, TMsgDlgType) { boxes << text; });
    QString before = doc().AsText();
    ins()->btPrefabAdd->click();
    ASSERT_EQ(doc().prefabs.size(), 1u);
    EXPECT_EQ(ins()->cbPrefabList->count(), 1);
    expectOneStep(before, "template make");

    before = doc().AsText();
    TypeInto(ins()->edPrefabName, "Enemy");
    EXPECT_EQ(doc().prefabs[0]->prefabName, "Enemy");
    expectOneStep(before, "template rename");

    before = doc().AsText();
    ins()->btPrefabDel->click();
    EXPECT_TRUE(doc().prefabs.empty());
    expectOneStep(before, "template remove");
    EXPECT_TRUE(boxes.isEmpty());
}

// Needs no editor window: the picker is built directly on its items. The expected rows and count
// text come from the same SceneDialogHelpers functions, so this checks how the widget uses them
// and not the filter rule itself.
TEST(ScenePickerWidget, TheSearchFiltersAndTheKeysChoose) {
    TSceneDocument room;
    TSceneElement sprite;
    sprite.kind = ekSprite;
    SceneDialogHelpers::TPickItems items;
    SceneDialogHelpers::BehaviourPickerItems(&room, &sprite, items);
    ASSERT_GT(items.size(), 3u);
    TFormScenePicker picker("Add behaviour", items);
    EXPECT_EQ(picker.lbItems->count(), static_cast<int>(items.size()));
    EXPECT_EQ(picker.ChosenId(), items[0].id);

    QTest::keyClicks(picker.edPickSearch, "lin");
    const std::vector<int> passing = SceneDialogHelpers::FilterPickItems(items, "lin");
    ASSERT_FALSE(passing.empty());
    EXPECT_EQ(picker.lbItems->count(), static_cast<int>(passing.size()));
    EXPECT_EQ(picker.lblPickCount->text(),
              SceneDialogHelpers::PickCountText(static_cast<int>(passing.size()), static_cast<int>(items.size()), "lin"));
    EXPECT_EQ(picker.ChosenId(), items[passing[0]].id);
    EXPECT_EQ(picker.lblPickHint->text(), items[passing[0]].hint);
    if (passing.size() > 1) {
        // The key goes to the search box, yet the choice in the list has to move, so one can type
        // and choose without changing focus.
        QTest::keyClick(picker.edPickSearch, Qt::Key_Down);
        EXPECT_EQ(picker.ChosenId(), items[passing[1]].id);
    }

    // Nothing passing: nothing to choose, and the picker answers no.
    picker.edPickSearch->setText("no such behaviour at all");
    EXPECT_EQ(picker.lbItems->count(), 0);
    EXPECT_TRUE(picker.ChosenId().isEmpty());
}

TEST_F(SceneInspector, TemplateNamesIgnoreCaseAndARenameCarriesItsReferences) {
    QStringList boxes;
    uDialogs::SetMessageHandler([&](const QString&, const QString& text, TMsgDlgType) { boxes << text; });
    // Made from the selected door and renamed, so the list starts with "Coin". The template of the
    // coin then finds its own name taken and gets "coin2".
    ins()->btPrefabAdd->click();
    TypeInto(ins()->edPrefabName, "Coin");
    select("coin");
    ins()->btPrefabAdd->click();
    ASSERT_EQ(doc().prefabs.size(), 2u);
    EXPECT_EQ(doc().prefabs[1]->prefabName, "coin2") << "\"Coin\" is taken, whatever the case";

    // Only the letter case changed: refused, the box shows the name again.
    ins()->cbPrefabList->setCurrentIndex(0);
    QString before = doc().AsText();
    TypeInto(ins()->edPrefabName, "coin");
    EXPECT_EQ(boxes, QStringList{"There is already a template called \"coin\"."});
    EXPECT_EQ(doc().AsText(), before);
    EXPECT_EQ(ins()->edPrefabName->text(), "Coin");

    // Nothing names "coin2": no word in the status line about references.
    ins()->cbPrefabList->setCurrentIndex(1);
    TypeInto(ins()->edPrefabName, "gem");
    EXPECT_FALSE(editor()->StatusText().contains("reference(s)"));

    // A rule creates "Coin": the rename says so, and one undo takes back both.
    auto rule = std::make_unique<TSceneEvent>();
    rule->kind = "start";
    auto spawn = std::make_unique<TSceneAction>();
    spawn->kind = "spawn";
    spawn->values.Add("prefab", "Coin");
    rule->actions.push_back(std::move(spawn));
    doc().events.push_back(std::move(rule));
    ins()->cbPrefabList->setCurrentIndex(0);
    before = doc().AsText();
    TypeInto(ins()->edPrefabName, "Gold");
    EXPECT_EQ(editor()->StatusText(), "\"Coin\" is now \"Gold\": 1 reference(s) to it updated.");
    EXPECT_EQ(doc().events[0]->actions[0]->values.Items[0].Value, "Gold");
    expectOneStep(before, "template rename with its reference");
}

TEST_F(SceneInspector, TemplateComboChoosesShowsAndFollowsRemoval) {
    el("door")->tag = "enemy";
    el("door")->code = "  hits = 0\n";
    ins()->btPrefabAdd->click();  // "door"
    select("coin");
    ins()->btPrefabAdd->click();  // "coin"
    ins()->btPrefabAdd->click();  // "coin2"
    ASSERT_EQ(ins()->cbPrefabList->count(), 3);
    EXPECT_EQ(ins()->cbPrefabList->currentIndex(), 2) << "the new template is chosen";
    EXPECT_EQ(ins()->edPrefabName->text(), "coin2");
    EXPECT_EQ(ins()->lblPrefabWhat->text(), "sprite, 0 component(s)");

    const QString before = doc().AsText();
    ins()->cbPrefabList->setCurrentIndex(0);
    EXPECT_EQ(ins()->edPrefabName->text(), "door");
    EXPECT_EQ(ins()->lblPrefabWhat->text(), "sprite, 0 component(s), tag \"enemy\", with code");
    EXPECT_EQ(doc().AsText(), before) << "choosing changes nothing in the room";

    // Removing the last entry chooses the one before it; removing the only one chooses none.
    ins()->cbPrefabList->setCurrentIndex(2);
    // Removing index 2 of three chooses 1, and removing 1 of two chooses 0. After the last removal
    // the name box and the delete button are disabled, as they have no template to act on.
    ins()->btPrefabDel->click();
    EXPECT_EQ(ins()->cbPrefabList->currentIndex(), 1);
    EXPECT_EQ(ins()->edPrefabName->text(), "coin");
    ins()->btPrefabDel->click();
    EXPECT_EQ(ins()->edPrefabName->text(), "door");
    ins()->btPrefabDel->click();
    EXPECT_EQ(ins()->cbPrefabList->count(), 0);
    EXPECT_TRUE(ins()->edPrefabName->text().isEmpty());
    EXPECT_TRUE(ins()->lblPrefabWhat->text().isEmpty());
    EXPECT_FALSE(ins()->edPrefabName->isEnabled());
    EXPECT_FALSE(ins()->btPrefabDel->isEnabled());

    // Undo brings "door" back, chosen as the first of the list.
    editor()->Undo();
    EXPECT_EQ(ins()->cbPrefabList->currentIndex(), 0);
    EXPECT_EQ(ins()->edPrefabName->text(), "door");
    EXPECT_TRUE(ins()->btPrefabDel->isEnabled());
}

TEST_F(SceneInspector, ANameTypedThenAnotherTemplateChosenRenamesTheOneItShowed) {
    ins()->btPrefabAdd->click();  // "door"
    select("coin");
    ins()->btPrefabAdd->click();  // "coin", chosen
    TypeInto(ins()->edPrefabName, "gem", false);
    // Changing the combo has to commit "gem" to prefabs[1], the template the box showed, before
    // the box is filled from prefabs[0]. In the other order the name would land on "door" or be
    // lost.
    ins()->cbPrefabList->setCurrentIndex(0);
    EXPECT_EQ(doc().prefabs[1]->prefabName, "gem");
    EXPECT_EQ(doc().prefabs[0]->prefabName, "door");
    EXPECT_EQ(ins()->edPrefabName->text(), "door");
}

TEST_F(SceneInspector, MakeTemplateIsOfferedForOneObjectAndRefusedForAPath) {
    QStringList boxes;
    uDialogs::SetMessageHandler([&](const QString&, const QString& text, TMsgDlgType) { boxes << text; });
    // Changed in place to get an object that is not a sprite. The button is enabled for it all the
    // same; the refusal comes with the click.
    el("coin")->kind = ekPath;
    editor()->RefreshAllPanels();
    select("coin");
    ASSERT_TRUE(ins()->btPrefabAdd->isEnabled());
    ins()->btPrefabAdd->click();
    EXPECT_TRUE(doc().prefabs.empty());
    EXPECT_EQ(boxes, QStringList{"Only a sprite can become a template: the VM has no way to instance a shape or a marker."});
    editor()->SelectAllInLayer();
    EXPECT_FALSE(ins()->btPrefabAdd->isEnabled()) << "two objects selected";
}
