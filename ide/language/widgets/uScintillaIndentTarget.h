// The indenter's view of a QScintilla editor: its caret, lines, one-step
// undo and the fold levels its lexer sets.
#pragma once

#include "language/uKIVOLexicalIndenter.h"

class QsciScintilla;

class TScintillaIndentTarget : public TIndentTarget {
public:
    explicit TScintillaIndentTarget(QsciScintilla& editor) : Editor(editor) {}
    int CaretLine() const override;
    std::string LineText(int line) const override;
    void ReplaceLine(int line, const std::string& text) override;
    void SetCaret(int line, int column) override;
    bool HasFoldLevels() const override;
    int FoldLevelAtEnd(int line) const override;

private:
    QsciScintilla& Editor;
};
