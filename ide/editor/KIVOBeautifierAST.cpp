/*
 * Formats source by running two passes over the same joined text and merging them by line number.
 * The parser's tree yields a nesting level per line, and the lexer's token stream yields each
 * line's text with normal spacing but no indent. FormatLines drives both, then walks the source
 * lines once and decides indent, blank lines and comment alignment. The passes leave their results
 * in member sets and maps, so these must be emptied before a new run. The merge depends on the
 * token pass keeping source line numbers; if that slips, text and indent no longer belong
 * together.
 */
#include "editor/KIVOBeautifierAST.h"

#include "language/ErrorManagerCode.h"
#include "language/KIVOLexer.h"
#include "language/KIVOParser.h"
#include "language/SymbolTree.h"

#include <algorithm>
#include <climits>
#include <memory>

namespace {

using TSet = TParser::TokenSet;

const TSet kBinary{ttMinus, ttPlus, ttMult, ttDiv, ttMod, ttAssign, ttEqu, ttGrt, ttLes, ttGeq, ttLeq,
                   ttColon, ttQuestion, ttNeq, ttOrLogic, ttAndLogic, ttOrBinary, ttAndBinary, ttXorBinary,
                   ttSHL, ttSHR};
// After one of these a sign or `not` has no left operand and so counts as unary. ttEOF is included
// because FormatTokens uses it as the previous token at the start of a line.
const TSet kUnaryContext{ttMinus, ttPlus, ttMult, ttDiv, ttMod, ttLeftParenthesis, ttLeftBracket,
                         ttLeftCurlyBracket, ttAssign, ttEqu, ttGrt, ttLes, ttGeq, ttLeq, ttSemicolon, ttColon,
                         ttComma, ttIf, ttFor, ttForeach, ttWhile, ttElsif, ttUntil, ttEOF, ttCase, ttSwitch,
                         ttQuestion, ttReturn, ttNeq, ttNot, ttOrLogic, ttAndLogic, ttOrBinary, ttAndBinary,
                         ttXorBinary, ttNotBinary, ttSHL, ttSHR};
const TSet kKeywordBefore{ttImport, ttUse, ttEnd, ttIf, ttThen, ttFor, ttElfor, ttForeach, ttWhile, ttElse,
                          ttElsif, ttUntil, ttFunction, ttDef, ttCase, ttSwitch, ttDefault, ttConstant, ttVar,
                          ttEnum, ttClass, ttPrivate, ttReturn, ttNot, ttIn, ttOperator, ttBreak, ttExit, ttTry,
                          ttCatch, ttContinue, ttStruct};
const TSet kWordEnd{ttIdentifier, ttInteger, ttFloat, ttString, ttRightParenthesis, ttRightBracket,
                    ttRightCurlyBracket, ttThen, ttTrue, ttFalse, ttOn, ttOff, ttThis, ttSuper, ttNil, ttNativeStd};
const TSet kWordStart{ttIdentifier, ttInteger, ttFloat, ttString, ttImport, ttUse, ttRightParenthesis,
                      ttRightBracket, ttRightCurlyBracket, ttEnd, ttIf, ttThen, ttFor, ttElfor, ttForeach, ttWhile,
                      ttElse, ttElsif, ttUntil, ttFunction, ttDef, ttTrue, ttFalse, ttOn, ttOff, ttCase, ttSwitch,
                      ttDefault, ttConstant, ttVar, ttEnum, ttClass, ttPrivate, ttThis, ttSuper, ttReturn, ttNot,
                      ttIn, ttOperator, ttNil, ttBreak, ttNativeStd, ttExit, ttTry, ttCatch, ttContinue, ttStruct};
const TSet kUnaryOps{ttMinus, ttPlus, ttInc, ttDec, ttNot, ttNotBinary};

// The rules are ordered and the first that applies decides, so moving one changes results. In `a -
// -b` the first minus follows an operand and gets a space, the second gets one because the minus
// before it is binary, and `b` gets none because the minus before it is unary: the text comes out
// unchanged.
bool needSpace(TTokenType prev, TTokenType cur, bool prevUnary) {
    if (prev == ttEOF) return false;
    if (TSet{ttRightParenthesis, ttRightBracket, ttRightCurlyBracket, ttSemicolon, ttComma, ttRange, ttDot}.Has(cur))
        return false;
    if (TSet{ttLeftParenthesis, ttLeftBracket, ttLeftCurlyBracket, ttRange, ttDot}.Has(prev)) return false;
    if (cur == ttThen) return true;
    // Keeps a postfix `++` or `--` tight against its operand.
    if ((cur == ttInc || cur == ttDec) && TSet{ttIdentifier, ttRightParenthesis, ttRightBracket}.Has(prev)) return false;
    if (prevUnary && kUnaryOps.Has(prev)) return false;
    // Keywords keep a blank before the parenthesis, as in `if (a)`, while a call such as `f(a)` is
    // closed up. Other previous tokens fall through to the rules below.
    if (cur == ttLeftParenthesis) {
        if (TSet{ttIf, ttFor, ttForeach, ttWhile, ttElsif, ttUntil, ttFunction, ttDef, ttLambda, ttSwitch, ttCatch}.Has(prev))
            return true;
        if (TSet{ttIdentifier, ttThis, ttSuper, ttNativeStd}.Has(prev)) return false;
    }
    if (cur == ttLeftBracket && TSet{ttIdentifier, ttString, ttRightParenthesis, ttRightBracket, ttNativeStd}.Has(prev))
        return false;
    // An operator after a token of kUnaryContext is not settled here: in `return -x` the blank
    // comes from the keyword rule further down.
    if (kBinary.Has(cur) && !kUnaryContext.Has(prev)) return true;
    if (prev == ttComma) return true;
    if (kBinary.Has(prev) && !prevUnary) return true;
    if (kKeywordBefore.Has(prev)) return true;
    if (cur == ttLeftCurlyBracket || cur == ttCommentSingleLine) return true;
    return kWordEnd.Has(prev) && kWordStart.Has(cur);
}

// Counts breaks the way SplitTextLines splits them, CR LF as one; otherwise the line numbers kept
// by FormatTokens would drift from the split result.
int countBreaks(const std::string& text) {
    int n = 0;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '\n') ++n;
        else if (text[i] == '\r') {
            ++n;
            if (i + 1 < text.size() && text[i + 1] == '\n') ++i;
        }
    }
    return n;
}

// Bytes below 33 count as blank, control characters included. The unsigned cast keeps UTF-8 bytes
// from turning negative and being cut off where char is signed.
std::string trim(const std::string& s) {
    std::size_t a = 0, b = s.size();
    while (a < b && static_cast<unsigned char>(s[a]) < 33) ++a;
    while (b > a && static_cast<unsigned char>(s[b - 1]) < 33) --b;
    return s.substr(a, b - a);
}

std::string trimLeft(const std::string& s) {
    std::size_t a = 0;
    while (a < s.size() && static_cast<unsigned char>(s[a]) < 33) ++a;
    return s.substr(a);
}

// Blank lines count too. FormatLines uses this to avoid parting a declaration from the comment
// directly above it.
bool isCommentLine(const std::string& line) {
    const std::string t = trim(line);
    return t.empty() || t.rfind("//", 0) == 0 || t.rfind("/*", 0) == 0 || t.find("*/") != std::string::npos ||
           t.rfind("*", 0) == 0;
}

// The parser leaves out a statement it could not read, so a syntax error may
// leave no error node: the parse runs under an id of its own, and its
// diagnostics are read and taken out of the error manager again.
constexpr std::int32_t kBeautifierFileId = INT32_MIN + 7;
// The literal is in two pieces because a hex escape takes all hex digits that follow, and `B`, `e`
// and `a` are hex digits.
const char* const kBeautifierFileName = "\x01" "Beautifier";

// Needs a non-null root; FormatLines tests the tree first.
bool hasError(const TSymbolNode* root) {
    bool error = false;
    root->ForEachNode([&](TSymbolNode* n) { error = error || n->Kind == ntError; });
    return error;
}

}  // namespace

// There is at least one line in the result: empty text gives one empty line, and "a\n" gives "a"
// and an empty line.
std::vector<std::string> SplitTextLines(const std::string& text) {
    std::vector<std::string> lines(1);
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (c == '\n' || c == '\r') {
            if (c == '\r' && i + 1 < text.size() && text[i + 1] == '\n') ++i;
            lines.emplace_back();
        } else {
            lines.back() += c;
        }
    }
    return lines;
}

// Rebuilds the text from tokens alone, writing a break wherever the token line advances. Nothing
// is written for breaks after the last token, so the result can be shorter than the source, which
// FormatLines allows for.
std::vector<std::string> TKIVOBeautifierAST::FormatTokens(const std::string& text) {
    StringLines.clear();
    if (text.empty()) return {};
    TLexer lexer(-1, "Beautifier", text, true);
    // Comments must arrive as tokens, since whatever is not a token is missing from the output.
    lexer.EmitComments = true;
    std::string out;
    int currentLine = 1;
    TTokenType prev = ttEOF;
    bool prevUnary = false;
    for (TToken* token = lexer.NextToken(); token && token->Kind != ttEOF; token = lexer.NextToken()) {
        if (token->Line > currentLine) {
            out.append(std::size_t(token->Line - currentLine), '\n');
            currentLine = token->Line;
            // Makes the first token of a line start without a blank and lets a leading minus count
            // as unary. The original indent is dropped here and put back by FormatLines.
            prev = ttEOF;
            prevUnary = false;
        }
        bool unary = kUnaryOps.Has(token->Kind) && kUnaryContext.Has(prev);
        // The word form must keep its blank: `not x` goes on to the keyword rule, while a symbol
        // form counted as unary closes up to its operand.
        if (token->Kind == ttNot && token->Text == "not") unary = false;
        if (needSpace(prev, token->Kind, prevUnary) && !out.empty() && out.back() != '\n') out += ' ';
        switch (token->Kind) {
        case ttString: {
            bool hasDouble = false, hasSingle = false;
            for (std::size_t i = 0; i < token->Text.size(); ++i) {
                // Steps over the escaped character, so an escaped quote has no say in the choice
                // of delimiter. A text like `say "hi"` holds only bare double quotes and is put in
                // single ones.
                if (token->Text[i] == '\\') ++i;
                else if (token->Text[i] == '"') hasDouble = true;
                else if (token->Text[i] == '\'') hasSingle = true;
            }
            const char quote = hasDouble && !hasSingle ? '\'' : '"';
            out += quote + token->Text + quote;
            break;
        }
        case ttCommentSingleLine: out += "//" + token->Text; break;
        case ttCommentMultiLine: out += "/*" + token->Text + "*/"; break;
        default: out += token->Text; break;
        }
        if (token->Kind == ttString || token->Kind == ttCommentMultiLine) {
            const int breaks = countBreaks(token->Text);
            if (token->Kind == ttString)
                for (int l = currentLine + 1; l <= currentLine + breaks; ++l) StringLines.insert(l);
            currentLine += breaks;
        }
        prev = token->Kind;
        prevUnary = unary;
    }
    return SplitTextLines(out);
}

// Visits a node before its children and records the level of the line its token is on. Left and
// Right stay at the node's level; children may go one deeper.
void TKIVOBeautifierAST::collectLevels(const TSymbolNode* node, int level) {
    if (!node) return;
    const TNodeType k = node->Kind;
    // These kinds add no line entry of their own, but their children still do.
    const bool transparent = k == ntBlock || k == ntGroup || k == ntCondition || k == ntThen;
    // emplace keeps the first entry, so the outermost node on a line sets its level. With `if a
    // then b()` on one line at level 0, the call at level 1 changes nothing.
    if (node->Token && !transparent) LineLevels.emplace(node->Token->Line, level);
    collectLevels(node->Left, level);
    collectLevels(node->Right, level);
    for (const TSymbolNode* child : node->Children) {
        const TNodeType c = child->Kind;
        // Branches such as `else` and `catch` stay level with the statement that owns them, while
        // their contents go one deeper. For functions and loops just the block child is indented,
        // so the other children keep the header's level.
        const bool deeper =
            (k == ntTryStmt && c != ntCatch) || k == ntCatch ||
            k == ntClass || k == ntEnum || k == ntSwitchStmt || k == ntCaseExpr || k == ntList || k == ntMap ||
            k == ntArray || k == ntStruct ||
            ((k == ntFunction || k == ntMethod || k == ntForStmt || k == ntForeachStmt || k == ntWhileStmt ||
              k == ntUntilStmt) && c == ntBlock) ||
            (k == ntIfStmt && c != ntCondition && c != ntElsif && c != ntElse) ||
            ((k == ntElfor || k == ntElsif || k == ntElse) && c != ntCondition);
        collectLevels(child, deeper ? level + 1 : level);
    }
    if (node->EndLine > 0) {
        const bool closes = k == ntFunction || k == ntClass || k == ntMethod || k == ntEnum || k == ntIfStmt ||
                            k == ntForStmt || k == ntWhileStmt || k == ntUntilStmt || k == ntSwitchStmt ||
                            k == ntList || k == ntMap || k == ntArray || k == ntTryStmt || k == ntStruct;
        // Assigns instead of emplacing, because inner nodes may have claimed the line already. If
        // a list's last element shares the line with its closing bracket, the element's level 1 is
        // replaced by the list's 0. Outer nodes finish last, so they win when several end
        // together.
        if (closes) LineLevels[node->EndLine] = level;
        else if (!transparent) LineLevels.emplace(node->EndLine, level);
    }
}

void TKIVOBeautifierAST::collectDeclarations(const TSymbolNode* root) {
    root->ForEachNode([this](TSymbolNode* n) {
        const TNodeType k = n->Kind;
        if (k != ntFunction && k != ntClass && k != ntMethod && k != ntEnum && k != ntStruct) return;
        if (n->Token && n->Token->Line > 1) DeclarationStartLines.insert(n->Token->Line);
        if (n->EndLine > 0) DeclarationEndLines.insert(n->EndLine);
    });
}

// The whole source is parsed even for a small range, because a line's level depends on the blocks
// around it.
bool TKIVOBeautifierAST::FormatLines(const std::vector<std::string>& source, std::vector<std::string>& target,
                                     int firstLine, int lastLine) {
    target.clear();
    if (source.empty()) return true;
    const int n = int(source.size());
    firstLine = std::max(firstLine, 1);
    lastLine = std::min(lastLine, n);
    // collectLevels does not replace most existing entries, so levels left from an earlier call
    // would win over new ones. FormatTokens clears StringLines itself.
    LineLevels.clear();
    DeclarationStartLines.clear();
    DeclarationEndLines.clear();
    std::string text;
    for (int i = 0; i < n; ++i) {
        if (i) text += '\n';
        text += source[std::size_t(i)];
    }
    TParser parser(kBeautifierFileId, text, kBeautifierFileName);
    std::unique_ptr<TSymbolNode> tree = parser.ParseProgram();
    const bool syntaxError = ErrorManager().HasSyntaxErrors(kBeautifierFileId);
    // Must follow the check above, which needs the errors, and precede the early return, so that a
    // failed parse leaves its diagnostics behind no more than a good one.
    ErrorManager().RemoveErrors(kBeautifierFileId, kBeautifierFileName, kAllStages);
    ErrorManager().RemoveWarnings(kBeautifierFileName, kAllStages);
    if (!tree || syntaxError || hasError(tree.get())) {
        target = source;
        return false;
    }
    const std::vector<std::string> formatted = FormatTokens(text);
    collectLevels(tree.get(), 0);
    collectDeclarations(tree.get());

    int lastLevel = 0, blankRun = 0;
    bool lastWasBlank = false, inBlockComment = false;
    std::string commentIndent;
    for (int j = 1; j <= n; ++j) {
        const std::string& src = source[std::size_t(j - 1)];
        const bool inRange = j >= firstLine && j <= lastLine;
        // A line that begins inside a string literal is part of the string's text.
        if (StringLines.count(j)) {
            // No indent is added, since it would become part of the string's value. The formatted
            // line is used because code after the closing quote still gets its spacing.
            target.push_back(inRange && j <= int(formatted.size()) ? formatted[std::size_t(j - 1)] : src);
            blankRun = 0;
            lastWasBlank = false;
            continue;
        }
        const std::string lineText = j <= int(formatted.size()) ? formatted[std::size_t(j - 1)] : src;
        const std::string trimmed = trim(lineText);
        int level;
        if (auto it = LineLevels.find(j); it != LineLevels.end()) {
            level = lastLevel = it->second;
        } else {
            // Lines without a node, such as comments, take the deeper of the last level and the
            // next known one. A comment before `end` stays with the body (1 against 0), and one
            // right under a function header moves in with the first statement (0 against 1).
            auto next = LineLevels.upper_bound(j);
            level = std::max(lastLevel, next != LineLevels.end() ? next->second : -1);
        }
        const std::string indent = level <= 0 ? std::string()
                                   : UseSpaces ? std::string(std::size_t(level * IndentWidth), ' ')
                                               : std::string(std::size_t(level), '\t');
        if (!inBlockComment && trimmed.find("/*") != std::string::npos) {
            inBlockComment = trimmed.find("*/") == std::string::npos;
            commentIndent = indent;
        }
        if (!inRange) {
            target.push_back(src);
            // Lines before the range still update the level, comment and blank state, so the first
            // formatted line continues from what stands above it.
            const bool blank = trim(src).empty();
            lastWasBlank = blank;
            blankRun = blank ? blankRun + 1 : 0;
            if (inBlockComment && trimmed.find("*/") != std::string::npos) inBlockComment = false;
            continue;
        }
        if (trimmed.empty()) {
            ++blankRun;
            // With a limit of 1, three blank lines in a row leave one. Dropped lines do not set
            // lastWasBlank, so with a limit of 0 a declaration still gets its separator.
            if (blankRun <= MaxBlankLines) {
                target.emplace_back();
                lastWasBlank = true;
            }
            continue;
        }
        if (DeclarationStartLines.count(j) && !lastWasBlank && !target.empty() && !isCommentLine(target.back()))
            target.emplace_back();
        const bool closesComment = trimmed.find("*/") != std::string::npos;
        // Trims the left side only: the line may end inside a string that runs on, and its
        // trailing blanks belong to that string.
        target.push_back((inBlockComment || closesComment ? commentIndent : indent) + trimLeft(lineText));
        if (closesComment) inBlockComment = false;
        blankRun = 0;
        lastWasBlank = false;
        if (DeclarationEndLines.count(j)) {
            // j counts from 1, so source[j] is the following line. If that is blank it serves as
            // the separator; otherwise one is added and recorded, which stops a declaration right
            // below from adding a second.
            if (!(j < n && trim(source[std::size_t(j)]).empty())) {
                target.emplace_back();
                lastWasBlank = true;
                blankRun = 1;
            }
        }
    }
    // Trailing blank lines go only when the range reaches the end of the text.
    if (lastLine >= n)
        while (!target.empty() && trim(target.back()).empty()) target.pop_back();
    return true;
}
