// The symbol table: a tree of scopes (functions, classes, structs, blocks,
// loops) holding symbols (variables, constants, struct fields), built by one
// pass over the program before any code is generated.
#pragma once

#include "ASTNode.h"

#include <cstdint>
#include <cstdio>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

class KVSymbolScope;

class KVSymbolNode {
public:
    explicit KVSymbolNode(std::string name, std::int32_t kind) : kind(kind), name(std::move(name)) {}
    virtual ~KVSymbolNode() = default;
    KVSymbolNode(const KVSymbolNode&) = delete;
    KVSymbolNode& operator=(const KVSymbolNode&) = delete;

    static void* operator new(std::size_t size);
    static void operator delete(void* p, std::size_t size) noexcept;

    virtual bool addChild(KVSymbolNode* entry) = 0;
    virtual void removeChild(KVSymbolNode* entry) = 0;
    // Appends the dump lines of the entry (and its children) to `out`.
    virtual void dump(std::string& out, int level) const = 0;
    virtual KVSymbolNode* find(const std::string& name) = 0;
    virtual KVSymbolNode* findChild(const std::string& name) = 0;
    virtual KVSymbolNode* resolve(const std::string& name, KVSymbolScope* start) = 0;
    static std::string kindName(std::int32_t nodeKind);

    bool isScope() const { return kind == 1; }

    // The declaring node (not owned) and its kind, kept with it: a lookup or
    // the dump reads the kind of thousands of entries whose nodes are long
    // out of the cache.
    ASTNode* declaringNode() const { return declaringNode_; }
    void setDeclaringNode(ASTNode* node) {
        declaringNode_ = node;
        declaringKind_ = node ? static_cast<std::int32_t>(node->kind()) : -1;
    }
    // The declaring node's NodeKind, -1 without one.
    std::int32_t declaringKind() const { return declaringKind_; }

    std::int32_t kind = 0;  // 0 symbol, 1 scope
private:
    std::int32_t declaringKind_ = -1;
    ASTNode* declaringNode_ = nullptr;
public:
    std::string name;
    std::int32_t typeCode = 0;         // 39 constant, 41 array variable, else 0
    std::int32_t index = 0;            // node id of the declaring node
};

class KVSymbol : public KVSymbolNode {
public:
    explicit KVSymbol(std::string name) : KVSymbolNode(std::move(name), 0) {}
    bool addChild(KVSymbolNode*) override { return false; }
    void removeChild(KVSymbolNode*) override {}
    void dump(std::string& out, int level) const override;
    KVSymbolNode* find(const std::string& name) override;
    KVSymbolNode* findChild(const std::string& name) override;
    KVSymbolNode* resolve(const std::string&, KVSymbolScope*) override { return nullptr; }
};

class KVSymbolScope : public KVSymbolNode {
public:
    explicit KVSymbolScope(std::string name) : KVSymbolNode(std::move(name), 1) {}
    ~KVSymbolScope() override;
    bool addChild(KVSymbolNode* entry) override;
    void removeChild(KVSymbolNode* entry) override;
    void dump(std::string& out, int level) const override;
    // The scope's own line of the dump, without its children.
    void dumpLine(std::string& out, int level) const;
    KVSymbolNode* find(const std::string& name) override;
    KVSymbolNode* findChild(const std::string& name) override;
    KVSymbolNode* resolve(const std::string& name, KVSymbolScope* start) override;

    KVSymbolScope* parent = nullptr;
    std::vector<KVSymbolNode*> children;  // owned, in insertion order
    // Past this many children a scope is looked up through byName; below it a
    // scan of the children is cheaper than the maps of every block.
    static constexpr std::size_t kIndexedFrom = 16;
    bool indexed = false;
    // The children of each name, in insertion order, and where the lookup of
    // findInScope stops: resolving a name scans neither a scope that holds
    // thousands of globals nor the thousands of blocks of an elsif chain.
    struct NameEntries {
        std::vector<KVSymbolNode*> all;
        std::size_t firstAnyIndex = SIZE_MAX;  // first symbol, function or class: found for any index
        std::unordered_map<std::int32_t, std::size_t> firstOfIndex;  // other scopes: first per index
        void reindex();
    };
    std::unordered_map<std::string, NameEntries> byName;  // filled once indexed

private:
    void indexChild(KVSymbolNode* entry);
};

// First child of `scope` named `name`: any symbol, or a scope declared by a
// function or class, or one whose index equals `index`.
KVSymbolNode* findInScope(KVSymbolScope* scope, const std::string& name, std::int32_t index);
// Destroys every descendant of `scope` and empties its children.
void deleteTree(KVSymbolScope* scope);

class SymTab {
public:
    SymTab();
    ~SymTab();
    SymTab(const SymTab&) = delete;
    SymTab& operator=(const SymTab&) = delete;

    // The symbol pass over one statement or declaration.
    void collect(ASTNode* node);
    void collectInExpression(ASTNode* node);
    void collectAfterHead(ASTNode* node);
    KVSymbolNode* lookup(const std::string& name);
    // A variable of a var statement that the pass refused as declared twice
    // (and reported): the code generator does not report it again.
    bool refused(const VarDeclaration& var) const { return refused_.count(&var) != 0; }
    std::string dumpText() const;
    // The same text written to `out` a piece at a time.
    void printDump(std::FILE* out) const;

    KVSymbolScope* global = nullptr;
    KVSymbolScope* current = nullptr;

private:
    KVSymbolScope* open(const std::string& name, ASTNode* node);
    void close();
    void collectVarStatement(ASTVarStatement* node);
    // Scopes refused by their parent (a second function of the same name):
    // still linked from their node and used, owned here.
    std::vector<KVSymbolScope*> orphans_;
    std::vector<ASTNode*> chain_;  // collectInExpression's chain links
    std::unordered_set<const VarDeclaration*> refused_;
};
