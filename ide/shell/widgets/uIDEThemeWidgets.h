// The Slate scheme on Qt's widgets: Fusion with the dark palette, the dark
// hint window, and the button looks of uIDETheme as style sheets.
#pragma once

#include "shell/uIDETheme.h"

#include <QColor>
#include <QMetaType>

class QAbstractButton;
class QApplication;
class QComboBox;
class QPainter;
class QRect;
class QStyle;
class QWidget;

namespace uIDETheme {
QColor ToQColor(TColor colour);
// Fusion with the Slate palette, and tooltips drawn as the dark hint window.
void ApplySlateStyle(QApplication& app);
// Kinds as ButtonLook; a null button is ignored.
void StyleButton(QAbstractButton* button, int kind, bool active = false);
void StyleToggleButton(QAbstractButton* button, bool pressed);
QString ButtonStyleSheet(const TButtonLook& look);
// Fusion with the check-box and radio-button colours of Slate (disabled
// boxes keep Fusion's); ApplySlateStyle installs it.
QStyle* CreateSlateStyle();

// The look a button was given last, kept on the button; false when it has
// none (its look is then the default kind's).
bool ButtonLookOf(const QAbstractButton* button, TButtonLook& look);
// Keeps the look on the button and shows it.
void SetButtonLook(QAbstractButton* button, const TButtonLook& look);
void SyncStateFonts(QAbstractButton* button);
void ApplyAccentGradient(QAbstractButton* button);
// For every button that is a direct child: SyncStateFonts, then the accent
// gradients where its hover state is a gradient.
void ApplyThemeToButtons(QWidget* container);
void ApplyToggleStyles(QWidget* container);

// The owner-drawn items of the settings window's combo boxes: the item's
// text (the box's own for an index out of range) on the field colour, or on
// the selection colour when a popup item is selected.
QString ComboItemText(const QComboBox* combo, int index);
void DrawComboItem(QPainter& painter, const QComboBox* combo, int index, const QRect& rect, bool selected,
                   bool editPart);
// Draws the box's popup items with DrawComboItem.
void ApplyComboItemDrawing(QComboBox* combo);
}  // namespace uIDETheme

Q_DECLARE_METATYPE(uIDETheme::TButtonLook)
