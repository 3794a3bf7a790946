/*
 * Runs TLexicalIndenter on a real QsciScintilla widget and compares the resulting line text and
 * caret. Editor ties together the widget, a small lexer that supplies fold levels, and the target
 * through which the indenter reads and changes lines. The fold levels have to be in place before
 * the indenter is called, which is why Editor forces styling in its constructor.
 */
#include "language/uKIVOLexicalIndenter.h"
#include "language/widgets/uScintillaIndentTarget.h"

#include <Qsci/qscilexercustom.h>
#include <Qsci/qsciscintilla.h>
#include <gtest/gtest.h>

namespace {

// Stands in for the code editor's highlighter: fold levels only, a level
// opened by a line starting with func or ending with then, closed by end.
class FoldingLexer : public QsciLexerCustom {
public:
    using QsciLexerCustom::QsciLexerCustom;
    const char* language() const override { return "folds"; }
    QString description(int) const override { return "default"; }
    // Ignores the requested range and walks the whole text, since a line's level depends on the
    // lines above it. For "func f()", "if (a) then", "y = 1", "else" the levels are 0, 1, 2, 1.
    void styleText(int, int) override {
        QsciScintilla* e = editor();
        int level = 0;
        for (int l = 0; l < e->lines(); ++l) {
            const QString t = e->text(l).trimmed();
            // A closing line is lowered before its own level is stored, so it lines up with its
            // opener; max keeps a stray end from going below zero.
            if (t.startsWith("end") || t == "else") level = std::max(0, level - 1);
            int flags = QsciScintillaBase::SC_FOLDLEVELBASE + level;
            if (t.startsWith("func") || t.endsWith("then") || t == "else") {
                // The header keeps the current level and the lines after it get one more, so else
                // both closes a block and opens the next.
                flags |= QsciScintillaBase::SC_FOLDLEVELHEADERFLAG;
                ++level;
            }
            e->SendScintilla(QsciScintillaBase::SCI_SETFOLDLEVEL, static_cast<unsigned long>(l), static_cast<long>(flags));
        }
    }
};

struct Editor {
    QsciScintilla Widget;
    // The widget is the lexer's Qt parent and deletes it. Widget must stay declared first, as the
    // other two members are built from it.
    FoldingLexer* Lexer = new FoldingLexer(&Widget);
    TScintillaIndentTarget Target{Widget};
    explicit Editor(const char* text, bool withLexer = true) {
        if (withLexer) Widget.setLexer(Lexer);
        Widget.setText(text);
        // Styles the text from start to end at once; the widget is never shown, so no painting
        // would trigger it.
        Widget.SendScintilla(QsciScintillaBase::SCI_COLOURISE, 0UL, -1L);
    }
    // Callers count lines from 1, the widget from 0. The length would include a line break, but
    // the tests use this on last lines, which have none.
    void CaretAtEnd(int line) { Widget.setCursorPosition(line - 1, Widget.text(line - 1).size()); }
    std::string Line(int line) { return Target.LineText(line); }
};

TEST(LexicalIndenter, NewLineTakesTheFoldDepthAbove) {
    Editor e("func f()\n  x = 1\n");
    e.Widget.setCursorPosition(1, 0);
    TLexicalIndenter indenter(4, true);
    indenter.IndentNewLine(e.Target);
    EXPECT_EQ(e.Line(2), "    x = 1");
    int line, col;
    e.Widget.getCursorPosition(&line, &col);
    EXPECT_EQ(col, 4);
    // One undo step puts the line back.
    e.Widget.undo();
    EXPECT_EQ(e.Line(2), "  x = 1");
}

TEST(LexicalIndenter, ClosingKeywordsMoveOneLevelLeft) {
    // An else starting at 4 or 8 columns ends at 4 either way, and three tabs become one: the fold
    // level decides, not the old indentation. "end x" stays put because the keyword is not alone
    // on its line.
    struct Case {
        const char* Text;
        int Line;
        bool Spaces;
        const char* After;
    } cases[] = {
        {"func f()\n    x = 1\n    end", 3, true, "end"},
        {"func f()\n    x = 1\n    end x", 3, true, "    end x"},
        {"func f()\n  if (a) then\n    y = 1\n    else", 4, true, "    else"},
        {"func f()\n  if (a) then\n    y = 1\n        else", 4, true, "    else"},
        {"func f()\n  if (a) then\n    y = 1\n\t\t\telse", 4, false, "\telse"},
    };
    for (const Case& c : cases) {
        Editor e(c.Text);
        e.CaretAtEnd(c.Line);
        TLexicalIndenter indenter(4, c.Spaces);
        indenter.UnindentLine(e.Target);
        EXPECT_EQ(e.Line(c.Line), c.After) << c.Text;
        int line, col;
        e.Widget.getCursorPosition(&line, &col);
        // With tabs the caret stays on the line, after its text.
        EXPECT_LE(col, static_cast<int>(e.Line(c.Line).size())) << c.Text;
    }
}

TEST(LexicalIndenter, IndentTextAndNoFoldLevels) {
    TLexicalIndenter tabs(4, false);
    EXPECT_EQ(tabs.IndentText(8), "\t\t");
    // The lexer is not installed here, so there are no fold levels, and the line moves one indent
    // width left from where it stands, 8 to 4.
    Editor e("x = 1\n        end", false);
    e.CaretAtEnd(2);
    TLexicalIndenter(4, true).UnindentLine(e.Target);
    EXPECT_EQ(e.Line(2), "    end");
}

}  // namespace
