// The board tools without their window: the values of every box of the
// ESP32 Tools window (TBoardSettings, by the boxes' names), and the
// operations on them (TBoardTools): the board configuration document, the
// device identity, and the deployment files boot.cfg and app.cfg. The window
// binds its widgets to these; until it exists the model loads the project's
// active profile and counts as saved.
#pragma once

#include "boards/uESP32DeviceStore.h"
#include "boards/uESP32Display.h"
#include "shell/IdeServices.h"

#include <QByteArray>

#include "boards/uESP32Paths.h"

#include <QString>
#include <QStringList>
#include <cstdint>
#include <functional>
#include <memory>
#include <nlohmann/json.hpp>

struct TSDCardDrive;

class TSerialMonitor;

struct TBoardSettings {
    // Identity, chip and flashing: the texts as the boxes show them.
    QString EditDevID;
    QString ComboBox1 = "ESP32";  // the chip (MCU) box
    QString cmbFlashSize = "Auto detect";
    QString cmbSelectComPort = "None";
    QString cbBaudRates = "115200";
    QStringList cbBootloadersItems;  // the chip's flash choices
    QString cbBootloaders;
    QString EditKivoApp;

    // SD card; the power pin, power level and USB keyboard are the ESP32-S31's.
    bool chkSDEnable = false;
    int cmbSDDriveMaster = 0;  // 0 "No", 1 "Yes"
    QString edSDMiso = "2", edSDMosi = "15", edSDSclk = "14", edSDCs = "13";
    bool HasUsbKeyboardBox = true;
    QString edSDPowerPin = "-1";
    int cmbSDPowerOn = 1;  // 0 LOW, 1 HIGH
    bool chkUsbKeyboard = true;

    // I2C bus.
    int cmbI2CPort = 0;
    QString edI2CSda = "-1", edI2CScl = "-1";
    int cmbI2CFreq = 1;  // 0 100000, 1 400000

    // The display page.
    TDisplaySettings Display;

    // Audio.
    bool chkAudioEnable = false;
    QString cmbAudioBackend = "null";
    QString cmbAudioSampleRate = "22050";
    QString edAudioBlockFrames = "512", edAudioI2SPort = "0", edAudioMclk = "-1", edAudioBclk = "-1",
            edAudioWs = "-1", edAudioDout = "-1", edAudioDin = "-1", edAudioBuzzerPin = "-1",
            edAudioMclkMultiple = "256";
    bool chkAudioStereo = true;
    QString cmbAudioTaskCore = "opposite";
    QString edAudioTaskPriority = "5", edAudioTaskStack = "6144";

    // Wi-Fi.
    bool chkWifiEnable = false;
    QString edWifiSSID, edWifiPassword;
    bool chkWifiStatic = false;
    QString edWifiIPv4, edWifiSubnet, edWifiGateway, edWifiDns1, edWifiDns2;

    // MQTT.
    bool chkMQTTEnable = false;
    QString edMQTTServer, edMQTTPort = "1883";
    bool chkMQTTRetain = false;
    int cmbMQTTQoS = 0;
    QString EditMQTTID, edMQTTUser, edMQTTPassword;
    bool chkMQTTClean = true;
    QString edMQTTWillTopic, edMQTTWillMessage;
    int cmbMQTTWillQoS = 0;
    bool chkMQTTWillRetain = false;
    bool chkMQTTTimeSend = true;
    std::int64_t spMQTTTimeInterval = 60000;
    bool chkMQTTStatusSend = true;

    // NTP.
    bool chkNTPEnable = false;
    QString edNTPServer;
};

// What a binary partition table says about the VM's layout.
struct TPartitionSummary {
    bool Found = false;
    std::uint32_t AppOffset = 0, AppSize = 0, StorageOffset = 0;
};

// The Check Storage panel: label and colours ($BBGGRR) for used of total bytes.
struct TStorageReport {
    QString Label;
    TColor BarColour = 0, LabelColour = 0;
    int BarWidth = 0;
};

namespace uESP32HWProfiles {
// The indented form of a hardware profile: two blanks a level, " : ", CR LF,
// no line end after the closing brace.
QByteArray KhpText(const nlohmann::ordered_json& document);
// "ESP32-S3 | Display: ILI9341 240x320 SPI | SD: on | Audio: i2s"; empty when unusable.
QString HardwareProfileSummary(const QString& path);
// The profiles of the folder, sorted ignoring case: full paths.
QStringList ListHardwareProfiles(const QString& folder);
}  // namespace uESP32HWProfiles

namespace uESP32Tool {
TPartitionSummary ParsePartitionTable(const QByteArray& bytes, qsizetype start);
// The reason a board does not carry the VM's layout; empty when it does (or
// the local table has no entry).
QString CheckBoardPartitions(const QByteArray& board, const QByteArray& local, std::uint32_t bootloaderOffset,
                             std::int64_t flashSize);
QString FlashSizeName(int code);
// The bootloader's offset in flash for a chip.
std::uint32_t BootloaderOffset(const QString& chip);
// Deletes the folder's own (not its sub-folders') files that match the mask,
// logging each.
void DeleteMatchingFiles(const QString& folder, const QString& mask, const QString& label);
void CleanBuildFolder(const QString& folder);
// A warning when the program's line information differs from the project's switch.
void WarnProgramLineInfo(const QString& folder, const QString& applicationName);
// Bytes the folder takes in 4096-byte blocks (a folder: one block and its content).
std::int64_t EstimateLittleFSUsage(const QString& folder);
TStorageReport StorageReport(std::int64_t used, std::int64_t total, int backgroundWidth);
// How likely a port is a board, by its device's name: 0 for management-engine
// and Bluetooth ports, 2 for USB ones, else 1.
int PortKindRank(const QString& friendlyName);
}  // namespace uESP32Tool

// Which audio boxes take input: the general ones with audio on, the I2S
// pins and render task with the "i2s" backend, the buzzer pin with "buzzer".
struct TAudioControlStates {
    bool General = false, I2S = false, Buzzer = false;
};
TAudioControlStates AudioControlStates(const TBoardSettings& settings);

class TBoardTools {
public:
    static constexpr const char* kDefaultDevId = "ESP32D47A93E5210C";
    static const QStringList& BaudRates();

    TBoardTools();

    // The document's defaults for a new board.
    void SetDefaultConfig();
    nlohmann::ordered_json BuildConfigDocument() const;
    // Raises EIdeError when a section holds something other than an object;
    // what was applied before it stays.
    void ApplyConfigDocument(const nlohmann::ordered_json& document);
    QString CurrentConfigText() const;
    // The chip box changed: its flash choices, the first one selected.
    void RefreshChipOptions();

    // "24:6F:28:AB:CD:EF" or "246F28ABCDEF"; raises "Invalid MAC address format".
    static std::uint64_t ParseMacAddress(const QString& text);
    static QString DeviceIdFromMac(std::uint64_t mac);

    // The application box follows the project's main file.
    void SelectProjectApplication();
    // The same, and a changed application counts as an unsaved change.
    void RefreshApplication();
    // The project's store (reloaded when its file changes) and the active
    // profile applied to the settings.
    TESP32DeviceStore& DeviceStore();
    void LoadActiveProfile();

    // boot.cfg and app.cfg of the active profile into Build/Flash; never
    // raises, reports in the Output window.
    bool WriteDeployConfig();
    // The same for a profile of a store, into a flash build folder.
    static bool WriteDeployConfigFor(TESP32DeviceStore& store, const QString& profileId, const QString& flashFolder);
    // The object's one-line spaced text replaces the file; logs message + path.
    // ownerOnly: the file holds the board's passwords. Raises EIdeError.
    static void WriteJsonFile(const nlohmann::ordered_json& object, const QString& path, const QString& message,
                              bool ownerOnly = false);

    // partitions.csv of the project from the chip's template, for a flash size.
    bool GeneratePartitionsCsv(std::int64_t flashSize);
    static bool GeneratePartitionsCsvFile(const QString& templateFile, std::int64_t flashSize, const QString& target);

    // ---- Talking to the board (each operation answers once through done) ----
    using TDoneFn = std::function<void(bool ok)>;
    // The port to use ("None" and blanks are none: the active profile's last one then).
    QString SelectedComPort();
    QString SelectedChip() const;
    // The flash-size box's size, or the board's when it can be read; 0: none.
    void DetectFlashSize(std::function<void(std::int64_t size)> done);
    void ValidateFlashConfig(TDoneFn done);
    void GeneratePartitionsBin(TDoneFn done);
    void BuildLittleFS(const QString& sourceFolder, const QString& imageFile, TDoneFn done);
    void ReadBoardHead(const QString& port, const QString& file, TDoneFn done);
    // The problem that keeps the program from starting on the board; empty
    // when none (or when the board could not be read: BoardWasRead tells).
    void CheckBoardCarriesVM(const QString& port, std::function<void(const QString& problem)> done);
    void FlashLittleFS(const QString& imageFile, TDoneFn done);
    void FlashFirmware(TDoneFn done);
    // Flash Firmware: the serial monitor lets go of the port while it writes.
    void FlashFirmwarePausingMonitor(TDoneFn done);
    // Upload Program: the image built and written, without the board check of
    // Run; the monitor lets go of the port meanwhile.
    void UploadProgram(TDoneFn done);
    // The compiled program to the active board (Run); the SD Loader when sdLoader.
    void SendProgramToBoard(bool sdLoader, TDoneFn done);
    // Build/SDLoader/Flash with the compiled SD Loader, the board's boot.cfg
    // and an app.cfg that starts it; false (logged) when it cannot be made.
    bool PrepareSDLoader(QString& flashFolder);
    // ---- SD card (the card reader of this computer) ----
    using TCardChooser = std::function<bool(const QString& appName, int fileCount, std::int64_t totalBytes,
                                            TSDCardDrive& drive)>;
    // The built program onto a card the chooser gives; every step logged.
    void CopyToSDCard(const TCardChooser& choose);
    // The SD Loader to the board, when the settings start from the card.
    void SendSDLoader(TDoneFn done);
    struct TSDCardStates {
        QString CopyText, LoaderText;
        TColor CopyColour = 0, LoaderColour = 0;
        bool LoaderEnabled = false;
    };
    TSDCardStates SDCardStates() const;
    // For the AI tools: no question is asked; reason says why it failed.
    void SendProgramUnattended(std::function<void(bool ok, const QString& reason)> done);
    void FlashFirmwareUnattended(std::function<void(bool ok, const QString& reason)> done);
    // Scan Ports: the listed ports' paths, and the one to select (the current
    // one while it is as likely a board as the best, else the best; empty when
    // none is listed). Logs what it finds.
    static QString ScanPorts(const QString& current, QStringList& ports);
    // Raises "Invalid configuration" when the chip does not offer the choice.
    static TFlashConfig GetFlashConfig(const QString& choice, const QString& chip);

    bool Unattended = false;
    bool BoardWasRead = false;
    bool EsptoolStarted = false;
    QString FailureReason;
    // The serial monitor on the port (may be null), and the output window's
    // "show the last lines", installed by the subsystem.
    std::function<TSerialMonitor*()> SerialMonitor;
    std::function<void(int lines)> EnsureLogLinesVisible;

    // ---- Hardware profiles (.khp in HWProfiles) ----
    nlohmann::ordered_json BuildHardwareProfileDocument() const;
    // Raises EIdeError for a section of the wrong type; what was applied stays.
    void ApplyHardwareProfile(const nlohmann::ordered_json& document, const QString& logText);
    // False with the reason ("Hardware profile file not found: ..." and the like).
    bool ApplyHardwareProfileFile(const QString& path, QString& error);
    // The profile with the board's code beside it. The .kvo beside a file
    // outside HWProfiles is replaced or deleted only after a question.
    bool ExportHardwareProfile(const QString& path, QString& error);
    // The base name of the hardware profile the settings came from.
    QString SourceHwProfile;
    QString DeviceName;

    // ---- The project's boards as the window shows them ----
    // The device list's selection (empty: none) and the details line under it.
    QString SelectedProfileId;
    // The project folder the boards were last loaded from.
    QString LoadedProjectFolder;
    QString DeviceDetails = "No device selected.";
    // The last MAC read from a board.
    QString EditViewMAC;
    // True while the model fills its own settings: no change is marked then.
    bool Loading = false;
    bool Modified = false;
    QString ModifiedReason, SavedSnapshot, SavedChip, SavedProfileId;
    // The project folder the snapshot was taken in: the settings belong to
    // that project and count as unsaved only while it is the open one.
    QString SavedProjectFolder;
    // Set when the project closed, until a project's boards are loaded: the
    // settings then belong to no project and are never unsaved.
    bool ProjectForgotten = false;
    // The view's hooks: the settings changed under it (refill every control),
    // the summary is due, the build target changed (the target button).
    std::function<void()> OnSettingsChanged, OnSummaryChanged, OnTargetChanged;

    // The device list and the settings from the open project; the default
    // board is made when the project has none. Saved afterwards.
    void LoadProjectDevices();
    void CreateDefaultProfile();
    // The controls detached from the stored boards: the next save makes a new one.
    void NewEmptyProfile();
    // The user chose a board of the list: it becomes the project's active one.
    void SelectDevice(const QString& profileId);
    // Removes a board (the question was asked); the project is saved only
    // when it was the active one.
    void ForgetDevice(const QString& profileId);
    // A board of another project copied into this one and saved.
    void CopyProfileFrom(const QString& projectName, TESP32Device device);
    void ChangeChip(const QString& chip);
    void ApplyDeviceToControls(const TESP32Device& device, bool markModified);
    TESP32Device DeviceFromControls() const;
    bool GetSelectedDevice(TESP32Device& device);
    // For the AI tool that adds a board: a new profile from a hardware
    // profile of HWProfiles (a bare name is looked up there), made active and
    // saved. dropDefault replaces the "Default ESP32" board. False with the reason.
    bool AddBoardFromHardwareProfile(const QString& path, const QString& name, const QString& port, bool dropDefault,
                                     QString& profileId, QString& error);
    // Get Info, Get MAC and Generate filled EditDevID.
    void DeviceIdentityRead();

    void MarkModified(const QString& reason);
    void MarkSaved();
    // The project closed: its settings go with it, nothing is asked or saved.
    void ForgetProject();
    bool HasUnsavedChanges() const;
    // Empty when nothing is unsaved, else why board operations are refused.
    QString UnsavedChangesReason() const;
    // Save Device: the profile, the project and boot.cfg. Raises EIdeError.
    void SaveDeviceProfile();
    // Asks Yes/No/Cancel when something is unsaved; true when the caller may go on.
    bool ConfirmUnsavedChanges();
    void RevertToSavedProfile();
    void SyncBuildTarget();
    void RefreshDeploySummary() {
        if (OnSummaryChanged) OnSummaryChanged();
    }

    // ---- The board's identity, read through esptool ----
    // done(true) when something was read (EditViewMAC/EditDevID filled).
    void GetChipInfo(TDoneFn done);
    void GetMacAddress(TDoneFn done);
    // Check Storage: the partition's fill for a bar of that width; message
    // boxes tell why it could not be measured.
    void CheckStorage(int backgroundWidth, std::function<void(bool ok, const TStorageReport& report)> done);

    TBoardSettings Settings;

private:
    // The hardware-profile reader's own display rules apply while set.
    bool readingHardwareProfile = false;
    void showDetectedFlashSize(const QString& text);
    std::unique_ptr<TESP32DeviceStore> store;
    QString storeStamp;  // modification time and size of the file as loaded
};
