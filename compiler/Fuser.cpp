#include "Fuser.h"

#include "Compiler.h"

#include <cstdio>
#include <cstdlib>
#include <unordered_map>
#include <vector>

bool superinstructionsEnabled = true;
std::int64_t superinstructionCounts[kSuperinstructionCount] = {};

namespace {

bool statsRegistered = false;

void countSuperinstruction(std::uint8_t op) {
    if (op < kFirstSuperinstruction || op > kLastSuperinstruction) return;
    ++superinstructionCounts[op - kFirstSuperinstruction];
    if (!statsRegistered) {
        statsRegistered = true;
        std::atexit(printSuperinstructionStats);
    }
}

bool hasSlotOperand(Opcode op) { return opcode_info(op).operands[0] == 's'; }

// Operand bytes the code generator leaves for a jump it patches later.
constexpr std::uint8_t kUnpatched[2] = {0xFF, 0xFF};

}  // namespace

void printSuperinstructionStats() {
    if (!std::getenv("KIVO_PH_STATS")) return;
    std::int64_t total = 0;
    for (std::int64_t c : superinstructionCounts) total += c;
    std::printf("PH superinstrucciones emitidas: %lld\n", static_cast<long long>(total));
    for (int i = 0; i < kSuperinstructionCount; ++i)
        if (superinstructionCounts[i])
            std::printf("PH   %-16s %lld\n", opcode_info(static_cast<std::uint8_t>(kFirstSuperinstruction + i)).name,
                        static_cast<long long>(superinstructionCounts[i]));
}

int expandInstruction(const std::uint8_t* ins, FuserStep* out) {
    const OpcodeInfo& info = opcode_info(ins[0]);
    if (!info.count) {
        out[0] = {static_cast<Opcode>(ins[0]), ins + 1};
        return 1;
    }
    for (int i = 0; i < info.count; ++i) out[i] = {info.items[i], ins + info.at[i] + 1};
    return info.count;
}

namespace {

// The superinstructions by how many instructions they stand for and the first
// two of them (the first alone for one of a single instruction), each list in
// code order: a window is held against those of its own length only, and the
// first that matches is still the lowest code.
std::uint32_t formKey(int count, Opcode first, Opcode second) {
    return static_cast<std::uint32_t>(count) << 17 | static_cast<std::uint32_t>(static_cast<std::uint8_t>(first)) << 9 |
           (count >= 2 ? static_cast<std::uint8_t>(second) : 256u);
}

const std::vector<std::uint8_t>* formsStartingAs(const FuserStep* steps, int count) {
    static const std::unordered_map<std::uint32_t, std::vector<std::uint8_t>> forms = [] {
        std::unordered_map<std::uint32_t, std::vector<std::uint8_t>> byStart;
        for (int code = kFirstSuperinstruction; code <= kLastSuperinstruction; ++code) {
            const OpcodeInfo& info = opcode_info(static_cast<std::uint8_t>(code));
            if (info.count <= 0) continue;
            byStart[formKey(info.count, info.items[0], info.items[info.count >= 2 ? 1 : 0])].push_back(
                static_cast<std::uint8_t>(code));
        }
        return byStart;
    }();
    auto found = forms.find(formKey(count, steps[0].op, steps[count >= 2 ? 1 : 0].op));
    return found == forms.end() ? nullptr : &found->second;
}

}  // namespace

std::uint8_t fusedFormOf(const FuserStep* steps, int count) {
    // Only a superinstruction standing for no instruction could match an
    // empty window: the whole range is searched for it.
    const std::vector<std::uint8_t>* forms = count > 0 ? formsStartingAs(steps, count) : nullptr;
    if (count > 0 && !forms) return 0;
    const int candidates =
        forms ? static_cast<int>(forms->size()) : kLastSuperinstruction - kFirstSuperinstruction + 1;
    for (int k = 0; k < candidates; ++k) {
        const int code = forms ? (*forms)[static_cast<std::size_t>(k)] : kFirstSuperinstruction + k;
        const OpcodeInfo& info = opcode_info(static_cast<std::uint8_t>(code));
        if (info.count != count) continue;
        bool same = true;
        for (int i = 0; i < count && same; ++i) same = steps[i].op == info.items[i];
        if (same && info.one_slot) {
            const std::uint8_t* slot = nullptr;
            for (int i = 0; i < count && same; ++i) {
                if (!hasSlotOperand(steps[i].op)) continue;
                if (slot && *slot != steps[i].operands[0]) same = false;
                slot = steps[i].operands;
            }
        }
        if (same) return static_cast<std::uint8_t>(code);
    }
    return 0;
}

int encodeFused(std::uint8_t code, const FuserStep* steps, std::uint8_t* out) {
    const OpcodeInfo& info = opcode_info(code);
    for (int i = 0; i < info.count; ++i) {
        if (i >= info.lead) out[info.at[i]] = static_cast<std::uint8_t>(steps[i].op);
        for (int b = 0; b < length_of(steps[i].op) - 1; ++b) out[info.at[i] + 1 + b] = steps[i].operands[b];
    }
    out[0] = code;
    return info.length;
}

// ---- the Compiler's side: the window over the code being emitted --------------

void Compiler::noteInstruction(std::uint8_t op, std::int32_t offset) {
    if (!superinstructionsEnabled) return;
    if (watched_ != &chunk()) {
        watched_ = &chunk();
        barrier_ = offset;
        window_.clear();
    } else if (offset != expected_) {
        window_.clear();
    }
    if (window_.size() >= 8) window_.erase(window_.begin());
    window_.push_back({op, offset});
    expected_ = codeCount();
}

// Writes bytes over the code of the last k noted instructions (and past its
// end when they are longer) and notes them as one instruction.
void Compiler::replaceTail(int k, const std::uint8_t* bytes, int n) {
    Chunk& c = chunk();
    const std::int32_t pos = window_[window_.size() - static_cast<std::size_t>(k)].offset;
    while (c.count > pos + n) {
        --c.count;
        scriptSourceMap_.erase(c.count);
        if (c.line_count > 0) {
            LineRun& run = c.lines[c.line_count - 1];
            if (--run.count == 0) --c.line_count;
        }
    }
    for (int i = 0; i < n; ++i) {
        if (pos + i < c.count)
            c.code[pos + i] = bytes[i];
        else
            emitByte(bytes[i]);
    }
    window_.resize(window_.size() - static_cast<std::size_t>(k));
    window_.push_back({bytes[0], pos});
    expected_ = c.count;
    countSuperinstruction(bytes[0]);
}

// The longest sequence at the end of the window (then a JUMP_IF_FALSE_POP
// about to be emitted, when jump is set) that a superinstruction stands for:
// how many noted instructions it takes, with its bytes; 0 when there is none.
// It starts at or after the barrier, and only its first instruction may be a
// superinstruction already: fusing extends one only by what follows it.
int Compiler::findFusion(bool jump, std::uint8_t* bytes, int* length) {
    const std::size_t n = window_.size();
    const std::uint8_t* code = chunk().code;
    for (std::size_t first = 0; first < n; ++first) {
        if (window_[first].offset < barrier_) continue;
        FuserStep steps[kMaxSequence];
        int count = 0;
        bool fits = true;
        for (std::size_t k = first; k < n && fits; ++k) {
            const OpcodeInfo& info = opcode_info(window_[k].op);
            const int items = info.count ? info.count : 1;
            fits = (k == first || !info.count) && count + items + (jump ? 1 : 0) <= kMaxSequence;
            if (fits) count += expandInstruction(code + window_[k].offset, steps + count);
        }
        if (!fits) continue;
        if (jump) steps[count++] = {Opcode::JUMP_IF_FALSE_POP, kUnpatched};
        const std::uint8_t form = fusedFormOf(steps, count);
        if (!form) continue;
        *length = encodeFused(form, steps, bytes);
        return static_cast<int>(n - first);
    }
    return 0;
}

void Compiler::fuseWindow() {
    std::uint8_t bytes[32];
    int length = 0;
    if (const int k = findFusion(false, bytes, &length)) replaceTail(k, bytes, length);
}

void Compiler::fuseBinary(Opcode op) {
    noteInstruction(static_cast<std::uint8_t>(op), codeCount() - 1);
    if (superinstructionsEnabled) fuseWindow();
}

void Compiler::fuseAfterPop() {
    noteInstruction(static_cast<std::uint8_t>(Opcode::POP), codeCount() - 1);
    if (superinstructionsEnabled) fuseWindow();
}

// The jump's own bytes are the end of the superinstruction: they are left to
// emitJump, which patches them later.
std::int32_t Compiler::emitJumpIfFalse() {
    if (superinstructionsEnabled && !window_.empty() && watched_ == &chunk() && expected_ == codeCount() &&
        window_.back().offset >= barrier_) {
        std::uint8_t bytes[32];
        int length = 0;
        if (const int k = findFusion(true, bytes, &length))
            replaceTail(k, bytes, length - length_of(Opcode::JUMP_IF_FALSE_POP));
    }
    window_.clear();
    return emitJump(Opcode::JUMP_IF_FALSE_POP);
}
