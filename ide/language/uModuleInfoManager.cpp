/*
 * Fills a symbol tree from the catalogue while the manager is constructed and answers lookups by
 * walking that tree. The Add methods share one local helper that cleans the description and hangs
 * the new node under its parent, so the order of the calls is the order of the children, and it
 * decides which of two equal names a lookup meets first. Lookups hand out pointers into the tree,
 * not copies, so they must not outlive the manager.
 */
#include "language/uModuleInfoManager.h"

#include "language/uModuleCatalogue.h"

#include <vector>

namespace {

// Text made of nothing but blanks and control characters gives an empty string. The unsigned casts
// matter: where char is signed, the bytes of a UTF-8 sequence would be negative, count as below 33
// and be trimmed away.
std::string TrimBelow33(const std::string& s) {
    std::size_t b = 0, e = s.size();
    while (b < e && static_cast<unsigned char>(s[b]) < 33) ++b;
    while (e > b && static_cast<unsigned char>(s[e - 1]) < 33) --e;
    return s.substr(b, e - b);
}

bool IsContinuationByte(char c) { return (static_cast<unsigned char>(c) & 0xC0) == 0x80; }

}  // namespace

TModuleInfoManager::TModuleInfoManager(bool fullDescriptions)
    : Full_(fullDescriptions), Root_(std::make_unique<TSymbolNode>("Root", ntRoot)) {
    // Runs in the body because the catalogue calls back into the Add methods, which need Full_ and
    // Root_ already set.
    BuildModuleCatalogue(*this);
}

TModuleInfoManager::~TModuleInfoManager() = default;

std::string TModuleInfoManager::CleanDescription(const std::string& text, bool full) {
    std::string s = TrimBelow33(text);
    for (char& c : s)
        if (c == '\r' || c == '\n' || c == '\t') c = ' ';
    std::string collapsed;
    collapsed.reserve(s.size());
    for (char c : s)
        if (c != ' ' || collapsed.empty() || collapsed.back() != ' ') collapsed += c;
    if (full) return collapsed;
    // Byte offset of every character, so the cut never splits a UTF-8 sequence.
    std::vector<std::size_t> starts;
    for (std::size_t i = 0; i < collapsed.size(); ++i)
        if (!IsContinuationByte(collapsed[i])) starts.push_back(i);
    // Up to 72 characters stay whole; a longer text must leave room for the three dots.
    if (starts.size() <= 72) return collapsed;
    std::size_t keep = 69;
    // Looks backwards for the last blank among the characters with index 1 to 68. If that blank
    // has index 60, keep becomes 60 and the result has 63 characters with the dots; if there is
    // none, keep stays 69 and a long word is cut, giving exactly 72.
    for (std::size_t pos = 69; pos >= 2; --pos)
        if (collapsed[starts[pos - 1]] == ' ') {
            keep = pos - 1;
            break;
        }
    return collapsed.substr(0, starts[keep]) + "...";
}

TSymbolNode* TModuleInfoManager::FindModule(const std::string& name) const {
    TSymbolNode* found = nullptr;
    // Children go on the stack in reverse, so taking from the back visits them in the order they
    // were added.
    std::vector<TSymbolNode*> work(Root_->Children.rbegin(), Root_->Children.rend());
    while (!work.empty() && !found) {
        TSymbolNode* n = work.back();
        work.pop_back();
        if (n->Kind != ntModule) continue;
        if (SameIgnoringAsciiCase(n->Name, name)) found = n;
        work.insert(work.end(), n->Children.rbegin(), n->Children.rend());
    }
    return found;
}

TSymbolNode* TModuleInfoManager::FindByPath(const std::string& path) const {
    TSymbolNode* node = Root_.get();
    bool any = false;
    std::size_t start = 0;
    while (start <= path.size()) {
        std::size_t dot = path.find('.', start);
        if (dot == std::string::npos) dot = path.size();
        // Empty parts are passed over, so "A..b" reads as "A.b". A path with no part at all leaves
        // any false and gives null, not the root.
        if (dot > start) {
            const std::string_view part(path.data() + start, dot - start);
            TSymbolNode* next = nullptr;
            for (TSymbolNode* c : node->Children)
                if (c->Kind == ntModule && SameIgnoringAsciiCase(c->Name, part)) {
                    next = c;
                    break;
                }
            if (!next) return nullptr;
            node = next;
            any = true;
        }
        start = dot + 1;
    }
    return any ? node : nullptr;
}

TSymbolList TModuleInfoManager::GetMembers(const std::string& path) const {
    const TSymbolNode* node = FindByPath(path);
    return node ? TSymbolList(node->Children.begin(), node->Children.end()) : TSymbolList{};
}

TSymbolList TModuleInfoManager::GetModules() const { return {Root_->Children.begin(), Root_->Children.end()}; }

bool TModuleInfoManager::IsModule(const std::string& name) const {
    for (const TSymbolNode* c : Root_->Children)
        if (c->Name == name) return true;
    return false;
}

std::string TModuleInfoManager::GetReturnTypeName(const TSymbolNode* node) {
    // Only AddFunctionWithReturn sets vtIdentifier on a function here, so that value type is what
    // marks Value as a return type.
    if (!node || node->Kind != ntFunction || node->ValueType != vtIdentifier) return {};
    std::size_t b = node->Value.find_first_not_of(" \t");
    if (b == std::string::npos) return {};
    std::size_t e = node->Value.find_last_not_of(" \t");
    return node->Value.substr(b, e - b + 1);
}

TSymbolNode* TModuleInfoManager::FindNativeStd(const std::string& name) const {
    // The built-ins are direct children of this one module node, so nothing deeper is searched.
    const TSymbolNode* natives = FindModule("_NativeStd");
    if (!natives) return nullptr;
    for (TSymbolNode* c : natives->Children)
        if (SameIgnoringAsciiCase(c->Name, name)) return c;
    return nullptr;
}

namespace {
TSymbolNode* Add(TSymbolNode* parent, TNodeType kind, const std::string& name, const std::string& description,
                 bool full) {
    auto* node = new TSymbolNode(name, kind);
    node->Description = TModuleInfoManager::CleanDescription(description, full);
    return parent->AddChild(node);
}
}  // namespace

TSymbolNode* TModuleInfoManager::AddModule(const std::string& name, const std::string& description) {
    return Add(Root_.get(), ntModule, name, description, Full_);
}

TSymbolNode* TModuleInfoManager::AddSubModule(TSymbolNode* parent, const std::string& name,
                                              const std::string& description) {
    return Add(parent, ntModule, name, description, Full_);
}

TSymbolNode* TModuleInfoManager::AddFunction(TSymbolNode* parent, const std::string& name,
                                             const std::string& signature, const std::string& description) {
    TSymbolNode* node = Add(parent, ntFunction, name, description, Full_);
    node->Signature = signature;
    return node;
}

TSymbolNode* TModuleInfoManager::AddFunctionWithReturn(TSymbolNode* parent, const std::string& name,
                                                       const std::string& signature, const std::string& description,
                                                       const std::string& returnType) {
    TSymbolNode* node = AddFunction(parent, name, signature, description);
    const std::string type = TrimBelow33(returnType);
    // A blank return type leaves Value and ValueType untouched, which GetReturnTypeName then reads
    // as no declared type.
    if (!type.empty()) {
        node->Value = type;
        node->ValueType = vtIdentifier;
    }
    return node;
}

TSymbolNode* TModuleInfoManager::AddConstant(TSymbolNode* parent, const std::string& name,
                                             const std::string& description) {
    return Add(parent, ntConstant, name, description, Full_);
}

TSymbolNode* TModuleInfoManager::AddProperty(TSymbolNode* parent, const std::string& name,
                                             const std::string& description) {
    return Add(parent, ntProperty, name, description, Full_);
}
