// The bytecode shared by KivoCompiler and KivoVM: one-byte opcodes with inline
// operands (16-bit operands high byte first). This file is the one place an
// instruction is written down. The code generator, the fuser, the loader's
// verifier, the quickener, the interpreter's handlers and the disassembler all
// read the lists below; adding or changing an instruction touches its line
// here and its handler.
#pragma once

#include <array>
#include <cstddef>
#include <initializer_list>
#include <cstdint>

// Operand pattern: one character per operand, in byte order.
//   j  u16 forward jump, measured from the end of the whole instruction
//   b  u16 backward jump (LOOP), measured from the end of the instruction
//   K  u16 constant index          N  u16 constant index of an interned name
//   k  u8 constant index           F  u16 function constant, then two bytes
//                                     (is-local, index) per upvalue of it
//   S  u16 local slot (only the low byte counts)
//   s  u8 local slot               u  u8 upvalue index
//   C  u16 count                   c  u8 count
//   m  u8 native-module index      o  an embedded opcode byte (fused tails)
// Every character stands for one byte except the u16 kinds j b K N F S C.
//
// Pops and pushes of V depend on an operand or on the outcome: BUILD_LIST n,
// BUILD_MAP 2n, BUILD_ARRAY/LOAD_INDEX_END n (+1), STRUCT 2n, CALL/INVOKE
// argc+1, SUPER_INVOKE argc+2, SWCASE n+1; JUMP_CMP pops one or two;
// LOAD_INDEX leaves one (two for arrays); GETMODULPROP leaves nothing for an
// absent member. ITER_STORE runs with the STORE_INDEX byte after it. IDIV and
// THROW run but the disassembler does not list them.
//
// Plain instructions: X(name, code, operands, pops, pushes, disassembly).
// Codes 25-27 and 79 are no instruction.
#define KIVO_PLAIN_INSTRUCTIONS(X) \
    X(HALT, 0, "", 0, 0, Plain)                         \
    X(JUMP, 1, "j", 0, 0, ForwardJump)                  \
    X(JUMP_IF_FALSE, 2, "j", 0, 0, ForwardJump)         \
    X(JUMP_IF_TRUE, 3, "j", 0, 0, ForwardJump)          \
    X(JUMP_CMP, 4, "j", V, V, ForwardJump)              \
    X(LOOP, 5, "b", 0, 0, BackwardJump)                 \
    X(RETURN, 6, "", 1, 0, Plain)                       \
    X(CONSTANT, 7, "K", 0, 1, Constant16)               \
    X(NIL, 8, "", 0, 1, Plain)                          \
    X(TRUE, 9, "", 0, 1, Plain)                         \
    X(FALSE, 10, "", 0, 1, Plain)                       \
    X(DEFGLOBAL, 11, "N", 1, 0, Constant16)             \
    X(SETGLOBAL, 12, "N", 1, 1, Constant16)             \
    X(GETGLOBAL, 13, "N", 0, 1, Constant16)             \
    X(GETLOCAL, 14, "S", 0, 1, Number16)                \
    X(SETLOCAL, 15, "S", 1, 1, Number16)                \
    X(GET_UPVALUE, 16, "u", 0, 1, Number8)              \
    X(SET_UPVALUE, 17, "u", 1, 1, Number8)              \
    X(BUILD_LIST, 18, "C", V, 1, Number16)              \
    X(BUILD_MAP, 19, "C", V, 1, Number16)               \
    X(BUILD_ARRAY, 20, "c", V, 1, Number8)              \
    X(STORE_INDEX, 21, "", 3, 1, Plain)                 \
    X(LOAD_INDEX, 22, "", 2, V, Plain)                  \
    X(LOAD_INDEX_END, 23, "c", V, 1, Number8)           \
    X(STRUCT, 24, "Nc", V, 1, Struct)                   \
    X(POP, 28, "", 1, 0, Plain)                         \
    X(SWAP, 29, "", 2, 2, Plain)                        \
    X(DUPTOP, 30, "", 1, 2, Plain)                      \
    X(SET_IN_ARRAY, 31, "", 3, 1, Plain)                \
    X(SET_PROPERTY, 32, "N", 2, 1, Constant16)          \
    X(GET_PROPERTY, 33, "N", 1, 1, Constant16)          \
    X(SET_PROPERTY_PRIVATE, 34, "N", 2, 1, Constant16)  \
    X(GET_PROPERTY_PRIVATE, 35, "N", 1, 1, Constant16)  \
    X(GET_SUPER, 36, "N", 2, 1, Constant16)             \
    X(CLASS, 37, "N", 0, 1, Constant16)                 \
    X(INHERIT, 38, "", 2, 1, Plain)                     \
    X(METHOD, 39, "N", 2, 1, Constant16)                \
    X(CLOSURE, 40, "F", 0, 1, Closure)                  \
    X(SUPER_INVOKE, 41, "Nc", V, 1, Invoke)             \
    X(INVOKE, 42, "Nc", V, 1, Invoke)                   \
    X(DELOBJ, 43, "", 1, 1, Plain)                      \
    X(INVOKE_INSIDE, 44, "Nc", V, 1, Invoke)            \
    X(CLOSE_UPVALUE, 45, "", 1, 0, Plain)               \
    X(EQU, 46, "", 2, 1, Plain)                         \
    X(GRT, 47, "", 2, 1, Plain)                         \
    X(GEQ, 48, "", 2, 1, Plain)                         \
    X(LES, 49, "", 2, 1, Plain)                         \
    X(LEQ, 50, "", 2, 1, Plain)                         \
    X(NEQ, 51, "", 2, 1, Plain)                         \
    X(ADD, 52, "", 2, 1, Plain)                         \
    X(SUB, 53, "", 2, 1, Plain)                         \
    X(MULT, 54, "", 2, 1, Plain)                        \
    X(DIV, 55, "", 2, 1, Plain)                         \
    X(IDIV, 56, "", 2, 1, Unknown)                      \
    X(INC, 57, "", 1, 1, Plain)                         \
    X(DEC, 58, "", 1, 1, Plain)                         \
    X(MOD, 59, "", 2, 1, Plain)                         \
    X(NOT, 60, "", 1, 1, Plain)                         \
    X(ANDB, 61, "", 2, 1, Plain)                        \
    X(ORB, 62, "", 2, 1, Plain)                         \
    X(XOR, 63, "", 2, 1, Plain)                         \
    X(NOTB, 64, "", 1, 1, Plain)                        \
    X(SHL, 65, "", 2, 1, Plain)                         \
    X(SHR, 66, "", 2, 1, Plain)                         \
    X(CALL, 67, "c", V, 1, Number8)                     \
    X(VAL_ITEM_COUNT, 68, "", 1, 1, Plain)              \
    X(SWCASE, 69, "c", V, 2, Number8)                   \
    X(PRINT, 70, "", 1, 0, Plain)                       \
    X(PRINTLN, 71, "", 0, 0, Plain)                     \
    X(TYPE, 72, "", 1, 1, Plain)                        \
    X(ENUM, 73, "N", 0, 1, Constant16)                  \
    X(ENUMSETVALUE, 74, "N", 2, 1, Constant16)          \
    X(USEMODULE, 75, "m", 0, 0, Number8)                \
    X(GETMODULE, 76, "m", 0, 1, Number8)                \
    X(SETMODULE, 77, "m", 0, 1, Number8)                \
    X(GETMODULPROP, 78, "N", 1, V, Number16)            \
    X(EXIT, 80, "", 1, 0, Plain)                        \
    X(SETUP_CATCH, 81, "j", 0, 0, ForwardJump)          \
    X(POP_CATCH, 82, "", 0, 0, Plain)                   \
    X(THROW, 83, "", 1, 0, Unknown)                     \
    X(NEGATE, 84, "", 1, 1, Plain)                      \
    X(BUILD_ITER, 85, "", 1, 1, Plain)                  \
    X(ITER_CHECK, 86, "", 1, 2, Plain)                  \
    X(ITER_INC, 87, "", 1, 2, Plain)                    \
    X(ITER_GET, 88, "", 1, 1, Plain)                    \
    X(GETLOCAL8, 89, "s", 0, 1, Number8)                \
    X(SETLOCAL8, 90, "s", 1, 1, Number8)                \
    X(JUMP_IF_FALSE_POP, 91, "j", 1, 0, ForwardJump)    \
    X(JUMP_IF_TRUE_POP, 92, "j", 1, 0, ForwardJump)     \
    X(CONSTANT8, 93, "k", 0, 1, Constant8)              \
    X(ITER_STORE, 121, "", 0, 0, Plain)                

// Superinstructions made by the fuser: X(name, code, lead, one_slot, the
// plain instructions it stands for...). The first `lead` of them are kept as
// their operands only; the others follow as written, opcode bytes included
// (the plain tail), so that the interpreter can fall back into them when an
// operand leaves the fast path. one_slot: every local slot among them is the
// same one.
#define KIVO_FUSED_INSTRUCTIONS(X) \
    X(ADD_LK, 94, 2, 0, GETLOCAL8, CONSTANT8, ADD)                             \
    X(SUB_LK, 95, 2, 0, GETLOCAL8, CONSTANT8, SUB)                             \
    X(MULT_LK, 96, 2, 0, GETLOCAL8, CONSTANT8, MULT)                           \
    X(ADD_LL, 97, 2, 0, GETLOCAL8, GETLOCAL8, ADD)                             \
    X(SUB_LL, 98, 2, 0, GETLOCAL8, GETLOCAL8, SUB)                             \
    X(MULT_LL, 99, 2, 0, GETLOCAL8, GETLOCAL8, MULT)                           \
    X(ADD_L, 100, 1, 0, GETLOCAL8, ADD)                                        \
    X(SUB_L, 101, 1, 0, GETLOCAL8, SUB)                                        \
    X(MULT_L, 102, 1, 0, GETLOCAL8, MULT)                                      \
    X(ADD_K, 103, 1, 0, CONSTANT8, ADD)                                        \
    X(SUB_K, 104, 1, 0, CONSTANT8, SUB)                                        \
    X(MULT_K, 105, 1, 0, CONSTANT8, MULT)                                      \
    X(LES_LK, 106, 2, 0, GETLOCAL8, CONSTANT8, LES)                            \
    X(LEQ_LK, 107, 2, 0, GETLOCAL8, CONSTANT8, LEQ)                            \
    X(GRT_LK, 108, 2, 0, GETLOCAL8, CONSTANT8, GRT)                            \
    X(GEQ_LK, 109, 2, 0, GETLOCAL8, CONSTANT8, GEQ)                            \
    X(JN_LES, 110, 0, 0, LES, JUMP_IF_FALSE_POP)                               \
    X(JN_LEQ, 111, 0, 0, LEQ, JUMP_IF_FALSE_POP)                               \
    X(JN_GRT, 112, 0, 0, GRT, JUMP_IF_FALSE_POP)                               \
    X(JN_GEQ, 113, 0, 0, GEQ, JUMP_IF_FALSE_POP)                               \
    X(JN_LES_LK, 114, 2, 0, GETLOCAL8, CONSTANT8, LES, JUMP_IF_FALSE_POP)      \
    X(JN_LEQ_LK, 115, 2, 0, GETLOCAL8, CONSTANT8, LEQ, JUMP_IF_FALSE_POP)      \
    X(JN_GRT_LK, 116, 2, 0, GETLOCAL8, CONSTANT8, GRT, JUMP_IF_FALSE_POP)      \
    X(JN_GEQ_LK, 117, 2, 0, GETLOCAL8, CONSTANT8, GEQ, JUMP_IF_FALSE_POP)      \
    X(INC_LOCAL_PRE, 118, 1, 1, GETLOCAL8, INC, SETLOCAL8, POP)                \
    X(INC_LOCAL_POST, 119, 1, 1, GETLOCAL8, DUPTOP, INC, SETLOCAL8, POP, POP)  \
    X(SETLOCAL8_POP, 120, 2, 0, SETLOCAL8, POP)                               

// Load-time forms, only this interpreter's (never in a file): the quickener
// writes one over the first opcode byte of a sequence of file instructions
// and leaves the rest as it stands (see runtime/quicken.h).
// X(name, code, pass, the instructions it stands for...). Pass 1 forms are
// matched on the code as loaded, pass 2 forms on what pass 1 left over,
// pass 0 forms (a for loop's back edge) by the loop decoder alone, pass 3
// (a foreach body's back edge) once ITER_NEXT is in place and pass 4 forms
// in place of a pass 1 form when its constants allow (see quicken.cpp).
#define KIVO_QUICK_INSTRUCTIONS(X) \
    X(JN_LES_LK_RETURN_LOCAL, 184, 1, JN_LES_LK, GETLOCAL8, RETURN)                                                             \
    X(JN_LEQ_LK_RETURN_LOCAL, 185, 1, JN_LEQ_LK, GETLOCAL8, RETURN)                                                             \
    X(CALL_GLOBAL, 186, 1, GETGLOBAL, CALL)                                                                                      \
    X(CALL_GLOBAL_L, 187, 1, GETGLOBAL, GETLOCAL8, CALL)                                                                         \
    X(CALL_GLOBAL_ADD_LK, 188, 1, GETGLOBAL, ADD_LK, CALL)                                                                       \
    X(CALL_GLOBAL_SUB_LK, 189, 1, GETGLOBAL, SUB_LK, CALL)                                                                       \
    X(ADD_LK_INT, 190, 1, ADD_LK)                                                                                                \
    X(SUB_LK_INT, 191, 1, SUB_LK)                                                                                                \
    X(MULT_LK_INT, 192, 1, MULT_LK)                                                                                              \
    X(JN_LES_LK_INT, 193, 1, JN_LES_LK)                                                                                          \
    X(JN_LEQ_LK_INT, 194, 1, JN_LEQ_LK)                                                                                          \
    X(JN_GRT_LK_INT, 195, 1, JN_GRT_LK)                                                                                          \
    X(JN_GEQ_LK_INT, 196, 1, JN_GEQ_LK)                                                                                          \
    X(JN_LES_LL, 200, 1, GETLOCAL8, GETLOCAL8, JN_LES)                                                                           \
    X(JN_LEQ_LL, 201, 1, GETLOCAL8, GETLOCAL8, JN_LEQ)                                                                           \
    X(JN_GRT_LL, 202, 1, GETLOCAL8, GETLOCAL8, JN_GRT)                                                                           \
    X(JN_GEQ_LL, 203, 1, GETLOCAL8, GETLOCAL8, JN_GEQ)                                                                           \
    X(ADD_LL_SET, 204, 1, ADD_LL, SETLOCAL8_POP)                                                                                 \
    X(SUB_LL_SET, 205, 1, SUB_LL, SETLOCAL8_POP)                                                                                 \
    X(MULT_LL_SET, 206, 1, MULT_LL, SETLOCAL8_POP)                                                                               \
    X(ADD_LK_SET, 207, 1, ADD_LK, SETLOCAL8_POP)                                                                                 \
    X(SUB_LK_SET, 208, 1, SUB_LK, SETLOCAL8_POP)                                                                                 \
    X(MULT_LK_SET, 209, 1, MULT_LK, SETLOCAL8_POP)                                                                               \
    X(GET_LOCAL_FIELD, 210, 1, GETLOCAL8, GET_PROPERTY)                                                                          \
    X(JF_EQU, 211, 1, EQU, JUMP_IF_FALSE_POP)                                                                                    \
    X(JF_NEQ, 212, 1, NEQ, JUMP_IF_FALSE_POP)                                                                                    \
    X(FOR_LES_LL, 213, 0, LOOP)                                                                                                  \
    X(FOR_LEQ_LL, 214, 0, LOOP)                                                                                                  \
    X(FOR_LES_LK, 215, 0, LOOP)                                                                                                  \
    X(FOR_LEQ_LK, 216, 0, LOOP)                                                                                                  \
    X(INDEX_LL, 217, 1, GETLOCAL8, GETLOCAL8, LOAD_INDEX)                                                                        \
    X(STORE_INDEX_SET, 218, 1, STORE_INDEX, SETLOCAL8_POP)                                                                       \
    X(STORE_LOCALS_SET, 219, 1, GETLOCAL8, GETLOCAL8, GETLOCAL8, STORE_INDEX, SETLOCAL8_POP)                                     \
    X(PUSH_LOCALS, 220, 2, GETLOCAL8, GETLOCAL8)                                                                                 \
    X(POP_LOOP, 221, 2, POP, LOOP)                                                                                               \
    X(JF_EQU_LL, 222, 1, GETLOCAL8, GETLOCAL8, EQU, JUMP_IF_FALSE_POP)                                                           \
    X(JF_NEQ_LL, 223, 1, GETLOCAL8, GETLOCAL8, NEQ, JUMP_IF_FALSE_POP)                                                           \
    X(JF_EQU_LK, 224, 1, GETLOCAL8, CONSTANT8, EQU, JUMP_IF_FALSE_POP)                                                           \
    X(JF_NEQ_LK, 225, 1, GETLOCAL8, CONSTANT8, NEQ, JUMP_IF_FALSE_POP)                                                           \
    X(PUSH_CONSTANTS, 226, 2, CONSTANT8, CONSTANT8)                                                                              \
    X(PUSH_LOCAL_CONSTANT, 227, 2, GETLOCAL8, CONSTANT8)                                                                         \
    X(COPY_ELEMENT, 228, 1, GETLOCAL8, GETLOCAL8, GETLOCAL8, GETLOCAL8, LOAD_INDEX, LOAD_INDEX_END, STORE_INDEX, SETLOCAL8_POP)  \
    X(MOD_K, 229, 1, CONSTANT8, MOD)                                                                                             \
    X(SET_PROPERTY_POP, 230, 1, SET_PROPERTY, POP)                                                                               \
    X(RETURN_LOCAL, 231, 1, GETLOCAL8, RETURN)                                                                                   \
    X(INDEX_LK, 232, 1, GETLOCAL8, CONSTANT8, LOAD_INDEX)                                                                        \
    X(ITER_NEXT, 233, 1, ITER_INC, SETLOCAL8, POP, LOOP)                                                                         \
    X(ITER_ELEMENT, 234, 1, GETLOCAL8, ITER_GET)                                                                                 \
    X(ADD_SET, 235, 1, ADD, SETLOCAL8_POP)                                                                                       \
    X(SUB_SET, 236, 1, SUB, SETLOCAL8_POP)                                                                                       \
    X(MULT_SET, 237, 1, MULT, SETLOCAL8_POP)                                                                                     \
    X(LOOP_ITER_NEXT, 238, 3, LOOP)                                                                                              \
    X(INVOKE_POP, 239, 1, INVOKE, POP)                                                                                          \
    X(ADD_RETURN, 240, 1, ADD, RETURN)                                                                                          \
    X(INDEX_LL_END, 241, 1, GETLOCAL8, GETLOCAL8, LOAD_INDEX, LOAD_INDEX_END)                                                    \
    X(INDEX_LK_END, 242, 1, GETLOCAL8, CONSTANT8, LOAD_INDEX, LOAD_INDEX_END)                                                  \
    X(JF_EQU_KK, 243, 1, CONSTANT8, CONSTANT8, EQU, JUMP_IF_FALSE_POP)                                                          \
    X(JF_NEQ_KK, 244, 1, CONSTANT8, CONSTANT8, NEQ, JUMP_IF_FALSE_POP)                                                          \
    X(JF_SAME_KK, 180, 4, CONSTANT8, CONSTANT8, EQU, JUMP_IF_FALSE_POP)                                                         \
    X(JF_NSAME_KK, 181, 4, CONSTANT8, CONSTANT8, NEQ, JUMP_IF_FALSE_POP)                                                        \
    X(INDEX_AT_ELEMENT, 197, 1, GETLOCAL8, GETLOCAL8, GETLOCAL8, LOAD_INDEX, LOAD_INDEX_END, LOAD_INDEX, LOAD_INDEX_END) \
    X(AND_TRUE, 182, 1, TRUE, JUMP, FALSE, JUMP_IF_FALSE_POP)                                                                   \
    X(OR_FALSE, 183, 1, FALSE, JUMP, TRUE, JUMP_IF_FALSE_POP)                                                                   \
    X(TEST_TRUE, 198, 1, TRUE, JUMP_IF_FALSE_POP)                                                                               \
    X(TEST_FALSE, 199, 1, FALSE, JUMP_IF_FALSE_POP)                                                                             \
    X(POP_FOUR, 178, 2, POP, POP, POP, POP)                                                                                     \
    X(POP_TWO, 179, 2, POP, POP)                                                                                                \
    X(ADD_L_SET, 176, 1, ADD_L, SETLOCAL8_POP)                                                                                  \
    X(SUB_L_SET, 175, 1, SUB_L, SETLOCAL8_POP)                                                                                  \
    X(MULT_L_SET, 174, 1, MULT_L, SETLOCAL8_POP)

enum class Opcode : uint8_t {
#define KIVO_OPCODE_ENUM(name, code, ...) name = code,
    KIVO_PLAIN_INSTRUCTIONS(KIVO_OPCODE_ENUM) KIVO_FUSED_INSTRUCTIONS(KIVO_OPCODE_ENUM)
};
enum class Quick : uint8_t { KIVO_QUICK_INSTRUCTIONS(KIVO_OPCODE_ENUM) };
#undef KIVO_OPCODE_ENUM

// How the disassembler lists an instruction.
enum class DisasmFormat : uint8_t {
    Unknown,       // "Unknown opcode %d"
    Plain,         // name only
    ForwardJump,   // name, offset -> target
    BackwardJump,  // LOOP
    Constant16,    // name, index 'constant'
    Constant8,
    Number16,
    Number8,
    Struct,        // name index 'constant' fields: n
    Invoke,        // name (n args) index 'constant'
    Closure,       // name index constant, then one line per captured variable
    Fused,         // name, then every operand byte
};

constexpr int8_t kStackVaries = -1;
constexpr int kMaxSequence = 8;

struct OpcodeInfo {
    const char* name;        // nullptr: the code is not an instruction
    char operands[12];       // pattern above; "" for none
    uint8_t length;          // bytes including the opcode (CLOSURE: without its upvalue pairs)
    int8_t pops;             // values taken from the stack; kStackVaries when an operand decides
    int8_t pushes;           // values left on the stack; kStackVaries likewise
    DisasmFormat format;
    Opcode plain;            // superinstructions: the first instruction of the plain tail
                             // (of the lead when there is no tail); others: the instruction itself
    // Superinstructions only.
    uint8_t count;           // the plain instructions it stands for; 0 for a plain instruction
    uint8_t lead;
    bool one_slot;
    uint8_t tail;            // offset of the plain tail; length when there is none
    Opcode items[kMaxSequence];
    // Where each of them stands: a tail one's opcode byte, a lead one's
    // operands at at[i] + 1 (as if its opcode byte were there).
    uint8_t at[kMaxSequence];
};

struct QuickInfo {
    const char* name;        // nullptr: the code is no load-time form
    uint8_t pass;
    uint8_t count;
    Opcode items[kMaxSequence];
    uint8_t at[kMaxSequence + 1];  // offset of each; at[count] is the whole length
};

constexpr int operand_bytes(char letter) {
    return letter == 'j' || letter == 'b' || letter == 'K' || letter == 'N' || letter == 'F' || letter == 'S' ||
                   letter == 'C'
               ? 2
               : 1;
}

namespace opcode_table {

constexpr int V = kStackVaries;

constexpr OpcodeInfo plain_info(const char* name, const char* operands, int pops, int pushes, DisasmFormat format,
                                Opcode self) {
    OpcodeInfo info{};
    info.name = name;
    int length = 1, n = 0;
    for (const char* p = operands; *p; ++p) {
        info.operands[n++] = *p;
        length += operand_bytes(*p);
    }
    info.length = static_cast<uint8_t>(length);
    info.pops = static_cast<int8_t>(pops);
    info.pushes = static_cast<int8_t>(pushes);
    info.format = format;
    info.plain = self;
    info.tail = info.length;
    return info;
}

template <size_t N>
constexpr OpcodeInfo fused_info(const std::array<OpcodeInfo, 256>& table, const char* name, int lead, bool one_slot,
                                const Opcode (&items)[N]) {
    static_assert(N >= 2 && N <= kMaxSequence);
    OpcodeInfo info{};
    info.name = name;
    info.format = DisasmFormat::Fused;
    info.count = static_cast<uint8_t>(N);
    info.lead = static_cast<uint8_t>(lead);
    info.one_slot = one_slot;
    int end = 1, letters = 0, height = 0, lowest = 0;
    info.tail = 0;
    for (size_t i = 0; i < N; ++i) {
        const OpcodeInfo& item = table[static_cast<uint8_t>(items[i])];
        info.items[i] = items[i];
        if (static_cast<int>(i) < lead) {
            info.at[i] = static_cast<uint8_t>(end - 1);
            end += item.length - 1;
        } else {
            if (!info.tail) info.tail = static_cast<uint8_t>(end);
            info.at[i] = static_cast<uint8_t>(end);
            end += item.length;
            info.operands[letters++] = 'o';
        }
        for (const char* p = item.operands; *p; ++p) info.operands[letters++] = *p;
        height -= item.pops;
        if (height < lowest) lowest = height;
        height += item.pushes;
    }
    info.length = static_cast<uint8_t>(end);
    if (!info.tail) info.tail = info.length;
    info.pops = static_cast<int8_t>(-lowest);
    info.pushes = static_cast<int8_t>(height - lowest);
    info.plain = lead < static_cast<int>(N) ? items[lead] : items[0];
    return info;
}

constexpr std::array<OpcodeInfo, 256> build_instructions() {
    std::array<OpcodeInfo, 256> table{};
    for (OpcodeInfo& info : table) info = plain_info(nullptr, "", 0, 0, DisasmFormat::Unknown, Opcode::HALT);
    using enum DisasmFormat;
#define KIVO_PLAIN_ENTRY(name, code, operands, pops, pushes, format) \
    table[code] = plain_info(#name, operands, pops, pushes, format, Opcode::name);
    KIVO_PLAIN_INSTRUCTIONS(KIVO_PLAIN_ENTRY)
#undef KIVO_PLAIN_ENTRY
    using enum Opcode;
#define KIVO_FUSED_ENTRY(name, code, lead, one_slot, ...) \
    table[code] = fused_info(table, #name, lead, one_slot, {__VA_ARGS__});
    KIVO_FUSED_INSTRUCTIONS(KIVO_FUSED_ENTRY)
#undef KIVO_FUSED_ENTRY
    return table;
}

template <size_t N>
constexpr QuickInfo quick_info(const std::array<OpcodeInfo, 256>& table, const char* name, int pass,
                               const Opcode (&items)[N]) {
    static_assert(N >= 1 && N <= kMaxSequence);
    QuickInfo info{};
    info.name = name;
    info.pass = static_cast<uint8_t>(pass);
    info.count = static_cast<uint8_t>(N);
    int at = 0;
    for (size_t i = 0; i < N; ++i) {
        info.items[i] = items[i];
        info.at[i] = static_cast<uint8_t>(at);
        at += table[static_cast<uint8_t>(items[i])].length;
    }
    info.at[N] = static_cast<uint8_t>(at);
    return info;
}

constexpr std::array<QuickInfo, 256> build_quick(const std::array<OpcodeInfo, 256>& table) {
    std::array<QuickInfo, 256> quick{};
    using enum Opcode;
#define KIVO_QUICK_ENTRY(name, code, pass, ...) quick[code] = quick_info(table, #name, pass, {__VA_ARGS__});
    KIVO_QUICK_INSTRUCTIONS(KIVO_QUICK_ENTRY)
#undef KIVO_QUICK_ENTRY
    return quick;
}

constexpr int highest_code(std::initializer_list<int> codes) {
    int highest = 0;
    for (int c : codes) highest = c > highest ? c : highest;
    return highest;
}
constexpr int lowest_code(std::initializer_list<int> codes) {
    int lowest = 255;
    for (int c : codes) lowest = c < lowest ? c : lowest;
    return lowest;
}

}  // namespace opcode_table

inline constexpr std::array<OpcodeInfo, 256> kInstructionTable = opcode_table::build_instructions();
inline constexpr std::array<QuickInfo, 256> kQuickTable = opcode_table::build_quick(kInstructionTable);

#define KIVO_OPCODE_CODE(name, code, ...) code,
// Codes from kOpcodeCount to 255 are no file instruction.
constexpr int kOpcodeCount =
    opcode_table::highest_code({KIVO_PLAIN_INSTRUCTIONS(KIVO_OPCODE_CODE) KIVO_FUSED_INSTRUCTIONS(KIVO_OPCODE_CODE)}) +
    1;
constexpr uint8_t kFirstSuperinstruction = opcode_table::lowest_code({KIVO_FUSED_INSTRUCTIONS(KIVO_OPCODE_CODE)});
constexpr uint8_t kLastSuperinstruction = opcode_table::highest_code({KIVO_FUSED_INSTRUCTIONS(KIVO_OPCODE_CODE)});
constexpr int kSuperinstructionCount = kLastSuperinstruction - kFirstSuperinstruction + 1;
constexpr uint8_t kFirstQuick = opcode_table::lowest_code({KIVO_QUICK_INSTRUCTIONS(KIVO_OPCODE_CODE)});
constexpr uint8_t kLastQuick = opcode_table::highest_code({KIVO_QUICK_INSTRUCTIONS(KIVO_OPCODE_CODE)});
static_assert(kFirstQuick >= kOpcodeCount, "a load-time form never has a file instruction's code");
#undef KIVO_OPCODE_CODE

constexpr const OpcodeInfo& opcode_info(uint8_t code) { return kInstructionTable[code]; }
constexpr const OpcodeInfo& opcode_info(Opcode op) { return kInstructionTable[static_cast<uint8_t>(op)]; }
constexpr const QuickInfo& quick_info(uint8_t code) { return kQuickTable[code]; }
constexpr const QuickInfo& quick_info(Quick form) { return kQuickTable[static_cast<uint8_t>(form)]; }

constexpr bool is_superinstruction(uint8_t code) { return opcode_info(code).count > 0; }

// Bytes of an instruction, and where a superinstruction's plain tail starts.
constexpr int length_of(Opcode op) { return opcode_info(op).length; }
constexpr int tail_of(Opcode op) { return opcode_info(op).tail; }
// Bytes of the whole sequence a load-time form stands for, and the offset
// of its i-th instruction.
constexpr int length_of(Quick form) { return quick_info(form).at[quick_info(form).count]; }
constexpr int item_at(Quick form, int i) { return quick_info(form).at[i]; }
