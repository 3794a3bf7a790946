#include "boards/uESP32DeploySummary.h"

#include "boards/uESP32Board.h"
#include "boards/uESP32Paths.h"
#include "shell/uProjectManager.h"

#include <QFileInfo>

using Json = nlohmann::ordered_json;

namespace uESP32DeploySummary {

const TSummaryLine* TDeploySummary::Find(const QString& name) const {
    for (const TSummaryLine& line : Lines)
        if (line.Name == name) return &line;
    return nullptr;
}

namespace {
// The display section as the board will read it.
struct TDisplayView {
    explicit TDisplayView(const Json& tft) : tft(tft) {}
    QString text(const char* key, const char* fallback) const {
        const auto it = tft.find(key);
        return it != tft.end() && it->is_string() ? QString::fromStdString(it->get<std::string>()) : fallback;
    }
    std::int64_t number(const char* key, std::int64_t fallback) const {
        const auto it = tft.find(key);
        if (it == tft.end()) return fallback;
        if (it->is_number_integer()) return it->get<std::int64_t>();
        if (it->is_string()) {
            bool ok = false;
            const std::int64_t v = QString::fromStdString(it->get<std::string>()).trimmed().toLongLong(&ok);
            return ok ? v : fallback;
        }
        return fallback;
    }
    QString bus() const {
        const QString b = text("bus", "spi").trimmed().toLower();
        for (const char* known : {"spi", "qspi", "i80", "rgb", "mipi_dsi"})
            if (b == known) return b;
        return b == "mipi-dsi" ? "mipi_dsi" : "spi";
    }
    const Json& tft;
};

// Pins of a bus that must be set, with the names the warnings give them.
struct TPinCheck {
    const char* Key;
    const char* Label;
    std::int64_t Default;
};

std::int64_t audioPin(const QString& text) {
    const QString t = text.trimmed();
    bool ok = false;
    const std::int64_t v = t.startsWith("0x", Qt::CaseInsensitive) ? t.mid(2).toLongLong(&ok, 16) : t.toLongLong(&ok);
    return ok ? v : -1;
}
}  // namespace

TDeploySummary BuildDeploySummary(TBoardTools& tools) {
    TDeploySummary summary;
    const TBoardSettings& s = tools.Settings;
    QStringList& warn = summary.Warnings;
    auto line = [&](const char* caption, const char* name, const QString& text, std::uint32_t colour) {
        summary.Lines.push_back({caption, name, text, colour});
    };
    const QString folder = ProjectManager ? ProjectManager->ProjectFolder : QString();

    line("Chip:", "lblSumChip", s.ComboBox1, clPlain);
    const QString port = tools.SelectedComPort();
    if (port.isEmpty()) {
        line("COM Port:", "lblSumComPort", "(not selected)", clBlocking);
        warn << "No COM port selected - cannot flash.";
    } else {
        line("COM Port:", "lblSumComPort", port, clGood);
    }
    line("Baud Rate:", "lblSumBaudRate", s.cbBaudRates, clPlain);
    line("Bootloader:", "lblSumBootloader", s.cbBootloaders, clPlain);
    if (s.cmbFlashSize.contains("Auto")) {
        line("Flash Size:", "lblSumFlashSize", "Auto detect", clAttention);
        warn << "Flash size set to Auto - requires connected device.";
    } else {
        line("Flash Size:", "lblSumFlashSize", s.cmbFlashSize, clPlain);
    }
    const QString app = s.EditKivoApp.trimmed();
    if (app.isEmpty()) {
        line("KIVO App:", "lblSumApp", "(none)", clBlocking);
        warn << "No KIVO application specified.";
    } else {
        line("KIVO App:", "lblSumApp", app + ".kxr", clGood);
    }

    // LittleFS.
    if (app.isEmpty()) {
        line("LittleFS:", "lblSumLittleFS", "No app selected", clAttention);
    } else {
        uESP32Paths::EnsureDeployFolder(folder);
        if (QFileInfo::exists(uESP32Paths::LittleFSImageFile(folder))) {
            QString text = "Image built";
            const QString csv = uESP32Paths::PartitionsCsvFile(folder);
            const std::int64_t size = QFileInfo::exists(csv) ? uESP32Paths::FileSystemPartitionSize(csv) : 0;
            if (size > 0) text = QString("Image built / %1 KB").arg(size / 1024);
            line("LittleFS:", "lblSumLittleFS", text, clGood);
        } else {
            line("LittleFS:", "lblSumLittleFS", "Not built", clAttention);
            warn << "LittleFS image has not been built yet.";
        }
    }

    // Device.
    TESP32DeviceStore& devices = tools.DeviceStore();
    const QString activeId = ProjectManager ? ProjectManager->ActiveESP32ProfileID.trimmed() : QString();
    TESP32Device selected;
    if (!activeId.isEmpty() && devices.IndexOfProfileId(activeId) < 0) {
        line("Device:", "lblSumDevice", "Missing profile", clAttention);
        warn << "Active ESP32 project profile was not found in device_profiles.json.";
    } else if (tools.GetSelectedDevice(selected)) {
        const QString name = TESP32DeviceStore::DisplayName(selected);
        if (uESP32DeviceStore::DevicesEqual(selected, tools.DeviceFromControls())) {
            line("Device:", "lblSumDevice", name, clGood);
        } else {
            line("Device:", "lblSumDevice", name + " (modified)", clAttention);
            warn << "Current device settings have changes not saved to the device list.";
        }
    } else {
        line("Device:", "lblSumDevice", "No profile selected", clAttention);
        warn << "Save the current settings as an ESP32 project device profile.";
    }

    // The right column.
    if (!s.EditDevID.trimmed().isEmpty()) {
        line("Device ID:", "lblSumDeviceId", s.EditDevID, clPlain);
    } else {
        line("Device ID:", "lblSumDeviceId", "(not generated)", clAttention);
        warn << "Device ID not generated.";
    }
    if (tools.HasUnsavedChanges()) {
        line("Config:", "lblSumConfig", "Modified", clAttention);
        warn << (tools.ModifiedReason.isEmpty() ? QString("ESP32 config has unsaved changes.")
                                                : "ESP32 config has unsaved changes: " + tools.ModifiedReason);
    } else {
        line("Config:", "lblSumConfig", "Saved", clGood);
    }

    // Display.
    TDisplaySettings display = s.Display;
    uESP32Display::PrepareForDocument(display, s.ComboBox1);
    const Json section = uESP32Display::BuildDisplaySection(display);
    const TDisplayView tft(section);
    const QString bus = tft.bus();
    const QString controller = tft.text("type", "ILI9341");
    const QString width = QString::number(tft.number("width", 240)), height = QString::number(tft.number("height", 320));
    const std::int64_t lanes = tft.number("dsi_lane_num", 2), rate = tft.number("dsi_freq_mhz", 480),
                       dpi = tft.number("dsi_dpi_freq_mhz", 38), auxChannel = tft.number("aux_ldo_chan", -1),
                       auxMv = tft.number("aux_ldo_mv", 0);
    if (bus == "mipi_dsi") {
        const QString aux = auxChannel >= 0 ? QString("  -  AUX VO%1 %2 mV").arg(auxChannel).arg(auxMv) : QString();
        line("Display:", "lblSumDisplay",
             QString("%1  %2x%3  -  %4  -  %5 lanes  -  %6 Mbps  -  DPI %7 MHz%8")
                 .arg(controller, width, height, bus.toUpper())
                 .arg(lanes)
                 .arg(rate)
                 .arg(dpi)
                 .arg(aux),
             clPlain);
    } else {
        line("Display:", "lblSumDisplay",
             QString("%1  %2x%3  \u00B7  %4").arg(controller, width, height, bus.toUpper()), clPlain);
    }
    auto checkPins = [&](const char* busName, std::initializer_list<TPinCheck> pins) {
        for (const TPinCheck& pin : pins)
            if (tft.number(pin.Key, pin.Default) < 0)
                warn << QString("Display bus is %1 but %2 is not configured.").arg(busName, pin.Label);
    };
    if (bus == "i80") {
        checkPins("i80", {{"wr", "WR", -1}, {"d0", "D0", -1}, {"d1", "D1", -1}, {"d2", "D2", -1}, {"d3", "D3", -1},
                          {"d4", "D4", -1}, {"d5", "D5", -1}, {"d6", "D6", -1}, {"d7", "D7", -1}, {"dc", "DC", 32},
                          {"cs", "CS", 27}});
    } else if (bus == "spi") {
        checkPins("SPI", {{"sclk", "SCLK", 18}, {"mosi", "MOSI", 23}, {"dc", "DC", 32}, {"cs", "CS", 27}});
    } else if (bus == "qspi") {
        checkPins("QSPI", {{"sclk", "SCLK", 18}, {"qspi_io0", "IO0", -1}, {"qspi_io1", "IO1", -1},
                           {"qspi_io2", "IO2", -1}, {"qspi_io3", "IO3", -1}, {"cs", "CS", 27}});
    } else if (bus == "mipi_dsi") {
        if (lanes <= 0) warn << "Display bus is MIPI-DSI but lane count is not configured.";
        if (rate <= 0) warn << "Display bus is MIPI-DSI but lane bitrate is not configured.";
        if (dpi <= 0) warn << "Display bus is MIPI-DSI but DPI frequency is not configured.";
        if (tft.number("dsi_hsync_pulse_width", 20) <= 0) warn << "Display bus is MIPI-DSI but HSync pulse is not configured.";
        if (tft.number("dsi_vsync_pulse_width", 4) <= 0) warn << "Display bus is MIPI-DSI but VSync pulse is not configured.";
        const QString c = controller.toUpper();
        if (c != "ST7703" && c != "ST7701" && c != "JD9365")
            warn << "Display bus is MIPI-DSI but the selected controller is not a DSI panel.";
        if (auxChannel >= 0 && auxMv <= 0)
            warn << "Auxiliary panel LDO channel is configured but voltage is not configured.";
        if (auxChannel < 0 && auxMv > 0) warn << "Auxiliary panel LDO voltage is configured but channel is disabled.";
    } else if (bus == "rgb") {
        if (tft.number("rgb_pclk_hz", 0) <= 0) warn << "Display bus is RGB but the pixel clock is not configured.";
        if (tft.number("rgb_hsync_pulse_width", 0) <= 0 || tft.number("rgb_vsync_pulse_width", 0) <= 0)
            warn << "Display bus is RGB but the sync pulses are not configured.";
        checkPins("RGB", {{"rgb_de", "DE", -1}, {"rgb_pclk", "PCLK", -1}, {"rgb_hsync", "HSYNC", -1},
                          {"rgb_vsync", "VSYNC", -1}});
        int unset = 16;
        if (const auto data = tft.tft.find("rgb_data"); data != tft.tft.end() && data->is_array()) {
            unset = 16 - int(std::min<std::size_t>(data->size(), 16));
            for (std::size_t i = 0; i < data->size() && i < 16; ++i)
                if (!(*data)[i].is_number_integer() || (*data)[i].get<std::int64_t>() < 0) ++unset;
        }
        if (unset > 0) warn << QString("Display bus is RGB but %1 of the 16 data pins are not configured.").arg(unset);
    }
    if (bus == "rgb" && s.ComboBox1 != "ESP32-S31") warn << "The RGB display bus is only supported by the ESP32-S31.";
    if (s.ComboBox1 == "ESP32-S31" && bus != "rgb")
        warn << "The ESP32-S31 only drives RGB panels: select the RGB display bus.";
    const QString c = controller.toUpper();
    if ((c == "SH8601Z" || c == "SH8601") && bus != "qspi") warn << "SH8601/SH8601Z support expects the QSPI display bus.";

    // Audio.
    if (s.chkAudioEnable) {
        line("Audio:", "lblSumAudio", QString("%1 / %2 Hz").arg(s.cmbAudioBackend, s.cmbAudioSampleRate.trimmed()),
             clGood);
        const QString backend = s.cmbAudioBackend.trimmed().toLower();
        if (backend == "i2s") {
            if (audioPin(s.edAudioBclk) < 0) warn << "Audio I2S is enabled but BCLK is not configured.";
            if (audioPin(s.edAudioWs) < 0) warn << "Audio I2S is enabled but WS/LRCK is not configured.";
            if (audioPin(s.edAudioDout) < 0) warn << "Audio I2S is enabled but DOUT is not configured.";
        } else if (backend == "buzzer" && audioPin(s.edAudioBuzzerPin) < 0 && audioPin(s.edAudioDout) < 0) {
            warn << "Audio buzzer is enabled but buzzer pin is not configured.";
        }
    } else {
        line("Audio:", "lblSumAudio", "Disabled", clDisabled);
    }
    line("SD Card:", "lblSumSDCard", s.chkSDEnable ? "Enabled" : "Disabled", s.chkSDEnable ? clGood : clDisabled);
    if (s.chkWifiEnable) {
        if (s.edWifiSSID.trimmed().isEmpty()) {
            line("WiFi:", "lblSumWiFi", "Enabled (no SSID!)", clAttention);
            warn << "WiFi enabled but SSID is empty.";
        } else {
            line("WiFi:", "lblSumWiFi", "Enabled - " + s.edWifiSSID.trimmed(), clGood);
        }
    } else {
        line("WiFi:", "lblSumWiFi", "Disabled", clDisabled);
    }
    if (s.chkMQTTEnable) {
        if (s.edMQTTServer.trimmed().isEmpty()) {
            line("MQTT:", "lblSumMQTT", "Enabled (no server!)", clAttention);
            warn << "MQTT enabled but server is empty.";
        } else {
            line("MQTT:", "lblSumMQTT", "Enabled - " + s.edMQTTServer.trimmed() + ":" + s.edMQTTPort, clGood);
        }
        if (!s.chkWifiEnable) warn << "MQTT is enabled but WiFi is disabled - MQTT requires network.";
    } else {
        line("MQTT:", "lblSumMQTT", "Disabled", clDisabled);
    }
    if (s.chkNTPEnable) {
        line("NTP:", "lblSumNTP", "Enabled - " + s.edNTPServer, clGood);
        if (!s.chkWifiEnable) warn << "NTP is enabled but WiFi is disabled - NTP requires network.";
    } else {
        line("NTP:", "lblSumNTP", "Disabled", clDisabled);
    }

    if (warn.isEmpty()) {
        summary.WarningsText = "Configuration looks ready for deployment.";
        summary.WarningsColour = clGood;
    } else {
        summary.WarningsText = "Warnings: ";
        for (const QString& w : warn) summary.WarningsText += w + "\n";
        summary.WarningsColour = clWarnings;
    }
    return summary;
}

}  // namespace uESP32DeploySummary
