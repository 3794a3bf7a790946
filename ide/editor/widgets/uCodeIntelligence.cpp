/*
 * Connects the editor window to one navigator and two hint controllers. Requests wrap the editor
 * in a short-lived TCodeEditText, which the navigator reads to find a definition or an expression.
 * The signature hint is tied to the active tab, while hover and definition requests name their
 * node themselves.
 */
#include "editor/widgets/uCodeIntelligence.h"

#include "editor/widgets/uCodeEdit.h"
#include "shell/uProjectManager.h"

#include <QGuiApplication>

TCodeIntelligence::TCodeIntelligence() {
    // watcher is the connection's context object. As the last member it is destroyed first, which
    // ends the connection before the hints that the lambda uses are gone.
    QObject::connect(qApp, &QGuiApplication::applicationStateChanged, &watcher, [this](Qt::ApplicationState state) {
        if (state != Qt::ApplicationActive) HideHints();
    });
}

TCodeIntelligence::~TCodeIntelligence() = default;

bool TCodeIntelligence::FindDefinition(TCodeEdit* editor, int line, int column, TProjectNode* node, int& defLine,
                                       int& defColumn, std::int32_t& defNodeId) {
    // Lines typed since the last analysis would send the jump to an old line.
    if (FormSourceCode)
        if (TCodeEditorTabData* tab = FormSourceCode->GetActiveTab();
            tab && tab->Editor == editor && tab->IsCode && tab->ASTDirty)
            FormSourceCode->RefreshCodeAnalysis();
    const TCodeEditText text(editor);
    TProjectNode* target = nullptr;
    // The navigator takes column before line, the reverse of this method's order. target receives
    // the node that holds the definition, and its ID is what the caller gets; on failure the
    // output arguments stay unchanged.
    const TSymbolNode* found = navigator.FindDefinition(&text, column, line, node, target);
    if (!found || !found->Token || !target) return false;
    defLine = found->Token->Line;
    defColumn = found->Token->Column;
    defNodeId = target->ID;
    return true;
}

void TCodeIntelligence::UpdateSignatureHint(TCodeEdit* editor) {
    TCodeEditorTabData* tab = FormSourceCode ? FormSourceCode->GetActiveTab() : nullptr;
    // A hint for an editor outside the active tab would have the wrong node, so it is hidden
    // instead.
    if (!editor || !tab || tab->Editor != editor) {
        hint.HideHint();
        return;
    }
    hint.UpdateSignatureHint(editor, tab->ProjectNode);
}

void TCodeIntelligence::ShowHover(TCodeEdit* editor, int line, int column, TProjectNode* node) {
    const TCodeEditText text(editor);
    const std::string expression = navigator.GetExpressionAt(&text, column, line);
    if (expression.empty()) {
        hover.HideHover();
        return;
    }
    int lineHeight = 0;
    const QPoint point = ScreenPointOf(editor, line, column, lineHeight);
    hover.ShowHover(expression, column, line, point, lineHeight, &text, node, &navigator);
}

void TCodeIntelligence::HideHints() {
    hint.HideHint();
    hover.HideHover();
}

QString TCodeIntelligence::FullExpressionAt(TCodeEdit* editor, int line, int column) {
    const TCodeEditText text(editor);
    return QString::fromStdString(navigator.GetFullExpressionAt(&text, column, line));
}

std::unique_ptr<ICodeIntelligence> CreateCodeIntelligence() { return std::make_unique<TCodeIntelligence>(); }
