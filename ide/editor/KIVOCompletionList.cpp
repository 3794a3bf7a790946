/*
 * Filters and stores completion rows and answers how a row looks and what it inserts. AddItem
 * tests against CurrentString at the moment of the call, so that has to be set before rows are
 * added, and changing it later does not filter the stored rows again.
 */
#include "editor/KIVOCompletionList.h"

#include "language/uBaseDefinitions.h"


std::string TCompletionRow::DetailColumn() const {
    if (Detail.empty()) return Description;
    return Detail + "    " + Description;
}

TCompletionKindStyle CompletionKindStyle(const std::string& kind) {
    struct TEntry {
        const char* Caption;
        TCompletionKindStyle Style;
    };
    static const TEntry kStyles[] = {
        {"Keyword", {198, 121, 255, 8}},     {"Function", {255, 239, 0, 11}},  {"StdFunction", {123, 250, 80, 16}},
        {"Variable", {140, 250, 241, 13}},   {"Constant", {249, 147, 189, 6}}, {"Class", {108, 184, 255, 5}},
        {"Method", {255, 137, 0, 9}},        {"Property", {255, 198, 121, 12}}, {"Operator", {242, 248, 248, 18}},
        {"Module", {32, 98, 164, 10}},       {"Enum", {249, 147, 189, 17}},    {"Enum Member", {249, 147, 189, 17}},
        {"Error code", {255, 48, 48, 7}},
    };
    for (const TEntry& e : kStyles)
        if (kind == e.Caption) return e.Style;
    // The no-match row's kind "Info" is not in the table and ends up here.
    return {154, 160, 174, 0};
}

bool ContainsIgnoringAsciiCase(const std::string& haystack, const std::string& needle) {
    if (needle.empty()) return true;
    // The match may sit anywhere in the label: "str" finds "ToString".
    return LowerAscii(haystack).find(LowerAscii(needle)) != std::string::npos;
}

void TKIVOCompletionList::AddItem(const std::string& label, const std::string& kind, const std::string& detail,
                                  const std::string& description) {
    if (label.empty()) return;
    if (!CurrentString.empty() && !ContainsIgnoringAsciiCase(label, CurrentString)) return;
    Rows_.push_back({label, kind, detail, description, false});
}

// Skips the typed-text filter. AcceptedText recognises the row by its flag, not by its empty
// label.
void TKIVOCompletionList::AddNoMatchesItem() { Rows_.push_back({"", "Info", "", "No matches", true}); }

std::string TKIVOCompletionList::AcceptedText(const TCompletionRow& row, const std::string& keyText,
                                              const std::string& currentString) {
    if (!row.NoMatch) return row.Label;
    // With "foo" typed, Enter gives "foo" and a full stop gives "foo.".
    if (keyText.empty() || keyText == "\r" || keyText == "\n") return currentString;
    return currentString + keyText;
}
