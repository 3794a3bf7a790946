// What the tests of the whole main window share: services that ask and
// check nothing, and a copy of an example project.
#pragma once

#include "shell/widgets/uMainServices.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>

class TQuietServices : public TMainServices {
public:
    void StartUpdateCheck(bool) override {}
    void ShutdownUpdateCheck(int) override {}
    bool Confirm(QWidget*, const QString&, const QString&) override { return true; }
    bool ConfirmCloseEditors() override { return true; }
};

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
