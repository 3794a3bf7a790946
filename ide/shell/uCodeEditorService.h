// What the rest of the IDE asks of the code editor, whichever window provides
// it (Service<ICodeEditorService>() in shell/uIdeSubsystem.h). The stand-in
// answers as an IDE without a code editor: no tabs, nothing saved, and a jump
// to a place only logs where it would have gone.
#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <cstdint>
#include <utility>
#include <vector>

class TProjectNode;

class ICodeEditorService {
public:
    virtual ~ICodeEditorService() = default;
    // The file of the active tab; empty when there is none.
    virtual QString ActiveTabPath() { return {}; }
    // Saves the modified tabs; the saved code files' names.
    virtual QString SaveAllDocuments() { return {}; }
    // Re-parses and checks the active tab now.
    virtual void RefreshCodeAnalysis() {}
    // Opens the node (or shows its tab) and puts the caret at the 1-based
    // line and byte column.
    virtual void GoToLineAndColumn(TProjectNode* node, std::int32_t line, std::int32_t column);
    // The debugger's stop line: shown in the node's tab; cleared everywhere.
    virtual void ShowDebugLine(TProjectNode* node, std::int32_t line) { (void)node, (void)line; }
    virtual void ClearDebugLines() {}
    // The debugger or the AI tools changed breakpoints: the gutter shows them again.
    virtual void RefreshBreakpointMarks() {}

    // The open tabs as the AI tools read and change them. The stand-in has
    // none, and the tools then answer that the editor is not ready.
    struct TTabState {
        QString Path;  // empty: a code window that is not a file
        bool Active = false;
        bool Unsaved = false;  // the caption's unsaved mark
        QByteArray Text;       // the editor's text, UTF-8: the editor's own positions
        std::int32_t CaretLine = 0, CaretColumn = 0;  // 1-based
        // 1-based; no selected text: no selection.
        std::int32_t SelStartLine = 0, SelStartColumn = 0, SelEndLine = 0, SelEndColumn = 0;
        QString SelectedText;
    };
    // Reloads every open file changed on disk whose tab has no unsaved changes.
    virtual void CheckFilesChangedOnDisk() {}
    // The change gutter compares with the repository's new last commit.
    virtual void RefreshGitState() {}
    // Comma-separated names of open files changed on disk while their tab has unsaved changes.
    virtual QString DiskConflictFileNames() { return {}; }
    virtual bool FindTab(const QString& path, TTabState& tab) { (void)path, (void)tab; return false; }
    virtual bool ActiveTab(TTabState& tab) { (void)tab; return false; }
    // Opens the node's file in a tab (or shows its tab).
    virtual void OpenNode(TProjectNode* node) { (void)node; }
    // Replaces each UTF-8 byte range [first, second) of the tab's text with
    // text, all as one undo step that marks the tab modified; the ranges come
    // last first. False when the file has no tab.
    virtual bool ReplaceText(const QString& path, const std::vector<std::pair<std::int64_t, std::int64_t>>& ranges,
                             const QString& text) {
        (void)path, (void)ranges, (void)text;
        return false;
    }
    // The problems the editor marks (severity 1 error, 2 warning, 3 info).
    struct TDiagnostic {
        QString File;
        std::int32_t Severity = 0, Line = 0, Column = 0;
        QString Message;
    };
    virtual QList<TDiagnostic> Diagnostics() { return {}; }
};
