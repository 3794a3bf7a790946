// The hover hint: what the identifier under the resting mouse is, in its own
// hint window above the hovered line. The same expression at the same place
// keeps the hint on screen as it is.
#pragma once

#include "editor/uHoverHint.h"

#include <QPoint>
#include <memory>

class TFormHint;

class TModuleHoverController {
public:
    TModuleHoverController();
    ~TModuleHoverController();
    TModuleHoverController(const TModuleHoverController&) = delete;
    TModuleHoverController& operator=(const TModuleHoverController&) = delete;

    // Resolves the expression at (x, y) of the node's file and shows the hint
    // with its line cell at screen point lineTop, or hides it.
    void ShowHover(const std::string& expression, int x, int y, QPoint lineTop, int lineHeight, const ICodeText* text,
                   TProjectNode* node, TCodeNavigator* navigator);
    // Forgets the last expression (the place stays) and hides the hint.
    void HideHover();
    bool IsVisible() const;
    TFormHint* Form() const { return form.get(); }

private:
    void hide();

    std::unique_ptr<TFormHint> form;
    THoverHelp help;
    std::int32_t fileId = -1;
    std::string lastWord;
    int lastX = 0, lastY = 0;
};
