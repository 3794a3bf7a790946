#include "language/uTodoManager.h"

#include "language/KIVOLexer.h"
#include "language/uBaseDefinitions.h"

#include <fstream>
#include <sstream>

namespace {

const char* const kWords[kTodoTagCount] = {"TODO", "FIXME", "HACK", "NOTE", "WARNING",
                                           "BUG",  "OPTIMIZE", "REFACTOR", "TEMP"};
const int kPriorities[kTodoTagCount] = {8, 0, 3, 7, 2, 1, 4, 5, 6};
// The words in the order they are looked for.
const TTodoTag kSearchOrder[kTodoTagCount] = {ttFixme, ttBug, ttWarning, ttHack, ttOptimize,
                                              ttRefactor, ttTemp, ttNote, ttTodo};

bool IsWordByte(unsigned char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_';
}

// The first whole-word occurrence, or npos.
std::size_t FindWord(const std::string& text, const std::string& word) {
    for (std::size_t at = text.find(word); at != std::string::npos; at = text.find(word, at + 1)) {
        const bool before = at == 0 || !IsWordByte(static_cast<unsigned char>(text[at - 1]));
        const std::size_t end = at + word.size();
        const bool after = end >= text.size() || !IsWordByte(static_cast<unsigned char>(text[end]));
        if (before && after) return at;
    }
    return std::string::npos;
}

}  // namespace

std::string TTodoManager::TagName(std::int32_t tag) { return tag >= 1 && tag <= 8 ? kWords[tag] : "TODO"; }

// A tag outside the enum gets 9, one past the greatest real priority, so it sorts last.
int TTodoManager::TagPriority(std::int32_t tag) { return tag >= 0 && tag < kTodoTagCount ? kPriorities[tag] : 9; }

int TTodoManager::TagImageIndex(std::int32_t tag) {
    static constexpr int kImages[kTodoTagCount] = {3, 0, 4, 6, 2, 1, 7, 8, 5};
    return tag >= 0 && tag < kTodoTagCount ? kImages[tag] : kImages[ttTodo];
}

bool TTodoManager::ParseComment(const std::string& text, TTodoTag& tag, std::string& message) {
    for (TTodoTag t : kSearchOrder) {
        const std::string word = kWords[t];
        const std::size_t at = FindWord(text, word);
        if (at == std::string::npos) continue;
        std::size_t rest = at + word.size();
        while (rest < text.size() && (text[rest] == ' ' || text[rest] == '\t' || text[rest] == ':')) ++rest;
        tag = t;
        message = TrimBlanks(std::string_view(text).substr(rest));
        return true;
    }
    return false;
}

// Appends without sorting or counting: a caller other than Refresh has to call Sort before Count
// or StatusLine reflects the new records.
void TTodoManager::ScanText(const std::string& text, const std::string& fileName, std::int32_t nodeId) {
    // Its lexical errors are the parser's too: the error manager keeps one of each.
    TLexer lexer(nodeId, fileName, text, false);
    lexer.EmitComments = true;
    for (const TToken* t = lexer.NextToken(); t->Kind != ttEOF; t = lexer.NextToken()) {
        if (t->Kind != ttCommentSingleLine && t->Kind != ttCommentMultiLine) continue;
        TTodoRecord r;
        if (!ParseComment(t->Text, r.Tag, r.Message)) continue;
        r.FileName = fileName;
        r.Line = t->Line;
        r.Column = t->Column;
        r.NodeId = nodeId;
        Records_.push_back(std::move(r));
    }
}

void TTodoManager::Refresh(const std::vector<TTodoSource>& files) {
    Records_.clear();
    for (const TTodoSource& f : files) {
        std::ifstream in(f.Path, std::ios::binary);
        if (!in) continue;
        std::ostringstream s;
        s << in.rdbuf();
        ScanText(s.str(), f.Path, f.NodeId);
    }
    Sort();
}

void TTodoManager::Sort() {
    // The exchange sort of the list's order, so that equal priorities end
    // where that procedure puts them.
    for (std::size_t p = 0; p + 1 < Records_.size(); ++p)
        for (std::size_t q = p + 1; q < Records_.size(); ++q)
            if (TagPriority(Records_[q].Tag) < TagPriority(Records_[p].Tag)) std::swap(Records_[p], Records_[q]);
    Recount();
}

void TTodoManager::Recount() {
    Counts_.fill(0);
    for (const TTodoRecord& r : Records_)
        if (r.Tag >= 0 && r.Tag < kTodoTagCount) ++Counts_[r.Tag];
}

std::vector<TTodoRecord> TTodoManager::FilterByTags(const std::set<TTodoTag>& tags) const {
    std::vector<TTodoRecord> out;
    for (const TTodoRecord& r : Records_)
        if (tags.count(r.Tag)) out.push_back(r);
    return out;
}

// Markers appear in enum order, not by urgency, and those with a zero count are left out; an empty
// list gives "Total: 0".
std::string TTodoManager::StatusLine() const {
    std::string s;
    for (int t = 0; t < kTodoTagCount; ++t)
        if (Counts_[t] > 0) s += std::string(s.empty() ? "" : "  |  ") + kWords[t] + ": " + std::to_string(Counts_[t]);
    if (!s.empty()) s += "  |  ";
    return s + "Total: " + std::to_string(Total());
}

TTodoManager& TodoManager() {
    static TTodoManager manager;
    return manager;
}
