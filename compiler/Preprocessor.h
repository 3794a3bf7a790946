// Phase 1: follows the import and use clauses of the main file and lists the
// source files and native modules the program needs, dependencies first.
// Works on a bare scanner's tokens; builds no trees.
#pragma once

#include "TokenTape.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <memory>
#include <unordered_map>
#include <unordered_set>
#include <vector>

class KVScanner;
struct ImportLevel;
struct Token;

struct SourceUnit {
    uint8_t module;    // 1: a native module named by use; 0: a source file
    std::string path;  // file: relative to the project root, '/' separators; module: its name
    std::string text;  // module: the source it brings with it; file: empty
};

class Preprocessor {
public:
    // Files in one chain of imports below the main file, at most.
    static constexpr std::size_t kMaxImportDepth = 12000;

    bool run(const std::string& mainFile, const std::string& projectRoot);
    // tape, when given, receives every token of the text.
    void processFile(const std::string& fileName, const std::string& text, const std::string& projectRoot,
                     TokenTape* tape = nullptr);
    bool parseUse(KVScanner& scanner, const std::string& projectRoot, const std::string& fileName);
    // Whole file with CR LF read as LF; empty (after reporting) when unreadable.
    std::string readSource(const std::string& path);
    bool hasModuleUnit(const std::string& name) const;

    const std::vector<SourceUnit>& units() const { return units_; }
    // The tokens of a source file's unit as run() scanned them, when text is
    // what it scanned; nullptr otherwise.
    const TokenTape* tokensOf(const std::string& unitPath, std::string_view text) const;
    // Moves the text of a source file's unit that run() read and scanned whole
    // into `text` and gives its tokens (kept until releaseTokens); nullptr,
    // and text untouched, when it kept none.
    const TokenTape* takeScan(const std::string& unitPath, std::string& text);
    void releaseTokens() { scans_.clear(); }

private:
    // The level that scans the file a string token names, or nullptr when
    // it is not to be scanned (reported, already a unit, or empty).
    std::unique_ptr<ImportLevel> enterImport(const std::string& fileName, const Token& nameToken,
                                             const std::string& projectRoot);
    void leaveImport();
    bool onImportStack(const std::string& unitPath) const;
    bool hasFileUnit(const std::string& unitPath) const;

    struct Scan {
        std::string text;
        TokenTape tokens;
        bool taken = false;  // its text moved out by takeScan
    };
    void keepScan(const std::string& unitPath, std::string text, TokenTape tokens);

    std::vector<SourceUnit> units_;
    std::unordered_map<std::string, Scan> scans_;  // by unit path
    std::vector<std::string> importStack_;
    std::unordered_set<std::string> onStack_;    // importStack_'s entries
    std::unordered_set<std::string> fileUnits_;  // paths of the file units
};

// The use clause a module brings for the modules it needs ("Display" needs
// Draw, "Draw" needs Bitmap); empty for every other name.
std::string impliedModules(const std::string& moduleName);
std::string addSourceExtension(const std::string& name);
// path relative to base, both made weakly canonical; '/' separators.
std::string relativePath(const std::string& path, const std::string& base);
int findNativeModule(const std::string& name);
// The largest source file read.
constexpr long kMaxSourceBytes = 64L << 20;
// Reads a regular file of at most kMaxSourceBytes whole in text mode (CR LF
// as LF). False when it cannot be read, with the reason.
bool readTextFile(const std::string& path, std::string& text, std::string* reason = nullptr);
