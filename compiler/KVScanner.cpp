/*
 * Turns source text into tokens on demand, with one token of look-ahead. currentChar holds the
 * character being examined and position is the index of the byte after it, so each scanning
 * routine starts on its first character and leaves currentChar just past its last. nextToken fills
 * the current token, while peekToken fills a separate slot that the following nextToken takes
 * over. Both either scan the source or read tokens back from a replay, and scanned tells the
 * routines and the error reports which slot is being filled. setSource must come first, since it
 * loads the first character.
 */
#include "KVScanner.h"

#include "Diagnostics.h"

#include <algorithm>
#include <string>

namespace {

// Plain ASCII ranges, independent of the locale. Bytes of 0x80 and above are therefore no letters,
// and outside strings and comments they end up as TOKEN_ILLEGAL.
bool isLetter(std::uint8_t c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
bool isDigit(std::uint8_t c) { return c >= '0' && c <= '9'; }
bool isWordByte(std::uint8_t c) { return isLetter(c) || isDigit(c) || c == '_'; }
bool isHexDigit(std::uint8_t c) {
    return isDigit(c) || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}
// Expects a byte that isHexDigit accepted; anything else gives a meaningless number. For 'b' the
// result is 98 - 97 + 10 = 11.
std::uint32_t hexValue(std::uint8_t c) {
    if (isDigit(c)) return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    return c - 'A' + 10;
}

constexpr int kMaxExponent = 308;

}  // namespace

void KVScanner::error(const char* message) { addError(*scanned, "Scanner", message); }

void KVScanner::setSource(std::string_view text) {
    // A zero byte stands for the end of input throughout the scanner, so the text is cut at the
    // first one. Without one, find gives npos and substr keeps everything.
    auto zero = text.find('\0');
    source.assign(text.substr(0, zero));
    line = 1;
    column = 0;
    position = 0;
    // No real position can equal this value, so the first end-of-file token of the new source
    // works out its place afresh.
    endPositionFor = static_cast<std::size_t>(-1);
    hasPushedBack = false;
    replaying_ = nullptr;
    step();
}

// Takes one character and folds a CR LF pair into a single '\n', advancing column by two. At the
// end it returns 0 without moving position, so further calls keep returning 0. Line counting is
// left to the callers.
std::uint8_t KVScanner::readChar() {
    if (position >= source.size()) {
        currentChar = 0;
        return 0;
    }
    std::uint8_t c = static_cast<std::uint8_t>(source[position]);
    ++position;
    ++column;
    currentChar = c;
    if (c != '\r') return c;
    if (position < source.size() && source[position] == '\n') {
        ++position;
        ++column;
        return '\n';
    }
    // A lone carriage return: the byte after it is taken too, and the rest of
    // the file reads as the end of the input.
    if (position < source.size()) {
        ++position;
        ++column;
    }
    error("Expecting line feed character");
    return 0;
}

// The usual way forward. A line break is counted here and then shown as a blank, so the token
// routines never see '\n', and a raw line break inside a string is stored as one space.
void KVScanner::step() {
    std::uint8_t c = readChar();
    if (c == '\n') {
        ++line;
        column = 0;
        c = ' ';
    }
    currentChar = c;
}

void KVScanner::skipBlanksAndComments() {
    for (;;) {
        if (currentChar == ' ' || currentChar == '\t') {
            // A run of blanks holds no line break: passed over in place.
            while (position < source.size() && (source[position] == ' ' || source[position] == '\t')) {
                ++position;
                ++column;
            }
            step();
        } else if (currentChar == '/' && nextByte() == '/') {
            std::uint8_t c;
            do {
                // readChar rather than step, because step would turn the '\n' that ends the
                // comment into a blank and the loop would run on into the next line.
                c = readChar();
                currentChar = c;
            } while (c != '\n' && c != 0);
            if (c == '\n') {
                // Bypassing step means its bookkeeping is done by hand: column restarts before the
                // next line's first character is read, and the line is counted below.
                column = 0;
                step();
            }
            ++line;
        } else if (currentChar == '/' && nextByte() == '*') {
            // Stays set when the input ends before the closing mark, which is how placeEndOfFile
            // knows that it has to report the comment.
            inComment = true;
            step();  // onto the opening '*'
            step();  // past it, so that "/*/" does not close
            while (currentChar != 0) {
                if (currentChar == '*' && nextByte() == '/') {
                    step();
                    step();
                    inComment = false;
                    break;
                }
                step();
            }
            if (inComment) return;
        } else {
            return;
        }
    }
}

// Repeated calls return the same token until nextToken takes it. The reference is to the
// look-ahead slot, whose content nextToken moves away, so it should not be kept across that call.
const Token& KVScanner::peekToken() {
    if (!hasPushedBack) {
        // Scanned straight into the look-ahead slot, which the scanner's
        // errors report meanwhile; the current token stays as it is.
        if (replaying_) {
            replaying_->read(replayAt_++, pushedBack);
        } else {
            scanned = &pushedBack;
            scan();
            scanned = &token;
        }
        hasPushedBack = true;
    }
    return pushedBack;
}

// A peeked token goes first, also during a replay, where the peek has already advanced replayAt_.
// Recording happens here and not in peekToken, so a token is recorded once, when it is consumed.
void KVScanner::nextToken() {
    if (hasPushedBack) {
        token = std::move(pushedBack);
        hasPushedBack = false;
    } else if (replaying_) {
        replaying_->read(replayAt_++, token);
    } else {
        scan();
    }
    if (recording_) recording_->add(token);
}

void KVScanner::scan() {
    skipBlanksAndComments();
    // Stamped after the blanks are skipped, so the token carries the place of its first character,
    // with columns counted from 1.
    scanned->line = line;
    scanned->column = column;
    std::uint8_t c = currentChar;
    if (isLetter(c) || c == '_') {
        // The first character settles the kind of token. A '.' starts a number only when a digit
        // follows: ".5" is a float, while ".." and ".x" go to scanOperator.
        scanIdentifier();
    } else if (isDigit(c) || (c == '.' && isDigit(nextByte()))) {
        scanNumber();
    } else if (c == 0) {
        placeEndOfFile();
    } else if (c == '"' || c == '\'') {
        scanString();
    } else {
        scanOperator();
    }
}

// Places the end-of-file token just after the last character that is not a blank or line break,
// instead of at the physical end, so a message about missing code points near the last code or
// comment.
void KVScanner::placeEndOfFile() {
    scanned->type = TOKEN_EOF;
    scanned->text.clear();
    // After a lone carriage return position can lie short of the source's end; only the text read
    // up to there counts.
    std::size_t n = position < source.size() ? position : source.size();
    // Asking for further tokens at the end repeats this call, so the result is kept for as long as
    // the position is the same.
    if (n != endPositionFor) {
        endPositionFor = n;
        while (n > 0) {
            char c = source[n - 1];
            if (c != ' ' && c != '\t' && c != '\r' && c != '\n') break;
            --n;
        }
        endLine = 0;  // nothing but blanks: the counters stand
        if (n > 0) {
            const char* text = source.data();
            const auto lines = static_cast<std::int32_t>(1 + std::count(text, text + n, '\n'));
            const std::size_t lastBreak = std::string_view(text, n).rfind('\n');
            std::size_t after = lastBreak == std::string::npos ? n : n - lastBreak - 1;
            endLine = lines;
            endColumn = static_cast<std::int32_t>(after) + 1;
        }
    }
    if (endLine > 0) {
        scanned->line = endLine;
        scanned->column = endColumn;
    }
    if (inComment) error("Detected unterminated comment, expecting '*/'");
}

void KVScanner::scanIdentifier() {
    // The word's bytes stand in the source as they are (none is a line
    // break), from the current character on: passed over in place, then
    // copied once, into the token.
    const std::size_t start = position - 1;
    std::size_t end = position;
    while (end < source.size() && isWordByte(static_cast<std::uint8_t>(source[end]))) ++end;
    column += static_cast<std::int32_t>(end - position);
    position = end;
    step();
    const std::string_view text(source.data() + start, end - start);
    TokenType type;
    // Keywords are tried before native names, so a word that is both becomes the keyword.
    if (lookupKeyword(text, type)) {
        scanned->type = type;
    } else if (isNativeName(text)) {
        scanned->type = TOKEN_NATIVE;
    } else {
        scanned->type = TOKEN_IDENT;
    }
    scanned->text.assign(text);
}

// Scans a hexadecimal integer, or a decimal number that starts as TOKEN_INT and turns into
// TOKEN_FLOAT on a decimal point, an exponent or a value above the 32-bit signed range. The token
// keeps the number as text.
void KVScanner::scanNumber() {
    scanned->type = TOKEN_INT;
    scanned->text.clear();
    std::string& text = scanned->text;

    if (currentChar == '0' && (nextByte() == 'x' || nextByte() == 'X')) {
        ++position;  // the 'x', taken without reading it
        ++column;
        step();
        if (!isHexDigit(currentChar)) {
            // A prefix with no digit: report it at the character that should
            // have been the first digit, and leave that character alone.
            text.assign(1, '0');
            scanned->line = line;
            scanned->column = column;
            error("Invalid hexadecimal number.");
            return;
        }
        // Unsigned arithmetic wraps at 32 bits and the result is then read as signed. The token's
        // text is the decimal form: "0x1F" gives 1 * 16 + 15, stored as "31", and "0xFFFFFFFF" is
        // stored as "-1".
        std::uint32_t value = 0;
        while (isHexDigit(currentChar)) {
            value = value * 16u + hexValue(currentChar);
            step();
        }
        text = std::to_string(static_cast<std::int32_t>(value));
        // A letter glued to the digits, as in "0x1G", is reported at that letter, so the token's
        // position moves there. The letter is not consumed and the digits before it keep their
        // value.
        if (isLetter(currentChar) || currentChar == '_') {
            scanned->line = line;
            scanned->column = column;
            error("Invalid hexadecimal number.");
        }
        return;
    }

    // A number such as ".5" has no integer part, so its text starts with the point.
    if (currentChar != '.') {
        std::int64_t value = 0;
        bool overflow = false;
        while (isDigit(currentChar)) {
            int d = currentChar - '0';
            // Tested before the digit is added: 214748364 followed by 7 makes 2147483647, the
            // largest 32-bit integer, while an 8 exceeds it. From then on value is frozen, but the
            // digits still go into the text, so the float keeps them all.
            if (!overflow && (value > 214748364 || (value == 214748364 && d > 7))) {
                overflow = true;
                scanned->type = TOKEN_FLOAT;
            }
            if (!overflow) value = value * 10 + d;
            text += static_cast<char>(currentChar);
            step();
        }
    }

    // A second '.' means a range, so "1..5" yields 1, '..' and 5. A point followed by anything
    // else belongs to the number, which makes "1." a float.
    if (currentChar == '.' && nextByte() != '.') {
        scanned->type = TOKEN_FLOAT;
        text += '.';
        step();
        while (isDigit(currentChar)) {
            text += static_cast<char>(currentChar);
            step();
        }
    }

    if (currentChar == 'e' || currentChar == 'E') {
        text += static_cast<char>(currentChar);
        scanned->type = TOKEN_FLOAT;
        step();
        if (currentChar == '-' || currentChar == '+') {
            text += static_cast<char>(currentChar);
            step();
        }
        if (!isDigit(currentChar)) {
            error("Syntax error, number expected in exponent.");
            return;
        }
        int exponent = 0;
        while (isDigit(currentChar)) {
            int d = currentChar - '0';
            // Checked before the digit is added, so exponent stays at 308 or below and cannot
            // overflow. "1e309" stops at the 9, since 30 * 10 + 9 = 309. The sign plays no part,
            // so "1e-309" stops there too.
            if (exponent * 10 + d > kMaxExponent) {
                text += static_cast<char>(currentChar);
                addError(*scanned, "Scanner",
                         "Exponent overflow, maximum value for exponent is: " + std::to_string(kMaxExponent));
                return;
            }
            exponent = exponent * 10 + d;
            text += static_cast<char>(currentChar);
            step();
        }
    }
}

// The token's text is the content without its quotes and with the known escapes decoded. It may
// span lines. If the input ends first, the error carries the position of the opening quote and the
// text collected so far stays in the token.
void KVScanner::scanString() {
    scanned->type = TOKEN_STRING;
    scanned->text.clear();
    std::string& text = scanned->text;
    // Only the same kind of quote closes the string, so "it's" needs no escape.
    quote = currentChar;
    step();
    for (;;) {
        std::uint8_t c = currentChar;
        if (c == 0) {
            error("String without terminating quotation mark");
            return;
        }
        if (c == quote) {
            step();
            return;
        }
        if (c == '\\') {
            step();
            switch (currentChar) {
            case '\\': text += '\\'; break;
            // Two bytes, CR and LF, come from this one escape, so the text can be as long as the
            // source spelling.
            case 'n': text += "\r\n"; break;
            case 'r': text += '\r'; break;
            case 't': text += '\t'; break;
            case 0:
                text += '\\';
                continue;  // reported as unterminated on the next turn
            // An unknown escape keeps its backslash. This includes an escaped quote: it does not
            // close the string, yet both the backslash and the quote remain in the text.
            default:
                text += '\\';
                text += static_cast<char>(currentChar);
                break;
            }
            step();
            continue;
        }
        text += static_cast<char>(c);
        step();
    }
}

// Takes two characters when they form an operator and one otherwise, never three: "<<=" comes out
// as "<<" and "=". Comments are gone by now, so a '/' here is a division or "/=".
void KVScanner::scanOperator() {
    std::uint8_t c = currentChar;
    std::uint8_t n = nextByte();
    scanned->text.assign(1, static_cast<char>(c));
    TokenType type = TOKEN_ILLEGAL;
    bool pair = false;
    switch (c) {
    case '!': pair = n == '='; type = pair ? TOKEN_NOT_EQ : TOKEN_NOT; break;
    // The compound assignments share TOKEN_ASSIGN with plain '='; only the token's text, such as
    // "%=", tells them apart.
    case '%': pair = n == '='; type = pair ? TOKEN_ASSIGN : TOKEN_PERCENT; break;
    case '*': pair = n == '='; type = pair ? TOKEN_ASSIGN : TOKEN_ASTERISK; break;
    case '+':
        if (n == '=') { pair = true; type = TOKEN_ASSIGN; }
        else if (n == '+') { pair = true; type = TOKEN_INCREMENT; }
        else type = TOKEN_PLUS;
        break;
    case '-':
        if (n == '=') { pair = true; type = TOKEN_ASSIGN; }
        else if (n == '-') { pair = true; type = TOKEN_DECREMENT; }
        else type = TOKEN_MINUS;
        break;
    case '.': pair = n == '.'; type = pair ? TOKEN_RANGE : TOKEN_DOT; break;
    case '/': pair = n == '='; type = pair ? TOKEN_ASSIGN : TOKEN_SLASH; break;
    case '<':
        if (n == '=') { pair = true; type = TOKEN_LE; }
        else if (n == '<') { pair = true; type = TOKEN_SHL; }
        else type = TOKEN_LT;
        break;
    case '=': pair = n == '='; type = pair ? TOKEN_EQ : TOKEN_ASSIGN; break;
    case '>':
        if (n == '=') { pair = true; type = TOKEN_GE; }
        else if (n == '>') { pair = true; type = TOKEN_SHR; }
        else type = TOKEN_GT;
        break;
    case '&': type = TOKEN_AMPERSAND; break;
    case '(': type = TOKEN_LPAREN; break;
    case ')': type = TOKEN_RPAREN; break;
    case ',': type = TOKEN_COMMA; break;
    case ':': type = TOKEN_COLON; break;
    case ';': type = TOKEN_SEMICOLON; break;
    case '?': type = TOKEN_QUESTION; break;
    case '[': type = TOKEN_LBRACKET; break;
    case ']': type = TOKEN_RBRACKET; break;
    case '^': type = TOKEN_CARET; break;
    case '{': type = TOKEN_LBRACE; break;
    case '|': type = TOKEN_PIPE; break;
    case '}': type = TOKEN_RBRACE; break;
    case '~': type = TOKEN_TILDE; break;
    default: break;
    }
    scanned->type = type;
    if (pair) {
        scanned->text += static_cast<char>(n);
        // Moves onto the second character; the step at the end then moves past it.
        step();
    }
    // The character is still consumed below, so scanning goes on after it instead of meeting it
    // again.
    if (type == TOKEN_ILLEGAL) error("Unrecognised character in source code: ");
    step();
}

// Only the type is passed in. Identifiers, numbers and strings take their text from the current
// token, not from the look-ahead slot, so the description fits only when type is the current
// token's own.
std::string KVScanner::tokenToString(std::int32_t type) const {
    switch (type) {
    case TOKEN_EOF: return "End of File";
    case TOKEN_IDENT: return "identifier <" + token.text + ">";
    case TOKEN_FLOAT: return "float <" + token.text + ">";
    case TOKEN_INT: return "integer <" + token.text + ">";
    case TOKEN_STRING: return "string \"" + token.text + "\"";
    case TOKEN_TRUE: return "key word: <true>";
    case TOKEN_FALSE: return "key word: <false>";
    case TOKEN_ON: return "key word: <on>";
    case TOKEN_OFF: return "key word: <off>";
    case TOKEN_RANGE: return "special: '..'";
    case TOKEN_PLUS: return "special: '+'";
    case TOKEN_MINUS: return "special: '-'";
    case TOKEN_ASTERISK: return "special: '*'";
    case TOKEN_SLASH: return "special: '/'";
    case TOKEN_PERCENT: return "special: '%'";
    case TOKEN_INCREMENT: return "special: '++'";
    case TOKEN_DECREMENT: return "special: '--'";
    case TOKEN_ASSIGN: return "special: '='";
    case TOKEN_LT: return "special: '<'";
    case TOKEN_LE: return "special: '<='";
    case TOKEN_GT: return "special: '>'";
    case TOKEN_GE: return "special: '>='";
    case TOKEN_EQ: return "special: '=='";
    case TOKEN_QUESTION: return "special: '?'";
    case TOKEN_RPAREN: return "special: ')'";
    case TOKEN_LPAREN: return "special: '('";
    case TOKEN_LBRACKET: return "special: '['";
    case TOKEN_RBRACKET: return "special: ']'";
    case TOKEN_LBRACE: return "special: '{'";
    case TOKEN_RBRACE: return "special: '}'";
    case TOKEN_SEMICOLON: return "special: ';'";
    case TOKEN_COLON: return "special: ':'";
    case TOKEN_COMMA: return "special: ','";
    case TOKEN_DOT: return "special: '.'";
    case TOKEN_IMPORT: return "import ";
    case TOKEN_USE: return "use ";
    case TOKEN_END: return "key word: <end>";
    case TOKEN_IF: return "key word: <if>";
    case TOKEN_THEN: return "key word: <then> ";
    case TOKEN_ELSE: return "key word: <else>";
    case TOKEN_SWITCH: return "key word: <switch>";
    case TOKEN_CASE: return "key word: <case>";
    case TOKEN_DEFAULT: return "key word: <default>";
    case TOKEN_FOR: return "Key word: <for>";
    case TOKEN_ELFOR: return "Key word: <elfor>";
    case TOKEN_FOREACH: return "Key word: <foreach>";
    case TOKEN_DO: return "key word: <do>";
    case TOKEN_WHILE: return "key word: <while>";
    case TOKEN_REPEAT: return "key word: <repeat>";
    case TOKEN_UNTIL: return "key word: <until>";
    case TOKEN_FUNC: return "key word: <func>";
    case TOKEN_DEF: return "key word: <def>";
    case TOKEN_FN: return "key word: <fn>";
    case TOKEN_VAR: return "key word: <var>";
    case TOKEN_ENUM: return "key word: <enum>";
    case TOKEN_TYPE: return "key word: <type>";
    case TOKEN_CONST: return "key word: <const>";
    // Types with no case above, such as TOKEN_NATIVE or TOKEN_SHL, are described by their number.
    default: return "Unrecognised token in tokenToString: " + std::to_string(type);
    }
}
