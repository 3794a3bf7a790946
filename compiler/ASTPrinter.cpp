/*
 * Turns a syntax tree into one string, as source-like text or as a Graphviz graph, with a work
 * stack in place of recursion. Each child taken off the stack has its writeText or writeGraphviz
 * emit pieces, which go back on the stack and are expanded until none remain. Marks and echoes are
 * kept as positions in the growing output, so its reallocations don't disturb them.
 */
#include "ASTPrinter.h"

#include <charconv>
#include <cstdio>
#include <unordered_set>

std::string fixedSix(double value) {
    char buffer[400];
    // 400 bytes hold any finite double: at most 309 digits before the point, plus sign, point and
    // six decimals, 317 in all.
    auto result = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed, 6);
    return std::string(buffer, result.ptr);
}

std::string renderTree(const ASTNode& root, PrintMode mode) {
    std::string out;
    std::vector<PrintPiece> work;
    std::vector<PrintPiece> expanded;
    std::vector<std::size_t> echoStarts;
    std::vector<std::size_t> markStarts;
    std::vector<std::pair<std::size_t, std::size_t>> marked;  // start and length
    // A graph draws a shared node once; a second edge to it needs only its id.
    std::unordered_set<const ASTNode*> drawn;
    work.push_back({PrintPiece::Child, {}, {}, &root});
    while (!work.empty()) {
        PrintPiece piece = std::move(work.back());
        work.pop_back();
        switch (piece.kind) {
        case PrintPiece::Text:
            out += piece.view;
            break;
        case PrintPiece::Owned:
            out += piece.owned;
            break;
        case PrintPiece::Escaped:
            for (char c : piece.view) {
                if (c == '"' || c == '\\') out += '\\';
                out += c;
            }
            break;
        case PrintPiece::MarkBegin:
            markStarts.push_back(out.size());
            break;
        case PrintPiece::MarkEnd:
            marked.emplace_back(markStarts.back(), out.size() - markStarts.back());
            markStarts.pop_back();
            break;
        case PrintPiece::RepeatMarked: {
            // Takes the newest finished mark, so a nested assignment uses up its own mark before
            // the outer one ends. 4096 bytes are copied, 4097 become "...".
            auto [start, length] = marked.back();
            marked.pop_back();
            if (length > kMaxRepeatedText) {
                out += "...";
            } else {
                std::string again = out.substr(start, length);
                out += again;
            }
            break;
        }
        case PrintPiece::Child: {
            if (mode == PrintMode::Graphviz && !drawn.insert(piece.node).second) {
                out += std::to_string(static_cast<std::uint32_t>(piece.node->id));
                out += '\n';
                break;
            }
            expanded.clear();
            PrintOut sink(expanded);
            if (mode == PrintMode::Text) {
                piece.node->writeText(sink);
            } else {
                piece.node->writeGraphviz(sink);
            }
            // Pushed in reverse because the stack pops from the back: pieces A, B, C go on as C,
            // B, A, and A with all its descendants is written before B.
            for (auto it = expanded.rbegin(); it != expanded.rend(); ++it) work.push_back(std::move(*it));
            break;
        }
        case PrintPiece::EchoBegin:
            echoStarts.push_back(out.size());
            break;
        case PrintPiece::EchoEnd: {
            // Starts nest like the loops do, so an inner echo is printed first and its text
            // appears again inside the outer one.
            std::size_t start = echoStarts.back();
            echoStarts.pop_back();
            std::string line = "\nNodo : " + out.substr(start);
            std::fwrite(line.data(), 1, line.size(), stdout);
            break;
        }
        }
    }
    return out;
}

std::string ASTNode::toString() const { return renderTree(*this, PrintMode::Text); }

std::string ASTNode::toGraphviz() const { return renderTree(*this, PrintMode::Graphviz); }
