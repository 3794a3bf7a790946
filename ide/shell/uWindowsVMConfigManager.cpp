/*
 * Holds the MQTT and window settings of a project and moves them between memory, the project's
 * Config/windows.cfg and the boot.cfg of its build. Load fills the fields from JSON or falls back
 * to the defaults, Save writes them through ToText, and Deploy copies the saved file into the
 * build folder. Load and ToText use the same member names, so a setting must be added to both, and
 * to SetDefaults. Load reports a broken file in a dialog, Save raises EIdeError, and Deploy logs a
 * failed copy.
 */
#include "shell/uWindowsVMConfigManager.h"
#include "shell/uHostNames.h"
#include "shell/ProjectPaths.h"

#include "shell/JsonMembers.h"
#include "shell/UtilsIDE.h"
#include "shell/JsonReader.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSysInfo>

namespace {
using Json = nlohmann::ordered_json;

constexpr TColor clSilver = 0xC0C0C0;
}  // namespace

const char* const TWindowsVMConfigManager::DefaultServer = "test.mosquitto.org";

TWindowsVMConfigManager::TWindowsVMConfigManager() { SetDefaults(); }

// Holds the scale within 1 to 4, whatever a file or caller supplies: 0 and -3 give 1, 9 gives 4.
void TWindowsVMConfigManager::SetScale(std::int32_t value) { scale = value <= 0 ? 1 : value >= 5 ? 4 : value; }

// Sets every stored setting, because Load relies on it to wipe the values of a project loaded
// earlier.
void TWindowsVMConfigManager::SetDefaults() {
    DevID = GetComputerName();
    MqttEnable = false;
    MqttServer = DefaultServer;
    MqttPort = 1883;
    MqttRetain = false;
    MqttQoS = 0;
    MqttID = "KIVOWin11_01";
    MqttUser.clear();
    MqttPassword.clear();
    MqttCleanSessions = true;
    MqttWillTopic = "iotdev/ESP32D47A93E5210C/status";
    MqttWillMessage = "{\"connected\": false}";
    MqttWillQoS = 0;
    MqttWillRetain = false;
    MqttTimeSend = true;
    MqttTimeInterval = 60000;
    MqttStatusSend = true;
    scale = 1;
}

// Host names longer than 15 characters are cut.
QString TWindowsVMConfigManager::GetComputerName() { return QSysInfo::machineHostName().left(15); }

QString TWindowsVMConfigManager::ConfigPath(const QString& projectFolder) {
    return QDir(projectFolder).filePath("Config/windows.cfg");
}
QString TWindowsVMConfigManager::BootPath(const QString& projectFolder) {
    return QDir(projectFolder).filePath("Build/Flash/boot.cfg");
}

void TWindowsVMConfigManager::Load(const QString& projectFolder) {
    const QString path = ConfigPath(projectFolder);
    // A missing file is normal for a new project, so this is logged without a dialog, and no file
    // is created here.
    if (!QFileInfo::exists(path)) {
        uOutputWin::Log(uHostNames::Host() + " settings: the defaults (the project has no Config/windows.cfg yet).", clSilver);
        SetDefaults();
        return;
    }
    uOutputWin::Log("Load config from: " + path, clSilver);
    QString failure;
    try {
        QByteArray bytes = JsonReader::ReadFile(path, JsonReader::Settings);
        if (bytes.startsWith("\xEF\xBB\xBF")) bytes.remove(0, 3);
        Json root;
        // A syntax error is caught separately to get its own wording; like the other errors, it
        // ends in the fallback below.
        try {
            root = JsonReader::Parse<Json>(bytes, JsonReader::Settings);
        } catch (const std::exception& e) {
            failure = QString("Error parsing config file \"windows.cfg\": ") + e.what();
        }
        if (failure.isEmpty()) {
            if (!root.is_object()) throw EIdeError("the file holds no JSON object");
            const Json* mqtt = JsonMembers::Member(root, "mqtt");
            const Json* window = JsonMembers::Member(root, "window");
            // Either section may be absent, but one that is present with another type rejects the
            // whole file.
            if ((mqtt && !mqtt->is_object()) || (window && !window->is_object())) {
                throw EIdeError("\"mqtt\" and \"window\" must be objects");
            }
            // The defaults go in first and each read below passes the current field as its
            // fallback. A file with only {"mqtt": {"port": 8883}} therefore changes the port and
            // leaves the rest at the defaults.
            SetDefaults();
            DevID = JsonMembers::String(root, "dev_id", GetComputerName());
            if (mqtt) {
                MqttEnable = JsonMembers::Bool(*mqtt, "enable", MqttEnable);
                MqttServer = JsonMembers::String(*mqtt, "server", MqttServer);
                MqttPort = JsonMembers::StrictInt(*mqtt, "port", MqttPort);
                MqttRetain = JsonMembers::Bool(*mqtt, "retain", MqttRetain);
                MqttQoS = JsonMembers::StrictInt(*mqtt, "qos", MqttQoS);
                MqttID = JsonMembers::String(*mqtt, "id", MqttID);
                MqttUser = JsonMembers::String(*mqtt, "user", MqttUser);
                MqttPassword = JsonMembers::String(*mqtt, "password", MqttPassword);
                MqttCleanSessions = JsonMembers::Bool(*mqtt, "clean_sessions", MqttCleanSessions);
                MqttWillTopic = JsonMembers::String(*mqtt, "willTopic", MqttWillTopic);
                MqttWillMessage = JsonMembers::String(*mqtt, "willMessage", MqttWillMessage);
                MqttWillQoS = JsonMembers::StrictInt(*mqtt, "willQoS", MqttWillQoS);
                MqttWillRetain = JsonMembers::Bool(*mqtt, "willRetain", MqttWillRetain);
                MqttTimeSend = JsonMembers::Bool(*mqtt, "time_send", MqttTimeSend);
                MqttTimeInterval = JsonMembers::StrictInt(*mqtt, "time_interval", MqttTimeInterval);
                MqttStatusSend = JsonMembers::Bool(*mqtt, "status_send", MqttStatusSend);
            }
            SetScale(window ? JsonMembers::StrictInt(*window, "scale", 1) : 1);
            // A successful load must leave here, since everything after the try block handles
            // failure.
            return;
        }
    } catch (const std::exception& e) {
        failure = QString("Error loading configuration from \"windows.cfg\": ") + e.what();
    }
    // An error may strike when some fields are already read, so they are all reset instead of
    // leaving a mixture.
    SetDefaults();
    // The next run saves the settings; the user's broken file must survive it.
    const QString aside = path + ".bad";
    // QFile::rename does not overwrite, so an earlier .bad file has to go first. Only the latest
    // broken file is kept.
    QFile::remove(aside);
    // If the rename fails, the dialog still gives the error but does not claim that a copy was
    // kept.
    if (QFile::rename(path, aside)) failure += "\r\n\r\nThe file was kept as " + aside + "; the defaults are used.";
    uDialogs::ShowMessage(uHostNames::Host() + " settings", failure, TMsgDlgType::mtError);
}

// ordered_json keeps insertion order, so the order of the assignments is the order of members in
// the file.
QByteArray TWindowsVMConfigManager::ToText() const {
    auto u = [](const QString& s) { return s.toStdString(); };
    Json mqtt = Json::object();
    mqtt["enable"] = MqttEnable;
    mqtt["server"] = u(MqttServer);
    mqtt["port"] = MqttPort;
    mqtt["retain"] = MqttRetain;
    mqtt["qos"] = MqttQoS;
    mqtt["id"] = u(MqttID);
    mqtt["user"] = u(MqttUser);
    mqtt["password"] = u(MqttPassword);
    mqtt["clean_sessions"] = MqttCleanSessions;
    mqtt["willTopic"] = u(MqttWillTopic);
    mqtt["willMessage"] = u(MqttWillMessage);
    mqtt["willQoS"] = MqttWillQoS;
    mqtt["willRetain"] = MqttWillRetain;
    mqtt["time_send"] = MqttTimeSend;
    mqtt["time_interval"] = MqttTimeInterval;
    mqtt["status_send"] = MqttStatusSend;
    Json root = Json::object();
    root["dev_id"] = u(DevID);
    // Written for the file's sake; Load does not read it back.
    root["file_version"] = "0.8.6";
    root["mqtt"] = mqtt;
    root["window"] = Json{{"scale", scale}};
    return QByteArray::fromStdString(JsonMembers::SpacedText(root));
}

// Raises EIdeError when the folder cannot be made. The success line is logged only once the write
// has returned.
void TWindowsVMConfigManager::Save(const QString& projectFolder) {
    const QString path = ConfigPath(projectFolder);
    if (!QDir().mkpath(QFileInfo(path).path())) throw EIdeError("Could not create the folder of " + path);
    WriteFileAtomically(path, ToText(), true);
    uOutputWin::Log("Master " + uHostNames::HostVM() + " configuration saved to: " + ProjectPaths::Shown(path), clLogSuccess);
}

// Copies the file on disk, not the fields in memory, so changes that have not been saved are not
// deployed.
void TWindowsVMConfigManager::Deploy(const QString& projectFolder) {
    const QString source = ConfigPath(projectFolder);
    if (!QFileInfo::exists(source)) {
        uOutputWin::Log("Info: \"windows.cfg\" not found. Creating with default values...", clLogWarning);
        // With no file there, Load resets this object to the defaults, and those are what Save
        // writes. Values set earlier but not saved are lost. An error from Save passes on to the
        // caller.
        Load(projectFolder);
        Save(projectFolder);
    }
    const QString target = BootPath(projectFolder);
    bool copied = false;
    QFile in(source);
    if (QDir().mkpath(QFileInfo(target).path()) && in.open(QIODevice::ReadOnly)) {
        const QByteArray bytes = in.readAll();
        try {
            WriteFileAtomically(target, bytes, true);
            // Reached only if the write did not throw. A failed folder, open or write leaves
            // copied false and ends in the error line below.
            copied = true;
        } catch (const EIdeError&) {
        }
    }
    if (copied) {
        uOutputWin::Log("Deployment configuration generated at: " + target, clLogSuccess);
    } else {
        uOutputWin::Log("Error: Failed to copy configuration to " + target, clLogError);
    }
}
