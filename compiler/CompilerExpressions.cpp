/*
 * Turns expressions into stack code: operands are pushed from left to right and an instruction
 * then works on them. Names go through namedVariable, which tries inlined constants, loop
 * variables, locals, upvalues, native modules and finally globals. compileIndex and compileDot
 * serve both reading and assignment: a null value means read, otherwise the value is compiled
 * after the object and the last index, just before the store. Many errors are recorded while
 * generation goes on, so a true result does not mean that nothing was reported.
 */
#include "Compiler.h"

#include "Diagnostics.h"
#include "NativeArities.h"

#include "core/native.h"

#include <algorithm>

namespace {

const std::string& calleeName(const ASTCallExpr* call) {
    static const std::string empty;
    if (auto* id = nodeAs<ASTIdentifier>(call->callee.get())) return id->name;
    if (auto* nat = nodeAs<ASTNativeStd>(call->callee.get())) return nat->name;
    return empty;
}

bool calleeIsName(const ASTCallExpr* call) {
    return nodeIs<ASTIdentifier>(call->callee.get()) || nodeIs<ASTNativeStd>(call->callee.get());
}

int nativeModuleOf(const std::string& name) { return native_module_index(name.c_str(), name.size()); }

// The node that names the member of obj.member.
ASTNode* memberNameNode(ASTInfixDotExpr* dot) {
    // The forms are obj.m(...), obj.m, obj.m++ and obj.m[i]; anything else gives null, which
    // compileDot reports.
    ASTNode* m = dot->right.get();
    if (auto* c = nodeAs<ASTCallExpr>(m)) return c->callee.get();
    if (nodeIs<ASTIdentifier>(m)) return m;
    if (auto* p = nodeAs<ASTPostfixExpr>(m)) return p->operand.get();
    if (auto* i = nodeAs<ASTIndexExpr>(m)) return i->base.get();
    return nullptr;
}

std::string nameOf(const ASTNode* node) {
    if (auto* id = nodeAs<ASTIdentifier>(node)) return id->name;
    if (auto* c = nodeAs<ASTCallExpr>(node)) return calleeName(c);
    if (auto* n = nodeAs<ASTNativeStd>(node)) return n->name;
    return "";
}

// Compares the rows with the sizes read off the first elements. [[1, 2], [3]] has sizes 2, 2 and
// fails at the second row, which has 1; [1, [2]] has the single size 2 and fails because the last
// level may not hold arrays.
bool checkArrayShape(const ASTArray* node, const std::vector<std::int32_t>& sizes, std::size_t depth) {
    if (static_cast<std::int32_t>(node->elements.size()) != sizes[depth]) return false;
    const bool last = depth + 1 == sizes.size();
    for (const NodePtr& e : node->elements) {
        const auto* inner = nodeAs<ASTArray>(e.get());
        if (last) {
            if (inner) return false;
        } else if (!inner || !checkArrayShape(inner, sizes, depth + 1)) {
            return false;
        }
    }
    return true;
}

}  // namespace

bool Compiler::isForeachVariable(const std::string& name) {
    // Loop variables are recognized by their declaration: a var statement whose first variable has
    // an iterator as its value. The kind is tested first because the cast below relies on it.
    KVSymbolNode* s = symtab_.lookup(name);
    if (!s || s->isScope() || s->declaringKind() != static_cast<std::int32_t>(NodeKind::VarStatement)) return false;
    auto* decl = static_cast<ASTVarStatement*>(s->declaringNode());
    return !decl->variables.empty() && nodeIs<ASTIterator>(decl->variables.front().value.get());
}

bool Compiler::isConstantName(const std::string& name) {
    if (constants_.count(name)) return true;
    KVSymbolNode* s = symtab_.lookup(name);
    return s && !s->isScope() && s->typeCode == 39;
}

bool Compiler::nameIsClass(const std::string& name) {
    KVSymbolNode* s = symtab_.lookup(name);
    return s && s->declaringKind() == static_cast<std::int32_t>(NodeKind::ClassDecl);
}

// Only the class being compiled is asked; private names of a class around it do not count.
bool Compiler::isPrivateProperty(const std::string& name) const {
    if (!currentClass_ || !currentClass_->privateNames) return false;
    for (const std::string& p : *currentClass_->privateNames)
        if (p == name) return true;
    return false;
}

// ---- variables ------------------------------------------------------------------

bool Compiler::namedVariable(ASTNode* node) {
    // An AssignExpr stores and the other kinds load; value tells the two apart below. The assigned
    // value is compiled before the name is looked up, so it is on top of the stack when the store
    // runs.
    std::string name;
    ASTNode* value = nullptr;
    switch (node->kind()) {
    case NodeKind::Identifier: name = static_cast<ASTIdentifier*>(node)->name; break;
    case NodeKind::ClassDecl: name = static_cast<ASTClassDecl*>(node)->name; break;
    case NodeKind::CallExpr: name = calleeName(static_cast<ASTCallExpr*>(node)); break;
    case NodeKind::AssignExpr: {
        auto* a = static_cast<ASTAssignExpr*>(node);
        name = nameOf(a->target.get());
        value = a->value.get();
        break;
    }
    case NodeKind::This: name = "this"; break;
    case NodeKind::Super: name = "super"; break;
    case NodeKind::IndexExpr: return compileNode(node);
    default: break;
    }

    if (auto* id = nodeAs<ASTIdentifier>(node)) {
        auto c = constants_.find(id->name);
        if (c != constants_.end()) {
            // Inlined at the use's own line.
            if (auto* i = nodeAs<ASTInteger>(c->second.get()))
                emitConstant(make_int(static_cast<std::int32_t>(static_cast<std::uint32_t>(i->value))));
            else if (auto* f = nodeAs<ASTFloat>(c->second.get()))
                emitConstant(make_float(f->value));
            return true;
        }
    }
    // A loop variable holds its loop's iterator: every read of it, the callee
    // of a call included, yields the current element.
    if ((nodeIs<ASTIdentifier>(node) || nodeIs<ASTCallExpr>(node)) && isForeachVariable(name)) {
        int arg = resolveLocal(current_, name);
        if (arg != -1) {
            emitOp(Opcode::GETLOCAL8);
            emitByte(static_cast<std::uint8_t>(arg));
        } else if ((arg = resolveUpvalue(current_, name)) != -1) {
            emitOp(Opcode::GET_UPVALUE);
            emitByte(static_cast<std::uint8_t>(arg));
        }
        emitOp(Opcode::ITER_GET);
        return true;
    }

    bool ok = true;
    if (value) ok = compileNode(value);
    // The order sets what hides what: a local or captured variable named like a native module wins
    // over it, and a global is assumed when nothing else matches.
    int arg = resolveLocal(current_, name);
    if (arg != -1) {
        const std::int32_t at = codeCount();
        emitOp(value ? Opcode::SETLOCAL8 : Opcode::GETLOCAL8);
        emitByte(static_cast<std::uint8_t>(arg));
        noteInstruction(static_cast<std::uint8_t>(value ? Opcode::SETLOCAL8 : Opcode::GETLOCAL8), at);
        return ok;
    }
    if ((arg = resolveUpvalue(current_, name)) != -1) {
        emitOp(value ? Opcode::SET_UPVALUE : Opcode::GET_UPVALUE);
        emitByte(static_cast<std::uint8_t>(arg));
        return ok;
    }
    const int module = nativeModuleOf(name);
    if (module >= 0) {
        if (value) {
            // SETMODULE leaves the stack one value off, so the program would
            // break at run time: refuse it here.
            errorAt(node, "Compiler", "Cannot assign to the module '" + name + "'");
            return ok;
        }
        emitOp(Opcode::GETMODULE);
        emitByte(static_cast<std::uint8_t>(module));
        return ok;
    }
    emitOpK16(value ? Opcode::SETGLOBAL : Opcode::GETGLOBAL, identifierConstant(name));
    return ok;
}

void Compiler::storeNamedVariable(const std::string& name) {
    int arg = resolveLocal(current_, name);
    if (arg != -1) {
        const std::int32_t at = codeCount();
        emitOp(Opcode::SETLOCAL8);
        emitByte(static_cast<std::uint8_t>(arg));
        noteInstruction(static_cast<std::uint8_t>(Opcode::SETLOCAL8), at);
        return;
    }
    if ((arg = resolveUpvalue(current_, name)) != -1) {
        emitOp(Opcode::SET_UPVALUE);
        emitByte(static_cast<std::uint8_t>(arg));
        return;
    }
    emitOpK16(Opcode::SETGLOBAL, identifierConstant(name));
}

// ---- calls ---------------------------------------------------------------------

int Compiler::compileArguments(ASTCallExpr* call) {
    // Arguments are pushed left to right. The count goes into one operand byte, hence the limit of
    // 255.
    if (call->arguments.size() > 255) errorAt(call, "Compiler", " Can't have more than 255 arguments.");
    for (NodePtr& a : call->arguments) compileNode(a.get());
    return static_cast<int>(call->arguments.size());
}

bool Compiler::compileCall(ASTCallExpr* call) {
    // The callee must lie below its arguments: f(1, 2) gives f, 1, 2, CALL 2. A callee that is not
    // a name is not compiled here, so its value has to be on the stack already.
    if (calleeIsName(call)) namedVariable(call);
    const int n = compileArguments(call);
    emitOp(Opcode::CALL);
    emitByte(static_cast<std::uint8_t>(n));
    return true;
}

bool Compiler::checkNativeArity(ASTCallExpr* call) {
    const std::string& name = calleeName(call);
    if (name == "print" || name == "println") {
        compilePrintCall(call, name);
        return true;
    }
    // The table lists the counts a native function accepts, with -1 for any number: with {1, 2}, a
    // call with three arguments is reported. The call is compiled all the same.
    const auto& table = nativeArities();
    auto it = table.find(name);
    if (it != table.end()) {
        const int n = static_cast<int>(call->arguments.size());
        bool ok = false;
        for (int c : it->second)
            if (c == n || c == -1) ok = true;
        if (!ok) errorAt(call, "Compiler", " Wrong number of arguments in the call to the function " + name);
    }
    return compileCall(call);
}

// Each argument is printed as soon as it is evaluated, so the arguments never pile up on the stack
// and no CALL is needed. The closing NIL is the call's result, since an expression has to leave
// one value.
void Compiler::compilePrintCall(ASTCallExpr* call, const std::string& name) {
    for (NodePtr& a : call->arguments) {
        compileNode(a.get());
        emitOp(Opcode::PRINT);
    }
    if (name == "println") emitOp(Opcode::PRINTLN);
    emitOp(Opcode::NIL);
}

// ---- index expressions -------------------------------------------------------------

bool Compiler::loadForeachIterator(ASTNode* index) {
    // Pushes the iterator itself, without the ITER_GET that namedVariable would add, so that
    // ITER_STORE works on the iterator and not on an element. foreachMap_ leads from the index
    // name to the variable to load. On false nothing was emitted, and the caller compiles the
    // index in the usual way.
    auto* id = nodeAs<ASTIdentifier>(index);
    if (!id) return false;
    auto found = foreachMap_.find(id->name);
    if (found == foreachMap_.end()) return false;
    int arg = resolveLocal(current_, found->second);
    if (arg != -1) {
        emitOp(Opcode::GETLOCAL8);
        emitByte(static_cast<std::uint8_t>(arg));
        return true;
    }
    if ((arg = resolveUpvalue(current_, found->second)) != -1) {
        emitOp(Opcode::GET_UPVALUE);
        emitByte(static_cast<std::uint8_t>(arg));
        return true;
    }
    return false;
}

// The collection of an index expression: a name is loaded by name; any other
// expression (a call, a literal) is evaluated, so f()[0] indexes f's result.
static bool isNameNode(const ASTNode* n) {
    return nodeIs<ASTIdentifier>(n) || nodeIs<ASTThis>(n) || nodeIs<ASTSuper>(n) || nodeIs<ASTIndexExpr>(n);
}

// Reading a[i][j] gives a, i, LOAD_INDEX, j, LOAD_INDEX, LOAD_INDEX_END 2. Assigning gives a, i,
// LOAD_INDEX, j, value, STORE_INDEX: the last index is not loaded, because STORE_INDEX needs the
// container and the key.
bool Compiler::compileIndex(ASTIndexExpr* node, ASTNode* value) {
    ASTNode* base = node->base.get();
    if (!base) return false;
    bool ok = isNameNode(base) ? namedVariable(base) : compileNode(base);
    const std::size_t n = node->indexes.size();
    if (!value) {
        for (NodePtr& i : node->indexes) {
            compileNode(i.get());
            emitOp(Opcode::LOAD_INDEX);
        }
        emitOp(Opcode::LOAD_INDEX_END);
        emitByte(static_cast<std::uint8_t>(n));
        return ok;
    }
    if (n == 1 && loadForeachIterator(node->indexes[0].get())) {
        ok = compileNode(value) && ok;
        emitOp(Opcode::ITER_STORE);
    } else {
        for (std::size_t k = 0; k < n; ++k) {
            compileNode(node->indexes[k].get());
            if (k + 1 < n) emitOp(Opcode::LOAD_INDEX);
        }
        ok = compileNode(value) && ok;
    }
    emitOp(Opcode::STORE_INDEX);
    // STORE_INDEX leaves the collection on the stack. With one index that is the named variable's
    // own, so it is written back; with more it is an inner one. A loop variable is left out, as
    // the write would replace its iterator.
    if (auto* id = nodeAs<ASTIdentifier>(base); id && n == 1 && !isForeachVariable(id->name))
        storeNamedVariable(id->name);
    return ok;
}

// a[i]++ first reads the old value as its result; ++a[i] reads the new one at the end. Apart from
// that read, base and indexes are emitted twice: once as the target of STORE_INDEX and once to
// load the value that INC or DEC changes.
bool Compiler::compileIndexIncrement(ASTIndexExpr* node, bool inc, bool postfix) {
    if (postfix) compileIndex(node, nullptr);
    ASTNode* base = node->base.get();
    const std::size_t n = node->indexes.size();
    auto loadBase = [&] { isNameNode(base) ? namedVariable(base) : compileNode(base); };
    loadBase();
    for (std::size_t k = 0; k < n; ++k) {
        compileNode(node->indexes[k].get());
        if (k + 1 < n) emitOp(Opcode::LOAD_INDEX);
    }
    loadBase();
    for (NodePtr& i : node->indexes) {
        compileNode(i.get());
        emitOp(Opcode::LOAD_INDEX);
    }
    emitOp(Opcode::LOAD_INDEX_END);
    emitByte(static_cast<std::uint8_t>(n));
    emitOp(inc ? Opcode::INC : Opcode::DEC);
    emitOp(Opcode::STORE_INDEX);
    // Drops the collection that STORE_INDEX left, so that only the expression's result remains.
    emitOp(Opcode::POP);
    if (!postfix) compileIndex(node, nullptr);
    return true;
}

// ---- property access and method calls ---------------------------------------------

bool Compiler::compileDot(ASTInfixDotExpr* dot, ASTNode* value) {
    // A chain such as a.b.c.d recurses into its left side once per dot, so the depth is checked
    // before anything is emitted.
    if (stackTooDeep(dot)) return false;
    ASTNode* obj = dot->left.get();
    if (nodeIs<ASTThis>(obj) && !currentClass_ && !nodeIs<ASTCallExpr>(dot->right.get())) {
        // Outside a class `this` would be looked up as a global at run time.
        errorAt(obj, ">> Compiler Error : ", "Can't use keyword 'this' outside of a class.");
    }
    if (nodeIs<ASTIdentifier>(obj) || nodeIs<ASTThis>(obj)) {
        namedVariable(obj);
    } else if (auto* call = nodeAs<ASTCallExpr>(obj)) {
        if (calleeIsName(call) && !nodeIs<ASTNativeStd>(call->callee.get())) compileCall(call);
        else compileNode(call);
    } else if (auto* idx = nodeAs<ASTIndexExpr>(obj)) {
        compileIndex(idx, nullptr);
    } else if (auto* inner = nodeAs<ASTInfixDotExpr>(obj)) {
        compileDot(inner, nullptr);
    } else {
        errorAt(dot, "Compiler", " Expected identifier in method name. ");
    }

    ASTNode* nameNode = memberNameNode(dot);
    const std::string member = nameOf(nameNode);
    if (!nameNode) {
        errorAt(dot, "Compiler", " Expected identifier in property name. ");
        return true;
    }
    const std::uint16_t k = identifierConstant(member);
    const auto* objId = nodeAs<ASTIdentifier>(obj);
    // A member of a native module is not a member of the class, so a private name that happens to
    // match does not make the access private.
    const bool moduleObject = objId && nativeModuleOf(objId->name) >= 0;
    const bool priv = currentClass_ && isPrivateProperty(member) && !moduleObject;
    const Opcode getOp = priv ? Opcode::GET_PROPERTY_PRIVATE : Opcode::GET_PROPERTY;
    const Opcode setOp = priv ? Opcode::SET_PROPERTY_PRIVATE : Opcode::SET_PROPERTY;
    ASTNode* m = dot->right.get();

    if (nodeIs<ASTIdentifier>(m)) {
        if (!value) {
            emitOpK16(getOp, k);
        } else {
            compileNode(value);
            emitOpK16(setOp, k);
        }
        return true;
    }
    if (auto* call = nodeAs<ASTCallExpr>(m)) {
        const int n = compileArguments(call);
        const bool objIsThis = nodeIs<ASTThis>(obj);
        // The check at the top leaves method calls out, so this outside a class is reported here
        // for them.
        if (!currentClass_ && objIsThis) {
            errorAt(call->callee.get(), "Compiler Error : ", "Out of class declaration call \"this\" with method");
            return true;
        }
        const auto* objCall = nodeAs<ASTCallExpr>(obj);
        // Calls on this within a class, and on the result of calling a class, as in Name().m(),
        // use the inside form.
        const bool inside = (currentClass_ && objIsThis) || (objCall && nameIsClass(calleeName(objCall)));
        emitOpK16(inside ? Opcode::INVOKE_INSIDE : Opcode::INVOKE, k);
        emitByte(static_cast<std::uint8_t>(n));
        return true;
    }
    if (auto* index = nodeAs<ASTIndexExpr>(m)) {
        const std::size_t n = index->indexes.size();
        // Getting the property uses up the object, and the final set needs it again, so a copy is
        // kept below. obj.m[i] = v gives obj, DUPTOP, get m, i, v, STORE_INDEX, set m. With two or
        // more indexes the store changes an inner collection and the property is not set again.
        if (value && n == 1) emitOp(Opcode::DUPTOP);
        emitOpK16(getOp, k);
        // Written as i + 1 < n because n - 1 would wrap for an empty index list.
        for (std::size_t i = 0; i + 1 < n; ++i) {
            compileNode(index->indexes[i].get());
            emitOp(Opcode::LOAD_INDEX);
        }
        if (!value) {
            if (n > 0) {
                compileNode(index->indexes[n - 1].get());
                emitOp(Opcode::LOAD_INDEX);
            }
            emitOp(Opcode::LOAD_INDEX_END);
            emitByte(static_cast<std::uint8_t>(n));
            return true;
        }
        if (n == 1 && loadForeachIterator(index->indexes[0].get())) {
            compileNode(value);
            emitOp(Opcode::ITER_STORE);
            emitOp(Opcode::STORE_INDEX);
            emitOpK16(setOp, k);
            return true;
        }
        if (n > 0) compileNode(index->indexes[n - 1].get());
        compileNode(value);
        emitOp(Opcode::STORE_INDEX);
        if (n == 1) emitOpK16(setOp, k);
        return true;
    }
    errorAt(dot, "Compiler Error : ", "Expected identifier in method name. ");
    return true;
}

// ---- super ----------------------------------------------------------------------

bool Compiler::compileSuper(ASTSuper* node) {
    if (!currentClass_) errorAt(node, "Compiler", " Can't use 'super' outside of a class.");
    else if (!currentClass_->hasSuperclass) errorAt(node, "Compiler", " Can't use 'super' in a class with no superclass.");
    // The receiver is this, though the source does not write it, so a node is made for
    // namedVariable to look up.
    ASTThis self(node->token.line, node->token.column);
    if (auto* call = nodeAs<ASTCallExpr>(node->member.get())) {
        const std::uint16_t k = identifierConstant(calleeName(call));
        // The stack order is this, arguments, superclass: super.m(1) gives this, 1, super,
        // SUPER_INVOKE with m and 1. The name super resolves to the local that compileClass adds.
        namedVariable(&self);
        const int n = compileArguments(call);
        namedVariable(node);
        emitOpK16(Opcode::SUPER_INVOKE, k);
        emitByte(static_cast<std::uint8_t>(n));
    } else if (auto* id = nodeAs<ASTIdentifier>(node->member.get())) {
        const std::uint16_t k = identifierConstant(id->name);
        namedVariable(&self);
        namedVariable(node);
        emitOpK16(Opcode::GET_SUPER, k);
    }
    return true;
}

// ---- list and map literals ----------------------------------------------------------

namespace {
// The value stack has 256 slots for every frame: a literal takes its first
// items from the stack in one instruction and adds the rest one at a time.
constexpr std::size_t kListPart = 64;
constexpr std::size_t kMapPart = 32;  // pairs
}  // namespace

bool Compiler::compileListLiteral(ASTList* node) {
    const std::size_t n = node->elements.size();
    if (n > 65535) errorAt(node, "Compiler", " Can't have more than 65535 elements in a list.");
    // With 100 elements, 64 are pushed and taken by BUILD_LIST, and the other 36 are added by
    // calls to append. DUPTOP keeps the list below the receiver that INVOKE uses up, and POP drops
    // what append returns, so the stack is level after each round.
    const std::size_t first = std::min(n, kListPart);
    for (std::size_t i = 0; i < first; ++i) compileNode(node->elements[i].get());
    emitOpK16(Opcode::BUILD_LIST, static_cast<std::uint16_t>(first));
    if (first == n) return true;
    const std::uint16_t append = identifierConstant("append");
    for (std::size_t i = first; i < n; ++i) {
        emitOp(Opcode::DUPTOP);
        compileNode(node->elements[i].get());
        emitOpK16(Opcode::INVOKE, append);
        emitByte(1);
        emitOp(Opcode::POP);
    }
    return true;
}

bool Compiler::compileMapLiteral(ASTMap* node) {
    const std::size_t n = node->keys.size();
    if (n > 65535) errorAt(node, "Compiler", " Can't have more than 65535 entries in a map.");
    auto pair = [&](std::size_t i) {
        compileNode(node->keys[i].get());
        compileNode(i < node->values.size() ? node->values[i].get() : nullptr);
    };
    // 50 pairs put 64 values on the stack for BUILD_MAP 32, and the other 18 are stored one by
    // one. No DUPTOP is needed, as STORE_INDEX leaves the map.
    const std::size_t first = std::min(n, kMapPart);
    for (std::size_t i = 0; i < first; ++i) pair(i);
    emitOpK16(Opcode::BUILD_MAP, static_cast<std::uint16_t>(first));
    // Each further pair is stored as m[key] = value would be; the map stays.
    for (std::size_t i = first; i < n; ++i) {
        pair(i);
        emitOp(Opcode::STORE_INDEX);
    }
    return true;
}

// ---- array literals ----------------------------------------------------------------

bool Compiler::compileArrayLiteral(ASTArray* node) {
    // One size per dimension, read by following first elements: [[1, 2, 3], [4, 5, 6]] gives 2, 3,
    // pushed in this order before BUILD_ARRAY 2. An empty literal gives a single 0.
    std::vector<std::int32_t> sizes;
    for (const ASTArray* a = node; a; a = a->elements.empty() ? nullptr : nodeAs<ASTArray>(a->elements[0].get()))
        sizes.push_back(static_cast<std::int32_t>(a->elements.size() & 0xFFFF));
    // fillArrayLiteral numbers the elements in one sequence, which fits the dimensions only if all
    // rows are alike, so the shape is checked before any code is emitted.
    if (!checkArrayShape(node, sizes, 0)) {
        errorAt(node, ">> Compiler Error : ",
                "All the rows of an array literal must have the same number of elements.");
        return true;
    }
    if (sizes.size() > 255) errorAt(node, "Compiler", " Can't have more than 255 array dimensions.");
    for (std::int32_t s : sizes) emitConstant(make_int(s));
    emitOp(Opcode::BUILD_ARRAY);
    emitByte(static_cast<std::uint8_t>(sizes.size()));
    fillArrayLiteral(node, 0);
    return true;
}

// Numbers the elements row by row and returns the next free index. In [[1, 2], [3, 4]] the first
// row takes 0 and 1 and returns 2, where the second row starts. Each element emits index, value,
// SET_IN_ARRAY, with the array beneath them.
std::int32_t Compiler::fillArrayLiteral(ASTArray* node, std::int32_t first) {
    for (NodePtr& e : node->elements) {
        if (auto* inner = nodeAs<ASTArray>(e.get())) {
            first = fillArrayLiteral(inner, first);
            continue;
        }
        emitConstant(make_int(first++));
        compileNode(e.get());
        emitOp(Opcode::SET_IN_ARRAY);
    }
    return first;
}
