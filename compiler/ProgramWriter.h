// Compiled program writer (.kxr): the header and marker of core/program_file.h,
// then one text record per function with its raw bytecode.
//
// Order of calls (the driver opens and closes; the code generator's output
// forwards the rest):
//   ProgramWriter w;  w.open(outputPath);          // also creates the debug generator
//   ... w.writeRecordTag(kind); w.writeFunction(fn, ownerName);   per function
//   ... w.writeFunction(script, "<NULL>", &sourceMap);            the script, last
//   w.close();
//
// Both files are written to temporary files beside their targets and moved
// into place by close() only when every write succeeded and the error list
// is empty; otherwise close() (or abandon()) removes the temporary files and
// leaves whatever stood at the targets untouched. A file that cannot be opened
// or written adds an error to the list, so the compilation fails.
#pragma once

#include "DebugGenerator.h"

#include "core/object.h"
#include "core/program_file.h"
#include "core/sha256.h"

#include <array>
#include <cstdint>
#include <cstdio>
#include <map>
#include <memory>
#include <string>
#include <vector>

// Appends the value to the chunk's constant table and returns its index.
// Capacity 8, then doubling, through ReallocAlloc; no search, no limit.
int addConstant(Chunk* chunk, Value value);

// Record tags of writeRecordTag.
enum RecordKind : int {
    RECORD_FUNCTION = 0,
    RECORD_INITIALIZER = 1,
    RECORD_METHOD = 2,
    RECORD_SCRIPT = 3,
};

// Bytecode offset -> source-file index, filled for the script only.
using ScriptSourceMap = std::map<int32_t, int32_t>;

class ProgramWriter {
public:
    ProgramWriter() = default;
    ~ProgramWriter();  // closes an open writer
    ProgramWriter(const ProgramWriter&) = delete;
    ProgramWriter& operator=(const ProgramWriter&) = delete;

    // Opens the program at outputPath with the driver's switches and the
    // source names of its node range table.
    void open(const std::string& outputPath);
    // The same with explicit switches and debug source names.
    void open(const std::string& outputPath, const std::vector<std::string>& sourceNames,
              bool lineInfo);

    void enableDebugInfo(const std::string& sourceName);
    void writeRecordTag(int kind);
    // owner: the enclosing function's name, "<main>" for the script's
    // children, "<NULL>" for the script itself.
    void writeFunction(ObjFunction* function, const std::string& owner,
                       const ScriptSourceMap* scriptSourceMap = nullptr);

    // Finishes header, digest and debug file and moves both into place.
    // True when both files were published.
    bool close();
    // Finishes nothing, publishes nothing, removes the temporary files.
    void abandon();

    // The digest of the code written since the header, printed as the
    // console shows it.
    void computeHash(uint8_t digest[32]);

    bool isOpen() const { return file_ != nullptr; }
    // False once an open or write of either file has failed.
    bool ok() const { return !failed_; }
    uint32_t functionCount() const { return functionCount_; }
    uint32_t idOf(const ObjFunction* function) const;  // 0 when not written
    const std::string& outputPath() const { return outputPath_; }
    const std::string& debugPath() const;
    DebugGenerator* debugGenerator() { return debug_.get(); }

    // The output path up to the last '.' of its file name, then ".kxd";
    // never the output path itself.
    static std::string debugFileName(const std::string& outputPath);

private:
    void writeFailed();
    void put(const void* data, std::size_t size);
    void put(const std::string& text) { put(text.data(), text.size()); }
    void writeHeader();
    void rewriteHeader();
    void removeTemporaries();

    std::FILE* file_ = nullptr;
    std::unique_ptr<char[]> fileBuffer_;  // file_'s, until it is closed
    // The code is hashed as it is written rather than read back at the end.
    Sha256 sha_{};
    bool hashing_ = false;
    uint64_t hashedBytes_ = 0;
    std::string outputPath_;
    std::string tempPath_;       // the program while it is written
    std::string debugTempPath_;  // the debug file while it is written
    std::unique_ptr<DebugGenerator> debug_;
    // Function to record id, open addressing: the prime-sized buckets of a
    // standard map divided on every access of a few thousand functions.
    class FunctionIds {
    public:
        void clear();
        void set(const ObjFunction* function, uint32_t id);
        uint32_t get(const ObjFunction* function) const;  // 0 when not set

    private:
        struct Slot {
            const ObjFunction* function;
            uint32_t id;
        };
        std::size_t slotOf(const ObjFunction* function) const;
        void grow();
        std::vector<Slot> slots_;  // a power of two of them, or none
        std::size_t used_ = 0;
        unsigned shift_ = 64;
    };
    FunctionIds ids_;
    long headerPos_ = 0;
    long codePos_ = 0;
    uint32_t functionCount_ = 0;
    uint8_t flags_ = 0;
    bool headerWritten_ = false;
    bool failed_ = false;
    int writeError_ = 0;
    bool active_ = false;
};
