// ide_config.xml: the IDE's machine-wide settings, in the layout of an XML
// configuration storage: the key path names nested elements below the root
// element CONFIG, and each value is the Value attribute of its element.
#include "shell/uProjectManager.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QXmlStreamReader>
#include <QXmlStreamWriter>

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

// Every Value attribute of the file by its key path; false when the file is
// not well-formed XML with a CONFIG root.
bool readValues(QFile& file, QHash<QString, QString>& values) {
    QXmlStreamReader xml(&file);
    QStringList path;
    while (!xml.atEnd()) {
        switch (xml.readNext()) {
        case QXmlStreamReader::StartElement:
            if (path.isEmpty() && xml.name() != QLatin1String("CONFIG")) return false;
            path << xml.name().toString();
            if (path.size() > 1 && xml.attributes().hasAttribute("Value")) {
                values.insert(path.mid(1).join('/'), xml.attributes().value("Value").toString());
            }
            break;
        case QXmlStreamReader::EndElement:
            path.removeLast();
            break;
        default:
            break;
        }
    }
    return !xml.hasError();
}
}  // namespace

QString TProjectManager::IdeConfigPath() const { return uProjectManager::IdeConfigFolder() + "/ide_config.xml"; }

void TProjectManager::LoadIdeConfig() {
    const QString path = IdeConfigPath();
    if (!QFileInfo::exists(path)) {
        SaveIdeConfig();
        return;
    }
    QFile file(path);
    QHash<QString, QString> values;
    const bool opened = file.open(QIODevice::ReadOnly);
    if (!opened || !readValues(file, values)) {
        file.close();
        // A damaged file must not keep the IDE from starting: it is kept
        // aside for the user and the defaults take its place.
        const QString aside = path + ".bad";
        QFile::remove(aside);
        const bool kept = QFile::rename(path, aside);
        uOutputWin::Log(kept ? "The IDE configuration " + path + " could not be read; it was kept as " + aside +
                                   " and the default settings are used."
                             : "The IDE configuration " + path + " could not be read; the default settings are used.",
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
        auto it = values.constFind(key.path);
        if (it == values.constEnd()) continue;
        if (key.text) {
            this->*key.text = it.value();
            continue;
        }
        const QString v = it.value().trimmed();
        if (v.compare("true", Qt::CaseInsensitive) == 0) this->*key.flag = true;
        if (v.compare("false", Qt::CaseInsensitive) == 0) this->*key.flag = false;
    }
}

void TProjectManager::SaveIdeConfig() {
    const QString path = IdeConfigPath();
    if (!QDir().mkpath(QFileInfo(path).path())) throw EIdeError("Could not create the folder of " + path);
    QByteArray bytes;
    QXmlStreamWriter xml(&bytes);
    xml.setAutoFormatting(true);
    xml.setAutoFormattingIndent(2);
    xml.writeStartDocument();
    xml.writeStartElement("CONFIG");
    // Elements of one parent are written together, in the order of kKeys.
    QStringList open;
    for (const ConfigKey& key : kKeys) {
        QString value;
        if (key.text) {
            value = this->*key.text;
            const bool isPath = QString(key.path).startsWith("Settings/Paths/");
            if (!isPath && value.isEmpty()) continue;
        } else {
            value = this->*key.flag ? "True" : "False";
        }
        const QStringList parts = QString(key.path).split('/');
        const QStringList parents = parts.mid(0, parts.size() - 1);
        qsizetype common = 0;
        while (common < open.size() && common < parents.size() && open[common] == parents[common]) ++common;
        while (open.size() > common) {
            xml.writeEndElement();
            open.removeLast();
        }
        for (qsizetype i = common; i < parents.size(); ++i) {
            xml.writeStartElement(parents[i]);
            open << parents[i];
        }
        xml.writeEmptyElement(parts.last());
        xml.writeAttribute("Value", value);
    }
    while (!open.isEmpty()) {
        xml.writeEndElement();
        open.removeLast();
    }
    xml.writeEndElement();
    xml.writeEndDocument();
    WriteFileAtomically(path, bytes);
}
