/*
 * Checks how TBoardTools turns its Settings into a JSON configuration document, reads such a
 * document back, and writes boot.cfg and app.cfg from the active device profile. The first tests
 * work on the object in memory: they set a field or apply a document, build again and compare the
 * compact text. The DeployConfigTest cases go through the project: a profile is stored on disk,
 * its id is made active, and the written files and the log are read back. The last two tests start
 * real processes, the board command-line tool, then the compiler and KivoVM.
 */
#include "../IdeTestSupport.h"
#include "boards/uESP32Board.h"
#include "boards/uESP32Paths.h"

#include "shell/UtilsIDE.h"

#include <QProcess>
#include <QTemporaryDir>
#include <sys/stat.h>

using Json = nlohmann::ordered_json;

namespace {
Json parse(const char* text) { return Json::parse(text); }
// Json is the ordered variant, which keeps keys in insertion order, so comparing two compact texts
// checks the order of the keys as well as their values.
std::string compact(const Json& j) { return CompactJson(j); }
}  // namespace

TEST(BoardConfigDocumentTest, DefaultsBuildAppliedToAFreshModelBuildTheSameBytes) {
    TBoardTools tools;
    const Json built = tools.BuildConfigDocument();
    const std::string head =
              "{\"dev_id\":\"ESP32D47A93E5210C\",\"file_version\":\"0.9.0\",\"flash_size\":\"Auto detect\","
              "\"chip_type\":\"ESP32\",\"com_port\":\"None\",\"baud_rate\":\"115200\",\"bootloader\":\"40MHz-DIO\","
              "\"kivo\":{\"kivo_app\":\"\"},\"sdcard\":{\"enable\":false,\"drive_master\":0,\"miso\":2,\"mosi\":15,\"sclk\":14,\"cs\":13},\"tft\":{\"type";
    EXPECT_EQ(compact(built).substr(0, head.size()), head);
    EXPECT_FALSE(built.contains("i2c"));
    EXPECT_FALSE(built.contains("usb_host"));
    EXPECT_EQ(built["tft"].size(), 64u);
    EXPECT_EQ(built["audio"]["block_frames"], 512);
    // The default topic contains the same dev_id that opens the document.
    EXPECT_EQ(built["mqtt"]["willTopic"], "iotdev/ESP32D47A93E5210C/status");
    EXPECT_EQ(built["mqtt"]["willMessage"], "{\"connected\": false}");

    // A full document, "tft" and the ESP32-S31 extras included, is a fixed point.
    Json full = built;
    // The chip type has to change along with the extras: power_pin, power_on and usb_host are
    // written for the ESP32-S31 only, so with another chip the round trip would lose them.
    full["chip_type"] = "ESP32-S31";
    full["bootloader"] = "80MHz-DIO";
    full["sdcard"]["power_pin"] = 5;
    full["sdcard"]["power_on"] = 0;
    full["usb_host"] = {{"keyboard", false}};
    full["tft"]["bus"] = "qspi";
    full["tft"]["qspi_io2"] = 7;
    full["tft"]["spi_mode_text"] = "Mode 9";
    // The text comparison below needs the keys in the order the build writes them. Assigning
    // usb_host to full put it last, while the build places it before "tft". So everything else is
    // copied first, then "tft" and "audio" are appended.
    Json reordered = Json::object();
    for (auto it = full.begin(); it != full.end(); ++it)
        if (it.key() != "tft" && it.key() != "audio") reordered[it.key()] = *it;
    reordered["tft"] = full["tft"];
    reordered["audio"] = full["audio"];
    // An ordered object keeps the position of an existing key when it is assigned again. The three
    // sections are erased first so that they land at the end, after "audio".
    reordered.erase("wifi"), reordered.erase("mqtt"), reordered.erase("ntp");
    reordered["wifi"] = full["wifi"], reordered["mqtt"] = full["mqtt"], reordered["ntp"] = full["ntp"];
    TBoardTools fresh;
    fresh.ApplyConfigDocument(reordered);
    EXPECT_EQ(compact(fresh.BuildConfigDocument()), compact(reordered));
    EXPECT_TRUE(fresh.BuildConfigDocument().contains("usb_host"));
    TBoardTools again;
    // A second pass through another object must change nothing, so a saved configuration does not
    // drift when it is loaded and saved repeatedly.
    again.ApplyConfigDocument(fresh.BuildConfigDocument());
    EXPECT_EQ(again.CurrentConfigText(), fresh.CurrentConfigText());

    // A chip other than the ESP32-S31 never writes its extras.
    fresh.Settings.ComboBox1 = "ESP32-S3";
    // Only the chip setting changed here, with no new document applied, so it is the build step
    // that leaves the extras out.
    EXPECT_FALSE(fresh.BuildConfigDocument().contains("usb_host"));
    EXPECT_FALSE(fresh.BuildConfigDocument()["sdcard"].contains("power_pin"));
}

TEST(BoardConfigDocumentTest, NewBoardFlashSizeFollowsTheChip) {
    TBoardTools tools;
    // SetDefaultConfig picks the size from the chip already in ComboBox1, so the chip is set
    // first. One object serves all three chips, so each pass must also replace the size of the one
    // before: "16 MB" goes back to "Auto detect".
    for (const auto& [chip, size] : {std::pair{"ESP32-P4", "32 MB"}, {"ESP32-S31", "16 MB"}, {"ESP32-S3", "Auto detect"}}) {
        tools.Settings.ComboBox1 = chip;
        tools.SetDefaultConfig();
        EXPECT_EQ(tools.Settings.cmbFlashSize, size);
    }
}

TEST(BoardConfigDocumentTest, ReadingRules) {
    // One object runs through all the steps below, so each step starts from the settings the
    // previous one left. Fields are given a distinct value just before a document is applied, to
    // tell a reset from a value that was kept.
    TBoardTools tools;
    // I2C: absent resets, one pin set writes all four keys.
    tools.Settings.edI2CSda = "21";
    EXPECT_EQ(compact(tools.BuildConfigDocument()["i2c"]), "{\"port\":0,\"sda\":21,\"scl\":-1,\"freq\":400000}");
    // A negative pin is written as -1. The section still appears with both pins at -1, so its
    // presence does not depend on a valid pin number. Frequency index 0 gives 100000.
    tools.Settings.edI2CSda = "-7";
    tools.Settings.cmbI2CFreq = 0;
    EXPECT_EQ(compact(tools.BuildConfigDocument()["i2c"]), "{\"port\":0,\"sda\":-1,\"scl\":-1,\"freq\":100000}");
    tools.Settings.edI2CSda = "21";
    tools.ApplyConfigDocument(parse("{}"));
    EXPECT_FALSE(tools.BuildConfigDocument().contains("i2c"));

    // Wi-Fi absent keeps the settings; audio absent resets them.
    tools.Settings.edWifiSSID = "home";
    tools.Settings.edAudioBlockFrames = "64";
    // The audio section is present but has no block_frames, which reads as 256. When the whole
    // section is absent, as in the next document, the setting becomes 512.
    tools.ApplyConfigDocument(parse("{\"audio\":{\"enable\":true}}"));
    EXPECT_EQ(tools.Settings.edWifiSSID, "home");
    EXPECT_EQ(tools.Settings.edAudioBlockFrames, "256");  // the read default, not the new board's
    tools.ApplyConfigDocument(parse("{}"));
    EXPECT_EQ(tools.Settings.edAudioBlockFrames, "512");
    // A sample_rate of 48000 is not taken over: the setting ends at 22050.
    tools.ApplyConfigDocument(parse("{\"audio\":{\"sample_rate\":48000}}"));
    EXPECT_EQ(tools.Settings.cmbAudioSampleRate, "22050");
    // Number fields accept hexadecimal: 0x200 is 2 * 256 = 512. A bare "0x" has no digits, and the
    // build writes 6144 for the stack.
    tools.Settings.edAudioBlockFrames = "0x200";
    tools.Settings.edAudioTaskStack = "0x";
    EXPECT_EQ(tools.BuildConfigDocument()["audio"]["block_frames"], 512);
    EXPECT_EQ(tools.BuildConfigDocument()["audio"]["task_stack"], 6144);

    // The chip from a hardware profile's key refills the flash choices.
    tools.ApplyConfigDocument(parse("{\"target_chip\":\"ESP32-S3\",\"bootloader\":\"40MHz-QIO\"}"));
    EXPECT_EQ(tools.Settings.ComboBox1, "ESP32-S3");
    // The document asked for 40MHz-QIO, but with the ESP32-S3 the setting ends at 80MHz-DIO. The
    // chip must therefore be applied before the bootloader is chosen.
    EXPECT_EQ(tools.Settings.cbBootloaders, "80MHz-DIO");
    // Baud rate and bootloader can also come as list positions under "boot_config": 7 selects
    // 921600 and 1 selects 80MHz-QIO. Reordering those lists would change what such documents
    // mean.
    tools.ApplyConfigDocument(parse("{\"boot_config\":{\"baud_rate_index\":7,\"bootloader_index\":1}}"));
    EXPECT_EQ(tools.Settings.cbBaudRates, "921600");
    EXPECT_EQ(tools.Settings.cbBootloaders, "80MHz-QIO");

    // MQTT port types.
    tools.ApplyConfigDocument(parse("{\"mqtt\":{\"port\":\"8883\"}}"));
    EXPECT_EQ(tools.Settings.edMQTTPort, "1883");
    tools.ApplyConfigDocument(parse("{\"mqtt\":{\"port\":8883}}"));
    EXPECT_EQ(tools.Settings.edMQTTPort, "8883");

    // A section that is not an object stops at that point.
    tools.Settings.edNTPServer = "before";
    tools.Settings.chkMQTTEnable = false;
    // Audio is applied before the bad "wifi" is met, while "mqtt" and "ntp" come after it and stay
    // untouched. Nothing is rolled back, so a caller that catches EIdeError holds partly updated
    // settings.
    EXPECT_THROW(tools.ApplyConfigDocument(parse(
                     "{\"audio\":{\"enable\":true},\"wifi\":\"x\",\"mqtt\":{\"enable\":true},\"ntp\":{\"server\":\"n\"}}")),
                 EIdeError);
    EXPECT_TRUE(tools.Settings.chkAudioEnable);
    EXPECT_FALSE(tools.Settings.chkMQTTEnable);
    EXPECT_EQ(tools.Settings.edNTPServer, "before");
    // "i2c" and "usb_host" of the wrong type are skipped.
    EXPECT_NO_THROW(tools.ApplyConfigDocument(parse("{\"i2c\":3,\"usb_host\":[]}")));
}

TEST(BoardConfigDocumentTest, DeviceIdentity) {
    // The id is "ESP32" followed by the first four address bytes in reverse and then the last two
    // swapped: 24 6F 28 AB CD EF gives AB286F24 and EFCD. Colons are optional.
    EXPECT_EQ(TBoardTools::DeviceIdFromMac(TBoardTools::ParseMacAddress("24:6F:28:AB:CD:EF")), "ESP32AB286F24EFCD");
    EXPECT_EQ(TBoardTools::DeviceIdFromMac(TBoardTools::ParseMacAddress("246f28abcdef")), "ESP32AB286F24EFCD");
    EXPECT_EQ(TBoardTools::DeviceIdFromMac(TBoardTools::ParseMacAddress("00:00:00:00:00:01")), "ESP32000000000100");
    // Refused in turn: dashes as separators, five bytes instead of six, a digit that is not
    // hexadecimal, and empty text.
    for (const char* bad : {"24-6F-28-AB-CD-EF", "24:6F:28:AB:CD", "24:6F:28:AB:CD:EG", ""})
        EXPECT_THROW(TBoardTools::ParseMacAddress(bad), EIdeError) << bad;
    // The loop above checks only the exception type; the text is in its Message field, so it is
    // caught here to compare it.
    try {
        TBoardTools::ParseMacAddress("24-6F-28-AB-CD-EF");
    } catch (const EIdeError& e) {
        EXPECT_EQ(e.Message, "Invalid MAC address format");
    }
}

namespace {
class DeployConfigTest : public ProjectFixture {
protected:
    // Saves one device profile in the project's profiles file. The config is kept as raw text, so
    // a test can store JSON that is not an object. Storing the same id again replaces the earlier
    // config.
    void store(const QString& config, const QString& id = "b1") {
        TESP32DeviceStore s(uESP32Paths::DeviceProfilesFile(folder.path()));
        TESP32Device d{id, "Board One", "/dev/ttyUSB0", "ESP32", "4 MB", "", config};
        s.SaveDevice(d);
        s.Save();
    }
};
}  // namespace

TEST_F(DeployConfigTest, BootCfgLeavesOutTheToolKeysAndAppCfgNamesTheProgram) {
    // Left out of boot.cfg are flash_size, chip_type, com_port, baud_rate, bootloader and kivo,
    // and inside "tft" the two keys ending in _text. Unknown keys such as "extra" pass through,
    // and 1.0 stays 1.0. The program name " Game " is trimmed for app.cfg.
    store("{\"dev_id\":\"X\",\"file_version\":\"0.9.0\",\"flash_size\":\"4 MB\",\"chip_type\":\"ESP32\","
          "\"com_port\":\"None\",\"baud_rate\":\"115200\",\"bootloader\":\"40MHz-DIO\",\"kivo\":{\"kivo_app\":\" Game \"},"
          "\"tft\":{\"bus\":\"spi\",\"spi_host_text\":\"SPI2\",\"dma_channel_text\":\"Automatic\",\"w\":1.0},"
          "\"wifi\":{\"password\":\"hunter2\"},\"extra\":[7,{}]}");
    // The profile was stored as "b1": the active id is matched without regard to case.
    manager->ActiveESP32ProfileID = "B1";
    TBoardTools tools;
    ASSERT_TRUE(tools.WriteDeployConfig());
    // One line in the spaced form a user reads on the board.
    EXPECT_EQ(read("Build/Flash/boot.cfg"),
              "{ \"dev_id\" : \"X\", \"file_version\" : \"0.9.0\", \"tft\" : { \"bus\" : \"spi\", \"w\" : 1.0 }, "
              "\"wifi\" : { \"password\" : \"hunter2\" }, \"extra\" : [7, {}] }");
    EXPECT_EQ(read("Build/Flash/app.cfg"), "{ \"app\" : \"Game\" }");
    // Zeroed first, so a failed stat call leaves mode 0 and the permission check below fails.
    struct stat st {};
    ::stat(path("Build/Flash/boot.cfg").toUtf8().constData(), &st);
    // The file holds the Wi-Fi password in plain text, so only its owner may read or write it. The
    // mask removes the file type bits from the mode.
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    EXPECT_EQ(log, QStringList({"Deployment configuration generated from active device profile: " + path("Build/Flash/boot.cfg"),
                                "Application to start written to: " + path("Build/Flash/app.cfg")}));

    // No program: app.cfg goes, with the warning; a "tft" that is no object stays.
    store("{\"tft\":5}");
    log.clear();
    TBoardTools second;
    // A missing program is only a warning: the call still succeeds. The app.cfg of the first run
    // must be deleted, or it would go on naming "Game".
    ASSERT_TRUE(second.WriteDeployConfig());
    EXPECT_EQ(read("Build/Flash/boot.cfg"), "{ \"tft\" : 5 }");
    EXPECT_FALSE(exists("Build/Flash/app.cfg"));
    EXPECT_EQ(log.last(), "Warning: no KIVO application set: app.cfg not written, the board will have no program to start.");
}

TEST_F(DeployConfigTest, Refusals) {
    struct Case {
        const char* active;
        const char* config;
        const char* line;
    };
    // A blank id, an id with no profile, and two configs that are valid JSON but not objects. The
    // log names the id when the profile is not found and the device name when its config is
    // unusable.
    const Case cases[] = {
        {" ", "{}", "Error: no active ESP32 device profile selected."},
        {"nope", "{}", "Error: active ESP32 device profile not found: nope"},
        {"b1", "\"text\"", "Error: active ESP32 device profile config is not a JSON object: Board One"},
        {"b1", "[1]", "Error: active ESP32 device profile config is not a JSON object: Board One"},
    };
    for (const Case& c : cases) {
        store(c.config);
        manager->ActiveESP32ProfileID = c.active;
        log.clear();
        TBoardTools tools;
        EXPECT_FALSE(tools.WriteDeployConfig());
        ASSERT_FALSE(log.isEmpty());
        EXPECT_EQ(log.last(), c.line);
        EXPECT_FALSE(exists("Build/Flash/boot.cfg"));
    }
    // boot.cfg that cannot be written: app.cfg is left alone.
    store("{\"kivo\":{\"kivo_app\":\"G\"}}");
    manager->ActiveESP32ProfileID = "b1";
    write("Build/Flash/app.cfg", "old");
    QFile::remove(path("Build/Flash/boot.cfg"));
    // A directory with the name of the file makes the write fail whatever rights the test runs
    // with.
    QDir().mkpath(path("Build/Flash/boot.cfg"));
    log.clear();
    TBoardTools tools;
    EXPECT_FALSE(tools.WriteDeployConfig());
    // Only the start of the line is compared, because the reason that follows it is not fixed by
    // this test.
    EXPECT_TRUE(log.last().startsWith("Error generating boot.cfg from active device profile: ")) << log.last().toStdString();
    // app.cfg is touched only after boot.cfg was written, so a failed run leaves the old program
    // name in place.
    EXPECT_EQ(read("Build/Flash/app.cfg"), "old");
}

TEST_F(DeployConfigTest, TheActiveProfileIsLoadedIntoTheSettings) {
    store("{\"chip_type\":\"ESP32-S3\",\"bootloader\":\"80MHz-QIO\",\"wifi\":{\"ssid\":\"net\"}}");
    manager->ActiveESP32ProfileID = "b1";
    manager->MainFileName = "Code/Main.kvo";
    TBoardTools tools;
    tools.LoadActiveProfile();
    EXPECT_EQ(tools.Settings.ComboBox1, "ESP32-S3");
    EXPECT_EQ(tools.Settings.cbBootloaders, "80MHz-QIO");
    EXPECT_EQ(tools.Settings.edWifiSSID, "net");
    // The config has no com_port; this port comes from the device record itself.
    EXPECT_EQ(tools.Settings.cmbSelectComPort, "/dev/ttyUSB0");
    // The config names no program either, so the name is taken from the project's main file:
    // "Code/Main.kvo" becomes "Main".
    EXPECT_EQ(tools.Settings.EditKivoApp, "Main");
}

TEST(BoardToolTest, TheDocumentsFromTheCommandLine) {
    QTemporaryDir dir;
    // Runs the tool once, waiting up to 60 seconds, and returns its exit code. Standard output is
    // stored only when the caller passes a string for it.
    auto run = [](const QStringList& args, QString* out = nullptr) {
        QProcess p;
        p.start(KIVO_BOARD_TOOL, args);
        p.waitForFinished(60000);
        if (out) *out = QString::fromUtf8(p.readAllStandardOutput());
        return p.exitCode();
    };
    QString out;
    EXPECT_EQ(run({"device-id", "24:6F:28:AB:CD:EF"}, &out), 0);
    EXPECT_EQ(out, "ESP32AB286F24EFCD\n");
    EXPECT_EQ(run({"device-id", "24-6F-28-AB-CD-EF"}), 1);
    EXPECT_EQ(run({"nonsense"}), 1);
    EXPECT_EQ(run({}), 1);

    // A normalized document is a fixed point.
    WriteFileAtomically(dir.filePath("c.json"), "{\"chip_type\":\"ESP32-S31\",\"tft\":{\"bus\":\"rgb\",\"type\":\"ST7262\"},\"mqtt\":{\"port\":8883}}");
    ASSERT_EQ(run({"config-normalize", dir.filePath("c.json")}, &out), 0);
    WriteFileAtomically(dir.filePath("n.json"), out.trimmed().toUtf8());
    QString again;
    ASSERT_EQ(run({"config-normalize", dir.filePath("n.json")}, &again), 0);
    EXPECT_EQ(again, out);
    // The input never mentioned usb_host; it is filled in because the chip is the ESP32-S31.
    EXPECT_TRUE(out.contains("\"usb_host\":{\"keyboard\":true}"));
    // The display section key by key, the chip's panel preset filled in.
    EXPECT_TRUE(out.contains("\"tft\":{\"type\":\"ST7262\",\"width\":800,\"height\":480,"));
    EXPECT_TRUE(out.contains("\"rgb_pclk_hz\":18000000,"));
    EXPECT_FALSE(out.contains("second_core"));

    TESP32DeviceStore store(dir.filePath("profiles.json"));
    // Both keys of this config are ones that boot.cfg leaves out, so the file must hold an empty
    // object. The tool also has to create the "flash" folder, which does not exist yet.
    TESP32Device d{"p1", "B", "", "ESP32", "", "", "{\"kivo\":{\"kivo_app\":\"Game\"},\"com_port\":\"x\"}"};
    store.SaveDevice(d);
    store.Save();
    ASSERT_EQ(run({"boot-cfg", dir.filePath("profiles.json"), "p1", dir.filePath("flash")}), 0);
    QFile boot(dir.filePath("flash/boot.cfg"));
    ASSERT_TRUE(boot.open(QIODevice::ReadOnly));
    EXPECT_EQ(boot.readAll(), "{}");
    EXPECT_EQ(run({"boot-cfg", dir.filePath("profiles.json"), "nope", dir.filePath("flash")}), 1);

    WriteFileAtomically(dir.filePath("t.csv"), "storage, data, littlefs, 0x290000, {LITTLEFS_SIZE},\n");
    // The placeholder receives what is left of the flash after the partition's offset: 0x400000 -
    // 0x290000 = 0x170000.
    ASSERT_EQ(run({"partition-csv", dir.filePath("t.csv"), "0x400000", dir.filePath("p.csv")}, &out), 0);
    EXPECT_EQ(uESP32Paths::FileSystemPartitionSize(dir.filePath("p.csv")), 0x170000);
    EXPECT_TRUE(out.startsWith("Partition table generated: storage offset=0x290000"));
    // With this flash size only 0xF000 bytes would remain for the partition, and the tool refuses.
    EXPECT_EQ(run({"partition-csv", dir.filePath("t.csv"), "0x29F000", dir.filePath("p.csv")}), 1);

    WriteFileAtomically(dir.filePath("head.bin"), QByteArray(0x9000, '\xFF'));
    // The length 4 is explicit so that the bytes are taken as data, not as text ending at a null.
    // With the 28 zero bytes the table is 32 bytes long.
    WriteFileAtomically(dir.filePath("table.bin"), QByteArray("\xAA\x50\x01\x83", 4) + QByteArray(28, '\0'));
    // The verdict on the board is the printed sentence; the exit code is 0 even though no known
    // table was found.
    ASSERT_EQ(run({"check-board", dir.filePath("head.bin"), dir.filePath("table.bin"), "ESP32", "4 MB"}, &out), 0);
    EXPECT_EQ(out, "it has no partition table that KIVO knows (it is empty, or it carries another program)\n");
}

// The spaced one-line boot.cfg is what KivoVM reads at start-up: it takes it
// ("Config Ok") and leaves it as the IDE wrote it.
TEST_F(DeployConfigTest, KivoVMReadsTheBootCfgTheToolsWrite) {
    store("{\"dev_id\":\"KIVO01\",\"window\":{\"scale\":2},\"mqtt\":{\"enable\":false,\"port\":1883},"
          "\"kivo\":{\"kivo_app\":\"Main\"}}");
    manager->ActiveESP32ProfileID = "b1";
    TBoardTools tools;
    ASSERT_TRUE(tools.WriteDeployConfig());
    // Kept in memory to compare with the file after the VM has run.
    const QByteArray boot = read("Build/Flash/boot.cfg");
    EXPECT_EQ(boot, "{ \"dev_id\" : \"KIVO01\", \"window\" : { \"scale\" : 2 }, \"mqtt\" : { \"enable\" : false, "
                    "\"port\" : 1883 } }");
    write("Code/Main.kvo", "println(\"ran\");\n");
    QProcess compile;
    compile.start(KIVO_COMPILER_BINARY, {"-i", path("Code/Main.kvo"), "-o", path("Build/Flash/Main.kxr"), "-r", folder.path()});
    ASSERT_TRUE(compile.waitForFinished(120000));
    ASSERT_EQ(compile.exitCode(), 0) << compile.readAllStandardOutput().toStdString();
    QProcess vm;
    // The VM is started in the folder that holds boot.cfg, with the compiled program beside it, so
    // that it finds the configuration there.
    vm.setWorkingDirectory(path("Build/Flash"));
    vm.start(KIVO_VM_BINARY, {path("Build/Flash/Main.kxr")});
    ASSERT_TRUE(vm.waitForFinished(120000));
    const QString out = QString::fromUtf8(vm.readAllStandardOutput());
    EXPECT_TRUE(out.contains("Config Ok\n")) << out.toStdString();
    EXPECT_TRUE(out.contains("ran\n")) << out.toStdString();
    EXPECT_EQ(read("Build/Flash/boot.cfg"), boot);
}
