// The project-wide store of what variables hold, as far as the IDE can tell
// without running the program: per name, the facts established at places in
// the project's files, each valid within a scope. Readers ask for the best
// fact for a name seen from a scope path, a position and a file.
#pragma once

#include "language/SymbolTree.h"
#include "shell/LanguageServices.h"

#include <cstdint>
#include <functional>
#include <set>
#include <string>
#include <unordered_map>
#include <vector>

enum TInferredTypeKind : std::int32_t {
    itkUnknown, itkModule, itkClass, itkStruct, itkEnum, itkInteger, itkFloat, itkString, itkBoolean,
    itkNil, itkList, itkMap, itkArray, itkBitmap, itkFile,
};

struct TTypeInferenceEntry {
    std::string Name;
    std::string TypeName;
    TInferredTypeKind Kind = itkUnknown;
    std::int32_t Line = 0, Column = 0;
    std::string ScopePath;
    std::int32_t ScopeStartLine = 0, ScopeStartColumn = 0, ScopeEndLine = 0, ScopeEndColumn = 0;
    std::string FileName;
    std::int32_t FileId = -1;
    bool IsInstance = false;
    std::string ElementTypeName;
    TInferredTypeKind ElementKind = itkUnknown;
    bool Touched = false;
};

struct TFunctionReturnInfo {
    std::string TypeName;
    TInferredTypeKind Kind = itkUnknown;
};

const char* KindCaption(TInferredTypeKind kind);
bool IsValidEntry(const TTypeInferenceEntry& e);
inline bool IsUserTypeKind(TInferredTypeKind k) { return k >= itkModule && k <= itkEnum; }
inline bool IsValueTypeKind(TInferredTypeKind k) { return k >= itkInteger && k <= itkFile; }
inline void ClearEntry(TTypeInferenceEntry& e) { e = TTypeInferenceEntry{}; }
std::string NormalizeDottedName(const std::string& name);
// "Root", then the names of enclosing functions, classes and methods and a
// "#B<line>_<column>" label per block, outermost first, joined by dots.
std::string ScopePathOf(const TSymbolNode* node);
std::string ScopePathAt(const TSymbolNode* tree, std::int32_t line, std::int32_t column);
std::string BlockLabel(const TSymbolNode* block);

class TTypeInferenceTable : public ITypeInferenceTable {
public:
    void AddEntry(TTypeInferenceEntry entry);
    bool FindEntry(const std::string& name, const std::string& scopePath, std::int32_t line, std::int32_t column,
                   std::int32_t fileId, TTypeInferenceEntry& out) const;
    void Clear() override;
    void SetMemberType(const std::string& key, const TTypeInferenceEntry& entry);
    bool TryGetMemberType(const std::string& key, TTypeInferenceEntry& out) const;
    void RemoveMemberType(const std::string& key);
    void RemoveMemberTypesOfFile(std::int32_t fileId);
    void ClearTouchMarks(std::int32_t fileId);
    void PurgeUntouchedEntries(std::int32_t fileId) override;
    void SetFileLocked(std::int32_t fileId, bool locked) override;
    bool IsFileLocked(std::int32_t fileId) const { return Locked_.count(fileId) != 0; }
    void RemoveEntriesOfFile(std::int32_t fileId);

    // A name's facts in the order they were added; empty for an unknown name.
    const std::vector<TTypeInferenceEntry>& EntriesOf(const std::string& name) const;
    // Changes whenever the name's facts change, and is never the same in two
    // tables; 0 for a name without facts.
    std::uint64_t NameVersion(const std::string& name) const;

private:
    // Where an entry stands: with the scope, what makes it the one to replace.
    struct TPlace {
        std::int32_t FileId, Line, Column;
        bool operator==(const TPlace&) const = default;
    };
    struct TPlaceHash {
        std::size_t operator()(const TPlace& p) const noexcept {
            return std::hash<std::uint64_t>{}((std::uint64_t(std::uint32_t(p.FileId)) << 40) ^
                                              (std::uint64_t(std::uint32_t(p.Line)) << 16) ^ std::uint32_t(p.Column));
        }
    };
    struct TNameFacts {
        std::vector<TTypeInferenceEntry> List;
        // For a long list, the first entry at each place, so that adding to it stays cheap.
        std::unordered_map<TPlace, std::uint32_t, TPlaceHash> FirstAt;
        std::uint64_t Version = 0;
        void Reindex();
    };
    void DropEntries(const std::function<bool(const TTypeInferenceEntry&)>& gone);

    std::unordered_map<std::string, TNameFacts> Entries_;
    std::set<std::int32_t> Locked_;
    std::unordered_map<std::string, TTypeInferenceEntry> Members_;
};
