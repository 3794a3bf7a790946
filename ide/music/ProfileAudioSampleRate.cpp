/*
 * Looks the profile up by trimmed id, ignoring case, and lets its rate through only when it is one
 * of two accepted values, so a failure at any step ends in the caller's default.
 */
#include "music/ProfileAudioSampleRate.h"

#include "shell/JsonMembers.h"
#include "shell/JsonReader.h"

#include <QFile>
#include <nlohmann/json.hpp>

int ProfileAudioSampleRate(const QString& projectFolder, const QString& profileId, int defaultRate) {
    using Json = nlohmann::ordered_json;
    const QString id = profileId.trimmed();
    if (projectFolder.trimmed().isEmpty() || id.isEmpty()) return defaultRate;
    auto read = JsonReader::TryReadFile(projectFolder + "/Config/ESP32/device_profiles.json", JsonReader::Settings);
    if (!read) return defaultRate;
    QByteArray& bytes = *read;
    // A UTF-8 byte order mark takes three bytes in front of the JSON.
    if (bytes.startsWith("\xEF\xBB\xBF")) bytes.remove(0, 3);
    const Json root = JsonReader::ParseOrDiscarded<Json>(bytes, JsonReader::Settings);
    const Json* profiles = JsonMembers::Member(root, "profiles");
    if (!profiles || !profiles->is_array()) return defaultRate;
    for (const Json& p : *profiles) {
        // The first profile with the id decides: if its rate is 48000, the default is returned and
        // later duplicates are not looked at.
        if (JsonMembers::String(p, "profile_id", QString()).trimmed().compare(id, Qt::CaseInsensitive) != 0) continue;
        const Json* config = JsonMembers::Member(p, "config");
        const Json* audio = config ? JsonMembers::Member(*config, "audio") : nullptr;
        const std::int32_t rate = audio ? JsonMembers::StrictInt(*audio, "sample_rate", 0) : 0;
        return rate == 22050 || rate == 44100 ? rate : defaultRate;
    }
    return defaultRate;
}
