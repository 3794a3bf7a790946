// The board tools' fixed vocabulary: chip keys, flash choices, the text forms
// of flash sizes and display SPI settings, partition-table numbers, every
// board path, and the start-up synchronisation of the factory hardware
// profiles. Nothing else writes a board path or a choice out itself.
#pragma once

#include <QString>
#include <QStringList>
#include <cstdint>

struct TFlashConfig {
    QString Mode;            // "dio", "dout", "qio", "qout"
    QString Frequency;       // "40m", "80m"
    QString BootloaderFile;  // "bootloader_qio_80m.bin"
};

namespace uESP32Paths {
// "esp32", "esp32s3", "esp32p4" or "esp32s31"; anything else is "esp32".
QString NormalizeChip(const QString& chip);
// "ESP32", "ESP32S3", "ESP32P4", "ESP32S31".
QString ChipFolderName(const QString& chip);
// The chip's flash choices in list order ("80MHz-DIO", ...).
QStringList FlashModeOptions(const QString& chip);
// Clears the list and fills it; nothing when the list is absent.
void FillFlashModeOptions(const QString& chip, QStringList* list);
// False with empty fields when the chip does not offer the choice.
bool ResolveFlashConfig(const QString& choice, const QString& chip, TFlashConfig& config);

// "4 MB" ... "32 MB"; anything else (also "Auto detect") reads as 0.
std::int64_t FlashSizeFromText(const QString& text);
QString FlashSizeToText(std::int64_t bytes);
// The flash-size box's texts, "Auto detect" first.
QStringList FlashSizeOptions();

std::int32_t SpiFrequencyFromText(const QString& text);
QString SpiFrequencyToText(std::int32_t hz);
std::int32_t SpiHostFromText(const QString& text);
QString SpiHostToText(std::int32_t host);
std::int32_t SpiModeFromText(const QString& text);
QString SpiModeToText(std::int32_t mode);
std::int32_t DmaChannelFromText(const QString& text);
QString DmaChannelToText(std::int32_t channel);

// A cell of a partition table: "0x" hex or signed decimal; 0 for anything else.
std::int64_t ParsePartitionNumber(const QString& cell);
// The column of the named row (name compared ignoring case); 0 when missing.
std::int64_t PartitionField(const QString& csvPath, const QString& name, int column);
std::int64_t PartitionOffset(const QString& csvPath, const QString& name);
// Size of the first "littlefs" or "spiffs" row; 0 when none.
std::int64_t FileSystemPartitionSize(const QString& csvPath);
// The same readers over text already in memory.
std::int64_t PartitionFieldOfText(const QByteArray& csv, const QString& name, int column);
std::int64_t FileSystemPartitionSizeOfText(const QByteArray& csv);

// Joins with one "/" between the parts.
QString JoinPath(const QString& left, const QString& right);

QString ConfigFolder(const QString& projectFolder);
QString DeviceProfilesFile(const QString& projectFolder);
QString FlashBuildFolder(const QString& projectFolder);
QString BootCfgFile(const QString& projectFolder);
QString AppCfgFile(const QString& projectFolder);
QString DeployFolder(const QString& projectFolder);
QString PartitionsCsvFile(const QString& projectFolder);
QString PartitionsBinFile(const QString& projectFolder);
QString LittleFSImageFile(const QString& projectFolder);
// The SD Loader's own image, so that sending it leaves the program's image alone.
QString SDLoaderImageFile(const QString& projectFolder);
// Build/SDLoader of the project, and the SD Loader's source beside the IDE.
QString SDLoaderBuildFolder(const QString& projectFolder);
QString SDLoaderSourceFolder();

QString ChipFolder(const QString& vmFolder, const QString& chip);
QString PartitionTemplateFile(const QString& vmFolder, const QString& chip);
QString FirmwareFolder(const QString& vmFolder, const QString& chip);
QString FirmwareBinFile(const QString& vmFolder, const QString& chip);
QString BootloaderFile(const QString& vmFolder, const QString& chip, const QString& bootloaderName);
QString ChipToolsFolder(const QString& vmFolder, const QString& chip);

// The image tools: the chip folder's tools/, the board tools folder, the
// IDE's own folder, then the search path. When none has it, the path in the
// IDE's folder (where the installation puts it), so a "not found" names it.
QString GenEsp32PartExe(const QString& vmFolder, const QString& chip);
QString MkLittleFSExe(const QString& vmFolder, const QString& chip);
// esptool ("esptool", then "esptool.py") in the board tools folder, else on
// the search path; empty when it is in neither.
QString EsptoolExe();
// The Board tools folder of the settings (/Settings/Paths/PathBoardTools).
QString BoardToolsFolder();

// The per-user HWProfiles folder, with a trailing "/".
QString HWProfilesFolder();
void EnsureFolder(const QString& folder);
void EnsureConfigFolder(const QString& projectFolder);
void EnsureFlashBuildFolder(const QString& projectFolder);
void EnsureDeployFolder(const QString& projectFolder);
void EnsureHWProfilesFolder();

// MD5 of the bytes without a leading BOM and without any CR: line ends and
// a BOM never make a file count as edited.
QString NormalizedFileMD5(const QString& path);
QString NormalizedMD5(const QByteArray& bytes);
// Copies through a file beside the target renamed over it, so a failed copy
// leaves the old target whole. Raises EIdeError.
bool CopyFileReplacing(const QString& source, const QString& target);
// The name under which a file matching fileName (ignoring case) is stored in
// the folder; fileName when none matches.
QString StoredFileName(const QString& folder, const QString& fileName);
// Brings the user's copies of the factory files up to date; the number of
// changes. A copy that fails raises EIdeError.
int SyncFactoryFiles(const QString& factoryFolder, const QString& userFolder);
}  // namespace uESP32Paths
