// Keys, zoom, the minimap toggle and the navigation history on real editors.
#include "EditorTestSupport.h"

#include "editor/widgets/uMinimap.h"
#include "shell/uIdeSubsystem.h"

#include <QWheelEvent>

namespace {

class KeysFixture : public EditorFixture {
protected:
    void SetUp() override {
        EditorFixture::SetUp();
        TIdeSubsystem runner;
        runner.Name = "test-runner";
        for (const char* id : {uCommandIds::Debug, uCommandIds::Continue, uCommandIds::StepOver}) {
            TCommand c;
            c.Id = id;
            c.Run = [this, id] { ran << id; };
            runner.Commands.push_back(c);
        }
        RegisterIdeSubsystem(runner);
    }
    void TearDown() override {
        ClearIdeSubsystems();
        EditorFixture::TearDown();
    }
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
    EXPECT_EQ(ran, QStringList({uCommandIds::Debug, uCommandIds::StepOver}));
    QTest::keyClick(e, Qt::Key_F5, Qt::ShiftModifier);
    QTest::keyClick(e, Qt::Key_F10, Qt::ShiftModifier);
    EXPECT_EQ(ran.size(), 2);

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
    EXPECT_EQ(h.Count(), 3);

    // A node removed from the project leaves an id that finds nothing.
    open(b);
    window->CloseTabOfNode(a->ID);
    manager->DeleteNode(a->ID, false);
    log.clear();
    while (window->btPrev->isEnabled()) window->btPrevClick();
    EXPECT_TRUE(log.contains("File not found"));
}

TEST_F(EditorFixture, EnterAndTypingAreOneUndoStepEachAndTabIsSmart) {
    TCodeEdit* e = open(codeNode("a.kvo", "func f()\nvalue = 1\n"))->Editor;
    int indented = 0;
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
    EXPECT_EQ(e->Bytes(), "vaQ = va + 1\nprint(va)\nvv = 2\n");
}

TEST_F(EditorFixture, CtrlShiftInsertLeavesAnExtraCaret) {
    TCodeEdit* e = open(codeNode("a.kvo", "ab\ncd\n"))->Editor;
    e->SetCaret(1, 2);
    QTest::keyClick(e, Qt::Key_Insert, Qt::ControlModifier | Qt::ShiftModifier);
    // The main caret moves on; the extra one stays.
    e->SendScintilla(QsciScintillaBase::SCI_SETSELECTIONNCARET, 1, e->PositionOf(2, 2));
    e->SendScintilla(QsciScintillaBase::SCI_SETSELECTIONNANCHOR, 1, e->PositionOf(2, 2));
    QTest::keyClicks(e, "X");
    EXPECT_EQ(e->Bytes(), "aXb\ncXd\n");
}

}  // namespace
