// The LAYER section's help line and gap warnings, and its edits: the name
// as typed, offsets written per axis, opacity limited, new layers placed.
#include "scenes/uSceneLayerEdits.h"

#include "SceneInspectSupport.h"

#include <gtest/gtest.h>

namespace {
class SceneLayerInspector : public ::testing::Test {
protected:
    void SetUp() override {
        doc.layers.clear();
        tiles = doc.AddLayer("Back", lkTiles);
        doc.AddLayer("Things", lkEntities);
        doc.viewWidth = 320;
        doc.LoadFromText(doc.AsText());  // as a room read from its file
        tiles = doc.layers[0].get();
    }
    TSceneEditStep step() { return {doc, history, room}; }
    TSceneDocument doc;
    TSceneLayer* tiles = nullptr;
    TSceneRoomHistory room;
    std::int64_t now = 1000;
    TSceneHistory history{[this] { return now; }};
};
}  // namespace

TEST_F(SceneLayerInspector, GapWarnings) {
    tiles->isSceneMap = false;
    tiles->parallaxX = 2.0;
    EXPECT_EQ(LayerGapWarning(doc, *tiles, 640, 480),
              "Leaves gaps in X: the camera travels 320 px and this layer moves 640, so it needs 960 px from x <= 0 "
              "(map: 640 at 0). Turn on Wrap X or make the map bigger.");
    tiles->parallaxX = 0.5;
    EXPECT_EQ(LayerGapWarning(doc, *tiles, 640, 480), "");
    EXPECT_NE(LayerGapWarning(doc, *tiles, 320, 480), "") << "a map only as wide as the screen";
    tiles->wrapX = true;
    EXPECT_EQ(LayerGapWarning(doc, *tiles, 320, 480), "");
    tiles->scrollSpeedY = 30;
    EXPECT_EQ(LayerGapWarning(doc, *tiles, 320, 480),
              "Scrolls by itself in Y without Wrap Y: sooner or later it leaves the screen. Turn on Wrap Y.");
    EXPECT_EQ(LayerGapWarning(doc, *tiles, 0, 0), "") << "no picture known";
    tiles->isSceneMap = true;
    EXPECT_EQ(LayerGapWarning(doc, *tiles, 320, 480), "");
    bool warning = true;
    EXPECT_TRUE(LayerHelpText(doc, tiles, 320, 480, warning).startsWith("Scene map: "));
    EXPECT_FALSE(warning);
    tiles->isSceneMap = false;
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
    ASSERT_TRUE(ChangeLayerOffset(doc, history, room, 0, -8, 12, -99999, 12, -1));
    EXPECT_EQ(doc.layers[0]->offsetX, -65535);
    ExpectOneUndoStep(history, room, doc, before);
    EXPECT_FALSE(ChangeLayerOffset(doc, history, room, 0, 5, 5, 5, 5, -1));
}

TEST_F(SceneLayerInspector, OpacityAndNewLayers) {
    ChangeLayerOpacity(doc, history, room, 0, 300, -1);
    EXPECT_EQ(tiles->opacity, 255);
    ChangeLayerOpacity(doc, history, room, 0, -4, -1);
    EXPECT_EQ(tiles->opacity, 0);
    doc.editorLayer = 0;
    room.UndoStack.clear();
    const QString before = doc.AsText();
    EXPECT_EQ(AddSceneLayer(step(), lkImage, 7), 1);
    EXPECT_EQ(doc.layers[1]->name, "Image 3");
    EXPECT_EQ(doc.layers[1]->imageNodeID, 7);
    EXPECT_EQ(doc.editorLayer, 1);
    ExpectOneUndoStep(history, room, doc, before);
    EXPECT_EQ(AddSceneLayer(step(), lkTiles), 3);
    EXPECT_EQ(doc.layers[3]->name, "Tiles 4");
    EXPECT_EQ(AddSceneLayer(step(), lkEntities), 4);
    EXPECT_EQ(doc.layers[4]->name, "Objects 5");
}
