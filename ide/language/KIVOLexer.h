// The IDE's lexer of the language: bytes to tokens, one token of look-ahead.
// Line breaks are LF, CR LF or a lone CR (reported); lines and columns are
// 1-based byte positions, as in KivoCompiler. Errors go to the error manager
// (stage dsLexer) and scanning goes on.
#pragma once

#include "language/uBaseDefinitions.h"
#include "shell/LanguageServices.h"

#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

class TToken : public ISourceToken {
public:
    TToken() = default;
    TToken(TTokenType kind, std::string text, std::int32_t position)
        : Kind(kind), Text(std::move(text)), Position(position) {}

    std::unique_ptr<ISourceToken> Clone() const override { return CloneToken(); }
    std::unique_ptr<TToken> CloneToken() const { return std::make_unique<TToken>(*this); }

    TTokenType Kind = ttUnknown;
    std::string Text;
    std::int32_t Position = 0;
    std::int32_t Line = 1;
    std::int32_t Column = 1;
    std::int32_t EndLine = 1;
    std::int32_t EndColumn = 1;
    // Read ahead by PeekToken: an unknown token made so is never reported.
    bool Peeked = false;
};

// What a lexer that skips comments saw besides the tokens it handed on: the
// comments, each with the number of other tokens read before it, and the
// unknown tokens it read ahead without reporting them. Complete only once the
// lexer has read the end of the text.
struct TLexedExtras {
    bool Complete = false;
    std::vector<std::pair<TToken, std::size_t>> Comments;
    std::vector<TToken> Unreported;
};

class TLexer {
public:
    TLexer(std::int32_t fileId, std::string fileName, std::string source, bool keepLiteral);
    TLexer(const TLexer&) = delete;
    TLexer& operator=(const TLexer&) = delete;

    // The token stays valid until the second following NextToken.
    TToken* NextToken();
    // The token after Current; repeated calls return the same one.
    TToken* PeekToken();
    TToken* Current() const { return Current_; }
    // None before the second NextToken.
    TToken* Previous() const { return Previous_; }

    std::int32_t FileId;
    std::string FileName;
    bool KeepLiteral;
    bool EmitComments = false;
    // When set (and comments are not emitted), filled as the text is read.
    TLexedExtras* Extras = nullptr;

    std::int32_t Line() const { return Line_; }
    std::int32_t Column() const { return Column_; }

private:
    void Reset();
    void Advance();
    // Advances past Ch and the bytes after it that match, none of them a
    // line break: a run of letters or blanks is read without a step per byte.
    template <class Match>
    void SkipRun(Match match) {
        if (Ch_ == 0 || !match(Ch_)) return;
        std::size_t end = Next_;
        while (end < Source_.size() && match(static_cast<unsigned char>(Source_[end]))) ++end;
        Column_ += static_cast<std::int32_t>(end - Next_);
        Next_ = end;
        Advance();
    }
    unsigned char PeekByte() const;
    void Scan(TToken& out, bool reportUnknown);
    void ScanIdentifier(TToken& out);
    void ScanNumber(TToken& out);
    void ScanHex(TToken& out);
    void ScanString(TToken& out);
    void ScanLineComment(TToken& out);
    void ScanBlockComment(TToken& out);
    void SkipBlockComment();
    void ScanOperator(TToken& out);
    void Report(const std::string& message, std::int32_t line, std::int32_t column, std::int32_t endLine,
                std::int32_t endColumn);
    TToken* FreeSlot();

    std::string Source_;
    std::size_t Next_ = 0;     // 0-based index of the byte after Ch
    std::size_t ChIndex_ = 0;  // where Ch starts; the text's size at its end
    unsigned char Ch_ = 0;
    std::int32_t Line_ = 0;
    std::int32_t Column_ = 0;
    std::size_t TokensRead_ = 0;
    TToken Slots_[3];
    TToken* Current_ = nullptr;
    TToken* Previous_ = nullptr;
    TToken* Peeked_ = nullptr;
};
