/*
 * Parses expressions by operator precedence and recovers from errors in them. ParseExpression gets
 * a first node from Prefix, then hands it to Infix for as long as the next operator binds tighter
 * than the power it was given; the handlers call ParseExpression again for their operands. They
 * share one cursor: a handler starts with Cur on its own first token or operator and, when nothing
 * went wrong, leaves Cur on the last token it used, not on the one after. A handler that fails
 * gives null, and ParseExpression then skips to a recovery point. Held and TooDeep steer the
 * cursor after that.
 */
#include "language/KIVOParser.h"

#include <algorithm>
#include <initializer_list>

namespace {

using TokenSet = TParser::TokenSet;

// Synchronize stops at these whatever its mode and stop set. "end" is not among them, so a caller
// that needs recovery to halt at a block's end must get that from the mode or from its own stops.
const TokenSet& StatementStarts() {
    static const TokenSet s{ttImport, ttUse,   ttIf,    ttFor,      ttForeach, ttWhile,  ttUntil,
                            ttFunction, ttDef, ttSwitch, ttConstant, ttVar,    ttEnum,   ttClass,
                            ttReturn, ttBreak, ttExit,  ttTry,      ttContinue, ttStruct};
    return s;
}

// The statement keywords here are also in StatementStarts; what the set adds are the closers, the
// comma and "end". The comma lets a list go on with its next item after a bad one.
const TokenSet& ExpressionStops() {
    static const TokenSet s{ttImport, ttRightParenthesis, ttRightBracket, ttSemicolon, ttComma, ttEnd,
                            ttIf,     ttFor,              ttWhile,        ttFunction,  ttDef,   ttConstant,
                            ttVar,    ttClass,            ttReturn,       ttStruct};
    return s;
}

// Keywords that show the name after a dot was left out, as when "obj." is followed by "end".
// Callers test them with Peek, so the keyword stays unread for the block or statement around.
const TokenSet& DeclarationAfterDot() {
    static const TokenSet s{ttEnd, ttClass, ttStruct, ttFunction, ttDef, ttVar, ttEnum};
    return s;
}

// Extra recovery stops by mode; mode 2 is the one for expressions and adds "}" to what
// ExpressionStops holds. End of text needs no entry, since Synchronize tests it itself. An unknown
// mode adds nothing.
bool ModeStops(int mode, TTokenType k) {
    switch (mode) {
    case 0: return k == ttSemicolon || k == ttEnd;
    case 1: return k == ttEnd || k == ttFunction || k == ttDef || k == ttClass || k == ttStruct;
    case 2: return k == ttRightParenthesis || k == ttRightBracket || k == ttRightCurlyBracket || k == ttSemicolon;
    case 3: return k == ttFunction || k == ttDef || k == ttConstant || k == ttVar || k == ttClass || k == ttStruct;
    default: return false;
    }
}

// A higher number binds tighter. 1 is the floor for tokens that continue no expression, so
// ParseExpression(1) reads as far as an expression can go. The dot (13) lies below call (14) and
// index (16), so that in a.b(1) the call is read as part of the member.
std::int32_t PrecedenceOf(TTokenType k) {
    switch (k) {
    case ttAssign: return 2;
    case ttQuestion: return 3;
    case ttOrLogic: case ttAndLogic: return 4;
    case ttEqu: case ttNeq: return 5;
    case ttLes: case ttGrt: case ttLeq: case ttGeq: return 6;
    case ttAndBinary: case ttOrBinary: case ttXorBinary: return 7;
    case ttSHL: case ttSHR: return 8;
    case ttPlus: case ttMinus: return 9;
    case ttMult: case ttDiv: case ttMod: return 10;
    case ttInc: case ttDec: return 11;
    case ttDot: return 13;
    case ttLeftParenthesis: return 14;
    case ttRange: return 15;
    case ttLeftBracket: return 16;
    default: return 1;
    }
}

bool IsComparison(const std::string& op) {
    return op == "==" || op == "!=" || op == "<" || op == ">" || op == "<=" || op == ">=";
}

}  // namespace

// FileName is declared before Lexer and so is initialised first: it copies the parameter before
// the lexer's initialiser moves from it.
TParser::TParser(std::int32_t fileId, std::string source, std::string fileName, TLexedExtras* extras)
    : FileId(fileId), FileName(fileName),
      Lexer(std::make_unique<TLexer>(fileId, std::move(fileName), std::move(source), false)) {
    // Must be set before the first NextToken, or comments ahead of the first token would be
    // missed. That call also makes Cur non-null, which the other methods rely on.
    Lexer->Extras = extras;
    Cur = Lexer->NextToken();
    EndOfText.Kind = ttEOF;
    TToken rootToken(ttIdentifier, "Root", 0);
    rootToken.Line = rootToken.Column = rootToken.EndLine = rootToken.EndColumn = 0;
    Root.reset(TSymbolNode::Make(Arena.Arena, "Root", ntRoot, &rootToken));
    Scope = Root.get();
}

TParser::~TParser() = default;

// ---------------------------------------------------------------------------
// Tokens and reports.

void TParser::Advance() {
    // The held token was already in Cur but counted as unread, so "reading" it only drops the
    // hold. Peek matches this by giving Cur itself while the hold lasts.
    if (Held) {
        Held = false;
        return;
    }
    Cur = TooDeep ? &EndOfText : Lexer->NextToken();
}

TToken* TParser::Peek() {
    if (Held) return Cur;
    return TooDeep ? &EndOfText : Lexer->PeekToken();
}

// Falls back to Cur at the first token and past the nesting limit, so callers can use the result
// without a null test.
TToken* TParser::Prev() {
    TToken* p = TooDeep ? nullptr : Lexer->Previous();
    return p ? p : Cur;
}

// On success Cur is the accepted token itself; the one behind it takes another Advance. On failure
// nothing moves.
bool TParser::AcceptNext(TTokenType kind) {
    if (Peek()->Kind != kind) return false;
    Advance();
    return true;
}

void TParser::SkipSemicolons() {
    while (Cur->Kind == ttSemicolon) Advance();
}

std::int32_t TParser::CurPrecedence() const { return PrecedenceOf(Cur->Kind); }
std::int32_t TParser::PeekPrecedence() { return PrecedenceOf(Peek()->Kind); }

// Depth is raised even when entry is refused, because the Nesting destructor lowers it in either
// case. Each running ParseExpression counts as one level: ((1)) takes three. Level 256 is still
// allowed, 257 is not.
bool TParser::EnterNesting() {
    ++Depth;
    if (TooDeep) return false;
    if (Depth <= kMaxNesting) return true;
    // Has to come before TooDeep is set, as ReportRange drops everything from then on, and while
    // Cur is still the lexer's token that gives the position.
    Error("The code is nested too deeply (more than " + std::to_string(kMaxNesting) +
          " levels of expressions and blocks)");
    // The rest of the text is not read: every caller now sees its end.
    TooDeep = true;
    EndOfText.Line = EndOfText.EndLine = Cur->Line;
    EndOfText.Column = EndOfText.EndColumn = Cur->Column;
    Cur = &EndOfText;
    return false;
}

void TParser::ReportAt(TErrorType type, const TToken* token, const std::string& message) {
    if (!token) token = Cur;
    ReportRange(type, token->Line, token->Column, token->Line, token->EndColumn, message);
}

void TParser::ReportRange(TErrorType type, std::int32_t line, std::int32_t column, std::int32_t endLine,
                          std::int32_t endColumn, const std::string& message) {
    if (TooDeep) return;
    // Warnings are left out: ParseExpression compares this count to learn whether a failed
    // construct has already reported an error.
    if (type == etSyntaxError) ++ErrorCount;
    ErrorManager().AddError(FileId, FileName, type, line, column, endLine, endColumn, message, dsParser);
}

// Skips to a token where parsing can resume and gives false only at the end of the text. The error
// is reported when the first token is skipped, so a call that already stands on a stop says
// nothing, unless that token starts a statement and a message was given.
bool TParser::Synchronize(int mode, const TokenSet& stops, const std::string& message) {
    if (StatementStarts().Has(Cur->Kind)) {
        if (!message.empty()) Error(message);
        return true;
    }
    // A copy, because the lexer reuses its token slots: a pointer would be stale after the second
    // Advance, and the report is meant for the place where the trouble began.
    const TToken remembered = *Cur;
    bool reported = false;
    while (Cur->Kind != ttEOF) {
        if (ModeStops(mode, Cur->Kind) || StatementStarts().Has(Cur->Kind) || stops.Has(Cur->Kind)) break;
        if (!reported) {
            ReportAt(etSyntaxError, &remembered, message.empty() ? "Syntax error found, recovering..." : message);
            reported = true;
        }
        Advance();
    }
    return Cur->Kind != ttEOF;
}

std::string TParser::Hint(std::int32_t startLine) const {
    if (ElseIfLine > 0 && ElseIfLine >= startLine)
        return " (check the \"else if\" on line " + std::to_string(ElseIfLine) + ": in KIVO it is \"elsif\")";
    return {};
}

// Without a token the node takes Cur, so handlers create their node before they Advance past the
// operator or name it stands for.
TSymbolNode* TParser::NewNode(std::string name, TNodeType kind, const TToken* token) {
    return TSymbolNode::Make(Arena.Arena, std::move(name), kind, token ? token : Cur);
}

// ---------------------------------------------------------------------------
// The Pratt loop.

bool TParser::HasPrefix(TTokenType k) const {
    // Must list the same kinds as the cases of Prefix. A kind missing here is refused as "Invalid
    // expression" before its handler is tried.
    switch (k) {
    case ttIdentifier: case ttInteger: case ttFloat: case ttString: case ttTrue: case ttOn: case ttFalse:
    case ttOff: case ttNil: case ttNativeStd: case ttNot: case ttMinus: case ttPlus: case ttInc: case ttDec:
    case ttNotBinary: case ttLeftParenthesis: case ttLeftBracket: case ttLeftCurlyBracket: case ttThis:
    case ttSuper: case ttType: case ttFunction: case ttLambda:
        return true;
    default:
        return false;
    }
}

// Infix sends any kind without a case of its own to Binary, so a kind added here alone becomes a
// plain binary operator.
bool TParser::HasInfix(TTokenType k) const {
    switch (k) {
    case ttPlus: case ttMinus: case ttMult: case ttDiv: case ttMod: case ttEqu: case ttNeq: case ttLes:
    case ttGrt: case ttLeq: case ttGeq: case ttAndLogic: case ttOrLogic: case ttSHL: case ttSHR:
    case ttOrBinary: case ttAndBinary: case ttXorBinary: case ttRange: case ttAssign: case ttLeftParenthesis:
    case ttLeftBracket: case ttQuestion: case ttDot:
        return true;
    default:
        return false;
    }
}

// Expects Cur on the expression's first token and reads on while the next operator's precedence is
// above power. Null comes back only at the end of the text or past the nesting limit; any other
// failure yields an ErrorExpr node, so that the construct around can be finished.
TSymbolNode* TParser::ParseExpression(std::int32_t power) {
    Nesting nesting(*this);
    if (!nesting.Ok) return nullptr;
    const int errorsBefore = ErrorCount;
    const TTokenType peekKind = Peek()->Kind;
    // Postfix accepts only a plain identifier in front of ++ or --. Otherwise it gives null
    // without moving Cur, and the normal path goes on.
    if (peekKind == ttInc || peekKind == ttDec) {
        if (TSymbolNode* p = Postfix()) return p;
    }
    TSymbolNode* left = nullptr;
    const std::int32_t entry = Cur->Position;
    const bool rejectedAtEntry = !HasPrefix(Cur->Kind);
    if (!rejectedAtEntry) {
        left = Prefix();
    } else {
        Error("Invalid expression: " + Cur->Text);
    }
    while (left) {
        if (Cur->Kind == ttSemicolon) break;
        // Stopping at equal precedence groups from the left: in 1 - 2 - 3 the operand after the
        // first minus is read with power 9, the second minus is also 9, and the result is (1 - 2)
        // - 3.
        if (PeekPrecedence() <= power) break;
        // Needed besides the precedence: ++ and -- rank 11 but have no infix handler, so after
        // a[0] the loop must end here.
        if (!HasInfix(Peek()->Kind)) break;
        Advance();
        left = Infix(left);
    }
    if (left) return left;
    if (TooDeep) return nullptr;
    const TToken failedAt = *Cur;
    // In f(*, 3) the "*" starts no expression; recovery skips it and stops at the comma. The comma
    // is then held, ParseExpressionList finds it through Peek and reads 3, and the call still has
    // two arguments.
    const bool ok = Synchronize(2, ExpressionStops(), "");
    // Hold the token recovery stopped at when it skipped to it, or when it is
    // the one this expression could not start with: it belongs around.
    if (ok && (Cur->Position != failedAt.Position || (rejectedAtEntry && Cur->Position == entry))) HoldAfterRecovery();
    // A construct that failed without a word (a missing bracket at a place
    // where recovery stops at once) still gets one.
    if (ErrorCount == errorsBefore) ReportAt(etSyntaxError, &failedAt, "Syntax error found, recovering...");
    return ok ? NewNode("ErrorExpr", ntError) : nullptr;
}

TSymbolNode* TParser::Prefix() {
    switch (Cur->Kind) {
    case ttIdentifier: return NewNode(Cur->Text, ntIdentifier);
    case ttInteger: case ttFloat: case ttString: {
        static const char* const names[] = {"Integer", "Float", "String"};
        // Relies on ttInteger, ttFloat and ttString being consecutive in the enumeration, in this
        // order.
        const int i = Cur->Kind - ttInteger;
        auto* n = NewNode(names[i], i == 0 ? ntInteger : i == 1 ? ntFloat : ntString);
        n->Value = Cur->Text;
        n->ValueType = i == 0 ? vtInteger : i == 1 ? vtFloat : vtString;
        return n;
    }
    case ttTrue: case ttOn: case ttFalse: case ttOff: {
        auto* n = NewNode(Cur->Text, ntBoolean);
        // "on" and "off" are folded into true and false here; the node's name keeps the word as
        // written.
        n->Value = Cur->Kind == ttTrue || Cur->Kind == ttOn ? "true" : "false";
        n->ValueType = vtBoolean;
        return n;
    }
    case ttNil: {
        auto* n = NewNode("Nil", ntNil);
        n->Value = Cur->Text;
        n->ValueType = vtNil;
        return n;
    }
    case ttNativeStd: {
        auto* n = NewNode(Cur->Text, ntNativeStd);
        n->Value = Cur->Text;
        n->ValueType = vtIdentifier;
        return n;
    }
    case ttNot: case ttMinus: case ttPlus: case ttInc: case ttDec: case ttNotBinary: return PrefixOperator();
    case ttLeftParenthesis: return Group();
    case ttLeftBracket: return ListLiteral();
    case ttLeftCurlyBracket: return CurlyLiteral();
    case ttThis: return This();
    case ttSuper: return Super();
    case ttType: return TypeExpression();
    case ttFunction: return ParseFunction(ntFunction);
    case ttLambda: return ParseLambda();
    default: return nullptr;
    }
}

// Cur is the operator. The handlers take over left: it ends up in the node they return or is
// deleted, so the caller must not use the old pointer afterwards.
TSymbolNode* TParser::Infix(TSymbolNode* left) {
    switch (Cur->Kind) {
    case ttAssign: return Assignment(left);
    case ttLeftParenthesis: return Call(left);
    case ttLeftBracket: return Index(left);
    case ttQuestion: return Ternary(left);
    case ttDot: return Member(left);
    default: return Binary(left);
    }
}

TSymbolNode* TParser::PrefixOperator() {
    const std::string op = Cur->Text;
    auto* n = NewNode(op, ntPrefixExpr);
    n->Operator = op;
    Advance();
    // Power 12 lies between the binary operators and the dot: -a * b becomes (-a) * b, while -a.b
    // becomes -(a.b).
    TSymbolNode* right = ParseExpression(12);
    if (!right) {
        ReportAt(etSyntaxError, Prev(), "Expression expected after operator \"" + op + "\"");
        delete n;
        return nullptr;
    }
    n->SetRight(right);
    n->EndLine = Cur->Line;
    n->EndColumn = Cur->Column;
    return n;
}

// Parentheses leave no node of their own; the inner expression is returned as it is. Assignment
// therefore has to look at the tokens to tell (a) from a.
TSymbolNode* TParser::Group() {
    Advance();
    TSymbolNode* e = ParseExpression(1);
    if (!AcceptNext(ttRightParenthesis)) {
        if (e) ReportAt(etSyntaxError, Peek(), "Expected \")\" not: " + Peek()->Text);
        delete e;
        return nullptr;
    }
    return e;
}

TSymbolNode* TParser::ListLiteral() {
    auto* list = NewNode("List", ntList);
    if (Peek()->Kind == ttRightBracket) {
        Advance();
        list->EndLine = Cur->Line;
        return list;
    }
    for (TSymbolNode* item : ParseExpressionList()) list->AddChild(item);
    if (AcceptNext(ttRightBracket)) {
        list->EndLine = Cur->Line;
    } else {
        // Unlike Group, an unclosed list is not given up: it is emptied and returned, so
        // ParseExpression sees a success and does not start a recovery.
        ReportAt(etSyntaxError, Peek(), "Expected \"]\" not: " + Peek()->Text);
        while (!list->Children.empty()) delete list->TakeChild(list->Children.size() - 1);
    }
    return list;
}

// Called with Cur on the opening bracket and returns with Cur on the last item's last token;
// checking the closing bracket is left to the caller. The two Advance calls in the loop step onto
// the comma and then onto the next item.
std::vector<TSymbolNode*> TParser::ParseExpressionList() {
    std::vector<TSymbolNode*> items;
    Advance();
    if (TSymbolNode* first = ParseExpression(1)) items.push_back(first);
    while (Peek()->Kind == ttComma) {
        Advance();
        Advance();
        if (TSymbolNode* item = ParseExpression(1))
            items.push_back(item);
        else
            Error("Invalid parameter list");
    }
    return items;
}

// The token after the first expression decides: a colon makes a map, a comma or "}" an array.
// Empty braces are a map.
TSymbolNode* TParser::CurlyLiteral() {
    Advance();
    if (Cur->Kind == ttRightCurlyBracket) return NewNode("Map", ntMap);
    TSymbolNode* first = ParseExpression(1);
    if (Peek()->Kind != ttColon) {
        if (Peek()->Kind == ttRightCurlyBracket) {
            Advance();
            auto* array = NewNode("Array", ntArray);
            array->AddChild(first);
            array->EndLine = Cur->Line;
            return array;
        }
        if (Peek()->Kind == ttComma) {
            auto* array = NewNode("Array", ntArray);
            array->AddChild(first);
            while (Peek()->Kind == ttComma) {
                Advance();
                Advance();
                array->AddChild(ParseExpression(1));
            }
            Advance();
            if (Cur->Kind != ttRightCurlyBracket) {
                Error("Expected \"}\" not: " + Cur->Text);
                delete array;
                return nullptr;
            }
            array->EndLine = Cur->Line;
            return array;
        }
        if (first) ReportAt(etSyntaxError, Peek(), "Expected \"}\" not: " + Peek()->Text);
        delete first;
        return nullptr;
    }
    auto* map = NewNode("Map", ntMap);
    // A map's children alternate between key and value, so {"a": 1, "b": 2} has four. The key
    // stays outside the map until its value is read, which is why the failure paths delete it
    // separately.
    TSymbolNode* key = first;
    Advance();
    Advance();
    TSymbolNode* value = ParseExpression(1);
    for (;;) {
        if (value) {
            map->AddChild(key);
            map->AddChild(value);
        } else {
            delete key;
        }
        if (Peek()->Kind != ttComma) {
            Advance();
            if (Cur->Kind != ttRightCurlyBracket) Error("Expected \"}\" not: " + Cur->Text);
            map->EndLine = Cur->Line;
            return map;
        }
        Advance();
        Advance();
        key = ParseExpression(1);
        if (!AcceptNext(ttColon)) {
            Error("Expected \":\"");
            delete key;
            delete map;
            return nullptr;
        }
        Advance();
        value = ParseExpression(1);
    }
}

TSymbolNode* TParser::TypeExpression() {
    auto* n = NewNode("TypeExpr", ntTypeExpr);
    if (!AcceptNext(ttLeftParenthesis)) {
        Error("Expected '(' after 'type'");
        delete n;
        return nullptr;
    }
    Advance();
    n->AddChild(ParseExpression(1));
    if (!AcceptNext(ttRightParenthesis)) {
        Error("Expected ')' after the 'type' expression");
        delete n;
        return nullptr;
    }
    return n;
}

// Handles the dot itself by stepping onto it and calling Member, just as the infix loop would.
// Before a declaration keyword it keeps the bare "this" node, where Member would delete it and
// fail.
TSymbolNode* TParser::This() {
    if (!InClassMember) Error("Cannot use \"this\" outside a class method");
    auto* n = NewNode("this", ntThis);
    if (Peek()->Kind != ttDot) return n;
    Advance();
    if (DeclarationAfterDot().Has(Peek()->Kind)) {
        Error("Identifier expected after \".\" not: " + Peek()->Text);
        return n;
    }
    return Member(n);
}

TSymbolNode* TParser::Super() {
    auto* n = NewNode("Super", ntSuper);
    if (Peek()->Kind != ttDot) {
        ReportAt(etSyntaxError, Peek(), "Expected '.' after 'super'");
        delete n;
        return nullptr;
    }
    Advance();
    Advance();
    // Power 13 takes in the call's parentheses but not a further dot: in super.f(1).x the ".x" is
    // applied to the whole Super node by the loop outside.
    TSymbolNode* m = ParseExpression(13);
    const char* problem = nullptr;
    if (!m) {
        problem = "A method or property was expected after 'super.'";
    } else if (m->Kind == ntSuper) {
        problem = "Cannot call a superclass from another superclass";
    } else if (m->Kind == ntCallExpr || m->Kind == ntIdentifier) {
        // Constructors are told apart by their number of arguments: super.init(1, 2) is renamed to
        // "init@2". A plain super.init without parentheses keeps its name.
        if (m->Kind == ntCallExpr && m->Name == "init") m->Name = "init@" + std::to_string(m->ArgCount);
        n->AddChild(m);
        return n;
    } else {
        problem = "Expected the name of the superclass method or property";
    }
    Error(problem);
    delete m;
    delete n;
    return nullptr;
}

TSymbolNode* TParser::Binary(TSymbolNode* left) {
    auto* n = NewNode("Expr", ntInfixExpr);
    n->Operator = Cur->Text;
    n->SetLeft(left);
    const std::int32_t p = CurPrecedence();
    const TTokenType next = Peek()->Kind;
    if (next == ttEOF || next == ttSemicolon || next == ttEnd) {
        // The terminator belongs to the statement or block around.
        Error("An expression was expected after the operator");
        n->EndLine = Cur->Line;
        n->EndColumn = Cur->Column;
        return n;
    }
    // Copied for the warning below, since reading the right operand may go through any number of
    // tokens and reuse the slot.
    const TToken op = *Cur;
    Advance();
    n->SetRight(ParseExpression(p));
    // Only two bare names are compared: a == a is warned about, a.x == a.x is not.
    if (IsComparison(n->Operator) && n->Right && left->Kind == ntIdentifier && n->Right->Kind == ntIdentifier &&
        left->Name == n->Right->Name)
        ReportAt(etWarning, &op, "Comparison of variable \"" + left->Name + "\" with itself.");
    n->EndLine = Cur->Line;
    n->EndColumn = Cur->Column;
    if (!n->Right) {
        const std::int32_t at = Cur->Position;
        if (Synchronize(2, TokenSet{ttSemicolon, ttEnd}, "")) {
            n->SetRight(NewNode("ErrorExpr", ntError));
            if (Cur->Position != at) HoldAfterRecovery();
        }
    }
    return n;
}

TSymbolNode* TParser::Assignment(TSymbolNode* left) {
    // The token before the operator refuses targets such as (a) or f(1), which end in ")". Nothing
    // is reported here; giving null makes ParseExpression recover and report.
    const TTokenType before = Prev()->Kind;
    if (before != ttIdentifier && before != ttRightBracket) {
        delete left;
        return nullptr;
    }
    // Catches what the token test lets through: in a + b = 3 the token before "=" is an
    // identifier, but left is a sum.
    if (left->Kind != ntIdentifier && left->Kind != ntInfixDotExpr && left->Kind != ntIndexExpr) {
        Error("Invalid left-hand side in assignment expression");
        return left;
    }
    const std::string op = Cur->Text;
    auto* n = NewNode(op, ntAssignExpr);
    n->SetLeft(left);
    n->Operator = op;
    Advance();
    if (op == "=") {
        // Power 1 lets the right side contain another assignment, so a = b = 3 becomes a = (b =
        // 3).
        TSymbolNode* right = ParseExpression(1);
        if (!right) {
            ReportAt(etSyntaxError, Prev(), "An expression was expected to the right of the operator");
            delete n;
            return nullptr;
        }
        n->SetRight(right);
        return n;
    }
    // A compound assignment is rewritten as a plain one: a += 2 becomes a = a + 2, the operator
    // being the first character of the text. The target is cloned because it is needed in both
    // places and a node can have one parent only.
    auto* infix = NewNode("InfixExpr", ntInfixExpr);
    infix->SetLeft(left->Clone());
    infix->Operator = op.substr(0, 1);
    TSymbolNode* right = ParseExpression(1);
    if (!right) {
        Error("An expression was expected after the operator");
        delete infix;
        delete n;
        return nullptr;
    }
    infix->SetRight(right);
    n->SetRight(infix);
    n->Operator = "=";
    return n;
}

// Expects ArgCount to be set already. An entry of -1 in the table admits any number of arguments.
// Whatever is parsed to the right of a dot is exempt, including built-ins among a member call's
// arguments.
void TParser::CheckBuiltinArity(TSymbolNode* call, const TToken& nameToken) {
    if (call->Kind != ntNativeStd || MemberDepth != 0) return;
    const auto& table = BuiltinFunctionTable();
    auto it = table.find(call->Name);
    if (it == table.end()) return;
    const auto& counts = it->second;
    if (std::find(counts.begin(), counts.end(), call->ArgCount) != counts.end() ||
        std::find(counts.begin(), counts.end(), -1) != counts.end())
        return;
    ReportRange(etSyntaxError, nameToken.Line, nameToken.EndColumn, Cur->Line, Cur->EndColumn,
                "Incorrect number of parameters when calling function: " + call->Name);
}

// A built-in's name node becomes the call node itself. For a plain name only the text is kept and
// its node is deleted; any other callee is stored as the call's left side.
TSymbolNode* TParser::Call(TSymbolNode* left) {
    if (!left) {
        ReportAt(etSyntaxError, Cur, "Invalid function call");
        return nullptr;
    }
    TSymbolNode* call;
    if (left->Kind == ntNativeStd) {
        call = left;
    } else if (left->Kind == ntInfixDotExpr) {
        call = NewNode("Call", ntCallExpr, Prev());
        call->Name = left->Right ? left->Right->Name : left->Name;
        call->SetLeft(left);
    } else {
        call = NewNode("Call", ntCallExpr, Prev());
        call->Name = left->Name;
        // A callee that is a value (h()(2), hs[0](1)) stays, for what walks the call.
        if (left->Kind == ntIdentifier)
            delete left;
        else
            call->SetLeft(left);
    }
    const TToken nameToken = call->Token ? *call->Token : *Cur;
    if (Peek()->Kind == ttRightParenthesis) {
        Advance();
        // A built-in called without arguments is checked as any other call.
        CheckBuiltinArity(call, nameToken);
        return call;
    }
    call->EndLine = Cur->Line;
    call->EndColumn = Cur->EndColumn;
    std::vector<TSymbolNode*> args = ParseExpressionList();
    call->ArgCount = static_cast<std::int32_t>(args.size());
    CheckBuiltinArity(call, nameToken);
    for (TSymbolNode* a : args) call->AddChild(a);
    // A missing ")" is reported, yet the call is kept with the arguments read so far and its end
    // moved to the token found instead.
    if (!AcceptNext(ttRightParenthesis)) {
        call->EndLine = Peek()->Line;
        call->EndColumn = Peek()->EndColumn;
        Error("Invalid function parameters, expected \")\" not \"" + Cur->Text + "\"");
    }
    return call;
}

// Successive brackets are gathered into one node: a[1][2] gives the children a, 1 and 2, the first
// being what is indexed.
TSymbolNode* TParser::Index(TSymbolNode* left) {
    auto* n = NewNode("IndexExpr", ntIndexExpr);
    n->AddChild(left);
    while (Cur->Kind == ttLeftBracket) {
        Advance();
        n->AddChild(ParseExpression(1));
        if (!AcceptNext(ttRightBracket)) {
            ReportAt(etSyntaxError, Peek(), "Expected \"]\" not: " + Peek()->Text);
            delete n;
            return nullptr;
        }
        if (Peek()->Kind == ttLeftBracket) Advance();
    }
    return n;
}

TSymbolNode* TParser::Ternary(TSymbolNode* left) {
    auto* n = NewNode("TernaryExpr", ntTernaryExpr);
    n->AddChild(left);
    Advance();
    const std::int32_t p = CurPrecedence();
    n->AddChild(ParseExpression(p));
    if (!AcceptNext(ttColon)) {
        Error("Expected \":\" in ternary operator");
        delete n;
        return nullptr;
    }
    Advance();
    n->AddChild(ParseExpression(p));
    return n;
}

namespace {
// What KivoCompiler takes after a dot: a name, or a call, index or postfix
// expression of a name.
bool IsMemberName(const TSymbolNode* n) {
    switch (n->Kind) {
    case ntIdentifier: case ntNativeStd: case ntCallExpr: case ntPostfixExpr:
        return true;
    case ntIndexExpr:
        return !n->Children.empty() && (n->Children[0]->Kind == ntIdentifier || n->Children[0]->Kind == ntCallExpr ||
                                        n->Children[0]->Kind == ntNativeStd);
    default:
        return false;
    }
}
}  // namespace

TSymbolNode* TParser::Member(TSymbolNode* left) {
    if (DeclarationAfterDot().Has(Peek()->Kind)) {
        Error("Identifier expected after \".\" not: " + Peek()->Text);
        delete left;
        return nullptr;
    }
    if (Peek()->Kind == ttEOF) {
        Error("Identifier or expression expected after \".\"");
        delete left;
        return nullptr;
    }
    auto* n = NewNode("DotExpr", ntInfixDotExpr);
    n->SetLeft(left);
    n->Operator = ".";
    const TToken dot = *Cur;
    const std::int32_t p = CurPrecedence();
    Advance();
    // Raised only while the right side is read, so that CheckBuiltinArity does not take a member
    // for the built-in of the same name.
    ++MemberDepth;
    TSymbolNode* right = ParseExpression(p);
    --MemberDepth;
    if (!right) {
        ReportAt(etSyntaxError, &dot, "Incomplete expression after \".\"");
        delete n;
        return nullptr;
    }
    // Reported but not given up: a.5 still yields a dot node, and the rest of the expression is
    // read as usual.
    if (!IsMemberName(right)) {
        ReportAt(etSyntaxError, right->Token ? right->TokenPtr() : Cur, "Expected identifier in property name.");
    }
    // The right side is read with power 13, so get(1)[0] arrives as one index node around the
    // call. A plain name stays that way: in a.items[0] the index node remains the dot's right
    // side.
    if (right->Kind == ntIndexExpr && !right->Children.empty() && right->Children[0]->Kind == ntCallExpr) {
        // a.get(1)[0], as KivoCompiler reads it: the dot takes the call, the
        // index applies to what the call gives.
        TSymbolNode* call = right->Children[0];
        // The call leaves the index node by having its slot overwritten, so its parent link is
        // cleared by hand first. The indexes in the later slots keep their places.
        call->Parent = nullptr;
        n->SetRight(call);
        right->Children[0] = n;
        n->Parent = right;
        return right;
    }
    // a.n++ arrives as a dot before (n++). It is turned round so that the postfix node is
    // outermost and its left side is the whole a.n; the old postfix node is deleted once its
    // operand has been taken out.
    if (right->Kind == ntPostfixExpr) {
        auto* post = NewNode("PostfixExpr", ntPostfixExpr, right->TokenPtr());
        post->Operator = right->Operator;
        post->OnMember = true;
        n->SetRight(right->TakeLeft());
        delete right;
        post->SetLeft(n);
        post->EndLine = Cur->Line;
        post->EndColumn = Cur->EndColumn;
        return post;
    }
    n->SetRight(right);
    return n;
}

// Both nodes are made before Advance and so carry the name's token; afterwards Cur rests on the ++
// or --, the expression's last token.
TSymbolNode* TParser::Postfix() {
    if (Cur->Kind != ttIdentifier) return nullptr;
    auto* n = NewNode(Cur->Text, ntPostfixExpr);
    n->SetLeft(NewNode(Cur->Text, ntIdentifier));
    Advance();
    n->Operator = Cur->Text;
    return n;
}
