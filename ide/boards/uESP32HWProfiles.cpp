// Hardware profiles: a board's hardware sections as a .khp file of the user's
// HWProfiles folder, with its board code beside it.
#include "boards/BoardCode.h"
#include "boards/uESP32Board.h"
#include "boards/uESP32Paths.h"
#include "shell/IdeServices.h"
#include "shell/UtilsIDE.h"
#include "shell/uProjectManager.h"
#include "shell/uPrompts.h"
#include "shell/JsonReader.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

using Json = nlohmann::ordered_json;

namespace uESP32HWProfiles {
namespace {
// Emits one value recursively in the .khp layout: two spaces per level, CRLF line ends and " : "
// after a key. The opening bracket gets no indentation, because the caller has already placed
// whatever precedes the value. At depth 0 the members are indented by 2 spaces and the closing
// brace by 0; one level down it is 4 and 2.
void write(const Json& v, int depth, QByteArray& out) {
    const QByteArray pad(2 * (depth + 1), ' '), closePad(2 * depth, ' ');
    if (v.is_object() && !v.empty()) {
        out += "{\r\n";
        size_t i = 0;
        for (auto it = v.begin(); it != v.end(); ++it, ++i) {
            // The key goes through dump as a JSON string of its own, so quotes and backslashes in
            // it are escaped. The replace handler swaps invalid UTF-8 for the replacement
            // character, where the default handler would throw halfway through the document.
            out += pad + QByteArray::fromStdString(Json(it.key()).dump(-1, ' ', false, Json::error_handler_t::replace)) + " : ";
            write(*it, depth + 1, out);
            if (i + 1 < v.size()) out += ",";
            out += "\r\n";
        }
        out += closePad + "}";
    } else if (v.is_array() && !v.empty()) {
        out += "[\r\n";
        for (size_t i = 0; i < v.size(); ++i) {
            out += pad;
            write(v[i], depth + 1, out);
            if (i + 1 < v.size()) out += ",";
            out += "\r\n";
        }
        out += closePad + "]";
    } else {
        // Besides plain values, empty objects and arrays end up here and stay on one line as {} or
        // [].
        out += QByteArray::fromStdString(v.dump(-1, ' ', false, Json::error_handler_t::replace));
    }
}

// A member of another type is treated like a missing one, so get<std::string> never meets a number
// or null and cannot throw a type error.
QString str(const Json& o, const char* key, const QString& fallback) {
    const auto it = o.find(key);
    return (it != o.end() && it->is_string()) ? QString::fromStdString(it->get<std::string>()) : fallback;
}
}  // namespace

QByteArray KhpText(const Json& document) {
    QByteArray out;
    write(document, 0, out);
    return out;
}

// An unreadable file, broken JSON or a root that is no object gives an empty string, while a
// missing member just falls back to its own default text. A full line reads like "ESP32-S3 |
// Display: ILI9341 320x240 SPI | SD: on | Audio: off".
QString HardwareProfileSummary(const QString& path) {
    auto read = JsonReader::TryReadFile(path, JsonReader::Settings);
    if (!read) return {};
    QByteArray& bytes = *read;
    if (bytes.startsWith("\xEF\xBB\xBF")) bytes.remove(0, 3);
    const Json doc = JsonReader::ParseOrDiscarded<Json>(bytes, JsonReader::Settings);
    if (doc.is_discarded() || !doc.is_object()) return {};
    const QString chip = str(doc, "target_chip", "Unknown chip");
    QString display = "Display: not configured";
    if (const auto tft = doc.find("tft"); tft != doc.end() && tft->is_object()) {
        // Counts JSON integers alone: 320 is taken, while 320.0, "320" or a missing key shows as
        // 0.
        auto number = [&](const char* key) {
            const auto it = tft->find(key);
            return (it != tft->end() && it->is_number_integer()) ? it->get<std::int64_t>() : 0;
        };
        display = "Display: " + str(*tft, "type", "Unknown") + " " + QString::number(number("width")) + "x" +
                  QString::number(number("height")) + " " + str(*tft, "bus", "spi").toUpper();
    }
    // The section must hold a real boolean true; 1 or "true" reads as off.
    auto enabled = [&](const char* key) {
        const auto it = doc.find(key);
        if (it == doc.end() || !it->is_object()) return false;
        const auto e = it->find("enable");
        return e != it->end() && e->is_boolean() && e->get<bool>();
    };
    const QString sd = enabled("sdcard") ? "SD: on" : "SD: off";
    // doc is const, and operator[] on a const document needs the key to exist. enabled("audio")
    // has established that before the lookup is made.
    const QString audio = enabled("audio") ? "Audio: " + str(doc["audio"], "backend", "on") : QString("Audio: off");
    return chip + " | " + display + " | " + sd + " | " + audio;
}

QStringList ListHardwareProfiles(const QString& folder) {
    QStringList names = QDir(folder).entryList({"*.khp"}, QDir::Files | QDir::Hidden);
    // Ignoring case puts "alpha.khp" before "Beta.khp"; a plain comparison would list the capitals
    // first.
    std::sort(names.begin(), names.end(),
              [](const QString& a, const QString& b) { return a.compare(b, Qt::CaseInsensitive) < 0; });
    QStringList paths;
    for (const QString& n : names) paths << uESP32Paths::JoinPath(folder, n);
    return paths;
}
}  // namespace uESP32HWProfiles

// The sections are lifted from the document BuildConfigDocument makes, so a profile and a board
// configuration share one layout and a change there shows up here too. Sections absent from it are
// left out of the profile and not written as empty.
Json TBoardTools::BuildHardwareProfileDocument() const {
    const Json config = BuildConfigDocument();
    Json doc = Json::object();
    doc["profile_version"] = "1.0";
    doc["target_chip"] = Settings.ComboBox1.toStdString();
    // The bootloader is kept both as its position in the list and by name. indexOf gives -1 for a
    // text that is not in the list, and that -1 is written as it is.
    doc["boot_config"] = Json{{"bootloader_index", Settings.cbBootloadersItems.indexOf(Settings.cbBootloaders)},
                              {"bootloader_name", Settings.cbBootloaders.toStdString()},
                              {"baud_rate_index", BaudRates().indexOf(Settings.cbBaudRates)}};
    for (const char* key : {"sdcard", "usb_host", "i2c", "tft", "audio"}) {
        if (!config.contains(key)) continue;
        Json section = config[key];
        // section is a copy, so removing these four keys leaves config alone. Erasing a key that
        // is not there does nothing.
        if (std::string(key) == "tft" && section.is_object())
            for (const char* numeric : {"spi_mode", "freq_write", "freq_read", "dma_channel"}) section.erase(numeric);
        doc[key] = section;
    }
    return doc;
}

// A document that is no object is dropped silently, with neither a change nor a log line. Callers
// that want an error must check the root first, as ApplyHardwareProfileFile does.
void TBoardTools::ApplyHardwareProfile(const Json& doc, const QString& logText) {
    if (!doc.is_object()) return;
    // The document reader takes these members as a board configuration has
    // them; what a profile does not cover keeps its value.
    Json part = Json::object();
    for (const char* key : {"target_chip", "boot_config", "sdcard", "usb_host", "i2c", "tft", "audio"})
        if (doc.contains(key)) part[key] = doc[key];
    // A boot_config object without a baud rate index is given index 4. When the whole section is
    // missing nothing is added, so the default is not forced on a profile that says nothing about
    // booting.
    if (const auto boot = part.find("boot_config"); boot != part.end() && boot->is_object() &&
                                                     !boot->contains("baud_rate_index"))
        (*boot)["baud_rate_index"] = 4;
    // The flag must be up just while ApplyConfigDocument runs. It is lowered on the exception path
    // too, before the rethrow, or later reads of an ordinary configuration would still count as a
    // profile.
    readingHardwareProfile = true;
    try {
        ApplyConfigDocument(part);
    } catch (...) {
        readingHardwareProfile = false;
        throw;
    }
    readingHardwareProfile = false;
    if (!logText.isEmpty()) uOutputWin::Log(logText, clLogSuccess);
}

// Reports failures through error and a false result. An unreadable file and a missing one are told
// apart by the result of the read and by exists, so each gets its own message.
bool TBoardTools::ApplyHardwareProfileFile(const QString& path, QString& error) {
    bool exists = false;
    QString reason;
    auto read = JsonReader::TryReadFile(path, JsonReader::Settings, &reason, &exists);
    if (!read) {
        error = "Error reading the profile: " + reason;
        return false;
    }
    QByteArray& bytes = *read;
    if (!exists) {
        error = "Hardware profile file not found: " + path;
        return false;
    }
    if (bytes.startsWith("\xEF\xBB\xBF")) bytes.remove(0, 3);
    try {
        const Json doc = JsonReader::Parse<Json>(bytes, JsonReader::Settings);
        if (!doc.is_object()) throw EIdeError("Hardware profile root is not a JSON object.");
        ApplyHardwareProfile(doc, "Hardware profile applied. Use Save Profile to persist it.");
        // Set after the apply has succeeded, so a profile that failed does not become the source.
        // ExportHardwareProfile uses this name to find the board code; "My.Board.khp" gives
        // "My.Board".
        SourceHwProfile = QFileInfo(path).completeBaseName();
        return true;
    } catch (const std::exception& e) {
        error = "Error reading the profile: " + QString::fromUtf8(e.what());
        return false;
    }
}

// The profile is written first, and its failure ends the export with false. Trouble with the board
// code afterwards is logged as a warning and the result stays true, since the profile itself is
// already in place.
bool TBoardTools::ExportHardwareProfile(const QString& path, QString& error) {
    try {
        WriteFileAtomically(path, uESP32HWProfiles::KhpText(BuildHardwareProfileDocument()));
    } catch (const std::exception& e) {
        error = QString::fromUtf8(e.what());
        return false;
    }
    uOutputWin::Log("Hardware profile exported to: " + QFileInfo(path).fileName(), clLogSuccess);
    const QString folder = ProjectManager ? ProjectManager->ProjectFolder : QString();
    const QString boardFile = BoardCode::BoardCodeFileName(SourceHwProfile, DeviceName);
    const QString beside = BoardCode::BoardCodeBesideProfile(path);
    // Beside a profile outside HWProfiles the .kvo may be a file of the user's
    // own (Code/Main.kvo for Code/Main.khp): it is replaced or deleted only when asked.
    const bool inProfiles = QFileInfo(path).absolutePath() == QFileInfo(uESP32Paths::HWProfilesFolder()).absolutePath();
    // The question comes up when both hold: the target lies outside HWProfiles and a board code
    // file already exists beside it. Declining skips the board code step and still counts as a
    // successful export.
    if (!inProfiles && QFileInfo::exists(beside) &&
        !uPrompts::Confirm("Save HW Profile", "Replace (or delete) the file " + QFileInfo(beside).fileName() +
                                                  " beside the profile?")) {
        uOutputWin::Log("Board code: " + QFileInfo(beside).fileName() + " beside the profile was kept as it was.",
                        clLogWarning);
        return true;
    }
    if (!BoardCode::SaveBoardCodeToProfile(folder, boardFile, BoardCode::HWProfileBoardCodePath(SourceHwProfile), path))
        uOutputWin::Log("Board code: could not write " + QFileInfo(beside).fileName(), clLogWarning);
    return true;
}
