/*
 * Turns statement and expression nodes of the syntax tree into stack bytecode, with compileNode as
 * the recursive switch that the other methods call back into for their children. Control flow is
 * emitted as forward jumps that are patched once their target is known, and as emitLoop jumps back
 * to a recorded offset. Shared state steers the output: currentLine_ is the line being compiled,
 * symtab_.current the symbol scope, loop_ the innermost loop, and current_ holds the scope depth,
 * locals and open try count of the function being compiled. Depths are raised before the code they
 * cover and lowered after it, because break, continue and return read them to decide what to
 * unwind.
 */
#include "Compiler.h"

#include "Diagnostics.h"

#include "core/native.h"

#include <algorithm>
#include <string_view>

namespace {

// The function declaration an expression statement is about to compile: the
// one place a declaration may stand.
const ASTNode* declarationStatement = nullptr;

// Yields 0 for a null node or one without a token. Callers therefore test for a line above 0
// before they overwrite currentLine_.
std::int32_t lineOf(const ASTNode* node) {
    const Token* t = node ? node->sourceToken() : nullptr;
    return t ? t->line : 0;
}

std::string tokenTextOf(const ASTNode* node) {
    const Token* t = node ? node->sourceToken() : nullptr;
    return t ? t->text : "";
}

}  // namespace

// Called after a loop body, which has moved currentLine_ on to its own last line, so that the jump
// back is filed under the line of the loop statement. A loop without a position leaves
// currentLine_ alone.
void Compiler::fileUnderLoopLine(const ASTNode* loop) {
    if (const std::int32_t line = lineOf(loop); line > 0) currentLine_ = line;
}

// Does nothing for a node that carries no scope, so the surrounding scope stays current. It saves
// nothing itself: compileNode puts the old scope back when the node is done, and compileTryCatch,
// which enters two scopes in one node, does so by hand.
void Compiler::enterScopeOf(ASTNode* node) {
    if (node && node->scope && node->scope->isScope()) symtab_.current = static_cast<KVSymbolScope*>(node->scope);
}

// A left-leaning chain (1 + 2 + 3 ...) is compiled with a loop down its left
// spine: a recursive walk would nest one call per operator of the source.
// Same code, lines and order as the recursive form.
void Compiler::compileInfixChain(ASTInfixExpr* top) {
    // Operators from the outermost inwards. For 1 + 2 + 3 the spine holds the outer + and then the
    // inner +, and leaf ends at 1; walking it in reverse emits 1, 2, ADD, 3, ADD.
    std::vector<ASTInfixExpr*> spine;
    ASTNode* leaf = top;
    while (auto* e = nodeAs<ASTInfixExpr>(leaf)) {
        spine.push_back(e);
        // Set on the way down, as compileNode would do on entering each nested operator, so a leaf
        // without a position inherits the line of the innermost operator that has one.
        if (const std::int32_t line = lineOf(e); line > 0) currentLine_ = line;
        leaf = e->left.get();
    }
    KVSymbolScope* const savedScope = symtab_.current;
    compileNode(leaf);
    for (auto it = spine.rbegin(); it != spine.rend(); ++it) {
        ASTInfixExpr* e = *it;
        symtab_.current = savedScope;
        // Short circuit: a false left side jumps straight to the FALSE at the end and the right
        // side is not run. The result is a fresh TRUE or FALSE, not one of the operands, and
        // exactly one of the two is pushed on each path.
        if (e->op == std::string_view("and")) {
            const std::int32_t j1 = emitJumpIfFalse();
            compileNode(e->right.get());
            const std::int32_t j2 = emitJumpIfFalse();
            emitOp(Opcode::TRUE);
            const std::int32_t over = emitJump(Opcode::JUMP);
            patchJump(j1);
            patchJump(j2);
            emitOp(Opcode::FALSE);
            patchJump(over);
            continue;
        }
        // Mirror image of "and": either operand being true jumps to the final TRUE, and falling
        // through both tests pushes FALSE and skips it.
        if (e->op == std::string_view("or")) {
            const std::int32_t t1 = emitJump(Opcode::JUMP_IF_TRUE_POP);
            compileNode(e->right.get());
            const std::int32_t t2 = emitJump(Opcode::JUMP_IF_TRUE_POP);
            emitOp(Opcode::FALSE);
            const std::int32_t end = emitJump(Opcode::JUMP);
            patchJump(t1);
            patchJump(t2);
            emitOp(Opcode::TRUE);
            patchJump(end);
            continue;
        }
        // From here on both operands are needed, so the right one is compiled before the operator
        // is looked up. The left one is already on the stack, either from the leaf or from the
        // previous turn of the loop.
        compileNode(e->right.get());
        // Compared as views: the length first, no strlen per entry.
        struct OpEntry {
            std::string_view text;
            Opcode op;
            // Whether fuseBinary is called once the opcode has been emitted.
            bool fuse;
        };
        static const OpEntry kOps[] = {
            {"+", Opcode::ADD, true},   {"-", Opcode::SUB, true},    {"*", Opcode::MULT, true},
            {"/", Opcode::DIV, false},  {"div", Opcode::IDIV, false}, {"%", Opcode::MOD, false},
            {"mod", Opcode::MOD, false}, {"==", Opcode::EQU, false},  {"!=", Opcode::NEQ, false},
            {">", Opcode::GRT, true},   {"<", Opcode::LES, true},    {">=", Opcode::GEQ, true},
            {"<=", Opcode::LEQ, true},  {"&", Opcode::ANDB, false},  {"|", Opcode::ORB, false},
            {"^", Opcode::XOR, false},  {"<<", Opcode::SHL, false},  {">>", Opcode::SHR, false},
        };
        const OpEntry* found = nullptr;
        for (const OpEntry& o : kOps) {
            if (e->op == o.text) {
                found = &o;
                break;
            }
        }
        // The error is reported without emitting an opcode, and the walk goes on, so mistakes
        // further along the same chain are reported too.
        if (!found) {
            if (e->op == "..")
                errorAt(e, ">> Compiler Error : ", "Operator '..' doesn't exist in KIVO. Use '+' to join strings.");
            else
                errorAt(e, ">> Compiler Error : ", "Operator '" + e->op + "' isn't supported.");
            continue;
        }
        emitOp(found->op);
        if (found->fuse) fuseBinary(found->op);
    }
}

// Compiles one node and its children. A null node emits nothing and counts as success, which lets
// callers pass optional children unchecked. The result mainly tells an enclosing block whether to
// go on: several cases report an error yet return true so that the following statements are still
// compiled. The symbol scope is restored at the end, so cases leave the switch with break rather
// than return; currentLine_ is not restored and stays where the last child left it.
bool Compiler::compileNode(ASTNode* node) {
    if (!node) return true;
    if (stackTooDeep(node)) return false;
    KVSymbolScope* const savedScope = symtab_.current;
    // Nodes the parser made without a position keep the line of their context.
    if (const std::int32_t line = lineOf(node); line > 0) currentLine_ = line;
    bool ok = true;

    switch (node->kind()) {
    case NodeKind::Integer:
        // Going through the unsigned type keeps the low 32 bits, so a value of 4294967295 becomes
        // -1.
        emitConstant(make_int(static_cast<std::int32_t>(static_cast<std::uint32_t>(static_cast<ASTInteger*>(node)->value))));
        break;
    case NodeKind::Float: emitConstant(make_float(static_cast<ASTFloat*>(node)->value)); break;
    case NodeKind::String: {
        const std::string& s = static_cast<ASTString*>(node)->value;
        emitConstant(make_obj(copy_string(s.c_str(), s.size())));
        break;
    }
    case NodeKind::Boolean: emitOp(static_cast<ASTBoolean*>(node)->value ? Opcode::TRUE : Opcode::FALSE); break;
    case NodeKind::Nil: emitOp(Opcode::NIL); break;
    case NodeKind::Identifier: ok = namedVariable(node); break;
    case NodeKind::This:
        if (!currentClass_) {
            errorAt(node, ">> Compiler Error : ", "Can't use keyword 'this' outside of a class.");
            ok = false;
        } else {
            namedVariable(node);
        }
        break;
    case NodeKind::Super: compileSuper(static_cast<ASTSuper*>(node)); break;
    // The kind of target picks the store. compileDot and compileIndex write when given a value
    // node as second argument and read when given nullptr, which is how the other cases call them.
    case NodeKind::AssignExpr: {
        auto* a = static_cast<ASTAssignExpr*>(node);
        ASTNode* target = a->target.get();
        if (auto* dot = nodeAs<ASTInfixDotExpr>(target)) {
            ok = compileDot(dot, a->value.get());
        } else if (auto* idx = nodeAs<ASTIndexExpr>(target)) {
            ok = compileIndex(idx, a->value.get());
        } else {
            const auto* id = nodeAs<ASTIdentifier>(target);
            const std::string name = id ? id->name : "";
            if (id && isConstantName(name)) {
                errorAt(target, "Compiler", "Cannot assign to the constant");
            } else if (id && isForeachVariable(name)) {
                KVSymbolNode* s = symtab_.lookup(name);
                auto* it = static_cast<ASTIterator*>(static_cast<ASTVarStatement*>(s->declaringNode())->variables.front().value.get());
                if (auto* dot = nodeAs<ASTInfixDotExpr>(it->access.get())) ok = compileDot(dot, a->value.get());
                else if (auto* ix = nodeAs<ASTIndexExpr>(it->access.get())) ok = compileIndex(ix, a->value.get());
            } else if (a->op == "=") {
                // The whole assignment node is passed, not just the target, so that namedVariable
                // can see the value to store.
                ok = namedVariable(a);
            }
        }
        break;
    }
    case NodeKind::PrefixExpr: {
        auto* p = static_cast<ASTPrefixExpr*>(node);
        if (p->op == "-") {
            compileNode(p->operand.get());
            emitOp(Opcode::NEGATE);
        } else if (p->op == "+") {
            compileNode(p->operand.get());
        } else if (p->op == "not" || p->op == "!") {
            compileNode(p->operand.get());
            emitOp(Opcode::NOT);
        } else if (p->op == "~") {
            compileNode(p->operand.get());
            emitOp(Opcode::NOTB);
        } else if (p->op == "++" || p->op == "--") {
            const bool inc = p->op == "++";
            ASTNode* operand = p->operand.get();
            if (auto* dot = nodeAs<ASTInfixDotExpr>(operand)) {
                // The receiver goes first and stays below the property value that compileDot then
                // pushes. After INC or DEC the stack holds receiver and new value, the pair that
                // the property store works on.
                compileNode(dot->left.get());
                compileDot(dot, nullptr);
                // The offset is taken before the opcode is emitted, because noteInstruction needs
                // the place where the instruction starts.
                const std::int32_t at = codeCount();
                emitOp(inc ? Opcode::INC : Opcode::DEC);
                if (inc) noteInstruction(static_cast<std::uint8_t>(Opcode::INC), at);
                ASTNode* nameNode = nodeAs<ASTIdentifier>(dot->right.get()) ? dot->right.get() : nullptr;
                const std::string member = nameNode ? static_cast<ASTIdentifier*>(nameNode)->name : "";
                emitOpK16(currentClass_ && isPrivateProperty(member) ? Opcode::SET_PROPERTY_PRIVATE : Opcode::SET_PROPERTY,
                          identifierConstant(member));
            } else if (auto* idx = nodeAs<ASTIndexExpr>(operand)) {
                ok = compileIndexIncrement(idx, inc, false);
            } else if (auto* id = nodeAs<ASTIdentifier>(operand)) {
                if (isForeachVariable(id->name)) {
                    errorAt(node, "Compiler", "'++'/'--' is not supported on the variable of a foreach, use 'x = x + 1'");
                    ok = false;
                } else {
                    compileNode(id);
                    const std::int32_t at = codeCount();
                    emitOp(inc ? Opcode::INC : Opcode::DEC);
                    if (inc) noteInstruction(static_cast<std::uint8_t>(Opcode::INC), at);
                    // The store leaves the new value on the stack, and that is the result of the
                    // prefix form: with x at 5, ++x stores 6 and yields 6.
                    storeNamedVariable(id->name);
                }
            } else {
                errorAt(node, "Compiler",
                        std::string("'") + p->op + "' only works on a variable, a property or an element of a list or a map");
                ok = false;
            }
        } else {
            errorAt(node, "Compiler Error : ", "Operador desconocido");
            ok = false;
        }
        break;
    }
    case NodeKind::PostfixExpr: {
        auto* p = static_cast<ASTPostfixExpr*>(node);
        const bool inc = p->op == "++";
        ASTNode* operand = p->operand.get();
        auto emitIncDec = [&] {
            const std::int32_t at = codeCount();
            emitOp(inc ? Opcode::INC : Opcode::DEC);
            if (inc) noteInstruction(static_cast<std::uint8_t>(Opcode::INC), at);
        };
        auto emitPop = [&] {
            const std::int32_t at = codeCount();
            emitOp(Opcode::POP);
            noteInstruction(static_cast<std::uint8_t>(Opcode::POP), at);
        };
        if (auto* idx = nodeAs<ASTIndexExpr>(operand); idx && !p->afterDot) {
            // The last argument tells the postfix form from the prefix one, which passes false.
            ok = compileIndexIncrement(idx, inc, true);
        } else if (auto* dot = nodeAs<ASTInfixDotExpr>(operand); dot && p->afterDot) {
            // The first read is the result of the expression and stays at the bottom. The receiver
            // and a second read go above it, are changed and stored, and the final POP removes
            // what the store leaves, so the old value is on top again.
            compileDot(dot, nullptr);
            compileNode(dot->left.get());
            compileDot(dot, nullptr);
            emitIncDec();
            const auto* nameNode = nodeAs<ASTIdentifier>(dot->right.get());
            const std::string member = nameNode ? nameNode->name : "";
            emitOpK16(currentClass_ && isPrivateProperty(member) ? Opcode::SET_PROPERTY_PRIVATE : Opcode::SET_PROPERTY,
                      identifierConstant(member));
            emitPop();
        } else if (auto* id = nodeAs<ASTIdentifier>(operand)) {
            if (isForeachVariable(id->name)) {
                errorAt(node, "Compiler", "'++'/'--' is not supported on the variable of a foreach, use 'x = x + 1'");
                ok = false;
            } else {
                namedVariable(id);
                const std::int32_t at = codeCount();
                // Keeps a copy of the old value as the result. With x at 5 the stack goes 5, then
                // 5 5, then 5 6; the store sets x to 6 and the POP leaves 5.
                emitOp(Opcode::DUPTOP);
                noteInstruction(static_cast<std::uint8_t>(Opcode::DUPTOP), at);
                emitIncDec();
                storeNamedVariable(id->name);
                emitPop();
            }
        } else {
            errorAt(node, "Compiler",
                    "'" + p->op + "' only works on a variable, a property or an element of a list or a map");
            ok = false;
        }
        break;
    }
    case NodeKind::InfixExpr: compileInfixChain(static_cast<ASTInfixExpr*>(node)); break;
    case NodeKind::InfixDotExpr: ok = compileDot(static_cast<ASTInfixDotExpr*>(node), nullptr); break;
    // Both branches push one value and only one of them runs, so the stack height after the
    // expression is the same either way.
    case NodeKind::TernaryExpression: {
        auto* t = static_cast<ASTTernaryExpression*>(node);
        if (!compileNode(t->condition.get())) {
            error("Compiler", "Condicion incorrecta en operador ternario '?' " + tokenTextOf(t->condition.get()));
            ok = false;
            break;
        }
        const std::int32_t j = emitJumpIfFalse();
        compileNode(t->thenValue.get());
        const std::int32_t end = emitJump(Opcode::JUMP);
        patchJump(j);
        compileNode(t->elseValue.get());
        patchJump(end);
        break;
    }
    case NodeKind::TypeExpr:
        if (!compileNode(static_cast<ASTTypeExpr*>(node)->expression.get()))
            error("Compiler", " Can't compile \"type\" expression.");
        emitOp(Opcode::TYPE);
        break;
    case NodeKind::Iterator: compileNode(static_cast<ASTIterator*>(node)->collection.get()); break;
    case NodeKind::CallExpr: {
        auto* c = static_cast<ASTCallExpr*>(node);
        if (nodeIs<ASTNativeStd>(c->callee.get())) {
            checkNativeArity(c);
        } else {
            // A plain name is not compiled here but left to compileCall; any other callee
            // expression has its value pushed first.
            if (!nodeIs<ASTIdentifier>(c->callee.get())) compileNode(c->callee.get());
            compileCall(c);
        }
        break;
    }
    case NodeKind::IndexExpr: ok = compileIndex(static_cast<ASTIndexExpr*>(node), nullptr); break;
    case NodeKind::List: compileListLiteral(static_cast<ASTList*>(node)); break;
    case NodeKind::Map: compileMapLiteral(static_cast<ASTMap*>(node)); break;
    case NodeKind::ArrayDecl: {
        auto* a = static_cast<ASTArrayDecl*>(node);
        if (a->dimensions.size() > 255) errorAt(node, "Compiler", " Can't have more than 255 array dimensions.");
        // Each dimension is pushed in source order, and the byte after BUILD_ARRAY tells how many
        // there are. One byte is the reason for the limit of 255.
        for (NodePtr& d : a->dimensions) compileNode(d.get());
        emitOp(Opcode::BUILD_ARRAY);
        emitByte(static_cast<std::uint8_t>(a->dimensions.size()));
        break;
    }
    case NodeKind::Array: compileArrayLiteral(static_cast<ASTArray*>(node)); break;
    case NodeKind::NativeStd: errorAt(node, ">> Compiler", "Unexpected native std expression"); break;

    // ---- statements ----
    case NodeKind::ExpStmt: {
        auto* s = static_cast<ASTExpStmt*>(node);
        if (!s->expression) break;  // nothing pushed, so nothing to pop
        // A function declaration pushes no value, so it gets no POP. Every other expression leaves
        // one result that a statement has no use for, and leaving it there would shift the slots
        // of locals declared later.
        const bool declaration = nodeIs<ASTFunctionDecl>(s->expression.get());
        if (declaration) declarationStatement = s->expression.get();
        ok = compileNode(s->expression.get());
        declarationStatement = nullptr;
        if (!declaration) {
            emitOp(Opcode::POP);
            fuseAfterPop();
        }
        break;
    }
    case NodeKind::BlockStmt: {
        auto* b = static_cast<ASTBlockStmt*>(node);
        // The first statement that returns false ends the block early, but endBlockScope still
        // runs, so scopeDepth and the list of locals stay balanced.
        ++current_->scopeDepth;
        enterScopeOf(b);
        for (NodePtr& s : b->statements) {
            if (!compileNode(s.get())) {
                ok = false;
                break;
            }
        }
        endBlockScope();
        break;
    }
    case NodeKind::IfThenStmt: ok = compileIf(static_cast<ASTIfThenStmt*>(node)); break;
    case NodeKind::SwitchExpr: ok = compileSwitch(static_cast<ASTSwitchExpr*>(node)); break;
    case NodeKind::ForLoopStmt: ok = compileFor(static_cast<ASTForLoopStmt*>(node)); break;
    case NodeKind::ForeachLoopStmt: ok = compileForeach(static_cast<ASTForeachLoopStmt*>(node)); break;
    case NodeKind::WhileStmt: ok = compileWhile(static_cast<ASTWhileStmt*>(node)); break;
    case NodeKind::UntilStmt: ok = compileUntil(static_cast<ASTUntilStmt*>(node)); break;
    case NodeKind::BreakStmt: ok = compileBreak(static_cast<ASTBreakStmt*>(node)); break;
    case NodeKind::ContinueStmt: ok = compileContinue(static_cast<ASTContinueStmt*>(node)); break;
    case NodeKind::TryCatchStmt: ok = compileTryCatch(static_cast<ASTTryCatchStmt*>(node)); break;
    case NodeKind::ReturnStmt: ok = compileReturn(static_cast<ASTReturnStmt*>(node)); break;
    case NodeKind::ExitStmt: {
        auto* s = static_cast<ASTExitStmt*>(node);
        if (!compileNode(s->value.get())) error("Compiler", " Can't compile the expression of \"exit\".");
        emitOp(Opcode::EXIT);
        break;
    }
    case NodeKind::UseStatement: ok = compileUse(static_cast<ASTUseStatement*>(node)); break;
    // An import emits no bytecode at this point.
    case NodeKind::ImportStatement: break;

    // ---- declarations ----
    case NodeKind::VarStatement: {
        auto* v = static_cast<ASTVarStatement*>(node);
        for (VarDeclaration& d : v->variables) {
            // Each variable starts again from the line of the statement, since the initializer of
            // the previous one may have moved currentLine_ further down. A failed declaration does
            // not stop the remaining ones.
            currentLine_ = v->token.line > 0 ? v->token.line : currentLine_;
            if (!compileVarDeclaration(d.name, d.value.get(), symtab_.refused(d))) ok = false;
        }
        break;
    }
    case NodeKind::Constant: {
        auto* c = static_cast<ASTConstant*>(node);
        ok = compileVarDeclaration(c->name, c->value.get());
        break;
    }
    case NodeKind::FunctionDecl:
        // Only a statement of its own: it pushes no value, so as an operand
        // the code would take values that are not on the stack.
        if (node != declarationStatement) {
            errorAt(node, "Compiler", "A function declaration cannot be used as a value: " +
                                          static_cast<ASTFunctionDecl*>(node)->name);
            ok = false;
            break;
        }
        // Cleared before the body is compiled, so permission covers this node alone. A declaration
        // nested in the body has to come through an expression statement of its own.
        declarationStatement = nullptr;
        ok = compileFunctionDecl(static_cast<ASTFunctionDecl*>(node));
        break;
    case NodeKind::FunctionLiteral:
        // The body needs the scope that the symbol table attached to the literal; without one its
        // names could not be resolved.
        if (!node->scope) {
            errorAt(node, ">> Compiler", "Lambda fn in an unsupported position (no scope in the symbol table)");
            ok = false;
        } else {
            compileFunctionLiteral(static_cast<ASTFunctionLiteral*>(node));
        }
        break;
    case NodeKind::ClassDecl: ok = compileClass(static_cast<ASTClassDecl*>(node)); break;
    case NodeKind::StructDecl: ok = compileStruct(static_cast<ASTStructDecl*>(node)); break;
    case NodeKind::EnumStatement: ok = compileEnum(static_cast<ASTEnumStatement*>(node)); break;

    default: error(">> Compiler", "Error inesperado : " + tokenTextOf(node)); break;
    }
    symtab_.current = savedScope;
    return ok;
}

// ---- conditionals -------------------------------------------------------------------

bool Compiler::compileIf(ASTIfThenStmt* node) {
    // One jump per branch, all patched to the end of the statement. For if, elsif, else this gives
    // two entries: the first branch skips the elsif and the else, the second skips the else.
    std::vector<std::int32_t> ends;
    for (std::size_t i = 0; i < node->conditions.size(); ++i) {
        if (!compileNode(node->conditions[i].get())) {
            errorAt(node, "Compiler", i == 0 ? " Condicion incorrecta en if" : " Condicion incorrecta en elsif");
            return true;
        }
        const std::int32_t j = emitJumpIfFalse();
        if (i < node->blocks.size()) compileNode(node->blocks[i].get());
        ends.push_back(emitJump(Opcode::JUMP));
        // Patched after the branch's closing jump has been emitted, so a false condition lands on
        // the next test and not on that jump.
        patchJump(j);
    }
    if (node->elseBlock) compileNode(node->elseBlock.get());
    for (std::int32_t e : ends) patchJump(e);
    return true;
}

// The subject stays on the stack while the cases are tried in order. Each case pushes its values,
// SWCASE compares, and JUMP_CMP moves on to the next case when there is no match. A block ends
// with a jump past the whole switch, so cases do not fall through. No loop is started here, so a
// break inside a case acts on the surrounding loop.
bool Compiler::compileSwitch(ASTSwitchExpr* node) {
    if (!compileNode(node->subject.get())) {
        errorAt(node, "Compiler", " Condicion incorrecta en switch");
        return true;
    }
    std::vector<std::int32_t> ends;
    int blocks = 0;
    ASTCaseExpr* defaultCase = nullptr;
    for (auto& c : node->cases) {
        if (!c) continue;
        if (c->isDefault) {
            // The default is only remembered, and compiled after all the other cases, so its
            // position in the source does not matter. If there are several, the first one is used.
            if (!defaultCase) defaultCase = c.get();
            continue;
        }
        // Testing for exactly 257 reports the limit once instead of again for each further case.
        if (++blocks == 257) errorAt(node, "Compiler", "Switch statement can not have more than 256 case blocks");
        if (c->values.size() > 255) errorAt(c.get(), "Compiler", " Can't have more than 255 values in one case.");
        for (NodePtr& v : c->values) compileNode(v.get());
        emitOp(Opcode::SWCASE);
        emitByte(static_cast<std::uint8_t>(c->values.size()));
        const std::int32_t next = emitJump(Opcode::JUMP_CMP);
        compileNode(c->block.get());
        ends.push_back(emitJump(Opcode::JUMP));
        patchJump(next);
    }
    // Reached only when no case matched, since the jumps in ends land after the default block. It
    // drops the subject before the default runs.
    emitOp(Opcode::POP);
    if (defaultCase) compileNode(defaultCase->block.get());
    for (std::int32_t e : ends) patchJump(e);
    return true;
}

// ---- loops -------------------------------------------------------------------------

void Compiler::startLoop(LoopContext& saved) {
    saved.start = loop_.start;
    saved.scopeDepth = loop_.scopeDepth;
    saved.tryDepth = loop_.tryDepth;
    loop_.start = codeCount();
    barrier_ = codeCount();
    // Taken after the caller has opened the scope of its loop variables, so those sit at this
    // depth and not above it. Break and continue pop only deeper locals and leave the loop
    // variables in place.
    loop_.scopeDepth = current_->scopeDepth;
    loop_.tryDepth = current_->tryDepth;
}

void Compiler::endLoop(LoopContext& saved) {
    // Has to come before the restore, because patchBreaks compares against the scope depth of the
    // loop that is ending.
    patchBreaks();
    loop_.start = saved.start;
    loop_.scopeDepth = saved.scopeDepth;
    loop_.tryDepth = saved.tryDepth;
}

void Compiler::patchBreaks() {
    // Breaks of an inner loop lie at the end of the list with a greater depth. With an outer loop
    // at depth 1 and an inner one at depth 2, closing the inner loop patches the entries of depth
    // 2 and stops at the first of depth 1, which waits for the outer loop.
    while (!loop_.breaks.empty() && loop_.breaks.back().depth >= loop_.scopeDepth) {
        patchJump(loop_.breaks.back().operand);
        loop_.breaks.pop_back();
    }
}

// loop_.start is the condition, so both the end of the body and a continue test it again. The
// failed test and every break land just after the jump back.
bool Compiler::compileWhile(ASTWhileStmt* node) {
    LoopContext saved;
    startLoop(saved);
    compileNode(node->condition.get());
    const std::int32_t exit = emitJumpIfFalse();
    compileNode(node->body.get());
    fileUnderLoopLine(node);
    emitLoop(loop_.start);
    patchJump(exit);
    endLoop(saved);
    return true;
}

// Same layout as while with the test reversed: the loop ends once the condition is true. The test
// comes before the body, so a condition that is true at the start means the body does not run at
// all.
bool Compiler::compileUntil(ASTUntilStmt* node) {
    LoopContext saved;
    startLoop(saved);
    compileNode(node->condition.get());
    const std::int32_t exit = emitJump(Opcode::JUMP_IF_TRUE_POP);
    compileNode(node->body.get());
    fileUnderLoopLine(node);
    emitLoop(loop_.start);
    patchJump(exit);
    endLoop(saved);
    return true;
}

// The step is emitted before the body, since the code is produced in one pass. The order is init,
// l0 condition, optional elfor part, l1 step, body. A pass tests at l0, jumps over the step into
// the body, goes back to l1 for the step and from there to l0. For i from 0 with i < 2 that gives
// test, body, step, test, body, step, test, exit.
bool Compiler::compileFor(ASTForLoopStmt* node) {
    ++current_->scopeDepth;
    enterScopeOf(node);
    compileNode(node->init.get());
    // A variable declaration leaves its value on the stack as the local itself, while an
    // expression leaves a result that must go.
    if (!nodeIs<ASTVarStatement>(node->init.get())) emitOp(Opcode::POP);
    LoopContext saved;
    startLoop(saved);
    const std::int32_t l0 = loop_.start;
    compileNode(node->condition.get());
    const std::int32_t exit = emitJumpIfFalse();
    std::int32_t j2 = -1, ja = -1;
    // The second condition is tested only when the first holds. If it is true the body runs; if it
    // is false the elfor block, when there is one, runs in place of the body, and the step follows
    // in both cases.
    if (node->elforCondition) {
        compileNode(node->elforCondition.get());
        j2 = emitJumpIfFalse();
    }
    const std::int32_t jb = emitJump(Opcode::JUMP);
    if (node->elforCondition) {
        patchJump(j2);
        if (node->elforBlock) {
            compileNode(node->elforBlock.get());
            ja = emitJump(Opcode::JUMP);
        }
    }
    const std::int32_t l1 = codeCount();
    barrier_ = l1;
    compileNode(node->step.get());
    emitOp(Opcode::POP);
    fuseAfterPop();
    emitLoop(l0);
    // Moved to the step before the body is compiled, so a continue in the body still advances the
    // loop instead of testing the old value again.
    loop_.start = l1;
    patchJump(jb);
    compileNode(node->body.get());
    fileUnderLoopLine(node);
    // Lands on the jump back to l1, so a pass that took the elfor block reaches the step the same
    // way as one that took the body.
    if (ja >= 0) patchJump(ja);
    emitLoop(l1);
    patchJump(exit);
    endLoop(saved);
    // Comes after endLoop has patched the breaks, so leaving by break or by the condition runs the
    // same cleanup of the loop variables.
    endScope();
    return true;
}

// Built like compileFor, with ITER_CHECK as the condition and ITER_INC as the step. The index is
// declared first, then the variable with its iterator, and both live in the scope opened here,
// outside the body's own.
bool Compiler::compileForeach(ASTForeachLoopStmt* node) {
    ++current_->scopeDepth;
    enterScopeOf(node);
    ASTVarStatement* decl = node->declaration.get();
    ASTIterator* it = decl && !decl->variables.empty() ? nodeAs<ASTIterator>(decl->variables.front().value.get()) : nullptr;
    // Ties the index name to the variable of the loop, and is entered before the body is compiled.
    if (decl && !decl->variables.empty()) foreachMap_[node->indexName] = decl->variables.front().name;
    if (it) compileNode(it->indexDeclaration.get());
    compileNode(decl);
    emitOp(Opcode::BUILD_ITER);
    LoopContext saved;
    startLoop(saved);
    const std::int32_t l0 = loop_.start;
    emitOp(Opcode::ITER_CHECK);
    const std::int32_t exit = emitJumpIfFalse();
    const std::int32_t jb = emitJump(Opcode::JUMP);
    const std::int32_t l1 = codeCount();
    barrier_ = l1;
    emitOp(Opcode::ITER_INC);
    // ITER_INC supplies the advanced position, which is stored in the index variable; the POP then
    // removes the copy that the store leaves.
    storeNamedVariable(node->indexName);
    emitOp(Opcode::POP);
    emitLoop(l0);
    loop_.start = l1;
    patchJump(jb);
    compileNode(node->body.get());
    fileUnderLoopLine(node);
    emitLoop(l1);
    patchJump(exit);
    endLoop(saved);
    endScope();
    return true;
}

bool Compiler::compileBreak(ASTBreakStmt* node) {
    if (loop_.start == -1) {
        errorAt(node, "Compiler", "Cannot use 'break' outside of a loop.");
        return true;
    }
    // Walks from the newest local down, which is the order they lie on the stack. A captured local
    // is closed instead of popped, so that a closure holding it keeps its value. Only code is
    // emitted: localCount stays as it is, because the statements after the break are still
    // compiled in the same scope.
    for (int i = current_->localCount - 1; i >= 0 && current_->locals[i].depth > loop_.scopeDepth; --i)
        emitOp(current_->locals[i].captured ? Opcode::CLOSE_UPVALUE : Opcode::POP);
    // Removes just the handlers opened inside the loop. With the loop started at try depth 1 and
    // the break at depth 3, two POP_CATCH are emitted and the outer handler stays active.
    for (int i = loop_.tryDepth; i < current_->tryDepth; ++i) emitOp(Opcode::POP_CATCH);
    // The target is not known yet, so the jump is recorded under the depth of its loop for
    // patchBreaks.
    loop_.breaks.push_back({loop_.scopeDepth, emitJump(Opcode::JUMP)});
    return true;
}

bool Compiler::compileContinue(ASTContinueStmt* node) {
    if (loop_.start == -1) {
        errorAt(node, "Compiler", "Cannot use 'continue' outside of a loop.");
        return true;
    }
    // Unwinds locals and handlers as compileBreak does, since the next pass must start with the
    // same stack height as the first. The target lies behind, so nothing has to be patched: it is
    // the condition in while and until, and the step in the body of a for or foreach.
    for (int i = current_->localCount - 1; i >= 0 && current_->locals[i].depth > loop_.scopeDepth; --i)
        emitOp(current_->locals[i].captured ? Opcode::CLOSE_UPVALUE : Opcode::POP);
    for (int i = loop_.tryDepth; i < current_->tryDepth; ++i) emitOp(Opcode::POP_CATCH);
    emitLoop(loop_.start);
    return true;
}

// ---- try, return, use ---------------------------------------------------------------

bool Compiler::compileTryCatch(ASTTryCatchStmt* node) {
    // The operand of SETUP_CATCH is patched below to the start of the catch code. Until the
    // matching POP_CATCH the handler is open, and tryDepth counts it so that break, continue and
    // return inside the block can close it.
    const std::int32_t setup = emitJump(Opcode::SETUP_CATCH);
    ++current_->tryDepth;
    ++current_->scopeDepth;
    KVSymbolScope* const outer = symtab_.current;
    if (node->tryBlock) {
        enterScopeOf(node->tryBlock.get());
        for (NodePtr& s : node->tryBlock->statements) compileNode(s.get());
    }
    const std::int32_t line = currentLine_;
    // The cleanup, the POP_CATCH and the jump over the catch code belong to no source statement,
    // so they are emitted under kUnlined. The real line is put back before the catch part.
    currentLine_ = kUnlined;
    endScope();
    symtab_.current = outer;
    // Lowered before the catch block is compiled: the handler is no longer open there, so a return
    // inside the catch must not emit a POP_CATCH for it.
    --current_->tryDepth;
    emitOp(Opcode::POP_CATCH);
    const std::int32_t end = emitJump(Opcode::JUMP);
    currentLine_ = line;
    patchJump(setup);
    ++current_->scopeDepth;
    if (node->catchBlock) enterScopeOf(node->catchBlock.get());
    compileNode(node->catchDeclaration.get());
    if (!node->catchDeclaration || node->catchDeclaration->variables.empty()) {
        errorAt(node, "Compiler", "No exception variable was declared in the catch block.");
    } else {
        // The exception is already on the stack when the handler starts, and the declaration
        // pushes the variable's initial value above it. SWAP brings the exception to the top, the
        // store writes it to the variable's slot, and the POP removes the extra copy.
        emitOp(Opcode::SWAP);
        storeNamedVariable(node->catchDeclaration->variables.front().name);
        emitOp(Opcode::POP);
    }
    if (node->catchBlock)
        for (NodePtr& s : node->catchBlock->statements) compileNode(s.get());
    endBlockScope();
    symtab_.current = outer;
    patchJump(end);
    return true;
}

// Type 3 is top-level code and type 1 an initializer, as the two messages show. Both errors are
// only reported; the code is still emitted and compilation goes on.
bool Compiler::compileReturn(ASTReturnStmt* node) {
    if (current_->type == 3) error("Parser", "Can't return from top-level code.");
    if (node->value) {
        if (current_->type == 1) errorAt(node, "Compiler", " Can't return a expr from an initializer.");
        compileNode(node->value.get());
        // Comes after the value has been computed, so an exception raised by the expression is
        // still caught by the surrounding try. All open handlers of the function are closed, not
        // just those of a loop.
        for (int i = 0; i < current_->tryDepth; ++i) emitOp(Opcode::POP_CATCH);
    } else {
        for (int i = 0; i < current_->tryDepth; ++i) emitOp(Opcode::POP_CATCH);
        // An initializer without a value returns local slot 0 instead of nil.
        if (current_->type == 1) {
            emitOp(Opcode::GETLOCAL8);
            emitByte(0);
        } else {
            emitOp(Opcode::NIL);
        }
    }
    emitOp(Opcode::RETURN);
    return true;
}

// Modules are handled in order, and an unknown name ends the statement with false, which also
// stops the enclosing block. Names before it have already been recorded and emitted.
bool Compiler::compileUse(ASTUseStatement* node) {
    for (const std::string& name : node->modules) {
        const int m = native_module_index(name.c_str(), name.size());
        if (m < 0) {
            error("Compiler", "Module not found. " + name);
            return false;
        }
        // A module that was loaded earlier in the compilation is skipped, so use a, a emits a
        // single USEMODULE.
        if (std::find(loadedModules_.begin(), loadedModules_.end(), name) != loadedModules_.end()) continue;
        loadedModules_.push_back(name);
        emitOp(Opcode::USEMODULE);
        emitByte(static_cast<std::uint8_t>(m));
    }
    return true;
}
