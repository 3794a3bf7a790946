// The highlighter on a real editor: styles per byte, the line state, fold
// levels; marks and the minimap on multi-byte text.
#include "EditorTestSupport.h"
#include "KivoSyntaxCases.h"
#include "editor/KivoSyntax.h"

#include "editor/widgets/uMinimap.h"
#include "editor/widgets/uSynKIVOColor.h"

#include <QMouseEvent>
#include <QWheelEvent>

namespace {

using S = QsciScintillaBase;
using St = TSynKIVOColor;

QString stylesOf(TCodeEdit* e, int line) {
    QString out;
    const QByteArray bytes = e->LineBytes(line);
    const long start = e->PositionOf(line, 1);
    for (int i = 0; i < bytes.size(); ++i) out += QString::number(e->StyleAt(start + i), 36);
    return out;
}

// Every scanner case through the lexer of a real editor: the style of each
// byte is its token's, each line state the scanner's range.
TEST_F(EditorFixture, TheLexerAgreesWithTheScannerOnEveryCase) {
    TCodeEdit* e = open(codeNode("cases.kvo", ""))->Editor;
    for (const TSyntaxCase& c : SyntaxCases()) {
        QByteArray text;
        for (const std::string& line : c.Lines) text += QByteArray(line.data(), qsizetype(line.size())) + "\n";
        e->LoadBytes(text, "\n");
        e->SendScintilla(S::SCI_COLOURISE, 0L, -1L);
        TKivoLineScanner scanner;
        TKivoRange range;
        for (std::size_t l = 0; l < c.Lines.size(); ++l) {
            const std::string& line = c.Lines[l];
            scanner.SetLine(line.data(), std::int32_t(line.size()), range);
            const long start = e->PositionOf(int(l) + 1, 1);
            TKivoToken t;
            while (scanner.Next(t))
                for (int i = t.Start; i < t.Start + t.Length; ++i)
                    EXPECT_EQ(e->StyleAt(start + i), St::StyleOfToken(t.Kind, t.ColourIndex)) << line << " byte " << i;
            range = scanner.Range();
            EXPECT_EQ(std::uint32_t(e->SendScintilla(S::SCI_GETLINESTATE, long(l))), range.Pack()) << line;
        }
        EXPECT_EQ(range.State, c.EndState);
    }
}

TEST_F(EditorFixture, TheLexerStylesEachByteAndKeepsTheRangeAndFolds) {
    const QByteArray text = "/* a\nb */ x\nfunc draw(x)\n((y))\nif a then\nelse\nend\n" + QByteArray("a\0b c", 5) + "\n";
    TCodeEdit* e = open(codeNode("a.kvo", text))->Editor;
    e->SendScintilla(S::SCI_COLOURISE, 0, -1);
    const auto c = [](int style) { return QString::number(style, 36); };
    EXPECT_EQ(stylesOf(e, 1), c(St::StyleComment).repeated(4));
    EXPECT_EQ(stylesOf(e, 2), c(St::StyleComment).repeated(4) + c(St::StyleSpace) + c(St::StyleUnknown));
    EXPECT_EQ(stylesOf(e, 3), c(St::StyleKeyword).repeated(4) + c(St::StyleSpace) + c(St::StyleIdentifier).repeated(4) +
                                  c(St::StyleBracketFirst) + c(St::StyleUnknown) + c(St::StyleBracketFirst));
    EXPECT_EQ(stylesOf(e, 4), c(St::StyleBracketFirst) + c(St::StyleBracketFirst + 3) + c(St::StyleUnknown) +
                                  c(St::StyleBracketFirst + 3) + c(St::StyleBracketFirst));
    // The NUL inside the line is one token; the line is styled to its end.
    EXPECT_EQ(stylesOf(e, 8), c(St::StyleUnknown).repeated(5));

    EXPECT_EQ(e->SendScintilla(S::SCI_GETLINESTATE, 0), 1);   // inside the comment
    EXPECT_EQ(e->SendScintilla(S::SCI_GETLINESTATE, 1), 0);
    auto level = [&](int line) { return int(e->SendScintilla(S::SCI_GETFOLDLEVEL, line - 1)); };
    const int base = S::SC_FOLDLEVELBASE;
    EXPECT_TRUE(level(3) & S::SC_FOLDLEVELHEADERFLAG);
    EXPECT_EQ(level(3) & S::SC_FOLDLEVELNUMBERMASK, base);
    EXPECT_EQ(level(4) & S::SC_FOLDLEVELNUMBERMASK, base + 1);
    EXPECT_TRUE(level(5) & S::SC_FOLDLEVELHEADERFLAG);
    EXPECT_EQ(level(6) & S::SC_FOLDLEVELNUMBERMASK, base + 1);   // else: closes and reopens
    EXPECT_TRUE(level(6) & S::SC_FOLDLEVELHEADERFLAG);
    EXPECT_EQ(level(7) & S::SC_FOLDLEVELNUMBERMASK, base + 1);
    EXPECT_EQ(level(8) & S::SC_FOLDLEVELNUMBERMASK, base + 1);   // func is still open

    // Opening a comment restyles the lines below, then closing it again.
    e->SetCaret(4, 1);
    QTest::keyClicks(e, "/*");
    e->SendScintilla(S::SCI_COLOURISE, 0, -1);
    EXPECT_EQ(stylesOf(e, 6), c(St::StyleComment).repeated(4));
    QTest::keyClick(e, Qt::Key_Backspace);
    QTest::keyClick(e, Qt::Key_Backspace);
    e->SendScintilla(S::SCI_COLOURISE, 0, -1);
    EXPECT_EQ(stylesOf(e, 6), c(St::StyleKeyword).repeated(4));
}

TEST_F(EditorFixture, MarksLandOnTheBytesOfAWordAfterMultiByteText) {
    // "é" is two bytes, "😀" four: the word starts at byte column 8.
    const QByteArray line = "\xC3\xA9\xF0\x9F\x98\x80 word = (word)\n";
    TCodeEditorTabData* tab = open(codeNode("a.kvo", line));
    TCodeEdit* e = tab->Editor;
    e->SetLinkRange(1, 8, 12);
    int l = 0, from = 0, to = 0;
    ASSERT_TRUE(e->LinkRange(l, from, to));
    EXPECT_EQ(e->LineBytes(1).mid(from - 1, to - from), "word");

    e->SetCaret(1, 9);
    e->HighlightWordAtCaret();
    const auto words = e->IndicatorRanges(TCodeEdit::IndicatorWord);
    ASSERT_EQ(words.size(), 1u);   // the other "word", not the one at the caret
    EXPECT_EQ(e->ColumnOfPosition(words[0].first), 16);
    EXPECT_EQ(words[0].second - words[0].first, 4);

    e->SetCaret(1, 15);   // before "("
    settle();
    e->SendScintilla(S::SCI_BRACEHIGHLIGHT, e->PositionOf(1, 15), e->PositionOf(1, 20));
    EXPECT_EQ(e->SendScintilla(S::SCI_BRACEMATCH, e->PositionOf(1, 15), 0L), e->PositionOf(1, 20));
    EXPECT_EQ(e->SendScintilla(S::SCI_STYLEGETBOLD, S::STYLE_BRACELIGHT), 1);

    // The minimap draws one column per byte, in the style's colour.
    e->SendScintilla(S::SCI_COLOURISE, 0, -1);
    tab->Minimap->RebuildNow();
    const QImage& map = tab->Minimap->Bitmap();
    ASSERT_FALSE(map.isNull());
    const QRgb background = map.pixel(80, 0);
    EXPECT_NE(map.pixel(0, 0), background);   // é
    EXPECT_NE(map.pixel(5, 0), background);   // last byte of 😀
    EXPECT_EQ(map.pixel(6, 0), background);   // the blank
    EXPECT_NE(map.pixel(7, 0), background);   // "word" at byte 7
}

TEST_F(EditorFixture, TheMinimapColoursACommentLineAsComment) {
    QByteArray text = "/*\n";
    for (int i = 0; i < 50; ++i) text += "inside comment\n";
    text += "*/\nfunc f()\n";
    TCodeEditorTabData* tab = open(codeNode("a.kvo", text));
    tab->Editor->SendScintilla(S::SCI_COLOURISE, 0, -1);
    tab->Editor->SetTopLine(1);
    tab->Minimap->RebuildNow();
    const QImage& map = tab->Minimap->Bitmap();
    // Line 30 inside the comment, faded towards the background: green dominates.
    const QRgb px = map.pixel(0, (30 - tab->Minimap->FirstLine) * 2);
    EXPECT_GT(qGreen(px), qRed(px) + 20);
    EXPECT_GT(qGreen(px), qBlue(px) + 20);

    // A hidden minimap renders nothing; showing it rebuilds at once.
    tab->Minimap->hide();
    const int before = tab->Minimap->RebuildCount;
    QTest::keyClicks(tab->Editor, "x");
    QTest::qWait(200);
    EXPECT_EQ(tab->Minimap->RebuildCount, before);
    window->ToggleMinimap();
    EXPECT_EQ(tab->Minimap->RebuildCount, before + 1);
}

}  // namespace

namespace {

TEST_F(EditorFixture, TheMinimapFollowsTheEditorAndScrollsIt) {
    QByteArray text;
    for (int i = 1; i <= 1000; ++i) text += "value_" + QByteArray::number(i) + " = " + QByteArray(i % 120, 'x') + "\n";
    TCodeEditorTabData* tab = open(codeNode("a.kvo", text));
    TCodeEdit* e = tab->Editor;
    TCodeMinimap* map = tab->Minimap;
    window->resize(900, 400 + (window->height() - map->height()));
    settle();
    ASSERT_EQ(map->height(), 400);
    map->RebuildNow();
    EXPECT_EQ(map->MaxColumns, 88);   // one byte a pixel, longer lines cut
    EXPECT_EQ(map->FirstLine, 1);

    // Scrolled below the 200 lines shown: 20 rows stay below the editor's last line.
    e->SetTopLine(400);
    settle();
    EXPECT_EQ(map->FirstLine, 400 + e->VisibleLines() - 200 + 20);

    // A click below the last line picks the last line; the wheel stops at the largest top.
    auto press = [&](int y) {
        QMouseEvent down(QEvent::MouseButtonPress, QPointF(10, y), map->mapToGlobal(QPointF(10, y)), Qt::LeftButton,
                         Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(map, &down);
        QMouseEvent up(QEvent::MouseButtonRelease, QPointF(10, y), map->mapToGlobal(QPointF(10, y)), Qt::LeftButton,
                       Qt::NoButton, Qt::NoModifier);
        QApplication::sendEvent(map, &up);
    };
    e->SetTopLine(990);
    settle();
    press(399);
    EXPECT_EQ(e->CaretLine(), std::min(1001, map->FirstLine + 399 / 2));
    const int largest = e->LineCount() - e->VisibleLines() + 1;
    QWheelEvent wheel(QPointF(10, 10), map->mapToGlobal(QPointF(10, 10)), QPoint(), QPoint(0, -1200), Qt::NoButton,
                      Qt::NoModifier, Qt::NoScrollPhase, false);
    QApplication::sendEvent(map, &wheel);
    EXPECT_EQ(e->TopLine(), largest);

    // An edit that moves nothing still shows 150 ms later.
    const int before = map->RebuildCount;
    e->SendScintilla(QsciScintillaBase::SCI_INSERTTEXT, 0UL, "y");
    QTest::qWait(300);
    EXPECT_GT(map->RebuildCount, before);
}

}  // namespace
