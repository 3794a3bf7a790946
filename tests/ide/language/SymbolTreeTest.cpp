#include "LanguageTestSupport.h"

namespace {

class SymbolTree : public langtest::LanguageTest {};

TEST_F(SymbolTree, IdsAndClones) {
    TSymbolNode a("a", ntIdentifier), b("b", ntIdentifier);
    EXPECT_EQ(b.Id, a.Id + 1);
    std::unique_ptr<TSymbolNode> c(a.Clone());
    EXPECT_GT(c->Id, b.Id);
    EXPECT_EQ(c->Name, "a");
}

TEST_F(SymbolTree, ScopeSearches) {
    auto root = Parse("var x = 1\nclass Player\nend\nfunc update()\n  var y = x\nend\nfunc g()\n  var z = 1\nend\n");
    TSymbolNode* f = root->FindFunctionInScope("Update");
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(f->Name, "update");
    const TSymbolNode* body = f->Children.back();
    const TSymbolNode* y = body->Children[0];
    EXPECT_EQ(y->FindDeclarationInScope("x"), root->Children[0]);
    EXPECT_EQ(y->FindDeclarationInScope("z"), nullptr);
    EXPECT_EQ(root->FindClassInScope("player"), nullptr);
    EXPECT_NE(root->FindClassInScope("Player"), nullptr);
}

TEST_F(SymbolTree, FindNodeAtGivesTheLastDeepestNodeOfTheLine) {
    auto root = Parse("var q = 0\na = b + c\n");
    TSymbolNode* n = root->FindNodeAt(2, 1);
    ASSERT_NE(n, nullptr);
    EXPECT_EQ(n->Kind, ntInfixExpr);
    EXPECT_EQ(root->FindNodeAt(2, 9), n);
    EXPECT_EQ(root->FindNodeAt(40, 1), root.get());
}

TEST_F(SymbolTree, CollectorsWalkOperandsAndChildren) {
    auto root = Parse("class A\n  def init()\n    this.v = 1\n    super.init(1, 2)\n  end\nend\n"
                      "enum E\n  a, b\nend\nconst K = 1\nfunc f()\n  q = r\nend\n");
    TSymbolList l;
    root->CollectDeclarations(l);
    EXPECT_EQ(l.size(), 7u);  // A, init, E, a, b, K, f
    l.clear();
    root->CollectSuperCalls(l);
    ASSERT_EQ(l.size(), 1u);
    EXPECT_EQ(l[0]->Children[0]->Name, "init@2");
    l.clear();
    root->Children[0]->CollectThisFieldAssignments(l);
    EXPECT_EQ(l.size(), 1u);
    l.clear();
    root->CollectIdentifierUses(l);
    std::vector<std::string> names;
    for (auto* n : l) names.push_back(n->Name);
    EXPECT_EQ(names, (std::vector<std::string>{"q", "r"}));
}

}  // namespace
