// var, const and enum declarations; functions, function literals and
// operators; classes and structs.
#include "Parser.h"

#include "Diagnostics.h"

#include <unordered_set>
#include <utility>

namespace {

// The starting value of a variable or struct field declared without one: the integer 0, placed at
// the declared name so that a position is there for later messages.
Own<ASTInteger> zeroAt(const Token& at) { return Own<ASTInteger>(new ASTInteger(0, at.line, at.column)); }

// Decides whether a struct field may take this node as its default. A null node, left by an
// expression that failed, answers false, so parseStruct refuses it by the same path as a value
// that isn't constant.
bool isConstantLiteral(const ASTNode* node) {
    if (!node) return false;
    switch (node->kind()) {
    case NodeKind::Integer: case NodeKind::Float: case NodeKind::String: case NodeKind::Boolean: case NodeKind::Nil:
        return true;
    // A signed number is a prefix node over the number, so -5 is accepted here. The operand must
    // be the number itself: a sign before a name, a string or another signed number is refused.
    case NodeKind::PrefixExpr: {
        const auto* prefix = static_cast<const ASTPrefixExpr*>(node);
        return (prefix->op == "-" || prefix->op == "+") &&
               (nodeIs<ASTInteger>(prefix->operand.get()) || nodeIs<ASTFloat>(prefix->operand.get()));
    }
    default:
        return false;
    }
}

}  // namespace

// ---- var, const, enum -------------------------------------------------------------

Own<ASTVarStatement> Parser::parseVar() {
    // Entered on 'var'; every turn starts on 'var' or on a comma and reads one name. `var a = 1,
    // b;` gives a the value 1 and b the value 0. A missing name drops the whole declaration, with
    // the variables already read. parseFor, parseForeach and parseTryCatch use this method inside
    // their headers, so a change in where it stops reaches them too.
    auto node = makeNode<ASTVarStatement>(currentToken);
    for (;;) {
        if (peekedToken.type != TOKEN_IDENT) {
            peekError(TOKEN_IDENT);
            report(currentToken, message(", expected an identifier in the 'var' declaration "));
            return nullptr;
        }
        advance();
        // A copy, because reading the value moves currentToken past the name.
        const Token nameToken = currentToken;
        NodePtr value;
        if (peekedToken.type == TOKEN_LBRACKET) {
            value = parseArrayDeclaration();
        } else if (peekedToken.type == TOKEN_IN) {
            // An iterator closes the declaration at once: neither a comma list nor a ';' is taken
            // after it, so parseForeach finds its ')' as the next token.
            node->variables.push_back(VarDeclaration{nameToken.text, parseIterator()});
            return node;
        } else if (peekedToken.type == TOKEN_ASSIGN) {
            advance();
            advance();
            value = parseExpression(1);
        } else {
            value = zeroAt(nameToken);
        }
        node->variables.push_back(VarDeclaration{nameToken.text, std::move(value)});
        if (peekedToken.type == TOKEN_COMMA) {
            advance();
            continue;
        }
        // The ';' is optional, but when present it becomes the current token. parseFor depends on
        // this to see that the first part of its header is complete.
        if (peekedToken.type == TOKEN_SEMICOLON) advance();
        return node;
    }
}

// Entered on the array's name with '[' next, which parseVar has already seen. It collects one size
// for each bracket pair: m[2][3] gives the dimensions 2 and 3, and the last ']' is left as the
// current token.
NodePtr Parser::parseArrayDeclaration() {
    auto node = makeNode<ASTArrayDecl>(currentToken);
    node->name = currentToken.text;
    if (peekedToken.type != TOKEN_LBRACKET) {
        peekError(TOKEN_LBRACKET);
        return node;
    }
    advance();
    // A turn starts on '['. After a complete pair it stands on ']' or, if another pair follows, on
    // the next '['; so the loop ends by itself on the last ']'.
    while (currentToken.type == TOKEN_LBRACKET) {
        advance();
        node->dimensions.push_back(parseExpression(1));
        if (peekedToken.type != TOKEN_RBRACKET) {
            // The size is kept although its ']' is missing, and the current token stays where the
            // expression ended.
            peekError(TOKEN_RBRACKET);
        } else {
            advance();
        }
        if (peekedToken.type == TOKEN_LBRACKET) advance();
    }
    return node;
}

// Reads one name and one value, as in `const N = 3`, with no comma list. A ';' after it isn't
// taken here: parseStatement meets it next and reads it as an empty statement.
NodePtr Parser::parseConst() {
    auto node = makeNode<ASTConstant>(currentToken);
    if (peekedToken.type != TOKEN_IDENT) {
        peekError(TOKEN_IDENT);
        report(peekedToken, message(", expected the constant name, found: "));
        return nullptr;
    }
    advance();
    node->name = currentToken.text;
    if (peekedToken.type != TOKEN_ASSIGN) {
        peekError(TOKEN_ASSIGN);
        report(peekedToken, message(", expected the operator '=', found: "));
        return nullptr;
    }
    // The first step lands on '=', the second on the first token of the value, where
    // parseExpression has to start.
    advance();
    advance();
    node->value = parseExpression(1);
    return node;
}

// Numbers the members as it reads them: `enum E A, B = 5, C end` gives A 0, B 5 and C 6. Commas
// are optional and may also trail before 'end', but at least one member is required. A failed name
// or value drops the whole enum.
NodePtr Parser::parseEnum() {
    auto node = makeNode<ASTEnumStatement>(currentToken);
    const std::string missingName = message(", expected an identifier in the 'enum' declaration ");
    if (peekedToken.type != TOKEN_IDENT) {
        peekError(TOKEN_IDENT);
        report(currentToken, missingName);
        return nullptr;
    }
    advance();
    node->name = currentToken.text;
    std::int64_t counter = 0;
    for (;;) {
        if (peekedToken.type != TOKEN_IDENT) {
            peekError(TOKEN_IDENT);
            report(currentToken, missingName);
            return nullptr;
        }
        advance();
        const Token memberToken = currentToken;
        NodePtr value;
        if (peekedToken.type == TOKEN_ASSIGN) {
            advance();
            advance();
            value = parseExpression(1);
            if (!value) return nullptr;
            // Literal values never lower the counter; anything else moves it on by one.
            const ASTInteger* literal = nodeAs<ASTInteger>(value.get());
            // A negative number is a prefix node and not an integer node, so the operand is looked
            // up and the sign applied afterwards. A minus before anything but an integer leaves
            // `literal` null, and the value then counts as no literal.
            bool negated = false;
            if (const auto* prefix = nodeAs<ASTPrefixExpr>(value.get()); prefix && prefix->op == "-") {
                literal = nodeAs<ASTInteger>(prefix->operand.get());
                negated = literal != nullptr;
            }
            if (literal) {
                std::int64_t v = negated ? -literal->value : literal->value;
                // The first test keeps v + 1 from overflowing at the largest 64-bit value. With
                // the counter at 6, a member set to 2 leaves it at 6, since 3 isn't greater; a
                // first member set to -3 leaves it at 0.
                if (v < INT64_MAX && v + 1 > counter) counter = v + 1;
            } else {
                ++counter;
            }
        } else {
            value = Own<ASTInteger>(new ASTInteger(counter, memberToken.line, memberToken.column));
            ++counter;
        }
        // A repeated name is reported and reading goes on. The counter has moved by then, so the
        // members after it are numbered as if the repeated one counted.
        if (!node->insert(memberToken.text, std::move(value))) {
            report(memberToken, message(", the enum '" + node->name + "' repeats the name '" + memberToken.text + "'"));
        }
        if (peekedToken.type == TOKEN_COMMA) advance();
        if (peekedToken.type == TOKEN_END) {
            advance();
            return node;
        }
    }
}

// ---- functions and operators ----------------------------------------------------------

std::vector<Own<ASTIdentifier>> Parser::parseParameters() {
    // Entered on '(' and left on ')', since the callers go on from the token after it. An empty
    // pair gives an empty list.
    std::vector<Own<ASTIdentifier>> params;
    if (peekedToken.type == TOKEN_RPAREN) {
        advance();
        return params;
    }
    // Builds the parameter from the current token, so each call must come after the advance that
    // reaches the name.
    auto param = [this] {
        auto p = makeNode<ASTIdentifier>(currentToken);
        p->name = currentToken.text;
        return p;
    };
    advance();
    params.push_back(param());
    while (peekedToken.type == TOKEN_COMMA) {
        advance();
        advance();
        params.push_back(param());
    }
    if (peekedToken.type == TOKEN_RPAREN) {
        advance();
        return params;
    }
    peekError(TOKEN_RPAREN);
    // Without the ')' the names read so far are discarded. A caller that counts parameters then
    // sees 0, as parseOperator does when it chooses a name.
    return {};
}

// Reads a function from its name to the token that stopped its body, and leaves that token current
// so that the closing 'end' can be checked. The node takes its position from the name, not from
// the keyword before it.
NodePtr Parser::parseFunctionDeclaration() {
    auto node = makeNode<ASTFunctionDecl>();
    // Has to be read before the advance below, while the opening keyword is still current.
    node->isDef = currentToken.type == TOKEN_DEF;
    if (peekedToken.type != TOKEN_IDENT && peekedToken.type != TOKEN_NATIVE) {
        report(currentToken, message(", malformed function definition"));
        return nullptr;
    }
    advance();
    const Token nameToken = currentToken;
    node->token = nameToken;
    node->name = nameToken.text;
    // addWarning is called directly here and not through report, so the silence after a nesting
    // overflow has to be kept by testing tooDeep.
    if (!node->isDef && nameToken.type == TOKEN_NATIVE && !tooDeep) {
        addWarning(nameToken, "Parser",
                   message(", function '" + node->name + "' has the same name as a native function: it replaces " +
                           node->name + "() in the whole program, also in imported files"),
                   fileName);
    }
    if (peekedToken.type != TOKEN_LPAREN) {
        peekError(TOKEN_LPAREN);
        return nullptr;
    }
    advance();
    node->parameters = parseParameters();
    // The parameter count becomes part of the name, so `def init(a, b)` is stored as init@2 and
    // doesn't clash with init@0. The parameters must therefore be read first.
    if (node->isDef && node->name == "init") {
        node->isInitializer = true;
        node->name = "init@" + std::to_string(node->parameters.size());
    }
    node->body = parseBlock();
    // After 'def' a missing 'end' is left to parseClass, which tests for it itself; reporting it
    // here as well would give two messages for one mistake.
    if (node->isDef || currentToken.type == TOKEN_END) return node;
    report(nameToken, message(", missing 'end' at the end of the function '" + node->name + "'" +
                              elseIfHint(elseIfLine, nameToken.line)));
    return node;
}

// Entered on 'operator', with the operator's symbol next. Like a method, it stops on the token
// that ended the body, and parseClass checks that this is 'end'.
Own<ASTFunctionDecl> Parser::parseOperator() {
    auto node = makeNode<ASTFunctionDecl>();
    node->isDef = true;
    advance();
    const Token opToken = currentToken;
    node->token = opToken;
    if (peekedToken.type != TOKEN_LPAREN) {
        peekError(TOKEN_LPAREN);
        return nullptr;
    }
    advance();
    node->parameters = parseParameters();
    const std::size_t n = node->parameters.size();

    // The symbol and the parameter count together choose the stored name. The operators in this
    // table take two parameters, so both operands are declared; '-' is handled apart because it
    // becomes @opSUB with two and @opNEGATION with one.
    const char* binaryName = nullptr;
    switch (opToken.type) {
    case TOKEN_PLUS: binaryName = "@opADD"; break;
    case TOKEN_ASTERISK: binaryName = "@opMUL"; break;
    case TOKEN_SLASH: binaryName = "@opDIV"; break;
    case TOKEN_GT: binaryName = "@opGRT"; break;
    case TOKEN_GE: binaryName = "@opGEQ"; break;
    case TOKEN_LT: binaryName = "@opLES"; break;
    case TOKEN_LE: binaryName = "@opLEQ"; break;
    case TOKEN_NOT_EQ: binaryName = "@opNEQ"; break;
    case TOKEN_EQ: binaryName = "@opEQU"; break;
    case TOKEN_PIPE: binaryName = "@opORB"; break;
    case TOKEN_AMPERSAND: binaryName = "@opANDB"; break;
    default: break;
    }
    const std::string prefix = ", the operator '" + opToken.text;
    if (binaryName) {
        if (n == 2) node->name = binaryName;
        else report(opToken, message(prefix + "' takes 2 parameters"));
    } else if (opToken.type == TOKEN_MINUS) {
        if (n == 2) node->name = "@opSUB";
        else if (n == 1) node->name = "@opNEGATION";
        else report(opToken, message(prefix + "' takes 1 or 2 parameters"));
    } else if (opToken.type == TOKEN_NOT) {
        if (n == 1) node->name = "@opNOT";
        else report(opToken, message(prefix + "' takes 1 parameter"));
    } else {
        report(opToken, message(prefix + "' can't be overloaded"));
    }
    // The body is read even when the operator was refused above; otherwise its statements would be
    // taken for members of the class.
    node->body = parseBlock();
    return node;
}

// Reads `fn (a): return a end`. Unlike a named function it needs a ':' between the parameters and
// the body.
NodePtr Parser::parseFunctionLiteral() {
    auto node = makeNode<ASTFunctionLiteral>(currentToken);
    // Kept for the message: a missing 'end' is noticed only after the body, but it is reported
    // where the function began.
    const Token fnToken = currentToken;
    if (peekedToken.type != TOKEN_LPAREN) {
        peekError(TOKEN_LPAREN);
        return nullptr;
    }
    advance();
    node->parameters = parseParameters();
    if (peekedToken.type != TOKEN_COLON) {
        peekError(TOKEN_COLON);
        return nullptr;
    }
    advance();
    node->body = parseBlock();
    if (currentToken.type != TOKEN_END) {
        report(fnToken, message(", missing 'end' at the end of the 'fn' function" + elseIfHint(elseIfLine, fnToken.line)));
    }
    return node;
}

// ---- classes and structs -------------------------------------------------------------

NodePtr Parser::parseClass() {
    // Entered on 'class' and left on the 'end' that closes it. A member that fails drops the whole
    // class, and the tokens that follow are then read as ordinary statements.
    auto node = makeNode<ASTClassDecl>(currentToken);
    if (peekedToken.type != TOKEN_IDENT) {
        peekError(TOKEN_IDENT);
        return nullptr;
    }
    advance();
    node->name = currentToken.text;
    if (peekedToken.type == TOKEN_COLON) {
        advance();
        if (peekedToken.type != TOKEN_IDENT) {
            peekError(TOKEN_IDENT);
            return node;  // the name only; the body is read as ordinary statements
        }
        advance();
        node->superclass = parseIdentifier();
    } else {
        // A class without ':' gets an explicit nil node as its superclass. No token in the source
        // stands for it, so the type and text are filled in by hand.
        auto none = makeNode<ASTNil>();
        none->token.type = TOKEN_NIL;
        none->token.text = "nil";
        none->name = "nil";
        node->superclass = std::move(none);
    }
    advance();
    std::int32_t t = currentToken.type;
    if (t != TOKEN_DEF && t != TOKEN_PRIVATE && t != TOKEN_OPERATOR && t != TOKEN_END) {
        report(currentToken, message(", error in the class definition "));
        return nullptr;
    }
    // Every turn must start on the first token of a member or on the class's own 'end'. Each case
    // therefore has to move past its member before it breaks out of the switch.
    for (;;) {
        switch (currentToken.type) {
        case TOKEN_END:
            return node;
        case TOKEN_DEF: {
            bool isPrivate = false;
            if (peekedToken.type == TOKEN_PRIVATE) {
                advance();
                isPrivate = true;
            }
            NodePtr parsed = parseFunctionDeclaration();
            if (!parsed) return nullptr;
            // The cast holds because parseFunctionDeclaration builds no other type of node;
            // release passes the ownership on to `method`.
            Own<ASTFunctionDecl> method(static_cast<ASTFunctionDecl*>(parsed.release()));
            method->isPrivate = isPrivate ? 1 : 0;
            if (currentToken.type != TOKEN_END) {
                report(currentToken, message(", expected 'end' to close the 'def' block, found: "));
                return nullptr;
            }
            // Steps over the method's 'end'. If it stayed current, the next turn would take it for
            // the end of the class.
            advance();
            node->methods.push_back(std::move(method));
            break;
        }
        case TOKEN_OPERATOR: {
            Own<ASTFunctionDecl> method = parseOperator();
            if (!method) return nullptr;
            method->isPrivate = 0;
            if (currentToken.type != TOKEN_END) {
                report(currentToken, message(", expected 'end' to close the 'operator' block, found: "));
                return nullptr;
            }
            advance();
            node->methods.push_back(std::move(method));
            break;
        }
        case TOKEN_PRIVATE:
            // For `private a, b` a turn starts on 'private' or on the comma, stores one name and
            // moves to the token after it. The list thus ends already standing on the next member,
            // and no further advance is needed.
            do {
                if (peekedToken.type != TOKEN_IDENT) {
                    peekError(TOKEN_IDENT);
                    report(currentToken, message(", error in the declaration of the class's private properties "));
                    return nullptr;
                }
                advance();
                node->privateNames.push_back(currentToken.text);
                advance();
            } while (currentToken.type == TOKEN_COMMA);
            break;
        // The end of the file arrives here as well, so an unclosed class ends with this report
        // instead of looping.
        default:
            report(currentToken, message(", statement not allowed inside a class definition: "));
            return nullptr;
        }
        while (currentToken.type == TOKEN_SEMICOLON) advance();
    }
}

NodePtr Parser::parseStruct() {
    // Reads lines of `var` fields up to 'end'; a struct without fields is accepted. Fields aren't
    // left to parseVar, because they may be neither sized arrays nor iterators and their defaults
    // must be constant.
    auto node = makeNode<ASTStructDecl>(currentToken);
    if (peekedToken.type != TOKEN_IDENT) {
        peekError(TOKEN_IDENT);
        return nullptr;
    }
    advance();
    node->name = currentToken.text;
    advance();
    while (currentToken.type == TOKEN_SEMICOLON) advance();
    if (currentToken.type == TOKEN_END) return node;
    if (currentToken.type != TOKEN_VAR) {
        report(currentToken, message(", error in the struct definition "));
        return nullptr;
    }
    // Declared outside both loops, so a name repeated on a later `var` line is caught too.
    std::unordered_set<std::string> seen;
    const std::string ofStruct = "' of the struct '" + node->name + "' ";
    for (;;) {
        // One `var` line: fields separated by commas.
        for (;;) {
            // Here the current token is 'var' or a comma, and a field name has to follow.
            if (peekedToken.type != TOKEN_IDENT) {
                peekError(TOKEN_IDENT);
                return nullptr;
            }
            advance();
            const Token fieldToken = currentToken;
            const std::string& field = fieldToken.text;
            if (seen.count(field)) {
                report(currentToken, message(", duplicate field '" + field + "' in the struct '" + node->name + "' "));
                return nullptr;
            }
            if (peekedToken.type == TOKEN_LBRACKET) {
                report(currentToken, message(", the field '" + field + ofStruct +
                                             "cannot be a sized array: assign the array after creating the instance "));
                return nullptr;
            }
            if (peekedToken.type == TOKEN_IN) {
                report(currentToken, message(", the field '" + field + ofStruct + "cannot be an iterator "));
                return nullptr;
            }
            NodePtr value;
            if (peekedToken.type == TOKEN_ASSIGN) {
                advance();
                advance();
                value = parseExpression(1);
                if (!isConstantLiteral(value.get())) {
                    report(currentToken, message(", the default value of the field '" + field + ofStruct +
                                                 "must be a constant literal (number, string, true/false or nil) "));
                    return nullptr;
                }
            } else {
                value = zeroAt(fieldToken);
            }
            seen.insert(field);
            node->fields.push_back(StructField{field, std::move(value)});
            if (peekedToken.type != TOKEN_COMMA) break;
            advance();
        }
        // The line ended on the last token of its last field, so this moves to what follows:
        // another 'var', semicolons or the closing 'end'.
        advance();
        while (currentToken.type == TOKEN_SEMICOLON) advance();
        if (currentToken.type == TOKEN_END) return node;
        if (currentToken.type != TOKEN_VAR) {
            report(currentToken, message(", statement not allowed inside a struct definition: "));
            return nullptr;
        }
    }
}
