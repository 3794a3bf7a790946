#include "KVToken.h"

#include "NativeArities.h"

#include <algorithm>
#include <cstdint>
#include <unordered_map>

namespace {

const std::unordered_map<std::string_view, TokenType>& keywordTable() {
    static const std::unordered_map<std::string_view, TokenType> table = {
        {"true", TOKEN_TRUE},         {"false", TOKEN_FALSE},     {"on", TOKEN_ON},
        {"off", TOKEN_OFF},           {"nil", TOKEN_NIL},         {"div", TOKEN_SLASH},
        {"mod", TOKEN_PERCENT},       {"and", TOKEN_AND},         {"or", TOKEN_OR},
        {"not", TOKEN_NOT},           {"for", TOKEN_FOR},         {"foreach", TOKEN_FOREACH},
        {"import", TOKEN_IMPORT},     {"use", TOKEN_USE},         {"end", TOKEN_END},
        {"if", TOKEN_IF},             {"then", TOKEN_THEN},       {"elsif", TOKEN_ELSIF},
        {"else", TOKEN_ELSE},         {"switch", TOKEN_SWITCH},   {"case", TOKEN_CASE},
        {"default", TOKEN_DEFAULT},   {"elfor", TOKEN_ELFOR},     {"in", TOKEN_IN},
        {"do", TOKEN_DO},             {"while", TOKEN_WHILE},     {"repeat", TOKEN_REPEAT},
        {"until", TOKEN_UNTIL},       {"break", TOKEN_BREAK},     {"continue", TOKEN_CONTINUE},
        {"func", TOKEN_FUNC},         {"def", TOKEN_DEF},         {"fn", TOKEN_FN},
        {"ref", TOKEN_REF},           {"return", TOKEN_RETURN},   {"struct", TOKEN_STRUCT},
        {"var", TOKEN_VAR},           {"enum", TOKEN_ENUM},       {"type", TOKEN_TYPE},
        {"const", TOKEN_CONST},       {"operator", TOKEN_OPERATOR}, {"try", TOKEN_TRY},
        {"catch", TOKEN_CATCH},       {"class", TOKEN_CLASS},     {"super", TOKEN_SUPER},
        {"this", TOKEN_THIS},         {"private", TOKEN_PRIVATE}, {"exit", TOKEN_EXIT},
    };
    return table;
}

}  // namespace

namespace {

// Lengths and first bytes of a table's words: a word outside them (most
// identifiers: one letter, capitalised, long) is answered without hashing.
class WordShape {
public:
    template <class Table>
    explicit WordShape(const Table& table) {
        for (const auto& entry : table) {
            const std::string_view word = entry.first;
            if (word.empty()) continue;
            shortest_ = std::min(shortest_, word.size());
            longest_ = std::max(longest_, word.size());
            const auto first = static_cast<std::uint8_t>(word[0]);
            firsts_[first >> 6] |= std::uint64_t{1} << (first & 63);
        }
    }
    bool mayHold(std::string_view word) const {
        if (word.size() < shortest_ || word.size() > longest_) return false;
        const auto first = static_cast<std::uint8_t>(word[0]);
        return (firsts_[first >> 6] >> (first & 63)) & 1;
    }

private:
    std::size_t shortest_ = SIZE_MAX;
    std::size_t longest_ = 0;
    std::uint64_t firsts_[4] = {};
};

}  // namespace

const std::unordered_map<std::string_view, TokenType>& keywordTypes() { return keywordTable(); }

bool lookupKeyword(std::string_view word, TokenType& type) {
    const auto& table = keywordTable();
    static const WordShape shape(table);
    if (!shape.mayHold(word)) return false;
    auto it = table.find(word);
    if (it == table.end()) return false;
    type = it->second;
    return true;
}

bool isNativeName(std::string_view word) {
    const auto& arities = nativeArities();
    static const WordShape shape(arities);
    if (!shape.mayHold(word)) return false;
    return arities.find(word) != arities.end();
}
