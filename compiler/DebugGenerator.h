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
    void endFunction();

    // Finishes an open entry and writes the file. False when it cannot be
    // written (then no file is left at the path).
    bool writeFile();

    const std::string& path() const { return path_; }
    // Where writeFile writes; the path unless redirected (the program writer
    // writes to a temporary file beside the target and moves it on success).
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

    std::string path_;
    std::string writePath_;
    int64_t timestamp_ = 0;
    std::string functionsText_;  // the finished entries of "functions", comma-separated
    unsigned functionCount_ = 0;
    std::vector<std::string> sources_;
    bool entryOpen_ = false;
    uint32_t entryId_ = 0;
    std::string entryName_;
    std::vector<Mapping> mappings_;
    std::vector<std::vector<Local>> locals_;  // [0] the script's, then nested functions
    int currentFile_ = -1;
};
