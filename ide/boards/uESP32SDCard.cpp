/*
 * Finds removable volumes and copies a program's files to one of them, counting a file as copied
 * once its bytes have been read back and compared. ListCardDrives fills its list through
 * ProbeDrive, ListProgramFiles collects relative paths, and SpaceNeeded and CopyProgramFiles work
 * on such a list. Each file then goes through CopyFileVerified, which writes and syncs it, drops
 * the cached pages and hands over to VerifyOnCard. Failures travel upwards as a reason text
 * without a final period, which CopyProgramFiles builds into its messages. The one piece of state
 * kept between calls is the installed drive lister.
 */
#include "boards/uESP32SDCard.h"

#include "shell/JsonReader.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QStorageInfo>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <memory>
#include <unistd.h>

namespace uESP32SDCard {
namespace {

// Must stay a multiple of the 4096-byte alignment used in VerifyOnCard, because uncached reads
// want aligned lengths as well as aligned buffers.
constexpr std::int64_t kReadBackChunk = 1048576;
// Stands in wherever the file system reports no usable block size.
constexpr std::int64_t kDefaultCluster = 4096;

TDriveLister& driveLister() {
    // Created on first use, so a lister can be set during start-up whatever the order in which
    // static objects are built. While it is empty, ListCardDrives scans the mounted volumes.
    static TDriveLister lister;
    return lister;
}

// System messages may end in a period, and the progress lines add their own; without this a line
// would end in two.
QString withoutTrailingPeriods(QString text) {
    text = text.trimmed();
    while (text.endsWith(QLatin1Char('.'))) text.chop(1);
    return text;
}

QString lastErrorText(int error) {
    return withoutTrailingPeriods(QString::fromLocal8Bit(std::strerror(error)));
}

QString readBackFailure(int error) {
    return QStringLiteral("it could not be read back (%1)").arg(lastErrorText(error));
}

QString readSysText(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) return {};
    return QString::fromLatin1(file.readAll()).trimmed();
}

// The block device behind a volume counts as removable when the kernel says
// so, or when it is an SD/MMC slot (built-in readers often report 0).
bool isRemovableDevice(const QByteArray& device) {
    const QString name = QFileInfo(QString::fromLocal8Bit(device)).fileName();
    // Volumes without a device node, such as tmpfs or a network share, are refused here.
    if (name.isEmpty() || !device.startsWith("/dev/")) return false;
    if (name.startsWith(QLatin1String("mmcblk"))) return true;
    // The entry in /sys/class/block is a symbolic link. Resolving it gives the real device folder,
    // in which a partition's folder lies inside that of its disk; an unknown device gives an empty
    // path.
    QString sys = QFileInfo(QStringLiteral("/sys/class/block/") + name).canonicalFilePath();
    if (sys.isEmpty()) return false;
    // The "removable" entry belongs to the whole disk. For sdb1 the path therefore moves from
    // .../block/sdb/sdb1 up to .../block/sdb.
    if (QFileInfo::exists(sys + QStringLiteral("/partition"))) sys = QFileInfo(sys).path();
    return readSysText(sys + QStringLiteral("/removable")) == QLatin1String("1");
}

// Closes the descriptor on each way out of a function; -1 means there is nothing to close. A copy
// of the object would close the same descriptor twice, so it has to stay a local that is not
// passed by value.
struct FdCloser {
    int fd;
    ~FdCloser() {
        if (fd >= 0) ::close(fd);
    }
};

bool writeAllSynced(const QString& targetPath, const QByteArray& bytes, QString& reason) {
    const QByteArray native = QFile::encodeName(targetPath);
    // O_TRUNC empties an existing target, so a second attempt starts from the beginning and leaves
    // no tail of a longer old file.
    FdCloser file{::open(native.constData(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644)};
    if (file.fd < 0) {
        reason = QStringLiteral("it could not be written (%1)").arg(lastErrorText(errno));
        return false;
    }
    const char* data = bytes.constData();
    qint64 left = bytes.size();
    while (left > 0) {
        const ssize_t n = ::write(file.fd, data, static_cast<size_t>(left));
        // An interrupted call has written nothing and is simply repeated. A short write is normal
        // too: data and left move on by n and the loop writes the rest.
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            // A write that returns 0 sets no errno, so it is reported as a full device instead of
            // with a stale error.
            reason = QStringLiteral("it could not be written (%1)").arg(lastErrorText(n < 0 ? errno : ENOSPC));
            return false;
        }
        data += n;
        left -= n;
    }
    // Has to come before the cached pages are dropped: posix_fadvise discards pages that have
    // reached the device, and unsynced ones would stay and answer the read-back from memory.
    if (::fsync(file.fd) != 0) {
        reason = QStringLiteral("it could not be written (%1)").arg(lastErrorText(errno));
        return false;
    }
    // Drop the cached pages so that the read-back sees the card, also where
    // the file system has no uncached reads.
    ::posix_fadvise(file.fd, 0, 0, POSIX_FADV_DONTNEED);
    // Closed by hand because close can still report a write error, which the destructor would
    // swallow. The member is set to -1 first, as Linux releases the descriptor even when close
    // fails and a second close could hit someone else's.
    const int fd = file.fd;
    file.fd = -1;
    if (::close(fd) != 0) {
        reason = QStringLiteral("it could not be written (%1)").arg(lastErrorText(errno));
        return false;
    }
    return true;
}

}  // namespace

// drive is written once the checks have passed, so a false result leaves the caller's object as it
// was. QStorageInfo gives -1 for sizes it does not know, and such volumes are refused too.
bool ProbeDrive(const QString& root, bool requireRemovable, TSDCardDrive& drive) {
    QStorageInfo info(root);
    if (!info.isValid() || !info.isReady()) return false;
    if (requireRemovable && !isRemovableDevice(info.device())) return false;
    if (info.bytesTotal() < 1 || info.bytesAvailable() < 0) return false;
    drive = TSDCardDrive{};
    drive.Root = QDir(info.rootPath()).absolutePath();
    // Root always ends in "/", which the plain concatenation with "app.cfg" below depends on.
    if (!drive.Root.endsWith(QLatin1Char('/'))) drive.Root += QLatin1Char('/');
    drive.VolumeLabel = info.name();
    drive.FileSystem = QString::fromUtf8(info.fileSystemType());
    drive.TotalBytes = info.bytesTotal();
    drive.FreeBytes = info.bytesAvailable();
    drive.ClusterBytes = info.blockSize() > 0 ? info.blockSize() : kDefaultCluster;
    drive.AppName = ReadCardAppName(drive.Root + QStringLiteral("app.cfg"));
    return true;
}

void SetDriveLister(TDriveLister lister) { driveLister() = std::move(lister); }

TSDCardDriveArray ListCardDrives() {
    // An installed lister replaces the scan completely: its result is neither filtered for
    // removable devices nor sorted.
    if (driveLister()) return driveLister()();
    TSDCardDriveArray drives;
    for (const QStorageInfo& volume : QStorageInfo::mountedVolumes()) {
        TSDCardDrive drive;
        if (ProbeDrive(volume.rootPath(), true, drive)) drives.append(drive);
    }
    std::sort(drives.begin(), drives.end(),
              [](const TSDCardDrive& a, const TSDCardDrive& b) { return a.Root < b.Root; });
    return drives;
}

// A missing file, broken JSON or an "app" that is not a string all give an empty name, which
// DriveCaption and CardDialogState take as a card without a program. {"app": " Demo "} gives
// "Demo".
QString ReadCardAppName(const QString& appCfgPath) {
    const std::optional<QByteArray> bytes = JsonReader::TryReadFile(appCfgPath, JsonReader::Settings);
    if (!bytes) return {};
    QJsonParseError error{};
    const QJsonDocument document = QJsonDocument::fromJson(*bytes, &error);
    if (error.error != QJsonParseError::NoError || !document.isObject()) return {};
    const QJsonValue app = document.object().value(QStringLiteral("app"));
    return app.isString() ? app.toString().trimmed() : QString();
}

QString FormatByteSize(std::int64_t bytes) {
    constexpr std::int64_t kMiB = 1048576;
    constexpr std::int64_t kGiB = 1073741824;
    if (bytes >= kGiB) return QString::number(static_cast<double>(bytes) / kGiB, 'f', 1) + QStringLiteral(" GB");
    if (bytes < kMiB) {
        // Rounds up, so a small file never shows as 0 KB: 1 byte gives "1 KB" and 1025 bytes give
        // "2 KB". The larger units are rounded to one decimal; 1572864 bytes give "1.5 MB".
        const std::int64_t kib = bytes <= 0 ? 0 : (bytes + 1023) / 1024;
        return QString::number(kib) + QStringLiteral(" KB");
    }
    return QString::number(static_cast<double>(bytes) / kMiB, 'f', 1) + QStringLiteral(" MB");
}

QString DriveCaption(const TSDCardDrive& drive) {
    QString caption = drive.Root + QStringLiteral("  ") +
                      (drive.VolumeLabel.isEmpty() ? QStringLiteral("(no name)") : drive.VolumeLabel) +
                      QStringLiteral("  -  ") + drive.FileSystem + QStringLiteral(", ") +
                      FormatByteSize(drive.TotalBytes) + QStringLiteral(", ") +
                      FormatByteSize(drive.FreeBytes) + QStringLiteral(" free");
    if (!drive.AppName.isEmpty()) caption += QStringLiteral("  -  KIVO card: ") + drive.AppName;
    return caption;
}

// boot.cfg is compared with the whole relative path, so it is left out at the top of the program
// folder while "data/boot.cfg" is copied. The other two rules look at the file name alone and hold
// in each subfolder.
bool IsExcludedFromCard(const QString& relativePath) {
    if (relativePath.compare(QLatin1String("boot.cfg"), Qt::CaseInsensitive) == 0) return true;
    const QString name = relativePath.section(QLatin1Char('/'), -1).toLower();
    if (name.endsWith(QLatin1String(".kxd"))) return true;
    return name.startsWith(QLatin1String("_play_")) && name.endsWith(QLatin1String(".kxr"));
}

void ListProgramFiles(const QString& folder, QStringList& list, std::int64_t& totalBytes) {
    list.clear();
    totalBytes = 0;
    const QDir root(folder);
    if (!root.exists()) return;
    // Hidden and system files are part of the program too. Links to folders are not followed,
    // since FollowSymlinks is not set.
    QDirIterator it(folder, QDir::Files | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        it.next();
        const QFileInfo file = it.fileInfo();
        if (file.isSymLink()) continue;  // the card gets the program's own files only
        // Paths are kept relative to the program folder, so the same entry can be joined to the
        // source folder and to the card's root.
        const QString relative = root.relativeFilePath(file.filePath());
        if (IsExcludedFromCard(relative)) continue;
        list.append(relative);
        totalBytes += file.size();
    }
    std::sort(list.begin(), list.end(), [](const QString& a, const QString& b) {
        return a.compare(b, Qt::CaseInsensitive) < 0;
    });
}

// 5000 bytes in clusters of 4096 take 8192, and exactly 4096 stay 4096. An empty file counts as 0.
std::int64_t RoundUpToCluster(std::int64_t size, std::int64_t clusterBytes) {
    if (size <= 0) return 0;
    if (clusterBytes <= 0) clusterBytes = kDefaultCluster;
    return (size + clusterBytes - 1) / clusterBytes * clusterBytes;
}

// Files about to be overwritten give their space back. A new file of 5000 bytes over an old one of
// 3000 needs 8192 - 4096 = 4096 bytes. When the old files take more than the new ones the sum goes
// below zero and is returned as 0.
std::int64_t SpaceNeeded(const QString& sourceFolder, const QString& cardRoot,
                         const QStringList& list, std::int64_t clusterBytes) {
    std::int64_t needed = 0;
    for (const QString& relative : list) {
        needed += RoundUpToCluster(QFileInfo(QDir(sourceFolder).filePath(relative)).size(), clusterBytes);
        const QFileInfo existing(QDir(cardRoot).filePath(relative));
        if (existing.isFile() && existing.size() > 0) needed -= RoundUpToCluster(existing.size(), clusterBytes);
    }
    return std::max<std::int64_t>(needed, 0);
}

bool VerifyOnCard(const QString& targetPath, const QByteArray& expected,
                  std::int64_t expectedSize, QString& reason) {
    const QByteArray native = QFile::encodeName(targetPath);
    // Uncached reads where the file system offers them; elsewhere the pages
    // were dropped after the write.
    FdCloser file{::open(native.constData(), O_RDONLY | O_DIRECT | O_CLOEXEC)};
    // EINVAL is how open answers when the file system does not support O_DIRECT. Other errors are
    // real failures and are not tried again.
    if (file.fd < 0 && errno == EINVAL) file.fd = ::open(native.constData(), O_RDONLY | O_CLOEXEC);
    if (file.fd < 0) {
        reason = readBackFailure(errno);
        return false;
    }
    ::posix_fadvise(file.fd, 0, 0, POSIX_FADV_SEQUENTIAL);
    void* raw = nullptr;
    // O_DIRECT needs an aligned buffer, which ordinary allocation does not promise. Memory from
    // posix_memalign is released with free, hence the deleter below.
    if (::posix_memalign(&raw, 4096, kReadBackChunk) != 0 || raw == nullptr) {
        reason = QStringLiteral("there is no memory to read it back");
        return false;
    }
    std::unique_ptr<char, decltype(&std::free)> buffer(static_cast<char*>(raw), &std::free);
    std::int64_t total = 0;
    for (;;) {
        const ssize_t n = ::read(file.fd, buffer.get(), kReadBackChunk);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) {
            reason = readBackFailure(errno);
            return false;
        }
        // The end of the file is where a target that is too short shows up; one that is too long
        // is caught below, before its extra bytes are compared.
        if (n == 0) {
            if (total == expectedSize) return true;
            reason = QStringLiteral("it is %1 bytes on the card and %2 in the project").arg(total).arg(expectedSize);
            return false;
        }
        if (total + n > expectedSize) {
            reason = QStringLiteral("it is more than %1 bytes on the card").arg(expectedSize);
            return false;
        }
        // The length test must stay in front of memcmp, as it keeps the comparison inside expected
        // even if expectedSize is larger than that array.
        if (total + n > expected.size() ||
            std::memcmp(buffer.get(), expected.constData() + total, static_cast<size_t>(n)) != 0) {
            reason = QStringLiteral("what the card gives back is not what was written");
            return false;
        }
        total += n;
    }
}

// The whole file is held in memory, so the card is compared with the very bytes that were written
// and not with a second read of the source. size is already set when writing or verifying fails,
// so it means something to the caller only together with true.
bool CopyFileVerified(const QString& sourcePath, const QString& targetPath,
                      std::int64_t& size, QString& reason) {
    size = 0;
    QFile source(sourcePath);
    if (!source.open(QIODevice::ReadOnly)) {
        reason = withoutTrailingPeriods(source.errorString());
        return false;
    }
    const QByteArray bytes = source.readAll();
    if (source.error() != QFileDevice::NoError) {
        reason = withoutTrailingPeriods(source.errorString());
        return false;
    }
    size = bytes.size();
    if (!writeAllSynced(targetPath, bytes, reason)) return false;
    return VerifyOnCard(targetPath, bytes, size, reason);
}

void CopyProgramFiles(TSDCardCopyResult& result, const QString& sourceFolder,
                      const QString& cardRoot, const QStringList& list,
                      const TCopyProgress& progress) {
    // Starts from a fresh result, so nothing adds up over several runs. One failed file does not
    // stop the rest, and at the end Copied + Failed equals FileCount.
    result = TSDCardCopyResult{};
    result.FileCount = static_cast<std::int32_t>(list.size());
    const auto report = [&](const QString& text, int level) {
        if (progress) progress(text, level);
    };
    for (const QString& relative : list) {
        const QString source = QDir(sourceFolder).filePath(relative);
        const QString target = QDir(cardRoot).filePath(relative);
        std::int64_t size = 0;
        QString reason;
        bool copied = false;
        // A folder that cannot be made goes straight to the failure branch without a second
        // attempt.
        if (!QDir().mkpath(QFileInfo(target).path())) {
            reason = QStringLiteral("its folder could not be made on the card");
        } else if (!(copied = CopyFileVerified(source, target, size, reason))) {
            report(QStringLiteral("  ") + relative + QStringLiteral(": ") + reason +
                       QStringLiteral(". Copying it again..."),
                   kProgressRetry);
            // One retry is made, and it overwrites reason, so a final failure line names the cause
            // of the second attempt while the retry line has already shown the first.
            copied = CopyFileVerified(source, target, size, reason);
        }
        if (copied) {
            ++result.Copied;
            result.Bytes += size;
            report(QStringLiteral("  %1  (%2)").arg(relative, FormatByteSize(size)), kProgressCopied);
        } else {
            ++result.Failed;
            report(QStringLiteral("  ") + relative + QStringLiteral(": NOT COPIED: ") + reason + QStringLiteral("."),
                   kProgressFailed);
        }
    }
}

QString CardDialogState(const TSDCardDriveArray& drives, int selected, bool& copyEnabled) {
    // Switched off first, so both early returns leave copying disabled. It is enabled for a valid
    // index alone; -1 counts as no choice, even when the list holds a single drive.
    copyEnabled = false;
    if (drives.isEmpty())
        return QStringLiteral("No card found. Put the SD card in the card reader of this computer and press Refresh.");
    if (selected < 0 || selected >= drives.size())
        return QStringLiteral("Choose the card. SD cards and USB sticks look the same in this list: check the "
                              "mount point, the name and the size.");
    copyEnabled = true;
    const QString app = drives.at(selected).AppName;
    if (!app.isEmpty())
        return QStringLiteral("This card starts \"%1\" now. The files of the program are copied over the ones "
                              "with the same name; nothing else on the card is deleted.")
            .arg(app);
    return QStringLiteral("The files of the program are copied to the card. Nothing that is on it is deleted. "
                          "Check the mount point, the name and the size: SD cards and USB sticks look the "
                          "same in this list.");
}

}  // namespace uESP32SDCard
