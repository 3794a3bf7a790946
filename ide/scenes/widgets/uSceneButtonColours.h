// The flat look of the Scene Editor's buttons: a background, a text colour,
// and the hover and pressed shades the dialog helpers derive from it.
#pragma once

#include <QColor>

class QAbstractButton;

namespace SceneDialogHelpers {
// The editor's toolbar holds some twenty buttons: they keep to their text.
inline constexpr const char* kSceneBarPadding = "3px 4px";
// Nothing for a missing button.
void SetButtonColours(QAbstractButton* button, const QColor& background, const QColor& font,
                      const char* padding = "3px 8px");
}  // namespace SceneDialogHelpers
