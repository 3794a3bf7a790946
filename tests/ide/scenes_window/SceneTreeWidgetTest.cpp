// The scene tree in the real window: its rows for a room, clicks on them,
// the tree following a selection made elsewhere, and undo giving the rows back.
#include "scenes/editor/uSceneToolbarText.h"
#include "SceneWindowSupport.h"

#include "scenes/widgets/uSceneTreeView.h"

#include <QLabel>
#include <QLineEdit>
#include <QToolButton>
#include <QTest>

namespace {
// Fixture that saves a small scene to disk, opens it in the real editor and drives its tree with
// mouse events. The scene has two object layers, Ground (index 0, with rock) and Actors (index 1,
// with hero and coin), which gives seven rows: Front, Actors, hero, coin, Ground, rock, Back. Row
// numbers and layer indices therefore run in opposite directions, and the tests look up most rows
// by name or layer index.
class SceneTreeWidget : public SceneWindowFixture {
protected:
    void SetUp() override {
        SceneWindowFixture::SetUp();
        TSceneDocument d;
        d.name = "Tree";
        d.worldWidth = 320;
        d.worldHeight = 240;
        addObjects(d, d.AddLayer("Ground", lkEntities), {"rock"});
        addObjects(d, d.AddLayer("Actors", lkEntities), {"hero", "coin"});
        // The local document only feeds the file; the tests then check doc(), which the editor has
        // loaded from it.
        d.SaveToFile(write("Scenes/Tree.scn"));
        TProjectNode* node = manager->AddSceneFile(path("Scenes/Tree.scn"), root("Scenes")->ID);
        editor()->resize(1000, 700);
        editor()->show();
        editor()->OpenScene(node);
        // Handles the events queued by showing and opening, so that row rectangles are settled
        // before a test aims clicks at them.
        QCoreApplication::processEvents();
    }
    static void addObjects(TSceneDocument& d, TSceneLayer* layer, std::initializer_list<const char*> names) {
        for (const char* name : names) {
            auto el = std::make_unique<TSceneElement>();
            // The id comes from the document itself so that each object has its own, which idOf
            // and rowOf rely on.
            el->id = d.NewElementId();
            el->kind = ekSprite;
            el->name = name;
            layer->elements.push_back(std::move(el));
        }
    }
    TSceneTreeView* tree() { return editor()->vstScene; }
    const std::vector<TSceneTreeRow>& rows() { return tree()->Model()->Rows().Rows; }
    // Gives 0 when no object has the name; with duplicates, the one in the backmost layer wins.
    std::int32_t idOf(const char* name) {
        for (const auto& l : doc().layers)
            for (const auto& el : l->elements)
                if (el->name == name) return el->id;
        return 0;
    }
    QRect rectOfRow(int row) { return tree()->visualRect(tree()->Model()->IndexOfRow(row)); }
    // Looked up afresh on each call, because filtering, moving and undoing change row numbers.
    int rowOf(const char* name) { return RowOfElement(doc(), tree()->Model()->Rows(), idOf(name)); }
    // A negative x means the middle of the row; tests pass a viewport x to hit the eye or a
    // button. The fixed 8 pixels below the top fall inside even the lowest row, which is 20 high.
    // A failed assertion leaves only this helper, and the calling test runs on.
    void click(int row, int x = -1, Qt::KeyboardModifiers modifiers = {}) {
        const QRect r = rectOfRow(row);
        ASSERT_TRUE(r.isValid());
        QTest::mouseClick(tree()->viewport(), Qt::LeftButton, modifiers, QPoint(x < 0 ? r.center().x() : x, r.top() + 8));
    }
    // Points into the model's own row list, so tests can compare it with the address of an entry
    // in rows(). Don't keep it across a change that rebuilds the rows.
    const TSceneTreeRow* currentRow() { return tree()->Model()->RowOf(tree()->currentIndex()); }
};
}  // namespace

TEST_F(SceneTreeWidget, ShowsTheLayersFrontFirstWithTheirObjectsAndRowHeights) {
    ASSERT_NE(tree(), nullptr);
    // Each entry is row kind, layer index, object index, with -1 where an index does not apply.
    // Layers run from the highest index down, while objects keep their stored order.
    const std::vector<TSceneTreeRow> expected = {{strFront, -1, -1}, {strLayer, 1, -1}, {strObject, 1, 0},
                                                 {strObject, 1, 1}, {strLayer, 0, -1}, {strObject, 0, 0},
                                                 {strBack, -1, -1}};
    EXPECT_EQ(rows(), expected);
    const int heights[] = {20, 40, 24, 24, 40, 24, 20};
    for (int i = 0; i < 7; ++i) EXPECT_EQ(rectOfRow(i).height(), heights[i]) << "row " << i;
    // Object rows sit under their layer, every row starts at the left edge.
    EXPECT_EQ(tree()->Model()->rowCount(tree()->Model()->IndexOfRow(1)), 2);
    EXPECT_EQ(rectOfRow(2).left(), rectOfRow(1).left());

    // Only coin contains "co" (rock has "oc"), so hero and rock drop out and 7 rows become 5. Coin
    // moves up to row 2 but keeps object index 1, its place in the layer and not among the visible
    // rows.
    editor()->edSceneFilter->setText("co");
    EXPECT_EQ(rows().size(), 5u);
    EXPECT_EQ(rows()[2], (TSceneTreeRow{strObject, 1, 1}));
}

TEST_F(SceneTreeWidget, ClicksSelectObjectsAndTheActiveLayer) {
    click(rowOf("coin"));
    EXPECT_EQ(editor()->CurrentTab->Selection.Ids, QList<std::int32_t>{idOf("coin")});
    EXPECT_EQ(doc().editorLayer, 1);
    EXPECT_EQ(editor()->StatusText(), "Tree     world 320x240 px     2 layers     3 objects     1 selected     zoom 100%");

    click(rowOf("rock"), -1, Qt::ControlModifier);
    // The ids stand in the order of the clicks, and a selection may span layers.
    EXPECT_EQ(editor()->CurrentTab->Selection.Ids, (QList<std::int32_t>{idOf("coin"), idOf("rock")}));
    EXPECT_EQ(currentRow(), &rows()[rowOf("rock")]);

    // An x of 120 is clear of the eye at the left end and of the buttons in the last 100 pixels.
    click(RowOfLayer(tree()->Model()->Rows(), 0), 120);
    EXPECT_EQ(doc().editorLayer, 0);

    // The eye hides without an undo step; the modified mark says so.
    const std::size_t depth = editor()->CurrentTab->History.UndoStack.size();
    click(rowOf("hero"), 12);
    EXPECT_FALSE(doc().FindElement(idOf("hero"))->visible);
    EXPECT_EQ(editor()->CurrentTab->History.UndoStack.size(), depth);
    EXPECT_TRUE(doc().Modified);
}

TEST_F(SceneTreeWidget, FollowsASelectionMadeElsewhereUnfoldingItsLayer) {
    const QModelIndex ground = tree()->Model()->IndexOfRow(RowOfLayer(tree()->Model()->Rows(), 0));
    tree()->collapse(ground);
    EXPECT_TRUE(editor()->CurrentTab->FoldedLayers.contains("Ground"));
    // Selected through the editor, since a row inside a folded layer has no rectangle to click.
    editor()->SelectElement(idOf("rock"));
    EXPECT_TRUE(tree()->isExpanded(ground));
    EXPECT_FALSE(editor()->CurrentTab->FoldedLayers.contains("Ground"));
    EXPECT_EQ(currentRow(), &rows()[rowOf("rock")]);
    // Following the selection selects nothing more.
    EXPECT_EQ(editor()->CurrentTab->Selection.Ids, QList<std::int32_t>{idOf("rock")});
}

TEST_F(SceneTreeWidget, TheLayerButtonsAreUndoSteps) {
    const std::vector<TSceneTreeRow> before = rows();
    const QString text = doc().AsText();
    const int ground = RowOfLayer(tree()->Model()->Rows(), 0);
    // The buttons fill the last 100 pixels in steps of 24, and 12 more reaches the middle of one.
    // Duplicate starts at 48, so in a viewport 300 wide the click lands at 300 - 100 + 48 + 12 =
    // 260.
    click(ground, tree()->viewport()->width() - 100 + 48 + 12);  // duplicate
    ASSERT_EQ(doc().layers.size(), 3u);
    EXPECT_EQ(doc().layers[1]->name, "Ground copy");
    // The copy brings its own layer row and a copy of rock: 7 + 2 = 9.
    EXPECT_EQ(rows().size(), before.size() + 2);
    run("scenes.undo");
    // With the rows back as they were, the row number in ground is valid again for the next click.
    EXPECT_EQ(rows(), before);
    EXPECT_EQ(doc().AsText(), text);

    click(ground, tree()->viewport()->width() - 100 + 12);  // forward
    EXPECT_EQ(doc().layers[1]->name, "Ground");
    run("scenes.undo");
    EXPECT_EQ(rows(), before);

    // Deleting asks first; No keeps the layer.
    uPrompts::SetConfirmDestructiveHandler([](const QString&, const QString&) { return false; });
    click(ground, tree()->viewport()->width() - 100 + 72 + 12);
    EXPECT_EQ(doc().layers.size(), 2u);
    uPrompts::SetConfirmDestructiveHandler([](const QString&, const QString&) { return true; });
    click(ground, tree()->viewport()->width() - 100 + 72 + 12);
    // The handler outlives the test, so it is reset before the next assertion that could return
    // early.
    uPrompts::SetConfirmDestructiveHandler(nullptr);
    ASSERT_EQ(doc().layers.size(), 1u);
    EXPECT_EQ(rows().size(), 5u);
    run("scenes.undo");
    EXPECT_EQ(rows(), before);
    EXPECT_EQ(doc().AsText(), text);
}

TEST_F(SceneTreeWidget, TheReadOutKeepsAFreshMessage) {
    editor()->RefreshStatusLine();
    EXPECT_TRUE(editor()->StatusText().startsWith("Tree     world 320x240 px"));
    editor()->SetStatus("A scene needs at least one layer.");
    editor()->RefreshStatusLine();
    EXPECT_EQ(editor()->StatusText(), "A scene needs at least one layer.");
    editor()->CloseAll();
    editor()->SetStatus("");
    editor()->RefreshStatusLine();
    EXPECT_EQ(editor()->StatusText(), SceneStatusReadOut(nullptr, 0, 1));
}

namespace {
// Delivers the event at once, so its effect can be checked on return. The buttons argument is what
// is held after the event, hence none for a release.
void sendMouse(QWidget* to, QEvent::Type type, QPoint at, Qt::MouseButtons buttons) {
    QMouseEvent e(type, at, to->mapToGlobal(at), Qt::LeftButton, buttons, Qt::NoModifier);
    QApplication::sendEvent(to, &e);
}
}  // namespace

TEST_F(SceneTreeWidget, DraggingALayerRowReordersTheLayers) {
    // The target point is worked out by the caller before the press, so it refers to the layout as
    // it was before the drag.
    const auto drag = [&](int fromRow, QPoint to) {
        const QPoint from(120, rectOfRow(fromRow).top() + 8);
        sendMouse(tree()->viewport(), QEvent::MouseButtonPress, from, Qt::LeftButton);
        sendMouse(tree()->viewport(), QEvent::MouseMove, to, Qt::LeftButton);
        sendMouse(tree()->viewport(), QEvent::MouseButtonRelease, to, Qt::NoButton);
    };
    const QString text = doc().AsText();
    // Onto its own gap: nothing changes and no step is taken.
    drag(RowOfLayer(tree()->Model()->Rows(), 0), QPoint(120, rectOfRow(6).center().y()));
    EXPECT_EQ(doc().AsText(), text);
    EXPECT_TRUE(editor()->CurrentTab->History.UndoStack.empty());

    // The back layer dragged above the front row becomes the front one.
    drag(RowOfLayer(tree()->Model()->Rows(), 0), QPoint(120, rectOfRow(0).center().y()));
    ASSERT_EQ(doc().layers[1]->name, "Ground");
    EXPECT_EQ(doc().editorLayer, 1);
    EXPECT_EQ(editor()->StatusText(), "Layer \"Ground\" moved.");
    // Ground now has index 1, so its row follows Front directly, with rock below it.
    EXPECT_EQ(rows()[1], (TSceneTreeRow{strLayer, 1, -1}));
    EXPECT_EQ(rows()[2], (TSceneTreeRow{strObject, 1, 0}));
    EXPECT_EQ(editor()->CurrentTab->History.UndoStack.size(), 1u);
    run("scenes.undo");
    EXPECT_EQ(doc().AsText(), text);
}

TEST_F(SceneTreeWidget, DraggingAnObjectRowMovesItToAnotherObjectLayer) {
    const std::int32_t coin = idOf("coin");
    const auto drag = [&](QPoint to) {
        const QPoint from(150, rectOfRow(rowOf("coin")).center().y());
        sendMouse(tree()->viewport(), QEvent::MouseButtonPress, from, Qt::LeftButton);
        sendMouse(tree()->viewport(), QEvent::MouseMove, to, Qt::LeftButton);
        sendMouse(tree()->viewport(), QEvent::MouseButtonRelease, to, Qt::NoButton);
    };
    // Over a marker row nothing moves; the press only made its layer the active one.
    drag(QPoint(150, rectOfRow(0).center().y()));
    EXPECT_EQ(doc().layers[1]->elements.size(), 2u);
    EXPECT_TRUE(editor()->CurrentTab->History.UndoStack.empty());
    // Taken after the first drag, because the press may change the active layer without a step
    // that undo could take back.
    const QString text = doc().AsText();

    drag(QPoint(150, rectOfRow(rowOf("rock")).center().y()));
    TSceneLayer* layer = nullptr;
    ASSERT_NE(doc().FindElement(coin, &layer), nullptr);
    EXPECT_EQ(layer->name, "Ground");
    EXPECT_EQ(rows().size(), 7u);
    // Coin has left Actors, so only Front, Actors and hero come before Ground, whose row goes from
    // 4 to 3.
    EXPECT_EQ(rows()[3], (TSceneTreeRow{strLayer, 0, -1}));
    run("scenes.undo");
    EXPECT_EQ(doc().AsText(), text);
}

TEST_F(SceneTreeWidget, TheHeadsButtonsAddLayersEachOneStep) {
    auto* objects = editor()->findChild<QToolButton*>("btLayerAddObj");
    auto* image = editor()->findChild<QToolButton*>("btLayerAddImage");
    ASSERT_NE(objects, nullptr);
    ASSERT_NE(image, nullptr);
    QString before = doc().AsText();
    objects->click();
    ASSERT_EQ(doc().layers.size(), 3u);
    // The number in the name matches the new layer count: 3 here, 4 for the image layer below.
    EXPECT_EQ(doc().layers[2]->name, "Objects 3");
    EXPECT_EQ(doc().editorLayer, 2);
    EXPECT_EQ(*currentRow(), (TSceneTreeRow{strLayer, 2, -1}));
    expectOneStep(before, "+ Objects");

    // An image goes right in front of the active layer.
    doc().editorLayer = 0;
    // Read again because the active layer was just set directly, outside the undo history.
    before = doc().AsText();
    image->click();
    ASSERT_EQ(doc().layers.size(), 4u);
    EXPECT_EQ(doc().layers[1]->name, "Image 4");
    EXPECT_EQ(doc().layers[1]->kind, lkImage);
    expectOneStep(before, "+ Image");
    EXPECT_NE(editor()->findChild<QLabel*>("lblSceneFoot"), nullptr);
}
