// The bytecode shared by KivoCompiler and KivoVM: one-byte opcodes with inline
// operands (16-bit operands high byte first). The code generator, the fuser,
// the loader's verifier, the interpreter and the disassembler all read the one
// table below, so an instruction's shape is written down exactly once.
#pragma once

#include <cstdint>

enum class Opcode : uint8_t {
    HALT = 0,
    JUMP = 1,
    JUMP_IF_FALSE = 2,
    JUMP_IF_TRUE = 3,
    JUMP_CMP = 4,
    LOOP = 5,
    RETURN = 6,
    CONSTANT = 7,
    NIL = 8,
    TRUE = 9,
    FALSE = 10,
    DEFGLOBAL = 11,
    SETGLOBAL = 12,
    GETGLOBAL = 13,
    GETLOCAL = 14,
    SETLOCAL = 15,
    GET_UPVALUE = 16,
    SET_UPVALUE = 17,
    BUILD_LIST = 18,
    BUILD_MAP = 19,
    BUILD_ARRAY = 20,
    STORE_INDEX = 21,
    LOAD_INDEX = 22,
    LOAD_INDEX_END = 23,
    STRUCT = 24,
    // 25, 26, 27: no instruction
    POP = 28,
    SWAP = 29,
    DUPTOP = 30,
    SET_IN_ARRAY = 31,
    SET_PROPERTY = 32,
    GET_PROPERTY = 33,
    SET_PROPERTY_PRIVATE = 34,
    GET_PROPERTY_PRIVATE = 35,
    GET_SUPER = 36,
    CLASS = 37,
    INHERIT = 38,
    METHOD = 39,
    CLOSURE = 40,
    SUPER_INVOKE = 41,
    INVOKE = 42,
    DELOBJ = 43,
    INVOKE_INSIDE = 44,
    CLOSE_UPVALUE = 45,
    EQU = 46,
    GRT = 47,
    GEQ = 48,
    LES = 49,
    LEQ = 50,
    NEQ = 51,
    ADD = 52,
    SUB = 53,
    MULT = 54,
    DIV = 55,
    IDIV = 56,
    INC = 57,
    DEC = 58,
    MOD = 59,
    NOT = 60,
    ANDB = 61,
    ORB = 62,
    XOR = 63,
    NOTB = 64,
    SHL = 65,
    SHR = 66,
    CALL = 67,
    VAL_ITEM_COUNT = 68,
    SWCASE = 69,
    PRINT = 70,
    PRINTLN = 71,
    TYPE = 72,
    ENUM = 73,
    ENUMSETVALUE = 74,
    USEMODULE = 75,
    GETMODULE = 76,
    SETMODULE = 77,
    GETMODULPROP = 78,
    // 79: no instruction
    EXIT = 80,
    SETUP_CATCH = 81,
    POP_CATCH = 82,
    THROW = 83,
    NEGATE = 84,
    BUILD_ITER = 85,
    ITER_CHECK = 86,
    ITER_INC = 87,
    ITER_GET = 88,
    GETLOCAL8 = 89,
    SETLOCAL8 = 90,
    JUMP_IF_FALSE_POP = 91,
    JUMP_IF_TRUE_POP = 92,
    CONSTANT8 = 93,
    // Superinstructions made by the fuser. Each keeps the plain tail it stands
    // for inside its own bytes, so the interpreter can fall back into it.
    ADD_LK = 94,
    SUB_LK = 95,
    MULT_LK = 96,
    ADD_LL = 97,
    SUB_LL = 98,
    MULT_LL = 99,
    ADD_L = 100,
    SUB_L = 101,
    MULT_L = 102,
    ADD_K = 103,
    SUB_K = 104,
    MULT_K = 105,
    LES_LK = 106,
    LEQ_LK = 107,
    GRT_LK = 108,
    GEQ_LK = 109,
    JN_LES = 110,
    JN_LEQ = 111,
    JN_GRT = 112,
    JN_GEQ = 113,
    JN_LES_LK = 114,
    JN_LEQ_LK = 115,
    JN_GRT_LK = 116,
    JN_GEQ_LK = 117,
    INC_LOCAL_PRE = 118,
    INC_LOCAL_POST = 119,
    SETLOCAL8_POP = 120,
    ITER_STORE = 121,
};

constexpr int kOpcodeCount = 122;           // codes 0..121; 122..255 are unknown
constexpr uint8_t kFirstSuperinstruction = 94;
constexpr uint8_t kLastSuperinstruction = 120;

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
struct OpcodeInfo {
    const char* name;        // nullptr: the code is not an instruction
    const char* operands;    // pattern above; "" for none
    uint8_t length;          // bytes including the opcode (CLOSURE: without its upvalue pairs)
    int8_t pops;             // values taken from the stack; kStackVaries when an operand decides
    int8_t pushes;           // values left on the stack; kStackVaries likewise
    DisasmFormat format;
    Opcode plain;            // superinstructions: the operator of the plain tail
};

constexpr int8_t kStackVaries = -1;

// Indexed by opcode byte; every entry from 122 to 255 is an unknown code.
const OpcodeInfo& opcode_info(uint8_t code);

inline bool is_superinstruction(uint8_t code) {
    return code >= kFirstSuperinstruction && code <= kLastSuperinstruction;
}
