/*
 * Translates between stored paths and native ones. Both directions first make the folder absolute
 * and clean, then refuse by text what lies outside it, and last consult the disk through
 * staysInside, since a symbolic link can lead out of a path that looks harmless. A refusal is an
 * empty string, so callers must test for it before using the result.
 */
#include "shell/ProjectPaths.h"

#include <QDir>
#include <QFileInfo>
#include <QStringList>

namespace ProjectPaths {
namespace {
// True when full, below root, does not lead out of root through a symbolic
// link: the deepest part of it that exists must resolve inside root.
bool staysInside(const QString& root, const QString& full) {
    const QString rootCanon = QFileInfo(root).canonicalFilePath();
    // A root that is not on disk has no canonical path to compare with. Below "/" everything is
    // inside, and the prefix test further down would look for "//" and fail.
    if (rootCanon.isEmpty() || rootCanon == "/") return true;
    for (QString probe = full;; probe = QFileInfo(probe).path()) {
        QFileInfo info(probe);
        // exists() follows links and is false for a dangling one; isSymLink() stops the walk
        // there, and its empty canonical path refuses it.
        if (info.exists() || info.isSymLink()) {
            const QString canon = info.canonicalFilePath();
            // The added "/" keeps /p/game2 from passing as a part of /p/game.
            return !canon.isEmpty() && (canon == rootCanon || canon.startsWith(rootCanon + '/'));
        }
        if (probe.size() <= root.size()) return true;
    }
}
}  // namespace

QString JoinStored(const QString& a, const QString& b) {
    QString tail = b;
    while (tail.startsWith('\\')) tail.remove(0, 1);
    if (a.isEmpty()) return tail;
    return a.endsWith('\\') ? a + tail : a + '\\' + tail;
}

QString ResolveInside(const QString& folder, const QString& stored) {
    if (folder.isEmpty()) return {};
    QString rel = stored;
    rel.replace('\\', '/');
    if (rel.startsWith('/') || (rel.size() >= 2 && rel[1] == ':' && rel[0].isLetter())) return {};
    QStringList parts;
    for (const QString& segment : rel.split('/', Qt::SkipEmptyParts)) {
        if (segment == ".") continue;
        // Refused even where it would lead back inside, as in "a\..\b".
        if (segment == "..") return {};
        parts << segment;
    }
    // No node stands for the project folder itself.
    if (parts.isEmpty()) return {};
    const QString root = QDir::cleanPath(QDir(folder).absolutePath());
    const QString full = (root == "/" ? root : root + '/') + parts.join('/');
    return staysInside(root, full) ? full : QString();
}

QString RelativeInside(const QString& folder, const QString& path) {
    if (folder.isEmpty()) return {};
    const QString root = QDir::cleanPath(QDir(folder).absolutePath());
    const QString full = QDir::cleanPath(QDir(root).absoluteFilePath(path));
    QString rel = QDir(root).relativeFilePath(full);
    // Testing for "../" rather than ".." lets a file named "..notes" through.
    if (rel == "." || rel.startsWith("../") || rel == ".." || QDir::isAbsolutePath(rel)) return {};
    if (!staysInside(root, full)) return {};
    return rel.replace('/', '\\');
}

QString Shown(const QString& path) {
    QString shown = path;
    shown.replace('\\', '/');
    return shown;
}

bool ExistsOnDisk(const QString& path) {
    const QFileInfo info(path);
    return info.exists() || info.isSymLink();
}

}  // namespace ProjectPaths
