// Bytecode verifier: the loader runs it on every function record before
// anything of the program runs.
//
// An instruction that would read or jump outside its function, name a
// constant, upvalue or module that is not there, take more values than its
// frame holds or use a local slot above them refuses the function. Operand
// kinds, stack effects and the tails of superinstructions come from the
// instruction table (core/opcodes.h).
#pragma once

#include "core/object.h"

#include <cstdint>
#include <string>

// Where and why a function's code was refused.
struct BytecodeFault {
    uint32_t offset = 0;
    std::string reason;
};

// Checks one function's code against its own constants, arity and upvalue
// count: instruction boundaries, operands, jump targets, the tails that
// superinstructions carry, and the stack height on every path.
bool verify_function(const ObjFunction* function, BytecodeFault* fault);
