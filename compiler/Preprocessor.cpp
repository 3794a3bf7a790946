/*
 * Follows the import and use clauses from the main file and appends files and modules to units_
 * after what they depend on. run() reads the main file and gives it to processFile, whose loop
 * pulls tokens; enterImport opens a nested file as a new level, and parseUse adds modules.
 * importStack_ and onStack_ hold the chain of files now being scanned and must change together,
 * while fileUnits_ holds the finished ones. Scans that reached the end of their file stay in
 * scans_ until releaseTokens.
 */
#include "Preprocessor.h"

#include "Diagnostics.h"
#include "KVScanner.h"

#include "core/native.h"
#include "platform/regular_file.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <iterator>
#include <memory>

namespace fs = std::filesystem;

namespace {

std::string slashes(std::string text) {
    for (char& c : text)
        if (c == '\\') c = '/';
    return text;
}

// A drive letter counts only with its separator: "C:/x" is absolute, "C:x" is not. The size test
// comes first so that path[2] exists, and the cast keeps a negative char out of isalpha.
bool isAbsolutePath(const std::string& path) {
    if (path.size() >= 3 && std::isalpha(static_cast<unsigned char>(path[0])) && path[1] == ':' &&
        (path[2] == '/' || path[2] == '\\'))
        return true;
    return !path.empty() && (path[0] == '/' || path[0] == '\\');
}

// "a/b/c.kvo" gives "a/b" and "c.kvo" gives ".". A slash at position 0 needs its own case, since
// the cut would leave an empty string.
std::string parentFolder(const std::string& path) {
    size_t slash = path.find_last_of("/\\");
    if (slash == std::string::npos) return ".";
    if (slash == 0) return "/";
    return path.substr(0, slash);
}

bool isRegularFile(const std::string& path) {
    std::error_code ec;
    return fs::is_regular_file(fs::path(path), ec);
}

}  // namespace

bool readTextFile(const std::string& path, std::string& text, std::string* reason) {
    // A regular file only, up to the bound: a FIFO would block the build, a
    // link to /dev/zero or a huge sparse file would fill the memory.
    std::string raw;
    int error = 0;
    const FileReadStatus status = read_regular_file(path.c_str(), kMaxSourceBytes, raw, &error);
    if (status != FileReadStatus::Ok) {
        if (reason) *reason = file_read_reason(status, error, kMaxSourceBytes);
        return false;
    }
    // CR LF becomes LF; a lone CR stays. The copy starts at the first CR.
    size_t n = std::min(raw.find('\r'), raw.size());
    // n is the write position and never passes i, so the text is compacted in place. For "a\r\nb"
    // n starts at 1, the CR at 1 is skipped, LF and b move to 1 and 2, and the size becomes 3.
    // Without a CR the loop does not run.
    for (size_t i = n; i < raw.size(); ++i) {
        if (raw[i] == '\r' && i + 1 < raw.size() && raw[i + 1] == '\n') continue;
        raw[n++] = raw[i];
    }
    raw.resize(n);
    text = std::move(raw);
    return true;
}

std::string impliedModules(const std::string& moduleName) {
    if (moduleName == "Display") return "use Draw\n";
    if (moduleName == "Draw") return "use Bitmap\n";
    return "";
}

// The test is case-sensitive, and a bare ".kvo" does not count as having the extension: it becomes
// ".kvo.kvo".
std::string addSourceExtension(const std::string& name) {
    if (name.size() > 4 && name.compare(name.size() - 4, 4, ".kvo") == 0) return name;
    return name + ".kvo";
}

// Different spellings of one file must give one result, because the import stack and fileUnits_
// compare these strings. With base "/p", "/p/lib/../a.kvo" gives "a.kvo". When links cannot be
// resolved, the path is only normalised as text.
std::string relativePath(const std::string& path, const std::string& base) {
    std::error_code ec;
    fs::path p = fs::weakly_canonical(fs::path(slashes(path)), ec);
    if (ec) p = fs::absolute(fs::path(slashes(path))).lexically_normal();
    fs::path b = fs::weakly_canonical(fs::path(slashes(base)), ec);
    if (ec) b = fs::absolute(fs::path(slashes(base))).lexically_normal();
    fs::path relative = p.lexically_relative(b);
    // No relative path (another root): the file is named by its full path.
    if (relative.empty()) return slashes(p.generic_string());
    return slashes(relative.generic_string());
}

int findNativeModule(const std::string& name) { return native_module_index(name.data(), name.size()); }

std::string Preprocessor::readSource(const std::string& path) {
    std::string text, reason;
    if (!readTextFile(path, text, &reason)) {
        addErrorWithDetail("Preprocessor", "Error opening the file: ", path + " (" + reason + ")");
        return "";
    }
    // A readable file with no text also gives an empty string, but without a report.
    return text;
}

bool Preprocessor::hasModuleUnit(const std::string& name) const {
    for (const SourceUnit& unit : units_)
        if (unit.module == 1 && unit.path == name) return true;
    return false;
}

bool Preprocessor::hasFileUnit(const std::string& unitPath) const { return fileUnits_.count(unitPath) != 0; }

bool Preprocessor::onImportStack(const std::string& unitPath) const { return onStack_.count(unitPath) != 0; }

bool Preprocessor::run(const std::string& mainFile, const std::string& projectRoot) {
    std::printf("[1] Dependency Verification:\n");
    std::printf("    - [%s]\n", mainFile.c_str());
    std::string fullPath;
    std::string unitPath;
    if (isAbsolutePath(mainFile)) {
        fullPath = slashes(mainFile);
        unitPath = relativePath(fullPath, projectRoot);
    } else {
        fullPath = projectRoot + "/" + mainFile;
        unitPath = mainFile;
    }
    std::string text = readSource(fullPath);
    if (text.empty()) return false;
    // The stack takes the canonical path even where unitPath is the name as given, because
    // enterImport looks up canonical paths. For "./main.kvo" the entry is "main.kvo", so an import
    // leading back to it is recognised.
    importStack_.push_back(relativePath(fullPath, projectRoot));
    onStack_.insert(importStack_.back());
    const DiagnosticMark mark = markDiagnostics();
    TokenTape tokens;
    processFile(fullPath, text, projectRoot, &tokens);
    nameFileSince(mark, unitPath);
    importStack_.clear();
    onStack_.clear();
    // The main file comes last, after the units its scan added. keepScan moves the text and tokens
    // away, so nothing may use them afterwards.
    units_.push_back(SourceUnit{0, unitPath, ""});
    fileUnits_.insert(unitPath);
    keepScan(unitPath, std::move(text), std::move(tokens));
    // errorList is shared, so an error reported before this call also gives false.
    return errorList.empty();
}

void Preprocessor::keepScan(const std::string& unitPath, std::string text, TokenTape tokens) {
    // A scan that stopped short of the end is of no use to the parser.
    if (tokens.endsWithEndOfFile()) scans_[unitPath] = Scan{std::move(text), std::move(tokens), false};
}

// The whole text is compared, so tokens are never given for a changed source. Later insertions
// into scans_ do not move the tape the pointer refers to.
const TokenTape* Preprocessor::tokensOf(const std::string& unitPath, std::string_view text) const {
    auto found = scans_.find(unitPath);
    if (found == scans_.end() || found->second.taken || found->second.text != text) return nullptr;
    return &found->second.tokens;
}

const TokenTape* Preprocessor::takeScan(const std::string& unitPath, std::string& text) {
    auto found = scans_.find(unitPath);
    if (found == scans_.end() || found->second.taken) return nullptr;
    text = std::move(found->second.text);
    // Its text is gone: tokensOf no longer answers for it.
    found->second.taken = true;
    return &found->second.tokens;
}

// One imported file whose scan is in progress.
struct ImportLevel {
    std::string fileName;  // full path, for messages and relative imports
    std::string unitPath;
    std::string text;
    TokenTape tokens;
    KVScanner scanner;
    DiagnosticMark mark;
};

// The files being scanned are kept in a list of levels rather than on the C
// stack, so a chain of imports of any length cannot overflow it; the chain is
// still bounded, and the import that passes the bound is reported.
void Preprocessor::processFile(const std::string& fileName, const std::string& text,
                               const std::string& projectRoot, TokenTape* tape) {
    KVScanner outer;
    outer.setSource(text);
    if (tape) tape->reserveFor(text.size());
    outer.recordTo(tape);
    // Held by pointer because each scanner was given the address of its level's tokens, which must
    // not move when this vector grows.
    std::vector<std::unique_ptr<ImportLevel>> levels;
    for (;;) {
        // Chosen again on each pass: after a push the next token comes from the imported file,
        // after a pop from the importer, just behind the file name.
        KVScanner& scanner = levels.empty() ? outer : levels.back()->scanner;
        const std::string& file = levels.empty() ? fileName : levels.back()->fileName;
        scanner.nextToken();
        bool ended = scanner.token.type == TOKEN_EOF;
        if (scanner.token.type == TOKEN_IMPORT) {
            scanner.nextToken();
            if (scanner.token.type != TOKEN_STRING) {
                addError(scanner.token, "Preprocesor", "In " + file + " expected filename in import");
                // The token in place of the file name may be the end itself. It is already
                // consumed, so the end must be noted here or the loop would read past it.
                ended = scanner.token.type == TOKEN_EOF;
            } else if (auto level = enterImport(file, scanner.token, projectRoot)) {
                levels.push_back(std::move(level));
                continue;
            }
        } else if (scanner.token.type == TOKEN_USE) {
            scanner.nextToken();
            if (scanner.token.type == TOKEN_IDENT) {
                if (!parseUse(scanner, projectRoot, file))
                    addGeneralError("Preprocesor", "In " + file + " failed to process 'use' clause");
            } else {
                addError(scanner.token, "Preprocesor", "In " + file + " expected module name in 'use' clause");
                ended = scanner.token.type == TOKEN_EOF;
            }
        }
        if (!ended) continue;
        if (levels.empty()) return;
        ImportLevel& done = *levels.back();
        // A file becomes a unit only at its own end, when its imports are already listed: main
        // importing a, and a importing b, gives b, a, main. done refers into levels, so the pop
        // must come last.
        nameFileSince(done.mark, done.unitPath);
        leaveImport();
        units_.push_back(SourceUnit{0, done.unitPath, ""});
        fileUnits_.insert(done.unitPath);
        keepScan(done.unitPath, std::move(done.text), std::move(done.tokens));
        levels.pop_back();
    }
}

std::unique_ptr<ImportLevel> Preprocessor::enterImport(const std::string& fileName, const Token& nameToken,
                                                       const std::string& projectRoot) {
    // Either separator may be written; the disk takes '/'.
    std::string name = slashes(addSourceExtension(nameToken.text));
    // A relative name starts from the importing file's folder, not the project root: "b" in
    // "/p/lib/a.kvo" means "/p/lib/b.kvo".
    std::string fullPath = isAbsolutePath(name) ? slashes(name) : parentFolder(fileName) + "/" + name;
    if (!isRegularFile(fullPath)) {
        addError(nameToken, "Preprocesor", "Fatal Error: Imported file not found: " + fullPath);
        return nullptr;
    }
    std::string unitPath = relativePath(fullPath, projectRoot);
    std::printf("    - [%s]\n", unitPath.c_str());
    // A file still being scanned is not in fileUnits_ yet, so without this test a cycle would be
    // entered repeatedly until the depth bound.
    if (onImportStack(unitPath)) {
        addError(nameToken, "Preprocesor",
                 "In " + fileName + ", circular import: '" + unitPath +
                     "' imports this file, directly or through other imports");
        return nullptr;
    }
    // A file imported by two others is listed once; the second import is no error.
    if (hasFileUnit(unitPath)) return nullptr;
    // The main file is the first entry of the stack.
    if (importStack_.size() > kMaxImportDepth) {
        // The 12000th nested import meets 12000 entries, main file included, and passes; the next
        // meets 12001 and is refused.
        addError(nameToken, "Preprocesor",
                 "In " + fileName + ", the import of '" + unitPath + "' is nested too deeply (more than " +
                     std::to_string(kMaxImportDepth) + " files in one chain of imports)");
        return nullptr;
    }
    std::string imported = readSource(fullPath);
    if (imported.empty()) return nullptr;
    auto level = std::make_unique<ImportLevel>();
    level->fileName = fullPath;
    level->unitPath = unitPath;
    level->text = std::move(imported);
    level->tokens.reserveFor(level->text.size());
    level->scanner.setSource(level->text);
    level->scanner.recordTo(&level->tokens);
    level->mark = markDiagnostics();
    importStack_.push_back(unitPath);
    onStack_.insert(std::move(unitPath));
    return level;
}

void Preprocessor::leaveImport() {
    // The entry is erased through back(), so this must precede the pop.
    onStack_.erase(importStack_.back());
    importStack_.pop_back();
}

// Expects the first module name as the current token and, on success, leaves the last name
// current. What follows is only peeked at, so processFile still sees an import or use that comes
// next.
bool Preprocessor::parseUse(KVScanner& scanner, const std::string& projectRoot, const std::string& fileName) {
    for (;;) {
        std::string name = scanner.token.text;
        if (!hasModuleUnit(name)) {
            std::string implied = impliedModules(name);
            // The implied clause is scanned before the module itself is added, so "use Display"
            // lists Bitmap, Draw, Display. This recurses through processFile, without a tape.
            if (!implied.empty()) processFile(name, implied, projectRoot);
            // The implied scan may have added it already.
            if (!hasModuleUnit(name)) units_.push_back(SourceUnit{1, name, implied});
        }
        if (scanner.peekToken().type != TOKEN_COMMA) return true;
        scanner.nextToken();
        if (scanner.peekToken().type != TOKEN_IDENT) {
            // The comma is consumed but the wrong token is not; processFile reads it next.
            addGeneralError("Preprocesor",
                            "In " + fileName + " an identifier was expected after the comma in the 'use' clause");
            return false;
        }
        scanner.nextToken();
    }
}
