/*
 * Checks the helpers that turn ESP32 setting texts into chip folders, flash parameters, file paths
 * and partition numbers, and the sync that brings a user's hardware profiles up to the factory
 * versions. The first tests compare plain calls with expected results, and those that need files
 * build them in a temporary folder. The sync tests share a fixture that names a factory and a user
 * folder but creates neither, so a test makes them first. Some tests change state of the whole
 * process, such as PATH, ProjectManager, the file-size limit or the log sink, and have to put it
 * back.
 */
#include "../IdeTestSupport.h"
#include "boards/uESP32Paths.h"
#include "boards/widgets/BoardsSubsystem.h"
#include "shell/UtilsIDE.h"

#include <QCryptographicHash>
#include <QFile>
#include <QTemporaryDir>
#include <csignal>
#include <sys/resource.h>
#include <sys/stat.h>

using namespace uESP32Paths;

TEST(ESP32PathsTest, ChipNamesAndFlashChoices) {
    EXPECT_EQ(NormalizeChip("  ESP32-S3 "), "esp32s3");
    // A chip that is not known becomes plain esp32 instead of an error, and so does an empty text.
    EXPECT_EQ(NormalizeChip("esp32-c3"), "esp32");
    EXPECT_EQ(NormalizeChip(""), "esp32");
    // The longer name must not be cut to esp32s3, which it begins with.
    EXPECT_EQ(NormalizeChip("esp32s31"), "esp32s31");
    EXPECT_EQ(ChipFolderName("ESP32-S31"), "ESP32S31");
    EXPECT_EQ(ChipFolderName("ESP32-P4"), "ESP32P4");
    EXPECT_EQ(ChipFolderName("whatever"), "ESP32");
    EXPECT_EQ(FlashModeOptions("ESP32").size(), 8);
    EXPECT_EQ(FlashModeOptions("ESP32-P4"), QStringList({"80MHz-DIO", "40MHz-DIO"}));
    // The old entry shows that filling replaces the list instead of adding to it.
    QStringList list{"old"};
    FillFlashModeOptions("ESP32-S31", &list);
    EXPECT_EQ(list, QStringList{"80MHz-DIO"});
    // A null list is accepted and nothing happens.
    FillFlashModeOptions("ESP32", nullptr);

    struct Case {
        const char* choice;
        const char* chip;
        bool ok;
        const char *mode, *freq, *file;
    };
    // A choice counts only when the chip offers it in exactly this spelling: 40MHz-DIO is refused
    // for the S3 but taken for the P4, and 80mhz-qio fails on its small letters.
    const Case cases[] = {
        {"80MHz-QOUT", "ESP32", true, "qout", "80m", "bootloader_qout_80m.bin"},
        {"40MHz-DIO", "ESP32-S3", false, "", "", ""},
        {"40MHz-DIO", "ESP32-P4", true, "dio", "40m", "bootloader_dio_40m.bin"},
        {"80MHz-QIO", "esp32s3", true, "qio", "80m", "bootloader_qio_80m.bin"},
        {"80mhz-qio", "ESP32", false, "", "", ""},
    };
    for (const Case& c : cases) {
        // The junk values show that a refused choice empties all three fields, so no caller goes
        // on with the settings of an earlier chip.
        TFlashConfig config{"x", "y", "z"};
        EXPECT_EQ(ResolveFlashConfig(c.choice, c.chip, config), c.ok) << c.choice << " " << c.chip;
        EXPECT_EQ(config.Mode, c.mode);
        EXPECT_EQ(config.Frequency, c.freq);
        EXPECT_EQ(config.BootloaderFile, c.file);
    }
}

TEST(ESP32PathsTest, TextForms) {
    EXPECT_EQ(FlashSizeFromText("16 MB"), 0x1000000);
    EXPECT_EQ(FlashSizeFromText("Auto detect"), 0);
    // The blank before MB is required. Without it the size reads as 0, the same value as Auto
    // detect.
    EXPECT_EQ(FlashSizeFromText("16MB"), 0);
    EXPECT_EQ(FlashSizeToText(0x200000), "2 MB");
    EXPECT_EQ(FlashSizeToText(0x2000000), "32 MB");

    EXPECT_EQ(SpiFrequencyFromText("27 Mhz"), 27000000);
    EXPECT_EQ(SpiFrequencyFromText("80 MHz"), 40000000);  // the search is case-sensitive
    EXPECT_EQ(SpiFrequencyToText(16000000), "16 Mhz");
    // A frequency outside the list is shown as 40 Mhz, which is also what an unreadable text gives
    // above.
    EXPECT_EQ(SpiFrequencyToText(12345), "40 Mhz");

    struct HostCase {
        const char* text;
        int host;
    };
    // Hosts count from 0, so SPI1 is 0, SPI2 is 1 and SPI3 is 2. hspi and fspi mean 1, vspi means
    // 2, and an empty text falls back to 2.
    for (const HostCase& c : {HostCase{"hspi", 1}, {"vspi_host", 2}, {"", 2}, {" spi1_host", 0}, {"SPI 2", 1},
                              {"fspi", 1}, {"SPI3", 2}})
        EXPECT_EQ(SpiHostFromText(c.text), c.host) << c.text;
    EXPECT_EQ(SpiHostToText(0), "SPI1");
    EXPECT_EQ(SpiHostToText(-1), "SPI3");

    EXPECT_EQ(SpiModeFromText("SPI Mode 2"), 2);
    // The word Mode is matched with its capital, so this text falls back to mode 0 although it
    // holds a 2.
    EXPECT_EQ(SpiModeFromText("mode 2"), 0);
    EXPECT_EQ(SpiModeToText(7), "Mode 0");
    EXPECT_EQ(DmaChannelToText(-1), "Automatic");
    // Channel 3 means automatic. A -1 is shown the same way but comes back from the text as 3, so
    // it does not survive a round trip.
    EXPECT_EQ(DmaChannelToText(3), "Automatic");
    EXPECT_EQ(DmaChannelFromText("Automatic"), 3);
    EXPECT_EQ(DmaChannelFromText("Disable"), 0);
    EXPECT_EQ(DmaChannelFromText("Channel 2"), 2);
}

TEST(ESP32PathsTest, PartitionTableReaders) {
    struct Case {
        const char* cell;
        std::int64_t value;
    };
    // Blanks are trimmed and the hex prefix may have either case: 0X9000 is 9 * 4096 = 36864. A
    // minus sign is taken on decimal numbers only, and a size suffix as in 1M is not understood,
    // so the cell gives 0.
    for (const Case& c : {Case{" 0X9000 ", 36864}, {"1M", 0}, {"-12", -12}, {"0x", 0}, {"0x-1", 0}, {"abc", 0},
                          {"4096", 4096}})
        EXPECT_EQ(ParsePartitionNumber(c.cell), c.value) << c.cell;

    // The table mixes both line endings, a comment, an empty line, a row that ends too early and
    // padded cells, all of which the reader has to get past to reach the later rows.
    const QByteArray csv = "# Name, Type, SubType, Offset, Size, Flags\r\n"
                           "nvs,data,nvs,0x9000,0x5000,\r\n"
                           "\r\n"
                           "short,data\r\n"
                           "  storage , data, spiffs, 0x290000, 0x170000,\n"
                           "other,data,littlefs,0x400000,0x1000\n";
    // Names compare without regard to case. Fields count from 0, so 3 is the offset and 4 the
    // size.
    EXPECT_EQ(PartitionFieldOfText(csv, "STORAGE", 3), 0x290000);
    // Both the spiffs and the littlefs row could hold files; the size expected is that of the
    // storage row.
    EXPECT_EQ(FileSystemPartitionSizeOfText(csv), 0x170000);
    // A row without the field gives 0, just like a missing row, so a caller cannot tell the two
    // apart by the value.
    EXPECT_EQ(PartitionFieldOfText(csv, "short", 3), 0);
    EXPECT_EQ(PartitionFieldOfText(csv, "missing", 3), 0);
    QTemporaryDir dir;
    const QString file = dir.filePath("p.csv");
    WriteFileAtomically(file, csv);
    EXPECT_EQ(PartitionOffset(file, "nvs"), 0x9000);
    EXPECT_EQ(FileSystemPartitionSize(file), 0x170000);
    EXPECT_EQ(FileSystemPartitionSize(dir.filePath("none.csv")), 0);
}

TEST(ESP32PathsTest, PathsAndToolLookup) {
    EXPECT_EQ(DeviceProfilesFile("/p"), "/p/Config/ESP32/device_profiles.json");
    EXPECT_EQ(BootCfgFile("/p/"), "/p/Build/Flash/boot.cfg");
    EXPECT_EQ(LittleFSImageFile("/p"), "/p/Build/Deploy/littlefs.bin");
    EXPECT_EQ(BootloaderFile("/vm", "ESP32-S3", "bootloader_dio_80m.bin"), "/vm/ESP32S3/boot/bootloader_dio_80m.bin");
    EXPECT_EQ(PartitionTemplateFile("/vm", "ESP32"), "/vm/ESP32/partitions_template.csv");
    EXPECT_EQ(JoinPath("a", "/b"), "a/b");

    // The chip folder's tools come first, then the Board tools folder, then the IDE's.
    TProjectManager manager;
    // The lookups take their folders from this global, which points at a local here and so must be
    // null again before the test returns.
    ProjectManager = &manager;
    QTemporaryDir dir;
    auto tool = [&](const QString& rel) {
        const QString p = dir.filePath(rel);
        QDir().mkpath(QFileInfo(p).path());
        WriteFileAtomically(p, "#!/bin/sh\n");
        ::chmod(p.toUtf8().constData(), 0755);
        return p;
    };
    manager.IdeFolder = dir.filePath("ide") + "/";
    manager.PathBoardTools = dir.filePath("tools");
    const QString inIde = dir.filePath("ide/mklittlefs");
    EXPECT_EQ(MkLittleFSExe(dir.filePath("vm"), "ESP32"), inIde);  // not found: named where it belongs
    // The tools are added from the lowest rank to the highest and the earlier ones stay, so each
    // new one has to win against those already there.
    tool("ide/mklittlefs");
    EXPECT_EQ(MkLittleFSExe(dir.filePath("vm"), "ESP32"), inIde);
    const QString inTools = tool("tools/mklittlefs");
    EXPECT_EQ(MkLittleFSExe(dir.filePath("vm"), "ESP32"), inTools);
    const QString inChip = tool("vm/ESP32S3/tools/mklittlefs");
    EXPECT_EQ(MkLittleFSExe(dir.filePath("vm"), "esp32-s3"), inChip);

    const QByteArray savedPath = qgetenv("PATH");
    // An esptool installed on the machine would be found through PATH, so PATH names a folder that
    // does not exist.
    qputenv("PATH", dir.filePath("nothing").toUtf8());
    EXPECT_EQ(EsptoolExe(), "");
    const QString py = tool("tools/esptool.py");
    EXPECT_EQ(EsptoolExe(), py);
    // With both names in the folder, the plain program is preferred to the .py file.
    const QString plain = tool("tools/esptool");
    EXPECT_EQ(EsptoolExe(), plain);
    qputenv("PATH", savedPath);
    ProjectManager = nullptr;
}

TEST(ESP32PathsTest, NormalizedMD5IgnoresBomAndCarriageReturns) {
    const QString plain = QString::fromLatin1(QCryptographicHash::hash("a\nb\n", QCryptographicHash::Md5).toHex());
    // The literal is split after the byte order mark because a hex escape runs on through every
    // hex digit, and the letter a is one.
    EXPECT_EQ(NormalizedMD5("\xEF\xBB\xBF" "a\r\nb\r\n"), plain);
    // Each carriage return is dropped, also one that stands alone, so this text becomes a, b on
    // two lines as well.
    EXPECT_EQ(NormalizedMD5("a\r\n\rb\n\r"), plain);
    EXPECT_EQ(NormalizedMD5("\xEF\xBB\xBF"), "d41d8cd98f00b204e9800998ecf8427e");
}

namespace {
// A file-size limit for the test's writes, lifted when it goes.
struct TFileSizeLimit {
    explicit TFileSizeLimit(rlim_t bytes) {
        ::getrlimit(RLIMIT_FSIZE, &saved);
        // A write past the limit raises SIGXFSZ, which ends the process by default. With the
        // signal ignored the write just fails.
        oldHandler = ::signal(SIGXFSZ, SIG_IGN);
        rlimit r = saved;
        // Only the soft limit goes down. The hard limit stays, so the destructor may raise the
        // soft one again without privileges.
        r.rlim_cur = bytes;
        ::setrlimit(RLIMIT_FSIZE, &r);
    }
    ~TFileSizeLimit() {
        ::setrlimit(RLIMIT_FSIZE, &saved);
        ::signal(SIGXFSZ, oldHandler);
    }
    rlimit saved{};
    void (*oldHandler)(int) = nullptr;
};

class FactorySyncTest : public ::testing::Test {
protected:
    QString md5(const QByteArray& b) { return NormalizedMD5(b); }
    void factory(const QString& name, const QByteArray& bytes) { WriteFileAtomically(fac + name, bytes); }
    void user(const QString& name, const QByteArray& bytes) { WriteFileAtomically(usr + name, bytes); }
    QByteArray userFile(const QString& name) {
        QFile f(usr + name);
        // The marker keeps a file that cannot be opened apart from an empty one.
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
    }
    QStringList userNames() { return QDir(usr).entryList(QDir::Files, QDir::Name); }
    QTemporaryDir dir;
    // Members are initialised in the order they are declared, so dir has to stay above the two
    // paths. Both end in a slash because file names are appended directly.
    QString fac = dir.filePath("factory") + "/";
    QString usr = dir.filePath("user/HWProfiles") + "/";
};
}  // namespace

TEST_F(FactorySyncTest, CopiesRefreshesMovesAndRemovesOnlyKnownVersions) {
    QDir().mkpath(fac);
    const QByteArray v1 = "board v1\n", v2 = "board v2\n";
    factory("board.khp", v2);
    factory("board.kvo", "code v2\n");
    factory("new.khp", "new\n");
    factory("plain.khpx", "not a profile\n");
    factory("gone.khp", "never copied\n");
    // The lines vary on purpose: a comment, a tab, a digest in capitals, CR LF, blanks around a
    // removal mark and a line without a digest.
    factory("factory_versions.txt", "# versions\r\n"
                                    "board.khp " + md5(v1).toUtf8() + "\r\n"
                                    "board.khp\t" + md5(v2).toUpper().toUtf8() + "\r\n"
                                    "board.kvo " + md5("code v1\n").toUtf8() + "\n"
                                    "same.khp " + md5("same\n").toUtf8() + "\n"
                                    "  ! gone.khp  \n"
                                    "!old.kvo\n"
                                    "!edited.kvo\n"
                                    "old.kvo " + md5("old\n").toUtf8() + "\n"
                                    "edited.kvo " + md5("edited\n").toUtf8() + "\n"
                                    "nodigest\n");
    factory("same.khp", "same\n");
    QDir().mkpath(usr);
    user("board.KHP", v1);                          // a known old version, stored under another case
    user("board.kvo", "my own code\n");             // edited: kept
    user("same.khp", "\xEF\xBB\xBF" "same\r\n");    // CR LF and a BOM: unchanged, nothing to do
    user("old.kvo", "old\n");                       // removed
    user("edited.kvo", "edited by me\n");           // named for removal but edited: kept

    EXPECT_EQ(SyncFactoryFiles(fac, usr), 1 + 1 + 1 + 1);  // move + refresh of board, new.khp, old.kvo
    // gone.khp lies in the factory folder but is marked for removal, so it is not copied, and
    // plain.khpx is left out for its extension.
    EXPECT_EQ(userNames(), QStringList({"board.khp", "board.kvo", "edited.kvo", "new.khp", "same.khp"}));
    EXPECT_EQ(userFile("board.khp"), v2);
    EXPECT_EQ(userFile("board.kvo"), "my own code\n");
    EXPECT_EQ(userFile("same.khp"), "\xEF\xBB\xBF" "same\r\n");
    EXPECT_EQ(userFile("edited.kvo"), "edited by me\n");
    // A second run finds nothing left to do. Edited files that were kept do not count as changes.
    EXPECT_EQ(SyncFactoryFiles(fac, usr), 0);

    // Without factory_versions.txt user files are never touched.
    QFile::remove(fac + "factory_versions.txt");
    user("new.khp", "changed\n");
    EXPECT_EQ(SyncFactoryFiles(fac, usr), 1);  // gone.khp is no longer named for removal
    EXPECT_EQ(userFile("new.khp"), "changed\n");
    EXPECT_EQ(SyncFactoryFiles(dir.filePath("absent"), usr), 0);
}

TEST_F(FactorySyncTest, AFailingCopyKeepsTheUserFileAndStartUpGoesOn) {
    QDir().mkpath(fac);
    // At 12 bytes the new version is over the limit of 4 set below, while the old one has 3. The
    // files have to be written before the limit exists.
    factory("board.khp", "version two\n");
    factory("factory_versions.txt", "board.khp " + md5("v1\n").toUtf8() + "\n");
    QDir().mkpath(usr);
    user("board.khp", "v1\n");
    // Writes beyond a few bytes fail (as a full disk would), even for root.
    TFileSizeLimit limit(4);
    EXPECT_THROW(SyncFactoryFiles(fac, usr), EIdeError);
    EXPECT_EQ(userFile("board.khp"), "v1\n");

    QStringList log;
    uOutputWin::SetLogSink([&](const QString& text, TColor) { log << text; });
    const QString program = dir.filePath("program");
    QDir().mkpath(program + "/Resources");
    // chopped(1) takes off the trailing slash, so the program folder's HWProfiles is a link to the
    // same factory files.
    QFile::link(fac.chopped(1), program + "/Resources/HWProfiles");
    // The same failure that threw above must end here as one log line, so that an IDE start is not
    // stopped by it.
    uBoardsSubsystem::SyncHardwareProfiles(program, dir.filePath("user"));
    uOutputWin::SetLogSink(nullptr);
    ASSERT_EQ(log.size(), 1);
    EXPECT_TRUE(log[0].startsWith("Hardware profiles could not be synchronised: Could not write ")) << log[0].toStdString();
    EXPECT_EQ(userFile("board.khp"), "v1\n");
}
