// What the main window's ribbon shows, computed without a window: the build
// and debug buttons of each run state, and the build target (the Windows VM or
// one of the project's board profiles) with its button and drop-down menu.
#pragma once

#include "shell/uProjectManager.h"

#include <QString>
#include <QStringList>
#include <array>
#include <functional>
#include <memory>
#include <vector>

// 0 idle, 1 program running, 2 building, 3 debugging.
enum TRunState : int { rsIdle = 0, rsRunning = 1, rsBuilding = 2, rsDebugging = 3 };

enum class TRunButton : int {
    Compile, Run, Stop, Debug, StepOver, StepInto, Continue, Watch, BuildNative, BuildRun, Target, LineNumbers, Count
};
struct TRunButtonStatus {
    bool Enabled = false;
    bool Pressed = false;
};
using TRunButtons = std::array<TRunButtonStatus, int(TRunButton::Count)>;

// The ribbon as data: its tabs, their panes and, in each pane, the commands by
// id in their order, each with the button's component name, caption and image
// (an index into the large button images; -1 a separator). The main window
// builds the ribbon from this table and the registered commands; an entry
// whose command nobody registers answers that it is not built yet.
struct TRibbonEntry {
    const char* CommandId;  // empty for a separator
    const char* Name;
    const char* Caption;
    int Image;
};
struct TRibbonPane {
    const char* Caption;
    std::vector<TRibbonEntry> Entries;
};
struct TRibbonTab {
    const char* Caption;
    std::vector<TRibbonPane> Panes;
};
const std::vector<TRibbonTab>& RibbonTable();
// The command id of a button of the run-state table; empty for the line
// numbers box, which is no command.
QString RunButtonCommandId(TRunButton button);

// Sets the buttons for a state; a state outside 0..3 changes nothing. A pressed
// look that the state does not mention stays as it was.
void ApplyRunState(TRunButtons& buttons, int state, bool projectLoaded);

// True when the project has a name and a folder that exists.
bool IsProjectLoaded(const TProjectManager* manager);

// One board profile of the project's device store.
struct TESP32Profile {
    QString ProfileID, Name, Chip, LastComPort, FlashSize;
};

// The project's device store (device_profiles.json of Config/ESP32); the board
// tools provide it. Until they do, the stand-in holds no profile, so a project
// whose target names a board shows it as missing.
class IESP32DeviceStore {
public:
    virtual ~IESP32DeviceStore() = default;
    // A store that fails to load behaves as an empty one.
    virtual void Load(const QString& projectFolder) = 0;
    virtual const std::vector<TESP32Profile>& Devices() const = 0;
    virtual QString DisplayName(const TESP32Profile& profile) const { return profile.Name; }
    const TESP32Profile* FindDevice(const QString& id) const;
    static bool IsDeviceValid(const TESP32Profile& profile);
};
using TDeviceStoreFactory = std::function<std::unique_ptr<IESP32DeviceStore>()>;
void SetDeviceStoreFactory(TDeviceStoreFactory factory);  // empty: the stand-in
std::unique_ptr<IESP32DeviceStore> CreateDeviceStore();

// "esp32", "esp32s3", "esp32p4" or "esp32s31".
QString NormalizeChip(const QString& chip);
// An empty (or spaces only) target or "windows" in any case is the Windows VM.
bool IsWindowsTarget(const QString& targetId);

struct TResolvedTarget {
    QString Chip, Port, FlashSize, Caption;
};
// The port the board window has selected, when it is open.
using TSelectedPort = std::function<bool(QString& port)>;
bool ResolveBuildTarget(const TProjectManager* manager, TResolvedTarget& target,
                        const TSelectedPort& boardWindowPort = nullptr);

struct TButtonText {
    QString Caption, Hint;
    int Image = 0;
};
// The target button after a resolution (ok is its result); board is set to
// whether the target is a board.
TButtonText TargetButtonFor(bool ok, const TResolvedTarget& target, bool nativeToolFound, bool& board);
TButtonText BuildRunButtonFor(bool board);

struct TTargetMenuEntry {
    QString Text;  // "-" is a separator
    bool Checked = false;
    int Tag = 0;   // -1 Windows, -2 manage boards, else an index into the ids
};
// The target menu's entries; ids receives the profile ids in menu order.
std::vector<TTargetMenuEntry> TargetMenuEntries(const TProjectManager* manager, QStringList& ids);

// Makes the target the profile (or, for an empty id, the Windows VM). True
// when the board's active profile changed, so the board window must reload.
bool ApplyBuildTarget(TProjectManager* manager, const QString& id);
