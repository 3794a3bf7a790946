// Marking a function's code for the debugger's check (see core/debug_hook.h)
// and giving the bytes back.
//
// While a step is under way every instruction where a new source position can
// begin is checked, and every call, return and throw leads to the check of
// the function it comes to. Otherwise only a breakpoint can stop, and only
// when its line is a new position: every instruction of a breakpoint's line
// is marked, and so are the ways out of it (through the code without a
// position that continues it), where the position last seen becomes another
// one. The rest of the function runs unmarked. A
// rewritten for loop that is checked goes round its loop's line; one that is
// not skips only code of its own line.
#pragma once

#include "core/object.h"

#include <cstdint>
#include <utility>
#include <vector>

struct CodeMarks {
    // The function's instructions as the program file has them, found once.
    struct Instruction {
        uint32_t pos = 0;
        uint32_t next = 0;
        int64_t target = -1;   // where its jump leads
        bool starts = false;   // a new position can begin here
        bool leaves = false;   // a call, return or throw
    };
    std::vector<Instruction> code;
    std::vector<int32_t> index;   // per offset, its instruction, or -1
    bool found = false;
    // Per offset, the byte marked code stands for: what the loop runs once
    // the check is passed.
    std::vector<uint8_t> opcodes;
    // Every byte written over, with the byte it held.
    std::vector<std::pair<uint32_t, uint8_t>> saved;
    bool marked = false;
};

// keys: the position key of every offset (kDebugNoPosition where it has
// none); stops: per offset, whether a breakpoint is on its position, or null
// while a step is under way.
void mark_code(ObjFunction* f, const std::vector<uint64_t>& keys, const std::vector<uint8_t>* stops,
               CodeMarks& marks);
void unmark_code(ObjFunction* f, CodeMarks& marks);
