/*
 * Connects the IDE shell to the single code editor window held in FormSourceCode.
 * RegisterEditorSubsystem hands the shell a document editor, a project listener, a dock factory, a
 * command and a service, and these adapters pass each request on to the window. They keep no state
 * of their own and read FormSourceCode again on every call, so they work before the window exists.
 * Requests to open or show something create the window; queries and notifications without one give
 * an empty or neutral answer.
 */
#include "editor/EditorSubsystem.h"

#include "editor/widgets/uCodeEdit.h"
#include "editor/widgets/uCodeEditor.h"
#include "language/ErrorManagerCode.h"
#include "shell/uCodeEditorService.h"
#include "shell/uIdeSubsystem.h"
#include "shell/uProjectManager.h"

#include <algorithm>

namespace {

// The window, made when a caller needs it and none exists.
TFormSourceCode* ensureWindow() {
    // Made without a parent; the dock factory in RegisterEditorSubsystem gives it one when it is
    // called later.
    if (!FormSourceCode) FormSourceCode = new TFormSourceCode;
    return FormSourceCode;
}

// In the main window's dock when there is one, else as a window of its own.
TFormSourceCode* showWindow() {
    // The window is made before the dock is asked for, so a factory call from there finds it and
    // does not make a second one.
    TFormSourceCode* window = ensureWindow();
    if (!ShowIdeDock("FormSourceCode")) window->show();
    return window;
}

// Answers for both code and text documents. Open is the one method here that creates the window.
class TCodeDocumentEditor : public IDocumentEditor {
public:
    bool IsOpen(TProjectNode* node) override { return FormSourceCode && FormSourceCode->IsFileOpenInTab(node); }
    void Open(TProjectNode* node) override {
        showWindow()->OpenNode(node);
    }
    bool IsModified(TProjectNode* node) override {
        return FormSourceCode && FormSourceCode->NodeHasUnsavedChanges(node);
    }
    // Without a window there are no tabs to save, which counts as success; a false result can come
    // only from SaveAllTabs. MayCloseAll follows the same rule.
    bool SaveAll() override { return !FormSourceCode || FormSourceCode->SaveAllTabs(); }
    bool MayCloseAll() override { return !FormSourceCode || FormSourceCode->ConfirmSaveModified(); }
    void Close(TProjectNode* node) override {
        // The tab is looked up by the node's ID, not by its pointer.
        if (FormSourceCode && node) FormSourceCode->CloseTabOfNode(node->ID);
    }
    void CloseAll() override {
        if (FormSourceCode) FormSourceCode->CloseAllTabs();
    }
    void Reload(TProjectNode* node, bool silent) override {
        // A reload nobody asked about keeps unsaved edits; an asked one replaces them.
        if (FormSourceCode && node) FormSourceCode->ReloadFileIfOpen(node->FullPath, silent);
    }
};

class TEditorProjectListener : public IProjectListener {
public:
    // The unsaved tabs are asked about once, as a document editor's
    // MayCloseAll: asking here too would ask twice in one close.
    void ProjectClosed() override {
        if (FormSourceCode) FormSourceCode->CloseAllTabs();
    }
    // The string argument is ignored: the window updates its tab from the node alone, and a move
    // takes the same path as a rename.
    void NodeRenamed(TProjectNode* node, const QString&) override {
        if (FormSourceCode) FormSourceCode->UpdateRenamedNode(node);
    }
    void NodeMoved(TProjectNode* node) override {
        if (FormSourceCode) FormSourceCode->UpdateRenamedNode(node);
    }
    void NodeRemoved(TProjectNode* node) override {
        if (FormSourceCode && node) FormSourceCode->CloseTabOfNode(node->ID);
    }
};

// The service other parts of the IDE use to reach the editor. GoToLineAndColumn and OpenNode
// create the window when needed; Diagnostics reads the error manager and needs no window.
class TCodeEditorService : public ICodeEditorService {
public:
    QString ActiveTabPath() override {
        TCodeEditorTabData* tab = FormSourceCode ? FormSourceCode->GetActiveTab() : nullptr;
        return tab ? tab->FileName : QString();
    }
    QString SaveAllDocuments() override {
        // SaveModifiedTabs fills names through the reference; it stays empty when there is no
        // window.
        QString names;
        if (FormSourceCode) FormSourceCode->SaveModifiedTabs(names);
        return names;
    }
    void RefreshCodeAnalysis() override {
        if (FormSourceCode) FormSourceCode->RefreshCodeAnalysis();
    }
    void GoToLineAndColumn(TProjectNode* node, std::int32_t line, std::int32_t column) override {
        if (!node) return;
        TFormSourceCode* window = showWindow();
        if (window->IsFileOpenInTab(node)) window->ShowTab(node);
        else window->OpenNode(node);
        // Asked again because OpenNode reports no result. GoToLineAndColumn takes no node, so
        // without a tab for this one the caret could move in a different file.
        if (window->IsFileOpenInTab(node)) window->GoToLineAndColumn(line, column);
    }
    void ShowDebugLine(TProjectNode* node, std::int32_t line) override {
        if (FormSourceCode) FormSourceCode->ShowDebugLine(node, line);
    }
    void ClearDebugLines() override {
        if (FormSourceCode) FormSourceCode->ClearDebugLines();
    }
    void RefreshBreakpointMarks() override {
        if (FormSourceCode) FormSourceCode->RefreshBreakpointMarks();
    }
    void RefreshGitState() override {
        if (FormSourceCode) FormSourceCode->RefreshGitState();
    }

    // The AI tools' view of the tabs: the editor's own bytes and byte columns.
    void CheckFilesChangedOnDisk() override {
        if (FormSourceCode) FormSourceCode->CheckFilesChangedOnDisk();
    }
    QString DiskConflictFileNames() override {
        return FormSourceCode ? FormSourceCode->GetDiskConflictFileNames() : QString();
    }
    // When this returns false, state is left as the caller passed it, because describe checks the
    // tab before it resets anything.
    bool FindTab(const QString& path, TTabState& state) override {
        return FormSourceCode && describe(FormSourceCode->FindTabByFileName(path), state);
    }
    bool ActiveTab(TTabState& state) override {
        return FormSourceCode && describe(FormSourceCode->GetActiveTab(), state);
    }
    void OpenNode(TProjectNode* node) override {
        if (node) showWindow()->OpenNode(node);
    }
    // Ranges are byte offsets with the end excluded, applied in the given order without correcting
    // for earlier replacements. Offsets taken from the original text therefore need the last range
    // first, and no overlaps.
    bool ReplaceText(const QString& path, const std::vector<std::pair<std::int64_t, std::int64_t>>& ranges,
                     const QString& text) override {
        TCodeEditorTabData* tab = FormSourceCode ? FormSourceCode->FindTabByFileName(path) : nullptr;
        if (!tab || !tab->Editor) return false;
        TCodeEdit* editor = tab->Editor;
        const QByteArray bytes = text.toUtf8();
        const long length = editor->SendScintilla(QsciScintilla::SCI_GETLENGTH);
        // The caret goes with the text: after a replacement that holds it (so
        // that insertions at the caret follow one another), shifted by those
        // before it.
        long caret = editor->SendScintilla(QsciScintilla::SCI_GETCURRENTPOS);
        const bool selected = editor->hasSelectedText();
        editor->beginUndoAction();
        for (const auto& [first, second] : ranges) {
            // The length is the one from before the first replacement. An end before its start is
            // raised to the start, so {10, 4} becomes an insertion at 10.
            const long from = std::clamp<long>(long(first), 0, length), to = std::clamp<long>(long(second), from, length);
            editor->SendScintilla(QsciScintilla::SCI_SETTARGETRANGE, from, to);
            editor->SendScintilla(QsciScintilla::SCI_REPLACETARGET, long(bytes.size()), bytes.constData());
            // With 5 new bytes for range 5 to 8, a caret at 20 moves to 22 and a caret at 6 moves
            // to 10. An insertion exactly at the caret takes this first branch and pushes it past
            // the new text.
            if (caret >= to) caret += long(bytes.size()) - (to - from);
            else if (caret >= from) caret = from + long(bytes.size());
        }
        editor->endUndoAction();
        // SCI_GOTOPOS would drop the selection, so with one present the caret is left to
        // Scintilla.
        if (!selected) editor->SendScintilla(QsciScintilla::SCI_GOTOPOS, caret);
        return true;
    }
    QList<TDiagnostic> Diagnostics() override {
        QList<TDiagnostic> list;
        for (const TErrorRecord& r : ErrorManager().GetAllDiagnostics()) {
            // Severity is 1 for a syntax error, 2 for a warning and 3 for every other type.
            const std::int32_t severity = r.ErrorType == etSyntaxError ? 1 : r.ErrorType == etWarning ? 2 : 3;
            list.push_back({QString::fromStdString(r.FileName), severity, r.Line, r.Column,
                            QString::fromStdString(r.Message)});
        }
        return list;
    }

private:
    // Reads FormSourceCode without a check, so callers must test it first, as FindTab and
    // ActiveTab do.
    static bool describe(TCodeEditorTabData* tab, TTabState& state) {
        if (!tab || !tab->Editor) return false;
        TCodeEdit* editor = tab->Editor;
        // Resetting first leaves the selection fields at their defaults when nothing is selected.
        state = {};
        state.Path = tab->FileName;
        state.Active = tab == FormSourceCode->GetActiveTab();
        state.Unsaved = FormSourceCode->TabIsMarked(tab);
        state.Text = editor->Bytes();
        state.CaretLine = editor->CaretLine();
        state.CaretColumn = editor->CaretColumn();
        if (editor->hasSelectedText()) {
            // Scintilla gives the smaller position as the start, whichever way the selection was
            // dragged.
            const long start = editor->SendScintilla(QsciScintilla::SCI_GETSELECTIONSTART);
            const long end = editor->SendScintilla(QsciScintilla::SCI_GETSELECTIONEND);
            state.SelStartLine = editor->LineOfPosition(start);
            state.SelStartColumn = editor->ColumnOfPosition(start);
            state.SelEndLine = editor->LineOfPosition(end);
            state.SelEndColumn = editor->ColumnOfPosition(end);
            state.SelectedText = editor->selectedText();
        }
        return true;
    }
};

}  // namespace

void RegisterEditorSubsystem() {
    TIdeSubsystem subsystem;
    subsystem.Name = "editor";
    // One object serves both document kinds, which works because it holds no state.
    auto editor = std::make_shared<TCodeDocumentEditor>();
    subsystem.Documents.push_back({"code", {pntCode}, {"kvo"}, editor});
    subsystem.Documents.push_back({"text", {pntText}, {"txt", "md"}, editor});
    subsystem.Docks.push_back({"FormSourceCode", "Code Editor", [](QWidget* parent) -> QWidget* {
                                   // The window may already exist without a parent, made by
                                   // ensureWindow; it is then adopted with its open tabs instead
                                   // of being replaced.
                                   if (!FormSourceCode) FormSourceCode = new TFormSourceCode(parent);
                                   else FormSourceCode->setParent(parent);
                                   return FormSourceCode;
                               }});
    TCommand code;
    code.Id = uCommandIds::Code;
    code.Run = [] { showWindow()->raise(); };
    subsystem.Commands.push_back(code);
    subsystem.Listener = std::make_shared<TEditorProjectListener>();
    subsystem.Start = [] { ProvideService<ICodeEditorService>(std::make_shared<TCodeEditorService>()); };
    subsystem.Stop = [] {
        // The service is withdrawn before the window goes, so nobody can fetch it while the window
        // is being destroyed.
        ProvideService<ICodeEditorService>(nullptr);
        delete FormSourceCode.data();
    };
    // Has to come last, since the move empties subsystem.
    RegisterIdeSubsystem(std::move(subsystem));
}
