/*
 * Runs the code generator over one large program and checks the list of functions it leaves
 * behind, then checks how an AST node is traced to its source file. The whole-program test takes
 * its parser and compiler from the shared fixture and reads the results through
 * compiler->functions(). The other two tests work on node id ranges, first through
 * sourceFileOfNode alone and then through a failing compile, where the reported error must take
 * its file from the range of its statement.
 */
#include "test_codegen_support.h"

#include <fstream>
#include <sstream>

TEST_F(Codegen, WholeProgramCompiles) {
    std::ifstream in(KIVO_TEST_DATA "/codegen/full.kvo");
    ASSERT_TRUE(in) << "missing fixture";
    std::stringstream text;
    text << in.rdbuf();
    // SetUp turns superinstructions off, so the flag has to be raised before compile() for this
    // program to be built with them.
    superinstructionsEnabled = true;
    ObjFunction* script = compile(text.str());
    ASSERT_NE(script, nullptr) << errorMessages();

    // Completion order: nested functions first, the script last.
    std::vector<std::string> order;
    // Each item reads kind:name@owner, so "0:inner@middle" is inner, of kind 0, made inside
    // middle. A function without a name reads as <main>.
    for (const CompiledFunction& f : compiler->functions())
        order.push_back(std::to_string(f.kind) + ":" + (f.function->name ? f.function->name->chars() : "<main>") +
                        "@" + f.owner);
    const std::vector<std::string> expected = {
        "0:fn@L5@makeCounter", "0:makeCounter@<main>", "0:inner@middle",   "0:middle@outer",   "0:outer@<main>",
        "1:init@2@<main>",     "2:@opADD@<main>",      "2:str@<main>",     "1:init@3@<main>",  "2:str@<main>",
        "1:init@0@<main>",     "0:f2@<main>",          "0:fn@L129@<main>", "3:<main>@<NULL>",
    };
    EXPECT_EQ(order, expected);
    EXPECT_EQ(compiler->functions().back().function, script);

    // Every function ends with its implicit return, and its line runs cover its code.
    for (const CompiledFunction& f : compiler->functions()) {
        const Chunk& c = f.function->chunk;
        // An ASSERT, because the next two checks index back from count and need those bytes to
        // exist.
        ASSERT_GE(c.count, 3);
        EXPECT_EQ(c.code[c.count - 1], static_cast<uint8_t>(Opcode::HALT));
        EXPECT_EQ(c.code[c.count - 2], static_cast<uint8_t>(Opcode::RETURN));
        int covered = 0;
        for (int i = 0; i < c.line_count; ++i) covered += c.lines[i].count;
        EXPECT_EQ(covered, c.count);
    }
}

TEST_F(Codegen, SourceFileOfNodeByRange) {
    // Both ends of a range belong to it, and 20 to 29 is left as a gap, so 19 gives b.kvo while 25
    // gives "unknown".
    const std::vector<SourceNodeRange> ranges = {{0, 9, "a.kvo"}, {10, 19, "b.kvo"}, {30, 39, "c.kvo"}};
    struct Case {
        std::int32_t id;
        const char* file;
    };
    const Case cases[] = {{0, "a.kvo"}, {9, "a.kvo"}, {10, "b.kvo"}, {19, "b.kvo"},
                          {25, "unknown"}, {39, "c.kvo"}, {40, "unknown"}, {-1, "unknown"}};
    for (const Case& c : cases) {
        ASTNil node;
        node.id = c.id;
        EXPECT_EQ(sourceFileOfNode(ranges, &node), c.file) << c.id;
    }
    EXPECT_EQ(sourceFileOfNode({}, nullptr), "unknown");
}

TEST_F(Codegen, ErrorsCarryTheFileOfTheirStatement) {
    // The fixture's compile() can't serve here: the range is computed from a node id, so it has to
    // be set between parsing and compiling.
    Parser parser;
    parser.init("main.kvo");
    program = parser.parseProgram("var a = 1;\nreturn 2;\n");
    compiler = std::make_unique<Compiler>("main.kvo", "", "");
    compiler->setVerbose(false);
    // The second statement lies outside every range: its file is unknown, so empty.
    compiler->setNodeRanges({{0, program->statements[1]->id - 1, "main.kvo"}});
    EXPECT_EQ(compiler->compile(program.get()), nullptr);
    ASSERT_EQ(errorList.size(), 1u);
    EXPECT_EQ(errorList.front().message, "Can't return from top-level code.");
    EXPECT_EQ(errorList.front().file, "");
    EXPECT_EQ(errorList.front().line, 2);
}
