#include "language/SymbolTree.h"

#include "platform/sanitizers.h"

#include <cstddef>
#include <new>
#include <utility>

#if KIVO_ASAN
#include <sanitizer/asan_interface.h>
#define KIVO_POISON(p, n) ASAN_POISON_MEMORY_REGION(p, n)
#define KIVO_UNPOISON(p, n) ASAN_UNPOISON_MEMORY_REGION(p, n)
#else
#define KIVO_POISON(p, n) ((void)(p), (void)(n))
#define KIVO_UNPOISON(p, n) ((void)(p), (void)(n))
#endif

namespace {

std::int32_t NextId = 0;

// The word before each node: its arena, or none.
constexpr std::size_t kNodeHeader = sizeof(TNodeArena*);
static_assert(alignof(TSymbolNode) <= kNodeHeader);
static_assert(alignof(std::max_align_t) % kNodeHeader == 0);
}  // namespace

// Below the allocator's threshold for mapping pages of its own, so blocks
// are reused from parse to parse instead of faulted in again.
static_assert(TNodeArena::kBlock < 128 * 1024);

TNodeArena* TNodeArena::Create() { return new TNodeArena(); }

TNodeArena::~TNodeArena() {
    for (char* b : Blocks_) {
        KIVO_UNPOISON(b, kBlock);
        ::operator delete(b);
    }
}

void TNodeArena::Release() {
    if (--Holds_ == 0) delete this;
}

void TNodeArena::Release(void* piece, std::size_t size) {
    KIVO_POISON(piece, size);
    Release();
}

void* TNodeArena::Allocate(std::size_t size) {
    size = (size + alignof(std::max_align_t) - 1) & ~(alignof(std::max_align_t) - 1);
    if (size > kBlock) throw std::bad_alloc();
    if (std::size_t(End_ - Next_) < size) {
        Blocks_.reserve(Blocks_.size() + 1);
        char* b = static_cast<char*>(::operator new(kBlock));
        Blocks_.push_back(b);
        Next_ = b;
        End_ = b + kBlock;
    }
    void* p = Next_;
    Next_ += size;
    return p;
}

void* TSymbolNode::operator new(std::size_t size) {
    char* p = static_cast<char*>(::operator new(size + kNodeHeader));
    *reinterpret_cast<TNodeArena**>(p) = nullptr;
    return p + kNodeHeader;
}

void* TSymbolNode::operator new(std::size_t size, TNodeArena* arena) {
    if (!arena) return operator new(size);
    char* p = static_cast<char*>(arena->Allocate(size + kNodeHeader));
    *reinterpret_cast<TNodeArena**>(p) = arena;
    arena->Hold();
    return p + kNodeHeader;
}

void TSymbolNode::operator delete(void* p, std::size_t size) {
    if (!p) return;
    char* block = static_cast<char*>(p) - kNodeHeader;
    if (TNodeArena* arena = *reinterpret_cast<TNodeArena**>(block)) {
        // A freed node's memory stays the arena's: keep the address checker
        // seeing a use after free.
        arena->Release(block, size + kNodeHeader);
    } else {
        ::operator delete(block);
    }
}

void TSymbolNode::operator delete(void* p, TNodeArena*) { operator delete(p, sizeof(TSymbolNode)); }

const char* ValueTypeName(TValueType t) {
    static const char* const names[] = {"vtNil",      "vtBoolean",  "vtInteger", "vtFloat", "vtString",
                                        "vtIdentifier", "vtIterator", "vtList",    "vtClass", "vtDefault"};
    return t >= 0 && t <= vtDefault ? names[t] : "";
}

TSymbolNode::TSymbolNode(std::string name, TNodeType kind, const TToken* token)
    : Kind(kind), Id(NextId++), Name(std::move(name)) {
    if (token) Token.emplace(*token);
}

TSymbolNode* TSymbolNode::Make(TNodeArena* arena, std::string name, TNodeType kind, const TToken* token) {
    auto* n = new (arena) TSymbolNode(std::move(name), kind, token);
    n->Children = TChildList(TNodeAllocator<TSymbolNode*>(arena));
    return n;
}

TSymbolNode::~TSymbolNode() {
    // Take the subtree apart level by level: each node freed here has no
    // operands or children left, so no destructor recurses.
    std::vector<TSymbolNode*> work;
    auto detach = [&work](TSymbolNode* n) {
        if (n->Left) work.push_back(std::exchange(n->Left, nullptr));
        if (n->Right) work.push_back(std::exchange(n->Right, nullptr));
        for (auto it = n->Children.rbegin(); it != n->Children.rend(); ++it) work.push_back(PrefetchNode(*it));
        n->Children.clear();
    };
    detach(this);
    while (!work.empty()) {
        TSymbolNode* n = work.back();
        work.pop_back();
        detach(n);
        delete n;
    }
}

TSymbolNode* TSymbolNode::Clone() const {
    auto copyOne = [](const TSymbolNode* src) {
        auto* n = new TSymbolNode(src->Name, src->Kind, src->TokenPtr());
        n->Value = src->Value;
        n->ValueType = src->ValueType;
        n->ArgCount = src->ArgCount;
        n->Signature = src->Signature;
        n->Description = src->Description;
        n->DocTags = src->DocTags;
        n->Tag = src->Tag;
        n->EndLine = src->EndLine;
        n->EndColumn = src->EndColumn;
        n->Operator = src->Operator;
        n->OnMember = src->OnMember;
        n->IsMethod = src->IsMethod;
        n->Data = src->Data;
        return n;
    };
    TSymbolNode* root = copyOne(this);
    std::vector<std::pair<const TSymbolNode*, TSymbolNode*>> work{{this, root}};
    while (!work.empty()) {
        auto [src, dst] = work.back();
        work.pop_back();
        if (src->Left) {
            dst->SetLeft(copyOne(src->Left));
            work.emplace_back(src->Left, dst->Left);
        }
        if (src->Right) {
            dst->SetRight(copyOne(src->Right));
            work.emplace_back(src->Right, dst->Right);
        }
        for (const TSymbolNode* c : src->Children) work.emplace_back(c, dst->AddChild(copyOne(c)));
    }
    return root;
}

TSymbolNode* TSymbolNode::AddChild(TSymbolNode* child) {
    if (child) {
        Children.push_back(child);
        child->Parent = this;
    }
    return child;
}

void TSymbolNode::SetLeft(TSymbolNode* node) {
    delete Left;
    Left = node;
    if (node) node->Parent = this;
}

void TSymbolNode::SetRight(TSymbolNode* node) {
    delete Right;
    Right = node;
    if (node) node->Parent = this;
}

TSymbolNode* TSymbolNode::TakeLeft() {
    TSymbolNode* n = std::exchange(Left, nullptr);
    if (n) n->Parent = nullptr;
    return n;
}

TSymbolNode* TSymbolNode::TakeRight() {
    TSymbolNode* n = std::exchange(Right, nullptr);
    if (n) n->Parent = nullptr;
    return n;
}

TSymbolNode* TSymbolNode::TakeChild(std::size_t index) {
    TSymbolNode* n = Children[index];
    Children.erase(Children.begin() + static_cast<std::ptrdiff_t>(index));
    n->Parent = nullptr;
    return n;
}

TSymbolNode* TSymbolNode::FindDeclarationInScope(const std::string& name) const {
    for (const TSymbolNode* s = this; s; s = s->Parent)
        for (TSymbolNode* c : s->Children)
            if (IsDeclarationKind(c->Kind) && c->Name == name) return c;
    return nullptr;
}

TSymbolNode* TSymbolNode::FindClassInScope(const std::string& name) const {
    for (const TSymbolNode* s = this; s; s = s->Parent)
        for (TSymbolNode* c : s->Children)
            if (c->Kind == ntClass && c->Name == name) return c;
    return nullptr;
}

TSymbolNode* TSymbolNode::FindFunctionInScope(const std::string& name) const {
    for (const TSymbolNode* s = this; s; s = s->Parent)
        for (TSymbolNode* c : s->Children)
            if (c->Kind == ntFunction && SameIgnoringAsciiCase(c->Name, name)) return c;
    return nullptr;
}

TSymbolNode* TSymbolNode::FindEnclosingClass() const {
    for (const TSymbolNode* s = this; s; s = s->Parent)
        if (s->Kind == ntClass) return const_cast<TSymbolNode*>(s);
    return nullptr;
}

void TSymbolNode::CollectVisibleDeclarations(TSymbolList& list) const {
    list.clear();
    for (const TSymbolNode* s = this; s; s = s->Parent)
        for (TSymbolNode* c : s->Children) {
            switch (c->Kind) {
            case ntBlock: case ntInfixDotExpr: case ntNativeStd: case ntInfixExpr: case ntPostfixExpr:
            case ntPrefixExpr:
                break;
            default:
                list.push_back(c);
            }
        }
}

namespace {
template <class Pred>
void CollectWhere(const TSymbolNode& root, TSymbolList& list, Pred pred) {
    root.ForEachNode([&](TSymbolNode* n) {
        if (pred(n)) list.push_back(n);
    });
}

// Children only, pre-order.
template <class F>
void ForEachChildNode(const TSymbolNode& root, F&& visit) {
    std::vector<TSymbolNode*> work(root.Children.rbegin(), root.Children.rend());
    while (!work.empty()) {
        TSymbolNode* n = work.back();
        work.pop_back();
        if (!visit(n)) continue;
        for (auto it = n->Children.rbegin(); it != n->Children.rend(); ++it) work.push_back(*it);
    }
}
}  // namespace

void TSymbolNode::CollectEnums(TSymbolList& l) const { CollectWhere(*this, l, [](auto* n) { return n->Kind == ntEnum; }); }
void TSymbolNode::CollectConstants(TSymbolList& l) const {
    CollectWhere(*this, l, [](auto* n) { return n->Kind == ntConstant; });
}
void TSymbolNode::CollectVarDeclarations(TSymbolList& l) const {
    CollectWhere(*this, l, [](auto* n) { return n->Kind == ntVarDeclaration; });
}
void TSymbolNode::CollectFunctions(TSymbolList& l) const {
    CollectWhere(*this, l, [](auto* n) { return n->Kind == ntFunction; });
}
void TSymbolNode::CollectClasses(TSymbolList& l) const {
    CollectWhere(*this, l, [](auto* n) { return n->Kind == ntClass; });
}
void TSymbolNode::CollectDeclarations(TSymbolList& l) const {
    CollectWhere(*this, l, [](auto* n) {
        return IsDeclarationKind(n->Kind);
    });
}
void TSymbolNode::CollectSuperCalls(TSymbolList& l) const {
    CollectWhere(*this, l, [](auto* n) {
        return n->Kind == ntSuper && !n->Children.empty() && n->Children[0]->Kind == ntCallExpr;
    });
}
void TSymbolNode::CollectIdentifierUses(TSymbolList& l) const {
    CollectWhere(*this, l, [](auto* n) {
        if (n->Kind != ntIdentifier || !n->Parent) return false;
        if (n->Parent->Kind == ntInfixDotExpr || n->Parent->Kind == ntIndexExpr) return false;
        return !n->Parent->Parent || n->Parent->Parent->Kind != ntInfixDotExpr;
    });
}

void TSymbolNode::CollectAssignments(TSymbolList& l) const {
    if (Kind == ntAssignExpr) l.push_back(const_cast<TSymbolNode*>(this));
    ForEachChildNode(*this, [&](TSymbolNode* n) {
        if (n->Kind == ntAssignExpr) l.push_back(n);
        return true;
    });
}

void TSymbolNode::CollectThisFieldAssignments(TSymbolList& l) const {
    ForEachChildNode(*this, [&](TSymbolNode* n) {
        if (n->Kind == ntAssignExpr) {
            const TSymbolNode* t = n->Left;
            if (t && t->Kind == ntInfixDotExpr && t->Left && t->Left->Kind == ntThis && t->Right &&
                t->Right->Kind == ntIdentifier)
                l.push_back(n);
            return false;
        }
        return true;
    });
}

TSymbolList TSymbolNode::GetClassMethods() const {
    TSymbolList out;
    if (Kind != ntClass) return out;
    for (TSymbolNode* c : Children)
        if (c->Kind == ntMethod) out.push_back(c);
    return out;
}

TSymbolNode* TSymbolNode::FindAssignedCall(const std::string& name) const {
    // Pre-order over the children: the first function whose body assigns a
    // call to the name answers.
    TSymbolNode* found = nullptr;
    auto searchFunction = [&name](const TSymbolNode& fn) -> TSymbolNode* {
        TSymbolNode* hit = nullptr;
        ForEachChildNode(fn, [&](TSymbolNode* n) {
            if (hit) return false;
            if (n->Kind == ntAssignExpr && n->Left && n->Left->Name == name && n->Right &&
                n->Right->Kind == ntCallExpr)
                hit = n->Right;
            return !hit;
        });
        return hit;
    };
    if (Kind == ntFunction) found = searchFunction(*this);
    if (found) return found;
    ForEachChildNode(*this, [&](TSymbolNode* n) {
        if (found) return false;
        if (n->Kind == ntFunction) found = searchFunction(*n);
        return !found;
    });
    return found;
}

TSymbolNode* TSymbolNode::FindNodeAt(std::int32_t line, std::int32_t column) const {
    TSymbolNode* result = nullptr;
    ForEachNode([&](TSymbolNode* n) {
        if (!n->Token) return;
        const std::int32_t s = n->Token->Line, c = n->Token->Column;
        if (s > line || line > n->EndLine) return;
        if ((line == s && column >= c) || (line == n->EndLine && column <= n->EndColumn) || (s < line && line < n->EndLine))
            result = n;
    });
    if (!result && !Parent) return const_cast<TSymbolNode*>(this);
    return result;
}

std::string TSymbolNode::ToString() const {
    std::string s = Name + " [" + NodeTypeName(Kind) + "]";
    if (!Value.empty()) s += " Value: " + Value;
    s += std::string(" Value Type: ") + ValueTypeName(ValueType);
    if (!Description.empty()) s += " Desc: " + Description;
    if (Parent)
        s += " >> Parent: |" + Parent->Name + " |";
    else
        s += " **NO TIENE PARENT** ";
    if (Token) {
        s += " Location: (Line: " + std::to_string(Token->Line) + ", Col: " + std::to_string(Token->Column) +
             " to Line: " + std::to_string(Token->Line) + ", Col: " + std::to_string(Token->EndColumn) + ")";
    }
    return s;
}

const char* NodeTypeCaption(TNodeType kind) {
    switch (kind) {
    case ntConstant: return "Constant";
    case ntVarDeclaration: return "Variable";
    case ntFunction: return "Function";
    case ntBlock: return "Block";
    case ntClass: return "Class";
    case ntMethod: return "Method";
    case ntMethodOperator: return "Operator";
    case ntProperty: return "Property";
    case ntEnum: return "Enum";
    case ntEnumMember: return "Enum Member";
    case ntModule: return "Module";
    case ntStruct: return "Struct";
    default: return "Text";
    }
}
