/*
 * Turns the compiler's token numbers and word lists into the IDE's own kinds and look-up tables.
 * Kind names are found by enum ordinal, while the word tables are each built once from the
 * compiler's lists and only read afterwards. Keywords pass through the same conversion as single
 * compiler tokens, so both routes give one kind for a word. A cheap shape test, derived from the
 * keyword and built-in tables, rules out most other words before any look-up, and the init
 * function builds all of these ahead of first use.
 */
#include "language/uBaseDefinitions.h"

#include "KVToken.h"
#include "NativeArities.h"
#include "PredefinedConstants.h"

#include <algorithm>
#include <cstdint>

namespace {

// Indexed by the TTokenType ordinal, so a new kind needs its name at the same position here. Too
// many names fail to compile, but a missing one shifts the rest and leaves a null at the end.
const char* const kTokenNames[kTokenTypeCount] = {
    "ttIdentifier", "ttInteger", "ttFloat", "ttString", "ttImport", "ttUse", "ttMinus", "ttPlus",
    "ttInc", "ttDec", "ttMult", "ttDiv", "ttMod", "ttRightParenthesis", "ttLeftParenthesis",
    "ttRightBracket", "ttLeftBracket", "ttLeftCurlyBracket", "ttRightCurlyBracket", "ttAssign",
    "ttEqu", "ttGrt", "ttLes", "ttGeq", "ttLeq", "ttApostrophe", "ttSemicolon", "ttColon",
    "ttComma", "ttDollar", "ttEnd", "ttIf", "ttThen", "ttFor", "ttElfor", "ttForeach", "ttWhile",
    "ttDo", "ttElse", "ttElsif", "ttRepeat", "ttUntil", "ttEOF", "ttFunction", "ttDef",
    "ttLambda", "ttTrue", "ttFalse", "ttOn", "ttOff", "ttCase", "ttSwitch", "ttDefault",
    "ttRange", "ttDot", "ttQuestion", "ttConstant", "ttVar", "ttEnum", "ttType", "ttClass",
    "ttPrivate", "ttThis", "ttSuper", "ttReturn", "ttNeq", "ttNot", "ttIn",
    "ttCommentSingleLine", "ttCommentMultiLine", "ttOrLogic", "ttAndLogic", "ttOrBinary",
    "ttAndBinary", "ttXorBinary", "ttNotBinary", "ttOperator", "ttSHL", "ttSHR", "ttNil",
    "ttBreak", "ttNativeStd", "ttExit", "ttTry", "ttCatch", "ttContinue", "ttStruct",
    "ttUnknown", "ttRef",
};

// Indexed by the TNodeType ordinal. The array takes its size from the list, while NodeTypeName
// checks against ntStruct, so a list that is too short would be read past its end.
const char* const kNodeNames[] = {
    "ntError", "ntConstant", "ntVarDeclaration", "ntIdentifier", "ntFunction", "ntElfor",
    "ntBlock", "ntRoot", "ntClass", "ntMethod", "ntSuper", "ntMethodOperator", "ntProperty",
    "ntEnum", "ntEnumMember", "ntErrorDotExpr", "ntModule", "ntInfixDotExpr", "ntIndexExpr",
    "ntInteger", "ntBoolean", "ntString", "ntFloat", "ntGroup", "ntInfixExpr", "ntPostfixExpr",
    "ntPrefixExpr", "ntThis", "ntAssignExpr", "ntTernaryExpr", "ntCallExpr", "ntImport",
    "ntReturn", "ntBreak", "ntExit", "ntContinue", "ntCondition", "ntIfStmt", "ntThen",
    "ntElsif", "ntElse", "ntForStmt", "ntForeachStmt", "ntIterator", "ntWhileStmt",
    "ntUntilStmt", "ntSwitchStmt", "ntCaseExpr", "ntList", "ntTypeExpr", "ntMap", "ntArray",
    "ntNativeStd", "ntCoreConstant", "ntTryStmt", "ntCatch", "ntNil", "ntStruct",
};

}  // namespace

const char* TokenTypeName(TTokenType kind) {
    // A number outside the enum, such as one cast from an integer, gives an empty string rather
    // than a null pointer.
    return kind >= 0 && kind < kTokenTypeCount ? kTokenNames[kind] : "";
}

const char* NodeTypeName(TNodeType kind) {
    return kind >= 0 && kind <= ntStruct ? kNodeNames[kind] : "";
}

// The two enums are numbered independently, so each kind is matched by name and a cast would not
// do. ttApostrophe, ttDollar and the two comment kinds have no case here and are never returned.
TTokenType TokenTypeOfCompilerToken(std::int32_t compilerType) {
    switch (compilerType) {
    case TOKEN_IDENT: return ttIdentifier;
    case TOKEN_INT: return ttInteger;
    case TOKEN_FLOAT: return ttFloat;
    case TOKEN_STRING: return ttString;
    case TOKEN_EOF: return ttEOF;
    case TOKEN_TRUE: return ttTrue;
    case TOKEN_FALSE: return ttFalse;
    case TOKEN_ON: return ttOn;
    case TOKEN_OFF: return ttOff;
    case TOKEN_NIL: return ttNil;
    case TOKEN_RANGE: return ttRange;
    case TOKEN_PLUS: return ttPlus;
    case TOKEN_MINUS: return ttMinus;
    case TOKEN_ASTERISK: return ttMult;
    case TOKEN_SLASH: return ttDiv;
    case TOKEN_PERCENT: return ttMod;
    case TOKEN_INCREMENT: return ttInc;
    case TOKEN_DECREMENT: return ttDec;
    case TOKEN_ASSIGN: return ttAssign;
    case TOKEN_LT: return ttLes;
    case TOKEN_LE: return ttLeq;
    case TOKEN_GT: return ttGrt;
    case TOKEN_GE: return ttGeq;
    case TOKEN_NOT_EQ: return ttNeq;
    case TOKEN_EQ: return ttEqu;
    case TOKEN_AND: return ttAndLogic;
    case TOKEN_OR: return ttOrLogic;
    case TOKEN_NOT: return ttNot;
    case TOKEN_QUESTION: return ttQuestion;
    case TOKEN_RPAREN: return ttRightParenthesis;
    case TOKEN_LPAREN: return ttLeftParenthesis;
    case TOKEN_LBRACKET: return ttLeftBracket;
    case TOKEN_RBRACKET: return ttRightBracket;
    case TOKEN_LBRACE: return ttLeftCurlyBracket;
    case TOKEN_RBRACE: return ttRightCurlyBracket;
    case TOKEN_SEMICOLON: return ttSemicolon;
    case TOKEN_COLON: return ttColon;
    case TOKEN_COMMA: return ttComma;
    case TOKEN_DOT: return ttDot;
    case TOKEN_CARET: return ttXorBinary;
    case TOKEN_PIPE: return ttOrBinary;
    case TOKEN_AMPERSAND: return ttAndBinary;
    case TOKEN_TILDE: return ttNotBinary;
    case TOKEN_SHL: return ttSHL;
    case TOKEN_SHR: return ttSHR;
    case TOKEN_IMPORT: return ttImport;
    case TOKEN_USE: return ttUse;
    case TOKEN_END: return ttEnd;
    case TOKEN_IF: return ttIf;
    case TOKEN_THEN: return ttThen;
    case TOKEN_ELSIF: return ttElsif;
    case TOKEN_ELSE: return ttElse;
    case TOKEN_SWITCH: return ttSwitch;
    case TOKEN_CASE: return ttCase;
    case TOKEN_DEFAULT: return ttDefault;
    case TOKEN_FOR: return ttFor;
    case TOKEN_ELFOR: return ttElfor;
    case TOKEN_FOREACH: return ttForeach;
    case TOKEN_IN: return ttIn;
    case TOKEN_DO: return ttDo;
    case TOKEN_WHILE: return ttWhile;
    case TOKEN_REPEAT: return ttRepeat;
    case TOKEN_UNTIL: return ttUntil;
    case TOKEN_BREAK: return ttBreak;
    case TOKEN_CONTINUE: return ttContinue;
    case TOKEN_FUNC: return ttFunction;
    case TOKEN_DEF: return ttDef;
    case TOKEN_FN: return ttLambda;
    case TOKEN_REF: return ttRef;
    case TOKEN_VAR: return ttVar;
    case TOKEN_ENUM: return ttEnum;
    case TOKEN_TYPE: return ttType;
    case TOKEN_CONST: return ttConstant;
    case TOKEN_OPERATOR: return ttOperator;
    case TOKEN_TRY: return ttTry;
    case TOKEN_CATCH: return ttCatch;
    case TOKEN_NATIVE: return ttNativeStd;
    case TOKEN_CLASS: return ttClass;
    case TOKEN_SUPER: return ttSuper;
    case TOKEN_THIS: return ttThis;
    case TOKEN_PRIVATE: return ttPrivate;
    case TOKEN_RETURN: return ttReturn;
    case TOKEN_STRUCT: return ttStruct;
    case TOKEN_EXIT: return ttExit;
    default: return ttUnknown;
    }
}

const TWordMap<TTokenType>& KeywordTable() {
    // A function-local static is initialised once, even when several threads call at the same
    // time, and later calls return the same map. The other tables below follow this pattern.
    static const TWordMap<TTokenType> table = [] {
        TWordMap<TTokenType> t;
        // emplace keeps the first entry if a word occurs twice.
        for (const auto& [word, type] : keywordTypes()) t.emplace(std::string(word), TokenTypeOfCompilerToken(type));
        return t;
    }();
    return table;
}

const TWordMap<std::vector<std::int32_t>>& BuiltinFunctionTable() {
    static const TWordMap<std::vector<std::int32_t>> table = [] {
        TWordMap<std::vector<std::int32_t>> t;
        // The counts are copied into a vector of the IDE's own type, so the table does not depend
        // on the compiler's container.
        for (const auto& [name, counts] : nativeArities())
            t.emplace(name, std::vector<std::int32_t>(counts.begin(), counts.end()));
        return t;
    }();
    return table;
}

const TWordMap<TNodeType>& CoreConstantTable() {
    static const TWordMap<TNodeType> table = [] {
        TWordMap<TNodeType> t;
        // Only the kind of the constant is kept, not its value.
        for (const PredefinedConstant& c : predefinedConstants()) t.emplace(c.name, c.isFloat ? ntFloat : ntInteger);
        return t;
    }();
    return table;
}

bool MayBeKeywordOrBuiltin(std::string_view word) {
    // A summary of a word list: its shortest and longest length, and a 256-bit set of first bytes
    // spread over four 64-bit words.
    struct Shape {
        std::size_t Shortest = SIZE_MAX, Longest = 0;
        std::uint64_t Firsts[4] = {};
        void Add(std::string_view w) {
            // Skipping empty words keeps Shortest at 1 or more, which is what makes reading
            // word[0] below valid.
            if (w.empty()) return;
            Shortest = std::min(Shortest, w.size());
            Longest = std::max(Longest, w.size());
            const auto c = static_cast<unsigned char>(w[0]);
            // The top two bits of the byte choose the word and the low six the bit: 'i' is 105, so
            // 105 >> 6 = 1 and 105 & 63 = 41, which is bit 41 of Firsts[1].
            Firsts[c >> 6] |= std::uint64_t{1} << (c & 63);
        }
    };
    static const Shape shape = [] {
        Shape s;
        for (const auto& [w, k] : KeywordTable()) s.Add(w);
        for (const auto& [w, c] : BuiltinFunctionTable()) s.Add(w);
        return s;
    }();
    // An empty word leaves here. With no words at all, Shortest stays at SIZE_MAX and Longest at
    // 0, so every word does.
    if (word.size() < shape.Shortest || word.size() > shape.Longest) return false;
    const auto c = static_cast<unsigned char>(word[0]);
    // True only means that the word has to be looked up; an identifier with a fitting length and
    // first byte passes as well. Predefined constants are not part of the shape, so false says
    // nothing about them.
    return (shape.Firsts[c >> 6] >> (c & 63)) & 1;
}

void InitBaseDefinitions() {
    // Called for its side effect of building the static shape; the result is dropped.
    MayBeKeywordOrBuiltin("");
    KeywordTable();
    BuiltinFunctionTable();
    CoreConstantTable();
}

bool SameIgnoringAsciiCase(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    // Works on unsigned bytes, so those from 128 up compare as they are: 'K' is 75 and becomes
    // 107, 'k', while the bytes of a UTF-8 letter stay unchanged.
    auto lower = [](unsigned char c) { return c >= 'A' && c <= 'Z' ? c + 32 : c; };
    for (std::size_t i = 0; i < a.size(); ++i)
        if (lower(static_cast<unsigned char>(a[i])) != lower(static_cast<unsigned char>(b[i]))) return false;
    return true;
}

std::string TrimBlanks(std::string_view s) {
    // The cast to unsigned matters where char is signed: UTF-8 bytes would otherwise be negative,
    // count as below 33 and be cut off. Text made only of blanks moves b up to e and gives an
    // empty string.
    std::size_t b = 0, e = s.size();
    while (b < e && static_cast<unsigned char>(s[b]) < 33) ++b;
    while (e > b && static_cast<unsigned char>(s[e - 1]) < 33) --e;
    return std::string(s.substr(b, e - b));
}
