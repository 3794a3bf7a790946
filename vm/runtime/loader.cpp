#include "runtime/loader.h"

#include "core/error.h"
#include "core/memory.h"
#include "core/native.h"
#include "core/opcodes.h"
#include "core/program_file.h"
#include "core/vm.h"
#include "runtime/quicken.h"

#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <functional>
#include <queue>
#include <string>
#include <string_view>
#include <sys/stat.h>
#include <vector>

namespace {

constexpr size_t kMaxWord = 127;
constexpr size_t kMarkerWindow = 1024;
constexpr uint8_t kVmMajor = kProgramMajor, kVmMinor = kProgramMinor, kVmPatch = kProgramPatch;
// The compiler refuses more; a larger count could only ask for a huge
// upvalue array when the function is made a closure.
constexpr uint32_t kMaxUpvalues = 256;

struct FunctionEntry {
    uint32_t id;
    ObjFunction* function;
    ObjString* owner;
};

bool is_space(int c) { return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r'; }

// Unsigned number in base, digits only, within max.
bool parse_unsigned(std::string_view word, int base, uint32_t max, uint32_t* out) {
    if (word.empty() || word[0] == '-') return false;
    uint32_t value = 0;
    const auto [end, ec] = std::from_chars(word.data(), word.data() + word.size(), value, base);
    if (ec != std::errc() || end != word.data() + word.size() || value > max) return false;
    *out = value;
    return true;
}

class ProgramLoader {
public:
    explicit ProgramLoader(const char* path) : path_(path) {}
    ~ProgramLoader() {
        if (in_) std::fclose(in_);
    }

    bool open() {
        in_ = std::fopen(path_, "rb");
        return in_ != nullptr;
    }
    ObjFunction* load();

private:
    bool read_program_header();
    bool verify_program_checksum();
    bool read_record(uint32_t index);
    bool read_function_header(ObjFunction** out);
    bool read_code(ObjFunction* f);
    bool read_constants(ObjFunction* f);
    bool read_string_constant(ObjFunction* f);
    bool read_line_table(ObjFunction* f);
    bool only_space_follows();

    // Reading is bounded by the declared end of the program: bytes the digest
    // does not cover are never taken as part of a record.
    int next_byte() {
        if (pos_ >= end_) return EOF;
        const int c = std::fgetc(in_);
        if (c != EOF) ++pos_;
        return c;
    }
    uint64_t remaining() const { return end_ > pos_ ? end_ - pos_ : 0; }
    bool seek(uint64_t offset) {
        if (std::fseek(in_, static_cast<long>(offset), SEEK_SET) != 0) return false;
        pos_ = offset;
        return true;
    }
    // False when nothing but white space is left or the word is too long.
    bool read_word(std::string_view* word);
    bool read_block(void* into, size_t size) {
        if (size == 0) return true;
        if (remaining() < size) return false;
        const size_t got = std::fread(into, 1, size, in_);
        pos_ += got;
        return got == size;
    }
    void add_constant(ObjFunction* f, Value v) { f->chunk.constants[f->chunk.const_count++] = v; }

    const char* path_;
    FILE* in_ = nullptr;
    ProgramHeader header_{};
    uint64_t pos_ = 0;
    uint64_t end_ = UINT64_MAX;
    uint64_t code_start_ = 0;
    char word_[kMaxWord + 1] = {};
    std::vector<FunctionEntry> functions_;
};

bool ProgramLoader::read_word(std::string_view* word) {
    int c = next_byte();
    while (c != EOF && is_space(c)) c = next_byte();
    if (c == EOF) return false;
    size_t n = 0;
    while (c != EOF && !is_space(c)) {
        if (n == kMaxWord) return false;
        word_[n++] = static_cast<char>(c);
        c = next_byte();
    }
    *word = std::string_view(word_, n);
    return true;
}

bool ProgramLoader::read_program_header() {
    uint8_t raw[kProgramHeaderSize];
    if (std::fread(raw, 1, kProgramHeaderSize, in_) != kProgramHeaderSize) {
        std::printf("Error: Could not read the complete KXR header.\n");
        return false;
    }
    ProgramHeader& h = header_;
    if (!decode_program_header(raw, &h)) {
        std::printf("Error: File is not a valid KIVO program (incorrect magic number).\n");
        return false;
    }

    if (h.major != kVmMajor) {
        std::printf("Error: Program version %u.%u requires a newer VM than %u.%u.\n", h.major, h.minor, kVmMajor,
                    kVmMinor);
        return false;
    }
    if (h.minor > kVmMinor || (h.minor == kVmMinor && h.patch > kVmPatch)) {
        std::printf("Error: Program version %u.%u.%u uses bytecode newer than this VM (%u.%u.%u). Update the firmware "
                    "from the IDE, or compile with --no-superinstr.\n",
                    h.major, h.minor, h.patch, kVmMajor, kVmMinor, kVmPatch);
        return false;
    }
    if (h.header_size < kProgramHeaderSize) {
        std::printf("Error: Invalid KXR header size: %u.\n", h.header_size);
        return false;
    }

    std::printf("Valid KIVO program, version %u.%u.%u\n", h.major, h.minor, h.patch);
    const time_t when = static_cast<time_t>(h.compile_time);
    struct tm local {};
    char date[64];
    if (localtime_r(&when, &local) && std::strftime(date, sizeof date, "%Y-%m-%d %H:%M:%S", &local) > 0)
        std::printf("Compilation date: %s\n", date);
    std::printf("Functions: %u, program size: %u bytes\n", h.function_count, h.program_size);
    if (h.flags & kProgramFlagDebug) std::printf("Debug mode enabled\n");
    if (h.flags & kProgramFlagCompressed) std::printf("Compressed bytecode format\n");
    std::printf("Program SHA-256: ");
    for (int i = 0; i < 32; ++i) std::printf(i % 4 == 3 && i != 31 ? "%02x " : "%02x", h.digest[i]);
    std::printf("\n");

    if (!seek(h.header_size)) {
        std::printf("Error: Could not seek to the end of the KXR header.\n");
        return false;
    }
    size_t matched = 0;
    bool found = false;
    for (size_t read = 0; read < kMarkerWindow; ++read) {
        const int c = next_byte();
        if (c == EOF) break;
        if (c == kProgramMarker[matched])
            ++matched;
        else
            matched = c == kProgramMarker[0] ? 1 : 0;
        if (matched == kProgramMarkerLength) {
            found = true;
            break;
        }
    }
    if (!found) {
        std::printf("Error: Marker %s was not found after the KXR header.\n", kProgramMarker);
        return false;
    }
    code_start_ = pos_;

    struct stat st {};
    if (fstat(fileno(in_), &st) != 0 || st.st_size < 0 ||
        static_cast<uint64_t>(st.st_size) < code_start_ ||
        static_cast<uint64_t>(st.st_size) - code_start_ < h.program_size) {
        std::printf("Error: KXR program size exceeds the available file data.\n");
        return false;
    }
    if (!verify_program_checksum()) return false;
    end_ = code_start_ + h.program_size;
    return seek(code_start_);
}

// A program whose digest does not match is damaged or altered: it is refused,
// since its code is never run unchecked.
bool ProgramLoader::verify_program_checksum() {
    if (header_.program_size == 0) {
        std::printf("Warning: Program size is 0; there is no content to verify.\n");
        return true;
    }
    uint8_t digest[32];
    const bool read_all = program_digest(in_, code_start_, header_.program_size, digest);
    if (!read_all) {
        std::printf("Error: Could not read the KXR program to verify its checksum.\n");
        return false;
    }
    if (std::memcmp(digest, header_.digest.data(), sizeof digest) != 0) {
        std::printf("Error: Checksum does not match; the program is damaged and was not loaded.\n");
        return false;
    }
    std::printf("Checksum verified successfully\n");
    return seek(code_start_);
}

bool ProgramLoader::read_function_header(ObjFunction** out) {
    ObjFunction* f = new_function();
    *out = f;
    std::string_view word;
    uint32_t flag = 0, id = 0, arity = 0, upvalues = 0;
    ObjString* name = nullptr;
    ObjString* owner = nullptr;
    bool ok = read_word(&word);
    if (ok) name = copy_string(word.data(), word.size());
    ok = ok && read_word(&word) && parse_unsigned(word, 10, 2, &flag);
    ok = ok && read_word(&word) && parse_unsigned(word, 16, UINT32_MAX, &id);
    if (ok && (ok = read_word(&word))) owner = copy_string(word.data(), word.size());
    ok = ok && read_word(&word) && parse_unsigned(word, 10, INT32_MAX, &arity);
    ok = ok && read_word(&word) && parse_unsigned(word, 10, kMaxUpvalues, &upvalues);
    if (!ok) {
        std::printf("Error: Invalid KXR function header.\n");
        return false;
    }
    f->name = name;
    f->private_flag = static_cast<int32_t>(flag);
    f->arity = static_cast<int32_t>(arity);
    f->upvalue_count = static_cast<int32_t>(upvalues);
    functions_.push_back({id, f, owner});
    return true;
}

bool ProgramLoader::read_code(ObjFunction* f) {
    std::string_view word;
    uint32_t size = 0;
    // The chunk counts in 32-bit signed numbers.
    if (!read_word(&word) || !parse_unsigned(word, 10, INT32_MAX, &size)) {
        std::printf("Error: Invalid KXR bytecode size.\n");
        return false;
    }
    if (remaining() < size) {
        std::printf("Error: Truncated KXR bytecode.\n");
        return false;
    }
    if (size > 0) {
        f->chunk.code = static_cast<uint8_t*>(ReallocAlloc(nullptr, 0, size));
        f->chunk.capacity = static_cast<int32_t>(size);
        f->chunk.count = static_cast<int32_t>(size);
    }
    if (!read_block(f->chunk.code, size)) {
        std::printf("Error: Could not read complete KXR bytecode.\n");
        return false;
    }
    return true;
}

bool ProgramLoader::read_string_constant(ObjFunction* f) {
    std::string_view word;
    uint32_t length = 0;
    if (!read_word(&word) || !parse_unsigned(word, 10, INT32_MAX, &length)) {
        std::printf("Error: Invalid string length in KXR program.\n");
        return false;
    }
    if (remaining() < length) {
        std::printf("Error: Truncated string constant in KXR program.\n");
        return false;
    }
    std::string bytes(length, '\0');
    if (!read_block(bytes.data(), length)) {
        std::printf("Error: Could not read string constant in KXR program.\n");
        return false;
    }
    add_constant(f, make_obj(copy_string(bytes.data(), bytes.size())));
    return true;
}

bool ProgramLoader::read_constants(ObjFunction* f) {
    std::string_view word;
    uint32_t count = 0;
    if (!read_word(&word) || word != "CN") {
        std::printf("Error: Expected CN section in KXR function.\n");
        return false;
    }
    if (!read_word(&word) || !parse_unsigned(word, 10, UINT32_MAX, &count)) {
        std::printf("Error: Invalid KXR constant count.\n");
        return false;
    }
    if (count == 0) return true;
    // The shortest constant line takes four bytes, which bounds the table by the file.
    if (remaining() < 4ull * count) {
        std::printf("Error: Truncated KXR constants.\n");
        return false;
    }
    f->chunk.constants = grow_array<Value>(nullptr, 0, count);
    f->chunk.const_capacity = static_cast<int32_t>(count);
    for (uint32_t i = 0; i < count; ++i) {
        if (!read_word(&word)) {
            std::printf("Error: Missing KXR constant type.\n");
            return false;
        }
        if (word == "I") {
            if (!read_word(&word)) return false;
            int32_t value = 0;
            const auto [end, ec] = std::from_chars(word.data(), word.data() + word.size(), value);
            if (ec != std::errc() || end != word.data() + word.size()) {
                std::printf("Error: Invalid integer constant in KXR program.\n");
                return false;
            }
            add_constant(f, make_int(value));
        } else if (word == "F") {
            if (!read_word(&word)) return false;
            double value = 0;
            const auto [end, ec] = std::from_chars(word.data(), word.data() + word.size(), value);
            if (ec != std::errc() || end != word.data() + word.size() || std::fpclassify(value) == FP_SUBNORMAL) {
                std::printf("Error: Invalid floating-point constant in KXR program.\n");
                return false;
            }
            add_constant(f, make_float(value));
        } else if (word == "O") {
            if (!read_word(&word)) return false;
            if (word == "S") {
                if (!read_string_constant(f)) return false;
            } else if (word == "F") {
                if (!read_word(&word)) return false;
                const std::string name(word);
                uint32_t id = 0;
                if (!read_word(&word)) return false;
                if (!parse_unsigned(word, 16, UINT32_MAX, &id)) {
                    std::printf("Error: Invalid function reference in KXR program.\n");
                    return false;
                }
                ObjFunction* target = nullptr;
                for (const FunctionEntry& e : functions_) {
                    if (e.id == id) {
                        target = e.function;
                        break;
                    }
                }
                if (!target) {
                    std::printf("Error: Function constant %s references an unknown function.\n", name.c_str());
                    return false;
                }
                add_constant(f, make_obj(target));
            } else {
                std::printf("Error: Unsupported object constant in KXR program.\n");
                return false;
            }
        } else {
            std::printf("Error: Unsupported constant type in KXR program.\n");
            return false;
        }
    }
    return true;
}

bool ProgramLoader::read_line_table(ObjFunction* f) {
    std::string_view word;
    uint32_t count = 0;
    if (!read_word(&word) || word != "LN") {
        std::printf("Error: Expected LN section in KXR function.\n");
        return false;
    }
    if (!read_word(&word) || !parse_unsigned(word, 10, 65535, &count)) {
        std::printf("Error: Invalid KXR line count.\n");
        return false;
    }
    if (count == 0) return true;
    f->chunk.lines = grow_array<LineRun>(nullptr, 0, count);
    f->chunk.line_capacity = static_cast<uint16_t>(count);
    for (uint32_t i = 0; i < count; ++i) {
        uint32_t line = 0, run = 0;
        if (!read_word(&word) || !parse_unsigned(word, 10, 65535, &line) || !read_word(&word) ||
            !parse_unsigned(word, 10, 65535, &run)) {
            std::printf("Error: Invalid line entry in KXR program.\n");
            return false;
        }
        f->chunk.lines[f->chunk.line_count++] = {static_cast<uint16_t>(line), static_cast<uint16_t>(run)};
    }
    return true;
}

bool ProgramLoader::read_record(uint32_t index) {
    std::string_view word;
    if (!read_word(&word) || (word != "FN" && word != "IN" && word != "MT" && word != "MN")) {
        std::printf("Error: Expected function %u of %u in KXR program.\n", index, header_.function_count);
        return false;
    }
    ObjFunction* f = nullptr;
    if (!read_function_header(&f) || !read_code(f) || !read_constants(f) || !read_line_table(f)) return false;
    BytecodeFault fault;
    if (!verify_function(f, &fault)) {
        std::printf("Error: Invalid bytecode in function %s at offset %u: %s.\n", f->name->chars(), fault.offset,
                    fault.reason.c_str());
        return false;
    }
    if (quickening_enabled()) quicken(f);
    return true;
}

bool ProgramLoader::only_space_follows() {
    int c;
    while ((c = next_byte()) != EOF)
        if (!is_space(c)) return false;
    // Past the declared end too: nothing there is covered by the digest.
    while ((c = std::fgetc(in_)) != EOF)
        if (!is_space(c)) return false;
    return true;
}

ObjFunction* ProgramLoader::load() {
    if (!read_program_header()) return nullptr;
    const uint32_t count = header_.function_count;
    if (count < 1 || count > header_.program_size) {
        std::printf("Error: Invalid function count in KXR header: %u.\n", count);
        return nullptr;
    }
    for (uint32_t i = 1; i <= count; ++i)
        if (!read_record(i)) return nullptr;
    if (!only_space_follows()) {
        std::printf("Error: Unexpected data after the declared KXR functions.\n");
        return nullptr;
    }
    // The script is made a closure over an empty upvalue array: an upvalue it
    // read would be a null pointer.
    ObjFunction* script = functions_.back().function;
    if (script->upvalue_count != 0) {
        std::printf("Error: The last KXR function is the script and cannot capture upvalues (it declares %d).\n",
                    script->upvalue_count);
        return nullptr;
    }
    for (FunctionEntry& e : functions_) {
        for (const FunctionEntry& candidate : functions_) {
            if (candidate.function->name == e.owner) {
                e.function->owner = candidate.function;
                break;
            }
        }
    }
    return script;
}

} // namespace

// ---- bytecode verification ---------------------------------------------------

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

// The plain tail a superinstruction carries: the bytes it must hold so that
// falling back into them runs exactly the sequence it replaced.
const char* fused_tail_fault(const uint8_t* ins, const OpcodeInfo& info) {
    const uint8_t code = ins[0];
    const auto plain = static_cast<uint8_t>(info.plain);
    constexpr auto jfp = static_cast<uint8_t>(Opcode::JUMP_IF_FALSE_POP);
    bool ok = true;
    if ((code >= 94 && code <= 99) || (code >= 106 && code <= 109))
        ok = ins[3] == plain;
    else if (code >= 100 && code <= 105)
        ok = ins[2] == plain;
    else if (code >= 110 && code <= 113)
        ok = ins[1] == plain && ins[2] == jfp;
    else if (code >= 114 && code <= 117)
        ok = ins[3] == plain && ins[4] == jfp;
    else if (code == static_cast<uint8_t>(Opcode::INC_LOCAL_PRE))
        ok = ins[2] == static_cast<uint8_t>(Opcode::INC) && ins[3] == static_cast<uint8_t>(Opcode::SETLOCAL8) &&
             ins[4] == ins[1] && ins[5] == static_cast<uint8_t>(Opcode::POP);
    else if (code == static_cast<uint8_t>(Opcode::INC_LOCAL_POST))
        ok = ins[2] == static_cast<uint8_t>(Opcode::DUPTOP) && ins[3] == static_cast<uint8_t>(Opcode::INC) &&
             ins[4] == static_cast<uint8_t>(Opcode::SETLOCAL8) && ins[5] == ins[1] &&
             ins[6] == static_cast<uint8_t>(Opcode::POP) && ins[7] == static_cast<uint8_t>(Opcode::POP);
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
    case Opcode::BUILD_LIST: e = {0, be16(ins + 1), 1}; break;
    case Opcode::BUILD_MAP: e = {0, 2 * be16(ins + 1), 1}; break;
    case Opcode::BUILD_ARRAY: e = {0, ins[1], 1}; break;
    case Opcode::LOAD_INDEX: e = {0, 2, 1}; break;
    case Opcode::LOAD_INDEX_END: e = {1, 0, 0}; break;
    case Opcode::STRUCT: e = {0, 2 * ins[3], 1}; break;
    case Opcode::CALL: e = {0, ins[1] + 1, 1}; break;
    case Opcode::INVOKE:
    case Opcode::INVOKE_INSIDE: e = {0, ins[3] + 1, 1}; break;
    case Opcode::SUPER_INVOKE: e = {0, ins[3] + 2, 1}; break;
    // [s c1 .. cn] -> [s m]; with no case values nothing changes.
    case Opcode::SWCASE: e = ins[1] == 0 ? StackEffect{0, 0, 0} : StackEffect{0, ins[1] + 1, 2}; break;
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

// The local slots an instruction reads or writes (the fused forms included).
int local_slots(const uint8_t* ins, uint8_t out[2]) {
    const uint8_t code = ins[0];
    switch (static_cast<Opcode>(code)) {
    case Opcode::GETLOCAL:
    case Opcode::SETLOCAL: out[0] = ins[2]; return 1;  // only the low byte counts
    case Opcode::GETLOCAL8:
    case Opcode::SETLOCAL8: out[0] = ins[1]; return 1;
    default: break;
    }
    if (code >= 97 && code <= 99) {
        out[0] = ins[1];
        out[1] = ins[2];
        return 2;
    }
    if ((code >= 94 && code <= 96) || (code >= 100 && code <= 102) || (code >= 106 && code <= 109) ||
        (code >= 114 && code <= 120)) {
        out[0] = ins[1];
        return 1;
    }
    return 0;
}

// The jump target of an instruction, or -1 when it has none.
int64_t jump_target(const uint8_t* ins, uint32_t pos, const OpcodeInfo& info) {
    uint32_t at = 1;
    for (const char* p = info.operands; *p; ++p) {
        if (*p == 'j') return static_cast<int64_t>(pos) + info.length + be16(ins + at);
        if (*p == 'b') return static_cast<int64_t>(pos) + info.length - be16(ins + at);
        at += (*p == 'K' || *p == 'N' || *p == 'F' || *p == 'S' || *p == 'C') ? 2 : 1;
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
        const int slot_count = local_slots(ins, slots);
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
            at += (*p == 'j' || *p == 'b' || *p == 'K' || *p == 'N' || *p == 'F' || *p == 'S' || *p == 'C') ? 2 : 1;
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

ObjFunction* load_program(const char* path, int* error) {
    if (error) *error = ERR_NO_ERROR;
    std::printf("Loading program: %s\n", path);
    // Nothing loaded is reachable from a root until the interpreter runs it.
    const bool collecting = vm.gc_enabled;
    vm.gc_enabled = false;
    ProgramLoader loader(path);
    if (!loader.open()) {
        vm.gc_enabled = collecting;
        std::printf("Error: File %s could not be opened.\n", path);
        if (error) *error = ERR_FILE_NOT_FOUND;
        return nullptr;
    }
    ObjFunction* script = loader.load();
    vm.gc_enabled = collecting;
    std::fflush(stdout);
    if (!script && error) *error = ERR_INVALID_FORMAT;
    return script;
}
