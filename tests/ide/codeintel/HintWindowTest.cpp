// The hint window as the user meets it: never activated, sized to its text,
// gone on Esc, on a switch away from the tab and when the IDE loses the
// screen to another program, and kept on the screen at its top edge.
#include "CodeIntelTestSupport.h"

#include <QScreen>

namespace {

class HintWindowTest : public CodeIntelFixture {
protected:
    TCodeEditorTabData* showRgb() {
        TCodeEditorTabData* tab = project({{"a.kvo", "var one = 1;\nx = rgb(1, `"}});
        window->activateWindow();
        EXPECT_TRUE(QTest::qWaitForWindowActive(window));
        tab->Editor->setFocus();
        EXPECT_EQ(signature(tab), "rgb(red,  green , blue) [0] green");
        return tab;
    }
};

TEST_F(HintWindowTest, NeverActivatedAndOutOfTheTaskBar) {
    TCodeEditorTabData* tab = showRgb();
    TFormHint* form = intel->Hint().Form();
    EXPECT_TRUE(form->windowFlags().testFlag(Qt::ToolTip));
    EXPECT_TRUE(form->windowFlags().testFlag(Qt::FramelessWindowHint));
    EXPECT_TRUE(form->windowFlags().testFlag(Qt::WindowDoesNotAcceptFocus));
    EXPECT_TRUE(form->testAttribute(Qt::WA_ShowWithoutActivating));
    EXPECT_EQ(form->focusPolicy(), Qt::NoFocus);
    EXPECT_EQ(form->Memo()->focusPolicy(), Qt::NoFocus);
    ASSERT_EQ(QApplication::focusWidget(), tab->Editor);
    QTest::mouseClick(form->Memo()->viewport(), Qt::LeftButton, {}, QPoint(5, 5));
    settle();
    EXPECT_EQ(QApplication::focusWidget(), tab->Editor);
    EXPECT_TRUE(form->isVisible());
    // Esc reaches the editor, which hides the hint; typing goes on there.
    QTest::keyClick(tab->Editor, Qt::Key_Escape);
    EXPECT_FALSE(form->isVisible());
    QTest::keyClicks(tab->Editor, "2");
    EXPECT_TRUE(tab->Editor->LineBytes(2).endsWith("rgb(1, 2"));
}

TEST_F(HintWindowTest, EscOnTheHintHidesItAndFocusesTheEditor) {
    TCodeEditorTabData* tab = showRgb();
    TFormHint* form = intel->Hint().Form();
    QTest::keyClick(form, Qt::Key_Escape);
    EXPECT_FALSE(form->isVisible());
    EXPECT_EQ(QApplication::focusWidget(), tab->Editor);
}

TEST_F(HintWindowTest, OneLineFitsTheTextTwoLinesFitInBold) {
    showRgb();
    TFormHint* form = intel->Hint().Form();
    ASSERT_EQ(form->LineCount(), 1);
    const QFontMetrics regular(form->Memo()->font());
    const int height = regular.height();
    EXPECT_EQ(form->width(), regular.horizontalAdvance("rgb(red,  green , blue)") + 14 + 10);
    EXPECT_EQ(form->height(), height + int(std::nearbyint(0.35 * height)) + 6);

    window->CloseAllTabs();
    TCodeEditorTabData* tab = project({{"b.kvo", "use Display\nDisplay.loadTFT(`"}});
    ASSERT_NE(signature(tab), "-");
    ASSERT_EQ(form->LineCount(), 2);
    QFont boldFont = form->Memo()->font();
    boldFont.setBold(true);
    const QFontMetrics bold(boldFont);
    const int widest = std::max(bold.horizontalAdvance("loadTFT( filename )"),
                                bold.horizontalAdvance("loadTFT( x , y, filename)"));
    EXPECT_EQ(form->width(), widest + 18 + 10);
    EXPECT_EQ(form->height(), (bold.height() + 2) * 2 + 8);
}

TEST_F(HintWindowTest, HiddenWhenTheHintNoLongerApplies) {
    // The application goes inactive (Alt+Tab): both hints go.
    TCodeEditorTabData* tab = showRgb();
    mark = {1, 6};
    hover(tab);
    ASSERT_TRUE(intel->Hover().IsVisible());
    emit qApp->applicationStateChanged(Qt::ApplicationInactive);
    EXPECT_FALSE(intel->Hint().IsVisible());
    EXPECT_FALSE(intel->Hover().IsVisible());

    // The last tab closed, and the hint timer fires with no tab.
    mark = {2, 12};
    signature(tab);
    ASSERT_TRUE(intel->Hint().IsVisible());
    window->CloseAllTabs();
    EXPECT_FALSE(intel->Hint().IsVisible());
    intel->Hint().Form()->show();
    window->HintTimer.start(0);
    QTest::qWait(20);
    EXPECT_FALSE(intel->Hint().IsVisible());
}

TEST_F(HintWindowTest, KeptOnTheScreenAtItsTopEdge) {
    const QRect area = QGuiApplication::primaryScreen()->availableGeometry();
    TCodeEditorTabData* tab = project({{"a.kvo", "x = rgb(1, `"}});
    int lineHeight = 0;
    // The first line 10 pixels below the screen's top edge.
    window->move(window->x(), window->y() - (ScreenPointOf(tab->Editor, 1, 5, lineHeight).y() - area.top() - 10));
    settle();
    const QPoint cell = ScreenPointOf(tab->Editor, 1, 5, lineHeight);
    ASSERT_LT(cell.y(), area.top() + 20);
    signature(tab);
    TFormHint* form = intel->Hint().Form();
    ASSERT_TRUE(form->isVisible());
    EXPECT_TRUE(area.contains(form->geometry())) << form->geometry().y();
    EXPECT_GE(form->y(), cell.y() + lineHeight);   // below the line: no room above
}

}  // namespace
