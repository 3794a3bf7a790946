// The code editor window and git: merge-conflict blocks coloured and resolved.
#include "editor/uTextDiff.h"
#include "editor/widgets/uCodeEdit.h"
#include "editor/widgets/uCodeEditor.h"
#include "shell/IdeServices.h"

#include <QFileInfo>

namespace {
using S = QsciScintillaBase;
constexpr TColor kSilver = 0xC0C0C0;
}  // namespace

void TFormSourceCode::RefreshConflictMarks(TCodeEditorTabData* tab) {
    if (!tab || !tab->Editor) return;
    const bool had = !tab->ConflictKinds.empty();
    tab->ConflictBlocks = uTextDiff::FindConflictBlocks(tab->Editor->Lines());
    tab->ConflictKinds = uTextDiff::ConflictLineKinds(tab->ConflictBlocks, tab->Editor->LineCount());
    if (had || !tab->ConflictKinds.empty()) tab->Editor->SetConflictKinds(tab->ConflictKinds);
}

bool TFormSourceCode::ResolveConflict(int line, int choice) {
    TCodeEditorTabData* tab = GetActivePageTab();
    if (!tab || !tab->Editor) return false;
    TCodeEdit* e = tab->Editor;
    RefreshConflictMarks(tab);
    const int index = uTextDiff::FindConflictAt(tab->ConflictBlocks, line);
    if (index < 0) return false;
    const TConflictBlock block = tab->ConflictBlocks[size_t(index)];
    QStringList kept;
    uTextDiff::ConflictReplacement(e->Lines(), block, choice, kept);
    // The document's own line break: an LF file stays LF.
    const QByteArray eol = e->LineBreak();
    QByteArray text;
    for (const QString& l : kept) text += l.toUtf8() + eol;
    long from = e->SendScintilla(S::SCI_POSITIONFROMLINE, block.StartLine);
    long to;
    if (block.EndLine + 1 < e->LineCount()) {
        to = e->SendScintilla(S::SCI_POSITIONFROMLINE, block.EndLine + 1);
    } else {
        to = e->SendScintilla(S::SCI_GETLINEENDPOSITION, block.EndLine);
        if (!text.isEmpty()) text.chop(eol.size());
        else if (block.StartLine > 0) from = e->SendScintilla(S::SCI_GETLINEENDPOSITION, block.StartLine - 1);
    }
    e->SendScintilla(S::SCI_BEGINUNDOACTION);
    e->SendScintilla(S::SCI_SETTARGETRANGE, from, to);
    e->SendScintilla(S::SCI_REPLACETARGET, text.size(), text.constData());
    e->SendScintilla(S::SCI_ENDUNDOACTION);
    if (block.StartLine < e->LineCount()) e->SetCaret(block.StartLine + 1, 1);
    // The edit went through the editor's change handler already (unsaved
    // mark, analysis, re-diff, conflict marks).
    RefreshConflictMarks(tab);
    if (tab->ConflictBlocks.empty())
        uOutputWin::Log("[Git] No conflict marks left in \"" + QFileInfo(tab->FileName).fileName() +
                            "\". Save it and choose Mark as resolved in Version Control.",
                        kSilver);
    return true;
}
