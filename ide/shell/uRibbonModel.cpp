#include "shell/uRibbonModel.h"

#include <QDir>
#include <QFileInfo>

namespace {
struct TStateRow {
    // Enabled: 0 off, 1 on, 2 when a project is loaded. Pressed: -1 unchanged.
    signed char Enabled[4];
    signed char Pressed[4];
};
// Columns are the run states 0..3.
const TStateRow StateTable[int(TRunButton::Count)] = {
    {{2, 0, 0, 0}, {0, -1, 1, 0}},    // Compile
    {{2, 0, 0, 0}, {0, 1, 0, 0}},     // Run
    {{0, 1, 0, 1}, {-1, -1, -1, -1}}, // Stop
    {{2, 0, 0, 0}, {0, 0, 0, 1}},     // Debug
    {{0, 0, 0, 1}, {-1, -1, -1, -1}}, // Step Over
    {{0, 0, 0, 1}, {-1, -1, -1, -1}}, // Step Into
    {{0, 0, 0, 1}, {-1, -1, -1, -1}}, // Continue
    {{1, 1, 0, 1}, {-1, -1, -1, -1}}, // Watch
    {{2, 0, 0, 0}, {0, -1, -1, -1}},  // Build Native
    {{2, 0, 0, 0}, {-1, -1, -1, -1}}, // Build + Run
    {{1, 0, 0, 0}, {-1, -1, -1, -1}}, // target
    {{2, 0, 0, 0}, {-1, -1, -1, -1}}, // Line numbers
};

class TEmptyDeviceStore : public IESP32DeviceStore {
public:
    void Load(const QString&) override {}
    const std::vector<TESP32Profile>& Devices() const override { return devices; }

private:
    std::vector<TESP32Profile> devices;
};

TDeviceStoreFactory& storeFactory() {
    static TDeviceStoreFactory factory;
    return factory;
}

bool isNoPort(const QString& port) { return port.isEmpty() || port.compare("None", Qt::CaseInsensitive) == 0; }
}  // namespace

void ApplyRunState(TRunButtons& buttons, int state, bool projectLoaded) {
    if (state < 0 || state > 3) return;
    for (int i = 0; i < int(TRunButton::Count); ++i) {
        const TStateRow& row = StateTable[i];
        const int e = row.Enabled[state];
        buttons[i].Enabled = e == 2 ? projectLoaded : e == 1;
        if (row.Pressed[state] >= 0) buttons[i].Pressed = row.Pressed[state] == 1;
    }
}

bool IsProjectLoaded(const TProjectManager* manager) {
    return manager && !manager->ProjectName.isEmpty() && !manager->ProjectFolder.isEmpty() &&
           QFileInfo(manager->ProjectFolder).isDir();
}

const TESP32Profile* IESP32DeviceStore::FindDevice(const QString& id) const {
    for (const TESP32Profile& p : Devices()) {
        if (p.ProfileID == id) return &p;
    }
    return nullptr;
}

bool IESP32DeviceStore::IsDeviceValid(const TESP32Profile& profile) {
    return !profile.Name.trimmed().isEmpty() && !profile.Chip.trimmed().isEmpty();
}

void SetDeviceStoreFactory(TDeviceStoreFactory factory) { storeFactory() = std::move(factory); }

std::unique_ptr<IESP32DeviceStore> CreateDeviceStore() {
    if (storeFactory()) return storeFactory()();
    return std::make_unique<TEmptyDeviceStore>();
}

QString NormalizeChip(const QString& chip) {
    QString c = chip.trimmed().toLower();
    c.remove('-');
    c.remove('_');
    c.remove(' ');
    if (c == "esp32s3" || c == "esp32p4" || c == "esp32s31") return c;
    return "esp32";
}

bool IsWindowsTarget(const QString& targetId) {
    return targetId.trimmed().isEmpty() || targetId.compare("windows", Qt::CaseInsensitive) == 0;
}

bool ResolveBuildTarget(const TProjectManager* manager, TResolvedTarget& target, const TSelectedPort& boardWindowPort) {
    target = TResolvedTarget{};
    target.Caption = "Windows x64";
    if (!manager || IsWindowsTarget(manager->TargetID)) return true;
    if (!IsProjectLoaded(manager)) return false;
    auto store = CreateDeviceStore();
    store->Load(manager->ProjectFolder);
    const TESP32Profile* profile = store->FindDevice(manager->TargetID);
    if (!profile) return false;
    target.Chip = NormalizeChip(profile->Chip);
    target.Caption = store->DisplayName(*profile);
    QString port;
    if (!(boardWindowPort && boardWindowPort(port))) port = profile->LastComPort.trimmed();
    target.Port = isNoPort(port) ? QString() : port;
    QString flash = profile->FlashSize.trimmed();
    flash.remove(' ');
    if (flash == "4MB" || flash == "8MB" || flash == "16MB") target.FlashSize = flash;
    return true;
}

TButtonText TargetButtonFor(bool ok, const TResolvedTarget& target, bool nativeToolFound, bool& board) {
    TButtonText b;
    if (!ok) {
        board = false;
        return {"Target: (missing)", "The board profile of this project is gone. Pick another target.", 18};
    }
    board = !target.Chip.isEmpty();
    const QString& c = target.Chip;
    const QString name = c == "esp32s3"    ? "ESP32-S3"
                         : c == "esp32p4"  ? "ESP32-P4"
                         : c == "esp32s31" ? "ESP32-S31"
                         : c == "esp32"    ? "ESP32"
                                           : "Windows";
    b.Caption = "Target: " + name;
    if (!board) {
        b.Image = 32;
        b.Hint = nativeToolFound ? "Windows x64 native executable" : "Windows VM";
    } else {
        b.Image = 18;
        b.Hint = target.Caption;
        if (!target.Port.isEmpty()) b.Hint += " (" + target.Port + ")";
    }
    return b;
}

TButtonText BuildRunButtonFor(bool board) {
    if (board) return {"Build + Flash", "Build the native firmware and write it to the board", 36};
    return {"Build + Run", "Build the native executable and launch it", 13};
}

std::vector<TTargetMenuEntry> TargetMenuEntries(const TProjectManager* manager, QStringList& ids) {
    std::vector<TTargetMenuEntry> entries;
    ids.clear();
    const bool isWindows = !manager || IsWindowsTarget(manager->TargetID);
    entries.push_back({"Windows x64", isWindows, -1});
    if (IsProjectLoaded(manager)) {
        auto store = CreateDeviceStore();
        store->Load(manager->ProjectFolder);
        if (!store->Devices().empty()) entries.push_back({"-", false, 0});
        for (const TESP32Profile& p : store->Devices()) {
            if (!IESP32DeviceStore::IsDeviceValid(p)) continue;
            QString text = store->DisplayName(p) + "   " + p.Chip;
            const QString port = p.LastComPort.trimmed();
            if (!isNoPort(port)) text += " - " + port;
            const bool checked = !isWindows && p.ProfileID.compare(manager->TargetID, Qt::CaseInsensitive) == 0;
            ids << p.ProfileID;
            entries.push_back({text, checked, int(ids.size()) - 1});
        }
    }
    entries.push_back({"-", false, 0});
    entries.push_back({"Manage boards...", false, -2});
    return entries;
}

bool ApplyBuildTarget(TProjectManager* manager, const QString& id) {
    if (!manager) return false;
    if (id.isEmpty()) {
        manager->TargetID = "windows";
        return false;
    }
    manager->TargetID = id;
    if (manager->ActiveESP32ProfileID == id) return false;
    auto store = CreateDeviceStore();
    store->Load(manager->ProjectFolder);
    if (const TESP32Profile* p = store->FindDevice(id)) {
        manager->ActiveESP32ProfileID = p->ProfileID;
        manager->ActiveESP32Chip = p->Chip;
    }
    return true;
}
