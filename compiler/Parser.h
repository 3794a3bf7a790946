// The parser of one source file: recursive descent for statements, precedence
// climbing for expressions. It never throws and never skips ahead: a construct
// that fails is reported and dropped, and parsing goes on with the next token.
#pragma once

#include "ASTNode.h"
#include "KVScanner.h"

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_set>
#include <vector>

// How tightly a token type binds as an operator; 1 when it is none.
std::int32_t precedenceOf(std::int32_t type);

// An identifier or `this`, or a dot node whose two sides are both paths.
bool isPath(const ASTNode* node);

// " (check the 'else if' on line N: in KIVO it is 'elsif')" when the last
// `else if` seen lies at or after startLine, else the empty text.
std::string elseIfHint(std::int32_t elseIfLine, std::int32_t startLine);

class Parser : public KVScanner {
public:
    // Deeper nesting of expressions and statements than this is refused with a
    // diagnostic, so that no input can exhaust the stack.
    static constexpr int kMaxNesting = 256;

    Parser();
    ~Parser() override = default;

    void init(std::string fileName);
    void advance();
    void peekError(std::int32_t expected);
    std::int32_t curPrecedence() const { return precedenceOf(currentToken.type); }
    NodePtr parseExpression(std::int32_t minPrecedence);
    NodePtr parseStatement();
    bool registerUsedModule(const std::string& name);

    // Whole file: set the source, then parse statements to the end of the file.
    // The program node is made before the statements.
    Own<ASTProgram> parseProgram(std::string_view text);

    Token currentToken;
    Token peekedToken;
    // The token before the current one: what the parser asks of it is its
    // type; previous() gives it whole, for a message.
    TokenType previousType() const { return previousToken_.type; }
    const Token& previous();
    std::vector<std::string> usedModules;
    std::string fileName;
    std::int32_t elseIfLine = -1;

    // Expression forms.
    NodePtr parseIdentifier();
    NodePtr parseNativeName();
    NodePtr parseInteger();
    NodePtr parseFloat();
    NodePtr parseString();
    NodePtr parseBoolean();
    NodePtr parseNil();
    NodePtr parseThis();
    NodePtr parseSuper();
    NodePtr parseTypeOf();
    NodePtr parsePrefix();
    NodePtr parseGrouped();
    NodePtr parseListLiteral();
    NodePtr parseBraceLiteral();
    NodePtr parsePostfix();
    NodePtr parseInfix(NodePtr left);
    NodePtr parseAssignment(NodePtr left);
    NodePtr parseTernary(NodePtr condition);
    NodePtr parseCall(NodePtr callee);
    NodePtr parseIndex(NodePtr object);
    NodePtr parseDot(NodePtr object);
    std::vector<NodePtr> parseExpressionList();
    NodePtr parseMapLiteral(NodePtr firstKey);
    NodePtr parseArrayLiteral(NodePtr firstElement);
    NodePtr clonePath(const ASTNode* node);

    // Statements.
    Own<ASTBlockStmt> parseBlock();
    NodePtr parseExpressionStatement();
    NodePtr parseReturn();
    NodePtr parseExit();
    NodePtr parseBreak();
    NodePtr parseContinue();
    NodePtr parseRefStatement();
    NodePtr parseUse();
    NodePtr parseImport();
    NodePtr parseTryCatch();
    NodePtr parseIf();
    NodePtr parseSwitch();
    NodePtr parseFor();
    NodePtr parseForeach();
    NodePtr parseWhile();
    NodePtr parseUntil();
    Own<ASTIterator> parseIterator();

    // Declarations.
    Own<ASTVarStatement> parseVar();
    NodePtr parseArrayDeclaration();
    NodePtr parseConst();
    NodePtr parseEnum();
    std::vector<Own<ASTIdentifier>> parseParameters();
    NodePtr parseFunctionDeclaration();
    NodePtr parseFunctionLiteral();
    Own<ASTFunctionDecl> parseOperator();
    NodePtr parseClass();
    NodePtr parseStruct();

private:
    Token previousToken_;
    // Reading back a scan, only the previous token's type moves along; the
    // rest is taken from the tape when asked.
    bool previousOnTape_ = false;
    using PrefixFn = NodePtr (Parser::*)();
    using InfixFn = NodePtr (Parser::*)(NodePtr);

    std::array<PrefixFn, TOKEN_TYPE_COUNT> prefixTable{};
    std::array<InfixFn, TOKEN_TYPE_COUNT> infixTable{};
    std::array<PrefixFn, TOKEN_TYPE_COUNT> postfixTable{};

    std::unordered_set<std::string> usedModuleSet;  // the same names, for lookup
    int nesting = 0;
    bool tooDeep = false;  // once set, the rest of the file reads as its end

    friend class NestingGuard;

    // "In file " + file name + piece.
    std::string message(std::string_view piece) const;
    // The same with a blank before it, as the super and type messages have.
    std::string blankMessage(std::string_view piece) const;
    // Reports at `at` with the tag "Parser"; silent once nesting has overflowed.
    void report(const Token& at, std::string text);
    void reportGeneral(std::string text);
    bool enterNesting();
    void leaveNesting() { --nesting; }
};
