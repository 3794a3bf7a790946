// Breakpoints in the gutter and through F9, kept in step with the debug
// session as lines move; the debugger's stop line; "Add Watch".
#include "EditorTestSupport.h"
#include "editor/widgets/uMinimap.h"
#include "shell/uDebugSessionService.h"
#include "shell/uIdeSubsystem.h"

#include <algorithm>

namespace {

// The debugger's breakpoint list and the watches it was handed.
class TRecordingSession : public IDebugSessionService {
public:
    // A pair already in the list is refused, so list holds a file and line at most once when
    // breakpoints come in through here. An entry is the file, a bar and the line, as in "a.kvo|3".
    bool AddBreakpoint(const QString& file, std::int32_t line) override {
        if (HasBreakpoint(file, line)) return false;
        list << file + '|' + QString::number(line);
        return true;
    }
    bool RemoveBreakpoint(const QString& file, std::int32_t line) override {
        // The count of removed entries tells whether there was a breakpoint, so removing one that
        // isn't set returns false.
        return list.removeAll(file + '|' + QString::number(line)) > 0;
    }
    bool HasBreakpoint(const QString& file, std::int32_t line) override {
        return list.contains(file + '|' + QString::number(line));
    }
    QStringList GetBreakpoints() override { return list; }
    void AddWatch(const QString& expression) override { watches << expression; }
    // Picks out one file's lines. The bar belongs to the prefix, so a file whose name merely
    // starts the same doesn't match. With "a.kvo|12", mid skips the five characters of the name
    // and the bar, leaving "12". The list keeps the order of adding, hence the sort: tests compare
    // lines without depending on the order in which breakpoints were moved.
    std::vector<int> linesOf(const QString& file) const {
        std::vector<int> lines;
        for (const QString& e : list)
            if (e.startsWith(file + '|')) lines.push_back(e.mid(file.size() + 1).toInt());
        std::sort(lines.begin(), lines.end());
        return lines;
    }
    QStringList list, watches;
};

// Provides a fresh recording session as the debug session service for each test, so that what the
// window does to breakpoints and watches can be read back from session.
class BreakpointTest : public EditorFixture {
protected:
    void SetUp() override {
        EditorFixture::SetUp();
        session = std::make_shared<TRecordingSession>();
        ProvideService<IDebugSessionService>(session);
    }
    void TearDown() override {
        // Withdraws the service before the base fixture is torn down, the reverse of SetUp, so the
        // recording session isn't left registered for a later test.
        ProvideService<IDebugSessionService>(nullptr);
        EditorFixture::TearDown();
    }
    // A point inside margin (its x) on a 1-based line.
    QPoint marginPoint(TCodeEdit* e, int margin, int line) {
        int x = 0;
        // Adds up the margins to the left of the wanted one. With widths of 20 and 10, margin 1
        // starts at x = 20 and its middle is 25.
        for (int m = 0; m < margin; ++m) x += e->marginWidth(m);
        // Scintilla counts lines from 0, the tests from 1. The y below is that of the line's top,
        // so half the text height is added to hit its middle.
        const long pos = e->SendScintilla(QsciScintillaBase::SCI_POSITIONFROMLINE, line - 1);
        const int y = int(e->SendScintilla(QsciScintillaBase::SCI_POINTYFROMPOSITION, 0, pos));
        return {x + e->marginWidth(margin) / 2, y + e->textHeight(line - 1) / 2};
    }
    std::shared_ptr<TRecordingSession> session;
};

TEST_F(BreakpointTest, MarginZeroTogglesTheFoldMarginDoesNot) {
    TCodeEditorTabData* tab = open(codeNode("a.kvo", "def f():\n    x = 1\n    y = 2\nend\n"));
    TCodeEdit* e = tab->Editor;
    settle();
    QTest::mouseClick(e->viewport(), Qt::LeftButton, {}, marginPoint(e, TCodeEdit::MarginMarks, 2));
    EXPECT_EQ(session->linesOf(tab->FileName), std::vector<int>{2});
    EXPECT_EQ(e->BreakpointLines(), std::vector<int>{2});
    EXPECT_EQ(tab->Minimap->BreakpointLines(), std::vector<int>{2});

    QTest::mouseClick(e->viewport(), Qt::LeftButton, {}, marginPoint(e, TCodeEdit::MarginFold, 1));
    EXPECT_EQ(session->linesOf(tab->FileName), std::vector<int>{2});
    EXPECT_FALSE(e->SendScintilla(QsciScintillaBase::SCI_GETLINEVISIBLE, 1));   // the click folded instead
    e->SendScintilla(QsciScintillaBase::SCI_FOLDALL, QsciScintillaBase::SC_FOLDACTION_EXPAND);

    QTest::mouseClick(e->viewport(), Qt::LeftButton, {}, marginPoint(e, TCodeEdit::MarginMarks, 2));
    EXPECT_TRUE(session->list.isEmpty());
    EXPECT_TRUE(e->BreakpointLines().empty());
    EXPECT_TRUE(tab->Minimap->BreakpointLines().empty());
}

TEST_F(BreakpointTest, F9TogglesTheCaretLine) {
    TCodeEditorTabData* tab = open(codeNode("a.kvo", "a = 1\nb = 2\nc = 3\n"));
    tab->Editor->setFocus();
    tab->Editor->SetCaret(3, 2);
    QTest::keyClick(tab->Editor, Qt::Key_F9);
    EXPECT_EQ(session->list, QStringList{tab->FileName + "|3"});
    QTest::keyClick(tab->Editor, Qt::Key_F9);
    EXPECT_TRUE(session->list.isEmpty());
}

TEST_F(BreakpointTest, RefreshShowsWhatTheDebuggerHolds) {
    TCodeEditorTabData* tab = open(codeNode("a.kvo", "a = 1\nb = 2\nc = 3\n"));
    // These go straight into the session, past the window, so the marks can only come from the
    // refresh below.
    session->AddBreakpoint(tab->FileName, 1);
    session->AddBreakpoint(tab->FileName, 3);
    session->AddBreakpoint(tab->FileName, 99);          // past the end: not drawn
    session->AddBreakpoint(path("Code/other.kvo"), 2);  // another file
    window->RefreshBreakpointMarks();
    EXPECT_EQ(tab->Editor->BreakpointLines(), (std::vector<int>{1, 3}));
    EXPECT_EQ(tab->Minimap->BreakpointLines(), (std::vector<int>{1, 3}));
    EXPECT_TRUE(tab->Editor->SendScintilla(QsciScintillaBase::SCI_MARKERGET, 0) & (1 << TCodeEdit::MarkerBreakpoint));
    EXPECT_FALSE(tab->Editor->SendScintilla(QsciScintillaBase::SCI_MARKERGET, 1) & (1 << TCodeEdit::MarkerBreakpoint));

    // Emptied without telling the window: a refresh must also take away marks that the session no
    // longer holds, not just add new ones.
    session->list.clear();
    window->RefreshBreakpointMarks();
    EXPECT_TRUE(tab->Editor->BreakpointLines().empty());
    EXPECT_TRUE(tab->Minimap->BreakpointLines().empty());
}

// Edits that move marked lines move the debugger's breakpoints with them.
TEST_F(BreakpointTest, BreakpointsFollowTheirLines) {
    struct Case {
        const char* name;
        int line, column;          // where the edit starts
        int deleteTo;              // a deletion to this line's start (0: an insertion)
        const char* typed;
        std::vector<int> expected; // from breakpoints on 2 and 4
    };
    const Case cases[] = {
        {"line inserted above", 1, 1, 0, "z = 0\n", {3, 5}},
        {"line break typed at a marked line's start", 2, 1, 0, "\n", {3, 5}},
        {"line break typed at a marked line's end", 2, 6, 0, "\n", {2, 5}},
        {"text typed inside a line", 2, 3, 0, "xx", {2, 4}},
        {"the marked line deleted", 2, 1, 3, "", {3}},
        {"the line above deleted", 1, 1, 2, "", {1, 3}},
        {"two lines joined into the marked one", 1, 6, 2, "", {1, 3}},
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The tabs of earlier cases are not closed here and the session is shared, so each case
        // gets its own file name and linesOf sees its breakpoints alone.
        const QString name = QString("c%1.kvo").arg(++n);
        TCodeEditorTabData* tab = open(codeNode(name, "a = 1\nb = 2\nc = 3\nd = 4\ne = 5\n"));
        TCodeEdit* e = tab->Editor;
        window->ToggleBreakpoint(tab, 2);
        window->ToggleBreakpoint(tab, 4);
        if (c.deleteTo) {
            const long from = e->PositionOf(c.line, c.column);
            const long to = e->SendScintilla(QsciScintillaBase::SCI_POSITIONFROMLINE, c.deleteTo - 1);
            // SCI_DELETERANGE takes a start and a length, not an end.
            e->SendScintilla(QsciScintillaBase::SCI_DELETERANGE, from, to - from);
        } else {
            e->SetCaret(c.line, c.column);
            e->SendScintilla(QsciScintillaBase::SCI_ADDTEXT, qstrlen(c.typed), c.typed);
        }
        EXPECT_EQ(session->linesOf(tab->FileName), c.expected);
        EXPECT_EQ(e->BreakpointLines(), c.expected);
        // Undoing an insertion puts them back where they were.
        if (!c.deleteTo) {
            e->undo();
            EXPECT_EQ(session->linesOf(tab->FileName), (std::vector<int>{2, 4}));
        }
    }
}

TEST_F(BreakpointTest, StopLineOpensMovesAndClears) {
    TProjectNode* a = codeNode("a.kvo", "a = 1\nb = 2\nc = 3\n");
    TProjectNode* b = codeNode("b.kvo", "x = 1\ny = 2\n");
    open(a);
    // Only a has been opened so far, so showing a stop in b has to open its tab.
    window->ShowDebugLine(b, 2);
    TCodeEditorTabData* tb = window->FindTabByFileName(b->FullPath);
    ASSERT_NE(tb, nullptr);
    EXPECT_EQ(tb->DebugLine, 2);
    EXPECT_EQ(tb->Editor->DebugLine(), 2);
    EXPECT_EQ(window->TabCount(), 2);
    const auto frame = tb->Editor->IndicatorRanges(TCodeEdit::IndicatorDebugLine);
    ASSERT_EQ(frame.size(), 1u);
    EXPECT_EQ(frame[0].first, tb->Editor->PositionOf(2, 1));
    // "y = 2" has five characters, so column 6 is the place just after them: the frame covers the
    // text without the line break.
    EXPECT_EQ(frame[0].second, tb->Editor->PositionOf(2, 6));

    window->ShowDebugLine(b, 1);
    EXPECT_EQ(window->TabCount(), 2);
    EXPECT_EQ(tb->Editor->DebugLine(), 1);
    EXPECT_EQ(tb->Editor->SendScintilla(QsciScintillaBase::SCI_MARKERNEXT, 1, 1 << TCodeEdit::MarkerDebugLine), -1);

    window->ShowDebugLine(a, 3);
    window->ClearDebugLines();
    for (TProjectNode* n : {a, b}) {
        TCodeEditorTabData* t = window->FindTabByFileName(n->FullPath);
        // No stop line is -1 in the tab's data but 0 in the editor, whose lines count from 1.
        EXPECT_EQ(t->DebugLine, -1);
        EXPECT_EQ(t->Editor->DebugLine(), 0);
        EXPECT_TRUE(t->Editor->IndicatorRanges(TCodeEdit::IndicatorDebugLine).empty());
    }
}

TEST_F(BreakpointTest, AddWatchTakesTheSelectionOrTheWordAtTheCaret) {
    struct Case {
        int line, column, selectTo;   // a selection to this column (0: none)
        const char* expected;         // nullptr: nothing added
    };
    // Columns are places between characters. In "hero.player.pos.x" the word "pos" begins at 13,
    // so 14 is inside it, 18 is just after the final "x", and a selection from 1 to 16 ends before
    // the last dot. Without a selection only the single word is taken, not the path leading to it.
    const Case cases[] = {
        {1, 14, 0, "pos"},          // inside hero.player.pos.x, on "pos"
        {1, 18, 0, "x"},
        {1, 1, 16, "hero.player.pos"},
        {2, 6, 0, nullptr},         // a number
        {2, 4, 0, nullptr},         // between "=" and a blank
        {3, 2, 0, "_tmp"},
    };
    TCodeEditorTabData* tab = open(codeNode("a.kvo", "hero.player.pos.x\nv = 42\n_tmp\n"));
    for (const Case& c : cases) {
        SCOPED_TRACE(QString("%1:%2").arg(c.line).arg(c.column).toStdString());
        // The session lasts for the whole test, so watches from the case before must go first.
        session->watches.clear();
        tab->Editor->SetCaret(c.line, c.column);
        if (c.selectTo) tab->Editor->SendScintilla(QsciScintillaBase::SCI_SETSEL, tab->Editor->PositionOf(c.line, c.column),
                                                   tab->Editor->PositionOf(c.line, c.selectTo));
        window->AddWatchClick();
        // A null expected text stands for an empty list: AddWatch must not be called at all, not
        // even with an empty expression.
        EXPECT_EQ(session->watches, c.expected ? QStringList{c.expected} : QStringList{});
    }
}

}  // namespace
