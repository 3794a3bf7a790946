// The picker as its user meets it: the search narrows the rows and the count
// line, the detail pane follows the focused row, the keys move and choose,
// and the rows are painted in the picker's own colours.
#include "scenes/widgets/uScenePicker.h"

#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTest>
#include <gtest/gtest.h>

using namespace SceneDialogHelpers;

namespace {
// The values of a row run id, label, category, hint, warning, settings. Each special case has its
// own row: walker has a settings text, jumper a warning, and the last row has neither id nor
// category. The tests count on the number of rows and on their order, so a new row changes counts
// such as "3 of 5".
TPickItems fixtureItems() {
    return {
        {"walker", "Walker", "MOVEMENT", "Walks left and right", "", "SETTINGS\r\nSpeed   60"},
        {"jumper", "Jumper", "MOVEMENT", "Jumps on a key", "This behaviour needs physics.", ""},
        {"coin", "Collectible", "GAMEPLAY", "Picked up on touch", "", ""},
        {"remover", "Remover", "SPAWN", "Removes what it touches", "", ""},
        {"", "Unfinished", "", "Has no id", "", ""},
    };
}

struct DetailTexts {
    QString name, hint, warning, settings;
};
// Reads the four labels as one snapshot, so a test can keep the pane of one row and compare it
// after the focus has moved on.
DetailTexts detailOf(const TFormScenePicker& picker) {
    return {picker.lblPickName->text(), picker.lblPickHint->text(), picker.lblPickWarn->text(),
            picker.lblPickFields->text()};
}

// Compares channel by channel. The tolerance is there for text: antialiased glyphs mix their ink
// with the background, so an exact match could fail on thin strokes.
bool near(QRgb pixel, const QColor& colour, int tolerance) {
    return std::abs(qRed(pixel) - colour.red()) <= tolerance && std::abs(qGreen(pixel) - colour.green()) <= tolerance &&
           std::abs(qBlue(pixel) - colour.blue()) <= tolerance;
}
}  // namespace

TEST(ScenePickerWidget, TheSearchNarrowsRowsCountAndDetail) {
    const TPickItems items = fixtureItems();
    TFormScenePicker picker("Add behaviour", items);
    struct Case {
        QString search, count;
        QStringList ids;  // the visible rows, in item order
        QString focusedName;
    };
    // The search "mov" keeps three rows: Walker and Jumper through their category MOVEMENT,
    // Remover through the letters inside its label. The search "rem" then leaves Remover alone.
    // The order of the cases matters for the first one: setText("") on a box that is still empty
    // emits no textChanged, so that case looks at the state the constructor left.
    const Case cases[] = {
        {"", "5 to choose from", {"walker", "jumper", "coin", "remover", ""}, "Walker"},
        {"mov", "3 of 5", {"walker", "jumper", "remover"}, "Walker"},  // category or label
        {"  GAME ", "1 of 5", {"coin"}, "Collectible"},                // trimmed, any case
        {"rem", "1 of 5", {"remover"}, "Remover"},
        {"zzz", "0 of 5", {}, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.search.toStdString());
        picker.edPickSearch->setText(c.search);
        EXPECT_EQ(picker.lblPickCount->text(), c.count);
        ASSERT_EQ(picker.lbItems->count(), c.ids.size());
        for (int row = 0; row < picker.lbItems->count(); ++row) {
            EXPECT_TRUE(picker.lbItems->item(row)->text().isEmpty());  // drawn by hand
        }
        // OK, the focused row and the chosen id go together: with rows left the first one is
        // focused and OK is enabled, with none the row is -1 and OK is disabled.
        EXPECT_EQ(picker.btPickOk->isEnabled(), !c.ids.isEmpty());
        EXPECT_EQ(picker.lbItems->currentRow(), c.ids.isEmpty() ? -1 : 0);
        // value(0) gives an empty string for an empty list, so the "zzz" case expects an empty id
        // here without a branch of its own.
        EXPECT_EQ(picker.ChosenId(), c.ids.value(0));
        EXPECT_EQ(picker.lblPickName->text(), c.focusedName);
        if (c.ids.isEmpty()) {
            const DetailTexts detail = detailOf(picker);
            EXPECT_TRUE(detail.name.isEmpty() && detail.hint.isEmpty() && detail.warning.isEmpty() &&
                        detail.settings.isEmpty());
        }
    }
    EXPECT_EQ(picker.btPickOk->text(), "Add");
    EXPECT_EQ(picker.btPickOk->toolTip(), "Add the selected one");
    EXPECT_EQ(picker.btPickCancel->toolTip(), "Close without adding");
}

TEST(ScenePickerWidget, TheDetailPaneFollowsTheFocusedRow) {
    const TPickItems items = fixtureItems();
    TFormScenePicker picker("Add behaviour", items);
    // The filter leaves Walker, Jumper and Remover, so rows 0 and 1 below are the first two items
    // of the fixture too.
    picker.edPickSearch->setText("mov");
    const DetailTexts first = detailOf(picker);
    EXPECT_EQ(first.name, "Walker");
    EXPECT_EQ(first.hint, "Walks left and right");
    EXPECT_TRUE(first.warning.isEmpty());
    // The settings text has to come through unchanged, with its line break and its column spaces.
    EXPECT_EQ(first.settings, items[0].settings);

    picker.lbItems->setCurrentRow(1);  // a click on the row
    const DetailTexts second = detailOf(picker);
    EXPECT_EQ(second.name, "Jumper");
    EXPECT_EQ(second.hint, "Jumps on a key");
    EXPECT_EQ(second.warning, "This behaviour needs physics.");
    EXPECT_TRUE(second.settings.isEmpty());

    // With no row focused the pane has to empty itself; Jumper's warning would otherwise stay on
    // screen with nothing selected.
    picker.lbItems->setCurrentRow(-1);
    const DetailTexts none = detailOf(picker);
    EXPECT_TRUE(none.name.isEmpty() && none.hint.isEmpty() && none.warning.isEmpty());
}

TEST(ScenePickerWidget, UpAndDownInTheSearchBoxMoveTheFocusedRow) {
    TFormScenePicker picker("Add behaviour", fixtureItems());
    picker.edPickSearch->setText("mov");
    // Takes away the focus the search gave to the first row, so the next key starts from row -1.
    picker.lbItems->setCurrentRow(-1);
    // The key goes to the search box, not to the list, so it is the picker that has to move the
    // row; the list never gets the event.
    QTest::keyClick(picker.edPickSearch, Qt::Key_Down);  // none focused: the first
    EXPECT_EQ(picker.ChosenId(), "walker");
    EXPECT_TRUE(picker.lbItems->item(0)->isSelected());
    EXPECT_EQ(picker.lblPickName->text(), "Walker");
    QTest::keyClick(picker.edPickSearch, Qt::Key_Up);  // no previous row: stays
    EXPECT_EQ(picker.ChosenId(), "walker");
    // From walker the three presses go to jumper, to remover, and then nowhere, because the filter
    // left only rows 0 to 2. The focus does not wrap round to the top.
    QTest::keyClick(picker.edPickSearch, Qt::Key_Down);
    QTest::keyClick(picker.edPickSearch, Qt::Key_Down);
    QTest::keyClick(picker.edPickSearch, Qt::Key_Down);  // no next row: stays
    EXPECT_EQ(picker.ChosenId(), "remover");
    EXPECT_EQ(picker.lblPickName->text(), "Remover");
    EXPECT_EQ(picker.edPickSearch->text(), "mov");  // the keys never reach the text
    picker.lbItems->setCurrentRow(-1);
    // Up with no row focused also lands on the first row, not on the last.
    QTest::keyClick(picker.edPickSearch, Qt::Key_Up);
    EXPECT_EQ(picker.ChosenId(), "walker");
}

TEST(ScenePickerWidget, EnterChoosesOnlyARowWithAnIdAndEscCancels) {
    TFormScenePicker picker("Add behaviour", fixtureItems());
    // The dialog has to be shown first: isVisible() is how this test tells a refused choice from
    // an accepted one.
    picker.show();
    // Nothing matching: Enter is consumed and the dialog stays open.
    QTest::keyClicks(picker.edPickSearch, "zzz");
    QTest::keyClick(picker.edPickSearch, Qt::Key_Return);
    EXPECT_TRUE(picker.isVisible());
    // With no rows OK is disabled, and click() on a disabled button does nothing. Enabling it by
    // hand lets the click reach the handler, which has to refuse on its own.
    picker.btPickOk->setEnabled(true);
    picker.btPickOk->click();
    EXPECT_TRUE(picker.isVisible());
    // A row without an id is not a choice either.
    picker.edPickSearch->setText("unfinished");
    // One row is listed here, so the refusal that follows comes from its empty id and not from an
    // empty list.
    ASSERT_EQ(picker.lbItems->count(), 1);
    QTest::keyClick(picker.edPickSearch, Qt::Key_Return);
    EXPECT_TRUE(picker.isVisible());

    picker.edPickSearch->setText("jump");
    // Key_Enter is the keypad's key, Key_Return above the main one; both have to work as a choice.
    // The chosen id must stay readable after the dialog has closed.
    QTest::keyClick(picker.edPickSearch, Qt::Key_Enter);
    EXPECT_FALSE(picker.isVisible());
    EXPECT_EQ(picker.result(), QDialog::Accepted);
    EXPECT_EQ(picker.ChosenId(), "jumper");

    // A second dialog, as the first has already finished with Accepted. Escape is sent to the list
    // to show that it closes the dialog from there too. A new QDialog already has Rejected as its
    // result, so the visibility check carries the proof.
    TFormScenePicker other("Add behaviour", fixtureItems());
    other.show();
    QTest::keyClick(other.lbItems, Qt::Key_Escape);
    EXPECT_FALSE(other.isVisible());
    EXPECT_EQ(other.result(), QDialog::Rejected);
}

TEST(ScenePickerWidget, RowsArePaintedInThePickersColours) {
    TFormScenePicker picker("Add behaviour", fixtureItems());
    picker.show();
    // Lets the pending show and layout events run, so the viewport has its final size before it is
    // grabbed.
    QCoreApplication::processEvents();
    // The height of 24 is also the step that rowBackground() uses below; change one and the other
    // must follow.
    EXPECT_EQ(picker.lbItems->sizeHintForRow(0), 24);
    picker.lbItems->setCurrentRow(1);
    const QImage image = picker.lbItems->viewport()->grab().toImage();
    const int width = picker.lbItems->viewport()->width();
    // Samples 2 px into the row, left of where the label starts and above the text: for row 1 that
    // is the pixel at 2, 26. Image and widget coordinates agree only at a device pixel ratio of 1.
    auto rowBackground = [&](int row) { return QColor(image.pixel(2, row * 24 + 2)); };
    EXPECT_EQ(rowBackground(0), QColor(26, 28, 34));
    EXPECT_EQ(rowBackground(1), QColor(58, 110, 158));  // the focused one
    EXPECT_EQ(rowBackground(2), QColor(26, 28, 34));

    // Row 0: the category in its grey, ending 10 px from the right; the label
    // in its light colour from 8 px.
    auto inkBetween = [&](int x0, int x1, const QColor& ink) {
        for (int y = 4; y < 20; ++y)
            for (int x = std::max(0, x0); x < std::min(width, x1); ++x)
                if (near(image.pixel(x, y), ink, 10)) return true;
        return false;
    };
    const QFontMetrics metrics(picker.lbItems->font());
    const int categoryWidth = metrics.horizontalAdvance("MOVEMENT");
    EXPECT_TRUE(inkBetween(width - 10 - categoryWidth, width - 10, QColor(154, 160, 174)));
    // The columns next to the text, width - 10 here and 7 for the label, are in neither search,
    // which leaves room for an antialiased edge.
    EXPECT_FALSE(inkBetween(width - 9, width, QColor(154, 160, 174)));
    EXPECT_TRUE(inkBetween(8, 8 + metrics.horizontalAdvance("Walker"), QColor(214, 218, 226)));
    EXPECT_FALSE(inkBetween(0, 7, QColor(214, 218, 226)));
}
