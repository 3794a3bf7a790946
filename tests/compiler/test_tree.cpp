/*
 * Checks the syntax tree's nodes by themselves: their ids, defaults, kind numbers, ownership and
 * small lookups. Most tests build nodes with makeNode, which numbers them from a shared counter,
 * and a few parse a short text to confirm that the parser builds the same shapes. The ownership
 * test relies on a counting subclass to see how often a shared node is destroyed.
 */
#include "FrontEndTest.h"

#include <functional>
#include <map>

namespace {

class Tree : public FrontEnd {};

// Counts the destructors that run, to see that a shared node dies once.
int destroyed = 0;
// The override compiles only because the base destructor is virtual, so deleting the node through
// an ASTIdentifier or general node pointer still reaches this count.
struct CountedIdentifier : ASTIdentifier {
    ~CountedIdentifier() override { ++destroyed; }
};

TEST_F(Tree, IdsAreConsecutiveFromTheCounter) {
    auto a = makeNode<ASTIdentifier>();
    auto b = makeNode<ASTInteger>();
    EXPECT_EQ(a->id, 0);
    EXPECT_EQ(b->id, 1);
    // Ids are unique only between resets of this counter: a is still alive with id 0 when the next
    // node gets 0 as well.
    nextNodeId = 0;
    EXPECT_EQ(makeNode<ASTNil>()->id, 0);
}

TEST_F(Tree, ConstructedDefaults) {
    auto map = makeNode<ASTMap>();
    EXPECT_EQ(map->token.line, 0);
    EXPECT_EQ(map->token.column, 0);
    EXPECT_EQ(map->token.type, 8);
    EXPECT_EQ(map->token.text, "");
    EXPECT_TRUE(makeNode<ASTBoolean>()->value);
    auto nil = makeNode<ASTNil>();
    EXPECT_EQ(nil->name, "NiL");
    EXPECT_EQ(nil->token.type, TOKEN_NIL);
    auto self = makeNode<ASTThis>();
    EXPECT_EQ(self->token.type, TOKEN_THIS);
    EXPECT_EQ(self->token.text, "this");
    auto super = makeNode<ASTSuper>();
    EXPECT_EQ(super->token.type, TOKEN_SUPER);
    EXPECT_EQ(super->name, "super");
    // The token's text is made from the value, so -5 gives "-5" without any source text.
    ASTInteger at(-5, 3, 4);
    EXPECT_EQ(at.token.type, TOKEN_INT);
    EXPECT_EQ(at.token.text, "-5");
    EXPECT_EQ(at.value, -5);
    ASTThis here(7, 8);
    EXPECT_EQ(here.token.line, 7);
}

TEST_F(Tree, EveryClassHasItsKind) {
    // Each entry pairs a maker with the number its node must report. The numbers run from 0 to 49
    // without 31 and 44, hence 48 entries. Inserting or reordering kinds shifts the later numbers
    // and fails here.
    const std::vector<std::pair<std::function<NodePtr()>, int>> classes = {
        {[] { return makeNode<ASTInteger>(); }, 0},          {[] { return makeNode<ASTFloat>(); }, 1},
        {[] { return makeNode<ASTBoolean>(); }, 2},          {[] { return makeNode<ASTString>(); }, 3},
        {[] { return makeNode<ASTNil>(); }, 4},              {[] { return makeNode<ASTStructDecl>(); }, 5},
        {[] { return makeNode<ASTFunctionLiteral>(); }, 6},  {[] { return makeNode<ASTFunctionDecl>(); }, 7},
        {[] { return makeNode<ASTEnumStatement>(); }, 8},    {[] { return makeNode<ASTClassDecl>(); }, 9},
        {[] { return makeNode<ASTVarStatement>(); }, 10},    {[] { return makeNode<ASTTypeExpr>(); }, 11},
        {[] { return makeNode<ASTIdentifier>(); }, 12},      {[] { return makeNode<ASTCallExpr>(); }, 13},
        {[] { return makeNode<ASTIndexExpr>(); }, 14},       {[] { return makeNode<ASTPrefixExpr>(); }, 15},
        {[] { return makeNode<ASTPostfixExpr>(); }, 16},     {[] { return makeNode<ASTInfixExpr>(); }, 17},
        {[] { return makeNode<ASTInfixDotExpr>(); }, 18},    {[] { return makeNode<ASTTernaryExpression>(); }, 19},
        {[] { return makeNode<ASTAssignExpr>(); }, 20},      {[] { return makeNode<ASTCaseExpr>(); }, 21},
        {[] { return makeNode<ASTSwitchExpr>(); }, 22},      {[] { return makeNode<ASTExpStmt>(); }, 23},
        {[] { return makeNode<ASTIfThenStmt>(); }, 24},      {[] { return makeNode<ASTForLoopStmt>(); }, 25},
        {[] { return makeNode<ASTForeachLoopStmt>(); }, 26}, {[] { return makeNode<ASTUntilStmt>(); }, 27},
        {[] { return makeNode<ASTWhileStmt>(); }, 28},       {[] { return makeNode<ASTBreakStmt>(); }, 29},
        {[] { return makeNode<ASTContinueStmt>(); }, 30},    {[] { return makeNode<ASTProgram>(); }, 32},
        {[] { return makeNode<ASTImportStatement>(); }, 33}, {[] { return makeNode<ASTUseStatement>(); }, 34},
        {[] { return makeNode<ASTIterator>(); }, 35},        {[] { return makeNode<ASTRefStmt>(); }, 36},
        {[] { return makeNode<ASTReturnStmt>(); }, 37},      {[] { return makeNode<ASTBlockStmt>(); }, 38},
        {[] { return makeNode<ASTConstant>(); }, 39},        {[] { return makeNode<ASTArrayDecl>(); }, 40},
        {[] { return makeNode<ASTArray>(); }, 41},           {[] { return makeNode<ASTList>(); }, 42},
        {[] { return makeNode<ASTMap>(); }, 43},             {[] { return makeNode<ASTThis>(); }, 45},
        {[] { return makeNode<ASTSuper>(); }, 46},           {[] { return makeNode<ASTNativeStd>(); }, 47},
        {[] { return makeNode<ASTExitStmt>(); }, 48},        {[] { return makeNode<ASTTryCatchStmt>(); }, 49},
    };
    EXPECT_EQ(classes.size(), 48u);
    for (const auto& [make, kind] : classes) {
        NodePtr node = make();
        EXPECT_EQ(static_cast<int>(node->kind()), kind);
        // These two look at the table, not the node: they keep an entry from taking one of the
        // numbers left out.
        EXPECT_NE(kind, 31);
        EXPECT_NE(kind, 44);
    }
}

TEST_F(Tree, CompoundAssignmentDeletesItsTargetOnce) {
    destroyed = 0;
    {
        auto assign = makeNode<ASTAssignExpr>();
        auto target = Own<ASTIdentifier>(new CountedIdentifier());
        auto infix = makeNode<ASTInfixExpr>();
        // Two owning pointers now hold one node, as both the target and the left operand of the
        // infix. Both must end up inside assign, which recognizes the sharing when it is
        // destroyed; left apart, each owner would delete the node.
        infix->left = NodePtr(target.get());
        assign->target = std::move(target);
        assign->value = std::move(infix);
        EXPECT_TRUE(assign->sharesTarget());
    }
    // assign died with the block above, so the count is final: 0 would mean a leak and 2 a double
    // delete.
    EXPECT_EQ(destroyed, 1);

    // The parser's own x += 1 shares the node the same way.
    auto program = parse("x += 1");
    auto* stmt = nodeAs<ASTExpStmt>(program->statements.at(0).get());
    auto* assign = nodeAs<ASTAssignExpr>(stmt->expression.get());
    ASSERT_NE(assign, nullptr);
    EXPECT_TRUE(assign->sharesTarget());
    // x += 1 is stored as a plain assignment whose value is an infix expression on x. Only the
    // token still shows the operator as written.
    EXPECT_EQ(assign->op, "=");
    EXPECT_EQ(assign->token.text, "+=");
}

TEST_F(Tree, TokenLiteral) {
    auto program = makeNode<ASTProgram>();
    // A program without statements gives an empty text; otherwise the literal is that of its first
    // statement, here "while".
    EXPECT_EQ(program->tokenLiteral(), "");
    program = parse("while (x) end\nbreak");
    EXPECT_EQ(program->tokenLiteral(), "while");
    EXPECT_EQ(program->statements[1]->tokenLiteral(), "break");
}

TEST_F(Tree, EnumMembersKeepTheirOrderAndRefuseRepeats) {
    auto e = makeNode<ASTEnumStatement>();
    EXPECT_TRUE(e->insert("B", makeNode<ASTInteger>()));
    EXPECT_TRUE(e->insert("A", makeNode<ASTInteger>()));
    // A repeated name is refused and adds no entry, so two remain. They stay in insertion order, B
    // before A, not sorted by name.
    EXPECT_FALSE(e->insert("B", makeNode<ASTInteger>()));
    ASSERT_EQ(e->entries.size(), 2u);
    EXPECT_EQ(e->entries[0].name, "B");
    EXPECT_NE(e->find("A"), nullptr);
    EXPECT_EQ(e->find("C"), nullptr);
}

}  // namespace
