// Edits made in the inspector only reach the generated room as expected:
// the room is generated, the real KivoCompiler accepts it and KivoVM runs
// it; texts typed with quotes and backslashes stay texts.
#include "SceneRunSupport.h"
#include "SceneTyping.h"

#include "scenes/widgets/uSceneInspector.h"
#include "scenes/widgets/uSceneLogic.h"
#include "scenes/widgets/uSceneMachine.h"
#include "scenes/widgets/uScenePicker.h"
#include "scenes/widgets/uSceneValueGrid.h"

#include <QSpinBox>
#include <QToolButton>

namespace {
class SceneInspectCodegen : public SceneRunFixture {
protected:
    void SetUp() override {
        SceneRunFixture::SetUp();
        editor()->resize(1200, 800);
        editor()->show();
        editor()->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(editor()));
        editor()->OpenScene(level);
        editor()->SelectElement(doc().layers[1]->elements[0]->id);
        uScenePicker::SetPickHandler([this](const QString&, const SceneDialogHelpers::TPickItems&, QString& id) {
            id = pick;
            return true;
        });
    }
    void TearDown() override {
        uScenePicker::SetPickHandler(nullptr);
        uPrompts::SetInputHandler(nullptr);
        SceneRunFixture::TearDown();
    }
    TSceneInspector* ins() { return editor()->Inspector; }
    QString pick = "linear";
    static int rowOf(QTableWidget* grid, const QString& caption) {
        for (int r = 0; r < grid->rowCount(); ++r)
            if (grid->item(r, 0)->text() == caption) return r;
        return -1;
    }
    // Plays the room: the harness compiles and runs to its first frame.
    QByteArray play() {
        compiled.clear();
        editor()->btPlayClick();
        EXPECT_EQ(compiled.size(), 1) << editor()->StatusText().toStdString();
        if (compiled.size() != 1) return {};
        int line = 0;
        QString file, message;
        EXPECT_FALSE(compileFirstError(harness(), line, file, message))
            << message.toStdString() << " at " << file.toStdString() << ":" << line;
        return runToFirstFrame(path("Build/out.kxr"));
    }
};
}  // namespace

TEST_F(SceneInspectCodegen, InspectorEditsReachTheGeneratedRoomAndRun) {
    TypeInto(ins()->edObjName, "hero");
    TypeInto(ins()->edObjX, "120");
    ins()->btAddBehaviour->click();
    ASSERT_EQ(doc().layers[1]->elements[0]->components.size(), 1u);
    QTableWidget* grid = ins()->vleComps[0];
    const int vx = rowOf(grid, "Speed X");
    ASSERT_GE(vx, 0);
    EditCell(grid, vx, "60");

    // "When the room starts" -> "Call a function of yours" hello, in the rules dialog.
    editor()->btOpenLogicClick();
    TFormSceneLogic* logic = editor()->LogicDialog;
    pick = "start";
    logic->btLogicAddRule->click();
    pick = "call";
    logic->btLogicAddAction->click();
    const int fn = rowOf(logic->vleAction, "Function");
    ASSERT_GE(fn, 0);
    EditCell(logic->vleAction, fn, "hello");

    // Two states, the first leaving for the second after a while, in the states dialog.
    editor()->btStatesEditClick();
    TFormSceneMachine* machine = editor()->MachineDialog;
    ASSERT_NE(machine, nullptr);
    machine->btStateAdd->click();
    machine->btStateAdd->click();
    machine->SelectState(0);
    pick = "timer";
    machine->btMachTrAdd->click();
    ASSERT_EQ(doc().layers[1]->elements[0]->states.size(), 2u);
    ASSERT_EQ(doc().layers[1]->elements[0]->states[0]->transitions.size(), 1u);
    editor()->SaveCurrentScene();
    const QString code = QString::fromUtf8(read("Code/Level.gen.kvo"));
    EXPECT_TRUE(code.contains("SceneBehLinear(")) << code.toStdString();
    EXPECT_TRUE(code.contains("60")) << code.toStdString();
    EXPECT_TRUE(code.contains("120")) << code.toStdString();
    EXPECT_TRUE(code.contains("HERO")) << "the object's constant";
    EXPECT_TRUE(code.contains("hello(")) << code.toStdString();
    EXPECT_TRUE(code.contains("LevelFsm0_Enter(m, room, 1)")) << "the timer's way to the second state";
    const QByteArray out = play();
    EXPECT_TRUE(out.contains("frame 1")) << out.constData();
    // The preview stands in for the game's own hello, and says so once it is called.
    EXPECT_TRUE(out.contains("Play: hello is a function of your game")) << out.constData();
}

TEST_F(SceneInspectCodegen, TypedQuotesAndBackslashesStayTexts) {
    const QString evil = "a\"b\\c\"); println(\"INJECTED";
    TypeInto(ins()->edObjTag, evil);
    ASSERT_EQ(doc().layers[1]->elements[0]->tag, evil);
    uPrompts::SetInputHandler([](const QString&, const QString&, QString& value) {
        value = "note";
        return true;
    });
    ins()->btPropAdd->click();
    ASSERT_EQ(ins()->vleProps->rowCount(), 1);
    EditCell(ins()->vleProps, 0, evil);
    ASSERT_EQ(doc().layers[1]->elements[0]->props.Items.at(0).Value, evil);
    const QByteArray out = play();
    EXPECT_TRUE(out.contains("frame 1")) << out.constData();
    EXPECT_FALSE(out.contains("INJECTED")) << out.constData();
}
