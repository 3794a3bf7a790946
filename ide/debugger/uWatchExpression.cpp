/*
 * Turns the text of a watch into a small syntax tree, and a tree back into text or into the JSON
 * steps the VM reads a value by. TReader looks one token ahead and descends from additive through
 * multiplicative and postfix to primary, so the tighter an operator binds, the deeper its node
 * sits. Inside the reader a null node means failure, and parse turns it into an ntError node at
 * the end. Parse wraps the result in a root; BuildPathJson and ExpressionText accept either that
 * root or a bare node.
 */
#include "debugger/uWatchExpression.h"

#include <QChar>

namespace {

// A string's text is held without its quotes. End is the default kind, so a freshly reset token
// already means the end of the input.
struct TToken {
    enum Kind { End, Name, Integer, Float, String, Symbol, Bad } kind = End;
    QString text;
};

// tok is the next token not yet used. A rule that succeeds leaves tok on the first token after
// what it took, and its caller relies on that to test for an operator or a closing bracket.
class TReader {
public:
    // The member initialisers run before this body, so pos is 0 when the first token is read. The
    // reader holds a reference, so source must outlive it.
    explicit TReader(const QString& source) : s(source) { advance(); }

    std::unique_ptr<TWatchNode> parse() {
        auto node = additive();
        // Text left over is an error as well: "a b" stops after a with a Name in tok, and the
        // whole input is refused instead of being cut down to a.
        if (!node || tok.kind != TToken::End) return error();
        return node;
    }

private:
    static std::unique_ptr<TWatchNode> error() {
        auto n = std::make_unique<TWatchNode>();
        n->Kind = ntError;
        return n;
    }
    static std::unique_ptr<TWatchNode> infix(TNodeType kind, std::unique_ptr<TWatchNode> left,
                                              std::unique_ptr<TWatchNode> right, const QString& op) {
        auto n = std::make_unique<TWatchNode>();
        n->Kind = kind;
        n->Operator = op;
        n->Left = std::move(left);
        n->Right = std::move(right);
        return n;
    }
    bool symbol(const char* text) const { return tok.kind == TToken::Symbol && tok.text == QLatin1String(text); }

    // Each turn makes the tree so far the left operand, which groups equal operators from the
    // left: 9 - 3 - 2 becomes (9 - 3) - 2.
    std::unique_ptr<TWatchNode> additive() {
        auto left = multiplicative();
        while (left && (symbol("+") || symbol("-"))) {
            // Copied before advance, which overwrites tok.
            const QString op = tok.text;
            advance();
            auto right = multiplicative();
            if (!right) return nullptr;
            left = infix(ntInfixExpr, std::move(left), std::move(right), op);
        }
        return left;
    }
    // Same loop, one level tighter: in a + b * c, the right operand that additive receives is
    // already the whole of b * c.
    std::unique_ptr<TWatchNode> multiplicative() {
        auto left = postfix();
        while (left && (symbol("*") || symbol("/") || symbol("%"))) {
            const QString op = tok.text;
            advance();
            auto right = postfix();
            if (!right) return nullptr;
            left = infix(ntInfixExpr, std::move(left), std::move(right), op);
        }
        return left;
    }
    // Suffixes chain from the left, each wrapping the node so far: a.b[2] is an index node whose
    // first child is the dot node of a and b.
    std::unique_ptr<TWatchNode> postfix() {
        auto node = primary();
        while (node) {
            if (symbol(".")) {
                advance();
                if (tok.kind != TToken::Name) return nullptr;
                auto member = std::make_unique<TWatchNode>();
                member->Kind = ntIdentifier;
                member->Name = tok.text;
                advance();
                node = infix(ntInfixDotExpr, std::move(node), std::move(member), ".");
            } else if (symbol("[")) {
                advance();
                auto index = additive();
                // One expression per pair of brackets: a[1, 2] fails at the comma, while a[1][2]
                // nests two index nodes.
                if (!index || !symbol("]")) return nullptr;
                advance();
                auto n = std::make_unique<TWatchNode>();
                n->Kind = ntIndexExpr;
                n->Children.push_back(std::move(node));
                n->Children.push_back(std::move(index));
                node = std::move(n);
            } else if (symbol("(")) {
                advance();
                auto n = std::make_unique<TWatchNode>();
                n->Kind = ntCallExpr;
                // Child 0 is what is called and the arguments start at 1, so f() has one child.
                // After a comma another argument must follow: f(a,) fails because additive finds
                // no operand at the closing parenthesis.
                n->Children.push_back(std::move(node));
                if (!symbol(")")) {
                    for (;;) {
                        auto arg = additive();
                        if (!arg) return nullptr;
                        n->Children.push_back(std::move(arg));
                        if (symbol(")")) break;
                        if (!symbol(",")) return nullptr;
                        advance();
                    }
                }
                advance();
                node = std::move(n);
            } else {
                break;
            }
        }
        return node;
    }
    // A minus met here belongs to a number literal and goes into its Value: 2 - -3 is an infix
    // whose right side holds -3. Before anything else it is refused, so -x and -(1) fail.
    std::unique_ptr<TWatchNode> primary() {
        auto n = std::make_unique<TWatchNode>();
        bool negative = false;
        if (symbol("-")) {
            negative = true;
            advance();
        }
        switch (tok.kind) {
        case TToken::Name:
            if (negative) return nullptr;
            if (tok.text == "true" || tok.text == "false") {
                n->Kind = ntBoolean;
                n->Value = tok.text;
            } else {
                n->Kind = ntIdentifier;
                n->Name = tok.text;
            }
            break;
        case TToken::Integer:
        case TToken::Float:
            n->Kind = tok.kind == TToken::Integer ? ntInteger : ntFloat;
            n->Value = (negative ? "-" : "") + tok.text;
            break;
        case TToken::String:
            if (negative) return nullptr;
            n->Kind = ntString;
            n->Value = tok.text;
            break;
        case TToken::Symbol:
            if (!negative && tok.text == "(") {
                advance();
                auto inner = additive();
                if (!inner || !symbol(")")) return nullptr;
                advance();
                // Returns early because the closing parenthesis is already consumed, and the
                // advance below would swallow one more token. Parentheses leave no node of their
                // own, just the shape of the tree.
                return inner;
            }
            return nullptr;
        default:
            return nullptr;
        }
        advance();
        return n;
    }

    void advance() {
        while (pos < s.size() && s[pos].isSpace()) ++pos;
        // Reset before the end test, so that running out of text leaves an End token, and further
        // calls at the end leave it so.
        tok = TToken{};
        if (pos >= s.size()) return;
        const QChar c = s[pos];
        if (c.isLetter() || c == '_') {
            const qsizetype start = pos;
            while (pos < s.size() && (s[pos].isLetterOrNumber() || s[pos] == '_')) ++pos;
            tok = {TToken::Name, s.mid(start, pos - start)};
        } else if (c.isDigit()) {
            const qsizetype start = pos;
            while (pos < s.size() && s[pos].isDigit()) ++pos;
            bool isFloat = false;
            // A point belongs to the number when a digit follows it: 1.5 is one Float, while 1.x
            // gives an Integer, the point as a symbol and a Name.
            if (pos + 1 < s.size() && s[pos] == '.' && s[pos + 1].isDigit()) {
                isFloat = true;
                ++pos;
                while (pos < s.size() && s[pos].isDigit()) ++pos;
            }
            tok = {isFloat ? TToken::Float : TToken::Integer, s.mid(start, pos - start)};
        } else if (c == '"' || c == '\'') {
            QString text;
            ++pos;
            while (pos < s.size() && s[pos] != c) {
                // The backslash is dropped and the next character taken as it stands, so an
                // escaped quote does not close the string and \n yields the letter n.
                if (s[pos] == '\\' && pos + 1 < s.size()) ++pos;
                text += s[pos++];
            }
            if (pos >= s.size()) {
                // No rule accepts a Bad token, so a string without its closing quote makes the
                // whole text an error node.
                tok = {TToken::Bad, {}};
                return;
            }
            ++pos;
            tok = {TToken::String, text};
        } else if (QString("+-*/%.[](),").contains(c)) {
            tok = {TToken::Symbol, QString(c)};
            ++pos;
        } else {
            tok = {TToken::Bad, QString(c)};
            ++pos;
        }
    }

    const QString& s;
    qsizetype pos = 0;
    TToken tok;
};

// The left side is walked first, so the steps run from the base name inwards: a.b[3] gives id a,
// member b, index 3. Calls, infix nodes and literals add nothing; a + b therefore yields an empty
// path, which requestValue and requestPage take as not directly readable.
void appendSteps(const TWatchNode* node, nlohmann::json& path) {
    if (!node || node->Kind < ntIdentifier) return;
    switch (node->Kind) {
    case ntIdentifier:
        path.push_back({{"id", node->Name.toStdString()}});
        break;
    case ntInfixDotExpr:
        appendSteps(node->Left.get(), path);
        if (node->Right && node->Right->Kind == ntIdentifier) path.push_back({{"member", node->Right->Name.toStdString()}});
        break;
    case ntIndexExpr:
        if (node->Children.empty()) break;
        appendSteps(node->Children[0].get(), path);
        for (std::size_t i = 1; i < node->Children.size(); ++i) {
            const TWatchNode* index = node->Children[i].get();
            if (index->Kind == ntIdentifier) {
                path.push_back({{"index", index->Name.toStdString()}});
            } else if (index->Kind == ntInteger) {
                bool ok = false;
                const qlonglong n = index->Value.toLongLong(&ok);
                // An integer that does not fit 64 bits fails the conversion and becomes an empty
                // step, so the path keeps its length.
                path.push_back(ok ? nlohmann::json{{"index", n}} : nlohmann::json::object());
            } else if (index->Kind == ntString) {
                path.push_back({{"index", index->Value.toStdString()}});
            }
        }
        break;
    default:
        break;
    }
}

}  // namespace

namespace uWatchExpression {

TSymbolTree Parse(const QString& text) {
    auto root = std::make_shared<TWatchNode>();
    root->Kind = ntRoot;
    TReader reader(text);
    // parse returns a node on failure too, so child 0 of a root made here is not null.
    root->Children.push_back(reader.parse());
    return root;
}

const TWatchNode* Expression(const TWatchNode* tree) {
    if (!tree) return nullptr;
    if (tree->Kind != ntRoot) return tree;
    return tree->Children.empty() ? nullptr : tree->Children[0].get();
}

// A null node or a childless root gives an empty array, since appendSteps returns at once on null.
nlohmann::json BuildPathJson(const TWatchNode* node) {
    nlohmann::json path = nlohmann::json::array();
    appendSteps(Expression(node), path);
    return path;
}

// The text is rebuilt from the tree, so spacing and quotes come out uniform: a [ "k" ] is given
// back as a['k']. Missing parts print as placeholders, which lets incomplete trees pass through
// without a null access.
QString ExpressionText(const TWatchNode* node) {
    if (!node) return "<nil>";
    switch (node->Kind) {
    case ntIdentifier: return node->Name;
    case ntInteger:
    case ntBoolean:
    case ntFloat: return node->Value;
    case ntString: return "'" + node->Value + "'";
    case ntRoot: return node->Children.empty() ? "<empty_root>" : ExpressionText(node->Children[0].get());
    case ntInfixDotExpr:
        if (!node->Left && !node->Right) return "?.?";
        if (!node->Right) return ExpressionText(node->Left.get()) + ".?";
        return ExpressionText(node->Left.get()) + "." + ExpressionText(node->Right.get());
    case ntIndexExpr: {
        if (node->Children.empty()) return "<empty_index_expr>";
        QString text = ExpressionText(node->Children[0].get());
        for (std::size_t i = 1; i < node->Children.size(); ++i) text += "[" + ExpressionText(node->Children[i].get()) + "]";
        return text;
    }
    case ntInfixExpr:
        if (!node->Left && !node->Right) return "? " + node->Operator + " ?";
        if (!node->Right) return ExpressionText(node->Left.get()) + " " + node->Operator + " ?";
        return ExpressionText(node->Left.get()) + " " + node->Operator + " " + ExpressionText(node->Right.get());
    case ntCallExpr: {
        if (node->Children.empty()) return "<empty_call_expr>";
        QString text = ExpressionText(node->Children[0].get()) + "(";
        for (std::size_t i = 1; i < node->Children.size(); ++i) {
            if (i > 1) text += ", ";
            text += ExpressionText(node->Children[i].get());
        }
        return text + ")";
    }
    default: return "<unsupported>";
    }
}

}  // namespace uWatchExpression
