/*
 * Turns the bytes of version.json into records and decides from them, the running version, the
 * stored choices and today's date what to show. ParseManifest insists on a valid version but drops
 * or replaces other bad members. DecideUpdate then weighs the update and filters the messages
 * through MessageApplies. Nothing here reads the clock or stores anything: the caller passes the
 * date in and saves the TUpdateState that RemindLater, SkipVersion and DismissMessage change.
 */
#include "shell/uUpdateManifest.h"
#include "shell/JsonReader.h"

#include <QDate>
#include <nlohmann/json.hpp>

namespace uUpdateManifest {

const char* const DefaultDownloadUrl = "https://kivo.dev/download";

bool ParseVersion(const QString& text, int& major, int& minor, int& patch) {
    const QStringList parts = text.split('.');
    if (parts.size() != 3 && parts.size() != 4) return false;
    for (const QString& part : parts) {
        if (part.isEmpty() || part.size() > 5) return false;
        for (QChar c : part)
            if (c < '0' || c > '9') return false;
    }
    major = parts[0].toInt();
    minor = parts[1].toInt();
    patch = parts[2].toInt();
    return true;
}

bool CompareVersions(const QString& a, const QString& b, int& result) {
    int a1, a2, a3, b1, b2, b3;
    if (!ParseVersion(a, a1, a2, a3) || !ParseVersion(b, b1, b2, b3)) return false;
    const int pa[] = {a1, a2, a3}, pb[] = {b1, b2, b3};
    result = 0;
    // Parts compare as numbers and the first difference decides: 0.10.0 is newer than 0.9.9,
    // because 10 > 9.
    for (int i = 0; i < 3 && result == 0; ++i)
        if (pa[i] != pb[i]) result = pa[i] > pb[i] ? 1 : -1;
    return true;
}

// Insists on zero-padded "yyyy-mm-dd", because the callers compare dates as plain strings.
// 2025-02-30 has the right shape but is refused by the calendar check.
bool IsValidDate(const QString& text) {
    if (text.size() != 10 || text[4] != '-' || text[7] != '-') return false;
    for (int i = 0; i < 10; ++i)
        if (i != 4 && i != 7 && (text[i] < '0' || text[i] > '9')) return false;
    return QDate::isValid(text.left(4).toInt(), text.mid(5, 2).toInt(), text.mid(8, 2).toInt());
}

bool IsHttpsUrl(const QString& text) {
    // The prefix has 8 characters, so 9 requires at least one after it.
    if (text.size() < 9 || !text.startsWith("https://", Qt::CaseInsensitive)) return false;
    for (QChar c : text)
        if (c.unicode() <= 32 || c == '"' || c == '<' || c == '>') return false;
    return true;
}

// The permitted characters leave out the comma, which separates the ids in DismissedMessages.
bool IsValidMessageId(const QString& id) {
    if (id.isEmpty() || id.size() > 64) return false;
    for (QChar c : id) {
        const char16_t u = c.unicode();
        const bool ok = (u >= 'A' && u <= 'Z') || (u >= 'a' && u <= 'z') || (u >= '0' && u <= '9') || u == '_' ||
                        u == '-' || u == '.';
        if (!ok) return false;
    }
    return true;
}

QString DateText(int year, int month, int day) {
    return QString::asprintf("%.4d-%.2d-%.2d", year, month, day);
}

// Crosses months and years: "2024-12-28" plus 7 days is "2025-01-04". An invalid date gives an
// empty text.
QString AddDays(const QString& date, int days) {
    if (!IsValidDate(date)) return {};
    const QDate d = QDate(date.left(4).toInt(), date.mid(5, 2).toInt(), date.mid(8, 2).toInt()).addDays(days);
    return DateText(d.year(), d.month(), d.day());
}

namespace {
using json = nlohmann::ordered_json;

// A member of the wanted type, trimmed; another type counts as absent.
QString text(const json& object, const char* key) {
    const auto it = object.find(key);
    if (it == object.end() || !it->is_string()) return {};
    return QString::fromStdString(it->get<std::string>()).trimmed();
}
bool flag(const json& object, const char* key) {
    const auto it = object.find(key);
    return it != object.end() && it->is_boolean() && it->get<bool>();
}
}  // namespace

bool ParseManifest(const QByteArray& bytes, TUpdateManifest& manifest, QString& error) {
    // Clears whatever the caller passed in. After a failure the manifest may hold only part of its
    // values and should not be used.
    manifest = TUpdateManifest{};
    manifest.DownloadUrl = DefaultDownloadUrl;
    QByteArray body = bytes;
    // Removes a UTF-8 byte order mark before parsing.
    if (body.startsWith("\xEF\xBB\xBF")) body.remove(0, 3);
    json doc;
    try {
        doc = JsonReader::Parse<json>(body, JsonReader::Message);
    } catch (const EIdeError& e) {
        error = "version.json is not valid JSON: " + e.Message;
        return false;
    }
    if (!doc.is_object()) {
        error = "version.json is not a JSON object.";
        return false;
    }
    int major, minor, patch;
    manifest.Version = text(doc, "version");
    if (!ParseVersion(manifest.Version, major, minor, patch)) {
        error = "version.json has no valid \"version\".";
        return false;
    }
    const QString url = text(doc, "url");
    // A missing or unacceptable address leaves the default download page in place.
    if (IsHttpsUrl(url)) manifest.DownloadUrl = url;
    manifest.Changelog = text(doc, "changelog");
    const QString notes = text(doc, "notes");
    if (IsHttpsUrl(notes)) manifest.NotesUrl = notes;
    manifest.Critical = flag(doc, "critical");
    const auto messages = doc.find("messages");
    if (messages != doc.end() && messages->is_array()) {
        for (const json& m : *messages) {
            // One malformed entry does not cost the rest. Ids, versions and dates are stored as
            // written and judged later by MessageApplies.
            if (!m.is_object()) continue;
            TUpdateMessage message;
            message.Id = text(m, "id");
            message.Title = text(m, "title");
            message.Text = text(m, "text");
            const QString more = text(m, "url");
            if (IsHttpsUrl(more)) message.Url = more;
            message.MinVersion = text(m, "min");
            message.MaxVersion = text(m, "max");
            message.FromDate = text(m, "from");
            message.UntilDate = text(m, "until");
            message.Critical = flag(m, "critical");
            manifest.Messages.push_back(message);
        }
    }
    return true;
}

bool MessageApplies(const TUpdateMessage& m, const QString& current, const TUpdateState& state, const QString& today) {
    if (!IsValidMessageId(m.Id) || (m.Title.isEmpty() && m.Text.isEmpty())) return false;
    int order = 0;
    // Both version limits are inclusive, and an unreadable limit hides the message instead of
    // lifting the limit.
    if (!m.MinVersion.isEmpty() && (!CompareVersions(current, m.MinVersion, order) || order < 0)) return false;
    if (!m.MaxVersion.isEmpty() && (!CompareVersions(current, m.MaxVersion, order) || order > 0)) return false;
    if ((!m.FromDate.isEmpty() || !m.UntilDate.isEmpty()) && !IsValidDate(today)) return false;
    // Text order equals date order for this format. The first and last day both count.
    if (!m.FromDate.isEmpty() && (!IsValidDate(m.FromDate) || m.FromDate > today)) return false;
    if (!m.UntilDate.isEmpty() && (!IsValidDate(m.UntilDate) || m.UntilDate < today)) return false;
    // Critical messages ignore earlier dismissals. An empty list splits into one empty text, which
    // no valid id equals.
    return m.Critical || !state.DismissedMessages.split(',').contains(m.Id);
}

TUpdateDecision DecideUpdate(const TUpdateManifest& manifest, const QString& current, const TUpdateState& state,
                             const QString& today, bool manual) {
    TUpdateDecision decision;
    int order = 0;
    decision.UpdateAvailable = CompareVersions(manifest.Version, current, order) && order > 0;
    decision.Critical = manifest.Critical;
    if (decision.UpdateAvailable) {
        // Skipping covers that version and older ones: after skipping 1.2.0, 1.2.1 is offered
        // again. An empty SkippedVersion does not parse, so nothing is skipped.
        const bool skipped = CompareVersions(manifest.Version, state.SkippedVersion, order) && order <= 0;
        // The reminder date itself is no longer snoozed: put off on 2025-03-01, the update returns
        // on 2025-03-08. A version newer than RemindVersion returns at once.
        const bool snoozed = CompareVersions(manifest.Version, state.RemindVersion, order) && order <= 0 &&
                             IsValidDate(state.RemindUntil) && IsValidDate(today) && today < state.RemindUntil;
        // A manual check or a critical update overrides both choices.
        decision.ShowUpdate = manual || manifest.Critical || (!skipped && !snoozed);
    }
    // The results are positions in manifest.Messages, valid only while that list is unchanged.
    for (std::size_t i = 0; i < manifest.Messages.size(); ++i)
        if (MessageApplies(manifest.Messages[i], current, state, today))
            decision.MessageIndexes.push_back(static_cast<std::int32_t>(i));
    return decision;
}

void RemindLater(TUpdateState& state, const QString& version, const QString& today) {
    state.RemindVersion = version;
    // If today is not a valid date this becomes empty, which DecideUpdate treats as no snooze.
    state.RemindUntil = AddDays(today, 7);
}

void SkipVersion(TUpdateState& state, const QString& version) { state.SkippedVersion = version; }

void DismissMessage(TUpdateState& state, const QString& id) {
    if (id.isEmpty()) return;
    QStringList ids = state.DismissedMessages.isEmpty() ? QStringList() : state.DismissedMessages.split(',');
    // Keeps each id in the list once, however often it is dismissed.
    if (ids.contains(id)) return;
    ids << id;
    state.DismissedMessages = ids.join(',');
}

}  // namespace uUpdateManifest
