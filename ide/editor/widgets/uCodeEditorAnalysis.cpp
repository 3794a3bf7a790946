// The code editor window's analysis of the active tab: a re-parse when the
// text changed, then the file's diagnostics drawn at their byte positions.
#include "editor/widgets/uCodeEdit.h"
#include "editor/widgets/uCodeEditor.h"
#include "editor/widgets/uCodeEditorColours.h"
#include "editor/widgets/uMinimap.h"
#include "language/ErrorManagerCode.h"
#include "language/KIVOParser.h"
#include "language/SymbolTree.h"
#include "language/uDocComments.h"
#include "language/uProjectSemantics.h"
#include "shell/IdeServices.h"
#include "shell/uIdeSubsystem.h"
#include "shell/uProjectManager.h"
#include "shell/uSceneBuildService.h"

#include <algorithm>
#include <exception>

// Keeps a code tab's syntax tree and diagnostic marks in step with its text. A refresh re-parses
// the tab only while its dirty flag is set, stores the new tree in the project node, runs the
// project's semantic pass over it and then draws the collected records in the editor and the
// minimap. The flag links the steps: ReparseTab clears it on success, and the steps that need a
// current tree run only once it is clear.
int TFormSourceCode::AnalysisInterval(int lineCount) {
    // 99 lines give 500, 100 to 499 lines fall through both tests to 1000, and 500 lines or more
    // give 1500.
    if (lineCount < 100) return 500;
    if (lineCount >= 500) return 1500;
    return 1000;
}

void TFormSourceCode::ASTUpdateTimerTimer() {
    // Stopped before the work, so the timer does not fire again until something starts it.
    ASTUpdateTimer.stop();
    RefreshCodeAnalysis();
}

void TFormSourceCode::RefreshCodeAnalysis() {
    TCodeEditorTabData* tab = GetActiveTab();
    // Another window's lent editor has no refresh of its own here.
    if (!tab || tab == externalTab) return;
    RefreshCodeAnalysis(tab);
}

void TFormSourceCode::RefreshCodeAnalysis(TCodeEditorTabData* tab) {
    if (!tab || !tab->IsCode || !tab->Editor || !tab->ProjectNode) return;
    TCodeEdit* e = tab->Editor;
    // Painting is off while the old records are gone and the new marks are not yet set, so the
    // half-updated state is not drawn.
    e->setUpdatesEnabled(false);
    if (tab->ASTDirty) {
        const std::string file = tab->ProjectNode->FullPath.toStdString();
        // Old records go before the parse, or those of the previous text would stand beside the
        // new ones.
        ErrorManager().RemoveErrors(tab->ProjectNode->ID, file, kAllStages);
        ErrorManager().RemoveWarnings(file, kAllStages);
        ReparseTab(tab);
        BuildSymbolList();
        if (ProjectManager && !tab->ASTDirty) ProjectManager->UpdateTypeInference(tab->ProjectNode);
    }
    // Also for a clean tab: what this file uses may have changed in a file it
    // imports (on disk, in another tab) since the last check.
    if (!tab->ASTDirty) RunSemanticCheck(tab);
    // Runs after a failed parse too, so the marks follow whatever records are left.
    UpdateDiagnosticMarks(tab);
    e->setUpdatesEnabled(true);
    // The Error List lists what the marks show.
    Service<IErrorWindowService>().RefreshErrorWindow();
}

void TFormSourceCode::RunSemanticCheck() {
    TCodeEditorTabData* tab = GetActiveTab();
    if (!tab) {
        uOutputWin::Log("No file has been selected", kRed);
        return;
    }
    RunSemanticCheck(tab);
}

// The tab must not be null; both callers check it first. Without a stored tree there is nothing to
// check.
void TFormSourceCode::RunSemanticCheck(TCodeEditorTabData* tab) {
    if (!ProjectManager || !tab->IsCode || !tab->ProjectNode || !tab->ProjectNode->AST) return;
    RunProjectSemanticPass(*ProjectManager, tab->ProjectNode->ID);
}

// Returns false when anything throws. The tab then stays dirty, so the next refresh tries again.
bool TFormSourceCode::ReparseTab(TCodeEditorTabData* tab) {
    TProjectNode* node = tab->ProjectNode;
    const std::string source = tab->Editor->Bytes().toStdString();
    const std::string file = tab->FileName.toStdString();
    try {
        if (BeforeParse) BeforeParse();
        TParser parser(node->ID, source, file);
        std::unique_ptr<TSymbolNode> tree = parser.ParseProgram();
        // Needs the tree before it is moved into the node below.
        AttachDocComments(source, tree.get(), node->ID, file);
        QStringList imports;
        for (const std::string& name : parser.Imports) imports << QString::fromStdString(name);
        // Stored only once all of it succeeded: a failure keeps the old tree.
        node->AST = std::move(tree);
        node->Imports = imports;
        node->Tokens.clear();
        // The node gets clones of its own, as the parser is local to this block.
        for (const auto& token : parser.ImportTokens) node->Tokens.push_back(token->CloneToken());
        node->IsASTDirty = false;
        tab->ASTDirty = false;
        if (ProjectManager) ProjectManager->StoreFileStamp(node);
        return true;
    } catch (const std::exception& error) {
        uOutputWin::Log("Parser Error: " + QString::fromUtf8(error.what()), kRed);
    } catch (...) {
        uOutputWin::Log("Parser Error: unknown failure", kRed);
    }
    return false;
}

void TFormSourceCode::UpdateDiagnosticMarks(TCodeEditorTabData* tab) {
    if (!tab || !tab->Editor || !tab->ProjectNode) return;
    std::vector<TErrorRecord> records =
        ErrorManager().GetFileDiagnostics(tab->ProjectNode->ID, tab->ProjectNode->FullPath.toStdString());
    auto order = [](const TErrorRecord& a, const TErrorRecord& b) {
        return std::tie(a.Line, a.Column, a.EndLine, a.EndColumn) < std::tie(b.Line, b.Column, b.EndLine, b.EndColumn);
    };
    std::sort(records.begin(), records.end(), order);
    std::vector<TCodeEdit::TByteRange> errors, warnings;
    std::vector<int> errorLines;
    for (const TErrorRecord& r : records) {
        const TCodeEdit::TByteRange range{r.Line, r.Column, r.EndLine, r.EndColumn};
        if (r.ErrorType == etSyntaxError) {
            errors.push_back(range);
            // The records are in line order.
            if (errorLines.empty() || errorLines.back() != r.Line) errorLines.push_back(r.Line);
        } else if (r.ErrorType == etWarning) {
            warnings.push_back(range);
        }
    }
    // Passed even when empty, so that marks of solved problems do not stay behind.
    tab->Editor->SetIndicatorRanges(TCodeEdit::IndicatorError, errors);
    tab->Editor->SetIndicatorRanges(TCodeEdit::IndicatorWarning, warnings);
    if (tab->Minimap) tab->Minimap->SetErrorLines(errorLines);
}
