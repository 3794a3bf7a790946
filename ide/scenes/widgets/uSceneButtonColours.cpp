/*
 * Builds one style sheet from a button's colours and padding, with the hover and pressed shades
 * derived from the background, and applies it to that button.
 */
#include "scenes/widgets/uSceneButtonColours.h"

#include "scenes/editor/uSceneDialogHelpers.h"

#include <QAbstractButton>

namespace SceneDialogHelpers {
void SetButtonColours(QAbstractButton* button, const QColor& background, const QColor& font, const char* padding,
                      const QColor& disabled) {
    if (!button) return;
    QString sheet =
        QString("QAbstractButton { background-color: %1; color: %2; border: none; padding: %5; }"
                "QAbstractButton:hover { background-color: %3; }"
                "QAbstractButton:pressed { background-color: %4; }")
            .arg(background.name(), font.name(), HoverColour(background).name(), PressedColour(background).name(),
                 QString::fromLatin1(padding));
    if (disabled.isValid()) sheet += QString("QAbstractButton:disabled { color: %1; }").arg(disabled.name());
    // Setting a style sheet makes Qt work out the widget's style again, so calling this repeatedly
    // with the same colours skips that step and only asks for a repaint.
    if (button->styleSheet() != sheet) button->setStyleSheet(sheet);
    button->update();
}
}  // namespace SceneDialogHelpers
