// What the rest of the IDE asks of the code editor, whichever window provides
// it (Service<ICodeEditorService>() in shell/uIdeSubsystem.h). The stand-in
// answers as an IDE without a code editor: no tabs, nothing saved, and a jump
// to a place only logs where it would have gone.
#pragma once

#include <QString>
#include <cstdint>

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
};
