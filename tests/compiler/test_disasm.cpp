#include "ConsoleText.h"
#include "Disassembler.h"
#include "ProgramWriter.h"

#include "test_driver_support.h"

#include "core/memory.h"

#include <climits>
#include <cstdio>
#include <cstring>

namespace {

class Disasm : public kivotest::Scratch {
protected:
    // A chunk over the given code with the given line runs, owned by a function.
    Chunk* chunkOf(const std::vector<uint8_t>& code, const std::vector<LineRun>& lines) {
        ObjFunction* f = new_function();
        Chunk& c = f->chunk;
        c.code = grow_array<uint8_t>(nullptr, 0, code.size());
        std::memcpy(c.code, code.data(), code.size());
        c.count = c.capacity = static_cast<int32_t>(code.size());
        c.lines = grow_array<LineRun>(nullptr, 0, lines.size());
        std::copy(lines.begin(), lines.end(), c.lines);
        c.line_count = c.line_capacity = static_cast<uint16_t>(lines.size());
        return &c;
    }
    // The whole listing from offset 0, and the offsets it visited.
    static std::string list(const Chunk* c, std::vector<int>* offsets = nullptr) {
        testing::internal::CaptureStdout();
        for (int at = 0; at < c->count;) {
            if (offsets) offsets->push_back(at);
            at = disassembleInstruction(c, at);
        }
        return testing::internal::GetCapturedStdout();
    }
};

}  // namespace

TEST_F(Disasm, JumpTargetsAndLineColumn) {
    // Ten NILs on line 7, then JUMP at 10 (operand 0x0102) on line 8; LOOP at
    // 300 (operand 0x0010) after POP padding on line 8 too.
    std::vector<uint8_t> code(303, 28);
    for (int i = 0; i < 10; ++i) code[i] = 8;
    code[10] = 1, code[11] = 1, code[12] = 2;
    code[300] = 5, code[301] = 0, code[302] = 0x10;
    Chunk* c = chunkOf(code, {{7, 10}, {8, 293}});
    std::string out = list(c);
    EXPECT_EQ(out.rfind("000007   000000 |  NIL\n     |   000001 |  NIL\n", 0), 0u) << out.substr(0, 80);
    EXPECT_NE(out.find("000008   000010 |  JUMP                10 -> 271\n"), std::string::npos);
    EXPECT_NE(out.find("     |   000300 |  LOOP               300 -> 287\n"), std::string::npos);
}

TEST_F(Disasm, NoLineTableAndUnknownCodes) {
    // 56 and 83 have no listing form; the listing goes on with the next byte.
    Chunk* c = chunkOf({56, 83, 200, 6}, {});
    std::vector<int> offsets;
    std::string out = list(c, &offsets);
    EXPECT_EQ(out,
              "-00001   000000 | Unknown opcode 56\n"
              "     |   000001 | Unknown opcode 83\n"
              "     |   000002 | Unknown opcode 200\n"
              "     |   000003 |  RETURN\n");
    EXPECT_EQ(offsets, (std::vector<int>{0, 1, 2, 3}));
}

TEST_F(Disasm, ConstantsClosureInvokeAndFused) {
    ObjFunction* inner = new_function();
    inner->name = copy_string("inner");
    inner->upvalue_count = 2;
    Chunk* c = chunkOf({7, 0, 0, 40, 0, 1, 1, 3, 0, 2, 42, 0, 2, 3, 97, 1, 2, 52, 93, 0},
                       {{1, 20}});
    addConstant(c, make_int(42));
    addConstant(c, make_obj(inner));
    addConstant(c, make_obj(copy_string("draw")));
    std::vector<int> offsets;
    std::string out = list(c, &offsets);
    EXPECT_NE(out.find("000000 |  CONSTANT             0 '42\tI '\n"), std::string::npos) << out;
    EXPECT_NE(out.find("000003 |  CLOSURE              1 <fn inner>\n000006  | local 3\n000008  | upvalue 2\n"),
              std::string::npos)
        << out;
    EXPECT_NE(out.find("000010 |  INVOKE          (3 args)    2 'draw'\n"), std::string::npos) << out;
    EXPECT_NE(out.find("000014 |  ADD_LL                    1   2  52\n"), std::string::npos) << out;
    EXPECT_NE(out.find("000018 |  CONSTANT8            0 '42\tI '\n"), std::string::npos) << out;
    EXPECT_EQ(offsets, (std::vector<int>{0, 3, 10, 14, 18}));
}

TEST_F(Disasm, TruncatedInstructionEndsTheListing) {
    Chunk* c = chunkOf({8, 1, 0}, {{1, 3}});
    std::vector<int> offsets;
    std::string out = list(c, &offsets);
    EXPECT_EQ(offsets, (std::vector<int>{0, 1}));
    EXPECT_NE(out.find("cut short"), std::string::npos);
}

TEST_F(Disasm, ConstantsBox) {
    Chunk* empty = chunkOf({6}, {{1, 1}});
    testing::internal::CaptureStdout();
    printChunkConstants(empty);
    EXPECT_EQ(testing::internal::GetCapturedStdout(),
              "\n+--------------------------+\n|   Constantes del Chunk 0  |\n+--------------------------+\n");

    Chunk* c = chunkOf({6}, {{1, 1}});
    addConstant(c, make_int(-5));
    addConstant(c, make_obj(copy_string("hi")));
    addConstant(c, NIL_VAL);
    ObjFunction* script = new_function();
    addConstant(c, make_obj(script));
    testing::internal::CaptureStdout();
    printChunkConstants(c);
    std::string out = testing::internal::GetCapturedStdout();
    EXPECT_NE(out.find("000000  I   -5'\n000001  Obj S hi'\n000002 Error : Encontrada global sin tipo definido\n'\n"
                       "000003  Obj <main>'\n"),
              std::string::npos)
        << out;
}

// The console's numbers read as printf's %lld and %0*lld would write them,
// at the edges of the range and of the padding.
TEST(ConsoleDecimal, AsPrintfWrites) {
    const long long values[] = {0, 7, -7, 10, -10, 99999, -100000, LLONG_MAX, LLONG_MIN};
    const std::size_t widths[] = {0, 1, 2, 6, 20, 21, 63, 64, 65, 90};
    for (long long v : values) {
        for (std::size_t w : widths) {
            std::string got = "x";
            appendDecimal(got, v, w);
            char want[128];
            std::snprintf(want, sizeof want, "x%0*lld", static_cast<int>(w), v);
            EXPECT_EQ(got, want) << v << " width " << w;
        }
    }
}
