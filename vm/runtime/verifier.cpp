#include "runtime/verifier.h"

#include "core/native.h"
#include "core/opcodes.h"

#include <functional>
#include <queue>
#include <string>
#include <vector>

namespace {

uint16_t be16(const uint8_t* p) { return static_cast<uint16_t>((p[0] << 8) | p[1]); }

bool is_function_constant(const Chunk& c, uint32_t index) {
    return index < static_cast<uint32_t>(c.const_count) && is_obj_kind(ObjType::Function, c.constants[index]);
}

// Instructions after which execution never falls through to the next byte.
bool ends_flow(uint8_t op) {
    switch (static_cast<Opcode>(op)) {
    case Opcode::HALT:
    case Opcode::RETURN:
    case Opcode::LOOP:
    case Opcode::EXIT:
    case Opcode::THROW: return true;
    default: return false;
    }
}

// The local slots an instruction reads or writes (the fused forms included):
// its slot operands, of which a 16-bit one counts by its low byte.
int local_slots(const uint8_t* ins, const OpcodeInfo& info, uint8_t out[2]) {
    int n = 0;
    uint32_t at = 1;
    for (const char* p = info.operands; *p; ++p) {
        if (*p == 's' && n < 2) out[n++] = ins[at];
        if (*p == 'S' && n < 2) out[n++] = ins[at + 1];
        at += static_cast<uint32_t>(operand_bytes(*p));
    }
    return n;
}

// The value of an instruction's first operand of the given kind.
uint32_t operand_of(const uint8_t* ins, const OpcodeInfo& info, char kind) {
    uint32_t at = 1;
    for (const char* p = info.operands; *p; ++p) {
        if (*p == kind) return operand_bytes(*p) == 2 ? be16(ins + at) : ins[at];
        at += static_cast<uint32_t>(operand_bytes(*p));
    }
    return 0;
}

// The plain tail a superinstruction carries: the bytes it must hold so that
// falling back into them runs exactly the sequence it replaced.
const char* fused_tail_fault(const uint8_t* ins, const OpcodeInfo& info) {
    bool ok = true;
    for (int i = info.lead; i < info.count; ++i)
        if (ins[info.at[i]] != static_cast<uint8_t>(info.items[i])) ok = false;
    if (info.one_slot) {
        uint8_t slots[2];
        const int n = local_slots(ins, info, slots);
        for (int i = 1; i < n; ++i)
            if (slots[i] != slots[0]) ok = false;
    }
    return ok ? nullptr : "superinstruction with a damaged plain tail";
}

// What an instruction needs on the stack, takes from it and leaves on it,
// counted so that the height is never overstated: an array index that
// LOAD_INDEX leaves pending is not counted (LOAD_INDEX_END and STORE_INDEX
// take such indices back), and GETMODULPROP and VAL_ITEM_COUNT may push
// nothing. JUMP_CMP is counted as it falls through; its jump keeps the subject.
struct StackEffect {
    int64_t needs;
    int64_t pops;
    int64_t pushes;
};

StackEffect stack_effect(const uint8_t* ins, const OpcodeInfo& info) {
    StackEffect e{info.pops, info.pops, info.pushes};
    switch (static_cast<Opcode>(ins[0])) {
    case Opcode::BUILD_LIST: e = {0, operand_of(ins, info, 'C'), 1}; break;
    case Opcode::BUILD_MAP: e = {0, 2 * operand_of(ins, info, 'C'), 1}; break;
    case Opcode::BUILD_ARRAY: e = {0, operand_of(ins, info, 'c'), 1}; break;
    case Opcode::LOAD_INDEX: e = {0, 2, 1}; break;
    case Opcode::LOAD_INDEX_END: e = {1, 0, 0}; break;
    case Opcode::STRUCT: e = {0, 2 * operand_of(ins, info, 'c'), 1}; break;
    case Opcode::CALL:
    case Opcode::INVOKE:
    case Opcode::INVOKE_INSIDE: e = {0, operand_of(ins, info, 'c') + 1, 1}; break;
    case Opcode::SUPER_INVOKE: e = {0, operand_of(ins, info, 'c') + 2, 1}; break;
    // [s c1 .. cn] -> [s m]; with no case values nothing changes.
    case Opcode::SWCASE: {
        const int64_t n = operand_of(ins, info, 'c');
        e = n == 0 ? StackEffect{0, 0, 0} : StackEffect{0, n + 1, 2};
        break;
    }
    case Opcode::JUMP_CMP: e = {0, 2, 0}; break;
    case Opcode::GETMODULPROP:
    case Opcode::VAL_ITEM_COUNT: e = {0, 1, 0}; break;
    case Opcode::JUMP_IF_FALSE:
    case Opcode::JUMP_IF_TRUE: e = {1, 0, 0}; break;
    case Opcode::ITER_STORE: e = {3, 0, 0}; break;
    default: break;
    }
    if (e.needs < e.pops) e.needs = e.pops;
    return e;
}

// The jump target of an instruction, or -1 when it has none.
int64_t jump_target(const uint8_t* ins, uint32_t pos, const OpcodeInfo& info) {
    uint32_t at = 1;
    for (const char* p = info.operands; *p; ++p) {
        if (*p == 'j') return static_cast<int64_t>(pos) + info.length + be16(ins + at);
        if (*p == 'b') return static_cast<int64_t>(pos) + info.length - be16(ins + at);
        at += static_cast<uint32_t>(operand_bytes(*p));
    }
    return -1;
}

// Follows every path through the code with the lowest stack height it can
// have (counted from the frame's first slot, which holds the callee): no
// instruction may take more values than are there, and no local slot may lie
// above the values of the frame. Code no path reaches is never run and not
// checked. Valid code keeps loops balanced, so a loop that lowers the height
// is refused, which also bounds the work.
bool check_stack(const ObjFunction* f, const std::vector<uint16_t>& lengths, BytecodeFault* fault) {
    const Chunk& c = f->chunk;
    const auto n = static_cast<uint32_t>(lengths.size());
    const auto fail = [fault](uint32_t offset, std::string reason) {
        fault->offset = offset;
        fault->reason = std::move(reason);
        return false;
    };
    std::vector<int64_t> height(n, -1);
    std::vector<bool> queued(n, false);
    std::priority_queue<uint32_t, std::vector<uint32_t>, std::greater<uint32_t>> queue;
    height[0] = static_cast<int64_t>(f->arity) + 1;
    queue.push(0);
    queued[0] = true;
    bool shrinks = false;
    uint32_t shrink_at = 0;
    const auto reach = [&](uint32_t from, int64_t target, int64_t h) {
        const auto t = static_cast<uint32_t>(target);
        if (height[t] != -1 && h >= height[t]) return;
        if (height[t] != -1 && t <= from) {
            shrinks = true;
            shrink_at = from;
            return;
        }
        height[t] = h;
        if (!queued[t]) {
            queued[t] = true;
            queue.push(t);
        }
    };
    uint64_t steps = 0;
    while (!queue.empty()) {
        const uint32_t pos = queue.top();
        queue.pop();
        queued[pos] = false;
        if (++steps > 4ull * n + 64) return fail(pos, "the stack heights do not settle");
        const uint8_t* ins = c.code + pos;
        const OpcodeInfo& info = opcode_info(ins[0]);
        const int64_t h = height[pos];
        const StackEffect e = stack_effect(ins, info);
        if (e.pops < 0 || e.pushes < 0) return fail(pos, std::string(info.name) + " has no known stack effect");
        if (h < e.needs)
            return fail(pos, "stack underflow: " + std::string(info.name) + " needs " + std::to_string(e.needs) +
                                 ", the stack holds " + std::to_string(h));
        uint8_t slots[2];
        const int slot_count = local_slots(ins, info, slots);
        for (int i = 0; i < slot_count; ++i)
            if (slots[i] >= h)
                return fail(pos, std::string(info.name) + " uses local slot " + std::to_string(slots[i]) +
                                     " above the stack (height " + std::to_string(h) + ")");
        if (ins[0] == static_cast<uint8_t>(Opcode::CLOSURE)) {
            const auto* target = static_cast<const ObjFunction*>(as_obj(c.constants[be16(ins + 1)]));
            for (int32_t i = 0; i < target->upvalue_count; ++i)
                // the closure is pushed before it captures, so slot h (itself) is sound
                if (ins[3 + 2 * i] == 1 && ins[4 + 2 * i] > h)
                    return fail(pos, "CLOSURE captures local slot " + std::to_string(ins[4 + 2 * i]) +
                                         " above the stack (height " + std::to_string(h) + ")");
        }
        const int64_t after = h - e.pops + e.pushes;
        const auto code = static_cast<Opcode>(ins[0]);
        if (!ends_flow(ins[0]) && code != Opcode::JUMP) reach(pos, pos + lengths[pos], after);
        const int64_t target = jump_target(ins, pos, info);
        if (target >= 0) {
            int64_t h_target = after;
            if (code == Opcode::JUMP_CMP) h_target = h - 1;            // the subject stays
            if (code == Opcode::SETUP_CATCH) h_target = h + 1;         // the saved height and the exception
            reach(pos, target, h_target);
        }
        if (shrinks) return fail(shrink_at, "the stack shrinks around a loop");
    }
    return true;
}

} // namespace

bool verify_function(const ObjFunction* f, BytecodeFault* fault) {
    const Chunk& c = f->chunk;
    const uint32_t n = c.count > 0 ? static_cast<uint32_t>(c.count) : 0;
    const auto fail = [fault](uint32_t offset, std::string reason) {
        fault->offset = offset;
        fault->reason = std::move(reason);
        return false;
    };
    if (n == 0) return fail(0, "the code is empty");

    std::vector<uint16_t> lengths(n, 0);  // at each instruction start its length, else 0
    struct Jump {
        uint32_t from;
        int64_t target;
    };
    std::vector<Jump> jumps;
    uint32_t pos = 0;
    uint32_t last = 0;
    while (pos < n) {
        const uint8_t* ins = c.code + pos;
        const OpcodeInfo& info = opcode_info(ins[0]);
        if (!info.name) return fail(pos, "unknown opcode " + std::to_string(ins[0]));
        uint64_t length = info.length;
        if (pos + length > n) return fail(pos, std::string(info.name) + " runs past the end of the code");
        if (ins[0] == static_cast<uint8_t>(Opcode::CLOSURE)) {
            const uint16_t k = be16(ins + 1);
            if (!is_function_constant(c, k)) return fail(pos, "CLOSURE constant " + std::to_string(k) + " is not a function");
            const auto* target = static_cast<const ObjFunction*>(as_obj(c.constants[k]));
            length += 2ull * static_cast<uint32_t>(target->upvalue_count);
            if (pos + length > n) return fail(pos, "CLOSURE runs past the end of the code");
            for (int32_t i = 0; i < target->upvalue_count; ++i) {
                const uint8_t is_local = ins[3 + 2 * i], index = ins[4 + 2 * i];
                if (is_local > 1) return fail(pos, "CLOSURE capture flag is neither 0 nor 1");
                if (!is_local && index >= static_cast<uint32_t>(f->upvalue_count))
                    return fail(pos, "CLOSURE captures upvalue " + std::to_string(index) + " of " +
                                         std::to_string(f->upvalue_count));
            }
        }
        // Operands, one pattern letter each, in byte order.
        uint32_t at = 1;
        for (const char* p = info.operands; *p; ++p) {
            const uint8_t* op = ins + at;
            switch (*p) {
            case 'j': jumps.push_back({pos, static_cast<int64_t>(pos) + info.length + be16(op)}); break;
            case 'b': jumps.push_back({pos, static_cast<int64_t>(pos) + info.length - be16(op)}); break;
            case 'K':
                if (be16(op) >= static_cast<uint32_t>(c.const_count))
                    return fail(pos, std::string(info.name) + " constant " + std::to_string(be16(op)) + " out of range");
                break;
            case 'N':
                if (be16(op) >= static_cast<uint32_t>(c.const_count) || !is_string(c.constants[be16(op)]))
                    return fail(pos, std::string(info.name) + " name constant " + std::to_string(be16(op)) +
                                         " is not a string");
                break;
            case 'k':
                if (*op >= static_cast<uint32_t>(c.const_count))
                    return fail(pos, std::string(info.name) + " constant " + std::to_string(*op) + " out of range");
                break;
            case 'u':
                if (*op >= static_cast<uint32_t>(f->upvalue_count))
                    return fail(pos, std::string(info.name) + " upvalue " + std::to_string(*op) + " out of range");
                break;
            case 'm':
                if (*op >= kNativeModuleCount)
                    return fail(pos, std::string(info.name) + " module " + std::to_string(*op) + " out of range");
                break;
            default: break;  // slots and counts: every value of their bytes is valid
            }
            at += static_cast<uint32_t>(operand_bytes(*p));
        }
        if (is_superinstruction(ins[0])) {
            if (const char* why = fused_tail_fault(ins, info)) return fail(pos, std::string(info.name) + ": " + why);
        }
        // Its map case skips the STORE_INDEX that must follow.
        if (ins[0] == static_cast<uint8_t>(Opcode::ITER_STORE) &&
            (pos + 1 >= n || ins[1] != static_cast<uint8_t>(Opcode::STORE_INDEX)))
            return fail(pos, "ITER_STORE is not followed by STORE_INDEX");
        lengths[pos] = static_cast<uint16_t>(length);
        last = pos;
        pos += static_cast<uint32_t>(length);
    }
    if (!ends_flow(c.code[last])) return fail(last, "the code runs off its end");
    for (const Jump& j : jumps) {
        if (j.target < 0 || j.target >= n || lengths[static_cast<size_t>(j.target)] == 0)
            return fail(j.from, "jump target " + std::to_string(j.target) + " is not an instruction of the code");
    }
    return check_stack(f, lengths, fault);
}

