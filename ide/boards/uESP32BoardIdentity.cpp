// Get Info, Get MAC and Generate: the board's chip and MAC read through
// esptool, the device name made from the MAC.
#include "boards/uESP32Board.h"

#include "boards/uESP32ChipInfo.h"
#include "shell/IdeServices.h"

using namespace uESP32ChipInfo;

namespace {
// The port of the operation; false (logged) when none is chosen or another
// operation holds the board.
bool portForIdentity(TBoardTools& tools, QString& port) {
    // The busy check comes before the port is looked at, so a second operation gets its own
    // message and port stays unwritten.
    const TLogFn log = DefaultLog();
    if (ESP32Busy()) {
        log(kAnotherOperation, clBoardRed, true);
        return false;
    }
    port = tools.SelectedComPort();
    if (!port.isEmpty()) return true;
    log("[Error] ", clBoardErrorRed, false);
    log("No COM port has been selected. Please select a valid COM port to proceed.", clBoardTeal, true);
    return false;
}
}  // namespace

// The read is asynchronous: done is called from the reader's callback, or at once with false when
// no port can be used.
void TBoardTools::GetChipInfo(TDoneFn done) {
    QString port;
    if (!portForIdentity(*this, port)) return done(false);
    auto* reader = new TESP32ChipReader(port, SelectedChip());
    reader->OnLog = DefaultLog();
    reader->ReadChipInfo([this, reader, done](bool ok, const TESP32ChipInfo& info) {
        // The callback was invoked by the reader itself, so deletion is left to the event loop; a
        // plain delete here would destroy an object still in use.
        reader->deleteLater();
        if (!ok) {
            DefaultLog()("[Error] Failed to read chip information.", clBoardErrorRed, true);
            return done(false);
        }
        if (!info.MacAddress.isEmpty()) {
            EditViewMAC = info.MacAddress;
            // A MAC that cannot be turned into an id is logged and leaves EditDevID as it was; the
            // exception must not escape, or done would not be called.
            try {
                Settings.EditDevID = DeviceIdFromMac(ParseMacAddress(info.MacAddress));
            } catch (const std::exception& e) {
                DefaultLog()(QString::fromUtf8(e.what()), clBoardRed, true);
            }
            DeviceIdentityRead();
        }
        if (OnSettingsChanged) OnSettingsChanged();
        done(true);
    });
}

void TBoardTools::GetMacAddress(TDoneFn done) {
    QString port;
    if (!portForIdentity(*this, port)) return done(false);
    auto* reader = new TESP32ChipReader(port, SelectedChip());
    reader->OnLog = DefaultLog();
    reader->ReadMac([this, reader, done](const QString& mac) {
        reader->deleteLater();
        if (mac.isEmpty()) {
            // The message goes into the field that otherwise shows the MAC, while EditDevID keeps
            // its value and done reports false.
            EditViewMAC = "Error reading MAC address.";
        } else {
            EditViewMAC = mac;
            try {
                Settings.EditDevID = DeviceIdFromMac(ParseMacAddress(mac));
            } catch (const std::exception& e) {
                DefaultLog()(QString::fromUtf8(e.what()), clBoardRed, true);
            }
            // Must follow the assignment of EditDevID, which it may copy into the MQTT id.
            DeviceIdentityRead();
        }
        if (OnSettingsChanged) OnSettingsChanged();
        done(!mac.isEmpty());
    });
}
