// The Problems window and the Problems button: titles, dots, row heights,
// the Fix button, keys, and the jump to each kind of place.
#include "../scenes/SceneProblemSupport.h"
#include "SceneWindowSupport.h"

#include "scenes/widgets/uFormSceneCode.h"
#include "scenes/widgets/uFormSceneProblems.h"

#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QTest>
#include <QToolButton>

namespace {

// Checks the problems window by itself and inside the editor. The first test fills a window of its
// own by hand and catches its jumps in a field, while the others let the editor fill and show its
// own window from the open room. In both cases a problem is known by its row number, which is also
// its place in the list, so the list and the rows have to stay in step.
class SceneProblemsWindow : public SceneWindowFixture {
protected:
    TFormSceneProblems window;
    // No row has the number -1, so a jump to row 0 can be told from no jump at all.
    int jumped = -1;
};
}  // namespace

TEST_F(SceneProblemsWindow, FillingShowsTitleDotsAndTheFixButton) {
    TSceneProblems list;
    window.ShowProblems(list, "Level", [this](int i) { jumped = i; });
    EXPECT_EQ(window.lblProbTitle->text(), "No problems - Level");
    EXPECT_EQ(window.windowTitle(), "Problems - Level");
    // isVisibleTo asks whether the button would show if the window did. The window is still hidden
    // here, so isVisible would be false whatever the button's own state.
    EXPECT_FALSE(window.btProbFix->isVisibleTo(&window));

    // One error and two warnings give the title its 3 and 1. The Fix button shows while the "fire"
    // row is in the list and is hidden again once that row is popped below.
    list.push_back(MakeSceneProblem(splError, "broken"));
    list.push_back(MakeSceneProblem(splWarning, "odd", "fire"));
    list.push_back(MakeSceneProblem(splWarning, QString("long words ").repeated(400)));
    window.show();
    window.ShowProblems(list, "Level", [this](int i) { jumped = i; });
    EXPECT_EQ(window.lblProbTitle->text(), "3 problem(s), 1 of them errors - Level");
    EXPECT_EQ(window.RowKinds, (std::vector<TSceneProblemLevel>{splError, splWarning, splWarning}));
    EXPECT_TRUE(window.btProbFix->isVisibleTo(&window));
    // A short text takes 26 pixels. The third row's text has 400 x 11 = 4400 characters and would
    // wrap far past 250, so 250 is where the height is cut off.
    EXPECT_EQ(window.MeasureRow("short"), 26);
    EXPECT_EQ(window.MeasureRow(list[2]->Text), 250);
    // Narrower rows are measured again, so wrapped text grows.
    const int wide = window.MeasureRow(QString("word ").repeated(30));
    // The window is already shown, so Qt delivers the resize at once. For a hidden window it would
    // wait until the next show, and the old width would be measured.
    window.resize(300, 420);
    EXPECT_GT(window.MeasureRow(QString("word ").repeated(30)), wide);

    // The selection survives a refill that still has its row, not one without.
    window.lbProblems->setCurrentRow(2);
    window.ShowProblems(list, "Level", {});
    EXPECT_EQ(window.lbProblems->currentRow(), 2);
    // Only row 0 is left, so the selected row 2 is gone. The selection becomes empty instead of
    // sliding to the last row.
    list.pop_back();
    list.pop_back();
    window.ShowProblems(list, "Level", [this](int i) { jumped = i; });
    EXPECT_EQ(window.lbProblems->currentRow(), -1);
    EXPECT_FALSE(window.btProbFix->isVisibleTo(&window));

    window.lbProblems->setCurrentRow(0);
    QTest::keyClick(window.lbProblems, Qt::Key_Return);
    EXPECT_EQ(jumped, 0);
    window.GoToProblem(5);
    EXPECT_EQ(jumped, 0) << "a row outside the list is ignored";
    QTest::keyClick(&window, Qt::Key_Escape);
    EXPECT_FALSE(window.isVisible());
    EXPECT_EQ(window.lbProblems->count(), 1) << "hidden, with its rows";
    // Clearing gives the bare title without a room name, unlike filling with an empty list, which
    // says "No problems - Level".
    window.ClearProblems();
    EXPECT_EQ(window.lblProbTitle->text(), "Problems");
    EXPECT_EQ(window.lbProblems->count(), 0);
}

TEST_F(SceneProblemsWindow, TheButtonAndTheWindowFollowTheRoom) {
    editor()->OpenScene(level);
    EXPECT_TRUE(editor()->ProblemsButton()->isVisibleTo(editor()));
    const QString clean = editor()->ProblemsButton()->text();
    // A room with a Play error: an error on the button, first in the window.
    editor()->CurrentTab->PlayError = "Play did not compile: x.";
    // PlayError is a plain field, so writing it tells nobody; the button changes only with a
    // refresh.
    editor()->RefreshProblems();
    EXPECT_TRUE(editor()->ProblemsButton()->text().contains("1 error(s)")) << editor()->ProblemsButton()->text().toStdString();
    editor()->ShowProblemsWindow();
    ASSERT_TRUE(editor()->ProblemsWindow());
    EXPECT_EQ(editor()->ProblemsWindow()->lbProblems->item(0)->text(), "Play did not compile: x.");
    editor()->CurrentTab->PlayError.clear();
    editor()->RefreshProblems();
    EXPECT_EQ(editor()->ProblemsButton()->text(), clean);
    editor()->CloseAll();
    EXPECT_EQ(editor()->ProblemsButton()->text(), "");
    EXPECT_FALSE(editor()->ProblemsButton()->isVisibleTo(editor()));
    EXPECT_EQ(editor()->ProblemsWindow()->lblProbTitle->text(), "Problems");
}

TEST_F(SceneProblemsWindow, JumpingGoesToEachPlace) {
    editor()->OpenScene(level);
    // The const is cast away so that the test can put one entry of its own into the list that
    // JumpToProblem reads. Index 0 then means the entry just placed.
    TSceneProblems& list = const_cast<TSceneProblems&>(editor()->Problems());
    auto place = [&](std::int32_t where, std::int32_t element, std::int32_t layer, std::int32_t line) {
        list.clear();
        auto p = MakeSceneProblem(splError, "x");
        p->Where = where;
        p->ElementId = element;
        p->LayerIndex = layer;
        p->Line = line;
        list.push_back(std::move(p));
        editor()->JumpToProblem(0);
    };
    place(0, 0, -1, 0);
    EXPECT_EQ(editor()->RightPage, 1);
    // Something is selected first, so that the empty selection afterwards shows that the jump
    // cleared it.
    editor()->CurrentTab->Selection.SelectOnly(1);
    place(1, 0, 0, 0);
    EXPECT_EQ(editor()->RightPage, 0);
    EXPECT_EQ(editor()->CurrentTab->Selection.SelectionCount(), 0);
    doc().editorLayer = 0;
    place(2, 1, -1, 0);
    EXPECT_TRUE(editor()->CurrentTab->Selection.IsSelected(1));
    EXPECT_EQ(doc().editorLayer, 1) << "the object's layer becomes active";
    place(5, 0, -1, 1);
    ASSERT_TRUE(editor()->CreationCodeDialog());
    EXPECT_TRUE(editor()->CreationCodeDialog()->isVisible());
    place(5, -1, -1, 1);  // generated code: nothing
    // The list holds a single entry, so 7 is out of range and the call must simply return.
    editor()->JumpToProblem(7);
}

TEST_F(SceneProblemsWindow, FixAddsTheMissingControlToTheGameAsOneUndoStep) {
    editor()->OpenScene(level);
    doc().events.push_back(std::make_unique<TSceneEvent>());
    doc().events.back()->kind = "key";
    doc().events.back()->values.Set("control", "fire");
    ASSERT_EQ(uSceneCodeGen::GameSettings().FindControl("fire"), nullptr);
    editor()->ShowProblemsWindow();
    TFormSceneProblems* problems = editor()->ProblemsWindow();
    ASSERT_TRUE(problems);
    ASSERT_TRUE(problems->btProbFix->isVisible());
    const QString gameFile = QString::fromUtf8(read("Scenes/Game.json"));

    QTest::mouseClick(problems->btProbFix, Qt::LeftButton);
    ASSERT_NE(uSceneCodeGen::GameSettings().FindControl("fire"), nullptr);
    EXPECT_EQ(editor()->StatusText(), "Added to Game > Controls: fire.");
    EXPECT_TRUE(editor()->GameModified());
    EXPECT_EQ(QString::fromUtf8(read("Scenes/Game.json")), gameFile) << "saved with the game, not by the Fix";
    EXPECT_FALSE(problems->btProbFix->isVisible()) << "nothing is left to fix";
    // Other problems may remain, so the rows are searched for this warning's wording instead of
    // expecting an empty list.
    for (int i = 0; i < problems->lbProblems->count(); ++i)
        EXPECT_FALSE(problems->lbProblems->item(i)->text().contains("no control called")) << i;

    // The Game page's history takes it back in one step, and the warning returns.
    EXPECT_TRUE(editor()->GameUndoRedo(false));
    EXPECT_EQ(uSceneCodeGen::GameSettings().FindControl("fire"), nullptr);
    EXPECT_TRUE(problems->btProbFix->isVisible());

    // A read-only game settings file is not changed by it.
    uSceneCodeGen::GameSettings().ReadOnly = true;
    QTest::mouseClick(problems->btProbFix, Qt::LeftButton);
    EXPECT_EQ(uSceneCodeGen::GameSettings().FindControl("fire"), nullptr);
    // The settings are reached without going through the editor, so the flag could outlast this
    // test. The check above is an EXPECT, which lets this line run even when it fails.
    uSceneCodeGen::GameSettings().ReadOnly = false;
}
