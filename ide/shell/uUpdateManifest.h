// The update manifest (version.json): its records, its reader, the version,
// date and address rules, and the decision what to show the user.
#pragma once

#include <QString>
#include <QStringList>
#include <cstdint>
#include <vector>

struct TUpdateMessage {
    QString Id, Title, Text, Url, MinVersion, MaxVersion, FromDate, UntilDate;
    bool Critical = false;
};

struct TUpdateManifest {
    QString Version, DownloadUrl, Changelog, NotesUrl;
    bool Critical = false;
    std::vector<TUpdateMessage> Messages;
};

// The user's choices, kept under /Settings/Updates/ of ide_config.xml.
struct TUpdateState {
    QString SkippedVersion, RemindVersion, RemindUntil, DismissedMessages;
};

struct TUpdateDecision {
    bool UpdateAvailable = false, ShowUpdate = false, Critical = false;
    std::vector<std::int32_t> MessageIndexes;
};

namespace uUpdateManifest {
extern const char* const DefaultDownloadUrl;
// A version file is never read past this many bytes.
constexpr qint64 MaxManifestBytes = 256 * 1024;

bool ParseVersion(const QString& text, int& major, int& minor, int& patch);
// Sets result to +1, -1 or 0; false when either text is no valid version.
bool CompareVersions(const QString& a, const QString& b, int& result);
bool IsValidDate(const QString& text);
bool IsHttpsUrl(const QString& text);
bool IsValidMessageId(const QString& id);
// The local date as a date text, and a date text moved by some days.
QString DateText(int year, int month, int day);
QString AddDays(const QString& date, int days);

bool ParseManifest(const QByteArray& text, TUpdateManifest& manifest, QString& error);
bool MessageApplies(const TUpdateMessage& message, const QString& current, const TUpdateState& state,
                    const QString& today);
TUpdateDecision DecideUpdate(const TUpdateManifest& manifest, const QString& current, const TUpdateState& state,
                             const QString& today, bool manual);
void RemindLater(TUpdateState& state, const QString& version, const QString& today);
void SkipVersion(TUpdateState& state, const QString& version);
void DismissMessage(TUpdateState& state, const QString& id);
}  // namespace uUpdateManifest
