// Watch expressions as syntax trees, and the steps the VM reads a value by.
//
// The node kinds are the language model's (TNodeType), so that a tree of the
// IDE's parser and one of this reader walk the same way. The reader takes the
// forms a watch holds: names, members, indexes, calls, literals and + - * / %
// with parentheses; anything else parses to an ntError node.
#pragma once

#include <QString>
#include <cstdint>
#include <memory>
#include <nlohmann/json.hpp>
#include <vector>

enum TNodeType : std::int32_t {
    ntError = 0,
    ntConstant = 1,
    ntVarDeclaration = 2,
    ntIdentifier = 3,
    ntRoot = 7,
    ntInfixDotExpr = 17,
    ntIndexExpr = 18,
    ntInteger = 19,
    ntBoolean = 20,
    ntString = 21,
    ntFloat = 22,
    ntInfixExpr = 24,
    ntCallExpr = 30,
};

// Named apart from the language model's own node class: KivoIDE links both,
// and one name for two types lets the linker give one type's code to the other.
struct TWatchNode {
    TNodeType Kind = ntError;
    QString Name;       // identifiers
    QString Value;      // literals (a string without its quotes)
    QString Operator;   // infix expressions
    std::vector<std::unique_ptr<TWatchNode>> Children;  // ntRoot, ntIndexExpr, ntCallExpr
    std::unique_ptr<TWatchNode> Left, Right;            // ntInfixDotExpr, ntInfixExpr
};
using TSymbolTree = std::shared_ptr<TWatchNode>;

namespace uWatchExpression {
// An ntRoot whose one child is the expression (an ntError node when the text
// is no expression of the forms above).
TSymbolTree Parse(const QString& text);
// The expression of a root (its first child), or the node itself.
const TWatchNode* Expression(const TWatchNode* tree);
// The VM's path for the tree: {"id"}, {"member"} and literal {"index"}
// steps; an identifier used as an index is sent as its name.
nlohmann::json BuildPathJson(const TWatchNode* node);
// The node's text as the pending watches name it.
QString ExpressionText(const TWatchNode* node);
}  // namespace uWatchExpression
