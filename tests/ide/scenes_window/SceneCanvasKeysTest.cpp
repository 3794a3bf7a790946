// The canvas keys of the key map on the shown window: clipboard, duplicate,
// order, nudges, delete, tools, flips and zoom; each key that changes the
// room is one undo step, a key that changes nothing adds none.
#include "SceneCanvasSupport.h"

#include "shell/uIdeSubsystem.h"

#include <QLineEdit>

namespace {
class SceneCanvasKeys : public SceneCanvasTools {
protected:
    void SetUp() override {
        SceneCanvasTools::SetUp();
        // door (1) at 0,0; a, b, c shapes after it on the object layer.
        for (const char* name : {"a", "b", "c"}) {
            auto e = std::make_unique<TSceneElement>();
            e->id = doc().NewElementId();
            e->kind = ekShape;
            e->name = name;
            e->x = 64.0 * static_cast<double>(objects().elements.size());
            e->y = 32;
            objects().elements.push_back(std::move(e));
        }
    }
    QString order() {
        QString names;
        for (const auto& e : objects().elements) names += e->name + " ";
        return names.trimmed();
    }
    void select(std::initializer_list<int> indexes) {
        selection().clear();
        for (int i : indexes) selection() << objects().elements[static_cast<std::size_t>(i)]->id;
    }
};
}  // namespace

TEST_F(SceneCanvasKeys, OrderKeys) {
    struct Case {
        int key;
        std::initializer_list<int> selected;
        const char* order;  // "" when nothing may change
    } cases[] = {
        {Qt::Key_PageUp, {1}, "door b a c"},
        {Qt::Key_PageUp, {2, 3}, ""},  // already at the top
        {Qt::Key_PageDown, {2, 3}, "door b c a"},
        {Qt::Key_Home, {0, 1}, "b c door a"},
        {Qt::Key_End, {1, 3}, "a c door b"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.key);
        select(c.selected);
        const QString before = doc().AsText();
        const qsizetype stepsBefore = steps();
        EXPECT_TRUE(key(c.key));
        if (*c.order) {
            EXPECT_EQ(order(), c.order);
            expectOneStep(before, stepsBefore);
            editor()->Undo();
        } else {
            EXPECT_EQ(doc().AsText(), before);
            EXPECT_EQ(steps(), stepsBefore);
        }
    }
}

TEST_F(SceneCanvasKeys, ArrowsNudgeObjectsOrTheTileLayer) {
    select({1});
    TSceneElement& a = *objects().elements[1];
    const QString before = doc().AsText();
    // One snap step, Shift one pixel; nudges of one object within a second merge.
    key(Qt::Key_Right);
    key(Qt::Key_Right);
    key(Qt::Key_Down, Qt::ShiftModifier);
    EXPECT_EQ(a.x, 64 + 32);
    EXPECT_EQ(a.y, 33);
    EXPECT_EQ(steps(), 1);
    editor()->Undo();
    EXPECT_EQ(doc().AsText(), before);
    // On a tile layer the arrows move the layer and leave the objects alone.
    TProjectNode* map = tilemap("ground.map", 2, 2);
    doc().layers[0]->tilemapNodeID = map->ID;
    doc().snapX = 4;
    editor()->SetActiveLayer(0);
    key(Qt::Key_Left);
    EXPECT_EQ(doc().layers[0]->offsetX, -16) << "a tile of its map, not the room's snap";
    key(Qt::Key_Up, Qt::ShiftModifier);
    EXPECT_EQ(doc().layers[0]->offsetY, -1);
    EXPECT_EQ(objects().elements[1]->x, 64);
    doc().layers[0]->locked = true;
    key(Qt::Key_Left);
    EXPECT_EQ(editor()->StatusText(), "Layer \"Tiles\" is locked.");
    EXPECT_EQ(doc().layers[0]->offsetX, -16);
}

TEST_F(SceneCanvasKeys, ClipboardDuplicateAndDelete) {
    select({1, 2});
    // Cut and paste in the same room: back one snap step right and down.
    const QString before = doc().AsText();
    EXPECT_TRUE(key(Qt::Key_X, Qt::ControlModifier));
    EXPECT_EQ(order(), "door c");
    EXPECT_EQ(editor()->Clipboard.Items.size(), 2u);
    expectOneStep(before, 0);
    const QString cut = doc().AsText();
    EXPECT_TRUE(key(Qt::Key_V, Qt::ControlModifier));
    EXPECT_EQ(order(), "door c a b");
    EXPECT_EQ(objects().elements[2]->x, 64 + 16);
    EXPECT_EQ(objects().elements[2]->y, 32 + 16);
    EXPECT_EQ(selection().size(), 2);
    expectOneStep(cut, 1);
    // Pasted again: unique names.
    key(Qt::Key_V, Qt::ControlModifier);
    EXPECT_EQ(order(), "door c a b a2 b2");
    // Duplicate: beside the originals, one step.
    select({0});
    QString now = doc().AsText();
    EXPECT_TRUE(key(Qt::Key_D, Qt::ControlModifier));
    EXPECT_EQ(objects().elements.back()->name, "door2");
    EXPECT_EQ(objects().elements.back()->x, 16);
    expectOneStep(now, 3);
    // Ctrl+A takes the layer; Delete removes it all.
    EXPECT_TRUE(key(Qt::Key_A, Qt::ControlModifier));
    EXPECT_EQ(selection().size(), 7);
    now = doc().AsText();
    EXPECT_TRUE(key(Qt::Key_Delete));
    EXPECT_TRUE(objects().elements.empty());
    EXPECT_TRUE(selection().isEmpty());
    expectOneStep(now, 4);
    // Paste needs an object layer.
    editor()->SetActiveLayer(0);
    key(Qt::Key_V, Qt::ControlModifier);
    EXPECT_EQ(editor()->StatusText(), "Paste needs an object layer.");
    EXPECT_EQ(steps(), 5);
}

TEST_F(SceneCanvasKeys, CopiesGoIntoAnotherRoomAndNotIntoAnotherProject) {
    select({1});
    key(Qt::Key_C, Qt::ControlModifier);
    EXPECT_EQ(editor()->StatusText(), "1 object(s) on the clipboard.");
    editor()->OpenScene(other);
    editor()->SetActiveLayer(1);
    key(Qt::Key_V, Qt::ControlModifier);
    ASSERT_EQ(objects().elements.size(), 2u);
    EXPECT_EQ(objects().elements[1]->name, "a");
    EXPECT_EQ(objects().elements[1]->x, 64) << "same place in another room";
    // The project closes: its copies go with it.
    editor()->CloseAll();
    EXPECT_TRUE(editor()->Clipboard.IsEmpty());
}

TEST_F(SceneCanvasKeys, ToolFlipAndZoomKeys) {
    const struct {
        int key;
        int tool;
    } tools[] = {{Qt::Key_2, TFormSceneEditor::stPlace}, {Qt::Key_3, TFormSceneEditor::stShape},
                 {Qt::Key_4, TFormSceneEditor::stZone},  {Qt::Key_5, TFormSceneEditor::stPan},
                 {Qt::Key_6, TFormSceneEditor::stPath},  {Qt::Key_1, TFormSceneEditor::stSelect}};
    for (const auto& t : tools) {
        EXPECT_TRUE(key(t.key));
        EXPECT_EQ(editor()->CurrentTool, t.tool);
    }
    editor()->SetActiveLayer(0);
    EXPECT_EQ(editor()->CurrentTool, TFormSceneEditor::stLayerMove) << "a tile layer takes the layer Move tool";
    EXPECT_TRUE(key(Qt::Key_6));
    EXPECT_EQ(editor()->CurrentTool, TFormSceneEditor::stLayerMove) << "no Path tool on a tile layer";
    editor()->SetActiveLayer(1);
    EXPECT_EQ(editor()->CurrentTool, TFormSceneEditor::stSelect);
    // H flips the selected sprite; V of a selected route mirrors it.
    select({0});
    editor()->SelectionChanged();
    const QString before = doc().AsText();
    key(Qt::Key_H);
    EXPECT_TRUE(door().flipX);
    expectOneStep(before, 0);
    auto route = std::make_unique<TSceneElement>();
    route->id = doc().NewElementId();
    route->kind = ekPath;
    route->points = {{0, 0}, {0, 10}, {0, 40}};
    const std::int32_t id = route->id;
    objects().elements.push_back(std::move(route));
    selection() = {id};
    key(Qt::Key_V);
    const TSceneElement& r = *doc().FindElement(id);
    EXPECT_EQ(r.points[0].Y, 40);
    EXPECT_EQ(r.points[1].Y, 30);
    EXPECT_EQ(r.points[2].Y, 0);
    // + and - zoom by 1.25, Ctrl+0 back to 1.
    key(Qt::Key_Plus);
    EXPECT_DOUBLE_EQ(doc().editorZoom, 1.25);
    key(Qt::Key_Minus);
    key(Qt::Key_Minus);
    EXPECT_DOUBLE_EQ(doc().editorZoom, 0.8);
    key(Qt::Key_0, Qt::ControlModifier);
    EXPECT_DOUBLE_EQ(doc().editorZoom, 1);
}

TEST_F(SceneCanvasKeys, HAndVAreAClickOnFlipOfThePrimaryObjectOnly) {
    // door (a sprite) and an image, both selected, the image primary.
    auto picture = std::make_unique<TSceneElement>();
    picture->id = doc().NewElementId();
    picture->kind = ekImage;
    const std::int32_t imageId = picture->id;
    objects().elements.push_back(std::move(picture));
    editor()->SelectElement(door().id);
    editor()->CurrentTab->Selection.ToggleSelection(imageId);
    editor()->SelectionChanged();
    const TSceneElement& image = *doc().FindElement(imageId);
    qsizetype before = steps();
    QString text = doc().AsText();
    key(Qt::Key_H);
    EXPECT_TRUE(image.flipX);
    EXPECT_FALSE(door().flipX) << "the rest of the selection is left alone";
    expectOneStep(text, before);
    before = steps();
    text = doc().AsText();
    key(Qt::Key_V);
    EXPECT_TRUE(image.flipY);
    EXPECT_FALSE(door().flipY);
    expectOneStep(text, before);
    // A shape has no Flip buttons: nothing, no step.
    select({1});
    editor()->SelectionChanged();
    before = steps();
    key(Qt::Key_H);
    EXPECT_FALSE(objects().elements[1]->flipX);
    EXPECT_EQ(steps(), before);
}

TEST_F(SceneCanvasKeys, SixPicksThePathToolOnlyWithTheObjectTools) {
    key(Qt::Key_6);
    EXPECT_EQ(editor()->CurrentTool, TFormSceneEditor::stPath);
    key(Qt::Key_1);
    // No active layer: the object tools are hidden and the view pans.
    doc().editorLayer = -1;
    editor()->UpdateToolButtons();
    EXPECT_FALSE(editor()->btToolPath->isVisible());
    EXPECT_EQ(editor()->CurrentTool, TFormSceneEditor::stPan);
    key(Qt::Key_6);
    EXPECT_EQ(editor()->CurrentTool, TFormSceneEditor::stPan);
}

TEST_F(SceneCanvasKeys, CtrlGGeneratesTheRoomWithItsSwitchOnOrOff) {
    const QString file = path("Code/" + uSceneCodeGen::RoomFileName(doc()));
    for (const bool generate : {true, false}) {
        SCOPED_TRACE(generate ? "on" : "off");
        QFile::remove(file);
        doc().generate = generate;
        doc().worldWidth += 16;
        editor()->SetModified(editor()->CurrentTab, true);
        key(Qt::Key_G, Qt::ControlModifier);
        EXPECT_TRUE(QFileInfo::exists(file));
        EXPECT_FALSE(doc().Modified) << "saved first";
        const QString name = QFileInfo(file).fileName();
        EXPECT_EQ(editor()->StatusText(),
                  generate ? "Generated " + name + "   ->   import \"" + name + "\""
                           : "Generated " + name +
                                 "   -   WARNING: \"Generate .kvo\" is off for this room, so a Build will not refresh it.");
    }
    // From a text box too: Ctrl+G is one of the two keys it gives up.
    QFile::remove(file);
    auto* box = new QLineEdit(editor()->pnRight);
    box->show();
    QApplication::setActiveWindow(editor());
    box->setFocus();
    QTest::keyClick(box, Qt::Key_G, Qt::ControlModifier);
    EXPECT_TRUE(QFileInfo::exists(file));
    EXPECT_EQ(box->text(), "");
}
