// The IDE's parser of the language: recursive descent for statements, a Pratt
// loop with prefix, infix and postfix handlers for expressions. It builds one
// TSymbolNode tree per text, reports to the error manager (stage dsParser) and
// never gives up: after an error it skips to a recovery point and goes on.
// Like KivoCompiler it refuses more than kMaxNesting levels of expressions and
// blocks, with one error, and then leaves the rest of the text unread.
#pragma once

#include "language/ErrorManagerCode.h"
#include "language/KIVOLexer.h"
#include "language/SymbolTree.h"

#include <cstdint>
#include <initializer_list>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

class TParser {
public:
    static constexpr int kMaxNesting = 256;

    // extras: filled with what the lexer skips, for the doc comments.
    TParser(std::int32_t fileId, std::string source, std::string fileName, TLexedExtras* extras = nullptr);
    ~TParser();
    TParser(const TParser&) = delete;
    TParser& operator=(const TParser&) = delete;

    // Parses the whole text; the caller owns the tree.
    std::unique_ptr<TSymbolNode> ParseProgram();

    // The file names of the import statements (".kvo" appended where the
    // name has another extension) and clones of their tokens.
    std::vector<std::string> Imports;
    std::vector<std::unique_ptr<TToken>> ImportTokens;

    std::int32_t FileId;
    std::string FileName;

    // A set of token kinds.
    struct TokenSet {
        std::uint64_t Bits[2] = {0, 0};
        TokenSet(std::initializer_list<TTokenType> kinds) {
            for (TTokenType k : kinds) Bits[k / 64] |= std::uint64_t{1} << (k % 64);
        }
        bool Has(TTokenType k) const { return (Bits[k / 64] >> (k % 64)) & 1; }
    };

private:
    // Counts one level of nesting while it lives.
    class Nesting {
    public:
        explicit Nesting(TParser& p) : P(p), Ok(p.EnterNesting()) {}
        ~Nesting() { P.LeaveNesting(); }
        Nesting(const Nesting&) = delete;
        Nesting& operator=(const Nesting&) = delete;
        TParser& P;
        bool Ok;
    };

    // Tokens.
    void Advance();
    TToken* Peek();
    TToken* Prev();
    bool AcceptNext(TTokenType kind);
    void SkipSemicolons();
    std::int32_t CurPrecedence() const;
    std::int32_t PeekPrecedence();
    bool EnterNesting();
    void LeaveNesting() { --Depth; }

    // Reports.
    void ReportAt(TErrorType type, const TToken* token, const std::string& message);
    void Error(const std::string& message) { ReportAt(etSyntaxError, Cur, message); }
    void ReportRange(TErrorType type, std::int32_t line, std::int32_t column, std::int32_t endLine,
                     std::int32_t endColumn, const std::string& message);
    bool Synchronize(int mode, const TokenSet& stops, const std::string& message);
    // After a recovery that skipped ahead: the token recovery stopped at is
    // the next one to read, so that a block or call still finds its closing
    // "end" or ")" there.
    void HoldAfterRecovery() { Held = Cur->Kind != ttEOF; }
    // A statement that read nothing gives up its hold, so that every loop
    // over statements moves on.
    void EnsureProgress(std::int32_t start) {
        if (Held && Cur->Position == start) Held = false;
    }
    std::string Hint(std::int32_t startLine) const;

    TSymbolNode* NewNode(std::string name, TNodeType kind, const TToken* token = nullptr);

    // Expressions.
    TSymbolNode* ParseExpression(std::int32_t power);
    bool HasPrefix(TTokenType kind) const;
    bool HasInfix(TTokenType kind) const;
    TSymbolNode* Prefix();
    TSymbolNode* Infix(TSymbolNode* left);
    TSymbolNode* PrefixOperator();
    TSymbolNode* Group();
    TSymbolNode* ListLiteral();
    TSymbolNode* CurlyLiteral();
    TSymbolNode* TypeExpression();
    TSymbolNode* This();
    TSymbolNode* Super();
    TSymbolNode* Binary(TSymbolNode* left);
    TSymbolNode* Assignment(TSymbolNode* left);
    TSymbolNode* Call(TSymbolNode* left);
    TSymbolNode* Index(TSymbolNode* left);
    TSymbolNode* Ternary(TSymbolNode* left);
    TSymbolNode* Member(TSymbolNode* left);
    TSymbolNode* Postfix();
    std::vector<TSymbolNode*> ParseExpressionList();
    void CheckBuiltinArity(TSymbolNode* call, const TToken& nameToken);

    // Statements.
    TSymbolNode* ParseStatement();
    TSymbolNode* ParseBlock();
    TSymbolNode* ParseCaseBlock();
    void AddStatement(TSymbolNode* scope, TSymbolNode* statement, bool keepErrors);
    TSymbolNode* ParseImport();
    TSymbolNode* ParseUse();
    TSymbolNode* ParseIf();
    TSymbolNode* ParseCondition();
    TSymbolNode* ParseThen();
    TSymbolNode* ParseWhile();
    TSymbolNode* ParseUntil();
    TSymbolNode* ParseFor();
    TSymbolNode* ParseForeach();
    TSymbolNode* ParseSwitch();
    TSymbolNode* ParseConst();
    TSymbolNode* ParseVar();
    TSymbolNode* ParseEnum();
    TSymbolNode* ParseClass();
    TSymbolNode* ParseStruct();
    TSymbolNode* ParseFunction(TNodeType kind);
    TSymbolNode* ParseOperatorMethod();
    TSymbolNode* ParseLambda();
    bool ParseParameters(TSymbolNode* function);
    TSymbolNode* ParseReturn(TNodeType kind);
    TSymbolNode* ParseTry();
    void ShadowCheck(const TSymbolNode* variable);
    void FoldConstant(TSymbolNode* constant, const TSymbolNode* value);

    std::unique_ptr<TLexer> Lexer;
    TToken* Cur = nullptr;
    TToken EndOfText;  // what Cur and Peek give once the nesting limit was crossed
    TNodeArenaHold Arena;  // the tree's nodes; before Root, so it outlives it here
    std::unique_ptr<TSymbolNode> Root;
    TSymbolNode* Scope = nullptr;
    bool InClassMember = false;
    std::int32_t MemberDepth = 0;
    std::int32_t ElseIfLine = 0;
    int Depth = 0;
    bool TooDeep = false;
    bool Held = false;
    int ErrorCount = 0;
    // The root's first declaration of each name, for the shadowing warning.
    std::unordered_map<std::string, const TSymbolNode*> RootDeclarations;
};
