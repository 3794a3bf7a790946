/*
 * Translates between the texts of the board settings and their numeric values, reads numbers out
 * of partition tables, builds board paths and keeps a user's factory files current. Chip names
 * pass through NormalizeChip before they select flash choices or folders, so different spellings
 * lead to the same place. Paths are nested JoinPath calls, and the tool and IDE folders are
 * fetched from ProjectManager on each call, empty while it is null. SyncFactoryFiles is the one
 * long routine: it compares normalised MD5 sums with a list of released versions to decide which
 * copies it may replace, rename or delete.
 */
#include "boards/uESP32Paths.h"

#include "shell/IdeServices.h"
#include "shell/UtilsIDE.h"
#include "shell/uProjectManager.h"

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QDir>
#include <QHash>
#include <QFile>
#include <QFileInfo>
#include <QSet>
#include <QRegularExpression>
#include <QStandardPaths>

#include <algorithm>

namespace uESP32Paths {
namespace {
// The factory files' kinds, in the order they are synchronised.
const char* const kFactoryExtensions[] = {".khp", ".kvo"};

QString ideFolder() { return ProjectManager ? ProjectManager->IdeFolder : QString(); }
// Falls back to the folder of the running executable, so paths built on it do not turn into paths
// relative to the working directory while no IDE folder is known.
QString programFolder() { return ideFolder().isEmpty() ? QCoreApplication::applicationDirPath() : ideFolder(); }

// Spaces and control characters off both ends.
QString trimControls(const QString& s) {
    // e stays one past the last kept character, and both loops test b < e, so a text of nothing
    // but blanks ends as an empty string. Unlike trimmed(), this also removes control characters
    // such as NUL.
    qsizetype b = 0, e = s.size();
    while (b < e && s[b].unicode() <= 0x20) ++b;
    while (e > b && s[e - 1].unicode() <= 0x20) --e;
    return s.mid(b, e - b);
}

// The order of the needles decides, not their position in the text, and case matters. The needle
// itself is returned, so callers can cut digits from a spelling they know whatever else the text
// holds.
QString firstFound(const QString& text, const QStringList& needles) {
    for (const QString& n : needles)
        if (text.contains(n)) return n;
    return {};
}

// isFile is needed beside isExecutable because a folder usually carries the execute permission as
// well.
bool isExecutableFile(const QString& path) {
    const QFileInfo info(path);
    return info.isFile() && info.isExecutable();
}

QString findTool(const QString& chipTools, const QString& name) {
    for (const QString& folder : {chipTools, BoardToolsFolder(), ideFolder()}) {
        // An empty folder would make JoinPath return the bare name, which would then be looked up
        // in the working directory.
        if (folder.isEmpty()) continue;
        const QString path = JoinPath(folder, name);
        if (isExecutableFile(path)) return path;
    }
    const QString onPath = QStandardPaths::findExecutable(name);
    if (!onPath.isEmpty()) return onPath;
    // A non-empty result therefore does not mean that the tool exists; the caller finds out when
    // it starts it.
    return JoinPath(programFolder(), name);
}
}  // namespace

// Case and outer blanks do not matter: " ESP32-S3" and "esp32s3" both give "esp32s3". An unlisted
// chip such as "esp32-c3" silently becomes "esp32", so a new chip needs a line here before its own
// folder or flash choices can be reached.
QString NormalizeChip(const QString& chip) {
    const QString c = chip.trimmed().toLower();
    if (c == "esp32-s3" || c == "esp32s3") return "esp32s3";
    if (c == "esp32-p4" || c == "esp32p4") return "esp32p4";
    if (c == "esp32-s31" || c == "esp32s31") return "esp32s31";
    return "esp32";
}

QString ChipFolderName(const QString& chip) { return NormalizeChip(chip).toUpper(); }

// These texts are also the whitelist and the input of ResolveFlashConfig, which cuts them at
// "MHz-". A new entry has to keep that form.
QStringList FlashModeOptions(const QString& chip) {
    const QString key = NormalizeChip(chip);
    if (key == "esp32s3") return {"80MHz-DIO", "80MHz-QIO"};
    if (key == "esp32p4") return {"80MHz-DIO", "40MHz-DIO"};
    if (key == "esp32s31") return {"80MHz-DIO"};
    return {"40MHz-DIO", "40MHz-DOUT", "40MHz-QIO", "40MHz-QOUT",
            "80MHz-DIO", "80MHz-DOUT", "80MHz-QIO", "80MHz-QOUT"};
}

void FillFlashModeOptions(const QString& chip, QStringList* list) {
    if (list) *list = FlashModeOptions(chip);
}

// For "80MHz-QIO" on an esp32s3, dash is 2, so freq is "80" and the text from position 6 gives
// "qio". The results are "80m" and "bootloader_qio_80m.bin". The membership test comes first, so
// "MHz-" is known to be present when the text is cut.
bool ResolveFlashConfig(const QString& choice, const QString& chip, TFlashConfig& config) {
    config = TFlashConfig{};
    if (!FlashModeOptions(chip).contains(choice)) return false;
    const qsizetype dash = choice.indexOf("MHz-");
    const QString freq = choice.left(dash);
    config.Mode = choice.mid(dash + 4).toLower();
    config.Frequency = freq + "m";
    config.BootloaderFile = "bootloader_" + config.Mode + "_" + freq + "m.bin";
    return true;
}

// Whole texts are compared, so "4MB" without the blank gives 0. The values are binary megabytes:
// 0x400000 is 4 * 1048576.
std::int64_t FlashSizeFromText(const QString& text) {
    if (text == "4 MB") return 0x400000;
    if (text == "8 MB") return 0x800000;
    if (text == "16 MB") return 0x1000000;
    if (text == "32 MB") return 0x2000000;
    return 0;
}

// The division drops the remainder: 0x400000 gives "4 MB", and less than one binary megabyte gives
// "0 MB".
QString FlashSizeToText(std::int64_t bytes) {
    return QString::number(bytes / (1024 * 1024)) + " MB";
}

QStringList FlashSizeOptions() { return {"Auto detect", "4 MB", "8 MB", "16 MB", "32 MB"}; }

std::int32_t SpiFrequencyFromText(const QString& text) {
    static const QStringList names{"80 Mhz", "40 Mhz", "27 Mhz", "20 Mhz", "16 Mhz", "10 Mhz"};
    const QString hit = firstFound(text, names);
    // left(2) relies on each name above starting with two digits: "27 Mhz" becomes 27 * 1000000. A
    // text with none of the names gives 40 MHz, the same choice SpiFrequencyToText falls back to.
    return hit.isEmpty() ? 40000000 : hit.left(2).toInt() * 1000000;
}

QString SpiFrequencyToText(std::int32_t hz) {
    switch (hz) {
    case 10000000: return "10 Mhz";
    case 16000000: return "16 Mhz";
    case 20000000: return "20 Mhz";
    case 27000000: return "27 Mhz";
    case 80000000: return "80 Mhz";
    default: return "40 Mhz";
    }
}

// The result is one below the number in the name, so "spi 2" turns into "SPI2" and gives 1. Exact
// names are tried before the substring tests, which also accept longer texts: "HSPI (display)"
// gives 1 and "VSPI" gives 2. Whatever is left over counts as 2.
std::int32_t SpiHostFromText(const QString& text) {
    const QString t = text.trimmed().toUpper().remove(' ');
    if (t == "SPI1" || t == "SPI1_HOST") return 0;
    if (t == "SPI2" || t == "SPI2_HOST") return 1;
    if (t == "SPI3" || t == "SPI3_HOST" || t.contains("VSPI")) return 2;
    if (t.contains("FSPI") || t.contains("HSPI")) return 1;
    return 2;
}

// Numbers other than 0 and 1 show as SPI3, matching the fallback of SpiHostFromText.
QString SpiHostToText(std::int32_t host) {
    if (host == 0) return "SPI1";
    if (host == 1) return "SPI2";
    return "SPI3";
}

// Looks for the mode anywhere in the text, so a description may follow it: "Mode 3 (idle high)"
// gives 3. Without a match the mode is 0.
std::int32_t SpiModeFromText(const QString& text) {
    const QString hit = firstFound(text, {"Mode 0", "Mode 1", "Mode 2", "Mode 3"});
    return hit.isEmpty() ? 0 : hit.right(1).toInt();
}

QString SpiModeToText(std::int32_t mode) {
    return (mode >= 1 && mode <= 3) ? "Mode " + QString::number(mode) : QString("Mode 0");
}

// "Automatic" is not searched for: a text that names no other choice gives 3, which
// DmaChannelToText shows as "Automatic" again. "Disable" is tested before the last character is
// read as a digit, since it does not end in one.
std::int32_t DmaChannelFromText(const QString& text) {
    const QString hit = firstFound(text, {"Disable", "Channel 1", "Channel 2"});
    if (hit == "Disable") return 0;
    if (hit.isEmpty()) return 3;
    return hit.right(1).toInt();
}

QString DmaChannelToText(std::int32_t channel) {
    if (channel == 0) return "Disable";
    if (channel == 1) return "Channel 1";
    if (channel == 2) return "Channel 2";
    return "Automatic";
}

// "0x9000" gives 36864 and "-1" gives -1. A size with a unit such as "1M", a number too large for
// 64 bits and an empty cell all give 0, so a caller cannot tell a bad cell from a real zero.
std::int64_t ParsePartitionNumber(const QString& cell) {
    const QString c = cell.trimmed();
    bool ok = false;
    std::int64_t v = 0;
    if (c.startsWith("0x", Qt::CaseInsensitive)) {
        const QString digits = c.mid(2);
        // toLongLong would take a sign or a second "0x"; only hex digits count.
        if (digits.isEmpty() || !std::all_of(digits.begin(), digits.end(), [](QChar ch) {
                return ch.isDigit() || (ch.toLower() >= 'a' && ch.toLower() <= 'f');
            }))
            return 0;
        v = digits.toLongLong(&ok, 16);
    } else {
        v = c.toLongLong(&ok, 10);
    }
    return ok ? v : 0;
}

namespace {
// Each data row of a partition table, split at commas.
template <typename F>
void forEachRow(const QByteArray& csv, F&& f) {
    // Cells reach the callback untrimmed, so it has to trim what it compares. It returns true to
    // end the walk and false to see the next row.
    const QString text = QString::fromUtf8(csv);
    for (QString line : text.split(QRegularExpression("\r\n|\r|\n"))) {
        line = line.trimmed();
        if (line.isEmpty() || line.startsWith('#')) continue;
        if (f(line.split(','))) return;
    }
}

QByteArray readAll(const QString& path) {
    QFile f(path);
    // A file that cannot be opened looks like an empty one: the partition readers then give 0, and
    // NormalizedFileMD5 gives the sum of no bytes.
    if (!f.open(QIODevice::ReadOnly)) return {};
    return f.readAll();
}
}  // namespace

// In the row "nvs,data,nvs,0x9000,0x6000", column 3 gives 36864 and column 4 gives 24576. A row
// too short for the column is passed over and the search goes on, while the first full row of that
// name decides, even if its cell reads as 0.
std::int64_t PartitionFieldOfText(const QByteArray& csv, const QString& name, int column) {
    std::int64_t result = 0;
    const QString wanted = name.trimmed();
    forEachRow(csv, [&](const QStringList& cols) {
        if (column < 0 || cols.size() <= column) return false;
        if (cols[0].trimmed().compare(wanted, Qt::CaseInsensitive) != 0) return false;
        result = ParsePartitionNumber(cols[column]);
        return true;
    });
    return result;
}

std::int64_t FileSystemPartitionSizeOfText(const QByteArray& csv) {
    std::int64_t result = 0;
    forEachRow(csv, [&](const QStringList& cols) {
        // The size is the fifth cell, index 4, so shorter rows cannot answer. The match is on the
        // subtype at index 2 and not on the partition's name:
        // "storage,data,littlefs,0x310000,0xF0000" gives 983040.
        if (cols.size() < 5) return false;
        const QString sub = cols[2].trimmed();
        if (sub.compare("littlefs", Qt::CaseInsensitive) != 0 && sub.compare("spiffs", Qt::CaseInsensitive) != 0)
            return false;
        result = ParsePartitionNumber(cols[4]);
        return true;
    });
    return result;
}

std::int64_t PartitionField(const QString& csvPath, const QString& name, int column) {
    return PartitionFieldOfText(readAll(csvPath), name, column);
}
std::int64_t PartitionOffset(const QString& csvPath, const QString& name) { return PartitionField(csvPath, name, 3); }
std::int64_t FileSystemPartitionSize(const QString& csvPath) { return FileSystemPartitionSizeOfText(readAll(csvPath)); }

// Takes at most one slash off the right part: "/a/" and "/b" give "/a/b". An empty left part gives
// a relative path, and an empty right part leaves a trailing slash, which SyncFactoryFiles uses to
// prepare its folders.
QString JoinPath(const QString& left, const QString& right) {
    QString l = left, r = right;
    if (!l.endsWith('/') && !l.isEmpty()) l += '/';
    if (r.startsWith('/')) r.remove(0, 1);
    return l + r;
}

QString ConfigFolder(const QString& p) { return JoinPath(p, "Config/ESP32"); }
QString DeviceProfilesFile(const QString& p) { return JoinPath(ConfigFolder(p), "device_profiles.json"); }
QString FlashBuildFolder(const QString& p) { return JoinPath(p, "Build/Flash"); }
QString BootCfgFile(const QString& p) { return JoinPath(FlashBuildFolder(p), "boot.cfg"); }
QString AppCfgFile(const QString& p) { return JoinPath(FlashBuildFolder(p), "app.cfg"); }
QString DeployFolder(const QString& p) { return JoinPath(p, "Build/Deploy"); }
QString SDLoaderBuildFolder(const QString& p) { return JoinPath(p, "Build/SDLoader"); }
QString SDLoaderSourceFolder() { return JoinPath(programFolder(), "Resources/SDLoader"); }
QString PartitionsCsvFile(const QString& p) { return JoinPath(DeployFolder(p), "partitions.csv"); }
QString PartitionsBinFile(const QString& p) { return JoinPath(DeployFolder(p), "partitions.bin"); }
QString LittleFSImageFile(const QString& p) { return JoinPath(DeployFolder(p), "littlefs.bin"); }
QString SDLoaderImageFile(const QString& p) { return JoinPath(DeployFolder(p), "sdloader_littlefs.bin"); }

// The chip may come in any spelling NormalizeChip knows: "esp32-s3" leads to the ESP32S3 folder
// under vm.
QString ChipFolder(const QString& vm, const QString& chip) { return JoinPath(vm, ChipFolderName(chip)); }
QString PartitionTemplateFile(const QString& vm, const QString& chip) {
    return JoinPath(ChipFolder(vm, chip), "partitions_template.csv");
}
QString FirmwareFolder(const QString& vm, const QString& chip) { return JoinPath(ChipFolder(vm, chip), "firmware"); }
QString FirmwareBinFile(const QString& vm, const QString& chip) {
    return JoinPath(FirmwareFolder(vm, chip), "firmware.bin");
}
QString BootloaderFile(const QString& vm, const QString& chip, const QString& name) {
    return JoinPath(JoinPath(ChipFolder(vm, chip), "boot"), name);
}
QString ChipToolsFolder(const QString& vm, const QString& chip) { return JoinPath(ChipFolder(vm, chip), "tools"); }

QString GenEsp32PartExe(const QString& vm, const QString& chip) {
    return findTool(ChipToolsFolder(vm, chip), "gen_esp32part");
}
QString MkLittleFSExe(const QString& vm, const QString& chip) {
    return findTool(ChipToolsFolder(vm, chip), "mklittlefs");
}

// Both names are tried in the board tools folder before the search path is asked, so an
// "esptool.py" there wins over an "esptool" on the path.
QString EsptoolExe() {
    for (const char* name : {"esptool", "esptool.py"}) {
        if (!BoardToolsFolder().isEmpty()) {
            const QString path = JoinPath(BoardToolsFolder(), name);
            if (isExecutableFile(path)) return path;
        }
    }
    for (const char* name : {"esptool", "esptool.py"}) {
        const QString onPath = QStandardPaths::findExecutable(name);
        if (!onPath.isEmpty()) return onPath;
    }
    return {};
}

QString BoardToolsFolder() { return ProjectManager ? ProjectManager->PathBoardTools : QString(); }

QString HWProfilesFolder() { return JoinPath(uProjectManager::IdeConfigFolder(), "HWProfiles/"); }

// mkpath creates missing parents too and succeeds when the folder already exists, so this may be
// called before each write.
void EnsureFolder(const QString& folder) {
    if (!QDir().mkpath(folder)) throw EIdeError("The folder could not be created: " + folder);
}
void EnsureConfigFolder(const QString& p) { EnsureFolder(ConfigFolder(p)); }
void EnsureFlashBuildFolder(const QString& p) { EnsureFolder(FlashBuildFolder(p)); }
void EnsureDeployFolder(const QString& p) { EnsureFolder(DeployFolder(p)); }
void EnsureHWProfilesFolder() { EnsureFolder(HWProfilesFolder()); }

QString NormalizedMD5(const QByteArray& bytes) {
    QByteArray b = bytes.startsWith("\xEF\xBB\xBF") ? bytes.mid(3) : bytes;
    b.replace('\r', QByteArray());
    // toHex gives lower-case digits. SyncFactoryFiles lowers the sums it reads from its list, so
    // the two can be compared as plain text.
    return QString::fromLatin1(QCryptographicHash::hash(b, QCryptographicHash::Md5).toHex());
}

QString NormalizedFileMD5(const QString& path) { return NormalizedMD5(readAll(path)); }

// Failure comes as an exception and the result is never false. The source is opened before the
// target is touched, so an unreadable source leaves the target as it was.
bool CopyFileReplacing(const QString& source, const QString& target) {
    QFile in(source);
    if (!in.open(QIODevice::ReadOnly)) throw EIdeError("Could not read " + source + ": " + in.errorString());
    WriteFileAtomically(target, in.readAll());
    return true;
}

// An exact match goes first, because a case-sensitive file system can hold "A.khp" and "a.khp"
// side by side.
QString StoredFileName(const QString& folder, const QString& fileName) {
    const QStringList entries = QDir(folder).entryList(QDir::Files | QDir::Hidden | QDir::System);
    if (entries.contains(fileName)) return fileName;
    for (const QString& e : entries)
        if (e.compare(fileName, Qt::CaseInsensitive) == 0) return e;
    return fileName;
}

// Missing user files are copied, untouched older copies are replaced, and withdrawn files are
// deleted. A user file counts as untouched when its name and MD5 are in factory_versions.txt;
// otherwise it is left alone. If that list cannot be opened, nothing is known and the sync just
// adds missing files. Without a factory folder the result is 0 and the user folder is not created.
int SyncFactoryFiles(const QString& factoryFolderIn, const QString& userFolderIn) {
    const QString factory = JoinPath(factoryFolderIn, "");
    const QString user = JoinPath(userFolderIn, "");
    if (!QFileInfo(factory).isDir()) return 0;
    EnsureFolder(user);

    QSet<QString> known;
    QStringList toRemove;
    QFile versions(factory + "factory_versions.txt");
    if (versions.open(QIODevice::ReadOnly)) {
        const QString text = QString::fromUtf8(versions.readAll());
        for (const QString& raw : text.split(QRegularExpression("\r\n|\r|\n"))) {
            const QString line = trimControls(raw);
            if (line.isEmpty() || line.startsWith('#')) continue;
            // A line starting with "!" withdraws a file: "!Old Board.khp" puts "old board.khp" on
            // the removal list. It carries no MD5, so the sums of its released versions still need
            // lines of their own.
            if (line.startsWith('!')) {
                const QString name = trimControls(line.mid(1)).toLower();
                if (!name.isEmpty() && !toRemove.contains(name)) toRemove << name;
                continue;
            }
            // Splitting at the last tab or blank lets file names contain blanks: "My Board.khp
            // 0A1B" becomes the key "my board.khp|0a1b". A line without a separator holds no sum
            // and is skipped.
            const qsizetype cut = std::max(line.lastIndexOf('\t'), line.lastIndexOf(' '));
            if (cut < 0) continue;
            known.insert(trimControls(line.left(cut)).toLower() + "|" + trimControls(line.mid(cut + 1)).toLower());
        }
    }
    auto isKnown = [&](const QString& name, const QString& md5) { return known.contains(name.toLower() + "|" + md5); };

    // One listing of the user folder for the whole sync (a listing per file
    // made a sync of a few hundred profiles take a second), kept up to date
    // with what the sync copies and renames.
    QHash<QString, QStringList> userNames;
    // Keyed by the lower-case name, with the real spellings as the value, since a case-sensitive
    // folder may hold several of them.
    for (const QString& e : QDir(user).entryList(QDir::Files | QDir::Hidden | QDir::System))
        userNames[e.toLower()] << e;
    auto storedName = [&](const QString& fileName) {
        const auto it = userNames.constFind(fileName.toLower());
        if (it == userNames.constEnd() || it->contains(fileName)) return fileName;
        return it->first();
    };
    auto noteName = [&](const QString& fileName) {
        QStringList& same = userNames[fileName.toLower()];
        if (!same.contains(fileName)) same << fileName;
    };

    int changes = 0;
    for (const char* ext : kFactoryExtensions) {
        const QStringList entries =
            QDir(factory).entryList({QString("*") + ext}, QDir::Files | QDir::Hidden, QDir::Unsorted);
        for (const QString& name : entries) {
            if (!name.endsWith(QLatin1String(ext), Qt::CaseInsensitive)) continue;
            // Withdrawn names are skipped here, or a file still lying in the factory folder would
            // be copied now and deleted again at the end of the same run.
            if (toRemove.contains(name.toLower())) continue;
            const QString stored = storedName(name);
            if (!QFileInfo::exists(user + stored)) {
                CopyFileReplacing(factory + name, user + name);
                noteName(name);
                ++changes;
                continue;
            }
            const QString userMd5 = NormalizedFileMD5(user + stored);
            // The current factory version must be in the list as well: a copy whose sum is not
            // listed is taken for the user's work and is not updated later.
            if (!isKnown(name, userMd5)) continue;  // edited by the user
            // An untouched copy whose name differs in case takes the factory's spelling. If the
            // rename fails, the next steps go on with the stored name, so no second file appears
            // beside it.
            if (stored != name && QFile::rename(user + stored, user + name)) {
                userNames[name.toLower()].removeAll(stored);
                noteName(name);
                ++changes;
            }
            const QString target = QFileInfo::exists(user + name) ? name : stored;
            // Equal sums mean nothing is written and nothing counted. A copy that was both renamed
            // and refreshed adds 2 to the changes.
            if (userMd5 != NormalizedFileMD5(factory + name)) {
                CopyFileReplacing(factory + name, user + target);
                ++changes;
            }
        }
    }
    std::sort(toRemove.begin(), toRemove.end());
    for (const QString& name : toRemove) {
        const QString stored = storedName(name);
        const QString path = user + stored;
        if (!QFileInfo(path).isFile()) continue;
        // The MD5 is tested before remove is reached, so a withdrawn file that the user has edited
        // stays. The count goes up only when the deletion worked.
        if (isKnown(name, NormalizedFileMD5(path)) && QFile::remove(path)) ++changes;
    }
    return changes;
}
}  // namespace uESP32Paths
