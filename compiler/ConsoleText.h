// The console listing's lines built as text and written in one piece: a big
// program's listing has tens of thousands of them, and printf's parsing of
// its format was a twentieth of the compile.
#pragma once

#include <charconv>
#include <cstddef>
#include <cstdio>
#include <string>

// As printf's %d, or %0Nd with width N.
inline void appendDecimal(std::string& out, long long value, std::size_t width = 0) {
    char digits[24];
    const char* end = std::to_chars(digits, digits + sizeof digits, value < 0 ? -value : value).ptr;
    const auto length = static_cast<std::size_t>(end - digits);
    if (value < 0) out += '-';
    if (length + (value < 0 ? 1 : 0) < width) out.append(width - length - (value < 0 ? 1 : 0), '0');
    out.append(digits, length);
}

// As printf's %s: up to the first zero byte.
inline void appendText(std::string& out, const std::string& text) { out.append(text.c_str()); }

inline void writeConsole(const std::string& text) { std::fwrite(text.data(), 1, text.size(), stdout); }
