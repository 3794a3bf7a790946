// The two-state look of the Scene Editor's switches: the state is shown by
// colour only.
#pragma once

#include <QAbstractButton>
#include <QString>

inline void SetToggleLook(QAbstractButton* button, bool on) {
    if (!button) return;
    button->setStyleSheet(on ? QStringLiteral("background-color: #1A63A6; color: white; border: none; padding: 3px 8px;")
                             : QStringLiteral("background-color: #454C5C; color: #D6DAE2; border: none; padding: 3px 8px;"));
}
