// Undo of the inspector's and the dialogs' edits that the other tables leave
// out: a world size typed in a series (one step, or two after a pause), a
// rename that renames its references, a tag over three objects, the boxes of
// the physics block and the layer, the pick lists of both dialogs, the
// tree's layer buttons and drags; and the refusals, which add no step and
// change nothing.
#include "SceneTyping.h"
#include "SceneWindowSupport.h"

#include "scenes/widgets/uSceneInspector.h"
#include "scenes/widgets/uSceneLogic.h"
#include "scenes/widgets/uSceneMachine.h"
#include "scenes/widgets/uSceneTreeView.h"
#include "scenes/widgets/uScenePicker.h"
#include "scenes/widgets/uSceneValueGrid.h"

#include <QComboBox>
#include <QLineEdit>
#include <QMouseEvent>
#include <QSpinBox>
#include <QToolButton>
#include <functional>
#include <tuple>

namespace {
// Drives the inspector, the rules and states dialogs and the scene tree through their widgets,
// then compares the room's text and the length of its undo stack. SetUp() gives the history a
// clock the tests control, opens the level, adds three followers of the door and a shape straight
// to the document, and selects the door. Pickers, prompts and message boxes are answered by
// handlers that a test installs before the click that needs them. Tests with a table of rows
// either reopen the level for each row or compare with the step count taken just before the edit.
class SceneInspectUndo : public SceneWindowFixture {
protected:
    void SetUp() override {
        SceneWindowFixture::SetUp();
        // Time comes from now, which stands still unless a test moves it, so the real speed of the
        // widgets cannot join or split steps.
        editor()->History = TSceneHistory([this] { return now; });
        editor()->resize(1200, 800);
        editor()->show();
        editor()->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(editor()));
        editor()->OpenScene(level);
        addFollowersAndABox();
        // The elements were added without the editor's widgets, so the panels are refreshed before
        // one of them is selected.
        editor()->RefreshAllPanels();
        editor()->SelectElement(el("door")->id);
    }
    void TearDown() override {
        // Some handlers capture a test's local variables by reference. Those are gone by now, so
        // the handlers are cleared before the window is torn down.
        uScenePicker::SetPickHandler(nullptr);
        uPrompts::SetInputHandler(nullptr);
        uDialogs::SetMessageHandler(nullptr);
        SceneWindowFixture::TearDown();
    }
    // Adds to layer 1 without a step or a refresh; the caller refreshes the panels. The layer owns
    // the element, and the returned pointer is taken before the move because the unique_ptr is
    // empty afterwards.
    TSceneElement* add(TSceneElementKind kind, const char* name) {
        auto e = std::make_unique<TSceneElement>();
        e->id = doc().NewElementId();
        e->kind = kind;
        e->name = name;
        TSceneElement* raw = e.get();
        doc().layers[1]->elements.push_back(std::move(e));
        return raw;
    }
    // Three followers of the door, and a drawn shape.
    void addFollowersAndABox() {
        // The target is stored as a name, not an id, which is why renaming the door has to change
        // these three components too.
        for (const char* name : {"bat", "owl", "rat"})
            add(ekSprite, name)->AddComponent("follow")->values.Set("target", "door");
        add(ekShape, "box");
    }
    TSceneInspector* ins() { return editor()->Inspector; }
    // Searches all layers and returns the first match, or null. Most callers use the result
    // unchecked, so the name must exist at that moment: once the door is renamed to "exit",
    // el("door") gives null.
    TSceneElement* el(const char* name) {
        for (const auto& l : doc().layers)
            for (const auto& e : l->elements)
                if (e->name == name) return e.get();
        return nullptr;
    }
    // Counts the room's steps in the current tab; a newly opened level starts from zero.
    qsizetype steps() { return editor()->CurrentTab->History.UndoStack.size(); }
    std::int64_t now = 1000;
};
}  // namespace

TEST_F(SceneInspectUndo, AWorldSizeTypedInASeriesIsOneStepAndAPauseMakesTwo) {
    const QString before = doc().AsText();
    // Five seconds of typing, a value every 100 ms: one step.
    for (int w = 400; w < 450; ++w, now += 100) TypeInto(ins()->edWorldW, QString::number(w));
    // The values run from 400 to 449, so 50 of them are typed and the last one stays.
    EXPECT_EQ(doc().worldWidth, 449);
    EXPECT_EQ(steps(), 1);
    expectOneStep(before, "world size without a pause");

    // Taken after expectOneStep(), which has to leave the edit in place and its step on the stack
    // for the count of 2 below to hold.
    const QString middle = doc().AsText();
    // The last value of the series was typed at 5900 and the loop left now at 6000, so 700 arrives
    // at 7500, a gap of 1600 ms. The series itself lasted 4900 ms and still had to be one step:
    // the gap between values counts, not the total time.
    now += 1500;
    TypeInto(ins()->edWorldW, "700");
    EXPECT_EQ(steps(), 2);
    editor()->Undo();
    EXPECT_EQ(doc().AsText(), middle);
    editor()->Undo();
    EXPECT_EQ(doc().AsText(), before);
}

TEST_F(SceneInspectUndo, EditsOverManyObjectsAreOneStep) {
    // The done check looks at the document right after the edit, so an edit that reached too few
    // objects fails before undo is tried.
    struct Row {
        const char* what;
        std::function<void()> edit;
        std::function<bool()> done;
    };
    const std::vector<Row> rows = {
        {"a rename and its three references",
         [this] { TypeInto(ins()->edObjName, "exit"); },
         [this] {
             int refs = 0;
             // The comparison adds 1 for a follower whose target now reads "exit"; the total must
             // be 3.
             for (const char* n : {"bat", "owl", "rat"}) refs += el(n)->components[0]->GetValue("target", "") == "exit";
             return el("exit") && refs == 3;
         }},
        {"a tag over three objects",
         [this] {
             // The ids are written straight into the selection, so the panels must be refreshed
             // before the inspector's box stands for all three objects.
             editor()->CurrentTab->Selection.Ids = {el("bat")->id, el("owl")->id, el("door")->id};
             editor()->RefreshAllPanels();
             TypeInto(ins()->edObjTag, "gold");
         },
         [this] { return el("bat")->tag == "gold" && el("owl")->tag == "gold" && el("door")->tag == "gold"; }},
        {"the position of a multiple selection",
         [this] {
             editor()->CurrentTab->Selection.Ids = {el("bat")->id, el("door")->id};
             editor()->RefreshAllPanels();
             TypeInto(ins()->edObjX, "30");
         },
         [this] { return el("door")->x == 30 && el("bat")->x == 30 && el("owl")->x == 0; }},
        {"the body of a mixed selection",
         [this] {
             editor()->CurrentTab->Selection.Ids = {el("box")->id, el("bat")->id, el("door")->id};
             editor()->RefreshAllPanels();
             ins()->cbObjBody->setCurrentIndex(1);
             // setCurrentIndex() does not emit activated, the signal of a choice made by the user,
             // so it is emitted by hand.
             emit ins()->cbObjBody->activated(1);
         },
         [this] { return el("door")->bodyType == btDynamic && el("bat")->bodyType == btDynamic; }},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        // Reopening the level gives the row an empty history and the original names, so the count
        // below is 1 and not a running total. The added elements go with the old tab and are added
        // again.
        editor()->CloseAll();
        editor()->OpenScene(level);
        addFollowersAndABox();
        editor()->SelectElement(el("door")->id);
        editor()->RefreshAllPanels();
        const QString before = doc().AsText();
        row.edit();
        EXPECT_TRUE(row.done());
        EXPECT_EQ(steps(), 1);
        expectOneStep(before, row.what);
    }
}

TEST_F(SceneInspectUndo, RefusalsAddNoStepAndChangeNothing) {
    // Declared outside the handler, which appends to it by reference; it gathers the message boxes
    // of the whole test, preparation included.
    QStringList boxes;
    uDialogs::SetMessageHandler([&](const QString&, const QString& text, TMsgDlgType) { boxes << text; });
    uPrompts::SetInputHandler([](const QString&, const QString&, QString& value) {
        value = "a=b";
        return true;
    });
    // Returning false stands for a cancelled picker.
    uScenePicker::SetPickHandler([](const QString&, const SceneDialogHelpers::TPickItems&, QString&) { return false; });
    // Gives the tag row something to clash with: "gold!" is a different text but leads to the same
    // constant as "gold".
    el("owl")->tag = "gold";
    // A template named "bat" already, to be taken.
    ins()->btPrefabAdd->click();
    // The first template comes from the door, which SetUp() selected, and is renamed. The second
    // comes from the bat, so the taken-name row can choose index 1 and type the name of the other.
    TypeInto(ins()->edPrefabName, "tpl");
    editor()->SelectElement(el("bat")->id);
    ins()->btPrefabAdd->click();
    ASSERT_EQ(doc().prefabs.size(), 2u);
    const struct {
        const char* what;
        std::function<void()> refused;
    } rows[] = {
        {"a taken object name", [this] { TypeInto(ins()->edObjName, "OWL"); }},
        {"a property name holding =", [this] { ins()->btPropAdd->click(); }},
        {"a tag giving another tag's constant", [this] { TypeInto(ins()->edObjTag, "gold!"); }},
        {"the behaviour picker cancelled", [this] { ins()->btAddBehaviour->click(); }},
        {"a taken template name", [this] {
             ins()->cbPrefabList->setCurrentIndex(1);
             TypeInto(ins()->edPrefabName, "tpl");
         }},
        {"a template of a shape", [this] {
             // The selection changes after the text and count were taken, so this row also shows
             // that selecting an object adds no step.
             editor()->SelectElement(el("box")->id);
             ins()->btPrefabAdd->click();
         }},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.what);
        // Starts the row from the door and the document's own values, whatever text the refused
        // edit before it left in a box.
        editor()->SelectElement(el("door")->id);
        editor()->RefreshAllPanels();
        const QString before = doc().AsText();
        const qsizetype was = steps();
        row.refused();
        EXPECT_EQ(doc().AsText(), before);
        EXPECT_EQ(steps(), was);
    }
    // The other four refusals must come without a message box, or the count would be higher.
    EXPECT_EQ(boxes.size(), 2) << "the two template refusals say why";
}

TEST_F(SceneInspectUndo, EveryOtherBoxIsOneStep) {
    el("door")->bodyType = btDynamic;  // its physics boxes enabled
    const struct {
        const char* what;
        std::function<QWidget*(TSceneInspector&)> box;
        const char* typed;
        // Rows that leave this out get 1; the layer offset row alone passes 0.
        int layer = 1;  // an object layer has no offset: that row is on the tile layer
    } rows[] = {
        {"elasticity", [](TSceneInspector& i) { return i.edObjNumbers[2]; }, "0.25"},
        {"gravity scale", [](TSceneInspector& i) { return i.edObjNumbers[3]; }, "2"},
        {"damping", [](TSceneInspector& i) { return i.edObjNumbers[4]; }, "0.5"},
        {"angular damping", [](TSceneInspector& i) { return i.edObjNumbers[5]; }, "0.5"},
        {"start vx", [](TSceneInspector& i) { return i.edObjNumbers[6]; }, "30"},
        {"start vy", [](TSceneInspector& i) { return i.edObjNumbers[7]; }, "-30"},
        {"spin", [](TSceneInspector& i) { return i.edObjNumbers[8]; }, "45"},
        {"angular velocity", [](TSceneInspector& i) { return i.edObjNumbers[9]; }, "10"},
        {"group", [](TSceneInspector& i) { return i.edObjGroup; }, "2"},
        {"layer offset x", [](TSceneInspector& i) { return i.edLayerOffX; }, "-40", 0},
        {"layer opacity", [](TSceneInspector& i) { return i.edLayerOpacity; }, "128"},
        {"one-way values", [](TSceneInspector& i) { return i.edPlatforms; }, "4 5"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.what);
        // The clock does not move in this test, so without this an edit could be merged into the
        // step of the row before.
        editor()->History.ForgetMerge();
        editor()->SelectElement(el("door")->id);
        // Set back for each row, because the offset row leaves layer 0 active.
        doc().editorLayer = 1;
        if (row.layer != 1) editor()->SetActiveLayer(row.layer);
        editor()->RefreshAllPanels();
        const QString before = doc().AsText();
        // The rows pile up on one document, so the count is compared with this value and not with
        // 1.
        const qsizetype was = steps();
        // A disabled box is reported here, rather than later as a missing step.
        ASSERT_TRUE(row.box(*ins())->isEnabled());
        TypeInto(row.box(*ins()), row.typed);
        EXPECT_EQ(steps(), was + 1);
        expectOneStep(before, row.what);
    }
}

TEST_F(SceneInspectUndo, PickListSelectsInTheDialogsAreOneStep) {
    QString pick;
    uScenePicker::SetPickHandler([&](const QString&, const SceneDialogHelpers::TPickItems&, QString& id) {
        id = pick;
        // An empty pick counts as a cancelled picker. The handler reads pick while the click is
        // being handled, so pick is set before each click.
        return !pick.isEmpty();
    });
    // A cell's pick list in the rules dialog: the choice is stored at once.
    editor()->btOpenLogicClick();
    TFormSceneLogic* logic = editor()->LogicDialog;
    pick = "start";
    logic->btLogicAddRule->click();
    pick = "destroy";
    logic->btLogicAddAction->click();
    TSceneValueGrid* grid = logic->vleAction;
    int what = -1;
    // The row is found by its key, so the test does not depend on the order of the action's
    // values.
    for (int r = 0; r < grid->rowCount(); ++r)
        if (grid->KeyAt(r) == "What") what = r;
    ASSERT_GE(what, 0);
    // Taken after the rule and the action were added, so that their steps are not part of the
    // comparison.
    QString before = doc().AsText();
    grid->setFocus();
    grid->setCurrentCell(what, 1);
    // The pick list is created as the cell's editor, so it can be found only after the cell has
    // been opened for editing.
    grid->editItem(grid->item(what, 1));
    QComboBox* combo = grid->findChild<QComboBox*>("cbValue");
    ASSERT_NE(combo, nullptr);
    const int choice = combo->findText("every object with tag");
    ASSERT_GE(choice, 0);
    combo->setCurrentIndex(choice);
    emit combo->activated(choice);
    // Lets events queued by the choice run before the text is compared.
    QCoreApplication::processEvents();
    expectOneStep(before, "the rules dialog's pick list");
    logic->hide();

    // The state dialog's target list.
    editor()->SelectElement(el("door")->id);
    editor()->btStatesEditClick();
    TFormSceneMachine* machine = editor()->MachineDialog;
    machine->btStateAdd->click();
    machine->btStateAdd->click();
    machine->btStateAdd->click();
    machine->SelectState(0);
    pick = "timer";
    machine->btMachTrAdd->click();
    ASSERT_EQ(el("door")->states[0]->transitions.size(), 1u);
    // A timer added to the first state leads to the second, so choosing the third is a real change
    // of target.
    const QString third = el("door")->states[2]->name;
    const int target = machine->cbMachTo->findText(third);
    ASSERT_GE(target, 0);
    before = doc().AsText();
    machine->cbMachTo->setCurrentIndex(target);
    emit machine->cbMachTo->activated(target);
    EXPECT_EQ(el("door")->states[0]->transitions[0]->target, third);
    expectOneStep(before, "the state dialog's target");
}

TEST_F(SceneInspectUndo, TheTreesLayerButtonsAndDragsAreOneStep) {
    TSceneTreeView* tree = editor()->vstScene;
    // Asked for anew at each use, because the edits move rows.
    const auto rowRect = [&](int row) { return tree->visualRect(tree->Model()->IndexOfRow(row)); };
    const auto layerRow = [&](int layer) { return RowOfLayer(tree->Model()->Rows(), layer); };
    // The layer row's buttons, 24 px each from 100 px left of its right edge.
    const auto button = [&](int layer, int zone) {
        const QRect r = rowRect(layerRow(layer));
        // Zone 3 is the leftmost button and 12 px reaches its middle: zone 3 gives width - 88, and
        // zone 6 gives width - 100 + 72 + 12 = width - 16.
        QTest::mouseClick(tree->viewport(), Qt::LeftButton, {},
                          QPoint(tree->viewport()->width() - 100 + (zone - 3) * 24 + 12, r.top() + 8));
    };
    // Sends press, move and release straight to the viewport. The left button is held for the
    // first two and no longer listed as held at the release, as with a real mouse. sendEvent()
    // returns after delivery, so the event can live on the stack.
    const auto drag = [&](QPoint from, QPoint to) {
        QWidget* port = tree->viewport();
        const Qt::MouseButtons left(Qt::LeftButton), none;
        for (const auto& [type, at, buttons] : {std::tuple{QEvent::MouseButtonPress, from, left},
                                                std::tuple{QEvent::MouseMove, to, left},
                                                std::tuple{QEvent::MouseButtonRelease, to, none}}) {
            QMouseEvent e(type, at, port->mapToGlobal(at), Qt::LeftButton, buttons, Qt::NoModifier);
            QApplication::sendEvent(port, &e);
        }
    };
    uPrompts::SetConfirmDestructiveHandler([](const QString&, const QString&) { return true; });
    // Each starts on the layer it works on: undo keeps the active layer
    // when the same layer is still at its index, which an edit that moves
    // the active layer changes.
    const struct {
        const char* what;
        int active;
        std::function<void()> edit;
    } rows[] = {
        {"duplicate", 1, [&] { button(1, 5); }},
        {"back", 1, [&] { button(1, 4); }},
        {"forward", 0, [&] { button(0, 3); }},
        {"delete answered Yes", 0, [&] { button(0, 6); }},
        {"a layer dragged to the front", 0, [&] {
             // Layer 0 is the one at the back, and the tree's first row is the front, so this drag
             // takes the layer past all the others.
             drag(QPoint(120, rowRect(layerRow(0)).top() + 8), QPoint(120, rowRect(0).center().y()));
         }},
        {"an object dragged to another object layer", 2, [&] {
             // After the rotation below, the bat's layer has index 2 and the rock's has index 0,
             // hence the active layer of 2 in this row.
             const int bat = RowOfElement(doc(), tree->Model()->Rows(), el("bat")->id);
             const int rock = RowOfElement(doc(), tree->Model()->Rows(), el("rock")->id);
             drag(QPoint(150, rowRect(bat).center().y()), QPoint(150, rowRect(rock).center().y()));
         }},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.what);
        editor()->CloseAll();
        editor()->OpenScene(level);
        // Must come before the new layer is moved to the front, because add() writes to index 1,
        // which is another layer afterwards.
        for (const char* name : {"bat", "owl", "rat"}) add(ekSprite, name);
        // A second object layer at the back (index 0), for the object drag.
        TSceneLayer* back = doc().AddLayer("Back", lkEntities);
        // AddLayer() put the layer last; the rotation brings it to index 0 and moves the others up
        // by one.
        std::rotate(doc().layers.begin(), doc().layers.end() - 1, doc().layers.end());
        auto rock = std::make_unique<TSceneElement>();
        rock->id = doc().NewElementId();
        rock->name = "rock";
        back->elements.push_back(std::move(rock));
        doc().editorLayer = row.active;
        editor()->RefreshAllPanels();
        // The clicks and drags are aimed at row positions, so the tree has to settle first.
        QCoreApplication::processEvents();
        const QString before = doc().AsText();
        row.edit();
        EXPECT_EQ(steps(), 1);
        expectOneStep(before, row.what);
    }

    // Refused: No to the question, and the only layer.
    uPrompts::SetConfirmDestructiveHandler([](const QString&, const QString&) { return false; });
    QString before = doc().AsText();
    const qsizetype was = steps();
    button(0, 6);
    EXPECT_EQ(doc().AsText(), before);
    EXPECT_EQ(steps(), was);
    // The loop below ends only if its clicks really delete layers, so the answer must be Yes
    // again.
    uPrompts::SetConfirmDestructiveHandler([](const QString&, const QString&) { return true; });
    while (doc().layers.size() > 1) button(0, 6);
    // The deletions added steps of their own, so text and count are taken again before the click
    // on the last layer.
    before = doc().AsText();
    const qsizetype one = steps();
    button(0, 6);
    // TearDown() does not clear this handler, so the test does it.
    uPrompts::SetConfirmDestructiveHandler(nullptr);
    EXPECT_EQ(doc().AsText(), before);
    EXPECT_EQ(steps(), one);
}

TEST_F(SceneInspectUndo, PlatformControlAddedSetsTheBounceInTheSameStep) {
    uScenePicker::SetPickHandler([](const QString&, const SceneDialogHelpers::TPickItems&, QString& id) {
        id = "platformer";
        return true;
    });
    // The door has to start with some bounce, or setting it to 0 would change nothing.
    ASSERT_EQ(el("door")->elasticity, 0.5);
    const QString before = doc().AsText();
    ins()->btAddBehaviour->click();
    ASSERT_NE(el("door")->FindComponent("platformer"), nullptr);
    EXPECT_EQ(el("door")->elasticity, 0);
    EXPECT_EQ(editor()->StatusText(), "Platform control: Bounce set to 0, so the player does not bounce when it lands");
    // The new component and the changed elasticity share a step, so a single undo brings back 0.5
    // as well.
    EXPECT_EQ(steps(), 1);
    expectOneStep(before, "platform control");
}
