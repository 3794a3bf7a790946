#include "DebugGenerator.h"

#include "ConsoleText.h"
#include "json/json_tree.h"

#include <charconv>
#include <cstdio>
#include <cstring>
#include <cstdlib>
#include <ctime>

#include <unistd.h>

namespace {

// The file is the single-line form of the JSON tree writer ("{ "a": 1, "b": [] }"),
// written straight into one string: a tree node per mapping made large programs
// spend most of their compile time in the allocator.
void appendString(std::string& out, const std::string& text) {
    out += '"';
    char escaped[6];
    for (unsigned char c : text) out.append(escaped, json_tree_escape_byte(c, escaped));
    out += '"';
}

void appendInt(std::string& out, int64_t value) {
    char digits[24];
    auto [end, ec] = std::to_chars(digits, digits + sizeof digits, value);
    out.append(digits, ec == std::errc() ? end : digits);
}

template <std::size_t N>
char* put(char* at, const char (&text)[N]) {
    std::memcpy(at, text, N - 1);
    return at + N - 1;
}

// The decimal text of a code offset; one more than the last is counted on
// in place.
struct OffsetDigits {
    char digits[16] = {};
    std::size_t length = 0;
    int value = -1;

    void set(int to) {
        if (length > 0 && value >= 0 && static_cast<long long>(to) == value + 1LL) {
            next();
            return;
        }
        length = static_cast<std::size_t>(std::to_chars(digits, digits + sizeof digits, to).ptr - digits);
        value = to;
    }
    // One more than the last.
    void next() {
        std::size_t i = length;
        while (i > 0 && digits[i - 1] == '9') digits[--i] = '0';
        if (i > 0) {
            ++digits[i - 1];
        } else {
            std::memmove(digits + 1, digits, length++);
            digits[0] = '1';
        }
        ++value;
    }
};

void appendKey(std::string& out, const char* key) {
    out += '"';
    out += key;
    out += "\": ";
}

}  // namespace

DebugGenerator::DebugGenerator(std::string path)
    : path_(std::move(path)), writePath_(path_), timestamp_(static_cast<int64_t>(std::time(nullptr))) {
    locals_.emplace_back();
}

DebugGenerator::~DebugGenerator() {
    if (spillFile_) std::fclose(spillFile_);
}

namespace {
// Entry text kept before it goes to the spill file: large enough for few
// writes, small enough to stay in cache.
constexpr std::size_t kSpillSize = 256 * 1024;
}  // namespace

int DebugGenerator::addSource(const std::string& fileName) {
    size_t dot = fileName.find_last_of('.');
    if (dot == std::string::npos || fileName.compare(dot, std::string::npos, ".kvo") != 0) return -1;
    for (size_t i = 0; i < sources_.size(); ++i)
        if (sources_[i] == fileName) return static_cast<int>(i);
    sources_.push_back(fileName);
    return static_cast<int>(sources_.size() - 1);
}

void DebugGenerator::setFileIndex(int index) { currentFile_ = index; }

void DebugGenerator::openLocals() { locals_.emplace_back(); }

void DebugGenerator::addLocal(int index, int scopeDepth, const std::string& name, int startOffset) {
    locals_.back().push_back(Local{index, scopeDepth, name, startOffset, 0});
}

void DebugGenerator::endLocal(int index, int scopeDepth, const std::string& name, int endOffset) {
    for (Local& local : locals_.back()) {
        if (local.index == index && local.scopeDepth == scopeDepth && local.name == name &&
            local.endOffset == 0) {
            local.endOffset = endOffset;
            return;
        }
    }
}

void DebugGenerator::beginFunction(uint32_t id, const std::string& name) {
    if (entryOpen_) endFunction();
    entryId_ = id;
    entryName_ = name;
    mappings_.clear();
    entryOpen_ = true;
    std::string text = "DebugGenerator: Iniciando función ";
    appendText(text, name);
    text += " (ID: ";
    appendDecimal(text, id);
    text += ")\n";
    writeConsole(text);
}

void DebugGenerator::addMapping(int offset, int line) {
    if (!entryOpen_) {
        std::fprintf(stderr, "Error: Intentando añadir mapeo sin función activa\n");
        return;
    }
    if (currentFile_ < 0 || currentFile_ >= static_cast<int>(sources_.size())) {
        std::fprintf(stderr, "Error: Índice de archivo inválido: %d\n", currentFile_);
        currentFile_ = 0;
    }
    mappings_.push_back(Mapping{offset, line, static_cast<uint16_t>(currentFile_)});
}

void DebugGenerator::addMappings(int first, int count, int line) {
    if (count <= 0) return;
    addMapping(first, line);
    if (!entryOpen_) {
        for (int k = 1; k < count; ++k) addMapping(first + k, line);
        return;
    }
    // The checks of addMapping hold for the rest of the run.
    const auto file = static_cast<uint16_t>(currentFile_);
    for (int k = 1; k < count; ++k) mappings_.push_back(Mapping{first + k, line, file});
}

void DebugGenerator::endFunction() {
    if (!entryOpen_) return;
    std::vector<Local> locals = std::move(locals_.back());
    if (locals_.size() > 1)
        locals_.pop_back();
    else
        locals_.back().clear();

    Text& out = functionsText_;
    if (functionCount_++)
        out << ", { ";
    else
        out << "{ ";
    out << "\"id\": ";
    out.number(entryId_) << ", \"name\": ";
    out.quoted(entryName_) << ", \"mappings\": ";
    if (mappings_.empty()) out << "[]";
    // One record per code byte: the hot loop of the file. Offsets mostly
    // count up by one and runs of bytes share a line, so the offset's digits
    // are counted on in place and the text after them is reused.
    OffsetDigits offset;
    // Copied whole, of fixed sizes, and advanced by what they hold: a record
    // is a few stores into the text's room.
    char tail[64] = {};
    std::size_t tailLength = 0;
    const Mapping* tailOf = nullptr;
    constexpr std::size_t kRecordRoom = 16 + sizeof offset.digits + sizeof tail;
    // A run of records on one line with offsets counting up by one shares
    // its tail and gets its room at once.
    const std::size_t count = mappings_.size();
    for (std::size_t i = 0; i < count;) {
        const Mapping& m = mappings_[i];
        std::size_t end = i + 1;
        // (Digits are counted on in place only from a non-negative offset.)
        while (end < count && mappings_[end].line == m.line && mappings_[end].fileIndex == m.fileIndex &&
               mappings_[end - 1].offset >= 0 &&
               static_cast<long long>(mappings_[end].offset) == mappings_[end - 1].offset + 1LL)
            ++end;
        if (!tailOf || tailOf->line != m.line || tailOf->fileIndex != m.fileIndex) {
            char* p = put(tail, ", \"line\": ");
            p = std::to_chars(p, tail + sizeof tail, m.line).ptr;
            p = put(p, ", \"fileIndex\": ");
            p = std::to_chars(p, tail + sizeof tail, m.fileIndex).ptr;
            p = put(p, " }");
            tailLength = static_cast<std::size_t>(p - tail);
            tailOf = &m;
        }
        char* p = functionsText_.room((end - i) * kRecordRoom);
        offset.set(m.offset);
        p = i ? put(p, ", { \"offset\": ") : put(p, "[ { \"offset\": ");
        std::memcpy(p, offset.digits, sizeof offset.digits);
        p += offset.length;
        std::memcpy(p, tail, sizeof tail);
        p += tailLength;
        for (std::size_t k = i + 1; k < end; ++k) {
            offset.next();
            p = put(p, ", { \"offset\": ");
            std::memcpy(p, offset.digits, sizeof offset.digits);
            p += offset.length;
            std::memcpy(p, tail, sizeof tail);
            p += tailLength;
        }
        functionsText_.end(p);
        // A large function's records alone run to megabytes.
        if (functionsText_.size() >= kSpillSize) spillIfFull();
        i = end;
    }
    if (!mappings_.empty()) out << " ]";
    out << ", \"locals\": ";
    if (locals.empty()) out << "[]";
    for (std::size_t i = 0; i < locals.size(); ++i) {
        const Local& l = locals[i];
        if (i)
            out << ", { ";
        else
            out << "[ { ";
        out << "\"index\": ";
        out.number(l.index) << ", \"scopeDepth\": ";
        out.number(l.scopeDepth) << ", \"name\": ";
        out.quoted(l.name) << ", \"startOffset\": ";
        out.number(l.startOffset) << ", \"endOffset\": ";
        out.number(l.endOffset) << " }";
    }
    if (!locals.empty()) out << " ]";
    out << " }";

    std::string text = "DebugGenerator: Función ";
    appendText(text, entryName_);
    text += " añadida con ";
    appendDecimal(text, static_cast<long long>(mappings_.size()));
    text += " mapeos y ";
    appendDecimal(text, static_cast<long long>(locals.size()));
    text += " variables locales\n";
    writeConsole(text);
    entryOpen_ = false;
    mappings_.clear();
    spillIfFull();
}

void DebugGenerator::Text::grow(std::size_t n) {
    std::size_t capacity = capacity_ < 4096 ? 4096 : capacity_ * 2;
    if (capacity - size_ < n) capacity = size_ + n;
    std::unique_ptr<char[]> data(new char[capacity]);
    if (size_) std::memcpy(data.get(), data_.get(), size_);
    data_ = std::move(data);
    capacity_ = capacity;
}

DebugGenerator::Text& DebugGenerator::Text::number(std::int64_t value) {
    constexpr std::size_t kDigits = 24;
    char* at = room(kDigits);
    end(std::to_chars(at, at + kDigits, value).ptr);
    return *this;
}

DebugGenerator::Text& DebugGenerator::Text::quoted(const std::string& text) {
    // An escaped byte is at most six.
    char* at = room(2 + 6 * text.size());
    *at++ = '"';
    for (unsigned char c : text) at += json_tree_escape_byte(c, at);
    *at++ = '"';
    end(at);
    return *this;
}

void DebugGenerator::spillIfFull() {
    if (functionsText_.size() >= kSpillSize && writePath_ != path_ && !spillOff_) spill();
}

void DebugGenerator::spill() {
    if (!spillFile_) {
        spillFile_ = std::fopen(writePath_.c_str(), "wb+");
        // The entries stay in memory; writeFile tries again and reports.
        if (!spillFile_) {
            spillOff_ = true;
            return;
        }
        spilledHead_ = headText();
        if (std::fwrite(spilledHead_.data(), 1, spilledHead_.size(), spillFile_) != spilledHead_.size())
            spillFailed_ = true;
    }
    if (std::fwrite(functionsText_.data(), 1, functionsText_.size(), spillFile_) != functionsText_.size())
        spillFailed_ = true;
    spilledBytes_ += functionsText_.size();
    functionsText_.clear();
}

// Everything before the first entry of "functions".
std::string DebugGenerator::headText() const {
    std::string text = "{ ";
    appendKey(text, "header");
    text += "{ ";
    appendKey(text, "format");
    text += "\"KXRDEBUG\", ";
    appendKey(text, "language");
    text += "\"KIVO\", ";
    appendKey(text, "version");
    text += "1, ";
    appendKey(text, "timestamp");
    appendInt(text, timestamp_);
    text += " }, ";
    appendKey(text, "sources");
    if (sources_.empty()) text += "[]";
    for (std::size_t i = 0; i < sources_.size(); ++i) {
        text += i ? ", " : "[ ";
        appendString(text, sources_[i]);
    }
    if (!sources_.empty()) text += " ]";
    text += ", ";
    appendKey(text, "functions");
    text += functionCount_ == 0 ? "[]" : "[ ";
    return text;
}

bool DebugGenerator::writeFile() {
    if (entryOpen_) endFunction();
    const std::string head = headText();
    // The entries go to the file as they are, between the head and the tail.
    const std::string tail = functionCount_ == 0 ? " }" : " ] }";
    // The size the tree writer reported: its buffer, the closing NUL included.
    const std::size_t size = head.size() + spilledBytes_ + functionsText_.size() + tail.size() + 1;

    bool ok = !spillFailed_;
    bool rewritten = false;
    std::FILE* out = spillFile_;
    spillFile_ = nullptr;
    if (out && ok && head != spilledHead_) {
        // A source was added after entries went out: the file is written again
        // from its start.
        std::string entries(spilledBytes_, '\0');
        ok = std::fseek(out, static_cast<long>(spilledHead_.size()), SEEK_SET) == 0 &&
             std::fread(entries.data(), 1, entries.size(), out) == entries.size() &&
             std::fseek(out, 0, SEEK_SET) == 0 &&
             std::fwrite(head.data(), 1, head.size(), out) == head.size() &&
             std::fwrite(entries.data(), 1, entries.size(), out) == entries.size();
        rewritten = true;
    } else if (!out) {
        out = std::fopen(writePath_.c_str(), "wb");
        if (!out) {
            std::fprintf(stderr, "Error: No se pudo abrir el archivo para escritura: %s\n", path_.c_str());
            return false;
        }
        ok = std::fwrite(head.data(), 1, head.size(), out) == head.size();
    }
    ok = ok && std::fwrite(functionsText_.data(), 1, functionsText_.size(), out) == functionsText_.size() &&
         std::fwrite(tail.data(), 1, tail.size(), out) == tail.size();
    if (ok && rewritten)
        ok = std::fflush(out) == 0 && ftruncate(fileno(out), std::ftell(out)) == 0;
    if (std::fclose(out) != 0) ok = false;
    if (!ok) {
        std::remove(writePath_.c_str());
        std::fprintf(stderr, "Error: No se pudo escribir el archivo: %s\n", path_.c_str());
        return false;
    }
    std::printf("DebugGenerator: Archivo KXD escrito correctamente: %s\n", path_.c_str());
    std::printf("                Tamaño: %zu bytes\n", size);
    std::printf("                Funciones: %zu archivos, %u funciones\n", sources_.size(),
                functionCount_);
    return true;
}
