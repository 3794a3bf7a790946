// The one node class of the IDE's trees over the language: syntax trees of
// source files and the documentation trees of native types and modules. A
// node owns its token, operands and children. Teardown, cloning and every walk
// use a work list of their own, so a tree of any depth (a sum of 100,000
// terms is 100,000 levels deep) costs no stack.
#pragma once

#include "language/KIVOLexer.h"
#include "language/uBaseDefinitions.h"
#include "shell/LanguageServices.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <ostream>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

enum TValueType : std::int32_t {
    vtNil, vtBoolean, vtInteger, vtFloat, vtString, vtIdentifier, vtIterator, vtList, vtClass, vtDefault,
};
const char* ValueTypeName(TValueType t);

class TSymbolNode;
using TSymbolList = std::vector<TSymbolNode*>;

// A text that most nodes leave empty: one pointer while it is, so that the
// many nodes of a syntax tree stay small. Reads as a const std::string.
class TNodeText {
public:
    TNodeText() = default;
    TNodeText(const std::string& s) { *this = s; }
    TNodeText(std::string&& s) { *this = std::move(s); }
    TNodeText(const char* s) { *this = std::string(s); }
    TNodeText(const TNodeText& o) { *this = o.str(); }
    TNodeText(TNodeText&&) noexcept = default;
    TNodeText& operator=(const TNodeText& o) { return *this = o.str(); }
    TNodeText& operator=(TNodeText&&) noexcept = default;
    TNodeText& operator=(const std::string& s) { return *this = std::string(s); }
    TNodeText& operator=(std::string&& s) {
        if (s.empty())
            Text_.reset();
        else if (Text_)
            *Text_ = std::move(s);
        else
            Text_ = std::make_unique<std::string>(std::move(s));
        return *this;
    }
    TNodeText& operator=(const char* s) { return *this = std::string(s); }
    TNodeText& operator+=(std::string_view s) { return *this = str() + std::string(s); }

    const std::string& str() const { return Text_ ? *Text_ : Empty(); }
    operator const std::string&() const { return str(); }
    bool empty() const { return !Text_; }
    std::size_t size() const { return str().size(); }
    void clear() { Text_.reset(); }
    template <class... A>
    std::size_t find(A&&... a) const { return str().find(std::forward<A>(a)...); }
    template <class... A>
    std::size_t rfind(A&&... a) const { return str().rfind(std::forward<A>(a)...); }
    std::string substr(std::size_t pos = 0, std::size_t n = std::string::npos) const { return str().substr(pos, n); }
    const char* c_str() const { return str().c_str(); }

    friend bool operator==(const TNodeText& a, const std::string& b) { return a.str() == b; }
    friend bool operator==(const TNodeText& a, const char* b) { return a.str() == b; }
    friend bool operator==(const TNodeText& a, const TNodeText& b) { return a.str() == b.str(); }
    friend std::string operator+(const std::string& a, const TNodeText& b) { return a + b.str(); }
    friend std::string operator+(const TNodeText& a, const std::string& b) { return a.str() + b; }
    friend std::string operator+(const char* a, const TNodeText& b) { return a + b.str(); }
    friend std::string operator+(const TNodeText& a, const char* b) { return a.str() + b; }
    friend std::ostream& operator<<(std::ostream& out, const TNodeText& t) { return out << t.str(); }

private:
    static const std::string& Empty() {
        static const std::string none;
        return none;
    }
    std::unique_ptr<std::string> Text_;
};

// Block storage for the nodes of one tree. A parse makes its nodes in one
// arena, so that they lie together in the order they were made, cost no
// allocator call each, and go back to the allocator in a few blocks once the
// last of them is freed. The arena lives while its holder or any node made in
// it does; a node taken out of its tree keeps the arena alive.
class TNodeArena {
public:
    // A new arena with one hold, that of the caller.
    static TNodeArena* Create();
    static constexpr std::size_t kBlock = 64 * 1024;
    // Whether a piece of this size is taken from the blocks.
    static constexpr bool Fits(std::size_t size) { return size <= kBlock; }

    void Hold() { ++Holds_; }
    // Drops one hold; the last one gives the blocks back. With a piece, that
    // piece is given up first.
    void Release();
    void Release(void* piece, std::size_t size);
    // A piece that fits, without a hold of its own.
    void* Allocate(std::size_t size);

private:
    TNodeArena() = default;
    ~TNodeArena();
    std::vector<char*> Blocks_;
    char* Next_ = nullptr;
    char* End_ = nullptr;
    std::size_t Holds_ = 1;
};

// Storage from an arena (each allocation holds it) or, without one, from the
// general heap. A list moved or swapped takes its allocator along.
template <class T>
class TNodeAllocator {
public:
    using value_type = T;
    using propagate_on_container_move_assignment = std::true_type;
    using propagate_on_container_swap = std::true_type;
    TNodeAllocator() = default;
    explicit TNodeAllocator(TNodeArena* arena) : Arena(arena) {}
    template <class U>
    TNodeAllocator(const TNodeAllocator<U>& other) : Arena(other.Arena) {}
    // A copy of a list is the copier's, on the general heap.
    TNodeAllocator select_on_container_copy_construction() const { return {}; }

    T* allocate(std::size_t n) {
        if (Arena && TNodeArena::Fits(n * sizeof(T))) {
            T* p = static_cast<T*>(Arena->Allocate(n * sizeof(T)));
            Arena->Hold();
            return p;
        }
        return static_cast<T*>(::operator new(n * sizeof(T)));
    }
    void deallocate(T* p, std::size_t n) {
        if (Arena && TNodeArena::Fits(n * sizeof(T)))
            Arena->Release(p, n * sizeof(T));
        else
            ::operator delete(p);
    }
    template <class U>
    bool operator==(const TNodeAllocator<U>& other) const { return Arena == other.Arena; }

    TNodeArena* Arena = nullptr;
};
using TChildList = std::vector<TSymbolNode*, TNodeAllocator<TSymbolNode*>>;

// Holds an arena from creation to destruction.
class TNodeArenaHold {
public:
    TNodeArenaHold() : Arena(TNodeArena::Create()) {}
    ~TNodeArenaHold() { Arena->Release(); }
    TNodeArenaHold(const TNodeArenaHold&) = delete;
    TNodeArenaHold& operator=(const TNodeArenaHold&) = delete;
    TNodeArena* const Arena;
};

class TSymbolNode : public ISyntaxRoot {
public:
    TSymbolNode(std::string name, TNodeType kind, const TToken* token = nullptr);
    // A node made in an arena, whose list of children is kept there too.
    static TSymbolNode* Make(TNodeArena* arena, std::string name, TNodeType kind, const TToken* token = nullptr);
    ~TSymbolNode() override;
    TSymbolNode(const TSymbolNode&) = delete;
    TSymbolNode& operator=(const TSymbolNode&) = delete;

    // Every node carries a word before it naming its arena (none for a node
    // of the general heap), so that delete gives the memory back either way.
    static void* operator new(std::size_t size);
    static void* operator new(std::size_t size, TNodeArena* arena);
    static void operator delete(void* p, std::size_t size);
    static void operator delete(void* p, TNodeArena* arena);

    // Deep copy with new ids; the caller owns it.
    TSymbolNode* Clone() const;
    // Appends and takes ownership; none is ignored.
    TSymbolNode* AddChild(TSymbolNode* child);
    void SetLeft(TSymbolNode* node);
    void SetRight(TSymbolNode* node);
    // Takes the operand or child out without freeing it.
    TSymbolNode* TakeLeft();
    TSymbolNode* TakeRight();
    TSymbolNode* TakeChild(std::size_t index);

    // Scope chain: the direct children at each level from here to the root.
    TSymbolNode* FindDeclarationInScope(const std::string& name) const;
    TSymbolNode* FindClassInScope(const std::string& name) const;
    TSymbolNode* FindFunctionInScope(const std::string& name) const;  // ASCII case ignored
    TSymbolNode* FindEnclosingClass() const;
    void CollectVisibleDeclarations(TSymbolList& list) const;

    // Pre-order over the subtree (node, children, Left, Right).
    void CollectEnums(TSymbolList& list) const;
    void CollectConstants(TSymbolList& list) const;
    void CollectVarDeclarations(TSymbolList& list) const;
    void CollectFunctions(TSymbolList& list) const;
    void CollectClasses(TSymbolList& list) const;
    void CollectDeclarations(TSymbolList& list) const;
    void CollectSuperCalls(TSymbolList& list) const;
    void CollectIdentifierUses(TSymbolList& list) const;
    void CollectAssignments(TSymbolList& list) const;           // children only
    void CollectThisFieldAssignments(TSymbolList& list) const;  // children only

    TSymbolList GetClassMethods() const;
    TSymbolNode* FindAssignedCall(const std::string& name) const;
    // The deepest (last in pre-order) node whose range holds the place; the
    // root itself when none does.
    TSymbolNode* FindNodeAt(std::int32_t line, std::int32_t column) const;
    std::string ToString() const;

    // Calls visit(node) on every node of the subtree in pre-order.
    template <class F>
    void ForEachNode(F&& visit) const;

    // The links first: a walk of the tree reads one cache line per node.
    TNodeType Kind;
    std::int32_t Id;
    TChildList Children;
    TSymbolNode* Left = nullptr;
    TSymbolNode* Right = nullptr;
    TSymbolNode* Parent = nullptr;
    std::string Name;
    std::int32_t ArgCount = 0;
    TValueType ValueType = vtNil;
    std::int32_t EndLine = 0;
    std::int32_t EndColumn = 0;
    bool OnMember = false;
    bool IsMethod = false;
    // Texts of documentation trees and doc comments, empty on most nodes.
    TNodeText Signature;
    TNodeText Description;
    TNodeText DocTags;
    TNodeText Tag;            // free for the tools
    std::int64_t Data = 0;    // free for the tools
    std::string Value;
    std::string Operator;
    // A copy of the token the node was made from; its Line and Column are
    // the node's start. Held in the node: one allocation less per node.
    std::optional<TToken> Token;
    const TToken* TokenPtr() const { return Token ? &*Token : nullptr; }
};

const char* NodeTypeCaption(TNodeType kind);

// Starts reading a node that a walk will visit soon: a tree that left the
// processor's cache then costs one wait per list of children, not per node.
inline TSymbolNode* PrefetchNode(TSymbolNode* n) {
    __builtin_prefetch(n);
    return n;
}
inline const TSymbolNode* PrefetchNode(const TSymbolNode* n) {
    __builtin_prefetch(n);
    return n;
}

template <class F>
void TSymbolNode::ForEachNode(F&& visit) const {
    std::vector<const TSymbolNode*> work{this};
    while (!work.empty()) {
        const TSymbolNode* n = work.back();
        work.pop_back();
        visit(const_cast<TSymbolNode*>(n));
        if (n->Right) work.push_back(n->Right);
        if (n->Left) work.push_back(n->Left);
        for (auto it = n->Children.rbegin(); it != n->Children.rend(); ++it) work.push_back(PrefetchNode(*it));
    }
}
