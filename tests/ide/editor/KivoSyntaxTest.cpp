// The highlighter's line scanner: tokens, kinds, bracket colours, the range
// carried from line to line, and fold counts.
#include "KivoSyntaxCases.h"
#include "editor/KivoSyntax.h"

#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace {

// "text/kind" per token (bracket tokens add "/colour"), lines joined by " | ".
struct TScan {
    std::string Tokens;
    TKivoRange End;
    // The minimum is the lowest level reached within the line, counted from 0 at its start. It
    // tells else, which closes and reopens (0, -1), from a line without block words (0, 0).
    std::vector<std::pair<int, int>> Folds;   // per line: delta, minimum
};

// Scans the lines in order with one scanner, handing each line the range the one before it ended
// with.
TScan scan(const std::vector<std::string>& lines) {
    TScan out;
    TKivoRange range;
    TKivoLineScanner s;
    for (std::size_t i = 0; i < lines.size(); ++i) {
        if (i) out.Tokens += " | ";
        s.SetLine(lines[i].data(), std::int32_t(lines[i].size()), range);
        TKivoToken t;
        bool first = true;
        while (s.Next(t)) {
            if (t.Kind == tkSpace) continue;
            if (!first) out.Tokens += ' ';
            first = false;
            out.Tokens += lines[i].substr(std::size_t(t.Start), std::size_t(t.Length)) + "/" + std::to_string(t.Kind);
            if (t.Kind == tkParenthesis || t.Kind == tkBracket || t.Kind == tkBrace)
                out.Tokens += "/" + std::to_string(t.ColourIndex);
        }
        // Read after Next has returned false, when the whole line has been counted.
        out.Folds.emplace_back(s.FoldDelta(), s.FoldMinimum());
        // The range goes through its packed form between lines, as the editor keeps it in a line
        // state, so anything Pack loses would show up in the tokens of the next line.
        range = TKivoRange::Unpack(s.Range().Pack());
    }
    out.End = range;
    return out;
}

TEST(KivoSyntax, TokensKindsAndEndStates) {
    for (const TSyntaxCase& c : SyntaxCases()) {
        const TScan s = scan(c.Lines);
        EXPECT_EQ(s.Tokens, c.Tokens) << c.Lines.front();
        EXPECT_EQ(s.End.State, c.EndState) << c.Lines.front();
    }
}

TEST(KivoSyntax, DepthsCarryOverLinesAndPackIntoTheRange) {
    // Two parentheses stay open over the second line, so the closing ones on the third get colours
    // 1 and 0, matching their partners. With everything closed the range equals a fresh one.
    const TScan s = scan({"f((", "x[", "))]"});
    EXPECT_EQ(s.Tokens, "f/6 (/8/0 (/8/1 | x/12 [/9/0 | )/8/1 )/8/0 ]/9/0");
    EXPECT_EQ(s.End, TKivoRange{});

    TKivoRange deep;
    deep.State = lsBlockComment;
    deep.Parenthesis = 2;
    deep.Bracket = 300;   // clamped, never wrapped into the next byte
    deep.Brace = 7;
    // From the top byte down: brace 07, bracket FF (300 held at 255), parenthesis 02, state 01.
    EXPECT_EQ(deep.Pack(), 0x07FF0201u);
    const TKivoRange back = TKivoRange::Unpack(deep.Pack());
    EXPECT_EQ(back.Bracket, 255);
    EXPECT_EQ(back.Brace, 7);
    EXPECT_EQ(back.State, lsBlockComment);
}

TEST(KivoSyntax, FoldCountsFollowTheBlockKeywords) {
    const TScan s = scan({"class A", "func f()", "if x then", "elsif y then", "else", "end", "end end", "x = 1"});
    // "end end" goes down to -1 and then -2, so its delta and minimum are both -2.
    const std::vector<std::pair<int, int>> folds = {{1, 0}, {1, 0}, {1, 0}, {0, -1}, {0, -1}, {-1, -1}, {-2, -2}, {0, 0}};
    EXPECT_EQ(s.Folds, folds);
}

}  // namespace
