/*
 * Checks how expressions are parsed: the grouping by operator strength, the node types and tokens,
 * and the messages for wrong input. The tables share one pattern: reset the fixture, parse a short
 * source, then compare the printed text or the shared error list. Without the reset, errors of one
 * row would count against the next. Where the text says too little, the tests walk the tree from
 * the program's statements, through pointers that are good only while the program lives.
 */
#include "FrontEndTest.h"

namespace {

class Expressions : public FrontEnd {};

// The source-text printer parenthesises every operator, so it shows the grouping.
TEST_F(Expressions, Groupings) {
    // The printer puts a comma and a blank after each argument and index, so a[1] gives (a[1, ]).
    // Neighbouring indexes join into one node: a[1][2] gives (a[1, 2, ]). A compound assignment
    // comes out as a plain one, so a += b += 1 is a = (a + (b = (b + 1))). Unary minus binds
    // tighter than ^, and & looser than ==.
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"a or b and c", "((aorb)andc);"},
        {"a and b or c", "((aandb)orc);"},
        {"a - b - c", "((a-b)-c);"},
        {"a + b * c", "(a+(b*c));"},
        {"a << 1 + 2", "(a<<(1+2));"},
        {"a & b == c", "((a&b)==c);"},
        {"a = b = c", "(a=(b=c));"},
        {"-a.b", "(-(a.b));"},
        {"-a[1]", "(-(a[1, ]));"},
        {"not a == b", "((nota)==b);"},
        {"!a", "(!a);"},
        {"-x ^ 2", "((-x)^2);"},
        {"- - x", "(-(-x));"},
        {"~x + 1", "((~x)+1);"},
        {"a?b:c?d:e", "(a ? b : (c ? d : e));"},
        {"c ? -x * 2 : 0", "(c ? ((-x)*2) : 0);"},
        {"c ? x = 1 : 2", "(c ? (x=1) : 2);"},
        {"a.b(1)(2)", "(a.b(1, ))(2, );"},
        {"a.b(1)", "(a.b(1, ));"},
        {"a.b[0]", "(a.(b[0, ]));"},
        {"a.b.c", "((a.b).c);"},
        // a call's result is indexed: the dot takes only the call
        {"a.get(1)[0]", "((a.get(1, ))[0, ]);"},
        {"a.get(1)[0][2] = 3", "(((a.get(1, ))[0, 2, ])=3);"},
        {"a.f(1)(2)[0]", "((a.f(1, ))(2, )[0, ]);"},
        {"a.b[0](1)", "(a.(b[0, ]))(1, );"},
        {"a.get(1)[0].c", "(((a.get(1, ))[0, ]).c);"},
        {"f()[1]", "(f()[1, ]);"},
        {"a..b(1)", "(a..b)(1, );"},
        {"f()", "f();"},
        {"f(1, 2)", "f(1, 2, );"},
        {"f(g(x))(y)", "f(g(x, ), )(y, );"},
        {"a[1][2]", "(a[1, 2, ]);"},
        {"a[1][2] = 3", "((a[1, 2, ])=3);"},
        {"a.b[1] = 2", "((a.(b[1, ]))=2);"},
        {"x += 1", "(x=(x+1));"},
        {"x %= 2", "(x=(x%2));"},
        {"a += b += 1", "(a=(a+(b=(b+1))));"},
        {"a.b -= 1", "((a.b)=((a.b)-1));"},
        {"x++", "(x++);"},
        {"a[0]++", "((a[0, ])++);"},
        {"a.b++", "((a.b)++);"},
        {"-x++", "(-(x++));"},
        {"++x", "(++x);"},
        {"x\n++", "(x++);"},  // a postfix before the loop does not look at lines
        {"(1 + 2) * 3", "((1+2)*3);"},
        {"this.x = 1", "((this.x)=1);"},
        {"this", "this;"},
        {"type(x + 1)", "Type ((x+1));"},
        {"[1, 2]", "[ 1 , 2 , ];"},
        {"[]", "[ ];"},
        {"{1: 2, 3: 4}", "MAP: Sin terminar implementacion ;"},
        {"{1, 2}", ";"},
        {"0x10", "16;"},
        {"2.5", "2.500000;"},
        {"0.1", "0.100000;"},
        {"2147483648", "2147483648.000000;"},
        {".5e1", "5.000000;"},
        {"1. .5", "1.000000;\n0.500000;"},
        {"\"s\"", "s;"},
        {"on", "true;"},
        {"off", "false;"},
        {"nil", "nil;"},
        {"print", "print;"},
        {"fn(x): return x end", "fn (x, ){ return x; };"},
        {"fn(): 1 end()", "fn (){ 1; }();"},
        {"func f(a, b) end", "f (a, b, ){ };"},
        {"a + b ; c", "(a+b);\nc;"},
        {"a[0]\n++b", "(a[0, ]);\n(++b);"},
    };
    for (const auto& [source, text] : cases) {
        SCOPED_TRACE(source);
        reset();
        // For {1, 2} the text is just the semicolon, so this row shows little more than that it
        // parses; LiteralNodes looks at the node that such braces make.
        EXPECT_EQ(printed(source), text);
        EXPECT_TRUE(errorList.empty()) << allErrors();
    }
}

TEST_F(Expressions, LiteralNodes) {
    // Nine literals with only blanks between them make nine statements, because none of them can
    // continue the one before.
    auto program = parse("on off true false 0x10 2147483648 {} {x} \"it\\ns\"");
    std::vector<const ASTNode*> e;
    // These are borrowed pointers: program owns the nodes and must outlive e.
    for (const auto& s : program->statements) e.push_back(nodeAs<ASTExpStmt>(s.get())->expression.get());
    ASSERT_EQ(e.size(), 9u);
    const TokenType boolTypes[] = {TOKEN_ON, TOKEN_OFF, TOKEN_TRUE, TOKEN_FALSE};
    for (int i = 0; i < 4; ++i) {
        const auto* b = nodeAs<ASTBoolean>(e[i]);
        ASSERT_NE(b, nullptr);
        // The four literals alternate between true and false, so the even indexes are true. The
        // token still tells on from true.
        EXPECT_EQ(b->value, i % 2 == 0);
        EXPECT_EQ(b->token.type, boolTypes[i]);
    }
    const auto* hex = nodeAs<ASTInteger>(e[4]);
    ASSERT_NE(hex, nullptr);
    EXPECT_EQ(hex->value, 16);
    // The token's text is the decimal value, not the 0x10 of the source.
    EXPECT_EQ(hex->token.text, "16");
    ASSERT_NE(nodeAs<ASTFloat>(e[5]), nullptr);
    // 2147483648 is 2 to the power 31, one more than a signed 32-bit integer can hold, so the
    // literal becomes a float.
    EXPECT_EQ(nodeAs<ASTFloat>(e[5])->value, 2147483648.0);
    const auto* emptyMap = nodeAs<ASTMap>(e[6]);
    ASSERT_NE(emptyMap, nullptr);
    EXPECT_EQ(emptyMap->token.line, 0);
    EXPECT_EQ(emptyMap->token.type, 8);
    const auto* single = nodeAs<ASTArray>(e[7]);
    // One element without a colon makes an array, while empty braces make a map. The array's token
    // is the closing brace.
    ASSERT_NE(single, nullptr);
    EXPECT_EQ(single->elements.size(), 1u);
    EXPECT_EQ(single->token.type, TOKEN_RBRACE);
    // The line-feed escape in a KIVO string turns into two characters, a carriage return and a
    // line feed.
    EXPECT_EQ(nodeAs<ASTString>(e[8])->value, "it\r\ns");
}

TEST_F(Expressions, MapsAndCallsByStructure) {
    auto program = parse("{1: {2: 3}, \"k\": [4]}\na.b(1)(2)\nsuper.init(1, 2, 3)\nsuper.x\nsuper.m(1)");
    ASSERT_EQ(program->statements.size(), 5u);
    // The index must stay below the five statements just counted, and the pointer returned belongs
    // to program.
    auto expr = [&](int i) { return nodeAs<ASTExpStmt>(program->statements[i].get())->expression.get(); };

    const auto* map = nodeAs<ASTMap>(expr(0));
    ASSERT_NE(map, nullptr);
    ASSERT_EQ(map->keys.size(), 2u);
    EXPECT_TRUE(nodeIs<ASTMap>(map->values[0].get()));
    // Square brackets give an ASTList, whereas braces without colons give the ASTArray seen in
    // LiteralNodes.
    EXPECT_TRUE(nodeIs<ASTList>(map->values[1].get()));

    // The outer call's callee is the dot of a and the call b(1).
    const auto* outer = nodeAs<ASTCallExpr>(expr(1));
    ASSERT_NE(outer, nullptr);
    EXPECT_EQ(outer->arguments.at(0)->toString(), "2");
    const auto* dot = nodeAs<ASTInfixDotExpr>(outer->callee.get());
    ASSERT_NE(dot, nullptr);
    EXPECT_EQ(dot->left->toString(), "a");
    const auto* inner = nodeAs<ASTCallExpr>(dot->right.get());
    ASSERT_NE(inner, nullptr);
    EXPECT_EQ(inner->callee->toString(), "b");

    const auto* initCall = nodeAs<ASTCallExpr>(nodeAs<ASTSuper>(expr(2))->member.get());
    ASSERT_NE(initCall, nullptr);
    // The call's name takes the number of arguments, here three. A class method init gets its
    // parameter count in the same way, so the two names can meet.
    EXPECT_EQ(nodeAs<ASTIdentifier>(initCall->callee.get())->name, "init@3");
    EXPECT_TRUE(nodeIs<ASTIdentifier>(nodeAs<ASTSuper>(expr(3))->member.get()));
    EXPECT_TRUE(nodeIs<ASTCallExpr>(nodeAs<ASTSuper>(expr(4))->member.get()));
    EXPECT_TRUE(errorList.empty()) << allErrors();
}

TEST_F(Expressions, PostfixOnAPropertyIsMarked) {
    auto program = parse("a.b++\nx--");
    const auto* outer = nodeAs<ASTPostfixExpr>(nodeAs<ASTExpStmt>(program->statements[0].get())->expression.get());
    ASSERT_NE(outer, nullptr);
    // The parser marks a postfix whose operand is a property; the plain x-- below stays unmarked.
    EXPECT_TRUE(outer->afterDot);
    EXPECT_EQ(outer->token.type, 8);  // made without a token
    EXPECT_TRUE(nodeIs<ASTInfixDotExpr>(outer->operand.get()));
    const auto* plain = nodeAs<ASTPostfixExpr>(nodeAs<ASTExpStmt>(program->statements[1].get())->expression.get());
    ASSERT_NE(plain, nullptr);
    EXPECT_FALSE(plain->afterDot);
    EXPECT_EQ(plain->op, "--");
}

// The parser goes on after an error and may report more, so messages holds just the first ones, in
// order. tokenText shows where the parser noticed the trouble, for example the = in 3 = x.
struct ErrorCase {
    std::string source;
    std::vector<std::string> messages;  // the leading ones, after "In file main.kvo"
    std::string tokenText;              // of the first message
};

TEST_F(Expressions, Errors) {
    const std::string ternary = ", expected ':' in the ternary operator, found: ";
    const std::string onlyWorks = "' only works on a variable, a property or an element of a list or a map";
    // Some sources need two messages: f(1, ) first fails to read an argument at the closing
    // parenthesis and then reports that parenthesis as missing. An assignment to a number, a call
    // or a negation is found only after the left side has been read, so it is reported on the =
    // sign.
    const std::vector<ErrorCase> cases = {
        {")", {", no prefix parse function for "}, ")"},
        {"5++", {", '++" + onlyWorks}, "++"},
        {"f()++", {", '++" + onlyWorks}, "++"},
        {"a.b[0]--", {", '--" + onlyWorks}, "--"},
        {"print = 1", {", 'print' is a native function name: it cannot be assigned or used as a property name"}, "print"},
        {"3 = x", {", invalid left-hand side in assignment expression"}, "="},
        {"f() = 1", {", invalid left-hand side in assignment expression"}, "="},
        {"-x = 1", {", invalid left-hand side in assignment expression"}, "="},
        {"f(1, 2", {", expect to be special: ')' not : "}, ""},
        {"f(1, )", {", no prefix parse function for ", ", expect to be special: ')' not : "}, ")"},
        {"a[1", {", expect to be special: ']' not : "}, ""},
        {"[1, 2", {", expect to be special: ']' not : "}, ""},
        {"(1 + 2", {", expect to be special: ')' not : "}, ""},
        {"c ? 1", {", expect to be special: ':' not : ", ternary}, ""},
        {"c ? (a) + 1 : 2", {", expect to be special: ':' not : ", ternary}, "+"},
        {"{1 2}", {", expected \"}\", found: "}, "2"},
        {"{1: 2 3}", {", expected \"}\", found: "}, "3"},
        {"{1: 2, 3}", {", expect to be special: ':' not : "}, "}"},
        {"9e308", {", the float 9e308 is out of range"}, "9e308"},
        {"a.", {", no prefix parse function for ", ", unexpected token after the '.' operator: "}, ""},
        {"var 5", {", expect to be identifier <var> not : ", ", expected an identifier in the 'var' declaration "}, "5"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.source);
        reset();
        parse(c.source);
        // Also keeps errorList[i] in range in the loop below.
        ASSERT_GE(errorList.size(), c.messages.size()) << allErrors();
        for (std::size_t i = 0; i < c.messages.size(); ++i) {
            EXPECT_EQ(errorList[i].message, "In file main.kvo" + c.messages[i]);
            EXPECT_EQ(errorList[i].tag, "Parser");
        }
        EXPECT_EQ(errorList[0].tokenText, c.tokenText);
    }
}

// The messages are written out in full because not all of them have the blank before "In file":
// for type x the general message comes without it and the one that follows comes with it.
TEST_F(Expressions, SuperAndTypeMessagesBeginWithABlank) {
    const std::vector<std::pair<std::string, std::vector<std::string>>> cases = {
        {"super", {" In file main.kvo, expected '.' after 'super'"}},
        {"super.super.x", {" In file main.kvo, 'super' cannot be followed by another 'super'"}},
        {"super.[1]", {" In file main.kvo, expected the name of a superclass method"}},
        {"type x", {"In file main.kvo, expect to be special: '(' not : ", " In file main.kvo, expected '(' after 'type'"}},
        {"type(x", {"In file main.kvo, expect to be special: ')' not : ", " In file main.kvo, expected ')' after 'type'"}},
    };
    for (const auto& [source, messages] : cases) {
        SCOPED_TRACE(source);
        reset();
        parse(source);
        auto got = errorMessages();
        ASSERT_GE(got.size(), messages.size()) << allErrors();
        for (std::size_t i = 0; i < messages.size(); ++i) EXPECT_EQ(got[i], messages[i]);
    }
}

// Both 1e309 and the 9e308 of the Errors table lie beyond the largest double, about 1.8e308. For
// 1e309 the scanner reports first and the parser adds its own message; for 9e308 the parser's
// message is already the first.
TEST_F(Expressions, OutOfRangeFloatAfterScannerError) {
    parse("1e309");
    auto got = errorMessages();
    ASSERT_EQ(got.size(), 2u) << allErrors();
    EXPECT_EQ(errorList[0].tag, "Scanner");
    EXPECT_EQ(got[1], "In file main.kvo, the float 1e309 is out of range");
}

}  // namespace
