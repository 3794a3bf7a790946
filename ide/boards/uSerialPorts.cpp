/*
 * Lists serial devices by scanning a device folder, and pairs each path with the by-id link that
 * leads to it. Both public lists go through listPorts, which asks an installed lister or else runs
 * ScanDevices. Nothing is cached, so a call sees the devices present at that moment.
 */
#include "boards/uSerialPorts.h"

#include <QDir>
#include <QFileInfo>
#include <algorithm>

namespace uSerialPorts {
namespace {
TPortLister& lister() {
    static TPortLister current;
    return current;
}

// ttyUSB10 after ttyUSB2: the trailing number compares as a number.
bool portLess(const QString& a, const QString& b) {
    auto split = [](const QString& s) {
        qsizetype cut = s.size();
        while (cut > 0 && s[cut - 1].isDigit()) --cut;
        // "ttyUSB10" splits into "ttyUSB" and "10". Against "2" the longer digit string is the
        // larger number, so no conversion is needed that could overflow; equal lengths compare as
        // text.
        return std::make_pair(s.left(cut), s.mid(cut));
    };
    const auto [pa, na] = split(a);
    const auto [pb, nb] = split(b);
    if (pa != pb) return pa < pb;
    if (na.size() != nb.size()) return na.size() < nb.size();
    return na < nb;
}
}  // namespace

QString FindFriendlyName(const QString& byIdFolder, const QString& portName) {
    const QString port = QFileInfo(portName).canonicalFilePath();
    // The canonical path is empty when the device does not exist. Stopping here keeps it from
    // matching a dangling link, whose canonical path is empty too.
    if (port.isEmpty()) return {};
    // Device nodes count as system files for QDir, so the System filter is needed to list links to
    // them.
    const QFileInfoList links = QDir(byIdFolder).entryInfoList(QDir::Files | QDir::System, QDir::Name);
    for (const QFileInfo& link : links) {
        if (link.isSymLink() && link.canonicalFilePath() == port) return link.fileName();
    }
    return {};
}

QList<TSerialPortEntry> ScanDevices(const QString& devFolder) {
    QStringList paths;
    const QDir dev(devFolder);
    for (const QString& name : dev.entryList({"ttyUSB*", "ttyACM*"}, QDir::Files | QDir::System)) {
        paths << dev.filePath(name);
    }
    const QString byId = dev.filePath("serial/by-id");
    for (const QFileInfo& link : QDir(byId).entryInfoList(QDir::Files | QDir::System)) {
        const QString target = link.canonicalFilePath();
        if (!target.isEmpty() && !paths.contains(target)) {
            bool known = false;
            // The target is canonical, while the paths found by pattern are spelled through
            // devFolder. If that folder is itself reached through a link, the texts differ for one
            // device, so the canonical forms are compared before adding it.
            for (const QString& p : paths) known = known || QFileInfo(p).canonicalFilePath() == target;
            if (!known) paths << target;
        }
    }
    std::sort(paths.begin(), paths.end(), [](const QString& a, const QString& b) {
        return portLess(QFileInfo(a).fileName(), QFileInfo(b).fileName());
    });
    QList<TSerialPortEntry> ports;
    for (const QString& path : paths) ports.append({path, FindFriendlyName(byId, path)});
    return ports;
}

// An empty function tests as false in listPorts, which brings the scan back.
void SetPortLister(TPortLister l) { lister() = std::move(l); }

namespace {
// KIVO_SERIAL_DEV_DIR stands in for /dev: the end-to-end tests list a fake board's port there.
QString devFolder() {
    const QString seam = qEnvironmentVariable("KIVO_SERIAL_DEV_DIR");
    return seam.isEmpty() ? QStringLiteral("/dev") : seam;
}
QList<TSerialPortEntry> listPorts() { return lister() ? lister()() : ScanDevices(devFolder()); }
}  // namespace

QStringList GetSerialPortNames() {
    QStringList names;
    for (const TSerialPortEntry& port : listPorts()) names << port.PortName;
    return names;
}

QStringList GetSerialPorts() {
    QStringList lines;
    for (const TSerialPortEntry& port : listPorts())
        lines << port.PortName + " = " + port.FriendlyName;
    return lines;
}
}  // namespace uSerialPorts
