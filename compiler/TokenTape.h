// The tokens of one scan of a text, kept compactly, so that a later pass over
// the same text reads them back instead of scanning it again (the
// preprocessor scans every source file whole before the parser does).
#pragma once

#include "KVToken.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

class TokenTape {
public:
    // Room for the tokens of a text of that many bytes, most likely.
    void reserveFor(std::size_t textSize) {
        entries_.reserve(textSize / 2 + 1);
        texts_.reserve(textSize + 1);
    }
    void add(const Token& token) {
        entries_.push_back(Entry{token.line, token.column, token.type,
                                 static_cast<std::uint32_t>(token.text.size()), texts_.size()});
        texts_ += token.text;
    }
    std::size_t size() const { return entries_.size(); }
    bool endsWithEndOfFile() const { return !entries_.empty() && entries_.back().type == TOKEN_EOF; }
    // Token i into `into`; past the end, the last one again (a scanner at the
    // end of its input gives the same end-of-file token every time).
    void read(std::size_t i, Token& into) const {
        if (entries_.empty()) return;
        const Entry& e = entries_[i < entries_.size() ? i : entries_.size() - 1];
        into.line = e.line;
        into.column = e.column;
        into.type = e.type;
        into.text.assign(texts_.data() + e.start, e.length);
    }

private:
    struct Entry {
        std::int32_t line;
        std::int32_t column;
        TokenType type;
        std::uint32_t length;
        std::size_t start;  // in texts_
    };
    std::vector<Entry> entries_;
    std::string texts_;  // every token's text, one after another
};
