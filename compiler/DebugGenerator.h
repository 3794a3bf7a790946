// Debug-information writer: the single-line JSON file (.kxd) beside a compiled
// program that maps every bytecode byte to a source file and line and lists the
// local variables of each function with the code range in which they live.
//
// The program writer owns one generator per compilation. The code generator
// feeds it through the writer's debugGenerator():
//   - setFileIndex(addSource(file)) when it starts a function or a top-level
//     statement from another file;
//   - openLocals() when it starts compiling a nested function (the script's
//     list always exists), then addLocal/endLocal for that function's locals.
// The writer calls beginFunction/addMapping/endFunction for each function it
// writes; endFunction takes the locals of the innermost open function.
#pragma once

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

class DebugGenerator {
public:
    // Starts the file {"header", "sources": [], "functions": []} stamped now.
    explicit DebugGenerator(std::string path);
    ~DebugGenerator();
    DebugGenerator(const DebugGenerator&) = delete;
    DebugGenerator& operator=(const DebugGenerator&) = delete;

    // Index of the name in "sources" (appended when new), or -1 when the name
    // does not end in ".kvo" exactly.
    int addSource(const std::string& fileName);
    void setFileIndex(int index);
    int fileIndex() const { return currentFile_; }

    // Starts the local list of a function whose compilation begins.
    void openLocals();
    void addLocal(int index, int scopeDepth, const std::string& name, int startOffset);
    // Ends the first matching record that is still open; no match, no change.
    void endLocal(int index, int scopeDepth, const std::string& name, int endOffset);

    void beginFunction(uint32_t id, const std::string& name);
    void addMapping(int offset, int line);
    // addMapping for each of count offsets from first on, all on line.
    void addMappings(int first, int count, int line);
    void endFunction();

    // Finishes an open entry and writes the file. False when it cannot be
    // written (then no file is left at the path).
    bool writeFile();

    const std::string& path() const { return path_; }
    // Where writeFile writes; the path unless redirected (the program writer
    // writes to a temporary file beside the target and moves it on success).
    // Into a redirected path the finished entries go as they come, so that a
    // large program's file is never held whole in memory; the owner removes
    // that file when the compilation fails.
    void setWritePath(std::string path) { writePath_ = std::move(path); }
    std::size_t sourceCount() const { return sources_.size(); }

private:
    struct Mapping {
        int offset;
        int line;
        uint16_t fileIndex;
    };
    struct Local {
        int index;
        int scopeDepth;
        std::string name;
        int startOffset;
        int endOffset;
    };

    // Text written in place: a record is stored straight into it, with no
    // copy through a batch and no zero-filling of the room it is given.
    class Text {
    public:
        const char* data() const { return data_.get(); }
        std::size_t size() const { return size_; }
        void clear() { size_ = 0; }
        // At least n bytes of room at the end; write there, then end(at).
        char* room(std::size_t n) {
            if (capacity_ - size_ < n) grow(n);
            return data_.get() + size_;
        }
        void end(const char* at) { size_ = static_cast<std::size_t>(at - data_.get()); }
        template <std::size_t N>
        Text& operator<<(const char (&text)[N]) {
            char* at = room(N - 1);
            std::memcpy(at, text, N - 1);
            size_ += N - 1;
            return *this;
        }
        Text& number(std::int64_t value);
        // As a JSON string, quoted and escaped.
        Text& quoted(const std::string& text);

    private:
        void grow(std::size_t n);
        std::unique_ptr<char[]> data_;
        std::size_t size_ = 0;
        std::size_t capacity_ = 0;
    };

    std::string headText() const;
    // Sends the entry text held so far to the spill file once it reaches
    // kSpillSize, also in the middle of an entry: the file is the text in
    // order, wherever it was cut.
    void spillIfFull();
    void spill();

    std::string path_;
    std::string writePath_;
    int64_t timestamp_ = 0;
    Text functionsText_;  // the finished entries of "functions" not yet spilled, comma-separated
    std::FILE* spillFile_ = nullptr;  // writePath_ once entries went to it
    std::string spilledHead_;         // what the spill file starts with
    std::size_t spilledBytes_ = 0;    // entry text in the spill file, after its head
    bool spillFailed_ = false;        // a write to the spill file failed
    bool spillOff_ = false;           // the spill file could not be opened
    unsigned functionCount_ = 0;
    std::vector<std::string> sources_;
    bool entryOpen_ = false;
    uint32_t entryId_ = 0;
    std::string entryName_;
    std::vector<Mapping> mappings_;
    std::vector<std::vector<Local>> locals_;  // [0] the script's, then nested functions
    int currentFile_ = -1;
};
