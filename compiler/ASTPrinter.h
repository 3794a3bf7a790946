// The pieces a node's printer emits: fixed text, text from the tree, or a child
// whose own output goes in that place. One loop expands them, so printing a
// tree of any depth needs no recursion.
#pragma once

#include "ASTNode.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

struct PrintPiece {
    enum Kind : std::uint8_t { Text, Owned, Escaped, Child, MarkBegin, MarkEnd, RepeatMarked, EchoBegin, EchoEnd };
    Kind kind = Text;
    std::string_view view;  // Text, Escaped: borrowed from a literal or the tree
    std::string owned;      // Owned
    const ASTNode* node = nullptr;
};

class PrintOut {
public:
    explicit PrintOut(std::vector<PrintPiece>& pieces) : pieces_(pieces) {}

    // A literal, or a text field of the tree (both outlive the printing).
    void text(std::string_view s) { pieces_.push_back({PrintPiece::Text, s, {}, nullptr}); }
    void owned(std::string s) { pieces_.push_back({PrintPiece::Owned, {}, std::move(s), nullptr}); }
    // Tree text inside a Graphviz label: quotes and backslashes are escaped.
    void escaped(std::string_view s) { pieces_.push_back({PrintPiece::Escaped, s, {}, nullptr}); }
    // The child's own output; nothing for an absent child.
    void child(const ASTNode* node) {
        if (node) pieces_.push_back({PrintPiece::Child, {}, {}, node});
    }
    // Text form only: what is printed between the two marks can be written
    // again by repeatMarked(), for a node that two parents share.
    void markBegin() { pieces_.push_back({PrintPiece::MarkBegin, {}, {}, nullptr}); }
    void markEnd() { pieces_.push_back({PrintPiece::MarkEnd, {}, {}, nullptr}); }
    void repeatMarked() { pieces_.push_back({PrintPiece::RepeatMarked, {}, {}, nullptr}); }
    // Everything printed between the two marks is also echoed to standard output.
    void echoBegin() { pieces_.push_back({PrintPiece::EchoBegin, {}, {}, nullptr}); }
    void echoEnd() { pieces_.push_back({PrintPiece::EchoEnd, {}, {}, nullptr}); }

private:
    std::vector<PrintPiece>& pieces_;
};

enum class PrintMode { Text, Graphviz };

// A repeated text longer than this is written as "...": compound assignments
// nested inside their own targets would otherwise double the text at every level.
inline constexpr std::size_t kMaxRepeatedText = 4096;

std::string renderTree(const ASTNode& root, PrintMode mode);

// Fixed six-digit notation, as "%f" writes it, independent of the locale.
std::string fixedSix(double value);
