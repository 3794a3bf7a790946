/*
 * Turns a compiled program file into function objects: a binary header and a marker, then records
 * made of words parted by white space, with raw blocks for bytecode and strings. load_program
 * holds collection off and lets a ProgramLoader drive the reading; the digest over the declared
 * program bytes is checked before the first record is parsed. Each record becomes an ObjFunction
 * that is entered in functions_, filled and verified; function constants and the final owner pass
 * look functions up there. The last record is the script handed back. A step that fails ends the
 * load, and its false or null is passed straight up.
 */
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
#include <string>
#include <string_view>
#include <sys/stat.h>
#include <vector>

namespace {

// Longest word accepted. Function and owner names are read as words too, so this bounds them as
// well.
constexpr size_t kMaxWord = 127;
// How many bytes after the header the marker search may read before the file is refused.
constexpr size_t kMarkerWindow = 1024;
constexpr uint8_t kVmMajor = kProgramMajor, kVmMinor = kProgramMinor, kVmPatch = kProgramPatch;
// The compiler refuses more; a larger count could only ask for a huge
// upvalue array when the function is made a closure.
constexpr uint32_t kMaxUpvalues = 256;

// What is needed to find a function again after its record is read: the id that function constants
// refer to, and the owner's name, which load turns into a function pointer at the end.
struct FunctionEntry {
    uint32_t id;
    ObjFunction* function;
    ObjString* owner;
};

// A fixed set that does not depend on the locale, as isspace would, so a file splits into the same
// words everywhere.
bool is_space(int c) { return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r'; }

// Unsigned number in base, digits only, within max.
bool parse_unsigned(std::string_view word, int base, uint32_t max, uint32_t* out) {
    if (word.empty() || word[0] == '-') return false;
    uint32_t value = 0;
    const auto [end, ec] = std::from_chars(word.data(), word.data() + word.size(), value, base);
    // from_chars stops without an error at the first character that is not a digit, so the end
    // must be compared as well: "12x" and, in base 16, "0x1F" are refused. out is written only on
    // success.
    if (ec != std::errc() || end != word.data() + word.size() || value > max) return false;
    *out = value;
    return true;
}

// Holds the open file and the reading position of one load. open must succeed before load is
// called, since the reads go through in_. pos_ follows the file offset by hand and end_ caps it;
// end_ starts without a limit because the end of the program is known only after the marker has
// been found.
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
    // The comparison keeps the unsigned subtraction from wrapping to a huge number when pos_ has
    // reached or passed end_.
    uint64_t remaining() const { return end_ > pos_ ? end_ - pos_ : 0; }
    // Moves the file and pos_ together. A bare fseek would leave the limits in next_byte and
    // read_block measured from the wrong place.
    bool seek(uint64_t offset) {
        if (std::fseek(in_, static_cast<long>(offset), SEEK_SET) != 0) return false;
        pos_ = offset;
        return true;
    }
    // False when nothing but white space is left or the word is too long.
    bool read_word(std::string_view* word);
    // All or nothing within the declared end. Size 0 succeeds without touching into, so a function
    // with empty code needs no buffer.
    bool read_block(void* into, size_t size) {
        if (size == 0) return true;
        if (remaining() < size) return false;
        const size_t got = std::fread(into, 1, size, in_);
        pos_ += got;
        return got == size;
    }
    // Has no bounds check of its own: read_constants has sized the table to the declared count and
    // adds one value per turn of its loop.
    void add_constant(ObjFunction* f, Value v) { f->chunk.constants[f->chunk.const_count++] = v; }

    const char* path_;
    FILE* in_ = nullptr;
    ProgramHeader header_{};
    uint64_t pos_ = 0;
    uint64_t end_ = UINT64_MAX;
    uint64_t code_start_ = 0;
    // Storage of the last word read. The view that read_word hands out points in here and is
    // overwritten by the next call, so a word needed longer has to be copied.
    char word_[kMaxWord + 1] = {};
    std::vector<FunctionEntry> functions_;
};

// Skips white space, then collects characters up to the next white space. That one delimiter is
// consumed too, which leaves the position exactly on the first byte of a raw block: in "3 abc",
// reading the word 3 leaves the position on a.
bool ProgramLoader::read_word(std::string_view* word) {
    int c = next_byte();
    while (c != EOF && is_space(c)) c = next_byte();
    if (c == EOF) return false;
    size_t n = 0;
    while (c != EOF && !is_space(c)) {
        // A 128th character refuses the word rather than cutting it short, and keeps the write
        // below inside word_.
        if (n == kMaxWord) return false;
        word_[n++] = static_cast<char>(c);
        c = next_byte();
    }
    *word = std::string_view(word_, n);
    return true;
}

// Each check builds on the ones before it: header, version, marker, file size, digest. On success
// code_start_ and end_ frame the program and the position is back on its first byte.
bool ProgramLoader::read_program_header() {
    uint8_t raw[kProgramHeaderSize];
    // This read goes past the pos_ bookkeeping; the seek to header_size further down sets pos_
    // right before next_byte is first used.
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
    // Within the same major version a program may be older than the VM but not newer: one patch
    // number below is loaded, one above is refused.
    if (h.minor > kVmMinor || (h.minor == kVmMinor && h.patch > kVmPatch)) {
        std::printf("Error: Program version %u.%u.%u uses bytecode newer than this VM (%u.%u.%u). Update the firmware "
                    "from the IDE, or compile with --no-superinstr.\n",
                    h.major, h.minor, h.patch, kVmMajor, kVmMinor, kVmPatch);
        return false;
    }
    // A larger header is accepted, and the seek below skips its extra bytes. A smaller one would
    // have the marker search start inside the fields just decoded.
    if (h.header_size < kProgramHeaderSize) {
        std::printf("Error: Invalid KXR header size: %u.\n", h.header_size);
        return false;
    }

    std::printf("Valid KIVO program, version %u.%u.%u\n", h.major, h.minor, h.patch);
    // The date is for display only. A time that cannot be converted drops the line from the output
    // and does not stop the load.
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
        // A byte that breaks a partial match is tried at once as the first character of the
        // marker, so a new match can start on it.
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
    // The program begins on the byte right after the marker; both the digest and program_size
    // count from here.
    code_start_ = pos_;

    struct stat st {};
    // The file must be shown to reach code_start_ before the subtraction, which would wrap
    // otherwise. With 1000 bytes and code_start_ at 200, a program_size of 800 passes and 801 is
    // refused.
    if (fstat(fileno(in_), &st) != 0 || st.st_size < 0 ||
        static_cast<uint64_t>(st.st_size) < code_start_ ||
        static_cast<uint64_t>(st.st_size) - code_start_ < h.program_size) {
        std::printf("Error: KXR program size exceeds the available file data.\n");
        return false;
    }
    if (!verify_program_checksum()) return false;
    // Set only now, since the marker search has to read before the program's start is known. From
    // here on next_byte and read_block stop at the declared end.
    end_ = code_start_ + h.program_size;
    return seek(code_start_);
}

// A program whose digest does not match is damaged or altered: it is refused,
// since its code is never run unchecked.
bool ProgramLoader::verify_program_checksum() {
    // An empty program passes here but not load, which wants at least one function and no more
    // functions than the program has bytes.
    if (header_.program_size == 0) {
        std::printf("Warning: Program size is 0; there is no content to verify.\n");
        return true;
    }
    uint8_t digest[32];
    // program_digest moves the file position without pos_ knowing, so the seek at the end has to
    // set both back to the program's start.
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

// Reads six words in order: name, flag from 0 to 2, hexadecimal id, owner name, arity and upvalue
// count. The ok chain stops at the first bad one, and the function gets its fields only when all
// six are sound. The entry goes into functions_ before the constants are read, so a function can
// refer to itself.
bool ProgramLoader::read_function_header(ObjFunction** out) {
    ObjFunction* f = new_function();
    *out = f;
    std::string_view word;
    uint32_t flag = 0, id = 0, arity = 0, upvalues = 0;
    ObjString* name = nullptr;
    ObjString* owner = nullptr;
    bool ok = read_word(&word);
    // The view points into word_, so the name is copied into a string object before the next
    // read_word overwrites it.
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

// After the size word and one delimiter come exactly that many raw bytes, which may have any
// value, white space included.
bool ProgramLoader::read_code(ObjFunction* f) {
    std::string_view word;
    uint32_t size = 0;
    // The chunk counts in 32-bit signed numbers.
    if (!read_word(&word) || !parse_unsigned(word, 10, INT32_MAX, &size)) {
        std::printf("Error: Invalid KXR bytecode size.\n");
        return false;
    }
    // Tested before the allocation, so a size beyond the rest of the program never asks for
    // memory.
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

// Laid out like the bytecode: a length word, one delimiter, then raw bytes, so a string may
// contain spaces, line breaks or zero bytes. Length 0 gives the empty string.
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
    // The cast cannot overflow: the count has just been held to a quarter of the bytes remaining.
    f->chunk.const_capacity = static_cast<int32_t>(count);
    for (uint32_t i = 0; i < count; ++i) {
        if (!read_word(&word)) {
            std::printf("Error: Missing KXR constant type.\n");
            return false;
        }
        if (word == "I") {
            if (!read_word(&word)) return false;
            int32_t value = 0;
            // Reads decimal, and reports a value outside 32 bits as an error, so 2147483648 is
            // refused and does not wrap.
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
            // Besides malformed and overflowing text this refuses subnormal values, such as
            // 1e-310.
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
                // Copied because reading the id reuses the word buffer. The name serves only the
                // error message; the id alone picks the function.
                const std::string name(word);
                uint32_t id = 0;
                if (!read_word(&word)) return false;
                if (!parse_unsigned(word, 16, UINT32_MAX, &id)) {
                    std::printf("Error: Invalid function reference in KXR program.\n");
                    return false;
                }
                ObjFunction* target = nullptr;
                // Only functions already entered can match, so a record has to come after those
                // its constants refer to. If two records share an id, the first one is found.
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

// Reads the LN section, pairs of a line number and a run. The count and both numbers are held to
// 65535 because they are narrowed to 16 bits when stored.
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

// Reads one function from its tag to its line table. The four tags are treated alike and not kept.
// Each part starts where the one before it ended, so the four readers must run in this order.
bool ProgramLoader::read_record(uint32_t index) {
    std::string_view word;
    if (!read_word(&word) || (word != "FN" && word != "IN" && word != "MT" && word != "MN")) {
        std::printf("Error: Expected function %u of %u in KXR program.\n", index, header_.function_count);
        return false;
    }
    ObjFunction* f = nullptr;
    if (!read_function_header(&f) || !read_code(f) || !read_constants(f) || !read_line_table(f)) return false;
    BytecodeFault fault;
    // Has to wait until the whole record is read, since operands are checked against the
    // function's constants and upvalues. quicken then gets only code that has passed.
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
    // A record takes far more than one byte, so a count above the program size cannot be right.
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
    // Owners are resolved after the last record because a function may stand in the file before
    // its owner. Names are compared by pointer, which relies on copy_string returning the same
    // object for equal text. The first function of that name wins, and an owner name that matches
    // none leaves the field untouched.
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

// Once this returns, collection is as the caller had it, so the caller has to make the script
// reachable before a collection can run.
ObjFunction* load_program(const char* path, int* error) {
    if (error) *error = ERR_NO_ERROR;
    std::printf("Loading program: %s\n", path);
    // Nothing loaded is reachable from a root until the interpreter runs it.
    const bool collecting = vm.gc_enabled;
    // The two exits below put back the saved setting rather than true, since the caller may have
    // had collection off already. A new early return has to do the same.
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
