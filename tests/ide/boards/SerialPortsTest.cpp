/*
 * Checks how serial ports are found in a device folder and how they are handed out as text.
 * FakeDev builds such a folder on disk and ScanDevices reads it, so no hardware is needed. The
 * second test puts its own function in place of the scan, and GetSerialPortNames and
 * GetSerialPorts then answer from it. That function outlives the test body, so the test clears it
 * at its end.
 */
#include "../IdeTestSupport.h"
#include "boards/uSerialPorts.h"
#include "shell/UtilsIDE.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {
// A device folder of our own: "devices" are plain files, by-id links point at them.
struct FakeDev {
    FakeDev() { QDir().mkpath(dir.filePath("serial/by-id")); }
    QString device(const QString& name) {
        WriteFileAtomically(dir.filePath(name), "");
        return dir.filePath(name);
    }
    void link(const QString& name, const QString& target) {
        // ASSERT_TRUE returns from the function it stands in, so link has to be void. QFile::link
        // takes the existing file first and the new link's name second.
        ASSERT_TRUE(QFile::link(target, dir.filePath("serial/by-id/" + name)));
    }
    QTemporaryDir dir;
};
}  // namespace

TEST(SerialPorts, ListsUsbSerialDevicesWithTheirByIdNames) {
    FakeDev dev;
    const QString usb10 = dev.device("ttyUSB10");
    const QString usb2 = dev.device("ttyUSB2");
    const QString acm0 = dev.device("ttyACM0");
    dev.device("ttyS0");
    dev.device("tty1");
    const QString other = dev.device("ttyCH343USB0");  // named only through by-id
    dev.link("usb-Espressif_USB_JTAG_serial_debug_unit-if00", acm0);
    dev.link("usb-Silicon_Labs_CP2102-if00-port0", usb10);
    dev.link("usb-WCH_CH343-if00", other);
    dev.link("usb-dangling", dev.dir.filePath("gone"));

    const QList<uSerialPorts::TSerialPortEntry> ports = uSerialPorts::ScanDevices(dev.dir.path());
    QStringList lines;
    for (const auto& p : ports) lines << QFileInfo(p.PortName).fileName() + " = " + p.FriendlyName;
    // ttyS0, tty1 and the dangling link are left out. Numbers sort by value: ttyUSB2 comes before
    // ttyUSB10, which plain text order would put first.
    EXPECT_EQ(lines, QStringList({"ttyACM0 = usb-Espressif_USB_JTAG_serial_debug_unit-if00",
                                  "ttyCH343USB0 = usb-WCH_CH343-if00", "ttyUSB2 = ",
                                  "ttyUSB10 = usb-Silicon_Labs_CP2102-if00-port0"}));
    EXPECT_EQ(ports[2].PortName, usb2);
    // Letter case counts.
    EXPECT_EQ(uSerialPorts::FindFriendlyName(dev.dir.filePath("serial/by-id"), dev.dir.filePath("ttyusb10")), "");
}

TEST(SerialPorts, NoDevicesGiveEmptyListsAndTheSeamGivesTheTestsTheirOwn) {
    QTemporaryDir empty;
    EXPECT_TRUE(uSerialPorts::ScanDevices(empty.filePath("none")).isEmpty());
    EXPECT_TRUE(uSerialPorts::ScanDevices(empty.path()).isEmpty());
    uSerialPorts::SetPortLister([] {
        return QList<uSerialPorts::TSerialPortEntry>{{"/dev/pts/7", "test board"}, {"/dev/ttyUSB0", ""}};
    });
    EXPECT_EQ(uSerialPorts::GetSerialPortNames(), QStringList({"/dev/pts/7", "/dev/ttyUSB0"}));
    EXPECT_EQ(uSerialPorts::GetSerialPorts(), QStringList({"/dev/pts/7 = test board", "/dev/ttyUSB0 = "}));
    uSerialPorts::SetPortLister(nullptr);
}
