// The fuser: as the code generator emits instructions it notes them in a
// window, and where the newest ones are a sequence that a superinstruction of
// the instruction table stands for (core/opcodes.h), it rewrites them into
// that superinstruction. The sequences, their layouts and the plain tails
// they keep all come from the table; nothing here names a code of its own.
//
// The Compiler's fuser members (noteInstruction, fuseBinary, emitJumpIfFalse,
// fuseAfterPop) live in Fuser.cpp. A jump target (barrier_) ends what can be
// fused: no sequence starts before it.
#pragma once

#include "core/opcodes.h"

#include <cstdint>

// Process-wide superinstruction switch (on by default; --no-superinstr).
extern bool superinstructionsEnabled;
// Counters of the superinstructions made, indexed by opcode - kFirstSuperinstruction.
extern std::int64_t superinstructionCounts[kSuperinstructionCount];
// With KIVO_PH_STATS set, prints the counters (registered at exit once one is counted).
void printSuperinstructionStats();

// One plain instruction of a sequence and its operand bytes.
struct FuserStep {
    Opcode op;
    const std::uint8_t* operands;
};

// The plain instructions the instruction at ins stands for (itself when it is
// plain): how many were written to out (room for kMaxSequence).
int expandInstruction(const std::uint8_t* ins, FuserStep* out);
// The superinstruction that stands for exactly these steps, or 0.
std::uint8_t fusedFormOf(const FuserStep* steps, int count);
// The superinstruction's bytes for these steps: its length.
int encodeFused(std::uint8_t code, const FuserStep* steps, std::uint8_t* out);
