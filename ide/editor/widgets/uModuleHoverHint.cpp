/*
 * Turns the expression under the mouse into a hint window that is made for the first hint and then
 * reused; a lookup that finds nothing hides it.
 */
#include "editor/widgets/uModuleHoverHint.h"

#include "editor/widgets/uFormHint.h"
#include "shell/uProjectManager.h"

TModuleHoverController::TModuleHoverController() = default;

TModuleHoverController::~TModuleHoverController() = default;

bool TModuleHoverController::IsVisible() const { return form && form->isVisible(); }

void TModuleHoverController::hide() {
    if (IsVisible()) form->hide();
}

void TModuleHoverController::HideHover() {
    // With the word forgotten, the next ShowHover at the same place resolves again and does not
    // stop at the repeat check.
    lastWord.clear();
    hide();
}

void TModuleHoverController::ShowHover(const std::string& expression, int x, int y, QPoint lineTop, int lineHeight,
                                       const ICodeText* text, TProjectNode* node, TCodeNavigator* navigator) {
    if (expression.empty()) {
        hide();
        return;
    }
    if (expression == lastWord && x == lastX && y == lastY) return;
    // Stored before the lookups, so an expression that resolves to nothing is not looked up again
    // while the mouse rests there.
    lastWord = expression;
    lastX = x;
    lastY = y;
    const TSymbolNode* tree = uCodeIntel::TreeOf(node);
    if (!tree) {
        hide();
        return;
    }
    fileId = node->ID;
    std::string context;
    const TSymbolNode* symbol = help.Resolve(expression, x, y, node, text, navigator, context);
    if (!symbol) {
        hide();
        return;
    }
    const THintRuns runs = help.BuildText(symbol, context, tree, x, y, fileId);
    if (!form) form = std::make_unique<TFormHint>();
    form->Clear();
    form->AppendRuns(runs);
    form->FitToLines();
    form->ShowAt(lineTop, lineHeight, 4);
}
