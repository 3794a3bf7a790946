/*
 * Turns source text into tokens on demand. Advance moves the cursor and keeps line and column,
 * while the scanners look at Ch_ and PeekByte and mostly cut their text out of Source_ by
 * ChIndex_. Scan skips blanks and comments, picks a scanner by the first byte and then stamps the
 * token's place. NextToken and PeekToken hand out pointers into reused slots, so a token lasts
 * only while it is current, previous or peeked. Malformed text is reported to ErrorManager and
 * scanning goes on, so the caller still gets a token.
 */
#include "language/KIVOLexer.h"

#include "language/ErrorManagerCode.h"

#include <charconv>
#include <cstdint>
#include <limits>

namespace {

// Every line break reads as this one byte.
constexpr unsigned char kBreak = '\r';

// Underscore counts as a letter and bytes from 128 up do not, so an accented character ends an
// identifier and goes to ScanOperator.
bool IsLetter(unsigned char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_'; }
bool IsDigit(unsigned char c) { return c >= '0' && c <= '9'; }
bool IsHexDigit(unsigned char c) { return IsDigit(c) || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F'); }
// Expects a byte that IsHexDigit accepts, since whatever is left over is taken for an upper-case
// digit: 'C' gives 2 + 10 = 12.
unsigned HexValue(unsigned char c) {
    if (IsDigit(c)) return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10u;
    return c - 'A' + 10u;
}

// Rewrites a float literal with at most 15 significant digits and no trailing zeros: 2.50 becomes
// 2.5 and 1e20 becomes 1e+20. from_chars and to_chars ignore the locale, so the decimal separator
// stays a point.
std::string FormatFloat(const std::string& literal) {
    double value = 0;
    const char* begin = literal.data();
    const char* end = begin + literal.size();
    if (begin != end && *begin == '.') {
        // from_chars wants a digit first.
        std::string withZero = "0" + literal;
        std::from_chars(withZero.data(), withZero.data() + withZero.size(), value);
    } else {
        std::from_chars(begin, end, value);
    }
    char buf[64];
    auto r = std::to_chars(buf, buf + sizeof buf, value, std::chars_format::general, 15);
    return std::string(buf, r.ptr);
}

}  // namespace

TLexer::TLexer(std::int32_t fileId, std::string fileName, std::string source, bool keepLiteral)
    : FileId(fileId), FileName(std::move(fileName)), KeepLiteral(keepLiteral), Source_(std::move(source)) {
    // Reset reads the first byte, which may already report a lone CR, so FileId and FileName must
    // be set by now.
    Reset();
}

void TLexer::Reset() {
    Next_ = 0;
    if (Source_.empty()) {
        Ch_ = 0;
        Line_ = 0;
        Column_ = 0;
        return;
    }
    Line_ = 1;
    Column_ = 0;
    Advance();
}

// Loads the next byte into Ch_, with its index in ChIndex_, and 0 once the source runs out. A
// break moves Line_ on as it is read, so while Ch_ is kBreak the position is already column 0 of
// the next line: in "a\nb", a is at 1:1, the break at 2:0 and b at 2:1. At the end ChIndex_ equals
// the source size, so cutting text up to it still works.
void TLexer::Advance() {
    if (Next_ >= Source_.size()) {
        Ch_ = 0;
        ChIndex_ = Next_ = Source_.size();
        return;
    }
    ChIndex_ = Next_;
    const auto c = static_cast<unsigned char>(Source_[Next_++]);
    if (c == '\n') {
        ++Line_;
        Column_ = 0;
        Ch_ = kBreak;
        return;
    }
    if (c == '\r') {
        // CR LF is swallowed as one break, or each such line would count twice.
        if (Next_ < Source_.size() && Source_[Next_] == '\n') {
            ++Next_;
        } else {
            // KivoCompiler refuses a lone CR; here it still ends the line.
            Report("Expecting line feed character", Line_, Column_ + 1, Line_, Column_ + 2);
        }
        ++Line_;
        Column_ = 0;
        Ch_ = kBreak;
        return;
    }
    ++Column_;
    Ch_ = c;
}

// Gives the raw byte after Ch_ without moving, so a line feed shows up as itself and not as
// kBreak. At the end it gives 0, which matches none of the callers' tests.
unsigned char TLexer::PeekByte() const {
    return Ch_ != 0 && Next_ < Source_.size() ? static_cast<unsigned char>(Source_[Next_]) : 0;
}

void TLexer::Report(const std::string& message, std::int32_t line, std::int32_t column, std::int32_t endLine,
                    std::int32_t endColumn) {
    if (FileId == kNoFileId) return;
    ErrorManager().AddError(FileId, FileName, etSyntaxError, line, column, endLine, endColumn, message, dsLexer);
}

// Slots are told apart by address, so the three pointers must be up to date before a call; a slot
// none of them holds is overwritten.
TToken* TLexer::FreeSlot() {
    for (TToken& t : Slots_)
        if (&t != Current_ && &t != Previous_ && &t != Peeked_) return &t;
    return nullptr;  // unreachable: at most two slots are taken when a third is asked for
}

// With A current and B peeked, A becomes previous and B current without a new scan; whatever was
// previous before A may now be overwritten. A token that was peeked keeps its Peeked mark until
// its slot is scanned again.
TToken* TLexer::NextToken() {
    // The old previous slot is free again: it is reused below or by a peek.
    Previous_ = Current_;
    if (Peeked_) {
        Current_ = Peeked_;
        Peeked_ = nullptr;
    } else {
        Current_ = nullptr;
        TToken* slot = FreeSlot();
        Scan(*slot, true);
        Current_ = slot;
    }
    return Current_;
}

// Repeated calls return the same token until NextToken takes it. The scan moves the cursor for
// good, so Line_ and Column_ are then past the peeked token, not the current one.
TToken* TLexer::PeekToken() {
    if (!Peeked_) {
        TToken* slot = FreeSlot();
        Scan(*slot, false);
        slot->Peeked = true;
        Peeked_ = slot;
    }
    return Peeked_;
}

void TLexer::SkipBlockComment() {
    const std::int32_t line = Line_, column = Column_;
    Advance();  // onto '*'
    Advance();  // past it: "/*/" does not close
    while (Ch_ != 0) {
        if (Ch_ == '*' && PeekByte() == '/') {
            Advance();
            Advance();
            return;
        }
        Advance();
    }
    // Points at the two bytes that open the comment, because by now the cursor is at the end of
    // the source.
    Report("Detected unterminated comment, expecting '*/'", line, column, line, column + 2);
}

// Fills out with the next token. reportUnknown is false for a peek: an unknown token then goes to
// Extras, if there is one, instead of the error list. Errors found inside strings, numbers and
// comments are reported either way.
void TLexer::Scan(TToken& out, bool reportUnknown) {
    out.Peeked = false;
    for (;;) {
        if (Ch_ == ' ' || Ch_ == '\t') {
            SkipRun([](unsigned char c) { return c == ' ' || c == '\t'; });
        } else if (Ch_ == kBreak) {
            Advance();
        } else if (Ch_ == '/' && !EmitComments && Extras && (PeekByte() == '/' || PeekByte() == '*')) {
            // Kept for the doc comments, as an emitting lexer would give them.
            TToken comment;
            // ScanBlockComment reports an unterminated comment at this place, so it is set before
            // the scan.
            comment.Line = comment.EndLine = Line_;
            comment.Column = Column_;
            if (PeekByte() == '/')
                ScanLineComment(comment);
            else
                ScanBlockComment(comment);
            comment.Position = static_cast<std::int32_t>(ChIndex_ + 1);
            comment.EndColumn = comment.Column + static_cast<std::int32_t>(comment.Text.size());
            // TokensRead_ is the number of tokens scanned before the comment, which ties it to its
            // place between them: a comment after two tokens is stored with 2.
            Extras->Comments.emplace_back(std::move(comment), TokensRead_);
        } else if (Ch_ == '/' && !EmitComments && PeekByte() == '/') {
            while (Ch_ != 0 && Ch_ != kBreak) Advance();
            if (Ch_ == kBreak) Advance();
        } else if (Ch_ == '/' && !EmitComments && PeekByte() == '*') {
            SkipBlockComment();
        } else {
            break;
        }
    }
    // The cursor no longer moves here, so each further call gives ttEOF again. The end is not
    // counted in TokensRead_.
    if (Ch_ == 0) {
        if (Extras) Extras->Complete = true;
        out.Kind = ttEOF;
        out.Text.clear();
        out.Position = static_cast<std::int32_t>(ChIndex_ + 1);
        out.Line = out.EndLine = Line_;
        out.Column = out.EndColumn = Column_;
        return;
    }
    // Saved now because the scanner moves the cursor, perhaps onto another line.
    const std::int32_t line = Line_, column = Column_;
    const unsigned char c = Ch_;
    if (IsLetter(c)) {
        ScanIdentifier(out);
    } else if (IsDigit(c) || (c == '.' && IsDigit(PeekByte()))) {
        ScanNumber(out);
    } else if (c == '"' || c == '\'') {
        // ScanString and ScanBlockComment take the place for their reports from out, and a reused
        // slot still holds an older token's.
        out.Line = line;
        out.Column = column;
        ScanString(out);
    } else if (c == '/' && PeekByte() == '*') {
        // Reached only with EmitComments on, as the loop above has otherwise consumed every
        // comment. It must come before ScanOperator, which would read the slash as ttDiv.
        out.Line = line;
        out.Column = column;
        ScanBlockComment(out);
    } else if (c == '/' && PeekByte() == '/') {
        ScanLineComment(out);
    } else {
        ScanOperator(out);
    }
    // ChIndex_ is already on the byte after the token, so Position is that byte's index counted
    // from 1: for "ab" at the start of the source it is 3.
    out.Position = static_cast<std::int32_t>(ChIndex_ + 1);
    out.Line = out.EndLine = line;
    out.Column = column;
    out.EndColumn = column + static_cast<std::int32_t>(out.Text.size());
    ++TokensRead_;
    if (out.Kind == ttUnknown && reportUnknown)
        Report("Unrecognized token: " + out.Text, line, column, line, out.EndColumn);
    else if (out.Kind == ttUnknown && Extras)
        Extras->Unreported.push_back(out);
}

void TLexer::ScanIdentifier(TToken& out) {
    const std::size_t start = ChIndex_;
    SkipRun([](unsigned char c) { return IsLetter(c) || IsDigit(c); });
    out.Text.assign(Source_, start, ChIndex_ - start);
    // A cheap test first, so that most plain names need no table lookup.
    if (!MayBeKeywordOrBuiltin(out.Text)) {
        out.Kind = ttIdentifier;
        return;
    }
    // Keywords are looked up first, so a name in both tables is a keyword.
    const auto& keywords = KeywordTable();
    if (auto it = keywords.find(out.Text); it != keywords.end()) {
        out.Kind = it->second;
    } else if (BuiltinFunctionTable().count(out.Text)) {
        out.Kind = ttNativeStd;
    } else {
        out.Kind = ttIdentifier;
    }
}

// Reads decimal integers and floats. An integer's text is rebuilt from its value, even with
// KeepLiteral, so 007 becomes 7.
void TLexer::ScanNumber(TToken& out) {
    if (Ch_ == '0' && (PeekByte() == 'x' || PeekByte() == 'X')) {
        ScanHex(out);
        return;
    }
    std::string literal;
    std::int64_t value = 0;
    // Beyond the 32-bit range a decimal literal is the float of the value
    // written, as KivoCompiler makes it.
    bool beyond = false;
    bool isFloat = false;
    out.Kind = ttFloat;
    if (Ch_ != '.') {
        while (IsDigit(Ch_)) {
            literal += static_cast<char>(Ch_);
            // Adding up stops once the value passes 2147483647, so the 64-bit value cannot
            // overflow however many digits follow. 2147483647 is still ttInteger, 2147483648
            // becomes ttFloat.
            if (!beyond) {
                value = value * 10 + (Ch_ - '0');
                if (value > std::numeric_limits<std::int32_t>::max()) beyond = true;
            }
            Advance();
        }
    }
    // Two dots are left for ScanOperator, so 1..5 reads as 1, ttRange and 5, while 1. alone is a
    // float.
    if (Ch_ == '.' && PeekByte() != '.') {
        isFloat = true;
        literal += '.';
        Advance();
        while (IsDigit(Ch_)) {
            literal += static_cast<char>(Ch_);
            Advance();
        }
    }
    if (Ch_ == 'E' || Ch_ == 'e') {
        isFloat = true;
        literal += static_cast<char>(Ch_);
        Advance();
        if (Ch_ == '+' || Ch_ == '-') {
            literal += static_cast<char>(Ch_);
            Advance();
        }
        // For 2e+ the token stays ttFloat with the text as written, since FormatFloat is meant for
        // complete literals.
        if (!IsDigit(Ch_)) {
            Report("Se esperaba un numero en el exponente.", Line_, Column_, Line_, Column_ + 1);
            out.Text = literal;
            return;
        }
        int exponent = 0;
        while (IsDigit(Ch_)) {
            const int d = Ch_ - '0';
            literal += static_cast<char>(Ch_);
            // Tested before the digit is added and whatever the sign: with 1e39, 3 passes and 3 *
            // 10 + 9 = 39 is refused.
            if (exponent * 10 + d > 38) {
                Report("Exponent overflow. Maximum allowed value: 38", Line_, Column_, Line_, Column_ + 1);
                Advance();
                out.Text = literal;
                return;
            }
            exponent = exponent * 10 + d;
            Advance();
        }
    }
    if (!isFloat && !beyond) {
        out.Kind = ttInteger;
        out.Text = std::to_string(value);
    } else {
        out.Text = KeepLiteral ? literal : FormatFloat(literal);
    }
}

void TLexer::ScanHex(TToken& out) {
    out.Kind = ttInteger;
    Advance();  // '0'
    // Taken while Ch_ is still the 'x', because a line break right after it would move Line_ on.
    // With "0x" at column 1 the report is at column 3.
    const std::int32_t afterLine = Line_, afterColumn = Column_ + 1;  // the byte after "0x"
    Advance();  // 'x'
    std::string digits;
    std::uint32_t value = 0;
    while (IsHexDigit(Ch_)) {
        digits += static_cast<char>(Ch_);
        // Unsigned, so digits beyond the eighth push the highest ones out instead of causing
        // signed overflow.
        value = value * 16u + HexValue(Ch_);
        Advance();
    }
    if (digits.empty()) {
        // KivoCompiler refuses "0x" alone.
        Report("Numero hexadecimal incorrecto.", afterLine, afterColumn, afterLine, afterColumn + 1);
    } else if (IsLetter(Ch_)) {
        Report("Numero hexadecimal incorrecto.", Line_, Column_, Line_,
               Column_ + static_cast<std::int32_t>(digits.size()));
    }
    // Without KeepLiteral the 32 bits are read as signed: 0xFF gives 255 and 0xFFFFFFFF gives -1.
    // With it, an upper-case 0X is written as 0x.
    if (KeepLiteral)
        out.Text = "0x" + digits;
    else
        out.Text = std::to_string(static_cast<std::int32_t>(value));
}

// The text is the raw bytes between the quotes, with escapes left undecoded. Line breaks do not
// end a string, and the other kind of quote is ordinary text inside it.
void TLexer::ScanString(TToken& out) {
    out.Kind = ttString;
    const unsigned char quote = Ch_;
    const std::int32_t line = out.Line, column = out.Column;
    Advance();
    const std::size_t start = ChIndex_;
    for (;;) {
        if (Ch_ == 0) {
            out.Text.assign(Source_, start, std::string::npos);
            Report(std::string("String without terminating quotation mark: ") + static_cast<char>(quote), line,
                   column, Line_, Column_);
            return;
        }
        if (Ch_ == quote) {
            out.Text.assign(Source_, start, ChIndex_ - start);
            Advance();
            return;
        }
        if (Ch_ == '\\') {
            // Steps over the backslash so that the Advance below skips the byte it escapes;
            // otherwise \" would close the string.
            Advance();
            if (Ch_ == 0) continue;  // nothing after it: the string is open
        }
        Advance();
    }
}

void TLexer::ScanLineComment(TToken& out) {
    out.Kind = ttCommentSingleLine;
    Advance();
    Advance();
    std::size_t start = ChIndex_;
    while (Ch_ != 0 && Ch_ != kBreak) Advance();
    std::size_t end = ChIndex_;
    while (start < end && static_cast<unsigned char>(Source_[start]) < 33) ++start;
    while (end > start && static_cast<unsigned char>(Source_[end - 1]) < 33) --end;
    // Blanks and control bytes are trimmed at both ends and one space is put in front, so "//  hi
    // " gives " hi" and an empty comment gives " ". The line break is left for Scan.
    out.Text = " " + Source_.substr(start, end - start);
}

void TLexer::ScanBlockComment(TToken& out) {
    out.Kind = ttCommentMultiLine;
    // The caller must have set the place in out; the report below uses it to mark the opening.
    const std::int32_t line = out.Line, column = out.Column;
    Advance();
    Advance();
    const std::size_t start = ChIndex_;
    while (Ch_ != 0) {
        if (Ch_ == '*' && PeekByte() == '/') {
            out.Text.assign(Source_, start, ChIndex_ - start);
            Advance();
            Advance();
            return;
        }
        Advance();
    }
    // Without a closing mark the comment takes the rest of the source.
    out.Text.assign(Source_, start, std::string::npos);
    Report("Detected unterminated comment, expecting '*/'", line, column, line, column + 2);
}

// Takes two bytes where they form one operator, else one. Compound assignments share ttAssign with
// plain =, so only Text tells += from =. No operator is longer than two bytes: <<= gives ttSHL and
// then ttAssign.
void TLexer::ScanOperator(TToken& out) {
    const unsigned char c = Ch_;
    const unsigned char n = PeekByte();
    bool pair = false;
    TTokenType kind = ttUnknown;
    switch (c) {
    case '!': pair = n == '='; kind = pair ? ttNeq : ttNot; break;
    case '%': pair = n == '='; kind = pair ? ttAssign : ttMod; break;
    case '*': pair = n == '='; kind = pair ? ttAssign : ttMult; break;
    case '/': pair = n == '='; kind = pair ? ttAssign : ttDiv; break;
    case '+':
        pair = n == '=' || n == '+';
        kind = n == '=' ? ttAssign : n == '+' ? ttInc : ttPlus;
        break;
    case '-':
        pair = n == '=' || n == '-';
        kind = n == '=' ? ttAssign : n == '-' ? ttDec : ttMinus;
        break;
    case '=': pair = n == '='; kind = pair ? ttEqu : ttAssign; break;
    case '<':
        pair = n == '=' || n == '<';
        kind = n == '=' ? ttLeq : n == '<' ? ttSHL : ttLes;
        break;
    case '>':
        pair = n == '=' || n == '>';
        kind = n == '=' ? ttGeq : n == '>' ? ttSHR : ttGrt;
        break;
    case '.': pair = n == '.'; kind = pair ? ttRange : ttDot; break;
    case '&': kind = ttAndBinary; break;
    case '|': kind = ttOrBinary; break;
    case '^': kind = ttXorBinary; break;
    case '~': kind = ttNotBinary; break;
    case '(': kind = ttLeftParenthesis; break;
    case ')': kind = ttRightParenthesis; break;
    case '[': kind = ttLeftBracket; break;
    case ']': kind = ttRightBracket; break;
    case '{': kind = ttLeftCurlyBracket; break;
    case '}': kind = ttRightCurlyBracket; break;
    case ',': kind = ttComma; break;
    case ':': kind = ttColon; break;
    case ';': kind = ttSemicolon; break;
    case '?': kind = ttQuestion; break;
    default: break;
    }
    out.Kind = kind;
    out.Text.assign(1, static_cast<char>(c));
    Advance();
    if (pair) {
        out.Text += static_cast<char>(Ch_);
        Advance();
    } else if (c >= 128) {
        // Takes the UTF-8 continuation bytes along, so a character such as é, bytes C3 A9, makes
        // one unknown token and not two.
        while (Ch_ >= 128 && Ch_ <= 191) {
            out.Text += static_cast<char>(Ch_);
            Advance();
        }
    }
}
