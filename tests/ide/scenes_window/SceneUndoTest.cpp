// Undo and redo through the subsystem's commands: each operation applied to
// a room, then undone and redone twice, the room's text compared byte for
// byte; and the rules of merged steps, drags and the Game page.
#include "SceneWindowSupport.h"

#include "editor/widgets/uCodeEdit.h"
#include "scenes/widgets/uFormSceneCode.h"

#include <QToolButton>
#include <functional>

namespace {
// The tests work on the Level room that the base fixture wrote to disk: one object, the door, on
// layer 1, and a world width of 320. Merging of steps depends on time, so the history here reads
// its clock from a plain member and a test moves time by adding to it instead of sleeping.
class SceneUndo : public SceneWindowFixture {
protected:
    void SetUp() override {
        SceneWindowFixture::SetUp();
        // The clock is a lambda that reads the member at each call, so a later change of now is
        // seen at once.
        editor()->History = TSceneHistory([this] { return now; });
        editor()->OpenScene(level);
    }
    // Relies on the door having received id 1 in addRoom, where it is the first element made in
    // the new document.
    TSceneElement* door() { return doc().FindElement(1); }
    int undoDepth() { return static_cast<int>(editor()->CurrentTab->History.UndoStack.size()); }
    // Milliseconds: the tests add 100 for a quick series and 1500 for a pause.
    std::int64_t now = 1000;
};

// One operation of the table below: the name appears in the trace of a failure, and Change must
// leave exactly one undo step.
struct TUndoRow {
    const char* Name;
    std::function<void(TFormSceneEditor&)> Change;
};
}  // namespace

// Every row starts on a freshly opened room, so the expected depth of 1 counts that row's step
// alone. The texts before and after are taken around the change and serve as the reference for
// both cycles.
TEST_F(SceneUndo, EveryOperationUndoesAndRedoesToTheSameText) {
    const std::vector<TUndoRow> rows = {
        {"an edit changing many objects is one step",
         [](TFormSceneEditor& e) {
             QString error;
             // The five markers and the new width are made inside one callback, so one undo has to
             // take back all six changes.
             e.EditScene(error, e.CurrentTab->Node, [](QString&, TSceneDocument& d) {
                 for (int i = 0; i < 5; ++i) {
                     auto el = std::make_unique<TSceneElement>();
                     el->id = d.NewElementId();
                     el->kind = ekMarker;
                     el->name = QString("m%1").arg(i);
                     d.layers[1]->elements.push_back(std::move(el));
                 }
                 d.worldWidth = 1000;
             });
         }},
        {"a code dialog's apply",
         [](TFormSceneEditor& e) {
             e.btOpenCodeClick();
             e.CreationCodeDialog()->edCode->setText("println(\"hi\")");
             e.ApplyCodeDialogs();
         }},
        {"a merged series of the room size",
         [this](TFormSceneEditor& e) {
             for (int i = 0; i < 50; ++i) {
                 // The step is pushed before the change, because it has to hold the state to
                 // return to. The 50 calls are 100 ms apart and share a key, so a single undo goes
                 // from width 370 back to 320.
                 e.PushUndoMerged("world");
                 doc().worldWidth += 1;
                 now += 100;
             }
         }},
        {"a drag that really moved",
         [this](TFormSceneEditor& e) {
             e.BeginPendingUndo();
             e.SetDragState(sdMove);
             // The drag's order matters: begin notes the state, commit turns it into a step, and
             // the door moves only afterwards. Committing after the move would be too late to show
             // the old position.
             e.CommitPendingUndo();
             door()->x += 40;
             // The drag has to end here, since the undo command does nothing while one is running.
             e.SetDragState(sdNone);
         }},
    };
    for (const TUndoRow& row : rows) {
        SCOPED_TRACE(row.Name);
        editor()->CloseAll();
        editor()->OpenScene(level);
        const QString before = doc().AsText();
        row.Change(*editor());
        const QString after = doc().AsText();
        // A row that changed nothing would pass the comparisons below without testing them.
        ASSERT_NE(before, after);
        EXPECT_EQ(undoDepth(), 1);
        // The second cycle shows that undo and redo refill each other's stack.
        for (int cycle = 0; cycle < 2; ++cycle) {
            run("scenes.undo");
            EXPECT_EQ(doc().AsText(), before);
            run("scenes.redo");
            EXPECT_EQ(doc().AsText(), after);
        }
    }
}

TEST_F(SceneUndo, ARefusedEditLeavesNoStepAndTheMarkAsItWas) {
    QString error;
    const QString before = doc().AsText();
    editor()->EditScene(error, level, [](QString& e, TSceneDocument& d) {
        // The width is changed before the refusal, so the test sees that the change does not reach
        // the room.
        d.worldWidth = 5;
        e = "no";
    });
    EXPECT_EQ(error, "no");
    EXPECT_EQ(doc().AsText(), before);
    EXPECT_FALSE(doc().Modified);
    EXPECT_EQ(undoDepth(), 0);
    // An exception is a refusal too.
    editor()->EditScene(error, level, [](QString&, TSceneDocument&) { throw EIdeError("bad"); });
    EXPECT_EQ(error, "The change failed: bad");
    EXPECT_EQ(undoDepth(), 0);
}

TEST_F(SceneUndo, MergedStepsFollowTheKeyAndThePause) {
    // Five seconds without a pause: one step; a 1.5 s pause: two.
    for (int i = 0; i < 50; ++i, now += 100) editor()->PushUndoMerged("world");
    EXPECT_EQ(undoDepth(), 1);
    now += 1500;
    editor()->PushUndoMerged("world");
    EXPECT_EQ(undoDepth(), 2);
    // The position of two different objects within 999 ms: two steps.
    auto second = std::make_unique<TSceneElement>();
    second->id = doc().NewElementId();
    second->kind = ekMarker;
    // The id is copied because the pointer is empty once the element has been moved into the
    // layer.
    const std::int32_t secondId = second->id;
    doc().layers[1]->elements.push_back(std::move(second));
    editor()->CurrentTab->Selection.SelectOnly(1);
    // No time has passed since the last push, yet the new key starts a third step; the other
    // selected object then makes the fourth.
    editor()->PushUndoMerged("objpos");
    editor()->CurrentTab->Selection.SelectOnly(secondId);
    now += 10;
    editor()->PushUndoMerged("objpos");
    EXPECT_EQ(undoDepth(), 4);
}

TEST_F(SceneUndo, DragsPushOnlyWhenTheyChangeAndEscTakesThemBack) {
    // A click without a move pushes nothing.
    editor()->BeginPendingUndo();
    editor()->SetDragState(sdMove);
    editor()->CancelDrag();
    EXPECT_EQ(undoDepth(), 0);

    // A step before, then a drag that moved: Esc puts the room back and
    // drops the drag's step; the moved state never reaches redo.
    door()->x = 5;
    editor()->PushUndoNow();
    door()->x = 10;
    const QString before = doc().AsText();
    editor()->BeginPendingUndo();
    editor()->SetDragState(sdMove);
    editor()->CommitPendingUndo();
    door()->x += 100;
    // Undo and Redo, by the command or the keys, do nothing while it runs.
    run("scenes.undo");
    run("scenes.redo");
    // 10 + 100: neither command took the door back or forward.
    EXPECT_EQ(door()->x, 110);
    EXPECT_EQ(undoDepth(), 2);
    editor()->CancelDrag();
    EXPECT_EQ(doc().AsText(), before);
    EXPECT_EQ(undoDepth(), 1);
    EXPECT_TRUE(editor()->CurrentTab->History.RedoStack.isEmpty());
    EXPECT_EQ(editor()->DragState(), sdNone);
}

TEST_F(SceneUndo, TheSixtyFirstChangeDropsTheOldest) {
    for (int i = 1; i <= 61; ++i) {
        editor()->PushUndoNow();
        doc().worldWidth = 1000 + i;
    }
    // The snapshots hold the widths 320, 1001, 1002 and so on to 1060. The 61st push drops 320, so
    // 60 undos end at 1001 and the other ten find nothing to do.
    EXPECT_EQ(undoDepth(), 60);
    for (int i = 0; i < 70; ++i) run("scenes.undo");
    EXPECT_EQ(doc().worldWidth, 1001) << "the state after the first change";
}

TEST_F(SceneUndo, TheGamePageHasItsOwnHistory) {
    // The room gets a step of its own first. If undo picked the wrong history, the width would
    // fall from 999 to 320.
    editor()->PushUndoNow();
    doc().worldWidth = 999;
    QString error;
    editor()->EditGame(error, [](QString&, TSceneGame& g) { g.AddVariable("coins"); });
    ASSERT_TRUE(error.isEmpty()) << error.toStdString();
    EXPECT_EQ(editor()->RightPage, 2);
    EXPECT_TRUE(uSceneCodeGen::GameSettings().FindVariable("coins"));
    run("scenes.undo");
    EXPECT_FALSE(uSceneCodeGen::GameSettings().FindVariable("coins"));
    EXPECT_EQ(doc().worldWidth, 999) << "the room is not touched";
    run("scenes.redo");
    EXPECT_TRUE(uSceneCodeGen::GameSettings().FindVariable("coins"));

    // A refused game edit changes nothing.
    const QString before = uSceneCodeGen::GameSettings().AsText();
    editor()->EditGame(error, [](QString& e, TSceneGame& g) {
        g.AddVariable("ammo");
        e = "refused";
    });
    EXPECT_EQ(uSceneCodeGen::GameSettings().AsText(), before);
    // The accepted edit was undone and redone, which leaves its one step; the refused edit adds
    // none.
    EXPECT_EQ(editor()->History.GameUndo.size(), 1);
}

TEST_F(SceneUndo, ApplyingASnapshotKeepsTheViewAndEnablesSave) {
    editor()->PushUndoNow();
    doc().worldWidth = 700;
    // The zoom is set after the push, so the 3 can't come from the snapshot that undo applies.
    doc().editorZoom = 3;
    doc().editorLayer = 1;
    // Saving turns the button off, so its being on after the undo is the undo's doing.
    editor()->SaveCurrentScene();
    ASSERT_FALSE(editor()->btSave->isEnabled());
    run("scenes.undo");
    EXPECT_EQ(doc().worldWidth, 320);
    EXPECT_EQ(doc().editorZoom, 3);
    EXPECT_EQ(doc().editorLayer, 1) << "the same layers: the active one stays";
    EXPECT_TRUE(doc().Modified) << "after an undo the room counts as changed";
    EXPECT_TRUE(editor()->btSave->isEnabled());
    EXPECT_TRUE(editor()->btRedo->isEnabled());
}
