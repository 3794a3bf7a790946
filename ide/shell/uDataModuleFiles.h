// The icon files of the IDE's shared image lists, in their fixed order:
// windows address icons by position, so a missing file must never shift one.
#pragma once

#include <QString>
#include <QStringList>

namespace uDataModuleFiles {
const QStringList& IconListFiles();
const QStringList& IconNodeListFiles();
// The Tasks Manager's list: the nine marker kinds' pictures (FIXME, BUG,
// WARNING, TODO, HACK, TEMP, NOTE, OPTIMIZE, REFACTOR), then the file and
// the refresh pictures.
const QStringList& TodoIconFiles();
// The ribbon's large buttons; the target and Build + Run buttons use 13, 18,
// 32 and 36.
const QStringList& RibbonImageFiles();
// programFolder/Icons/name, else programFolder/../Icons/name (the icons beside
// the build folder); the first of the two when neither exists.
QString IconPath(const QString& programFolder, const QString& name);
}  // namespace uDataModuleFiles
