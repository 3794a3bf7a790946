// What the completion popup shows, without the window: its rows as records
// (label, kind, detail column), the typed-text filter, the kind colours and
// icons, and the text that accepting a row inserts.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

struct TCompletionRow {
    std::string Label, Kind, Detail, Description;
    bool NoMatch = false;
    // The detail column: the detail, four blanks and the description; the
    // description alone when there is no detail.
    std::string DetailColumn() const;
};

struct TCompletionKindStyle {
    std::uint8_t R, G, B;
    int Icon;  // index into the shell's node icon list
};
// Captions compare exactly; any other kind is grey with icon 0.
TCompletionKindStyle CompletionKindStyle(const std::string& kind);

class TKIVOCompletionList {
public:
    // The word typed so far at the caret.
    std::string CurrentString;
    const std::vector<TCompletionRow>& Rows() const { return Rows_; }

    void Clear() { Rows_.clear(); }
    // Kept only with a label that holds the typed text somewhere, ASCII case ignored.
    void AddItem(const std::string& label, const std::string& kind, const std::string& detail,
                 const std::string& description);
    void AddNoMatchesItem();

    // What replaces the typed word when a row is accepted by a key (its
    // character, empty for none): the label; on the no-match row the typed
    // text, followed by the key unless it is a line break.
    static std::string AcceptedText(const TCompletionRow& row, const std::string& keyText,
                                    const std::string& currentString);

private:
    std::vector<TCompletionRow> Rows_;
};

// The haystack holds the needle, ASCII letters compared in either case.
bool ContainsIgnoringAsciiCase(const std::string& haystack, const std::string& needle);
