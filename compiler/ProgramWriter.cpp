/*
 * Writes compiled functions into a program file and passes their line mappings to a debug
 * generator. open() creates temporary files beside both targets, writes a provisional header and
 * starts the hash; writeFunction then appends records through put(), which writes and hashes the
 * same bytes. close() completes the header and renames both files into place, but only while
 * failed_ is unset and errorList is empty. Functions are numbered as they are written, and
 * constants refer to them by that number, so a function must be written before another one names
 * it.
 */
#include "ProgramWriter.h"

#include "ConsoleText.h"
#include "Diagnostics.h"
#include "Driver.h"

#include "core/memory.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <vector>

// Returns the index of the new constant. Equal values are not merged: adding one twice gives two
// indexes. Capacity goes 0, 8, 16, 32, and growing may move the array, so keep indexes rather than
// pointers into it.
int addConstant(Chunk* chunk, Value value) {
    if (chunk->const_count >= chunk->const_capacity) {
        int32_t old = chunk->const_capacity;
        int32_t grown = old < 8 ? 8 : old * 2;
        chunk->constants = grow_array(chunk->constants, static_cast<size_t>(old), static_cast<size_t>(grown));
        chunk->const_capacity = grown;
    }
    chunk->constants[chunk->const_count] = value;
    return chunk->const_count++;
}

namespace {

// printf "%.17g" in the C locale; subnormals as a signed zero, since the
// loader's conversion refuses them.
std::string doubleText(double d) {
    if (std::fpclassify(d) == FP_SUBNORMAL) return std::signbit(d) ? "-0" : "0";
    // Handled before the conversion so that the spelling of a NaN is fixed and keeps its sign.
    if (std::isnan(d)) return std::signbit(d) ? "-nan" : "nan";
    char buffer[40];
    // 17 significant digits are enough to read back the same double: 0.1 becomes
    // "0.10000000000000001". to_chars writes no terminating zero, so the string is built up to
    // result.ptr.
    auto result = std::to_chars(buffer, buffer + sizeof buffer, d, std::chars_format::general, 17);
    return std::string(buffer, result.ptr);
}

// A private temporary file beside target, readable like a normal output.
std::FILE* openTemporaryBeside(const std::string& target, std::string& tempPath) {
    // The temporary lies in the target's folder because rename cannot cross file systems. mkstemp
    // fills in the X's in place, so the name needs a writable buffer.
    std::vector<char> name(target.begin(), target.end());
    static const char kSuffix[] = ".tmp-XXXXXX";
    // sizeof counts the terminating zero, which mkstemp needs.
    name.insert(name.end(), kSuffix, kSuffix + sizeof kSuffix);
    int fd = mkstemp(name.data());
    if (fd < 0) return nullptr;
    // The mask can be read only by setting it, so it is put back at once. mkstemp makes the file
    // private to its owner; with a mask of 022 the mode becomes 0644.
    mode_t mask = umask(0);
    umask(mask);
    fchmod(fd, 0666 & ~mask);
    tempPath = name.data();
    std::FILE* file = fdopen(fd, "wb+");
    if (!file) {
        // fdopen takes over the descriptor only when it succeeds, so here it must be closed by
        // hand.
        close(fd);
        unlink(tempPath.c_str());
        tempPath.clear();
    }
    return file;
}

}  // namespace

ProgramWriter::~ProgramWriter() {
    // Closing publishes: an active writer that goes out of scope still puts its files in place if
    // nothing failed.
    if (active_) close();
}

// "out/game.bin" gives "out/game.kxd". In "a.b/game" the last dot belongs to the folder, so the
// extension is appended, giving "a.b/game.kxd".
std::string ProgramWriter::debugFileName(const std::string& outputPath) {
    size_t slash = outputPath.find_last_of("/\\");
    size_t dot = outputPath.find_last_of('.');
    if (dot == std::string::npos || (slash != std::string::npos && dot < slash))
        return outputPath + ".kxd";
    std::string name = outputPath.substr(0, dot) + ".kxd";
    // A program named like its debug file would be overwritten by it.
    return name == outputPath ? outputPath + ".kxd" : name;
}

const std::string& ProgramWriter::debugPath() const {
    // Static, so the returned reference stays valid. close() destroys the generator, so the path
    // must be asked for before that.
    static const std::string kNone;
    return debug_ ? debug_->path() : kNone;
}

void ProgramWriter::FunctionIds::clear() {
    slots_.clear();
    used_ = 0;
    shift_ = 64;
}

// Gives the function's slot, or the free slot where it belongs. The table must not be empty, its
// size must be a power of two for the mask, and a free slot must exist or the probe would not end;
// set() sees to all three.
std::size_t ProgramWriter::FunctionIds::slotOf(const ObjFunction* function) const {
    // Fibonacci hashing: the top bits of the address times 2^64 / phi.
    const auto key = static_cast<std::uint64_t>(reinterpret_cast<std::uintptr_t>(function));
    std::size_t at = static_cast<std::size_t>((key * 0x9E3779B97F4A7C15ull) >> shift_);
    const std::size_t mask = slots_.size() - 1;
    while (slots_[at].function && slots_[at].function != function) at = (at + 1) & mask;
    return at;
}

void ProgramWriter::FunctionIds::grow() {
    std::vector<Slot> old = std::move(slots_);
    const std::size_t size = old.empty() ? 256 : old.size() * 2;
    slots_.assign(size, Slot{nullptr, 0});
    shift_ = 64;
    // One step per halving: 256 slots take 8 steps, so shift_ becomes 56 and the top 8 bits choose
    // the slot. The old entries are placed afterwards, since their positions depend on shift_.
    for (std::size_t n = size; n > 1; n >>= 1) --shift_;
    for (const Slot& slot : old)
        if (slot.function) slots_[slotOf(slot.function)] = slot;
}

void ProgramWriter::FunctionIds::set(const ObjFunction* function, uint32_t id) {
    // At most half full.
    if ((used_ + 1) * 2 > slots_.size()) grow();
    Slot& slot = slots_[slotOf(function)];
    // Setting a known function again replaces its id without counting it twice.
    if (!slot.function) ++used_;
    slot = Slot{function, id};
}

uint32_t ProgramWriter::FunctionIds::get(const ObjFunction* function) const {
    // 0 means no id, as numbering starts at 1. An empty table must be caught here because slotOf
    // cannot work on one.
    if (slots_.empty() || !function) return 0;
    return slots_[slotOf(function)].id;
}

uint32_t ProgramWriter::idOf(const ObjFunction* function) const { return ids_.get(function); }

void ProgramWriter::open(const std::string& outputPath) {
    open(outputPath, nodeRangeFiles(), lineInformationEnabled);
}

void ProgramWriter::open(const std::string& outputPath, const std::vector<std::string>& sourceNames,
                         bool lineInfo) {
    // A program still open is discarded, not published.
    if (active_) abandon();
    outputPath_ = outputPath;
    failed_ = false;
    writeError_ = 0;
    file_ = openTemporaryBeside(outputPath, tempPath_);
    if (!file_) {
        std::printf("Error: El archivo no se puede abrir\n");
        addGeneralError("ProgramWriter", "Cannot create the output file: " + outputPath + " (" +
                                             std::strerror(errno) + ")");
        // The writer stays active without a file: put() then does nothing, and close() publishes
        // nothing.
        failed_ = true;
    } else {
        // A big program is megabytes: written a few large blocks at a time.
        constexpr std::size_t kFileBuffer = std::size_t{256} << 10;
        if (!fileBuffer_) fileBuffer_.reset(new char[kFileBuffer]);
        // setvbuf must come before any other use of the stream, and the buffer must outlive it,
        // hence a member.
        std::setvbuf(file_, fileBuffer_.get(), _IOFBF, kFileBuffer);
    }
    hashing_ = false;
    hashedBytes_ = 0;
    active_ = true;
    functionCount_ = 0;
    ids_.clear();
    flags_ = lineInfo ? 0 : kProgramFlagNoLineInfo;
    headerWritten_ = false;
    debug_ = std::make_unique<DebugGenerator>(debugFileName(outputPath));
    for (const std::string& name : sourceNames) debug_->addSource(name);
    // Made now, so that the debug generator can write its entries as they come.
    if (std::FILE* debugFile = openTemporaryBeside(debug_->path(), debugTempPath_)) {
        // Only the name is needed here; the generator gets the path. If creation fails,
        // debugTempPath_ stays empty and close() reports it.
        std::fclose(debugFile);
        debug_->setWritePath(debugTempPath_);
    }
    writeHeader();
}

// The first failure's reason is the one told.
void ProgramWriter::writeFailed() {
    if (!writeError_) writeError_ = errno;
    failed_ = true;
}

void ProgramWriter::put(const void* data, std::size_t size) {
    if (!file_ || size == 0) return;
    // A short write is only recorded, and later calls carry on; close() checks failed_ before
    // publishing.
    if (std::fwrite(data, 1, size, file_) != size) writeFailed();
    if (hashing_) {
        if (!sha256_update(&sha_, data, size)) failed_ = true;
        hashedBytes_ += size;
    }
}

void ProgramWriter::writeHeader() {
    if (!file_) return;
    headerPos_ = std::ftell(file_);
    ProgramHeader header;
    header.flags = flags_;
    header.compile_time = static_cast<uint32_t>(std::time(nullptr));
    auto bytes = encode_program_header(header);
    // Size, function count and digest are not known yet. rewriteHeader() writes over these bytes,
    // so both encodings must have the same length.
    put(bytes.data(), bytes.size());
    put(kProgramMarker, kProgramMarkerLength);
    codePos_ = std::ftell(file_);
    headerWritten_ = true;
    // Started after the marker, so the hash covers just the bytes from codePos_ on.
    hashing_ = sha256_init(&sha_);
    if (!hashing_) failed_ = true;
    if (std::fflush(file_) != 0) writeFailed();
}

void ProgramWriter::enableDebugInfo(const std::string& sourceName) {
    (void)sourceName;
    std::printf("Información de depuración activada\n");
}

void ProgramWriter::writeRecordTag(int kind) {
    static const char* const kTags[] = {"FN ", "IN ", "MT ", "MN "};
    if (kind < 0 || kind > 3) kind = 0;
    put(kTags[kind], 3);
}

void ProgramWriter::writeFunction(ObjFunction* function, const std::string& owner,
                                  const ScriptSourceMap* scriptSourceMap) {
    uint32_t id = ++functionCount_;
    // Registered before the constants are written, so a function that holds itself as a constant
    // finds its own number.
    ids_.set(function, id);
    std::string name = function->name ? std::string(function->name->chars(), function->name->length)
                                      : std::string("MN <main>");
    std::string banner = "\n\n==> Escribiendo funcion ";
    appendText(banner, name);
    appendLiteral(banner, " ==\n");
    writeConsole(banner);

    const Chunk& chunk = function->chunk;
    std::string text;
    text.reserve(64 + static_cast<size_t>(chunk.count));
    // The head line is name, private flag, id, owner, arity, upvalue count and code size. A public
    // f with id 3, owner K, two parameters, no upvalues and 14 code bytes gives "f 0 3 K 2 0 14".
    text += name;
    text += ' ';
    appendDecimal(text, function->private_flag == 1 ? 1 : 0);
    text += ' ';
    appendDecimal(text, id);
    text += ' ';
    text += owner;
    text += ' ';
    appendDecimal(text, function->arity);
    text += ' ';
    appendDecimal(text, function->upvalue_count);
    text += ' ';
    appendDecimal(text, chunk.count);
    text += '\n';
    // The code is raw bytes that may include line feeds, so its end is found by the size in the
    // head line, not by the newline.
    text.append(reinterpret_cast<const char*>(chunk.code), static_cast<size_t>(chunk.count));
    text += '\n';

    appendLiteral(text, "CN ");
    appendDecimal(text, chunk.const_count);
    text += '\n';
    // Written in index order, one entry after another, so an entry's position is its constant
    // index.
    for (int32_t i = 0; i < chunk.const_count; ++i) {
        Value v = chunk.constants[i];
        if (is_int(v)) {
            appendLiteral(text, "I ");
            appendDecimal(text, as_int(v));
        } else if (is_float(v)) {
            appendLiteral(text, "F ");
            text += doubleText(as_float(v));
        } else if (is_obj(v)) {
            Obj* object = as_obj(v);
            appendLiteral(text, "O ");
            switch (object->type) {
                case ObjType::String: {
                    auto* s = static_cast<ObjString*>(object);
                    // The text ends at the first zero byte, and the length written is that of the
                    // shortened text. Standing before the text, it lets a string contain spaces
                    // and line feeds.
                    size_t length = strnlen(s->chars(), s->length);
                    appendLiteral(text, "S ");
                    appendDecimal(text, static_cast<long long>(length));
                    text += ' ';
                    text.append(s->chars(), length);
                    break;
                }
                case ObjType::Function: {
                    auto* f = static_cast<ObjFunction*>(object);
                    appendLiteral(text, "F ");
                    text += f->name ? std::string(f->name->chars(), f->name->length) : "<main>";
                    text += ' ';
                    // Gives 0 for a function that has not been written yet.
                    appendDecimal(text, idOf(f));
                    break;
                }
                case ObjType::Class: {
                    auto* c = static_cast<ObjClass*>(object);
                    appendLiteral(text, "C ");
                    if (c->name) text.append(c->name->chars(), c->name->length);
                    break;
                }
                default:
                    appendLiteral(text, "<native fn>");
                    break;
            }
        } else if (is_true(v)) {
            appendLiteral(text, "true");
        } else if (is_false(v)) {
            appendLiteral(text, "false");
        } else {
            appendLiteral(text, "nil");
        }
        text += '\n';
    }

    bool lineInfo = (flags_ & kProgramFlagNoLineInfo) == 0;
    appendLiteral(text, "LN ");
    // Without line information the section stays, with a count of 0. The debug mappings below are
    // made either way.
    appendDecimal(text, lineInfo ? chunk.line_count : 0);
    text += '\n';
    if (lineInfo) {
        for (uint16_t i = 0; i < chunk.line_count; ++i) {
            appendDecimal(text, chunk.lines[i].line);
            text += ' ';
            appendDecimal(text, chunk.lines[i].count);
            text += '\n';
        }
    }
    text += '\n';
    put(text);

    debug_->beginFunction(id, function->name ? name : std::string("<main>"));
    int offset = 0;
    for (uint16_t i = 0; i < chunk.line_count; ++i) {
        if (!scriptSourceMap) {
            debug_->addMappings(offset, chunk.lines[i].count, chunk.lines[i].line);
            offset += chunk.lines[i].count;
            continue;
        }
        for (uint16_t k = 0; k < chunk.lines[i].count; ++k) {
            auto it = scriptSourceMap->find(offset);
            if (it != scriptSourceMap->end()) debug_->setFileIndex(it->second);
            debug_->addMapping(offset, chunk.lines[i].line);
            ++offset;
        }
    }
    debug_->endFunction();
}

void ProgramWriter::computeHash(uint8_t digest[32]) {
    std::memset(digest, 0, 32);
    const bool wasHashing = hashing_;
    hashing_ = false;  // what comes now (the header) is not code
    // With nothing hashed the digest stays all zeros.
    if (!wasHashing || hashedBytes_ == 0) return;
    if (!sha256_final(&sha_, digest)) {
        std::memset(digest, 0, 32);
        std::printf("Error: No se pudo leer el contenido del archivo para el hash\n");
        failed_ = true;
        return;
    }
    const long length = static_cast<long>(hashedBytes_);
    std::string hex;
    static const char kHex[] = "0123456789abcdef";
    for (int i = 0; i < 32; ++i) {
        hex += kHex[digest[i] >> 4];
        hex += kHex[digest[i] & 15];
        if (i % 4 == 3 && i != 31) hex += ' ';
    }
    std::printf("Hash SHA-256 del programa (%ld bytes): %s\n", length, hex.c_str());
}

void ProgramWriter::rewriteHeader() {
    long end = std::ftell(file_);
    ProgramHeader header;
    header.flags = flags_;
    header.compile_time = static_cast<uint32_t>(std::time(nullptr));
    header.program_size = static_cast<uint32_t>(end - codePos_);
    header.function_count = functionCount_;
    // Must run before the put below, because it stops the hashing that would otherwise take in the
    // header.
    computeHash(header.digest.data());
    auto bytes = encode_program_header(header);
    if (std::fseek(file_, headerPos_, SEEK_SET) != 0) writeFailed();
    put(bytes.data(), bytes.size());
    if (std::fseek(file_, end, SEEK_SET) != 0) writeFailed();
}

void ProgramWriter::removeTemporaries() {
    if (!tempPath_.empty()) unlink(tempPath_.c_str());
    if (!debugTempPath_.empty()) unlink(debugTempPath_.c_str());
    tempPath_.clear();
    debugTempPath_.clear();
}

bool ProgramWriter::close() {
    if (!active_) return false;
    active_ = false;
    if (file_ && headerWritten_) rewriteHeader();
    if (file_) {
        // The data is forced to disk before the rename, so that a crash is less likely to leave
        // the final name on incomplete contents.
        if (std::fflush(file_) != 0 || fsync(fileno(file_)) != 0) writeFailed();
        if (std::fclose(file_) != 0) writeFailed();
        file_ = nullptr;
    }
    // An empty tempPath_ means open() already reported the failure. EIO stands in when no errno
    // was kept, as after a hashing failure.
    if (failed_ && !tempPath_.empty())
        addGeneralError("ProgramWriter", "Cannot write the output file: " + outputPath_ + " (" +
                                             std::strerror(writeError_ ? writeError_ : EIO) + ")");

    bool published = false;
    if (debug_) {
        const std::string target = debug_->path();
        if (!debugTempPath_.empty()) {
            if (!debug_->writeFile()) {
                failed_ = true;
                addGeneralError("ProgramWriter", "Cannot write the debug file: " + target);
            }
        } else {
            std::fprintf(stderr, "Error: No se pudo abrir el archivo para escritura: %s\n", target.c_str());
            failed_ = true;
            addGeneralError("ProgramWriter", "Cannot create the debug file: " + target);
        }
        // errorList also holds errors from outside this writer, so a program that had any is not
        // published.
        if (!failed_ && errorList.empty()) {
            // rename replaces an existing output in one step. Clearing the path afterwards tells
            // removeTemporaries() that nothing is left to delete.
            if (std::rename(tempPath_.c_str(), outputPath_.c_str()) == 0) {
                tempPath_.clear();
                if (std::rename(debugTempPath_.c_str(), target.c_str()) == 0) {
                    debugTempPath_.clear();
                    published = true;
                } else {
                    failed_ = true;
                    addGeneralError("ProgramWriter", "Cannot move the debug file into place: " + target);
                }
            } else {
                failed_ = true;
                addGeneralError("ProgramWriter", "Cannot move the output file into place: " + outputPath_);
            }
        }
        debug_.reset();
    }
    removeTemporaries();
    return published;
}

// Drops the work without a report. Files already at the target paths stay as they were, since only
// temporaries were written.
void ProgramWriter::abandon() {
    active_ = false;
    if (file_) {
        std::fclose(file_);
        file_ = nullptr;
    }
    debug_.reset();
    removeTemporaries();
}
