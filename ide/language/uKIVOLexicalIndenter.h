// Automatic indentation: a new line takes the fold depth of the line above,
// and a line holding only a closing keyword (end, else, ...) moves one level
// left. The editor is reached through TIndentTarget, so any editor (the
// code editor's QScintilla, a test's stand-in) can be driven.
#pragma once

#include <cstdint>
#include <string>

// What the indenter needs of an editor. Lines and columns are 1-based.
class TIndentTarget {
public:
    virtual ~TIndentTarget() = default;
    virtual int CaretLine() const = 0;
    virtual std::string LineText(int line) const = 0;
    // Replaces the line's text as one undo step.
    virtual void ReplaceLine(int line, const std::string& text) = 0;
    virtual void SetCaret(int line, int column) = 0;
    // False when the editor's highlighter gives no fold levels.
    virtual bool HasFoldLevels() const = 0;
    // The fold nesting at the end of the line.
    virtual int FoldLevelAtEnd(int line) const = 0;
};

class TLexicalIndenter {
public:
    TLexicalIndenter(int indentWidth = 4, bool useSpaces = true) : IndentWidth(indentWidth), UseSpaces(useSpaces) {}

    // After the editor's new-line and insert-line commands.
    void IndentNewLine(TIndentTarget& editor) const;
    // After a typed character.
    void UnindentLine(TIndentTarget& editor) const;
    std::string IndentText(int columns) const;

    int IndentWidth;
    bool UseSpaces;
};
