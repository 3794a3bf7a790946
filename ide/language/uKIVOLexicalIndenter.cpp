/*
 * Rewrites the leading blanks of one editor line and puts the caret where typing goes on. Both
 * entry points read the caret line through TIndentTarget, work out a width in columns and turn it
 * into spaces or tabs with IndentText; no state is kept between calls.
 */
#include "language/uKIVOLexicalIndenter.h"

#include "language/KIVOLexer.h"

#include <algorithm>

std::string TLexicalIndenter::IndentText(int columns) const {
    if (columns <= 0) return {};
    if (UseSpaces) return std::string(static_cast<std::size_t>(columns), ' ');
    // Tabs come in whole widths: with IndentWidth 4, 8 columns give 2 tabs and 6 give 1. A width
    // of 0 or less must not reach the division.
    return std::string(static_cast<std::size_t>(IndentWidth > 0 ? columns / IndentWidth : 0), '\t');
}

void TLexicalIndenter::IndentNewLine(TIndentTarget& editor) const {
    const int y = editor.CaretLine();
    if (y <= 1 || TrimBlanks(editor.LineText(y - 1)).empty() || !editor.HasFoldLevels()) return;
    const std::string indent = IndentText(IndentWidth * editor.FoldLevelAtEnd(y - 1));
    const std::string line = editor.LineText(y);
    std::size_t start = 0;
    while (start < line.size() && static_cast<unsigned char>(line[start]) < 33) ++start;
    editor.ReplaceLine(y, indent + line.substr(start));
    editor.SetCaret(y, static_cast<int>(indent.size()) + 1);
}

void TLexicalIndenter::UnindentLine(TIndentTarget& editor) const {
    const int y = editor.CaretLine();
    const std::string line = editor.LineText(y);
    const std::string t = TrimBlanks(line);
    if (t.empty()) return;
    TLexer lexer(-1, "Unindenter", t, true);
    const TTokenType first = lexer.NextToken()->Kind;
    // A second token ends it: "else" alone moves, "else x" stays.
    if (lexer.NextToken()->Kind != ttEOF) return;
    if (first != ttEnd && first != ttElfor && first != ttElse && first != ttElsif && first != ttUntil &&
        first != ttDefault && first != ttCatch)
        return;
    int current = 0;
    for (char c : line) {
        if (c == '\t')
            current += IndentWidth;
        else if (c == ' ')
            current += 1;
        else
            break;
    }
    // After a line of fold level 2 at width 4, the target is 4 columns.
    const int target = editor.HasFoldLevels() && y > 1
                           ? std::max(0, editor.FoldLevelAtEnd(y - 1) - 1) * IndentWidth
                           : std::max(0, current - IndentWidth);
    if (current == target) return;
    const std::string indent = IndentText(target);
    editor.ReplaceLine(y, indent + t);
    // The indent's own length: with tabs it is not the target's columns.
    editor.SetCaret(y, static_cast<int>(indent.size() + t.size()) + 1);
}
