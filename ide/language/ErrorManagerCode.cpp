/*
 * Keeps errors and warnings in two stores, each pairing lists in order of arrival with hash sets
 * that turn away repeats. Errors share one list, while warnings are filed under their file's name.
 * AddError picks the store, and the removing methods take a record out of list and set together,
 * or the same diagnostic could not be added again later. The two diagnostics getters build copies
 * that put errors before warnings.
 */
#include "language/ErrorManagerCode.h"

#include "language/uBaseDefinitions.h"

#include <algorithm>
#include <functional>


// FileName is left out of the hash; operator== still compares it, so records that differ in name
// alone collide but stay distinct.
std::size_t TErrorManager::Key::operator()(const TErrorRecord& r) const noexcept {
    std::size_t h = std::hash<std::string>{}(r.Message);
    auto mix = [&h](std::size_t v) { h ^= v + 0x9e3779b97f4a7c15ULL + (h << 6) + (h >> 2); };
    mix(static_cast<std::size_t>(r.FileId));
    mix(static_cast<std::size_t>(r.Line));
    mix(static_cast<std::size_t>(r.Column));
    mix(static_cast<std::size_t>(r.EndLine));
    mix(static_cast<std::size_t>(r.EndColumn));
    // Stages run from 0 to 2, so the factor 4 keeps the pairs apart: a parser warning gives 2 * 4
    // + 1 = 9.
    mix(static_cast<std::size_t>(r.ErrorType) * 4 + static_cast<std::size_t>(r.Stage));
    return h;
}

// Whatever is not etWarning, etInfo included, goes to the error list.
void TErrorManager::AddError(std::int32_t fileId, const std::string& fileName, TErrorType type, std::int32_t line,
                             std::int32_t column, std::int32_t endLine, std::int32_t endColumn,
                             const std::string& message, TDiagnosticStage stage) {
    if (fileId == kNoFileId) return;
    TErrorRecord r{fileId, type, stage, fileName, line, endLine, column, endColumn, message};
    if (type == etWarning) {
        // A warning list compares without the file name: the list is the name's.
        auto& seen = WarningSets_[fileName];
        // insert copies r into the set, so r is still whole when it is moved into the list.
        if (seen.insert(r).second) Warnings_[fileName].push_back(std::move(r));
        return;
    }
    if (ErrorSet_.insert(r).second) Errors_.push_back(std::move(r));
}

void TErrorManager::ClearErrors() {
    Errors_.clear();
    ErrorSet_.clear();
}

// The names stay as keys with empty lists, whereas RemoveWarnings drops a name once its list is
// empty.
void TErrorManager::ClearWarnings() {
    for (auto& [name, list] : Warnings_) list.clear();
    for (auto& [name, set] : WarningSets_) set.clear();
}

bool TErrorManager::IsFileRecord(const TErrorRecord& r, std::int32_t fileId, const std::string& fileName) {
    if (fileId != kNoFileId) return r.FileId == fileId;
    return !fileName.empty() && SameIgnoringAsciiCase(r.FileName, fileName);
}

void TErrorManager::RemoveErrors(std::int32_t fileId, const std::string& fileName, TStageSet stages) {
    auto gone = [&](const TErrorRecord& r) {
        return (stages & StageBit(r.Stage)) && IsFileRecord(r, fileId, fileName);
    };
    // The records to drop gather intact at the tail, because ErrorSet_ needs their full values to
    // find them; remove_if could leave moved-from records there.
    auto tail = std::stable_partition(Errors_.begin(), Errors_.end(), [&](const TErrorRecord& r) { return !gone(r); });
    for (auto it = tail; it != Errors_.end(); ++it) ErrorSet_.erase(*it);
    Errors_.erase(tail, Errors_.end());
}

// The name must match exactly, case included, since it is the map's key.
void TErrorManager::RemoveWarnings(const std::string& fileName, TStageSet stages) {
    auto it = Warnings_.find(fileName);
    if (it == Warnings_.end()) return;
    auto& list = it->second;
    auto& seen = WarningSets_[fileName];
    auto tail = std::stable_partition(list.begin(), list.end(),
                                      [&](const TErrorRecord& r) { return !(stages & StageBit(r.Stage)); });
    for (auto r = tail; r != list.end(); ++r) seen.erase(*r);
    list.erase(tail, list.end());
    if (list.empty()) {
        Warnings_.erase(it);
        WarningSets_.erase(fileName);
    }
}

// Rebuilds Merged_ on each call, so changes made through the returned reference never reach the
// stores.
std::vector<TErrorRecord>& TErrorManager::GetAllDiagnostics() {
    Merged_ = Errors_;
    for (const auto& [name, list] : Warnings_) Merged_.insert(Merged_.end(), list.begin(), list.end());
    return Merged_;
}

std::vector<TErrorRecord> TErrorManager::GetFileDiagnostics(std::int32_t fileId, const std::string& fileName) const {
    std::vector<TErrorRecord> out;
    for (const auto& r : Errors_)
        if (IsFileRecord(r, fileId, fileName)) out.push_back(r);
    if (!fileName.empty()) {
        auto it = Warnings_.find(fileName);
        if (it != Warnings_.end()) out.insert(out.end(), it->second.begin(), it->second.end());
    }
    return out;
}

// Lexer reports count too, as TLexer files them as etSyntaxError.
bool TErrorManager::HasSyntaxErrors(std::int32_t fileId) const {
    return std::any_of(Errors_.begin(), Errors_.end(),
                       [&](const TErrorRecord& r) { return r.FileId == fileId && r.ErrorType == etSyntaxError; });
}

TErrorManager& ErrorManager() {
    static TErrorManager manager;
    return manager;
}
