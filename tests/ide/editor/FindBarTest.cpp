// The find and replace bar on a real editor: incremental search with its
// wrap, next and previous, the count, the options, replacing and the grip.
#include "EditorTestSupport.h"

#include <QFrame>
#include <QLineEdit>
#include <QMouseEvent>

namespace {

using S = QsciScintillaBase;

class FindBarTest : public EditorFixture {
protected:
    TCodeEdit* openText(const QByteArray& bytes) {
        tab = open(codeNode("f.kvo", bytes));
        return tab->Editor;
    }
    QByteArray selected() const { return tab->Editor->selectedText().toUtf8(); }
    long selStart() const { return tab->Editor->SendScintilla(S::SCI_GETSELECTIONSTART); }
    QColor fieldColour() const { return window->edtSearchText->palette().color(QPalette::Text); }
    void type(const QString& text) {
        window->edtSearchText->setFocus();
        window->edtSearchText->setText(text);
    }
    TCodeEditorTabData* tab = nullptr;
};

TEST_F(FindBarTest, OpensWithTheWordAtTheCaretAndPlacesItselfTopRight) {
    TCodeEdit* e = openText("alpha beta\nbeta gamma\nbeta\n");
    e->SetCaret(1, 8);
    QTest::keyClick(e, Qt::Key_F, Qt::ControlModifier);
    ASSERT_TRUE(window->pnSearchPanel->isVisible());
    EXPECT_EQ(window->edtSearchText->text(), "beta");
    EXPECT_EQ(window->edtSearchText->selectedText(), "beta");
    // Searched from the caret: the next "beta" on line 2 is the current match.
    EXPECT_EQ(selStart(), e->PositionOf(2, 1));
    EXPECT_EQ(window->lblMatchCount->text(), "2/3");
    const QPoint corner = e->viewport()->mapTo(window, QPoint(e->viewport()->width(), 0));
    EXPECT_EQ(window->pnSearchPanel->geometry().right() + 1, corner.x() - 2);
    EXPECT_EQ(window->pnSearchPanel->y(), corner.y() + 2);
    window->TCBbtCloseClick();
    EXPECT_FALSE(window->pnSearchPanel->isVisible());
}

TEST_F(FindBarTest, IncrementalSearchWrapsAndMarksWhatIsMissing) {
    TCodeEdit* e = openText("target here\nnothing\nmore\n");
    e->SetCaret(3, 1);
    window->BCBFindClick();
    type("target");
    EXPECT_EQ(selStart(), 0);   // only above the caret: found by wrapping
    EXPECT_EQ(selected(), "target");
    EXPECT_EQ(window->lblMatchCount->text(), "1/1");
    const QColor normal = fieldColour();
    type("targetx");
    EXPECT_FALSE(e->hasSelectedText());
    EXPECT_EQ(fieldColour(), QColor(0xE0, 0x7A, 0x72));
    EXPECT_EQ(window->lblMatchCount->text(), "0/0");
    type("");
    EXPECT_EQ(fieldColour(), normal);
    EXPECT_EQ(window->edtSearchText->placeholderText(), "Search...");
    EXPECT_EQ(window->lblMatchCount->text(), "0/0");
}

TEST_F(FindBarTest, NextAndPreviousWrapAndCount) {
    TCodeEdit* e = openText("ab x ab y ab\n");
    e->SetCaret(1, 1);
    window->BCBFindClick();
    type("ab");
    EXPECT_EQ(window->lblMatchCount->text(), "1/3");
    window->TCBbtNextClick();
    EXPECT_EQ(window->lblMatchCount->text(), "2/3");
    window->TCBbtNextClick();
    EXPECT_EQ(window->lblMatchCount->text(), "3/3");
    window->TCBbtNextClick();   // wraps to the first
    EXPECT_EQ(selStart(), 0);
    EXPECT_EQ(window->lblMatchCount->text(), "1/3");
    window->TCBbtPrevClick();   // wraps to the last
    EXPECT_EQ(selStart(), 10);
    EXPECT_EQ(window->lblMatchCount->text(), "3/3");
    window->TCBbtPrevClick();
    EXPECT_EQ(selStart(), 5);
    // Counting moved neither the selection nor the view.
    EXPECT_EQ(window->CountMatches("ab"), 3);
    EXPECT_EQ(selStart(), 5);
}

TEST_F(FindBarTest, MatchCaseAndWholeWord) {
    struct Case {
        bool matchCase, wholeWord;
        int total;
    };
    const Case cases[] = {{false, false, 4}, {true, false, 2}, {false, true, 2}, {true, true, 1}};
    openText("Foo foo foobar FOObar\n");
    window->BCBFindClick();
    type("foo");
    for (const Case& c : cases) {
        window->TCBbtMatchCase->setChecked(c.matchCase);
        window->TCBbtWholeWord->setChecked(c.wholeWord);
        EXPECT_EQ(window->CountMatches("foo"), c.total) << c.matchCase << c.wholeWord;
    }
    // The toggles alone do not search again.
    window->TCBbtMatchCase->click();
    EXPECT_EQ(window->edtSearchText->text(), "foo");
}

TEST_F(FindBarTest, Replacing) {
    struct Case {
        const char* name;
        QByteArray text;
        const char* find;
        const char* with;
        bool all;
        QByteArray expected;
        const char* message;   // the message box of replace-all
    };
    const Case cases[] = {
        {"next, selection differing in case", "Foo foo\n", "foo", "bar", false, "bar foo\n", nullptr},
        {"all", "a-a-a\n", "a", "b", true, "b-b-b\n", "3 occurrences were replaced."},
        {"all, replacement holding the text", "a a\n", "a", "aa", true, "aa aa\n", "2 occurrences were replaced."},
        {"all, nothing found", "xyz\n", "q", "r", true, "xyz\n", "No occurrences were found."},
        {"all with an empty field deletes", "a1a2\n", "a", "", true, "12\n", "2 occurrences were replaced."},
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        tab = open(codeNode(QString("r%1.kvo").arg(++n), c.text));
        TCodeEdit* e = tab->Editor;
        e->SetCaret(1, 1);
        window->BCBFindClick();
        type(c.find);
        window->edtReplaceText->setText(c.with);
        messages.clear();
        if (c.all) window->btReplaceAllClick();
        else window->btReplaceNextClick();
        EXPECT_EQ(e->Bytes(), c.expected);
        EXPECT_EQ(messages, c.message ? QStringList{c.message} : QStringList{});
        if (c.all && c.expected != c.text) {
            e->undo();   // one step
            EXPECT_EQ(e->Bytes(), c.text);
        }
    }
}

TEST_F(FindBarTest, ReplaceRowAndGrip) {
    openText("x\n");
    window->BCBFindClick();
    const int base = window->pnSearchPanel->height();
    window->btViewReplace->click();
    EXPECT_TRUE(window->pnlReplaceControls->isVisible());
    EXPECT_GT(window->pnSearchPanel->height(), base);
    EXPECT_EQ(window->btViewReplace->text(), QString::fromUtf8("▲"));
    window->btViewReplace->click();
    EXPECT_EQ(window->pnSearchPanel->height(), base);
    EXPECT_EQ(window->btViewReplace->text(), QString::fromUtf8("▼"));

    const QRect before = window->pnSearchPanel->geometry();
    QWidget* grip = window->pnResizeGrip;
    const QPoint at(3, 5), global = grip->mapToGlobal(at);
    auto send = [&](QEvent::Type type, QPoint offset, Qt::MouseButton button, Qt::MouseButtons held) {
        QMouseEvent event(type, QPointF(at + offset), QPointF(global + offset), button, held, Qt::NoModifier);
        QApplication::sendEvent(grip, &event);
    };
    send(QEvent::MouseButtonPress, {}, Qt::LeftButton, Qt::LeftButton);
    send(QEvent::MouseMove, {-50, 0}, Qt::NoButton, Qt::LeftButton);
    send(QEvent::MouseButtonRelease, {-50, 0}, Qt::LeftButton, Qt::NoButton);
    const QRect after = window->pnSearchPanel->geometry();
    EXPECT_EQ(after.width(), before.width() + 50);
    EXPECT_EQ(after.right(), before.right());
    send(QEvent::MouseMove, {-80, 0}, Qt::NoButton, Qt::NoButton);   // released: no more drag
    EXPECT_EQ(window->pnSearchPanel->geometry(), after);
}

}  // namespace
