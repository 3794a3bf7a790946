/*
 * Checks the project's device profile file from both ends: as a store that loads, edits and saves
 * it, and through the lookups that read it for other parts of the IDE. Tests put raw JSON on disk,
 * load a store and compare the results or the bytes written back. SaveDevice and DeleteDevice
 * change only the loaded document; the file changes when Save is called. The lookups take the
 * project folder and read the file, so edits must be saved before they can be seen there.
 */
#include "../IdeTestSupport.h"
#include "boards/uESP32DeviceStore.h"
#include "boards/uESP32Paths.h"
#include "shell/uRibbonModel.h"

#include <QFile>
#include <QRegularExpression>
#include <sys/stat.h>

namespace {
// The path comes from uESP32Paths for the store, while the helpers name the same file relative to
// the project folder. Both have to stay in step, or tests would write one file and load another.
class DeviceStoreTest : public ProjectFixture {
protected:
    QString file() const { return uESP32Paths::DeviceProfilesFile(folder.path()); }
    QByteArray profilesText() const { return read("Config/ESP32/device_profiles.json"); }
    void writeProfiles(const QByteArray& text) const { write("Config/ESP32/device_profiles.json", text); }
    static int mode(const QString& path) {
        // Starts zeroed, so a failed stat yields mode 0 and the comparison with 0600 fails instead
        // of reading leftover memory.
        struct stat st {};
        ::stat(path.toUtf8().constData(), &st);
        return st.st_mode & 0777;
    }
};

const QByteArray kThree =
    "\xEF\xBB\xBF{\"schema_version\":1,\"extra\":{\"keep\":[1,1.0]},\"profiles\":["
    "{\"profile_id\":\"a\",\"name\":\"Alpha\",\"last_com_port\":\"/dev/ttyUSB0\",\"chip\":\"ESP32\","
    "\"flash_size\":\"4 MB\",\"source_hw_profile\":\"\",\"config\":{\"wifi\":{\"password\":\"s3cret\"},\"x\":1.0}},"
    "{\"profile_id\":\"B\",\"name\":\"Beta\",\"chip\":\"ESP32-S3\",\"unknown\":true,\"config\":{\"i2c\":{\"sda\":8,\"scl\":9}}},"
    "{\"profile_id\":\"c\",\"name\":\"Gamma\",\"chip\":\"ESP32-S3\",\"config\":{\"i2c\":{\"sda\":1,\"scl\":2,\"port\":1}}}]}";
}  // namespace

TEST_F(DeviceStoreTest, LoadOutcomes) {
    struct Case {
        const char* text;  // nullptr: no file
        const char* error;
        int count;
    };
    // A null error means that some message is expected but its wording is left to the parser. The
    // other rows compare the text exactly, with "" for success.
    const Case cases[] = {
        {nullptr, "", 0},
        {"[]", "device_profiles.json root is not a JSON object.", 0},
        {"{\"profiles\":{}}", "device_profiles.json does not contain a valid profiles array.", 0},
        {"{\"profiles\":[", nullptr, 0},
        {"{\"profiles\":[1,{\"name\":\"x\"}]}", "", 2},  // the last: read again below
    };
    for (const Case& c : cases) {
        // Each case starts without the previous one's file; otherwise the first row would not test
        // a missing file on its own.
        QFile::remove(file());
        if (c.text) writeProfiles(c.text);
        TESP32DeviceStore store(file());
        store.Load();
        if (c.error)
            EXPECT_EQ(store.LastError, c.error) << (c.text ? c.text : "none");
        else
            EXPECT_FALSE(store.LastError.isEmpty());
        EXPECT_EQ(store.Count(), c.count);
        // Even after a failed load the document has a profiles array, so later calls can work on
        // it without checking.
        EXPECT_TRUE(store.Document["profiles"].is_array());
    }
    // An entry that is not an object counts but reads empty.
    TESP32DeviceStore store(file());
    store.Load();
    TESP32Device d;
    EXPECT_FALSE(store.TryGetDevice(0, d));
    EXPECT_TRUE(store.TryGetDevice(1, d));
    EXPECT_EQ(d.Name, "x");
    // An index past the end gives an empty device.
    EXPECT_EQ(store.GetDevice(5).Name, "");
}

TEST_F(DeviceStoreTest, SavingOneProfileKeepsEverythingElseAndMovesItLast) {
    writeProfiles(kThree);
    TESP32DeviceStore store(file());
    store.Load();
    ASSERT_EQ(store.LastError, "");
    TESP32Device beta;
    ASSERT_TRUE(store.FindDevice(" b ", beta));  // ids ignore case and blanks
    // The configuration travels as compact JSON text with its keys in the order of the file.
    EXPECT_EQ(beta.Config, "{\"i2c\":{\"sda\":8,\"scl\":9}}");
    beta.ProfileId = "b";  // another case: replaces the entry
    beta.LastComPort = "/dev/ttyACM0";
    // Replacing removes the old entry and appends the new one, which is why Beta follows Gamma in
    // the bytes below.
    store.SaveDevice(beta);
    store.Save();

    const QByteArray saved = profilesText();
    // Compared byte for byte. Top-level extras, 1.0 and the untouched entries survive, and the
    // byte order mark is gone. The replaced entry is written anew from the device's fields, so its
    // "unknown" key is dropped and fields it lacked appear as empty strings.
    EXPECT_EQ(saved,
              "{\"schema_version\":1,\"extra\":{\"keep\":[1,1.0]},\"profiles\":["
              "{\"profile_id\":\"a\",\"name\":\"Alpha\",\"last_com_port\":\"/dev/ttyUSB0\",\"chip\":\"ESP32\","
              "\"flash_size\":\"4 MB\",\"source_hw_profile\":\"\",\"config\":{\"wifi\":{\"password\":\"s3cret\"},\"x\":1.0}},"
              "{\"profile_id\":\"c\",\"name\":\"Gamma\",\"chip\":\"ESP32-S3\",\"config\":{\"i2c\":{\"sda\":1,\"scl\":2,\"port\":1}}},"
              "{\"profile_id\":\"b\",\"name\":\"Beta\",\"last_com_port\":\"/dev/ttyACM0\",\"chip\":\"ESP32-S3\","
              "\"flash_size\":\"\",\"source_hw_profile\":\"\",\"config\":{\"i2c\":{\"sda\":8,\"scl\":9}}}]}");
    // It holds the boards' passwords: only the owner reads it, and no log line shows them.
    EXPECT_EQ(mode(file()), 0600);
    for (const QString& line : log) EXPECT_FALSE(line.contains("s3cret"));

    // A configuration that is not JSON is written as {}; delete drops the entry.
    TESP32Device broken{"", "Board", "None", "ESP32", "", "", "{oops"};
    // Index 99 is past the end, so the device is appended. Three profiles were there, which makes
    // it number 3 in the next check.
    store.SaveDevice(broken, 99);
    EXPECT_TRUE(broken.ProfileId.startsWith("board-"));
    EXPECT_EQ(store.GetDevice(3).Config, "{}");
    store.DeleteDevice(0);
    // There is no entry 7, so nothing happens. Of four entries only the first is gone: three
    // remain, and "c" has moved to the front.
    store.DeleteDevice(7);
    EXPECT_EQ(store.Count(), 3);
    EXPECT_EQ(store.GetDevice(0).ProfileId, "c");
}

TEST_F(DeviceStoreTest, AnExistingFileIsTightenedTo0600) {
    // The file exists with wider rights before the store touches it, so this covers replacing a
    // file and not just creating one.
    writeProfiles("{\"profiles\":[]}");
    ::chmod(file().toUtf8().constData(), 0644);
    TESP32DeviceStore store(file());
    store.Load();
    store.Save();
    EXPECT_EQ(mode(file()), 0600);
}

TEST_F(DeviceStoreTest, ADamagedFileIsKeptAsideBeforeTheFirstSave) {
    writeProfiles("{\"profiles\":[{\"name\":\"lost?\"");
    // The first backup name is already taken, so the new copy has to move on to "-2" and leave the
    // older one alone.
    write("Config/ESP32/device_profiles.json.damaged", "older");
    TESP32DeviceStore store(file());
    store.Load();
    EXPECT_FALSE(store.LastError.isEmpty());
    // Saving after a failed load would otherwise replace the unreadable text with this one profile
    // and lose what a user might still recover.
    TESP32Device d{"", "New", "", "ESP32", "", "", ""};
    store.SaveDevice(d);
    store.Save();
    EXPECT_EQ(read("Config/ESP32/device_profiles.json.damaged-2"), "{\"profiles\":[{\"name\":\"lost?\"");
    EXPECT_EQ(read("Config/ESP32/device_profiles.json.damaged"), "older");
    EXPECT_EQ(log.filter("The damaged device_profiles.json was kept as device_profiles.json.damaged-2.").size(), 1);
    store.Save();  // only once
    EXPECT_FALSE(exists("Config/ESP32/device_profiles.json.damaged-3"));
    // Nothing was salvaged from the damaged text; the store holds just the profile added here.
    EXPECT_EQ(store.Count(), 1);
}

TEST_F(DeviceStoreTest, NewProfileIds) {
    TESP32DeviceStore store(file());
    // Each id ends in seventeen digits and four upper-case hexadecimal digits, whatever the name
    // was. Only the front part depends on the name.
    const QRegularExpression tail("-\\d{17}-[0-9A-F]{4}$");
    struct Case {
        const char *name, *prefix;
    };
    // Names are lower-cased, and the two blanks in the first one become a single hyphen. A leading
    // blank leaves a hyphen, while the accented letters of the last name simply vanish. A name
    // with nothing usable falls back to "profile".
    for (const Case& c : {Case{"My  Board_2!", "my-board-2-"}, {"!!!", "profile-"}, {" lead", "-lead-"},
                          {"Default ESP32", "default-esp32-"}, {"Ünï", "n-"}}) {
        const QString id = store.NewProfileId(QString::fromUtf8(c.name));
        EXPECT_TRUE(id.startsWith(c.prefix)) << id.toStdString();
        EXPECT_TRUE(tail.match(id).hasMatch()) << id.toStdString();
    }
    // The blank name is passed over for the id, trimmed; only when both are missing does the fixed
    // text appear.
    EXPECT_EQ(TESP32DeviceStore::DisplayName({" id ", "  ", "", "", "", "", ""}), "id");
    EXPECT_EQ(TESP32DeviceStore::DisplayName({}), "(unnamed profile)");
    EXPECT_EQ(TESP32DeviceStore::Description({"p", "n", "COM7", "ESP32", "", "", ""}),
              "Profile ID: p | Chip: ESP32 | Last COM: COM7");
    // A chip of blanks only counts as missing, even though id and name are given.
    EXPECT_FALSE(TESP32DeviceStore::IsDeviceValid({"p", "n", "", " ", "", "", ""}));
}

TEST_F(DeviceStoreTest, Lookups) {
    writeProfiles(kThree);
    const QString f = folder.path();
    TESP32I2CBus bus;
    // No board is active here, so the first entry of the chip that has a bus answers: B, ahead of
    // c.
    EXPECT_TRUE(uESP32DeviceStore::FindI2CBusForChip(f, "", "ESP32-S3", bus));
    EXPECT_EQ(bus.ProfileId, "B");
    EXPECT_EQ(bus.Sda, 8);
    // The active board wins over the earlier B. Letter case is ignored in the chip name, but the
    // hyphen is not, as the check without it shows.
    EXPECT_TRUE(uESP32DeviceStore::FindI2CBusForChip(f, "c", "esp32-s3", bus));
    EXPECT_EQ(bus.Port, 1);
    EXPECT_EQ(bus.ProfileName, "Gamma");
    EXPECT_FALSE(uESP32DeviceStore::FindI2CBusForChip(f, "", "esp32s3", bus));  // chips compare as stored
    EXPECT_FALSE(uESP32DeviceStore::FindI2CBusForChip("", "c", "ESP32-S3", bus));

    // An active board of the chip without a bus answers, even when another has one.
    TESP32DeviceStore store(file());
    store.Load();
    TESP32Device gamma;
    store.FindDevice("c", gamma);
    // An sda of -1 makes this bus unusable while the i2c section is still there.
    gamma.Config = "{\"i2c\":{\"sda\":-1,\"scl\":2},\"audio\":{\"sample_rate\":48000}}";
    store.SaveDevice(gamma);
    TESP32Device alpha;
    store.FindDevice("a", alpha);
    alpha.Config = "{\"audio\":{\"sample_rate\":22050}}";
    store.SaveDevice(alpha);
    store.Save();
    // Even on failure the output describes the active board's bus, so sda reads -1 and callers
    // must go by the return value.
    EXPECT_FALSE(uESP32DeviceStore::FindI2CBusForChip(f, "C", "ESP32-S3", bus));
    EXPECT_EQ(bus.Sda, -1);
    EXPECT_TRUE(uESP32DeviceStore::I2CBusForProfile(f, "b", bus));
    EXPECT_FALSE(uESP32DeviceStore::I2CBusForProfile(f, "c", bus));
    EXPECT_FALSE(uESP32DeviceStore::I2CBusForProfile(f, "missing", bus));

    EXPECT_EQ(uESP32DeviceStore::ProfileAudioSampleRate(f, "a", 44100), 22050);
    // The 48000 stored for this board is not returned; the result is the 44100 passed as default.
    // Board b has no audio section and an empty id names no board, so both give back their
    // defaults as well.
    EXPECT_EQ(uESP32DeviceStore::ProfileAudioSampleRate(f, "c", 44100), 44100);
    EXPECT_EQ(uESP32DeviceStore::ProfileAudioSampleRate(f, "b", 1), 1);
    EXPECT_EQ(uESP32DeviceStore::ProfileAudioSampleRate(f, "", 7), 7);

    struct BusCase {
        const char* config;
        bool ok;
        int port, sda, scl, freq;
    };
    // Port 3 reads as 0 and a frequency of 0 as 400000. A pin given as a string counts as unset,
    // while its neighbour keeps 22. Pin 0 is a real pin, so the last row succeeds with both at 0.
    for (const BusCase& c : {BusCase{"{\"i2c\":{\"port\":3,\"sda\":21,\"scl\":22,\"freq\":0}}", true, 0, 21, 22, 400000},
                             {"{\"i2c\":{\"sda\":\"21\",\"scl\":22}}", false, 0, -1, 22, 400000},
                             {"{\"i2c\":[]}", false, 0, -1, -1, 400000},
                             {"not json", false, 0, -1, -1, 400000},
                             {"{\"i2c\":{\"port\":1,\"sda\":0,\"scl\":0,\"freq\":100000}}", true, 1, 0, 0, 100000}}) {
        EXPECT_EQ(uESP32DeviceStore::ReadI2CBus(c.config, bus), c.ok) << c.config;
        EXPECT_EQ(bus.Port, c.port);
        EXPECT_EQ(bus.Sda, c.sda);
        EXPECT_EQ(bus.Scl, c.scl);
        EXPECT_EQ(bus.Freq, c.freq);
    }
}

TEST_F(DeviceStoreTest, DevicesEqualFillsTheSecondCoreOfSpiDisplays) {
    auto with = [](const char* config) { return TESP32Device{"Id", "n", "", "ESP32", "", "", config}; };
    const TESP32Device spi = with("{\"tft\":{\"bus\":\"spi\"},\"a\":1}");
    // On an SPI display a missing second_core means true, so leaving it out equals writing true
    // and differs from writing false. The order of keys does not matter. An RGB display gets no
    // such default.
    EXPECT_TRUE(uESP32DeviceStore::DevicesEqual(spi, with("{\"a\":1,\"tft\":{\"second_core\":true,\"bus\":\"spi\"}}")));
    EXPECT_FALSE(uESP32DeviceStore::DevicesEqual(spi, with("{\"tft\":{\"bus\":\"spi\",\"second_core\":false},\"a\":1}")));
    EXPECT_FALSE(uESP32DeviceStore::DevicesEqual(with("{\"tft\":{\"bus\":\"rgb\"}}"),
                                                 with("{\"tft\":{\"bus\":\"rgb\",\"second_core\":true}}")));
    // The comparison is otherwise strict: 1 and 1.0 differ, the order in an array counts, and an
    // empty configuration is not the same as an empty object.
    EXPECT_FALSE(uESP32DeviceStore::DevicesEqual(with("{\"a\":1}"), with("{\"a\":1.0}")));
    EXPECT_FALSE(uESP32DeviceStore::DevicesEqual(with("{\"a\":[1,2]}"), with("{\"a\":[2,1]}")));
    EXPECT_FALSE(uESP32DeviceStore::DevicesEqual(with(""), with("{}")));
    TESP32Device other = spi;
    // The id is compared without regard to case, the name with it.
    other.ProfileId = "ID";
    EXPECT_TRUE(uESP32DeviceStore::DevicesEqual(spi, other));
    other.Name = "N";
    EXPECT_FALSE(uESP32DeviceStore::DevicesEqual(spi, other));
}

TEST_F(DeviceStoreTest, TheShellSeesTheProjectsBoards) {
    writeProfiles(kThree);
    // From here the shell gets its device store from this factory, so neither call below names the
    // ESP32 store directly.
    uESP32DeviceStore::InstallShellDeviceStore();
    manager->TargetID = "B";
    TResolvedTarget target;
    const bool ok = ResolveBuildTarget(manager.get(), target);
    auto store = CreateDeviceStore();
    store->Load(folder.path());
    // The factory is global, so it is removed before the first ASSERT, which could leave the test
    // early and pass it on to others. The outcome of the resolving is kept in ok and checked
    // afterwards.
    SetDeviceStoreFactory(nullptr);
    ASSERT_EQ(store->Devices().size(), 3u);
    EXPECT_EQ(store->Devices()[0].LastComPort, "/dev/ttyUSB0");
    EXPECT_EQ(store->DisplayName(store->Devices()[1]), "Beta");
    EXPECT_TRUE(ok);
    // The stored "ESP32-S3" reaches the build target in lower case and without its hyphen.
    EXPECT_EQ(target.Chip, "esp32s3");
    EXPECT_EQ(target.Caption, "Beta");
}
