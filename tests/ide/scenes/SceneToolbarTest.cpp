// The status line's read-out, the zoom label, Generate's status and log
// texts and the canvas menu's enabled items.
#include "scenes/editor/uSceneToolbarText.h"

#include <gtest/gtest.h>

// The selection count comes from the caller, not from the document, and with a null document the
// read-out ignores the other arguments.
TEST(SceneToolbar, ReadOutAndZoomLabel) {
    EXPECT_EQ(SceneStatusReadOut(nullptr, 0, 1),
              "No scene open. A room is made with \"New Scene\": in the explorer's tool bar, or a right-click on its "
              "Scenes folder.");
    TSceneDocument doc;
    doc.name = "Level";
    doc.layers.clear();
    doc.AddLayer("Things", lkEntities)->elements.push_back(std::make_unique<TSceneElement>());
    // 1.25 cubed is 1.953125, or 195.3125%, and both the read-out and the label show it as 195%.
    const double zoom = 1.25 * 1.25 * 1.25;
    EXPECT_EQ(SceneStatusReadOut(&doc, 1, zoom),
              "Level     world 640x480 px     1 layers     1 objects     1 selected     zoom 195%");
    EXPECT_EQ(SceneZoomLabel(zoom), "195%");
    doc.ReadOnly = true;
    doc.FileVersion = 7;
    EXPECT_TRUE(SceneStatusReadOut(&doc, 0, 1).endsWith("zoom 100%     READ ONLY (file version 7, this IDE understands 2)"));
}

TEST(SceneToolbar, GenerateTexts) {
    TSceneDocument doc;
    EXPECT_EQ(GenerateStatusText(doc, "Level.gen.kvo", ""), "Generated Level.gen.kvo   ->   import \"Level.gen.kvo\"");
    // A non-empty error replaces the whole text, so a failed write is never announced as a
    // generated file.
    EXPECT_EQ(GenerateStatusText(doc, "Level.gen.kvo", "Could not write"), "Could not write");
    doc.generate = false;
    EXPECT_EQ(GenerateStatusText(doc, "Level.gen.kvo", ""),
              "Generated Level.gen.kvo   -   WARNING: \"Generate .kvo\" is off for this room, so a Build will not "
              "refresh it.");
    EXPECT_EQ(GenerateLogLine("Level.gen.kvo"), "Scene Editor: generated Code/Level.gen.kvo");
}

TEST(SceneToolbar, CanvasMenuItems) {
    TSceneCanvasMenu nothing;
    nothing.Paste = nothing.SelectAll = true;
    // This call and the next differ only in the third argument: with it false even Paste and
    // Select all go, though the second argument is still true.
    EXPECT_EQ(SceneCanvasMenuState(0, true, true, false, 0, false), nothing) << "only Paste and Select all";
    EXPECT_EQ(SceneCanvasMenuState(0, true, false, false, 0, false), TSceneCanvasMenu());
    const TSceneCanvasMenu two = SceneCanvasMenuState(2, false, true, false, 0, false);
    // Two selected objects are enough to align, but distributing needs three, since only an object
    // between two others has a gap to even out.
    EXPECT_TRUE(two.Align);
    EXPECT_FALSE(two.Distribute);
    EXPECT_TRUE(SceneCanvasMenuState(3, false, true, false, 0, false).Distribute);
    const TSceneCanvasMenu route = SceneCanvasMenuState(1, false, true, true, 4, false);
    EXPECT_TRUE(route.RouteItemsShown);
    // The route items stay shown on a miss. Reverse works on the whole route, while DeleteNode
    // needs a node under the click.
    EXPECT_FALSE(route.DeleteNode) << "the click missed its nodes";
    EXPECT_TRUE(route.Reverse);
    EXPECT_FALSE(SceneCanvasMenuState(1, false, false, false, 0, false).MoveToLayer);
}
