/*
 * Builds sources in loops to reach the numeric limits of the code generator, and checks that what
 * fits compiles and that what is too large is refused with its own error. Jump distances are
 * tested by emitting instructions directly, because they must be exact to the byte. Where a test
 * compiles a second source, TearDown and SetUp run first so that its errors are counted from zero.
 */
#include "test_codegen_support.h"

#include <string>


TEST_F(Codegen, LocalSlotLimit) {
    // Slot 0 plus 255 locals fill the frame; one more is refused.
    auto body = [](int n) {
        std::string s = "func f()\n";
        for (int i = 0; i < n; ++i) s += "var v" + std::to_string(i) + " = 0;\n";
        return s + "end\n";
    };
    EXPECT_NE(compile(body(255)), nullptr) << errorMessages();
    TearDown();
    SetUp();
    EXPECT_EQ(compile(body(256)), nullptr);
    EXPECT_EQ(countErrors(" Too many local variables in function."), 1) << errorMessages();
}

TEST_F(Codegen, ConstantLimitAndWideIndex) {
    // Integers 0..65535 are 65536 distinct constants, the most a chunk holds.
    std::string s;
    s.reserve(65537 * 8);
    // Each number is a statement of its own, which loads the constant and pops it. The code
    // contains no jumps, so its length meets no other limit.
    for (int i = 0; i < 65536; ++i) s += std::to_string(i) + ";";
    ASSERT_NE(compile(s), nullptr) << errorMessages();
    ObjFunction* script = function("<main>");
    EXPECT_EQ(script->chunk.const_count, 65536);
    // Index 255 still loads with the short form, 256 needs two bytes.
    const std::string l = listing(script);
    EXPECT_NE(l.find("CONSTANT8 255, POP, CONSTANT 256, POP"), std::string::npos);
    TearDown();
    SetUp();
    // Adds the 65537th distinct constant to the same source.
    s += "65536;";
    EXPECT_EQ(compile(s), nullptr);
    EXPECT_EQ(countErrors(" Too many constants in one chunk."), 1) << errorMessages().substr(0, 300);
}

TEST_F(Codegen, JumpDistanceLimits) {
    // Compiling an empty source leaves a live compiler to work with. The function begun below then
    // receives only the bytes emitted here.
    ASSERT_NE(compile(""), nullptr);
    Compiler& c = *compiler;
    auto fc = std::make_unique<FunctionCompiler>();
    c.beginFunction(*fc, nullptr, 0);
    // A forward jump over exactly 65535 bytes is accepted, 65536 is refused.
    const std::int32_t ok = c.emitJump(Opcode::JUMP);
    for (int i = 0; i < 65535; ++i) c.emitOp(Opcode::NIL);
    c.patchJump(ok);
    EXPECT_TRUE(errorList.empty());
    // emitJump returned the position of the two-byte operand, and 65535 is 0xFFFF, so both bytes
    // are 0xFF.
    EXPECT_EQ(c.chunk().code[ok], 0xFF);
    EXPECT_EQ(c.chunk().code[ok + 1], 0xFF);
    const std::int32_t far = c.emitJump(Opcode::JUMP);
    for (int i = 0; i < 65536; ++i) c.emitOp(Opcode::NIL);
    c.patchJump(far);
    EXPECT_EQ(countErrors(" Too much code to jump over. Max Jump 65535 bytes."), 1);

    // Drops the expected jump error, so that the next check for an empty list concerns the loop
    // alone.
    errorList.clear();
    std::int32_t start = c.codeCount();
    for (int i = 0; i < 65532; ++i) c.emitOp(Opcode::NIL);
    c.emitLoop(start);  // distance 65532 + 3
    EXPECT_TRUE(errorList.empty());
    start = c.codeCount();
    // One more byte than before: 65533 plus the 3 of the loop instruction itself makes 65536.
    for (int i = 0; i < 65533; ++i) c.emitOp(Opcode::NIL);
    c.emitLoop(start);
    EXPECT_EQ(countErrors(" Loop body too large."), 1);
}

TEST_F(Codegen, LongIfBodyIsRefused) {
    std::string s = "if (c) then\n";
    // CONSTANT8 takes 2 bytes, SETGLOBAL 3 and POP 1, so the body is 66000 bytes long. The
    // constants repeat, which keeps their limit out of play.
    for (int i = 0; i < 11000; ++i) s += "y = 1;\n";  // 6 bytes each
    s += "end\n";
    EXPECT_EQ(compile(s), nullptr);
    EXPECT_EQ(countErrors(" Too much code to jump over. Max Jump 65535 bytes."), 1);
}

TEST_F(Codegen, StructFieldLimit) {
    auto decl = [](int n) {
        std::string s = "struct S\n var f0 = 0";
        for (int i = 1; i < n; ++i) s += ", f" + std::to_string(i) + " = 0";
        return s + "\nend\n";
    };
    ASSERT_NE(compile(decl(127)), nullptr) << errorMessages();
    EXPECT_NE(listing(function("<main>")).find("STRUCT S 127"), std::string::npos);
    TearDown();
    SetUp();
    EXPECT_EQ(compile(decl(128)), nullptr);
    EXPECT_EQ(countErrors("A struct can't have more than 127 fields."), 1);
    // A refused struct leaves no instructions behind in the script.
    EXPECT_EQ(listing(function("<main>")), "");
}

TEST_F(Codegen, UpvalueLimit) {
    // h reads 200 locals of f (through g) and n of g: 200 + n distinct upvalues.
    auto program = [](int n) {
        std::string s = "func f()\n";
        // The captured variables are split between f and g because 256 of them would not fit in
        // the slots of one function.
        for (int i = 0; i < 200; ++i) s += "var a" + std::to_string(i) + " = 0;\n";
        s += "func g()\n";
        for (int i = 0; i < n; ++i) s += "var b" + std::to_string(i) + " = 0;\n";
        s += "func h()\nvar t = 0;\n";
        for (int i = 0; i < 200; ++i) s += "t = a" + std::to_string(i) + ";\n";
        for (int i = 0; i < n; ++i) s += "t = b" + std::to_string(i) + ";\n";
        return s + "end\nend\nend\n";
    };
    ASSERT_NE(compile(program(56)), nullptr) << errorMessages();
    EXPECT_EQ(function("h")->upvalue_count, 256);
    // g passes on the 200 variables of f. The 56 others are its own locals and need no upvalue
    // there.
    EXPECT_EQ(function("g")->upvalue_count, 200);
    TearDown();
    SetUp();
    EXPECT_EQ(compile(program(57)), nullptr);
    EXPECT_EQ(countErrors(" Too many closure variables in function."), 1);
    EXPECT_EQ(errorList.front().tag, "Parser");
}

TEST_F(Codegen, ParameterLimit) {
    auto decl = [](int n) {
        std::string s = "func f(p0";
        for (int i = 1; i < n; ++i) s += ", p" + std::to_string(i);
        return s + ") end";
    };
    // Together with slot 0, 255 parameters fill the 256 slots of a frame.
    ASSERT_NE(compile(decl(255)), nullptr) << errorMessages();
    EXPECT_EQ(function("f")->arity, 255);
    TearDown();
    SetUp();
    EXPECT_EQ(compile(decl(256)), nullptr);
    EXPECT_EQ(countErrors(" Can't have more than 255 parameters."), 1);
}

TEST_F(Codegen, NamesTheLoaderCannotReadAreRefused) {
    const std::string n127(127, 'f');
    const std::string n128(128, 'g');
    ASSERT_NE(compile("func " + n127 + "() end"), nullptr) << errorMessages();
    struct Case {
        std::string source;
    };
    // The same length rule is checked for functions, classes and methods.
    const Case cases[] = {
        {"func " + n128 + "() end"},
        {"class " + n128 + " end"},
        {"class C def " + n128 + "() end end"},
    };
    for (const Case& c : cases) {
        // The reset comes first in this loop, as a source was already compiled above.
        TearDown();
        SetUp();
        EXPECT_EQ(compile(c.source), nullptr) << c.source.substr(0, 20);
        // Must stop on failure, since front() needs a non-empty list.
        ASSERT_EQ(errorList.size(), 1u);
        EXPECT_NE(errorList.front().message.find("longer than 127 bytes"), std::string::npos);
    }
}

TEST_F(Codegen, CountOperandsThatWouldOverflow) {
    // A count that does not fit its operand would leave values on the stack.
    std::string caseValues = "switch (x) case 0";
    // The value 0 above plus 1 to 255 makes 256 values, one too many.
    for (int i = 1; i < 256; ++i) caseValues += ", " + std::to_string(i);
    caseValues += ": y = 1; end";
    std::string list = "var l = [0";
    // Repeating the same element uses a single constant, so the list reaches its own limit and not
    // that of the constants.
    for (int i = 1; i < 65536; ++i) list += ",0";
    list += "];";
    struct Case {
        std::string source;
        const char* message;
    };
    const Case cases[] = {
        {caseValues, " Can't have more than 255 values in one case."},
        {list, " Can't have more than 65535 elements in a list."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.message);
        EXPECT_EQ(compile(c.source), nullptr);
        EXPECT_EQ(countErrors(c.message), 1) << errorMessages().substr(0, 300);
        TearDown();
        SetUp();
    }
}
