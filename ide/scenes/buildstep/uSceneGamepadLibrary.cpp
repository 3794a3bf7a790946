// The IDE's I2C driver library as the scene build searches it, and the
// version line of a driver file.
#include "scenes/buildstep/uSceneGamepadDriver.h"

#include "shell/uProjectManager.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QTextStream>
#include <algorithm>
#include <climits>

namespace uSceneCodeGen {
// The first line with "@version" decides, even when no number follows it. "@version 1.2.3" gives
// 10000 + 200 + 3 = 10203.
int DriverFileVersion(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text)) return 0;
    QTextStream in(&file);
    for (int line = 0; line < 40 && !in.atEnd(); ++line) {
        const QString text = in.readLine();
        const qsizetype at = text.indexOf("@version");
        if (at < 0) continue;
        // The added dot closes the last part, so "1.2" becomes "1.2." and yields two parts; the
        // third is then missing and the result is 10200.
        QString rest = text.mid(at + 8).trimmed() + ".";
        qint64 version = 0;
        for (qint64 multiplier : {10000, 100, 1}) {
            const qsizetype dot = rest.indexOf('.');
            if (dot < 0) break;
            bool ok = false;
            const int n = rest.left(dot).trimmed().toInt(&ok);
            // A part that is not a plain number counts as 0: "1.2.3 beta" gives 10200. The sum is
            // 64-bit because a large first part times 10000 would overflow an int.
            if (ok) version += n * multiplier;
            rest = rest.mid(dot + 1);
        }
        // A number too large for a version is no newer than the largest one.
        return static_cast<int>(std::clamp<qint64>(version, INT_MIN, INT_MAX));
    }
    return 0;
}

// The configuration folder comes before the two program folders, so its copy wins when versions
// are equal.
QStringList DriverLibraryFolders() {
    const QString program = QCoreApplication::applicationDirPath();
    return {uProjectManager::IdeConfigFolder() + "/DriversI2C", program + "/DriversI2C", program + "/../DriversI2C"};
}

QString FindGamepadDriverInLibrary() {
    // Starting below 0 lets a driver without a version line (0) be found when there is no better
    // one.
    int best = -1;
    QString path;
    for (const QString& folder : DriverLibraryFolders())
        for (const QString& place : {folder + "/input", folder + "/misc", folder}) {
            const QString candidate = place + "/" + "DRV_SEESAW_GAMEPAD.kvo";
            if (!QFileInfo(candidate).isFile()) continue;
            const int version = DriverFileVersion(candidate);
            // Strictly greater keeps the earlier place on a tie, so the search order matters only
            // between equal versions.
            if (version > best) {
                best = version;
                path = QFileInfo(candidate).absoluteFilePath();
            }
        }
    return path;
}

}  // namespace uSceneCodeGen
