// Statement dispatch, blocks, the simple statements, conditionals and loops.
#include "Parser.h"

#include "Diagnostics.h"

#include <utility>

namespace {

// The tokens that end a block without being part of it. The end of the file is among them so that
// an unclosed block can't loop for ever. 'case' and 'default' are not: parseSwitch reads its arms
// with a loop of its own that stops on them.
bool stopsBlock(std::int32_t type) {
    return type == TOKEN_END || type == TOKEN_EOF || type == TOKEN_ELSE || type == TOKEN_ELSIF ||
           type == TOKEN_ELFOR || type == TOKEN_CATCH;
}

}  // namespace

// Chooses the method by the current token; whatever isn't a listed keyword is read as an
// expression. The chosen method should leave currentToken on the last token of its statement,
// since the caller advances before the next one. Null means either a lone ';' or a statement that
// was dropped, and callers skip both alike.
NodePtr Parser::parseStatement() {
    // Each enterNesting is paired with one leaveNesting, also when the level is refused.
    if (!enterNesting()) {
        leaveNesting();
        return nullptr;
    }
    // The cases store their result and break instead of returning, so that control always reaches
    // leaveNesting below. A return from inside the switch would leave the level counted for the
    // rest of the file.
    NodePtr result;
    switch (currentToken.type) {
    case TOKEN_SEMICOLON: break;
    case TOKEN_IMPORT: result = parseImport(); break;
    case TOKEN_USE: result = parseUse(); break;
    case TOKEN_IF: result = parseIf(); break;
    case TOKEN_SWITCH: result = parseSwitch(); break;
    case TOKEN_FOR: result = parseFor(); break;
    case TOKEN_FOREACH: result = parseForeach(); break;
    case TOKEN_WHILE: result = parseWhile(); break;
    case TOKEN_UNTIL: result = parseUntil(); break;
    case TOKEN_BREAK: result = parseBreak(); break;
    case TOKEN_CONTINUE: result = parseContinue(); break;
    case TOKEN_REF: result = parseRefStatement(); break;
    case TOKEN_VAR: result = parseVar(); break;
    case TOKEN_ENUM: result = parseEnum(); break;
    case TOKEN_CONST: result = parseConst(); break;
    case TOKEN_TRY: result = parseTryCatch(); break;
    case TOKEN_CLASS: result = parseClass(); break;
    case TOKEN_STRUCT: result = parseStruct(); break;
    case TOKEN_RETURN: result = parseReturn(); break;
    case TOKEN_EXIT: result = parseExit(); break;
    default: result = parseExpressionStatement(); break;
    }
    leaveNesting();
    return result;
}

// Advances before it reads, so the caller must stand on the token just before the first statement,
// such as 'then', 'else', ':' or the ')' of a header. It stops on the token that ended the block
// and doesn't judge it: the caller decides whether 'end', 'else' or the end of the file fits
// there.
Own<ASTBlockStmt> Parser::parseBlock() {
    auto block = makeNode<ASTBlockStmt>(currentToken);
    for (;;) {
        // This also steps over the 'end' of a nested statement, which would otherwise close this
        // block too early.
        advance();
        if (stopsBlock(currentToken.type)) break;
        if (NodePtr s = parseStatement()) block->statements.push_back(std::move(s));
    }
    return block;
}

NodePtr Parser::parseExpressionStatement() {
    auto node = makeNode<ASTExpStmt>(currentToken);
    node->expression = parseExpression(1);
    // When a ';' follows, it becomes the last token of this statement, and the next advance leaves
    // it behind.
    if (peekedToken.type == TOKEN_SEMICOLON) advance();
    return node;
}

// Decides from the next token whether a value follows. The tokens listed leave the node without
// one and stay unread, so the enclosing block or switch arm still sees them. 'case' and 'default'
// are needed for a bare return at the end of an arm. Line ends play no part: after `return`, an
// expression on the next line is taken as its value.
NodePtr Parser::parseReturn() {
    auto node = makeNode<ASTReturnStmt>(currentToken);
    switch (peekedToken.type) {
    case TOKEN_EOF: case TOKEN_SEMICOLON: case TOKEN_END: case TOKEN_ELSIF: case TOKEN_ELSE:
    case TOKEN_ELFOR: case TOKEN_CATCH: case TOKEN_CASE: case TOKEN_DEFAULT:
        return node;
    default:
        break;
    }
    advance();
    node->value = parseExpression(1);
    return node;
}

// Unlike parseReturn this has no bare form: the token after the keyword is taken as the start of
// the value.
NodePtr Parser::parseExit() {
    auto node = makeNode<ASTExitStmt>(currentToken);
    advance();
    node->value = parseExpression(1);
    return node;
}

NodePtr Parser::parseBreak() { return makeNode<ASTBreakStmt>(currentToken); }

NodePtr Parser::parseContinue() { return makeNode<ASTContinueStmt>(currentToken); }

// Reads `ref a = value` with a single name on the left. The identifier is a member of the node and
// not a node of its own, so its token and name are filled in directly.
NodePtr Parser::parseRefStatement() {
    auto node = makeNode<ASTRefStmt>(currentToken);
    if (peekedToken.type != TOKEN_IDENT) {
        peekError(TOKEN_IDENT);
        return nullptr;
    }
    advance();
    node->identifier.token = currentToken;
    node->identifier.name = currentToken.text;
    if (peekedToken.type != TOKEN_ASSIGN) {
        peekError(TOKEN_ASSIGN);
        return nullptr;
    }
    advance();
    advance();
    node->value = parseExpression(1);
    if (peekedToken.type == TOKEN_SEMICOLON) advance();
    return node;
}

// Reads one or more names separated by commas. A name goes into the node only when
// registerUsedModule answers false, so the node can come back with an empty module list.
NodePtr Parser::parseUse() {
    auto node = makeNode<ASTUseStatement>(currentToken);
    if (peekedToken.type != TOKEN_IDENT) {
        peekError(TOKEN_IDENT);
        reportGeneral(message(", expected a module name after 'use'"));
        return nullptr;
    }
    advance();
    if (!registerUsedModule(currentToken.text)) node->modules.push_back(currentToken.text);
    while (peekedToken.type == TOKEN_COMMA) {
        advance();
        if (peekedToken.type != TOKEN_IDENT) {
            reportGeneral(message(", expected a module name in the 'use' statement"));
            return nullptr;
        }
        advance();
        if (!registerUsedModule(currentToken.text)) node->modules.push_back(currentToken.text);
    }
    if (peekedToken.type == TOKEN_SEMICOLON) advance();
    return node;
}

// Only stores the path as written in the string; the file it names isn't opened here.
NodePtr Parser::parseImport() {
    auto node = makeNode<ASTImportStatement>(currentToken);
    if (peekedToken.type != TOKEN_STRING) {
        peekError(TOKEN_STRING);
        report(currentToken, message(", expected a file name in the 'import' declaration "));
        return nullptr;
    }
    advance();
    node->path = currentToken.text;
    if (peekedToken.type == TOKEN_SEMICOLON) advance();
    return node;
}

// Reads `try ... catch (var e) ... end`. The first block has to stop on 'catch' and the second on
// 'end'; any other stop is reported and drops the whole statement.
NodePtr Parser::parseTryCatch() {
    auto node = makeNode<ASTTryCatchStmt>(currentToken);
    node->tryBlock = parseBlock();
    if (currentToken.type != TOKEN_CATCH) {
        report(currentToken, message(", expected 'catch' after the 'try' block"));
        return nullptr;
    }
    if (peekedToken.type != TOKEN_LPAREN) {
        peekError(TOKEN_LPAREN);
        return nullptr;
    }
    advance();
    if (peekedToken.type != TOKEN_VAR) {
        peekError(TOKEN_VAR);
        report(currentToken, message(", expected 'var' to declare the exception variable in 'catch'"));
        return nullptr;
    }
    advance();
    // The exception variable is an ordinary `var` declaration, so `var e` alone comes back with
    // the integer 0 as its value.
    node->catchDeclaration = parseVar();
    if (!node->catchDeclaration) return nullptr;
    if (peekedToken.type != TOKEN_RPAREN) {
        peekError(TOKEN_RPAREN);
        report(currentToken, message(", expected ')' to close the 'catch' declaration"));
        return nullptr;
    }
    advance();
    node->catchBlock = parseBlock();
    if (currentToken.type != TOKEN_END) {
        report(currentToken, message(", expected 'end' to close the try-catch block"));
        return nullptr;
    }
    return node;
}

// ---- conditionals ------------------------------------------------------------

NodePtr Parser::parseIf() {
    // One loop reads the 'if' and every 'elsif', because both have the same form. parseBlock
    // leaves the token that stopped it as the current one, and the next turn chooses by that
    // token: another condition, the 'else' block, the end, or an error. conditions and blocks grow
    // together, so equal indexes belong to each other.
    auto node = makeNode<ASTIfThenStmt>(currentToken);
    const std::int32_t ifLine = currentToken.line;
    bool first = true;
    for (;;) {
        std::int32_t type = currentToken.type;
        // `first` lets 'if' through only once; after that a further condition has to begin with
        // 'elsif'.
        if ((first && type == TOKEN_IF) || (!first && type == TOKEN_ELSIF)) {
            first = false;
            if (peekedToken.type != TOKEN_LPAREN) {
                peekError(TOKEN_LPAREN);
                return nullptr;
            }
            advance();
            advance();
            NodePtr condition = parseExpression(1);
            if (peekedToken.type != TOKEN_RPAREN) {
                peekError(TOKEN_RPAREN);
                return nullptr;
            }
            advance();
            if (peekedToken.type != TOKEN_THEN) {
                peekError(TOKEN_THEN);
                return nullptr;
            }
            advance();
            Own<ASTBlockStmt> block = parseBlock();
            node->conditions.push_back(std::move(condition));
            node->blocks.push_back(std::move(block));
            continue;
        }
        if (type == TOKEN_END) return node;
        if (type == TOKEN_ELSE) {
            // An 'if' on the same line as 'else' is read as a nested statement with an 'end' of
            // its own. In `if (a) then x else if (b) then y end` the single 'end' closes the inner
            // 'if', and the outer one finds none. The line is noted so that the message about the
            // missing 'end' can point to it.
            if (peekedToken.type == TOKEN_IF && peekedToken.line == currentToken.line) elseIfLine = currentToken.line;
            node->elseBlock = parseBlock();
            // Nothing but 'end' may follow the 'else' block, so an 'elsif' after it is reported.
            if (currentToken.type == TOKEN_END) return node;
            report(currentToken,
                   message(", missing 'end' at the end of the 'else' block" + elseIfHint(elseIfLine, ifLine)));
            return nullptr;
        }
        report(currentToken, message(", missing 'end' at the end of the 'then' block" + elseIfHint(elseIfLine, ifLine)));
        return nullptr;
    }
}

// Reads the arms until 'end'. An arm has no 'end' of its own: its body stops on the next 'case' or
// 'default' or on the 'end' of the switch, and the outer loop then looks at that token. A switch
// without arms is accepted.
NodePtr Parser::parseSwitch() {
    auto node = makeNode<ASTSwitchExpr>(currentToken);
    if (peekedToken.type != TOKEN_LPAREN) {
        peekError(TOKEN_LPAREN);
        return nullptr;
    }
    // A single advance, unlike in parseIf: the '(' itself opens the expression, so afterwards its
    // ')' is the current token and not the next one.
    advance();
    node->subject = parseExpression(1);
    if (currentToken.type != TOKEN_RPAREN) {
        report(currentToken, message(", expected ')' after the 'switch' condition"));
        return nullptr;
    }
    advance();
    for (;;) {
        std::int32_t type = currentToken.type;
        if (type == TOKEN_END) {
            // The arms are counted once the list is complete, so 'default' may stand anywhere
            // among them, and a second one is reported at the 'end'.
            int defaults = 0;
            for (const auto& c : node->cases) defaults += c->isDefault ? 1 : 0;
            if (defaults > 1) {
                report(currentToken, message(", a 'switch' statement can only have one 'default'"));
                return nullptr;
            }
            return node;
        }
        if (type == TOKEN_EOF) {
            report(currentToken, message(", 'switch' statement without \"end\""));
            return nullptr;
        }
        if (type != TOKEN_CASE && type != TOKEN_DEFAULT) {
            report(currentToken, message(", expected 'case' or 'default', found: "));
            return nullptr;
        }
        auto arm = makeNode<ASTCaseExpr>(currentToken);
        arm->isDefault = type == TOKEN_DEFAULT;
        // `case 1, 2:` gives one arm with two values. A 'default' arm has none, and its ':' has to
        // follow at once.
        if (!arm->isDefault) {
            advance();
            arm->values.push_back(parseExpression(1));
            while (peekedToken.type == TOKEN_COMMA) {
                advance();
                advance();
                arm->values.push_back(parseExpression(1));
            }
        }
        if (peekedToken.type != TOKEN_COLON) {
            peekError(TOKEN_COLON);
            return nullptr;
        }
        advance();
        auto body = makeNode<ASTBlockStmt>(currentToken);
        // Works like parseBlock but with other stops. The end of the file is one of them, and the
        // outer loop then reports it as a switch without an 'end'.
        for (;;) {
            advance();
            std::int32_t t = currentToken.type;
            if (t == TOKEN_CASE || t == TOKEN_DEFAULT || t == TOKEN_END || t == TOKEN_EOF) break;
            if (NodePtr s = parseStatement()) body->statements.push_back(std::move(s));
        }
        arm->block = std::move(body);
        node->cases.push_back(std::move(arm));
    }
}

// ---- loops -------------------------------------------------------------------------

NodePtr Parser::parseFor() {
    // The header has three parts and an optional fourth: `for (init; condition; step;
    // elforCondition)`. Each part leaves the current token on the separator after it, which the
    // next part relies on, and the whole header ends on ')', where parseBlock has to start.
    auto node = makeNode<ASTForLoopStmt>(currentToken);
    const Token forToken = currentToken;
    if (peekedToken.type != TOKEN_LPAREN) {
        peekError(TOKEN_LPAREN);
        return nullptr;
    }
    advance();
    advance();

    if (currentToken.type == TOKEN_VAR) {
        node->init = parseVar();  // takes the ';' after it
    } else if (currentToken.type == TOKEN_SEMICOLON) {
        // An empty first part becomes a nil node, and the ';' stays the current token.
        node->init = parseNil();
    } else {
        node->init = parseExpression(1);
        advance();
    }
    // This one check serves all three forms above. `var x in list` fails it, because parseVar
    // takes no ';' after an iterator.
    if (currentToken.type != TOKEN_SEMICOLON) {
        report(currentToken, message(", expected ';' after the variable expression"));
        return nullptr;
    }

    advance();
    if (currentToken.type == TOKEN_SEMICOLON) {
        // An empty condition loops until something else ends the loop.
        auto always = makeNode<ASTInfixExpr>();
        // No such comparison stands in the source, so its tokens are filled in by hand and get the
        // position of the ';' for later messages.
        always->token.line = currentToken.line;
        always->token.column = currentToken.column;
        always->token.type = TOKEN_EQ;
        always->token.text = "==";
        always->op = "==";
        // The two sides get separate nodes, because each side owns its own.
        for (NodePtr* side : {&always->left, &always->right}) {
            auto truth = makeNode<ASTBoolean>();
            truth->token.line = currentToken.line;
            truth->token.column = currentToken.column;
            truth->token.type = TOKEN_TRUE;
            truth->token.text = "true";
            *side = std::move(truth);
        }
        node->condition = std::move(always);
    } else {
        node->condition = parseExpression(1);
        if (peekedToken.type != TOKEN_SEMICOLON) {
            peekError(TOKEN_SEMICOLON);
            return nullptr;
        }
        advance();
    }

    advance();
    // An empty step becomes nil, and the token that ended it stays current; after a written step
    // the advance below reaches it instead. The test for the fourth part can then treat both cases
    // alike.
    if (currentToken.type == TOKEN_RPAREN || currentToken.type == TOKEN_SEMICOLON) {
        node->step = parseNil();
    } else {
        node->step = parseExpression(1);
        if (peekedToken.type != TOKEN_SEMICOLON && peekedToken.type != TOKEN_RPAREN) {
            report(peekedToken, message(", expected ';' or ')', found:"));
            return nullptr;
        }
        advance();
    }

    // A ';' after the step announces the fourth part. It may still be empty, as in `for (a; b;
    // c;)`, and elforCondition is then left unset.
    if (currentToken.type == TOKEN_SEMICOLON) {
        advance();
        if (currentToken.type != TOKEN_RPAREN) {
            node->elforCondition = parseExpression(1);
            if (peekedToken.type != TOKEN_RPAREN) {
                report(peekedToken, message(", expected ')' in the 'for' header, found:"));
                return nullptr;
            }
            advance();
        }
    }

    node->body = parseBlock();
    // The body stopped on 'elfor', which serves as the token before the first statement of the
    // second block. The header's fourth part and this block are read independently: either may
    // appear without the other.
    if (currentToken.type == TOKEN_ELFOR) node->elforBlock = parseBlock();
    if (currentToken.type == TOKEN_END) return node;
    report(currentToken, message(", expected 'end' to close the 'for'" + elseIfHint(elseIfLine, forToken.line) +
                                 ", found:"));
    return nullptr;
}

// The body follows the ')' directly, with no keyword between them as 'then' in an 'if'. A loop
// whose 'end' is missing is dropped, body included.
NodePtr Parser::parseWhile() {
    auto node = makeNode<ASTWhileStmt>(currentToken);
    // Saved now because currentToken is far past the loop when a missing 'end' is noticed, and the
    // hint compares lines with the start of the loop.
    const std::int32_t startLine = currentToken.line;
    if (peekedToken.type != TOKEN_LPAREN) {
        peekError(TOKEN_LPAREN);
        return nullptr;
    }
    advance();
    advance();
    node->condition = parseExpression(1);
    if (peekedToken.type != TOKEN_RPAREN) {
        peekError(TOKEN_RPAREN);
        return nullptr;
    }
    advance();
    node->body = parseBlock();
    if (currentToken.type == TOKEN_END) return node;
    report(currentToken, message(", missing 'end' at the end of the 'while'" + elseIfHint(elseIfLine, startLine)));
    return nullptr;
}

// Has the same form as parseWhile. The condition is stored as written and not negated, so only the
// type of the node tells the two loops apart.
NodePtr Parser::parseUntil() {
    auto node = makeNode<ASTUntilStmt>(currentToken);
    const std::int32_t startLine = currentToken.line;
    if (peekedToken.type != TOKEN_LPAREN) {
        peekError(TOKEN_LPAREN);
        return nullptr;
    }
    advance();
    advance();
    node->condition = parseExpression(1);
    if (peekedToken.type != TOKEN_RPAREN) {
        peekError(TOKEN_RPAREN);
        return nullptr;
    }
    advance();
    node->body = parseBlock();
    if (currentToken.type == TOKEN_END) return node;
    report(currentToken, message(", missing 'end' at the end of the 'until'" + elseIfHint(elseIfLine, startLine)));
    return nullptr;
}

// Entered on the variable's name with 'in' next, which parseVar has checked. The first advance
// lands on 'in', the second on the start of the collection.
Own<ASTIterator> Parser::parseIterator() {
    auto it = makeNode<ASTIterator>(currentToken);
    it->name = currentToken.text;
    advance();
    advance();
    it->collection = parseExpression(1);
    return it;
}

NodePtr Parser::parseForeach() {
    // Turns `foreach (var x in c)` into a loop over an index: besides x it declares an index
    // variable that starts at 0 and builds the access expression c[index]. The loop node comes
    // back directly when c is a path, and otherwise inside a block that first stores c in a hidden
    // variable.
    auto node = makeNode<ASTForeachLoopStmt>(currentToken);
    const Token foreachToken = currentToken;
    if (peekedToken.type != TOKEN_LPAREN) {
        peekError(TOKEN_LPAREN);
        return nullptr;
    }
    advance();
    advance();
    if (currentToken.type != TOKEN_VAR) {
        report(currentToken, message(currentToken.type == TOKEN_IDENT
                                         ? ", expected 'var' in the iterator declaration"
                                         : ", expected a variable for the 'foreach' iterator"));
        return nullptr;
    }
    node->declaration = parseVar();
    ASTIterator* iterator = nullptr;
    // parseVar also accepts plain variables and lists, so the first variable is tested for being
    // an iterator. If it is one, it is also the last, since parseVar stops there. The pointer owns
    // nothing: the iterator belongs to the declaration.
    if (node->declaration && !node->declaration->variables.empty())
        iterator = nodeAs<ASTIterator>(node->declaration->variables.front().value.get());
    if (!iterator) {
        report(currentToken, message(", the 'foreach' loop needs a declaration of the form "
                                     "'var NAME in EXPRESSION'"));
        return nullptr;
    }

    // Stays empty when the collection is a path, and the end of this method uses that to tell the
    // two results apart.
    Own<ASTVarStatement> hiddenTarget;
    if (!isPath(iterator->collection.get())) {
        // Evaluate the collection once, into a hidden variable.
        hiddenTarget = makeNode<ASTVarStatement>(currentToken);
        // For `foreach (var x in f())` in a node with the id 12, the variable is
        // @foreach_target_12. It takes over the call, and the iterator is left with an identifier
        // of that name.
        std::string name = "@foreach_target_" + std::to_string(node->id);
        hiddenTarget->variables.push_back(VarDeclaration{name, std::move(iterator->collection)});
        auto ref = makeNode<ASTIdentifier>(currentToken);
        ref->name = name;
        iterator->collection = std::move(ref);
    }

    auto indexDecl = makeNode<ASTVarStatement>(currentToken);
    node->indexName = "@index_" + std::to_string(indexDecl->id);
    indexDecl->variables.push_back(VarDeclaration{
        node->indexName, Own<ASTInteger>(new ASTInteger(0, currentToken.line, currentToken.column))});
    iterator->indexDeclaration = std::move(indexDecl);

    if (peekedToken.type != TOKEN_RPAREN) {
        peekError(TOKEN_RPAREN);
        // addError is called directly and not through report, so the silence after a nesting
        // overflow has to be tested here.
        if (!tooDeep)
            addError(currentToken, "Parser Error : ", message(", expected ')' after the 'foreach' declaration"));
        return nullptr;
    }
    advance();

    auto indexRef = makeNode<ASTIdentifier>(currentToken);
    indexRef->name = node->indexName;
    auto element = makeNode<ASTIndexExpr>();
    element->indexes.push_back(std::move(indexRef));
    // For the path a.b the index has to go on the last name, giving a.(b[index]). The loop walks
    // down the right sides to the last dot, and its right side is then replaced by the indexed
    // name.
    if (nodeIs<ASTInfixDotExpr>(iterator->collection.get())) {
        // Works on a copy, because the iterator keeps the original path as its collection and the
        // index is put into the tree.
        NodePtr copy = clonePath(iterator->collection.get());
        auto* dot = static_cast<ASTInfixDotExpr*>(copy.get());
        while (auto* inner = nodeAs<ASTInfixDotExpr>(dot->right.get())) dot = inner;
        element->base = std::move(dot->right);
        dot->right = std::move(element);
        iterator->access = std::move(copy);
    } else {
        element->base = clonePath(iterator->collection.get());
        iterator->access = std::move(element);
    }

    node->body = parseBlock();
    // The body takes the token that stopped it as its own, in place of the ')' it began on.
    node->body->token = currentToken;
    if (currentToken.type != TOKEN_END) {
        report(currentToken, message(", expected 'end' to close the 'foreach'" +
                                     elseIfHint(elseIfLine, foreachToken.line) + ", found:"));
        return nullptr;
    }
    // The hidden variable has to come before the loop in the block, since the loop reads its
    // collection from it. A path needs no such variable, so the loop is returned alone.
    if (!hiddenTarget) return node;
    auto block = makeNode<ASTBlockStmt>(foreachToken);
    block->statements.push_back(std::move(hiddenTarget));
    block->statements.push_back(std::move(node));
    return block;
}
