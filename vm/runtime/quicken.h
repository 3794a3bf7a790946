// Load-time rewriting of a few hot instruction sequences into instructions
// only this interpreter knows (codes no file instruction has).
//
// Only the first opcode byte of a sequence changes. Its operands and the
// instructions after it stay as they were, so a jump into the middle of a
// sequence still finds the original code, and a quickened instruction that
// meets an operand it has no fast path for runs its first instruction as
// written and carries on from there. The program behaves exactly as before;
// it only takes fewer dispatches.
#pragma once

#include "core/object.h"
#include "core/opcodes.h"

#include <cstdint>
#include <vector>

// The forms and the sequences they stand for are in the instruction table
// (core/opcodes.h, Quick). What each does:
// - ADD_LK_INT ... JN_GEQ_LK_INT: a superinstruction of a local and an
//   integer constant, which only the local's kind is asked.
// - JN_xx_LL: compare two locals and branch; JF_EQU/JF_NEQ: compare and
//   branch; JF_xx_LL/JF_xx_LK/JF_xx_KK: a local against a local or a
//   constant, or two constants, then the branch (JF_SAME_KK, JF_NSAME_KK:
//   two constants of which one is a string, compared as one value or two).
// - ADD_LL_SET ... MULT_LK_SET: the result goes straight into the local;
//   STORE_INDEX_SET: a list element written and the list put back into its
//   local; STORE_LOCALS_SET: c[i] = v between locals; COPY_ELEMENT:
//   c[i] = d[j] between local lists.
// - GET_LOCAL_FIELD: a field of the instance in a local; INDEX_LL, INDEX_LK:
//   an element of a local list or map at a local or a constant index
//   (INDEX_LL_END, INDEX_LK_END: with the LOAD_INDEX_END after it);
//   INDEX_AT_ELEMENT: c[a[i]] between locals, a map's key read from a list;
//   SET_PROPERTY_POP: a field assigned as a statement; RETURN_LOCAL: a local
//   returned; ADD_RETURN: a sum returned; MOD_K: x % k for an integer k
//   other than 0 and -1; JN_LES_LK_RETURN_LOCAL, JN_LEQ_LK_RETURN_LOCAL:
//   `if (n < k) return m;` with an integer constant, the local returned at once.
// - Left over once the longer sequences are in place: PUSH_LOCALS,
//   PUSH_LOCAL_CONSTANT and PUSH_CONSTANTS (two pushes in one step), POP_LOOP
//   (a block's last local dropped on the way back), POP_FOUR and POP_TWO (a
//   block's locals dropped four or two at a time).
// - FOR_LES_LL ... FOR_LEQ_LK: the LOOP at the end of a for loop's body whose
//   target is the counter's increment (INC_LOCAL_POST or INC_LOCAL_PRE, then
//   LOOP), which goes on to a condition `i < n` / `i <= n` (JN_LES_LL or
//   JN_LEQ_LL quickened, or JN_LES_LK/JN_LEQ_LK) followed by the JUMP into
//   the body: increment, test and enter the body again in one step. The
//   LOOP's operand is replaced by the number of the loop in its chunk's
//   `loops`, where the way it goes is decoded; nothing jumps into an operand,
//   and unquickened_code() gives the offset back.
// - ITER_NEXT: the end of a foreach's body over anything but a map (ITER_INC,
//   SETLOCAL8, POP and a LOOP back to ITER_CHECK, JUMP_IF_FALSE_POP, JUMP):
//   the position moved on, tested and the body entered again in one step.
//   LOOP_ITER_NEXT: the LOOP ending such a body, which goes on into its
//   ITER_NEXT without a dispatch of its own.
// - ITER_ELEMENT: a foreach's element read from the iterator in its local.
//   ADD_SET, SUB_SET, MULT_SET: a sum, difference or product (floats too)
//   assigned to a local as a statement; ADD_L_SET, SUB_L_SET, MULT_L_SET:
//   the same with a local for the right operand (`x = y * z + w;`). INVOKE_POP: a method called as a
//   statement (the built-in append of a list that has room is done at once).
// - AND_TRUE, OR_FALSE: the constant an `and` or an `or` pushes when it is
//   settled, which jumps over the other constant to JUMP_IF_FALSE_POP:
//   TEST_TRUE, TEST_FALSE, a constant tested at once. Each goes on where the
//   test would, without the push.
// - CALL_GLOBAL ... CALL_GLOBAL_SUB_LK: a global called with no argument, a
//   local, or a local plus or minus an integer constant, where the CALL
//   takes just that: the callee read, its argument made and its frame
//   entered in one step when it is a closure taking that many.

// Rewrites one verified function's code in place.
void quicken(ObjFunction* function);
// False when KIVO_NO_QUICKEN is set (to anything but 0): the loader then
// leaves the code as the file has it, so the plain instructions can be
// compared with the quickened ones.
bool quickening_enabled();

// Bytes of the instruction at pos whose opcode is code (as the program file
// has it), CLOSURE's capture pairs included.
uint32_t instruction_length(const Chunk& chunk, uint32_t pos, uint8_t code);
// Whether a loaded code byte is a for loop's rewritten back edge.
bool is_for_loop(uint8_t code);
// Whether a load-time form goes on past instructions outside its own bytes
// (a foreach's head): where the debugger marks code it runs as written.
bool skips_other_code(uint8_t code);
// The instruction a loaded code byte stands for in the program file.
uint8_t unquickened(uint8_t code);
// A loaded function's code as the program file had it, for whatever reads
// code after loading.
std::vector<uint8_t> unquickened_code(const ObjFunction* function);
