/*
 * Checks the two printers of the syntax tree: toString, which gives source-like text, and
 * toGraphviz, which gives a graph description. The smaller tests parse short sources or build
 * nodes by hand and compare the exact output. Graph strings contain node ids, so they hold only
 * when the id counter starts from zero and nodes are created in the expected order. The last test
 * parses a fixture with every node kind, works out from its own walk of the tree how many nodes
 * and edges the graph should have, and compares that with what the Graphviz tools, run as child
 * processes, report.
 */
#include "FrontEndTest.h"

#include <climits>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <fstream>
#include <functional>
#include <set>
#include <spawn.h>
#include <sstream>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

// POSIX leaves this declaration to the program. It is handed to posix_spawnp so that the child
// gets the same environment as the test.
extern char** environ;

namespace {

class Printers : public FrontEnd {};

// Binary mode keeps the bytes as they are on disk. A path that cannot be opened gives an empty
// string, the same result as an empty file.
std::string readFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// ---- source-text printer ------------------------------------------------------

TEST_F(Printers, TextOfProgramsAndBlocks) {
    auto empty = makeNode<ASTProgram>();
    EXPECT_EQ(empty->toString(), "");
    EXPECT_EQ(parse("a\nb")->toString(), "a;\nb;\n");
    // Blocks print in braces on one line, although the source closes them with "end"; only
    // top-level statements get a line each.
    EXPECT_EQ(printed("while (x) end"), "while x { }");
    EXPECT_EQ(printed("while (x) f() end"), "while x { f(); }");
}

// Building nodes directly gives forms with missing parts, such as a case without values or an
// infix without operands, and so pins down what each absent part prints.
TEST_F(Printers, TextOfHandBuiltNodes) {
    auto arm = makeNode<ASTCaseExpr>();
    arm->block = makeNode<ASTBlockStmt>();
    // With no values, the space after "case" and the one before the colon both remain, hence the
    // double space.
    EXPECT_EQ(arm->toString(), "case  : { }");
    // The flag replaces the whole "case ... :" head; the block is printed as before.
    arm->isDefault = true;
    EXPECT_EQ(arm->toString(), "default { }");

    auto tryStmt = makeNode<ASTTryCatchStmt>();
    tryStmt->tryBlock = makeNode<ASTBlockStmt>();
    tryStmt->catchBlock = makeNode<ASTBlockStmt>();
    // Without a catch declaration the word "catch" is left out too, so the two blocks stand side
    // by side. An empty declaration is enough to bring back "catch()".
    EXPECT_EQ(tryStmt->toString(), "try { }{ } end");
    tryStmt->catchDeclaration = makeNode<ASTVarStatement>();
    EXPECT_EQ(tryStmt->toString(), "try { } catch() { } end");

    auto minimum = makeNode<ASTInteger>();
    // The smallest 64-bit value has no positive counterpart in its type, so printing a minus sign
    // and then the negated value would overflow. The -42 below covers the ordinary negative case.
    minimum->value = INT64_MIN;
    EXPECT_EQ(minimum->toString(), "-9223372036854775808");
    auto negative = makeNode<ASTInteger>();
    negative->value = -42;
    EXPECT_EQ(negative->toString(), "-42");

    auto str = makeNode<ASTString>();
    str->value = "a\n\"b\"";
    EXPECT_EQ(str->toString(), "a\n\"b\"");  // copied as it is

    auto ret = makeNode<ASTReturnStmt>();
    // No parser has filled in the token here, so the keyword is set by hand. The space before the
    // semicolon stays even when there is no value.
    ret->token.text = "return";
    EXPECT_EQ(ret->toString(), "return ;");
    EXPECT_EQ(makeNode<ASTUseStatement>()->toString(), "use ");
    EXPECT_EQ(makeNode<ASTArray>()->toString(), "");

    // Children that a failed parse left empty print as nothing.
    auto infix = makeNode<ASTInfixExpr>();
    // Both operands are still null, so each printer has to get past two empty children.
    infix->op = "+";
    EXPECT_EQ(infix->toString(), "(+)");
    EXPECT_NE(infix->toGraphviz(), "");
}

// ---- Graphviz printer -------------------------------------------------------------

TEST_F(Printers, GraphvizOfTheRoot) {
    // A program without statements writes only the frame: no node line for the root, unlike the
    // graph below.
    EXPECT_EQ(makeNode<ASTProgram>()->toGraphviz(), "digraph{\n    node [shape=box]\n}");

    // Ids 0 to 3 for the program, the statement, the call and its argument.
    nextNodeId = 0;
    // The order of these makeNode calls decides the ids in the expected text, so moving one
    // changes the result.
    auto program = makeNode<ASTProgram>();
    auto stmt = makeNode<ASTExpStmt>();
    auto call = makeNode<ASTCallExpr>();
    auto one = makeNode<ASTInteger>();
    one->value = 1;
    // Created last, the callee takes id 4, which never appears in the output: its name goes into
    // the label of the call as "f()" and it gets no node of its own.
    auto callee = makeNode<ASTIdentifier>();
    callee->token.text = "f";
    call->callee = std::move(callee);
    call->arguments.push_back(std::move(one));
    stmt->expression = std::move(call);
    program->statements.push_back(std::move(stmt));
    // In these literals "\\l" is a backslash and an l, which Graphviz reads as a line break with
    // left-justified text. A parent writes the edge to a child just before the child's own lines.
    EXPECT_EQ(program->toGraphviz(),
              "digraph{\n"
              "    node [shape=box]\n"
              "    0 [label=\"0 Root\\l--------\"]\n"
              "    0 -> 1\n"
              "    1 [label=\"1 Expression\"]\n"
              "    1 -> 2\n"
              "    2 [label=\"2 Call\\lf()\"]\n"
              "    2 -> 3\n"
              "    3 [label=\"3 Integer\\l1\"]\n"
              "}");
}

// Each fragment starts with the bare id of its statement because the parent has already written "0
// -> " and the child completes that line.
TEST_F(Printers, GraphvizOfEachShape) {
    // Ids follow the order in which the parser creates nodes. In "a + b" the left operand is 2,
    // the infix 3 and the right operand 4, and the infix repeats its label line before each
    // operand. In "while (x) end" the condition takes id 2 but is not drawn, so the only edge goes
    // to the body, 3.
    const std::vector<std::pair<std::string, std::string>> cases = {
        // id 0 is the program, 1 the statement
        {"return", "1\n    1 [label=\"1 Return\"]\n"},
        {"while (x) end", "1\n    1 [label=\"1 While\"]\n    1 -> 3\n"},
        {"true", "1\n    1 [label=\"1 Expression\"]\n    1 -> 2\n    2 [label=\"2 Bool\\l1\"]\n"},
        {"2.5", "1\n    1 [label=\"1 Expression\"]\n    1 -> 2\n    2 [label=\"2 Float\\l2.500000\"]\n"},
        {"a + b",
         "1\n    1 [label=\"1 Expression\"]\n    1 -> 3\n"
         "    3 [label=\"3 Infix Expr\\l+\"]\n    3 -> 2\n    2 [label=\"2 Identifier\\la\"]\n"
         "    3 [label=\"3 Infix Expr\\l+\"]\n    3 -> 4\n    4 [label=\"4 Identifier\\lb\"]\n"},
        {"enum E A, B = 1 end",
         "1\n    1 [label=\"1 Enum Declare\\l-----------------\\lA\"]\n    2 [label =\"1 Var : A\"]\n    1 -> 2\n"
         "    2 [label=\"2 Integer\\l0\"]\n"
         "    1 [label=\"1 Enum Declare\\l-----------------\\lB\"]\n    3 [label =\"1 Var : B\"]\n    1 -> 3\n"
         "    3 [label=\"3 Integer\\l1\"]\n"},
        {"f()", "1\n    1 [label=\"1 Expression\"]\n    1 -> 3\n    3 [label=\"3 Call\\lf()\"]\n"},
        {"fn(a): a end", "1\n    1 [label=\"1 Expression\"]\n    1 -> 2\n    2 [label=\"2 Function Literal \xC2\xBF?\"]\n"},
        {"{1: 2}", "1\n    1 [label=\"1 Expression\"]\n    1 -> 3\n    3 [label=\"3 Map\"]\n    3 -> 2\n"
                   "    2 [label=\"2 Integer\\l1\"]\n"},
        {"c ? a : b", "1\n    1 [label=\"1 Expression\"]\n    1 -> 3\n"},
        // Tree text is escaped so that the label stays one string.
        {"\"say \\\"hi\\\" \\\\\"", "1\n    1 [label=\"1 Expression\"]\n    1 -> 2\n"
                                    "    2 [label=\"2 String\\lsay \\\\\\\"hi\\\\\\\" \\\\\"]\n"},
        // Struct, until and use stand as nodes of their own.
        {"struct S end", "1\n    1 [label=\"1 Struct Declare\\lS\"]\n"},
        {"until (x) end", "1\n    1 [label=\"1 Until\"]\n    1 -> 3\n"},
        {"use A, B", "1\n    1 [label=\"1 Use A\"]\n    1 [label=\"1 Use B\"]\n"},
    };
    for (const auto& [source, body] : cases) {
        SCOPED_TRACE(source);
        // Ids must start from 0 again for each source, or the expected text would match only in
        // the first round.
        reset();
        auto program = parse(source);
        // This has to stop the test on failure, since the next line reads the first statement.
        ASSERT_EQ(program->statements.size(), 1u) << allErrors();
        EXPECT_EQ(program->statements[0]->toGraphviz(), body);
    }
}

TEST_F(Printers, GraphvizDrawsOnlyTheListedChildren) {
    // Counts the edges that leave the node itself. The fragment also holds the lines of its
    // descendants, but those start with other ids; the indent before the id and the arrow after it
    // keep id 3 from matching "13 -> ".
    auto edgesOf = [](const ASTNode& node) {
        std::string g = node.toGraphviz();
        std::string head = "    " + std::to_string(node.id) + " -> ";
        int count = 0;
        for (std::size_t at = g.find(head); at != std::string::npos; at = g.find(head, at + 1)) ++count;
        return count;
    };
    auto program = parse(
        "f(a, b)\n"
        "if (a) then elsif (b) then else end\n"
        "{}\n"
        "try x catch (var e) y end\n"
        "while (a) x y end\n");
    ASSERT_EQ(program->statements.size(), 5u) << allErrors();
    // Valid only for indexes 0 and 2, the call and the map, which are the expression statements of
    // this source.
    auto expr = [&](int i) { return nodeAs<ASTExpStmt>(program->statements[i].get())->expression.get(); };
    // The two arguments count; the callee does not.
    EXPECT_EQ(edgesOf(*expr(0)), 2);
    // One edge for the "if" block and one for the "elsif" block. The conditions and the else block
    // get none.
    EXPECT_EQ(edgesOf(*program->statements[1]), 2);
    EXPECT_EQ(edgesOf(*expr(2)), 0);
    auto* tryStmt = program->statements[3].get();
    std::string g = tryStmt->toGraphviz();
    EXPECT_NE(g.find("[label=\"try\"]\n"), std::string::npos);
    EXPECT_LT(g.find("[label=\"try\"]"), g.find("[label=\"exception var\"]"));
    EXPECT_LT(g.find("[label=\"exception var\"]"), g.find("[label=\"catch\"]"));
    // A block writes its node line once per statement, an empty one only its id.
    const auto* body = nodeAs<ASTWhileStmt>(program->statements[4].get())->body.get();
    // The body holds two statements, x and y, so this line must occur twice; the first and last
    // positions found then differ.
    std::string line = "    " + std::to_string(body->id) + " [label=\"" + std::to_string(body->id) + " Block\"]\n";
    std::string bg = body->toGraphviz();
    EXPECT_NE(bg.find(line), bg.rfind(line));
    auto emptyBlock = makeNode<ASTBlockStmt>();
    EXPECT_EQ(emptyBlock->toGraphviz(), std::to_string(emptyBlock->id) + "\n");
}

// A compound assignment is rewritten as a plain one whose target node is shared by both sides.
// Text has to spell the target out twice, so nested targets double at each level, while a graph
// can draw the shared node once and point to it again.
TEST_F(Printers, CompoundAssignmentsInsideTheirTargetsStayLinear) {
    // The inner "x += 1" becomes (x=(x+1)), and the whole a[...] around it then appears twice, as
    // the target and as the left operand of "+2".
    EXPECT_EQ(printed("a[x += 1] += 2"), "((a[(x=(x+1)), ])=((a[(x=(x+1)), ])+2));");

    std::string deep;
    // At 40 levels, full text would hold 2^40 copies of the innermost assignment, about a million
    // million, so the printer has to cut it short.
    const int depth = 40;
    // With a depth of 2 the two loops would give "a[a[x += 1] += 1] += 1".
    for (int i = 0; i < depth; ++i) deep += "a[";
    deep += "x += 1";
    for (int i = 0; i < depth; ++i) deep += "] += 1";
    auto program = parse(deep);
    ASSERT_TRUE(errorList.empty()) << allErrors();
    std::string text = program->toString();
    // The dots mark the place where text was cut; the size bound below shows that the cut takes
    // effect in time.
    EXPECT_NE(text.find("..."), std::string::npos);
    EXPECT_LT(text.size(), 100u * 1000u * 1000u);
    // The graph draws each shared target once.
    std::string graph = program->toGraphviz();
    // The source is 80 + 6 + 240 = 326 characters long, so the graph may take up to 65,200. A
    // graph that doubled at each level would go far past that.
    EXPECT_LT(graph.size(), 200u * deep.size());
}

// ---- the whole fixture through Graphviz itself ---------------------------------------

// Runs a program with its output in `outPath`; -1 when it could not start.
int run(const std::vector<std::string>& args, const std::string& outPath) {
    // The spawn call wants a null-terminated array of non-const pointers. They point into args,
    // which outlives the call.
    std::vector<char*> argv;
    for (const auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // The child opens both files itself, emptying them if they exist. Standard error goes to
    // outPath with ".err" added, so each run leaves two files for the caller to remove.
    posix_spawn_file_actions_addopen(&actions, 1, outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    posix_spawn_file_actions_addopen(&actions, 2, (outPath + ".err").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    pid_t pid;
    // The p variant looks the program up in PATH, and the call returns an error number instead of
    // setting errno.
    int rc = posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (rc != 0) return -1;
    int status = 0;
    if (waitpid(pid, &status, 0) < 0) return -1;
    // A child ended by a signal has no exit status, so it gives -1 as well.
    if (!WIFEXITED(status)) return -1;
    // 127 is the status a spawned child ends with when the program could not be executed after the
    // spawn itself had succeeded.
    return WEXITSTATUS(status) == 127 ? -1 : WEXITSTATUS(status);
}

bool haveDot() {
    for (const char* dir : {"/usr/bin/", "/usr/local/bin/", "/bin/"}) {
        // Only these three folders are looked in, and the file must be executable by the current
        // user.
        if (access((std::string(dir) + "dot").c_str(), X_OK) == 0) return true;
    }
    return false;
}

// Every child of a node, whether the Graphviz printer draws it or not.
std::vector<const ASTNode*> allChildren(const ASTNode* n) {
    std::vector<const ASTNode*> out;
    // Null children are dropped here, so the cases below can pass optional parts without a check
    // and callers never meet a null.
    auto add = [&](const ASTNode* c) {
        if (c) out.push_back(c);
    };
    auto addAll = [&](const auto& seq) {
        for (const auto& c : seq) add(c.get());
    };
    // Each cast relies on kind() naming the node's real class; nothing checks it at run time.
    switch (n->kind()) {
    case NodeKind::Program: addAll(static_cast<const ASTProgram*>(n)->statements); break;
    case NodeKind::BlockStmt: addAll(static_cast<const ASTBlockStmt*>(n)->statements); break;
    case NodeKind::ExpStmt: add(static_cast<const ASTExpStmt*>(n)->expression.get()); break;
    case NodeKind::ReturnStmt: add(static_cast<const ASTReturnStmt*>(n)->value.get()); break;
    case NodeKind::ExitStmt: add(static_cast<const ASTExitStmt*>(n)->value.get()); break;
    case NodeKind::RefStmt: {
        auto* r = static_cast<const ASTRefStmt*>(n);
        // The identifier is a member held by value, not through a pointer, so its address is
        // taken. It stays valid as long as the statement does.
        add(&r->identifier);
        add(r->value.get());
        break;
    }
    case NodeKind::VarStatement:
        // The variables are plain records, not nodes; only their values belong to the tree. Enum
        // entries and struct fields are handled in the same way.
        for (const auto& v : static_cast<const ASTVarStatement*>(n)->variables) add(v.value.get());
        break;
    case NodeKind::EnumStatement:
        for (const auto& e : static_cast<const ASTEnumStatement*>(n)->entries) add(e.value.get());
        break;
    case NodeKind::StructDecl:
        for (const auto& f : static_cast<const ASTStructDecl*>(n)->fields) add(f.defaultValue.get());
        break;
    case NodeKind::Constant: add(static_cast<const ASTConstant*>(n)->value.get()); break;
    case NodeKind::IfThenStmt: {
        auto* s = static_cast<const ASTIfThenStmt*>(n);
        addAll(s->conditions);
        addAll(s->blocks);
        add(s->elseBlock.get());
        break;
    }
    case NodeKind::SwitchExpr: {
        auto* s = static_cast<const ASTSwitchExpr*>(n);
        add(s->subject.get());
        addAll(s->cases);
        break;
    }
    case NodeKind::CaseExpr: {
        auto* s = static_cast<const ASTCaseExpr*>(n);
        addAll(s->values);
        add(s->block.get());
        break;
    }
    case NodeKind::ForLoopStmt: {
        auto* s = static_cast<const ASTForLoopStmt*>(n);
        for (const ASTNode* c : std::initializer_list<const ASTNode*>{s->init.get(), s->condition.get(), s->step.get(), s->elforCondition.get(),
                                 static_cast<const ASTNode*>(s->body.get()),
                                 static_cast<const ASTNode*>(s->elforBlock.get())})
            add(c);
        break;
    }
    case NodeKind::ForeachLoopStmt: {
        auto* s = static_cast<const ASTForeachLoopStmt*>(n);
        add(s->declaration.get());
        add(s->body.get());
        break;
    }
    case NodeKind::Iterator: {
        auto* s = static_cast<const ASTIterator*>(n);
        add(s->access.get());
        add(s->collection.get());
        add(s->indexDeclaration.get());
        break;
    }
    case NodeKind::WhileStmt: {
        auto* s = static_cast<const ASTWhileStmt*>(n);
        add(s->condition.get());
        add(s->body.get());
        break;
    }
    case NodeKind::UntilStmt: {
        auto* s = static_cast<const ASTUntilStmt*>(n);
        add(s->condition.get());
        add(s->body.get());
        break;
    }
    case NodeKind::TryCatchStmt: {
        auto* s = static_cast<const ASTTryCatchStmt*>(n);
        add(s->tryBlock.get());
        add(s->catchDeclaration.get());
        add(s->catchBlock.get());
        break;
    }
    case NodeKind::ClassDecl: {
        auto* s = static_cast<const ASTClassDecl*>(n);
        add(s->superclass.get());
        addAll(s->methods);
        break;
    }
    case NodeKind::FunctionDecl: {
        auto* s = static_cast<const ASTFunctionDecl*>(n);
        addAll(s->parameters);
        add(s->body.get());
        break;
    }
    case NodeKind::FunctionLiteral: {
        auto* s = static_cast<const ASTFunctionLiteral*>(n);
        addAll(s->parameters);
        add(s->body.get());
        break;
    }
    case NodeKind::CallExpr: {
        auto* s = static_cast<const ASTCallExpr*>(n);
        add(s->callee.get());
        addAll(s->arguments);
        break;
    }
    case NodeKind::IndexExpr: {
        auto* s = static_cast<const ASTIndexExpr*>(n);
        add(s->base.get());
        addAll(s->indexes);
        break;
    }
    case NodeKind::PrefixExpr: add(static_cast<const ASTPrefixExpr*>(n)->operand.get()); break;
    case NodeKind::PostfixExpr: add(static_cast<const ASTPostfixExpr*>(n)->operand.get()); break;
    case NodeKind::InfixExpr: {
        auto* s = static_cast<const ASTInfixExpr*>(n);
        add(s->left.get());
        add(s->right.get());
        break;
    }
    case NodeKind::InfixDotExpr: {
        auto* s = static_cast<const ASTInfixDotExpr*>(n);
        add(s->left.get());
        add(s->right.get());
        break;
    }
    case NodeKind::AssignExpr: {
        auto* s = static_cast<const ASTAssignExpr*>(n);
        add(s->target.get());
        add(s->value.get());
        break;
    }
    case NodeKind::TernaryExpression: {
        auto* s = static_cast<const ASTTernaryExpression*>(n);
        add(s->condition.get());
        add(s->thenValue.get());
        add(s->elseValue.get());
        break;
    }
    case NodeKind::TypeExpr: add(static_cast<const ASTTypeExpr*>(n)->expression.get()); break;
    case NodeKind::Super: add(static_cast<const ASTSuper*>(n)->member.get()); break;
    case NodeKind::ArrayDecl: addAll(static_cast<const ASTArrayDecl*>(n)->dimensions); break;
    case NodeKind::List: addAll(static_cast<const ASTList*>(n)->elements); break;
    case NodeKind::Array: addAll(static_cast<const ASTArray*>(n)->elements); break;
    case NodeKind::Map: {
        auto* s = static_cast<const ASTMap*>(n);
        addAll(s->keys);
        addAll(s->values);
        break;
    }
    // Kinds without a case count as leaves. A new kind with children needs its own case, or the
    // fixture walk will not reach what lies below it.
    default: break;
    }
    return out;
}

// The children the Graphviz printer draws, in its order.
std::vector<const ASTNode*> drawnChildren(const ASTNode* n) {
    // This restates the printer's choices by hand, and the expected edge count rests on it, so a
    // change to what the printer draws has to be repeated here.
    auto all = allChildren(n);
    auto keep = [&](std::initializer_list<const ASTNode*> only) {
        std::vector<const ASTNode*> out;
        for (const ASTNode* c : only)
            if (c) out.push_back(c);
        return out;
    };
    switch (n->kind()) {
    // The condition is left out, as it is for "until".
    case NodeKind::WhileStmt: return keep({static_cast<const ASTWhileStmt*>(n)->body.get()});
    case NodeKind::UntilStmt: return keep({static_cast<const ASTUntilStmt*>(n)->body.get()});
    case NodeKind::IfThenStmt: {
        std::vector<const ASTNode*> out;
        // Conditions and the else block are not drawn.
        for (const auto& b : static_cast<const ASTIfThenStmt*>(n)->blocks) out.push_back(b.get());
        return out;
    }
    case NodeKind::CallExpr: {
        std::vector<const ASTNode*> out;
        for (const auto& a : static_cast<const ASTCallExpr*>(n)->arguments)
            if (a) out.push_back(a.get());
        return out;
    }
    case NodeKind::ClassDecl: {
        std::vector<const ASTNode*> out;
        for (const auto& m : static_cast<const ASTClassDecl*>(n)->methods) out.push_back(m.get());
        return out;
    }
    case NodeKind::Map: {
        std::vector<const ASTNode*> out;
        // Values are not drawn: {1: 2} gives a single edge, to the key.
        for (const auto& k : static_cast<const ASTMap*>(n)->keys) out.push_back(k.get());
        return out;
    }
    case NodeKind::FunctionDecl: return keep({static_cast<const ASTFunctionDecl*>(n)->body.get()});
    case NodeKind::Iterator: {
        auto* s = static_cast<const ASTIterator*>(n);
        // The access part of an iterator is left out.
        return keep({s->collection.get(), s->indexDeclaration.get()});
    }
    // These kinds have children but draw none of them: "c ? a : b" ends at the edge that leads to
    // the ternary.
    case NodeKind::FunctionLiteral: case NodeKind::StructDecl: case NodeKind::RefStmt: case NodeKind::TypeExpr:
    case NodeKind::TernaryExpression: case NodeKind::SwitchExpr: case NodeKind::CaseExpr: case NodeKind::Super:
        return {};
    // The remaining kinds draw every child they have.
    default: return all;
    }
}

TEST_F(Printers, FixtureCoversEveryClassAndDotAcceptsIt) {
    auto program = parse(readFile(std::string(KIVO_TEST_DATA) + "/all_nodes.kvo"), "all_nodes.kvo");
    ASSERT_TRUE(errorList.empty()) << allErrors();

    // Every class occurs in the fixture and prints through both printers.
    std::set<int> kinds;
    // Holds the first node met of each kind, used below to try both printers on each class.
    std::vector<const ASTNode*> representatives;
    std::vector<const ASTNode*> stack{program.get()};
    // An explicit stack replaces recursion. A shared node is visited once per parent, which does
    // no harm because the set of kinds ignores repeats.
    while (!stack.empty()) {
        const ASTNode* n = stack.back();
        stack.pop_back();
        if (kinds.insert(static_cast<int>(n->kind())).second) representatives.push_back(n);
        for (const ASTNode* c : allChildren(n)) stack.push_back(c);
    }
    // A new node class has to be added to the fixture and to this number.
    EXPECT_EQ(kinds.size(), 48u);
    testing::internal::CaptureStdout();  // the for loops echo their text
    for (const ASTNode* n : representatives) (void)n->toString();
    testing::internal::GetCapturedStdout();

    // Nodes and edges as the printer draws them; a node shared by two parents
    // (the target of a compound assignment) is drawn once, with two edges to it.
    std::set<const ASTNode*> expanded{program.get()};
    // The root is marked as expanded and its edges, one per statement, are counted in advance,
    // because the walk starts at the statements.
    long edges = static_cast<long>(program->statements.size());
    std::vector<const ASTNode*> walk;
    for (const auto& s : program->statements) walk.push_back(s.get());
    while (!walk.empty()) {
        const ASTNode* n = walk.back();
        walk.pop_back();
        // The edge to a node met again was already counted when it was pushed, so only its
        // expansion is skipped. For "a += 1" the assignment has edges to a and to the infix, and
        // the infix has edges to a and to 1: four nodes and four edges, with a drawn once.
        if (!expanded.insert(n).second) continue;
        for (const ASTNode* c : drawnChildren(n)) {
            ++edges;
            walk.push_back(c);
        }
    }
    // Graphviz tells nodes apart by id alone, so distinct ids are what its count has to match.
    std::set<std::int32_t> ids;
    for (const ASTNode* n : expanded) ids.insert(n->id);

    // The skip comes this late so that the checks above, which need no Graphviz, run on every
    // machine.
    if (!haveDot()) GTEST_SKIP() << "Graphviz 'dot' is not installed; the graph was not checked";
    // mkdtemp writes the final name over the X characters, so this must be a writable array and
    // not a pointer to a literal.
    char dirTemplate[] = "/tmp/kivo-graph-XXXXXX";
    ASSERT_NE(mkdtemp(dirTemplate), nullptr);
    const std::string dir = dirTemplate;
    const std::string graph = dir + "/tree.gv";
    {
        // The enclosing braces close the stream, so the whole graph is on disk before dot reads
        // it.
        std::ofstream out(graph, std::ios::binary);
        out << program->toGraphviz();
    }
    // Each class's own fragment, gathered into one graph, is valid as well.
    const std::string fragments = dir + "/fragments.gv";
    {
        std::ofstream out(fragments, std::ios::binary);
        out << "digraph{\n";
        // The program is left out because it writes a digraph frame of its own, which cannot stand
        // inside another. The other fragments begin with a bare id, which is a valid node
        // statement.
        for (const ASTNode* n : representatives)
            if (n->kind() != NodeKind::Program) out << n->toGraphviz();
        out << "}";
    }

    // The canon format makes dot parse the graph and write it back without computing a layout.
    EXPECT_EQ(run({"dot", "-Tcanon", graph}, dir + "/canon.out"), 0) << readFile(dir + "/canon.out.err");
    // dot can print a warning and still exit with 0, so its error output must be empty too.
    EXPECT_EQ(readFile(dir + "/canon.out.err"), "");
    EXPECT_EQ(run({"dot", "-Tcanon", fragments}, dir + "/frag.out"), 0) << readFile(dir + "/frag.out.err");
    EXPECT_EQ(readFile(dir + "/frag.out.err"), "");

    // gc counts the nodes and edges of a graph; the options ask for just these two numbers, nodes
    // first.
    ASSERT_EQ(run({"gc", "-n", "-e", graph}, dir + "/gc.out"), 0) << readFile(dir + "/gc.out.err");
    std::istringstream counts(readFile(dir + "/gc.out"));
    // No count can be -1, so empty output from gc cannot pass as a match.
    long nodes = -1, edgeCount = -1;
    counts >> nodes >> edgeCount;
    EXPECT_EQ(nodes, static_cast<long>(ids.size()));
    EXPECT_EQ(edgeCount, edges);

    // rmdir removes only an empty folder, so each file written above, including the ".err" file of
    // each run, has to be listed here.
    for (const char* f : {"/tree.gv", "/fragments.gv", "/canon.out", "/canon.out.err", "/frag.out",
                          "/frag.out.err", "/gc.out", "/gc.out.err"})
        std::remove((dir + f).c_str());
    rmdir(dir.c_str());
}

}  // namespace
