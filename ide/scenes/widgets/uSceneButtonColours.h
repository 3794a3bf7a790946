// The flat look of the Scene Editor's buttons: a background, a text colour,
// and the hover and pressed shades the dialog helpers derive from it.
#pragma once

#include <QColor>

class QAbstractButton;

namespace SceneDialogHelpers {
// The editor's toolbar holds some twenty buttons: they keep to their text.
inline constexpr const char* kSceneBarPadding = "3px 4px";
inline constexpr const char* kSceneButtonPadding = "3px 8px";
// Nothing for a missing button. A colour set in a style sheet holds in every
// state: with a valid disabled colour the text dims to it when disabled.
void SetButtonColours(QAbstractButton* button, const QColor& background, const QColor& font,
                      const char* padding = kSceneButtonPadding, const QColor& disabled = QColor());
}  // namespace SceneDialogHelpers
