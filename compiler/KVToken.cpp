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

// A table's words in a small open-addressed array keyed by length and the
// first and last bytes: a scanned word is answered by one or two compares,
// without hashing all of it.
template <class Value>
class WordIndex {
public:
    template <class Table, class Pick>
    WordIndex(const Table& table, Pick pick) {
        for (const auto& entry : table) {
            const std::string_view word = entry.first;
            if (word.empty()) continue;
            std::size_t i = slotOf(word);
            while (!slots_[i].word.empty()) i = (i + 1) & (kSlots - 1);
            slots_[i] = {word, pick(entry)};
        }
    }
    const Value* find(std::string_view word) const {
        if (word.empty()) return nullptr;
        for (std::size_t i = slotOf(word);; i = (i + 1) & (kSlots - 1)) {
            const Slot& slot = slots_[i];
            if (slot.word.empty()) return nullptr;
            if (slot.word == word) return &slot.value;
        }
    }

private:
    static constexpr std::size_t kSlots = 256;  // a power of two, well above either table's size
    struct Slot {
        std::string_view word;
        Value value{};
    };
    static std::size_t slotOf(std::string_view word) {
        const auto first = static_cast<std::uint8_t>(word.front());
        const auto last = static_cast<std::uint8_t>(word.back());
        return (word.size() * 37 + first * 7 + last * 3) & (kSlots - 1);
    }
    Slot slots_[kSlots];
};

}  // namespace

const std::unordered_map<std::string_view, TokenType>& keywordTypes() { return keywordTable(); }

bool lookupKeyword(std::string_view word, TokenType& type) {
    static const WordIndex<TokenType> index(keywordTable(), [](const auto& entry) { return entry.second; });
    const TokenType* found = index.find(word);
    if (!found) return false;
    type = *found;
    return true;
}

bool isNativeName(std::string_view word) {
    static const WordIndex<bool> index(nativeArities(), [](const auto&) { return true; });
    return index.find(word) != nullptr;
}
