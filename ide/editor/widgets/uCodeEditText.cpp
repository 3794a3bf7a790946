/*
 * Gives the code intelligence an editor's lines as raw bytes; without an editor the text has no
 * lines.
 */
#include "editor/widgets/uCodeEditText.h"

#include "editor/widgets/uCodeEdit.h"

int TCodeEditText::LineCount() const { return editor ? editor->LineCount() : 0; }

std::string TCodeEditText::LineText(int line) const {
    // A line outside 1 to LineCount reads as empty, so callers may look past either end.
    if (!editor || line < 1 || line > editor->LineCount()) return {};
    return editor->LineBytes(line).toStdString();
}

QPoint ScreenPointOf(const TCodeEdit* editor, int line, int column, int& lineHeight) {
    const long position = editor->PositionOf(line, column);
    const int x = int(editor->SendScintilla(QsciScintillaBase::SCI_POINTXFROMPOSITION, 0UL, position));
    const int y = int(editor->SendScintilla(QsciScintillaBase::SCI_POINTYFROMPOSITION, 0UL, position));
    lineHeight = int(editor->SendScintilla(QsciScintillaBase::SCI_TEXTHEIGHT, static_cast<unsigned long>(line - 1)));
    return editor->viewport()->mapToGlobal(QPoint(x, y));
}
