// Parser core (token window, dispatch tables, the expression loop, errors) and
// the expression forms.
#include "Parser.h"

#include "Diagnostics.h"

#include <charconv>
#include <cmath>
#include <system_error>
#include <utility>

// Counts one level of nesting for as long as it lives.
class NestingGuard {
public:
    explicit NestingGuard(Parser& parser) : parser_(parser), ok_(parser.enterNesting()) {}
    // Runs even when ok() is false, so enterNesting has to count the level on its failing paths
    // too.
    ~NestingGuard() { parser_.leaveNesting(); }
    // A copy would call leaveNesting a second time for a single enterNesting, so the guard cannot
    // be copied.
    NestingGuard(const NestingGuard&) = delete;
    NestingGuard& operator=(const NestingGuard&) = delete;
    bool ok() const { return ok_; }

private:
    Parser& parser_;
    bool ok_;
};

namespace {

std::array<std::int32_t, TOKEN_TYPE_COUNT> makePrecedences() {
    std::array<std::int32_t, TOKEN_TYPE_COUNT> p{};
    // Tokens that are no operators keep 1. parseExpression(1) stops at any token whose precedence
    // is not above 1, so a `)`, a comma or a keyword ends an expression without being listed here.
    p.fill(1);
    p[TOKEN_ASSIGN] = 2;
    p[TOKEN_QUESTION] = 3;
    // Larger numbers bind tighter. Operators that share a number group from left to right when
    // parseInfix handles them: with AND and OR both at 4, `a or b and c` is read as `(a or b) and
    // c`.
    p[TOKEN_AND] = 4;
    p[TOKEN_OR] = 4;
    p[TOKEN_EQ] = 5;
    p[TOKEN_NOT_EQ] = 5;
    p[TOKEN_LT] = 6;
    p[TOKEN_LE] = 6;
    p[TOKEN_GT] = 6;
    p[TOKEN_GE] = 6;
    p[TOKEN_CARET] = 7;
    p[TOKEN_PIPE] = 7;
    p[TOKEN_AMPERSAND] = 7;
    p[TOKEN_SHL] = 8;
    p[TOKEN_SHR] = 8;
    p[TOKEN_PLUS] = 9;
    p[TOKEN_MINUS] = 9;
    p[TOKEN_ASTERISK] = 10;
    p[TOKEN_SLASH] = 10;
    p[TOKEN_PERCENT] = 10;
    p[TOKEN_INCREMENT] = 11;
    p[TOKEN_DECREMENT] = 11;
    // Other code passes some of these levels as plain numbers: parsePrefix uses 12, which lies
    // between `++` and the dot, while parseDot and parseSuper use 13, the level of the dot itself.
    // Renumbering the table means changing those calls as well.
    p[TOKEN_DOT] = 13;
    p[TOKEN_LPAREN] = 14;
    p[TOKEN_RANGE] = 15;
    p[TOKEN_LBRACKET] = 16;
    return p;
}

const std::array<std::int32_t, TOKEN_TYPE_COUNT> kPrecedences = makePrecedences();

bool validType(std::int32_t type) { return type >= 0 && type < TOKEN_TYPE_COUNT; }

}  // namespace

// A type outside the table counts as a non-operator. The range test has to come first, because
// indexing a std::array checks nothing.
std::int32_t precedenceOf(std::int32_t type) { return validType(type) ? kPrecedences[type] : 1; }

std::string elseIfHint(std::int32_t elseIfLine, std::int32_t startLine) {
    if (elseIfLine < startLine) return {};
    return " (check the 'else if' on line " + std::to_string(elseIfLine) + ": in KIVO it is 'elsif')";
}

// Accepts identifiers and `this`, alone or joined by dots. `a.b.c` passes: its right sides c and b
// are names and the spine ends at a. `a.b(1)` fails, because the right side of its dot is a call.
bool isPath(const ASTNode* node) {
    // Walk the left spine without recursion; right sides that are dot nodes
    // can only come from parentheses, whose depth the parser bounds.
    while (const auto* dot = nodeAs<ASTInfixDotExpr>(node)) {
        if (!isPath(dot->right.get())) return false;
        node = dot->left.get();
    }
    return nodeIs<ASTIdentifier>(node) || nodeIs<ASTThis>(node);
}

Parser::Parser() = default;

// Has to run before parseProgram, which does not call it: parseExpression finds its handlers
// through these tables. A null prefix entry makes a token an error at the start of an expression,
// while a null infix entry ends the expression in front of the token.
void Parser::init(std::string name) {
    fileName = std::move(name);
    prefixTable.fill(nullptr);
    infixTable.fill(nullptr);
    postfixTable.fill(nullptr);

    prefixTable[TOKEN_IDENT] = &Parser::parseIdentifier;
    prefixTable[TOKEN_THIS] = &Parser::parseThis;
    prefixTable[TOKEN_SUPER] = &Parser::parseSuper;
    prefixTable[TOKEN_INT] = &Parser::parseInteger;
    prefixTable[TOKEN_FLOAT] = &Parser::parseFloat;
    prefixTable[TOKEN_STRING] = &Parser::parseString;
    for (auto t : {TOKEN_NOT, TOKEN_MINUS, TOKEN_PLUS, TOKEN_INCREMENT, TOKEN_DECREMENT, TOKEN_TILDE})
        prefixTable[t] = &Parser::parsePrefix;
    for (auto t : {TOKEN_TRUE, TOKEN_FALSE, TOKEN_ON, TOKEN_OFF}) prefixTable[t] = &Parser::parseBoolean;
    prefixTable[TOKEN_LPAREN] = &Parser::parseGrouped;
    prefixTable[TOKEN_FUNC] = &Parser::parseFunctionDeclaration;
    prefixTable[TOKEN_FN] = &Parser::parseFunctionLiteral;
    prefixTable[TOKEN_LBRACKET] = &Parser::parseListLiteral;
    prefixTable[TOKEN_NIL] = &Parser::parseNil;
    prefixTable[TOKEN_NATIVE] = &Parser::parseNativeName;
    prefixTable[TOKEN_TYPE] = &Parser::parseTypeOf;
    prefixTable[TOKEN_LBRACE] = &Parser::parseBraceLiteral;

    // Plus, minus, `(` and `[` have entries in both the prefix and the infix table. Position
    // decides between them: `(` groups at the start of an expression and calls after a complete
    // left side.
    for (auto t : {TOKEN_PLUS, TOKEN_MINUS, TOKEN_ASTERISK, TOKEN_SLASH, TOKEN_PERCENT, TOKEN_EQ, TOKEN_NOT_EQ,
                   TOKEN_LT, TOKEN_GT, TOKEN_LE, TOKEN_GE, TOKEN_AND, TOKEN_OR, TOKEN_SHL, TOKEN_SHR, TOKEN_PIPE,
                   TOKEN_AMPERSAND, TOKEN_CARET, TOKEN_RANGE})
        infixTable[t] = &Parser::parseInfix;
    infixTable[TOKEN_ASSIGN] = &Parser::parseAssignment;
    infixTable[TOKEN_LPAREN] = &Parser::parseCall;
    infixTable[TOKEN_LBRACKET] = &Parser::parseIndex;
    infixTable[TOKEN_QUESTION] = &Parser::parseTernary;
    infixTable[TOKEN_DOT] = &Parser::parseDot;

    // parseExpression only tests these entries for null and then calls parsePostfix itself, so
    // storing a different handler here would not change what it runs.
    postfixTable[TOKEN_INCREMENT] = &Parser::parsePostfix;
    postfixTable[TOKEN_DECREMENT] = &Parser::parsePostfix;
}

std::string Parser::message(std::string_view piece) const {
    std::string m = "In file ";
    m += fileName;
    m += piece;
    return m;
}

std::string Parser::blankMessage(std::string_view piece) const {
    std::string m = " In file ";
    m += fileName;
    m += piece;
    return m;
}

void Parser::report(const Token& at, std::string text) {
    // Once tooDeep is set, further messages are dropped. The errors met while the callers unwind
    // would only be consequences of the forced end of input.
    if (!tooDeep) addError(at, "Parser", std::move(text));
}

void Parser::reportGeneral(std::string text) {
    if (!tooDeep) addGeneralError("Parser", std::move(text));
}

bool Parser::enterNesting() {
    // Counted before any return, since NestingGuard calls leaveNesting in every case. Level
    // kMaxNesting itself is still accepted; the next one is refused.
    ++nesting;
    if (tooDeep) return false;
    if (nesting <= kMaxNesting) return true;
    // The report has to come before tooDeep is set, or report() would swallow it, and before
    // currentToken is replaced, because it gives the position.
    report(currentToken, message(", the code is nested too deeply (more than " + std::to_string(kMaxNesting) +
                                 " levels of expressions and blocks): "));
    // Give up on the rest of the file: every caller now unwinds at once.
    tooDeep = true;
    // Both window tokens become end-of-input tokens at the current position. The loops that wait
    // for a comma or for the end of the file then stop by themselves, and advance() keeps handing
    // out the same end token.
    Token end;
    end.type = TOKEN_EOF;
    end.line = currentToken.line;
    end.column = currentToken.column;
    currentToken = end;
    peekedToken = end;
    return false;
}

// Moves the window of previous, current and look-ahead token by one. There are three sources: the
// fixed end tokens after tooDeep, the tape during a replay, and otherwise the scanner.
void Parser::advance() {
    if (tooDeep) {
        previousToken_ = currentToken;
        previousOnTape_ = false;
        // Copied, not moved: the look-ahead must stay an end token for the next call.
        currentToken = peekedToken;
        return;
    }
    if (replaying_ && hasPushedBack) {
        // Reading back a scan: the tokens move along and the next one is read
        // straight into the look-ahead. The scanner's own copy of the current
        // token is brought up to date only for a message that names it.
        previousToken_.type = currentToken.type;
        // From here previousToken_ is right only in its type. Its text and position are stale
        // until previous() reads them from the tape, so code that needs more than the type has to
        // go through previous().
        previousOnTape_ = true;
        currentToken = std::move(peekedToken);
        replaying_->read(replayAt_++, peekedToken);
        return;
    }
    previousToken_ = token;
    previousOnTape_ = false;
    nextToken();
    currentToken = token;
    peekedToken = peekToken();
}

const Token& Parser::previous() {
    // With replayAt_ at 10, the look-ahead is tape entry 9, the current token is entry 8 and the
    // previous one is entry 7, hence the 3. Clearing the flag below makes a second call return the
    // stored token without reading again.
    if (previousOnTape_) {
        // The tape's reader is two tokens ahead of the current one.
        replaying_->read(replayAt_ - 3, previousToken_);
        previousOnTape_ = false;
    }
    return previousToken_;
}

// Reports at the look-ahead, not at the current token. During a replay `token` lags behind
// currentToken, so it is set first; otherwise the message would name an older token.
void Parser::peekError(std::int32_t expected) {
    token = currentToken;  // tokenToString names it
    report(peekedToken, message(", expect to be " + tokenToString(expected) + " not : "));
}

bool Parser::registerUsedModule(const std::string& name) {
    // The result tells whether the module was already known: the first call with a name returns
    // false, a repeat returns true. The set answers that question and the vector keeps the names
    // in order of first use, without duplicates.
    if (!usedModuleSet.insert(name).second) return true;
    usedModules.push_back(name);
    return false;
}

Own<ASTProgram> Parser::parseProgram(std::string_view text) {
    auto program = makeNode<ASTProgram>();
    setSource(text);
    // One call is enough to fill both the current token and the look-ahead.
    advance();
    while (currentToken.type != TOKEN_EOF) {
        if (NodePtr s = parseStatement()) program->statements.push_back(std::move(s));
        // A statement leaves currentToken on its last token, so this steps to the start of the
        // next one. It also runs after a statement that gave null, which keeps the loop moving
        // past code that cannot be parsed.
        advance();
    }
    return program;
}

// Starts with currentToken on the first token of the expression and ends with it on the last one,
// never beyond; the handlers keep the same rule, and callers inspect peekedToken to see what
// follows. The result is null when no left side could be built, so callers must expect null.
NodePtr Parser::parseExpression(std::int32_t minPrecedence) {
    NestingGuard guard(*this);
    if (!guard.ok()) return nullptr;

    NodePtr left;
    // `x++` on a plain name is taken here, before the prefix table. For any other current token
    // parsePostfix returns null without consuming anything, and the normal path goes on.
    if (validType(peekedToken.type) && postfixTable[peekedToken.type]) left = parsePostfix();
    if (!left) {
        PrefixFn prefix = validType(currentToken.type) ? prefixTable[currentToken.type] : nullptr;
        if (!prefix) {
            report(currentToken, message(", no prefix parse function for "));
            return nullptr;
        }
        left = (this->*prefix)();
    }

    while (peekedToken.type != TOKEN_SEMICOLON) {
        std::int32_t p = precedenceOf(peekedToken.type);
        // Equal precedence stops too, which makes operators left-associative. In `1 - 2 - 3` the
        // right side of the first minus is parsed with 9 and stops at the second minus, giving `(1
        // - 2) - 3`. In `1 + 2 * 3` the `*` has 10, above 9, so the right side becomes `2 * 3`.
        if (minPrecedence >= p) break;
        // Handles operands longer than one name, such as `a[0]++`. The operator must be on the
        // same line: when `++b` follows `a[0]` on a new line, the test fails, no infix handler
        // exists for `++`, and the expression ends before it.
        if ((peekedToken.type == TOKEN_INCREMENT || peekedToken.type == TOKEN_DECREMENT) &&
            peekedToken.line == currentToken.line) {
            if (nodeIs<ASTIdentifier>(left.get()) || nodeIs<ASTIndexExpr>(left.get())) {
                advance();
                auto post = makeNode<ASTPostfixExpr>(currentToken);
                post->op = currentToken.text;
                post->operand = std::move(left);
                left = std::move(post);
                continue;
            }
            report(peekedToken, message(", '" + peekedToken.text +
                                        "' only works on a variable, a property or an element of a list or a map"));
            // Steps over the operator after the report, so that it is not taken for the start of
            // the next expression. The left side is still returned.
            advance();
            break;
        }
        InfixFn infix = validType(peekedToken.type) ? infixTable[peekedToken.type] : nullptr;
        if (!infix) break;
        advance();
        left = (this->*infix)(std::move(left));
    }
    return left;
}

// ---- literals and names ------------------------------------------------------

NodePtr Parser::parseIdentifier() {
    auto node = makeNode<ASTIdentifier>(currentToken);
    node->name = currentToken.text;
    return node;
}

NodePtr Parser::parseNativeName() {
    auto node = makeNode<ASTNativeStd>(currentToken);
    node->name = currentToken.text;
    return node;
}

NodePtr Parser::parseString() {
    auto node = makeNode<ASTString>(currentToken);
    node->value = currentToken.text;
    return node;
}

NodePtr Parser::parseNil() {
    auto node = makeNode<ASTNil>(currentToken);
    node->name = currentToken.text;
    return node;
}

NodePtr Parser::parseBoolean() {
    auto node = makeNode<ASTBoolean>(currentToken);
    // `on` and `off` are other spellings of true and false and leave no trace in the node.
    node->value = currentToken.type == TOKEN_TRUE || currentToken.type == TOKEN_ON;
    return node;
}

NodePtr Parser::parseInteger() {
    auto node = makeNode<ASTInteger>(currentToken);
    const std::string& text = currentToken.text;
    std::int64_t value = 0;
    std::from_chars(text.data(), text.data() + text.size(), value);
    node->value = value;
    return node;
}

NodePtr Parser::parseFloat() {
    auto node = makeNode<ASTFloat>(currentToken);
    const std::string& text = currentToken.text;
    double value = 0.0;
    // std::from_chars ignores the locale, so the decimal point is a dot on every system. A text
    // such as `1e999` fits no double and is reported, with null as the result.
    auto result = std::from_chars(text.data(), text.data() + text.size(), value, std::chars_format::general);
    if (result.ec == std::errc::result_out_of_range || !std::isfinite(value)) {
        report(currentToken, message(", the float " + text + " is out of range"));
        return nullptr;
    }
    node->value = value;
    return node;
}

// ---- this, super, type ---------------------------------------------------------

NodePtr Parser::parseThis() {
    NodePtr node = makeNode<ASTThis>(currentToken);
    // Takes the first dot itself, whatever precedence the caller asked for. In `this.a.b` this
    // call builds `this.a`, and the loop in parseExpression adds `.b`.
    if (peekedToken.type == TOKEN_DOT) {
        advance();
        return parseDot(std::move(node));
    }
    return node;
}

NodePtr Parser::parseSuper() {
    auto node = makeNode<ASTSuper>(currentToken);
    if (peekedToken.type != TOKEN_DOT) {
        report(peekedToken, blankMessage(", expected '.' after 'super'"));
        return nullptr;
    }
    advance();
    // The first advance lands on the dot, the second on the first token of the member.
    advance();
    // At level 13 the member takes its call but stops before another dot: in `super.a().b` the
    // member is `a()`, and `.b` is applied to the whole super node afterwards.
    NodePtr member = parseExpression(13);
    if (!member) return nullptr;
    if (auto* call = nodeAs<ASTCallExpr>(member.get())) {
        // A superclass `init` call gets its argument count in the name: `super.init(1, 2)` calls
        // `init@2` and `super.init()` calls `init@0`. Only a direct call is renamed; `super.init`
        // without parentheses keeps its name.
        if (auto* callee = nodeAs<ASTIdentifier>(call->callee.get()); callee && callee->name == "init")
            callee->name = "init@" + std::to_string(call->arguments.size());
    } else if (nodeIs<ASTSuper>(member.get())) {
        report(currentToken, blankMessage(", 'super' cannot be followed by another 'super'"));
        return nullptr;
    } else if (!nodeIs<ASTIdentifier>(member.get())) {
        report(currentToken, blankMessage(", expected the name of a superclass method"));
        return nullptr;
    }
    node->member = std::move(member);
    return node;
}

NodePtr Parser::parseTypeOf() {
    auto node = makeNode<ASTTypeExpr>(currentToken);
    if (peekedToken.type != TOKEN_LPAREN) {
        peekError(TOKEN_LPAREN);
        report(currentToken, blankMessage(", expected '(' after 'type'"));
        return nullptr;
    }
    advance();
    advance();
    node->expression = parseExpression(1);
    if (peekedToken.type != TOKEN_RPAREN) {
        peekError(TOKEN_RPAREN);
        report(currentToken, blankMessage(", expected ')' after 'type'"));
        return nullptr;
    }
    advance();
    return node;
}

// ---- operators -------------------------------------------------------------------

NodePtr Parser::parsePrefix() {
    auto node = makeNode<ASTPrefixExpr>(currentToken);
    node->op = currentToken.text;
    advance();
    // Level 12 lies above the arithmetic operators and below dot, call and index, so `-a * b` is
    // `(-a) * b` while `-a.b` is `-(a.b)`.
    node->operand = parseExpression(12);
    return node;
}

NodePtr Parser::parsePostfix() {
    if (currentToken.type != TOKEN_IDENT) return nullptr;
    auto node = makeNode<ASTPostfixExpr>(currentToken);
    auto operand = makeNode<ASTIdentifier>(currentToken);
    operand->name = currentToken.text;
    node->operand = std::move(operand);
    // Read before advance(), after which the previous token would be the name itself and no longer
    // the dot.
    node->afterDot = previousType() == TOKEN_DOT;
    advance();
    node->op = currentToken.text;
    return node;
}

NodePtr Parser::parseInfix(NodePtr left) {
    auto node = makeNode<ASTInfixExpr>(currentToken);
    node->op = currentToken.text;
    node->left = std::move(left);
    // Taken while currentToken is still the operator; after advance() it is the first token of the
    // right side.
    std::int32_t p = curPrecedence();
    advance();
    node->right = parseExpression(p);
    return node;
}

NodePtr Parser::parseTernary(NodePtr condition) {
    auto node = makeNode<ASTTernaryExpression>(currentToken);
    node->condition = std::move(condition);
    advance();
    std::int32_t p = curPrecedence();
    node->thenValue = parseExpression(p);
    // A colon has precedence 1, so the then-value stops in front of it and it must be the
    // look-ahead here.
    if (peekedToken.type != TOKEN_COLON) {
        peekError(TOKEN_COLON);
        report(currentToken, message(", expected ':' in the ternary operator, found: "));
        return nullptr;
    }
    advance();
    advance();
    node->elseValue = parseExpression(p);
    return node;
}

NodePtr Parser::parseAssignment(NodePtr left) {
    // Checks the token right before the `=`: a name or a `]`. It rejects `f(x) = 1` and also `(a)
    // = 1`, whose parentheses are no longer visible in the tree because parseGrouped returns the
    // bare inner node.
    if (previousType() != TOKEN_IDENT && previousType() != TOKEN_RBRACKET) {
        if (previousType() == TOKEN_NATIVE) {
            report(previous(), message(", '" + previous().text +
                                          "' is a native function name: it cannot be assigned or used as a "
                                          "property name"));
        } else {
            report(currentToken, message(", invalid left-hand side in assignment expression"));
        }
        advance();
        parseExpression(1);  // parsed for its errors, then dropped
        return left;
    }
    // The token test alone is not enough: in `a + b = c` the token before `=` is a name, but the
    // left side is the sum, since `=` binds weaker than `+`.
    if (!nodeIs<ASTIdentifier>(left.get()) && !nodeIs<ASTInfixDotExpr>(left.get()) &&
        !nodeIs<ASTIndexExpr>(left.get())) {
        report(currentToken, message(", invalid left-hand side in assignment expression"));
        return left;
    }
    auto node = makeNode<ASTAssignExpr>(currentToken);
    // Copied now, because parsing the right side moves currentToken on.
    std::string written = currentToken.text;
    node->target = std::move(left);
    advance();
    // Level 1 is below the 2 of `=`, so a further assignment belongs to the right side: `a = b =
    // 3` is `a = (b = 3)`.
    NodePtr right = parseExpression(1);
    const char* op = nullptr;
    if (written == "+=") op = "+";
    else if (written == "-=") op = "-";
    else if (written == "*=") op = "*";
    else if (written == "/=") op = "/";
    else if (written == "%=") op = "%";
    // The right side is already a complete node, so `x *= 2 + 3` becomes `x = x * (2 + 3)`. The
    // stored operator is `=` for the compound forms too, since the arithmetic sits in the value.
    if (op) {
        // x += 1 becomes x = x + 1 with one x node in both places.
        auto infix = makeNode<ASTInfixExpr>();
        infix->op = op;
        infix->left = NodePtr(node->target.get());
        infix->right = std::move(right);
        node->value = std::move(infix);
    } else {
        node->value = std::move(right);
    }
    node->op.assign(1, '=');
    return node;
}

NodePtr Parser::parseCall(NodePtr callee) {
    auto node = makeNode<ASTCallExpr>(currentToken);
    node->callee = std::move(callee);
    if (peekedToken.type == TOKEN_RPAREN) {
        advance();
        return node;
    }
    node->arguments = parseExpressionList();
    if (peekedToken.type == TOKEN_RPAREN) {
        advance();
    } else {
        // After a missing `)` the call node is still returned, without arguments; the error has
        // been reported, and the caller gets a usable left side.
        peekError(TOKEN_RPAREN);
        node->arguments.clear();
    }
    return node;
}

std::vector<NodePtr> Parser::parseExpressionList() {
    std::vector<NodePtr> list;
    // Expects currentToken on the opening bracket and at least one element; parseCall and
    // parseListLiteral handle the empty case first. It stops on the last token of the last element
    // and leaves the closing bracket to the caller. An element that failed to parse stays in the
    // list as null.
    advance();
    list.push_back(parseExpression(1));
    while (peekedToken.type == TOKEN_COMMA) {
        advance();
        advance();
        list.push_back(parseExpression(1));
    }
    return list;
}

NodePtr Parser::parseIndex(NodePtr object) {
    auto node = makeNode<ASTIndexExpr>(currentToken);
    node->base = std::move(object);
    for (;;) {
        advance();
        node->indexes.push_back(parseExpression(1));
        if (peekedToken.type != TOKEN_RBRACKET) {
            peekError(TOKEN_RBRACKET);
            return nullptr;
        }
        advance();
        // Neighbouring brackets are gathered in one node: `a[1][2]` has base a and the indexes 1
        // and 2. Without another `[` the parser stays on the last `]`.
        if (peekedToken.type != TOKEN_LBRACKET) break;
        advance();
    }
    return node;
}

NodePtr Parser::parseDot(NodePtr object) {
    auto dot = makeNode<ASTInfixDotExpr>(currentToken);
    dot->left = std::move(object);
    advance();
    // Level 13 equals the dot's own precedence, so the right side ends at the next dot and `a.b.c`
    // becomes `(a.b).c`. Calls and indexes bind tighter and arrive inside the right side, which is
    // why the tree is rearranged below.
    NodePtr right = parseExpression(13);
    if (!right) {
        report(currentToken, message(", unexpected token after the '.' operator: "));
        return nullptr;
    }
    if (auto* post = nodeAs<ASTPostfixExpr>(right.get())) {
        // a.b++ is (a.b)++: the operator moves outside the dot.
        auto outer = makeNode<ASTPostfixExpr>();
        outer->op = post->op;
        outer->afterDot = true;
        dot->right = std::move(post->operand);
        right.reset();
        outer->operand = std::move(dot);
        return outer;
    }
    // a.b(1)(2) and a.get(1)[0]: the dot takes the innermost member, b(1) or
    // get(1); the calls and indexes after it apply to what the dot gives.
    auto wrapped = [](ASTNode* n) -> NodePtr* {
        if (auto* c = nodeAs<ASTCallExpr>(n)) {
            if (nodeIs<ASTCallExpr>(c->callee.get()) || nodeIs<ASTIndexExpr>(c->callee.get())) return &c->callee;
        } else if (auto* i = nodeAs<ASTIndexExpr>(n)) {
            if (nodeIs<ASTCallExpr>(i->base.get())) return &i->base;
        }
        return nullptr;
    };
    if (wrapped(right.get())) {
        std::vector<NodePtr> chain;  // outermost first
        NodePtr current = std::move(right);
        // Peels the layers off from the outside. For `a.b(1)(2)(3)` the chain holds the calls with
        // 3 and 2, and current ends as `b(1)`.
        while (NodePtr* innerSlot = wrapped(current.get())) {
            NodePtr inner = std::move(*innerSlot);
            chain.push_back(std::move(current));
            current = std::move(inner);
        }
        dot->right = std::move(current);
        NodePtr result = std::move(dot);
        // Runs from the innermost layer outwards: the call with 2 gets the dot `a.b(1)` as its
        // callee, then the call with 3 gets that call. The result is the outermost layer.
        for (auto it = chain.rbegin(); it != chain.rend(); ++it) {
            if (auto* c = nodeAs<ASTCallExpr>(it->get())) c->callee = std::move(result);
            else static_cast<ASTIndexExpr*>(it->get())->base = std::move(result);
            result = std::move(*it);
        }
        return result;
    }
    dot->right = std::move(right);
    return dot;
}

// ---- grouping and collection literals --------------------------------------------

NodePtr Parser::parseGrouped() {
    advance();
    NodePtr inner = parseExpression(1);
    if (peekedToken.type != TOKEN_RPAREN) {
        peekError(TOKEN_RPAREN);
        return nullptr;
    }
    advance();
    return inner;
}

NodePtr Parser::parseListLiteral() {
    auto node = makeNode<ASTList>(currentToken);
    if (peekedToken.type == TOKEN_RBRACKET) {
        advance();
        return node;
    }
    node->elements = parseExpressionList();
    if (peekedToken.type == TOKEN_RBRACKET) {
        advance();
    } else {
        peekError(TOKEN_RBRACKET);
        node->elements.clear();
    }
    return node;
}

NodePtr Parser::parseBraceLiteral() {
    // A map's first value calls this directly, so it counts as a level itself.
    NestingGuard guard(*this);
    if (!guard.ok()) return nullptr;
    advance();
    // Empty braces are a map, never an array.
    if (currentToken.type == TOKEN_RBRACE) return makeNode<ASTMap>();
    NodePtr first = parseExpression(1);
    // The token after the first expression decides the kind: `{1: 2}` is a map, `{1, 2}` and `{1}`
    // are arrays. The expression is handed on, since it has already been consumed.
    if (peekedToken.type == TOKEN_COLON) return parseMapLiteral(std::move(first));
    return parseArrayLiteral(std::move(first));
}

namespace {
std::string missingBrace(const std::string& file) {
    return "In file " + file + ", expected \"}\", found: ";
}
}  // namespace

NodePtr Parser::parseMapLiteral(NodePtr firstKey) {
    auto map = makeNode<ASTMap>(currentToken);
    // Enters with the colon as the look-ahead; the two steps pass over it to the first token of
    // the value.
    advance();
    advance();
    NodePtr value = currentToken.type == TOKEN_LBRACE ? parseBraceLiteral() : parseExpression(1);
    map->keys.push_back(std::move(firstKey));
    map->values.push_back(std::move(value));
    while (peekedToken.type == TOKEN_COMMA) {
        advance();
        advance();
        NodePtr key = parseExpression(1);
        if (peekedToken.type != TOKEN_COLON) {
            peekError(TOKEN_COLON);
            return nullptr;
        }
        advance();
        advance();
        NodePtr v = parseExpression(1);
        // Key and value are stored together once both are parsed, so keys[i] belongs to values[i]
        // and the lists have equal length. Repeated keys are kept in written order.
        map->keys.push_back(std::move(key));
        map->values.push_back(std::move(v));
    }
    advance();
    if (currentToken.type != TOKEN_RBRACE) {
        report(currentToken, missingBrace(fileName));
        return nullptr;
    }
    return map;
}

NodePtr Parser::parseArrayLiteral(NodePtr firstElement) {
    if (peekedToken.type == TOKEN_RBRACE) {
        advance();
        auto array = makeNode<ASTArray>(currentToken);
        array->elements.push_back(std::move(firstElement));
        return array;
    }
    auto array = makeNode<ASTArray>(currentToken);
    array->elements.push_back(std::move(firstElement));
    while (peekedToken.type == TOKEN_COMMA) {
        advance();
        advance();
        array->elements.push_back(parseExpression(1));
    }
    advance();
    if (currentToken.type != TOKEN_RBRACE) {
        report(currentToken, missingBrace(fileName));
        return nullptr;
    }
    return array;
}

// Builds new nodes for the shapes isPath accepts, so the copy shares nothing with the original. A
// node of another kind gives null. A copied identifier carries only its name, while a copied
// `this` takes the parser's current token.
NodePtr Parser::clonePath(const ASTNode* node) {
    if (nodeIs<ASTThis>(node)) return makeNode<ASTThis>(currentToken);
    if (const auto* id = nodeAs<ASTIdentifier>(node)) {
        auto copy = makeNode<ASTIdentifier>();
        copy->name = id->name;
        return copy;
    }
    if (!nodeIs<ASTInfixDotExpr>(node)) return nullptr;
    // Copy the left spine without recursion, outermost dot first.
    std::vector<const ASTInfixDotExpr*> spine;
    while (const auto* dot = nodeAs<ASTInfixDotExpr>(node)) {
        spine.push_back(dot);
        node = dot->left.get();
    }
    std::vector<Own<ASTInfixDotExpr>> copies;
    for (std::size_t i = 0; i < spine.size(); ++i) copies.push_back(makeNode<ASTInfixDotExpr>());
    // The node left after the spine is no dot, so this recursion ends at once.
    NodePtr result = clonePath(node);
    // Joins from the innermost dot outwards. For `a.b.c` the spine is the dot before c, then the
    // dot before b; index 1 builds `a.b`, and index 0 puts it to the left of c.
    for (std::size_t i = spine.size(); i-- > 0;) {
        copies[i]->left = std::move(result);
        copies[i]->right = clonePath(spine[i]->right.get());
        result = std::move(copies[i]);
    }
    return result;
}
