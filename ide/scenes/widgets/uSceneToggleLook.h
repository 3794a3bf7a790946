// The two-state look of the Scene Editor's switches: the state is shown by
// colour only.
#pragma once

#include "scenes/widgets/uSceneButtonColours.h"

inline void SetToggleLook(QAbstractButton* button, bool on) {
    SceneDialogHelpers::SetButtonColours(button, on ? QColor(0x1A, 0x63, 0xA6) : QColor(0x45, 0x4C, 0x5C),
                                         on ? QColor(Qt::white) : QColor(0xD6, 0xDA, 0xE2));
}
