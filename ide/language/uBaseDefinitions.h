// The vocabulary the IDE's lexer, parser and checker share: the token and node
// kinds, and the keyword, built-in function and predefined constant tables.
// The words come from KivoCompiler's own tables, so the IDE and the compiler
// never disagree on what a word is; the IDE keeps its own kind numbering.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

// The ordinals are used in token sets: keep the order. ttRef comes after
// ttUnknown so that the others stay where they are.
enum TTokenType : std::int32_t {
    ttIdentifier, ttInteger, ttFloat, ttString, ttImport, ttUse, ttMinus, ttPlus, ttInc, ttDec,
    ttMult, ttDiv, ttMod, ttRightParenthesis, ttLeftParenthesis, ttRightBracket, ttLeftBracket,
    ttLeftCurlyBracket, ttRightCurlyBracket, ttAssign, ttEqu, ttGrt, ttLes, ttGeq, ttLeq,
    ttApostrophe, ttSemicolon, ttColon, ttComma, ttDollar, ttEnd, ttIf, ttThen, ttFor, ttElfor,
    ttForeach, ttWhile, ttDo, ttElse, ttElsif, ttRepeat, ttUntil, ttEOF, ttFunction, ttDef,
    ttLambda, ttTrue, ttFalse, ttOn, ttOff, ttCase, ttSwitch, ttDefault, ttRange, ttDot,
    ttQuestion, ttConstant, ttVar, ttEnum, ttType, ttClass, ttPrivate, ttThis, ttSuper, ttReturn,
    ttNeq, ttNot, ttIn, ttCommentSingleLine, ttCommentMultiLine, ttOrLogic, ttAndLogic,
    ttOrBinary, ttAndBinary, ttXorBinary, ttNotBinary, ttOperator, ttSHL, ttSHR, ttNil, ttBreak,
    ttNativeStd, ttExit, ttTry, ttCatch, ttContinue, ttStruct, ttUnknown, ttRef,
};
inline constexpr int kTokenTypeCount = ttRef + 1;

enum TNodeType : std::int32_t {
    ntError, ntConstant, ntVarDeclaration, ntIdentifier, ntFunction, ntElfor, ntBlock, ntRoot,
    ntClass, ntMethod, ntSuper, ntMethodOperator, ntProperty, ntEnum, ntEnumMember,
    ntErrorDotExpr, ntModule, ntInfixDotExpr, ntIndexExpr, ntInteger, ntBoolean, ntString,
    ntFloat, ntGroup, ntInfixExpr, ntPostfixExpr, ntPrefixExpr, ntThis, ntAssignExpr,
    ntTernaryExpr, ntCallExpr, ntImport, ntReturn, ntBreak, ntExit, ntContinue, ntCondition,
    ntIfStmt, ntThen, ntElsif, ntElse, ntForStmt, ntForeachStmt, ntIterator, ntWhileStmt,
    ntUntilStmt, ntSwitchStmt, ntCaseExpr, ntList, ntTypeExpr, ntMap, ntArray, ntNativeStd,
    ntCoreConstant, ntTryStmt, ntCatch, ntNil, ntStruct,
};
inline constexpr int kNodeTypeCount = ntStruct + 1;
// The kinds of node that declare a name.
inline bool IsDeclarationKind(TNodeType k) {
    switch (k) {
    case ntConstant: case ntVarDeclaration: case ntFunction: case ntClass: case ntMethod: case ntEnum:
    case ntEnumMember: case ntStruct:
        return true;
    default:
        return false;
    }
}
inline bool IsFunctionKind(TNodeType k) { return k == ntFunction || k == ntMethod; }

const char* TokenTypeName(TTokenType kind);
const char* NodeTypeName(TNodeType kind);

struct TWordHash {
    using is_transparent = void;
    std::size_t operator()(std::string_view s) const noexcept { return std::hash<std::string_view>{}(s); }
};
template <class V>
using TWordMap = std::unordered_map<std::string, V, TWordHash, std::equal_to<>>;

// Keyword text -> kind; built-in name -> accepted argument counts (-1: any);
// predefined constant -> the node kind of its value (ntInteger or ntFloat).
// Case-sensitive. Built on first use (InitBaseDefinitions builds them early).
const TWordMap<TTokenType>& KeywordTable();
const TWordMap<std::vector<std::int32_t>>& BuiltinFunctionTable();
const TWordMap<TNodeType>& CoreConstantTable();
void InitBaseDefinitions();
// False for a word that is surely no keyword nor built-in (by its length and
// first byte), so that most identifiers are told without hashing.
bool MayBeKeywordOrBuiltin(std::string_view word);

// ASCII letters equal in either case, every other byte exact.
bool SameIgnoringAsciiCase(std::string_view a, std::string_view b);
// ASCII letters lowered, every other byte kept.
inline std::string LowerAscii(std::string s) {
    for (char& c : s)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return s;
}
// Without the bytes below 33 at either end.
std::string TrimBlanks(std::string_view s);

// The IDE's kind of a compiler token kind; ttUnknown for one it has no word for.
TTokenType TokenTypeOfCompilerToken(std::int32_t compilerType);
