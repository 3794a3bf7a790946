#include "runtime/quicken.h"

#include "core/memory.h"
#include "core/opcodes.h"

#include <array>
#include <cstdlib>
#include <cstring>
#include <utility>

namespace {

constexpr uint8_t op(Opcode code) { return static_cast<uint8_t>(code); }
constexpr uint8_t quick(Quick code) { return static_cast<uint8_t>(code); }

}  // namespace

uint32_t instruction_length(const Chunk& chunk, uint32_t pos, uint8_t code) {
    const uint8_t* ins = chunk.code + pos;
    uint32_t length = opcode_info(code).length;
    if (code == op(Opcode::CLOSURE)) {
        const auto* target = static_cast<const ObjFunction*>(as_obj(chunk.constants[(ins[1] << 8) | ins[2]]));
        length += 2u * static_cast<uint32_t>(target->upvalue_count);
    }
    return length;
}

bool is_for_loop(uint8_t code) { return quick_info(code).name && quick_info(code).pass == 0; }

bool skips_other_code(uint8_t code) { return code == quick(Quick::ITER_NEXT) || code == quick(Quick::LOOP_ITER_NEXT); }

namespace {

uint32_t instruction_length(const Chunk& chunk, uint32_t pos) { return instruction_length(chunk, pos, chunk.code[pos]); }

// Whether the instructions from pos on are the sequence form stands for,
// compared as the code stands now.
bool matches(const Chunk& chunk, uint32_t pos, const QuickInfo& form) {
    const uint32_t n = static_cast<uint32_t>(chunk.count);
    for (int i = 0; i < form.count; ++i) {
        if (pos >= n || chunk.code[pos] != op(form.items[i])) return false;
        pos += instruction_length(chunk, pos, op(form.items[i]));
    }
    return true;
}

// The forms of one pass by the instruction they start with, longest first.
struct Candidates {
    uint8_t count;
    uint8_t codes[24];
};

constexpr std::array<Candidates, 256> forms_by_first(int pass) {
    std::array<Candidates, 256> by_first{};
    for (int code = kFirstQuick; code <= kLastQuick; ++code) {
        const QuickInfo& form = kQuickTable[code];
        if (!form.name || form.pass != pass) continue;
        Candidates& c = by_first[static_cast<uint8_t>(form.items[0])];
        int at = c.count++;
        while (at > 0 && kQuickTable[c.codes[at - 1]].count < form.count) {
            c.codes[at] = c.codes[at - 1];
            --at;
        }
        c.codes[at] = static_cast<uint8_t>(code);
    }
    return by_first;
}

constexpr std::array<Candidates, 256> kFirstPass = forms_by_first(1), kSecondPass = forms_by_first(2);

// The form of the given pass whose sequence starts at pos, or 0; of two, the
// longer.
uint8_t quickened_form(const Chunk& chunk, uint32_t pos, const std::array<Candidates, 256>& pass) {
    const Candidates& candidates = pass[chunk.code[pos]];
    for (int i = 0; i < candidates.count; ++i)
        if (matches(chunk, pos, quick_info(candidates.codes[i]))) return candidates.codes[i];
    return 0;
}

inline uint16_t read16(const uint8_t* p) { return static_cast<uint16_t>((p[0] << 8) | p[1]); }

// The FOR_ form of the LOOP at pos and its decoded loop, or 0. Everything
// the quickened loop relies on is checked here, on the code as it stands
// (the condition, lying before the body, is quickened already).
uint8_t for_loop_form(const Chunk& chunk, uint32_t pos, ForLoop* loop) {
    const uint32_t n = static_cast<uint32_t>(chunk.count);
    uint8_t* code = chunk.code;
    constexpr uint32_t loop_length = length_of(Opcode::LOOP), jump_length = length_of(Opcode::JUMP);
    const int64_t inc = static_cast<int64_t>(pos) + loop_length - read16(code + pos + 1);
    if (inc < 0 || inc >= pos) return 0;
    uint32_t inc_length;
    if (code[inc] == op(Opcode::INC_LOCAL_POST))
        inc_length = length_of(Opcode::INC_LOCAL_POST);
    else if (code[inc] == op(Opcode::INC_LOCAL_PRE))
        inc_length = length_of(Opcode::INC_LOCAL_PRE);
    else
        return 0;
    const uint32_t back = static_cast<uint32_t>(inc) + inc_length;
    if (back + loop_length > n || code[back] != op(Opcode::LOOP)) return 0;
    const int64_t cond = static_cast<int64_t>(back) + loop_length - read16(code + back + 1);
    if (cond < 0 || cond >= back) return 0;
    uint32_t length;
    uint8_t form;
    switch (code[cond]) {
    case quick(Quick::JN_LES_LL): length = length_of(Quick::JN_LES_LL); form = quick(Quick::FOR_LES_LL); break;
    case quick(Quick::JN_LEQ_LL): length = length_of(Quick::JN_LEQ_LL); form = quick(Quick::FOR_LEQ_LL); break;
    case op(Opcode::JN_LES_LK):
    case quick(Quick::JN_LES_LK_INT): length = length_of(Opcode::JN_LES_LK); form = quick(Quick::FOR_LES_LK); break;
    case op(Opcode::JN_LEQ_LK):
    case quick(Quick::JN_LEQ_LK_INT): length = length_of(Opcode::JN_LEQ_LK); form = quick(Quick::FOR_LEQ_LK); break;
    default: return 0;
    }
    const bool two_locals = code[cond] == quick(Quick::JN_LES_LL) || code[cond] == quick(Quick::JN_LEQ_LL);
    const uint32_t jump = static_cast<uint32_t>(cond) + length;
    if (jump + jump_length > n || code[jump] != op(Opcode::JUMP)) return 0;
    const uint32_t body = jump + jump_length + read16(code + jump + 1);
    const uint32_t exit = jump + read16(code + jump - 2);
    if (body >= n || exit >= n) return 0;
    loop->at = code + pos;
    loop->increment = code + inc;
    loop->condition = code + cond;
    loop->body = code + body;
    loop->exit = code + exit;
    // The counter, the compared local and the bound: each the first operand
    // byte of its instruction (the condition's constant follows its local).
    loop->counter = code[inc + 1];
    loop->left = code[cond + 1];
    // A condition on another local than the counter runs as written.
    if (loop->left != loop->counter) return 0;
    if (two_locals) {
        loop->right = code[cond + item_at(Quick::JN_LES_LL, 1) + 1];
        loop->limit = NIL_VAL;
    } else {
        // A constant bound that is not an integer always takes the plain path.
        loop->right = 0;
        loop->limit = chunk.constants[code[cond + 2]];
        if (!is_int(loop->limit)) return 0;
    }
    return form;
}

// Whether the LOOP ending the ITER_NEXT sequence at pos goes back to a
// foreach's head: ITER_CHECK, then JUMP_IF_FALSE_POP to the exit and JUMP
// into the body, as the interpreter's ITER_NEXT takes them.
bool foreach_head_at_loop(const Chunk& chunk, uint32_t pos) {
    const uint32_t n = static_cast<uint32_t>(chunk.count);
    const uint8_t* code = chunk.code;
    const uint32_t loop = pos + item_at(Quick::ITER_NEXT, 3);
    const int64_t head = static_cast<int64_t>(pos) + length_of(Quick::ITER_NEXT) - read16(code + loop + 1);
    constexpr uint32_t test = length_of(Opcode::ITER_CHECK), jump = test + length_of(Opcode::JUMP_IF_FALSE_POP);
    constexpr uint32_t head_length = jump + length_of(Opcode::JUMP);
    if (head < 0 || head + head_length > pos) return false;
    const auto at = static_cast<uint32_t>(head);
    if (code[at] != op(Opcode::ITER_CHECK) || code[at + test] != op(Opcode::JUMP_IF_FALSE_POP) ||
        code[at + jump] != op(Opcode::JUMP))
        return false;
    const uint32_t exit = at + jump + read16(code + at + test + 1);
    const uint32_t body = at + head_length + read16(code + at + jump + 1);
    return exit < n && body < n;
}

// Where the integer constant of a form of a local and a constant lies from
// the form's start, or 0 for a form without one. Such a form is taken only
// for an integer constant, which it then never tests: any other runs as
// written.
uint32_t int_constant_at(uint8_t form) {
    switch (form) {
    case quick(Quick::ADD_LK_SET): case quick(Quick::SUB_LK_SET): case quick(Quick::MULT_LK_SET):
    case quick(Quick::ADD_LK_INT): case quick(Quick::SUB_LK_INT): case quick(Quick::MULT_LK_INT):
    case quick(Quick::JN_LES_LK_INT): case quick(Quick::JN_LEQ_LK_INT):
    case quick(Quick::JN_GRT_LK_INT): case quick(Quick::JN_GEQ_LK_INT):
    case quick(Quick::JN_LES_LK_RETURN_LOCAL): case quick(Quick::JN_LEQ_LK_RETURN_LOCAL):
        return 2;
    case quick(Quick::CALL_GLOBAL_ADD_LK): return item_at(Quick::CALL_GLOBAL_ADD_LK, 1) + 2;
    case quick(Quick::CALL_GLOBAL_SUB_LK): return item_at(Quick::CALL_GLOBAL_SUB_LK, 1) + 2;
    default:
        return 0;
    }
}

// x % k is taken for an integer k other than 0 and -1 alone, which it then
// never tests: any other runs as written.
bool takes_a_divisor(const Chunk& chunk, uint32_t pos, uint8_t form) {
    if (form != quick(Quick::MOD_K)) return true;
    const Value k = chunk.constants[chunk.code[pos + 1]];
    return is_int(k) && as_int(k) != 0 && as_int(k) != -1;
}

// The arguments a global's call form makes, or -1 for another form: its
// CALL must take just those (`g(f, n - 1)` holds the sequence for f too).
int call_global_arguments(uint8_t form) {
    switch (form) {
    case quick(Quick::CALL_GLOBAL): return 0;
    case quick(Quick::CALL_GLOBAL_L): case quick(Quick::CALL_GLOBAL_ADD_LK): case quick(Quick::CALL_GLOBAL_SUB_LK):
        return 1;
    default:
        return -1;
    }
}

// `a and b`, `a or b` as a condition: the JUMP after the first constant
// goes over the other one to the test, which alone makes the sequence one
// way on.
bool jumps_to_the_test(const Chunk& chunk, uint32_t pos, uint8_t form) {
    if (form != quick(Quick::AND_TRUE) && form != quick(Quick::OR_FALSE)) return true;
    return read16(chunk.code + pos + item_at(Quick::AND_TRUE, 1) + 1) == length_of(Opcode::FALSE);
}

// Whether the operands at pos let the form found there stand for its sequence.
bool operands_fit(const Chunk& chunk, uint32_t pos, uint8_t form) {
    if (!jumps_to_the_test(chunk, pos, form)) return false;
    if (const uint32_t constant = int_constant_at(form); constant && !is_int(chunk.constants[chunk.code[pos + constant]]))
        return false;
    if (const int argc = call_global_arguments(form); argc >= 0) {
        const QuickInfo& info = quick_info(form);
        if (chunk.code[pos + info.at[info.count - 1] + 1] != argc) return false;
    }
    return takes_a_divisor(chunk, pos, form);
}

// Two constants of which one is a string are equal only as the same value:
// strings are interned, and no other kind equals one. Their comparison is
// then one compare of the two values.
uint8_t by_its_constants(const Chunk& chunk, uint32_t pos, uint8_t form) {
    if (form != quick(Quick::JF_EQU_KK) && form != quick(Quick::JF_NEQ_KK)) return form;
    const Value a = chunk.constants[chunk.code[pos + 1]];
    const Value b = chunk.constants[chunk.code[pos + item_at(Quick::JF_EQU_KK, 1) + 1]];
    if (!is_obj(a) && !is_obj(b)) return form;
    return form == quick(Quick::JF_EQU_KK) ? quick(Quick::JF_SAME_KK) : quick(Quick::JF_NSAME_KK);
}

// The for loops' back edges are the forms no sequence matching makes.
}  // namespace

void quicken(ObjFunction* function) {
    Chunk& chunk = function->chunk;
    if (chunk.count <= 0 || chunk.loops) return;
    const uint32_t n = static_cast<uint32_t>(chunk.count);
    std::vector<std::pair<uint32_t, ForLoop>> loops;
    // The code is verified: every instruction that starts inside it also
    // ends inside it, so looking one and two instructions ahead is safe.
    uint32_t pos = 0;
    while (pos < n) {
        const uint32_t next = pos + instruction_length(chunk, pos);
        if (next < n) {
            const uint8_t form = quickened_form(chunk, pos, kFirstPass);
            if (form && (form != quick(Quick::ITER_NEXT) || foreach_head_at_loop(chunk, pos)) &&
                operands_fit(chunk, pos, form))
                chunk.code[pos] = by_its_constants(chunk, pos, form);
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
            const uint8_t form = quickened_form(chunk, pos, kSecondPass);
            if (form) chunk.code[pos] = form;
        }
        pos = next;
    }
    // A foreach body's back edge goes round at once when it comes to ITER_NEXT.
    for (pos = 0; pos < n;) {
        const uint32_t next = pos + instruction_length(chunk, pos, unquickened(chunk.code[pos]));
        if (chunk.code[pos] == op(Opcode::LOOP)) {
            const int64_t target = static_cast<int64_t>(next) - read16(chunk.code + pos + 1);
            if (target >= 0 && chunk.code[target] == quick(Quick::ITER_NEXT)) chunk.code[pos] = quick(Quick::LOOP_ITER_NEXT);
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
            const uint32_t offset = pos + length_of(Opcode::LOOP) - static_cast<uint32_t>(loop.increment - chunk.code);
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
    const QuickInfo& form = quick_info(code);
    return form.name ? op(form.items[0]) : code;
}
