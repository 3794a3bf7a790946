// The code editor's go-to-definition, signature hint and hover hint: one
// navigator and the two hint controllers for all tabs, behind the window's
// ICodeIntelligence. Both hints hide when the application goes inactive, so
// none floats over another program.
#pragma once

#include "editor/uCodeNavigation.h"
#include "editor/widgets/uCodeEditText.h"
#include "editor/widgets/uCodeEditor.h"
#include "editor/widgets/uCodeHintController.h"
#include "editor/widgets/uModuleHoverHint.h"

#include <QObject>

class TCodeIntelligence : public ICodeIntelligence {
public:
    TCodeIntelligence();
    ~TCodeIntelligence() override;

    bool FindDefinition(TCodeEdit* editor, int line, int column, TProjectNode* node, int& defLine, int& defColumn,
                        std::int32_t& defNodeId) override;
    void UpdateSignatureHint(TCodeEdit* editor) override;
    void ShowHover(TCodeEdit* editor, int line, int column, TProjectNode* node) override;
    void HideHints() override;
    QString FullExpressionAt(TCodeEdit* editor, int line, int column) override;

    TCodeNavigator& Navigator() { return navigator; }
    TCodeHintController& Hint() { return hint; }
    TModuleHoverController& Hover() { return hover; }

private:
    TCodeNavigator navigator;
    TCodeHintController hint;
    TModuleHoverController hover;
    QObject watcher;   // the application-state connection lives as long as this
};

std::unique_ptr<ICodeIntelligence> CreateCodeIntelligence();
