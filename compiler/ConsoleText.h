// The console listing's lines built as text and written in one piece: a big
// program's listing has tens of thousands of them, and printf's parsing of
// its format was a twentieth of the compile.
#pragma once

#include <charconv>
#include <cstddef>
#include <cstdio>
#include <string>

// As printf's %d, or %0Nd with width N; one append.
inline void appendDecimal(std::string& out, long long value, std::size_t width = 0) {
    constexpr std::size_t kRoom = 64;
    char text[kRoom];
    char* const end = text + kRoom;
    const unsigned long long magnitude =
        value < 0 ? 0ULL - static_cast<unsigned long long>(value) : static_cast<unsigned long long>(value);
    char* start = std::to_chars(text + 1, end, magnitude).ptr;
    // to_chars wrote from text + 1; the digits are moved to the end.
    const auto length = static_cast<std::size_t>(start - (text + 1));
    const std::size_t sign = value < 0 ? 1 : 0;
    if (length + sign >= width) {
        if (sign) text[0] = '-';
        out.append(sign ? text : text + 1, length + sign);
        return;
    }
    if (width > kRoom) {
        if (sign) out += '-';
        out.append(width - length - sign, '0');
        out.append(text + 1, length);
        return;
    }
    // Zero-padded to width, the sign first.
    char* digits = end - length;
    std::char_traits<char>::move(digits, text + 1, length);
    char* first = end - width;
    for (char* p = first + sign; p < digits; ++p) *p = '0';
    if (sign) *first = '-';
    out.append(first, width);
}

// A string literal, its length known where it is written: no strlen per piece.
template <std::size_t N>
inline void appendLiteral(std::string& out, const char (&text)[N]) {
    out.append(text, N - 1);
}

// As printf's %s: up to the first zero byte.
inline void appendText(std::string& out, const std::string& text) { out.append(text.c_str()); }

inline void writeConsole(const std::string& text) { std::fwrite(text.data(), 1, text.size(), stdout); }
