// The Scene Editor's toolbar, View menu and canvas menu on the real window:
// tool buttons follow the tool whichever way it is chosen, the zoom buttons
// reach the label, View items flip what the canvas draws, and each canvas
// menu item runs its operation.
#include "scenes/editor/uSceneToolbarText.h"
#include "SceneCanvasSupport.h"

#include <QAction>
#include <QLabel>
#include <QMenu>
#include <QToolButton>

namespace {
// Triggers the toolbar buttons, View items and canvas menu items by their object names and checks
// the tool, zoom, flags or document behind them. Menu items take their enabled and visible state
// when the menu opens, or when it is synced by hand, so tests open it again after changing the
// selection, clipboard or layer. Operations may replace elements in the document, which is why
// tests hold on to ids and look elements up again. Where an operation changes the room, its text
// from before is kept to show that it took one undo step.
class SceneToolbarWindow : public SceneCanvasTools {
protected:
    QToolButton* button(const char* name) { return editor()->findChild<QToolButton*>(name); }
    QAction* item(const char* name) { return editor()->findChild<QAction*>(name); }
    QString zoomLabel() { return editor()->lblZoom->text(); }
    // The menu is hidden at once so it doesn't stay over the canvas for the next click; its items
    // keep the state they got on opening.
    void rightClick(QPoint at) {
        QTest::mouseClick(canvas(), Qt::RightButton, {}, at);
        editor()->pmCanvas->hide();
    }
    // Adds a route of three nodes to the object layer without an undo step of its own being asked
    // for. Points are relative to the element, so x = 160 puts the nodes at 160, 208 and 256. The
    // layer owns the element, and the returned pointer is good only until an operation replaces
    // it.
    TSceneElement* addRoute(double x, double y) {
        auto route = std::make_unique<TSceneElement>();
        route->id = doc().NewElementId();
        route->kind = ekPath;
        route->name = "route";
        route->x = x, route->y = y;
        route->points = {{0, 0}, {48, 0}, {96, 0}};
        route->NormalizePath();
        objects().elements.push_back(std::move(route));
        return objects().elements.back().get();
    }
};

// Paints of a widget counted.
class PaintCounter : public QObject {
public:
    int Count = 0;
    // Returning false passes every event on, so the canvas still paints while it is being counted.
    bool eventFilter(QObject*, QEvent* e) override {
        if (e->type() == QEvent::Paint) ++Count;
        return false;
    }
};
}  // namespace

TEST_F(SceneToolbarWindow, ToolButtonsSetTheToolAndFollowTheKeys) {
    const struct {
        const char* name;
        const char* caption;
        int tool;
    } tools[] = {{"btToolSelect", "Select", TFormSceneEditor::stSelect}, {"btToolPlace", "Place", TFormSceneEditor::stPlace},
                 {"btToolShape", "Shape", TFormSceneEditor::stShape},    {"btToolZone", "Zone", TFormSceneEditor::stZone},
                 {"btToolPath", "Path", TFormSceneEditor::stPath},       {"btToolPan", "Pan", TFormSceneEditor::stPan},
                 {"btToolLayerMove", "Move", TFormSceneEditor::stLayerMove}};
    // Checks all the buttons, not just the expected one, so a button left down after a change of
    // tool is caught. It compares the painted background as well as the checked state, because
    // either could lag behind the other.
    const auto expectDown = [&](int tool, const std::string& how) {
        for (const auto& t : tools) {
            QToolButton* b = button(t.name);
            ASSERT_TRUE(b) << t.name;
            EXPECT_EQ(b->isChecked(), t.tool == tool) << how << ": " << t.name;
            EXPECT_EQ(ButtonBackground(b), t.tool == tool ? qRgb(26, 99, 166) : qRgb(58, 64, 78)) << how << ": " << t.name;
        }
    };
    for (const auto& t : tools) {
        // The layer Move tool is the tile layer's.
        if (t.tool == TFormSceneEditor::stLayerMove) editor()->SetActiveLayer(0);
        EXPECT_EQ(button(t.name)->text(), t.caption);
        // Clicked through the real button, so the tool, the checked states and the colours all
        // have to follow from one signal.
        button(t.name)->click();
        EXPECT_EQ(editor()->CurrentTool, t.tool) << t.name;
        expectDown(t.tool, t.name);
    }
    // Back to the object layer before the keys are tried, since the loop above ended on the tile
    // layer for the Move tool.
    editor()->SetActiveLayer(1);
    // Keys 1 to 6 choose the same tools (5 is Pan, 6 the route tool).
    const std::pair<int, int> keys[] = {{Qt::Key_1, TFormSceneEditor::stSelect}, {Qt::Key_2, TFormSceneEditor::stPlace},
                                        {Qt::Key_3, TFormSceneEditor::stShape},  {Qt::Key_4, TFormSceneEditor::stZone},
                                        {Qt::Key_5, TFormSceneEditor::stPan},    {Qt::Key_6, TFormSceneEditor::stPath}};
    for (const auto& [k, tool] : keys) {
        canvas()->setFocus();
        EXPECT_TRUE(key(k)) << k;
        EXPECT_EQ(editor()->CurrentTool, tool) << k;
        // Subtracting Key_0 turns the key code back into its digit, so a failure names the key
        // that was pressed.
        expectDown(tool, "key " + std::to_string(k - Qt::Key_0));
    }
    EXPECT_EQ(button("btToolPan")->toolTip(), "Pan the view (5, or hold Space)");
}

TEST_F(SceneToolbarWindow, ZoomButtonsMoveTheZoomAndItsLabel) {
    EXPECT_EQ(zoomLabel(), "100%");
    for (int i = 0; i < 3; ++i) button("btZoomIn")->click();
    // Each click multiplies by 1.25, so three give 1.953125 and the label says 195%. One click out
    // divides once: 1.5625, shown as 156%.
    EXPECT_NEAR(doc().editorZoom, 1.953125, 1e-9);
    EXPECT_EQ(zoomLabel(), "195%") << "1.25 cubed, rounded";
    button("btZoomOut")->click();
    EXPECT_EQ(zoomLabel(), "156%");
    button("btZoom1To1")->click();
    EXPECT_DOUBLE_EQ(doc().editorZoom, 1);
    EXPECT_EQ(zoomLabel(), "100%");
    // A fixed canvas size keeps the fitted zoom independent of the window. The expected value is
    // 800 / 360 = 2.2222, which the label shows as 222%.
    editor()->pbCanvas->resize(896, 736);
    button("btZoomFit")->click();
    EXPECT_NEAR(doc().editorZoom, 800.0 / 360, 1e-9);
    EXPECT_EQ(zoomLabel(), "222%");
    EXPECT_TRUE(editor()->StatusText().endsWith("zoom 222%")) << editor()->StatusText().toStdString();

    // Without a room the buttons do nothing.
    editor()->CloseAll();
    // From here on there is no current room, so doc() mustn't be used; the status line has to read
    // as it does for no room at zoom 1.
    ASSERT_FALSE(editor()->CurrentTab);
    for (const char* name : {"btZoomIn", "btZoomOut", "btZoomFit", "btZoom1To1"}) button(name)->click();
    EXPECT_EQ(editor()->StatusText(), SceneStatusReadOut(nullptr, 0, 1));
}

TEST_F(SceneToolbarWindow, ViewItemsFlipTheirFlagsAndRepaint) {
    // The order is that of ViewFlags: item i flips flag i, and defaults below runs in the same
    // order.
    const char* names[] = {"miViewSnap",      "miViewGrid",  "miViewCam",    "miViewBounds",
                           "miViewColliders", "miViewNames", "miViewGizmos", "miViewObjSnap"};
    const bool defaults[] = {true, true, true, true, false, false, true, true};
    PaintCounter paints;
    canvas()->installEventFilter(&paints);
    for (int i = 0; i < 8; ++i) {
        QAction* a = item(names[i]);
        ASSERT_TRUE(a) << names[i];
        EXPECT_TRUE(a->isCheckable());
        EXPECT_EQ(a->isChecked(), defaults[i]) << names[i];
        // Lets paints already waiting happen first, so that the count starting at zero sees only
        // those caused by the trigger.
        QTest::qWait(1);
        paints.Count = 0;
        a->trigger();
        EXPECT_EQ(editor()->ViewFlags[static_cast<size_t>(i)], !defaults[i]) << names[i];
        EXPECT_EQ(a->isChecked(), !defaults[i]) << names[i];
        QTest::qWait(1);
        EXPECT_GT(paints.Count, 0) << names[i] << ": the canvas repaints";
        // The second trigger puts the flag back, so each item is tested with all the others at
        // their defaults.
        a->trigger();
        EXPECT_EQ(editor()->ViewFlags[static_cast<size_t>(i)], defaults[i]) << names[i];
    }
    canvas()->removeEventFilter(&paints);
    // The button opens the menu under itself.
    button("btView")->click();
    EXPECT_TRUE(editor()->pmView->isVisible());
    editor()->pmView->hide();
}

TEST_F(SceneToolbarWindow, CanvasMenuEnablesByTheSelection) {
    // Nothing selected, clipboard empty: only "Select all in the layer".
    rightClick(onCanvas(200, 200));
    // The click landed on an empty spot, so it selected nothing and the items below are judged by
    // an empty selection.
    EXPECT_TRUE(selection().isEmpty());
    for (const char* name : {"miCut", "miCopy", "miPaste", "miDuplicate", "miDelete", "miBringFront", "miAlign",
                             "miMoveToLayer", "miSnapToGrid"})
        EXPECT_FALSE(item(name)->isEnabled()) << name;
    EXPECT_TRUE(item("miSelectAll")->isEnabled());
    // Route items are hidden without a route, not merely disabled like the others.
    EXPECT_FALSE(item("miPathReverse")->isVisible());

    // Right-clicking the door selects it; then one object is not enough to align.
    rightClick(onCanvas(0, 0));
    EXPECT_EQ(selection(), QList<std::int32_t>{door().id});
    for (const char* name : {"miCut", "miCopy", "miDuplicate", "miDelete", "miBringFront", "miMoveToLayer", "miSnapToGrid"})
        EXPECT_TRUE(item(name)->isEnabled()) << name;
    EXPECT_FALSE(item("miAlign")->isEnabled());
    EXPECT_FALSE(item("miPaste")->isEnabled()) << "the clipboard is empty";
    item("miCopy")->trigger();
    // The menu is opened again because Paste was last judged while the clipboard was empty.
    rightClick(onCanvas(0, 0));
    EXPECT_TRUE(item("miPaste")->isEnabled());

    // On the tile layer nothing takes objects.
    editor()->SetActiveLayer(0);
    rightClick(onCanvas(200, 200));
    // The clipboard still holds the door copied above, so it is the tile layer alone that turns
    // Paste off.
    EXPECT_FALSE(item("miPaste")->isEnabled());
    EXPECT_FALSE(item("miSelectAll")->isEnabled());
    EXPECT_FALSE(item("miMoveToLayer")->isEnabled());
}

TEST_F(SceneToolbarWindow, RouteItemsFollowTheClickedNode) {
    TSceneElement* route = addRoute(160, 64);
    // The id is kept because the pointer may not survive the edits below.
    const std::int32_t routeId = route->id;
    selection() = {routeId};
    // On the line between nodes: shown, node item disabled.
    rightClick(onCanvas(184, 64));
    EXPECT_EQ(selection(), QList<std::int32_t>{routeId});
    EXPECT_TRUE(item("miPathReverse")->isVisible());
    EXPECT_TRUE(item("miPathDeleteNode")->isVisible());
    EXPECT_FALSE(item("miPathDeleteNode")->isEnabled());
    EXPECT_TRUE(item("miPathReverse")->isEnabled());

    // On the middle node: that node goes, and the menu forgets it.
    const QString before = doc().AsText();
    const qsizetype stepsBefore = steps();
    // Not done through rightClick(), which hides the menu right away: here the item is triggered
    // while the menu is still open on the clicked node.
    QTest::mouseClick(canvas(), Qt::RightButton, {}, onCanvas(208, 64));
    EXPECT_TRUE(item("miPathDeleteNode")->isEnabled());
    item("miPathDeleteNode")->trigger();
    editor()->pmCanvas->hide();
    // Looked up again by id, since deleting a node may have put a different element in place of
    // the old one.
    route = doc().FindElement(routeId);
    ASSERT_TRUE(route);
    ASSERT_EQ(route->points.size(), 2u);
    // Position plus point gives the place on the canvas whatever the element's origin is now. The
    // node at 208 is gone, so the second one is the former last, 160 + 96 = 256.
    EXPECT_EQ(route->x + route->points[1].X, 256);
    // -1 means no node is remembered, and that is why triggering the item again below changes
    // nothing.
    EXPECT_EQ(editor()->MenuNode, -1);
    expectOneStep(before, stepsBefore);
    item("miPathDeleteNode")->trigger();  // nothing remembered: nothing happens
    EXPECT_EQ(doc().FindElement(routeId)->points.size(), 2u);

    item("miPathReverse")->trigger();
    route = doc().FindElement(routeId);
    // After the reversal the route starts at its far end, so the first node is now the one at 256.
    EXPECT_EQ(route->x + route->points[0].X, 256);
}

TEST_F(SceneToolbarWindow, CanvasMenuItemsRunTheirOperations) {
    // The layer now holds the door, a and b, in that order. Every case below counts on this
    // starting order.
    const std::int32_t a = AddTestBox(64, 64)->id, b = AddTestBox(128, 96)->id;
    const std::int32_t doorId = door().id;
    // Lists the layer in its stored order, back to front, so the results of the ordering items can
    // be compared directly.
    const auto ids = [&] {
        QList<std::int32_t> out;
        for (const auto& e : objects().elements) out << e->id;
        return out;
    };
    // Each case begins again from door, a, b. Bringing the door to the front gives a, b, door,
    // while bringing it one step forward gives a, door, b. Sending b to the back gives b, door, a.
    // For the alignments b moves from (128, 96) to a's left edge or top, both 64.
    const struct {
        const char* item;
        QList<std::int32_t> selected;
        std::function<void()> check;
    } cases[] = {
        {"miDuplicate", {a}, [&] {
             ASSERT_EQ(objects().elements.size(), 4u);
             const TSceneElement& copy = *objects().elements.back();
             // The duplicate is set off by 16 in both directions from a, so 64 becomes 80.
             EXPECT_EQ(copy.x, 80);
             EXPECT_EQ(copy.y, 80);
             EXPECT_EQ(selection(), QList<std::int32_t>{copy.id});
         }},
        {"miDelete", {a}, [&] { EXPECT_EQ(ids(), (QList<std::int32_t>{doorId, b})); }},
        {"miCut", {b}, [&] {
             EXPECT_EQ(ids(), (QList<std::int32_t>{doorId, a}));
             EXPECT_FALSE(editor()->Clipboard.IsEmpty());
         }},
        {"miBringFront", {doorId}, [&] { EXPECT_EQ(ids(), (QList<std::int32_t>{a, b, doorId})); }},
        {"miSendBack", {b}, [&] { EXPECT_EQ(ids(), (QList<std::int32_t>{b, doorId, a})); }},
        {"miBringForward", {doorId}, [&] { EXPECT_EQ(ids(), (QList<std::int32_t>{a, doorId, b})); }},
        {"miSendBackward", {a}, [&] { EXPECT_EQ(ids(), (QList<std::int32_t>{a, doorId, b})); }},
        {"miAlignLeft", {a, b}, [&] { EXPECT_EQ(doc().FindElement(b)->x, 64); }},
        {"miAlignTop", {a, b}, [&] { EXPECT_EQ(doc().FindElement(b)->y, 64); }},
        {"miSelectAll", {}, [&] { EXPECT_EQ(selection().size(), 3); }},
    };
    for (const auto& c : cases) {
        const QString start = doc().AsText();
        selection() = c.selected;
        editor()->SelectionChanged();
        // Brings the items up to date with the new selection without opening the menu; otherwise
        // the enabled state checked below would be that of the previous case.
        editor()->SyncCanvasMenu();
        QAction* action = item(c.item);
        ASSERT_TRUE(action) << c.item;
        EXPECT_TRUE(action->isEnabled()) << c.item;
        action->trigger();
        c.check();
        // Select all leaves the text as it was, so there is nothing to undo. For the rest, one
        // undo must restore the text exactly: an operation recorded as two steps would stop
        // halfway.
        if (doc().AsText() != start) {
            editor()->Undo();
            EXPECT_EQ(doc().AsText(), start) << c.item << ": one undo step";
        }
        // Ends at the first failing case, because the next would start from a wrong order. The
        // check is needed here since a failed assertion inside a case's lambda leaves only that
        // lambda.
        if (testing::Test::HasFailure()) FAIL() << "at " << c.item;
    }
}

TEST_F(SceneToolbarWindow, LogicAndGenerateButtons) {
    EXPECT_TRUE(button("btLogic"));
    EXPECT_EQ(button("btLogic")->text(), "Logic");
    // Generate on a room whose own switch is off still writes its file and warns.
    doc().generate = false;
    button("btGenerate")->click();
    // The expected name comes from the generator itself, so the test doesn't depend on how room
    // names are turned into file names.
    const QString file = uSceneCodeGen::RoomFileName(doc());
    EXPECT_TRUE(QFileInfo::exists(path("Code/" + file))) << file.toStdString();
    EXPECT_TRUE(editor()->StatusText().contains("WARNING: \"Generate .kvo\" is off for this room"))
        << editor()->StatusText().toStdString();
    // Generating only writes a file and must not mark the room as changed. The switch above was
    // set directly on the document, so it didn't mark it either.
    EXPECT_FALSE(editor()->CurrentTab->Document.Modified);
}
