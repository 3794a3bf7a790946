/*
 * Runs the symbol pass on short source texts and checks the scopes, symbols and errors it leaves.
 * The fixture parses a text, keeps the tree and the table side by side, and feeds the top-level
 * statements to the table in order, so tests can compare a symbol with the node it came from. One
 * test goes through the whole compiler instead, to show what a function literal without a scope
 * leads to. The last one compares the printed dump with the dump built in memory.
 */
#include "test_codegen_support.h"

#include "KVSymbol.h"

#include <cstdio>
#include <fstream>
#include <functional>
#include <iterator>

namespace {

// Runs the symbol pass only.
class Symbols : public Codegen {
protected:
    // The tree stays in program and the table in the fixture, so both outlive this call. The
    // global scope gets its declaring node before any statement is collected. A parse error is
    // reported here, so that it is not mistaken for a fault of the symbol pass.
    SymTab& collect(const std::string& text) {
        Parser parser;
        parser.init("main.kvo");
        program = parser.parseProgram(text);
        EXPECT_TRUE(errorList.empty()) << errorMessages();
        table = std::make_unique<SymTab>();
        table->global->setDeclaringNode(program.get());
        for (NodePtr& s : program->statements) table->collect(s.get());
        return *table;
    }
    std::unique_ptr<SymTab> table;
};

}  // namespace

TEST_F(Symbols, DumpOfAFunctionWithALocal) {
    SymTab& t = collect("func f()\n  var x = 1;\nend\n");
    // A symbol's index is the id of its declaring node. The parser may wrap the declaration in an
    // expression statement, whose own id differs, so the wrapper is opened first.
    const int fid = program->statements[0]->kind() == NodeKind::ExpStmt
                        ? static_cast<ASTExpStmt*>(program->statements[0].get())->expression->id
                        : program->statements[0]->id;
    KVSymbolNode* f = t.global->children.at(0);
    // A function's symbol is itself a scope, and its first child is the block of its body.
    KVSymbolNode* block = static_cast<KVSymbolScope*>(f)->children.at(0);
    EXPECT_EQ(f->index, fid);
    EXPECT_EQ(t.dumpText(), "+ @GLOBAL  Index : 0 Type : Program nivel: 0\n"
                            "  + f  Index : " + std::to_string(fid) + " Type : Function declaration nivel: 1\n"
                            "    + @BLOCK  Index : " + std::to_string(block->index) + " Type : Block stmt nivel: 2\n"
                            "      -x  Type : Error    (3)\n");
}

TEST_F(Symbols, RedeclarationInOneScopeOnly) {
    collect("if (true) then\n var a = 1;\n var a = 2;\n if (true) then var a = 3; end\nend\n");
    ASSERT_EQ(errorList.size(), 1u) << errorMessages();
    EXPECT_EQ(errorList.front().message, "Var symbol previously declared 'a' on keyword");
    EXPECT_EQ(errorList.front().tag, "SymTab");
    EXPECT_EQ(errorList.front().line, 3);
}

TEST_F(Symbols, ConstantRedeclaredAndShadowing) {
    SymTab& t = collect("const K = 1;\nconst K = 2;\nvar arr[3];\n");
    EXPECT_EQ(countErrors("Const symbol previously declared 'K' on keyword"), 1);
    // 39 and 41 are the numbers test_tree.cpp expects as the kinds of ASTConstant and ASTArray, so
    // arr does not carry 40, the kind of ASTArrayDecl.
    EXPECT_EQ(t.lookup("K")->typeCode, 39);
    EXPECT_EQ(t.lookup("arr")->typeCode, 41);
    EXPECT_EQ(t.lookup("nothing"), nullptr);
}

TEST_F(Symbols, SameNamedFunctionsAndLiterals) {
    SymTab& t = collect("func f() end\nfunc f() end\nvar g = [fn(): return 1; end, fn(): return 2; end];\n");
    EXPECT_TRUE(errorList.empty());
    int fs = 0, literals = 0;
    for (KVSymbolNode* c : t.global->children) {
        fs += c->name == "f";
        literals += c->name == "fn@L3";
    }
    EXPECT_EQ(fs, 1);        // the second f is refused silently
    EXPECT_EQ(literals, 2);  // same name, different indexes
}

TEST_F(Symbols, LiteralPositionsThatGetScopes) {
    collect("h(fn(): return 1; end);\nvar m = {\"k\": fn(): return 2; end};\nx = fn(): return 3; end;\n"
            "const C = fn(): return 4; end;\n");
    std::vector<bool> scoped;
    std::vector<ASTNode*> pending;
    for (NodePtr& s : program->statements) pending.push_back(s.get());
    // Every function literal of the tree, in any order.
    std::function<void(ASTNode*)> walk = [&](ASTNode* n) {
        if (!n) return;
        if (n->kind() == NodeKind::FunctionLiteral) scoped.push_back(n->scope != nullptr);
        if (auto* e = nodeAs<ASTExpStmt>(n)) walk(e->expression.get());
        if (auto* c = nodeAs<ASTCallExpr>(n))
            for (auto& a : c->arguments) walk(a.get());
        // Only the first variable, and below it the first map value, is followed. That is enough
        // for the source above, but a longer one would need loops here.
        if (auto* v = nodeAs<ASTVarStatement>(n)) walk(v->variables[0].value.get());
        if (auto* m = nodeAs<ASTMap>(n)) walk(m->values[0].get());
        if (auto* a = nodeAs<ASTAssignExpr>(n)) walk(a->value.get());
        if (auto* k = nodeAs<ASTConstant>(n)) walk(k->value.get());
    };
    for (ASTNode* n : pending) walk(n);
    // Each statement holds one literal and they are walked in source order: call argument, map
    // value, assigned value, constant. Only the constant's literal gets no scope.
    EXPECT_EQ(scoped, (std::vector<bool>{true, true, true, false}));
}

TEST_F(Codegen, LiteralWithoutScopeStopsCompilation) {
    EXPECT_EQ(compile("const C = fn(): return 4; end;\nvar after = 1;\n"), nullptr);
    EXPECT_EQ(countErrors("Lambda fn in an unsupported position (no scope in the symbol table)"), 1);
}

// The printed dump goes out in pieces; it must still be the dump text whole.
TEST_F(Symbols, PrintedDumpIsTheDumpText) {
    std::string text;
    for (int i = 0; i < 3000; ++i) text += "func f" + std::to_string(i) + "(a)\n  var x = a;\nend\n";
    SymTab& t = collect(text);
    const std::string file = testing::TempDir() + "/dump.txt";
    std::FILE* out = std::fopen(file.c_str(), "wb");
    ASSERT_NE(out, nullptr);
    t.printDump(out);
    // Closing flushes what stdio still holds; reading the file earlier could find the dump cut
    // short.
    std::fclose(out);
    std::ifstream in(file, std::ios::binary);
    const std::string printed((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    const std::string whole = t.dumpText();
    EXPECT_GT(whole.size(), 64u * 1024);
    EXPECT_EQ(printed, whole);
    std::remove(file.c_str());
}
