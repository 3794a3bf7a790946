// The test hosts' status file: its lines replace the old ones at once, so
// that a script reading it never sees half of them.
#pragma once

#include <QSaveFile>
#include <QString>
#include <QStringList>

inline void WriteStatusFile(const QString& path, const QStringList& lines) {
    QSaveFile f(path);
    if (!f.open(QIODevice::WriteOnly)) return;
    f.write((lines.join("\n") + "\n").toUtf8());
    f.commit();
}
