// The project's boards: device_profiles.json of Config/ESP32, its profile
// records, new ids, and read-only lookups for other subsystems (each makes
// and frees a store of its own; nothing is cached).
#pragma once

#include "shell/uESP32I2CBus.h"

#include <QString>
#include <cstdint>
#include <nlohmann/json.hpp>

struct TESP32Device {
    QString ProfileId, Name, LastComPort, Chip, FlashSize, SourceHwProfile;
    QString Config;  // the configuration document as compact JSON text
};


// The compact one-line JSON text the board tools write; never throws on
// invalid UTF-8 (it is replaced).
std::string CompactJson(const nlohmann::ordered_json& value);
// The same one line in the spaced form the board's files are read in:
// { "a" : 1, "b" : [1, 2] } (an empty object or array is {} or []).
std::string SpacedJson(const nlohmann::ordered_json& value);

class TESP32DeviceStore {
public:
    explicit TESP32DeviceStore(QString fileName);
    virtual ~TESP32DeviceStore() = default;

    // Never raises; LastError tells the outcome, and a file that failed
    // leaves the empty document.
    void Load();
    // Writes the whole document (mode 0600: it holds the boards' passwords).
    // A file that failed to load is first kept aside as
    // device_profiles.json.damaged, so its profiles are not lost. Raises
    // EIdeError on a write failure, leaving the old file whole.
    void Save();

    int Count() const;
    TESP32Device GetDevice(int index) const;
    bool TryGetDevice(int index, TESP32Device& device) const;
    int IndexOfProfileId(const QString& id) const;
    bool FindDevice(const QString& id, TESP32Device& device) const;
    void SaveDevice(TESP32Device& device, int index = -1);
    void DeleteDevice(int index);
    QString NewProfileId(const QString& boardName) const;

    static QString DisplayName(const TESP32Device& device);
    static QString Description(const TESP32Device& device);
    static bool IsDeviceValid(const TESP32Device& device);
    static nlohmann::ordered_json DeviceToJson(const TESP32Device& device);
    static TESP32Device DeviceFromJson(const nlohmann::ordered_json* object);

    QString FileName;
    QString LastError;
    nlohmann::ordered_json Document;

private:
    void resetDocument();
    void keepDamagedFile();
    bool damaged = false;
};

namespace uESP32DeviceStore {
std::int32_t ProfileAudioSampleRate(const QString& projectFolder, const QString& profileId, std::int32_t defaultRate);
bool ReadI2CBus(const QString& configJson, TESP32I2CBus& bus);
bool I2CBusFromDevice(const TESP32Device& device, TESP32I2CBus& bus);
bool I2CBusForProfile(const QString& projectFolder, const QString& profileId, TESP32I2CBus& bus);
bool FindI2CBusForChip(const QString& projectFolder, const QString& activeProfileId, const QString& chip,
                       TESP32I2CBus& bus);
bool DevicesEqual(const TESP32Device& a, const TESP32Device& b);
// Installs the shell's device-store factory over this store.
void InstallShellDeviceStore();
}  // namespace uESP32DeviceStore
