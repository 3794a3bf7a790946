// The key map on the real window: keys typed into its children, as the user
// types them.
#include "SceneWindowSupport.h"

#include <QLineEdit>
#include <QTest>
#include <QTableWidget>
#include <QTreeView>

namespace {
// Sends real key events to the canvas, to text boxes and to a table inside the scene window, and
// checks which of them the window acts on. The fixture shows the window and gives the canvas the
// focus, because the key map decides by the focused widget. The tests then cover Esc and undo
// during a drag, Ctrl+Z and Ctrl+S in a text box, panning with Space, and the committing of a
// half-typed value before a save.
class SceneEditorKeys : public SceneWindowFixture {
protected:
    void SetUp() override {
        SceneWindowFixture::SetUp();
        editor()->resize(900, 600);
        editor()->show();
        editor()->OpenScene(level);
        editor()->SetActiveLayer(1);  // the door's layer
        QApplication::setActiveWindow(editor());
        canvas = editor()->pbCanvas;
        canvas->setFocusPolicy(Qt::StrongFocus);
        canvas->setFocus();
    }
    QWidget* canvas = nullptr;
};
}  // namespace

TEST_F(SceneEditorKeys, EscCancelsADragThenClearsTheSelectionAndUndoWaits) {
    editor()->CurrentTab->Selection.SelectOnly(1);
    TSceneElement* door = doc().FindElement(1);
    // The state is captured before the door moves, so Esc has x = 0 to go back to.
    editor()->BeginPendingUndo();
    editor()->SetDragState(sdMove);
    editor()->CommitPendingUndo();
    door->x = 77;
    QTest::keyClick(canvas, Qt::Key_Z, Qt::ControlModifier);
    QTest::keyClick(canvas, Qt::Key_Y, Qt::ControlModifier);
    EXPECT_EQ(doc().FindElement(1)->x, 77) << "no undo while a drag runs";
    // The first Esc only ends the drag: the door returns to 0 and stays selected. It takes a
    // second one to clear the selection.
    QTest::keyClick(canvas, Qt::Key_Escape);
    EXPECT_EQ(editor()->DragState(), sdNone);
    EXPECT_EQ(doc().FindElement(1)->x, 0);
    EXPECT_TRUE(editor()->CurrentTab->Selection.IsSelected(1));
    QTest::keyClick(canvas, Qt::Key_Escape);
    EXPECT_EQ(editor()->CurrentTab->Selection.SelectionCount(), 0);

    // The status line follows.
    editor()->CurrentTab->Selection.SelectOnly(1);
    // Changing the selection object directly does not tell the window, so the call that refreshes
    // the status line is made by hand.
    editor()->SelectionChanged();
    EXPECT_TRUE(editor()->StatusText().contains("     1 selected")) << editor()->StatusText().toStdString();
    QTest::keyClick(canvas, Qt::Key_Escape);
    EXPECT_TRUE(editor()->StatusText().contains("     0 selected")) << editor()->StatusText().toStdString();
}

TEST_F(SceneEditorKeys, CtrlZUndoesOnTheCanvasAndATextBoxKeepsItButNotCtrlS) {
    // Stores the width of 320 before it becomes 500; the undo and redo at the end move between
    // these two values.
    editor()->PushUndoNow();
    doc().worldWidth = 500;
    editor()->SetModified(editor()->CurrentTab, true);
    // Being a child of the window's panel, the box has its keys pass through the window's key map.
    auto* box = new QLineEdit(editor()->pnRight);
    box->show();
    box->setFocus();
    QTest::keyClicks(box, "abc");
    QTest::keyClick(box, Qt::Key_Z, Qt::ControlModifier);
    EXPECT_EQ(box->text(), "") << "the box's own undo";
    EXPECT_EQ(doc().worldWidth, 500);
    QTest::keyClick(box, Qt::Key_S, Qt::ControlModifier);
    EXPECT_FALSE(doc().Modified) << "Ctrl+S saves from a text box";

    canvas->setFocus();
    QTest::keyClick(canvas, Qt::Key_Z, Qt::ControlModifier);
    EXPECT_EQ(doc().worldWidth, 320);
    QTest::keyClick(canvas, Qt::Key_Y, Qt::ControlModifier);
    EXPECT_EQ(doc().worldWidth, 500);
}

// A text field gives 2, a tree 1, and a plain widget or no widget 0.
TEST_F(SceneEditorKeys, FocusKindsAndTheSpacePan) {
    QLineEdit line;
    QTreeView tree;
    QWidget plain;
    EXPECT_EQ(TFormSceneEditor::FocusKind(&line), 2);
    EXPECT_EQ(TFormSceneEditor::FocusKind(&tree), 1);
    EXPECT_EQ(TFormSceneEditor::FocusKind(&plain), 0);
    EXPECT_EQ(TFormSceneEditor::FocusKind(nullptr), 0);

    QTest::keyPress(canvas, Qt::Key_Space);
    EXPECT_TRUE(editor()->SpaceHeld);
    // A release anywhere in the application ends it: X gives no key state.
    QWidget elsewhere;
    elsewhere.show();
    QTest::keyRelease(&elsewhere, Qt::Key_Space);
    EXPECT_FALSE(editor()->SpaceHeld);
}

TEST_F(SceneEditorKeys, CtrlSCommitsTheFocusedBoxOrTableCellFirst) {
    auto* box = new QLineEdit(editor()->pnRight);
    // The callback stands for a property box: it copies the typed text to the document only when
    // it is run, so saving has to run it first.
    editor()->RegisterFocusedEdit(box, [&] {
        doc().worldWidth = box->text().toInt();
        editor()->SetModified(editor()->CurrentTab, true);
    });
    auto* table = new QTableWidget(2, 1, editor()->pnRight);
    int tableCommits = 0;
    editor()->RegisterFocusedEdit(table, [&] { ++tableCommits; });
    auto* plain = new QLineEdit(editor()->pnRight);
    box->show();
    table->show();
    plain->show();

    box->setFocus();
    QTest::keyClicks(box, "777");
    QTest::keyClick(box, Qt::Key_S, Qt::ControlModifier);
    EXPECT_FALSE(doc().Modified);
    // Reading the file into a fresh document proves that 777 reached the disk and not just the
    // open room.
    TSceneDocument saved;
    saved.LoadFromFile(path("Scenes/Level.scn"));
    EXPECT_EQ(saved.worldWidth, 777) << "the typed value, not the one before";

    // A cell being edited commits through its table.
    table->setItem(0, 0, new QTableWidgetItem("a"));
    table->setCurrentCell(0, 0);
    // Editing a cell puts the focus on an editor widget inside the table, not on the table that
    // was registered. The commit has to be found by going up to the parent.
    table->editItem(table->item(0, 0));
    ASSERT_TRUE(QApplication::focusWidget() && table->isAncestorOf(QApplication::focusWidget()));
    editor()->FinishFocusedEdit();
    EXPECT_EQ(tableCommits, 1);

    // A box that registered nothing, and one that is gone, commit nothing.
    plain->setFocus();
    editor()->FinishFocusedEdit();
    box->setFocus();
    // The box is deleted while it has the focus. Its callback reads the box, so it must not run
    // after this; the width staying at 777 and the table count at 1 show that nothing was
    // committed.
    delete box;
    editor()->FinishFocusedEdit();
    EXPECT_EQ(doc().worldWidth, 777);
    EXPECT_EQ(tableCommits, 1);
}
