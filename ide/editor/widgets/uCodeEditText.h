// An editor as the code intelligence reads it: its lines' bytes, and where a
// character cell of it lies on the screen.
#pragma once

#include "editor/uCodeNavigation.h"

#include <QPoint>

class TCodeEdit;

class TCodeEditText : public ICodeText {
public:
    explicit TCodeEditText(const TCodeEdit* editor) : editor(editor) {}
    int LineCount() const override;
    std::string LineText(int line) const override;

private:
    const TCodeEdit* editor;
};

// The screen point of the top of a character cell (1-based line, byte
// column) of an editor, and the line's height.
QPoint ScreenPointOf(const TCodeEdit* editor, int line, int column, int& lineHeight);
