// "States" on the real dialog: each operation one undo step, a rename that
// retargets the transitions, a taken name refused, typed text kept.
#include "SceneTyping.h"
#include "SceneWindowSupport.h"

#include "scenes/widgets/uSceneMachine.h"
#include "scenes/widgets/uScenePicker.h"
#include "scenes/widgets/uSceneValueGrid.h"

#include <QComboBox>
#include <QLabel>
#include <QListWidget>
#include <QToolButton>
#include <functional>

namespace {
class SceneMachineDialog : public SceneWindowFixture {
protected:
    void SetUp() override {
        SceneWindowFixture::SetUp();
        editor()->resize(1000, 700);
        editor()->show();
        editor()->OpenScene(level);
        door()->AddComponent("linear");
        editor()->SelectElement(door()->id);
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
};
}  // namespace

TEST_F(SceneMachineDialog, EveryOperationIsOneStep) {
    EXPECT_EQ(dlg()->lblMachTitle->text(), "States - door");
    const std::vector<std::pair<std::string, std::function<void()>>> ops = {
        {"add state", [this] { dlg()->btStateAdd->click(); }},
        {"add second state", [this] { dlg()->btStateAdd->click(); }},
        {"add transition", [this] {
             dlg()->SelectState(0);
             pick = "timer";
             dlg()->btMachTrAdd->click();
         }},
        {"transition value", [this] { EditCell(dlg()->vleMachTrans, 0, "0.5"); }},
        {"behaviour on", [this] { EditCell(dlg()->vleStateBeh, 0, "true"); }},
        {"on-entry action", [this] {
             pick = "destroy";
             dlg()->btMachActAdd->click();
         }},
        {"remove action", [this] { dlg()->btMachActDel->click(); }},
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
    }
    // "walk" moved down and was removed: the other state is now where it starts.
    ASSERT_EQ(door()->states.size(), 1u);
    EXPECT_EQ(door()->states[0]->name, "state 2");
    EXPECT_EQ(dlg()->vstStates->item(0)->text(), "state 2   (start)");
}

TEST_F(SceneMachineDialog, ARenameRetargetsAndATakenNameIsRefused) {
    dlg()->btStateAdd->click();
    dlg()->btStateAdd->click();
    dlg()->SelectState(1);
    pick = "timer";
    dlg()->btMachTrAdd->click();
    const QString first = door()->states[0]->name;
    ASSERT_EQ(door()->states[1]->transitions[0]->target, first);
    dlg()->SelectState(0);
    TypeInto(dlg()->edStateName, "idle");
    EXPECT_EQ(door()->states[1]->transitions[0]->target, "idle");

    const QString before = doc().AsText();
    dlg()->SelectState(1);
    TypeInto(dlg()->edStateName, "IDLE");
    EXPECT_EQ(doc().AsText(), before);
    EXPECT_EQ(dlg()->edStateName->text(), door()->states[1]->name);
}

TEST_F(SceneMachineDialog, ATypedNameIsKeptWhenTheDialogCloses) {
    dlg()->btStateAdd->click();
    TypeInto(dlg()->edStateName, "run", false);
    dlg()->close();
    EXPECT_EQ(door()->states[0]->name, "run");
    // A room closed under the dialog unbinds it.
    editor()->btStatesEditClick();
    editor()->CloseScene(level);
    EXPECT_EQ(dlg()->Room(), nullptr);
    EXPECT_EQ(dlg()->lblMachTitle->text(), "States");
}
