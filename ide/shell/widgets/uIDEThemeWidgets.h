// The Slate scheme on Qt's widgets: Fusion with the dark palette, the dark
// hint window, and the button looks of uIDETheme as style sheets.
#pragma once

#include "shell/uIDETheme.h"

#include <QColor>

class QAbstractButton;
class QApplication;

namespace uIDETheme {
QColor ToQColor(TColor colour);
// Fusion with the Slate palette, and tooltips drawn as the dark hint window.
void ApplySlateStyle(QApplication& app);
// Kinds as ButtonLook; a null button is ignored.
void StyleButton(QAbstractButton* button, int kind, bool active = false);
void StyleToggleButton(QAbstractButton* button, bool pressed);
QString ButtonStyleSheet(const TButtonLook& look);
}  // namespace uIDETheme
