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

namespace fs = std::filesystem;

namespace {

std::string slashes(std::string text) {
    for (char& c : text)
        if (c == '\\') c = '/';
    return text;
}

bool isAbsolutePath(const std::string& path) {
    if (path.size() >= 3 && std::isalpha(static_cast<unsigned char>(path[0])) && path[1] == ':' &&
        (path[2] == '/' || path[2] == '\\'))
        return true;
    return !path.empty() && (path[0] == '/' || path[0] == '\\');
}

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

std::string addSourceExtension(const std::string& name) {
    if (name.size() > 4 && name.compare(name.size() - 4, 4, ".kvo") == 0) return name;
    return name + ".kvo";
}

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
    return text;
}

bool Preprocessor::hasModuleUnit(const std::string& name) const {
    for (const SourceUnit& unit : units_)
        if (unit.module == 1 && unit.path == name) return true;
    return false;
}

bool Preprocessor::hasFileUnit(const std::string& unitPath) const {
    for (const SourceUnit& unit : units_)
        if (unit.module == 0 && unit.path == unitPath) return true;
    return false;
}

bool Preprocessor::onImportStack(const std::string& unitPath) const {
    for (const std::string& entry : importStack_)
        if (entry == unitPath) return true;
    return false;
}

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
    importStack_.push_back(relativePath(fullPath, projectRoot));
    const DiagnosticMark mark = markDiagnostics();
    TokenTape tokens;
    processFile(fullPath, text, projectRoot, &tokens);
    nameFileSince(mark, unitPath);
    importStack_.clear();
    units_.push_back(SourceUnit{0, unitPath, ""});
    keepScan(unitPath, std::move(text), std::move(tokens));
    return errorList.empty();
}

void Preprocessor::keepScan(const std::string& unitPath, std::string text, TokenTape tokens) {
    // A scan that stopped short of the end is of no use to the parser.
    if (tokens.endsWithEndOfFile()) scans_[unitPath] = Scan{std::move(text), std::move(tokens), false};
}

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

void Preprocessor::processFile(const std::string& fileName, const std::string& text,
                               const std::string& projectRoot, TokenTape* tape) {
    KVScanner scanner;
    scanner.setSource(text);
    if (tape) tape->reserveFor(text.size());
    scanner.recordTo(tape);
    for (;;) {
        scanner.nextToken();
        if (scanner.token.type == TOKEN_EOF) return;
        if (scanner.token.type == TOKEN_IMPORT) {
            scanner.nextToken();
            if (scanner.token.type != TOKEN_STRING) {
                addError(scanner.token, "Preprocesor", "In " + fileName + " expected filename in import");
                if (scanner.token.type == TOKEN_EOF) return;
                continue;
            }
            // Either separator may be written; the disk takes '/'.
            std::string name = slashes(addSourceExtension(scanner.token.text));
            std::string fullPath = isAbsolutePath(name) ? slashes(name) : parentFolder(fileName) + "/" + name;
            if (!isRegularFile(fullPath)) {
                addError(scanner.token, "Preprocesor", "Fatal Error: Imported file not found: " + fullPath);
                continue;
            }
            std::string unitPath = relativePath(fullPath, projectRoot);
            std::printf("    - [%s]\n", unitPath.c_str());
            if (onImportStack(unitPath)) {
                addError(scanner.token, "Preprocesor",
                         "In " + fileName + ", circular import: '" + unitPath +
                             "' imports this file, directly or through other imports");
                continue;
            }
            if (hasFileUnit(unitPath)) continue;
            std::string imported = readSource(fullPath);
            if (imported.empty()) continue;
            importStack_.push_back(unitPath);
            const DiagnosticMark mark = markDiagnostics();
            TokenTape tokens;
            processFile(fullPath, imported, projectRoot, &tokens);
            nameFileSince(mark, unitPath);
            importStack_.pop_back();
            units_.push_back(SourceUnit{0, unitPath, ""});
            keepScan(unitPath, std::move(imported), std::move(tokens));
        } else if (scanner.token.type == TOKEN_USE) {
            scanner.nextToken();
            if (scanner.token.type == TOKEN_IDENT) {
                if (!parseUse(scanner, projectRoot, fileName))
                    addGeneralError("Preprocesor", "In " + fileName + " failed to process 'use' clause");
            } else {
                addError(scanner.token, "Preprocesor", "In " + fileName + " expected module name in 'use' clause");
                if (scanner.token.type == TOKEN_EOF) return;
            }
        }
    }
}

bool Preprocessor::parseUse(KVScanner& scanner, const std::string& projectRoot, const std::string& fileName) {
    for (;;) {
        std::string name = scanner.token.text;
        if (!hasModuleUnit(name)) {
            std::string implied = impliedModules(name);
            if (!implied.empty()) processFile(name, implied, projectRoot);
            // The implied scan may have added it already.
            if (!hasModuleUnit(name)) units_.push_back(SourceUnit{1, name, implied});
        }
        if (scanner.peekToken().type != TOKEN_COMMA) return true;
        scanner.nextToken();
        if (scanner.peekToken().type != TOKEN_IDENT) {
            addGeneralError("Preprocesor",
                            "In " + fileName + " an identifier was expected after the comma in the 'use' clause");
            return false;
        }
        scanner.nextToken();
    }
}
