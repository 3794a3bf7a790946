/*
 * Checks the static tables that describe the bytecode: name, length, operand pattern and format of
 * each instruction, and the sequences that fused and quickened forms stand for. No VM is needed,
 * since opcode_info and quick_info are plain lookups by code. Some tests walk all 256 byte values
 * for rules that hold across the table, others compare chosen rows with literal values. An
 * instruction added to the tables has to keep these rules, and the expected count changes with it.
 */
#include "core/opcodes.h"

#include <gtest/gtest.h>

#include <set>
#include <string>

TEST(Opcodes, CodesWithoutInstruction) {
    for (int code : {25, 26, 27, 79, 122, 200, 255}) {
        const OpcodeInfo& info = opcode_info(static_cast<uint8_t>(code));
        EXPECT_EQ(info.name, nullptr) << code;
        EXPECT_EQ(info.format, DisasmFormat::Unknown) << code;
        // Gaps still have length 1, so a loop that steps through bytecode by length moves on
        // instead of standing still.
        EXPECT_EQ(info.length, 1) << code;
    }
    int instructions = 0;
    for (int code = 0; code < 256; ++code)
        if (opcode_info(static_cast<uint8_t>(code)).name) ++instructions;
    // Codes 0 to 121 without the four gaps 25, 26, 27 and 79 leave 118.
    EXPECT_EQ(instructions, 122 - 4);
}

TEST(Opcodes, NamesAreUniqueAndLengthsMatchPatterns) {
    std::set<std::string> names;
    for (int code = 0; code < kOpcodeCount; ++code) {
        const OpcodeInfo& info = opcode_info(static_cast<uint8_t>(code));
        if (!info.name) continue;
        EXPECT_TRUE(names.insert(info.name).second) << info.name;
        // One byte for the opcode itself, then two for each of the listed letters and one for any
        // other. For "skooj" that is 1 + 1 + 1 + 1 + 1 + 2 = 7, the length of JN_GRT_LK.
        int bytes = 1;
        for (const char* p = info.operands; *p; ++p)
            bytes += std::string("jbKNFSC").find(*p) != std::string::npos ? 2 : 1;
        EXPECT_EQ(bytes, info.length) << info.name;
    }
}

TEST(Opcodes, InstructionShapes) {
    struct Case { Opcode op; const char* name; int length; DisasmFormat format; };
    const Case cases[] = {
        {Opcode::JUMP, "JUMP", 3, DisasmFormat::ForwardJump},
        {Opcode::LOOP, "LOOP", 3, DisasmFormat::BackwardJump},
        {Opcode::CONSTANT, "CONSTANT", 3, DisasmFormat::Constant16},
        {Opcode::CONSTANT8, "CONSTANT8", 2, DisasmFormat::Constant8},
        {Opcode::GETLOCAL, "GETLOCAL", 3, DisasmFormat::Number16},
        {Opcode::GETMODULPROP, "GETMODULPROP", 3, DisasmFormat::Number16},
        {Opcode::CALL, "CALL", 2, DisasmFormat::Number8},
        {Opcode::STRUCT, "STRUCT", 4, DisasmFormat::Struct},
        {Opcode::INVOKE, "INVOKE", 4, DisasmFormat::Invoke},
        {Opcode::CLOSURE, "CLOSURE", 3, DisasmFormat::Closure},
        {Opcode::IDIV, "IDIV", 1, DisasmFormat::Unknown},   // executed, but not listed
        {Opcode::THROW, "THROW", 1, DisasmFormat::Unknown},
        {Opcode::ITER_STORE, "ITER_STORE", 1, DisasmFormat::Plain},
    };
    for (const Case& c : cases) {
        const OpcodeInfo& info = opcode_info(static_cast<uint8_t>(c.op));
        EXPECT_STREQ(info.name, c.name);
        EXPECT_EQ(info.length, c.length) << c.name;
        EXPECT_EQ(info.format, c.format) << c.name;
    }
}

// Each superinstruction carries its plain tail: the first embedded opcode byte
// is where the interpreter falls back to, and it must be the plain operator.
TEST(Opcodes, SuperinstructionLayouts) {
    struct Case { Opcode op; int length; const char* operands; Opcode plain; };
    // An o in the pattern is an embedded opcode byte. SETLOCAL8_POP has none, yet its plain
    // instruction is set as well.
    const Case cases[] = {
        {Opcode::ADD_LK, 4, "sko", Opcode::ADD},   {Opcode::MULT_LL, 4, "sso", Opcode::MULT},
        {Opcode::SUB_L, 3, "so", Opcode::SUB},     {Opcode::ADD_K, 3, "ko", Opcode::ADD},
        {Opcode::GEQ_LK, 4, "sko", Opcode::GEQ},   {Opcode::JN_LEQ, 5, "ooj", Opcode::LEQ},
        {Opcode::JN_GRT_LK, 7, "skooj", Opcode::GRT},
        {Opcode::INC_LOCAL_PRE, 6, "sooso", Opcode::INC},
        {Opcode::INC_LOCAL_POST, 8, "sooosoo", Opcode::DUPTOP},
        {Opcode::SETLOCAL8_POP, 2, "s", Opcode::SETLOCAL8},
    };
    for (const Case& c : cases) {
        const OpcodeInfo& info = opcode_info(static_cast<uint8_t>(c.op));
        EXPECT_TRUE(is_superinstruction(static_cast<uint8_t>(c.op)));
        EXPECT_EQ(info.length, c.length) << info.name;
        EXPECT_STREQ(info.operands, c.operands) << info.name;
        EXPECT_EQ(info.plain, c.plain) << info.name;
        EXPECT_EQ(info.format, DisasmFormat::Fused) << info.name;
    }
    // Counterexamples: a length of one or a narrow operand does not make an instruction fused.
    EXPECT_FALSE(is_superinstruction(static_cast<uint8_t>(Opcode::ITER_STORE)));
    EXPECT_FALSE(is_superinstruction(static_cast<uint8_t>(Opcode::CONSTANT8)));
}

// A sequence that two forms of one kind stand for would make the fuser or the
// quickener pick either; every instruction of a sequence must be one a file
// can hold, laid out in order inside the form's bytes.
TEST(Opcodes, EachSequenceHasOneFormAndFitsItsBytes) {
    // Two sets, because a fused form and a quickened form may stand for the same sequence; only a
    // clash within one kind is ambiguous.
    std::set<std::string> fused, quick;
    for (int code = 0; code < 256; ++code) {
        const OpcodeInfo& info = opcode_info(static_cast<uint8_t>(code));
        if (info.count) {
            std::string key;
            for (int i = 0; i < info.count; ++i) {
                EXPECT_NE(opcode_info(info.items[i]).name, nullptr) << info.name;
                // A sequence is made of plain instructions, never of other fused ones.
                EXPECT_FALSE(is_superinstruction(static_cast<uint8_t>(info.items[i]))) << info.name;
                if (i > 0) {
                    EXPECT_GT(info.at[i], info.at[i - 1]) << info.name;
                }
                // The last byte of each item must lie inside the form; an item of length 2 at
                // offset 3 needs a form of at least 5 bytes.
                EXPECT_LE(info.at[i] + length_of(info.items[i]), info.length) << info.name;
                // The space keeps codes apart: without it 1, 23 and 12, 3 would give the same key.
                key += std::to_string(static_cast<int>(info.items[i])) + " ";
            }
            EXPECT_TRUE(fused.insert(key).second) << info.name;
        }
        const QuickInfo& form = quick_info(static_cast<uint8_t>(code));
        if (!form.name) continue;
        // Quickened forms take codes from kOpcodeCount up, so they cannot collide with the
        // ordinary ones.
        EXPECT_GE(code, kOpcodeCount) << form.name;
        // The pass is part of the key, so the same sequence may occur again in a different pass.
        std::string key = std::to_string(form.pass) + ":";
        for (int i = 0; i < form.count; ++i) {
            EXPECT_LT(static_cast<int>(form.items[i]), kOpcodeCount) << form.name;
            EXPECT_NE(opcode_info(form.items[i]).name, nullptr) << form.name;
            key += std::to_string(static_cast<int>(form.items[i])) + " ";
        }
        // Forms whose pass is 0 are left out of the uniqueness rule.
        if (form.pass > 0) {
            EXPECT_TRUE(quick.insert(key).second) << form.name;
        }
    }
}
