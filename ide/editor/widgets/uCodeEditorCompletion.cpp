// The code editor window's completion: a manager and a popup per code tab,
// and what the window does for them before the popup opens.
#include "editor/uCodeCompletionManager.h"
#include "editor/widgets/KIVOCompletionUI.h"
#include "editor/widgets/uCodeEdit.h"
#include "editor/widgets/uCodeEditor.h"
#include "shell/uProjectManager.h"

TCodeEditorTabData::TCodeEditorTabData() = default;

TCodeEditorTabData::~TCodeEditorTabData() {
    // The popup belongs to the editor, but reads the manager that goes with this record.
    delete CompletionView;
}

void TFormSourceCode::SetUpCompletion(TCodeEditorTabData& tab) {
    tab.Completion = std::make_unique<TCodeCompletionManager>(tab.NodeId, tab.FileName);
    tab.CompletionView = new TKIVOCompletionView(*tab.Completion, tab.Editor);
    tab.CompletionView->AttachEditor(tab.Editor);
    TCodeEditorTabData* record = &tab;
    tab.CompletionView->BeforeShow = [this, record] { PrepareCompletion(record); };
}

void TFormSourceCode::PrepareCompletion(TCodeEditorTabData* tab) {
    if (!tab || !tab->Completion || !tab->Editor) return;
    // The analysis and the refresh may parse files again and free their
    // trees: the tree is read only after both.
    if (tab == GetActiveTab()) RefreshCodeAnalysis();
    else RefreshCodeAnalysis(tab);
    TProjectNode* node = tab->ProjectNode;
    tab->Completion->AttachProject(node, ProjectManager);
    const auto* root = node ? dynamic_cast<const TSymbolNode*>(node->AST.get()) : nullptr;
    TCodeEdit* e = tab->Editor;
    const int line = e->CaretLine();
    tab->Completion->BuildList(root, e->LineBytes(line).toStdString(), line, e->CaretColumn());
}
