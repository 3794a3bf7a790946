// "States" on the real dialog: each operation one undo step, a rename that
// retargets the transitions, a taken name refused, typed text kept.
#include "SceneTyping.h"
#include "SceneWindowSupport.h"

#include "scenes/widgets/uSceneLogic.h"
#include "scenes/widgets/uSceneMachine.h"
#include "scenes/widgets/uScenePicker.h"
#include "scenes/widgets/uSceneValueGrid.h"

#include <QComboBox>
#include <QLabel>
#include <QListWidget>
#include <QToolButton>
#include <functional>

namespace {
// Works the states dialog of a real window on a door that has the "linear" behaviour, and checks
// its buttons and cells against the room. Clicks that need a choice go through a handler that
// answers with pick, so a test sets pick before it clicks; an empty pick counts as cancelling. The
// tests index states, transitions and actions directly, so the order in which they are created and
// moved matters.
class SceneMachineDialog : public SceneWindowFixture {
protected:
    void SetUp() override {
        SceneWindowFixture::SetUp();
        editor()->resize(1000, 700);
        editor()->show();
        editor()->OpenScene(level);
        door()->AddComponent("linear");
        editor()->SelectElement(door()->id);
        // Captures the fixture, so TearDown has to clear it before the fixture goes away.
        uScenePicker::SetPickHandler([this](const QString&, const SceneDialogHelpers::TPickItems&, QString& id) {
            id = pick;
            return !pick.isEmpty();
        });
        editor()->btStatesEditClick();
        ASSERT_NE(dlg(), nullptr);
    }
    void TearDown() override {
        uScenePicker::SetPickHandler(nullptr);
        SceneWindowFixture::TearDown();
    }
    TFormSceneMachine* dlg() { return editor()->MachineDialog; }
    TSceneElement* door() { return doc().layers[1]->elements[0].get(); }
    QString pick;
    // Filled by the callback that one test gives to LoadObject, to count the changes the dialog
    // reports without the window's undo history.
    int steps = 0;
    QString lastBefore;
};
}  // namespace

TEST_F(SceneMachineDialog, EveryOperationIsOneStep) {
    EXPECT_EQ(dlg()->lblMachTitle->text(), "States - door");
    // The operations run in this order on the same door, each on what the earlier ones left;
    // moving one changes what the later indexes mean.
    const std::vector<std::pair<std::string, std::function<void()>>> ops = {
        {"add state", [this] { dlg()->btStateAdd->click(); }},
        {"add second state", [this] { dlg()->btStateAdd->click(); }},
        {"add transition", [this] {
             dlg()->SelectState(0);
             pick = "timer";
             dlg()->btMachTrAdd->click();
         }},
        {"transition value", [this] { EditCell(dlg()->vleMachTrans, 0, "0.5"); }},
        {"behaviour on", [this] { PickCell(dlg()->vleStateBeh, 0, "true"); }},
        {"value in state", [this] { EditCell(dlg()->vleStateVals, 0, "30"); }},
        {"value cleared", [this] {
             // Emptying the cell takes the state's own value away again. A failed ASSERT here
             // leaves just the lambda, so the loop still goes on to its own checks.
             QLineEdit* edit = OpenCellEditor(dlg()->vleStateVals, 0);
             ASSERT_NE(edit, nullptr);
             edit->clear();
             QTest::keyClick(edit, Qt::Key_Return);
             QCoreApplication::processEvents();
         }},
        {"on-entry action", [this] {
             pick = "destroy";
             dlg()->btMachActAdd->click();
         }},
        {"second action", [this] {
             pick = "call";
             dlg()->btMachActAdd->click();
         }},
        {"action up", [this] {
             dlg()->SelectStateAction(1);  // a new entry's Undo and Redo select the first again
             dlg()->btMachActUp->click();
         }},
        {"action down", [this] { dlg()->btMachActDown->click(); }},
        {"remove action", [this] { dlg()->btMachActDel->click(); }},
        {"second transition", [this] {
             pick = "timer";
             dlg()->btMachTrAdd->click();
         }},
        {"transition up", [this] {
             dlg()->SelectTransition(1);
             dlg()->btMachTrUp->click();
         }},
        {"transition down", [this] { dlg()->btMachTrDown->click(); }},
        {"rename", [this] { TypeInto(dlg()->edStateName, "walk"); }},
        {"move down", [this] { dlg()->btStateDown->click(); }},
        {"remove state", [this] { dlg()->btStateDel->click(); }},
    };
    for (const auto& [what, op] : ops) {
        const QString before = doc().AsText();
        op();
        expectOneStep(before, what);
        if (what == "add transition") {
            // The first other state is its target.
            ASSERT_EQ(door()->states[0]->transitions.size(), 1u);
            EXPECT_EQ(door()->states[0]->transitions[0]->target, door()->states[1]->name);
            EXPECT_EQ(dlg()->cbMachTo->currentText(), door()->states[1]->name);
        }
        if (what == "behaviour on") {
            EXPECT_EQ(door()->states[0]->behaviours, QStringList{"linear"});
        }
        if (what == "value in state") {
            EXPECT_EQ(door()->states[0]->GetBehaviourValue("linear", "vx"), "30");
            // One behaviour on and one value set so far, and one transition out of this state.
            EXPECT_EQ(dlg()->vstStates->item(0)->data(Qt::UserRole + 1).toString(), "1 on, 1 set / 1 out");
        }
        if (what == "action up" || what == "action down") {
            EXPECT_EQ(dlg()->SelectedStateActionIndex(), what == "action up" ? 0 : 1)
                << what << ": the moved one stays selected, through Undo and Redo";
        }
        if (what == "action up") {
            EXPECT_EQ(door()->states[0]->actions[0]->kind, "call");
        }
        if (what == "transition up") {
            // The older transition already holds the value 0.5 and the new one has none, so a
            // count of 0 tells which of them comes first.
            EXPECT_EQ(door()->states[0]->transitions[0]->values.Count(), 0) << "the new one first";
        }
    }
    // "walk" moved down and was removed: the other state is now where it starts.
    ASSERT_EQ(door()->states.size(), 1u);
    EXPECT_EQ(door()->states[0]->name, "state 2");
    EXPECT_EQ(dlg()->vstStates->item(0)->text(), "state 2   (start)");
}

TEST_F(SceneMachineDialog, ValuesInTheStateAreCheckedAndARefusedOneShowsTheStoredValue) {
    EXPECT_EQ(dlg()->lblValsCap->text(), "VALUES IN THIS STATE");
    dlg()->btStateAdd->click();
    EXPECT_EQ(dlg()->lblValsCap->text(), "VALUES IN THIS STATE   (empty = its own)");
    door()->FindComponent("linear")->values.Set("vx", "12");
    dlg()->SelectState(0);
    // Binding again shows the 12 written straight into the component, and gives the dialog a
    // callback that counts its changes.
    dlg()->LoadObject(&doc(), door()->id, [this](TSceneDocument*, const QString& before) {
        ++steps;
        lastBefore = before;
    });
    ASSERT_EQ(dlg()->vleStateVals->rowCount(), 2);
    // The brackets show what the object itself uses: 12 as set above, and 0 for Speed Y, which was
    // not set.
    EXPECT_EQ(dlg()->vleStateVals->KeyAt(0), "Linear motion \u00b7 Speed X  [12]");
    EXPECT_EQ(dlg()->vleStateVals->KeyAt(1), "Linear motion \u00b7 Speed Y  [0]");

    EditCell(dlg()->vleStateVals, 0, "2.5");
    EXPECT_EQ(door()->states[0]->GetBehaviourValue("linear", "vx"), "2.5");
    EXPECT_EQ(steps, 1);
    const QString stored = doc().AsText();
    // None of these may be stored: a comma is no decimal point here, "1e999" is too large for a
    // double, and "20000" is a plain number that is still refused.
    for (const char* refused : {"2,5", "fast", "nan", "1e999", "20000"}) {
        EditCell(dlg()->vleStateVals, 0, refused);
        EXPECT_EQ(doc().AsText(), stored) << refused;
        EXPECT_EQ(steps, 1) << refused << ": no step";
        // The cell is read after pending events have run, so a refill that was put off has taken
        // place.
        QCoreApplication::processEvents();
        EXPECT_EQ(dlg()->vleStateVals->item(0, 1)->text(), "2.5") << refused << ": the stored value again";
    }

    // Removed from the object, the behaviour keeps its rows, marked "not on it".
    door()->components.clear();
    dlg()->LoadObject(&doc(), door()->id, {});
    ASSERT_EQ(dlg()->vleStateVals->rowCount(), 2);
    EXPECT_EQ(dlg()->vleStateVals->KeyAt(0), "Linear motion \u00b7 Speed X  [not on it]");
    // The rows stood just for the value the state still held; with that gone too, no row is left
    // to show.
    door()->states[0]->values.Items.clear();
    dlg()->LoadObject(&doc(), door()->id, {});
    EXPECT_EQ(dlg()->lblValsCap->text(), "VALUES IN THIS STATE   (no behaviour to change)");
}

TEST_F(SceneMachineDialog, ARenameRetargetsAndATakenNameIsRefused) {
    dlg()->btStateAdd->click();
    dlg()->btStateAdd->click();
    dlg()->SelectState(1);
    pick = "timer";
    dlg()->btMachTrAdd->click();
    const QString first = door()->states[0]->name;
    // A new transition points at the first other state, so the one from state 1 starts out aimed
    // at state 0, the state renamed next.
    ASSERT_EQ(door()->states[1]->transitions[0]->target, first);
    dlg()->SelectState(0);
    TypeInto(dlg()->edStateName, "idle");
    EXPECT_EQ(door()->states[1]->transitions[0]->target, "idle");

    const QString before = doc().AsText();
    dlg()->SelectState(1);
    // Differs from "idle" in case alone, and still counts as taken.
    TypeInto(dlg()->edStateName, "IDLE");
    EXPECT_EQ(doc().AsText(), before);
    EXPECT_EQ(dlg()->edStateName->text(), door()->states[1]->name);
}

TEST_F(SceneMachineDialog, ATypedNameAndValueAreKeptWhenTheDialogCloses) {
    dlg()->btStateAdd->click();
    // Two edits are left without Enter: "7" in the cell for vy and "run" in the name box. Once the
    // dialog is closed, both must be in state 0.
    QLineEdit* cell = OpenCellEditor(dlg()->vleStateVals, 1);
    ASSERT_NE(cell, nullptr);
    QTest::keyClicks(cell, "7");  // no Enter
    TypeInto(dlg()->edStateName, "run", false);
    dlg()->close();
    EXPECT_EQ(door()->states[0]->name, "run");
    EXPECT_EQ(door()->states[0]->GetBehaviourValue("linear", "vy"), "7");
    // A room closed under the dialog unbinds it.
    editor()->btStatesEditClick();
    // The dialog outlives the room, so it must let go of its pointer to it.
    editor()->CloseScene(level);
    EXPECT_EQ(dlg()->Room(), nullptr);
    EXPECT_EQ(dlg()->lblMachTitle->text(), "States");
}

TEST_F(SceneMachineDialog, ARoomChangedOrClosedWhileThePickerIsOpenGetsNothingAdded) {
    dlg()->btStateAdd->click();
    // The AI removes the state while the picker is open: nothing to add to.
    uScenePicker::SetPickHandler([this](const QString&, const SceneDialogHelpers::TPickItems&, QString& id) {
        door()->states.clear();
        id = "destroy";
        return true;
    });
    dlg()->btMachActAdd->click();
    EXPECT_TRUE(door()->states.empty());
    // The room is closed while the picker is open.
    dlg()->btStateAdd->click();
    // This time the room itself goes, so door() cannot be asked afterwards and the check is that
    // the dialog holds no room.
    uScenePicker::SetPickHandler([this](const QString&, const SceneDialogHelpers::TPickItems&, QString& id) {
        editor()->CloseScene(level);
        id = "timer";
        return true;
    });
    dlg()->btMachTrAdd->click();
    EXPECT_EQ(dlg()->Room(), nullptr);
}

// Closing the last room, or the project as the main window closes, hides
// every dialog the editor opened: none is left on screen unbound, and with
// no window shown the program can end.
TEST_F(SceneMachineDialog, ClosingTheRoomOrTheProjectHidesTheStatesAndRulesDialogs) {
    editor()->btOpenLogicClick();
    ASSERT_NE(editor()->LogicDialog, nullptr);
    for (const bool project : {false, true}) {
        SCOPED_TRACE(project ? "the project closed" : "the last room closed");
        // The first pass closed the room, so it is opened again and both dialogs are bound to the
        // new door.
        if (project) {
            editor()->OpenScene(level);
            editor()->SelectElement(door()->id);
            editor()->btStatesEditClick();
            editor()->btOpenLogicClick();
        }
        // Without this the checks for hidden dialogs would also pass on dialogs that were not
        // shown.
        ASSERT_TRUE(dlg()->isVisible() && editor()->LogicDialog->isVisible());
        ASSERT_TRUE(dlg()->windowTitle().endsWith("- door")) << dlg()->windowTitle().toStdString();
        if (project) editor()->CloseAll();
        else editor()->CloseScene(level);
        EXPECT_FALSE(dlg()->isVisible());
        EXPECT_FALSE(editor()->LogicDialog->isVisible());
        EXPECT_EQ(editor()->LogicDialog->Room(), nullptr);
    }
    // With the editor hidden as well, any top-level widget still visible is one left behind.
    editor()->hide();
    for (QWidget* w : QApplication::topLevelWidgets())
        EXPECT_FALSE(w->isVisible()) << w->metaObject()->className() << " " << w->windowTitle().toStdString();
}
