// The language's highlighter without an editor: cuts one line's bytes into
// tokens, gives each a kind and, for brackets, a colour index, and counts
// the fold blocks the line opens and closes. The state at a line's end (the
// range) packs into 32 bits so that an editor can keep it per line and
// restart the scan at any line.
#pragma once

#include <cstdint>

enum TKivoTokenKind : std::int32_t {
    tkComment = 0,
    tkKeyword = 1,
    tkEndOfLine = 2,
    tkSpace = 3,
    tkString = 4,
    tkNumber = 5,
    tkFunctionName = 6,
    tkLibrary = 7,
    tkParenthesis = 8,
    tkBracket = 9,
    tkBrace = 10,
    tkSymbol = 11,
    tkUnknown = 12,
};

// The lexer state between tokens.
enum TKivoLexState : std::uint8_t { lsNormal = 0, lsBlockComment = 1, lsAfterFunc = 2 };

struct TKivoRange {
    std::uint8_t State = lsNormal;
    std::int32_t Parenthesis = 0, Bracket = 0, Brace = 0;

    // Byte 0 the state, bytes 1..3 the three depths (each clamped to 255).
    std::uint32_t Pack() const;
    static TKivoRange Unpack(std::uint32_t packed);
    bool operator==(const TKivoRange&) const = default;
};

struct TKivoToken {
    std::int32_t Start = 0;    // byte offset in the line
    std::int32_t Length = 0;
    TKivoTokenKind Kind = tkEndOfLine;
    std::int32_t ColourIndex = 0;   // 0..4 for brackets
};

class TKivoLineScanner {
public:
    // Starts a line in the given range; the bytes must outlive the scan.
    void SetLine(const char* bytes, std::int32_t length, TKivoRange range = {});
    // The next token; false (and a kind of end of line) at the line's end.
    bool Next(TKivoToken& token);
    // The range after the tokens read so far (the line's end state once Next
    // has returned false).
    const TKivoRange& Range() const { return range; }
    // Fold blocks: the net count opened so far on this line, and the lowest
    // it went (a line starting with `end` or `else` goes to -1).
    std::int32_t FoldDelta() const { return foldDelta; }
    std::int32_t FoldMinimum() const { return foldMin; }

private:
    void scanToken(TKivoToken& token);
    void scanBlockComment();
    void scanWord(TKivoToken& token);
    void scanString();
    void scanNumber();
    void scanOther();
    void openBracket(std::int32_t& depth, TKivoToken& token);
    void closeBracket(std::int32_t& depth, TKivoToken& token);
    void foldOpen() { ++foldDelta; }
    void foldClose() {
        --foldDelta;
        if (foldDelta < foldMin) foldMin = foldDelta;
    }
    std::uint8_t at(std::int32_t i) const { return i < length ? std::uint8_t(line[i]) : 0; }
    bool atEnd(std::int32_t i) const { return i >= length; }

    const char* line = "";
    std::int32_t length = 0;
    std::int32_t pos = 0;
    TKivoRange range;
    std::int32_t foldDelta = 0, foldMin = 0;
};

// Identifier bytes: ASCII letters, digits and the underscore.
bool IsKivoIdentifierByte(std::uint8_t byte);
