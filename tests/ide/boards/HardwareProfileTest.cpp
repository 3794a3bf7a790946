/*
 * Exercises hardware profiles, the JSON .khp files that carry a board's pins and options, against
 * real files on disk. One TBoardTools exports its settings and another applies the file, so the
 * checks cover both the exact text written and the state it produces when read back. Further tests
 * cover listing and summaries, malformed or absent files, defaults for absent sections, and the
 * .kvo code file that sits beside a profile under the same base name. The last test runs the
 * profiles in the resource folder through the same apply step and then through the factory sync.
 */
#include "../IdeTestSupport.h"
#include "boards/uESP32Board.h"
#include "boards/uESP32Paths.h"
#include "shell/UtilsIDE.h"
#include "shell/uPrompts.h"

using Json = nlohmann::ordered_json;

namespace {
class HardwareProfileTest : public ProjectFixture {
protected:
    // Callers append a file name directly, so the returned folder has to end with a separator.
    QString profiles() const { return uESP32Paths::HWProfilesFolder(); }
    // Opens without text translation, so CRLF line ends reach the checks unchanged. A file that
    // can't be opened yields a visible marker instead of an empty array, which could pass for an
    // empty file.
    static QByteArray readFile(const QString& p) {
        QFile f(p);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
    }
};
}  // namespace

TEST_F(HardwareProfileTest, ExportThenImportIsByteIdenticalAndLeavesTheDeviceSettings) {
    TBoardTools a;
    a.Settings.ComboBox1 = "ESP32-S3";
    a.RefreshChipOptions();
    // Chosen by name, yet the export also writes its position: this one must appear as
    // bootloader_index 1.
    a.Settings.cbBootloaders = "80MHz-QIO";
    a.Settings.cbBaudRates = "921600";
    a.Settings.chkSDEnable = true;
    a.Settings.edI2CSda = "8";
    a.Settings.chkAudioEnable = true;
    a.Settings.cmbAudioBackend = "i2s";
    a.Settings.Display.CbSPIMode = "Mode 3";
    a.Settings.Display.cbDisplayBus = "RGB";
    // Only the first two RGB pins are filled in; the third must come out as -1, giving 1, 2, -1 in
    // rgb_data.
    a.Settings.Display.edRgbData[0] = "1";
    a.Settings.Display.edRgbData[1] = "2";
    a.DeviceName = "Kit";
    QDir().mkpath(profiles());
    const QString file = profiles() + "Kit S3.khp";
    QString error;
    ASSERT_TRUE(a.ExportHardwareProfile(file, error)) << error.toStdString();
    const QByteArray text = readFile(file);
    // Matching the literal prefix fixes the key order, the two-space indent, the space before each
    // colon and the CRLF line ends.
    EXPECT_TRUE(text.startsWith("{\r\n  \"profile_version\" : \"1.0\",\r\n  \"target_chip\" : \"ESP32-S3\",\r\n"
                                "  \"boot_config\" : {\r\n    \"bootloader_index\" : 1,\r\n"));
    EXPECT_TRUE(text.contains("    \"rgb_data\" : [\r\n      1,\r\n      2,\r\n      -1,\r\n"));
    EXPECT_TRUE(text.contains("    \"spi_mode_text\" : \"Mode 3\",\r\n"));
    // The closing quote in the pattern keeps it from matching the spi_mode_text key, which must be
    // present.
    EXPECT_FALSE(text.contains("\"spi_mode\" :"));
    EXPECT_TRUE(text.endsWith("}") && !text.endsWith("\r\n"));
    EXPECT_FALSE(text.contains("wifi"));
    EXPECT_EQ(uESP32HWProfiles::HardwareProfileSummary(file), "ESP32-S3 | Display: ILI9341 240x320 RGB | SD: on | Audio: i2s");

    TBoardTools b;
    // Values that belong to the receiving device are set before the import, so the checks below
    // can show that it leaves them alone.
    b.Settings.edWifiSSID = "home";
    b.Settings.EditDevID = "ESP32MINE";
    b.Settings.cmbSelectComPort = "/dev/ttyUSB3";
    ASSERT_TRUE(b.ApplyHardwareProfileFile(file, error)) << error.toStdString();
    // The source name is the file's base name, not the exporting board's DeviceName, which is
    // "Kit".
    EXPECT_EQ(b.SourceHwProfile, "Kit S3");
    EXPECT_EQ(b.Settings.cbBootloaders, "80MHz-QIO");
    EXPECT_EQ(b.Settings.cbBaudRates, "921600");
    EXPECT_EQ(b.Settings.edWifiSSID, "home");
    EXPECT_EQ(b.Settings.EditDevID, "ESP32MINE");
    EXPECT_EQ(b.Settings.cmbSelectComPort, "/dev/ttyUSB3");
    const QString again = path("again.khp");
    ASSERT_TRUE(b.ExportHardwareProfile(again, error));
    // Comparing the whole text also covers exported fields that have no check of their own.
    EXPECT_EQ(readFile(again), text);
}

TEST_F(HardwareProfileTest, ListingSummariesAndBadFiles) {
    // A directory with the profile extension must not be listed, hence two entries and not three.
    QDir().mkpath(profiles() + "c.khp");
    // Valid JSON with an array as its root: it is still listed, but its summary is empty and
    // applying it fails.
    WriteFileAtomically(profiles() + "b.khp", "[1]");
    WriteFileAtomically(profiles() + "A.khp", "{\"target_chip\":\"ESP32\"}");
    const QStringList list = uESP32HWProfiles::ListHardwareProfiles(profiles());
    ASSERT_EQ(list.size(), 2);
    EXPECT_TRUE(list[0].endsWith("/A.khp"));
    EXPECT_TRUE(list[1].endsWith("/b.khp"));
    EXPECT_EQ(uESP32HWProfiles::HardwareProfileSummary(list[0]), "ESP32 | Display: not configured | SD: off | Audio: off");
    EXPECT_EQ(uESP32HWProfiles::HardwareProfileSummary(list[1]), "");
    TBoardTools t;
    QString error;
    EXPECT_FALSE(t.ApplyHardwareProfileFile(list[1], error));
    EXPECT_EQ(error, "Error reading the profile: Hardware profile root is not a JSON object.");
    EXPECT_FALSE(t.ApplyHardwareProfileFile(profiles() + "none.khp", error));
    EXPECT_EQ(error, "Hardware profile file not found: " + profiles() + "none.khp");
    // No boot_config baud: 115200; no audio: its defaults.
    WriteFileAtomically(profiles() + "d.khp", "{\"boot_config\":{\"bootloader_name\":\"80MHz-QIO\"}}");
    // Both fields start away from their defaults, so the checks show that absent keys reset them:
    // 9600 becomes 115200 and 64 becomes 512.
    t.Settings.cbBaudRates = "9600";
    t.Settings.edAudioBlockFrames = "64";
    ASSERT_TRUE(t.ApplyHardwareProfileFile(profiles() + "d.khp", error));
    EXPECT_EQ(t.Settings.cbBaudRates, "115200");
    EXPECT_EQ(t.Settings.edAudioBlockFrames, "512");
    EXPECT_EQ(t.Settings.cbBootloaders, "80MHz-QIO");
    EXPECT_TRUE(log.contains("Hardware profile applied. Use Save Profile to persist it."));
}

TEST_F(HardwareProfileTest, ACodeFileBesideAProfileOutsideHWProfilesIsKeptUnlessConfirmed) {
    write("Code/Main.kvo", "println(\"mine\");\n");
    TBoardTools t;
    t.DeviceName = "No Code Board";
    QStringList asked;
    bool yes = false;
    // The handler refers to the locals asked and yes, so flipping yes later changes its answer,
    // and it must not stay installed after this test returns.
    uPrompts::SetConfirmHandler([&](const QString&, const QString& text) {
        asked << text;
        return yes;
    });
    QString error;
    // Declining the prompt is not a failure: the export still returns true, and only the code file
    // is left untouched.
    ASSERT_TRUE(t.ExportHardwareProfile(path("Code/Main.khp"), error));
    EXPECT_EQ(asked, QStringList{"Replace (or delete) the file Main.kvo beside the profile?"});
    EXPECT_EQ(read("Code/Main.kvo"), "println(\"mine\");\n");
    EXPECT_TRUE(log.contains("Board code: Main.kvo beside the profile was kept as it was."));
    yes = true;
    ASSERT_TRUE(t.ExportHardwareProfile(path("Code/Main.khp"), error));
    EXPECT_FALSE(exists("Code/Main.kvo"));  // the board has no code: the file beside goes
    uPrompts::SetConfirmHandler(nullptr);

    // Inside HWProfiles the board code follows the profile without a question.
    QDir().mkpath(profiles());
    WriteFileAtomically(profiles() + "Old.kvo", "stale");
    asked.clear();
    ASSERT_TRUE(t.ExportHardwareProfile(profiles() + "Old.khp", error));
    EXPECT_TRUE(asked.isEmpty());
    EXPECT_FALSE(QFileInfo::exists(profiles() + "Old.kvo"));
}

// What KIVO IDE ships: every profile applies, and its present version is
// listed, so that an unedited user copy follows later versions.
TEST_F(HardwareProfileTest, TheShippedProfilesApplyAndTheirVersionsAreListed) {
    // The macro must expand to a string literal, because it is joined to the path by literal
    // concatenation.
    const QString factory = KIVO_BOARDS_TESTS "/../../../ide/Resources/HWProfiles/";
    QFile list(factory + "factory_versions.txt");
    ASSERT_TRUE(list.open(QIODevice::ReadOnly));
    const QString versions = QString::fromUtf8(list.readAll());
    const QStringList shipped = QDir(factory).entryList({"*.khp"}, QDir::Files);
    ASSERT_FALSE(shipped.isEmpty());
    for (const QString& name : shipped) {
        // An entry is name, tab, hash and a bare line feed, so the last entry needs its line end
        // too.
        EXPECT_TRUE(versions.contains(name + "\t" + uESP32Paths::NormalizedFileMD5(factory + name) + "\n"))
            << name.toStdString() << " changed: add its new MD5 to factory_versions.txt";
        TBoardTools board;
        QString error;
        EXPECT_TRUE(board.ApplyHardwareProfileFile(factory + name, error)) << name.toStdString() << error.toStdString();
        EXPECT_NE(board.Settings.edI2CSda, "-1");
    }
    const QString user = path("user/HWProfiles");
    // The first sync counts just the profiles, not factory_versions.txt; the second finds nothing
    // left to update and returns 0.
    EXPECT_EQ(uESP32Paths::SyncFactoryFiles(factory, user), shipped.size());
    EXPECT_EQ(uESP32Paths::SyncFactoryFiles(factory, user), 0);
}
