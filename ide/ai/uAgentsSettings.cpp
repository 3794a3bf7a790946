/*
 * Loads and saves the agents' settings in one JSON file that other members may share.
 * LoadAgentsSettings fills the struct with defaults first and then lays over them whatever the
 * file holds in a usable form. SaveAgentsSettings reads the file again and replaces only the
 * members it knows, so foreign members survive a save. The path travels in the struct and is set
 * by SetDefaults, so a struct must have passed through SetDefaults or LoadAgentsSettings before it
 * is saved.
 */
#include "ai/uAgentsSettings.h"

#include "shell/JsonMembers.h"
#include "shell/uProjectManager.h"
#include "shell/JsonReader.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <climits>

using JsonMembers::Json;
using JsonMembers::Utf8;

namespace uAgentsSettings {
// Index i means the same provider here, in DefaultModels and in the Providers array of the
// settings, so the three must keep one order and one length.
const std::array<const char*, 2> ProviderNames = {"openai", "gemini"};
const std::array<const char*, 2> DefaultModels = {"gpt-5.1", "gemini-2.5-flash"};

namespace {
// A text member; a number gives its decimal text, anything else (null
// included) leaves the value as it was.
void readText(const Json& obj, const char* key, QString& value) {
    const Json* m = JsonMembers::Member(obj, key);
    if (!m) return;
    if (m->is_string()) value = QString::fromStdString(m->get_ref<const std::string&>());
    else if (m->is_number()) value = QString::fromStdString(m->dump());
}

// Takes a number or a text holding one: " 8192 " gives 8192. Text that does not parse leaves the
// value as it was.
void readInt(const Json& obj, const char* key, std::int32_t& value) {
    const Json* m = JsonMembers::Member(obj, key);
    if (!m) return;
    std::optional<std::int64_t> v = JsonMembers::AsInt64(*m);
    if (!v && m->is_string()) {
        bool ok = false;
        const qlonglong parsed = QString::fromStdString(m->get_ref<const std::string&>()).trimmed().toLongLong(&ok);
        if (ok) v = parsed;
    }
    // The range is tested on 64 bits before narrowing, so 2147483648 is ignored rather than
    // wrapped to a negative limit.
    if (v && *v >= INT32_MIN && *v <= INT32_MAX) value = std::int32_t(*v);
}

const Json* childObject(const Json& obj, const char* key) {
    const Json* m = JsonMembers::Member(obj, key);
    return m && m->is_object() ? m : nullptr;
}

// A member written again goes to the end of its object.
void writeMember(Json& obj, const char* key, Json value) {
    // The erase is what moves the member: plain assignment would keep an existing key at its old
    // place.
    obj.erase(key);
    obj[key] = std::move(value);
}
}  // namespace

void SetDefaults(TKivoAgentsSettings& s) {
    s.DefaultProvider = "fake";
    for (size_t i = 0; i < s.Providers.size(); ++i) {
        s.Providers[i] = TProviderSettings{ProviderNames[i], DefaultModels[i], QString(), 4096};
    }
    s.I2CProvider = "inherit";
    s.I2CModel.clear();
    s.ConfigPath = AgentsConfigPath();
}

QString AgentsConfigPath() { return uProjectManager::IdeConfigFolder() + "/Agents/kivo-agents.json"; }

int ProviderIndex(const QString& name) {
    const QString n = name.trimmed();
    for (int i = 0; i < int(ProviderNames.size()); ++i) {
        if (n.compare(QLatin1String(ProviderNames[i]), Qt::CaseInsensitive) == 0) return i;
    }
    return -1;
}

// A known name comes back trimmed and in lower case, " Gemini " as "gemini". Anything else gives
// the fallback exactly as passed.
QString NormalizeProvider(const QString& name, const QString& fallback) {
    const QString n = name.trimmed().toLower();
    return n == "fake" || ProviderIndex(n) >= 0 ? n : fallback;
}

// A file that cannot be read, does not parse or holds something other than an object gives an
// empty object, so callers need no error path.
Json ReadJsonObject(const QString& path) {
    const auto bytes = JsonReader::TryReadFile(path, JsonReader::Settings);
    if (!bytes) return Json::object();
    Json doc = JsonReader::ParseOrDiscarded<Json>(*bytes, JsonReader::Settings);
    return doc.is_object() ? doc : Json::object();
}

Json& EnsureObject(Json& object, const char* name) {
    Json* m = nullptr;
    auto it = object.find(name);
    if (it != object.end()) m = &*it;
    if (m && m->is_object()) return *m;
    writeMember(object, name, Json::object());
    return object[name];
}

void LoadAgentsSettings(TKivoAgentsSettings& s) {
    SetDefaults(s);
    const Json root = ReadJsonObject(s.ConfigPath);
    readText(root, "default_provider", s.DefaultProvider);
    if (const Json* providers = childObject(root, "providers")) {
        for (TProviderSettings& p : s.Providers) {
            // Looks the provider up by the name SetDefaults has just stored.
            const Json* q = childObject(*providers, Utf8(p.Name).c_str());
            if (!q) continue;
            readText(*q, "model", p.Model);
            readText(*q, "api_key", p.ApiKey);
            readInt(*q, "max_output_tokens", p.MaxOutputTokens);
        }
    }
    if (const Json* agents = childObject(root, "agents")) {
        if (const Json* driver = childObject(*agents, "i2c_driver")) {
            readText(*driver, "provider", s.I2CProvider);
            readText(*driver, "model", s.I2CModel);
        }
    }
}

void SaveAgentsSettings(const TKivoAgentsSettings& s) {
    Json root = ReadJsonObject(s.ConfigPath);
    writeMember(root, "default_provider", Utf8(NormalizeProvider(s.DefaultProvider, "fake")));
    // The reference points into root's own storage, which can move when root gains a member. It is
    // therefore used up before the "agents" member is ensured below.
    Json& providers = EnsureObject(root, "providers");
    for (size_t i = 0; i < s.Providers.size(); ++i) {
        const TProviderSettings& p = s.Providers[i];
        Json& q = EnsureObject(providers, ProviderNames[i]);
        const QString model = p.Model.trimmed();
        writeMember(q, "model", Utf8(model.isEmpty() ? QString(DefaultModels[i]) : model));
        writeMember(q, "api_key", Utf8(p.ApiKey));
        // Zero and negative limits are saved as the default 4096.
        writeMember(q, "max_output_tokens", p.MaxOutputTokens > 0 ? p.MaxOutputTokens : 4096);
    }
    Json& agents = EnsureObject(root, "agents");
    Json& driver = EnsureObject(agents, "i2c_driver");
    const QString provider = s.I2CProvider.trimmed();
    // "inherit" is stored as the absence of the member; loading then finds nothing and keeps the
    // "inherit" of SetDefaults. An unknown name is saved as "fake".
    if (!provider.isEmpty() && provider.compare("inherit", Qt::CaseInsensitive) != 0) {
        writeMember(driver, "provider", Utf8(NormalizeProvider(provider, "fake")));
    } else {
        driver.erase("provider");
    }
    const QString model = s.I2CModel.trimmed();
    if (!model.isEmpty()) writeMember(driver, "model", Utf8(model));
    else driver.erase("model");

    // The folder may not exist before the first save, and the file cannot be created without it.
    const QString folder = QFileInfo(s.ConfigPath).path();
    if (!QDir().mkpath(folder)) throw EIdeError("Could not create the folder " + folder);
    // Replaced whole: a broken write never leaves the agent half a file.
    const std::string text = root.dump(-1, ' ', false, Json::error_handler_t::replace) + "\r\n";
    WriteFileAtomically(s.ConfigPath, QByteArray(text.data(), qsizetype(text.size())), true);
}
}  // namespace uAgentsSettings
