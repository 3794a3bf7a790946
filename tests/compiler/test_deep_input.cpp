#include "FrontEndTest.h"

namespace {

class DeepInput : public FrontEnd {};

std::string repeat(const std::string& piece, int n) {
    std::string s;
    s.reserve(piece.size() * static_cast<std::size_t>(n));
    for (int i = 0; i < n; ++i) s += piece;
    return s;
}

const char* const kTooDeep = "In file main.kvo, the code is nested too deeply (more than 256 levels of expressions "
                             "and blocks): ";

TEST_F(DeepInput, LongLeftChainsParsePrintAndDie) {
    const int n = 10000;
    struct Case {
        std::string source;
        bool drawsChain;  // the Graphviz printer follows the chain
    };
    const std::vector<Case> cases = {
        {std::string("x = a") + repeat(" + a", n - 1), true},
        {std::string("x = a") + repeat(".b", n), true},
        {std::string("f") + repeat("(1)", n), false},
        {std::string("a") + repeat("[1]", n), true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.source.substr(0, 40));
        reset();
        auto program = parse(c.source);
        ASSERT_EQ(program->statements.size(), 1u);
        EXPECT_TRUE(errorList.empty()) << allErrors();
        EXPECT_GT(program->toString().size(), static_cast<std::size_t>(n));
        EXPECT_GT(program->toGraphviz().size(), c.drawsChain ? static_cast<std::size_t>(n) : 0u);
    }

    // The foreach rewrite copies a long path without recursion.
    auto program = parse(std::string("foreach (var v in a") + repeat(".b", n) + ") end");
    ASSERT_TRUE(errorList.empty()) << allErrors();
    auto* loop = nodeAs<ASTForeachLoopStmt>(program->statements.at(0).get());
    ASSERT_NE(loop, nullptr);
    auto* it = nodeAs<ASTIterator>(loop->declaration->variables.at(0).value.get());
    EXPECT_GT(it->access->toString().size(), static_cast<std::size_t>(2 * n));
}

TEST_F(DeepInput, DeepNestingIsRefusedOnce) {
    const int n = 1000;
    const std::vector<std::string> sources = {
        repeat("if (x) then ", n) + repeat("end ", n),
        repeat("while (x) ", n) + repeat("end ", n),
        repeat("(", n) + "x" + repeat(")", n),
        repeat("- ", n) + "x",
        repeat("a = ", n) + "1",
        repeat("[", n) + repeat("]", n),
        repeat("{a: ", n) + "1" + repeat("}", n),
        repeat("{", n) + "1" + repeat("}", n),
        repeat("f(", n) + repeat(")", n),
        repeat("a[", n) + "0" + repeat("]", n),
        repeat("c ? 1 : ", n) + "2",
        repeat("fn(): ", n) + repeat("end ", n),
        repeat("a.(", n) + "b" + repeat(")", n),
        repeat("class A def m() ", 2) + repeat("if (x) then ", n),
    };
    for (const auto& source : sources) {
        SCOPED_TRACE(source.substr(0, 40));
        reset();
        auto program = parse(source + "\ny = 1");
        ASSERT_EQ(errorList.size(), 1u) << allErrors().substr(0, 2000);
        EXPECT_EQ(errorList[0].message, kTooDeep);
        (void)program->toString();
        (void)program->toGraphviz();
    }
}

TEST_F(DeepInput, NestingWithinTheLimitParses) {
    const int n = 100;
    const std::vector<std::string> sources = {
        repeat("if (x) then ", n) + repeat("end ", n),
        repeat("(", 2 * n) + "x" + repeat(")", 2 * n),
        repeat("{a: ", 2 * n) + "1" + repeat("}", 2 * n),
        repeat("fn(): ", n / 2) + repeat("end ", n / 2),
    };
    for (const auto& source : sources) {
        SCOPED_TRACE(source.substr(0, 40));
        reset();
        auto program = parse(source);
        EXPECT_EQ(program->statements.size(), 1u);
        EXPECT_TRUE(errorList.empty()) << allErrors().substr(0, 2000);
    }
}

TEST_F(DeepInput, ManyStatements) {
    auto program = parse(repeat("x = x + 1\n", 50000));
    EXPECT_EQ(program->statements.size(), 50000u);
    EXPECT_TRUE(errorList.empty());
}

}  // namespace
