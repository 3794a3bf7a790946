// ide_config.xml: the IDE's machine-wide settings, in the layout of an XML
// configuration storage: the key path names nested elements below the root
// element CONFIG, and each value is the Value attribute of its element.
#include "shell/JsonReader.h"
#include "shell/uIdePrograms.h"
#include "shell/uProjectManager.h"
#include "shell/uXmlConfig.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStringList>

namespace {
struct ConfigKey {
    const char* path;
    QString TProjectManager::*text;
    bool TProjectManager::*flag;
};

const ConfigKey kKeys[] = {
    {"Settings/Paths/PathCompiler", &TProjectManager::PathCompiler, nullptr},
    {"Settings/Paths/PathVM", &TProjectManager::PathVM, nullptr},
    {"Settings/Paths/PathESP32VM", &TProjectManager::PathESP32VM, nullptr},
    {"Settings/Paths/PathBoardTools", &TProjectManager::PathBoardTools, nullptr},
    {"Settings/General/CheckForUpdates", nullptr, &TProjectManager::CheckForUpdates},
    {"Settings/Claude/Enabled", nullptr, &TProjectManager::ClaudeEnabled},
    {"Settings/Updates/SkippedVersion", &TProjectManager::SkippedVersion, nullptr},
    {"Settings/Updates/RemindVersion", &TProjectManager::RemindVersion, nullptr},
    {"Settings/Updates/RemindUntil", &TProjectManager::RemindUntil, nullptr},
    {"Settings/Updates/DismissedMessages", &TProjectManager::DismissedMessages, nullptr},
};

}  // namespace

QString TProjectManager::IdeConfigPath() const { return uProjectManager::IdeConfigFolder() + "/ide_config.xml"; }

void TProjectManager::LoadIdeConfig() {
    const QString path = IdeConfigPath();
    if (!QFileInfo::exists(path)) {
        SaveIdeConfig();
        return;
    }
    TXmlConfig values;
    // A regular file of a settings file's size only: a FIFO would block the
    // start, a link to /dev/zero would fill the memory.
    QString reason;
    const std::optional<QByteArray> bytes = JsonReader::TryReadFile(path, JsonReader::Settings, &reason);
    if (bytes && !values.Parse(*bytes)) reason = "it is not a settings file of the IDE";
    if (!bytes || !reason.isEmpty()) {
        // A damaged file must not keep the IDE from starting: it is kept
        // aside for the user and the defaults take its place.
        const QString aside = path + ".bad";
        QFile::remove(aside);
        const bool kept = QFile::rename(path, aside);
        uOutputWin::Log(kept ? "The IDE configuration " + path + " could not be read (" + reason + "); it was kept as " +
                                   aside + " and the default settings are used."
                             : "The IDE configuration " + path + " could not be read (" + reason +
                                   "); the default settings are used.",
                        clLogWarning);
        if (kept) SaveIdeConfig();
        return;
    }
    // Absent keys: the paths keep their current values, the switches and the
    // update strings take the storage's defaults.
    CheckForUpdates = true;
    ClaudeEnabled = false;
    SkippedVersion.clear();
    RemindVersion.clear();
    RemindUntil.clear();
    DismissedMessages.clear();
    for (const ConfigKey& key : kKeys) {
        const QString* found = values.Find(key.path);
        if (!found) continue;
        if (key.text) {
            this->*key.text = *found;
            continue;
        }
        const QString v = found->trimmed();
        if (v.compare("true", Qt::CaseInsensitive) == 0) this->*key.flag = true;
        if (v.compare("false", Qt::CaseInsensitive) == 0) this->*key.flag = false;
    }
}

void TProjectManager::SaveIdeConfig() {
    const QString path = IdeConfigPath();
    if (!QDir().mkpath(QFileInfo(path).path())) throw EIdeError("Could not create the folder of " + path);
    TXmlConfig config;
    for (const ConfigKey& key : kKeys) {
        QString value;
        if (key.text) {
            value = this->*key.text;
            const bool isPath = QString(key.path).startsWith("Settings/Paths/");
            if (!isPath && value.isEmpty()) continue;
        } else {
            value = this->*key.flag ? "True" : "False";
        }
        config.SetValue(key.path, value);
    }
    const QByteArray bytes = config.Text();
    WriteFileAtomically(path, bytes);
}

namespace {
bool isProgram(const QString& path) {
    const QFileInfo info(path);
    return !path.isEmpty() && info.isFile() && info.isExecutable();
}
}  // namespace

void uIdePrograms::FindIdePrograms(TProjectManager& manager) {
    struct TProgram {
        QString TProjectManager::*path;
        const char* what;
        QStringList places;  // below the IDE's folder: beside it, then the build tree's layout
    };
    const TProgram programs[] = {
        {&TProjectManager::PathCompiler, "compiler", {"KivoCompiler", "../compiler/KivoCompiler"}},
        {&TProjectManager::PathVM, "VM", {"KivoVM", "../vm/host/KivoVM"}},
    };
    for (const TProgram& p : programs) {
        QString& configured = manager.*p.path;
        if (isProgram(configured)) continue;
        const QString said = configured.isEmpty()
                                 ? QString("The settings name no %1").arg(p.what)
                                 : QString("The settings name the %1 %2, which is not there").arg(p.what, configured);
        QString found;
        for (const QString& place : p.places) {
            const QString candidate = QDir::cleanPath(QDir(manager.IdeFolder).filePath(place));
            if (isProgram(candidate)) {
                found = candidate;
                break;
            }
        }
        if (found.isEmpty()) {
            uOutputWin::Log(said + ", and there is none beside the IDE (" + manager.IdeFolder + "): set it in Settings.",
                            clLogWarning);
            continue;
        }
        uOutputWin::Log(said + ": using " + found + ".", clLogWarning);
        configured = found;
    }
}
