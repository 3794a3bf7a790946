/*
 * Holds the ribbon's contents and the rules behind its buttons as plain data, without touching a
 * widget. A fixed table describes tabs, groups and buttons, and a second one maps the run state to
 * enabled and pressed flags. The build target is worked out from the manager's TargetID:
 * ResolveBuildTarget looks the board up in a device store, and TargetButtonFor turns the outcome
 * into caption, hint and image. TargetMenuEntries offers the choices and ApplyBuildTarget writes
 * the chosen one back to the manager. Each function that needs boards creates and loads its own
 * store, so no board list is kept between calls.
 */
#include "shell/uRibbonModel.h"
#include "shell/uHostNames.h"

#include "shell/uIdeSubsystem.h"

#include <QDir>
#include <QFileInfo>

namespace {
struct TStateRow {
    // Enabled: 0 off, 1 on, 2 when a project is loaded. Pressed: -1 unchanged.
    signed char Enabled[4];
    // For the run states 0 to 3 as well: 0 releases the button, 1 presses it.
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

// Stands in when no factory is installed. It has no devices, so every board lookup fails and the
// target menu lists no boards.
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

// A port counts as absent when it is empty or reads "None" in any case. Callers trim stored ports
// first, since blanks are not ignored here.
bool isNoPort(const QString& port) { return port.isEmpty() || port.compare("None", Qt::CaseInsensitive) == 0; }
}  // namespace

// Built once on the first call and shared by reference afterwards. The separator is an entry with
// an empty command ID and -1 as its last value, so code walking the table has to expect both.
const std::vector<TRibbonTab>& RibbonTable() {
    using namespace uCommandIds;
    static const std::vector<TRibbonTab> tabs = {
        {"Home",
         {{"Project",
           {{New, "SpkLargeButton4", "New", 3}, {Open, "SpkLargeButton1", "Open", 0},
            {Save, "SpkLargeButton2", "Save", 1}, {Close, "SpkLargeButton3", "Close", 2}}},
          {"View",
           {{Explorer, "SpkLargeButton5", "Explorer", 4}, {Code, "SpkLargeButton6", "Code", 5},
            {Images, "SpkLargeButton7", "Images", 6}, {Sprites, "SpkLargeButton8", "Sprites", 7},
            {TileMap, "SpkLargeButton19", "TileMap", 19}, {Scenes, "SpkLargeButton32", "Scenes", 33},
            {Music, "SpkLargeButton30", "Music", 20}, {"", "SpkLargeButton11", "Separator", -1},
            {Output, "SpkLargeButton9", "Output", 8}, {Errors, "SpkLargeButton10", "Errors", 9},
            {Git, "SpkLargeButton18", "Git", 21}, {I2CController, "SpkLargeButton17", "I2C Controller", 29},
            {TaskList, "SpkLargeButton27", "Task List", 23}}}}},
        {"Build",
         {{"Target", {}},
          {"Compiler",
           {{Compile, "SpkLargeButton12", "Compile", 12}, {Run, "SpkLargeButton13", "Run", 13},
            {Stop, "SpkLargeButton14", "Stop", 14}}},
          {"Debug",
           {{Debug, "SpkLargeButton21", "Debug", 26}, {StepOver, "SpkLargeButton22", "Step Over", 15},
            {StepInto, "SpkLargeButton23", "Step Into", 16}, {Continue, "SpkLargeButton24", "Continue", 17},
            {Watch, "SpkLargeButton26", "Watch", 22}, {GpioSim, "SpkLargeButton28", "GPIO Sim", 28}}},
          {"Publish", {{BuildNative, "SpkLargeButton31", "Build Native", 34}}}}},
        {"Config",
         {{"Platform", {{Windows, "SpkLargeButton25", uHostNames::HostText, 25}, {ESP32, "SpkLargeButton20", "ESP32", 30}}},
          {"IDE",
           {{Settings, "SpkLargeButton15", "Settings", 10}, {About, "SpkLargeButton16", "About", 11},
            {Updates, "SpkLargeButton29", "Updates", 24}}}}},
    };
    return tabs;
}

QString RunButtonCommandId(TRunButton button) {
    using namespace uCommandIds;
    // Indexed by TRunButton, so the order must follow the enum, as must the rows of StateTable.
    // The last button has no command and yields an empty string, as does a value out of range.
    static const char* const ids[int(TRunButton::Count)] = {Compile,  Run,      Stop,        Debug,    StepOver, StepInto,
                                                            Continue, Watch,    BuildNative, BuildRun, Target,   ""};
    const int i = int(button);
    return i >= 0 && i < int(TRunButton::Count) ? QString(ids[i]) : QString();
}

// Works column by column through StateTable. For Compile, state 0 gives Enabled 2, so the button
// follows projectLoaded, and it is released; state 1 disables it and, with Pressed -1, leaves the
// pressed flag as it was; state 2 presses it. A state outside 0 to 3 changes nothing.
void ApplyRunState(TRunButtons& buttons, int state, bool projectLoaded) {
    if (state < 0 || state > 3) return;
    for (int i = 0; i < int(TRunButton::Count); ++i) {
        const TStateRow& row = StateTable[i];
        const int e = row.Enabled[state];
        buttons[i].Enabled = e == 2 ? projectLoaded : e == 1;
        if (row.Pressed[state] >= 0) buttons[i].Pressed = row.Pressed[state] == 1;
    }
}

// A name and a folder are not enough: the folder must exist on disk at the time of the call, so a
// project whose directory has vanished no longer counts as loaded.
bool IsProjectLoaded(const TProjectManager* manager) {
    return manager && !manager->ProjectName.isEmpty() && !manager->ProjectFolder.isEmpty() &&
           QFileInfo(manager->ProjectFolder).isDir();
}

// The ID has to match exactly, case included. The pointer leads into the store's own list, so it
// must not be used after the store is gone or loaded again.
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

// Reduces spellings to one key: " ESP32-S3" and "esp32_s3" both become "esp32s3". Whatever is not
// one of the three listed variants, an empty string included, comes back as "esp32", so the result
// is never empty. TargetButtonFor depends on that to tell a board from the host.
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

// False means that the board profile cannot be reached. For the host it returns true with an empty
// Chip, which marks "no board" for the callers. The target is reset first, so nothing from an
// earlier call survives.
bool ResolveBuildTarget(const TProjectManager* manager, TResolvedTarget& target, const TSelectedPort& boardWindowPort) {
    target = TResolvedTarget{};
    target.Caption = uHostNames::HostTarget();
    if (!manager || IsWindowsTarget(manager->TargetID)) return true;
    if (!IsProjectLoaded(manager)) return false;
    auto store = CreateDeviceStore();
    store->Load(manager->ProjectFolder);
    const TESP32Profile* profile = store->FindDevice(manager->TargetID);
    if (!profile) return false;
    target.Chip = NormalizeChip(profile->Chip);
    target.Caption = store->DisplayName(*profile);
    QString port;
    // A port supplied by the callback wins; the profile's last port is used only if there is no
    // callback or it returns false. A callback that returns true with "None" therefore ends in an
    // empty port, without the fallback.
    if (!(boardWindowPort && boardWindowPort(port))) port = profile->LastComPort.trimmed();
    target.Port = isNoPort(port) ? QString() : port;
    QString flash = profile->FlashSize.trimmed();
    flash.remove(' ');
    // "8 MB" loses its blank and is accepted as "8MB". Any other size leaves FlashSize at its
    // default.
    if (flash == "4MB" || flash == "8MB" || flash == "16MB") target.FlashSize = flash;
    return true;
}

// Sets board in every case, false when ok is false. An ESP32-S3 on port COM5 gives the caption
// "Target: ESP32-S3" and its profile's caption followed by " (COM5)" as the hint. nativeToolFound
// matters for the host only.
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
                                           : uHostNames::Host();
    b.Caption = "Target: " + name;
    if (!board) {
        b.Image = 32;
        b.Hint = nativeToolFound ? uHostNames::HostTarget() + " native executable" : uHostNames::HostVM();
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

// Fills ids in step with the menu: the last value of a board entry is its index in ids. The host
// carries -1 and the board manager -2; separators carry 0, the same as the first board, and are
// told apart by their "-" text.
std::vector<TTargetMenuEntry> TargetMenuEntries(const TProjectManager* manager, QStringList& ids) {
    std::vector<TTargetMenuEntry> entries;
    ids.clear();
    const bool isWindows = !manager || IsWindowsTarget(manager->TargetID);
    entries.push_back({uHostNames::HostTarget(), isWindows, -1});
    if (IsProjectLoaded(manager)) {
        auto store = CreateDeviceStore();
        store->Load(manager->ProjectFolder);
        if (!store->Devices().empty()) entries.push_back({"-", false, 0});
        for (const TESP32Profile& p : store->Devices()) {
            // Skipped profiles take no index. If the second of three is invalid, the third gets 1,
            // so these numbers must be looked up in ids and not in the store's list.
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

// An empty id selects the host, stored as "windows", the value IsWindowsTarget recognises.
// TargetID is set in every case with a manager; true is returned only if the board differs from
// the active profile.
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
    // The profile ID and chip are copied together and only if the board is found, so the pair
    // always describes one profile.
    if (const TESP32Profile* p = store->FindDevice(id)) {
        manager->ActiveESP32ProfileID = p->ProfileID;
        manager->ActiveESP32Chip = p->Chip;
    }
    return true;
}
