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
#include <string>
#include <vector>

enum TValueType : std::int32_t {
    vtNil, vtBoolean, vtInteger, vtFloat, vtString, vtIdentifier, vtIterator, vtList, vtClass, vtDefault,
};
const char* ValueTypeName(TValueType t);

class TSymbolNode;
using TSymbolList = std::vector<TSymbolNode*>;

class TSymbolNode : public ISyntaxRoot {
public:
    TSymbolNode(std::string name, TNodeType kind, const TToken* token = nullptr);
    ~TSymbolNode() override;
    TSymbolNode(const TSymbolNode&) = delete;
    TSymbolNode& operator=(const TSymbolNode&) = delete;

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
    std::vector<TSymbolNode*> Children;
    TSymbolNode* Left = nullptr;
    TSymbolNode* Right = nullptr;
    TSymbolNode* Parent = nullptr;
    std::string Name;
    std::int32_t ArgCount = 0;
    std::string Signature;
    std::string Description;
    std::string DocTags;
    std::string Value;
    TValueType ValueType = vtNil;
    std::int32_t EndLine = 0;
    std::int32_t EndColumn = 0;
    std::string Operator;
    bool OnMember = false;
    bool IsMethod = false;
    // A copy of the token the node was made from; its Line and Column are
    // the node's start. Held in the node: one allocation less per node.
    std::optional<TToken> Token;
    const TToken* TokenPtr() const { return Token ? &*Token : nullptr; }
    std::string Tag;          // free for the tools
    std::int64_t Data = 0;    // free for the tools
};

const char* NodeTypeCaption(TNodeType kind);

template <class F>
void TSymbolNode::ForEachNode(F&& visit) const {
    std::vector<const TSymbolNode*> work{this};
    while (!work.empty()) {
        const TSymbolNode* n = work.back();
        work.pop_back();
        visit(const_cast<TSymbolNode*>(n));
        if (n->Right) work.push_back(n->Right);
        if (n->Left) work.push_back(n->Left);
        for (auto it = n->Children.rbegin(); it != n->Children.rend(); ++it) work.push_back(*it);
    }
}
