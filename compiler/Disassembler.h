// Readable listing of compiled code on standard output. Reads the chunk only.
#pragma once

#include "core/object.h"

// Source line of a code offset from the run-length table; -1 when none.
int lineOfOffset(const Chunk* chunk, int offset);

// Lists one instruction (a closure also its captured variables) and returns
// the offset of the next one. An instruction cut short by the end of the code
// is listed as such and ends the listing (returns chunk->count).
int disassembleInstruction(const Chunk* chunk, int offset);
// The same, for a listing that goes forward: the cursor remembers where in the
// line table the last instruction was, so a listing reads the table once.
struct LineCursor {
    int run = 0;
    int start = 0;  // offset of the run's first byte
};
int disassembleInstruction(const Chunk* chunk, int offset, LineCursor& cursor);
int printConstantInstruction(const char* name, const Chunk* chunk, int offset);
void printChunkConstants(const Chunk* chunk);
// Every instruction of the chunk, then its constants.
void disassembleChunk(const Chunk* chunk);
