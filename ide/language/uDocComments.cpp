/*
 * Collects a source text's comments, groups them into blocks and writes their summary and tags
 * into the syntax tree's nodes. Comments come from the parser's lexer when it kept them all,
 * otherwise from a second lexer run. Each is cleaned, split into summary and tags, and either
 * merged with the comment block just above it or kept as an inline one. Blocks are then matched by
 * line, those above a declaration first and inline ones second, so an inline comment only fills a
 * description that is still empty.
 */
#include "language/uDocComments.h"

#include "language/ErrorManagerCode.h"

#include <algorithm>
#include <unordered_map>
#include <vector>

namespace {

// One documentation unit: either a single comment after code, or a run of comments on adjoining
// lines merged into one.
struct TDocCommentBlock {
    bool IsInline = false;
    std::int32_t StartLine = 0;
    // Last line covered; it moves down as comments are merged in, and the block documents the line
    // after it.
    std::int32_t EndLine = 0;
    std::int32_t Column = 0;
    std::string Summary;
    std::string Tags;
};



// Lines split at LF, CR removed.
std::vector<std::string> SplitLines(const std::string& text) {
    // Starting with one empty line means that empty text gives one empty line and a final LF gives
    // a trailing one.
    std::vector<std::string> lines(1);
    for (char c : text) {
        if (c == '\r') continue;
        if (c == '\n')
            lines.emplace_back();
        else
            lines.back() += c;
    }
    return lines;
}

bool StartsWithIgnoringCase(const std::string& s, const char* prefix) {
    for (std::size_t i = 0; prefix[i]; ++i) {
        // Text shorter than the prefix does not match; the test also keeps s[i] in range.
        if (i >= s.size()) return false;
        auto lower = [](unsigned char c) { return c >= 'A' && c <= 'Z' ? c + 32 : c; };
        if (lower(static_cast<unsigned char>(s[i])) != lower(static_cast<unsigned char>(prefix[i]))) return false;
    }
    return true;
}

// The separator appears only between two non-empty parts, so a block without tags adds no stray
// line break.
std::string JoinAppend(const std::string& a, const std::string& b, const char* sep) {
    if (a.empty()) return b;
    if (b.empty()) return a;
    return a + sep + b;
}

std::int32_t EndLineOf(const TToken& t) {
    std::int32_t line = t.Line;
    for (std::size_t i = 0; i < t.Text.size(); ++i) {
        if (t.Text[i] == '\r') {
            ++line;
            if (i + 1 < t.Text.size() && t.Text[i + 1] == '\n') ++i;
        } else if (t.Text[i] == '\n') {
            ++line;
        }
    }
    return line;
}

bool ByPlace(const TSymbolNode* a, const TSymbolNode* b) {
    const TToken* x = a->TokenPtr();
    const TToken* y = b->TokenPtr();
    const std::int32_t xl = x ? x->Line : 0, yl = y ? y->Line : 0;
    if (xl != yl) return xl < yl;
    return (x ? x->Column : 0) < (y ? y->Column : 0);
}

}  // namespace

std::string CleanDocComment(const std::string& text) {
    std::string out;
    bool started = false;
    for (std::string line : SplitLines(text)) {
        line = TrimBlanks(line);
        // Removes one star only, the usual margin of a multi-line comment: " * Opens it" becomes
        // "Opens it", and "** x" keeps its second star.
        if (!line.empty() && line[0] == '*') line = TrimBlanks(line.substr(1));
        // Blank lines are dropped until the first text; those further in are kept as paragraph
        // breaks, and the final trim removes the ones at the end.
        if (!started && line.empty()) continue;
        started = true;
        out += out.empty() ? line : "\r\n" + line;
    }
    return TrimBlanks(out);
}

void ParseDocTags(const std::string& cleaned, std::string& summary, std::string& tags) {
    std::vector<std::string> summaryLines, tagLines;
    for (std::string line : SplitLines(cleaned)) {
        line = TrimBlanks(line);
        if (line.empty()) continue;
        if (StartsWithIgnoringCase(line, "@param")) {
            // "@param count  how many" leaves "count  how many"; the first blank is at 5, so the
            // name is "count", the description "how many" and the result "param count: how many".
            // Without a blank the whole rest is the name.
            const std::string rest = TrimBlanks(line.substr(6));
            const std::size_t blank = rest.find_first_of(" \t");
            const std::string name = rest.substr(0, blank);
            const std::string desc = blank == std::string::npos ? "" : TrimBlanks(rest.substr(blank));
            tagLines.push_back(name.empty() ? "param: " + desc : "param " + name + ": " + desc);
        } else if (StartsWithIgnoringCase(line, "@return")) {
            tagLines.push_back("returns: " + TrimBlanks(line.substr(7)));
        } else if (StartsWithIgnoringCase(line, "@note")) {
            tagLines.push_back("note: " + TrimBlanks(line.substr(5)));
        } else if (StartsWithIgnoringCase(line, "@example")) {
            tagLines.push_back("example: " + TrimBlanks(line.substr(8)));
        } else if (StartsWithIgnoringCase(line, "@see")) {
            tagLines.push_back("see: " + TrimBlanks(line.substr(4)));
        } else if (line[0] == '@') {
            // Any other tag keeps its own wording and loses only the '@'.
            tagLines.push_back(line.substr(1));
        } else if (tagLines.empty()) {
            // Plain lines belong to the summary until the first tag; after it they continue the
            // latest tag, joined by a space.
            summaryLines.push_back(line);
        } else {
            tagLines.back() += " " + line;
        }
    }
    auto join = [](const std::vector<std::string>& lines) {
        std::string s;
        for (const auto& l : lines) s += (s.empty() ? "" : "\n") + l;
        return TrimBlanks(s);
    };
    summary = join(summaryLines);
    tags = join(tagLines);
}

void AttachDocComments(const std::string& source, TSymbolNode* tree, std::int32_t fileId, const std::string& fileName,
                       const TLexedExtras* lexed) {
    if (!tree || source.empty()) return;
    // The comments, each with the count of other tokens before it.
    TLexedExtras read;
    // A complete record saves the second lexer run, but that run would also have reported unknown
    // tokens, so they are reported here instead. Without a file id nothing is reported.
    if (lexed && lexed->Complete) {
        // A lexer reading the text again would report the unknown tokens the parser only read ahead.
        if (fileId != kNoFileId)
            for (const TToken& t : lexed->Unreported)
                ErrorManager().AddError(fileId, fileName, etSyntaxError, t.Line, t.Column, t.Line, t.EndColumn,
                                        "Unrecognized token: " + t.Text, dsLexer);
    } else {
        TLexer lexer(fileId, fileName, source, false);
        // Must be set before the first token is read, or leading comments would be missed.
        lexer.EmitComments = true;
        // Counts the tokens that are not comments. Two comments with the same count have no code
        // between them.
        std::size_t others = 0;
        for (const TToken* t = lexer.NextToken(); t->Kind != ttEOF; t = lexer.NextToken()) {
            if (t->Kind == ttCommentSingleLine || t->Kind == ttCommentMultiLine)
                read.Comments.emplace_back(*t, others);
            else
                ++others;
        }
        // From here on both sources are read the same way; read is declared outside the branch so
        // that it outlives this pointer.
        lexed = &read;
    }
    // Where each line starts, with the lexer's line breaks (LF, CR LF, CR).
    std::vector<std::size_t> lineStarts{0};
    // On CR LF the index first moves to the LF, so the pair adds one line start, placed after both
    // bytes.
    for (std::size_t i = 0; i < source.size(); ++i) {
        if (source[i] == '\r' && i + 1 < source.size() && source[i + 1] == '\n') ++i;
        if (source[i] == '\n' || source[i] == '\r') lineStarts.push_back(i + 1);
    }
    // Nothing but blanks before the column on the line.
    auto firstOnLine = [&](const TToken& t) {
        if (t.Line < 1 || static_cast<std::size_t>(t.Line) > lineStarts.size()) return false;
        const std::size_t start = lineStarts[static_cast<std::size_t>(t.Line - 1)];
        // Columns start at 1: for column 5 on a line starting at offset 100, the bytes 100 to 103
        // are checked. The limits cover a column below 1 or past the end of the text.
        const std::size_t end = std::min(source.size(), start + static_cast<std::size_t>(std::max(0, t.Column - 1)));
        for (std::size_t i = start; i < end; ++i)
            if (static_cast<unsigned char>(source[i]) >= 33) return false;
        return true;
    };
    std::vector<TDocCommentBlock> blocks;
    // Points into blocks, which may move its elements when it grows. Each push below therefore
    // either follows a reset to null or is followed by a new assignment.
    TDocCommentBlock* current = nullptr;
    std::size_t othersBefore = 0;
    for (const auto& [comment, others] : lexed->Comments) {
        const TToken* t = &comment;
        // Code between two comments ends a block.
        if (others != othersBefore) current = nullptr;
        othersBefore = others;
        const bool onItsOwn = firstOnLine(*t);
        const std::string text = CleanDocComment(t->Text);
        if (!onItsOwn) {
            current = nullptr;
            if (text.empty()) continue;
            TDocCommentBlock b;
            b.IsInline = true;
            b.StartLine = t->Line;
            b.EndLine = EndLineOf(*t);
            b.Column = t->Column;
            ParseDocTags(text, b.Summary, b.Tags);
            blocks.push_back(std::move(b));
            continue;
        }
        // An own-line comment with no text adds no block and also separates the ones around it.
        if (text.empty()) {
            current = nullptr;
            continue;
        }
        std::string summary, tags;
        ParseDocTags(text, summary, tags);
        if (current && current->EndLine + 1 >= t->Line) {
            current->Summary = JoinAppend(current->Summary, summary, "\r\n");
            current->Tags = JoinAppend(current->Tags, tags, "\r\n");
            current->EndLine = EndLineOf(*t);
            continue;
        }
        TDocCommentBlock b;
        b.StartLine = t->Line;
        b.EndLine = EndLineOf(*t);
        b.Column = t->Column;
        b.Summary = summary;
        b.Tags = tags;
        blocks.push_back(std::move(b));
        current = &blocks.back();
    }
    current = nullptr;

    TSymbolList targets, inlineTargets;
    // Constants go into both lists, as they can be documented from above or on their own line;
    // variables and this-fields are only documented inline.
    tree->ForEachNode([&](TSymbolNode* n) {
        switch (n->Kind) {
        case ntConstant: case ntFunction: case ntEnum: case ntClass: case ntMethod:
            targets.push_back(n);
            break;
        default:
            break;
        }
        // Matches an assignment whose left side is "this.name", with each pointer checked before
        // it is followed.
        const bool thisField = n->Kind == ntAssignExpr && n->Left && n->Left->Kind == ntInfixDotExpr && n->Left->Left &&
                               n->Left->Left->Kind == ntThis && n->Left->Right && n->Left->Right->Kind == ntIdentifier;
        if (n->Kind == ntConstant || n->Kind == ntVarDeclaration || thisField) inlineTargets.push_back(n);
    });
    // The walk's order is nearly always the text's already.
    if (!std::is_sorted(targets.begin(), targets.end(), ByPlace)) std::stable_sort(targets.begin(), targets.end(), ByPlace);
    // The stable sort keeps nodes at the same place in walk order.
    if (!std::is_sorted(inlineTargets.begin(), inlineTargets.end(), ByPlace))
        std::stable_sort(inlineTargets.begin(), inlineTargets.end(), ByPlace);

    // Blocks by the line they document, inline targets by their line: a
    // look-up each instead of a scan of every pair.
    std::unordered_map<std::int32_t, const TDocCommentBlock*> blockAbove;
    // blocks no longer grows from here on, so the stored pointers stay valid.
    for (const TDocCommentBlock& b : blocks)
        if (!b.IsInline) blockAbove[b.EndLine + 1] = &b;  // a later block wins, as in a scan
    for (TSymbolNode* target : targets) {
        if (!target->Token) continue;
        auto it = blockAbove.find(target->Token->Line);
        if (it == blockAbove.end()) continue;
        // Set without looking at the old value, and before the inline pass, so a block above a
        // constant wins over a comment beside it.
        target->Description = it->second->Summary;
        target->DocTags = it->second->Tags;
    }
    std::unordered_map<std::int32_t, std::vector<TSymbolNode*>> onLine;
    for (TSymbolNode* n : inlineTargets)
        if (n->Token) onLine[n->Token->Line].push_back(n);
    for (const TDocCommentBlock& b : blocks) {
        if (!b.IsInline) continue;
        auto it = onLine.find(b.StartLine);
        if (it == onLine.end()) continue;
        TSymbolNode* best = nullptr;
        // Takes the closest undocumented node to the left of the comment: with nodes at columns 1
        // and 12 and a comment at 20, the one at 12 is chosen.
        for (TSymbolNode* n : it->second)
            if (n->Description.empty() && n->Token->Column < b.Column && (!best || n->Token->Column > best->Token->Column))
                best = n;
        if (best) {
            best->Description = b.Summary;
            // Tags are checked on their own, because a block above may have given tags without a
            // summary.
            if (best->DocTags.empty()) best->DocTags = b.Tags;
        }
    }
}
