// Program loader: reads a compiled program file into function objects in the
// VM heap and hands back the script to run.
//
// Nothing of a file is trusted. The header, every count and length, every
// word and every function's bytecode are checked before anything runs: an
// instruction that would read or jump outside its function, name a constant,
// upvalue or module that is not there, take more values than its frame holds
// or use a local slot above them refuses the whole program. A digest that
// does not match refuses it too. Every refusal prints one message on standard
// output. Collection is held off while loading.
#pragma once

#include "core/object.h"
#include "runtime/verifier.h"

#include <cstdint>
#include <string>

// The script function (the last record of the file), or null when the file
// cannot be opened or is not a sound program. error, when given, receives
// ERR_FILE_NOT_FOUND or ERR_INVALID_FORMAT on failure and 0 on success.
ObjFunction* load_program(const char* path, int* error = nullptr);
