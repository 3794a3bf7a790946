#include "KVToken.h"

#include "NativeArities.h"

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

bool lookupKeyword(std::string_view word, TokenType& type) {
    const auto& table = keywordTable();
    auto it = table.find(word);
    if (it == table.end()) return false;
    type = it->second;
    return true;
}

bool isNativeName(std::string_view word) {
    const auto& arities = nativeArities();
    return arities.find(word) != arities.end();
}
