// Keys, zoom, the minimap toggle and the navigation history on real editors.
#include "EditorTestSupport.h"

#include "editor/widgets/uMinimap.h"
#include "shell/uIdeSubsystem.h"

#include "shell/uDebugSessionService.h"

#include <QWheelEvent>

namespace {

// Keyboard and wheel tests with recording commands in place of the real run commands: a key press
// ends up as a command id in ran, so a test can check which command was chosen, how often and in
// what order, without starting a program.
class KeysFixture : public EditorFixture {
protected:
    void SetUp() override {
        EditorFixture::SetUp();
        TIdeSubsystem runner;
        runner.Name = "test-runner";
        for (const char* id : {uCommandIds::Debug, uCommandIds::Continue, uCommandIds::StepOver}) {
            TCommand c;
            c.Id = id;
            // id is captured by value because the loop variable is gone by the time a key runs the
            // command. this is captured as a plain pointer, so the command must not outlive the
            // fixture.
            c.Run = [this, id] { ran << id; };
            runner.Commands.push_back(c);
        }
        RegisterIdeSubsystem(runner);
    }
    void TearDown() override {
        // The registered commands point into this fixture, so they are removed before the base
        // class takes down the window.
        ClearIdeSubsystems();
        EditorFixture::TearDown();
    }
    // delta is the vertical angle in eighths of a degree; 120 is one notch of an ordinary wheel,
    // positive away from the user. The modifiers travel in the event itself, independent of any
    // key press sent before.
    void wheel(TCodeEdit* editor, int delta, Qt::KeyboardModifiers mods) {
        QWheelEvent event(QPointF(10, 10), editor->mapToGlobal(QPointF(10, 10)), QPoint(), QPoint(0, delta),
                          Qt::NoButton, mods, Qt::NoScrollPhase, false);
        QApplication::sendEvent(editor->viewport(), &event);   // where the scroll area takes wheels
    }
    QStringList ran;
};

TEST_F(KeysFixture, RunKeysSaveAndMinimapWithoutModifiersOnly) {
    TCodeEditorTabData* tab = open(codeNode("a.kvo", "x = 1\n"));
    TCodeEdit* e = tab->Editor;
    e->setFocus();
    QTest::keyClick(e, Qt::Key_F5);
    QTest::keyClick(e, Qt::Key_F10);
    QTest::keyClick(e, Qt::Key_F9);
    // F9 has no entry here, so three presses leave two ids. F5 means Debug because no debug
    // session is active; with one it means Continue.
    EXPECT_EQ(ran, QStringList({uCommandIds::Debug, uCommandIds::StepOver}));
    QTest::keyClick(e, Qt::Key_F5, Qt::ShiftModifier);
    QTest::keyClick(e, Qt::Key_F10, Qt::ShiftModifier);
    EXPECT_EQ(ran.size(), 2);

    // The edit makes the buffer differ from the file, so the reads below can tell a save from a
    // key that did nothing.
    typeAt(e, 1, 1, "y");
    QTest::keyClick(e, Qt::Key_S, Qt::ControlModifier | Qt::ShiftModifier);   // not ours
    EXPECT_EQ(read("Code/a.kvo"), "x = 1\n");
    QTest::keyClick(e, Qt::Key_S, Qt::ControlModifier);
    EXPECT_EQ(read("Code/a.kvo"), e->Bytes());
    EXPECT_TRUE(read("Code/a.kvo").startsWith("y"));

    ASSERT_TRUE(tab->Minimap->isVisible());
    QTest::keyClick(e, Qt::Key_M, Qt::ControlModifier | Qt::ShiftModifier);
    EXPECT_FALSE(tab->Minimap->isVisible());
    QTest::keyClick(e, Qt::Key_M, Qt::ControlModifier | Qt::ShiftModifier);
    EXPECT_TRUE(tab->Minimap->isVisible());
}

TEST_F(KeysFixture, CtrlWheelZoomsBetweenSixAndSeventyTwo) {
    TCodeEdit* e = open(codeNode("a.kvo"))->Editor;
    EXPECT_EQ(e->FontSize(), 10);
    wheel(e, 120, Qt::ControlModifier);
    EXPECT_EQ(e->FontSize(), 11);
    // Starting at a limit and turning one notch outwards must leave the size there: 6 stays 6 and
    // 72 stays 72.
    e->SetFontSize(6);
    wheel(e, -120, Qt::ControlModifier);
    EXPECT_EQ(e->FontSize(), 6);
    e->SetFontSize(72);
    wheel(e, 120, Qt::ControlModifier);
    EXPECT_EQ(e->FontSize(), 72);
    EXPECT_EQ(e->SendScintilla(QsciScintillaBase::SCI_STYLEGETSIZE, 2), 72);   // every style
    // A wheel without Ctrl scrolls, whatever a missed key-up left behind.
    QTest::keyPress(e, Qt::Key_Control);
    wheel(e, 120, Qt::NoModifier);
    EXPECT_EQ(e->FontSize(), 72);
}

TEST_F(KeysFixture, TheHistoryRecordsPlacesTwentyLinesApart) {
    QByteArray text;
    for (int i = 1; i <= 200; ++i) text += "line\n";
    TProjectNode* a = codeNode("a.kvo", text);
    TProjectNode* b = codeNode("b.kvo", text);
    TCodeEditorTabData* ta = open(a);
    const TNavigationHistory& h = window->NavigationHistory();
    EXPECT_EQ(h.Count(), 1);
    for (int line = 2; line <= 45; ++line) {
        ta->Editor->SetCaret(line, 1);
        window->CaretMoved();
    }
    ASSERT_EQ(h.Count(), 3);   // lines 1, 21 and 41
    EXPECT_EQ(h.At(1).Line, 21);
    EXPECT_EQ(h.At(2).Line, 41);

    window->btPrevClick();
    EXPECT_EQ(ta->Editor->CaretLine(), 21);
    EXPECT_TRUE(window->btNext->isEnabled());
    window->GoToLineAndColumn(150, 1);   // a new place drops the forward entries
    EXPECT_EQ(h.At(h.Count() - 1).Line, 150);
    EXPECT_FALSE(window->btNext->isEnabled());
    // The count is still three because 150 took the place of 41: the entries are now 1, 21 and
    // 150.
    EXPECT_EQ(h.Count(), 3);

    // A node removed from the project leaves an id that finds nothing.
    open(b);
    // The tab is closed first, so no open editor refers to the node when it is deleted. The
    // history still holds places in it.
    window->CloseTabOfNode(a->ID);
    manager->DeleteNode(a->ID, false);
    // Emptied here so that the message found below can only come from the steps back. The loop
    // relies on every click moving back, even over an entry that cannot be opened, until the
    // button is disabled.
    log.clear();
    while (window->btPrev->isEnabled()) window->btPrevClick();
    EXPECT_TRUE(log.contains("File not found"));
}

TEST_F(EditorFixture, EnterAndTypingAreOneUndoStepEachAndTabIsSmart) {
    TCodeEdit* e = open(codeNode("a.kvo", "func f()\nvalue = 1\n"))->Editor;
    int indented = 0;
    // The hook runs inside the Enter key's undo step. Its four blanks and the line break therefore
    // vanish with one undo, and the undo does not call the hook again, so the counter stays at 1.
    e->AfterLineBreak = [&](TCodeEdit* ed) {
        ++indented;
        ed->SendScintilla(QsciScintillaBase::SCI_REPLACESEL, "    ");
    };
    e->SetCaret(1, 9);
    QTest::keyClick(e, Qt::Key_Return);
    EXPECT_EQ(e->Bytes(), "func f()\n    \nvalue = 1\n");
    e->undo();
    EXPECT_EQ(e->Bytes(), "func f()\nvalue = 1\n");
    EXPECT_EQ(indented, 1);

    // Tab goes under the next word of the line above.
    e->AfterLineBreak = nullptr;
    e->SetCaret(2, 10);
    QTest::keyClick(e, Qt::Key_Return);
    QTest::keyClicks(e, "xx");
    QTest::keyClick(e, Qt::Key_Tab);
    // The caret stands at column 3 after xx. In "value = 1" above, the next word start past that
    // column is the = at column 7, so Tab inserts four blanks.
    EXPECT_EQ(e->LineBytes(3), "xx    ");
    // Trailing blanks go once the caret leaves the line, not before.
    QTest::keyClick(e, Qt::Key_Up);
    settle();
    EXPECT_EQ(e->LineBytes(3), "xx");
}

TEST_F(EditorFixture, SyncroEditEditsEveryCellAndEscEndsIt) {
    TCodeEdit* e = open(codeNode("a.kvo", "v = v + 1\nprint(v)\nvv = 2\n"))->Editor;
    e->SendScintilla(QsciScintillaBase::SCI_SETSEL, 0, e->PositionOf(2, 9));
    ASSERT_TRUE(e->StartSyncroEdit());
    e->SetCaret(1, 2);   // the end of the first cell
    QTest::keyClicks(e, "al");
    EXPECT_EQ(e->Bytes(), "val = val + 1\nprint(val)\nvv = 2\n");
    QTest::keyClick(e, Qt::Key_Backspace);
    EXPECT_EQ(e->Bytes(), "va = va + 1\nprint(va)\nvv = 2\n");
    QTest::keyClick(e, Qt::Key_Escape);
    EXPECT_FALSE(e->SyncroEditActive());
    QTest::keyClicks(e, "Q");
    // Esc keeps the text typed so far and only unlinks the cells, so Q reaches the first one
    // alone.
    EXPECT_EQ(e->Bytes(), "vaQ = va + 1\nprint(va)\nvv = 2\n");
}

TEST_F(EditorFixture, CtrlShiftInsertLeavesAnExtraCaret) {
    TCodeEdit* e = open(codeNode("a.kvo", "ab\ncd\n"))->Editor;
    e->SetCaret(1, 2);
    QTest::keyClick(e, Qt::Key_Insert, Qt::ControlModifier | Qt::ShiftModifier);
    // The main caret moves on; the extra one stays.
    QTest::keyClick(e, Qt::Key_Down);
    QTest::keyClick(e, Qt::Key_Right);
    QTest::keyClicks(e, "X");
    // The extra caret stayed between a and b while the main one went to the end of cd, so a single
    // X is typed at both places.
    EXPECT_EQ(e->Bytes(), "aXb\ncdX\n");
}

}  // namespace

namespace {

// Knows one definition: "target" is defined in another node at (3, 5).
class TOneDefinition : public ICodeIntelligence {
public:
    explicit TOneDefinition(std::int32_t node) : node(node) {}
    bool FindDefinition(TCodeEdit* editor, int line, int column, TProjectNode*, int& defLine, int& defColumn,
                        std::int32_t& defNodeId) override {
        int start = 0, end = 0;
        // Columns count from 1 and end is exclusive, while mid counts from 0. For target in "x =
        // other + target", start is 13 and end is 19, which gives mid(12, 6).
        if (!editor->WordAt(line, column, start, end) || editor->LineBytes(line).mid(start - 1, end - start) != "target")
            return false;
        // A fixed answer, not looked up in the other node's text; the test compares the caret with
        // these same numbers.
        defLine = 3, defColumn = 5, defNodeId = node;
        return true;
    }
    std::int32_t node;
};

TEST_F(EditorFixture, CtrlHoverUnderlinesADefinitionAndCtrlClickGoesThere) {
    TProjectNode* lib = codeNode("lib.kvo", "a\nb\nfunc target()\nend\n");
    TCodeEdit* e = open(codeNode("main.kvo", "x = other + target\n"))->Editor;
    window->SetCodeIntelligence(std::make_unique<TOneDefinition>(lib->ID));
    // Gives a viewport point a few pixels inside the character at column, since a point exactly on
    // its edge could be taken for the neighbouring one.
    auto pointAt = [&](int column) {
        const long pos = e->PositionOf(1, column);
        return QPoint(int(e->SendScintilla(QsciScintillaBase::SCI_POINTXFROMPOSITION, 0UL, pos)) + 2,
                      int(e->SendScintilla(QsciScintillaBase::SCI_POINTYFROMPOSITION, 0UL, pos)) + 4);
    };
    // A move reports no held button, so the editor sees hovering and not a drag; a press reports
    // the left button as held.
    auto send = [&](QEvent::Type type, QPoint p, Qt::KeyboardModifiers mods) {
        QMouseEvent event(type, p, e->viewport()->mapToGlobal(p), Qt::LeftButton,
                          type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton, mods);
        QApplication::sendEvent(e->viewport(), &event);
    };
    int line = 0, from = 0, to = 0;
    send(QEvent::MouseMove, pointAt(5), Qt::ControlModifier);   // "other": no definition
    EXPECT_FALSE(e->LinkRange(line, from, to));
    EXPECT_EQ(e->viewport()->cursor().shape(), Qt::IBeamCursor);
    send(QEvent::MouseMove, pointAt(14), Qt::ControlModifier);
    ASSERT_TRUE(e->LinkRange(line, from, to));
    // The link covers columns 13 up to but not including 19, the six bytes of target.
    EXPECT_EQ(from, 13);
    EXPECT_EQ(to, 19);
    EXPECT_EQ(e->viewport()->cursor().shape(), Qt::PointingHandCursor);
    // The same point without Ctrl: the link has to go although the mouse is still over the word.
    send(QEvent::MouseMove, pointAt(14), Qt::NoModifier);
    EXPECT_FALSE(e->LinkRange(line, from, to));

    // The jump happens on the press; no release is sent. The active tab is read again afterwards
    // because the definition opens in another tab.
    send(QEvent::MouseButtonPress, pointAt(14), Qt::ControlModifier);
    TCodeEditorTabData* now = window->GetActiveTab();
    ASSERT_EQ(now->ProjectNode, lib);
    EXPECT_EQ(now->Editor->CaretLine(), 3);
    EXPECT_EQ(now->Editor->CaretColumn(), 5);
}

}  // namespace

namespace {

// Reports a running session, which is all the F5 key asks about here.
class TActiveSession : public IDebugSessionService {
public:
    bool DebugActive() override { return true; }
};

TEST_F(KeysFixture, F5ContinuesARunningDebugSession) {
    ProvideService<IDebugSessionService>(std::make_shared<TActiveSession>());
    TCodeEdit* e = open(codeNode("a.kvo"))->Editor;
    e->setFocus();
    QTest::keyClick(e, Qt::Key_F5);
    // The service is registered outside the fixture, so it is withdrawn before the test ends.
    // Otherwise later tests would find a session running and F5 would choose Continue there too.
    ProvideService<IDebugSessionService>(nullptr);
    EXPECT_EQ(ran, QStringList{uCommandIds::Continue});
}

}  // namespace
