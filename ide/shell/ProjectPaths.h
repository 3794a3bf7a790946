// How the project model turns the paths that project files store ("\"
// between segments, relative to the project folder) into paths on disk, and
// back, without ever leaving the project folder.
#pragma once

#include <QString>

namespace ProjectPaths {
// a and b joined with one "\" (a leading "\" of b dropped; an empty a gives b).
QString JoinStored(const QString& a, const QString& b);
// The native absolute path of a stored relative path inside folder, or empty
// when it names no place inside it (the folder itself is none): an absolute
// path, a ".." segment, or a symbolic link on the way that leads out of the folder.
QString ResolveInside(const QString& folder, const QString& stored);
// The stored relative form of a native path inside folder, or a null string
// when the path lies outside it (or leads out through a symbolic link).
QString RelativeInside(const QString& folder, const QString& path);
// A path as the IDE shows it (log lines, message boxes, fields): "/"
// between segments, whether it was stored with "\" or is native.
QString Shown(const QString& path);
// Whether anything is at a path, a symbolic link to nothing included: a name
// that is taken on disk.
bool ExistsOnDisk(const QString& path);
}  // namespace ProjectPaths
