// The bars beside the scene tree and the inspector: dragging one widens or
// narrows its panel within its range (120 to 700 px, 240 to 900 px), and the
// next window opens at the width left.
#include "SceneWindowSupport.h"

#include <QTest>

namespace {
// Drags the bars beside the two side panels with simulated mouse events and checks the panel's
// width and that the bar still touches it. The drags of a test build on each other, so each
// expected width starts from the one before. restart stops and starts the editor's subsystem, to
// show that a saved width comes back.
class SceneLeftSplitter : public SceneWindowFixture {
protected:
    void drag(int dx, bool right = false) {
        QWidget* bar = right ? editor()->spRight : editor()->spLeft;
        // Kept in global coordinates and turned into the bar's own for each event, because the bar
        // moves during the drag and a local point would move with it.
        const QPoint pressed = bar->mapToGlobal(QPoint(2, 100));
        QTest::mousePress(bar, Qt::LeftButton, {}, bar->mapFromGlobal(pressed));
        // Two moves: the bar follows the panel's edge while it is dragged.
        for (const int step : {dx / 2, dx}) {
            QTest::mouseMove(bar, bar->mapFromGlobal(pressed + QPoint(step, 0)));
            QCoreApplication::processEvents();
        }
        QTest::mouseRelease(bar, Qt::LeftButton, {}, bar->mapFromGlobal(pressed + QPoint(dx, 0)));
    }
    void restart() {
        for (const TIdeSubsystem& s : IdeSubsystems())
            if (s.Name == "scenes.editor") {
                s.Stop();
                s.Start();
            }
    }
};
}  // namespace

TEST_F(SceneLeftSplitter, DraggingSetsTheWidthWithinItsRangeAndItIsKept) {
    editor()->resize(1400, 800);
    editor()->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(editor()));
    ASSERT_NE(editor()->spLeft, nullptr);
    EXPECT_EQ(editor()->spLeft->cursor().shape(), Qt::SplitHCursor);
    const int start = editor()->pnLeft->width();
    EXPECT_EQ(start, 240);
    struct Case { int dx, width; };
    // From 240: +60 gives 300, -100 gives 200, -500 stops at 120, +2000 stops at 700, and -390
    // gives 310, the width the restart must bring back.
    const Case cases[] = {{60, 300}, {-100, 200}, {-500, 120}, {2000, 700}, {-390, 310}};
    for (const Case& c : cases) {
        drag(c.dx);
        QCoreApplication::processEvents();
        EXPECT_EQ(editor()->pnLeft->width(), c.width) << c.dx;
        EXPECT_EQ(editor()->spLeft->geometry().left(), editor()->pnLeft->geometry().right() + 1) << "the bar follows";
    }
    editor()->SaveSettingsOnce();
    restart();
    EXPECT_EQ(editor()->pnLeft->width(), 310);
}

TEST_F(SceneLeftSplitter, TheRightPanelsBarWidensItLeftwardsWithin240To900) {
    editor()->resize(1600, 800);
    editor()->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(editor()));
    EXPECT_EQ(editor()->pnRight->width(), 302);
    struct Case { int dx, width; };
    // A drag to the left widens this panel: 302 + 100 is 402, 402 - 200 stops at 240, 240 + 1000
    // stops at 900, and 900 - 500 is 400.
    const Case cases[] = {{-100, 402}, {200, 240}, {-1000, 900}, {500, 400}};
    for (const Case& c : cases) {
        drag(c.dx, true);
        QCoreApplication::processEvents();
        EXPECT_EQ(editor()->pnRight->width(), c.width) << c.dx;
        EXPECT_EQ(editor()->spRight->geometry().right() + 1, editor()->pnRight->geometry().left()) << "the bar follows";
    }
}
