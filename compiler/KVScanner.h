// Turns the bytes of one source file into tokens, on demand, with one token of
// look-ahead. Errors go to the diagnostics; scanning always goes on.
#pragma once

#include "KVToken.h"
#include "TokenTape.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

class KVScanner {
public:
    KVScanner() = default;
    virtual ~KVScanner() = default;
    KVScanner(const KVScanner&) = delete;
    KVScanner& operator=(const KVScanner&) = delete;

    // Starts over on a copy of `text` (up to its first zero byte). Leaves the
    // current token and the in-comment flag alone.
    void setSource(std::string_view text);

    // Produces the next token into `token`.
    void nextToken();

    // The token the next nextToken() will produce; `token` is left unchanged.
    const Token& peekToken();

    // Every token nextToken() produces from now on is also added to tape
    // (nullptr: none).
    void recordTo(TokenTape* tape) { recording_ = tape; }
    // Reads the tokens from tape, recorded by a scan of the same text, instead
    // of scanning; the tape must outlive the reading.
    void replay(const TokenTape& tape) {
        replaying_ = &tape;
        replayAt_ = 0;
        hasPushedBack = false;
    }

    // Names a token type for parser messages; codes 2..5 show the current token's text.
    std::string tokenToString(std::int32_t type) const;

    // The token most recently produced; every scanner error reports this record.
    Token token;

protected:
    std::uint8_t currentChar = 0;  // 0 is the end of the input
    std::int32_t line = 0;
    std::int32_t column = 0;       // 0 right after a line break
    std::size_t position = 0;      // next byte to read
    std::string source;
    std::uint8_t quote = 0;
    bool inComment = false;
    Token pushedBack;              // the token peekToken() read ahead
    bool hasPushedBack = false;
    Token* scanned = &token;       // where the token being scanned goes

    // The end-of-file position depends only on the read position, which stays
    // put at the end; it is worked out once.
    std::size_t endPositionFor = static_cast<std::size_t>(-1);
    std::int32_t endLine = 0;
    std::int32_t endColumn = 0;

    std::uint8_t readChar();

    TokenTape* recording_ = nullptr;
    const TokenTape* replaying_ = nullptr;
    std::size_t replayAt_ = 0;

private:
    std::uint8_t nextByte() const {
        return position < source.size() ? static_cast<std::uint8_t>(source[position]) : 0;
    }
    void step();
    void scan();
    void skipBlanksAndComments();
    void scanIdentifier();
    void scanNumber();
    void scanString();
    void scanOperator();
    void placeEndOfFile();
    void error(const char* message);
};
