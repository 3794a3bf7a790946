// Mouse drags on the real canvas of the shown window: selecting, moving with
// the grid, resizing and turning, each one undo step that gives back exactly
// the room before; a click or an Esc leaves no step; Ctrl+wheel zooms about
// the pointer.
#include "SceneCanvasSupport.h"

#include <QScrollArea>
#include <QScrollBar>

TEST_F(SceneCanvasTools, ClickSelectsAndAddsNoStep) {
    const QString before = doc().AsText();
    QTest::mouseClick(canvas(), Qt::LeftButton, {}, onCanvas(0, 0));
    EXPECT_EQ(editor()->CurrentTab->Selection.Ids, QList<std::int32_t>{door().id});
    EXPECT_EQ(steps(), 0);
    EXPECT_EQ(doc().AsText(), before);
    // A click on empty room clears the selection.
    QTest::mouseClick(canvas(), Qt::LeftButton, {}, onCanvas(200, 200));
    EXPECT_TRUE(editor()->CurrentTab->Selection.Ids.isEmpty());
}

TEST_F(SceneCanvasTools, MoveSnapsTheFrameToTheGridInOneStep) {
    const QString before = doc().AsText();
    // The 16 x 16 door pivots at its centre: its corner lands on the grid.
    drag(onCanvas(0, 0), onCanvas(37, 21));
    EXPECT_EQ(door().x, 40);
    EXPECT_EQ(door().y, 24);
    EXPECT_TRUE(doc().Modified);
    expectOneStep(before, 0);
    // Alt moves pixel by pixel.
    const QString snapped = doc().AsText();
    drag(onCanvas(40, 24), onCanvas(43, 25), Qt::AltModifier);
    EXPECT_EQ(door().x, 43);
    EXPECT_EQ(door().y, 25);
    expectOneStep(snapped, 1);
}

TEST_F(SceneCanvasTools, EscTakesAMoveBackWithoutAStep) {
    const QString before = doc().AsText();
    const QPoint from = onCanvas(0, 0);
    QTest::mousePress(canvas(), Qt::LeftButton, {}, from);
    moveTo(onCanvas(64, 64));
    EXPECT_EQ(door().x, 72);
    EXPECT_TRUE(editor()->HandleKey(Qt::Key_Escape, {}, false, false));
    EXPECT_EQ(editor()->DragState(), sdNone);
    QTest::mouseRelease(canvas(), Qt::LeftButton, {}, onCanvas(64, 64));
    EXPECT_EQ(doc().AsText(), before);
    EXPECT_EQ(steps(), 0);
}

TEST_F(SceneCanvasTools, ResizeAndTurnByTheHandles) {
    QTest::mouseClick(canvas(), Qt::LeftButton, {}, onCanvas(0, 0));
    const TSceneView view = SceneEditorView(*editor());
    // Sprites turn, so their only handle is the knob: Shift turns in 15-degree steps.
    ASSERT_TRUE(uSceneGeometry::CanRotate(door()));
    const TScenePoint knob = uSceneSnap::HandlePoint(view, door(), 9);
    const QString before = doc().AsText();
    const QPoint centre = onCanvas(0, 0);
    const QPoint knobAt(static_cast<int>(knob.X), static_cast<int>(knob.Y));
    // A quarter turn clockwise from the knob, a little short of it.
    const QPoint r = knobAt - centre;
    drag(knobAt, centre + QPoint(-r.y(), r.x()) + QPoint(0, -3), Qt::ShiftModifier);
    EXPECT_EQ(door().angle, 90);
    expectOneStep(before, 0);

    // A shape resizes: its bottom-right handle dragged 16 px out.
    auto box = std::make_unique<TSceneElement>();
    box->id = doc().NewElementId();
    box->kind = ekShape;
    box->name = "box";
    box->x = 96;
    box->y = 96;
    box->w = 32;
    box->h = 32;
    const std::int32_t id = box->id;
    doc().layers[1]->elements.push_back(std::move(box));
    editor()->CurrentTab->Selection.SelectOnly(id);
    TSceneElement& shape = *doc().FindElement(id);
    ASSERT_TRUE(uSceneGeometry::CanResize(shape));
    int corner = 0;
    for (int k = 1; k <= 8; ++k) {
        const TScenePoint p = uSceneSnap::HandlePoint(view, shape, k);
        const TScenePoint c = uSceneSnap::HandlePoint(view, shape, corner ? corner : 1);
        if (p.X + p.Y > c.X + c.Y) corner = k;
    }
    const TScenePoint h = uSceneSnap::HandlePoint(view, shape, corner);
    const QString beforeResize = doc().AsText();
    const qsizetype stepsBefore = steps();
    drag(QPoint(static_cast<int>(h.X), static_cast<int>(h.Y)), QPoint(static_cast<int>(h.X) + 16, static_cast<int>(h.Y) + 16));
    EXPECT_EQ(shape.x, 96);
    EXPECT_EQ(shape.w, 48);
    EXPECT_EQ(shape.h, 48);
    expectOneStep(beforeResize, stepsBefore);
}

TEST_F(SceneCanvasTools, BandSelectsOnTheActiveLayer) {
    auto other = std::make_unique<TSceneElement>();
    other->id = doc().NewElementId();
    other->kind = ekShape;
    other->x = 100;
    other->y = 100;
    const std::int32_t id = other->id;
    doc().layers[1]->elements.push_back(std::move(other));
    doc().editorLayer = 1;
    drag(onCanvas(-30, -30), onCanvas(50, 50));
    EXPECT_EQ(editor()->CurrentTab->Selection.Ids, QList<std::int32_t>{door().id});
    drag(onCanvas(-30, -30), onCanvas(150, 150));
    EXPECT_EQ(editor()->CurrentTab->Selection.Ids.size(), 2);
    EXPECT_TRUE(editor()->CurrentTab->Selection.IsSelected(id));
    EXPECT_EQ(steps(), 0);
    // On another layer the band finds nothing.
    doc().editorLayer = 0;
    drag(onCanvas(-30, -30), onCanvas(150, 150));
    EXPECT_TRUE(editor()->CurrentTab->Selection.Ids.isEmpty());
}

TEST_F(SceneCanvasTools, CtrlWheelKeepsTheRoomPointUnderThePointer) {
    editor()->ZoomTo(4);  // larger than the box: it scrolls
    QScrollArea* box = canvas()->ScrollBox();
    box->horizontalScrollBar()->setValue(300);
    box->verticalScrollBar()->setValue(200);
    const QPoint inBox(150, 120);
    const auto roomUnder = [&] {
        const QPoint c = canvas()->mapFrom(box->viewport(), inBox);
        return uSceneGeometry::ScreenToWorld(SceneEditorView(*editor()), c.x(), c.y());
    };
    const TScenePoint before = roomUnder();
    const QPoint at = canvas()->mapFrom(box->viewport(), inBox);
    QWheelEvent up(at, canvas()->mapToGlobal(at), {}, QPoint(0, 120), Qt::NoButton, Qt::ControlModifier,
                   Qt::NoScrollPhase, false);
    QApplication::sendEvent(canvas(), &up);
    EXPECT_TRUE(up.isAccepted());
    EXPECT_DOUBLE_EQ(doc().editorZoom, 5);
    const TScenePoint after = roomUnder();
    EXPECT_NEAR(static_cast<double>(after.X), static_cast<double>(before.X), 1);
    EXPECT_NEAR(static_cast<double>(after.Y), static_cast<double>(before.Y), 1);
    // The plain wheel leaves the zoom.
    QWheelEvent plain(at, canvas()->mapToGlobal(at), {}, QPoint(0, -120), Qt::NoButton, Qt::NoModifier,
                      Qt::NoScrollPhase, false);
    QApplication::sendEvent(canvas(), &plain);
    EXPECT_DOUBLE_EQ(doc().editorZoom, 5);
}
