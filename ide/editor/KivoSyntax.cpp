/*
 * Cuts a line into tokens in one forward pass. SetLine stores the bytes and the range carried over
 * from the line before; each Next call picks a scanner from the range's state and the byte at pos,
 * and the token's length is how far that scanner moved pos. What has to survive a line's end lives
 * in the range alone, so a scan must start from the range in which the previous line ended. Fold
 * counts come from keywords, not brackets, and restart with each line.
 */
#include "editor/KivoSyntax.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <cstring>
#include <string_view>

namespace {

// fCloseOpen is for words such as `else` that end one block and begin the next.
enum TFold : std::uint8_t { fNone, fOpen, fClose, fCloseOpen };

struct TWord {
    std::string_view Text;
    TFold Fold;
};

// Tried in this order within a first letter; the first match wins.
constexpr TWord kKeywords[] = {
    {"and", fNone},      {"break", fNone},     {"case", fNone},    {"class", fOpen},      {"const", fNone},
    {"catch", fCloseOpen}, {"continue", fNone}, {"def", fOpen},    {"default", fNone},    {"div", fNone},
    {"do", fNone},       {"elfor", fCloseOpen}, {"else", fCloseOpen}, {"elsif", fClose}, {"end", fClose},
    {"enum", fOpen},     {"false", fNone},     {"for", fOpen},     {"foreach", fOpen},    {"fn", fOpen},
    {"func", fOpen},     {"if", fNone},        {"import", fNone},  {"in", fNone},         {"mod", fNone},
    {"nil", fNone},      {"not", fNone},       {"off", fNone},     {"on", fNone},         {"operator", fNone},
    {"or", fNone},       {"private", fNone},   {"ref", fNone},     {"repeat", fNone},     {"return", fNone},
    {"super", fNone},    {"switch", fOpen},    {"struct", fOpen},  {"then", fOpen},       {"this", fNone},
    {"try", fOpen},      {"true", fNone},      {"until", fOpen},   {"use", fNone},        {"var", fNone},
    {"while", fOpen},
};

// Compared with case, so `Math` is a library name and `math` an ordinary word.
constexpr std::string_view kModules[] = {
    "Base64", "Bitmap", "Bytes", "Display", "Draw",  "File",  "GC",    "GPIO",   "GridMap", "Http",
    "I2C",    "Input",  "JSON",  "Math",    "MQTT",  "Power", "Sound", "Sprite", "Scene",   "Timer",
};

// Independent of the locale, unlike isalnum. Bytes from 128 up are false, so non-ASCII letters end
// a word.
constexpr std::array<bool, 256> kIdent = [] {
    std::array<bool, 256> t{};
    for (int c = 0; c < 256; ++c)
        t[std::size_t(c)] = (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_';
    return t;
}();

// The other-characters class: what no other scanner takes (NUL aside).
bool isOther(std::uint8_t c) {
    if (c == 10 || c == 13) return true;
    if (c >= 127) return true;
    // The zero test is needed because strchr also finds the terminating zero of its string.
    return c != 0 && std::strchr("!#$%&.?@\\^`~|", c) != nullptr;
}

bool isBlank(std::uint8_t c) { return c >= 1 && c <= 32 && c != 10 && c != 13; }

std::uint8_t clampDepth(std::int32_t depth) { return std::uint8_t(std::clamp(depth, 0, 255)); }

}  // namespace

bool IsKivoIdentifierByte(std::uint8_t byte) { return kIdent[byte]; }

std::uint32_t TKivoRange::Pack() const {
    // State 2 with depths 1, 0 and 3 packs to 0x03000102. The casts come before the shifts so that
    // a depth of 128 or more does not shift into the sign bit of an int.
    return std::uint32_t(State) | std::uint32_t(clampDepth(Parenthesis)) << 8 | std::uint32_t(clampDepth(Bracket)) << 16 |
           std::uint32_t(clampDepth(Brace)) << 24;
}

TKivoRange TKivoRange::Unpack(std::uint32_t packed) {
    TKivoRange r;
    r.State = std::uint8_t(packed & 0xFF);
    // An unknown state byte falls back to normal while the depths are kept.
    if (r.State > lsAfterFunc) r.State = lsNormal;
    r.Parenthesis = std::int32_t((packed >> 8) & 0xFF);
    r.Bracket = std::int32_t((packed >> 16) & 0xFF);
    r.Brace = std::int32_t((packed >> 24) & 0xFF);
    return r;
}

void TKivoLineScanner::SetLine(const char* bytes, std::int32_t len, TKivoRange start) {
    // A null pointer is treated as an empty line, and a negative length as zero.
    line = bytes ? bytes : "";
    length = bytes ? std::max(len, 0) : 0;
    pos = 0;
    range = start;
    foldDelta = foldMin = 0;
}

bool TKivoLineScanner::Next(TKivoToken& token) {
    token.Start = pos;
    token.ColourIndex = 0;
    if (atEnd(pos)) {
        token.Length = 0;
        token.Kind = tkEndOfLine;
        return false;
    }
    if (range.State == lsBlockComment) {
        token.Kind = tkComment;
        scanBlockComment();
    } else if (range.State == lsAfterFunc) {
        // Blanks leave the state as it is, so in `func  area` the space token passes and `area` is
        // still taken as the name.
        scanToken(token);
        if (token.Kind == tkFunctionName) range.State = lsNormal;
    } else {
        range.State = lsNormal;
        scanToken(token);
    }
    token.Length = pos - token.Start;
    return true;
}

// Reaching the line's end leaves the state at block comment, which is how the next line knows to
// go on inside it.
void TKivoLineScanner::scanBlockComment() {
    while (!atEnd(pos)) {
        const std::uint8_t c = at(pos);
        if (c == 10 || c == 13) return;
        if (c == '*' && at(pos + 1) == '/' && !atEnd(pos + 1)) {
            pos += 2;
            range.State = lsNormal;
            return;
        }
        ++pos;
    }
}

// The zero byte must be tested first: strchr in the symbol test would match it against the
// string's terminator.
void TKivoLineScanner::scanToken(TKivoToken& token) {
    const std::uint8_t c = at(pos);
    if (c == 0) {
        // A NUL inside the line: one byte of other characters, never the line's end.
        token.Kind = tkUnknown;
        ++pos;
    } else if (isBlank(c)) {
        token.Kind = tkSpace;
        while (!atEnd(pos) && isBlank(at(pos))) ++pos;
    } else if (c == '"' || c == '\'') {
        token.Kind = tkString;
        scanString();
    } else if (c == '(') {
        openBracket(range.Parenthesis, token);
        token.Kind = tkParenthesis;
    } else if (c == ')') {
        closeBracket(range.Parenthesis, token);
        token.Kind = tkParenthesis;
    } else if (c == '[') {
        openBracket(range.Bracket, token);
        token.Kind = tkBracket;
    } else if (c == ']') {
        closeBracket(range.Bracket, token);
        token.Kind = tkBracket;
    } else if (c == '{') {
        openBracket(range.Brace, token);
        token.Kind = tkBrace;
    } else if (c == '}') {
        closeBracket(range.Brace, token);
        token.Kind = tkBrace;
    } else if (std::strchr("*+,-:;<=>", c) != nullptr) {
        token.Kind = tkSymbol;
        ++pos;
    } else if (c == '/') {
        if (at(pos + 1) == '*' && !atEnd(pos + 1)) {
            token.Kind = tkComment;
            pos += 2;
            // Set before the scan, because scanBlockComment puts it back to normal if the comment
            // closes on this line.
            range.State = lsBlockComment;
            scanBlockComment();
        } else if (at(pos + 1) == '/' && !atEnd(pos + 1)) {
            token.Kind = tkComment;
            pos = length;
        } else {
            token.Kind = tkSymbol;
            ++pos;
        }
    } else if (c >= '0' && c <= '9') {
        token.Kind = tkNumber;
        scanNumber();
    } else if (kIdent[c]) {
        scanWord(token);
    } else {
        token.Kind = tkUnknown;
        scanOther();
    }
}

void TKivoLineScanner::openBracket(std::int32_t& depth, TKivoToken& token) {
    ++depth;
    // The five colours repeat: depth 1 gives 0, depth 5 gives 4 and depth 6 gives 0 again.
    token.ColourIndex = (depth - 1) % 5;
    ++pos;
}

void TKivoLineScanner::closeBracket(std::int32_t& depth, TKivoToken& token) {
    // The colour is taken before the depth drops, so both brackets of a pair match. An unmatched
    // closing bracket leaves the depth at 0.
    if (depth > 0) {
        token.ColourIndex = (depth - 1) % 5;
        --depth;
    } else {
        token.ColourIndex = 0;
    }
    ++pos;
}

void TKivoLineScanner::scanString() {
    const std::uint8_t quote = at(pos);
    ++pos;
    while (!atEnd(pos)) {
        const std::uint8_t c = at(pos);
        if (c == 10 || c == 13) return;
        if (c == '\\') {
            // A backslash at the line's end is taken into the token, but the break after it is
            // not.
            if (atEnd(pos + 1) || at(pos + 1) == 10 || at(pos + 1) == 13) {
                ++pos;
                return;
            }
            pos += 2;
            continue;
        }
        if (c == quote) {
            // A doubled quote stands for a quote inside the string, so `"a""b"` is one token of
            // six bytes.
            if (!atEnd(pos + 1) && at(pos + 1) == quote) {
                pos += 2;
                continue;
            }
            ++pos;
            return;
        }
        ++pos;
    }
}

void TKivoLineScanner::scanNumber() {
    ++pos;
    if (!atEnd(pos) && (at(pos) == 'x' || at(pos) == 'X')) {
        ++pos;
        while (!atEnd(pos) && std::isxdigit(at(pos))) ++pos;
        return;
    }
    while (!atEnd(pos) && at(pos) >= '0' && at(pos) <= '9') ++pos;
    // The point needs a digit after it, so `1..5` gives the number 1, then `..`, then 5.
    if (!atEnd(pos + 1) && at(pos) == '.' && at(pos + 1) >= '0' && at(pos + 1) <= '9') {
        ++pos;
        while (!atEnd(pos) && at(pos) >= '0' && at(pos) <= '9') ++pos;
    }
}

// Takes a whole run, which keeps the bytes of a UTF-8 character in one token.
void TKivoLineScanner::scanOther() {
    ++pos;
    while (!atEnd(pos)) {
        const std::uint8_t c = at(pos);
        if (c == 0 || !((c >= 128 && c <= 191) || isOther(c))) break;
        ++pos;
    }
}

void TKivoLineScanner::scanWord(TKivoToken& token) {
    const std::int32_t start = pos;
    while (!atEnd(pos) && kIdent[at(pos)]) ++pos;
    const std::string_view word(line + start, std::size_t(pos - start));
    // The word is not empty here, because scanToken calls this on an identifier byte.
    const char first = word.front();
    const bool afterFunc = range.State == lsAfterFunc;
    if (!(afterFunc && first == 'b')) {
        for (const TWord& k : kKeywords) {
            if (k.Text != word) continue;
            token.Kind = tkKeyword;
            switch (k.Fold) {
            case fOpen: foldOpen(); break;
            case fClose: foldClose(); break;
            // Closing comes first so that the minimum records it: a line starting with `else` ends
            // at delta 0 with minimum -1. Opened first, the minimum would stay 0 and hide the
            // closed block.
            case fCloseOpen: foldClose(); foldOpen(); break;
            case fNone: break;
            }
            // The other declaring words do not set this state; in `def area(` the name is found by
            // the parenthesis test below.
            if (word == "func") range.State = lsAfterFunc;
            return;
        }
        for (std::string_view m : kModules) {
            if (m == word) {
                token.Kind = tkLibrary;
                return;
            }
        }
    }
    if (afterFunc) {
        token.Kind = tkFunctionName;
        range.State = lsNormal;
        return;
    }
    // The blanks passed while looking for a parenthesis stay in the token, so `size (` yields a
    // function name of five bytes and no space token.
    token.Kind = tkUnknown;
    while (!atEnd(pos) && (at(pos) == 9 || at(pos) == 10 || at(pos) == 13 || at(pos) == 32)) ++pos;
    if (!atEnd(pos) && at(pos) == '(') token.Kind = tkFunctionName;
}
