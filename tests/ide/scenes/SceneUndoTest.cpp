// Undo and redo by snapshots: the stacks, the merge rule on a stepped clock,
// pending drag snapshots, cancelling a drag and the Game page's stacks.
#include "scenes/editor/uSceneHistory.h"

#include "scenes/editor/uSceneEditStep.h"

#include "../IdeTestSupport.h"
#include "shell/IdeServices.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>
#include <functional>
#include <vector>

namespace {
// Builds a tile layer and an entity layer with five objects at x 0, 10, 20, 30 and 40. The tests
// reach the objects through layers[1], so the order of the two layers matters.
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

// Changes the objects without telling the history, so a test has to push or begin a pending
// snapshot first, or there is no step to undo.
void moveAll(TSceneDocument& doc, double dx) {
    for (auto& e : doc.layers[1]->elements) e->x += dx;
}

// The bytes the room's file would hold.
QByteArray savedBytes(TSceneDocument& doc) {
    // The folder is deleted when the function returns, so the bytes are read before that.
    QTemporaryDir dir;
    const QString path = dir.filePath("room.scn");
    const QString file = doc.FileName;
    const bool modified = doc.Modified;
    doc.SaveToFile(path);
    // The save went to a throwaway path. Putting the file name and the modified flag back keeps
    // the measurement from changing the document under test.
    doc.FileName = file;
    doc.Modified = modified;
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Every member the file and the snapshot hold, none at its default.
const char* const kRichRoom = R"json({"version": 2, "name": "Rich", "worldWidth": 900, "worldHeight": 700,
 "tileWidth": 8, "tileHeight": 12, "snapX": 4, "snapY": 6, "backgroundColor": 255, "musicNodeID": 4,
 "collisionMapNodeID": 6, "solidValues": "1,3", "platformValues": "4", "collisionFromTiles": true,
 "viewWidth": 200, "viewHeight": 100, "generate": false, "creationCode": "var a = 1",
 "camera": {"useBounds": false, "minX": 1, "minY": 2, "maxX": 800, "maxY": 600, "modeX": 1, "modeY": 2,
  "followId": 2, "smooth": 0.25},
 "physics": {"enabled": true, "gravity": 300, "iters": 5, "stepRate": 30},
 "controls": [{"name": "jump", "id": 3, "key": "UP", "gpioEsp32": 4, "pad": "A"}],
 "variables": [{"name": "lives", "type": "int", "value": "3"}],
 "layers": [{"name": "Sky", "kind": "image", "imageNodeID": 3, "wrapX": true, "scrollSpeedX": 2, "opacity": 100},
  {"name": "Ground", "kind": "tiles", "tilemapNodeID": 6, "isSceneMap": true, "parallaxX": 0.5, "offsetY": 3},
  {"name": "Things", "kind": "entities", "isDecor": true, "locked": true, "elements": [
   {"id": 2, "kind": "sprite", "name": "Hero", "tag": "p", "x": 10.5, "angle": 30, "bodyType": "dynamic",
    "code": "print(1)", "components": [{"kind": "patrol", "enabled": false, "values": {"speed": "3"}}],
    "states": [{"name": "idle", "behaviours": ["patrol"], "values": {"patrol.speed": "2"},
     "transitions": [{"kind": "timer", "target": "run", "values": {"seconds": "1"}}],
     "actions": [{"kind": "setvar", "values": {"name": "lives"}}]}]},
   {"id": 7, "kind": "path", "name": "Route", "points": [{"x": 0, "y": 0}, {"x": 30, "y": 40}]}]}],
 "events": [{"kind": "key", "enabled": false, "values": {"key": "A"},
  "actions": [{"kind": "goto", "values": {"scene": "Two"}}]}],
 "prefabs": [{"prefabName": "Coin", "id": 0, "kind": "shape", "shapeKind": "ellipse"}],
 "editorZoom": 2, "editorScrollX": 5, "editorScrollY": 6, "editorLayer": 2})json";

// The history reads its time from now, so a test moves the clock by assigning to it, and time
// stands still otherwise. That makes the merge limits exact to the millisecond.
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
    // A push takes the state before the change, so it has to come ahead of the edit.
    history.Push(room, doc.AsText());
    moveAll(doc, 7.5);
    // Cleared so that the check after Undo proves that undoing marks the room as modified.
    doc.Modified = false;
    const QString after = doc.AsText();
    // The second cycle shows that Undo and Redo refill each other's stack and lose nothing on the
    // way.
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
    // This puts a step back on the redo stack, so the push below has something to clear.
    history.Undo(room, doc);
    EXPECT_FALSE(history.Undo(room, doc));
    history.Push(room, doc.AsText());
    EXPECT_TRUE(room.RedoStack.isEmpty()) << "a push clears the redo stack";
}

TEST_F(SceneUndo, MergedStepsByKeyAndPause) {
    // Each row gives the times and ids of a series of changes and the number of undo steps they
    // should leave. A pause of 1.5 s or another id starts a new step. In the last row the gaps are
    // 999 and 1000 ms, so only the first pair merges.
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
    // 51 changes, 100 ms apart, over 5 s. They still make one step, because the pause is measured
    // from the previous change and not from the start of the series.
    for (int t = 0; t <= 5000; t += 100) rows[0].steps.emplace_back(t, 0);
    for (const Row& row : rows) {
        // A new room and history for each row, so no series can merge with the one before it.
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
    // The clock has not moved and the key is the same, so only the undo keeps this change from
    // merging. The result is true when a step was really pushed.
    EXPECT_TRUE(history.PushMerged(room, doc, "world", 0));
    EXPECT_EQ(TSceneHistory::MergeKey("objpos", 3, 1), "objpos#3#1");
}

TEST_F(SceneUndo, PendingDragSnapshotsAndCancel) {
    const QString before = doc.AsText();
    // A click without a move pushes nothing.
    history.BeginPending(doc);
    history.DragRunning = true;
    // Nothing was committed, so there is nothing to take back and the result is false. The pending
    // snapshot is dropped all the same, or a later drag could push it.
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
    // A pending snapshot is used up by its first commit, so a drag that commits on each mouse move
    // still makes one step.
    EXPECT_FALSE(history.CommitPending(room));
    EXPECT_EQ(room.UndoStack, QStringList{before});
    const QString moved = doc.AsText();
    EXPECT_FALSE(history.Undo(room, doc));
    EXPECT_FALSE(history.Redo(room, doc));
    EXPECT_EQ(doc.AsText(), moved);
    // The last argument says whether this kind of drag changes the room. With true the committed
    // step is taken off the stack and its state restored.
    EXPECT_TRUE(history.CancelDrag(room, doc, true));
    EXPECT_EQ(doc.AsText(), before);
    EXPECT_TRUE(room.UndoStack.isEmpty());
    // The cancelled move must not turn up here either, or Redo could bring it back.
    EXPECT_TRUE(room.RedoStack.isEmpty()) << "the commit's push had cleared it";
    EXPECT_FALSE(history.DragRunning);

    // A drag kind that changes nothing (a selection band) takes nothing back.
    history.Push(room, doc.AsText());
    history.DragRunning = true;
    // The step on the stack belongs to an earlier edit. With false it has to stay, or cancelling a
    // selection band would undo that edit.
    EXPECT_FALSE(history.CancelDrag(room, doc, false));
    EXPECT_EQ(room.UndoStack.size(), 1);
}

TEST_F(SceneUndo, SixtyStepsKeptTheOldestDropped) {
    QStringList states;
    // One more push than the 60 that are kept. Push i holds the state before change i, so the
    // first one dropped is the untouched room.
    for (int i = 0; i < 61; ++i) {
        history.Push(room, doc.AsText());
        doc.worldWidth = 1000 + i;
        states << doc.AsText();
    }
    EXPECT_EQ(room.UndoStack.size(), TSceneHistory::MaxSteps);
    int undos = 0;
    while (history.Undo(room, doc)) ++undos;
    EXPECT_EQ(undos, 60);
    // The oldest snapshot left is the one pushed before the second change, where the world is 1000
    // wide.
    EXPECT_EQ(doc.AsText(), states.first()) << "the state after the first change, not before it";
}

TEST_F(SceneUndo, SnapshotKeepsZoomAndActiveLayer) {
    history.Push(room, doc.AsText());
    // Zoom and active layer change after the push, so the snapshot holds other values and Undo
    // must leave the present ones alone.
    doc.editorZoom = 3;
    doc.editorLayer = 0;
    ASSERT_TRUE(history.Undo(room, doc));
    EXPECT_EQ(doc.editorZoom, 3);
    EXPECT_EQ(doc.editorLayer, 0);
    // With the active layer renamed the snapshot's own active layer holds.
    doc.editorLayer = 1;
    // The active layer is carried over by name. "Renamed" does not occur in the redo snapshot, so
    // the index 0 stored there is used.
    doc.layers[1]->name = "Renamed";
    ASSERT_TRUE(history.Redo(room, doc));
    EXPECT_EQ(doc.editorLayer, 0);
    EXPECT_EQ(doc.layers[1]->name, "Things");
}

TEST_F(SceneUndo, ABadSnapshotLosesNoState) {
    room.UndoStack << "{not json";
    const QString current = doc.AsText();
    // The step may only leave the stack once its text has been read. The checks below confirm that
    // after the error the room and both stacks are as they were.
    EXPECT_THROW(history.Undo(room, doc), EIdeError);
    EXPECT_EQ(doc.AsText(), current);
    EXPECT_EQ(room.UndoStack, QStringList{"{not json"});
    EXPECT_TRUE(room.RedoStack.isEmpty());
}

TEST_F(SceneUndo, GamePageHasItsOwnStacks) {
    TSceneGame game;
    history.Push(room, doc.AsText());
    const QString before = game.AsText();
    // As with a room, the snapshot comes before the change.
    history.BeginGameChange(game);
    game.fps = 30;
    const QString after = game.AsText();
    // The flag picks the direction: false undoes and true redoes.
    ASSERT_TRUE(history.GameUndoRedo(game, false));
    EXPECT_EQ(game.AsText(), before);
    EXPECT_TRUE(game.Modified);
    EXPECT_EQ(room.UndoStack.size(), 1) << "the room is not touched";
    ASSERT_TRUE(history.GameUndoRedo(game, true));
    EXPECT_EQ(game.AsText(), after);
    EXPECT_FALSE(history.GameUndoRedo(game, true));

    game.ReadOnly = true;
    // There is a step to undo, so only the read-only flag stops it, and fps keeps its 30.
    EXPECT_FALSE(history.GameUndoRedo(game, false));
    EXPECT_EQ(game.fps, 30);
    game.ReadOnly = false;

    history.PushGame(before);  // an edit made elsewhere
    // One step is the one redone above and the other is this push, which also empties the redo
    // stack.
    EXPECT_EQ(history.GameUndo.size(), 2);
    EXPECT_TRUE(history.GameRedo.isEmpty());
    for (int i = 0; i < 70; ++i) history.BeginGameChange(game);
    EXPECT_EQ(history.GameUndo.size(), TSceneHistory::MaxSteps);
    history.ClearGame();
    EXPECT_TRUE(history.GameUndo.isEmpty());
}

TEST(SceneDocumentCopy, CopyAndTakeHoldEveryMember) {
    TSceneDocument rich;
    rich.LoadFromText(kRichRoom);
    // These four are not in the JSON, so they are set by hand to show that the copy carries them
    // too.
    rich.NodeId = 12;
    rich.FileName = "/p/Rich.scn";
    rich.RelativePath = "Scenes/Rich.scn";
    rich.Modified = true;
    ASSERT_EQ(rich.layers.size(), 3u);
    const QString text = rich.AsText();

    TSceneDocument copy;
    // A layer already in the target has to disappear, since assigning replaces the content and
    // does not add to it.
    copy.AddLayer("Old", lkTiles);
    copy.AssignFrom(rich);
    EXPECT_EQ(copy.AsText(), text);
    EXPECT_EQ(savedBytes(copy), savedBytes(rich));
    EXPECT_EQ(copy.NodeId, 12);
    EXPECT_EQ(copy.FileName, "/p/Rich.scn");
    EXPECT_EQ(copy.RelativePath, "Scenes/Rich.scn");
    EXPECT_TRUE(copy.Modified);
    // The highest id in the room is 7, the route's, so the copy must go on at 8 and not hand out
    // an id twice.
    EXPECT_EQ(copy.NewElementId(), 8);
    // The value sits several levels down, in a component of an element of a layer. A copy that
    // shared any of these would change the source's text too.
    copy.layers[2]->elements[0]->components[0]->values.Set("speed", "9");
    EXPECT_EQ(rich.AsText(), text) << "the copy shares nothing with its source";

    TSceneDocument taken;
    taken.TakeFrom(rich);
    EXPECT_EQ(taken.AsText(), text);
    // Taking moves the content out, so the source is left with empty lists, unlike after
    // AssignFrom.
    EXPECT_TRUE(rich.layers.empty() && rich.events.empty() && rich.prefabs.empty() && rich.variables.empty());
}

// A series of edits through each way a step is pushed, undone to the start
// and redone to the end: each state saves the very bytes it saved before.
TEST_F(SceneUndo, EditSeriesUndoneAndRedoneSavesTheSameBytes) {
    TSceneDocument& d = doc;
    // Each edit takes its snapshot in a different way: merged, pending and committed, through an
    // edit step, as text and as a document. They mix on one stack, and Undo must treat them alike.
    const std::vector<std::function<void()>> edits = {
        [&] {
            history.PushMerged(room, d, "world", 0);
            d.worldWidth = 1234;
        },
        [&] {
            history.BeginPending(d);
            moveAll(d, 1.0 / 3.0);  // a drag at a zoom of 3
            history.CommitPending(room);
        },
        [&] {
            TSceneEditStep step{d, history, room};
            step.Begin();
            d.layers[1]->elements[2]->AddComponent("patrol")->values.Add("speed", "40");
            step.Done();
        },
        [&] {
            history.Push(room, d.AsText());
            // One push covers everything up to the next one, so the new name and the new event are
            // undone together.
            d.layers[1]->elements[0]->name = "hero";
            d.events.push_back(std::make_unique<TSceneEvent>());
            d.events.back()->kind = "start";
        },
        [&] {
            history.PushDocument(room, d);
            d.layers[1]->elements.erase(d.layers[1]->elements.begin() + 1);
            d.AddLayer("Front", lkEntities);
        },
    };
    std::vector<QByteArray> saved;
    for (const auto& edit : edits) {
        // saved[i] is the state before edit i and saved[i + 1] the one after it. With the final
        // push below, five edits give six states.
        saved.push_back(savedBytes(d));
        edit();
        // Five seconds is well past the merge limit, so each edit stays a step of its own.
        now += 5000;
    }
    saved.push_back(savedBytes(d));
    for (int round = 0; round < 2; ++round) {
        // The index is unsigned, so it is tested before it is lowered: it runs from 4 down to 0
        // and stops without wrapping round.
        for (std::size_t i = edits.size(); i-- > 0;) {
            ASSERT_TRUE(history.Undo(room, d)) << i;
            EXPECT_EQ(savedBytes(d), saved[i]) << "undo to the state before edit " << i;
        }
        EXPECT_FALSE(history.Undo(room, d));
        // Starts at 1, because after all the undos the room is already in state 0.
        for (std::size_t i = 1; i < saved.size(); ++i) {
            ASSERT_TRUE(history.Redo(room, d)) << i;
            EXPECT_EQ(savedBytes(d), saved[i]) << "redo to the state after edit " << i - 1;
        }
        EXPECT_FALSE(history.Redo(room, d));
    }
}

// The step just taken comes back as the very room it was, not as its text
// read back (which keeps 15 digits), and keeps the tab's file.
TEST_F(SceneUndo, TheTopStepComesBackExactly) {
    // A third has no exact form in 15 digits, so a room read back from its text would hold a
    // slightly different x.
    moveAll(doc, 1.0 / 3.0);
    history.PushDocument(room, doc);
    moveAll(doc, 5);
    // Changed after the push, as if the file had been renamed meanwhile. Undo must not bring back
    // the old name or node.
    doc.FileName = "/renamed/Room.scn";
    doc.NodeId = 44;
    ASSERT_TRUE(history.Undo(room, doc));
    // Compared exactly, without a tolerance. This only holds if the step kept the document itself
    // besides its text.
    EXPECT_EQ(doc.layers[1]->elements[0]->x, 1.0 / 3.0);
    EXPECT_EQ(doc.FileName, "/renamed/Room.scn");
    EXPECT_EQ(doc.NodeId, 44);
    ASSERT_TRUE(history.Redo(room, doc));
    EXPECT_EQ(doc.layers[1]->elements[0]->x, 1.0 / 3.0 + 5);
    // A top changed by hand is read from its text again.
    room.UndoStack.last() = "{not json";
    // The kept document no longer belongs to the changed text, so it must not be used. The text is
    // read instead, and the error shows that it was.
    EXPECT_THROW(history.Undo(room, doc), EIdeError);
}
