// Undo and redo by snapshots: the stacks, the merge rule on a stepped clock,
// pending drag snapshots, cancelling a drag and the Game page's stacks.
#include "scenes/uSceneHistory.h"

#include "../IdeTestSupport.h"
#include "shell/IdeServices.h"

#include <gtest/gtest.h>

namespace {
void fixtureRoom(TSceneDocument& doc) {
    doc.layers.clear();
    doc.AddLayer("Ground", lkTiles);
    TSceneLayer* things = doc.AddLayer("Things", lkEntities);
    for (int i = 0; i < 5; ++i) {
        auto e = std::make_unique<TSceneElement>();
        e->id = doc.NewElementId();
        e->name = QString("obj%1").arg(i);
        e->x = i * 10;
        things->elements.push_back(std::move(e));
    }
    doc.editorLayer = 1;
    doc.LoadFromText(doc.AsText());  // as a room read from its file (the scene map marked)
}

void moveAll(TSceneDocument& doc, double dx) {
    for (auto& e : doc.layers[1]->elements) e->x += dx;
}

class SceneUndo : public ::testing::Test {
protected:
    void SetUp() override { fixtureRoom(doc); }
    TSceneDocument doc;
    TSceneRoomHistory room;
    std::int64_t now = 1000;
    TSceneHistory history{[this] { return now; }};
};
}  // namespace

TEST_F(SceneUndo, UndoAndRedoGiveBackTheTextsByteForByte) {
    const QString before = doc.AsText();
    history.Push(room, doc.AsText());
    moveAll(doc, 7.5);
    doc.Modified = false;
    const QString after = doc.AsText();
    for (int cycle = 0; cycle < 2; ++cycle) {
        ASSERT_TRUE(history.Undo(room, doc));
        EXPECT_EQ(doc.AsText(), before);
        EXPECT_TRUE(doc.Modified);
        ASSERT_TRUE(history.Redo(room, doc));
        EXPECT_EQ(doc.AsText(), after);
    }
    EXPECT_EQ(room.UndoStack.size(), 1);
    EXPECT_TRUE(room.RedoStack.isEmpty());
    EXPECT_FALSE(history.Redo(room, doc));
    history.Undo(room, doc);
    EXPECT_FALSE(history.Undo(room, doc));
    history.Push(room, doc.AsText());
    EXPECT_TRUE(room.RedoStack.isEmpty()) << "a push clears the redo stack";
}

TEST_F(SceneUndo, MergedStepsByKeyAndPause) {
    struct Row {
        const char* name;
        std::vector<std::pair<std::int64_t, std::int32_t>> steps;  // time offset, primary id
        int expected;
    } rows[] = {
        {"world for 5 s without a pause", {}, 1},
        {"world with a 1.5 s pause", {{0, 0}, {500, 0}, {2000, 0}, {2500, 0}}, 2},
        {"objpos on two objects within 999 ms", {{0, 1}, {300, 2}}, 2},
        {"exactly 999 ms apart merge, 1000 do not", {{0, 1}, {999, 1}, {1999, 1}}, 2},
    };
    for (int t = 0; t <= 5000; t += 100) rows[0].steps.emplace_back(t, 0);
    for (const Row& row : rows) {
        TSceneRoomHistory r;
        TSceneHistory h{[this] { return now; }};
        const std::int64_t start = now;
        for (const auto& [offset, id] : row.steps) {
            now = start + offset;
            h.PushMerged(r, doc, "world", id);
            doc.worldWidth += 1;
        }
        EXPECT_EQ(r.UndoStack.size(), row.expected) << row.name;
        now += 10000;
    }
    // An undo ends the series: the next change is a step of its own.
    history.PushMerged(room, doc, "world", 0);
    history.Undo(room, doc);
    EXPECT_TRUE(history.PushMerged(room, doc, "world", 0));
    EXPECT_EQ(TSceneHistory::MergeKey("objpos", 3, 1), "objpos#3#1");
}

TEST_F(SceneUndo, PendingDragSnapshotsAndCancel) {
    const QString before = doc.AsText();
    // A click without a move pushes nothing.
    history.BeginPending(doc);
    history.DragRunning = true;
    EXPECT_FALSE(history.CancelDrag(room, doc, true));
    EXPECT_TRUE(room.UndoStack.isEmpty());
    EXPECT_FALSE(history.PendingSet());

    // A real move pushes the state from before the click; Undo and Redo do
    // nothing while the drag runs; Esc takes the move back and leaves Redo.
    room.RedoStack << "redo";
    history.BeginPending(doc);
    history.DragRunning = true;
    moveAll(doc, 3);
    EXPECT_TRUE(history.CommitPending(room));
    EXPECT_FALSE(history.CommitPending(room));
    EXPECT_EQ(room.UndoStack, QStringList{before});
    const QString moved = doc.AsText();
    EXPECT_FALSE(history.Undo(room, doc));
    EXPECT_FALSE(history.Redo(room, doc));
    EXPECT_EQ(doc.AsText(), moved);
    EXPECT_TRUE(history.CancelDrag(room, doc, true));
    EXPECT_EQ(doc.AsText(), before);
    EXPECT_TRUE(room.UndoStack.isEmpty());
    EXPECT_TRUE(room.RedoStack.isEmpty()) << "the commit's push had cleared it";
    EXPECT_FALSE(history.DragRunning);

    // A drag kind that changes nothing (a selection band) takes nothing back.
    history.Push(room, doc.AsText());
    history.DragRunning = true;
    EXPECT_FALSE(history.CancelDrag(room, doc, false));
    EXPECT_EQ(room.UndoStack.size(), 1);
}

TEST_F(SceneUndo, SixtyStepsKeptTheOldestDropped) {
    QStringList states;
    for (int i = 0; i < 61; ++i) {
        history.Push(room, doc.AsText());
        doc.worldWidth = 1000 + i;
        states << doc.AsText();
    }
    EXPECT_EQ(room.UndoStack.size(), TSceneHistory::MaxSteps);
    int undos = 0;
    while (history.Undo(room, doc)) ++undos;
    EXPECT_EQ(undos, 60);
    EXPECT_EQ(doc.AsText(), states.first()) << "the state after the first change, not before it";
}

TEST_F(SceneUndo, SnapshotKeepsZoomAndActiveLayer) {
    history.Push(room, doc.AsText());
    doc.editorZoom = 3;
    doc.editorLayer = 0;
    ASSERT_TRUE(history.Undo(room, doc));
    EXPECT_EQ(doc.editorZoom, 3);
    EXPECT_EQ(doc.editorLayer, 0);
    // With the active layer renamed the snapshot's own active layer holds.
    doc.editorLayer = 1;
    doc.layers[1]->name = "Renamed";
    ASSERT_TRUE(history.Redo(room, doc));
    EXPECT_EQ(doc.editorLayer, 0);
    EXPECT_EQ(doc.layers[1]->name, "Things");
}

TEST_F(SceneUndo, ABadSnapshotLosesNoState) {
    room.UndoStack << "{not json";
    const QString current = doc.AsText();
    EXPECT_THROW(history.Undo(room, doc), EIdeError);
    EXPECT_EQ(doc.AsText(), current);
    EXPECT_EQ(room.UndoStack, QStringList{"{not json"});
    EXPECT_TRUE(room.RedoStack.isEmpty());
}

TEST_F(SceneUndo, GamePageHasItsOwnStacks) {
    TSceneGame game;
    history.Push(room, doc.AsText());
    const QString before = game.AsText();
    history.BeginGameChange(game);
    game.fps = 30;
    const QString after = game.AsText();
    ASSERT_TRUE(history.GameUndoRedo(game, false));
    EXPECT_EQ(game.AsText(), before);
    EXPECT_TRUE(game.Modified);
    EXPECT_EQ(room.UndoStack.size(), 1) << "the room is not touched";
    ASSERT_TRUE(history.GameUndoRedo(game, true));
    EXPECT_EQ(game.AsText(), after);
    EXPECT_FALSE(history.GameUndoRedo(game, true));

    game.ReadOnly = true;
    EXPECT_FALSE(history.GameUndoRedo(game, false));
    EXPECT_EQ(game.fps, 30);
    game.ReadOnly = false;

    history.PushGame(before);  // an edit made elsewhere
    EXPECT_EQ(history.GameUndo.size(), 2);
    EXPECT_TRUE(history.GameRedo.isEmpty());
    for (int i = 0; i < 70; ++i) history.BeginGameChange(game);
    EXPECT_EQ(history.GameUndo.size(), TSceneHistory::MaxSteps);
    history.ClearGame();
    EXPECT_TRUE(history.GameUndo.isEmpty());
}
