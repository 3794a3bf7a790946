/*
 * Checks the partition table from the filled-in CSV to the binary form and on to the comparison
 * with a board. The first tests let TBoardTools turn a template into partitions.csv, with the
 * storage row sized to the rest of the flash. The next ones run the KIVO_GEN_ESP32PART program as
 * a separate process, and decodeTable reads its output without the IDE's own parser, so an error
 * shared by writer and parser would still show. The last test needs no project folder: it builds
 * flash images in memory and passes them to the uESP32Tool functions.
 */
#include "../IdeTestSupport.h"
#include "boards/uESP32Board.h"
#include "boards/uESP32Paths.h"

#include <QCryptographicHash>
#include <QProcess>
#include <QtEndian>
#include <sys/stat.h>

namespace {
// Runs a program to its end: exit code, with its standard error.
int run(const QString& program, const QStringList& args, QString* err = nullptr) {
    // A crash gives -1, so a tool that dies from a signal can't be mistaken for one that refuses
    // its input with exit code 1.
    QProcess p;
    p.start(program, args);
    p.waitForFinished(60000);
    if (err) *err = QString::fromUtf8(p.readAllStandardError());
    return p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
}

// One row of a binary table, decoded from the ESP-IDF layout.
struct Row {
    // An app row has type 0 and a data row type 1; the meaning of the subtype depends on the type.
    int type, subtype;
    quint32 offset, size, flags;
    // Holds the full 16-byte field with its zero padding, so a comparison has to pad the expected
    // name too.
    QByteArray name;
};
// The rows, after checking the MD5 entry and the FF fill up to 0xC00 bytes.
std::vector<Row> decodeTable(const QByteArray& bin) {
    // The checks here are EXPECT_ and not ASSERT_, because a fatal gtest assertion can only stand
    // in a function that returns void.
    std::vector<Row> rows;
    EXPECT_EQ(bin.size(), 0xC00);
    qsizetype at = 0;
    // Entries are 32 bytes and start with AA 50. The loop ends at the first other marker, which
    // leaves "at" on the MD5 entry that the checks below expect.
    while (at + 32 <= bin.size() && bin.mid(at, 2) == QByteArray("\xAA\x50", 2)) {
        // Read as unsigned bytes: with a signed char, a subtype such as 0x83 would come out
        // negative.
        const auto* p = reinterpret_cast<const uchar*>(bin.constData() + at);
        rows.push_back({p[2], p[3], qFromLittleEndian<quint32>(p + 4), qFromLittleEndian<quint32>(p + 8),
                        qFromLittleEndian<quint32>(p + 28), bin.mid(at + 12, 16)});
        at += 32;
    }
    // The MD5 entry is also 32 bytes: EB EB and 14 bytes of FF, then the 16-byte digest of the
    // rows before it. With 4 rows it starts at byte 128, the digest is at 144 and the fill starts
    // at 160.
    EXPECT_EQ(bin.mid(at, 16), QByteArray("\xEB\xEB", 2) + QByteArray(14, '\xFF'));
    EXPECT_EQ(bin.mid(at + 16, 16), QCryptographicHash::hash(bin.left(at), QCryptographicHash::Md5));
    EXPECT_EQ(bin.mid(at + 32), QByteArray(bin.size() - at - 32, '\xFF'));
    return rows;
}

// 0x290000 occurs once, as the storage offset, and "storage," once, as the row's name. The tests
// replace these texts, so a second occurrence would change more than the row they mean.
const char* kTemplate =
    "# Name,   Type, SubType, Offset,  Size, Flags\n"
    "nvs,      data, nvs,     0x9000,  0x5000,\n"
    "otadata,  data, ota,     0xe000,  0x2000,\n"
    "app0,     app,  factory, 0x10000, 0x280000,\n"
    "storage,  data, littlefs, 0x290000, {LITTLEFS_SIZE},\n";

// Points the VM folder into the test's project, where each chip has its own subfolder for the
// template.
class PartitionTableTest : public ProjectFixture {
protected:
    void SetUp() override {
        ProjectFixture::SetUp();
        manager->PathESP32VM = path("VM");
    }
    QString csv() const { return path("Build/Deploy/partitions.csv"); }
};
}  // namespace

TEST_F(PartitionTableTest, TheTemplateIsFilledForTheFlashSize) {
    struct Case {
        const char* storage;  // the storage row's offset cell
        std::int64_t flash;
        const char* line;     // the last log line
    };
    // The size is flash minus storage offset: 0x400000 - 0x290000 = 0x170000, or 1472 KB. The next
    // two rows enclose the lower limit: 0x10000 is accepted and 0xF000 is refused. An offset
    // written as 1M counts as unreadable here, like a missing storage row.
    const Case cases[] = {
        {"0x290000", 0x400000, "Partition table generated: storage offset=0x290000, LittleFS size=0x170000 (1472 KB)"},
        {"0x3F0000", 0x400000, "Partition table generated: storage offset=0x3F0000, LittleFS size=0x10000 (64 KB)"},
        {"0x3F1000", 0x400000, "Error: Calculated LittleFS size (0xF000) is too small. Check flash size / offsets."},
        {"1M", 0x400000, "Error: Could not read storage offset from partitions_template.csv (partition \"storage\")."},
        {nullptr, 0x400000, "Error: Could not read storage offset from partitions_template.csv (partition \"storage\")."},
    };
    for (const Case& c : cases) {
        QByteArray t = kTemplate;
        if (c.storage)
            t.replace("0x290000", c.storage);
        else
            t.replace("storage,", "files,");
        write("VM/ESP32/partitions_template.csv", t);
        // The file of the previous case has to go first; otherwise the comparison of the result
        // with the file's existence would pass or fail on a leftover.
        QFile::remove(csv());
        log.clear();
        TBoardTools tools;
        const bool ok = tools.GeneratePartitionsCsv(c.flash);
        ASSERT_FALSE(log.isEmpty());
        EXPECT_EQ(log.last(), c.line);
        EXPECT_EQ(ok, QFileInfo::exists(csv()));
    }
    write("VM/ESP32/partitions_template.csv", kTemplate);
    TBoardTools tools;
    ASSERT_TRUE(tools.GeneratePartitionsCsv(0x800000));
    // The template has bare LF ends but the CSV is written with CR LF. The size is 0x800000 -
    // 0x290000 = 0x570000, and FileSystemPartitionSize must read the same number back from the
    // file.
    EXPECT_TRUE(read("Build/Deploy/partitions.csv").endsWith("storage,  data, littlefs, 0x290000, 0x570000,\r\n"));
    EXPECT_EQ(uESP32Paths::FileSystemPartitionSize(csv()), 0x570000);

    log.clear();
    // The chip name loses its dash to become the folder name, ESP32S3. There is no template in
    // that folder, so the call has to fail and not fall back to the ESP32 one.
    tools.Settings.ComboBox1 = "ESP32-S3";
    EXPECT_FALSE(tools.GeneratePartitionsCsv(0x800000));
    EXPECT_EQ(log.last(), "Error: Template file not found: " + path("VM/ESP32S3/partitions_template.csv"));
}

// A template of another name is named in the error; a FIFO is refused unread.
TEST_F(PartitionTableTest, TheErrorNamesTheTemplateGiven) {
    QByteArray t = kTemplate;
    t.replace("storage,", "files,");
    write("mine.csv", t);
    TBoardTools tools;
    EXPECT_FALSE(tools.GeneratePartitionsCsvFile(path("mine.csv"), 0x400000, csv()));
    EXPECT_EQ(log.last(), "Error: Could not read storage offset from mine.csv (partition \"storage\").");
    // Opening a FIFO for reading normally blocks until a writer comes. With no writer here, a
    // check that came after the open would hang the test.
    ASSERT_EQ(mkfifo(QFile::encodeName(path("pipe.csv")).constData(), 0600), 0);
    EXPECT_FALSE(tools.GeneratePartitionsCsvFile(path("pipe.csv"), 0x400000, csv()));
    EXPECT_EQ(log.last(), "Error: Could not read the template " + path("pipe.csv") + ": it is not a regular file");
    EXPECT_FALSE(QFileInfo::exists(csv()));
}

TEST_F(PartitionTableTest, GenEsp32PartWritesTheBinaryTable) {
    write("VM/ESP32/partitions_template.csv", kTemplate);
    TBoardTools tools;
    ASSERT_TRUE(tools.GeneratePartitionsCsv(0x400000));
    const QString bin = path("Build/Deploy/partitions.bin");
    ASSERT_EQ(run(KIVO_GEN_ESP32PART, {csv(), bin}), 0);
    const QByteArray bytes = read("Build/Deploy/partitions.bin");
    // ASSERT_ on the row count guards the indexing below: rows[3] on a shorter vector would be
    // undefined behaviour.
    const std::vector<Row> rows = decodeTable(bytes);
    ASSERT_EQ(rows.size(), 4u);
    EXPECT_EQ(rows[2].type, 0);
    EXPECT_EQ(rows[2].offset, 0x10000u);
    // 0x83 is the subtype byte that the name littlefs must turn into.
    EXPECT_EQ(rows[3].subtype, 0x83);
    EXPECT_EQ(rows[3].size, 0x170000u);
    EXPECT_EQ(rows[3].name, QByteArray("storage") + QByteArray(9, '\0'));
    // The IDE's parser must agree with decodeTable on the same bytes; the 0 is where the table
    // starts in them.
    const TPartitionSummary s = uESP32Tool::ParsePartitionTable(bytes, 0);
    EXPECT_TRUE(s.Found);
    EXPECT_EQ(s.AppOffset, 0x10000u);
    EXPECT_EQ(s.AppSize, 0x280000u);
    EXPECT_EQ(s.StorageOffset, 0x290000u);

    // Names, K/M sizes, flags and empty offsets (aligned after the row before).
    write("t.csv", "nvs, data, nvs, , 20K\n"
                   "phy_init, data, phy, , 0x1000, encrypted\n"
                   "factory, app, factory, , 1M, readonly:encrypted\n"
                   "ota_1, app, ota_1, , 1M\n"
                   "custom, 0x40, 7, , 4096 # a comment\n");
    ASSERT_EQ(run(KIVO_GEN_ESP32PART, {path("t.csv"), path("t.bin")}), 0);
    const std::vector<Row> more = decodeTable(read("t.bin"));
    ASSERT_EQ(more.size(), 5u);
    // Each empty offset continues from the end of the row before: 0x9000 + 20K = 0xE000, and
    // 0xE000 + 0x1000 = 0xF000. The app row then moves up to the next multiple of 0x10000, which
    // is 0x10000; adding 1M twice gives 0x110000 and 0x210000.
    const quint32 offsets[] = {0x9000, 0xE000, 0x10000, 0x110000, 0x210000};
    for (size_t i = 0; i < 5; ++i) EXPECT_EQ(more[i].offset, offsets[i]) << i;
    EXPECT_EQ(more[0].size, 20u * 1024);
    // Encrypted is bit 0 and readonly bit 1, so "readonly:encrypted" gives 3.
    EXPECT_EQ(more[1].flags, 1u);
    EXPECT_EQ(more[2].flags, 3u);
    // The OTA app subtypes count up from 0x10, so ota_1 is 0x11.
    EXPECT_EQ(more[3].subtype, 0x11);
    EXPECT_EQ(more[4].type, 0x40);
}

TEST_F(PartitionTableTest, BadRowsAreRefusedByName) {
    struct Case {
        const char* csv;
        const char* error;
    };
    // In the first case nvs covers 0x9000 up to 0xE000, so a start at 0xA000 falls inside it. The
    // second offset, 0x11000, is a multiple of 0x1000 but not of the 0x10000 an app needs.
    const Case cases[] = {
        {"nvs, data, nvs, 0x9000, 0x5000\nnvs2, data, nvs, 0xA000, 0x1000\n", "row 2 (nvs2, data, nvs, 0xA000, 0x1000): the partition at 0xa000 overlaps"},
        {"app, app, factory, 0x11000, 1M\n", "row 1 (app, app, factory, 0x11000, 1M): the offset 0x11000 is not aligned to 0x10000"},
        {"x, blob, nvs, , 1K\n", "row 1 (x, blob, nvs, , 1K): unknown type \"blob\""},
        {"x, data, nothing, , 1K\n", "unknown subtype \"nothing\""},
        {"x, data, nvs, , 1K, secret\n", "unknown flag \"secret\""},
        {"x, data, nvs, , \n", "the size \"\" is not a positive number"},
        {"a_name_longer_than_16, data, nvs, , 1K\n", "the name must have 1 to 16 characters"},
        {"x, data\n", "a row needs name, type, subtype, offset and size"},
    };
    for (const Case& c : cases) {
        write("bad.csv", c.csv);
        QFile::remove(path("bad.bin"));
        QString err;
        // Exit code 1 and no output file belong together: a refused table must not leave a bad.bin
        // that a later step could flash.
        EXPECT_EQ(run(KIVO_GEN_ESP32PART, {path("bad.csv"), path("bad.bin")}, &err), 1) << c.csv;
        EXPECT_TRUE(err.contains(c.error)) << err.toStdString();
        EXPECT_FALSE(exists("bad.bin"));
    }
    EXPECT_EQ(run(KIVO_GEN_ESP32PART, {path("missing.csv")}), 1);
}

TEST(BoardCheckTest, TheBoardHeadAgainstTheVmsTable) {
    // Builds one 32-byte entry by hand. The name replaces as many bytes as it has, so the length
    // stays 32 and the rest of the name field stays zero.
    auto entry = [](int type, int sub, quint32 offset, quint32 size, const char* name) {
        QByteArray e(32, '\0');
        e[0] = char(0xAA), e[1] = char(0x50), e[2] = char(type), e[3] = char(sub);
        qToLittleEndian(offset, e.data() + 4);
        qToLittleEndian(size, e.data() + 8);
        e.replace(12, int(qstrlen(name)), name);
        return e;
    };
    // The storage name is in capitals on purpose: the check must still find it, since the message
    // for the foreign table below gives 0x290000 as its offset.
    const QByteArray table = entry(0, 0, 0x10000, 0x280000, "app0") + entry(1, 0x83, 0x290000, 0x170000, "STORAGE");
    // A board head: the bootloader (E9 header, flash size code in byte 3) and the table at 0x8000.
    auto head = [&](const QByteArray& boardTable, int sizeCode, quint32 bootAt = 0x1000) {
        // 0x9000 bytes leave 0x1000 after the table's start, and the FF fill looks like erased
        // flash, which ends the table after its last entry.
        QByteArray h(0x9000, '\xFF');
        h[bootAt] = char(0xE9);
        // The size code is the high half of the byte, and the size is 2 to that power in MB: code
        // 2 is 4 MB, 3 is 8 MB.
        h[bootAt + 3] = char((sizeCode << 4) | 0x0F);
        h.replace(0x8000, boardTable.size(), boardTable);
        return h;
    };
    using uESP32Tool::CheckBoardPartitions;
    EXPECT_EQ(CheckBoardPartitions(head(table, 2), table, 0x1000, 0x400000), "");
    EXPECT_EQ(CheckBoardPartitions(QByteArray(0x9000, '\xFF'), table, 0x1000, 0x400000),
              "it has no partition table that KIVO knows (it is empty, or it carries another program)");
    // This table has no row called storage, which is why the message reports its files at 0x0 and
    // not at the spiffs offset.
    const QByteArray foreign = entry(0, 0, 0x10000, 0x100000, "factory") + entry(1, 0x82, 0x110000, 0xF0000, "spiffs");
    EXPECT_EQ(CheckBoardPartitions(head(foreign, 2), table, 0x1000, 0x400000),
              "its partition table is not the one of the KIVO VM (its files go at 0x0, the VM ones at 0x290000): "
              "a native build (Build + Flash) leaves it like this");
    EXPECT_EQ(CheckBoardPartitions(head(table, 2), table, 0x1000, 0x800000),
              "its bootloader is for a 4 MB flash and the board has 8 MB: a native build (Build + Flash) leaves it like this");
    EXPECT_EQ(CheckBoardPartitions(head(table, 2), table, 0x1000, 0x600000), "");  // not a power of two: skipped
    EXPECT_EQ(CheckBoardPartitions(head(table, 3, 0x0), table, 0x0, 0x800000), "");
    EXPECT_EQ(CheckBoardPartitions(head(table, 2), QByteArray(), 0x1000, 0x800000), "");  // no local table
    // Only 0x10 bytes follow 0x8000 here, less than one entry, so the parser must stop without
    // reading past the end.
    EXPECT_EQ(CheckBoardPartitions(QByteArray(0x8010, '\0'), table, 0x1000, 0x400000).left(14), "it has no part");
    EXPECT_EQ(uESP32Tool::FlashSizeName(7), "128 MB");
    EXPECT_EQ(uESP32Tool::FlashSizeName(8), "?");
    EXPECT_EQ(uESP32Tool::BootloaderOffset("ESP32-S3"), 0x0u);
    EXPECT_EQ(uESP32Tool::BootloaderOffset("ESP32-P4"), 0x2000u);
    EXPECT_EQ(uESP32Tool::BootloaderOffset("ESP32"), 0x1000u);
    // A table that runs to the end of the bytes, or 95 entries and more.
    QByteArray many;
    for (int i = 0; i < 100; ++i) many += entry(1, 0x83, quint32(i), 1, "storage");
    // Each entry's offset is its own index and a later storage row replaces an earlier one. 94
    // therefore shows that entries 0 to 94 were read, 95 in all, and the other five ignored.
    EXPECT_EQ(uESP32Tool::ParsePartitionTable(many, 0).StorageOffset, 94u);
    EXPECT_FALSE(uESP32Tool::ParsePartitionTable(many, many.size() - 16).Found);
}
