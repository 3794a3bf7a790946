/*
 * Keeps one set of board settings and moves it between the editor's text boxes and list indexes, a
 * JSON configuration document, stored device profiles and the files a board is flashed with.
 * BuildConfigDocument turns Settings into JSON and ApplyConfigDocument reads it back, so a key or
 * default changed in one has to be matched in the other. LoadActiveProfile fills Settings from the
 * profile store, while WriteDeployConfigFor works from the stored profile text and never looks at
 * Settings. The chip has to be known before the rest, because the flash mode list and display
 * defaults depend on it. The uESP32Tool functions stand apart from the settings: they read
 * partition tables, tidy the build folder and measure storage, and the partition table for a build
 * is generated from a template at the end.
 */
#include "boards/uESP32Board.h"

#include "boards/uESP32Paths.h"
#include "shell/IdeServices.h"
#include "shell/UtilsIDE.h"
#include "shell/uCompilerComm.h"
#include "shell/uProjectManager.h"
#include "shell/JsonReader.h"
#include "shell/ProjectPaths.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QRegularExpression>
#include <QDateTime>
#include <QFileInfo>

using Json = nlohmann::ordered_json;

namespace {
const char* const kDefaultMqttServer = "test.mosquitto.org";
const char* const kDefaultNtpServer = "pool.ntp.org";
// Members the deployed boot.cfg does not get. "kivo" is among them, so the application name has to
// be read before these are erased.
const char* const kToolOnlyKeys[] = {"flash_size", "chip_type", "com_port", "baud_rate", "bootloader", "kivo"};
// Erased from inside "tft" in the deployed copy; the stored profile keeps them.
const char* const kTftTextKeys[] = {"spi_host_text", "spi_mode_text", "freq_write_text", "freq_read_text",
                                    "dma_channel_text"};

std::string u8(const QString& s) { return s.toStdString(); }

// A box's text as a whole number, or the fallback.
std::int64_t wholeNumber(const QString& text, std::int64_t fallback) {
    // The whole text must be a decimal number: " 15 " gives 15, while "", "15a" and "0x0F" give
    // the fallback.
    bool ok = false;
    const std::int64_t v = text.trimmed().toLongLong(&ok, 10);
    return ok ? v : fallback;
}

// The audio page's numbers may be written in hexadecimal ("0x200").
std::int64_t audioNumber(const QString& text, std::int64_t fallback) {
    // "0x200" loses its prefix and is read in base 16, giving 512. A bare "0x" is too short for
    // that branch, fails as decimal and gives the fallback, and so does "-0x10", which does not
    // start with the prefix.
    const QString t = text.trimmed();
    bool ok = false;
    std::int64_t v = 0;
    if (t.size() > 2 && t.startsWith("0x", Qt::CaseInsensitive))
        v = t.mid(2).toLongLong(&ok, 16);
    else
        v = t.toLongLong(&ok, 10);
    return ok ? v : fallback;
}

// A section that must be an object when present; null when absent.
const Json* section(const Json& doc, const char* key) {
    const auto it = doc.find(key);
    if (it == doc.end()) return nullptr;
    // The throw leaves ApplyConfigDocument half way: fields assigned before the bad section keep
    // their new values. LoadActiveProfile catches it and logs a warning.
    if (!it->is_object()) throw EIdeError(QString("The member \"%1\" is not a JSON object.").arg(key));
    return &*it;
}
// A member that is skipped when it is not an object.
const Json* optionalObject(const Json& doc, const char* key) {
    // Absent and wrongly typed look the same to the caller, so a bad member here does not stop the
    // rest of the document from being applied.
    const auto it = doc.find(key);
    return (it != doc.end() && it->is_object()) ? &*it : nullptr;
}

bool has(const Json& o, const char* key) { return o.find(key) != o.end(); }
QString str(const Json& o, const char* key, const QString& fallback) {
    // No conversion takes place: a number stored where text is expected, such as 115200 without
    // quotes, gives the fallback.
    const auto it = o.find(key);
    return (it != o.end() && it->is_string()) ? QString::fromStdString(it->get<std::string>()) : fallback;
}
bool boolean(const Json& o, const char* key, bool fallback) {
    const auto it = o.find(key);
    return (it != o.end() && it->is_boolean()) ? it->get<bool>() : fallback;
}
std::int64_t integer(const Json& o, const char* key, std::int64_t fallback) {
    const auto it = o.find(key);
    if (it == o.end()) return fallback;
    // The unsigned case is tested first because is_number_integer is true for it too, and a value
    // above INT64_MAX would turn negative in the cast. A number written with a fraction, even 5.0,
    // is not an integer here and gives the fallback.
    if (it->is_number_unsigned()) {
        const auto v = it->get<std::uint64_t>();
        return v > static_cast<std::uint64_t>(INT64_MAX) ? fallback : static_cast<std::int64_t>(v);
    }
    return it->is_number_integer() ? it->get<std::int64_t>() : fallback;
}
QString intText(const Json& o, const char* key, std::int64_t fallback) {
    return QString::number(integer(o, key, fallback));
}
int index(const Json& o, const char* key, int fallback) {
    const std::int64_t v = integer(o, key, fallback);
    // A value that does not fit an int is replaced by the fallback instead of being cut down to
    // its low 32 bits.
    return (v >= INT32_MIN && v <= INT32_MAX) ? static_cast<int>(v) : fallback;
}

void resetAudio(TBoardSettings& s) {
    // The defaults come from a newly constructed TBoardSettings, so they are not repeated here.
    // The copy goes field by field to leave the other pages alone; a new audio field needs its own
    // line, or it would keep the previous profile's value.
    const TBoardSettings fresh;
    s.chkAudioEnable = fresh.chkAudioEnable;
    s.cmbAudioBackend = fresh.cmbAudioBackend;
    s.cmbAudioSampleRate = fresh.cmbAudioSampleRate;
    s.edAudioBlockFrames = fresh.edAudioBlockFrames;
    s.edAudioI2SPort = fresh.edAudioI2SPort;
    s.edAudioMclk = fresh.edAudioMclk;
    s.edAudioBclk = fresh.edAudioBclk;
    s.edAudioWs = fresh.edAudioWs;
    s.edAudioDout = fresh.edAudioDout;
    s.edAudioDin = fresh.edAudioDin;
    s.edAudioBuzzerPin = fresh.edAudioBuzzerPin;
    s.edAudioMclkMultiple = fresh.edAudioMclkMultiple;
    s.chkAudioStereo = fresh.chkAudioStereo;
    s.cmbAudioTaskCore = fresh.cmbAudioTaskCore;
    s.edAudioTaskPriority = fresh.edAudioTaskPriority;
    s.edAudioTaskStack = fresh.edAudioTaskStack;
}

void resetI2C(TBoardSettings& s) {
    // These are exactly the values for which BuildConfigDocument leaves "i2c" out, so a document
    // without that section reads back as the same settings. Index 1 of the frequency box stands
    // for 400000.
    s.cmbI2CPort = 0;
    s.edI2CSda = "-1";
    s.edI2CScl = "-1";
    s.cmbI2CFreq = 1;
}

void resetS31Extras(TBoardSettings& s) {
    // The same values that BuildConfigDocument falls back to and ApplyConfigDocument assumes for
    // missing members.
    s.edSDPowerPin = "-1";
    s.cmbSDPowerOn = 1;
    s.chkUsbKeyboard = true;
}
}  // namespace

// The backend text is compared trimmed and without regard to case, so " I2S " counts as "i2s".
// With audio on and a backend such as "null", General alone is set; with audio off, none of the
// three is.
TAudioControlStates AudioControlStates(const TBoardSettings& s) {
    const QString backend = s.cmbAudioBackend.trimmed();
    TAudioControlStates states;
    states.General = s.chkAudioEnable;
    states.I2S = s.chkAudioEnable && backend.compare("i2s", Qt::CaseInsensitive) == 0;
    states.Buzzer = s.chkAudioEnable && backend.compare("buzzer", Qt::CaseInsensitive) == 0;
    return states;
}

const QStringList& TBoardTools::BaudRates() {
    // The order matters: a document may give the rate as "baud_rate_index", a position in this
    // list, so index 4 means "115200". Inserting a rate in the middle would change what such
    // documents select.
    static const QStringList rates{"9600", "19200", "38400", "57600", "115200", "230400", "460800", "921600"};
    return rates;
}

TBoardTools::TBoardTools() {
    // The flash mode list is filled here because SetDefaultConfig does not touch it.
    RefreshChipOptions();
    SetDefaultConfig();
    // A new model holds nothing the user typed.
    MarkSaved();
}

void TBoardTools::RefreshChipOptions() {
    Settings.cbBootloadersItems = uESP32Paths::FlashModeOptions(Settings.ComboBox1);
    // value(0) gives an empty string when the chip has no options, where operator[] would be out
    // of range.
    Settings.cbBootloaders = Settings.cbBootloadersItems.value(0);
    uESP32Display::FillSpiHostList(Settings.Display);
    uESP32Display::ApplyS31PanelDefaults(Settings.Display, Settings.ComboBox1, false);
}

void TBoardTools::SetDefaultConfig() {
    // The chip, COM port, baud rate, flash mode and application name are left as they are; the
    // chip is read to choose the flash size.
    TBoardSettings& s = Settings;
    s.EditDevID = kDefaultDevId;
    s.cmbFlashSize = s.ComboBox1 == "ESP32-P4" ? "32 MB" : s.ComboBox1 == "ESP32-S31" ? "16 MB" : "Auto detect";
    s.chkSDEnable = false;
    s.cmbSDDriveMaster = 0;
    s.edSDMiso = "2";
    s.edSDMosi = "15";
    s.edSDSclk = "14";
    s.edSDCs = "13";
    resetS31Extras(s);
    resetI2C(s);
    // The whole display record is replaced, which also drops its list of SPI hosts, so the list is
    // filled again straight after.
    s.Display = TDisplaySettings();
    uESP32Display::FillSpiHostList(s.Display);
    uESP32Display::ShowMipiValues(s.Display);
    s.chkWifiEnable = false;
    s.edWifiSSID.clear();
    s.edWifiPassword.clear();
    s.chkWifiStatic = false;
    s.edWifiIPv4 = "192.168.1.202";
    s.edWifiSubnet = "255.255.255.0";
    s.edWifiGateway = "192.168.1.1";
    s.edWifiDns1 = "8.8.8.8";
    s.edWifiDns2 = "8.8.4.4";
    s.chkMQTTEnable = false;
    s.edMQTTServer = kDefaultMqttServer;
    s.edMQTTPort = "1883";
    s.chkMQTTRetain = false;
    s.cmbMQTTQoS = 0;
    s.EditMQTTID = kDefaultDevId;
    s.edMQTTUser.clear();
    s.edMQTTPassword.clear();
    s.chkMQTTClean = true;
    s.edMQTTWillTopic = QString("iotdev/") + kDefaultDevId + "/status";
    s.edMQTTWillMessage = "{\"connected\": false}";
    s.cmbMQTTWillQoS = 0;
    s.chkMQTTWillRetain = false;
    s.chkMQTTTimeSend = true;
    s.spMQTTTimeInterval = 60000;
    s.chkMQTTStatusSend = true;
    s.chkNTPEnable = false;
    s.edNTPServer = kDefaultNtpServer;
    resetAudio(s);
}

Json TBoardTools::BuildConfigDocument() const {
    const TBoardSettings& s = Settings;
    // An ordered_json keeps members in the order they are added, so equal settings give equal text
    // and the sections appear in the sequence written below.
    Json d = Json::object();
    d["dev_id"] = u8(s.EditDevID);
    d["file_version"] = "0.9.0";
    d["flash_size"] = u8(s.cmbFlashSize);
    d["chip_type"] = u8(s.ComboBox1);
    d["com_port"] = u8(s.cmbSelectComPort);
    d["baud_rate"] = u8(s.cbBaudRates);
    d["bootloader"] = u8(s.cbBootloaders);
    d["kivo"] = Json{{"kivo_app", u8(s.EditKivoApp)}};

    Json sd = Json::object();
    sd["enable"] = s.chkSDEnable;
    sd["drive_master"] = s.cmbSDDriveMaster;
    // A pin box that cannot be read is written with the same default that SetDefaultConfig puts in
    // it, so a typing error does not stop the document from being built.
    sd["miso"] = wholeNumber(s.edSDMiso, 2);
    sd["mosi"] = wholeNumber(s.edSDMosi, 15);
    sd["sclk"] = wholeNumber(s.edSDSclk, 14);
    sd["cs"] = wholeNumber(s.edSDCs, 13);
    // Both conditions are needed: for another chip, or without the keyboard box, neither the
    // card's power members nor "usb_host" are written.
    const bool s31 = s.ComboBox1 == "ESP32-S31" && s.HasUsbKeyboardBox;
    if (s31) {
        sd["power_pin"] = wholeNumber(s.edSDPowerPin, -1);
        // A negative index means nothing is selected in the box and is written as 1.
        sd["power_on"] = s.cmbSDPowerOn < 0 ? 1 : s.cmbSDPowerOn;
    }
    d["sdcard"] = sd;
    if (s31) d["usb_host"] = Json{{"keyboard", s.chkUsbKeyboard}};

    const int port = s.cmbI2CPort < 0 ? 0 : s.cmbI2CPort;
    std::int64_t sda = wholeNumber(s.edI2CSda, -1), scl = wholeNumber(s.edI2CScl, -1);
    // Any negative pin means "not set" and is stored as -1, so "-7" does not by itself cause the
    // section below to be written.
    if (sda < 0) sda = -1;
    if (scl < 0) scl = -1;
    // Index 0 is 100000; any other index, including -1 for no selection, is 400000.
    const int freq = s.cmbI2CFreq == 0 ? 100000 : 400000;
    // The section appears once at least one value differs from the defaults, and then it carries
    // all four. With SDA "21" and the rest untouched it is port 0, sda 21, scl -1, freq 400000.
    // ApplyConfigDocument relies on this by resetting I2C when the section is missing.
    if (sda >= 0 || scl >= 0 || port != 0 || freq != 400000)
        d["i2c"] = Json{{"port", port}, {"sda", sda}, {"scl", scl}, {"freq", freq}};

    // The preparation changes the record it is given, so it works on a copy; this method is const
    // and the user's display settings stay as typed.
    TDisplaySettings display = s.Display;
    uESP32Display::PrepareForDocument(display, s.ComboBox1);
    d["tft"] = uESP32Display::BuildDisplaySection(display);

    Json a = Json::object();
    a["enable"] = s.chkAudioEnable;
    // Lower case and trimmed, so the document has one spelling whatever was typed in the box.
    a["backend"] = u8(s.cmbAudioBackend.trimmed().toLower());
    a["sample_rate"] = wholeNumber(s.cmbAudioSampleRate, 22050);
    a["block_frames"] = audioNumber(s.edAudioBlockFrames, 256);
    a["i2s_port"] = audioNumber(s.edAudioI2SPort, 0);
    a["mclk"] = audioNumber(s.edAudioMclk, -1);
    a["bclk"] = audioNumber(s.edAudioBclk, -1);
    a["ws"] = audioNumber(s.edAudioWs, -1);
    a["dout"] = audioNumber(s.edAudioDout, -1);
    a["din"] = audioNumber(s.edAudioDin, -1);
    a["buzzer_pin"] = audioNumber(s.edAudioBuzzerPin, -1);
    a["mclk_multiple"] = audioNumber(s.edAudioMclkMultiple, 256);
    a["stereo"] = s.chkAudioStereo;
    a["task_core"] = u8(s.cmbAudioTaskCore.trimmed());
    a["task_priority"] = audioNumber(s.edAudioTaskPriority, 5);
    a["task_stack"] = audioNumber(s.edAudioTaskStack, 6144);
    d["audio"] = a;

    d["wifi"] = Json{{"enable", s.chkWifiEnable},       {"ssid", u8(s.edWifiSSID)},
                     {"password", u8(s.edWifiPassword)}, {"ip_static", s.chkWifiStatic},
                     {"ipv4", u8(s.edWifiIPv4)},         {"subnet", u8(s.edWifiSubnet)},
                     {"gateway", u8(s.edWifiGateway)},   {"dns_primary", u8(s.edWifiDns1)},
                     {"dns_secondary", u8(s.edWifiDns2)}};

    Json m = Json::object();
    m["enable"] = s.chkMQTTEnable;
    m["server"] = u8(s.edMQTTServer);
    m["port"] = wholeNumber(s.edMQTTPort, 1883);
    m["retain"] = s.chkMQTTRetain;
    m["qos"] = s.cmbMQTTQoS;
    m["id"] = u8(s.EditMQTTID);
    m["user"] = u8(s.edMQTTUser);
    m["password"] = u8(s.edMQTTPassword);
    m["clean_sessions"] = s.chkMQTTClean;
    m["willTopic"] = u8(s.edMQTTWillTopic);
    m["willMessage"] = u8(s.edMQTTWillMessage);
    m["willQoS"] = s.cmbMQTTWillQoS;
    m["willRetain"] = s.chkMQTTWillRetain;
    m["time_send"] = s.chkMQTTTimeSend;
    m["time_interval"] = s.spMQTTTimeInterval;
    m["status_send"] = s.chkMQTTStatusSend;
    d["mqtt"] = m;

    d["ntp"] = Json{{"enable", s.chkNTPEnable}, {"server", u8(s.edNTPServer)}};
    return d;
}

void TBoardTools::ApplyConfigDocument(const Json& doc) {
    // A value that is not an object changes nothing, which is how LoadActiveProfile can pass on
    // whatever its parse returned.
    if (!doc.is_object()) return;
    TBoardSettings& s = Settings;
    // A missing key keeps the present text, while a key that is there but is not a string clears
    // it.
    if (has(doc, "dev_id")) s.EditDevID = str(doc, "dev_id", "");

    // "target_chip" is a second accepted name, used when "chip_type" is missing or is not a
    // string.
    const QString chip = str(doc, "chip_type", str(doc, "target_chip", ""));
    // The chip comes first because RefreshChipOptions replaces the flash mode list and may change
    // display values; run later, it would overwrite what the document says. When the chip is
    // unchanged the refresh is skipped and the current choices stay.
    if (!chip.isEmpty() && chip != s.ComboBox1) {
        s.ComboBox1 = chip;
        if (ProjectManager) ProjectManager->ActiveESP32Chip = chip;
        RefreshChipOptions();
    }
    if (has(doc, "flash_size")) s.cmbFlashSize = str(doc, "flash_size", "");
    if (has(doc, "com_port")) s.cmbSelectComPort = str(doc, "com_port", "");

    // "boot_config" gives its choices as list positions or names and is consulted where the
    // top-level "baud_rate" or "bootloader" is missing. It is fetched before those tests, so a
    // malformed one throws even when it is not needed.
    const Json* boot = section(doc, "boot_config");
    if (has(doc, "baud_rate")) {
        s.cbBaudRates = str(doc, "baud_rate", "");
    } else if (boot) {
        // The current rate's position is the fallback, so a missing index keeps the rate. A rate
        // outside the list gives -1, which the range test below turns into no change.
        const int current = static_cast<int>(BaudRates().indexOf(s.cbBaudRates));
        const int i = index(*boot, "baud_rate_index", current);
        if (i >= 0 && i < BaudRates().size()) s.cbBaudRates = BaudRates()[i];
    }

    // Sources in order of preference: "bootloader", then "bootloader_name", then
    // "bootloader_index" into the current chip's list. If all of them come out empty, the present
    // choice goes on to the check below.
    QString flash;
    if (has(doc, "bootloader")) {
        flash = str(doc, "bootloader", "").trimmed();
    } else if (boot) {
        if (has(*boot, "bootloader_name"))
            flash = str(*boot, "bootloader_name", "").trimmed();
        else if (!s.cbBootloadersItems.isEmpty())
            flash = s.cbBootloadersItems.value(index(*boot, "bootloader_index", 0));
    }
    if (!flash.isEmpty()) s.cbBootloaders = flash;
    // The choice has to be one the current chip offers; a mode stored for another chip becomes the
    // first in the list. With an empty list there is nothing to check against and the text is
    // kept.
    if (!s.cbBootloadersItems.isEmpty() &&
        (s.cbBootloaders.isEmpty() || !s.cbBootloadersItems.contains(s.cbBootloaders)))
        s.cbBootloaders = s.cbBootloadersItems.first();

    if (const Json* kivo = section(doc, "kivo")) s.EditKivoApp = str(*kivo, "kivo_app", "");

    const Json* sd = section(doc, "sdcard");
    if (sd) {
        // Once the section is there, a member it lacks takes its default, not the value from the
        // previous document.
        s.chkSDEnable = boolean(*sd, "enable", false);
        s.cmbSDDriveMaster = index(*sd, "drive_master", 0);
        s.edSDMiso = intText(*sd, "miso", 2);
        s.edSDMosi = intText(*sd, "mosi", 15);
        s.edSDSclk = intText(*sd, "sclk", 14);
        s.edSDCs = intText(*sd, "cs", 13);
    }
    if (s.HasUsbKeyboardBox) {
        // The reset also runs when "sdcard" or "usb_host" is missing, so that a previous device's
        // values do not carry over.
        resetS31Extras(s);
        if (sd) {
            s.edSDPowerPin = intText(*sd, "power_pin", -1);
            // 0 is the one value that changes the index; anything else leaves the 1 set by the
            // reset.
            if (integer(*sd, "power_on", 1) == 0) s.cmbSDPowerOn = 0;
        }
        if (const Json* usb = optionalObject(doc, "usb_host")) s.chkUsbKeyboard = boolean(*usb, "keyboard", true);
    }

    // BuildConfigDocument omits "i2c" when it holds the defaults, so a missing section means
    // defaults and not "keep what is there".
    resetI2C(s);
    if (const Json* i2c = optionalObject(doc, "i2c")) {
        // Any port other than 1 becomes 0, and below any frequency other than 100000 selects index
        // 1, so the boxes never get an index they do not have.
        s.cmbI2CPort = integer(*i2c, "port", 0) == 1 ? 1 : 0;
        s.edI2CSda = intText(*i2c, "sda", -1);
        s.edI2CScl = intText(*i2c, "scl", -1);
        s.cmbI2CFreq = integer(*i2c, "freq", 400000) == 100000 ? 0 : 1;
    }

    if (const Json* tft = section(doc, "tft"))
        uESP32Display::ReadDisplaySection(s.Display, *tft, s.ComboBox1, readingHardwareProfile);

    // Audio goes back to defaults when its section is missing. Wi-Fi, MQTT and NTP below have no
    // such reset and keep their present values.
    resetAudio(s);
    if (const Json* a = section(doc, "audio")) {
        s.chkAudioEnable = boolean(*a, "enable", false);
        // The text "null" is the name of a backend, not a JSON null.
        s.cmbAudioBackend = str(*a, "backend", "null");
        // The box takes two rates: 44100 is kept, and any other number, 48000 for instance,
        // becomes 22050.
        s.cmbAudioSampleRate = integer(*a, "sample_rate", 22050) == 44100 ? "44100" : "22050";
        s.edAudioBlockFrames = intText(*a, "block_frames", 256);
        s.edAudioI2SPort = intText(*a, "i2s_port", 0);
        s.edAudioMclk = intText(*a, "mclk", -1);
        s.edAudioBclk = intText(*a, "bclk", -1);
        s.edAudioWs = intText(*a, "ws", -1);
        s.edAudioDout = intText(*a, "dout", -1);
        s.edAudioDin = intText(*a, "din", -1);
        s.edAudioBuzzerPin = intText(*a, "buzzer_pin", -1);
        s.edAudioMclkMultiple = intText(*a, "mclk_multiple", 256);
        s.chkAudioStereo = boolean(*a, "stereo", true);
        s.cmbAudioTaskCore = str(*a, "task_core", "opposite");
        s.edAudioTaskPriority = intText(*a, "task_priority", 5);
        s.edAudioTaskStack = intText(*a, "task_stack", 6144);
    }

    if (const Json* w = section(doc, "wifi")) {
        s.chkWifiEnable = boolean(*w, "enable", false);
        s.edWifiSSID = str(*w, "ssid", "");
        s.edWifiPassword = str(*w, "password", "");
        s.chkWifiStatic = boolean(*w, "ip_static", false);
        // A missing address becomes empty text here; the sample addresses of SetDefaultConfig are
        // not put back.
        s.edWifiIPv4 = str(*w, "ipv4", "");
        s.edWifiSubnet = str(*w, "subnet", "");
        s.edWifiGateway = str(*w, "gateway", "");
        s.edWifiDns1 = str(*w, "dns_primary", "");
        s.edWifiDns2 = str(*w, "dns_secondary", "");
    }

    if (const Json* m = section(doc, "mqtt")) {
        s.chkMQTTEnable = boolean(*m, "enable", false);
        s.edMQTTServer = str(*m, "server", "");
        s.edMQTTPort = intText(*m, "port", 1883);
        s.chkMQTTRetain = boolean(*m, "retain", false);
        s.cmbMQTTQoS = index(*m, "qos", 0);
        s.EditMQTTID = str(*m, "id", "");
        s.edMQTTUser = str(*m, "user", "");
        s.edMQTTPassword = str(*m, "password", "");
        s.chkMQTTClean = boolean(*m, "clean_sessions", true);
        s.edMQTTWillTopic = str(*m, "willTopic", "");
        s.edMQTTWillMessage = str(*m, "willMessage", "");
        s.cmbMQTTWillQoS = index(*m, "willQoS", 0);
        s.chkMQTTWillRetain = boolean(*m, "willRetain", false);
        s.chkMQTTTimeSend = boolean(*m, "time_send", true);
        s.spMQTTTimeInterval = integer(*m, "time_interval", 60000);
        s.chkMQTTStatusSend = boolean(*m, "status_send", true);
    }

    if (const Json* n = section(doc, "ntp")) {
        s.chkNTPEnable = boolean(*n, "enable", false);
        s.edNTPServer = str(*n, "server", "");
    }
}

QString TBoardTools::CurrentConfigText() const { return QString::fromStdString(CompactJson(BuildConfigDocument())); }

std::uint64_t TBoardTools::ParseMacAddress(const QString& text) {
    // Colons are simply dropped, so "11:22:33:44:55:66" and "112233445566" are both read as
    // 0x112233445566. The length is tested after that, on the twelve digits alone.
    const QString hex = QString(text).remove(':');
    if (hex.size() != 12) throw EIdeError("Invalid MAC address format");
    std::uint64_t v = 0;
    for (const QChar c : hex) {
        const int digit = QString(c).toInt(nullptr, 16);
        if (!c.isDigit() && !(c.toLower() >= 'a' && c.toLower() <= 'f'))
            throw EIdeError("\"" + text + "\" is an invalid MAC address");
        // Each digit moves the earlier ones up by four bits, so the first pair typed ends up as
        // the highest of the six bytes.
        v = (v << 4) | static_cast<std::uint64_t>(digit);
    }
    return v;
}

QString TBoardTools::DeviceIdFromMac(std::uint64_t mac) {
    // The six bytes are split into the upper four and the lower two, and each part is
    // byte-reversed on its own. For 0x112233445566 the parts are 0x11223344 and 0x5566, they
    // become 44332211 and 6655, and the result is "ESP32443322116655".
    const std::uint32_t high = static_cast<std::uint32_t>(mac >> 16);
    const std::uint16_t low = static_cast<std::uint16_t>(mac & 0xFFFF);
    const std::uint32_t highRev = ((high & 0xFF) << 24) | ((high & 0xFF00) << 8) | ((high >> 8) & 0xFF00) | (high >> 24);
    const std::uint16_t lowRev = static_cast<std::uint16_t>((low << 8) | (low >> 8));
    // Padding to 8 and 4 digits keeps leading zeros, so the identifier has 17 characters for any
    // address.
    return "ESP32" + QString("%1").arg(highRev, 8, 16, QChar('0')).toUpper() +
           QString("%1").arg(lowRev, 4, 16, QChar('0')).toUpper();
}

void TBoardTools::SelectProjectApplication() {
    // Without a project or a main file the name is cleared, so the application of a project opened
    // earlier does not stay in the box.
    if (!ProjectManager || ProjectManager->MainFileName.isEmpty()) {
        Settings.EditKivoApp.clear();
        return;
    }
    // The stored name keeps "\" between folders ("Code\meadow.kvo"): the
    // board starts "meadow", the .kxr written beside app.cfg.
    Settings.EditKivoApp = QFileInfo(ProjectPaths::Shown(ProjectManager->MainFileName)).completeBaseName();
}

void TBoardTools::RefreshApplication() {
    // The old name is kept for comparison so that a refresh that finds the same application does
    // not mark the settings as modified.
    const QString before = Settings.EditKivoApp;
    SelectProjectApplication();
    if (Settings.EditKivoApp != before) MarkModified("KIVO application changed.");
}

TESP32DeviceStore& TBoardTools::DeviceStore() {
    const QString file =
        ProjectManager ? uESP32Paths::DeviceProfilesFile(ProjectManager->ProjectFolder) : QString();
    // Another window or tool may have saved the file since.
    const QFileInfo info(file);
    // Time, size and metadata change time together: a file rewritten with the same length and a
    // restored modification time can still be noticed by the third. A file that does not exist has
    // an empty stamp.
    const QString stamp = info.exists() ? QString::number(info.lastModified().toMSecsSinceEpoch()) + ':' +
                                              QString::number(info.size()) + ':' +
                                              QString::number(info.metadataChangeTime().toMSecsSinceEpoch())
                                        : QString();
    // A reload replaces the store object, so a reference obtained earlier must not be kept across
    // another call. The stamp was taken before loading, so a save that happens during the load
    // shows up as a difference next time.
    if (!store || store->FileName != file || stamp != storeStamp) {
        storeStamp = stamp;
        store = std::make_unique<TESP32DeviceStore>(file);
        store->Load();
        // A store that failed to load is still kept and returned. The warning is therefore not
        // repeated until the file or the project changes.
        if (!store->LastError.isEmpty())
            uOutputWin::Log("Warning: could not load project device profiles: " + store->LastError, clLogWarning);
    }
    return *store;
}

void TBoardTools::LoadActiveProfile() {
    // Done before the early return below, so the application name is right even when no profile is
    // active or the identifier is not found.
    SelectProjectApplication();
    const QString id = ProjectManager ? ProjectManager->ActiveESP32ProfileID.trimmed() : QString();
    TESP32Device device;
    if (id.isEmpty() || !DeviceStore().FindDevice(id, device)) {
        MarkSaved();
        return;
    }
    // Setting the chip first gives the configuration the proper flash mode list to be checked
    // against, even if it names no chip itself.
    if (!device.Chip.trimmed().isEmpty() && device.Chip != Settings.ComboBox1) {
        Settings.ComboBox1 = device.Chip;
        RefreshChipOptions();
    }
    const Json config = JsonReader::ParseOrDiscarded<Json>(device.Config.toUtf8(), JsonReader::Settings);
    // A failure is only a warning: the fields applied before it stay, and the profile is still
    // selected below.
    try {
        ApplyConfigDocument(config);
    } catch (const std::exception& e) {
        uOutputWin::Log("Warning: could not apply device profile config: " + QString::fromUtf8(e.what()),
                        clLogWarning);
    }
    // The port and flash size recorded on the device itself win over those in its configuration,
    // so they are applied after it; blank ones are ignored.
    if (!device.LastComPort.trimmed().isEmpty()) Settings.cmbSelectComPort = device.LastComPort;
    if (!device.FlashSize.trimmed().isEmpty()) Settings.cmbFlashSize = device.FlashSize;
    // Called a second time because the configuration may have brought its own "kivo_app", and the
    // open project's main file has to win.
    SelectProjectApplication();
    SelectedProfileId = device.ProfileId;
    DeviceName = device.Name;
    SourceHwProfile = device.SourceHwProfile;
    // Last, so that the state just loaded is the one later edits are compared with.
    MarkSaved();
}

void TBoardTools::WriteJsonFile(const Json& object, const QString& path, const QString& message, bool ownerOnly) {
    // An exception from the write passes to the caller before the success line is logged.
    WriteFileAtomically(path, QByteArray::fromStdString(SpacedJson(object)), ownerOnly);
    uOutputWin::Log(message + path, clLogSuccess);
}

bool TBoardTools::WriteDeployConfig() {
    if (!ProjectManager) return false;
    // The stored profile is what gets deployed: changes in Settings that were not saved to the
    // profile do not reach boot.cfg.
    return WriteDeployConfigFor(DeviceStore(), ProjectManager->ActiveESP32ProfileID,
                                uESP32Paths::FlashBuildFolder(ProjectManager->ProjectFolder));
}

bool TBoardTools::WriteDeployConfigFor(TESP32DeviceStore& devices, const QString& profileId, const QString& flashFolder) {
    const QString id = profileId.trimmed();
    if (id.isEmpty()) {
        uOutputWin::Log("Error: no active ESP32 device profile selected.", clLogError);
        return false;
    }
    TESP32Device device;
    if (!devices.FindDevice(id, device)) {
        uOutputWin::Log("Error: active ESP32 device profile not found: " + id, clLogError);
        return false;
    }
    if (device.Config.trimmed().isEmpty()) {
        uOutputWin::Log("Error: active ESP32 device profile has no stored config: " + device.Name, clLogError);
        return false;
    }
    try {
        // The parse makes a separate document, so the erasing below does not alter the stored
        // profile.
        Json doc = JsonReader::Parse<Json>(device.Config.toUtf8(), JsonReader::Settings);
        if (!doc.is_object()) {
            uOutputWin::Log("Error: active ESP32 device profile config is not a JSON object: " + device.Name,
                            clLogError);
            return false;
        }
        // Read before the loop below, which erases "kivo" along with the other members.
        QString app;
        if (const Json* kivo = optionalObject(doc, "kivo")) app = str(*kivo, "kivo_app", "").trimmed();
        // Erasing a key that is not there does nothing, so a profile need not have all of them.
        for (const char* key : kToolOnlyKeys) doc.erase(key);
        if (const auto tft = doc.find("tft"); tft != doc.end() && tft->is_object())
            for (const char* key : kTftTextKeys) tft->erase(key);

        uESP32Paths::EnsureFolder(flashFolder);
        // The board reads its Wi-Fi and MQTT passwords from it: only the owner may.
        WriteJsonFile(doc, uESP32Paths::JoinPath(flashFolder, "boot.cfg"),
                      "Deployment configuration generated from active device profile: ", true);
        const QString appCfg = uESP32Paths::JoinPath(flashFolder, "app.cfg");
        if (!app.isEmpty()) {
            WriteJsonFile(Json{{"app", u8(app)}}, appCfg, "Application to start written to: ");
        } else {
            // An app.cfg left by an earlier run would still name that run's program, so it is
            // removed.
            if (QFileInfo::exists(appCfg)) QFile::remove(appCfg);
            uOutputWin::Log("Warning: no KIVO application set: app.cfg not written, the board will have no program to start.",
                            clLogWarning);
        }
        // A missing application is a warning only, and the result is still true because boot.cfg
        // was written.
        return true;
    } catch (const std::exception& e) {
        // boot.cfg is written before app.cfg, so after a failure here the new boot.cfg may already
        // be in the folder.
        uOutputWin::Log("Error generating boot.cfg from active device profile: " + QString::fromUtf8(e.what()),
                        clLogError);
        return false;
    }
}

namespace uESP32Tool {
namespace {
// The board tools' log colours ($BBGGRR).
constexpr TColor clSilver = 0xC0C0C0;

std::uint32_t le32At(const QByteArray& b, qsizetype at) {
    // Read as unsigned bytes, since a signed char of 0x80 or more would spread its sign over the
    // higher bits. There is no bounds check: the caller has to ensure that four bytes exist at the
    // position, as ParsePartitionTable does.
    const auto* p = reinterpret_cast<const unsigned char*>(b.constData()) + at;
    return std::uint32_t(p[0]) | std::uint32_t(p[1]) << 8 | std::uint32_t(p[2]) << 16 | std::uint32_t(p[3]) << 24;
}

int flashSizeCode(std::int64_t bytes) {
    // Code n stands for 2^n MB, so 4194304 bytes give 2 and 16777216 give 4. A size that is not
    // exactly 1 to 128 MB in powers of two gives -1.
    for (int code = 0; code <= 7; ++code)
        if (bytes == (std::int64_t(1) << code) * 1048576) return code;
    return -1;
}

QString hex(std::uint64_t v) { return "0x" + QString::number(v, 16).toUpper(); }
}  // namespace

TPartitionSummary ParsePartitionTable(const QByteArray& bytes, qsizetype start) {
    TPartitionSummary s;
    if (start < 0) return s;
    // The table is a run of 32-byte entries, each opening with 0xAA 0x50. Reading stops at the
    // first entry without that mark or cut short by the end of the data, so nothing behind a gap
    // is seen.
    for (int i = 0; i < 95; ++i) {
        const qsizetype at = start + 32 * qsizetype(i);
        if (at + 32 > bytes.size()) break;
        if (std::uint8_t(bytes[at]) != 0xAA || std::uint8_t(bytes[at + 1]) != 0x50) break;
        s.Found = true;
        const std::uint8_t type = std::uint8_t(bytes[at + 2]), sub = std::uint8_t(bytes[at + 3]);
        QByteArray name = bytes.mid(at + 12, 16);
        // A name shorter than its 16 bytes ends at the first zero; one that fills them has no
        // terminator and is taken whole.
        if (const qsizetype nul = name.indexOf('\0'); nul >= 0) name.truncate(nul);
        // Type 0 with subtype 0 is the factory application in the ESP-IDF table format, and type 1
        // is data. If an entry is repeated the later one wins, and a value that was not found
        // stays as the summary was constructed.
        if (type == 0 && sub == 0) {
            s.AppOffset = le32At(bytes, at + 4);
            s.AppSize = le32At(bytes, at + 8);
        } else if (type == 1 && name.compare("storage", Qt::CaseInsensitive) == 0) {
            s.StorageOffset = le32At(bytes, at + 4);
        }
    }
    return s;
}

QString FlashSizeName(int code) {
    // The range is tested before the shift, because shifting by a negative count is undefined.
    // Code 4 gives "16 MB".
    if (code < 0 || code > 7) return "?";
    return QString::number(1 << code) + " MB";
}

std::uint32_t BootloaderOffset(const QString& chip) {
    // The name is normalised before it is compared. Any chip not listed gets 0x1000.
    const QString key = uESP32Paths::NormalizeChip(chip);
    if (key == "esp32s3") return 0x0;
    if (key == "esp32p4" || key == "esp32s31") return 0x2000;
    return 0x1000;
}

QString CheckBoardPartitions(const QByteArray& board, const QByteArray& local, std::uint32_t bootloaderOffset,
                             std::int64_t flashSize) {
    // The two inputs start at different places: the local data is the table itself, while the
    // board data is read from the start of flash with its table at 0x8000. An empty result means
    // there is nothing to report, which includes the cases where no comparison can be made, such
    // as a local file without a table.
    const TPartitionSummary mine = ParsePartitionTable(local, 0);
    if (!mine.Found) return {};
    const TPartitionSummary theirs = ParsePartitionTable(board, 0x8000);
    if (!theirs.Found) return "it has no partition table that KIVO knows (it is empty, or it carries another program)";
    if (theirs.AppOffset != mine.AppOffset || theirs.AppSize != mine.AppSize ||
        theirs.StorageOffset != mine.StorageOffset)
        return "its partition table is not the one of the KIVO VM (its files go at " + hex(theirs.StorageOffset) +
               ", the VM ones at " + hex(mine.StorageOffset) + "): a native build (Build + Flash) leaves it like this";
    // From here on the partition tables agree, and the flash size written in the bootloader is
    // compared with the board's real one. A size without a code ends the check with nothing to
    // report.
    const int code = flashSizeCode(flashSize);
    if (code < 0) return {};
    const qsizetype at = bootloaderOffset;
    // 0xE9 is the first byte of an ESP image. Without it, or when too little data was read, there
    // is no header to judge.
    if (at + 4 > board.size() || std::uint8_t(board[at]) != 0xE9) return {};
    // The upper four bits of the fourth header byte hold the size code. A byte of 0x4F gives 4, or
    // 16 MB; on a 32 MB board, code 5, the two differ and the message is returned.
    const int bootCode = std::uint8_t(board[at + 3]) >> 4;
    if (bootCode == code) return {};
    return "its bootloader is for a " + FlashSizeName(bootCode) + " flash and the board has " + FlashSizeName(code) +
           ": a native build (Build + Flash) leaves it like this";
}

void DeleteMatchingFiles(const QString& folder, const QString& mask, const QString& label) {
    const QStringList names =
        QDir(folder).entryList({mask}, QDir::Files | QDir::Hidden | QDir::System | QDir::CaseSensitive, QDir::Name);
    for (const QString& name : names) {
        // A file that cannot be deleted is logged and the loop goes on with the others.
        if (QFile::remove(QDir(folder).filePath(name)))
            uOutputWin::Log("Deleted " + label + " -> " + name, clSilver);
        else
            uOutputWin::Log("Error deleting : " + name, clLogError);
    }
}

void CleanBuildFolder(const QString& folder) {
    DeleteMatchingFiles(folder, "*.kxd", "debug file .kxd");
    // The prefix keeps the project's own .kxr, which the board is to run, out of the deletion.
    DeleteMatchingFiles(folder, "_Play_*.kxr", "scene preview program");
}

void WarnProgramLineInfo(const QString& folder, const QString& applicationName) {
    const QString name = applicationName.trimmed();
    if (name.isEmpty() || !ProjectManager) return;
    const QString fileName = name + ".kxr";
    bool hasLineInfo = false;
    // A program that is missing or cannot be read gives no warning here, as there is nothing to
    // compare with the project's option.
    if (!uCompilerComm::ReadProgramLineInfo(uESP32Paths::JoinPath(folder, fileName), hasLineInfo)) return;
    if (hasLineInfo == ProjectManager->LineNumbers) return;
    if (hasLineInfo)
        uOutputWin::Log("Warning: " + fileName +
                            " was compiled with line numbers, but \"Line numbers\" is off for this project. "
                            "Press Compile to rebuild it.",
                        clLogWarning);
    else
        uOutputWin::Log("Warning: " + fileName +
                            " was compiled without line numbers, but \"Line numbers\" is on for this project. "
                            "Press Compile to rebuild it.",
                        clLogWarning);
}

std::int64_t EstimateLittleFSUsage(const QString& folder) {
    // Space is counted in blocks of 4096 bytes. A subfolder holding files of 100 and 5000 bytes
    // adds 4096 for itself, 4096 and 8192, together 16384. The folder passed in at the top is not
    // counted itself.
    constexpr std::int64_t block = 4096;
    std::int64_t total = 0;
    const QFileInfoList entries =
        QDir(folder).entryInfoList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System);
    for (const QFileInfo& e : entries) {
        // A link to a folder is counted as a file and not followed, so a link pointing back up the
        // tree cannot make the recursion endless.
        if (e.isDir() && !e.isSymLink()) {
            total += block + EstimateLittleFSUsage(e.filePath());
        } else {
            const std::int64_t size = e.size();
            // Adding block - 1 before the integer division rounds up: 5000 becomes 8192 and 4096
            // stays 4096. An empty file is charged one block as well.
            total += size == 0 ? block : (size + block - 1) / block * block;
        }
    }
    return total;
}

TStorageReport StorageReport(std::int64_t used, std::int64_t total, int backgroundWidth) {
    TStorageReport r;
    // The test avoids dividing by zero when the storage size is not known.
    const double percent = total > 0 ? double(used) / double(total) * 100.0 : 0.0;
    // The bar stops at the full background width once usage passes 100 percent. At 75 percent of a
    // 200 wide background it is 150.
    r.BarWidth = percent > 100 ? backgroundWidth : int(std::nearbyint(backgroundWidth * percent / 100.0));
    const QString usedKB = QString::number(used / 1024), totalKB = QString::number(total / 1024);
    // Overflow is decided on the byte counts, before any rounding to KB. Exactly 90 percent is
    // still "OK", and the warning covers what lies above that up to a full partition.
    if (used > total) {
        r.Label = "ERROR: Capacity exceeded. Used: " + usedKB + " KB / Total: " + totalKB + " KB (Over by " +
                  QString::number((used - total) / 1024) + " KB)";
        r.BarColour = r.LabelColour = 0x4E4EFF;
    } else if (percent <= 90) {
        r.Label = "OK. Used Space: " + usedKB + " KB / Total: " + totalKB + " KB (" +
                  QString::number(std::nearbyint(percent)) + "%)";
        r.BarColour = 0x60D880;
        r.LabelColour = 0xE0E0E0;
    } else {
        r.Label = "WARNING: Low storage space. Used: " + usedKB + " KB / Total: " + totalKB + " KB (" +
                  QString::number(std::nearbyint(percent)) + "%)";
        r.BarColour = r.LabelColour = 0x00B0FF;
    }
    return r;
}
}  // namespace uESP32Tool

bool TBoardTools::GeneratePartitionsCsv(std::int64_t flashSize) {
    if (!ProjectManager) return false;
    return GeneratePartitionsCsvFile(uESP32Paths::PartitionTemplateFile(ProjectManager->PathESP32VM, Settings.ComboBox1),
                                     flashSize, uESP32Paths::PartitionsCsvFile(ProjectManager->ProjectFolder));
}

bool TBoardTools::GeneratePartitionsCsvFile(const QString& tmpl, std::int64_t flashSize, const QString& target) {
    // Declared again because the constant of the same name belongs to the uESP32Tool namespace and
    // is not visible in this member function.
    constexpr TColor clSilver = 0xC0C0C0;
    // A regular file of a settings file's size only: a FIFO would block the build.
    bool exists = false;
    QString reason;
    const std::optional<QByteArray> read = JsonReader::TryReadFile(tmpl, JsonReader::Settings, &reason, &exists);
    if (!read || !exists) {
        uOutputWin::Log(exists ? "Error: Could not read the template " + tmpl + ": " + reason
                               : "Error: Template file not found: " + tmpl,
                        clLogError);
        return false;
    }
    const QByteArray& text = *read;
    const std::int64_t offset = uESP32Paths::PartitionFieldOfText(text, "storage", 3);
    // Zero or less is taken as "no usable offset", since the size below is worked out from it.
    if (offset < 1) {
        // The template the tool was given, which need not be the board's own.
        uOutputWin::Log("Error: Could not read storage offset from " + QFileInfo(tmpl).fileName() +
                            " (partition \"storage\").",
                        clLogError);
        return false;
    }
    // The storage partition takes all flash from its offset to the end. With 16 MB (0x1000000) and
    // an offset of 0x310000 it gets 0xCF0000, which is 13248 KB.
    const std::int64_t size = flashSize - offset;
    // At least 64 KB must remain. The size is signed, so an offset beyond the end of the flash
    // gives a negative number and is refused here too.
    if (size < 0x10000) {
        uOutputWin::Log("Error: Calculated LittleFS size (0x" +
                            (size < 0 ? "-" + QString::number(-size, 16) : QString::number(size, 16)).toUpper() +
                            ") is too small. Check flash size / offsets.",
                        clLogError);
        return false;
    }
    const QString sizeText = "0x" + QString::number(size, 16).toUpper();
    QString csv = QString::fromUtf8(text);
    csv.replace("{LITTLEFS_SIZE}", sizeText);
    // "\r\n" stands first in the pattern so that one such line end is not split twice. The lines
    // are joined with "\r\n" afterwards, whatever endings the template had.
    QStringList lines = csv.split(QRegularExpression("\r\n|\r|\n"));
    try {
        // The folder is made first because it may not exist yet. An exception from either step is
        // logged and turned into false, so the caller has just the result to check.
        uESP32Paths::EnsureFolder(QFileInfo(target).absolutePath());
        WriteFileAtomically(target, lines.join("\r\n").toUtf8());
    } catch (const std::exception& e) {
        uOutputWin::Log("Error: " + QString::fromUtf8(e.what()), clLogError);
        return false;
    }
    uOutputWin::Log("Partition table generated: storage offset=0x" + QString::number(offset, 16).toUpper() +
                        ", LittleFS size=" + sizeText + " (" + QString::number(size / 1024) + " KB)",
                    clSilver);
    return true;
}
