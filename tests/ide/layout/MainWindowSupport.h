// What the tests of the whole main window share: services that ask and
// check nothing, and a copy of an example project.
#pragma once

#include "../QuietMainServices.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>

inline void CopyFolder(const QString& from, const QString& to) {
    QDirIterator it(from, QDir::Files | QDir::Dirs | QDir::NoDotAndDotDot, QDirIterator::Subdirectories);
    QDir().mkpath(to);
    while (it.hasNext()) {
        const QString source = it.next();
        const QString target = to + "/" + QDir(from).relativeFilePath(source);
        if (it.fileInfo().isDir())
            QDir().mkpath(target);
        else
            QFile::copy(source, target);
    }
}
