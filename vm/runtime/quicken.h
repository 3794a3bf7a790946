// Load-time rewriting of a few hot instruction sequences into instructions
// only this interpreter knows (codes 200 and up, never found in a file).
//
// Only the first opcode byte of a sequence changes. Its operands and the
// instructions after it stay as they were, so a jump into the middle of a
// sequence still finds the original code, and a quickened instruction that
// meets an operand it has no fast path for runs its first instruction as
// written and carries on from there. The program behaves exactly as before;
// it only takes fewer dispatches.
#pragma once

#include "core/object.h"

#include <cstdint>
#include <vector>

enum class Quick : uint8_t {
    // GETLOCAL8 a, GETLOCAL8 b, JN_xx: compare two locals and branch.
    JN_LES_LL = 200,
    JN_LEQ_LL = 201,
    JN_GRT_LL = 202,
    JN_GEQ_LL = 203,
    // ADD_LL/SUB_LL/MULT_LL/ADD_LK/SUB_LK/MULT_LK, then SETLOCAL8_POP c:
    // the result goes straight into the local.
    ADD_LL_SET = 204,
    SUB_LL_SET = 205,
    MULT_LL_SET = 206,
    ADD_LK_SET = 207,
    SUB_LK_SET = 208,
    MULT_LK_SET = 209,
    // GETLOCAL8 s, GET_PROPERTY name: a field of the instance in a local.
    GET_LOCAL_FIELD = 210,
    // EQU or NEQ, then JUMP_IF_FALSE_POP: compare and branch.
    JF_EQU = 211,
    JF_NEQ = 212,
    // The LOOP at the end of a for loop's body whose target is the counter's
    // increment (INC_LOCAL_POST or INC_LOCAL_PRE, then LOOP), which goes on
    // to a condition `i < n` / `i <= n` (JN_LES_LL/JN_LEQ_LL quickened, or
    // JN_LES_LK/JN_LEQ_LK) followed by the JUMP into the body: increment,
    // test and enter the body again in one step. The LOOP's operand is
    // replaced by the number of the loop in its chunk's `loops`, where the
    // way it goes is decoded; nothing jumps into an operand, and
    // unquickened_code() gives the offset back.
    FOR_LES_LL = 213,
    FOR_LEQ_LL = 214,
    FOR_LES_LK = 215,
    FOR_LEQ_LK = 216,
    // GETLOCAL8 c, GETLOCAL8 i, LOAD_INDEX: an element of a local list or map.
    INDEX_LL = 217,
    // STORE_INDEX, then SETLOCAL8_POP c: a list element written and the list
    // put back into its local.
    STORE_INDEX_SET = 218,
    // GETLOCAL8 c, GETLOCAL8 i, GETLOCAL8 v, STORE_INDEX, SETLOCAL8_POP s:
    // c[i] = v for a local list, the list put back into its local.
    STORE_LOCALS_SET = 219,
    // GETLOCAL8 a, GETLOCAL8 b where the second starts no quickened sequence
    // of its own: both pushed in one step.
    PUSH_LOCALS = 220,
    // POP, then a LOOP that is not a for loop's: a block's last local
    // dropped on the way back.
    POP_LOOP = 221,
    // GETLOCAL8 a, GETLOCAL8 b or CONSTANT8 k, EQU or NEQ, JUMP_IF_FALSE_POP:
    // compare a local with a local or a constant and branch.
    JF_EQU_LL = 222,
    JF_NEQ_LL = 223,
    JF_EQU_LK = 224,
    JF_NEQ_LK = 225,
    // CONSTANT8 j, CONSTANT8 k and GETLOCAL8 a, CONSTANT8 k left over: both
    // pushed in one step.
    PUSH_CONSTANTS = 226,
    PUSH_LOCAL_CONSTANT = 227,
    // GETLOCAL8 c, GETLOCAL8 i, GETLOCAL8 d, GETLOCAL8 j, LOAD_INDEX,
    // LOAD_INDEX_END, STORE_INDEX, SETLOCAL8_POP s: c[i] = d[j] between
    // local lists, the list put back into its local.
    COPY_ELEMENT = 228,
    // CONSTANT8 k, MOD: the top of the stack modulo a constant.
    MOD_K = 229,
    // SET_PROPERTY name, POP: a field assigned as a statement.
    SET_PROPERTY_POP = 230,
    // GETLOCAL8 s, RETURN: a local returned.
    RETURN_LOCAL = 231,
};

constexpr uint8_t kFirstQuick = 200;
constexpr uint8_t kLastQuick = 231;

// Rewrites one verified function's code in place.
void quicken(ObjFunction* function);
// False when KIVO_NO_QUICKEN is set (to anything but 0): the loader then
// leaves the code as the file has it, so the plain instructions can be
// compared with the quickened ones.
bool quickening_enabled();

// The instruction a loaded code byte stands for in the program file.
uint8_t unquickened(uint8_t code);
// A loaded function's code as the program file had it, for whatever reads
// code after loading.
std::vector<uint8_t> unquickened_code(const ObjFunction* function);
