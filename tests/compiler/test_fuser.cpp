// The superinstruction fuser: its layouts, its barrier at jump targets, and
// the line and debug information of fused code.
#include "test_codegen_support.h"

#include <algorithm>
#include <iterator>
#include <set>
#include <utility>

namespace {

// A row is compiled on its own: source defines a function f, op is the superinstruction it must
// yield exactly once, and expected is compared with the whole listing of f. A missed fusion, an
// extra instruction or a changed operand order therefore shows. Opcodes kept inside a fused
// instruction are listed after its operands, as in ADD_LK 1 7 ADD.
struct Layout {
    Opcode op;
    const char* source;
    const char* expected;  // in the listing of f
};

// One source per superinstruction; x, y are locals 1 and 2, a, b and g globals.
const Layout kLayouts[] = {
    {Opcode::ADD_LK, "func f(x) return x + 7; end", "ADD_LK 1 7 ADD, RETURN"},
    {Opcode::SUB_LK, "func f(x) return x - 7; end", "SUB_LK 1 7 SUB, RETURN"},
    {Opcode::MULT_LK, "func f(x) return x * 7; end", "MULT_LK 1 7 MULT, RETURN"},
    {Opcode::ADD_LL, "func f(x, y) return y + x; end", "ADD_LL 2 1 ADD, RETURN"},
    {Opcode::SUB_LL, "func f(x, y) return x - y; end", "SUB_LL 1 2 SUB, RETURN"},
    {Opcode::MULT_LL, "func f(x, y) return x * y; end", "MULT_LL 1 2 MULT, RETURN"},
    {Opcode::ADD_L, "func f(x) return g() + x; end", "GETGLOBAL g, CALL 0, ADD_L 1 ADD, RETURN"},
    {Opcode::SUB_L, "func f(x) return 7 - x; end", "CONSTANT8 7, SUB_L 1 SUB, RETURN"},
    {Opcode::MULT_L, "func f(x) return 7 * x; end", "CONSTANT8 7, MULT_L 1 MULT, RETURN"},
    {Opcode::ADD_K, "func f() return g() + 7; end", "GETGLOBAL g, CALL 0, ADD_K 7 ADD, RETURN"},
    {Opcode::SUB_K, "func f() return g() - 7; end", "GETGLOBAL g, CALL 0, SUB_K 7 SUB, RETURN"},
    {Opcode::MULT_K, "func f() return g() * 7; end", "GETGLOBAL g, CALL 0, MULT_K 7 MULT, RETURN"},
    {Opcode::LES_LK, "func f(x) return x < 7; end", "LES_LK 1 7 LES, RETURN"},
    {Opcode::LEQ_LK, "func f(x) return x <= 7; end", "LEQ_LK 1 7 LEQ, RETURN"},
    {Opcode::GRT_LK, "func f(x) return x > 7; end", "GRT_LK 1 7 GRT, RETURN"},
    {Opcode::GEQ_LK, "func f(x) return x >= 7; end", "GEQ_LK 1 7 GEQ, RETURN"},
    {Opcode::JN_LES, "func f() while (a < b) end end", "GETGLOBAL a, GETGLOBAL b, JN_LES LES JUMP_IF_FALSE_POP ->14, LOOP ->0"},
    {Opcode::JN_LEQ, "func f() while (a <= b) end end", "GETGLOBAL a, GETGLOBAL b, JN_LEQ LEQ JUMP_IF_FALSE_POP ->14, LOOP ->0"},
    {Opcode::JN_GRT, "func f() while (a > b) end end", "GETGLOBAL a, GETGLOBAL b, JN_GRT GRT JUMP_IF_FALSE_POP ->14, LOOP ->0"},
    {Opcode::JN_GEQ, "func f() while (a >= b) end end", "GETGLOBAL a, GETGLOBAL b, JN_GEQ GEQ JUMP_IF_FALSE_POP ->14, LOOP ->0"},
    {Opcode::JN_LES_LK, "func f(x) while (x < 7) end end", "JN_LES_LK 1 7 LES JUMP_IF_FALSE_POP ->10, LOOP ->0"},
    {Opcode::JN_LEQ_LK, "func f(x) while (x <= 7) end end", "JN_LEQ_LK 1 7 LEQ JUMP_IF_FALSE_POP ->10, LOOP ->0"},
    {Opcode::JN_GRT_LK, "func f(x) while (x > 7) end end", "JN_GRT_LK 1 7 GRT JUMP_IF_FALSE_POP ->10, LOOP ->0"},
    {Opcode::JN_GEQ_LK, "func f(x) while (x >= 7) end end", "JN_GEQ_LK 1 7 GEQ JUMP_IF_FALSE_POP ->10, LOOP ->0"},
    {Opcode::INC_LOCAL_PRE, "func f(x) ++x; end", "INC_LOCAL_PRE 1 INC SETLOCAL8 1 POP"},
    {Opcode::INC_LOCAL_POST, "func f(x) x++; end", "INC_LOCAL_POST 1 DUPTOP INC SETLOCAL8 1 POP POP"},
    {Opcode::SETLOCAL8_POP, "func f(x) x = 7; end", "CONSTANT8 7, SETLOCAL8_POP 1"},
};

// Instruction starts and jump targets of a chunk.
struct Shape {
    // Both sets are ordered: walking starts visits the instructions by rising offset, which the
    // line test relies on when it matches them against its expected list.
    std::set<int> starts, targets;
};

// Decodes the chunk from offset 0 by the operand letters of the opcode table. A fused instruction
// is one start, and the opcodes kept inside it are passed over as operand bytes.
Shape shapeOf(const Chunk& c) {
    Shape s;
    for (int at = 0; at < c.count;) {
        s.starts.insert(at);
        const OpcodeInfo& info = opcode_info(c.code[at]);
        // Without table data there is no way to find the next instruction. ADD_FAILURE does not
        // leave the function, so the break ends the walk and the shape found so far is returned.
        if (!info.name) {
            ADD_FAILURE() << "unknown opcode " << int(c.code[at]) << " at " << at;
            break;
        }
        int p = at + 1, upvalues = 0;
        for (const char* k = info.operands; *k; ++k) {
            // The letters in this string take two bytes, high byte first, and other letters take
            // one: the bytes 1 and 4 read as 260.
            const bool wide = std::string("jbKNFSC").find(*k) != std::string::npos;
            const int v = wide ? (c.code[p] << 8 | c.code[p + 1]) : c.code[p];
            // Distances count from the end of the instruction. In the JN_LES_LK row the jump takes
            // seven bytes and the LOOP after it three, so the exit is 0 + 7 + 3 = 10 and the way
            // back is 7 + 3 - 10 = 0.
            if (*k == 'j') s.targets.insert(at + info.length + v);
            if (*k == 'b') s.targets.insert(at + info.length - v);
            // The number of upvalues is not in the instruction. It comes from the function in the
            // constant table, so the size of this instruction varies.
            if (*k == 'F') upvalues = static_cast<ObjFunction*>(as_obj(c.constants[v]))->upvalue_count;
            p += wide ? 2 : 1;
        }
        // p already stands behind the fixed operands. A function constant is followed by two more
        // bytes per upvalue; unless they are skipped, they would be read as opcodes.
        at = p + 2 * upvalues;
    }
    return s;
}

// Line of a code offset from the line runs; -1 past them.
int lineOf(const Chunk& c, int offset) {
    // end is the exclusive end of the run being looked at. With runs of 4 and 6 bytes, offset 3 is
    // below 4 and gets the first line, while offset 4 is not and falls below 10 in the second.
    for (int i = 0, end = 0; i < c.line_count; ++i)
        if (offset < (end += c.lines[i].count)) return c.lines[i].line;
    return -1;
}

class Fuser : public Codegen {
protected:
    // The switch is a global, and the body of the switch-off test ends with it false, so it is set
    // on again for each test.
    void SetUp() override {
        Codegen::SetUp();
        superinstructionsEnabled = true;
    }
    // The sources in the tables all name their function f; a new fixture between two of them keeps
    // one source's f from being taken for the next one's. The SetUp called here also turns fusing
    // back on.
    void recompile() {
        TearDown();
        SetUp();
    }
};

TEST_F(Fuser, EverySuperinstructionHasItsLayoutAndIsCounted) {
    std::set<int> covered;
    for (const Layout& l : kLayouts) {
        SCOPED_TRACE(l.source);
        const int op = static_cast<int>(l.op);
        covered.insert(op);
        // Read before compiling, so that the check holds whatever value the counter already has.
        // Taking off the first superinstruction's code turns the opcode into an index.
        const std::int64_t before = superinstructionCounts[op - kFirstSuperinstruction];
        ASSERT_NE(compile(l.source), nullptr) << errorMessages();
        if (ObjFunction* f = function("f")) {
            EXPECT_EQ(listing(f), l.expected);
        }
        EXPECT_EQ(superinstructionCounts[op - kFirstSuperinstruction], before + 1);
        recompile();
    }
    // The set drops repeats, so 27 means 27 different opcodes, and the next two checks pin them to
    // both ends of the range. A new superinstruction needs a row above and a new number here.
    EXPECT_EQ(covered.size(), 27u);
    EXPECT_EQ(*covered.begin(), kFirstSuperinstruction);
    EXPECT_EQ(*covered.rbegin(), kLastSuperinstruction);
}

TEST_F(Fuser, SwitchOffEmitsOnlyClassicInstructionsAndKeepsIteratorStores) {
    superinstructionsEnabled = false;
    for (const Layout& l : kLayouts) {
        SCOPED_TRACE(l.source);
        ASSERT_NE(compile(l.source), nullptr) << errorMessages();
        // Only instruction starts are looked at, because an operand byte may happen to equal a
        // superinstruction's code.
        for (int at : shapeOf(function("f")->chunk).starts)
            EXPECT_FALSE(is_superinstruction(function("f")->chunk.code[at])) << "at " << at;
        TearDown();
        SetUp();
        // SetUp has just switched fusing on again, so it must go off before the next compile, also
        // for the foreach source after the loop.
        superinstructionsEnabled = false;
    }
    // A store through a foreach variable of a map must reach the entry's key,
    // so it goes through the iterator with the switch off as well.
    ASSERT_NE(compile("func f(m) foreach (var v in m) v = v * 2; end end"), nullptr) << errorMessages();
    const std::string l = listing(function("f"));
    // Searched for as a part of the listing, since the loop code around it does not matter here.
    // The new value must end in ITER_STORE and STORE_INDEX, not in a plain SETLOCAL8.
    EXPECT_NE(l.find("GETLOCAL8 1, GETLOCAL8 3, GETLOCAL8 3, ITER_GET, CONSTANT8 2, MULT, ITER_STORE, STORE_INDEX"),
              std::string::npos)
        << l;
}

// A jump target inside a fused instruction would run half of it; every target
// must stay an instruction of its own.
TEST_F(Fuser, NothingFusesAcrossAJumpTarget) {
    // The sources put jump targets next to instructions that could otherwise fuse. In x + (c ? 1 :
    // 2) the jump past the first branch lands on ADD; if CONSTANT8 2 and ADD were joined into
    // ADD_K 2, that target would lie inside it.
    const char* sources[] = {
        // loop start after a local's initial value
        "func f(x) var y = x; while (y < 3) y = y + 1; end return y * 2; end",
        // if, elsif and else ends
        "func f(x) if (x < 1) then x = x + 1; elsif (x > 5) then x = x - 1; else x++; end return x + 1; end",
        "func f(x) if (x) then x = 1; end x = x * 2; return x; end",
        // for step and its condition
        "func f(n) var s = 0; for (var i = 0; i < n; i = i + 1) s = s + i; end return s + 1; end",
        // foreach ITER_INC
        "func f(l) var s = 0; foreach (var e in l) s = s + e; e = e * 2; end return s + 1; end",
        // a branch ending right before the operator that takes its value
        "func f(x, c) return x + (c ? 1 : 2); end",
        "func f(x, c) return 2 * (c ? x : 3); end",
        "func f(x, y) return (x < 1 and y > 2) + 1; end",
        "func f(x, y) var z = x or 1; return z - 1; end",
    };
    for (const char* source : sources) {
        SCOPED_TRACE(source);
        ASSERT_NE(compile(source), nullptr) << errorMessages();
        const Shape s = shapeOf(function("f")->chunk);
        // shapeOf steps over a fused instruction as a whole, so a target in its middle is missing
        // from starts and fails here.
        for (int t : s.targets) EXPECT_TRUE(s.starts.count(t)) << "target " << t << " in " << listing(function("f"));
        recompile();
    }
    // The constant of the else branch and the ADD it feeds stay apart.
    ASSERT_NE(compile("func f(x, c) return x + (c ? 1 : 2); end"), nullptr);
    EXPECT_NE(listing(function("f")).find("CONSTANT8 2, ADD, RETURN"), std::string::npos) << listing(function("f"));
}

TEST_F(Fuser, LineRunsStillDescribeEveryByte) {
    ASSERT_NE(compile("func f(x)\n"             // 1
                      "  var y = x + 1;\n"      // 2
                      "  y = y * x;\n"          // 3
                      "  x++;\n"                // 4
                      "  if (y < 10) then\n"    // 5
                      "    ++y;\n"              // 6
                      "  end\n"
                      "  return y;\n"           // 8
                      "end\n"),
              nullptr)
        << errorMessages();
    const Chunk& c = function("f")->chunk;
    // The runs carry only lengths, so their sum has to equal the code size. One byte short and
    // lineOf would give -1 for the last byte; one too many and a run would reach past the code.
    int total = 0;
    for (int i = 0; i < c.line_count; ++i) {
        EXPECT_GT(c.lines[i].count, 0);
        total += c.lines[i].count;
    }
    EXPECT_EQ(total, c.count);

    // Each fused instruction lies on its statement's line, all of its bytes.
    const std::pair<Opcode, int> expected[] = {{Opcode::ADD_LK, 2},        {Opcode::MULT_LL, 3},
                                               {Opcode::SETLOCAL8_POP, 3}, {Opcode::INC_LOCAL_POST, 4},
                                               {Opcode::JN_LES_LK, 5},     {Opcode::INC_LOCAL_PRE, 6}};
    // Index into expected, moved on once per fused instruction found. It works because starts rise
    // with the offset and the statements are compiled in source order.
    std::size_t next = 0;
    for (int at : shapeOf(c).starts) {
        if (!is_superinstruction(c.code[at])) continue;
        // Stops before reading past the array when more was fused than expected; the check after
        // the loop catches fewer.
        ASSERT_LT(next, std::size(expected)) << listing(function("f"));
        EXPECT_EQ(c.code[at], static_cast<uint8_t>(expected[next].first)) << "at " << at;
        for (int b = at; b < at + opcode_info(c.code[at]).length; ++b)
            EXPECT_EQ(lineOf(c, b), expected[next].second) << "byte " << b;
        ++next;
    }
    EXPECT_EQ(next, std::size(expected));
}

}  // namespace

// Every superinstruction read back into the plain instructions it stands for
// gives its own bytes again, and names itself as their one form.
TEST(FuserTable, SuperinstructionsRoundTripThroughTheirSequences) {
    for (int code = kFirstSuperinstruction; code <= kLastSuperinstruction; ++code) {
        const OpcodeInfo& info = opcode_info(static_cast<std::uint8_t>(code));
        std::uint8_t bytes[32];
        bytes[0] = static_cast<std::uint8_t>(code);
        // Operands get 41, 42, 43 and so on by position, so swapped bytes cannot pass as equal.
        // The places of the inner opcodes are overwritten by the next loop.
        for (int i = 1; i < info.length; ++i) bytes[i] = static_cast<std::uint8_t>(40 + i);
        // Steps before lead have no opcode written for them in the fused form; from lead on, the
        // plain opcode stands at at[i]. ADD_LK becomes ADD_LK 41 42 ADD.
        for (int i = info.lead; i < info.count; ++i) bytes[info.at[i]] = static_cast<std::uint8_t>(info.items[i]);
        // A one_slot form needs the same local in its slot operands. The fill by position gives
        // INC_LOCAL_PRE the slots 41 and 44, which would not fuse back, so both are set to 3.
        if (info.one_slot)
            for (int i = 0; i < info.count; ++i)
                if (opcode_info(info.items[i]).operands[0] == 's') bytes[info.at[i] + 1] = 3;
        FuserStep steps[kMaxSequence];
        ASSERT_EQ(expandInstruction(bytes, steps), info.count) << info.name;
        // The answer must be this very code, so two superinstructions may not stand for the same
        // steps.
        EXPECT_EQ(fusedFormOf(steps, info.count), code) << info.name;
        std::uint8_t again[32] = {};
        ASSERT_EQ(encodeFused(static_cast<std::uint8_t>(code), steps, again), info.length) << info.name;
        // Only info.length bytes are compared; what follows them in the two buffers is not part of
        // the instruction.
        EXPECT_TRUE(std::equal(bytes, bytes + info.length, again)) << info.name;
    }
    // The increments need one local throughout.
    const OpcodeInfo& pre = opcode_info(Opcode::INC_LOCAL_PRE);
    // INC_LOCAL_PRE written with two locals: it reads 1 and stores to 2, which is no increment. It
    // still expands to the same number of steps, but fusedFormOf answers 0, its result for no
    // match.
    std::uint8_t bytes[8] = {static_cast<std::uint8_t>(Opcode::INC_LOCAL_PRE), 1, static_cast<std::uint8_t>(Opcode::INC),
                             static_cast<std::uint8_t>(Opcode::SETLOCAL8), 2, static_cast<std::uint8_t>(Opcode::POP)};
    FuserStep steps[kMaxSequence];
    ASSERT_EQ(expandInstruction(bytes, steps), pre.count);
    EXPECT_EQ(fusedFormOf(steps, pre.count), 0);
}
