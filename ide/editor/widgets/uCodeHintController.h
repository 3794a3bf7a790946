// The signature hint above the caret line while the user types a call's
// arguments: its own hint window, filled from the window-free reading of the
// caret line (editor/uSignatureHint.h).
#pragma once

#include "editor/uSignatureHint.h"

#include <memory>

class TCodeEdit;
class TFormHint;

class TCodeHintController {
public:
    TCodeHintController();
    ~TCodeHintController();
    TCodeHintController(const TCodeHintController&) = delete;
    TCodeHintController& operator=(const TCodeHintController&) = delete;

    void HideHint();
    // Recomputes the hint for the editor's caret in the node's file.
    void UpdateSignatureHint(TCodeEdit* editor, TProjectNode* node);
    bool IsVisible() const;
    TFormHint* Form() const { return form.get(); }
    // What the last update found (hidden: not Visible).
    const TSignatureHint& Last() const { return last; }

private:
    std::unique_ptr<TFormHint> form;
    TSignatureHelp help;
    TSignatureHint last;
};
