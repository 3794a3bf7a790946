/*
 * Checks how statements and declarations are parsed: their printed forms, the trees behind them,
 * rewrites such as the hidden variables of foreach, and the messages and positions for broken
 * input. A source goes through the fixture's parse or printed, after which the tests read the
 * returned program and the shared error and warning lists. The tables call reset() before each
 * source, so that its errors are seen alone. Node pointers belong to the program, which has to be
 * kept for as long as they are used.
 */
#include "FrontEndTest.h"

namespace {

class Statements : public FrontEnd {};

// Gives null for an empty program, since front() on an empty vector is undefined, and otherwise
// what nodeAs makes of the first statement. The node stays owned by program, so with a temporary
// program the result is good only within the same expression.
template <class T>
T* first(const Own<ASTProgram>& program) {
    if (program->statements.empty()) return nullptr;
    return nodeAs<T>(program->statements.front().get());
}

TEST_F(Statements, PrintedForms) {
    // The enum rows pin the automatic values. A name without a value gets one more than the
    // highest number so far, so A = 10, B = 3, C gives C 11 and not 4; after -3 the next is still
    // 0. An expression such as 1 + 1 is not worked out: the name after it gets 1. A variable
    // without a value prints as 0, and var a += 2 is read as a = 2.
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"var a = 1, b, c[3][4]", "a  =  1 , b  =  0 , c  =  ( c[3][4] ) , ;"},
        {"var a += 2", "a  =  2 , ;"},
        {"const K = 5", "const K = 5"},
        {"return", "return ;"},
        {"return x;", "return x;"},
        {"ref x = 5", "refx = 5;"},
        {"use Math, Display", "use Math , Display"},
        {"import \"lib\"", "import lib;"},
        {"if (a) then x elsif (b) then y else z end", "if athen\n{ x; }\nbthen\n{ y; }\n else  \n{ z; }"},
        {"while (i < 3) x = x + 1 end", "while (i<3) { (x=(x+1)); }"},
        {"switch (x) case 1, 2: a default: b end", "switch (x)\n{\ncase 1 , 2 ,  : { a; }\ndefault { b; }\n}"},
        {"try x catch (var e) y end", "try { x; } catch(var e) { y; } end"},
        {"break", "break;"},
        {"continue", "continue;"},
        {"exit 1", "exit 1"},
        {"class A : B private p, q def m() end end", "( class A extends B: \n{\n    p=\n    q=\n    m (){ }\n}\n"},
        {"class A end", "( class A: \n{\n}\n"},
        {"struct S var a end", ""},
        {"until (x) end", ""},
        {"foreach (var v in l) end", "( foreach )"},
        {"enum E A = 10, B, C = 3, D end", "A  =  10 , B  =  11 , C  =  3 , D  =  12 , ;"},
        {"enum E A, B, C end", "A  =  0 , B  =  1 , C  =  2 , ;"},
        {"enum E A, B = 5, C end", "A  =  0 , B  =  5 , C  =  6 , ;"},
        {"enum E A = 10, B = 3, C end", "A  =  10 , B  =  3 , C  =  11 , ;"},
        {"enum E A = -3, B end", "A  =  (-3) , B  =  0 , ;"},
        {"enum E A, B = 0 end", "A  =  0 , B  =  0 , ;"},
        {"enum E A = 1 + 1, B end", "A  =  (1+1) , B  =  1 , ;"},
        {"enum E\n A\n B\nend", "A  =  0 , B  =  1 , ;"},
        {"func f() end;", "f (){ };"},
    };
    for (const auto& [source, text] : cases) {
        SCOPED_TRACE(source);
        reset();
        EXPECT_EQ(printed(source), text);
        EXPECT_TRUE(errorList.empty()) << allErrors();
    }
}

TEST_F(Statements, EmptyStatementsAndReturnsWithoutValue) {
    // A lone semicolon is skipped and makes no node.
    EXPECT_EQ(parse(";;\n;")->statements.size(), 0u);
    // These can follow a return directly, so the parser must not read them as the start of the
    // returned value; the value stays null. Errors are not checked in this loop: a stray end at
    // the top level is an error in itself.
    for (const char* follow : {"end", "else", "elsif", "case", "default", "elfor", "catch", ";", ""}) {
        SCOPED_TRACE(follow);
        reset();
        auto program = parse(std::string("return ") + follow);
        auto* ret = first<ASTReturnStmt>(program);
        ASSERT_NE(ret, nullptr);
        EXPECT_EQ(ret->value, nullptr);
    }
}

TEST_F(Statements, UseDropsRepeatedModules) {
    Parser parser;
    parser.init("main.kvo");
    // The result tells whether the module was known already: false on the first call, which
    // records it, and true on the second.
    EXPECT_FALSE(parser.registerUsedModule("GPIO"));
    EXPECT_TRUE(parser.registerUsedModule("GPIO"));
    auto program = parse("use Math, Math\nuse Math, Display");
    ASSERT_EQ(program->statements.size(), 2u);
    // Repeats are dropped both within one use and against earlier ones: the first statement keeps
    // one Math, the second only Display.
    EXPECT_EQ(nodeAs<ASTUseStatement>(program->statements[0].get())->modules, std::vector<std::string>{"Math"});
    EXPECT_EQ(nodeAs<ASTUseStatement>(program->statements[1].get())->modules, std::vector<std::string>{"Display"});
    // Another file keeps its own list.
    EXPECT_EQ(first<ASTUseStatement>(parse("use Math"))->modules.size(), 1u);
}

TEST_F(Statements, IfBranches) {
    auto program = parse("if (a) then end\nif (a) then x elsif (b) then elsif (c) then else end");
    ASSERT_EQ(program->statements.size(), 2u);
    auto* one = nodeAs<ASTIfThenStmt>(program->statements[0].get());
    ASSERT_NE(one, nullptr);
    // Conditions and blocks run in parallel, one pair for the if and one for each elsif. An else
    // has no condition and is kept apart in elseBlock.
    EXPECT_EQ(one->conditions.size(), 1u);
    EXPECT_TRUE(one->blocks.at(0)->statements.empty());
    // Without an else the pointer is null, whereas the empty else of the second statement gives a
    // block that has no statements. Code that reads elseBlock has to tell the two apart.
    EXPECT_EQ(one->elseBlock, nullptr);
    auto* three = nodeAs<ASTIfThenStmt>(program->statements[1].get());
    // One if and two elsif make three; the else adds nothing to either list.
    EXPECT_EQ(three->conditions.size(), 3u);
    EXPECT_EQ(three->blocks.size(), 3u);
    EXPECT_NE(three->elseBlock, nullptr);
}

TEST_F(Statements, SwitchCases) {
    auto program = parse("switch (x) end\nswitch (x) case 1, 2, 3: case 4: a b default: end");
    // A switch without a single case is accepted and yields an empty list.
    auto* empty = nodeAs<ASTSwitchExpr>(program->statements.at(0).get());
    ASSERT_NE(empty, nullptr);
    EXPECT_TRUE(empty->cases.empty());
    auto* sw = nodeAs<ASTSwitchExpr>(program->statements.at(1).get());
    // The default is stored as a case among the others and known by isDefault.
    ASSERT_EQ(sw->cases.size(), 3u);
    // case 1, 2, 3 is one case with three values. Its empty block stays empty and does not take
    // over the statements of case 4.
    EXPECT_EQ(sw->cases[0]->values.size(), 3u);
    EXPECT_TRUE(sw->cases[0]->block->statements.empty());
    EXPECT_EQ(sw->cases[1]->block->statements.size(), 2u);
    // The block carries the colon that opened it as its token.
    EXPECT_EQ(sw->cases[1]->block->token.type, TOKEN_COLON);
    EXPECT_TRUE(sw->cases[2]->isDefault);
    EXPECT_TRUE(errorList.empty()) << allErrors();
}

TEST_F(Statements, ForHeaders) {
    // The capture begins before parse because turning a for loop into text writes to the console,
    // as the echo test below shows, and parsing must not do that.
    testing::internal::CaptureStdout();
    auto program = parse(
        "for (;;) end\n"
        "for (var i = 0; i < 3; i++) end\n"
        "for (i = 0; i < 3; i++; i > 1) elfor x end\n"
        "for (;;;) elfor end");
    std::string console = testing::internal::GetCapturedStdout();
    EXPECT_EQ(console, "");  // parsing prints nothing
    ASSERT_EQ(program->statements.size(), 4u) << allErrors();
    auto* empty = nodeAs<ASTForLoopStmt>(program->statements[0].get());
    // A left-out init or step becomes a nil node, not a null pointer, so both can be followed even
    // for an empty header. The elfor members are null instead when they are absent.
    EXPECT_TRUE(nodeIs<ASTNil>(empty->init.get()));
    EXPECT_TRUE(nodeIs<ASTNil>(empty->step.get()));
    EXPECT_EQ(empty->elforCondition, nullptr);
    EXPECT_EQ(empty->elforBlock, nullptr);
    // A missing condition is replaced by the comparison true == true, which holds on each pass.
    // The made-up node has a == token with the line of the loop, so it has a position like a
    // written condition.
    const auto* always = nodeAs<ASTInfixExpr>(empty->condition.get());
    ASSERT_NE(always, nullptr);
    EXPECT_EQ(always->op, "==");
    EXPECT_EQ(always->token.type, TOKEN_EQ);
    EXPECT_EQ(always->token.line, 1);
    EXPECT_TRUE(nodeAs<ASTBoolean>(always->left.get())->value);
    EXPECT_TRUE(nodeAs<ASTBoolean>(always->right.get())->value);

    auto* withVar = nodeAs<ASTForLoopStmt>(program->statements[1].get());
    EXPECT_TRUE(nodeIs<ASTVarStatement>(withVar->init.get()));
    EXPECT_TRUE(nodeIs<ASTPostfixExpr>(withVar->step.get()));

    auto* fourth = nodeAs<ASTForLoopStmt>(program->statements[2].get());
    EXPECT_TRUE(nodeIs<ASTAssignExpr>(fourth->init.get()));
    // The fourth part of the header is the condition that belongs to elfor. Its block holds what
    // stands between elfor and end, here the single x.
    ASSERT_NE(fourth->elforCondition, nullptr);
    EXPECT_EQ(fourth->elforCondition->toString(), "(i>1)");
    ASSERT_NE(fourth->elforBlock, nullptr);
    EXPECT_EQ(fourth->elforBlock->statements.size(), 1u);

    auto* emptyFourth = nodeAs<ASTForLoopStmt>(program->statements[3].get());
    // An empty fourth part is not replaced by true == true as an empty loop condition is. The
    // condition stays null while the elfor block exists, even without statements.
    EXPECT_EQ(emptyFourth->elforCondition, nullptr);
    EXPECT_NE(emptyFourth->elforBlock, nullptr);
}

TEST_F(Statements, ForLoopTextIsEchoedInnerFirst) {
    auto program = parse("for (;;) for (;;) end end");
    // toString writes to the console besides returning the text, so the capture has to surround
    // it. The outer loop needs the text of its body before its own is complete, which is why the
    // inner line is written first.
    testing::internal::CaptureStdout();
    std::string text = program->toString();
    std::string console = testing::internal::GetCapturedStdout();
    // The empty step is a nil node made at the closing parenthesis.
    const std::string inner = "for ; (true==true) ) { }";
    const std::string outer = "for ; (true==true) ) { " + inner + " }";
    EXPECT_EQ(text, outer + "\n");
    EXPECT_EQ(console, "\nNodo : " + inner + "\nNodo : " + outer);
}

TEST_F(Statements, ForeachRewrites) {
    auto program = parse(
        "foreach (var v in items) end\n"
        "foreach (var v in this) end\n"
        "foreach (var v in a.b.c) end\n"
        "foreach (var v in getList()) end\n"
        "foreach (var v in xs) foreach (var w in v) end end");
    ASSERT_EQ(program->statements.size(), 5u) << allErrors();

    auto* plain = nodeAs<ASTForeachLoopStmt>(program->statements[0].get());
    ASSERT_NE(plain, nullptr);
    // The loop variable is declared with an ASTIterator as its value. That node holds the
    // declaration of a hidden index, starting at 0, and the access that reads the current element
    // through it.
    auto* it = nodeAs<ASTIterator>(plain->declaration->variables.at(0).value.get());
    ASSERT_NE(it, nullptr);
    EXPECT_EQ(it->name, "v");
    // The index is named after the id of its own declaration node. This keeps the indexes of
    // nested loops apart, as the last check of this test confirms.
    const std::string index = "@index_" + std::to_string(it->indexDeclaration->id);
    EXPECT_EQ(plain->indexName, index);
    EXPECT_EQ(it->indexDeclaration->variables.at(0).name, index);
    EXPECT_EQ(it->indexDeclaration->variables.at(0).value->toString(), "0");
    EXPECT_EQ(it->access->toString(), "(items[" + index + ", ])");
    EXPECT_EQ(plain->body->token.type, TOKEN_END);  // the body takes the token that closed it
    // Columns count from 1: foreach (var v in items) takes 24 characters, a blank follows, and end
    // begins at 26.
    EXPECT_EQ(plain->body->token.column, 26);

    auto* self = nodeAs<ASTForeachLoopStmt>(program->statements[1].get());
    ASSERT_NE(self, nullptr);
    EXPECT_EQ(nodeAs<ASTIterator>(self->declaration->variables[0].value.get())->access->toString(),
              "(this[" + self->indexName + ", ])");

    auto* path = nodeAs<ASTForeachLoopStmt>(program->statements[2].get());
    ASSERT_NE(path, nullptr);
    // For a path the index goes onto the last name only, giving (a.b).(c[...]). An indexed
    // property written by hand, such as a.b[0], is grouped in the same way.
    EXPECT_EQ(nodeAs<ASTIterator>(path->declaration->variables[0].value.get())->access->toString(),
              "((a.b).(c[" + path->indexName + ", ]))");

    // A collection that is not a path is evaluated once into a hidden variable.
    auto* block = nodeAs<ASTBlockStmt>(program->statements[3].get());
    ASSERT_NE(block, nullptr);
    ASSERT_EQ(block->statements.size(), 2u);
    // The block stands in the place of the foreach and takes its token. It holds two statements
    // whose order matters: the hidden variable must have its value before the loop reads it.
    EXPECT_EQ(block->token.type, TOKEN_FOREACH);
    auto* hidden = nodeAs<ASTVarStatement>(block->statements[0].get());
    auto* loop = nodeAs<ASTForeachLoopStmt>(block->statements[1].get());
    ASSERT_NE(hidden, nullptr);
    ASSERT_NE(loop, nullptr);
    // This name uses the id of the loop node, whereas the index name uses that of the index
    // declaration.
    const std::string target = "@foreach_target_" + std::to_string(loop->id);
    EXPECT_EQ(hidden->variables.at(0).name, target);
    EXPECT_EQ(hidden->variables.at(0).value->toString(), "getList()");
    auto* hiddenIt = nodeAs<ASTIterator>(loop->declaration->variables[0].value.get());
    // The iterator refers to the hidden variable, not to the call. With getList() left in the
    // access, the function would be called again for each element read.
    EXPECT_EQ(hiddenIt->collection->toString(), target);
    EXPECT_EQ(hiddenIt->access->toString(), "(" + target + "[" + loop->indexName + ", ])");

    auto* outer = nodeAs<ASTForeachLoopStmt>(program->statements[4].get());
    auto* inner = nodeAs<ASTForeachLoopStmt>(outer->body->statements.at(0).get());
    ASSERT_NE(inner, nullptr);
    EXPECT_NE(outer->indexName, inner->indexName);
}

TEST_F(Statements, VariableForms) {
    auto program = parse("var a = 1, b, c[3][x]\nvar i in list, j");
    auto* v = first<ASTVarStatement>(program);
    ASSERT_NE(v, nullptr);
    ASSERT_EQ(v->variables.size(), 3u);
    // A variable declared without a value gets a made-up literal 0. In var a = 1, b the name b
    // stands at column 12, which is where the literal is placed.
    const auto* zero = nodeAs<ASTInteger>(v->variables[1].value.get());
    ASSERT_NE(zero, nullptr);
    EXPECT_EQ(zero->value, 0);
    EXPECT_EQ(zero->token.column, 12);  // at the name
    const auto* sized = nodeAs<ASTArrayDecl>(v->variables[2].value.get());
    ASSERT_NE(sized, nullptr);
    // One dimension per pair of brackets. The size may be a name, as x is here, and need not be a
    // number.
    EXPECT_EQ(sized->dimensions.size(), 2u);
    // The iterator form ends the list: the comma starts a statement of its own.
    auto* iter = nodeAs<ASTVarStatement>(program->statements.at(1).get());
    ASSERT_EQ(iter->variables.size(), 1u);
    EXPECT_TRUE(nodeIs<ASTIterator>(iter->variables[0].value.get()));
    // A comma cannot begin an expression, hence this one error; the j after it is read without a
    // further one.
    EXPECT_EQ(onlyError(), "In file main.kvo, no prefix parse function for ");
}

TEST_F(Statements, FunctionsAndOperators) {
    auto program = parse(
        "class V : Base\n"
        "  private x, y, z\n"
        "  def init(a, b) end\n"
        "  def private helper() end\n"
        "  operator + (a, b) end\n"
        "  operator - (a) end\n"
        "  operator - (a, b) end\n"
        "  operator not (a) end\n"
        "  operator / (a, b) end\n"
        "  operator | (a, b) end; ;\n"
        "end\n"
        "func init(a) end\n"
        "func f(5, \"s\") end");
    ASSERT_EQ(program->statements.size(), 3u) << allErrors();
    auto* cls = first<ASTClassDecl>(program);
    ASSERT_NE(cls, nullptr);
    // A private list fills privateNames on the class, while def private sets a mark on the method
    // itself, checked below as isPrivate.
    EXPECT_EQ(cls->privateNames, (std::vector<std::string>{"x", "y", "z"}));
    EXPECT_EQ(nodeAs<ASTIdentifier>(cls->superclass.get())->name, "Base");
    std::vector<std::string> names;
    for (const auto& m : cls->methods) names.push_back(m->name);
    // Inside a class, init gets its parameter count, so init(a, b) becomes init@2. An operator is
    // named by its symbol and, for the minus, by the number of parameters as well: one gives
    // @opNEGATION, two give @opSUB.
    EXPECT_EQ(names, (std::vector<std::string>{"init@2", "helper", "@opADD", "@opNEGATION", "@opSUB", "@opNOT",
                                               "@opDIV", "@opORB"}));
    EXPECT_TRUE(cls->methods[0]->isInitializer);
    EXPECT_TRUE(cls->methods[0]->isDef);
    EXPECT_EQ(cls->methods[1]->isPrivate, 1);
    EXPECT_EQ(cls->methods[2]->isPrivate, 0);
    EXPECT_TRUE(cls->methods[2]->isDef);
    // The token keeps the symbol from the source, although the method's name is now @opADD.
    EXPECT_EQ(cls->methods[2]->token.text, "+");

    auto* plainInit = nodeAs<ASTFunctionDecl>(nodeAs<ASTExpStmt>(program->statements[1].get())->expression.get());
    ASSERT_NE(plainInit, nullptr);
    // Outside a class, init is an ordinary function: its name gets no parameter count and it is
    // not marked as an initializer.
    EXPECT_EQ(plainInit->name, "init");
    EXPECT_FALSE(plainInit->isInitializer);

    auto* odd = nodeAs<ASTFunctionDecl>(nodeAs<ASTExpStmt>(program->statements[2].get())->expression.get());
    ASSERT_EQ(odd->parameters.size(), 2u);
    // A number or a string in the parameter list gives a parameter named by its text, the string
    // without its quotes.
    EXPECT_EQ(odd->parameters[0]->name, "5");
    EXPECT_EQ(odd->parameters[1]->name, "s");

    // Kept in a variable because noSuper and nil point into this program.
    auto bare = parse("class A end");
    auto* noSuper = first<ASTClassDecl>(bare);
    const auto* nil = nodeAs<ASTNil>(noSuper->superclass.get());
    ASSERT_NE(nil, nullptr);
    EXPECT_EQ(nil->name, "nil");
    EXPECT_EQ(nil->token.text, "nil");
    EXPECT_EQ(nil->token.line, 0);
}

TEST_F(Statements, NativeNamedFunctionWarns) {
    auto program = parse("func print(x) end");
    ASSERT_EQ(program->statements.size(), 1u);
    // Reusing a native name is a warning and no error, so the function stays in the program. The
    // column is that of the name: func and a blank take five characters, and print begins at 6.
    ASSERT_EQ(warningList.size(), 1u);
    EXPECT_EQ(warningList[0].message,
              "In file main.kvo, function 'print' has the same name as a native function: it replaces print() in the "
              "whole program, also in imported files");
    EXPECT_EQ(warningList[0].file, "main.kvo");
    EXPECT_EQ(warningList[0].column, 6);
    EXPECT_TRUE(errorList.empty());
}

TEST_F(Statements, StructFields) {
    // Semicolons after the name are skipped, and several var lists may follow each other, with or
    // without a semicolon between them. A number may have a sign before it.
    auto program = parse("struct P; ;\n var a, b = -1; var c = +2.5, d = \"s\"\n var e = true, f = on, g = nil\nend");
    auto* s = first<ASTStructDecl>(program);
    ASSERT_NE(s, nullptr) << allErrors();
    std::vector<std::string> names;
    // The default is compared through its printed text: a field without one shows 0, on shows true
    // just as true does, and 2.5 shows six decimals.
    for (const auto& f : s->fields) names.push_back(f.name + "=" + f.defaultValue->toString());
    EXPECT_EQ(names, (std::vector<std::string>{"a=0", "b=(-1)", "c=(+2.500000)", "d=s", "e=true", "f=true",
                                               "g=nil"}));
    EXPECT_TRUE(first<ASTStructDecl>(parse("struct E end"))->fields.empty());
}

// The expression tests have a struct of the same name with other members. Both stand in unnamed
// namespaces, which keeps them separate types when the tests are linked together.
struct ErrorCase {
    std::string source;
    std::string message;  // the first one, after "In file main.kvo"
    std::string tokenText;
};

TEST_F(Statements, Errors) {
    const std::string ofS = "' of the struct 'S' ";
    // The token shows where an error is placed, and this varies. A wrong token is reported on
    // itself, as the x in while x end. A function without its end is reported on its name, and an
    // fn on the word fn, not where the text stops. A second default is reported on the closing
    // end, after the cases have been read. A repeated enum name or struct field is reported on the
    // name.
    const std::vector<ErrorCase> cases = {
        {"foreach (x in l) end", ", expected 'var' in the iterator declaration", "x"},
        {"foreach (5) end", ", expected a variable for the 'foreach' iterator", "5"},
        {"foreach (var x = 1) end", ", the 'foreach' loop needs a declaration of the form 'var NAME in EXPRESSION'", "1"},
        {"foreach (var x in l x end", ", expect to be special: ')' not : ", "x"},
        {"foreach (var x in l) x", ", expected 'end' to close the 'foreach', found:", ""},
        {"try x end", ", expected 'catch' after the 'try' block", "end"},
        {"try x catch e end", ", expect to be special: '(' not : ", "e"},
        {"try x catch (e) end", ", expect to be key word: <var> not : ", "e"},
        {"try x catch (var e y end", ", expect to be special: ')' not : ", "y"},
        {"try x catch (var e) y", ", expected 'end' to close the try-catch block", ""},
        {"import x", ", expect to be string \"import\" not : ", "x"},
        {"switch (x) case 1: a default: b default: c end", ", a 'switch' statement can only have one 'default'", "end"},
        {"switch (x) case 1: a", ", 'switch' statement without \"end\"", ""},
        {"switch (x) foo end", ", expected 'case' or 'default', found: ", "foo"},
        {"switch (x) + 1 case 1: end", ", expected ')' after the 'switch' condition", "1"},
        {"switch (x) case : end", ", no prefix parse function for ", ":"},
        {"switch x end", ", expect to be special: '(' not : ", "x"},
        {"for (i = 0 i < 3; i++) end", ", expected ';' after the variable expression", "i"},
        {"for (;; x y) end", ", expected ';' or ')', found:", "y"},
        {"for (;;; x y) end", ", expected ')' in the 'for' header, found:", "y"},
        {"for (;;) x", ", expected 'end' to close the 'for', found:", ""},
        {"for (;;) elfor x elfor end", ", expected 'end' to close the 'for', found:", "elfor"},
        {"while x end", ", expect to be special: '(' not : ", "x"},
        {"while (x) y", ", missing 'end' at the end of the 'while'", ""},
        {"while (x) elfor end", ", missing 'end' at the end of the 'while'", "elfor"},
        {"until (x) y", ", missing 'end' at the end of the 'until'", ""},
        {"if a then end", ", expect to be special: '(' not : ", "a"},
        {"if (a) x end", ", expect to be key word: <then>  not : ", "x"},
        {"if (a) then x", ", missing 'end' at the end of the 'then' block", ""},
        {"if (a) then else x elsif (b) then end", ", missing 'end' at the end of the 'else' block", "elsif"},
        {"const", ", expect to be identifier <const> not : ", ""},
        {"const K", ", expect to be special: '=' not : ", ""},
        {"enum E end", ", expect to be identifier <E> not : ", "end"},
        {"enum E A, A end", ", the enum 'E' repeats the name 'A'", "A"},
        {"func (a) end", ", malformed function definition", "func"},
        {"func f(a, b end", ", expect to be special: ')' not : ", "end"},
        {"func f() x", ", missing 'end' at the end of the function 'f'", "f"},
        {"fn(x) x end", ", expect to be special: ':' not : ", "x"},
        {"fn(): x", ", missing 'end' at the end of the 'fn' function", "fn"},
        {"class A operator - (a, b, c) end end", ", the operator '-' takes 1 or 2 parameters", "-"},
        {"class A operator + (a) end end", ", the operator '+' takes 2 parameters", "+"},
        {"class A operator ! (a, b) end end", ", the operator '!' takes 1 parameter", "!"},
        {"class A operator % (a, b) end end", ", the operator '%' can't be overloaded", "%"},
        {"class A var x end", ", error in the class definition ", "var"},
        {"class A ; end", ", error in the class definition ", ";"},
        {"class A def m() end func f() end end", ", statement not allowed inside a class definition: ", "func"},
        {"class A def m() x", ", expected 'end' to close the 'def' block, found: ", ""},
        {"class A operator + (a, b) x", ", expected 'end' to close the 'operator' block, found: ", ""},
        {"class A private 5 end", ", expect to be identifier <private> not : ", "5"},
        {"class A : 5 end", ", expect to be identifier <:> not : ", "5"},
        {"struct S x end", ", error in the struct definition ", "x"},
        {"struct S var a, a end", ", duplicate field 'a' in the struct 'S' ", "a"},
        {"struct S var a end struct S var b var b end", ", duplicate field 'b' in the struct 'S' ", "b"},
        {"struct S var a[3] end", ", the field 'a" + ofS + "cannot be a sized array: assign the array after creating the instance ", "a"},
        {"struct S var a in b end", ", the field 'a" + ofS + "cannot be an iterator ", "a"},
        {"struct S var a = 1 + 1 end", ", the default value of the field 'a" + ofS + "must be a constant literal (number, string, true/false or nil) ", "1"},
        {"struct S var a = x end", ", the default value of the field 'a" + ofS + "must be a constant literal (number, string, true/false or nil) ", "x"},
        {"struct S var a = [1] end", ", the default value of the field 'a" + ofS + "must be a constant literal (number, string, true/false or nil) ", "]"},
        {"struct S var a = 1 foo end", ", statement not allowed inside a struct definition: ", "foo"},
        {"exit end", ", no prefix parse function for ", "end"},
        {"ref 5 = 1", ", expect to be identifier <ref> not : ", "5"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.source);
        reset();
        parse(c.source);
        // Ends the test before errorList[0] is read if a source gave no error.
        ASSERT_FALSE(errorList.empty());
        // Only the first error is compared. When a construct fails, its remaining tokens can be
        // read as new statements and add errors of their own.
        EXPECT_EQ(errorList[0].message, "In file main.kvo" + c.message) << allErrors();
        EXPECT_EQ(errorList[0].tag, "Parser");
        EXPECT_EQ(errorList[0].tokenText, c.tokenText);
    }
}

TEST_F(Statements, GeneralErrorsHaveNoPosition) {
    parse("use Math, 5");
    ASSERT_FALSE(errorList.empty());
    EXPECT_EQ(errorList[0].message, "In file main.kvo, expected a module name in the 'use' statement");
    EXPECT_EQ(errorList[0].line, 0);
    EXPECT_EQ(errorList[0].tokenType, 8);
    reset();
    parse("use 5");
    // With the wrong name directly after use, another error comes first and this message is the
    // second.
    ASSERT_GE(errorList.size(), 2u);
    EXPECT_EQ(errorList[1].message, "In file main.kvo, expected a module name after 'use'");
    EXPECT_EQ(errorList[1].line, 0);
}

TEST_F(Statements, ForeachMissingParenthesisReportsTwice) {
    parse("foreach (var x in l x end");
    ASSERT_GE(errorList.size(), 2u);
    // The first report of this mistake is checked in the Errors table and has the tag Parser. The
    // second has this other tag, whose trailing blank belongs to it.
    EXPECT_EQ(errorList[1].tag, "Parser Error : ");
}

TEST_F(Statements, ElseIfHint) {
    parse("var q = 0\n"
          "if (a) then\n"
          "  x\n"
          "else if (b) then\n"
          "  y\n"
          "end\n");
    EXPECT_EQ(onlyError(), "In file main.kvo, missing 'end' at the end of the 'else' block (check the 'else if' on line "
                           "4: in KIVO it is 'elsif')");
    EXPECT_EQ(errorList[0].tokenType, TOKEN_EOF);

    // A statement that starts after the last `else if` gets no hint.
    EXPECT_EQ(elseIfHint(4, 5), "");
    // The first number is the line of the last else if, the second the line where the unclosed
    // statement starts. Starting on the very same line still counts, so equal numbers give the
    // hint.
    EXPECT_EQ(elseIfHint(4, 4), " (check the 'else if' on line 4: in KIVO it is 'elsif')");
    EXPECT_EQ(elseIfHint(-1, 0), "");
}

TEST_F(Statements, AFailedConstructIsDroppedAndParsingGoesOn) {
    auto program = parse("if (a) x end\ny = 2\nwhile (z) end");
    // The `if` yields nothing; its tokens are then read as statements of their own.
    EXPECT_EQ(program->toString(), "x;\n;\n(y=2);\nwhile z { }\n");
    ASSERT_EQ(errorList.size(), 2u) << allErrors();
    EXPECT_EQ(errorList[0].message, "In file main.kvo, expect to be key word: <then>  not : ");
    EXPECT_EQ(errorList[1].message, "In file main.kvo, no prefix parse function for ");
    EXPECT_EQ(errorList[1].tokenText, "end");
    EXPECT_EQ(errorList[1].line, 1);
    // In if (a) x end the word end begins at column 10.
    EXPECT_EQ(errorList[1].column, 10);
}

TEST_F(Statements, MissingEndKeepsTheFunction) {
    auto program = parse("func f()\n  x");
    // The function stays in the tree although its end is missing, unlike the if in the test above,
    // which is dropped.
    ASSERT_EQ(program->statements.size(), 1u);
    EXPECT_EQ(onlyError(), "In file main.kvo, missing 'end' at the end of the function 'f'");
}

TEST_F(Statements, ParserScansTheEndTwiceInsideAComment) {
    parse("x /* never closed");
    // The same message is expected twice: nothing removes the repeat, so a change in how often the
    // parser asks for a token at the end of the source would change this number.
    ASSERT_EQ(errorList.size(), 2u);
    EXPECT_EQ(errorList[0].message, "Detected unterminated comment, expecting '*/'");
    EXPECT_EQ(errorList[1].message, errorList[0].message);
}

TEST_F(Statements, ErrorsCarryTheFileName) {
    // The second argument is the file name that goes into the message; the tests above leave it
    // out and get main.kvo.
    parse(")", "lib/util.kvo");
    EXPECT_EQ(onlyError(), "In file lib/util.kvo, no prefix parse function for ");
}

}  // namespace
