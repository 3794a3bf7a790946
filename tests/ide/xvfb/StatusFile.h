// The test hosts' status file: its lines replace the old ones at once, so
// that a script reading it never sees half of them.
#pragma once

#include <QSaveFile>
#include <QString>
#include <QStringList>
#include <QWidget>

inline void WriteStatusFile(const QString& path, const QStringList& lines) {
    QSaveFile f(path);
    if (!f.open(QIODevice::WriteOnly)) return;
    f.write((lines.join("\n") + "\n").toUtf8());
    f.commit();
}

// The screen point at the middle of a control, as "X Y" for xdotool.
inline QString ScreenCentre(QWidget* w) {
    const QPoint p = w->mapToGlobal(w->rect().center());
    return QString("%1 %2").arg(p.x()).arg(p.y());
}
