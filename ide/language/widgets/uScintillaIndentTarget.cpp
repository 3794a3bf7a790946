#include "language/widgets/uScintillaIndentTarget.h"

#include <Qsci/qsciscintilla.h>

namespace {
// Positions are bytes of the editor's UTF-8 text.
long LineStart(QsciScintilla& e, int line) {
    return e.SendScintilla(QsciScintillaBase::SCI_POSITIONFROMLINE, static_cast<unsigned long>(line - 1));
}
long LineEndPosition(QsciScintilla& e, int line) {
    return e.SendScintilla(QsciScintillaBase::SCI_GETLINEENDPOSITION, static_cast<unsigned long>(line - 1));
}
}  // namespace

int TScintillaIndentTarget::CaretLine() const {
    const long pos = Editor.SendScintilla(QsciScintillaBase::SCI_GETCURRENTPOS);
    return static_cast<int>(Editor.SendScintilla(QsciScintillaBase::SCI_LINEFROMPOSITION, static_cast<unsigned long>(pos))) + 1;
}

std::string TScintillaIndentTarget::LineText(int line) const {
    if (line < 1 || line > Editor.lines()) return {};
    const long start = LineStart(Editor, line), end = LineEndPosition(Editor, line);
    std::string text(static_cast<std::size_t>(end - start), '\0');
    if (text.empty()) return text;
    std::string buffer(text.size() + 1, '\0');
    Editor.SendScintilla(QsciScintillaBase::SCI_GETLINE, static_cast<unsigned long>(line - 1), buffer.data());
    return buffer.substr(0, text.size());
}

void TScintillaIndentTarget::ReplaceLine(int line, const std::string& text) {
    const long start = LineStart(Editor, line), end = LineEndPosition(Editor, line);
    Editor.beginUndoAction();
    Editor.SendScintilla(QsciScintillaBase::SCI_SETTARGETSTART, static_cast<unsigned long>(start));
    Editor.SendScintilla(QsciScintillaBase::SCI_SETTARGETEND, static_cast<unsigned long>(end));
    Editor.SendScintilla(QsciScintillaBase::SCI_REPLACETARGET, static_cast<unsigned long>(text.size()), text.c_str());
    Editor.endUndoAction();
}

void TScintillaIndentTarget::SetCaret(int line, int column) {
    const long pos = LineStart(Editor, line) + column - 1;
    Editor.SendScintilla(QsciScintillaBase::SCI_GOTOPOS, static_cast<unsigned long>(pos));
}

bool TScintillaIndentTarget::HasFoldLevels() const { return Editor.lexer() != nullptr; }

int TScintillaIndentTarget::FoldLevelAtEnd(int line) const {
    const long level = Editor.SendScintilla(QsciScintillaBase::SCI_GETFOLDLEVEL, static_cast<unsigned long>(line - 1));
    int depth = static_cast<int>((level & QsciScintillaBase::SC_FOLDLEVELNUMBERMASK) - QsciScintillaBase::SC_FOLDLEVELBASE);
    // A header line opens the next level at its end.
    if (level & QsciScintillaBase::SC_FOLDLEVELHEADERFLAG) ++depth;
    return depth;
}
