// The language's highlighter on a QScintilla document: the line scanner's
// tokens as styles, the range at each line end in the line state, and the
// fold levels that the fold margin and the indenter read. Styling restarts
// at the first unstyled line with the range of the line before it and runs
// past the requested end only while the end states it writes differ from
// the stored ones. One instance per editor (a QScintilla lexer serves one).
#pragma once

#include "editor/KivoSyntax.h"

#include <QColor>
#include <Qsci/qscilexercustom.h>

class TSynKIVOColor : public QsciLexerCustom {
    Q_OBJECT
public:
    // Styles in the attribute order, after the plain text style 0.
    enum TStyle : int {
        StyleDefault = 0,
        StyleComment,
        StyleKeyword,
        StyleSpace,
        StyleString,
        StyleNumber,
        StyleIdentifier,
        StyleLibrary,
        StyleBracketFirst,   // Parenthesis0, Bracket0, Brace0, Parenthesis1, ... Brace4
        StyleSymbol = StyleBracketFirst + 15,
        StyleUnknown,
        StyleCount
    };
    static int StyleOfToken(TKivoTokenKind kind, int colourIndex);
    // The editor's background, behind every style.
    static constexpr QRgb Paper = 0x1A1C22;

    explicit TSynKIVOColor(QObject* parent = nullptr);
    const char* language() const override { return "Kivo"; }
    QString description(int style) const override;
    QColor defaultColor(int style) const override;
    QColor defaultPaper(int style) const override;
    QFont defaultFont(int style) const override;
    void styleText(int start, int end) override;

    // The point size of every style (zoom).
    void SetPointSize(int size);
    int PointSize() const { return pointSize; }

private:
    int pointSize = 10;
};
