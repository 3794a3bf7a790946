// The board tools that never talk to a board: the project's boards and the
// computer's ports, the serial monitor and what it captured, a board from a
// hardware profile (on a recording board-tools service) and the build target.
#include "../IdeTestSupport.h"

#include "ai/uMcpBoards.h"
#include "ai/uMcpTools.h"
#include "boards/uESP32DeviceStore.h"
#include "boards/uESP32Paths.h"
#include "boards/uSerialMonitor.h"
#include "boards/uSerialPorts.h"
#include "shell/uAssetEditorServices.h"
#include "shell/uIdeSubsystem.h"

namespace {

// Calls the board tools through McpBoardsDispatch and compares their answers with exact text,
// while a recording service, a settable port list and an unopened serial monitor take the place of
// hardware. Most tests go through run(), which checks that the call was handled, keeps the error
// flag in lastError and returns the text. Boards reach the tools by way of the project's device
// profile file, written by SaveBoard for the fixture and for the recording service alike. The
// network values in this constant are the words run() refuses to find in an answer, so that list
// and this text have to change together.
const char* const kSecretConfig = R"({"tft":{"type":"ST7789","width":240,"height":240,"bus":"QSPI"},
  "audio":{"enable":false},"i2c":{"sda":8,"scl":9},
  "wifi":{"enable":true,"ssid":"HomeNet","password":"hunter2"},
  "mqtt":{"enable":false,"host":"broker.example","user":"mqttuser","password":"s3cret","topic":"house/led"}})";

// A board stored in the open project's device_profiles.json.
QString SaveBoard(const QString& id, const QString& name, const QString& port, const QString& flash,
                  const QString& config) {
    // A new store is made on each call, so Load has to come first: it brings in the boards that
    // earlier calls saved, and b1 to b4 of one test add up in the same file.
    TESP32DeviceStore store(uESP32Paths::DeviceProfilesFile(ProjectManager->ProjectFolder));
    store.Load();
    TESP32Device d;
    // An empty id lets the store make one from the name. A fixed id such as "b3" is kept, so a
    // test can name the board later.
    d.ProfileId = id.isEmpty() ? store.NewProfileId(name) : id;
    d.Name = name;
    d.LastComPort = port;
    d.Chip = "ESP32-S3";
    d.FlashSize = flash;
    d.Config = config;
    store.SaveDevice(d);
    store.Save();
    return d.ProfileId;
}

// Keeps each request to add a board as one text, its arguments joined by bars, so a single
// comparison checks them all: an empty port shows as two bars in a row.
class RecordingBoardTools : public IBoardToolsService {
public:
    bool AddBoardFromHardwareProfile(const QString& profilePath, const QString& name, const QString& port,
                                     bool firstBoard, QString& profileId, QString& error) override {
        calls << profilePath + "|" + name + "|" + port + "|" + (firstBoard ? "first" : "more");
        // The call is already recorded here, but no board is written: a test that sets fail sees
        // the error path with the project file unchanged.
        if (!fail.isEmpty()) {
            error = fail;
            return false;
        }
        // The profile file is not opened. The 16MB flash differs from the 8MB of board() and
        // stands in no test profile, so "flash 16MB" in an answer can only come from the stored
        // board.
        profileId = SaveBoard({}, name, port, "16MB", kSecretConfig);
        return true;
    }
    // Transfers are counted and their callback is never called; TearDown expects the count to be
    // zero.
    void StartSendProgram(TBoardDone) override { ++transfers; }
    void StartFlashFirmware(TBoardDone) override { ++transfers; }
    QStringList calls;
    QString fail;
    int transfers = 0;
};

class McpBoardFixture : public ProjectFixture {
protected:
    void SetUp() override {
        ProjectFixture::SetUp();
        tools = std::make_shared<RecordingBoardTools>();
        ProvideService<IBoardToolsService>(tools);
        // The member is read when the tool asks, so a test can fill ports after SetUp has run.
        uSerialPorts::SetPortLister([this] { return ports; });
        McpSerialMonitor = [this] { return monitor.get(); };
        // As the boards subsystem does at start: the shell reads boards through this store.
        uESP32DeviceStore::InstallShellDeviceStore();
    }
    void TearDown() override {
        // The hook hands out a raw pointer to the monitor, so it goes before monitor.reset().
        McpSerialMonitor = nullptr;
        uSerialPorts::SetPortLister(nullptr);
        ProvideService<IBoardToolsService>(nullptr);
        // The captured serial text lives outside the fixture. Left in place, it would break the
        // test that expects "(nothing)" at first.
        uOutputWin::ClearSerialCapture();
        monitor.reset();
        EXPECT_EQ(tools->transfers, 0);
        ProjectFixture::TearDown();
    }
    void board(const QString& id, const QString& name, const QString& port) { SaveBoard(id, name, port, "8MB", kSecretConfig); }
    // The folder and the file name are joined as they are, so the folder has to end in a
    // separator. A failed ASSERT leaves this helper but not the test that called it.
    void profile(const QString& file, const QByteArray& json) {
        const QString folder = uESP32Paths::HWProfilesFolder();
        QDir().mkpath(folder);
        QFile f(folder + file);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(json);
    }
    QString run(const std::string& name, const McpJson& args = McpJson::object()) {
        bool handled = false;
        const McpJson r = McpBoardsDispatch(name, args, nullptr, handled);
        EXPECT_TRUE(handled) << name;
        // A missing isError counts as success. The flag is overwritten by the next run(), so read
        // it before calling again.
        lastError = r.value("isError", false);
        const QString text = QString::fromStdString(r["content"][0]["text"].get<std::string>());
        for (const char* secret : {"hunter2", "HomeNet", "broker.example", "mqttuser", "s3cret", "house/led"})
            EXPECT_FALSE(text.contains(secret)) << name << " shows " << secret;
        EXPECT_TRUE(HostWordsIn({text}).isEmpty()) << text.toStdString();
        return text;
    }

    std::shared_ptr<RecordingBoardTools> tools;
    QList<uSerialPorts::TSerialPortEntry> ports;
    std::unique_ptr<TSerialMonitor> monitor = std::make_unique<TSerialMonitor>();
    bool lastError = false;
};

class McpBoardInfoTest : public McpBoardFixture {};
class McpBoardSetupTest : public McpBoardFixture {};

}  // namespace

TEST_F(McpBoardInfoTest, SummariesReadOnlyTheirKeys) {
    // The flag adds the network part, and even then the summary says no more than on or off.
    EXPECT_EQ(uMcpBoards::ConfigSummary(kSecretConfig, false),
              "display ST7789, 240 x 240, bus QSPI; audio off; SD card off; I2C on pins sda 8, scl 9");
    EXPECT_EQ(uMcpBoards::ConfigSummary(kSecretConfig, true),
              "display ST7789, 240 x 240, bus QSPI; audio off; SD card off; I2C on pins sda 8, scl 9; WiFi on; MQTT off");
    // Values of the wrong kind do not stop the summary: the text "wide" becomes 0, a missing type
    // becomes "?", and 1e30 is held at 2147483647. Without an i2c key that part is left out.
    EXPECT_EQ(uMcpBoards::ConfigSummary(R"({"tft":{"width":"wide"},"audio":{"enable":true,"sample_rate":1e30}})", false),
              "display ?, 0 x 0, bus ?; audio ? at 2147483647 Hz; SD card off");
    // A line break from a hand-edited file stays out of the summary's line.
    EXPECT_EQ(uMcpBoards::ConfigSummary(R"({"tft":{"type":"ST\r\n7789"}})", false),
              "display ST  7789, 0 x 0, bus ?; audio off; SD card off");
    // JSON that is not an object and JSON that does not parse both give an empty summary.
    EXPECT_EQ(uMcpBoards::ConfigSummary("[1,2]", true), "");
    EXPECT_EQ(uMcpBoards::ConfigSummary("{broken", true), "");
    // "none" means no port, whatever its case and the spaces around it.
    EXPECT_EQ(uMcpBoards::CleanPort(" NONE "), "");
    EXPECT_EQ(uMcpBoards::PortName("/dev/ttyUSB0 = usb-Silicon_Labs_CP2102"), "/dev/ttyUSB0");
    // A number written as text is accepted and 1e20 is held at the largest 32-bit value, while
    // other text and a boolean give the default, 7.
    const McpJson args = McpJson::parse(R"({"a":"12","b":1e20,"c":"x","d":true})");
    EXPECT_EQ(uMcpBoards::ArgInteger(args, "a", 7), 12);
    EXPECT_EQ(uMcpBoards::ArgInteger(args, "b", 7), 2147483647);
    EXPECT_EQ(uMcpBoards::ArgInteger(args, "c", 7), 7);
    EXPECT_EQ(uMcpBoards::ArgInteger(args, "d", 7), 7);
    // Starting from true shows that the dispatcher itself clears the flag for a name it does not
    // know; "Board_Info" fails on its capitals alone.
    bool handled = true;
    McpBoardsDispatch("Board_Info", McpJson::object(), nullptr, handled);
    EXPECT_FALSE(handled);
}

TEST_F(McpBoardInfoTest, BoardsPortsAndTheMonitor) {
    // Together with the boards below this covers a port shared by two boards, a port nobody uses,
    // a board without a port and a board whose port is not in the list.
    ports = {{"/dev/ttyUSB0", "usb-CP2102"}, {"/dev/ttyACM1", ""}};
    board("b1", "Board 1", "/dev/ttyUSB0");
    board("b2", "Board 2", "/dev/ttyUSB0");
    board("b3", "Spare", "none");
    board("b4", "Away", "/dev/ttyUSB7");
    const QStringList lines = run("board_info").split('\n');
    EXPECT_FALSE(lastError);
    EXPECT_EQ(lines[0], "Build target: Linux.");
    EXPECT_TRUE(lines.contains("  - Board 1: chip ESP32-S3, flash 8MB, port /dev/ttyUSB0"));
    EXPECT_TRUE(lines.contains("  - Spare: chip ESP32-S3, flash 8MB, no port set"));
    EXPECT_TRUE(lines.contains("  - Away: chip ESP32-S3, flash 8MB, port /dev/ttyUSB7 (not connected now)"));
    EXPECT_TRUE(lines.contains("      display ST7789, 240 x 240, bus QSPI; audio off; SD card off; I2C on pins sda 8, "
                               "scl 9; WiFi on; MQTT off"));
    EXPECT_TRUE(lines.contains("  /dev/ttyUSB0 = usb-CP2102  <- the port of Board 1, Board 2"));
    EXPECT_TRUE(lines.contains("  /dev/ttyACM1"));  // no device name: the bare path
    EXPECT_TRUE(lines.contains("Serial monitor: closed. board_monitor opens it."));

    manager->TargetID = "b2";
    EXPECT_TRUE(run("board_info").contains("  - Board 2: chip ESP32-S3, flash 8MB, port /dev/ttyUSB0 [build target]"));
}

TEST_F(McpBoardInfoTest, MonitorAndOutput) {
    EXPECT_EQ(run("board_monitor", {{"action", "stop"}}), "action must be \"open\" or \"close\".");
    EXPECT_TRUE(lastError);
    // The action is trimmed and its case ignored, and closing a closed monitor is not an error.
    EXPECT_EQ(run("board_monitor", {{"action", " Close "}}), "The serial monitor was already closed.");
    EXPECT_FALSE(lastError);
    EXPECT_TRUE(run("board_monitor", {{"action", "open"}}).startsWith("port is missing: give the serial port of the "
                                                                       "board, such as \"/dev/ttyUSB0\"."));
    EXPECT_EQ(run("board_output", {{"lines", 0}}),
              "Serial monitor: closed. board_monitor opens it.\n\n## What the board has sent\n(nothing)\n");
    for (int i = 0; i < 5; ++i) uOutputWin::CaptureSerial(QByteArray("line ") + QByteArray::number(i) + "\n");
    EXPECT_EQ(run("board_output", {{"lines", "2"}}), "Serial monitor: closed. board_monitor opens it.\n\n## What the "
                                                     "board has sent (the last 2 of 5 lines)\nline 3\nline 4\n");
    EXPECT_TRUE(run("board_output", {{"lines", 5000}}).contains("## What the board has sent (5 lines)\nline 0\n"));
    // No hook at all is a different state from a closed monitor: both tools then report the
    // missing window, although captured lines still exist.
    McpSerialMonitor = nullptr;
    EXPECT_EQ(run("board_output"), "The Output window of KIVO IDE is not there.");
    EXPECT_EQ(run("board_monitor", {{"action", "open"}}), "The Output window of KIVO IDE is not there.");
}

TEST_F(McpBoardSetupTest, BoardAddFromAHardwareProfile) {
    EXPECT_EQ(run("board_add"), "KIVO IDE has no hardware profiles: the user sets the board up by hand in ESP32 Tools.");
    EXPECT_FALSE(lastError);
    // Adding 1 skips the opening brace of the configuration, so target_chip and the other keys
    // form one object.
    profile("KIVO_KivoPlay.khp", QByteArray(R"({"target_chip":"esp32s3",)") + (kSecretConfig + 1));
    profile("Broken.khp", "{nope");
    // A profile that cannot be read keeps its place in the list with a note, and does not hide the
    // others.
    EXPECT_EQ(run("board_add"),
              "Hardware profiles of KIVO IDE (the boards it knows). board_add with profile adds one to the project:\n"
              "  - Broken: it cannot be read\n"
              "  - KIVO_KivoPlay: chip esp32s3; display ST7789, 240 x 240, bus QSPI; audio off; SD card off; I2C on "
              "pins sda 8, scl 9\n\n"
              "If the board of the user is not here, do not guess: the user sets it up in ESP32 Tools.\n");
    EXPECT_EQ(run("board_add", {{"name", "Mine"}}), "profile is missing: the hardware profile the board is made from. "
                                                     "Call board_add with no arguments for the list.");
    EXPECT_EQ(run("board_add", {{"profile", "Nope"}}),
              "There is no hardware profile called \"Nope\". Call board_add with no arguments for the list.");
    // Refused in turn: a name of another system, a path that climbs out of /dev, a name without
    // its folder and a port name in the wrong folder. The empty call list below shows that the
    // service was not reached.
    for (const char* port : {"COM7", "/dev/../etc/passwd", "ttyUSB0", "/etc/ttyUSB0"})
        EXPECT_EQ(run("board_add", {{"profile", "KIVO_KivoPlay"}, {"port", port}}),
                  "port must be a serial port such as \"/dev/ttyUSB0\": board_info lists the ones this computer has "
                  "now.")
            << port;
    EXPECT_TRUE(tools->calls.isEmpty());

    // The lookup ignores case and accepts the extension, the board takes the file's own spelling
    // as its name, and "None" reaches the service as an empty port.
    QString text = run("board_add", {{"profile", "kivo_kivoplay.KHP"}, {"port", "None"}});
    ASSERT_FALSE(lastError) << text.toStdString();
    EXPECT_EQ(tools->calls.value(0), uESP32Paths::HWProfilesFolder() + "KIVO_KivoPlay.khp|KIVO_KivoPlay||first");
    EXPECT_TRUE(text.startsWith("Added the board \"KIVO_KivoPlay\" to the project, from the hardware profile "
                                "KIVO_KivoPlay:\n  - KIVO_KivoPlay: chip ESP32-S3, flash 16MB, no port set\n"));
    EXPECT_TRUE(text.contains("It has no serial port: the user chooses it in ESP32 Tools"));
    EXPECT_FALSE(text.contains("Its WiFi and MQTT settings"));
    EXPECT_TRUE(text.contains("The build target is still Linux: set_build_target makes this board the target."));

    // The first call left a board in the project file, so this one is passed on as "more", and the
    // answer gains the note about WiFi and MQTT.
    text = run("board_add", {{"profile", "KIVO_KivoPlay"}, {"name", "Second"}, {"port", "/dev/ttyUSB3"}});
    EXPECT_EQ(tools->calls.value(1), uESP32Paths::HWProfilesFolder() + "KIVO_KivoPlay.khp|Second|/dev/ttyUSB3|more");
    EXPECT_TRUE(text.contains(", port /dev/ttyUSB3\n"));
    EXPECT_TRUE(text.contains("Its WiFi and MQTT settings are the ones ESP32 Tools had on screen"));

    // The service's error text becomes the answer word for word.
    tools->fail = "The project already has a board called \"Second\".";
    EXPECT_EQ(run("board_add", {{"profile", "KIVO_KivoPlay"}, {"name", "Second"}}), tools->fail);
    EXPECT_TRUE(lastError);
}

TEST_F(McpBoardSetupTest, SetBuildTarget) {
    EXPECT_EQ(run("set_build_target", {{"target", "linux"}}), "The build target is already Linux.");
    EXPECT_FALSE(lastError);
    EXPECT_EQ(run("set_build_target", {{"target", "b1"}}),
              "The project has no boards: board_add adds one. The only build target now is \"linux\".");
    board("b1", "Test", "/dev/ttyUSB0");
    // Shares its name with b1, so a lookup by name has to refuse to choose between them.
    board("b2", "Test", "");
    board("b3", "Lamp", "");
    EXPECT_EQ(run("set_build_target", {{"target", "test"}}),
              "Two boards of the project are called \"test\": the user has to rename one in ESP32 Tools, or choose "
              "the target in Build > Target.");
    // The target is not trimmed, so the leading space turns "linux" into an unknown board name.
    EXPECT_EQ(run("set_build_target", {{"target", " linux"}}),
              "The project has no board called \" linux\". Its boards: \"Test\", \"Test\", \"Lamp\"; or \"linux\".");
    // An id also matches without regard to case, and the project then stores the board's own
    // spelling, b3.
    const QString text = run("set_build_target", {{"target", "B3"}});
    EXPECT_FALSE(lastError);
    EXPECT_TRUE(text.startsWith("The build target is now the board \"Lamp\" (ESP32-S3): build builds for it"));
    EXPECT_EQ(manager->TargetID, "b3");
    EXPECT_EQ(run("set_build_target", {{"target", "lamp"}}), "The build target is already the board \"Lamp\" (ESP32-S3).");
    EXPECT_EQ(run("set_build_target", {{"target", "Linux"}}),
              "The build target is now Linux: build and run work on this computer.");
    EXPECT_TRUE(McpTargetIsWindows());
}
