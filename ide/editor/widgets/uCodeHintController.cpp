/*
 * Computes the signature hint for the caret position, fills its window with the resulting runs,
 * sizes it and places it by the caret line. The last result is kept for callers to inspect.
 */
#include "editor/widgets/uCodeHintController.h"

#include "editor/widgets/uCodeEdit.h"
#include "editor/widgets/uCodeEditText.h"
#include "editor/widgets/uFormHint.h"

#include <QPlainTextEdit>

TCodeHintController::TCodeHintController() : form(std::make_unique<TFormHint>()) {}

// Defined here because the header only forward-declares TFormHint, and unique_ptr needs the
// complete type to delete it.
TCodeHintController::~TCodeHintController() = default;

void TCodeHintController::HideHint() {
    last = {};
    if (form->isVisible()) form->hide();
}

bool TCodeHintController::IsVisible() const { return form->isVisible(); }

void TCodeHintController::UpdateSignatureHint(TCodeEdit* editor, TProjectNode* node) {
    if (!editor) {
        HideHint();
        return;
    }
    const TCodeEditText text(editor);
    const int line = editor->CaretLine(), column = editor->CaretColumn();
    last = help.Compute(text, line, column, node);
    if (!last.Visible) {
        if (form->isVisible()) form->hide();
        return;
    }
    form->Clear();
    form->AppendRuns(last.Runs);
    if (form->LineCount() < 2) form->FitToSingleLine();
    else form->FitToLines();
    form->resize(form->width() + 10, form->height());
    int lineHeight = 0;
    // Anchored at the result's NameColumn, not at the caret's column.
    const QPoint point = ScreenPointOf(editor, line, last.NameColumn, lineHeight);
    form->ShowAt(point, lineHeight, 8);
}
