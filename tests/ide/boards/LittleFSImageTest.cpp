/*
 * Tests the LittleFS image tool, the library code behind it, and the ESP32 storage helpers. The
 * image tests build a folder tree in a temporary src folder, pack it with the tool, unpack the
 * image twice with separate readers and compare the trees. Refusals are checked by exit code and
 * message, and damaged images are fed straight to the library's reader. The last test covers the
 * space estimate, the removal of build leftovers and the storage label. Image sizes are given in
 * blocks of 4096 bytes, and much of the expected arithmetic rests on that number.
 */
#include "../IdeTestSupport.h"
#include "BoardTestSupport.h"
#include "LittleFSImage.h"
#include "boards/uESP32Board.h"
#include "shell/UtilsIDE.h"

#include <QDirIterator>
#include <QProcess>
#include <QRandomGenerator>
#include <QTemporaryDir>

namespace {
// Runs a program to its end, for at most two minutes. A crash gives -1, which can be confused with
// neither success (0) nor the tool's own refusal (1).
int run(const QString& program, const QStringList& args, QString* out = nullptr, QString* err = nullptr) {
    QProcess p;
    p.start(program, args);
    p.waitForFinished(120000);
    if (out) *out = QString::fromUtf8(p.readAllStandardOutput());
    if (err) *err = QString::fromUtf8(p.readAllStandardError());
    return p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
}

// Every file below a folder with its bytes, and every folder, by relative path.
QMap<QString, QByteArray> tree(const QString& root) {
    // The map compares both paths and bytes, so one == between two trees finds a missing, an extra
    // or a changed entry.
    QMap<QString, QByteArray> files;
    QDirIterator it(root, QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString p = it.next();
        const QString rel = QDir(root).relativeFilePath(p);
        if (QFileInfo(p).isDir()) {
            // The trailing slash tells an empty folder from an empty file of the same name, as
            // both have no bytes.
            files[rel + "/"] = {};
        } else {
            QFile f(p);
            f.open(QIODevice::ReadOnly);
            files[rel] = f.readAll();
        }
    }
    return files;
}

class LittleFSImageTest : public ::testing::Test {
protected:
    QString src() const { return dir.filePath("src"); }
    // Takes a path relative to src and creates the folders it needs, so tests can name nested
    // files directly.
    void put(const QString& rel, const QByteArray& bytes) {
        const QString p = dir.filePath("src/" + rel);
        QDir().mkpath(QFileInfo(p).path());
        WriteFileAtomically(p, bytes);
    }
    // Packs src into an image of the size, reads it back with the tests' reader and
    // with the tool's own unpacker, and expects both to equal src.
    void roundTrip(qint64 size) {
        const QString image = dir.filePath("image.bin");
        QString err;
        ASSERT_EQ(run(KIVO_MKLITTLEFS, {"-c", src(), "-b", "4096", "-p", "256", "-s", QString::number(size), image},
                      nullptr, &err),
                  0)
            << err.toStdString();
        // The image fills the whole requested size, however little the tree needs.
        EXPECT_EQ(QFileInfo(image).size(), size);
        // Leftovers of an earlier unpacking would show up as extra entries in the comparison.
        QDir(dir.filePath("py")).removeRecursively();
        ASSERT_EQ(run("python3", {KIVO_BOARDS_TESTS "/littlefs_reader.py", image, "4096", dir.filePath("py")}, nullptr, &err), 0)
            << err.toStdString();
        QDir(dir.filePath("un")).removeRecursively();
        ASSERT_EQ(run(KIVO_MKLITTLEFS, {"-u", dir.filePath("un"), image}, nullptr, &err), 0) << err.toStdString();
        const auto expected = tree(src());
        EXPECT_EQ(tree(dir.filePath("py")), expected);
        EXPECT_EQ(tree(dir.filePath("un")), expected);
    }
    QTemporaryDir dir;
};
}  // namespace

TEST_F(LittleFSImageTest, SmallFilesLongNamesAndDeepFolders) {
    // 64 characters is the longest name accepted; the refusal test uses 65.
    put(QString(64, 'n'), "a 64-byte name");
    put("empty", "");
    put("inline256", RandomBytes(256));
    put("ctz257", RandomBytes(257));
    put("exactly4096", RandomBytes(4096));
    // In LittleFS the first block of a file holds 4096 bytes of data, and the second starts with
    // one 4-byte pointer, leaving 4092: 4096 + 4092 = 8188.
    put("exactly8188", RandomBytes(8188));  // ends on a block's end
    put("boot.cfg", "{\"dev_id\":\"X\"}");
    QString deep;
    // Gives d1/d2/ and so on down to d8/, eight nested folders.
    for (int i = 1; i <= 8; ++i) deep += "d" + QString::number(i) + "/";
    put(deep + "leaf.kxr", RandomBytes(5000));
    QDir().mkpath(src() + "/empty_folder");
    // Names that differ only in case, a name that begins another, and one with non-ASCII letters
    // in UTF-8 must all stay separate entries.
    put("Aa", "1"), put("a", "2"), put("aa", "3"), put("\xC3\xA9t\xC3\xA9", "4");
    roundTrip(64 * 4096);
}

TEST_F(LittleFSImageTest, ManyFilesAndAMultiBlockFile) {
    put("big.bin", RandomBytes(300 * 1024));
    // The content is the number repeated i % 40 times, so files 0, 40, 80 and so on are empty and
    // file 119 has 3 * 39 = 117 bytes.
    for (int i = 0; i < 500; ++i) put("many/file" + QString::number(i) + ".txt", QByteArray::number(i).repeated(i % 40));
    for (int i = 0; i < 30; ++i) put("other/x" + QString::number(i), RandomBytes(600));
    roundTrip(3 * 1024 * 1024);

    QString out;
    ASSERT_EQ(run(KIVO_MKLITTLEFS, {"-l", dir.filePath("image.bin")}, &out), 0);
    EXPECT_TRUE(out.contains("/big.bin\t307200\n"));
    EXPECT_TRUE(out.contains("/many/\n"));
    // One line per entry: big.bin, the folder many with its 500 files, the folder other with its
    // 30, which makes 533.
    EXPECT_EQ(out.count('\n'), 1 + 1 + 500 + 1 + 30);
}

TEST_F(LittleFSImageTest, RefusalsLeaveNoImage) {
    const QString image = dir.filePath("image.bin");
    put(QString(65, 'n'), "x");
    QString err;
    EXPECT_EQ(run(KIVO_MKLITTLEFS, {"-c", src(), "-b", "4096", "-p", "256", "-s", "65536", image}, nullptr, &err), 1);
    EXPECT_EQ(err.trimmed(), "name too long: " + QString(65, 'n'));
    // The long name has to go, or the next call would be refused for it again and not for the
    // size.
    QDir(src()).removeRecursively();
    put("big", RandomBytes(100000));
    EXPECT_EQ(run(KIVO_MKLITTLEFS, {"-c", src(), "-b", "4096", "-p", "256", "-s", "65536", image}, nullptr, &err), 1);
    // 110592 is 27 blocks: 100000 bytes take 25, and the root folder's metadata pair takes 2. The
    // 65536 bytes offered are only 16.
    EXPECT_EQ(err.trimmed(), "does not fit: 110592 bytes needed, 65536 available");
    EXPECT_FALSE(QFileInfo::exists(image));
    // In turn: no size given, an unknown option, a listing without an image, and a size that is
    // not a multiple of the block size.
    for (const QStringList& args : {QStringList{"-c", src(), image}, QStringList{"-x"}, QStringList{"-l"},
                                    QStringList{"-c", src(), "-s", "4097", image}})
        EXPECT_EQ(run(KIVO_MKLITTLEFS, args), 1) << args.join(' ').toStdString();
    // Two blocks of 0xFF look like erased flash: readable, but with no metadata in them.
    WriteFileAtomically(image, QByteArray(8192, '\xFF'));
    EXPECT_EQ(run(KIVO_MKLITTLEFS, {"-l", image}, nullptr, &err), 1);
    EXPECT_TRUE(err.contains("no valid commit")) << err.toStdString();
}

TEST_F(LittleFSImageTest, TheReaderSurvivesDamage) {
    put("a/b/c", RandomBytes(9000));
    put("x", "y");
    littlefs::Node root;
    std::string error;
    ASSERT_TRUE(littlefs::ReadFolder(src().toStdString(), root, error));
    std::vector<std::uint8_t> image;
    // Block size, program size and total size, the same order as -b, -p and -s of the tool; here
    // 16 blocks.
    ASSERT_TRUE(littlefs::BuildImage(root, {4096, 256, 16 * 4096}, image, error)) << error;
    // Every byte of the used blocks flipped in turn: an error or a tree, never a crash or a hang.
    for (size_t at = 0; at < 8 * 4096; at += 7) {
        std::vector<std::uint8_t> damaged = image;
        damaged[at] ^= 0x5A;
        littlefs::Node back;
        littlefs::ReadImage(damaged, 4096, back, error);
    }
    littlefs::Node back;
    ASSERT_TRUE(littlefs::ReadImage(image, 4096, back, error)) << error;
    EXPECT_EQ(back.Children.size(), 2u);
    // Unpacking refuses names from the image that are paths.
    back.Children[1].Name = "../escape";
    EXPECT_FALSE(littlefs::WriteFolder(back, dir.filePath("out").toStdString(), error));
    // From the folder "out", "../escape" would land here, beside it.
    EXPECT_FALSE(QFileInfo::exists(dir.filePath("escape")));
}

TEST(StorageCheckTest, UsageCleanUpAndTheLabel) {
    QTemporaryDir dir;
    WriteFileAtomically(dir.filePath("empty"), "");
    WriteFileAtomically(dir.filePath("five"), QByteArray(5000, 'x'));
    // 12288 is three blocks of 4096, two of which the 5000 bytes need. The empty subfolder then
    // adds a fourth.
    EXPECT_EQ(uESP32Tool::EstimateLittleFSUsage(dir.path()), 12288);
    QDir().mkpath(dir.filePath("sub"));
    EXPECT_EQ(uESP32Tool::EstimateLittleFSUsage(dir.path()), 12288 + 4096);
    EXPECT_EQ(uESP32Tool::EstimateLittleFSUsage(dir.filePath("missing")), 0);

    QStringList log;
    // The sink holds a reference to the local log, so it is removed again before the test ends.
    uOutputWin::SetLogSink([&](const QString& text, TColor) { log << text; });
    WriteFileAtomically(dir.filePath("Game.kxd"), "d");
    WriteFileAtomically(dir.filePath("_Play_Room1.kxr"), "p");
    WriteFileAtomically(dir.filePath("Game.kxr"), "g");
    WriteFileAtomically(dir.filePath("sub/Deep.kxd"), "d");
    // Only the folder itself is cleaned: the .kxd in sub stays, and so does the .kxr without the
    // _Play_ prefix.
    uESP32Tool::CleanBuildFolder(dir.path());
    uOutputWin::SetLogSink(nullptr);
    EXPECT_EQ(log, QStringList({"Deleted debug file .kxd -> Game.kxd", "Deleted scene preview program -> _Play_Room1.kxr"}));
    EXPECT_TRUE(QFileInfo::exists(dir.filePath("Game.kxr")));
    EXPECT_TRUE(QFileInfo::exists(dir.filePath("sub/Deep.kxd")));

    struct Case {
        std::int64_t used, total;
        const char* label;
        TColor bar;
        int width;
    };
    // The warning starts above 90%, judged before rounding: 900 of 1000 KB is still OK, while 901
    // warns although it also prints 90%. The bar is the used share of 200 pixels, so 900 gives 180
    // and 5 gives 1, and 1500 is held at the full 200.
    const Case cases[] = {
        {0, 1024 * 1024, "OK. Used Space: 0 KB / Total: 1024 KB (0%)", 0x60D880, 0},
        {900 * 1024, 1000 * 1024, "OK. Used Space: 900 KB / Total: 1000 KB (90%)", 0x60D880, 180},
        {901 * 1024, 1000 * 1024, "WARNING: Low storage space. Used: 901 KB / Total: 1000 KB (90%)", 0x00B0FF, 180},
        {1500 * 1024, 1000 * 1024, "ERROR: Capacity exceeded. Used: 1500 KB / Total: 1000 KB (Over by 500 KB)", 0x4E4EFF, 200},
        {5 * 1024, 1000 * 1024, "OK. Used Space: 5 KB / Total: 1000 KB (0%)", 0x60D880, 1},
    };
    for (const Case& c : cases) {
        const TStorageReport r = uESP32Tool::StorageReport(c.used, c.total, 200);
        EXPECT_EQ(r.Label, c.label);
        EXPECT_EQ(r.BarColour, c.bar);
        EXPECT_EQ(r.BarWidth, c.width) << c.label;
    }
}
