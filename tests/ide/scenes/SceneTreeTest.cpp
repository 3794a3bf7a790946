// The scene tree's rows, hot zones, drops, texts and colours, and the layer
// operations it runs, each one undo step.
#include "scenes/editor/uSceneTreeRows.h"

#include "SceneInspectSupport.h"

#include <gtest/gtest.h>

namespace {
// The id must come from the document so that it is unique there. The layer owns the element, and
// the returned pointer is only good until the document is loaded again.
TSceneElement* addObject(TSceneDocument& doc, TSceneLayer* layer, const QString& name, const QString& tag = {}) {
    auto e = std::make_unique<TSceneElement>();
    e->id = doc.NewElementId();
    e->name = name;
    e->tag = tag;
    layer->elements.push_back(std::move(e));
    return layer->elements.back().get();
}

// Back to front: Ground (tiles), Things (player, coin tagged gold), Sky (image).
void threeLayers(TSceneDocument& doc) {
    // Starting from no layers fixes the indices the tests rely on: 0 is Ground, 1 is Things and 2
    // is Sky.
    doc.layers.clear();
    doc.AddLayer("Ground", lkTiles);
    TSceneLayer* things = doc.AddLayer("Things", lkEntities);
    addObject(doc, things, "player");
    addObject(doc, things, "coin", "gold");
    doc.AddLayer("Sky", lkImage);
    doc.editorLayer = 1;
    // Reading the room back from its own text puts it in the state of a loaded room, with Ground
    // marked as the scene map. Layer and element pointers taken before this line must not be used
    // after it.
    doc.LoadFromText(doc.AsText());
}

// Flattens each row to "kind:layer:index" so that a whole tree compares as one list. "1:1:0" is
// the first object of layer 1, and -1 stands where a row has no layer or no index.
QStringList kinds(const TSceneTreeRows& rows) {
    QStringList out;
    for (const auto& r : rows.Rows) out << QString("%1:%2:%3").arg(r.kind).arg(r.layer).arg(r.index);
    return out;
}

// Each test starts from the three layers and empty stacks. The clock is fixed at 0, so no result
// depends on how long a test takes. A call to step() binds a new edit step to the same document,
// history and room, and expectOneUndoStep needs the text taken just before the operation.
class SceneTree : public ::testing::Test {
protected:
    void SetUp() override { threeLayers(doc); }
    TSceneEditStep step() { return {doc, history, room}; }
    void expectOneUndoStep(const QString& before) { ExpectOneUndoStep(history, room, doc, before); }
    TSceneDocument doc;
    TSceneRoomHistory room;
    TSceneHistory history{[] { return 0; }};
    TSceneSelection selection;
    QStringList folded;
};
}  // namespace

TEST_F(SceneTree, RowsFrontFirstWithMarkersTemplatesAndFocus) {
    doc.AddPrefab("Coin");
    // Layers are listed from the highest index down, because the last layer is the front one,
    // while the objects inside a layer keep their stored order. The prefab adds the last two rows,
    // a heading and its template.
    const TSceneTreeRows rows = BuildSceneTreeRows(doc, "", folded, selection);
    EXPECT_EQ(kinds(rows), QStringList({"4:-1:-1", "0:2:-1", "0:1:-1", "1:1:0", "1:1:1", "0:0:-1", "5:-1:-1",
                                        "2:-1:-1", "3:-1:0"}));
    // Focus is a row number, not a layer index: row 0 is the front marker, row 1 is Sky and row 2
    // is Things, the active layer.
    EXPECT_EQ(rows.Focus, 2) << "the active layer without a selection";
    selection.SelectOnly(doc.layers[1]->elements[1]->id);
    // The selected coin is row 4, after Things and the player, and it takes the focus from the
    // active layer.
    EXPECT_EQ(BuildSceneTreeRows(doc, "", folded, selection).Focus, 4);
    EXPECT_EQ(SceneTreeRowHeight(strFront), 20);
    EXPECT_EQ(SceneTreeRowHeight(strLayer), 40);
    EXPECT_EQ(SceneTreeRowHeight(strObject), 24);
}

TEST_F(SceneTree, FilterAndFoldedLayers) {
    folded << "THINGS";
    TSceneTreeRows rows = BuildSceneTreeRows(doc, "", folded, selection);
    // Expanded is indexed by row like Focus, so entry 2 is the Things layer.
    EXPECT_FALSE(rows.Expanded[2]) << "folded, compared without case";
    // The filter is trimmed, ignores case and matches part of a text: "GOL" finds the coin by its
    // tag "gold". The player drops out, but the layer rows stay even when nothing in them matches,
    // as the "zzz" case shows.
    rows = BuildSceneTreeRows(doc, "  GOL ", folded, selection);
    EXPECT_EQ(kinds(rows), QStringList({"4:-1:-1", "0:2:-1", "0:1:-1", "1:1:1", "0:0:-1", "5:-1:-1"})) << "tag match";
    EXPECT_TRUE(rows.Expanded[2]) << "a filter expands every layer";
    rows = BuildSceneTreeRows(doc, "zzz", folded, selection);
    EXPECT_EQ(kinds(rows), QStringList({"4:-1:-1", "0:2:-1", "0:1:-1", "0:0:-1", "5:-1:-1"}));
    // Filtering expands the rows without touching the folded list, so the old fold is still there
    // once the filter is empty.
    EXPECT_FALSE(BuildSceneTreeRows(doc, "", folded, selection).Expanded[2]) << "clearing restores the fold";
    selection.SelectOnly(doc.layers[1]->elements[0]->id);
    rows = BuildSceneTreeRows(doc, "", folded, selection);
    EXPECT_TRUE(rows.Expanded[2]);
    // Building the rows changes the list passed in: the layer's name is taken out of it, so the
    // layer stays open after the selection is gone.
    EXPECT_TRUE(folded.isEmpty()) << "a selected object unfolds its layer";
}

TEST_F(SceneTree, HotZonesAndHints) {
    // The cases probe both edges of the zones in a row 300 wide. On the left, zone 1 covers x 4 to
    // 27, zone 2 covers 28 to 51 and zone 7 covers 52 to 69, the last only if the layer has
    // children. On the right, zones 3 to 6 start at 200 and follow each other every 24 pixels.
    // These end at y 22, while zone 1 still answers at y 30. An object row has only zones 1 and 2,
    // and the templates heading has none.
    const TSceneTreeRow layer{strLayer, 1, -1}, object{strObject, 1, 0}, head{strTemplatesHead, -1, -1};
    struct Case { TSceneTreeRow row; int x, y; bool children; int zone; };
    const Case cases[] = {
        {layer, 3, 5, true, 0},    {layer, 4, 5, true, 1},    {layer, 27, 30, true, 1},  {layer, 28, 5, true, 2},
        {layer, 51, 5, true, 2},   {layer, 52, 5, true, 7},   {layer, 69, 5, true, 7},   {layer, 60, 5, false, 0},
        {layer, 70, 5, true, 0},   {layer, 199, 5, true, 0},  {layer, 200, 5, true, 3},  {layer, 223, 22, true, 3},
        {layer, 224, 5, true, 4},  {layer, 248, 5, true, 5},  {layer, 272, 5, true, 6},  {layer, 295, 5, true, 6},
        {layer, 300, 5, true, 0},  {layer, 210, 23, true, 0}, {object, 10, 5, false, 1}, {object, 30, 5, false, 2},
        {object, 60, 5, false, 0}, {object, 210, 5, false, 0}, {head, 10, 5, false, 0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(SceneTreeHotZone(c.row, c.x, c.y, 300, c.children), c.zone) << c.row.kind << " x " << c.x << " y " << c.y;
    // The second argument tells an object from a layer. It matters for zone 1, where hiding an
    // object removes it from the game but hiding a layer only affects the canvas.
    EXPECT_EQ(SceneTreeZoneHint(1, true), "Hide it. A hidden OBJECT is not generated: it will not be in the game");
    EXPECT_EQ(SceneTreeZoneHint(1, false), "Show or hide the layer on this canvas only: the game still gets it");
    EXPECT_EQ(SceneTreeZoneHint(2, true), "Lock it: a locked layer or object cannot be selected or moved");
    EXPECT_EQ(SceneTreeZoneHint(3, false), "Move the layer forward (it paints over the ones below)");
    EXPECT_EQ(SceneTreeZoneHint(4, false), "Move the layer back");
    EXPECT_EQ(SceneTreeZoneHint(5, false), "Duplicate the layer with everything in it");
    EXPECT_EQ(SceneTreeZoneHint(6, false), "Delete the layer");
    EXPECT_EQ(SceneTreeZoneHint(7, false), "Fold or unfold the objects of this layer");
    EXPECT_EQ(SceneTreeZoneHint(0, false), "");
}

TEST_F(SceneTree, DropPositionsAndTheIndexTheyGive) {
    // Positions count the gaps between layers from the front, so three layers give 0 to 3. The
    // upper half of a layer row means the gap before it and the lower half the gap after it: layer
    // 2 gives 0 or 1, layer 0 gives 2 or 3. An object row gives the gap behind its whole layer,
    // here 2, even in its upper half. Rows past the layers and empty space below give 3, and a
    // pointer above the rows gives 0 whatever the row.
    const TSceneTreeRow front{strFront, -1, -1}, back{strBack, -1, -1}, l2{strLayer, 2, -1}, l0{strLayer, 0, -1},
        o1{strObject, 1, 0}, tmpl{strTemplate, -1, 0};
    struct Case { const TSceneTreeRow* row; bool upper, above; int pos; };
    const Case cases[] = {{&front, false, false, 0}, {&l2, true, false, 0}, {&l2, false, false, 1},
                          {&o1, true, false, 2},     {&l0, true, false, 2}, {&l0, false, false, 3},
                          {&back, true, false, 3},   {&tmpl, true, false, 3}, {nullptr, false, false, 3},
                          {nullptr, false, true, 0}, {&back, false, true, 0}};
    for (const Case& c : cases)
        EXPECT_EQ(SceneTreeDropPosition(c.row, c.upper, c.above, 3), c.pos) << (c.row ? c.row->kind : -1);
    // The gap counts from the front but the result is a layer index, which counts from the back.
    // Gap 0 of three layers is index 3, less one because layer 0 leaves its place below it, which
    // makes 2.
    EXPECT_EQ(LayerDropIndex(3, 0, 0), 2) << "back layer above the front row";
    EXPECT_EQ(LayerDropIndex(3, 2, 3), 0) << "front layer onto the back marker";
    // Layer 1 lies between gaps 1 and 2, so dropping it into either would change nothing, and -1
    // says so. An index outside the room gives -1 as well.
    EXPECT_EQ(LayerDropIndex(3, 1, 1), -1) << "its own gap above";
    EXPECT_EQ(LayerDropIndex(3, 1, 2), -1) << "its own gap below";
    EXPECT_EQ(LayerDropIndex(3, 5, 0), -1);
}

TEST_F(SceneTree, DroppingALayerIsOneStepAndItsOwnPlaceNone) {
    // Gap 1 is the layer's own place, so the message is empty and no undo step is left behind that
    // would undo nothing.
    EXPECT_EQ(DropSceneLayer(step(), 1, 1), "");
    EXPECT_TRUE(room.UndoStack.isEmpty());
    const QString before = doc.AsText();
    EXPECT_EQ(DropSceneLayer(step(), 0, 0), "Layer \"Ground\" moved.");
    EXPECT_EQ(doc.layers[2]->name, "Ground");
    // Layer 1 was active before the drop. The moved layer becomes the active one, at its new
    // index.
    EXPECT_EQ(doc.editorLayer, 2);
    expectOneUndoStep(before);
}

TEST_F(SceneTree, LayerRowTexts) {
    // Stands in for the project's node lookup: only node 7 exists, and an empty name means the
    // node cannot be found.
    auto names = [](std::int32_t id) { return id == 7 ? QString("level1") : QString(); };
    TSceneLayer tiles;
    tiles.kind = lkTiles;
    EXPECT_EQ(LayerRowText(tiles, names), "no tilemap");
    tiles.tilemapNodeID = 9;
    EXPECT_EQ(LayerRowText(tiles, names), "no tilemap") << "a node that is gone";
    tiles.tilemapNodeID = 7;
    tiles.offsetX = -8;
    tiles.offsetY = 4;
    EXPECT_EQ(LayerRowText(tiles, names), "level1 \u00b7 -8, 4");
    // A factor of 1 is left out. With only y changed the text says "parallax y", with only x
    // changed it gives the bare percentage, and with both changed it gives x/y. 0.254 is shown as
    // 25%.
    tiles.parallaxY = 0.5;
    EXPECT_EQ(LayerRowText(tiles, names), "level1 \u00b7 parallax y 50% \u00b7 -8, 4");
    tiles.parallaxY = 1.0;
    tiles.parallaxX = 0.254;
    EXPECT_EQ(LayerRowText(tiles, names), "level1 \u00b7 parallax 25% \u00b7 -8, 4");
    tiles.parallaxY = 2.0;
    EXPECT_EQ(LayerRowText(tiles, names), "level1 \u00b7 parallax 25/200% \u00b7 -8, 4");
    // The factors 0.254 and 2.0 are still set here; the text leaves them out for the scene map
    // alone.
    tiles.isSceneMap = true;
    EXPECT_EQ(LayerRowText(tiles, names), "level1 \u00b7 -8, 4") << "the scene map shows no parallax";
    TSceneLayer image;
    image.kind = lkImage;
    EXPECT_EQ(LayerRowText(image, names), "no image");
    image.imageNodeID = 7;
    EXPECT_EQ(LayerRowText(image, names), "level1 \u00b7 0, 0");
    EXPECT_EQ(LayerRowText(*doc.layers[1], names), "2 objects");
    doc.layers[1]->elements.pop_back();
    EXPECT_EQ(LayerRowText(*doc.layers[1], names), "1 object");
    doc.layers[1]->isDecor = true;
    doc.layers[1]->parallaxX = 0.5;
    EXPECT_EQ(LayerRowText(*doc.layers[1], names), "decor \u00b7 1 object \u00b7 parallax 50%");
    doc.layers[1]->parallaxY = std::numeric_limits<double>::quiet_NaN();
    EXPECT_EQ(LayerRowText(*doc.layers[1], names), "decor \u00b7 1 object \u00b7 parallax 50%") << "nan counts as 100";
}

TEST_F(SceneTree, FitTextToWidthCutsWithDots) {
    // Ten pixels a character makes the widths exact: "player" is 60 wide and the three dots are
    // 30.
    auto chars = [](const QString& t) { return static_cast<int>(t.size()) * 10; };
    EXPECT_EQ(FitTextToWidth("player", chars, 60), "player");
    // One pixel short, the dots take 30 of the 59 and leave 29, room for two letters. When not
    // even the dots fit, they are returned all the same.
    EXPECT_EQ(FitTextToWidth("player", chars, 59), "pl...");
    EXPECT_EQ(FitTextToWidth("player", chars, 30), "...");
    EXPECT_EQ(FitTextToWidth("player", chars, 5), "...");
}

TEST_F(SceneTree, BehaviourChipAndItsRoom) {
    TSceneElement& e = *doc.layers[1]->elements[0];
    EXPECT_EQ(BehaviourChipText(e), "");
    e.AddComponent("mystery");
    // The chip is named after the first component, so an unknown one there leaves it empty. Behind
    // a known one it is still counted, which gives the "+1" below.
    EXPECT_EQ(BehaviourChipText(e), "") << "the first behaviour is not known";
    e.components.clear();
    e.AddComponent("patrol");
    EXPECT_EQ(BehaviourChipText(e), "Patrol");
    e.AddComponent("mystery");
    EXPECT_EQ(BehaviourChipText(e), "Patrol +1");
    // 154 pixels is the least room that takes the chip; one pixel less and it is left out.
    EXPECT_TRUE(BehaviourChipFits(0, 154));
    EXPECT_FALSE(BehaviourChipFits(0, 153));
}

TEST_F(SceneTree, BackgroundAndIconColours) {
    const TSceneTreeRow layer{strLayer, 1, -1}, object{strObject, 1, 0}, front{strFront, -1, -1};
    // This call and the next differ only in the first flag, which wins over the second when both
    // are set. With no flag set at all, a layer row has the same colour as the front marker.
    EXPECT_EQ(SceneTreeRowBackground(layer, {true, true, false, true}), qRgb(58, 110, 158));
    EXPECT_EQ(SceneTreeRowBackground(layer, {false, true, false, true}), qRgb(47, 59, 82));
    EXPECT_EQ(SceneTreeRowBackground(object, {false, false, true, true}), qRgb(58, 64, 78));
    EXPECT_EQ(SceneTreeRowBackground(object, {false, false, false, true}), qRgb(45, 49, 59));
    EXPECT_EQ(SceneTreeRowBackground(front, {false, false, false, true}), qRgb(26, 28, 34));
    EXPECT_EQ(SceneTreeRowBackground(layer, {}), qRgb(26, 28, 34));
    EXPECT_EQ(SceneTreeIconColour(3, true), qRgb(75, 145, 215));
    EXPECT_EQ(SceneTreeIconColour(11, false), qRgb(214, 218, 226));
    EXPECT_EQ(SceneTreeIconColour(9, false), qRgb(154, 160, 174));
}

TEST_F(SceneTree, MoveLayerIsOneStepAndOutOfRangeNone) {
    // Layer 2 is already at the front, layer 0 already at the back, and layer 7 does not exist. A
    // refused move must not push a step.
    EXPECT_FALSE(MoveSceneLayer(step(), 2, 1));
    EXPECT_FALSE(MoveSceneLayer(step(), 0, -1));
    EXPECT_FALSE(MoveSceneLayer(step(), 7, 1));
    EXPECT_TRUE(room.UndoStack.isEmpty());
    const QString before = doc.AsText();
    ASSERT_TRUE(MoveSceneLayer(step(), 1, 1));
    EXPECT_EQ(doc.layers[2]->name, "Things");
    // The active layer follows the moved one, from index 1 to 2.
    EXPECT_EQ(doc.editorLayer, 2);
    EXPECT_TRUE(doc.Modified);
    expectOneUndoStep(before);
}

TEST_F(SceneTree, DuplicateGivesUniqueNamesNewIdsAndNoSceneMap) {
    // With blank originals the copies have no name to build on, so this checks that they still get
    // names, and different ones.
    doc.layers[1]->elements[0]->name = "";
    doc.layers[1]->elements[1]->name = "";
    ASSERT_TRUE(doc.layers[0]->isSceneMap);
    const QString before = doc.AsText();
    ASSERT_TRUE(DuplicateSceneLayer(step(), 1));
    ASSERT_EQ(doc.layers.size(), 4u);
    // The copy goes directly in front of its source, at index 2, which pushes Sky to 3.
    const TSceneLayer& copy = *doc.layers[2];
    EXPECT_EQ(copy.name, "Things copy");
    EXPECT_EQ(doc.editorLayer, 2);
    QStringList names;
    for (const auto& l : doc.layers)
        for (const auto& e : l->elements)
            if (!e->name.isEmpty()) names << e->name.toLower();
    EXPECT_EQ(names.size(), 2) << "both copies named";
    EXPECT_EQ(names.removeDuplicates(), 0) << names.join(",").toStdString();
    EXPECT_NE(copy.elements[0]->id, doc.layers[1]->elements[0]->id);
    expectOneUndoStep(before);
    ASSERT_TRUE(DuplicateSceneLayer(step(), 0));
    EXPECT_TRUE(doc.layers[0]->isSceneMap);
    // A copied flag would leave the room with two scene maps, so the copy of Ground, now at index
    // 1, must lose it.
    EXPECT_FALSE(doc.layers[1]->isSceneMap);
}

TEST_F(SceneTree, DeleteLayerAsksAndLooksTheLayerUpAgain) {
    EXPECT_EQ(DeleteLayerQuestion(*doc.layers[2]), "Delete layer \"Sky\" and everything in it?");
    EXPECT_EQ(DeleteLayerRefusal(doc), "");
    selection.SelectOnly(doc.layers[1]->elements[0]->id);
    // The layer is looked up by index and name together. If the layers changed while the question
    // was open, the name no longer fits the index and nothing is deleted.
    EXPECT_FALSE(DeleteSceneLayer(step(), 2, "Things", selection)) << "another layer took the index meanwhile";
    EXPECT_FALSE(DeleteSceneLayer(step(), 3, "Sky", selection));
    EXPECT_TRUE(room.UndoStack.isEmpty());
    doc.editorLayer = 2;
    const QString before = doc.AsText();
    ASSERT_TRUE(DeleteSceneLayer(step(), 2, "Sky", selection));
    // The active index pointed at the deleted layer and falls back to the last one left.
    EXPECT_EQ(doc.editorLayer, 1);
    // The selected object was in Things, which still exists, yet the selection is emptied.
    EXPECT_EQ(selection.SelectionCount(), 0);
    expectOneUndoStep(before);
    TSceneDocument one;
    one.AddLayer("Only", lkEntities);
    EXPECT_EQ(DeleteLayerRefusal(one), "A scene needs at least one layer.");
    TSceneEditStep only{one, history, room};
    // Index and name both fit here, so it is the layer count alone that refuses.
    EXPECT_FALSE(DeleteSceneLayer(only, 0, one.layers[0]->name, selection));
}
