// Copying a board's built program to an SD card in a card reader of this
// computer: which mounted volumes can take it, what is copied, whether it
// fits, and a copy that reads every file back from the card before it
// counts it as written.
#pragma once

#include <QString>
#include <QStringList>
#include <QVector>
#include <cstdint>
#include <functional>

struct TSDCardDrive {
    QString Root;  // the volume's mount point, ending in "/"
    QString VolumeLabel;
    QString FileSystem;
    std::int64_t TotalBytes = 0;
    std::int64_t FreeBytes = 0;
    std::int64_t ClusterBytes = 4096;
    QString AppName;
};
using TSDCardDriveArray = QVector<TSDCardDrive>;

struct TSDCardCopyResult {
    std::int32_t FileCount = 0;
    std::int32_t Copied = 0;
    std::int32_t Failed = 0;
    std::int64_t Bytes = 0;
};

namespace uESP32SDCard {
// Levels of the copy's progress lines.
enum { kProgressCopied = 0, kProgressRetry = 1, kProgressFailed = 2 };
using TCopyProgress = std::function<void(const QString& text, int level)>;

// Mounted removable volumes (a card reader's card, a USB stick), by mount point.
TSDCardDriveArray ListCardDrives();
// Folders in place of the mounted volumes (tests); nullptr: the real ones.
using TDriveLister = std::function<TSDCardDriveArray()>;
void SetDriveLister(TDriveLister lister);
// One volume; false when it cannot be read or, with requireRemovable, when
// the block device behind it is not removable.
bool ProbeDrive(const QString& root, bool requireRemovable, TSDCardDrive& drive);

// "app" of the app.cfg at path, trimmed; empty when absent or unreadable.
QString ReadCardAppName(const QString& appCfgPath);
QString FormatByteSize(std::int64_t bytes);
QString DriveCaption(const TSDCardDrive& drive);

// Whether the file at the relative path ("/"-separated) stays off the card.
bool IsExcludedFromCard(const QString& relativePath);
// Relative paths to copy, sorted ignoring case, and their byte total.
void ListProgramFiles(const QString& folder, QStringList& list, std::int64_t& totalBytes);
std::int64_t RoundUpToCluster(std::int64_t size, std::int64_t clusterBytes);
std::int64_t SpaceNeeded(const QString& sourceFolder, const QString& cardRoot,
                         const QStringList& list, std::int64_t clusterBytes);

bool CopyFileVerified(const QString& sourcePath, const QString& targetPath,
                      std::int64_t& size, QString& reason);
bool VerifyOnCard(const QString& targetPath, const QByteArray& expected,
                  std::int64_t expectedSize, QString& reason);
void CopyProgramFiles(TSDCardCopyResult& result, const QString& sourceFolder,
                      const QString& cardRoot, const QStringList& list,
                      const TCopyProgress& progress);

// The card dialog's state text; Copy is allowed only with a drive chosen.
QString CardDialogState(const TSDCardDriveArray& drives, int selected, bool& copyEnabled);
}  // namespace uESP32SDCard
