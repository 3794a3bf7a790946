#include "runtime/quicken.h"

#include "core/memory.h"
#include "core/opcodes.h"

#include <cstdlib>
#include <cstring>
#include <utility>

namespace {

constexpr uint8_t op(Opcode code) { return static_cast<uint8_t>(code); }
constexpr uint8_t quick(Quick code) { return static_cast<uint8_t>(code); }

// Bytes of the instruction at pos, CLOSURE's capture pairs included.
uint32_t instruction_length(const Chunk& chunk, uint32_t pos, uint8_t code) {
    const uint8_t* ins = chunk.code + pos;
    uint32_t length = opcode_info(code).length;
    if (code == op(Opcode::CLOSURE)) {
        const auto* target = static_cast<const ObjFunction*>(as_obj(chunk.constants[(ins[1] << 8) | ins[2]]));
        length += 2u * static_cast<uint32_t>(target->upvalue_count);
    }
    return length;
}
uint32_t instruction_length(const Chunk& chunk, uint32_t pos) { return instruction_length(chunk, pos, chunk.code[pos]); }

// The quickened form of the sequence starting with first (and next after
// it), or 0.
uint8_t quickened_form(const uint8_t* first, const uint8_t* next, const uint8_t* after_next, const uint8_t* end) {
    const uint8_t code = first[0];
    if (code == op(Opcode::GETLOCAL8) && next < end) {
        if (next[0] == op(Opcode::GET_PROPERTY)) return quick(Quick::GET_LOCAL_FIELD);
        if (next[0] == op(Opcode::RETURN)) return quick(Quick::RETURN_LOCAL);
        if ((next[0] == op(Opcode::GETLOCAL8) || next[0] == op(Opcode::CONSTANT8)) && after_next + 3 < end &&
            after_next[1] == op(Opcode::JUMP_IF_FALSE_POP)) {
            const bool local = next[0] == op(Opcode::GETLOCAL8);
            if (after_next[0] == op(Opcode::EQU)) return quick(local ? Quick::JF_EQU_LL : Quick::JF_EQU_LK);
            if (after_next[0] == op(Opcode::NEQ)) return quick(local ? Quick::JF_NEQ_LL : Quick::JF_NEQ_LK);
        }
        if (next[0] == op(Opcode::GETLOCAL8) && after_next < end) {
            // Three locals, STORE_INDEX, SETLOCAL8_POP: 2 + 2 + 2 + 1 + 2 bytes.
            if (after_next[0] == op(Opcode::GETLOCAL8) && after_next + 5 < end &&
                after_next[2] == op(Opcode::STORE_INDEX) && after_next[3] == op(Opcode::SETLOCAL8_POP))
                return quick(Quick::STORE_LOCALS_SET);
            // Four locals, LOAD_INDEX, LOAD_INDEX_END, STORE_INDEX, SETLOCAL8_POP.
            if (after_next[0] == op(Opcode::GETLOCAL8) && after_next + 9 < end &&
                after_next[2] == op(Opcode::GETLOCAL8) && after_next[4] == op(Opcode::LOAD_INDEX) &&
                after_next[5] == op(Opcode::LOAD_INDEX_END) && after_next[7] == op(Opcode::STORE_INDEX) &&
                after_next[8] == op(Opcode::SETLOCAL8_POP))
                return quick(Quick::COPY_ELEMENT);
            switch (static_cast<Opcode>(after_next[0])) {
            case Opcode::LOAD_INDEX: return quick(Quick::INDEX_LL);
            case Opcode::JN_LES: return quick(Quick::JN_LES_LL);
            case Opcode::JN_LEQ: return quick(Quick::JN_LEQ_LL);
            case Opcode::JN_GRT: return quick(Quick::JN_GRT_LL);
            case Opcode::JN_GEQ: return quick(Quick::JN_GEQ_LL);
            default: return 0;
            }
        }
        return 0;
    }
    if (next >= end) return 0;
    if (code == op(Opcode::CONSTANT8)) return next[0] == op(Opcode::MOD) ? quick(Quick::MOD_K) : 0;
    if (code == op(Opcode::SET_PROPERTY)) return next[0] == op(Opcode::POP) ? quick(Quick::SET_PROPERTY_POP) : 0;
    if (code == op(Opcode::STORE_INDEX))
        return next[0] == op(Opcode::SETLOCAL8_POP) ? quick(Quick::STORE_INDEX_SET) : 0;
    if (next[0] == op(Opcode::JUMP_IF_FALSE_POP)) {
        if (code == op(Opcode::EQU)) return quick(Quick::JF_EQU);
        if (code == op(Opcode::NEQ)) return quick(Quick::JF_NEQ);
        return 0;
    }
    if (next[0] != op(Opcode::SETLOCAL8_POP)) return 0;
    switch (static_cast<Opcode>(code)) {
    case Opcode::ADD_LL: return quick(Quick::ADD_LL_SET);
    case Opcode::SUB_LL: return quick(Quick::SUB_LL_SET);
    case Opcode::MULT_LL: return quick(Quick::MULT_LL_SET);
    case Opcode::ADD_LK: return quick(Quick::ADD_LK_SET);
    case Opcode::SUB_LK: return quick(Quick::SUB_LK_SET);
    case Opcode::MULT_LK: return quick(Quick::MULT_LK_SET);
    default: return 0;
    }
}

inline uint16_t read16(const uint8_t* p) { return static_cast<uint16_t>((p[0] << 8) | p[1]); }

// The FOR_ form of the LOOP at pos and its decoded loop, or 0. Everything
// the quickened loop relies on is checked here, on the code as it stands
// (the condition, lying before the body, is quickened already).
uint8_t for_loop_form(const Chunk& chunk, uint32_t pos, ForLoop* loop) {
    const uint32_t n = static_cast<uint32_t>(chunk.count);
    uint8_t* code = chunk.code;
    const int64_t inc = static_cast<int64_t>(pos) + 3 - read16(code + pos + 1);
    if (inc < 0 || inc >= pos) return 0;
    uint32_t inc_length;
    if (code[inc] == op(Opcode::INC_LOCAL_POST))
        inc_length = 8;
    else if (code[inc] == op(Opcode::INC_LOCAL_PRE))
        inc_length = 6;
    else
        return 0;
    const uint32_t back = static_cast<uint32_t>(inc) + inc_length;
    if (back + 3 > n || code[back] != op(Opcode::LOOP)) return 0;
    const int64_t cond = static_cast<int64_t>(back) + 3 - read16(code + back + 1);
    if (cond < 0 || cond >= back) return 0;
    uint32_t length;
    uint8_t form;
    switch (code[cond]) {
    case quick(Quick::JN_LES_LL): length = 9; form = quick(Quick::FOR_LES_LL); break;
    case quick(Quick::JN_LEQ_LL): length = 9; form = quick(Quick::FOR_LEQ_LL); break;
    case op(Opcode::JN_LES_LK): length = 7; form = quick(Quick::FOR_LES_LK); break;
    case op(Opcode::JN_LEQ_LK): length = 7; form = quick(Quick::FOR_LEQ_LK); break;
    default: return 0;
    }
    const uint32_t jump = static_cast<uint32_t>(cond) + length;
    if (jump + 3 > n || code[jump] != op(Opcode::JUMP)) return 0;
    const uint32_t body = jump + 3 + read16(code + jump + 1);
    const uint32_t exit = jump + read16(code + jump - 2);
    if (body >= n || exit >= n) return 0;
    loop->at = code + pos;
    loop->increment = code + inc;
    loop->condition = code + cond;
    loop->body = code + body;
    loop->exit = code + exit;
    loop->counter = code[inc + 1];
    loop->left = code[cond + 1];
    if (length == 9) {
        loop->right = code[cond + 3];
        loop->limit = NIL_VAL;
    } else {
        // A constant bound that is not an integer always takes the plain path.
        loop->right = 0;
        loop->limit = chunk.constants[code[cond + 2]];
        if (!is_int(loop->limit)) return 0;
    }
    return form;
}

bool is_for_loop(uint8_t code) {
    return code == quick(Quick::FOR_LES_LL) || code == quick(Quick::FOR_LEQ_LL) || code == quick(Quick::FOR_LES_LK) ||
           code == quick(Quick::FOR_LEQ_LK);
}

}  // namespace

void quicken(ObjFunction* function) {
    Chunk& chunk = function->chunk;
    if (chunk.count <= 0 || chunk.loops) return;
    const uint32_t n = static_cast<uint32_t>(chunk.count);
    const uint8_t* end = chunk.code + n;
    std::vector<std::pair<uint32_t, ForLoop>> loops;
    // The code is verified: every instruction that starts inside it also
    // ends inside it, so looking one and two instructions ahead is safe.
    uint32_t pos = 0;
    while (pos < n) {
        const uint32_t next = pos + instruction_length(chunk, pos);
        if (next < n) {
            const uint32_t after = next + instruction_length(chunk, next);
            const uint8_t form = quickened_form(chunk.code + pos, chunk.code + next, chunk.code + after, end);
            if (form) chunk.code[pos] = form;
        }
        ForLoop loop;
        if (chunk.code[pos] == op(Opcode::LOOP) && loops.size() < UINT16_MAX) {
            const uint8_t form = for_loop_form(chunk, pos, &loop);
            if (form) {
                chunk.code[pos] = form;
                loops.emplace_back(pos, loop);
            }
        }
        pos = next;
    }
    // Pairs that are left over once the longer sequences are in place.
    for (pos = 0; pos < n;) {
        const uint32_t next = pos + instruction_length(chunk, pos, unquickened(chunk.code[pos]));
        if (next < n) {
            const uint8_t code = chunk.code[pos];
            const uint8_t following = chunk.code[next];
            if (code == op(Opcode::GETLOCAL8) && following == op(Opcode::GETLOCAL8))
                chunk.code[pos] = quick(Quick::PUSH_LOCALS);
            else if (code == op(Opcode::GETLOCAL8) && following == op(Opcode::CONSTANT8))
                chunk.code[pos] = quick(Quick::PUSH_LOCAL_CONSTANT);
            else if (code == op(Opcode::CONSTANT8) && following == op(Opcode::CONSTANT8))
                chunk.code[pos] = quick(Quick::PUSH_CONSTANTS);
            else if (code == op(Opcode::POP) && following == op(Opcode::LOOP))
                chunk.code[pos] = quick(Quick::POP_LOOP);
        }
        pos = next;
    }
    if (loops.empty()) return;
    // A FOR_ instruction's operand becomes the number of its loop; the
    // LOOP's own offset is the loop's increment.
    chunk.loops = grow_array<ForLoop>(nullptr, 0, loops.size());
    chunk.loop_count = static_cast<int32_t>(loops.size());
    for (size_t i = 0; i < loops.size(); ++i) {
        chunk.loops[i] = loops[i].second;
        chunk.code[loops[i].first + 1] = static_cast<uint8_t>(i >> 8);
        chunk.code[loops[i].first + 2] = static_cast<uint8_t>(i);
    }
}

std::vector<uint8_t> unquickened_code(const ObjFunction* function) {
    const Chunk& chunk = function->chunk;
    std::vector<uint8_t> code(chunk.code, chunk.code + chunk.count);
    uint32_t pos = 0;
    const uint32_t n = static_cast<uint32_t>(chunk.count);
    while (pos < n) {
        const uint8_t loaded = code[pos];
        if (is_for_loop(loaded)) {
            const ForLoop& loop = chunk.loops[read16(chunk.code + pos + 1)];
            const uint32_t offset = pos + 3 - static_cast<uint32_t>(loop.increment - chunk.code);
            code[pos + 1] = static_cast<uint8_t>(offset >> 8);
            code[pos + 2] = static_cast<uint8_t>(offset);
        }
        code[pos] = unquickened(loaded);
        pos += instruction_length(chunk, pos, code[pos]);
    }
    return code;
}

bool quickening_enabled() {
    static const bool enabled = [] {
        const char* value = std::getenv("KIVO_NO_QUICKEN");
        return !value || !*value || std::strcmp(value, "0") == 0;
    }();
    return enabled;
}

uint8_t unquickened(uint8_t code) {
    switch (static_cast<Quick>(code)) {
    case Quick::JN_LES_LL:
    case Quick::JN_LEQ_LL:
    case Quick::JN_GRT_LL:
    case Quick::JN_GEQ_LL:
    case Quick::GET_LOCAL_FIELD:
    case Quick::INDEX_LL:
    case Quick::STORE_LOCALS_SET:
    case Quick::PUSH_LOCALS:
    case Quick::JF_EQU_LL:
    case Quick::JF_NEQ_LL:
    case Quick::JF_EQU_LK:
    case Quick::JF_NEQ_LK:
    case Quick::PUSH_LOCAL_CONSTANT:
    case Quick::COPY_ELEMENT:
    case Quick::RETURN_LOCAL: return op(Opcode::GETLOCAL8);
    case Quick::SET_PROPERTY_POP: return op(Opcode::SET_PROPERTY);
    case Quick::PUSH_CONSTANTS:
    case Quick::MOD_K: return op(Opcode::CONSTANT8);
    case Quick::POP_LOOP: return op(Opcode::POP);
    case Quick::STORE_INDEX_SET: return op(Opcode::STORE_INDEX);
    case Quick::ADD_LL_SET: return op(Opcode::ADD_LL);
    case Quick::SUB_LL_SET: return op(Opcode::SUB_LL);
    case Quick::MULT_LL_SET: return op(Opcode::MULT_LL);
    case Quick::ADD_LK_SET: return op(Opcode::ADD_LK);
    case Quick::SUB_LK_SET: return op(Opcode::SUB_LK);
    case Quick::MULT_LK_SET: return op(Opcode::MULT_LK);
    case Quick::JF_EQU: return op(Opcode::EQU);
    case Quick::JF_NEQ: return op(Opcode::NEQ);
    case Quick::FOR_LES_LL:
    case Quick::FOR_LEQ_LL:
    case Quick::FOR_LES_LK:
    case Quick::FOR_LEQ_LK: return op(Opcode::LOOP);
    default: return code;
    }
}
