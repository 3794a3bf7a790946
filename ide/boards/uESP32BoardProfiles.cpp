// The project's boards as ESP32 Tools edits them: the device list's
// selection, the default board, copies and removals, and what counts as
// saved (the snapshot of the configuration document at the last load or save).
#include "boards/uESP32Board.h"

#include "boards/uESP32ChipInfo.h"
#include "boards/uESP32Paths.h"
#include "shell/IdeServices.h"
#include "shell/uProjectManager.h"
#include "shell/uProjectOpen.h"
#include "shell/uPrompts.h"
#include "shell/JsonReader.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

using Json = nlohmann::ordered_json;
using namespace uESP32ChipInfo;

namespace {
// Clears Loading on every way out.
class TLoadingScope {
public:
    // Remembers the previous value, so scopes can nest: an inner scope entered with Loading true
    // puts back true, and the outer one then puts back false.
    explicit TLoadingScope(bool& flag) : flag(flag), was(flag) { flag = true; }
    ~TLoadingScope() { flag = was; }
    TLoadingScope(const TLoadingScope&) = delete;
    TLoadingScope& operator=(const TLoadingScope&) = delete;

private:
    // A reference to the caller's flag, which has to outlive the scope.
    bool& flag;
    bool was;
};

// Ids match regardless of case and surrounding blanks: " AB1" equals "ab1". Two empty ids also
// match, so callers check for empty where that matters.
bool sameId(const QString& a, const QString& b) { return a.trimmed().compare(b.trimmed(), Qt::CaseInsensitive) == 0; }

// Every path of the board tools lies in the project's folder.
}  // namespace

bool TBoardTools::GetSelectedDevice(TESP32Device& device) {
    return !SelectedProfileId.isEmpty() && DeviceStore().FindDevice(SelectedProfileId, device);
}

// Builds a device record from the current settings without storing it. An empty SelectedProfileId
// gives a record without an id, which the callers save as a new device.
TESP32Device TBoardTools::DeviceFromControls() const {
    TESP32Device d;
    d.Name = DeviceName.trimmed();
    // With the chip "ESP32" an unnamed device becomes "ESP32 profile".
    if (d.Name.isEmpty()) d.Name = Settings.ComboBox1 + " profile";
    d.ProfileId = SelectedProfileId;
    d.LastComPort = Settings.cmbSelectComPort.trimmed();
    d.Chip = Settings.ComboBox1;
    d.FlashSize = Settings.cmbFlashSize;
    d.SourceHwProfile = SourceHwProfile;
    // When the controls hold no source profile, the stored one is carried over, so that saving an
    // existing device does not erase it.
    if (d.SourceHwProfile.isEmpty() && store && !SelectedProfileId.isEmpty()) {
        TESP32Device stored;
        if (store->FindDevice(SelectedProfileId, stored)) d.SourceHwProfile = stored.SourceHwProfile;
    }
    d.Config = QString::fromStdString(CompactJson(BuildConfigDocument()));
    return d;
}

// The reverse of DeviceFromControls. Empty fields of the device leave the current setting alone,
// and the order matters: the chip and its options first, then the configuration document, then the
// port and flash size.
void TBoardTools::ApplyDeviceToControls(const TESP32Device& device, bool markModified) {
    DeviceName = device.Name;
    SourceHwProfile = device.SourceHwProfile;
    if (!device.Chip.isEmpty()) {
        Settings.ComboBox1 = device.Chip;
        if (ProjectManager) ProjectManager->ActiveESP32Chip = Settings.ComboBox1;
        RefreshChipOptions();
    }
    if (!device.Config.trimmed().isEmpty()) {
        // A configuration that cannot be parsed costs a warning, not the load: the name, chip,
        // port and flash size are still applied.
        try {
            const Json config = JsonReader::Parse<Json>(device.Config.toUtf8(), JsonReader::Settings);
            if (config.is_object()) ApplyConfigDocument(config);
        } catch (const std::exception& e) {
            uOutputWin::Log("Warning: could not apply device profile config: " + QString::fromUtf8(e.what()),
                            clLogWarning);
        }
    }
    // Set after the document so that the device's own port and flash size win over what the
    // document may have put there.
    if (!device.LastComPort.isEmpty()) Settings.cmbSelectComPort = device.LastComPort;
    if (!device.FlashSize.isEmpty()) Settings.cmbFlashSize = device.FlashSize;
    DeviceDetails = TESP32DeviceStore::Description(device);
    if (markModified) MarkModified("Device profile loaded.");
    RefreshDeploySummary();
}

// Picks the board to show in this order: the project's active profile, else the first stored
// device, else a newly created default. The result then becomes the saved state.
void TBoardTools::LoadProjectDevices() {
    if (!ProjectIsOpen()) return;
    LoadedProjectFolder = ProjectManager->ProjectFolder;
    {
        // While Loading is set MarkModified and ChangeChip do nothing, so filling the controls
        // does not count as a user's edit.
        TLoadingScope loading(Loading);
        SelectProjectApplication();
        TESP32DeviceStore& devices = DeviceStore();
        const QString id = ProjectManager ? ProjectManager->ActiveESP32ProfileID.trimmed() : QString();
        SelectedProfileId.clear();
        DeviceDetails = "No device selected.";
        TESP32Device device;
        if (!id.isEmpty() && devices.FindDevice(id, device)) {
            SelectedProfileId = device.ProfileId;
            ApplyDeviceToControls(device, false);
        } else {
            if (!id.isEmpty())
                uOutputWin::Log("Warning: active ESP32 device profile not found in this project: " + id,
                                clLogWarning);
            if (devices.Count() == 0) {
                // The project's chip goes into the controls first because CreateDefaultProfile
                // builds its device from them.
                if (ProjectManager && !ProjectManager->ActiveESP32Chip.trimmed().isEmpty()) {
                    Settings.ComboBox1 = ProjectManager->ActiveESP32Chip;
                    RefreshChipOptions();
                }
                CreateDefaultProfile();
            } else if (devices.TryGetDevice(0, device)) {
                if (ProjectManager) {
                    // The fallback choice is written to the project at once, so the next load
                    // finds an active id that exists.
                    ProjectManager->ActiveESP32ProfileID = device.ProfileId;
                    ProjectManager->ActiveESP32Chip = device.Chip;
                    ProjectManager->SaveProject();
                }
                SelectedProfileId = device.ProfileId;
                ApplyDeviceToControls(device, false);
            }
        }
    }
    // Taken once the controls hold the chosen device; an earlier snapshot would make the freshly
    // loaded project look changed.
    MarkSaved();
    if (OnSettingsChanged) OnSettingsChanged();
    RefreshDeploySummary();
}

// Does nothing once the project has a device, so callers may call it without checking. Otherwise
// it stores the current settings as a new device and makes that the project's active one.
void TBoardTools::CreateDefaultProfile() {
    if (!ProjectIsOpen()) return;
    TESP32DeviceStore& devices = DeviceStore();
    if (devices.Count() > 0) return;
    QDir().mkpath(uESP32Paths::JoinPath(ProjectManager->ProjectFolder, "Config/ESP32"));
    DeviceName = "Default ESP32";
    SourceHwProfile.clear();
    // Has to be empty before DeviceFromControls runs, or the new device would take over the id of
    // the previous selection.
    SelectedProfileId.clear();
    TESP32Device d = DeviceFromControls();
    d.Name = "Default ESP32";
    if (d.Chip.trimmed().isEmpty()) d.Chip = ProjectManager->ActiveESP32Chip;
    // The index -1 stands for a new entry. The device goes in without an id, and the lines below
    // read the id from d, so they must stay after this call.
    devices.SaveDevice(d, -1);
    devices.Save();
    ProjectManager->ActiveESP32ProfileID = d.ProfileId;
    ProjectManager->ActiveESP32Chip = d.Chip;
    ProjectManager->SaveProject();
    SelectedProfileId = d.ProfileId;
    DeviceDetails = TESP32DeviceStore::Description(d);
    uOutputWin::Log("Default ESP32 device profile created for this project.", clBoardSilver);
}

// Changes memory alone: neither the device list nor the project file is written, and the hardware
// settings stay as they are for the user to adjust.
void TBoardTools::NewEmptyProfile() {
    SelectedProfileId.clear();
    DeviceName.clear();
    SourceHwProfile.clear();
    if (ProjectManager) ProjectManager->ActiveESP32ProfileID.clear();
    DeviceDetails = "New project device profile. Adjust hardware, then Save.";
    if (OnSettingsChanged) OnSettingsChanged();
    RefreshDeploySummary();
}

// An unknown id changes nothing. The choice is not written to the project file here; it is marked
// as modified, so it stays pending until SaveDeviceProfile, and answering No in
// ConfirmUnsavedChanges goes back to the saved board.
void TBoardTools::SelectDevice(const QString& profileId) {
    TESP32Device device;
    if (!DeviceStore().FindDevice(profileId, device)) return;
    SelectedProfileId = device.ProfileId;
    if (ProjectManager) {
        ProjectManager->ActiveESP32ProfileID = device.ProfileId;
        ProjectManager->ActiveESP32Chip = device.Chip;
    }
    ApplyDeviceToControls(device, true);
    // Reads the active profile id, so it comes after that has been set above.
    SyncBuildTarget();
    if (OnSettingsChanged) OnSettingsChanged();
}

void TBoardTools::ForgetDevice(const QString& profileId) {
    TESP32DeviceStore& devices = DeviceStore();
    const int index = devices.IndexOfProfileId(profileId);
    if (index < 0) return;
    // A copy taken before the deletion, because the id and the name are still needed below.
    const TESP32Device device = devices.GetDevice(index);
    devices.DeleteDevice(index);
    devices.Save();
    SelectedProfileId.clear();
    DeviceName.clear();
    DeviceDetails = "No device selected.";
    // The project file is rewritten just when it named the forgotten device as its active one.
    if (ProjectManager && sameId(device.ProfileId, ProjectManager->ActiveESP32ProfileID)) {
        ProjectManager->ActiveESP32ProfileID.clear();
        ProjectManager->SaveProject();
    }
    uOutputWin::Log("Device profile forgotten: " + TESP32DeviceStore::DisplayName(device), clBoardSilver);
    if (OnSettingsChanged) OnSettingsChanged();
    RefreshDeploySummary();
}

// The device is taken by value, so dropping its id leaves the caller's record untouched.
void TBoardTools::CopyProfileFrom(const QString& projectName, TESP32Device device) {
    TESP32DeviceStore& devices = DeviceStore();
    // Without this the copy would carry the id it had in the source project.
    device.ProfileId.clear();
    devices.SaveDevice(device, -1);
    devices.Save();
    {
        TLoadingScope loading(Loading);
        SelectedProfileId = device.ProfileId;
        ApplyDeviceToControls(device, false);
    }
    if (ProjectManager) {
        ProjectManager->ActiveESP32ProfileID = device.ProfileId;
        ProjectManager->ActiveESP32Chip = device.Chip;
    }
    // Stores the copy a second time, now from the controls and found by its new id, and also
    // writes the project file and boot.cfg. It throws EIdeError when the profile is not valid or
    // boot.cfg cannot be written.
    SaveDeviceProfile();
    uOutputWin::Log(QString("Device profile copied from %1: %2")
                        .arg(projectName, TESP32DeviceStore::DisplayName(device)),
                    clLogSuccess);
    if (OnSettingsChanged) OnSettingsChanged();
}

void TBoardTools::ChangeChip(const QString& chip) {
    // Changes made by the code that fills the controls are not the user's and are ignored.
    if (Loading) return;
    // Set before a default profile may be created, so that the profile is stored with the new
    // chip.
    Settings.ComboBox1 = chip;
    if (SelectedProfileId.isEmpty() && DeviceStore().Count() == 0) CreateDefaultProfile();
    if (ProjectManager) {
        ProjectManager->ActiveESP32Chip = chip;
        if (!SelectedProfileId.isEmpty()) ProjectManager->ActiveESP32ProfileID = SelectedProfileId;
    }
    RefreshChipOptions();
    MarkModified("Device profile MCU changed.");
    RefreshDeploySummary();
}

void TBoardTools::DeviceIdentityRead() {
    const QString id = Settings.EditMQTTID.trimmed();
    // The MQTT id follows the device id while it is empty or still the default; an id the user
    // chose is kept.
    if (id.isEmpty() || id == kDefaultDevId) Settings.EditMQTTID = Settings.EditDevID;
    MarkModified("Device identity read.");
    RefreshDeploySummary();
}

// The last reason given replaces earlier ones and is the one shown to the user.
void TBoardTools::MarkModified(const QString& reason) {
    if (Loading) return;
    Modified = true;
    ModifiedReason = reason;
}

// Makes the present controls and active profile the state that HasUnsavedChanges compares with and
// RevertToSavedProfile returns to. Call it after the controls have their final values.
void TBoardTools::MarkSaved() {
    SavedSnapshot = CurrentConfigText();
    SavedChip = Settings.ComboBox1;
    SavedProfileId = ProjectManager ? ProjectManager->ActiveESP32ProfileID : QString();
    SavedProjectFolder = ProjectIsOpen() ? ProjectManager->ProjectFolder : QString();
    // A forgotten project stays forgotten until a save or load happens with a project open.
    if (ProjectIsOpen()) ProjectForgotten = false;
    Modified = false;
    ModifiedReason.clear();
}

void TBoardTools::ForgetProject() {
    {
        TLoadingScope loading(Loading);
        SetDefaultConfig();
        SelectProjectApplication();
    }
    SelectedProfileId.clear();
    LoadedProjectFolder.clear();
    DeviceName.clear();
    SourceHwProfile.clear();
    DeviceDetails = "No device selected.";
    MarkSaved();
    // These two lines come after MarkSaved, which would undo both if the project still counts as
    // open: it stores the folder and resets ProjectForgotten.
    SavedProjectFolder.clear();
    ProjectForgotten = true;
    if (OnSettingsChanged) OnSettingsChanged();
}

// Settings of a project that is no longer the open one are not this
// project's to save: a save would write them (and the project file) into
// whatever the project manager names now.
bool TBoardTools::HasUnsavedChanges() const {
    if (ProjectForgotten) return false;
    if (!SavedProjectFolder.isEmpty() && (!ProjectIsOpen() || ProjectManager->ProjectFolder != SavedProjectFolder))
        return false;
    // Either sign is enough. The flag catches reported changes such as another board being
    // selected, the text comparison catches edits that were never reported. An unreported edit
    // that is typed back to its old value counts as no change.
    return Modified || CurrentConfigText() != SavedSnapshot;
}

QString TBoardTools::UnsavedChangesReason() const {
    // An empty text means there is nothing to save; AddBoardFromHardwareProfile relies on this and
    // uses the result directly as its error.
    if (!HasUnsavedChanges()) return {};
    if (!ModifiedReason.isEmpty())
        return "ESP32 Tools has changes that are not saved (" + ModifiedReason +
               "): the user has to save or discard them there first.";
    return "ESP32 Tools has changes that are not saved: the user has to save or discard them there first.";
}

// Writes the controls to the device list, the project file and boot.cfg, in that order, and throws
// EIdeError on failure. The new snapshot is taken last, so a failed save does not pass for a saved
// one.
void TBoardTools::SaveDeviceProfile() {
    // Runs before DeviceFromControls because that call puts the settings into the configuration
    // document.
    uESP32Display::PrepareForDocument(Settings.Display, Settings.ComboBox1);
    TESP32DeviceStore& devices = DeviceStore();
    if (SelectedProfileId.isEmpty()) CreateDefaultProfile();
    // Looked up after a default profile may have been created, since that sets SelectedProfileId.
    // If there is still no selection, as after NewEmptyProfile in a project with boards, -1 adds a
    // new device.
    const int index = SelectedProfileId.isEmpty() ? -1 : devices.IndexOfProfileId(SelectedProfileId);
    TESP32Device device = DeviceFromControls();
    // Checked before the record reaches the store, so an invalid profile does not overwrite the
    // stored one.
    if (!TESP32DeviceStore::IsDeviceValid(device))
        throw EIdeError("The active ESP32 device profile is not valid.");
    devices.SaveDevice(device, index);
    devices.Save();
    SelectedProfileId = device.ProfileId;
    DeviceDetails = TESP32DeviceStore::Description(device);
    uOutputWin::Log("Device profile saved: " + TESP32DeviceStore::DisplayName(device), clLogSuccess);
    if (ProjectManager) {
        ProjectManager->ActiveESP32ProfileID = device.ProfileId;
        ProjectManager->ActiveESP32Chip = device.Chip;
        // Before SaveProject, so that a changed target is written in the same save.
        SyncBuildTarget();
        ProjectManager->SaveProject();
    }
    if (!WriteDeployConfig()) throw EIdeError("Could not generate boot.cfg from the active ESP32 device profile.");
    MarkSaved();
    RefreshDeploySummary();
}

// True means the caller may go on: nothing was pending, the save worked, or the user discarded the
// changes. Cancel and a failed save give false.
bool TBoardTools::ConfirmUnsavedChanges() {
    if (!HasUnsavedChanges()) return true;
    const QString text = "The ESP32 configuration has unsaved changes.\r\n" +
                         (ModifiedReason.isEmpty() ? QString("Configuration changed.") : ModifiedReason) +
                         "\r\n\r\nSave changes before closing?";
    switch (uPrompts::AskYesNoCancel("ESP32 Tools", text)) {
    case uPrompts::TAnswer::Yes:
        try {
            SaveDeviceProfile();
        } catch (const std::exception& e) {
            uDialogs::ShowMessage("ESP32 Tools", "Error saving ESP32 configuration: " + QString::fromUtf8(e.what()),
                                  TMsgDlgType::mtError);
            return false;
        }
        if (OnSettingsChanged) OnSettingsChanged();
        return true;
    case uPrompts::TAnswer::No:
        if (ProjectManager) {
            // The chip and id go back first because SyncBuildTarget below reads the active id, and
            // RevertToSavedProfile does not restore it itself.
            ProjectManager->ActiveESP32Chip = SavedChip;
            ProjectManager->ActiveESP32ProfileID = SavedProfileId;
        }
        RevertToSavedProfile();
        SyncBuildTarget();
        return true;
    case uPrompts::TAnswer::Cancel:
        break;
    }
    return false;
}

void TBoardTools::RevertToSavedProfile() {
    const QString id = SavedProfileId.trimmed();
    TESP32Device device;
    // Without a saved profile, or when it is no longer in the list, the controls stay as they are.
    if (id.isEmpty() || !DeviceStore().FindDevice(id, device)) return;
    {
        TLoadingScope loading(Loading);
        SelectedProfileId = device.ProfileId;
        ApplyDeviceToControls(device, false);
    }
    MarkSaved();
    if (OnSettingsChanged) OnSettingsChanged();
}

// Keeps a board target in step with the active profile. With the target "a1" and the active id
// "b2" the target becomes "b2"; an empty target, "windows" in any case, or a missing active id
// leaves it alone. The project is not saved here.
void TBoardTools::SyncBuildTarget() {
    if (!ProjectManager) return;
    const QString target = ProjectManager->TargetID.trimmed();
    const QString active = ProjectManager->ActiveESP32ProfileID.trimmed();
    if (target.isEmpty() || target.compare("windows", Qt::CaseInsensitive) == 0 || active.isEmpty() ||
        sameId(active, target))
        return;
    ProjectManager->TargetID = active;
    if (OnTargetChanged) OnTargetChanged();
}

namespace {
// The tool's path names a .khp file of HWProfiles, and nothing else: it
// comes from an AI's tool call.
bool hardwareProfileInFolder(const QString& path, QString& resolved) {
    // The canonical path has links and ".." resolved, and is empty when the folder does not exist,
    // which the final test refuses.
    const QString folder = QFileInfo(uESP32Paths::HWProfilesFolder()).canonicalFilePath();
    QString p = path.trimmed();
    // A bare name is looked up in the folder, with the extension added if needed: "board" becomes
    // "board.khp". The paths are simply joined, so HWProfilesFolder() has to end with a separator.
    if (!p.contains('/') && !p.contains('\\')) {
        if (!p.endsWith(".khp", Qt::CaseInsensitive)) p += ".khp";
        p = uESP32Paths::HWProfilesFolder() + p;
    }
    const QFileInfo info(p);
    resolved = info.canonicalFilePath();
    // The resolved file must lie directly in the folder: "sub/x.khp" below it is refused, and so
    // is a path that leaves it through ".." or a link.
    return !folder.isEmpty() && info.isFile() && info.suffix().compare("khp", Qt::CaseInsensitive) == 0 &&
           QFileInfo(resolved).path() == folder;
}
}  // namespace

// Creates a board from a .khp file and makes it the active one. On success profileId holds its id;
// otherwise the result is false and error says why.
bool TBoardTools::AddBoardFromHardwareProfile(const QString& path, const QString& name, const QString& port,
                                              bool dropDefault, QString& profileId, QString& error) {
    profileId.clear();
    // Pending edits are refused first because the steps below overwrite the controls that hold
    // them.
    error = UnsavedChangesReason();
    if (!error.isEmpty()) return false;
    if (!ProjectIsOpen()) {
        error = "No project is open.";
        return false;
    }
    QString file;
    if (!hardwareProfileInFolder(path, file)) {
        error = "The hardware profile must be a .khp file of the HWProfiles folder.";
        return false;
    }
    // Drops just the last extension: "my.board.khp" gives "my.board".
    const QString hw = QFileInfo(file).completeBaseName();
    const QString board = name.trimmed();
    // The new board may itself be called "Default ESP32" when the old default is to be dropped, so
    // the name check below lets that case pass.
    const bool replacesDefault = dropDefault && board.compare("Default ESP32", Qt::CaseInsensitive) == 0;
    {
        // Reloaded from disk: another tool may have changed it.
        TESP32DeviceStore& devices = DeviceStore();
        devices.Load();
        // Names are compared without case and outer blanks, so "Kitchen " clashes with "kitchen".
        for (int i = 0; i < devices.Count(); ++i)
            if (devices.GetDevice(i).Name.trimmed().compare(board, Qt::CaseInsensitive) == 0 && !replacesDefault) {
                error = "The project already has a board called \"" + board + "\": give another name.";
                return false;
            }
    }
    nlohmann::ordered_json doc;
    {
        try {
            QByteArray bytes = JsonReader::ReadFile(file, JsonReader::Settings);
            // These three bytes are the UTF-8 byte order mark, removed before the text is parsed.
            if (bytes.startsWith("\xEF\xBB\xBF")) bytes.remove(0, 3);
            doc = JsonReader::Parse<nlohmann::ordered_json>(bytes, JsonReader::Settings);
        } catch (const std::exception& e) {
            error = "The hardware profile " + hw + " could not be read: " + QString::fromUtf8(e.what());
            return false;
        }
        if (!doc.is_object()) {
            error = hw + " is not a hardware profile.";
            return false;
        }
    }
    // Kept before NewEmptyProfile clears the active id, for the way back in the catch block.
    const QString oldId = ProjectManager->ActiveESP32ProfileID, oldChip = ProjectManager->ActiveESP32Chip;
    try {
        TESP32Device device;
        {
            TLoadingScope loading(Loading);
            NewEmptyProfile();
            // A file without a usable target_chip must not inherit the chip of the board shown
            // before. Clearing it lets the validity check below refuse the file.
            const auto chip = doc.find("target_chip");
            if (chip == doc.end() || !chip->is_string() || QString::fromStdString(chip->get<std::string>()).trimmed().isEmpty())
                Settings.ComboBox1.clear();
            ApplyHardwareProfile(doc, {});
            // Set after the profile is applied, so that the caller's name and port are the ones
            // that remain.
            SourceHwProfile = hw;
            DeviceName = board;
            Settings.cmbSelectComPort = port.trimmed();
            device = DeviceFromControls();
            device.Chip = Settings.ComboBox1;
            if (!TESP32DeviceStore::IsDeviceValid(device)) throw EIdeError("the hardware profile names no chip.");
            TESP32DeviceStore& devices = DeviceStore();
            devices.SaveDevice(device, -1);
            devices.Save();
            if (dropDefault)
                for (int i = devices.Count(); i-- > 0;) {
                    const TESP32Device other = devices.GetDevice(i);
                    if (!sameId(other.ProfileId, device.ProfileId) &&
                        other.Name.trimmed().compare("Default ESP32", Qt::CaseInsensitive) == 0) {
                        devices.DeleteDevice(i);
                        devices.Save();
                    }
                }
            SelectedProfileId = device.ProfileId;
            ProjectManager->ActiveESP32ProfileID = device.ProfileId;
            ProjectManager->ActiveESP32Chip = device.Chip;
        }
        // Finds the device just added through SelectedProfileId, then writes the project file and
        // boot.cfg and takes the snapshot.
        SaveDeviceProfile();
        profileId = ProjectManager->ActiveESP32ProfileID;
        if (OnSettingsChanged) OnSettingsChanged();
        return true;
    } catch (const std::exception& e) {
        error = "The board could not be saved: " + QString::fromUtf8(e.what());
        // The former id and chip must be back before LoadProjectDevices, which uses the active id
        // to decide which board fills the controls again.
        ProjectManager->ActiveESP32ProfileID = oldId;
        ProjectManager->ActiveESP32Chip = oldChip;
        LoadProjectDevices();
        return false;
    }
}
