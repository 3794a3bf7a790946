// The syntax tree: the abstract base ASTNode, the two intermediate bases and the
// 48 node classes. A node owns the children its fields link to; children are
// released without recursion, so any tree shape can be destroyed safely.
#pragma once

#include "KVToken.h"

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

class ASTNode;
class KVSymbolNode;
class PrintOut;

// Program-wide node-id counter; the driver resets it after each compilation.
extern std::int32_t nextNodeId;

// Deletes a node. While another node's children are being released, the node is
// queued instead, so deleting a deep tree never nests destructors.
struct NodeDeleter {
    void operator()(ASTNode* node) const noexcept;
};

template <class T>
using Own = std::unique_ptr<T, NodeDeleter>;
using NodePtr = Own<ASTNode>;

enum class NodeKind : std::int32_t {
    Integer = 0,
    Float = 1,
    Boolean = 2,
    String = 3,
    Nil = 4,
    StructDecl = 5,
    FunctionLiteral = 6,
    FunctionDecl = 7,
    EnumStatement = 8,
    ClassDecl = 9,
    VarStatement = 10,
    TypeExpr = 11,
    Identifier = 12,
    CallExpr = 13,
    IndexExpr = 14,
    PrefixExpr = 15,
    PostfixExpr = 16,
    InfixExpr = 17,
    InfixDotExpr = 18,
    TernaryExpression = 19,
    AssignExpr = 20,
    CaseExpr = 21,
    SwitchExpr = 22,
    ExpStmt = 23,
    IfThenStmt = 24,
    ForLoopStmt = 25,
    ForeachLoopStmt = 26,
    UntilStmt = 27,
    WhileStmt = 28,
    BreakStmt = 29,
    ContinueStmt = 30,
    Program = 32,
    ImportStatement = 33,
    UseStatement = 34,
    Iterator = 35,
    RefStmt = 36,
    ReturnStmt = 37,
    BlockStmt = 38,
    Constant = 39,
    ArrayDecl = 40,
    Array = 41,
    List = 42,
    Map = 43,
    This = 45,
    Super = 46,
    NativeStd = 47,
    ExitStmt = 48,
    TryCatchStmt = 49,
};

class ASTNode {
public:
    ASTNode() : id(nextNodeId++) {}
    virtual ~ASTNode() = default;
    ASTNode(const ASTNode&) = delete;
    ASTNode& operator=(const ASTNode&) = delete;

    // Nodes come from pools of their size: a large program's tree is a few
    // hundred thousand of them, made and released in bursts.
    static void* operator new(std::size_t size);
    static void operator delete(void* p, std::size_t size) noexcept;

    virtual std::string tokenLiteral() const = 0;
    // Source-like text of the node and its subtree.
    virtual std::string toString() const;
    // Graphviz lines of the node and its subtree; a complete graph for ASTProgram.
    virtual std::string toGraphviz() const;
    virtual NodeKind kind() const = 0;
    // The token that places the node in the source; null for the program.
    virtual const Token* sourceToken() const { return nullptr; }

    // The printers' per-class pieces; the walk over the tree is iterative.
    virtual void writeText(PrintOut& out) const = 0;
    virtual void writeGraphviz(PrintOut& out) const = 0;

    std::int32_t id;
    KVSymbolNode* scope = nullptr;  // not owned; set by the symbol pass
};

// The node as class T when it is one, else null.
template <class T>
T* nodeAs(ASTNode* node) {
    return node && node->kind() == T::Kind ? static_cast<T*>(node) : nullptr;
}
template <class T>
const T* nodeAs(const ASTNode* node) {
    return node && node->kind() == T::Kind ? static_cast<const T*>(node) : nullptr;
}
template <class T>
bool nodeIs(const ASTNode* node) {
    return node && node->kind() == T::Kind;
}

class ASTExpression : public ASTNode {
public:
    std::string tokenLiteral() const override { return token.text; }
    const Token* sourceToken() const override { return &token; }
    Token token;
};

class ASTStatement : public ASTNode {
public:
    std::string tokenLiteral() const override { return token.text; }
    const Token* sourceToken() const override { return &token; }
    Token token;
};

#define KV_AST_NODE(Name)                                                  \
public:                                                                    \
    static constexpr NodeKind Kind = NodeKind::Name;                       \
    NodeKind kind() const override { return Kind; }                        \
    void writeText(PrintOut& out) const override;                          \
    void writeGraphviz(PrintOut& out) const override;

// ---- leaves -------------------------------------------------------------

class ASTInteger : public ASTExpression {
    KV_AST_NODE(Integer)
    ASTInteger() = default;
    explicit ASTInteger(std::int64_t v) : value(v) {}
    // An integer literal at a position: token type integer, text the decimal value.
    ASTInteger(std::int64_t v, std::int32_t line, std::int32_t column);
    std::int64_t value = 0;
};

class ASTFloat : public ASTExpression {
    KV_AST_NODE(Float)
    double value = 0.0;
};

class ASTBoolean : public ASTExpression {
    KV_AST_NODE(Boolean)
    bool value = true;
};

class ASTString : public ASTExpression {
    KV_AST_NODE(String)
    std::string value;
};

class ASTNil : public ASTExpression {
    KV_AST_NODE(Nil)
    ASTNil();
    std::string name = "NiL";
};

class ASTIdentifier : public ASTExpression {
    KV_AST_NODE(Identifier)
    std::string name;
};

class ASTNativeStd : public ASTExpression {
    KV_AST_NODE(NativeStd)
    std::string name;
};

class ASTThis : public ASTExpression {
    KV_AST_NODE(This)
    ASTThis();
    ASTThis(std::int32_t line, std::int32_t column);
    std::string name = "this";
};

class ASTSuper : public ASTExpression {
    KV_AST_NODE(Super)
    ASTSuper();
    std::string name = "super";
    NodePtr member;  // an ASTIdentifier or an ASTCallExpr
};

// ---- blocks and declarations used by other classes ------------------------

class ASTBlockStmt : public ASTStatement {
    KV_AST_NODE(BlockStmt)
    std::vector<NodePtr> statements;
};

struct VarDeclaration {
    std::string name;
    NodePtr value;  // initial value, ASTArrayDecl, ASTIterator or the integer 0
};

class ASTVarStatement : public ASTStatement {
    KV_AST_NODE(VarStatement)
    std::vector<VarDeclaration> variables;
};

// ---- expressions ----------------------------------------------------------

class ASTTypeExpr : public ASTExpression {
    KV_AST_NODE(TypeExpr)
    NodePtr expression;
};

class ASTPrefixExpr : public ASTExpression {
    KV_AST_NODE(PrefixExpr)
    std::string op;
    NodePtr operand;
};

class ASTPostfixExpr : public ASTExpression {
    KV_AST_NODE(PostfixExpr)
    std::string op;  // "++" or "--"
    NodePtr operand;
    bool afterDot = false;  // the operator applies to a property
};

class ASTInfixExpr : public ASTExpression {
    KV_AST_NODE(InfixExpr)
    NodePtr left;
    std::string op;
    NodePtr right;
};

class ASTInfixDotExpr : public ASTExpression {
    KV_AST_NODE(InfixDotExpr)
    NodePtr left;   // the object
    NodePtr right;  // the member: identifier, call or index expression
};

class ASTTernaryExpression : public ASTExpression {
    KV_AST_NODE(TernaryExpression)
    NodePtr condition;
    NodePtr thenValue;
    NodePtr elseValue;
};

// A compound assignment's value is an ASTInfixExpr whose left operand is the
// target itself; the target is then owned through the infix expression only.
// Code that replaces either link must keep that in mind (see sharesTarget).
class ASTAssignExpr : public ASTExpression {
    KV_AST_NODE(AssignExpr)
    ~ASTAssignExpr() override;
    NodePtr target;
    std::string op;  // "=" once parsed
    NodePtr value;
    bool sharesTarget() const;
};

class ASTCallExpr : public ASTExpression {
    KV_AST_NODE(CallExpr)
    NodePtr callee;
    std::vector<NodePtr> arguments;
};

class ASTIndexExpr : public ASTExpression {
    KV_AST_NODE(IndexExpr)
    NodePtr base;
    std::vector<NodePtr> indexes;  // one per bracket pair
};

class ASTList : public ASTExpression {
    KV_AST_NODE(List)
    std::vector<NodePtr> elements;
};

class ASTArray : public ASTExpression {
    KV_AST_NODE(Array)
    std::vector<NodePtr> elements;
};

class ASTMap : public ASTExpression {
    KV_AST_NODE(Map)
    std::vector<NodePtr> keys;
    std::vector<NodePtr> values;  // parallel to keys
};

class ASTFunctionLiteral : public ASTExpression {
    KV_AST_NODE(FunctionLiteral)
    std::vector<Own<ASTIdentifier>> parameters;
    Own<ASTBlockStmt> body;
};

class ASTFunctionDecl : public ASTExpression {
    KV_AST_NODE(FunctionDecl)
    std::string name;
    std::vector<Own<ASTIdentifier>> parameters;
    Own<ASTBlockStmt> body;
    bool isDef = false;          // declared with `def` (or an operator)
    bool isInitializer = false;  // a `def init`, renamed "init@N"
    std::int32_t isPrivate = 0;  // 0 or 1
};

class ASTCaseExpr : public ASTExpression {
    KV_AST_NODE(CaseExpr)
    bool isDefault = false;
    std::vector<NodePtr> values;
    Own<ASTBlockStmt> block;
};

class ASTIterator : public ASTExpression {
    KV_AST_NODE(Iterator)
    std::string name;      // the loop variable
    NodePtr access;        // reads the current element
    NodePtr collection;
    Own<ASTVarStatement> indexDeclaration;
};

class ASTArrayDecl : public ASTExpression {
    KV_AST_NODE(ArrayDecl)
    std::string name;
    std::vector<NodePtr> dimensions;
};

// ---- statements -------------------------------------------------------------

class ASTExpStmt : public ASTStatement {
    KV_AST_NODE(ExpStmt)
    NodePtr expression;
};

class ASTReturnStmt : public ASTStatement {
    KV_AST_NODE(ReturnStmt)
    NodePtr value;  // none for a bare return
};

class ASTExitStmt : public ASTStatement {
    KV_AST_NODE(ExitStmt)
    NodePtr value;
};

class ASTBreakStmt : public ASTStatement {
    KV_AST_NODE(BreakStmt)
};

class ASTContinueStmt : public ASTStatement {
    KV_AST_NODE(ContinueStmt)
};

class ASTRefStmt : public ASTStatement {
    KV_AST_NODE(RefStmt)
    ASTIdentifier identifier;  // part of the statement, not a separate child
    NodePtr value;
};

class ASTUseStatement : public ASTStatement {
    KV_AST_NODE(UseStatement)
    std::vector<std::string> modules;
};

class ASTImportStatement : public ASTStatement {
    KV_AST_NODE(ImportStatement)
    std::string path;
};

class ASTTryCatchStmt : public ASTStatement {
    KV_AST_NODE(TryCatchStmt)
    Own<ASTBlockStmt> tryBlock;
    Own<ASTVarStatement> catchDeclaration;
    Own<ASTBlockStmt> catchBlock;
};

class ASTIfThenStmt : public ASTStatement {
    KV_AST_NODE(IfThenStmt)
    std::vector<NodePtr> conditions;
    std::vector<Own<ASTBlockStmt>> blocks;  // parallel to conditions
    Own<ASTBlockStmt> elseBlock;
};

class ASTSwitchExpr : public ASTStatement {
    KV_AST_NODE(SwitchExpr)
    NodePtr subject;
    std::vector<Own<ASTCaseExpr>> cases;
};

class ASTForLoopStmt : public ASTStatement {
    KV_AST_NODE(ForLoopStmt)
    NodePtr init;            // var statement, expression, or ASTNil when empty
    NodePtr condition;
    NodePtr step;            // expression, or ASTNil when empty
    NodePtr elforCondition;  // the optional fourth clause
    Own<ASTBlockStmt> body;
    Own<ASTBlockStmt> elforBlock;
};

class ASTForeachLoopStmt : public ASTStatement {
    KV_AST_NODE(ForeachLoopStmt)
    Own<ASTVarStatement> declaration;  // its first value is the ASTIterator
    std::string indexName;
    Own<ASTBlockStmt> body;
};

class ASTWhileStmt : public ASTStatement {
    KV_AST_NODE(WhileStmt)
    NodePtr condition;
    Own<ASTBlockStmt> body;
};

class ASTUntilStmt : public ASTStatement {
    KV_AST_NODE(UntilStmt)
    NodePtr condition;
    Own<ASTBlockStmt> body;
};

class ASTConstant : public ASTStatement {
    KV_AST_NODE(Constant)
    std::string name;
    NodePtr value;
};

struct EnumEntry {
    std::string name;
    NodePtr value;
};

// Members keep the order in which they were written; add them with insert()
// so that the name index stays right.
class ASTEnumStatement : public ASTStatement {
    KV_AST_NODE(EnumStatement)
    std::string name;
    std::vector<EnumEntry> entries;
    // False (and nothing stored) when the name is already a member.
    bool insert(std::string memberName, NodePtr value);
    const EnumEntry* find(std::string_view memberName) const;

private:
    std::unordered_map<std::string, std::size_t> index_;
};

struct StructField {
    std::string name;
    NodePtr defaultValue;
};

class ASTStructDecl : public ASTStatement {
    KV_AST_NODE(StructDecl)
    std::string name;
    std::vector<StructField> fields;
};

class ASTClassDecl : public ASTStatement {
    KV_AST_NODE(ClassDecl)
    std::string name;
    std::vector<std::string> privateNames;
    std::vector<Own<ASTFunctionDecl>> methods;
    NodePtr superclass;  // ASTIdentifier, or ASTNil when the class names none
};

// The root; the only node without a token.
class ASTProgram : public ASTNode {
    KV_AST_NODE(Program)
    std::string tokenLiteral() const override;
    std::vector<NodePtr> statements;
};

#undef KV_AST_NODE

// Builds a node of class T carrying a copy of `token`.
template <class T>
Own<T> makeNode(const Token& token) {
    Own<T> node(new T());
    node->token = token;
    return node;
}
template <class T>
Own<T> makeNode() {
    return Own<T>(new T());
}
