// The program, blocks, statements and declarations of TParser.
#include "language/KIVOParser.h"

namespace {

// Takes its argument by value, so the caller's string is left alone. Only the 26 ASCII capitals
// change: 'A' (65) + 32 gives 'a' (97). Bytes of multi-byte characters pass through untouched, and
// the result does not depend on the locale.
std::string ToLowerAscii(std::string s) {
    for (char& c : s)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c + 32);
    return s;
}

// The declarations a new variable may shadow.
bool IsShadowable(TNodeType k) {
    // Shared by AddStatement, which uses it to pick what goes into RootDeclarations, and
    // ShadowCheck, which uses it to filter block children. A kind added here takes effect at both
    // levels. Modules and class properties are left out, so a variable may reuse their names
    // without a warning.
    switch (k) {
    case ntConstant: case ntVarDeclaration: case ntFunction: case ntEnum: case ntStruct: case ntClass:
    case ntMethod:
        return true;
    default:
        return false;
    }
}

}  // namespace

// Parses statements until the end of input and hands the finished tree to the caller. A statement
// parser normally returns with Cur on the last token of its statement, so the Advance at the
// bottom of the loop is what reaches the next one. It is skipped at ttEOF, where there is nothing
// left to step to.
std::unique_ptr<TSymbolNode> TParser::ParseProgram() {
    while (Cur->Kind != ttEOF) {
        const std::int32_t start = Cur->Position;
        AddStatement(Scope, ParseStatement(), false);
        EnsureProgress(start);
        if (Cur->Kind != ttEOF) Advance();
    }
    // Root is null once it has been moved out, while Scope and RootDeclarations still hold plain
    // pointers into the tree. They own nothing and are usable just as long as the caller keeps the
    // returned tree alive.
    Scope = Root.get();
    return std::move(Root);
}

// A group dissolves into the scope; error results are kept inside blocks only.
void TParser::AddStatement(TSymbolNode* scope, TSymbolNode* s, bool keepErrors) {
    // Null is a normal result: ParseStatement returns it for a lone ";" and for several failed
    // constructs whose error has already been reported.
    if (!s) return;
    auto add = [this, scope](TSymbolNode* n) {
        // Anything that lands directly in the root is also indexed by name for ShadowCheck.
        // Because group members go through this same lambda, a root-level "var a, b" registers
        // both a and b.
        scope->AddChild(n);
        if (scope == Root.get() && IsShadowable(n->Kind)) RootDeclarations.emplace(n->Name, n);
    };
    if (s->Kind == ntGroup) {
        // The children change owner here. Their old Parent is cleared before they are added to the
        // scope, and the group's list is emptied before the delete so that destroying the group
        // does not take the moved nodes with it.
        for (TSymbolNode* c : s->Children) c->Parent = nullptr;
        for (TSymbolNode* c : s->Children) add(c);
        s->Children.clear();
        delete s;
    } else if (s->Kind == ntError && !keepErrors) {
        delete s;
    } else {
        add(s);
    }
}

// Parses a body whose opener ("then", ")", "else", ...) is the current token, and stops with Cur
// on the closing token without consuming it. It accepts any of the closers listed in the loop;
// deciding whether the right one was found is the caller's job, as ParseIf does with "elsif",
// "else" and "end".
TSymbolNode* TParser::ParseBlock() {
    Nesting nesting(*this);
    auto* block = NewNode("Block", ntBlock);
    // When the nesting guard refuses, the caller still gets a valid but empty block. Cur has not
    // moved and Scope is unchanged.
    if (!nesting.Ok) return block;
    // The block is attached to its statement node only after its body has been parsed. Until then
    // this link is what lets ShadowCheck walk outwards from Scope, so it has to be set before the
    // loop.
    block->Parent = Scope;
    TSymbolNode* saved = Scope;
    Scope = block;
    for (;;) {
        // Advancing at the top of the loop steps off the opener the first time and off the last
        // token of the previous statement after that. A statement parser that returned with Cur
        // already on the next statement would make this loop skip a token.
        Advance();
        const TTokenType k = Cur->Kind;
        if (k == ttEnd || k == ttElfor || k == ttEOF || k == ttCatch || k == ttElse || k == ttElsif) break;
        const std::int32_t start = Cur->Position;
        // Error nodes are kept here, so a block holding nothing but a failed "const" still has a
        // child and does not get the empty-block warning. A block holding just ";" has no child
        // and does get it.
        AddStatement(block, ParseStatement(), true);
        EnsureProgress(start);
    }
    block->EndLine = Cur->Line;
    block->EndColumn = Cur->EndColumn;
    if (block->Children.empty()) ReportAt(etWarning, block->TokenPtr(), "Empty code block detected.");
    Scope = saved;
    return block;
}

// Body of one switch branch. Unlike ParseBlock it also ends at the next "case" or "default", and
// an empty body is accepted silently, so "case 1: case 2:" gives no warning. Cur stays on the
// closing token, where the loop in ParseSwitch picks it up.
TSymbolNode* TParser::ParseCaseBlock() {
    Nesting nesting(*this);
    auto* block = NewNode("BlockCase", ntBlock);
    if (!nesting.Ok) return block;
    block->Parent = Scope;
    TSymbolNode* saved = Scope;
    Scope = block;
    for (;;) {
        Advance();
        const TTokenType k = Cur->Kind;
        if (k == ttEnd || k == ttEOF || k == ttCase || k == ttDefault) break;
        const std::int32_t start = Cur->Position;
        AddStatement(block, ParseStatement(), true);
        EnsureProgress(start);
    }
    block->EndLine = Cur->Line;
    block->EndColumn = Cur->Column;
    Scope = saved;
    return block;
}

// Dispatches on the current token. The contract with the block loops is that Cur is on the first
// token of the statement on entry and on its last token after a successful parse, for example the
// "end" of an "if". One-word statements such as "break" satisfy this without moving. The result
// may be null, an ntError node or an ntGroup, and AddStatement sorts these out.
TSymbolNode* TParser::ParseStatement() {
    switch (Cur->Kind) {
    case ttImport: return ParseImport();
    case ttUse: return ParseUse();
    case ttSemicolon: return nullptr;
    case ttIf: return ParseIf();
    case ttFor: return ParseFor();
    case ttForeach: return ParseForeach();
    case ttWhile: return ParseWhile();
    case ttUntil: return ParseUntil();
    case ttSwitch: return ParseSwitch();
    case ttConstant: return ParseConst();
    case ttVar: return ParseVar();
    case ttEnum: return ParseEnum();
    case ttClass: return ParseClass();
    case ttStruct: return ParseStruct();
    case ttReturn: return ParseReturn(ntReturn);
    case ttExit: return ParseReturn(ntExit);
    case ttBreak: return NewNode("Break", ntBreak);
    case ttContinue: return NewNode("Continue", ntContinue);
    case ttTry: return ParseTry();
    default: return ParseExpression(1);
    }
}

TSymbolNode* TParser::ParseImport() {
    auto* n = NewNode("Import", ntImport);
    if (!AcceptNext(ttString)) {
        Error("A file name was expected in the 'import' declaration");
        delete n;
        return nullptr;
    }
    // The node keeps the file name as written; the extension is added just to the copy stored in
    // Imports.
    n->Value = Cur->Text;
    n->ValueType = vtString;
    std::string name = Cur->Text;
    // The size test comes first because size() - 4 on a shorter string would wrap around and make
    // substr throw. "lib" becomes "lib.kvo", while "Lib.KVO" is kept as it is since the comparison
    // ignores case.
    if (name.size() < 4 || ToLowerAscii(name.substr(name.size() - 4)) != ".kvo") name += ".kvo";
    Imports.push_back(name);
    // Imports and ImportTokens grow together, so the same index in both refers to the same import.
    // Pushing to one without the other would break that pairing.
    ImportTokens.push_back(Cur->CloneToken());
    if (Peek()->Kind == ttSemicolon) Advance();
    return n;
}

TSymbolNode* TParser::ParseUse() {
    auto* group = NewNode("uses", ntGroup);
    const bool global = Scope == Root.get();
    // Being outside the root scope is reported but does not stop the parse: the module names are
    // still read, so they are not taken for separate statements afterwards.
    if (!global) Error("Sentence \"use\" is only permitted from the global scope.");
    for (;;) {
        Advance();
        if (Cur->Kind != ttIdentifier) {
            if (group->Children.empty()) {
                Error("A module name was expected in the 'use' declaration");
                delete group;
                return nullptr;
            }
            return group;
        }
        // Each module becomes a child of the group, which AddStatement later dissolves, so "use a,
        // b" ends up as two ntModule nodes directly in the scope.
        group->AddChild(NewNode(Cur->Text, ntModule));
        if (!global) Error("Module declaration is only permitted from the global scope.");
        if (Peek()->Kind != ttComma) return group;
        Advance();
    }
}

// Parses "( expression )" for "if" and "elsif", starting with Cur on the token before "(" and
// ending with Cur on ")". Null means an error was reported here, and the caller must drop its own
// node.
TSymbolNode* TParser::ParseCondition() {
    if (!AcceptNext(ttLeftParenthesis)) {
        Error("Expected \"(\"");
        return nullptr;
    }
    // A copy is taken because Cur moves on while the expression is parsed, and the Condition node
    // created afterwards is to be positioned at the "(".
    const TToken open = *Cur;
    Advance();
    TSymbolNode* e = ParseExpression(1);
    if (!e) {
        Error("A condition expression was expected");
        return nullptr;
    }
    // Only the outermost node is examined, so "if (a = 1)" warns but an assignment nested under
    // another operator does not. The condition is accepted either way.
    if (e->Kind == ntAssignExpr)
        ReportAt(etWarning, e->TokenPtr(),
                 "An assignment (=) was found in a conditional context. Perhaps you meant a comparison (==)?");
    auto* c = NewNode("Condition", ntCondition, &open);
    c->AddChild(e);
    if (!AcceptNext(ttRightParenthesis)) {
        Error("Expected \")\"");
        delete c;
        return nullptr;
    }
    return c;
}

// Entered with Cur on the ")" of the condition. On success Cur is on whatever closed the block,
// which ParseIf then inspects.
TSymbolNode* TParser::ParseThen() {
    auto* t = NewNode("Then", ntThen);
    if (!AcceptNext(ttThen)) {
        Error("Expected \"then\"");
        delete t;
        return nullptr;
    }
    t->AddChild(ParseBlock());
    return t;
}

// Builds IfStmt with the children Condition and Then, followed by any number of Elsif nodes (each
// holding its own Condition and Then) and at most one Else. A single "end" closes the whole chain.
// Any failure deletes the node and returns null.
TSymbolNode* TParser::ParseIf() {
    auto* node = NewNode("IfStmt", ntIfStmt);
    const std::int32_t line = Cur->Line;
    auto fail = [&node]() -> TSymbolNode* {
        delete node;
        return nullptr;
    };
    TSymbolNode* cond = ParseCondition();
    if (!cond) return fail();
    node->AddChild(cond);
    TSymbolNode* then = ParseThen();
    if (!then) return fail();
    node->AddChild(then);
    // At the top of each pass Cur is on the token that ended the previous block. "elsif" adds a
    // branch and loops again; "else" must be the last branch, so it requires "end" right after its
    // block.
    for (;;) {
        if (Cur->Kind == ttElsif) {
            // The Elsif node is attached before its parts are parsed, so that fail(), which
            // deletes the IfStmt alone, also releases a half-built branch.
            auto* elsif = node->AddChild(NewNode("Elsif", ntElsif));
            TSymbolNode* c = ParseCondition();
            if (!c) return fail();
            elsif->AddChild(c);
            TSymbolNode* t = ParseThen();
            if (!t) return fail();
            elsif->AddChild(t);
            continue;
        }
        if (Cur->Kind == ttElse) {
            auto* elseNode = node->AddChild(NewNode("Else", ntElse));
            // "else if" is not a form of its own: the "if" is an ordinary statement inside the
            // else block and needs its own "end", as in "else if (x) then ... end end". The line
            // is remembered when both words share it, before the nested block is parsed.
            if (Peek()->Kind == ttIf && Peek()->Line == Cur->Line) ElseIfLine = Peek()->Line;
            elseNode->AddChild(ParseBlock());
            SkipSemicolons();
            if (Cur->Kind != ttEnd) {
                ReportAt(etSyntaxError, elseNode->TokenPtr(),
                         "Missing \"end\" at the end of the \"else\" block" + Hint(line));
                return fail();
            }
            break;
        }
        if (Cur->Kind == ttEnd) break;
        ReportAt(etSyntaxError, node->TokenPtr(), "Missing \"end\" at the end of the \"then\" block" + Hint(line));
        return fail();
    }
    node->EndLine = Cur->Line;
    return node;
}

// On failure this returns the node itself, turned into ntError with whatever children it already
// has, not null. Inside a block AddStatement keeps such a node; at root level it deletes it.
TSymbolNode* TParser::ParseWhile() {
    auto* node = NewNode("WhileStmt", ntWhileStmt);
    const std::int32_t line = Cur->Line;
    auto fail = [&](const std::string& message) {
        Error(message);
        node->Kind = ntError;
        return node;
    };
    if (!AcceptNext(ttLeftParenthesis)) return fail("Expected \"(\" after \"while\"");
    Advance();
    TSymbolNode* cond = ParseExpression(1);
    if (!cond) return fail("Missing condition");
    node->AddChild(cond);
    if (!AcceptNext(ttRightParenthesis)) return fail("Expected \")\" after the condition");
    node->AddChild(ParseBlock());
    if (Cur->Kind == ttEnd) {
        node->EndLine = Cur->Line;
        SkipSemicolons();
    } else {
        ReportAt(etSyntaxError, node->TokenPtr(), "Expected \"end\" at the end of \"while\"" + Hint(line));
        node->Kind = ntError;
    }
    return node;
}

TSymbolNode* TParser::ParseUntil() {
    auto* node = NewNode("UntilStmt", ntUntilStmt);
    const std::int32_t line = Cur->Line;
    // Drops the node and returns null, unlike the handler in ParseWhile. An empty message means no
    // further error is reported here, which is used when ParseExpression returned nothing.
    auto fail = [&](const std::string& message) -> TSymbolNode* {
        if (!message.empty()) Error(message);
        delete node;
        return nullptr;
    };
    if (!AcceptNext(ttLeftParenthesis)) return fail("Expected \"(\" after \"until\"");
    Advance();
    TSymbolNode* cond = ParseExpression(1);
    if (!cond) return fail("");
    node->AddChild(cond);
    if (!AcceptNext(ttRightParenthesis)) return fail("Expected \")\" after the condition");
    node->AddChild(ParseBlock());
    if (Cur->Kind != ttEnd) return fail("Expected \"end\" at the end of \"until\"" + Hint(line));
    node->EndLine = Cur->Line;
    return node;
}

// The children of the loop are, in order: the initialiser nodes, ForCondition, ForUpdate, an
// optional filter expression, the body block and an optional Elfor. The number of initialiser
// nodes varies, since "var i = 0, j = 9" contributes two, so the later children have no fixed
// index. For "for (;;)" all three fields are filled with Nil nodes.
TSymbolNode* TParser::ParseFor() {
    auto* node = NewNode("ForLoop", ntForStmt);
    const std::int32_t line = Cur->Line;
    auto fail = [&](const std::string& message) {
        Error(message);
        node->Kind = ntError;
        return node;
    };
    if (!AcceptNext(ttLeftParenthesis)) return fail("Expected \"(\" after \"for\"");
    // Init.
    TSymbolNode* init;
    // An empty first field is seen by peeking, and Cur then moves onto the ";" itself. In the
    // other branch the expression or declaration leaves Cur on its last token, so one extra
    // Advance is needed. Both paths must meet with Cur on the ";".
    if (Peek()->Kind == ttSemicolon) {
        Advance();
        init = NewNode("ForInit", ntGroup);
        auto* nil = init->AddChild(NewNode("Nil", ntNil));
        nil->Value = ";";
    } else {
        Advance();
        if (Cur->Kind == ttVar) {
            init = ParseVar();
            init->Name = "ForInit";
        } else {
            init = NewNode("ForInit", ntGroup);
            init->AddChild(ParseExpression(1));
        }
        Advance();
    }
    while (!init->Children.empty()) node->AddChild(init->TakeChild(0));
    // By now the group is an empty shell, its children having been taken over by the loop node, so
    // deleting it frees nothing that is still in use.
    delete init;
    if (Cur->Kind != ttSemicolon) return fail("Expected \";\" after initialization");
    // Condition.
    Advance();
    auto* cond = node->AddChild(NewNode("ForCondition", ntGroup));
    // Cur is already past the first ";". Finding another one here means the condition was left
    // out, and Cur is then already on the separator, so AcceptNext is needed only after a real
    // expression.
    if (Cur->Kind == ttSemicolon) {
        cond->AddChild(NewNode("Nil", ntNil));
    } else {
        cond->AddChild(ParseExpression(1));
        if (!AcceptNext(ttSemicolon)) return fail("Expected \";\" after the condition");
    }
    // Update.
    Advance();
    auto* update = node->AddChild(NewNode("ForUpdate", ntGroup));
    if (Prev()->Kind == ttSemicolon && (Cur->Kind == ttRightParenthesis || Cur->Kind == ttSemicolon)) {
        update->AddChild(NewNode("Nil", ntNil));
    } else {
        update->AddChild(ParseExpression(1));
        // The update may be followed by ")" or by a third ";" that introduces the filter. Cur is
        // moved onto that token so that the code below can tell the two apart.
        if (Peek()->Kind == ttRightParenthesis || Peek()->Kind == ttSemicolon)
            Advance();
        else
            return fail("Expected \";\" or \")\" after the \"for\" update field");
    }
    // Filter.
    if (Cur->Kind == ttSemicolon) {
        // The filter is added as a bare expression between ForUpdate and the body, with no wrapper
        // node. "for (var i = 0; i < 9; i += 1; i > 3)" has one; with nothing after the third ";"
        // a warning is issued and no child is added. Either way Cur is on ")" when the body
        // starts.
        Advance();
        if (Cur->Kind == ttRightParenthesis) {
            const TToken* before = Prev();
            ReportRange(etWarning, before->Line, before->Column, Cur->Line, Cur->EndColumn,
                        "The filter field in the \"for\" statement is empty");
        } else {
            node->AddChild(ParseExpression(1));
            if (!AcceptNext(ttRightParenthesis)) return fail("Expected \")\" at the end of the for");
        }
    } else if (Cur->Kind != ttRightParenthesis) {
        return fail("Expected \")\" when closing the \"for\" declaration");
    }
    node->AddChild(ParseBlock());
    // ParseBlock stops at "elfor" just as it does at "end". The elfor block then runs on to the
    // same "end" that closes the loop, so there is one "end" for both bodies.
    if (Cur->Kind == ttElfor) {
        auto* elfor = node->AddChild(NewNode("Elfor", ntElfor));
        elfor->AddChild(ParseBlock());
    }
    if (Cur->Kind != ttEnd) {
        ReportAt(etSyntaxError, node->TokenPtr(), "Expected \"end\" at the end of \"for\"" + Hint(line));
        node->Kind = ntError;
    } else {
        node->EndLine = Cur->Line;
    }
    return node;
}

TSymbolNode* TParser::ParseForeach() {
    auto* node = NewNode("ForeachLoop", ntForeachStmt);
    const std::int32_t line = Cur->Line;
    auto fail = [&](const std::string& message) -> TSymbolNode* {
        Error(message);
        delete node;
        return nullptr;
    };
    if (!AcceptNext(ttLeftParenthesis)) return fail("Expected \"(\" to start foreach");
    Advance();
    if (Cur->Kind != ttVar)
        return fail(Cur->Kind == ttIdentifier ? "A variable declaration with \"var\" was expected for the iterator"
                                              : "Unexpected token in foreach declaration");
    Advance();
    if (Cur->Kind != ttIdentifier) return fail("An identifier was expected after \"var\", not \"" + Cur->Text + "\"");
    auto* variable = node->AddChild(NewNode(Cur->Text, ntVarDeclaration));
    variable->ValueType = vtIterator;
    if (!AcceptNext(ttIn)) return fail("Expected keyword \"in\"");
    Advance();
    TSymbolNode* iterable = ParseExpression(1);
    if (!iterable) return fail("An iterable expression was expected");
    // A list, map or array literal is moved into a generated variable and the loop iterates over
    // that name. For a loop node with Id 12, "foreach (var x in [1, 2])" becomes a Block holding a
    // declaration of "@foreach_target_12" followed by the loop over that identifier. Other
    // iterables are used directly and the loop is returned without a wrapper.
    TSymbolNode* hidden = nullptr;
    if (iterable->Kind == ntList || iterable->Kind == ntMap || iterable->Kind == ntArray) {
        const std::string name = "@foreach_target_" + std::to_string(node->Id);
        hidden = NewNode(name, ntVarDeclaration, iterable->TokenPtr());
        // The literal now belongs to the hidden declaration, and iterable is reused for the
        // identifier that replaces it in the loop.
        hidden->AddChild(iterable);
        iterable = NewNode(name, ntIdentifier, iterable->TokenPtr());
    }
    node->AddChild(iterable);
    if (!AcceptNext(ttRightParenthesis)) {
        // The hidden declaration is not part of the loop node until the very end, so fail() cannot
        // release it. Each error exit after this point has to delete it first.
        delete hidden;
        return fail("Expected \")\" at the end of the foreach declaration");
    }
    node->AddChild(ParseBlock());
    if (Cur->Kind != ttEnd) {
        delete hidden;
        return fail("Expected \"end\" to close the foreach body" + Hint(line));
    }
    node->EndLine = Cur->Line;
    if (!hidden) return node;
    auto* block = NewNode("Block", ntBlock, node->TokenPtr());
    // The declaration must come before the loop in the block, because the loop refers to it by
    // name.
    block->AddChild(hidden);
    block->AddChild(node);
    block->EndLine = node->EndLine;
    return block;
}

// Children are the switch expression followed by one CaseExpr per branch. In a branch the case
// values come first and the block last: "case 1, 2:" gives the children 1, 2 and BlockCase.
TSymbolNode* TParser::ParseSwitch() {
    auto* node = NewNode("SwitchStmt", ntSwitchStmt);
    auto fail = [&](const std::string& message) -> TSymbolNode* {
        Error(message);
        delete node;
        return nullptr;
    };
    if (Peek()->Kind != ttLeftParenthesis) return fail("Expected \"(\" in the switch condition");
    Advance();
    // Parsing starts on the "(" itself, unlike in ParseCondition, so the parentheses are read as
    // part of the expression. That is why Cur is expected to be on ")" already, with no
    // AcceptNext.
    node->AddChild(ParseExpression(1));
    if (Cur->Kind != ttRightParenthesis) return fail("Expected \")\" in the switch condition");
    Advance();
    for (;;) {
        if (Cur->Kind == ttEnd) {
            // Defaults are counted when "end" is reached, so a default may stand anywhere among
            // the cases. Two or more cause the whole switch to be dropped.
            int defaults = 0;
            for (const TSymbolNode* c : node->Children)
                if (c->Kind == ntCaseExpr && c->ValueType == vtDefault) ++defaults;
            if (defaults >= 2) return fail("A \"select\" statement can only have one default option");
            node->EndLine = Cur->Line;
            return node;
        }
        if (Cur->Kind == ttEOF) return fail("Switch statement without \"end\"");
        if (Cur->Kind != ttCase && Cur->Kind != ttDefault) return fail("Expected \"case\" or \"default\", not " + Cur->Text);
        auto* branch = node->AddChild(NewNode("CaseExpr", ntCaseExpr));
        if (Cur->Kind == ttCase) {
            Advance();
            branch->AddChild(ParseExpression(1));
            while (Peek()->Kind == ttComma) {
                // Two steps: onto the comma, then onto the first token of the next value.
                Advance();
                Advance();
                branch->AddChild(ParseExpression(1));
            }
            // The type marks the kind of branch, not the type of its values: it is vtInteger for a
            // "case" even if the values are strings. The count of defaults relies on vtDefault
            // being used for "default" alone.
            branch->ValueType = vtInteger;
        } else {
            branch->Name = "DefaultExpr";
            branch->ValueType = vtDefault;
        }
        if (!AcceptNext(ttColon)) {
            ReportAt(etSyntaxError, Peek(), "Expected \":\" not: " + Peek()->Text);
            delete node;
            return nullptr;
        }
        branch->AddChild(ParseCaseBlock());
        SkipSemicolons();
    }
}

// Tries to reduce a constant's expression to a literal value. The result is cleared first, so
// whatever cannot be folded, such as a binary expression or a null, leaves Value empty and
// ValueType at vtDefault.
void TParser::FoldConstant(TSymbolNode* constant, const TSymbolNode* e) {
    constant->Value.clear();
    constant->ValueType = vtDefault;
    if (!e) return;
    switch (e->Kind) {
    case ntInteger: constant->Value = e->Value; constant->ValueType = vtInteger; return;
    case ntFloat: constant->Value = e->Value; constant->ValueType = vtFloat; return;
    case ntString: constant->Value = e->Value; constant->ValueType = vtString; return;
    case ntBoolean: {
        std::string v = e->Value;
        for (char& c : v)
            if (c >= 'A' && c <= 'Z') c = static_cast<char>(c + 32);
        constant->Value = v;
        constant->ValueType = vtBoolean;
        return;
    }
    case ntNil: constant->Value = "nil"; constant->ValueType = vtNil; return;
    case ntPrefixExpr: {
        // The operand is folded into a scratch node so that its type can be checked before the
        // constant is touched. For "-5" the scratch holds "5" as vtInteger and the constant gets
        // "-5" with the same type; "not TRUE" gives "false". A minus in front of a string matches
        // no branch and stays unfolded. A missing operand ends the same way.
        TSymbolNode operand("", ntError);
        FoldConstant(&operand, e->Right);
        const std::string op = ToLowerAscii(e->Operator);
        const bool number = operand.ValueType == vtInteger || operand.ValueType == vtFloat;
        if (op == "-" && number) {
            constant->Value = "-" + operand.Value;
            constant->ValueType = operand.ValueType;
        } else if (op == "+" && number) {
            constant->Value = operand.Value;
            constant->ValueType = operand.ValueType;
        } else if ((op == "!" || op == "not") && operand.ValueType == vtBoolean) {
            constant->Value = ToLowerAscii(operand.Value) == "true" ? "false" : "true";
            constant->ValueType = vtBoolean;
        }
        return;
    }
    default: return;
    }
}

TSymbolNode* TParser::ParseConst() {
    Advance();
    if (Cur->Kind != ttIdentifier) {
        const std::string message = "Constant declaration: Expected identifier";
        Error(message);
        // The message doubles as the node's name. Inside a block this node stays in the tree; at
        // root level AddStatement discards it after the error has been reported.
        return NewNode(message, ntError);
    }
    // The text is compared as well as the kind, so a ttAssign token spelled other than "=" is
    // refused.
    if (Peek()->Kind != ttAssign || Peek()->Text != "=") {
        const std::string message = "Constant declaration: Expected \"=\"";
        Error(message);
        return NewNode(message, ntError);
    }
    auto* node = NewNode(Cur->Text, ntConstant);
    Advance();
    Advance();
    TSymbolNode* e = ParseExpression(1);
    // The expression stays in the tree as a child even when FoldConstant finds a literal value for
    // it.
    node->AddChild(e);
    FoldConstant(node, e);
    node->Signature.clear();
    return node;
}

void TParser::ShadowCheck(const TSymbolNode* variable) {
    const TSymbolNode* shadowed = nullptr;
    for (const TSymbolNode* s = Scope->Parent; s && !shadowed; s = s->Parent) {
        if (s == Root.get()) {
            // The root is the widest scope: its declarations are kept by name.
            auto it = RootDeclarations.find(variable->Name);
            if (it != RootDeclarations.end()) shadowed = it->second;
            break;
        }
        for (const TSymbolNode* c : s->Children)
            if (IsShadowable(c->Kind) && c->Name == variable->Name) {
                shadowed = c;
                break;
            }
    }
    if (shadowed)
        ReportAt(etWarning, variable->TokenPtr(),
                 "The variable \"" + variable->Name + "\" shadows a declaration on line " +
                     std::to_string(shadowed->Token ? shadowed->Token->Line : 0));
}

// Parses one or more comma-separated declarations, entered with Cur on "var" and left with Cur on
// the last token used. It returns a group even after an error, never null, and ParseFor,
// ParseStruct and ParseTry rely on that when they empty it without a check.
TSymbolNode* TParser::ParseVar() {
    auto* group = NewNode("vars", ntGroup);
    if (Peek()->Kind != ttIdentifier) {
        Error("An identifier was expected in the variable declaration");
        return group;
    }
    Advance();
    for (;;) {
        auto* variable = NewNode(Cur->Text, ntVarDeclaration);
        ShadowCheck(variable);
        TSymbolNode* dims = nullptr;
        // Each bracket pair adds one child to a single ArrayDimension node, so "a[2][3]" yields
        // the children 2 and 3. The node is created at the first "[", and dims stays null for a
        // plain variable.
        while (Peek()->Kind == ttLeftBracket) {
            if (!dims) dims = NewNode("ArrayDimension", ntArray);
            Advance();
            Advance();
            TSymbolNode* d = ParseExpression(1);
            if (d)
                dims->AddChild(d);
            else
                Error("A dimension expression was expected in the array declaration");
            if (!AcceptNext(ttRightBracket)) {
                Error("Expected \"]\" in the array declaration");
                break;
            }
        }
        variable->AddChild(dims);
        if (Peek()->Kind == ttAssign && Peek()->Text == "=") {
            Advance();
            Advance();
            variable->AddChild(ParseExpression(1));
        }
        // The variable joins the group even if its brackets were malformed, so later code still
        // finds the name declared.
        group->AddChild(variable);
        if (Peek()->Kind != ttComma) return group;
        Advance();
        Advance();
        if (Cur->Kind != ttIdentifier) {
            Error("An identifier was expected in the variable declaration");
            return group;
        }
    }
}

TSymbolNode* TParser::ParseEnum() {
    // Copied because Cur moves on, and the error range has to start at the "enum" keyword.
    const TToken start = *Cur;
    Advance();
    if (Cur->Kind != ttIdentifier) {
        ReportRange(etSyntaxError, start.Line, start.Column, Cur->Line, Cur->EndColumn,
                    "\"enum\" declaration: Expected identifier for enum name");
        return nullptr;
    }
    auto* node = NewNode(Cur->Text, ntEnum);
    for (;;) {
        // Reached from the enum name or from a comma. Testing for "end" right after it allows both
        // an enum with no members and a trailing comma, as in "enum E a, b, end".
        Advance();
        if (Cur->Kind == ttEnd) {
            node->EndLine = Cur->Line;
            return node;
        }
        if (Cur->Kind != ttIdentifier) {
            Error("\"enum\" declaration: Expected identifier for enum member");
            delete node;
            return nullptr;
        }
        auto* member = node->AddChild(NewNode(Cur->Text, ntEnumMember));
        Advance();
        if (Cur->Kind == ttAssign && Cur->Text == "=") {
            Advance();
            if (Cur->Kind == ttInteger || Cur->Kind == ttString) {
                // The value is stored as source text with a type tag. A member without "=" gets no
                // value here; no numbering is done in this method.
                member->Value = Cur->Text;
                member->ValueType = Cur->Kind == ttInteger ? vtInteger : vtString;
                Advance();
            } else {
                Error("\"enum\" member assignment: Expected integer or string");
                delete node;
                return nullptr;
            }
        }
        if (Cur->Kind == ttComma) continue;
        if (Cur->Kind == ttEnd) {
            node->EndLine = Cur->Line;
            return node;
        }
        const std::string message = "\"enum\" declaration: Expected comma or \"end\"";
        Error(message);
        delete node;
        return NewNode(message, ntError);
    }
}

// Parses a class with an optional base, which becomes the first child as an ntIdentifier. The body
// loop works differently from ParseBlock: each branch has to leave Cur on the next unread token,
// because the loop itself does not advance.
TSymbolNode* TParser::ParseClass() {
    auto* node = NewNode("ClassDeclaration", ntClass);
    if (!AcceptNext(ttIdentifier)) {
        Error("An identifier was expected for the class name");
        delete node;
        return nullptr;
    }
    node->Name = Cur->Text;
    // Stretches the end of the node's token to the class name, so that a message placed on the
    // node covers the name too.
    node->Token->EndLine = Cur->EndLine;
    node->Token->EndColumn = Cur->EndColumn;
    if (Peek()->Kind == ttColon) {
        Advance();
        if (!AcceptNext(ttIdentifier)) {
            Error("An identifier was expected for the base class");
            delete node;
            return nullptr;
        }
        node->AddChild(NewNode(Cur->Text, ntIdentifier));
    }
    Advance();
    bool ok = true;
    while (Cur->Kind != ttEnd) {
        const TTokenType k = Cur->Kind;
        if (k == ttEOF) {
            Error("Expected \"end\" at the end of class \"" + node->Name + "\"");
            ok = false;
            break;
        }
        if (k == ttSemicolon) {
            Advance();
        } else if (k == ttPrivate) {
            // "private a, b": the class's private properties.
            Advance();
            while (Cur->Kind == ttIdentifier) {
                node->AddChild(NewNode(Cur->Text, ntProperty));
                Advance();
                // Without a comma the property list is finished, and Cur is already on the token
                // after the last name, as the body loop expects.
                if (Cur->Kind != ttComma) break;
                Advance();
            }
        } else if (k == ttDef) {
            // The flag is true while a member is being parsed and is cleared afterwards whether or
            // not the member succeeded.
            InClassMember = true;
            if (TSymbolNode* method = ParseFunction(ntMethod)) {
                node->AddChild(method);
                // ParseFunction stops on the method's own "end". It must be consumed here, or the
                // loop condition would take it for the end of the class.
                if (Cur->Kind == ttEnd)
                    Advance();
                else
                    Error("Missing \"end\" to close the method \"" + method->Name + "\"");
            } else if (Cur->Kind != ttEOF) {
                Advance();
            }
            InClassMember = false;
        } else if (k == ttOperator) {
            InClassMember = true;
            node->AddChild(ParseOperatorMethod());
            if (Cur->Kind == ttEnd) Advance();
            InClassMember = false;
        } else {
            ReportAt(etSyntaxError, Cur, "Unexpected token in class body: \"" + Cur->Text + "\"");
            // Skips to the next token that can start a member or close the class, so a run of
            // stray tokens produces one message. The do-while moves at least one token, which
            // guarantees that the outer loop makes progress.
            do {
                Advance();
            } while (Cur->Kind != ttEnd && Cur->Kind != ttEOF && Cur->Kind != ttDef && Cur->Kind != ttPrivate &&
                     Cur->Kind != ttOperator);
        }
    }
    if (!ok) {
        Error("Error parsing class body");
        delete node;
        return nullptr;
    }
    node->EndLine = Cur->Line;
    node->EndColumn = Cur->Column;
    return node;
}

// Works like ParseClass but allows just "var" declarations and ";" in the body. If the input ends
// early the error is reported and the fields gathered so far are still returned, whereas
// ParseClass drops its node.
TSymbolNode* TParser::ParseStruct() {
    auto* node = NewNode("StructDeclaration", ntStruct);
    if (!AcceptNext(ttIdentifier)) {
        Error("An identifier was expected for the struct name");
        delete node;
        return nullptr;
    }
    node->Name = Cur->Text;
    node->Token->EndLine = Cur->EndLine;
    node->Token->EndColumn = Cur->EndColumn;
    Advance();
    while (Cur->Kind != ttEnd && Cur->Kind != ttEOF) {
        if (Cur->Kind == ttSemicolon) {
            Advance();
        } else if (Cur->Kind == ttVar) {
            TSymbolNode* group = ParseVar();
            // The fields are moved out of the group one by one, so they become direct children of
            // the struct and the group can be deleted without them.
            while (!group->Children.empty()) {
                TSymbolNode* v = group->TakeChild(0);
                if (v->Kind == ntError)
                    delete v;
                else
                    node->AddChild(v);
            }
            delete group;
            // ParseVar leaves Cur on the last token of the declaration; this steps past it for the
            // loop condition.
            Advance();
        } else {
            Error("Only \"var\" field declarations are allowed inside struct \"" + node->Name + "\"");
            do {
                Advance();
            } while (Cur->Kind != ttEnd && Cur->Kind != ttEOF && Cur->Kind != ttVar);
        }
    }
    if (Cur->Kind == ttEnd) {
        node->EndLine = Cur->Line;
        node->EndColumn = Cur->Column;
    } else {
        Error("Expected \"end\" at the end of struct \"" + node->Name + "\"");
    }
    return node;
}

// Entered with Cur on "(" and, when it returns true, left with Cur on ")". It reports its own
// errors, so callers need not add another message when it returns false.
bool TParser::ParseParameters(TSymbolNode* function) {
    if (Peek()->Kind == ttRightParenthesis) {
        Advance();
        return true;
    }
    // Parameters wait in a local list until the ")" has been found. On failure they are deleted
    // and the function node has gained no children and no new ArgCount. For "(a, b)" ArgCount
    // becomes 2 and both nodes precede the body among the children.
    std::vector<TSymbolNode*> params;
    for (;;) {
        Advance();
        params.push_back(NewNode(Cur->Text, ntVarDeclaration));
        if (Peek()->Kind != ttComma) break;
        Advance();
    }
    if (!AcceptNext(ttRightParenthesis)) {
        ReportAt(etSyntaxError, Peek(), "Expected \")\" after the parameters, not \"" + Peek()->Text + "\"");
        for (TSymbolNode* p : params) delete p;
        return false;
    }
    function->ArgCount = static_cast<std::int32_t>(params.size());
    for (TSymbolNode* p : params) function->AddChild(p);
    return true;
}

// Parses a named function or a method with Cur on the introducing keyword. Null means the header
// was malformed; a body that runs into the end of the input gives an ntError node instead.
// Otherwise Cur stays on the token that closed the body, and the caller has to step over it.
TSymbolNode* TParser::ParseFunction(TNodeType kind) {
    auto* node = NewNode(kind == ntMethod ? "Method" : "Function", kind);
    node->IsMethod = kind == ntMethod;
    const std::int32_t line = Cur->Line;
    if (kind == ntMethod && Peek()->Kind == ttPrivate) Advance();  // "def private name(...)"
    if (Peek()->Kind != ttIdentifier && Peek()->Kind != ttNativeStd) {
        Error("Malformed function declaration");
        delete node;
        return nullptr;
    }
    Advance();
    node->Name = Cur->Text;
    node->Token->EndLine = Cur->EndLine;
    node->Token->EndColumn = Cur->EndColumn;
    if (!AcceptNext(ttLeftParenthesis)) {
        ReportAt(etSyntaxError, Peek(), "Expected \"(\" after the function name, not \"" + Peek()->Text + "\"");
        delete node;
        return nullptr;
    }
    ParseParameters(node);
    TSymbolNode* block = node->AddChild(ParseBlock());
    if (Cur->Kind == ttEOF) {
        ReportAt(etSyntaxError, node->TokenPtr(),
                 "Missing \"end\" at the end of function \"" + node->Name + "\"" + Hint(line));
        node->Kind = ntError;
    } else {
        // The block and the function are given the same end position, that of the closing token,
        // replacing the end column ParseBlock had set.
        block->EndLine = node->EndLine = Cur->Line;
        block->EndColumn = node->EndColumn = Cur->Column;
    }
    return node;
}

TSymbolNode* TParser::ParseOperatorMethod() {
    Advance();
    auto* node = NewNode("Method", ntMethod);
    node->IsMethod = true;
    // Symbol and kind are saved now because Cur moves through the parameter list before the
    // operator can be resolved.
    const std::string symbol = Cur->Text;
    const TTokenType kind = Cur->Kind;
    if (!AcceptNext(ttLeftParenthesis)) {
        Error("Expected parenthesis after " + symbol);
        delete node;
        return nullptr;
    }
    if (!ParseParameters(node)) {
        delete node;
        return nullptr;
    }
    // Both operands count as parameters, so the number decides which operator is meant: "-" with
    // (a, b) is "@opSUB" and with (a) is "@opNEGATION". This is why the parameters are parsed
    // before the method gets its name.
    const int n = node->ArgCount;
    const char* name = nullptr;
    std::string shown = symbol;
    // Two failures are kept apart: known is false for a token that cannot be overloaded at all,
    // while a null name means the operator is fine but the parameter count is not.
    bool known = true;
    switch (kind) {
    case ttMinus: name = n == 2 ? "@opSUB" : n == 1 ? "@opNEGATION" : nullptr; shown = "-"; break;
    case ttPlus: name = n == 2 ? "@opADD" : nullptr; break;
    case ttMult: name = n == 2 ? "@opMUL" : nullptr; break;
    case ttDiv: name = n == 2 ? "@opDIV" : nullptr; shown = "div"; break;
    case ttEqu: name = n == 2 ? "@opEQU" : nullptr; break;
    case ttNeq: name = n == 2 ? "@opNEQ" : nullptr; break;
    case ttGrt: name = n == 2 ? "@opGRT" : nullptr; break;
    case ttLes: name = n == 2 ? "@opLES" : nullptr; break;
    case ttGeq: name = n == 2 ? "@opGEQ" : nullptr; break;
    case ttLeq: name = n == 2 ? "@opLEQ" : nullptr; break;
    case ttNot: name = n == 1 ? "@opNOT" : nullptr; shown = "!"; break;
    case ttOrBinary: name = n == 2 ? "@opORB" : nullptr; break;
    case ttAndBinary: name = n == 2 ? "@opANDB" : nullptr; break;
    default: known = false; break;
    }
    if (!known) {
        Error("Operator cannot be overloaded");
        delete node;
        return nullptr;
    }
    if (!name) {
        Error("Incorrect number of parameters to overload the \"" + shown + "\" operator");
        delete node;
        return nullptr;
    }
    node->Name = name;
    node->AddChild(ParseBlock());
    node->EndLine = Cur->Line;
    node->EndColumn = Cur->Column;
    return node;
}

TSymbolNode* TParser::ParseLambda() {
    auto* node = NewNode("fn@L" + std::to_string(Cur->Line), ntFunction);
    const std::int32_t line = Cur->Line;
    if (!AcceptNext(ttLeftParenthesis)) {
        ReportAt(etSyntaxError, Peek(), "Expected \"(\" after \"fn\", not \"" + Peek()->Text + "\"");
        delete node;
        return nullptr;
    }
    if (!ParseParameters(node) || !AcceptNext(ttColon)) {
        // The condition above fails for two reasons. If the parameter list was bad,
        // ParseParameters has already reported it and Cur is not on ")". Cur being on ")" means
        // the list was fine and the ":" is missing, which still needs a message.
        if (Cur->Kind == ttRightParenthesis)
            ReportAt(etSyntaxError, Peek(), "Expected \":\" after the parameters of \"fn\", not \"" + Peek()->Text + "\"");
        delete node;
        return nullptr;
    }
    TSymbolNode* block = node->AddChild(ParseBlock());
    if (Cur->Kind == ttEOF) {
        ReportAt(etSyntaxError, node->TokenPtr(), "Missing \"end\" at the end of lambda \"fn\"" + Hint(line));
        node->Kind = ntError;
    } else {
        block->EndLine = node->EndLine = Cur->Line;
        block->EndColumn = node->EndColumn = Cur->Column;
    }
    return node;
}

TSymbolNode* TParser::ParseReturn(TNodeType kind) {
    auto* node = NewNode(kind == ntReturn ? "Return" : "Exit", kind);
    // The next token is only peeked at. If it ends the statement or the enclosing block, it must
    // stay unread so that the Advance in ParseBlock or ParseCaseBlock lands on it and sees the
    // closer.
    const TTokenType k = Peek()->Kind;
    const bool bare = kind == ntReturn ? (k == ttSemicolon || k == ttEnd || k == ttElfor || k == ttElse ||
                                          k == ttElsif || k == ttEOF || k == ttCase || k == ttDefault || k == ttCatch)
                                       : (k == ttSemicolon || k == ttEnd);
    if (!bare) {
        Advance();
        node->AddChild(ParseExpression(1));
    }
    return node;
}

// The children are the guarded block and a Catch node, which holds the exception variable followed
// by the handler block. "catch" closes the first block and one "end" closes the whole statement.
// Errors return the partial node as ntError, reported at the token passed to fail().
TSymbolNode* TParser::ParseTry() {
    auto* node = NewNode("TryCatch", ntTryStmt);
    auto fail = [&](const TToken* at, const std::string& message) {
        ReportAt(etSyntaxError, at, message);
        node->Kind = ntError;
        return node;
    };
    node->AddChild(ParseBlock());
    if (Cur->Kind != ttCatch) return fail(Cur, "Expected \"catch\" after the try block");
    auto* handler = node->AddChild(NewNode("Catch", ntCatch));
    if (!AcceptNext(ttLeftParenthesis)) return fail(Peek(), "Expected \"(\" after \"catch\"");
    if (Peek()->Kind != ttVar) return fail(Peek(), "Expected \"var\" inside catch");
    // ParseVar expects Cur to be on "var" itself, so the token that was just peeked at is made
    // current first.
    Advance();
    TSymbolNode* group = ParseVar();
    while (!group->Children.empty()) handler->AddChild(group->TakeChild(0));
    delete group;
    if (!AcceptNext(ttRightParenthesis)) return fail(Peek(), "Expected \")\" after the exception variable");
    handler->AddChild(ParseBlock());
    if (Cur->Kind != ttEnd) return fail(Cur, "Expected \"end\" to close the try-catch block");
    node->EndLine = Cur->Line;
    return node;
}
