// The Beautifier's spacing, indentation and blank lines, on texts and on a
// real editor (selection, undo), and the indenter on Enter and `end`.
#include "EditorTestSupport.h"

#include "editor/KIVOBeautifierAST.h"
#include "language/ErrorManagerCode.h"

namespace {

std::string format(const std::string& text, int first = 1, int last = 1 << 30, bool* ok = nullptr) {
    TKIVOBeautifierAST b;
    std::vector<std::string> target;
    const bool done = b.FormatLines(SplitTextLines(text), target, first, last);
    if (ok) *ok = done;
    std::string out;
    for (std::size_t i = 0; i < target.size(); ++i) out += (i ? "\n" : "") + target[i];
    return out;
}

TEST(Beautifier, SpacingIndentationAndBlankLines) {
    const std::pair<std::string, std::string> cases[] = {
        {"x=a+-b", "x = a + -b"},
        {"f (x,y)", "f(x, y)"},
        {"if(x) then\ny=1\nend", "if (x) then\n    y = 1\nend"},
        {"a [ 1 ]", "a[1]"},
        {"i ++", "i++"},
        {"x = not y", "x = not y"},
        {"x = ! y", "x = !y"},
        {"//note", "// note"},
        {"s = 'abc'", "s = \"abc\""},
        {"s = 'a\"b'", "s = 'a\"b'"},
        {"s = \"it's\"", "s = \"it's\""},
        {"a = 1\n\n\n\nb = 2\n\n\n", "a = 1\n\nb = 2"},
        {"x = 1\nfunc f()\nreturn 1\nend\ny = 2", "x = 1\n\nfunc f()\n    return 1\nend\n\ny = 2"},
        {"// about f\nfunc f()\nend", "// about f\nfunc f()\nend"},
        {"func f()\nx = 1\n/* one\ntwo */\nend", "func f()\n    x = 1\n    /* one\n    two */\nend"},
        // A string over lines: its inner lines stay exactly as they are.
        {"func f()\ns = \"first\n\n\n   indented\nlast\"\nend", "func f()\n    s = \"first\n\n\n   indented\nlast\"\nend"},
    };
    for (const auto& [in, out] : cases) EXPECT_EQ(format(in), out) << in;

    // An unclosed def is not formatted, and the project's error list is left alone.
    ErrorManager().AddError(3, "main.kvo", etSyntaxError, 1, 1, 1, 2, "kept", dsParser);
    bool ok = true;
    EXPECT_EQ(format("def f(\nx=1", 1, 9, &ok), "def f(\nx=1");
    EXPECT_FALSE(ok);
    ASSERT_EQ(ErrorManager().Errors().size(), 1u);
    EXPECT_EQ(ErrorManager().Errors()[0].Message, "kept");
    ErrorManager().ClearErrors();
}

TEST(Beautifier, ASelectionChangesOnlyItsLines) {
    const std::string text = "a=1\nb=2\nc=3\nd=4\n\n\ne=5";
    EXPECT_EQ(format(text, 2, 3), "a=1\nb = 2\nc = 3\nd=4\n\n\ne=5");
    // Trailing blanks go only when the range reaches the end.
    EXPECT_EQ(format("a=1\n\nb=2\n\n", 1, 1), "a = 1\n\nb=2\n\n");
}

TEST_F(EditorFixture, FormattingAnEditorIsOneUndoStepAndKeepsOtherLinesBytes) {
    const QByteArray text = "a=1\r\nfunc f()\r\nreturn a+1\r\nend\r\nb=2\nc=3\r\n";
    TCodeEditorTabData* tab = open(codeNode("a.kvo", text));
    TCodeEdit* e = tab->Editor;
    // Lines 2 to 4 selected, ending in column 1 of line 5.
    e->SendScintilla(QsciScintillaBase::SCI_SETSEL, e->PositionOf(2, 1), e->PositionOf(5, 1));
    ASSERT_TRUE(window->FormatEditor(e));
    EXPECT_EQ(e->Bytes(), "a=1\r\n\r\nfunc f()\r\n    return a + 1\r\nend\r\n\r\nb=2\nc=3\r\n");
    e->undo();
    EXPECT_EQ(e->Bytes(), text);

    e->SendScintilla(QsciScintillaBase::SCI_SETEMPTYSELECTION, 0L);
    ASSERT_TRUE(window->FormatEditor(e));
    EXPECT_EQ(e->Bytes(), "a = 1\r\n\r\nfunc f()\r\n    return a + 1\r\nend\r\n\r\nb = 2\r\nc = 3\r\n");

    typeAt(e, 1, 1, "def (");
    messages.clear();
    const QByteArray broken = e->Bytes();
    window->BCBBeautifierClick();
    EXPECT_EQ(messages, QStringList{"Error applying the beautifier.\r\nThere may be syntax errors in the code."});
    EXPECT_EQ(e->Bytes(), broken);
}

TEST_F(EditorFixture, EnterIndentsAfterAFunctionAndEndUnindents) {
    TCodeEdit* e = open(codeNode("a.kvo", "func f()\n"))->Editor;
    e->setFocus();
    e->SetCaret(1, 9);
    QTest::keyClick(e, Qt::Key_Return);
    EXPECT_EQ(e->Bytes(), "func f()\n    \n");
    EXPECT_EQ(e->CaretColumn(), 5);
    QTest::keyClicks(e, "x = 1");
    QTest::keyClick(e, Qt::Key_Return);
    QTest::keyClicks(e, "end");
    EXPECT_EQ(e->Bytes(), "func f()\n    x = 1\nend\n");
    e->undo();   // the "d" and the unindent together
    EXPECT_EQ(e->Bytes(), "func f()\n    x = 1\n    en\n");
    e->undo();
    e->undo();
    e->undo();   // the break and its indentation together
    EXPECT_EQ(e->Bytes(), "func f()\n    x = 1\n");
}

}  // namespace
