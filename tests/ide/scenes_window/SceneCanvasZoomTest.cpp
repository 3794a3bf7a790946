// The canvas's zoom in the window: the origin follows the content, zooming
// keeps within its limits, and fitting uses the canvas's size.
#include "SceneWindowSupport.h"

namespace {
class SceneCanvasZoom : public SceneWindowFixture {};
}  // namespace

TEST_F(SceneCanvasZoom, OriginLimitsKeysAndFit) {
    editor()->ZoomTo(3);  // no tab: nothing
    editor()->OpenScene(level);
    ASSERT_TRUE(editor()->CurrentTab);
    editor()->UpdateCanvasSize();
    // The door, a 16 x 16 sprite pivoting at its centre at (0, 0), reaches -8;
    // the snap margin adds 16.
    EXPECT_EQ(editor()->ViewOrigin, QPoint(-24, -24));
    struct Case {
        double asked, stored;
    } cases[] = {{20, 8}, {0, 0.1}, {-1, 0.1}, {1.25, 1.25}};
    for (const Case& c : cases) {
        editor()->ZoomTo(c.asked);
        EXPECT_DOUBLE_EQ(doc().editorZoom, c.stored) << c.asked;
    }
    EXPECT_TRUE(editor()->HandleKey(Qt::Key_0, Qt::ControlModifier, false, false));
    EXPECT_DOUBLE_EQ(doc().editorZoom, 1);

    // The content, 360 x 280 from -24, in 800 x 640 inside the canvas margins.
    editor()->pbCanvas->resize(896, 736);
    editor()->ZoomFit();
    EXPECT_NEAR(doc().editorZoom, 800.0 / 360, 1e-9);
}
