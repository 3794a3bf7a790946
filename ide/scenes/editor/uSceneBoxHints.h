// The hints of the Scene Editor's number boxes: one text per box, the same
// on both boxes of a pair. The window sets them by the boxes' names.
#pragma once

#include <QString>
#include <QStringList>
#include <vector>

struct TSceneBoxHint {
    QStringList Boxes;
    QString Hint;
};

const std::vector<TSceneBoxHint>& SceneBoxHints();
// The hint of one box; empty for a box without one.
QString SceneBoxHint(const QString& box);
