// The code editor window and git: merge-conflict blocks coloured and resolved.
#include "editor/uGitBaseLoader.h"
#include "editor/uGitGutter.h"
#include "editor/uTextDiff.h"
#include "editor/widgets/uCodeEdit.h"
#include "editor/widgets/uCodeEditor.h"
#include "editor/widgets/uCodeEditorColours.h"
#include "shell/IdeServices.h"
#include "shell/uProjectManager.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QTabWidget>

namespace {
using S = QsciScintillaBase;

// Time and size stand in for the content. A missing file gives "-", so a file that appears or goes
// away changes the stamp as well.
QString fileStamp(const QString& path) {
    const QFileInfo info(path);
    if (!info.exists()) return "-";
    return QString::number(info.lastModified().toMSecsSinceEpoch()) + ":" + QString::number(info.size());
}

// What changes when HEAD moves: HEAD itself (a checkout), the ref it names
// (loose or packed: a commit, even one no reflog records) and the reflog.
QString headStamp(const QString& root) {
    const QString git = root + ".git/";
    QString stamp = fileStamp(git + "HEAD") + "|" + fileStamp(git + "logs/HEAD") + "|" + fileStamp(git + "packed-refs");
    QFile head(git + "HEAD");
    if (head.open(QIODevice::ReadOnly)) {
        // Reads at most 1024 bytes, enough for the one line that is wanted, and trims its line
        // break.
        const QByteArray line = head.read(1024).trimmed();
        if (line.startsWith("ref: ")) {
            // "ref: refs/heads/main" leaves "refs/heads/main". A detached HEAD has no such prefix,
            // and its stamp is made of the first three files only.
            const QString ref = QString::fromUtf8(line.mid(5));
            // Only a ref inside .git: HEAD is outside input.
            if (!ref.contains("..") && !QDir::isAbsolutePath(ref)) stamp += "|" + fileStamp(git + ref);
        }
    }
    return stamp;
}

// The editor's lines as git's text splits them: no empty line after a final break.
QStringList editorLinesForDiff(const TCodeEdit& e) {
    // "a", "b" and a final break come as three lines and leave two; an empty document comes as one
    // empty line and leaves none.
    QStringList lines = e.Lines();
    if (lines.size() > 1 && lines.back().isEmpty()) lines.removeLast();
    else if (lines.size() == 1 && lines.back().isEmpty()) lines.clear();
    return lines;
}
}  // namespace

// Notices that the repository or its HEAD has changed and raises the generation. A tab whose
// baseline carries an older number is out of date; only the active one is reloaded here.
void TFormSourceCode::CheckGitHead() {
    if (destroying) return;
    QString root;
    if (ProjectManager && !ProjectManager->ProjectFolder.isEmpty()) {
        QString folder = QDir::fromNativeSeparators(ProjectManager->ProjectFolder);
        // The closing slash lets ".git" be appended and keeps "proj" from matching "project" in
        // UpdateGitBaseline's prefix test.
        if (!folder.endsWith('/')) folder += '/';
        if (QFileInfo(folder + ".git").isDir()) root = folder;
    }
    const QString stamp = root.isEmpty() ? QString() : headStamp(root);
    if (root != gitRoot || stamp != gitHeadStamp) {
        gitRoot = root;
        gitHeadStamp = stamp;
        ++gitGeneration;
    }
    TCodeEditorTabData* tab = GetActivePageTab();
    if (tab && (tab->GitBaseGeneration != gitGeneration || tab->GitBaseState == 0)) UpdateGitBaseline(tab);
}

void TFormSourceCode::RefreshGitState() {
    CheckGitHead();
    // Called even when HEAD has not moved, so the text is diffed again in any case. A load just
    // started by CheckGitHead is not started twice, as the tab already has the current generation.
    UpdateGitBaseline(GetActivePageTab());
}

// Starts a load when the baseline is missing or out of date, then shows what is there.
// GitBaseState is 0 before the first request, 1 while loading, 2 with a baseline and 3 without
// one.
void TFormSourceCode::UpdateGitBaseline(TCodeEditorTabData* tab) {
    if (!tab || !tab->Editor) return;
    TCodeEdit* e = tab->Editor;
    const QString file = QDir::fromNativeSeparators(tab->FileName);
    // The file's path must be longer than the root, so that a relative path is left for the
    // loader.
    const bool inRepo = !gitRoot.isEmpty() && file.size() > gitRoot.size() &&
                        file.left(gitRoot.size()).compare(gitRoot, Qt::CaseInsensitive) == 0;
    if (inRepo) {
        if (tab->GitBaseState == 0 || tab->GitBaseGeneration != gitGeneration) {
            if (tab->GitBaseState != 2) tab->GitBaseState = 1;   // a loaded baseline stays shown meanwhile
            // Set before the result arrives, so further calls meanwhile do not start the same load
            // again.
            tab->GitBaseGeneration = gitGeneration;
            if (!gitReceiver) {
                gitReceiver = std::make_shared<TGitBaseReceiver>(
                    this, [this](const QString& path, std::int32_t generation, bool ok, const QByteArray& text) {
                        GitBaseLoaded(path, generation, ok, text);
                    });
            }
            ++loadersStarted;
            TGitBaseLoader::Start(gitRoot, file.mid(gitRoot.size()), tab->FileName, gitGeneration, gitReceiver);
        }
    } else {
        tab->GitBaseLines.clear();
        tab->GitBaseState = 3;
        tab->GitBaseGeneration = gitGeneration;
    }
    const bool gitView = inRepo && tab->GitBaseState == 2;
    e->ShowGitView(gitView);
    if (!gitView) {
        e->ClearGitMarks();
        return;
    }
    QElapsedTimer clock;
    clock.start();
    const QStringList lines = editorLinesForDiff(*e);
    e->SetGitMarks(uTextDiff::BuildLineMarks(uTextDiff::DiffLines(tab->GitBaseLines, lines), int(lines.size())));
    // A diff of more than 15 ms makes ScheduleGitDiff wait for the timer after every edit.
    slowDiff = clock.elapsed() > 15;
}

void TFormSourceCode::GitBaseLoaded(const QString& path, std::int32_t generation, bool ok, const QByteArray& text) {
    // The result comes back later: the window may be closing by then, or HEAD may have moved,
    // which makes the text out of date.
    if (destroying || !PageControl1 || generation != gitGeneration) return;
    // The exact path first: a.kvo and A.kvo open together each get their own.
    TCodeEditorTabData* tab = FindTabByFileName(path);
    if (!tab) return;
    if (ok) {
        uGitGutter::SplitTextIntoLines(text, tab->GitBaseLines);
        tab->GitBaseState = 2;
    } else {
        // A failed load counts as no baseline and is not tried again until the generation changes.
        tab->GitBaseLines.clear();
        tab->GitBaseState = 3;
    }
    tab->GitBaseGeneration = generation;
    UpdateGitBaseline(tab);
}

void TFormSourceCode::ScheduleGitDiff(TCodeEdit* editor) {
    TCodeEditorTabData* tab = GetActivePageTab();
    if (!tab || tab->Editor != editor || !editor->GitViewShown() || tab->GitBaseState != 2) return;
    // Lines added or removed move every mark below: re-diff now, unless diffs are slow.
    if (editor->GitMarkCount() == int(editorLinesForDiff(*editor).size()) || slowDiff) GitDiffTimer.start();
    else UpdateGitBaseline(tab);
}

void TFormSourceCode::RefreshConflictMarks(TCodeEditorTabData* tab) {
    if (!tab || !tab->Editor) return;
    // Remembers whether marks were shown, so the editor is told once when the last conflict goes
    // and is left alone while there is none.
    const bool had = !tab->ConflictKinds.empty();
    tab->ConflictBlocks = uTextDiff::FindConflictBlocks(tab->Editor->Lines());
    tab->ConflictKinds = uTextDiff::ConflictLineKinds(tab->ConflictBlocks, tab->Editor->LineCount());
    if (had || !tab->ConflictKinds.empty()) tab->Editor->SetConflictKinds(tab->ConflictKinds);
}

bool TFormSourceCode::ResolveConflict(int line, int choice) {
    TCodeEditorTabData* tab = GetActivePageTab();
    if (!tab || !tab->Editor) return false;
    TCodeEdit* e = tab->Editor;
    // The line is looked up in blocks found from the present text, not in those of an earlier
    // state.
    RefreshConflictMarks(tab);
    const int index = uTextDiff::FindConflictAt(tab->ConflictBlocks, line);
    if (index < 0) return false;
    // A copy, because the edit below makes the change handler rebuild the list.
    const TConflictBlock block = tab->ConflictBlocks[size_t(index)];
    QStringList kept;
    uTextDiff::ConflictReplacement(e->Lines(), block, choice, kept);
    // The document's own line break: an LF file stays LF.
    const QByteArray eol = e->LineBreak();
    QByteArray text;
    for (const QString& l : kept) text += l.toUtf8() + eol;
    long from = e->SendScintilla(S::SCI_POSITIONFROMLINE, block.StartLine);
    long to;
    // With a line after the block, the range runs up to that line's start and takes in the block's
    // last break; each kept line brings its own.
    if (block.EndLine + 1 < e->LineCount()) {
        to = e->SendScintilla(S::SCI_POSITIONFROMLINE, block.EndLine + 1);
    } else {
        // The block ends the document, so there is no break after it and the last kept one is cut
        // off. With nothing kept, the range starts at the end of the line before instead, so no
        // empty line is left: "a" followed by the block becomes just "a".
        to = e->SendScintilla(S::SCI_GETLINEENDPOSITION, block.EndLine);
        if (!text.isEmpty()) text.chop(eol.size());
        else if (block.StartLine > 0) from = e->SendScintilla(S::SCI_GETLINEENDPOSITION, block.StartLine - 1);
    }
    e->SendScintilla(S::SCI_BEGINUNDOACTION);
    e->SendScintilla(S::SCI_SETTARGETRANGE, from, to);
    e->SendScintilla(S::SCI_REPLACETARGET, text.size(), text.constData());
    e->SendScintilla(S::SCI_ENDUNDOACTION);
    // Scintilla counts lines from 0 and SetCaret from 1. When the block was removed at the
    // document's end, its first line no longer exists and the caret is left where it is.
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
