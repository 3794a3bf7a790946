#include "KVSymbol.h"

#include "Diagnostics.h"
#include "NodePool.h"

#include <algorithm>
#include <charconv>
#include <cstdio>
#include <cstring>
#include <string_view>

namespace {

std::string_view kindText(std::int32_t nodeKind) {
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

// The dump of a big program is tens of thousands of lines: each is built in
// place and appended to the text at once.
class DumpLine {
public:
    explicit DumpLine(std::string& out) : out_(out) {}
    ~DumpLine() { out_.append(buf_, n_); }
    DumpLine(const DumpLine&) = delete;
    DumpLine& operator=(const DumpLine&) = delete;

    template <std::size_t N>
    DumpLine& operator<<(const char (&text)[N]) {
        return put(text, N - 1);
    }
    DumpLine& operator<<(const std::string& text) { return put(text.data(), text.size()); }
    DumpLine& operator<<(char c) { return put(&c, 1); }
    DumpLine& put(const char* text, std::size_t n) {
        if (n_ + n > sizeof buf_) spill();
        if (n > sizeof buf_) {
            out_.append(text, n);
            return *this;
        }
        std::memcpy(buf_ + n_, text, n);
        n_ += n;
        return *this;
    }
    DumpLine& indent(int level) {
        const auto n = static_cast<std::size_t>(2 * level);
        if (n_ == 0 && n <= kIndentRoom) {
            // The usual depths: a fixed-size fill, advanced by the depth.
            std::memset(buf_, ' ', kIndentRoom);
            n_ = n;
            return *this;
        }
        if (n_ + n > sizeof buf_) spill();
        if (n > sizeof buf_) {
            out_.append(n, ' ');
            return *this;
        }
        std::memset(buf_ + n_, ' ', n);
        n_ += n;
        return *this;
    }
    DumpLine& number(long long value) {
        char digits[24];
        return put(digits, static_cast<std::size_t>(std::to_chars(digits, digits + sizeof digits, value).ptr - digits));
    }

private:
    void spill() {
        out_.append(buf_, n_);
        n_ = 0;
    }
    static constexpr std::size_t kIndentRoom = 64;
    std::string& out_;
    char buf_[256];
    std::size_t n_ = 0;
};

}  // namespace

std::string KVSymbolNode::kindName(std::int32_t nodeKind) { return std::string(kindText(nodeKind)); }

void KVSymbol::dump(std::string& out, int level) const {
    DumpLine line(out);
    line.indent(level) << '-' << name << ' ';
    const std::string_view kind = kindText(typeCode);
    line.put(kind.data(), kind.size()) << "    (";
    line.number(level) << ")\n";
}

KVSymbolNode* KVSymbol::find(const std::string& n) { return n == name ? this : nullptr; }

KVSymbolNode* KVSymbol::findChild(const std::string& n) {
    if (n != name) return nullptr;
    std::printf("Encontrado simbolo : %s\n", n.c_str());
    return this;
}

KVSymbolScope::~KVSymbolScope() { deleteTree(this); }

namespace {

// A symbol, a function or a class answers a lookup from any block; another
// scope (a block) only the lookup made with its own index.
bool matchesAnyIndex(const KVSymbolNode* child) {
    if (!child->isScope()) return true;
    const std::int32_t k = child->declaringKind();
    return k == static_cast<std::int32_t>(NodeKind::FunctionDecl) || k == static_cast<std::int32_t>(NodeKind::ClassDecl);
}

}  // namespace

// The first child of that name, in insertion order, that answers the index.
KVSymbolNode* findInScope(KVSymbolScope* scope, const std::string& name, std::int32_t index) {
    if (!scope->indexed) {
        for (KVSymbolNode* child : scope->children)
            if (child && child->name == name && (matchesAnyIndex(child) || child->index == index)) return child;
        return nullptr;
    }
    auto found = scope->byName.find(name);
    if (found == scope->byName.end()) return nullptr;
    const KVSymbolScope::NameEntries& entries = found->second;
    std::size_t first = entries.firstAnyIndex;
    auto byIndex = entries.firstOfIndex.find(index);
    if (byIndex != entries.firstOfIndex.end() && byIndex->second < first) first = byIndex->second;
    return first < entries.all.size() ? entries.all[first] : nullptr;
}

void KVSymbolScope::NameEntries::reindex() {
    firstAnyIndex = SIZE_MAX;
    firstOfIndex.clear();
    for (std::size_t i = 0; i < all.size(); ++i) {
        if (matchesAnyIndex(all[i])) {
            if (firstAnyIndex == SIZE_MAX) firstAnyIndex = i;
        } else {
            firstOfIndex.emplace(all[i]->index, i);
        }
    }
}

bool KVSymbolScope::addChild(KVSymbolNode* entry) {
    if (!entry || findInScope(this, entry->name, entry->index)) return false;
    if (entry->isScope()) static_cast<KVSymbolScope*>(entry)->parent = this;
    children.push_back(entry);
    if (indexed) {
        indexChild(entry);
    } else if (children.size() > kIndexedFrom) {
        indexed = true;
        for (KVSymbolNode* child : children) indexChild(child);
    }
    return true;
}

void KVSymbolScope::indexChild(KVSymbolNode* entry) {
    NameEntries& entries = byName[entry->name];
    entries.all.push_back(entry);
    const std::size_t at = entries.all.size() - 1;
    if (matchesAnyIndex(entry)) {
        if (entries.firstAnyIndex == SIZE_MAX) entries.firstAnyIndex = at;
    } else {
        entries.firstOfIndex.emplace(entry->index, at);
    }
}

void KVSymbolScope::removeChild(KVSymbolNode* entry) {
    children.erase(std::remove(children.begin(), children.end(), entry), children.end());
    if (!entry || !indexed) return;
    auto found = byName.find(entry->name);
    if (found == byName.end()) return;
    auto& list = found->second.all;
    list.erase(std::remove(list.begin(), list.end(), entry), list.end());
    if (list.empty())
        byName.erase(found);
    else
        found->second.reindex();
}

void KVSymbolScope::dump(std::string& out, int level) const {
    dumpLine(out, level);
    for (const KVSymbolNode* child : children)
        if (child) child->dump(out, level + 1);
}

void KVSymbolScope::dumpLine(std::string& out, int level) const {
    const std::int32_t k = declaringKind();
    DumpLine line(out);
    line.indent(level) << "+ " << name << "  Index : ";
    line.number(index);
    const std::string_view kind = kindText(k);
    line.put(kind.data(), kind.size()) << " nivel: ";
    line.number(level) << '\n';
}

KVSymbolNode* KVSymbolScope::find(const std::string& n) {
    for (KVSymbolNode* child : children)
        if (child && child->find(n)) return child;
    return nullptr;
}

KVSymbolNode* KVSymbolScope::findChild(const std::string& n) {
    // A symbol matches through its find, a scope by its name: both by name.
    if (!indexed) {
        for (KVSymbolNode* child : children)
            if (child && child->name == n) return child;
        return nullptr;
    }
    auto found = byName.find(n);
    return found == byName.end() || found->second.all.empty() ? nullptr : found->second.all.front();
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
    scope->indexed = false;
    while (!pending.empty()) {
        KVSymbolNode* node = pending.back();
        pending.pop_back();
        if (!node) continue;
        if (node->isScope()) {
            auto* s = static_cast<KVSymbolScope*>(node);
            pending.insert(pending.end(), s->children.begin(), s->children.end());
            s->children.clear();
            s->byName.clear();
            s->indexed = false;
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

void SymTab::printDump(std::FILE* out) const {
    // A big program's dump is megabytes: it goes out a top-level entry at a
    // time instead of being held whole.
    constexpr std::size_t kPiece = 64 * 1024;
    std::string text;
    global->dumpLine(text, 0);
    for (const KVSymbolNode* child : global->children) {
        if (child) child->dump(text, 1);
        if (text.size() >= kPiece) {
            std::fwrite(text.data(), 1, text.size(), out);
            text.clear();
        }
    }
    std::fwrite(text.data(), 1, text.size(), out);
}

KVSymbolScope* SymTab::open(const std::string& name, ASTNode* node) {
    auto* scope = new KVSymbolScope(name);
    scope->index = node->id;
    scope->setDeclaringNode(node);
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
        symbol->setDeclaringNode(node);
        if (nodeIs<ASTArrayDecl>(var.value.get())) {
            symbol->typeCode = 41;
            var.value->scope = symbol;
        }
        if (!current->addChild(symbol)) {
            delete symbol;
            if (nodeIs<ASTArrayDecl>(var.value.get())) var.value->scope = nullptr;
            addError(node->token, "SymTab", "Var symbol previously declared '" + var.name + "' on keyword");
            refused_.insert(&var);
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
            symbol->setDeclaringNode(f.defaultValue.get());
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
        symbol->setDeclaringNode(c);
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

namespace {

// The child an expression evaluates first when it leads a left-leaning chain
// (a + b + c, a.b.c, f()(), a[1][2]); such chains can be as long as the source.
ASTNode* chainHead(ASTNode* node) {
    switch (node->kind()) {
    case NodeKind::InfixExpr: return static_cast<ASTInfixExpr*>(node)->left.get();
    case NodeKind::InfixDotExpr: return static_cast<ASTInfixDotExpr*>(node)->left.get();
    case NodeKind::CallExpr: return static_cast<ASTCallExpr*>(node)->callee.get();
    case NodeKind::IndexExpr: return static_cast<ASTIndexExpr*>(node)->base.get();
    default: return nullptr;
    }
}

}  // namespace

void SymTab::collectInExpression(ASTNode* node) {
    if (!node) return;
    // Walk a left-leaning chain with a loop: heads first, in the order a
    // recursive walk would take, so its length never nests calls.
    // The links go on one stack shared by the nested walks, each above its base.
    const std::size_t base = chain_.size();
    for (ASTNode* n = node; n && chainHead(n); n = chainHead(n)) chain_.push_back(n);
    if (chain_.size() > base) {
        collectInExpression(chainHead(chain_.back()));
        for (std::size_t i = chain_.size(); i-- > base;) collectAfterHead(chain_[i]);
        chain_.resize(base);
        return;
    }
    switch (node->kind()) {
    case NodeKind::FunctionLiteral:
    case NodeKind::FunctionDecl: collect(node); break;
    case NodeKind::PrefixExpr: collectInExpression(static_cast<ASTPrefixExpr*>(node)->operand.get()); break;
    case NodeKind::PostfixExpr: collectInExpression(static_cast<ASTPostfixExpr*>(node)->operand.get()); break;
    case NodeKind::AssignExpr: {
        auto* e = static_cast<ASTAssignExpr*>(node);
        // A compound assignment's value holds the target itself: walk it once.
        if (!e->sharesTarget()) collectInExpression(e->target.get());
        collectInExpression(e->value.get());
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

// The children of a chain link after its head.
void SymTab::collectAfterHead(ASTNode* node) {
    switch (node->kind()) {
    case NodeKind::CallExpr:
        for (auto& a : static_cast<ASTCallExpr*>(node)->arguments) collectInExpression(a.get());
        break;
    case NodeKind::IndexExpr:
        for (auto& a : static_cast<ASTIndexExpr*>(node)->indexes) collectInExpression(a.get());
        break;
    case NodeKind::InfixExpr: collectInExpression(static_cast<ASTInfixExpr*>(node)->right.get()); break;
    case NodeKind::InfixDotExpr: collectInExpression(static_cast<ASTInfixDotExpr*>(node)->right.get()); break;
    default: break;
    }
}

void* KVSymbolNode::operator new(std::size_t size) { return poolAllocate(size); }

void KVSymbolNode::operator delete(void* p, std::size_t size) noexcept { poolRelease(p, size); }
