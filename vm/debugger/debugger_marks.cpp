#include "debugger/debugger_marks.h"

#include "core/debug_hook.h"
#include "core/opcodes.h"
#include "runtime/quicken.h"

#include <algorithm>
#include <iterator>

namespace {

constexpr uint8_t op(Opcode code) { return static_cast<uint8_t>(code); }

// The index of a loaded code byte in kDebugLeaving, or -1.
int leaving_index(uint8_t code) {
    for (size_t i = 0; i < std::size(kDebugLeaving); ++i)
        if (kDebugLeaving[i] == code) return static_cast<int>(i);
    return -1;
}

bool is_call(uint8_t code) {
    return code == op(Opcode::CALL) || code == op(Opcode::INVOKE) || code == op(Opcode::INVOKE_INSIDE) ||
           code == op(Opcode::SUPER_INVOKE);
}

// Worked out on the code as the program file has it: the loaded code's
// load-time forms hide the instructions inside them.
void find_instructions(const ObjFunction* f, const std::vector<uint64_t>& keys, CodeMarks& marks) {
    const Chunk& chunk = f->chunk;
    const std::vector<uint8_t> code = unquickened_code(f);
    const auto n = static_cast<uint32_t>(chunk.count);
    marks.index.assign(n, -1);
    uint64_t line_key = kDebugNoPosition;
    bool after_call = true;   // the function's start counts as one
    std::vector<uint32_t> targets;
    for (uint32_t pos = 0; pos < n;) {
        CodeMarks::Instruction ins;
        ins.pos = pos;
        const uint8_t c = code[pos];
        const OpcodeInfo& info = opcode_info(c);
        const uint64_t key = pos < keys.size() ? keys[pos] : kDebugNoPosition;
        // Code without a position of its own continues the line before it.
        if (key != kDebugNoPosition && key != line_key) ins.starts = true, line_key = key;
        if (after_call) ins.starts = true;
        after_call = is_call(c);
        // A returned local's return is left to its load-time form's head too.
        ins.leaves = leaving_index(chunk.code[pos]) >= 0;
        uint32_t operand = 1;
        for (const char* p = info.operands; *p; ++p) {
            const uint32_t value = static_cast<uint32_t>(code[pos + operand] << 8 | code[pos + operand + 1]);
            if (*p == 'j') ins.target = static_cast<int64_t>(pos) + info.length + value;
            if (*p == 'b') ins.target = static_cast<int64_t>(pos) + info.length - value;
            operand += static_cast<uint32_t>(operand_bytes(*p));
        }
        if (ins.target >= n) ins.target = -1;
        if (ins.target >= 0) targets.push_back(static_cast<uint32_t>(ins.target));
        ins.next = pos + std::max<uint32_t>(1, instruction_length(chunk, pos, c));
        marks.index[pos] = static_cast<int32_t>(marks.code.size());
        marks.code.push_back(ins);
        pos = ins.next;
    }
    for (uint32_t target : targets)
        if (marks.index[target] >= 0) marks.code[static_cast<size_t>(marks.index[target])].starts = true;
    marks.found = true;
}

// Which instructions to check and which to lead out through the switch.
void plan(const std::vector<uint64_t>& keys, const std::vector<uint8_t>* stops,
          const CodeMarks& marks, std::vector<uint8_t>& check, std::vector<uint8_t>& leave) {
    const size_t count = marks.code.size();
    check.assign(count, 0);
    leave.assign(count, 0);
    if (!stops) {
        for (size_t i = 0; i < count; ++i) {
            if (marks.code[i].starts) check[i] = 1;
            if (marks.code[i].leaves) leave[i] = 1;
        }
        return;
    }
    const auto key_of = [&](uint32_t pos) { return pos < keys.size() ? keys[pos] : kDebugNoPosition; };
    const auto on_breakpoint = [&](uint32_t pos) { return pos < stops->size() && (*stops)[pos]; };
    // From the breakpoints' lines through the code that continues them; where
    // control goes on to another position, that position is checked.
    std::vector<uint8_t> seen(count, 0);
    std::vector<size_t> work;
    for (size_t i = 0; i < count; ++i)
        if (on_breakpoint(marks.code[i].pos)) work.push_back(i), seen[i] = 1;
    const auto reach = [&](int64_t pos) {
        if (pos < 0 || static_cast<size_t>(pos) >= marks.index.size()) return;
        const int32_t j = marks.index[static_cast<size_t>(pos)];
        if (j < 0) return;
        const auto at = static_cast<uint32_t>(pos);
        if (key_of(at) != kDebugNoPosition && !on_breakpoint(at)) {
            check[static_cast<size_t>(j)] = 1;
        } else if (!seen[static_cast<size_t>(j)]) {
            seen[static_cast<size_t>(j)] = 1;
            work.push_back(static_cast<size_t>(j));
        }
    };
    while (!work.empty()) {
        const size_t i = work.back();
        work.pop_back();
        const CodeMarks::Instruction& ins = marks.code[i];
        // Every instruction of a breakpoint's line: control may come back
        // into it anywhere, from whatever a helper called.
        if (on_breakpoint(ins.pos)) check[i] = 1;
        if (ins.leaves) leave[i] = 1;
        reach(ins.next);
        reach(ins.target);
    }
}

}  // namespace

void mark_code(ObjFunction* f, const std::vector<uint64_t>& keys, const std::vector<uint8_t>* stops,
               CodeMarks& marks) {
    unmark_code(f, marks);
    if (!marks.found) find_instructions(f, keys, marks);
    std::vector<uint8_t> check, leave;
    plan(keys, stops, marks, check, leave);
    uint8_t* code = f->chunk.code;
    const auto n = static_cast<uint32_t>(f->chunk.count);
    // A load-time form with a check inside runs as written, and so does one
    // with a call or return inside that its head cannot lead out.
    for (const CodeMarks::Instruction& ins : marks.code) {
        const QuickInfo& form = quick_info(code[ins.pos]);
        if (!form.name || is_for_loop(code[ins.pos])) continue;
        const bool head_leaves = leaving_index(code[ins.pos]) >= 0;
        if (skips_other_code(code[ins.pos])) {
            marks.saved.emplace_back(ins.pos, code[ins.pos]);
            code[ins.pos] = unquickened(code[ins.pos]);
            continue;
        }
        const uint32_t end = std::min<uint32_t>(n, ins.pos + form.at[form.count]);
        for (uint32_t inside = ins.pos + 1; inside < end; ++inside) {
            const int32_t j = marks.index[inside];
            if (j >= 0 && (check[static_cast<size_t>(j)] || (leave[static_cast<size_t>(j)] && !head_leaves))) {
                marks.saved.emplace_back(ins.pos, code[ins.pos]);
                code[ins.pos] = unquickened(code[ins.pos]);
                break;
            }
        }
    }
    marks.opcodes.assign(code, code + n);
    const size_t split = marks.saved.size();
    const auto save = [&](uint32_t at) {
        // A split head keeps its first saved byte.
        for (size_t k = 0; k < split; ++k)
            if (marks.saved[k].first == at) return;
        marks.saved.emplace_back(at, code[at]);
    };
    for (size_t i = 0; i < marks.code.size(); ++i) {
        const uint32_t at = marks.code[i].pos;
        if (check[i]) {
            save(at);
            code[at] = kDebugCheckCode;
        } else if (leave[i]) {
            const int index = leaving_index(code[at]);
            if (index < 0) continue;   // split: a check is inside
            save(at);
            code[at] = static_cast<uint8_t>(kDebugLeaveFirst + index);
        }
    }
    marks.marked = true;
    f->debug_stamp = kDebugMarked;
}

void unmark_code(ObjFunction* f, CodeMarks& marks) {
    if (!marks.marked) return;
    // Backwards: a split head's first saved byte is the form it was.
    for (auto it = marks.saved.rbegin(); it != marks.saved.rend(); ++it) f->chunk.code[it->first] = it->second;
    marks.saved.clear();
    marks.marked = false;
    f->debug_stamp = 0;
}
