/*
 * Turns the raw bytes of simulated pins into table rows, with the texts, colours and scales to
 * show them, and keeps the device name of each pin in a JSON file. DecodePinRecord has to run
 * before ApplyPwmBlink, which uses the channel stored by the first and may replace the level,
 * value and type it set. Reading and writing the pin file work on a separate list of entries and
 * do not touch the rows.
 */
#include "debugger/uKivoSimPins.h"

#include "platform/sim_memory_layout.h"
#include "shell/JsonReader.h"
#include "shell/uAtomicWrite.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <nlohmann/json.hpp>

TPinRow NewPinRow(int gpio) {
    TPinRow row;
    row.Gpio = gpio;
    return row;
}

// Byte 0 selects the mode, byte 1 is the level, bytes 2 and 3 the value, and byte 4 the channel. A
// mode not listed keeps the row's direction, type and pull, and modes 3 and 4 keep its pull.
void DecodePinRecord(TPinRow& row, const std::uint8_t record[5]) {
    switch (record[0]) {
    case 1: row.Direction = pdInput; row.PinType = ptDigital; row.Pull = ppNone; break;
    case 2:
    case 18: row.Direction = pdOutput; row.PinType = ptDigital; row.Pull = ppNone; break;
    case 3:
    case 4: row.Direction = pdOutput; row.PinType = ptAnalogOut; break;
    case 5: row.Direction = pdInput; row.PinType = ptDigital; row.Pull = ppPullUp; break;
    case 9: row.Direction = pdInput; row.PinType = ptDigital; row.Pull = ppPullDown; break;
    default: break;
    }
    row.Level = record[1] != 0;
    // Low byte first: 34 12 gives 0x1234, or 4660.
    row.AnalogValue = record[2] | record[3] << 8;
    // The sign matters: 0xFF becomes -1, which the code below takes as no channel.
    row.PwmChannel = static_cast<std::int8_t>(record[4]);
}

// The highest duty value of a resolution: 8 bits give 255 and 10 bits 1023. Zero or less counts as
// 8 bits, and more than 16 is held at 65535, the most a 16-bit duty can be.
int PwmFullScale(int bits) {
    if (bits <= 0) return 255;
    if (bits > 16) bits = 16;
    return (1 << bits) - 1;
}

// Shows a slow PWM signal as a blinking level worked out from the clock. At 2 Hz, 8 bits and duty
// 128 the period is 500 ms and the on time 500 * 128 / 255, rounded to 251 ms, so the pin is high
// for the first 251 ms of each period.
void ApplyPwmBlink(TPinRow& row, const std::uint8_t* block, std::int64_t nowMs) {
    if (row.PwmChannel < 0 || row.PwmChannel >= sim::kChannels) {
        row.PwmBits = 0;
        row.PwmDuty = 0;
        return;
    }
    const std::size_t at = sim::channel_at(row.PwmChannel);
    const std::uint32_t frequency = sim::get32(block, at + sim::kChanFrequency);
    row.PwmBits = sim::get8(block, at + sim::kChanResolution);
    row.PwmDuty = sim::get16(block, at + sim::kChanDuty);
    row.AnalogValue = row.PwmDuty;
    // Outside 1 to 10 Hz the row keeps its decoded level and type and shows the duty as its value.
    // This also keeps a zero frequency out of the division below.
    if (frequency < 1 || frequency > 10) return;
    const int period = std::max(1, RoundHalfEven(1000.0 / frequency));
    const int onTime = RoundHalfEven(static_cast<double>(period) * row.PwmDuty / PwmFullScale(row.PwmBits));
    // The second modulo brings a negative time into range: -100 with period 500 becomes 400.
    row.Level = (nowMs % period + period) % period < onTime;
    // As a digital pin the row shows HIGH or LOW in the status column instead of the duty.
    row.PinType = ptDigital;
}

int StatusFullScale(const TPinRow& row) {
    int scale;
    if (row.PwmChannel >= 0 && row.PwmBits != 0) scale = PwmFullScale(row.PwmBits);
    else scale = row.PinType == ptAdcInput ? 4095 : 255;
    // A value above the nominal scale becomes the scale itself, so value / scale stays at or below
    // 1: 300 on a scale of 255 gives 300.
    if (row.AnalogValue > scale) scale = row.AnalogValue;
    return scale == 0 ? 1 : scale;
}

TSimColor PinStateColor(bool output, int type, int channel) {
    // The channel is tested before the type, so a PWM pin that ApplyPwmBlink made digital keeps
    // its PWM colour.
    if (channel >= 0 && channel <= 127) return 0xFFDC28;
    if (type == ptAdcInput) return 0xB450FF;
    if (type == ptAnalogOut) return 0x50DC50;
    return output ? 0xFFA028 : 0x50A0FF;
}

bool IsFreeDevice(const QString& name) { return name.compare(SimFreeDevice, Qt::CaseInsensitive) == 0; }

// Sets a colour for every name, grey for an unknown one, but changes the pin type only for devices
// that feed a pin. "Pushbutton" may stand anywhere in the name and must match in case; the other
// names must match whole, in any case.
void ApplyDeviceRule(const QString& name, TSimColor& color, std::int32_t& pinType) {
    auto is = [&name](const char* text) { return name.compare(text, Qt::CaseInsensitive) == 0; };
    if (is("Red LED")) color = 0xFF0000;
    else if (is("Green LED")) color = 0x00FF00;
    else if (is("Blue LED")) color = 0x57C2FF;
    else if (name.contains("Pushbutton") || is("Switch")) { color = 0xFFFF00; pinType = ptDigital; }
    else if (is("Potentiometer") || is("Temperature")) { color = 0xFF00FF; pinType = ptAdcInput; }
    else if (is("Signal Generator")) { color = 0x00FF00; pinType = ptAdcInput; }
    else if (is("Oscilloscope")) color = 0xFFFF00;
    else if (is("WS2812 Strip")) color = 0xFF00FF;
    else color = 0x808080;
}

QString PinColumnTitle(int column) {
    static const char* const titles[] = {"GPIO", "Direction", "Type", "Pull", "Status", "Connected to"};
    return column >= 0 && column < pcColumnCount ? titles[column] : QString();
}

int PinColumnWidth(int column) {
    static const int widths[] = {80, 110, 110, 100, 140, 170};
    return column >= 0 && column < pcColumnCount ? widths[column] : 0;
}

QString PinCellText(const TPinRow& row, int column) {
    const QString dotRoom(6, ' ');
    switch (column) {
    case pcGpio: return "GP" + QString::number(row.Gpio);
    case pcDirection: return dotRoom + (row.Direction == pdOutput ? "OUTPUT" : "INPUT");
    case pcType:
        switch (row.PinType) {
        case ptDigital: return "DIGITAL";
        case ptAdcInput: return "ADC_IN";
        case ptAnalogOut: return row.PwmChannel >= 0 ? "PWM Ch." + QString::number(row.PwmChannel) : "DAC_OUT";
        case ptI2C: return "I2C";
        default: return QString();
        }
    case pcPull: return row.Pull == ppPullUp ? "PULLUP" : row.Pull == ppPullDown ? "PULLDOWN" : "NONE";
    case pcStatus:
        if (row.PinType == ptAdcInput || row.PinType == ptAnalogOut) return QString::number(row.AnalogValue);
        return dotRoom + (row.Level ? "HIGH" : "LOW");
    case pcConnected: return row.ConnectedTo;
    default: return QString();
    }
}

// An empty result means the number is accepted, and only then is gpio written; it may be null.
// Spaces around the number are allowed.
QString CheckNewPin(const QString& text, const std::vector<TPinRow>& rows, int* gpio) {
    bool ok = false;
    const int number = text.trimmed().toInt(&ok);
    if (!ok) return "Error: \"" + text + "\" is not a valid number.";
    if (number < 0 || number > 48) return "Error: GPIO must be between 0 and 48";
    for (const TPinRow& row : rows)
        if (row.Gpio == number) return "GPIO " + QString::number(number) + " already exists in the list.";
    if (gpio) *gpio = number;
    return QString();
}

// The caller's entries are replaced only on success. Items of the wrong shape are skipped without
// an error, and a "pins" that is not an array gives an empty list.
bool ReadSimPinFile(const QString& path, std::vector<TSimPinEntry>& entries, QString& error) {
    nlohmann::ordered_json root;
    try {
        root = JsonReader::ReadDocument<nlohmann::ordered_json>(path, JsonReader::Settings);
    } catch (const EIdeError& e) {
        error = e.Message;
        return false;
    }
    if (!root.is_object() || !root.contains("pins")) {
        error = "no \"pins\" in the file";
        return false;
    }
    std::vector<TSimPinEntry> read;
    const auto& pins = root["pins"];
    if (pins.is_array()) {
        for (const auto& item : pins) {
            if (!item.is_object()) continue;
            TSimPinEntry entry;
            if (auto g = item.find("gpio"); g != item.end() && g->is_number_integer()) {
                // Checked as 64 bits before narrowing; otherwise 4294967301 could pass as pin 5.
                const auto n = g->get<std::int64_t>();
                entry.Gpio = n >= 0 && n <= 48 ? static_cast<int>(n) : -1;
            }
            if (auto c = item.find("connectedTo"); c != item.end() && c->is_string())
                entry.ConnectedTo = QString::fromStdString(c->get<std::string>());
            if (entry.Gpio >= 0) read.push_back(entry);
        }
    }
    entries = std::move(read);
    return true;
}

bool WriteSimPinFile(const QString& path, const std::vector<TSimPinEntry>& entries, QString& error) {
    nlohmann::ordered_json pins = nlohmann::ordered_json::array();
    for (const TSimPinEntry& e : entries)
        pins.push_back({{"gpio", e.Gpio}, {"connectedTo", e.ConnectedTo.toStdString()}});
    nlohmann::ordered_json root = {{"pins", pins}};
    const std::string text = root.dump(2) + "\n";
    // The folder may not exist before the first save, so it is created ahead of the write.
    if (!QDir().mkpath(QFileInfo(path).path())) {
        error = "cannot create " + QFileInfo(path).path();
        return false;
    }
    return TryWriteFileAtomically(path, QByteArray(text.data(), qsizetype(text.size())), error);
}

QString SimPinFilePath(const QString& projectFolder) {
    if (projectFolder.isEmpty()) return QString();
    return QDir(projectFolder).filePath("Config/kivo_sim.json");
}
