// The machine's serial ports: the USB serial devices (ttyUSB*, ttyACM*) and
// whatever /dev/serial/by-id names, each with the name of the device behind
// it. ttyS* are left out: they exist on every PC, board or none.
#pragma once

#include <QList>
#include <QString>
#include <QStringList>
#include <functional>

namespace uSerialPorts {
struct TSerialPortEntry {
    QString PortName;      // the device path, as the serial port opens it
    QString FriendlyName;  // the by-id name of the device, empty when none
};

// The ports under a device folder (normally /dev), in name order with numbers
// compared as numbers: ttyACM0, ttyUSB2, ttyUSB10.
QList<TSerialPortEntry> ScanDevices(const QString& devFolder);
// The name of the by-id link in byIdFolder that leads to portName (exactly;
// letter case counts), empty when none does.
QString FindFriendlyName(const QString& byIdFolder, const QString& portName);

// Where the lists come from: tests install their own devices; an empty
// function restores the scan of /dev.
using TPortLister = std::function<QList<TSerialPortEntry>()>;
void SetPortLister(TPortLister lister);

QStringList GetSerialPortNames();
// One line a port: the name, " = " and the device's name (nothing after
// the " = " when the device has none).
QStringList GetSerialPorts();
}  // namespace uSerialPorts
