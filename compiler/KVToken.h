// Tokens of the language: the Token record, the TokenType codes, the keyword
// table and the names of the built-in functions.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_map>

// Codes 6, 17, 22..25, 42 and 43 are reserved and never produced.
enum TokenType : std::int32_t {
    TOKEN_EOF = 0,
    TOKEN_ILLEGAL = 1,
    TOKEN_IDENT = 2,
    TOKEN_FLOAT = 3,
    TOKEN_INT = 4,
    TOKEN_STRING = 5,
    TOKEN_TRUE = 7,
    TOKEN_FALSE = 8,
    TOKEN_ON = 9,
    TOKEN_OFF = 10,
    TOKEN_NIL = 11,
    TOKEN_RANGE = 12,
    TOKEN_PLUS = 13,
    TOKEN_MINUS = 14,
    TOKEN_ASTERISK = 15,
    TOKEN_SLASH = 16,    // also `div`
    TOKEN_PERCENT = 18,  // also `mod`
    TOKEN_INCREMENT = 19,
    TOKEN_DECREMENT = 20,
    TOKEN_ASSIGN = 21,   // `=` and the compound forms; the text tells them apart
    TOKEN_LT = 26,
    TOKEN_LE = 27,
    TOKEN_GT = 28,
    TOKEN_GE = 29,
    TOKEN_NOT_EQ = 30,
    TOKEN_EQ = 31,
    TOKEN_AND = 32,
    TOKEN_OR = 33,
    TOKEN_NOT = 34,      // `not` and `!`
    TOKEN_QUESTION = 35,
    TOKEN_RPAREN = 36,
    TOKEN_LPAREN = 37,
    TOKEN_LBRACKET = 38,
    TOKEN_RBRACKET = 39,
    TOKEN_LBRACE = 40,
    TOKEN_RBRACE = 41,
    TOKEN_SEMICOLON = 44,
    TOKEN_COLON = 45,
    TOKEN_COMMA = 46,
    TOKEN_DOT = 47,
    TOKEN_CARET = 48,
    TOKEN_PIPE = 49,
    TOKEN_AMPERSAND = 50,
    TOKEN_TILDE = 51,
    TOKEN_SHL = 52,
    TOKEN_SHR = 53,
    TOKEN_IMPORT = 54,
    TOKEN_USE = 55,
    TOKEN_END = 56,
    TOKEN_IF = 57,
    TOKEN_THEN = 58,
    TOKEN_ELSIF = 59,
    TOKEN_ELSE = 60,
    TOKEN_SWITCH = 61,
    TOKEN_CASE = 62,
    TOKEN_DEFAULT = 63,
    TOKEN_FOR = 64,
    TOKEN_ELFOR = 65,
    TOKEN_FOREACH = 66,
    TOKEN_IN = 67,
    TOKEN_DO = 68,
    TOKEN_WHILE = 69,
    TOKEN_REPEAT = 70,
    TOKEN_UNTIL = 71,
    TOKEN_BREAK = 72,
    TOKEN_CONTINUE = 73,
    TOKEN_FUNC = 74,
    TOKEN_DEF = 75,
    TOKEN_FN = 76,
    TOKEN_REF = 77,
    TOKEN_VAR = 78,
    TOKEN_ENUM = 79,
    TOKEN_TYPE = 80,
    TOKEN_CONST = 81,
    TOKEN_OPERATOR = 82,
    TOKEN_TRY = 83,
    TOKEN_CATCH = 84,
    TOKEN_NATIVE = 85,   // a built-in function name
    TOKEN_CLASS = 86,
    TOKEN_SUPER = 87,
    TOKEN_THIS = 88,
    TOKEN_PRIVATE = 89,
    TOKEN_RETURN = 90,
    TOKEN_STRUCT = 91,
    TOKEN_EXIT = 92,
};

// One past the highest code; tables indexed by token type use this size.
inline constexpr std::int32_t TOKEN_TYPE_COUNT = 93;

// A default token has type 8, not 0, so it never reads as the end of the input.
struct Token {
    std::int32_t line = 0;
    std::int32_t column = 0;
    TokenType type = TOKEN_FALSE;
    std::string text;
};

// Every keyword with its token type, read-only (the IDE's lexer builds its
// vocabulary from it).
const std::unordered_map<std::string_view, TokenType>& keywordTypes();

// Finds a keyword (exact, case-sensitive); false when the word is none.
bool lookupKeyword(std::string_view word, TokenType& type);

// True for the 24 names of the built-in function table.
bool isNativeName(std::string_view word);
