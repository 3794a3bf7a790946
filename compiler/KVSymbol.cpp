#include "KVSymbol.h"

#include "Diagnostics.h"

#include <algorithm>
#include <cstdio>

std::string KVSymbolNode::kindName(std::int32_t nodeKind) {
    switch (nodeKind) {
    case 5: return " Type : Struct declaration";
    case 7: return " Type : Function declaration";
    case 9: return " Type : Class declaration";
    case 10: return " Type : Var declaration";
    case 12: return " Type : Identifier";
    case 32: return " Type : Program";
    case 35: return " Type : Iterator";
    case 38: return " Type : Block stmt";
    case 41: return " Type : Array";
    default: return " Type : Error";
    }
}

void KVSymbol::dump(std::string& out, int level) const {
    out += std::string(static_cast<std::size_t>(2 * level), ' ') + "-" + name + " " + kindName(typeCode) + "    (" +
           std::to_string(level) + ")\n";
}

KVSymbolNode* KVSymbol::find(const std::string& n) { return n == name ? this : nullptr; }

KVSymbolNode* KVSymbol::findChild(const std::string& n) {
    if (n != name) return nullptr;
    std::printf("Encontrado simbolo : %s\n", n.c_str());
    return this;
}

KVSymbolScope::~KVSymbolScope() { deleteTree(this); }

KVSymbolNode* findInScope(KVSymbolScope* scope, const std::string& name, std::int32_t index) {
    auto found = scope->byName.find(name);
    if (found == scope->byName.end()) return nullptr;
    for (KVSymbolNode* child : found->second) {
        if (!child) continue;
        if (!child->isScope()) return child;
        const NodeKind k = child->declaringNode ? child->declaringNode->kind() : NodeKind::Program;
        if (k == NodeKind::FunctionDecl || k == NodeKind::ClassDecl || child->index == index) return child;
    }
    return nullptr;
}

bool KVSymbolScope::addChild(KVSymbolNode* entry) {
    if (!entry || findInScope(this, entry->name, entry->index)) return false;
    if (entry->isScope()) static_cast<KVSymbolScope*>(entry)->parent = this;
    children.push_back(entry);
    byName[entry->name].push_back(entry);
    return true;
}

void KVSymbolScope::removeChild(KVSymbolNode* entry) {
    children.erase(std::remove(children.begin(), children.end(), entry), children.end());
    if (!entry) return;
    auto found = byName.find(entry->name);
    if (found == byName.end()) return;
    auto& list = found->second;
    list.erase(std::remove(list.begin(), list.end(), entry), list.end());
    if (list.empty()) byName.erase(found);
}

void KVSymbolScope::dump(std::string& out, int level) const {
    const std::int32_t k = declaringNode ? static_cast<std::int32_t>(declaringNode->kind()) : -1;
    out += std::string(static_cast<std::size_t>(2 * level), ' ') + "+ " + name + "  Index : " +
           std::to_string(index) + kindName(k) + " nivel: " + std::to_string(level) + "\n";
    for (const KVSymbolNode* child : children)
        if (child) child->dump(out, level + 1);
}

KVSymbolNode* KVSymbolScope::find(const std::string& n) {
    for (KVSymbolNode* child : children)
        if (child && child->find(n)) return child;
    return nullptr;
}

KVSymbolNode* KVSymbolScope::findChild(const std::string& n) {
    // A symbol matches through its find, a scope by its name: both by name.
    auto found = byName.find(n);
    return found == byName.end() || found->second.empty() ? nullptr : found->second.front();
}

KVSymbolNode* KVSymbolScope::resolve(const std::string& n, KVSymbolScope* start) {
    const std::int32_t index = start ? start->index : 0;
    for (KVSymbolScope* s = start ? start : this; s; s = s->parent)
        if (KVSymbolNode* found = findInScope(s, n, index)) return found;
    return nullptr;
}

void deleteTree(KVSymbolScope* scope) {
    // Iterative, so a deeply nested program cannot exhaust the stack.
    std::vector<KVSymbolNode*> pending(scope->children.begin(), scope->children.end());
    scope->children.clear();
    scope->byName.clear();
    while (!pending.empty()) {
        KVSymbolNode* node = pending.back();
        pending.pop_back();
        if (!node) continue;
        if (node->isScope()) {
            auto* s = static_cast<KVSymbolScope*>(node);
            pending.insert(pending.end(), s->children.begin(), s->children.end());
            s->children.clear();
            s->byName.clear();
        }
        delete node;
    }
}

// ---- symbol pass -------------------------------------------------------------

SymTab::SymTab() {
    global = new KVSymbolScope("@GLOBAL");
    current = global;
}

SymTab::~SymTab() {
    current = global;
    delete global;  // its destructor empties the tree
    for (KVSymbolScope* s : orphans_) delete s;
}

KVSymbolNode* SymTab::lookup(const std::string& name) { return current ? current->resolve(name, current) : nullptr; }

std::string SymTab::dumpText() const {
    std::string out;
    global->dump(out, 0);
    return out;
}

KVSymbolScope* SymTab::open(const std::string& name, ASTNode* node) {
    auto* scope = new KVSymbolScope(name);
    scope->index = node->id;
    scope->declaringNode = node;
    node->scope = scope;
    scope->parent = current;
    if (!current->addChild(scope)) {
        orphans_.push_back(scope);
    }
    current = scope;
    return scope;
}

void SymTab::close() {
    if (current->parent) current = current->parent;
}

void SymTab::collectVarStatement(ASTVarStatement* node) {
    for (VarDeclaration& var : node->variables) {
        auto* symbol = new KVSymbol(var.name);
        symbol->index = node->id;
        symbol->declaringNode = node;
        if (nodeIs<ASTArrayDecl>(var.value.get())) {
            symbol->typeCode = 41;
            var.value->scope = symbol;
        }
        if (!current->addChild(symbol)) {
            delete symbol;
            if (nodeIs<ASTArrayDecl>(var.value.get())) var.value->scope = nullptr;
            addError(node->token, "SymTab", "Var symbol previously declared '" + var.name + "' on keyword");
        }
        collectInExpression(var.value.get());
    }
}

void SymTab::collect(ASTNode* node) {
    if (!node) return;
    switch (node->kind()) {
    case NodeKind::StructDecl: {
        auto* s = static_cast<ASTStructDecl*>(node);
        open(s->name, s);
        for (StructField& f : s->fields) {
            auto* symbol = new KVSymbol(f.name);
            symbol->declaringNode = f.defaultValue.get();
            if (!current->addChild(symbol)) delete symbol;
        }
        close();
        break;
    }
    case NodeKind::FunctionLiteral: {
        auto* f = static_cast<ASTFunctionLiteral*>(node);
        open("fn@L" + std::to_string(f->token.line), f);
        collect(f->body.get());
        close();
        break;
    }
    case NodeKind::FunctionDecl: {
        auto* f = static_cast<ASTFunctionDecl*>(node);
        open(f->name, f);
        collect(f->body.get());
        close();
        break;
    }
    case NodeKind::ClassDecl: {
        auto* c = static_cast<ASTClassDecl*>(node);
        open(c->name, c);
        for (auto& m : c->methods) collect(m.get());
        close();
        break;
    }
    case NodeKind::VarStatement: collectVarStatement(static_cast<ASTVarStatement*>(node)); break;
    case NodeKind::Constant: {
        auto* c = static_cast<ASTConstant*>(node);
        auto* symbol = new KVSymbol(c->name);
        symbol->typeCode = 39;
        symbol->index = c->id;
        symbol->declaringNode = c;
        c->scope = symbol;
        if (!current->addChild(symbol)) {
            delete symbol;
            c->scope = nullptr;
            addError(c->token, "SymTab", "Const symbol previously declared '" + c->name + "' on keyword");
        }
        break;
    }
    case NodeKind::SwitchExpr: {
        auto* s = static_cast<ASTSwitchExpr*>(node);
        collectInExpression(s->subject.get());
        for (auto& c : s->cases) {
            if (!c) continue;
            for (auto& v : c->values) collectInExpression(v.get());
            collect(c->block.get());
        }
        break;
    }
    case NodeKind::ExpStmt: collectInExpression(static_cast<ASTExpStmt*>(node)->expression.get()); break;
    case NodeKind::ReturnStmt: collectInExpression(static_cast<ASTReturnStmt*>(node)->value.get()); break;
    case NodeKind::IfThenStmt: {
        auto* s = static_cast<ASTIfThenStmt*>(node);
        open("@IFBLOCK", s);
        for (auto& c : s->conditions) collectInExpression(c.get());
        for (auto& b : s->blocks) collect(b.get());
        collect(s->elseBlock.get());
        close();
        break;
    }
    case NodeKind::ForLoopStmt: {
        auto* s = static_cast<ASTForLoopStmt*>(node);
        open("@FORBLOCK", s);
        collect(s->init.get());
        collectInExpression(s->condition.get());
        collectInExpression(s->step.get());
        collectInExpression(s->elforCondition.get());
        collect(s->body.get());
        // The elfor block is compiled like the body, so it gets its entries too.
        collect(s->elforBlock.get());
        close();
        break;
    }
    case NodeKind::ForeachLoopStmt: {
        auto* s = static_cast<ASTForeachLoopStmt*>(node);
        open("@FOREACHBLOCK", s);
        collect(s->declaration.get());
        collect(s->body.get());
        close();
        break;
    }
    case NodeKind::UntilStmt: {
        auto* s = static_cast<ASTUntilStmt*>(node);
        open("@UNTILBLOCK", s);
        collectInExpression(s->condition.get());
        collect(s->body.get());
        close();
        break;
    }
    case NodeKind::WhileStmt: {
        auto* s = static_cast<ASTWhileStmt*>(node);
        open("@WHILEBLOCK", s);
        collectInExpression(s->condition.get());
        collect(s->body.get());
        close();
        break;
    }
    case NodeKind::BlockStmt: {
        auto* b = static_cast<ASTBlockStmt*>(node);
        open("@BLOCK", b);
        for (auto& st : b->statements) collect(st.get());
        close();
        break;
    }
    case NodeKind::TryCatchStmt: {
        auto* t = static_cast<ASTTryCatchStmt*>(node);
        collect(t->tryBlock.get());
        if (t->catchBlock) {
            open("@BLOCK", t->catchBlock.get());
            collect(t->catchDeclaration.get());
            for (auto& st : t->catchBlock->statements) collect(st.get());
            close();
        }
        break;
    }
    default: break;
    }
}

void SymTab::collectInExpression(ASTNode* node) {
    if (!node) return;
    switch (node->kind()) {
    case NodeKind::FunctionLiteral:
    case NodeKind::FunctionDecl: collect(node); break;
    case NodeKind::CallExpr: {
        auto* c = static_cast<ASTCallExpr*>(node);
        collectInExpression(c->callee.get());
        for (auto& a : c->arguments) collectInExpression(a.get());
        break;
    }
    case NodeKind::IndexExpr: {
        auto* c = static_cast<ASTIndexExpr*>(node);
        collectInExpression(c->base.get());
        for (auto& a : c->indexes) collectInExpression(a.get());
        break;
    }
    case NodeKind::PrefixExpr: collectInExpression(static_cast<ASTPrefixExpr*>(node)->operand.get()); break;
    case NodeKind::PostfixExpr: collectInExpression(static_cast<ASTPostfixExpr*>(node)->operand.get()); break;
    case NodeKind::InfixExpr: {
        auto* e = static_cast<ASTInfixExpr*>(node);
        collectInExpression(e->left.get());
        collectInExpression(e->right.get());
        break;
    }
    case NodeKind::AssignExpr: {
        auto* e = static_cast<ASTAssignExpr*>(node);
        // A compound assignment's value holds the target itself: walk it once.
        if (!e->sharesTarget()) collectInExpression(e->target.get());
        collectInExpression(e->value.get());
        break;
    }
    case NodeKind::InfixDotExpr: {
        auto* e = static_cast<ASTInfixDotExpr*>(node);
        collectInExpression(e->left.get());
        collectInExpression(e->right.get());
        break;
    }
    case NodeKind::TernaryExpression: {
        auto* e = static_cast<ASTTernaryExpression*>(node);
        collectInExpression(e->condition.get());
        collectInExpression(e->thenValue.get());
        collectInExpression(e->elseValue.get());
        break;
    }
    case NodeKind::List:
        for (auto& a : static_cast<ASTList*>(node)->elements) collectInExpression(a.get());
        break;
    case NodeKind::Map: {
        auto* m = static_cast<ASTMap*>(node);
        for (auto& a : m->keys) collectInExpression(a.get());
        for (auto& a : m->values) collectInExpression(a.get());
        break;
    }
    default: break;
    }
}
