// The one-line summary of a board's settings and of a hardware profile: only
// the listed keys are read, so no host, credential or topic ever shows. Pure
// text work, so it can be fuzzed alone.
#include "ai/uMcpBoards.h"
#include "shell/JsonReader.h"

#include <QFile>

#include <algorithm>
#include <cmath>
#include <limits>

namespace {

// Null stands for both an absent member and one of another kind; the readers below accept null and
// then give their default.
const McpJson* Obj(const McpJson& object, const char* key) {
    auto it = object.find(key);
    return it != object.end() && it->is_object() ? &*it : nullptr;
}
// Only a JSON string counts; a number gives def. An empty string is returned as it is, not
// replaced by def.
QString Text(const McpJson* object, const char* key, const QString& def) {
    if (!object) return def;
    auto it = object->find(key);
    if (it == object->end() || !it->is_string()) return def;
    // A line break from a hand-edited file never splits the summary's line.
    QString text = QString::fromStdString(it->get<std::string>());
    text.replace('\r', ' ').replace('\n', ' ');
    return text;
}
// Fractions are cut towards zero and large values held at the limits of int: 3.9 gives 3, 1e12
// gives 2147483647.
int Whole(const McpJson* object, const char* key, int def) {
    if (!object) return def;
    auto it = object->find(key);
    if (it == object->end() || !it->is_number()) return def;
    const double d = it->get<double>();
    // Clamping leaves NaN as it is, and converting that to int is undefined, so it is turned away
    // first.
    if (!std::isfinite(d)) return def;
    return static_cast<int>(std::clamp(d, double(std::numeric_limits<int>::min()), double(std::numeric_limits<int>::max())));
}
// Only the boolean true switches a part on; 1, "true" or a missing object count as off.
bool Enabled(const McpJson* object) {
    if (!object) return false;
    auto it = object->find("enable");
    return it != object->end() && it->is_boolean() && it->get<bool>();
}

}  // namespace

namespace uMcpBoards {

// Empty or broken text and anything but an object give an empty string. A valid object always
// gives some text, since audio and SD card are reported even when absent: {} without network gives
// "audio off; SD card off".
QString ConfigSummary(const QString& json, bool includeNetwork) {
    if (json.trimmed().isEmpty()) return {};
    McpJson value;
    try {
        value = JsonReader::Parse<McpJson>(json.toUtf8(), JsonReader::Settings);
    } catch (...) {
        return {};
    }
    if (!value.is_object()) return {};
    QStringList parts;
    if (const McpJson* tft = Obj(value, "tft"))
        parts << QString("display %1, %2 x %3, bus %4")
                     .arg(Text(tft, "type", "?"))
                     .arg(Whole(tft, "width", 0))
                     .arg(Whole(tft, "height", 0))
                     .arg(Text(tft, "bus", "?"));
    const McpJson* audio = Obj(value, "audio");
    if (Enabled(audio))
        parts << QString("audio %1 at %2 Hz").arg(Text(audio, "backend", "?")).arg(Whole(audio, "sample_rate", 0));
    else
        parts << "audio off";
    parts << QString("SD card ") + (Enabled(Obj(value, "sdcard")) ? "on" : "off");
    if (const McpJson* i2c = Obj(value, "i2c"))
        parts << QString("I2C on pins sda %1, scl %2").arg(Whole(i2c, "sda", -1)).arg(Whole(i2c, "scl", -1));
    // Of the network sections only the on/off switch is read, never their other members.
    if (includeNetwork) {
        parts << QString("WiFi ") + (Enabled(Obj(value, "wifi")) ? "on" : "off");
        parts << QString("MQTT ") + (Enabled(Obj(value, "mqtt")) ? "on" : "off");
    }
    return parts.join("; ");
}

// A failure to read or parse ends in an empty string, so one bad profile does not stop a listing.
// {"target_chip":"esp32"} gives "chip esp32; audio off; SD card off".
QString ProfileSummary(const QString& path) {
    QByteArray bytes;
    McpJson value;
    try {
        bytes = JsonReader::ReadFile(path, JsonReader::Settings);
        value = JsonReader::Parse<McpJson>(bytes, JsonReader::Settings);
    } catch (...) {
        return {};
    }
    const QString chip = value.is_object() ? Text(&value, "target_chip", {}) : QString();
    // Passes false, so a profile's summary has no WiFi or MQTT part.
    const QString summary = ConfigSummary(QString::fromUtf8(bytes), false);
    QString result = chip.isEmpty() ? QString() : "chip " + chip;
    if (!summary.isEmpty()) result += (result.isEmpty() ? "" : "; ") + summary;
    return result;
}

}  // namespace uMcpBoards
