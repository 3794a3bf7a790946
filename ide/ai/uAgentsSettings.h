// kivo-agents.json: the AI agents' providers, models, API keys and limits.
// The I2C driver agent, an outside program, reads the same file. It holds API
// keys: it is written owner-only (0600), and no key is ever logged.
#pragma once

#include <QString>
#include <array>
#include <cstdint>
#include <nlohmann/json.hpp>

struct TProviderSettings {
    QString Name;
    QString Model;
    QString ApiKey;
    std::int32_t MaxOutputTokens = 4096;
};

struct TKivoAgentsSettings {
    QString DefaultProvider;
    std::array<TProviderSettings, 2> Providers;
    QString I2CProvider;
    QString I2CModel;
    QString ConfigPath;
};

namespace uAgentsSettings {
// "openai" and "gemini", with their default models.
extern const std::array<const char*, 2> ProviderNames;
extern const std::array<const char*, 2> DefaultModels;

void SetDefaults(TKivoAgentsSettings& s);
QString AgentsConfigPath();
// Defaults for everything absent; a member of another kind (null, an object
// where a text is expected) counts as absent, a number read as a text gives
// its decimal form.
void LoadAgentsSettings(TKivoAgentsSettings& s);
// Raises EIdeError when the folder or the file cannot be written.
void SaveAgentsSettings(const TKivoAgentsSettings& s);
int ProviderIndex(const QString& name);
QString NormalizeProvider(const QString& name, const QString& fallback);
nlohmann::ordered_json ReadJsonObject(const QString& path);
// The member object, kept in place when it is one, else replaced by a new
// empty object at the end.
nlohmann::ordered_json& EnsureObject(nlohmann::ordered_json& object, const char* name);
}  // namespace uAgentsSettings
