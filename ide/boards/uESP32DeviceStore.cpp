#include "boards/uESP32DeviceStore.h"

#include "boards/uESP32Paths.h"
#include "shell/IdeServices.h"
#include "shell/UtilsIDE.h"
#include "shell/uRibbonModel.h"
#include "shell/JsonReader.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>

using Json = nlohmann::ordered_json;

std::string CompactJson(const Json& value) { return value.dump(-1, ' ', false, Json::error_handler_t::replace); }

namespace {
void writeSpaced(const Json& value, std::string& out) {
    if (value.is_object() && !value.empty()) {
        out += "{ ";
        bool first = true;
        for (const auto& [key, member] : value.items()) {
            if (!first) out += ", ";
            first = false;
            out += CompactJson(Json(key));
            out += " : ";
            writeSpaced(member, out);
        }
        out += " }";
    } else if (value.is_array() && !value.empty()) {
        out += '[';
        bool first = true;
        for (const Json& element : value) {
            if (!first) out += ", ";
            first = false;
            writeSpaced(element, out);
        }
        out += ']';
    } else {
        out += CompactJson(value);
    }
}
}  // namespace

std::string SpacedJson(const Json& value) {
    std::string out;
    writeSpaced(value, out);
    return out;
}

namespace {
const char* const kProfileKeys[] = {"profile_id", "name", "last_com_port", "chip", "flash_size", "source_hw_profile"};

Json emptyDocument() { return Json{{"schema_version", 1}, {"profiles", Json::array()}}; }

std::string utf8(const QString& s) { return s.toStdString(); }

QString stringMember(const Json& object, const char* key) {
    const auto it = object.find(key);
    return (it != object.end() && it->is_string()) ? QString::fromStdString(it->get<std::string>()) : QString();
}

// The parsed configuration object, or null when the text is blank, not JSON
// or not an object.
Json parseObject(const QString& text) {
    if (text.trimmed().isEmpty()) return nullptr;
    Json v = JsonReader::ParseOrDiscarded<Json>(text.toUtf8(), JsonReader::Settings);
    return v.is_object() ? v : Json(nullptr);
}

bool loadStore(const QString& projectFolder, TESP32DeviceStore& store) {
    if (projectFolder.trimmed().isEmpty()) return false;
    store.Load();
    return store.LastError.isEmpty();
}
}  // namespace

TESP32DeviceStore::TESP32DeviceStore(QString fileName) : FileName(std::move(fileName)), Document(emptyDocument()) {}

void TESP32DeviceStore::resetDocument() { Document = emptyDocument(); }

void TESP32DeviceStore::Load() {
    LastError.clear();
    damaged = false;
    if (!QFileInfo::exists(FileName)) {
        resetDocument();
        return;
    }
    QString reason;
    auto read = JsonReader::TryReadFile(FileName, JsonReader::Settings, &reason);
    if (!read) LastError = "device_profiles.json cannot be read: " + reason;
    if (LastError.isEmpty()) {
        QByteArray& bytes = *read;
        if (bytes.startsWith("\xEF\xBB\xBF")) bytes.remove(0, 3);
        try {
            Json root = JsonReader::Parse<Json>(bytes, JsonReader::Settings);
            if (!root.is_object())
                LastError = "device_profiles.json root is not a JSON object.";
            else if (!root.contains("profiles") || !root["profiles"].is_array())
                LastError = "device_profiles.json does not contain a valid profiles array.";
            else
                Document = std::move(root);
        } catch (const std::exception& e) {
            LastError = QString::fromUtf8(e.what());
        }
    }
    if (!LastError.isEmpty()) {
        resetDocument();
        damaged = true;
    }
}

void TESP32DeviceStore::keepDamagedFile() {
    if (!damaged || !QFileInfo::exists(FileName)) return;
    QString name = FileName + ".damaged";
    for (int n = 2; QFileInfo::exists(name) || QFileInfo(name).isSymLink(); ++n)
        name = FileName + ".damaged-" + QString::number(n);
    if (!QFile::rename(FileName, name)) throw EIdeError("Could not keep the damaged " + FileName + " aside.");
    uOutputWin::Log("The damaged device_profiles.json was kept as " + QFileInfo(name).fileName() + ".",
                    clLogWarning);
}

void TESP32DeviceStore::Save() {
    uESP32Paths::EnsureFolder(QFileInfo(FileName).absolutePath());
    keepDamagedFile();
    WriteFileAtomically(FileName, QByteArray::fromStdString(CompactJson(Document)), true);
    damaged = false;
}

int TESP32DeviceStore::Count() const {
    const auto it = Document.find("profiles");
    return (it != Document.end() && it->is_array()) ? static_cast<int>(it->size()) : 0;
}

bool TESP32DeviceStore::TryGetDevice(int index, TESP32Device& device) const {
    device = TESP32Device{};
    if (index < 0 || index >= Count()) return false;
    const Json& entry = Document["profiles"][static_cast<size_t>(index)];
    if (!entry.is_object()) return false;
    device = DeviceFromJson(&entry);
    return true;
}

TESP32Device TESP32DeviceStore::GetDevice(int index) const {
    TESP32Device d;
    TryGetDevice(index, d);
    return d;
}

int TESP32DeviceStore::IndexOfProfileId(const QString& id) const {
    const QString wanted = id.trimmed();
    if (wanted.isEmpty()) return -1;
    for (int i = 0; i < Count(); ++i) {
        const Json& entry = Document["profiles"][static_cast<size_t>(i)];
        if (!entry.is_object()) continue;
        if (stringMember(entry, "profile_id").trimmed().compare(wanted, Qt::CaseInsensitive) == 0) return i;
    }
    return -1;
}

bool TESP32DeviceStore::FindDevice(const QString& id, TESP32Device& device) const {
    const int i = IndexOfProfileId(id);
    if (i < 0) {
        device = TESP32Device{};
        return false;
    }
    return TryGetDevice(i, device);
}

void TESP32DeviceStore::SaveDevice(TESP32Device& device, int index) {
    if (device.ProfileId.trimmed().isEmpty()) device.ProfileId = NewProfileId(device.Name);
    if (index < 0 || index >= Count()) index = IndexOfProfileId(device.ProfileId);
    Json& profiles = Document["profiles"];
    if (index >= 0) profiles.erase(profiles.begin() + index);
    profiles.push_back(DeviceToJson(device));
}

void TESP32DeviceStore::DeleteDevice(int index) {
    if (index < 0 || index >= Count()) return;
    Json& profiles = Document["profiles"];
    profiles.erase(profiles.begin() + index);
}

QString TESP32DeviceStore::NewProfileId(const QString& boardName) const {
    QString slug;
    for (const char c : boardName.toUtf8()) {
        const char l = (c >= 'A' && c <= 'Z') ? char(c - 'A' + 'a') : c;
        if ((l >= '0' && l <= '9') || (l >= 'a' && l <= 'z'))
            slug += QChar(l);
        else if ((l == ' ' || l == '-' || l == '_') && !slug.endsWith('-'))
            slug += '-';
    }
    while (slug.endsWith('-')) slug.chop(1);
    if (slug.isEmpty()) slug = "profile";
    QString id;
    do {
        const QString stamp = QDateTime::currentDateTime().toString("yyyyMMddHHmmsszzz");
        const quint32 r = QRandomGenerator::global()->bounded(65536u);
        id = slug + "-" + stamp + "-" + QString("%1").arg(r, 4, 16, QChar('0')).toUpper();
    } while (IndexOfProfileId(id) >= 0);
    return id;
}

QString TESP32DeviceStore::DisplayName(const TESP32Device& d) {
    if (!d.Name.trimmed().isEmpty()) return d.Name.trimmed();
    if (!d.ProfileId.trimmed().isEmpty()) return d.ProfileId.trimmed();
    return "(unnamed profile)";
}

QString TESP32DeviceStore::Description(const TESP32Device& d) {
    return "Profile ID: " + d.ProfileId + " | Chip: " + d.Chip + " | Last COM: " + d.LastComPort;
}

bool TESP32DeviceStore::IsDeviceValid(const TESP32Device& d) {
    return !d.Name.trimmed().isEmpty() && !d.Chip.trimmed().isEmpty();
}

Json TESP32DeviceStore::DeviceToJson(const TESP32Device& d) {
    Json o = Json::object();
    o["profile_id"] = utf8(d.ProfileId.trimmed());
    o["name"] = utf8(d.Name);
    o["last_com_port"] = utf8(d.LastComPort);
    o["chip"] = utf8(d.Chip);
    o["flash_size"] = utf8(d.FlashSize);
    o["source_hw_profile"] = utf8(d.SourceHwProfile);
    Json config = d.Config.trimmed().isEmpty() ? Json(nullptr) : JsonReader::ParseOrDiscarded<Json>(d.Config.toUtf8(), JsonReader::Settings);
    o["config"] = (config.is_discarded() || config.is_null()) ? Json::object() : config;
    return o;
}

TESP32Device TESP32DeviceStore::DeviceFromJson(const Json* object) {
    TESP32Device d;
    if (!object || !object->is_object()) return d;
    QString* fields[] = {&d.ProfileId, &d.Name, &d.LastComPort, &d.Chip, &d.FlashSize, &d.SourceHwProfile};
    for (size_t i = 0; i < std::size(kProfileKeys); ++i) *fields[i] = stringMember(*object, kProfileKeys[i]);
    d.ProfileId = d.ProfileId.trimmed();
    const auto it = object->find("config");
    if (it != object->end()) d.Config = QString::fromStdString(CompactJson(*it));
    return d;
}

namespace uESP32DeviceStore {
std::int32_t ProfileAudioSampleRate(const QString& projectFolder, const QString& profileId, std::int32_t defaultRate) {
    if (profileId.trimmed().isEmpty()) return defaultRate;
    TESP32DeviceStore store(uESP32Paths::DeviceProfilesFile(projectFolder));
    TESP32Device d;
    if (!loadStore(projectFolder, store) || !store.FindDevice(profileId, d)) return defaultRate;
    const Json config = parseObject(d.Config);
    if (!config.is_object()) return defaultRate;
    const auto audio = config.find("audio");
    if (audio == config.end() || !audio->is_object()) return defaultRate;
    const auto rate = audio->find("sample_rate");
    if (rate == audio->end() || !rate->is_number()) return defaultRate;
    const double v = rate->get<double>();
    return (v == 22050 || v == 44100) ? static_cast<std::int32_t>(v) : defaultRate;
}

bool ReadI2CBus(const QString& configJson, TESP32I2CBus& bus) {
    bus = TESP32I2CBus{};
    const Json config = parseObject(configJson);
    if (!config.is_object()) return false;
    const auto i2c = config.find("i2c");
    if (i2c == config.end() || !i2c->is_object()) return false;
    auto number = [&](const char* key, std::int32_t fallback) {
        const auto it = i2c->find(key);
        if (it == i2c->end() || !it->is_number()) return fallback;
        const double v = it->get<double>();
        return (v >= INT32_MIN && v <= INT32_MAX) ? static_cast<std::int32_t>(v) : fallback;
    };
    bus.Port = number("port", 0);
    bus.Sda = number("sda", -1);
    bus.Scl = number("scl", -1);
    bus.Freq = number("freq", 400000);
    if (bus.Port < 0 || bus.Port > 1) bus.Port = 0;
    if (bus.Freq < 1) bus.Freq = 400000;
    return bus.Sda >= 0 && bus.Scl >= 0;
}

bool I2CBusFromDevice(const TESP32Device& device, TESP32I2CBus& bus) {
    const bool usable = ReadI2CBus(device.Config, bus);
    bus.ProfileId = device.ProfileId;
    bus.ProfileName = device.Name;
    bus.Chip = device.Chip;
    return usable;
}

bool I2CBusForProfile(const QString& projectFolder, const QString& profileId, TESP32I2CBus& bus) {
    bus = TESP32I2CBus{};
    if (projectFolder.trimmed().isEmpty() || profileId.trimmed().isEmpty()) return false;
    TESP32DeviceStore store(uESP32Paths::DeviceProfilesFile(projectFolder));
    TESP32Device d;
    if (!loadStore(projectFolder, store) || !store.FindDevice(profileId, d)) return false;
    if (!I2CBusFromDevice(d, bus)) {
        bus = TESP32I2CBus{};
        return false;
    }
    return true;
}

bool FindI2CBusForChip(const QString& projectFolder, const QString& activeProfileId, const QString& chip,
                       TESP32I2CBus& bus) {
    bus = TESP32I2CBus{};
    if (projectFolder.trimmed().isEmpty()) return false;
    TESP32DeviceStore store(uESP32Paths::DeviceProfilesFile(projectFolder));
    if (!loadStore(projectFolder, store)) return false;
    TESP32Device active;
    if (store.FindDevice(activeProfileId, active) && active.Chip.compare(chip, Qt::CaseInsensitive) == 0) {
        if (I2CBusFromDevice(active, bus)) return true;
        bus = TESP32I2CBus{};
        return false;
    }
    for (int i = 0; i < store.Count(); ++i) {
        TESP32Device d;
        if (!store.TryGetDevice(i, d) || d.Chip.compare(chip, Qt::CaseInsensitive) != 0) continue;
        if (I2CBusFromDevice(d, bus)) return true;
    }
    bus = TESP32I2CBus{};
    return false;
}

namespace {
// A tft without "second_core" on a bus that runs the display from the second
// core means "second_core": true.
void fillSecondCore(Json& config) {
    if (!config.is_object()) return;
    const auto tft = config.find("tft");
    if (tft == config.end() || !tft->is_object() || tft->contains("second_core")) return;
    const auto bus = tft->find("bus");
    const std::string busText = (bus != tft->end() && bus->is_string()) ? bus->get<std::string>() : std::string();
    if (busText != "mipi_dsi" && busText != "rgb") (*tft)["second_core"] = true;
}

bool deepEqual(const Json& a, const Json& b) {
    if (a.type() != b.type()) return false;
    if (a.is_object()) {
        if (a.size() != b.size()) return false;
        for (auto it = a.begin(); it != a.end(); ++it) {
            const auto other = b.find(it.key());
            if (other == b.end() || !deepEqual(*it, *other)) return false;
        }
        return true;
    }
    if (a.is_array()) {
        if (a.size() != b.size()) return false;
        for (size_t i = 0; i < a.size(); ++i)
            if (!deepEqual(a[i], b[i])) return false;
        return true;
    }
    return CompactJson(a) == CompactJson(b);
}
}  // namespace

bool DevicesEqual(const TESP32Device& a, const TESP32Device& b) {
    if (a.ProfileId.compare(b.ProfileId, Qt::CaseInsensitive) != 0 || a.Name != b.Name ||
        a.LastComPort != b.LastComPort || a.Chip != b.Chip || a.FlashSize != b.FlashSize ||
        a.SourceHwProfile != b.SourceHwProfile)
        return false;
    const QString ta = a.Config.trimmed(), tb = b.Config.trimmed();
    if (ta == tb) return true;
    if (ta.isEmpty() || tb.isEmpty()) return false;
    Json ja = JsonReader::ParseOrDiscarded<Json>(ta.toUtf8(), JsonReader::Settings);
    Json jb = JsonReader::ParseOrDiscarded<Json>(tb.toUtf8(), JsonReader::Settings);
    if (ja.is_discarded() || jb.is_discarded()) return false;
    fillSecondCore(ja);
    fillSecondCore(jb);
    return deepEqual(ja, jb);
}

namespace {
// The shell's view of the store: the target button and the build target.
class TShellDeviceStore : public IESP32DeviceStore {
public:
    void Load(const QString& projectFolder) override {
        devices.clear();
        if (projectFolder.trimmed().isEmpty()) return;
        TESP32DeviceStore store(uESP32Paths::DeviceProfilesFile(projectFolder));
        store.Load();
        for (int i = 0; i < store.Count(); ++i) {
            const TESP32Device d = store.GetDevice(i);
            devices.push_back(TESP32Profile{d.ProfileId, d.Name, d.Chip, d.LastComPort, d.FlashSize});
        }
    }
    const std::vector<TESP32Profile>& Devices() const override { return devices; }
    QString DisplayName(const TESP32Profile& p) const override {
        TESP32Device d;
        d.ProfileId = p.ProfileID;
        d.Name = p.Name;
        return TESP32DeviceStore::DisplayName(d);
    }

private:
    std::vector<TESP32Profile> devices;
};
}  // namespace

void InstallShellDeviceStore() {
    SetDeviceStoreFactory([] { return std::make_unique<TShellDeviceStore>(); });
}
}  // namespace uESP32DeviceStore
