/*
 * Parses short sources and checks the trees, the diagnostics and how the parser recovers from a
 * mistake. Expression trees are turned into one string by Shape and compared whole; statement
 * tests walk the children of the root. Node pointers are borrowed from the root, which has to
 * outlive them. Diagnostics carries warnings such as an empty block as well, and both it and
 * Errors run on until SetUp is called, which is why loops over sources call it first.
 */
#include "LanguageTestSupport.h"

#include <functional>

namespace {

class KivoParser : public langtest::LanguageTest {};

// The first statement's node.
TSymbolNode* First(const std::unique_ptr<TSymbolNode>& root) {
    // The null for an empty program is safe to hand to Shape, which prints it as "none".
    return root->Children.empty() ? nullptr : root->Children[0];
}

// A compact form of an expression tree: Expr(+ a b) and so on.
std::string Shape(const TSymbolNode* n) {
    // Recursion goes as deep as the tree, so this suits short expressions and not the sums of the
    // last test.
    if (!n) return "none";
    switch (n->Kind) {
    case ntInfixExpr: return "(" + n->Operator + " " + Shape(n->Left) + " " + Shape(n->Right) + ")";
    case ntAssignExpr: return "(= " + Shape(n->Left) + " " + Shape(n->Right) + ")";
    case ntInfixDotExpr: return "(. " + Shape(n->Left) + " " + Shape(n->Right) + ")";
    // The "m" shows that the operator applies to a member: a.b++ gives (post++m (. a b)).
    case ntPostfixExpr: return "(post" + n->Operator + (n->OnMember ? "m " : " ") + Shape(n->Left) + ")";
    case ntInteger: case ntFloat: case ntString: return n->Value;
    // Nodes without a case of their own show their name, followed by their children in brackets if
    // they have some. This covers variables, arrays, maps and indexing.
    default: {
        std::string s = n->Name;
        if (!n->Children.empty()) {
            s = "[" + s;
            for (auto* c : n->Children) s += " " + Shape(c);
            s += "]";
        }
        return s;
    }
    }
}

// Several forms are rewritten while parsing. "x += 2" becomes an assignment of x + 2, chained
// indexes collect under one IndexExpr behind their base, and a.(x) gives the same tree as a.x.
// Empty braces are a map, braces with plain values an array, and a map lists keys and values in
// turn.
TEST_F(KivoParser, ExpressionShapes) {
    struct Case {
        const char* Source;
        const char* Shape;
    } cases[] = {
        {"1 + 2 * 3", "(+ 1 (* 2 3))"},
        {"a - b - c", "(- (- a b) c)"},
        {"a = b = c", "(= a (= b c))"},
        {"a and b or c", "(or (and a b) c)"},
        {"x += 2", "(= x (+ x 2))"},
        {"a.b++", "(post++m (. a b))"},
        {"a.b.c", "(. (. a b) c)"},
        {"a[1][2]", "[IndexExpr a 1 2]"},
        {"{}", "Map"},
        {"{1}", "[Array 1]"},
        {"{1, 2}", "[Array 1 2]"},
        {"{1: 2, 3: 4}", "[Map 1 2 3 4]"},
        {"a.(x)", "(. a x)"},
    };
    for (const Case& c : cases) {
        // Drops the diagnostics of the previous source; the fixture runs this by itself just once
        // per test.
        SetUp();
        auto root = Parse(c.Source);
        EXPECT_EQ(Shape(First(root)), c.Shape) << c.Source;
        EXPECT_TRUE(Errors().empty()) << c.Source << ": " << testing::PrintToString(Errors());
    }
}

// The order of the messages is part of the expectation. One mistake may give several: when a
// construct is abandoned, its "end" is left over and reported as an invalid expression of its own.
// The checks on self-comparison and argument count apply to plain names, so x.a == x.a and
// obj.rgb(1) pass. At the end of the text the offending token has an empty text, hence the
// messages that stop short or show "".
TEST_F(KivoParser, DiagnosticsWithTheirTexts) {
    struct Case {
        std::string Source;
        std::vector<std::string> Diagnostics;
    } cases[] = {
        {"end", {"1:1 Invalid expression: end"}},
        {"x == x", {"1:3 Comparison of variable \"x\" with itself."}},
        {"x.a == x.a", {}},
        {"print(1, 2)", {}},
        {"rgb(1, 2)", {"1:4 Incorrect number of parameters when calling function: rgb"}},
        {"rgb()", {"1:4 Incorrect number of parameters when calling function: rgb"}},
        {"obj.rgb(1)", {}},
        {"func f()\n  this\nend", {"2:3 Cannot use \"this\" outside a class method"}},
        {"if (x = 1) then\n  y = 2\nend",
         {"1:7 An assignment (=) was found in a conditional context. Perhaps you meant a comparison (==)?"}},
        {"switch (x)\ndefault: y = 1\ndefault: y = 2\nend",
         {"4:1 A \"select\" statement can only have one default option"}},
        {"func f()\n  if (a) then\n    b = 1\n  else if (c) then\n    d = 1\n  end\nend",
         {"1:1 Missing \"end\" at the end of function \"f\" (check the \"else if\" on line 4: in KIVO it is \"elsif\")"}},
        // "do" and "ref" are KivoCompiler's keywords too.
        {"var do = 1",
         {"1:1 An identifier was expected in the variable declaration", "1:5 Invalid expression: do",
          "1:5 Syntax error found, recovering..."}},
        {"ref b = a", {"1:1 Invalid expression: ref", "1:1 Syntax error found, recovering..."}},
        // KivoCompiler refuses these at once; the model said nothing.
        {"x = a +\n", {"1:7 An expression was expected after the operator"}},
        {"x = [1, 2\ny = 1", {"2:1 Expected \"]\" not: y"}},
        {"a.\"s\"", {"1:3 Expected identifier in property name."}},
        {"a.[1]", {"1:3 Expected identifier in property name."}},
        {"func f\n  x = 1\nend",
         {"2:3 Expected \"(\" after the function name, not \"x\"", "1:6 Syntax error found, recovering...",
          "3:1 Invalid expression: end"}},
        {"x = fn(a) y = 1 end",
         {"1:11 Expected \":\" after the parameters of \"fn\", not \"y\"", "1:17 Invalid expression: end"}},
        {"switch (x)\ncase 1 y = 1\nend", {"2:8 Expected \":\" not: y", "3:1 Invalid expression: end"}},
        {"", {}},
        {"f(1,", {"1:4 Invalid expression: ", "1:4 Invalid parameter list",
                  "1:4 Invalid function parameters, expected \")\" not \"\""}},
        {"func f(a\n  x = 1\nend", {"2:3 Expected \")\" after the parameters, not \"x\""}},
        {"x = fn a: y end",
         {"1:8 Expected \"(\" after \"fn\", not \"a\"", "1:5 Syntax error found, recovering...",
          "1:13 Invalid expression: end"}},
        {"class A\n  operator % (a, b)\n  end\nend",
         {"2:19 Operator cannot be overloaded", "2:19 Unexpected token in class body: \")\"",
          "4:1 Invalid expression: end"}},
    };
    for (const Case& c : cases) {
        SetUp();
        Parse(c.Source);
        EXPECT_EQ(Diagnostics(), c.Diagnostics) << c.Source;
    }
}

TEST_F(KivoParser, AnOperatorBeforeEndLeavesTheBlockItsEnd) {
    // The single error also shows that the first "end" still closed f: had the operator swallowed
    // it, g would have been parsed inside f and its block would have lacked an end.
    Parse("func f()\n  x = a +\nend\nfunc g()\n  y = 1\nend\n");
    EXPECT_EQ(Errors(), (std::vector<std::string>{"2:9 An expression was expected after the operator"}));
    // A recovery that skips to an "end" or ")" leaves it to the construct around.
    const std::pair<const char*, std::vector<std::string>> cases[] = {
        {"func f()\n  x = (1\nend\n", {"3:1 Expected \")\" not: end", "2:8 Syntax error found, recovering..."}},
        {"func f()\n  print(x +)\nend\n", {"2:12 Invalid expression: )"}},
    };
    for (const auto& [text, errors] : cases) {
        SetUp();
        Parse(text);
        EXPECT_EQ(Errors(), errors) << text;
    }
}

TEST_F(KivoParser, Statements) {
    // One var statement with two names gives two nodes. The root's children are therefore a, b, K,
    // N, S, the two imports at 5 and 6, the foreach at 7 and the class at 8.
    auto root = Parse("var a = 1, b[3]\nconst K = -5\nconst N = not true\nconst S = 1 + 2\n"
                      "import \"lib\"\nimport \"m.KVO\"\nforeach (var v in [1, 2])\n  print(v)\nend\n"
                      "class P : Base\n  private hp, mp\n  def init(x)\n    this.hp = x\n  end\n"
                      "  def private hidden()\n  end\n  operator - (a)\n    return 0\n  end\nend\n");
    ASSERT_GE(root->Children.size(), 7u);
    EXPECT_EQ(root->Children[0]->Name, "a");
    EXPECT_EQ(root->Children[1]->Name, "b");
    EXPECT_EQ(root->Children[1]->Children[0]->Kind, ntArray);
    const TSymbolNode* k = root->Children[2];
    // A sign or a "not" before a literal is folded into the constant's value. 1 + 2 is not: S
    // keeps an empty value and the default type.
    EXPECT_EQ(k->Value, "-5");
    EXPECT_EQ(k->ValueType, vtInteger);
    EXPECT_EQ(root->Children[3]->Value, "false");
    EXPECT_EQ(root->Children[4]->ValueType, vtDefault);
    EXPECT_TRUE(root->Children[4]->Value.empty());
    // A foreach is wrapped in a block of two nodes. The first has a generated name, and the loop's
    // second child refers to it by that same name.
    const TSymbolNode* block = root->Children[7];
    ASSERT_EQ(block->Kind, ntBlock);
    EXPECT_EQ(block->Children[0]->Name.rfind("@foreach_target_", 0), 0u);
    EXPECT_EQ(block->Children[1]->Kind, ntForeachStmt);
    EXPECT_EQ(block->Children[1]->Children[1]->Name, block->Children[0]->Name);
    const TSymbolNode* cls = root->Children[8];
    ASSERT_EQ(cls->Kind, ntClass);
    // The private fields hp and mp are not among the methods, which come in source order: init,
    // hidden and the operator. A minus with a single parameter is stored as negation.
    TSymbolList methods = cls->GetClassMethods();
    ASSERT_EQ(methods.size(), 3u);
    EXPECT_EQ(methods[2]->Name, "@opNEGATION");
    EXPECT_EQ(methods[1]->Name, "hidden");
    // Only the empty method body warns.
    EXPECT_EQ(Diagnostics(), (std::vector<std::string>{"15:22 Empty code block detected."}));
}

TEST_F(KivoParser, ImportsAndUse) {
    // The parser is made by hand here because the import lists are its members and not part of the
    // tree.
    TParser parser(langtest::kFile, "import \"lib\"\nimport \"m.KVO\"\nfunc f()\n  use Display\nend", "t.kvo");
    auto root = parser.ParseProgram();
    // "lib" gets the extension, while "m.KVO" passes as already having one, in capitals.
    // ImportTokens runs parallel to this list and gives each import its place.
    EXPECT_EQ(parser.Imports, (std::vector<std::string>{"lib.kvo", "m.KVO"}));
    ASSERT_EQ(parser.ImportTokens.size(), 2u);
    EXPECT_EQ(parser.ImportTokens[0]->Line, 1);
    // The keyword and the module name are each reported, yet the module node is still put into the
    // tree, as the check below shows.
    EXPECT_EQ(Errors(), (std::vector<std::string>{"4:3 Sentence \"use\" is only permitted from the global scope.",
                                                  "4:7 Module declaration is only permitted from the global scope."}));
    // The last child of a function node is its body.
    const TSymbolNode* body = root->Children.back()->Children.back();
    EXPECT_EQ(body->Children[0]->Kind, ntModule);
}

TEST_F(KivoParser, ShadowingWarnsAcrossScopesOnly) {
    Parse("var a = 1\nfunc f()\n  var a = 2\n  var b = 1\n  var b = 2\nend");
    EXPECT_EQ(Diagnostics(), (std::vector<std::string>{"3:7 The variable \"a\" shadows a declaration on line 1"}));
}

TEST_F(KivoParser, DeepNestingIsOneErrorAndNoCrash) {
    // Parsing ends at the nesting limit: the second line is broken too, but must not add an error
    // of its own.
    const std::string deep = "var x = " + std::string(100000, '(') + "\nprint(1 +)\n";
    Parse(deep);
    const auto errors = Errors();
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_EQ(errors[0].substr(0, 2), "1:");
    EXPECT_NE(errors[0].find("nested too deeply"), std::string::npos);

    SetUp();
    std::string blocks;
    // None of these 300 blocks is closed, so without the limit each could complain about its
    // lacking "end".
    for (int i = 0; i < 300; ++i) blocks += "if (a) then\n";
    Parse(blocks);
    EXPECT_EQ(Errors().size(), 1u);
}

TEST_F(KivoParser, LongSumsParseCloneAndFreeWithoutStack) {
    std::string sum = "var x = 1";
    // Each "+ x" puts the tree so far under a new node, which makes it about 100000 levels deep.
    // Parsing, cloning, searching and freeing must therefore not recurse once per level, or the
    // stack would run out.
    for (int i = 0; i < 100000; ++i) sum += " + x";
    auto root = Parse(sum + "\n");
    EXPECT_TRUE(Errors().empty());
    // Clone hands over ownership, so the copy is freed here, apart from the root.
    std::unique_ptr<TSymbolNode> copy(root->Clone());
    TSymbolList vars;
    copy->CollectVarDeclarations(vars);
    // Uses of x are not declarations, so one entry is left. Column 5 below is the x after "var".
    EXPECT_EQ(vars.size(), 1u);
    EXPECT_NE(copy->FindNodeAt(1, 5), nullptr);
}

}  // namespace
