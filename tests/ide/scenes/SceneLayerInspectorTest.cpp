// The LAYER section's help line and gap warnings, and its edits: the name
// as typed, offsets written per axis, opacity limited, new layers placed.
#include "scenes/editor/uSceneAssets.h"
#include "scenes/editor/uSceneLayerEdits.h"

#include "SceneInspectSupport.h"

#include <gtest/gtest.h>

namespace {
// A room with a tile layer at index 0 and an object layer at index 1. Edits go through step() or
// the three members it bundles, so a test can compare the text of doc and count the steps in room.
class SceneLayerInspector : public ::testing::Test {
protected:
    void SetUp() override {
        doc.layers.clear();
        tiles = doc.AddLayer("Back", lkTiles);
        doc.AddLayer("Things", lkEntities);
        doc.viewWidth = 320;
        // The load fills the document anew, so the pointer from AddLayer must not be used after
        // it; tiles is fetched again below.
        doc.LoadFromText(doc.AsText());  // as a room read from its file
        tiles = doc.layers[0].get();
    }
    TSceneEditStep step() { return {doc, history, room}; }
    TSceneDocument doc;
    TSceneLayer* tiles = nullptr;
    TSceneRoomHistory room;
    // The clock that history reads through its lambda. Tests move it by 100 between two edits that
    // are expected to merge into one undo step.
    std::int64_t now = 1000;
    TSceneHistory history{[this] { return now; }};
};
}  // namespace

TEST_F(SceneLayerInspector, GapWarnings) {
    tiles->isSceneMap = false;
    tiles->parallaxX = 2.0;
    // The room is 640 wide and the view 320, so the camera travels 320. At parallax 2.0 the layer
    // moves 640 and needs 640 + 320 = 960 px, more than the map's 640.
    EXPECT_EQ(LayerGapWarning(doc, *tiles, 640, 480),
              "Leaves gaps in X: the camera travels 320 px and this layer moves 640, so it needs 960 px from x <= 0 "
              "(map: 640 at 0). Turn on Wrap X or make the map bigger.");
    // At parallax 0.5 the layer moves 160 and needs 160 + 320 = 480 px: a map of 640 covers that,
    // one of 320 does not.
    tiles->parallaxX = 0.5;
    EXPECT_EQ(LayerGapWarning(doc, *tiles, 640, 480), "");
    EXPECT_NE(LayerGapWarning(doc, *tiles, 320, 480), "") << "a map only as wide as the screen";
    tiles->wrapX = true;
    EXPECT_EQ(LayerGapWarning(doc, *tiles, 320, 480), "");
    tiles->scrollSpeedY = 30;
    EXPECT_EQ(LayerGapWarning(doc, *tiles, 320, 480),
              "Scrolls by itself in Y without Wrap Y: sooner or later it leaves the screen. Turn on Wrap Y.");
    // The Y scroll is still set here, yet a size of 0 by 0 silences that warning too.
    EXPECT_EQ(LayerGapWarning(doc, *tiles, 0, 0), "") << "no picture known";
    tiles->isSceneMap = true;
    EXPECT_EQ(LayerGapWarning(doc, *tiles, 320, 480), "");
    // Starts as the opposite of the expected result, so the check fails if the call leaves the
    // flag unwritten.
    bool warning = true;
    EXPECT_TRUE(LayerHelpText(doc, tiles, 320, 480, warning).startsWith("Scene map: "));
    EXPECT_FALSE(warning);
    tiles->isSceneMap = false;
    // A warning takes the place of the usual help for the kind of layer, which returns once the
    // scroll speed is 0.
    EXPECT_TRUE(LayerHelpText(doc, tiles, 320, 480, warning).startsWith("Scrolls by itself in Y"));
    EXPECT_TRUE(warning);
    tiles->scrollSpeedY = 0;
    EXPECT_TRUE(LayerHelpText(doc, tiles, 320, 480, warning).startsWith("Tile layer. "));
    tiles->kind = lkImage;
    EXPECT_TRUE(LayerHelpText(doc, tiles, 320, 480, warning).startsWith("Image layer. "));
    EXPECT_TRUE(LayerHelpText(doc, doc.layers[1].get(), 0, 0, warning).startsWith("Object layer. "));
    doc.layers[1]->isDecor = true;
    EXPECT_TRUE(LayerHelpText(doc, doc.layers[1].get(), 0, 0, warning).startsWith("Decor layer: "));
    EXPECT_EQ(LayerHelpText(doc, nullptr, 0, 0, warning), "");
}

TEST_F(SceneLayerInspector, NameAsTypedOnTheLayerItWasFilledFor) {
    const QString before = doc.AsText();
    // The edit takes both the index and the name the section showed, and both must fit. Index 0
    // holds "Back", so a rename meant for "Things" is refused.
    EXPECT_FALSE(RenameSceneLayer(step(), 0, "Things", "x")) << "another layer took the index";
    EXPECT_FALSE(RenameSceneLayer(step(), 5, "Back", "x"));
    ASSERT_TRUE(RenameSceneLayer(step(), 0, "Back", "  Far back"));
    EXPECT_EQ(doc.layers[0]->name, "  Far back");
    ExpectOneUndoStep(history, room, doc, before);
}

TEST_F(SceneLayerInspector, OffsetsKeepTheAxisNotTouchedAndTakeNegatives) {
    tiles->offsetX = -8;
    const QString before = doc.AsText();
    // The box of X showed -8; only Y changes.
    ASSERT_TRUE(ChangeLayerOffset(doc, history, room, 0, -8, 0, -8, 12, -1));
    EXPECT_EQ(doc.layers[0]->offsetX, -8);
    EXPECT_EQ(doc.layers[0]->offsetY, 12);
    now += 100;
    // Only X differs this time, and -99999 is limited to -65535. Coming 100 after the first edit,
    // it joins the same undo step.
    ASSERT_TRUE(ChangeLayerOffset(doc, history, room, 0, -8, 12, -99999, 12, -1));
    EXPECT_EQ(doc.layers[0]->offsetX, -65535);
    ExpectOneUndoStep(history, room, doc, before);
    // Shown and new values are equal, so nothing is written, although the layer does not hold 5 in
    // either axis.
    EXPECT_FALSE(ChangeLayerOffset(doc, history, room, 0, 5, 5, 5, 5, -1));
}

TEST_F(SceneLayerInspector, OpacityAndNewLayers) {
    ChangeLayerOpacity(doc, history, room, 0, 300, -1);
    EXPECT_EQ(tiles->opacity, 255);
    ChangeLayerOpacity(doc, history, room, 0, -4, -1);
    EXPECT_EQ(tiles->opacity, 0);
    doc.editorLayer = 0;
    // The opacity changes above must not count in the one-step check below, so the stack is
    // emptied before the text is taken.
    room.UndoStack.clear();
    const QString before = doc.AsText();
    EXPECT_EQ(AddSceneLayer(step(), lkImage, 7), 1);
    // The number in the name is the count of layers including the new one, not its index: the
    // third layer sits at index 1.
    EXPECT_EQ(doc.layers[1]->name, "Image 3");
    EXPECT_EQ(doc.layers[1]->imageNodeID, 7);
    EXPECT_EQ(doc.editorLayer, 1);
    ExpectOneUndoStep(history, room, doc, before);
    EXPECT_EQ(AddSceneLayer(step(), lkTiles), 3);
    EXPECT_EQ(doc.layers[3]->name, "Tiles 4");
    EXPECT_EQ(AddSceneLayer(step(), lkEntities), 4);
    EXPECT_EQ(doc.layers[4]->name, "Objects 5");
}

TEST_F(SceneLayerInspector, ParallaxAndScrollBoxesFromAnyStoredNumber) {
    struct Case { double x, y; int shownX, shownY; };
    // The boxes show parallax as whole percent from 0 to 400. So 1e300 shows 400, -3 shows 0,
    // 0.004 is 0.4 percent and shows 0, and 2.005 shows 200 because its nearest double lies just
    // below 2.005.
    const Case parallax[] = {{1.0, 0.5, 100, 50}, {1e300, -3, 400, 0}, {0.004, 2.005, 0, 200}};
    for (const Case& c : parallax) {
        tiles->parallaxX = c.x;
        tiles->parallaxY = c.y;
        EXPECT_EQ(LayerPairShown(*tiles, lpParallax), (std::array<int, 2>{c.shownX, c.shownY})) << c.x;
    }
    tiles->scrollSpeedX = 12.6;
    tiles->scrollSpeedY = 1e12;
    EXPECT_EQ(LayerPairShown(*tiles, lpScroll), (std::array<int, 2>{13, 9999}));

    // Only the box moved away from what it showed is written, as the box's whole value.
    const QString before = doc.AsText();
    // X still equals what its box showed, so the stored 12.6 survives instead of turning into the
    // rounded 13.
    ASSERT_TRUE(ChangeLayerPair(doc, history, room, 0, lpScroll, {13, 9999}, {13, 40}, -1));
    EXPECT_EQ(tiles->scrollSpeedX, 12.6);
    EXPECT_EQ(tiles->scrollSpeedY, 40);
    now += 100;
    // X was moved this time, so its fraction goes and 20000 is limited to 9999.
    ASSERT_TRUE(ChangeLayerPair(doc, history, room, 0, lpScroll, {13, 40}, {20000, 40}, -1));
    EXPECT_EQ(tiles->scrollSpeedX, 9999);
    ExpectOneUndoStep(history, room, doc, before);
    EXPECT_FALSE(ChangeLayerPair(doc, history, room, 9, lpParallax, {0, 0}, {1, 1}, -1));
}

TEST_F(SceneLayerInspector, MapsImagesAndSwitchesOnlyOnTheirKindOfLayer) {
    TSceneAssets assets;  // no project: no map can be read
    const QString before = doc.AsText();
    EXPECT_FALSE(SetLayerTilemap(step(), 1, "Things", 5, assets).Applied) << "an object layer has no map";
    EXPECT_FALSE(SetLayerImage(step(), 0, "Back", 5)) << "a tile layer has no image";
    EXPECT_FALSE(SetLayerTilemap(step(), 0, "Things", 5, assets).Applied) << "not the layer the section showed";
    for (TLayerSwitch s : {lsWrapX, lsWrapY, lsSceneMap}) EXPECT_FALSE(ToggleLayerSwitch(step(), 1, "Things", s));
    EXPECT_FALSE(ToggleLayerSwitch(step(), 0, "Back", lsDecor));
    // A refused edit must leave neither a changed text nor an undo step that would undo nothing.
    EXPECT_EQ(doc.AsText(), before);
    EXPECT_TRUE(room.UndoStack.isEmpty());

    // The room's first map that cannot be read leaves the room's size alone.
    const TSceneEditResult r = SetLayerTilemap(step(), 0, "Back", 5, assets);
    ASSERT_TRUE(r.Applied);
    EXPECT_EQ(tiles->tilemapNodeID, 5);
    EXPECT_EQ(doc.worldWidth, 640);
    EXPECT_TRUE(r.Status.isEmpty());
    EXPECT_TRUE(tiles->isSceneMap);
    ExpectOneUndoStep(history, room, doc, before);
}
