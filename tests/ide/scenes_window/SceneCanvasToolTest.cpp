// The canvas tools on the shown window: Place, Shape, Zone, Pan, layer Move,
// the camera label, Path, Ctrl-drag copies and drops from the palette. Each
// gesture that changes the room is one undo step giving back exactly the
// room before; refusals say why and change nothing.
#include "SceneCanvasSupport.h"

#include <QLabel>
#include <QMimeData>
#include <QScrollArea>
#include <QScrollBar>

namespace {
// The caller owns the returned object. The id travels as decimal text under ScenePaletteMime, so
// id 12 becomes the bytes "12".
QMimeData* paletteData(std::int32_t id) {
    auto* data = new QMimeData;
    data->setData(ScenePaletteMime, QByteArray::number(id));
    return data;
}
}  // namespace

// The copy is what follows the pointer, while the pressed door keeps its place, its id and its
// name.
TEST_F(SceneCanvasTools, CtrlDragMovesCopiesInOneStep) {
    // The pivot is the centre of the 16 x 16 frame, so 8,8 puts the corner at 0,0. The values go
    // straight into the document without a step, which is why the text is taken afterwards.
    door().x = 8, door().y = 8;  // its frame on the grid
    const QString before = doc().AsText();
    // The corner goes from 0 to 32, already a grid line, so the copy's pivot ends at 32 + 8 = 40.
    drag(onCanvas(8, 8), onCanvas(40, 8), Qt::ControlModifier);
    ASSERT_EQ(objects().elements.size(), 2u);
    EXPECT_EQ(door().x, 8) << "the pressed object stays";
    // Read this reference before expectOneStep: its Undo takes the copy out of the document.
    const TSceneElement& copy = *objects().elements[1];
    EXPECT_EQ(copy.x, 40);
    EXPECT_EQ(copy.name, "door2");
    EXPECT_EQ(selection(), QList<std::int32_t>{copy.id});
    expectOneStep(before, 0);
}

TEST_F(SceneCanvasTools, ShapeAndZoneRectangles) {
    // One gesture in room coordinates, then the object it must leave behind: its kind, name,
    // corner and size.
    struct Case {
        int tool;
        QPointF from, to;
        std::int32_t kind;
        const char* name;
        double x, y;
        int w, h;
    } cases[] = {
        // A click is one tile at the snapped press point.
        {TFormSceneEditor::stShape, {100, 60}, {100, 60}, ekShape, "shape", 96, 64, 16, 16},
        {TFormSceneEditor::stShape, {37, 37}, {37, 37}, ekShape, "shape2", 32, 32, 16, 16},
        // A drag snaps its four edges; a backwards drag is normalised.
        {TFormSceneEditor::stZone, {90, 90}, {20, 30}, ekMarker, "zone", 16, 32, 80, 64},
    };
    // The cases share one room and build on each other: the second shape is named "shape2" because
    // the first still exists. The order of the rows therefore matters, and text and step count are
    // taken afresh for each.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        editor()->SetTool(c.tool);
        const QString before = doc().AsText();
        const qsizetype stepsBefore = steps();
        // In the zone row x runs from 90 to 20, snapped to 96 and 16, and y from 90 to 30, snapped
        // to 96 and 32. That gives the corner 16,32 and the size 80 x 64, although the drag went
        // up and to the left.
        drag(onCanvas(c.from.x(), c.from.y()), onCanvas(c.to.x(), c.to.y()));
        // A new object is appended, so it is the last one of the object layer.
        const TSceneElement& e = *objects().elements.back();
        EXPECT_EQ(e.kind, c.kind);
        EXPECT_EQ(e.name, c.name);
        EXPECT_EQ(e.x, c.x);
        EXPECT_EQ(e.y, c.y);
        EXPECT_EQ(e.w, c.w);
        EXPECT_EQ(e.h, c.h);
        EXPECT_EQ(e.colliderW, c.w);
        EXPECT_EQ(selection(), QList<std::int32_t>{e.id});
        expectOneStep(before, stepsBefore);
    }
}

TEST_F(SceneCanvasTools, RefusalsSayWhyAndChangeNothing) {
    // The tool, the layer made active under it, and the status text the refused drag must leave.
    struct Case {
        int tool;
        int layer;
        const char* message;
    } cases[] = {
        {TFormSceneEditor::stPlace, 1, "Pick a resource in the palette first."},
        {TFormSceneEditor::stShape, 0, "The active layer takes no objects: pick an object layer."},
        {TFormSceneEditor::stZone, 0, "The active layer takes no objects: pick an object layer."},
        {TFormSceneEditor::stPath, 0, "The active layer takes no objects: pick an object layer."},
        {TFormSceneEditor::stLayerMove, 0, "Pick an unlocked tile or image layer first."},
    };
    // Locked before the text is taken, so the lock itself does not count as a change. The last row
    // needs it: an unlocked tile or image layer could be moved.
    doc().layers[0]->locked = true;
    const QString before = doc().AsText();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.message);
        // The tool groups follow the layer chosen; a room changed under them
        // (its active layer set by an edit) still refuses the drag.
        editor()->SetActiveLayer(c.tool == TFormSceneEditor::stLayerMove ? 0 : 1);
        editor()->SetTool(c.tool);
        // Written into the document directly, past SetActiveLayer, so the tool chosen above stays
        // chosen although the layer no longer suits it.
        doc().editorLayer = c.layer;
        drag(onCanvas(200, 200), onCanvas(230, 220));
        EXPECT_EQ(editor()->StatusText(), c.message);
        EXPECT_EQ(steps(), 0);
        // A refused press must not leave a drag open, or the next row would start in the middle of
        // one.
        EXPECT_EQ(editor()->DragState(), sdNone);
    }
    // The text was taken with layer 1 active, so that layer is put back before the comparison.
    doc().editorLayer = 1;
    EXPECT_EQ(doc().AsText(), before);
}

TEST_F(SceneCanvasTools, PlaceToolPlacesAndGrabsItsInstances) {
    TProjectNode* hero = sprite("hero.spr", 32, 32);
    editor()->PaletteResource = hero->ID;
    editor()->SetTool(TFormSceneEditor::stPlace);
    const QString before = doc().AsText();
    // Placed by its pivot: the centre of a 32 x 32 frame stays at 16 + 16k.
    click(onCanvas(100, 70));
    ASSERT_EQ(objects().elements.size(), 2u);
    // Looks the object up by index on each call, so no reference is held across the Undo and Redo
    // of expectOneStep or across a new placement.
    const auto placed = [this](std::size_t i) -> TSceneElement& { return *objects().elements[i]; };
    EXPECT_EQ(placed(1).name, "hero");
    EXPECT_EQ(placed(1).kind, ekSprite);
    EXPECT_EQ(placed(1).resourceNodeID, hero->ID);
    EXPECT_EQ(placed(1).x, 96);
    EXPECT_EQ(placed(1).y, 64);
    EXPECT_EQ(placed(1).w, 32);
    EXPECT_EQ(selection(), QList<std::int32_t>{placed(1).id});
    expectOneStep(before, 0);
    // Set directly in the document, so it adds no step. The next placement of the same resource
    // has to pick it up.
    placed(1).tag = "player";
    click(onCanvas(200, 150));
    ASSERT_EQ(objects().elements.size(), 3u);
    EXPECT_EQ(placed(2).name, "hero2");
    EXPECT_EQ(placed(2).tag, "player") << "the second takes what the first was given";
    // A press on an instance moves it instead of placing another.
    const QString two = doc().AsText();
    // The press lands on the pivot of the first instance. Its corner goes from 80 to 112, again a
    // grid line, so x becomes exactly 128.
    drag(onCanvas(96, 64), onCanvas(128, 64));
    EXPECT_EQ(objects().elements.size(), 3u);
    EXPECT_EQ(placed(1).x, 128);
    // Two steps stand before this one, one for each placement.
    expectOneStep(two, 2);
    // A node that is neither sprite nor image is refused, its step kept.
    editor()->PaletteResource = tilemap("level.map", 2, 2)->ID;
    const qsizetype stepsBefore = steps();
    // The point lies clear of both instances. A press on one of them would start a move and never
    // reach the refusal.
    click(onCanvas(250, 200));
    EXPECT_EQ(editor()->StatusText(),
              "Only sprites and images can be placed. Tilemaps go on a tile layer and music on the Scene tab.");
    EXPECT_EQ(steps(), stepsBefore + 1);
    EXPECT_EQ(objects().elements.size(), 3u);
}

TEST_F(SceneCanvasTools, LayerMoveGoesInTilesOfItsMap) {
    // The room grid differs from the 16 px tiles on purpose: snapping to 8 would turn a drag of 25
    // px into 24, while whole tiles give 32.
    doc().snapX = doc().snapY = 8;
    TProjectNode* map = tilemap("ground.map", 4, 4);
    doc().layers[0]->tilemapNodeID = map->ID;
    // The Move tool comes with a tile layer; a press on the map makes its
    // layer the active one, before the step.
    doc().AddLayer("Empty", lkTiles);
    // Layer 2 is the empty tile layer just added, behind the room's first two. The map hangs on
    // layer 0, so the press below has to change the active layer.
    editor()->SetActiveLayer(2);
    EXPECT_EQ(editor()->CurrentTool, TFormSceneEditor::stLayerMove);
    // A drag of no length: it makes layer 0 active and moves nothing. The text is taken after it,
    // so the change of layer is not part of the move compared later.
    drag(onCanvas(10, 10), onCanvas(10, 10));
    EXPECT_EQ(doc().editorLayer, 0);
    EXPECT_EQ(steps(), 0);
    const QString before = doc().AsText();
    // Whole tiles, rounded half to even: 25 px is 2 tiles, 8 px none.
    drag(onCanvas(10, 10), onCanvas(35, 18));
    EXPECT_EQ(doc().layers[0]->offsetX, 32);
    EXPECT_EQ(doc().layers[0]->offsetY, 0);
    // Puts the offset back to 0,0 and the step count to 0, which the next drag and its
    // expectOneStep start from.
    editor()->Undo();
    // Now 10 / 16 = 0.63 down rounds to one tile, or 16 px.
    drag(onCanvas(10, 10), onCanvas(35, 20));
    EXPECT_EQ(doc().layers[0]->offsetX, 32);
    EXPECT_EQ(doc().layers[0]->offsetY, 16);
    expectOneStep(before, 0);
    // Esc takes a layer move back; a locked layer refuses.
    const QString moved = doc().AsText();
    // The map now begins at 32,16, so the press has to be inside that; the earlier point 10,10
    // would miss it.
    QTest::mousePress(canvas(), Qt::LeftButton, {}, onCanvas(40, 20));
    moveTo(onCanvas(88, 20));
    // The move of 48 px is 3 tiles, added to the offset the layer already had: 32 + 48 = 80.
    EXPECT_EQ(doc().layers[0]->offsetX, 80);
    key(Qt::Key_Escape);
    QTest::mouseRelease(canvas(), Qt::LeftButton, {}, onCanvas(88, 20));
    EXPECT_EQ(doc().AsText(), moved);
    EXPECT_EQ(steps(), 1);
    doc().layers[0]->locked = true;
    drag(onCanvas(40, 20), onCanvas(80, 20));
    EXPECT_EQ(editor()->StatusText(), "Pick an unlocked tile or image layer first.");
    EXPECT_EQ(steps(), 1);
}

// Scrolling and the preview camera belong to the view, not to the room, so neither may alter the
// document text or the undo stack.
TEST_F(SceneCanvasTools, PanAndCameraDragsTakeNoStep) {
    doc().worldWidth = 640;  // room for the camera to move
    // At this zoom the canvas is larger than its scroll box, so the bars have a range to move in.
    editor()->ZoomTo(4);
    QScrollArea* box = canvas()->ScrollBox();
    box->horizontalScrollBar()->setValue(200);
    box->verticalScrollBar()->setValue(200);
    QString before = doc().AsText();
    // The pointer moves on the screen while the canvas scrolls under it.
    const auto pan = [&](QPoint by, Qt::MouseButton button) {
        // Positions are kept in screen coordinates. Each scroll shifts the canvas, so a fixed
        // canvas point, as the drag helper uses, would drift away from the pointer.
        const QPoint start = box->viewport()->mapToGlobal(QPoint(300, 300));
        const auto send = [&](QEvent::Type type, QPoint global, Qt::MouseButtons held) {
            // Mapped to the canvas anew for each event, after the scroll caused by the one before.
            // A Qt move event names no button of its own and carries the held ones separately.
            QMouseEvent e(type, canvas()->mapFromGlobal(global), global, type == QEvent::MouseMove ? Qt::NoButton : button,
                          held, {});
            QApplication::sendEvent(canvas(), &e);
        };
        send(QEvent::MouseButtonPress, start, button);
        send(QEvent::MouseMove, start + by / 2, button);
        send(QEvent::MouseMove, start + by, button);
        send(QEvent::MouseButtonRelease, start + by, Qt::NoButton);
    };
    // The middle button pans with any tool; so does the Pan tool's left button.
    pan(QPoint(-50, -30), Qt::MiddleButton);
    // The content follows the pointer, so the bars go the other way: 200 + 50 = 250 and 200 + 30 =
    // 230.
    EXPECT_EQ(box->horizontalScrollBar()->value(), 250);
    EXPECT_EQ(box->verticalScrollBar()->value(), 230);
    editor()->SetTool(TFormSceneEditor::stPan);
    pan(QPoint(40, 20), Qt::LeftButton);
    // From 250 and 230 the pan by 40,20 takes the same amounts off, leaving 210 on both bars.
    EXPECT_EQ(box->horizontalScrollBar()->value(), 210);
    EXPECT_EQ(box->verticalScrollBar()->value(), 210);
    EXPECT_EQ(doc().AsText(), before);
    EXPECT_EQ(steps(), 0);

    // The device label drags the preview camera, clamped to the room.
    editor()->SetTool(TFormSceneEditor::stSelect);
    editor()->ZoomTo(1);
    box->horizontalScrollBar()->setValue(0);
    box->verticalScrollBar()->setValue(0);
    // Paints at once with the new zoom and scroll position, before the label's rectangle is read.
    canvas()->repaint();
    before = doc().AsText();
    const QRect label = canvas()->DeviceLabelRect();
    ASSERT_FALSE(label.isEmpty());
    const QPoint on = label.center();
    // A move with no button held is a hover, which shows the hint without starting a drag.
    moveTo(on, {}, Qt::NoButton);
    EXPECT_EQ(editor()->StatusText(),
              "Drag to move the preview camera: tile layers with parallax scroll the way the game scrolls them");
    // At zoom 1 a canvas pixel is a room pixel, so 100 px to the right is camera x=100.
    drag(on, on + QPoint(100, 0));
    EXPECT_EQ(editor()->CurrentTab->PreviewCamera, QPoint(100, 0));
    EXPECT_TRUE(editor()->StatusText().endsWith("camera x=100  y=0")) << editor()->StatusText().toStdString();
    EXPECT_EQ(doc().AsText(), before);
    EXPECT_EQ(steps(), 0);
}

// The nodes are stored relative to the route's own x and y, so the checks add the two to get room
// coordinates.
TEST_F(SceneCanvasTools, PathToolDrawsInsertsAndEndsARoute) {
    editor()->SetTool(TFormSceneEditor::stPath);
    const QString before = doc().AsText();
    // The first click creates the route with a single node, snapped from 37,37 to 32,32.
    click(onCanvas(37, 37));
    ASSERT_EQ(objects().elements.size(), 2u);
    TSceneElement* route = objects().elements[1].get();
    EXPECT_EQ(route->kind, ekPath);
    EXPECT_EQ(route->name, "route");
    EXPECT_EQ(route->x, 32) << "normalised to its snapped node at the release";
    EXPECT_EQ(route->y, 32);
    expectOneStep(before, 0);
    // expectOneStep undid and redid the creation, so the pointer from before may no longer be the
    // route in the document. It is fetched again and the route selected, so that the next clicks
    // extend it.
    route = objects().elements[1].get();
    editor()->CurrentTab->Selection.SelectOnly(route->id);
    click(onCanvas(128, 32));
    click(onCanvas(128, 96));
    ASSERT_EQ(route->points.size(), 3u);
    // A click on the line between nodes 1 and 2 inserts node 2.
    click(onCanvas(80, 34));
    ASSERT_EQ(route->points.size(), 4u);
    EXPECT_EQ(route->x + route->points[1].X, 80);
    EXPECT_EQ(route->y + route->points[1].Y, 32);
    // A press near a node drags it; a click without motion adds no step.
    const qsizetype stepsBefore = steps();
    // One pixel off the node at 128,96: near enough to grab it, so no node is added.
    click(onCanvas(129, 97));
    EXPECT_EQ(route->points.size(), 4u);
    EXPECT_EQ(steps(), stepsBefore);
    // Backspace takes the hovered node, else the last; the last one takes the route.
    moveTo(onCanvas(80, 32), {}, Qt::NoButton);
    EXPECT_TRUE(key(Qt::Key_Backspace));
    ASSERT_EQ(route->points.size(), 3u);
    EXPECT_EQ(route->x + route->points[1].X, 128);
    // Far from all nodes, so nothing is hovered and the key falls back to the last node, the one
    // at 128,96.
    moveTo(onCanvas(300, 230), {}, Qt::NoButton);
    EXPECT_TRUE(key(Qt::Key_Delete));
    EXPECT_EQ(route->points.size(), 2u);
    EXPECT_TRUE(key(Qt::Key_Return));
    EXPECT_EQ(editor()->CurrentTool, TFormSceneEditor::stSelect);
    editor()->SetTool(TFormSceneEditor::stPath);
    const QString two = doc().AsText();
    // Two nodes are left and the pointer is still away from them. The first press leaves one node,
    // the second removes the route, and each is its own step, hence the two Undo calls below.
    key(Qt::Key_Delete);
    key(Qt::Key_Delete);
    EXPECT_EQ(objects().elements.size(), 1u) << "the route went with its last node";
    EXPECT_TRUE(selection().isEmpty());
    editor()->Undo();
    editor()->Undo();
    EXPECT_EQ(doc().AsText(), two);
}

TEST_F(SceneCanvasTools, DropsFromThePalette) {
    TProjectNode* hero = sprite("hero.spr", 32, 32);
    TProjectNode* sky = image("sky.png", 40, 30);
    TProjectNode* map = tilemap("cave.map", 3, 3);
    // Sends the enter, move and drop events in the order Qt does. The result tells whether enter
    // and move were both accepted; the drop is sent even after a refusal, so a refused drop that
    // still changed the room would show up in the later step count.
    const auto drop = [&](std::int32_t id, QPoint at) {
        // The events just borrow the data, so it has to outlive all three of them.
        std::unique_ptr<QMimeData> data(paletteData(id));
        QDragEnterEvent enter(at, Qt::CopyAction, data.get(), Qt::LeftButton, {});
        QApplication::sendEvent(canvas(), &enter);
        QDragMoveEvent over(at, Qt::CopyAction, data.get(), Qt::LeftButton, {});
        QApplication::sendEvent(canvas(), &over);
        const bool accepted = enter.isAccepted() && over.isAccepted();
        QDropEvent event(QPointF(at), Qt::CopyAction, data.get(), Qt::LeftButton, {});
        QApplication::sendEvent(canvas(), &event);
        return accepted;
    };
    QString before = doc().AsText();
    // Snapped by the frame like a placed sprite: the corner 50 - 16 = 34 goes to 32, and the pivot
    // to 48.
    EXPECT_TRUE(drop(hero->ID, onCanvas(50, 50)));
    ASSERT_EQ(objects().elements.size(), 2u);
    EXPECT_EQ(objects().elements[1]->x, 48);
    EXPECT_EQ(objects().elements[1]->y, 48);
    EXPECT_EQ(selection(), QList<std::int32_t>{objects().elements[1]->id});
    expectOneStep(before, 0);
    // A tile map on an object layer makes a tile layer on the map's grid.
    before = doc().AsText();
    // The map's corner snaps to its 16 px tiles: 37 goes to 32 and 21 to 16.
    EXPECT_TRUE(drop(map->ID, onCanvas(37, 21)));
    ASSERT_EQ(doc().layers.size(), 3u);
    const TSceneLayer& tiles = *doc().layers[2];
    EXPECT_EQ(tiles.kind, lkTiles);
    EXPECT_EQ(tiles.name, "cave");
    EXPECT_EQ(tiles.tilemapNodeID, map->ID);
    EXPECT_EQ(tiles.offsetX, 32);
    EXPECT_EQ(tiles.offsetY, 16);
    EXPECT_EQ(doc().editorLayer, 2);
    EXPECT_EQ(editor()->StatusText(), "cave.map placed at 32,16 on layer \"cave\".");
    expectOneStep(before, 1);
    // On a tile layer a sprite is refused; on an image layer a picture becomes the layer's.
    EXPECT_FALSE(drop(hero->ID, onCanvas(100, 100)));
    // Added directly, without a step, and it becomes layer 3. The expected count of 2 below is
    // thus the sprite and the map, and shows that the refused sprite left no step.
    TSceneLayer* picture = doc().AddLayer("Sky", lkImage);
    doc().editorLayer = 3;
    before = doc().AsText();
    EXPECT_TRUE(drop(sky->ID, onCanvas(100, 100)));
    EXPECT_EQ(picture->imageNodeID, sky->ID);
    expectOneStep(before, 2);
    // Drops from elsewhere are refused.
    QMimeData text;
    // Plain text without the palette's own format, so already the enter event must be turned down.
    text.setText("hero");
    QDragEnterEvent foreign(onCanvas(10, 10), Qt::CopyAction, &text, Qt::LeftButton, {});
    QApplication::sendEvent(canvas(), &foreign);
    EXPECT_FALSE(foreign.isAccepted());
}

TEST_F(SceneCanvasTools, ReadoutsFollowThePointerAndTheDrag) {
    moveTo(onCanvas(37, 21), {}, Qt::NoButton);
    // The cell is the position divided by 16 and rounded down: 37 gives 2 and 21 gives 1.
    EXPECT_EQ(editor()->StatusText(), "Level     x=37  y=21     cell 2,1");
    QTest::mousePress(canvas(), Qt::LeftButton, {}, onCanvas(100, 100));
    moveTo(onCanvas(130, 120));
    // The press was on empty room, so this is a band, and the readout adds its size from 100,100
    // to 130,120.
    EXPECT_EQ(editor()->StatusText(), "Level     x=130  y=120     cell 8,7     30 x 20 px");
    QTest::mouseRelease(canvas(), Qt::LeftButton, {}, onCanvas(130, 120));
    QTest::mousePress(canvas(), Qt::LeftButton, {}, onCanvas(0, 0));
    moveTo(onCanvas(33, 1));
    // The readout gives the snapped target, not the pointer. The door's corner goes from -8,-8 to
    // 25,-7 and snaps to 32,0, which puts its pivot at 40,8.
    EXPECT_EQ(editor()->StatusText(), "Level     x=33  y=1     cell 2,0     moving to 40,8");
    QTest::mouseRelease(canvas(), Qt::LeftButton, {}, onCanvas(33, 1));
    // A message written by an operation stays over the readout a while.
    editor()->SetStatus("Saved.");
    moveTo(onCanvas(10, 10), {}, Qt::NoButton);
    EXPECT_EQ(editor()->StatusText(), "Saved.");
}

TEST_F(SceneCanvasTools, EscTakesBackEveryDragThatChanges) {
    // The id is kept, not the pointer, and the handle lookup below finds the box by it each time.
    const std::int32_t boxId = AddTestBox(96, 96)->id;
    auto route = std::make_unique<TSceneElement>();
    route->id = doc().NewElementId();
    route->kind = ekPath;
    route->x = 160, route->y = 32;
    route->points = {{0, 0}, {48, 0}};
    route->NormalizePath();
    const std::int32_t routeId = route->id;
    objects().elements.push_back(std::move(route));
    doc().layers[0]->tilemapNodeID = tilemap("ground.map", 4, 4)->ID;
    const TSceneView view = SceneEditorView(*editor());
    const auto handle = [&](int k) {
        const TScenePoint p = uSceneSnap::HandlePoint(view, *doc().FindElement(boxId), k);
        return QPoint(static_cast<int>(p.X), static_cast<int>(p.Y));
    };
    // A drag given by its press point and its length in canvas pixels, which equal room pixels as
    // long as the zoom is 1.
    const struct {
        const char* name;
        std::function<QPoint()> press;  // also sets the tool and the selection
        QPoint by;
    } cases[] = {
        {"move", [&] { return onCanvas(100, 100); }, {40, 0}},
        {"resize", [&] { selection() = {boxId}; return handle(5); }, {32, 32}},
        {"turn", [&] { door().x = 8, door().y = 8; selection() = {door().id};
                       const TScenePoint k = uSceneSnap::HandlePoint(view, door(), 9);
                       return QPoint(static_cast<int>(k.X), static_cast<int>(k.Y)); }, {40, 30}},
        {"layer move", [&] { editor()->SetTool(TFormSceneEditor::stLayerMove); editor()->SetActiveLayer(0);
                             return onCanvas(10, 10); }, {48, 0}},
        {"route node", [&] { editor()->SetTool(TFormSceneEditor::stSelect); editor()->SetActiveLayer(1);
                             selection() = {routeId}; return onCanvas(208, 32); }, {0, 48}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Must run before the text is taken: it also sets tool, layer and selection and may move
        // the door, and none of that belongs to the drag.
        const QPoint from = c.press();
        const QString before = doc().AsText();
        const qsizetype stepsBefore = steps();
        QTest::mousePress(canvas(), Qt::LeftButton, {}, from);
        moveTo(from + c.by / 2);
        moveTo(from + c.by);
        // Without this check a drag that never took hold would pass the comparison after Esc.
        EXPECT_NE(doc().AsText(), before) << "the drag changed nothing to take back";
        EXPECT_TRUE(key(Qt::Key_Escape));
        // The button is still down when Esc comes. The late release must not finish the cancelled
        // drag or add a step.
        QTest::mouseRelease(canvas(), Qt::LeftButton, {}, from + c.by);
        EXPECT_EQ(doc().AsText(), before);
        EXPECT_EQ(steps(), stepsBefore);
        EXPECT_EQ(editor()->DragState(), sdNone);
    }
}

TEST_F(SceneCanvasTools, ScrollIntoViewShowsTheObject) {
    doc().worldWidth = doc().worldHeight = 4000;
    TSceneElement* far = AddTestBox(3500, 3600);
    // The room size was written straight into the document, so the canvas has to be resized before
    // the scroll bars can reach that far.
    editor()->UpdateCanvasSize();
    QScrollArea* box = canvas()->ScrollBox();
    box->horizontalScrollBar()->setValue(0);
    box->verticalScrollBar()->setValue(0);
    editor()->ScrollIntoView(far);
    // The visible part of the canvas in canvas coordinates, the same ones onCanvas returns. The
    // point checked is 8 px inside the corner of the object.
    const QRect shown(canvas()->mapFrom(box->viewport(), QPoint(0, 0)), box->viewport()->size());
    EXPECT_TRUE(shown.contains(onCanvas(3508, 3608))) << "not scrolled to the object";
}

TEST_F(SceneCanvasTools, TurnsInWholeDegreesAndFifteenBackIs345) {
    door().x = 100, door().y = 100;
    selection() = {door().id};
    // From the knob of the unturned sprite to a direction from straight up, clockwise.
    const auto turn = [&](double degrees, Qt::KeyboardModifiers modifiers) {
        door().angle = 0;
        editor()->UpdateCanvasSize();
        const TScenePoint k = uSceneSnap::HandlePoint(SceneEditorView(*editor()), door(), 9);
        const QPoint knob(static_cast<int>(k.X), static_cast<int>(k.Y));
        const QPoint centre = onCanvas(100, 100);
        const double r = std::hypot(knob.x() - centre.x(), knob.y() - centre.y()), a = degrees / 57.295779513082320876;
        drag(knob, centre + QPoint(static_cast<int>(std::lround(r * std::sin(a))), -static_cast<int>(std::lround(r * std::cos(a)))),
             modifiers);
    };
    turn(7, {});
    EXPECT_EQ(door().angle, std::nearbyint(door().angle)) << "whole degrees only";
    // The pointer sits on whole pixels, so the angle it describes can be slightly off 7.
    EXPECT_NEAR(door().angle, 7, 2);
    turn(-17, Qt::ShiftModifier);
    // With Shift, -17 goes to the nearest multiple of 15, which is -15, and is stored as 360 - 15
    // = 345.
    EXPECT_EQ(door().angle, 345);
}

TEST_F(SceneCanvasTools, SpaceHeldPansWithAnyTool) {
    editor()->ZoomTo(4);
    QScrollArea* box = canvas()->ScrollBox();
    box->horizontalScrollBar()->setValue(200);
    const QString before = doc().AsText();
    // Space stays held from here until the second HandleKey call below, so the whole drag falls
    // between the two.
    EXPECT_TRUE(editor()->HandleKey(Qt::Key_Space, {}, false, false));
    const QPoint global = box->viewport()->mapToGlobal(QPoint(300, 300));
    const auto send = [&](QEvent::Type type, QPoint g, Qt::MouseButtons held) {
        QMouseEvent e(type, canvas()->mapFromGlobal(g), g, type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton, held, {});
        QApplication::sendEvent(canvas(), &e);
    };
    send(QEvent::MouseButtonPress, global, Qt::LeftButton);
    // The left button would select or draw a band with the Select tool; Space has to win over that
    // at the press.
    EXPECT_EQ(editor()->DragState(), sdPan);
    send(QEvent::MouseMove, global + QPoint(-30, 0), Qt::LeftButton);
    send(QEvent::MouseButtonRelease, global + QPoint(-30, 0), Qt::NoButton);
    editor()->HandleKey(Qt::Key_Space, {}, true, false);
    EXPECT_EQ(box->horizontalScrollBar()->value(), 230);
    EXPECT_EQ(doc().AsText(), before);
    EXPECT_EQ(steps(), 0);
}

TEST_F(SceneCanvasTools, ObjectSnappingWithinSixScreenPixelsShowsTheGuide) {
    doc().snapX = doc().snapY = 1;  // no grid: only the objects pull
    AddTestBox(100, 150);
    // At zoom 2 the reach of 6 screen pixels is 3 room pixels.
    editor()->ZoomTo(2);
    QTest::mousePress(canvas(), Qt::LeftButton, {}, onCanvas(0, 0));
    // The door's left edge 2 room pixels (4 screen pixels) short of the box's.
    moveTo(onCanvas(50, 20));
    // The pivot at 106 puts the left edge at 98, and the pull of 2 moves the door on to 108. Down,
    // its edges at 32 and 48 are far from the box at 150, so y stays at 40.
    moveTo(onCanvas(106, 40));
    EXPECT_EQ(door().x, 108) << "the left edge snapped onto the box's at 100";
    EXPECT_EQ(door().y, 40);
    // Taken while the button is still down, since the guide belongs to the running drag.
    const QImage shot = canvas()->grab().toImage();
    const TScenePoint guide = uSceneGeometry::WorldToScreen(SceneEditorView(*editor()), 100, 0);
    const QPoint off = onCanvas(0, 200);  // below both objects, on the guide's line
    // The mask drops the alpha byte and leaves the colour, magenta. At y=200 the box, which ends
    // at 182, cannot cover the line.
    EXPECT_EQ(shot.pixel(static_cast<int>(guide.X), off.y()) & 0xFFFFFF, 0xFF00FFu);
    QTest::mouseRelease(canvas(), Qt::LeftButton, {}, onCanvas(106, 40));
    // 4 room pixels away (8 screen pixels) is too far.
    QTest::mousePress(canvas(), Qt::LeftButton, {}, onCanvas(108, 40));
    moveTo(onCanvas(120, 40));
    // The left edge is at 104, beyond the reach of 3 room pixels, so the door stays where the
    // pointer put it.
    moveTo(onCanvas(112, 80));
    EXPECT_EQ(door().x, 112);
    QTest::mouseRelease(canvas(), Qt::LeftButton, {}, onCanvas(112, 80));
}
