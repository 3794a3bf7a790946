/*
 * Keeps a list of recent projects as XML on disk and words their age for display. Adding or
 * removing loads the whole list, changes it in memory and writes all of it back, so nothing is
 * cached between calls. Folders are matched by a normalised path, which is how a project added
 * again replaces its old entry. Reading is lenient, giving an empty or shortened list for a
 * missing or damaged file, while writing raises EIdeError when the folder cannot be made.
 */
#include "shell/uSettingsManagerIDE.h"

#include "shell/IdeServices.h"
#include "shell/uAtomicWrite.h"
#include "shell/uProjectManager.h"

#include <QDir>
#include <QFile>
#include <QXmlStreamReader>
#include <QXmlStreamWriter>

namespace uSettingsManagerIDE {
namespace {
// The quoted T is literal. No zone is written, so ReadProject takes the text back as local time.
const char* TimestampPattern = "yyyy-MM-dd'T'HH:mm:ss";

// Repeated separators go too: "/a/b//" becomes "/a/b". The length check keeps a lone "/" from
// becoming empty.
QString WithoutTrailingSeparator(QString path) {
    while (path.size() > 1 && (path.endsWith('/') || path.endsWith('\\'))) path.chop(1);
    return path;
}

// ASCII letters alone fold: other characters compare exactly.
QString AsciiLower(const QString& text) {
    QString lower = text;
    for (QChar& c : lower)
        if (c >= 'A' && c <= 'Z') c = QChar(c.unicode() + 32);
    return lower;
}

// "/Work/Game/" and "/work/game" count as one project, on file systems that tell case apart as
// well.
bool SameProject(const QString& a, const QString& b) {
    return AsciiLower(WithoutTrailingSeparator(a)) == AsciiLower(WithoutTrailingSeparator(b));
}

// Expects the reader on the start of a Project element and leaves it at that element's end.
// Unknown children are skipped and missing ones leave their field empty.
TRecentProjectInfo ReadProject(QXmlStreamReader& xml) {
    TRecentProjectInfo info;
    while (xml.readNextStartElement()) {
        const auto name = xml.name();
        if (name == QLatin1String("Name")) {
            info.Name = xml.readElementText(QXmlStreamReader::IncludeChildElements);
        } else if (name == QLatin1String("Path")) {
            info.Path = xml.readElementText(QXmlStreamReader::IncludeChildElements);
        } else if (name == QLatin1String("Timestamp")) {
            // A stamp that carries a zone is converted to local time; an unreadable one leaves
            // Timestamp invalid, and the entry is kept.
            QDateTime time = QDateTime::fromString(xml.readElementText(QXmlStreamReader::IncludeChildElements).trimmed(), Qt::ISODate);
            if (time.isValid()) info.Timestamp = time.toLocalTime();
        } else {
            xml.skipCurrentElement();
        }
    }
    return info;
}
}  // namespace

QString RecentsFilePath() { return uProjectManager::IdeConfigFolder() + "/recents.cfg"; }

TRecentProjectList LoadRecentProjects() {
    TRecentProjectList list;
    QFile file(RecentsFilePath());
    if (!file.open(QIODevice::ReadOnly)) return list;
    QXmlStreamReader xml(&file);
    if (!xml.readNextStartElement() || xml.name() != QLatin1String("Settings")) return list;
    while (xml.readNextStartElement()) {
        if (xml.name() != QLatin1String("RecentProjects")) {
            xml.skipCurrentElement();
            continue;
        }
        while (xml.readNextStartElement()) {
            if (xml.name() != QLatin1String("Project")) {
                xml.skipCurrentElement();
                continue;
            }
            TRecentProjectInfo info = ReadProject(xml);
            // A project cut short by damage is not one that was read.
            if (xml.hasError()) return list;
            list.push_back(std::move(info));
        }
        // Only the first RecentProjects section counts; whatever follows it is not read.
        return list;
    }
    return list;
}

void SaveRecentProjects(const TRecentProjectList& list) {
    const QString path = RecentsFilePath();
    if (!QDir().mkpath(QFileInfo(path).absolutePath()))
        throw EIdeError("Could not create the folder of " + path);
    QByteArray bytes;
    QXmlStreamWriter xml(&bytes);
    xml.setAutoFormatting(true);
    xml.writeStartDocument();
    xml.writeStartElement("Settings");
    xml.writeStartElement("RecentProjects");
    for (const TRecentProjectInfo& info : list) {
        xml.writeStartElement("Project");
        xml.writeTextElement("Name", info.Name);
        xml.writeTextElement("Path", info.Path);
        // An invalid time is stored as this date and loads as a valid one. FormatTimeAgo uses the
        // same date for invalid stamps, so the shown age does not change.
        const QDateTime time = info.Timestamp.isValid() ? info.Timestamp : QDateTime(QDate(1899, 12, 30), QTime(0, 0));
        xml.writeTextElement("Timestamp", time.toString(TimestampPattern));
        xml.writeEndElement();
    }
    xml.writeEndElement();
    xml.writeEndElement();
    xml.writeEndDocument();
    // The document is complete in memory before the target is touched.
    WriteFileAtomically(path, bytes);
}

void AddRecentProject(const QString& name, const QString& folder) {
    TRecentProjectList list = LoadRecentProjects();
    const QString path = WithoutTrailingSeparator(folder);
    // Walking backwards keeps the remaining indexes right after an erase, and all duplicates go,
    // not just one.
    for (auto i = list.size(); i-- > 0;)
        if (SameProject(list[i].Path, path)) list.erase(list.begin() + static_cast<std::ptrdiff_t>(i));
    QDateTime now = QDateTime::currentDateTime();
    // Drops the milliseconds, which TimestampPattern does not store.
    now.setTime(QTime(now.time().hour(), now.time().minute(), now.time().second()));
    list.insert(list.begin(), TRecentProjectInfo{name, path, now});
    while (list.size() > static_cast<std::size_t>(MaxRecentProjects)) list.pop_back();
    SaveRecentProjects(list);
}

void RemoveRecentProject(const QString& folder) {
    TRecentProjectList list = LoadRecentProjects();
    for (auto i = list.size(); i-- > 0;)
        if (SameProject(list[i].Path, folder)) {
            list.erase(list.begin() + static_cast<std::ptrdiff_t>(i));
            break;
        }
    SaveRecentProjects(list);
}

QString FormatTimeAgo(const QDateTime& timestamp, const QDateTime& now) {
    // Time 0 of the file's clock: the age of an entry without a readable stamp.
    const QDateTime from = timestamp.isValid() ? timestamp : QDateTime(QDate(1899, 12, 30), QTime(0, 0));
    // The absolute value gives a stamp in the future an age as well. Units are cut, not rounded:
    // 7199 seconds is "1 hour ago".
    const qint64 s = qAbs(from.secsTo(now));
    const qint64 m = s / 60, h = s / 3600, d = s / 86400;
    if (d >= 1) return d == 1 ? QStringLiteral("1 day ago") : QString("%1 days ago").arg(d);
    if (h >= 1) return h == 1 ? QStringLiteral("1 hour ago") : QString("%1 hours ago").arg(h);
    if (m >= 1) return m == 1 ? QStringLiteral("1 minute ago") : QString("%1 minutes ago").arg(m);
    if (s <= 5) return QStringLiteral("just now");
    return QString("%1 seconds ago").arg(s);
}
}  // namespace uSettingsManagerIDE
