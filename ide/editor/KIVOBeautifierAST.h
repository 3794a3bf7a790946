// The Beautifier: re-emits every token with normalised spacing, re-indents
// the lines from the syntax tree, keeps at most one blank line in a row and
// separates declarations by blank lines. Lines that start inside a string
// literal are copied as they are (a string may run over line breaks), and
// lines outside the formatted range keep their exact text.
#pragma once

#include "language/uKIVOLexicalIndenter.h"

#include <map>
#include <set>
#include <string>
#include <vector>

class TSymbolNode;

class TKIVOBeautifierAST {
public:
    TKIVOBeautifierAST() : LexicalIndenter(4, true) {}

    // Lines without their breaks; lines firstLine..lastLine (1-based,
    // inclusive) change. False, with the source copied, on a syntax error.
    bool FormatLines(const std::vector<std::string>& source, std::vector<std::string>& target, int firstLine,
                     int lastLine);
    // The text with every token re-emitted, as lines (one per source line).
    std::vector<std::string> FormatTokens(const std::string& text);

    TLexicalIndenter LexicalIndenter;
    int IndentWidth = 4;
    bool UseSpaces = true;
    int MaxBlankLines = 1;

private:
    void collectLevels(const TSymbolNode* node, int level);
    void collectDeclarations(const TSymbolNode* node);

    std::map<int, int> LineLevels;
    std::set<int> DeclarationStartLines, DeclarationEndLines;
    std::set<int> StringLines;   // lines that begin inside a string literal
};

// Splits at CR LF, CR and LF, each one break.
std::vector<std::string> SplitTextLines(const std::string& text);
