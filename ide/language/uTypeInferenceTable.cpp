/*
 * Keeps the facts per name in a list and answers lookups by filtering that list to the visible
 * entries and ranking them. AddEntry either replaces the entry at the same place and scope or
 * appends one, and gives the name a new version only when readers would see a difference. A file
 * is refreshed by clearing its touch marks, adding its facts again and purging those left
 * untouched, in that order. Member types sit in a separate map without versions or touch marks.
 */
#include "language/uTypeInferenceTable.h"

#include "language/uBaseDefinitions.h"

#include <algorithm>
#include <atomic>

// The captions are indexed by the enum value, so their order must follow TInferredTypeKind. A kind
// added after itkFile needs a caption here and a new upper bound in the check below.
const char* KindCaption(TInferredTypeKind kind) {
    static const char* const names[] = {"Unknown", "Module", "Class", "Struct", "Enum", "Integer", "Float", "String",
                                        "Boolean", "Nil",    "List",  "Map",    "Array", "Bitmap", "File"};
    return kind >= itkUnknown && kind <= itkFile ? names[kind] : "Unknown";
}

bool IsValidEntry(const TTypeInferenceEntry& e) { return !e.Name.empty() && !e.TypeName.empty() && e.Kind != itkUnknown; }

// Drops leading, doubled and trailing dots: "..a...b." becomes "a.b", and a name made only of dots
// becomes empty.
std::string NormalizeDottedName(const std::string& name) {
    const std::string t = TrimBlanks(name);
    std::string out;
    for (char c : t) {
        if (c == '.' && (out.empty() || out.back() == '.')) continue;
        out += c;
    }
    while (!out.empty() && out.back() == '.') out.pop_back();
    return out;
}

std::string BlockLabel(const TSymbolNode* block) {
    const TToken* t = block->TokenPtr();
    return "#B" + std::to_string(t ? t->Line : 0) + "_" + std::to_string(t ? t->Column : 0);
}

// Climbs from the node to the top, so the parts are gathered innermost first and joined in
// reverse. A null node gives "Root".
std::string ScopePathOf(const TSymbolNode* node) {
    std::vector<std::string> parts;
    for (const TSymbolNode* n = node; n; n = n->Parent) {
        switch (n->Kind) {
        case ntFunction: case ntClass: case ntMethod: parts.push_back(n->Name); break;
        case ntBlock: parts.push_back(BlockLabel(n)); break;
        case ntRoot: parts.push_back("Root"); break;
        default: break;
        }
    }
    // A subtree not attached to a root node still gets a path that starts with "Root", which the
    // prefix test in IsCandidate relies on.
    if (parts.empty() || parts.back() != "Root") parts.push_back("Root");
    std::string path;
    for (auto it = parts.rbegin(); it != parts.rend(); ++it) path += (path.empty() ? "" : ".") + *it;
    return path;
}

std::string ScopePathAt(const TSymbolNode* tree, std::int32_t line, std::int32_t column) {
    if (!tree) return "Root";
    const TSymbolNode* n = tree->FindNodeAt(line, column);
    return n ? ScopePathOf(n) : "Root";
}

namespace {
const std::string& RootIfEmpty(const std::string& s) {
    static const std::string root = "Root";
    return s.empty() ? root : s;
}

bool IsRootScope(const std::string& s) { return s.empty() || SameIgnoringAsciiCase(s, "Root"); }

bool StartsWithIgnoringCase(const std::string& text, const std::string& prefix) {
    return text.size() >= prefix.size() && SameIgnoringAsciiCase(std::string_view(text).substr(0, prefix.size()), prefix);
}

// Versions are counted across all tables, so that two never share one.
std::uint64_t NewVersion() {
    // The first version handed out is 1, which leaves 0 free for names the table doesn't know.
    static std::atomic<std::uint64_t> last{0};
    return ++last;
}

// Equal as the readers see them: the touch mark is the analysis's own.
bool SameFacts(const TTypeInferenceEntry& a, const TTypeInferenceEntry& b) {
    // A field added to the entry must be compared here too, or a change in it alone would leave
    // the name's version as it was.
    return a.Name == b.Name && a.TypeName == b.TypeName && a.Kind == b.Kind && a.Line == b.Line &&
           a.Column == b.Column && a.ScopePath == b.ScopePath && a.ScopeStartLine == b.ScopeStartLine &&
           a.ScopeStartColumn == b.ScopeStartColumn && a.ScopeEndLine == b.ScopeEndLine &&
           a.ScopeEndColumn == b.ScopeEndColumn && a.FileName == b.FileName && a.FileId == b.FileId &&
           a.IsInstance == b.IsInstance && a.ElementTypeName == b.ElementTypeName && a.ElementKind == b.ElementKind;
}

// Counts path parts: "Root.Foo.#B3_1" has two dots, so its depth is 3.
int Depth(const std::string& s) { return 1 + static_cast<int>(std::count(s.begin(), s.end(), '.')); }

bool IsCandidate(const TTypeInferenceEntry& e, const std::string& scope, std::int32_t line, std::int32_t column,
                 std::int32_t fileId) {
    const std::string& es = RootIfEmpty(e.ScopePath);
    // From another file only root facts are visible, and their position doesn't matter, since
    // lines of different files can't be compared. A fileId of -1 skips this test and treats all
    // files alike.
    if (fileId != -1 && fileId != e.FileId) return IsRootScope(es);
    // Bounds count only when both lines are set; both end positions are inclusive.
    if (e.ScopeStartLine > 0 && e.ScopeEndLine > 0) {
        if (line < e.ScopeStartLine || (line == e.ScopeStartLine && column < e.ScopeStartColumn)) return false;
        if (line > e.ScopeEndLine || (line == e.ScopeEndLine && column > e.ScopeEndColumn)) return false;
    }
    const bool before = e.Line < line || (e.Line == line && e.Column <= column);
    // A fact must stand at or before the asking position. Root facts are exempt when asked from an
    // inner scope, because a function may run after a global assigned further down.
    if (!((IsRootScope(es) && !IsRootScope(scope)) || before)) return false;
    // The added dots make whole parts match: "Root.Foo" is visible from "Root.Foo.#B3_1" but not
    // from "Root.FooBar". A path with a block label passes without a prefix match, so only the
    // checks above limit it.
    return SameIgnoringAsciiCase(es, scope) || StartsWithIgnoringCase(scope + ".", es + ".") ||
           es.find(".#B") != std::string::npos;
}
}  // namespace

namespace {
// Below this length a name's list is searched in full.
constexpr std::size_t kIndexedLength = 32;
}  // namespace

// The index holds list positions, so it has to be rebuilt after entries are erased. try_emplace
// keeps the first position where several scopes share a place.
void TTypeInferenceTable::TNameFacts::Reindex() {
    FirstAt.clear();
    if (List.size() < kIndexedLength) return;
    for (std::size_t k = 0; k < List.size(); ++k)
        FirstAt.try_emplace(TPlace{List[k].FileId, List[k].Line, List[k].Column}, static_cast<std::uint32_t>(k));
}

// The result refers to the table's own list; adding or dropping entries can invalidate iterators
// into it.
const std::vector<TTypeInferenceEntry>& TTypeInferenceTable::EntriesOf(const std::string& name) const {
    static const std::vector<TTypeInferenceEntry> none;
    auto it = Entries_.find(name);
    return it == Entries_.end() ? none : it->second.List;
}

std::uint64_t TTypeInferenceTable::NameVersion(const std::string& name) const {
    auto it = Entries_.find(name);
    return it == Entries_.end() ? 0 : it->second.Version;
}

void TTypeInferenceTable::AddEntry(TTypeInferenceEntry entry) {
    // An entry of unknown kind is dropped here, so it never overwrites an earlier fact.
    if (!IsValidEntry(entry)) return;
    entry.Touched = true;
    if (entry.Kind == itkModule) entry.TypeName = NormalizeDottedName(entry.TypeName);
    TNameFacts& facts = Entries_[entry.Name];
    std::vector<TTypeInferenceEntry>& list = facts.List;
    const TPlace place{entry.FileId, entry.Line, entry.Column};
    std::size_t from = 0;
    if (list.size() >= kIndexedLength) {
        // The index is first built when an entry is added to a list that already holds 32; from
        // then on the append below keeps it current.
        if (facts.FirstAt.empty()) facts.Reindex();
        auto at = facts.FirstAt.find(place);
        // Without a hit the scan starts at the end and the entry is appended. With one, it starts
        // at the first entry of that place and goes on, since the matching scope may come later.
        from = at == facts.FirstAt.end() ? list.size() : at->second;
    }
    for (std::size_t k = from; k < list.size(); ++k) {
        TTypeInferenceEntry& e = list[k];
        if (e.FileId != entry.FileId || e.Line != entry.Line || e.Column != entry.Column) continue;
        if (SameIgnoringAsciiCase(RootIfEmpty(e.ScopePath), RootIfEmpty(entry.ScopePath))) {
            // For a locked file the stored entry stays as it is, touch mark included. A place or
            // scope not yet listed is still appended.
            if (IsFileLocked(entry.FileId)) return;
            // Compared before the move empties the new entry. Repeating the same fact keeps the
            // version, so results cached against it stay valid.
            if (!SameFacts(e, entry)) facts.Version = NewVersion();
            e = std::move(entry);
            return;
        }
    }
    facts.Version = NewVersion();
    list.push_back(std::move(entry));
    if (!facts.FirstAt.empty()) facts.FirstAt.try_emplace(place, static_cast<std::uint32_t>(list.size() - 1));
}

// Ranks visible entries by the asking file first, then deeper scope, then any type over nil, then
// the latest position. On failure, out is left as a default entry.
bool TTypeInferenceTable::FindEntry(const std::string& name, const std::string& scopePath, std::int32_t line,
                                    std::int32_t column, std::int32_t fileId, TTypeInferenceEntry& out) const {
    ClearEntry(out);
    auto it = Entries_.find(name);
    if (it == Entries_.end()) return false;
    const std::string& scope = RootIfEmpty(scopePath);
    const TTypeInferenceEntry* best = nullptr;
    int bestDepth = -1;
    for (const TTypeInferenceEntry& e : it->second.List) {
        if (!IsCandidate(e, scope, line, column, fileId)) continue;
        const int d = Depth(RootIfEmpty(e.ScopePath));
        bool take;
        // An entry of the asking file beats one from elsewhere whatever their depths; two entries
        // from other files go on to the depth test.
        if (fileId != -1 && best && best->FileId != e.FileId && (best->FileId == fileId || e.FileId == fileId)) {
            take = e.FileId == fileId;
        } else if (!best || d > bestDepth) {
            take = true;
        } else if (d < bestDepth) {
            take = false;
        } else if (e.Kind != itkNil && best->Kind == itkNil) {
            take = true;
        } else if (e.Kind == itkNil && best->Kind != itkNil) {
            take = false;
        } else {
            take = e.Line > best->Line || (e.Line == best->Line && e.Column > best->Column);
        }
        if (take) {
            best = &e;
            bestDepth = d;
        }
    }
    if (!best) return false;
    out = *best;
    return true;
}

// File locks survive a clear.
void TTypeInferenceTable::Clear() {
    Entries_.clear();
    Members_.clear();
}

void TTypeInferenceTable::SetMemberType(const std::string& key, const TTypeInferenceEntry& entry) { Members_[key] = entry; }

bool TTypeInferenceTable::TryGetMemberType(const std::string& key, TTypeInferenceEntry& out) const {
    auto it = Members_.find(key);
    if (it == Members_.end()) return false;
    out = it->second;
    return true;
}

void TTypeInferenceTable::RemoveMemberType(const std::string& key) { Members_.erase(key); }

void TTypeInferenceTable::RemoveMemberTypesOfFile(std::int32_t fileId) {
    for (auto it = Members_.begin(); it != Members_.end();)
        it = it->second.FileId == fileId ? Members_.erase(it) : std::next(it);
}

void TTypeInferenceTable::ClearTouchMarks(std::int32_t fileId) {
    for (auto& [name, facts] : Entries_)
        for (TTypeInferenceEntry& e : facts.List)
            if (e.FileId == fileId) e.Touched = false;
}

void TTypeInferenceTable::PurgeUntouchedEntries(std::int32_t fileId) {
    DropEntries([fileId](const TTypeInferenceEntry& e) { return e.FileId == fileId && !e.Touched; });
}

void TTypeInferenceTable::DropEntries(const std::function<bool(const TTypeInferenceEntry&)>& gone) {
    for (auto& [name, facts] : Entries_) {
        std::vector<TTypeInferenceEntry>& list = facts.List;
        // Names that lose nothing are skipped, so their versions stay the same.
        if (std::none_of(list.begin(), list.end(), gone)) continue;
        list.erase(std::remove_if(list.begin(), list.end(), gone), list.end());
        facts.Reindex();
        facts.Version = NewVersion();
    }
}

// The lock only keeps AddEntry from replacing entries; dropping them doesn't consult it.
void TTypeInferenceTable::SetFileLocked(std::int32_t fileId, bool locked) {
    if (locked)
        Locked_.insert(fileId);
    else
        Locked_.erase(fileId);
}

// Member types recorded for the file stay; RemoveMemberTypesOfFile takes those out.
void TTypeInferenceTable::RemoveEntriesOfFile(std::int32_t fileId) {
    DropEntries([fileId](const TTypeInferenceEntry& e) { return e.FileId == fileId; });
}
