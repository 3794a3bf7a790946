// The highlighter's cases: lines, their tokens as "text/kind[/colour]" (blanks
// left out, lines joined by " | "), and the state at the end.
#pragma once

#include <string>
#include <vector>

// One case, run through the bare scanner and through the lexer of a real editor, so a new entry
// has to hold in both.
struct TSyntaxCase {
    std::vector<std::string> Lines;
    // Only tokens that are blank themselves are left out. A blank that belongs to a token stays in
    // its text, as in "print /6" for the name before a bracket.
    std::string Tokens;
    // 0 is plain code, 1 an open block comment, and 2 a func whose name has not come yet and may
    // follow on the next line.
    int EndState;
};

inline const std::vector<TSyntaxCase>& SyntaxCases() {
    // Built on the first call and shared afterwards, so references to the cases stay valid for the
    // whole run.
    static const std::vector<TSyntaxCase> cases = {
        {{"/* a", "b */ x"}, "/* a/0 | b *//0 x/12", 0},
        {{"/* a"}, "/* a/0", 1},
        {{"/*/ x"}, "/*/ x/0", 1},
        {{"'ab''cd'"}, "'ab''cd'/4", 0},
        {{"'ab\\'cd'"}, "'ab\\'cd'/4", 0},
        {{"\"ab\\\"cd\" y"}, "\"ab\\\"cd\"/4 y/12", 0},
        {{"'abc", "x"}, "'abc/4 | x/12", 0},
        {{"0x1F 12.5 12. 7x3"}, "0x1F/5 12.5/5 12/5 ./12 7x3/5", 0},
        {{"((x))"}, "(/8/0 (/8/1 x/12 )/8/1 )/8/0", 0},
        {{")"}, ")/8/0", 0},
        {{"([{"}, "(/8/0 [/9/0 {/10/0", 0},
        {{"func draw(x)"}, "func/1 draw/6 (/8/0 x/12 )/8/0", 0},
        {{"func", "draw(x)"}, "func/1 | draw/6 (/8/0 x/12 )/8/0", 0},
        {{"func"}, "func/1", 2},
        {{"func break"}, "func/1 break/6", 0},
        {{"print (x)"}, "print /6 (/8/0 x/12 )/8/0", 0},
        {{"End IF endif LED Math"}, "End /12 IF /12 endif /12 LED /12 Math/7", 0},
        {{"a && !b.c // note"}, "a /12 &&/12 !/12 b/12 ./12 c /12 // note/0", 0},
        {{"x = \xC3\xA9t\xC3\xA9"}, "x /12 =/11 \xC3\xA9/12 t/12 \xC3\xA9/12", 0},
        {{std::string("a\0b c", 5)}, std::string("a/12 \0/12 b /12 c/12", 20), 0},
        {{"x/2 - y"}, "x/12 //11 2/5 -/11 y/12", 0},
    };
    return cases;
}
