/*
 * Styles the document line by line with the scanner and stores two values per line from which
 * styling can resume: the packed scanner range and the fold level. styleText reads both from the
 * line above its start and carries them downwards. The bracket styles form a grid of five colours
 * by three bracket kinds, and StyleOfToken, description and defaultColor have to agree on its
 * layout.
 */
#include "editor/widgets/uSynKIVOColor.h"

#include <Qsci/qsciscintilla.h>
#include <vector>

namespace {
const char* const kBracketNames[3] = {"Parenthesis", "Bracket", "Brace"};
const QRgb kBracketColours[5] = {0xFFFF00, 0x00FFFF, 0x00FF00, 0xFF00FF, 0xC0C0C0};
constexpr QRgb kText = 0xE8E8E8;
}  // namespace

int TSynKIVOColor::StyleOfToken(TKivoTokenKind kind, int colourIndex) {
    switch (kind) {
    case tkComment: return StyleComment;
    case tkKeyword: return StyleKeyword;
    case tkSpace: return StyleSpace;
    case tkString: return StyleString;
    case tkNumber: return StyleNumber;
    case tkFunctionName: return StyleIdentifier;
    case tkLibrary: return StyleLibrary;
    // Three styles per colour: a brace with colour index 2 gets StyleBracketFirst + 8. The index
    // has to stay within 0 to 4, or the result runs into StyleSymbol and beyond.
    case tkParenthesis: return StyleBracketFirst + colourIndex * 3;
    case tkBracket: return StyleBracketFirst + colourIndex * 3 + 1;
    case tkBrace: return StyleBracketFirst + colourIndex * 3 + 2;
    case tkSymbol: return StyleSymbol;
    case tkUnknown: return StyleUnknown;
    case tkEndOfLine: break;
    }
    return StyleDefault;
}

TSynKIVOColor::TSynKIVOColor(QObject* parent) : QsciLexerCustom(parent) {}

QString TSynKIVOColor::description(int style) const {
    // Indexed by the style's value, so the order has to follow TStyle up to StyleLibrary.
    static const char* const names[] = {"Default", "Comment", "Keyword", "Space", "String", "Number", "Identifier",
                                        "Library"};
    if (style >= 0 && style < StyleBracketFirst) return names[style];
    if (style >= StyleBracketFirst && style < StyleSymbol) {
        // Undoes the grid: n = 7 is kind 1 of colour 2 and reads "Bracket2".
        const int n = style - StyleBracketFirst;
        return QString(kBracketNames[n % 3]) + QString::number(n / 3);
    }
    if (style == StyleSymbol) return "Symbol";
    if (style == StyleUnknown) return "Unknown";
    // An empty description tells QScintilla that the style does not exist.
    return {};
}

QColor TSynKIVOColor::defaultColor(int style) const {
    switch (style) {
    case StyleComment: return QColor(0x00D200);
    case StyleKeyword: return QColor(0xC86EC8);
    case StyleString: return QColor(0xD69D85);
    case StyleNumber: return QColor(0x50C8B0);
    case StyleIdentifier: return QColor(0xF5DEB3);
    case StyleLibrary: return QColor(0x50C8B0);
    case StyleSymbol: return QColor(0xFFFFFF);
    case StyleUnknown: return QColor(0x57C2FF);
    default: break;
    }
    if (style >= StyleBracketFirst && style < StyleSymbol) return QColor(kBracketColours[(style - StyleBracketFirst) / 3]);
    return QColor(kText);
}

QColor TSynKIVOColor::defaultPaper(int) const { return QColor(Paper); }

QFont TSynKIVOColor::defaultFont(int style) const {
    QFont font("DejaVu Sans Mono", pointSize);
    const bool bold = style == StyleKeyword || style == StyleString || style == StyleNumber || style == StyleIdentifier ||
                      style == StyleLibrary || (style >= StyleBracketFirst && style < StyleSymbol);
    font.setBold(bold);
    return font;
}

void TSynKIVOColor::SetPointSize(int size) {
    pointSize = size;
    // defaultFont reads pointSize, so the new size has to be stored before this loop.
    for (int style = 0; style < StyleCount; ++style) setFont(defaultFont(style), style);
    if (editor()) editor()->SendScintilla(QsciScintillaBase::SCI_STYLESETSIZE, QsciScintillaBase::STYLE_DEFAULT, size);
}

void TSynKIVOColor::styleText(int start, int end) {
    QsciScintilla* ed = editor();
    if (!ed) return;
    using S = QsciScintillaBase;
    const long lineCount = ed->SendScintilla(S::SCI_GETLINECOUNT);
    long line = ed->SendScintilla(S::SCI_LINEFROMPOSITION, start);
    // end is exclusive: a range that ends at the start of a line does not ask for that line.
    const long lastRequested = ed->SendScintilla(S::SCI_LINEFROMPOSITION, end > start ? end - 1 : end);
    TKivoRange range;
    int level = S::SC_FOLDLEVELBASE;
    if (line > 0) {
        range = TKivoRange::Unpack(std::uint32_t(ed->SendScintilla(S::SCI_GETLINESTATE, line - 1)));
        // The high half of a fold level holds the level after its line, as written further down. A
        // line without one yet has less than the base there, and the base is kept.
        const int stored = int((ed->SendScintilla(S::SCI_GETFOLDLEVEL, line - 1) >> 16) & 0xFFFF);
        if (stored >= S::SC_FOLDLEVELBASE) level = stored;
    }
    TKivoLineScanner scanner;
    std::vector<char> styles;
    for (; line < lineCount; ++line) {
        // Each line is scanned from its first byte, even when start lies inside it, because
        // scanner ranges are stored only for line ends.
        const long from = ed->SendScintilla(S::SCI_POSITIONFROMLINE, line);
        const long lineEnd = ed->SendScintilla(S::SCI_GETLINEENDPOSITION, line);
        const long next = line + 1 < lineCount ? ed->SendScintilla(S::SCI_POSITIONFROMLINE, line + 1)
                                                : ed->SendScintilla(S::SCI_GETLENGTH);
        // Points into the document's own buffer without a copy, so it is fetched anew for each
        // line.
        const auto* bytes = reinterpret_cast<const char*>(
            ed->SendScintilla(S::SCI_GETRANGEPOINTER, from, lineEnd - from));
        scanner.SetLine(bytes, std::int32_t(lineEnd - from), range);
        // Sized up to the next line's start, so the line break gets a style too; bytes that no
        // token covers stay default.
        styles.assign(std::size_t(next - from), char(StyleDefault));
        TKivoToken token;
        while (scanner.Next(token)) {
            const char style = char(StyleOfToken(token.Kind, token.ColourIndex));
            std::fill(styles.begin() + token.Start, styles.begin() + token.Start + token.Length, style);
        }
        range = scanner.Range();
        if (range.State == lsBlockComment)   // the break inside a comment is comment
            std::fill(styles.begin() + (lineEnd - from), styles.end(), char(StyleComment));
        if (!styles.empty()) {
            startStyling(int(from));
            ed->SendScintilla(S::SCI_SETSTYLINGEX, styles.size(), styles.data());
        }

        // The line's own level is the lowest one reached inside it. At level 0x401, a line with
        // minimum -1 and delta 0 gets 0x400 with 0x401 after it, and so becomes a fold header
        // although it ends at the level it began with.
        const int lowest = std::max(level + scanner.FoldMinimum(), int(S::SC_FOLDLEVELBASE));
        const int after = std::clamp(level + scanner.FoldDelta(), int(S::SC_FOLDLEVELBASE), 0xFFF);
        int fold = std::min(lowest, 0xFFF) | (after << 16);
        if (after > lowest) fold |= S::SC_FOLDLEVELHEADERFLAG;
        // Both stored values are read before they are overwritten, because the stop test at the
        // end of the loop compares against them.
        const long oldFold = ed->SendScintilla(S::SCI_GETFOLDLEVEL, line);
        const long oldState = ed->SendScintilla(S::SCI_GETLINESTATE, line);
        const long newState = long(range.Pack());
        if (oldFold != fold) ed->SendScintilla(S::SCI_SETFOLDLEVEL, line, fold);
        if (oldState != newState) ed->SendScintilla(S::SCI_SETLINESTATE, line, newState);
        level = after;
        // Past the requested end, go on only while the lines below start differently.
        if (line >= lastRequested && oldFold == fold && oldState == newState) break;
    }
}
