/*
 * Checks the symbol tree on its own: node ids and clones, searches by scope and by position, the
 * collectors, and how long nodes live. Apart from the first test, each one parses a short program
 * and compares the nodes it gets with the tree by pointer, name or kind. Child indexes in the
 * checks follow the order of the source text, so a changed program text needs new indexes.
 */
#include "LanguageTestSupport.h"

namespace {

class SymbolTree : public langtest::LanguageTest {};

TEST_F(SymbolTree, IdsAndClones) {
    TSymbolNode a("a", ntIdentifier), b("b", ntIdentifier);
    // Ids are handed out in order of construction, so two nodes made one after the other differ by
    // 1. The clone is a later node and gets an id of its own.
    EXPECT_EQ(b.Id, a.Id + 1);
    std::unique_ptr<TSymbolNode> c(a.Clone());
    EXPECT_GT(c->Id, b.Id);
    EXPECT_EQ(c->Name, "a");
}

TEST_F(SymbolTree, ScopeSearches) {
    auto root = Parse("var x = 1\nclass Player\nend\nfunc update()\n  var y = x\nend\nfunc g()\n  var z = 1\nend\n");
    // Functions are found whatever the case of the name, classes only by exact case, as the two
    // class searches below show.
    TSymbolNode* f = root->FindFunctionInScope("Update");
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(f->Name, "update");
    const TSymbolNode* body = f->Children.back();
    const TSymbolNode* y = body->Children[0];
    // The search climbs from the body of update to the root and finds x there; z is local to g and
    // stays out of reach.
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
    // The column does not choose between nodes of a line: columns 1 and 9 give the same node. A
    // line past the end gives the root.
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

// A parse keeps its nodes and their lists of children in one arena. A node
// taken out of its tree lives on after the tree and its parser are gone, also
// when it moves into another parse's tree; a list of children longer than an
// arena block goes to the general heap.
TEST_F(SymbolTree, NodesOfAParseOutliveTheirTree) {
    std::unique_ptr<TSymbolNode> kept;
    std::unique_ptr<TSymbolNode> other = Parse("func g()\nend\n");
    {
        auto root = Parse("func f(a)\n  return a + 2\nend\nvar x = 3\n");
        kept.reset(root->TakeChild(0));
        // Taking f moved x up to index 0, so the same index now yields the variable.
        other->Children[0]->AddChild(root->TakeChild(0));
        other->Children[0]->SetLeft(Parse("var w = 5\n")->TakeChild(0));
    }
    EXPECT_EQ(kept->Name, "f");
    EXPECT_EQ(kept->Children.back()->Children[0]->Kind, ntReturn);
    kept->AddChild(new TSymbolNode("z", ntIdentifier));
    // After the swap kept owns g, and other owns the former children of f with z at the end.
    // Freeing other must therefore leave g, x and w alone.
    std::swap(kept->Children, other->Children);
    EXPECT_EQ(other->Children.back()->Name, "z");
    EXPECT_EQ(kept->Children[0]->Children.back()->Name, "x");
    EXPECT_EQ(kept->Children[0]->Left->Name, "w");
    other.reset();
    EXPECT_EQ(kept->Children[0]->Left->Name, "w");

    std::string many;
    for (int i = 0; i < 10000; ++i) many += "var v" + std::to_string(i) + " = " + std::to_string(i) + "\n";
    auto wide = Parse(many);
    ASSERT_EQ(wide->Children.size(), 10000u);
    EXPECT_EQ(wide->Children[9999]->Name, "v9999");
    kept->AddChild(wide->TakeChild(9999));
    wide.reset();
    EXPECT_EQ(kept->Children.back()->Name, "v9999");
}

}  // namespace
