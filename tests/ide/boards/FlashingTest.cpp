/*
 * Drives TBoardTools through its board operations, from Run and Upload Program to Get Info, the SD
 * loader and the copy to a card, with an esptool that talks to a fake chip. The fixture builds a
 * project with known bootloader, firmware and program bytes, so tests compare the chip's flash
 * file with them at the offsets of the partition table. Operations end in a callback, so a test
 * starts with a value such as -1 and waits for it to change. Dialog questions go to a handler that
 * records them and returns a set answer, and the list of esptool calls shows what was started.
 */
#include "../IdeTestSupport.h"
#include "BoardTestSupport.h"
#include "boards/uESP32Board.h"
#include "boards/uESP32ChipInfo.h"
#include "LittleFSImage.h"
#include "boards/uESP32SDCard.h"
#include "boards/uSerialMonitor.h"
#include "boards/uSerialPorts.h"
#include "shell/UtilsIDE.h"
#include "shell/uPrompts.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QMap>
#include <QProcess>
#include <QRandomGenerator>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

using Json = nlohmann::ordered_json;

namespace {
// A project with one board on /dev/null, the VM's firmware set, and the test
// esptool (esptool-js against a fake chip) beside the real image tools in the
// Board tools folder.
class FlashingTest : public ProjectFixture {
protected:
    void SetUp() override {
        ProjectFixture::SetUp();
        const QString t = tools.path();
        QFile::link(KIVO_BOARDS_TESTS "/fakechip/esptool", t + "/esptool");
        QFile::link(KIVO_GEN_ESP32PART, t + "/gen_esp32part");
        QFile::link(KIVO_MKLITTLEFS, t + "/mklittlefs");
        manager->PathBoardTools = t;
        manager->PathESP32VM = path("VM");
        // The IDE folder does not exist, so the tools can only come from the Board tools folder.
        manager->IdeFolder = path("nowhere") + "/";
        // The size of the last partition is left open and is filled in from the flash size: with 4
        // MB it is 0x400000 - 0x290000 = 0x170000.
        write("VM/ESP32/partitions_template.csv",
              "nvs, data, nvs, 0x9000, 0x5000,\notadata, data, ota, 0xe000, 0x2000,\n"
              "app0, app, factory, 0x10000, 0x280000,\nstorage, data, littlefs, 0x290000, {LITTLEFS_SIZE},\n");
        bootloader = QByteArray("\xE9\x03\x02\x2F", 4) + RandomBytes(20000);  // size code 2: 4 MB
        write("VM/ESP32/boot/bootloader_dio_40m.bin", bootloader);
        // Random bytes make sure that a match at an offset in the flash means this very file was
        // written there.
        firmware = RandomBytes(300000);
        write("VM/ESP32/firmware/firmware.bin", firmware);
        write("Build/Flash/Main.kxr", RandomBytes(5000));
        write("Build/Flash/Main.kxd", "debug");
        // The esptool process inherits these variables: the file that plays the flash and the size
        // of the fake chip in MB.
        qputenv("FAKE_FLASH", flashFile().toUtf8());
        qputenv("FAKE_FLASH_MB", "4");
        // A test that ended early may have left this set, and each later write in the same process
        // would then fail.
        qunsetenv("FAKE_DROP_AFTER");

        // A board with default settings supplies the configuration text, so the saved profile has
        // the same form as one saved by the tool.
        TBoardTools defaults;
        defaults.Settings.EditKivoApp = "Main";
        defaults.Settings.cmbSelectComPort = "/dev/null";
        // The id is empty here. SaveDevice fills it in, and it is read back from d below to make
        // this profile the active one.
        TESP32Device d{"", "Board", "/dev/null", "ESP32", "Auto detect", "",
                       QString::fromStdString(CompactJson(defaults.BuildConfigDocument()))};
        TESP32DeviceStore store(uESP32Paths::DeviceProfilesFile(folder.path()));
        store.SaveDevice(d);
        store.Save();
        manager->ActiveESP32ProfileID = d.ProfileId;
        manager->MainFileName = "Main.kvo";
        // This reads the profile from disk, so the store has to be saved and the active id and
        // main file name set before it.
        board.LoadActiveProfile();
        // The handler holds a pointer to this fixture, so TearDown removes it before the fixture
        // goes.
        uPrompts::SetAskHandler([this](const QString& title, const QString& text) {
            questions << title + "|" + text;
            return answer;
        });
    }
    void TearDown() override {
        uPrompts::SetAskHandler(nullptr);
        ProjectFixture::TearDown();
    }
    QString flashFile() const { return tools.filePath("flash.bin"); }
    QByteArray flash() const {
        // The file does not exist until the fake chip has run, and until then the flash reads as
        // empty.
        QFile f(flashFile());
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }
    QStringList calls() const {
        QFile f(tools.filePath("calls"));
        return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()).split('\n', Qt::SkipEmptyParts) : QStringList();
    }
    // Runs a normal Run to its end. result goes from -1 to 0 or 1, so a failed send is not
    // mistaken for one that still runs.
    bool send() {
        int result = -1;
        board.SendProgramToBoard(false, [&](bool ok) { result = ok; });
        EXPECT_TRUE(WaitUntil([&] { return result >= 0; }));
        return result == 1;
    }
    // The settings as they stand become the active profile's saved ones.
    void saveSettingsAsProfile() {
        TESP32DeviceStore store(uESP32Paths::DeviceProfilesFile(folder.path()));
        store.Load();
        // The id stays the active one, so this profile is the one that a send loads.
        TESP32Device d{manager->ActiveESP32ProfileID, "Board", "/dev/null", "ESP32", "Auto detect", "",
                       QString::fromStdString(CompactJson(board.BuildConfigDocument()))};
        store.SaveDevice(d, 0);
        store.Save();
        // The settings now equal the file. Without this the board would still count them as
        // unsaved changes.
        board.MarkSaved();
    }
    // The files at the top of a LittleFS image, by name.
    static QMap<QString, QByteArray> imageFiles(const QByteArray& image) {
        littlefs::Node root;
        std::string error;
        EXPECT_TRUE(littlefs::ReadImage(std::vector<std::uint8_t>(image.begin(), image.end()), 4096, root, error)) << error;
        // The map sorts its keys by character code, capitals before small letters, so lists
        // compare directly: Main.kxr comes before app.cfg. Files in folders below the top are not
        // looked at.
        QMap<QString, QByteArray> files;
        for (const auto& child : root.Children)
            files.insert(QString::fromStdString(child.Name),
                         QByteArray(reinterpret_cast<const char*>(child.Data.data()), qsizetype(child.Data.size())));
        return files;
    }
    QTemporaryDir tools;
    TBoardTools board;
    QByteArray bootloader, firmware;
    QStringList questions;
    // With Cancel as the default, a question that a test did not expect stops the operation
    // instead of letting it write.
    uPrompts::TAnswer answer = uPrompts::TAnswer::Cancel;
};
}  // namespace

TEST_F(FlashingTest, RunOnAnErasedBoardWritesTheFirmwareFirstWhenAsked) {
    // Yes writes the firmware and then the program, No sends the program alone and Cancel writes
    // nothing.
    answer = uPrompts::TAnswer::Yes;
    ASSERT_TRUE(send()) << log.join('\n').toStdString();
    // A second question would mean that the answer was not carried through to the firmware step.
    ASSERT_EQ(questions.size(), 1);
    EXPECT_TRUE(questions[0].startsWith("Run on the board|The board on /dev/null does not carry the KIVO VM: it has no "
                                        "partition table that KIVO knows (it is empty, or it carries another program)."
                                        "\r\n\r\nRun only sends a program"));
    const QByteArray f = flash();
    const QByteArray table = read("Build/Deploy/partitions.bin");
    const QByteArray image = read("Build/Deploy/littlefs.bin");
    // The image fills its partition exactly, 0x170000 bytes on a 4 MB chip.
    EXPECT_EQ(image.size(), 0x170000);
    // The bootloader, the table, the application and the files each have to be at their own
    // offset, so a later write that ran over an earlier one would show here.
    EXPECT_EQ(f.mid(0x1000, bootloader.size()), bootloader);
    EXPECT_EQ(f.mid(0x8000, table.size()), table);
    EXPECT_EQ(f.mid(0x10000, firmware.size()), firmware);
    EXPECT_EQ(f.mid(0x290000, image.size()), image);
    EXPECT_FALSE(exists("Build/Flash/Main.kxd"));  // cleaned before packing
    // The program's name is taken from the settings, without an extension.
    EXPECT_EQ(read("Build/Flash/app.cfg"), "{ \"app\" : \"Main\" }");

    const QString deploy = path("Build/Deploy");
    const QStringList c = calls();
    // The list must have its full length before single calls are read from it by index.
    ASSERT_EQ(c.size(), 7) << c.join('\n').toStdString();
    // The board check reads the first 0x9000 bytes, which just takes in the partition table at
    // 0x8000 with its 0x1000 bytes.
    EXPECT_EQ(c[2], "--chip esp32 --port /dev/null --baud 115200 --before default-reset --after hard-reset read-flash 0x0 "
                    "0x9000 " + deploy + "/board_head.bin");
    // The firmware goes out in one run, so the bootloader, table and application on the board
    // belong together.
    EXPECT_EQ(c[5], "--chip esp32 --port /dev/null --baud 115200 --before default-reset --after hard-reset write-flash -z "
                    "--flash-mode dio --flash-freq 40m --flash-size detect 0x1000 " + path("VM/ESP32/boot/bootloader_dio_40m.bin") +
                    " 0x8000 " + deploy + "/partitions.bin 0x10000 " + path("VM/ESP32/firmware/firmware.bin"));
    // The program's run writes the table again along with the files, so the file system always
    // matches the table beside it.
    EXPECT_EQ(c[6], "--chip esp32 --port /dev/null --baud 115200 --before default-reset --after hard-reset write-flash -z "
                    "--flash-mode dio --flash-freq 40m --flash-size detect 0x8000 " + deploy + "/partitions.bin 0x290000 " +
                    deploy + "/littlefs.bin");
    EXPECT_TRUE(log.contains("DEPLOYMENT COMPLETED: LittleFS successfully built and flashed."));
    EXPECT_FALSE(uESP32ChipInfo::ESP32Busy());

    // The board now carries the VM: a second Run asks nothing and changes only table and files.
    questions.clear();
    // A new program makes the second image differ from the first, so an unchanged flash could not
    // pass for a successful send.
    write("Build/Flash/Main.kxr", RandomBytes(7000));
    const QByteArray before = flash();
    ASSERT_TRUE(send());
    EXPECT_TRUE(questions.isEmpty());
    const QByteArray after = flash(), newImage = read("Build/Deploy/littlefs.bin");
    EXPECT_EQ(after.mid(0x290000, newImage.size()), newImage);
    // Below the file system nothing may change: the table is written again with the same bytes,
    // and the bootloader and application are left alone.
    EXPECT_EQ(after.left(0x290000), before.left(0x290000));
    EXPECT_TRUE(log.contains("The board carries the KIVO VM."));
}

// Get Info on a board the port scan lists (a link to the fake chip's
// pseudo-terminal, so only the scan makes it a port): both esptool runs go
// to that port, and each prints the MAC; then a board that never answers.
TEST_F(FlashingTest, GetInfoReadsTheChipOnAListedPort) {
    QProcess chip;
    chip.start("python3", {KIVO_BOARDS_TESTS "/fakechip/fake_esp32.py", "--chip", "esp32s3", "--flash",
                           tools.filePath("s3.bin"), "--flash-mb", "8", "--jedec", "0x1740c8", "--mac",
                           "7c:df:a1:01:02:03"});
    // The fake chip prints the name of its pseudo-terminal as its first line, so nothing can go on
    // before that has arrived.
    ASSERT_TRUE(chip.waitForReadyRead(20000)) << chip.readAllStandardError().toStdString();
    const QString pty = QString::fromUtf8(chip.readLine()).trimmed();
    const QString port = tools.filePath("ttyACM0");
    ASSERT_TRUE(QFile::link(pty, port));
    // The Bluetooth entry comes first in the list, so a scan that just took the first port would
    // fail the test. The lister is shared by the whole process and is reset at the end.
    uSerialPorts::SetPortLister([port] {
        return QList<uSerialPorts::TSerialPortEntry>{{"/dev/rfcomm0", "Bluetooth serial link"}, {port, "usb-Espressif_USB_JTAG"}};
    });
    board.Settings.ComboBox1 = "ESP32-S3";
    // Scan Ports picks the USB port and gives its path alone.
    QStringList ports;
    board.Settings.cmbSelectComPort = TBoardTools::ScanPorts("None", ports);
    EXPECT_EQ(ports, QStringList({"/dev/rfcomm0", port}));
    ASSERT_EQ(board.Settings.cmbSelectComPort, port);
    // The limit of 60 s turns a read that never ends into a failed test instead of one that hangs.
    auto getInfo = [this] {
        log.clear();
        int result = -1;
        board.GetChipInfo([&](bool ok) { result = ok; });
        EXPECT_TRUE(WaitUntil([&] { return result >= 0; }, 60000)) << "Get Info never ended";
        return result == 1;
    };

    EXPECT_TRUE(getInfo()) << log.join('\n').toStdString();
    EXPECT_EQ(calls(), QStringList({"--chip esp32s3 --port " + port + " flash_id", "--chip esp32s3 --port " + port + " read_mac"}));
    // The flash id 0x1740c8 is read from its low byte up: c8 is the manufacturer, and 40 and 17
    // together are the device 4017.
    for (const char* line : {"Chip Type: ESP32-S3", "Revision: v0.0", "Features: Wi-Fi, BLE", "Crystal: 40MHz",
                             "Flash Size: 8MB", "Flash Manufacturer: c8", "Flash Device: 4017",
                             "MAC Address: 7c:df:a1:01:02:03"})
        EXPECT_TRUE(log.contains(line)) << line << "\n" << log.join('\n').toStdString();
    EXPECT_EQ(board.EditViewMAC, "7c:df:a1:01:02:03");
    // The address bytes 7C DF A1 01 are reversed to 01A1DF7C, and then 02 03 to 0302.
    EXPECT_EQ(board.Settings.EditDevID, "ESP3201A1DF7C0302");
    // The first chip has to be gone before the port's name is given to another terminal.
    chip.terminate();
    EXPECT_TRUE(chip.waitForFinished(10000));

    // A port whose board says nothing: a clear error in bounded time, the board free again.
    const int master = ::posix_openpt(O_RDWR | O_NOCTTY);
    // A bare terminal master with nothing behind it plays the silent board. Its other end can be
    // opened by name only after grantpt and unlockpt.
    ASSERT_GE(master, 0);
    ASSERT_EQ(::grantpt(master), 0);
    ASSERT_EQ(::unlockpt(master), 0);
    // QFile::link does not replace an existing name, so the old link is removed first.
    QFile::remove(port);
    ASSERT_TRUE(QFile::link(QString::fromUtf8(::ptsname(master)), port));
    // Nobody answers on the terminal, so the operation has to give up by itself.
    EXPECT_FALSE(getInfo());
    EXPECT_EQ(log.last(), "[Error] Failed to read chip information.");
    // A failed read must give up the board too, or each later operation would be refused.
    EXPECT_FALSE(uESP32ChipInfo::ESP32Busy());
    ::close(master);
    uSerialPorts::SetPortLister(nullptr);
}

// Flash Firmware with the serial monitor open on the board's port: the
// monitor lets go of the port before esptool starts and takes it again after.
TEST_F(FlashingTest, FlashFirmwarePausesTheSerialMonitorAroundTheWrite) {
    QProcess chip;
    chip.start("python3", {KIVO_BOARDS_TESTS "/fakechip/fake_esp32.py", "--chip", "esp32", "--flash",
                           tools.filePath("chip.bin"), "--flash-mb", "4"});
    ASSERT_TRUE(chip.waitForReadyRead(20000)) << chip.readAllStandardError().toStdString();
    const QString pty = QString::fromUtf8(chip.readLine()).trimmed();
    const QString port = tools.filePath("ttyUSB7");
    ASSERT_TRUE(QFile::link(pty, port));
    uSerialPorts::SetPortLister([port] { return QList<uSerialPorts::TSerialPortEntry>{{port, "usb-Board"}}; });
    TSerialMonitor monitor;
    // The monitor tries again every 20 ms, so the wait at the end of the test stays short.
    monitor.SetReopenInterval(20);
    QString message;
    ASSERT_TRUE(monitor.OpenSerialMonitor(port, 115200, message)) << message.toStdString();
    // The board asks for the monitor through this function. The monitor is a local, so the
    // function is cleared before the test returns.
    board.SerialMonitor = [&monitor] { return &monitor; };
    board.Settings.cmbSelectComPort = port;
    // The starting values are the opposite of what is expected, so the test passes only if both
    // callbacks really ran.
    bool paused = false, openWhileWriting = true;
    monitor.OnStateChanged = [&](bool open) {
        if (!open) paused = true;
    };
    int result = -1;
    board.FlashFirmwarePausingMonitor([&](bool ok) {
        // The result arrives before the monitor takes the port again, so it is still closed here.
        openWhileWriting = monitor.IsOpen();
        result = ok;
    });
    ASSERT_TRUE(WaitUntil([&] { return result >= 0; }, 60000));
    EXPECT_EQ(result, 1) << log.join('\n').toStdString();
    EXPECT_TRUE(paused);
    EXPECT_FALSE(openWhileWriting);
    // Each search gives -1 when its line is missing, so a missing esptool line fails the
    // comparison below as well.
    const qsizetype pause = log.indexOf("Serial monitor paused: the IDE is using " + port + "."),
                    write = log.indexOf("Executing esptool: " + uESP32Paths::EsptoolExe());
    EXPECT_GE(pause, 0) << log.join('\n').toStdString();
    EXPECT_LT(pause, write);
    EXPECT_TRUE(log.contains("KIVO VM firmware successfully saved."));
    // Reopening follows after the callback, so it has to be waited for.
    EXPECT_TRUE(WaitUntil([&] { return monitor.IsOpen(); }));
    monitor.CloseSerialMonitor();
    board.SerialMonitor = nullptr;
    uSerialPorts::SetPortLister(nullptr);
    chip.terminate();
    EXPECT_TRUE(chip.waitForFinished(10000));
}

// Upload Program: the image built and written with the upload's own lines and
// no board check, so an erased board gets the image and no question.
TEST_F(FlashingTest, UploadProgramBuildsAndWritesWithoutTheBoardCheck) {
    // The lambda below captures this by reference and resets it for each upload, as the test runs
    // three in a row.
    int result = -1;
    auto upload = [&] {
        result = -1;
        log.clear();
        board.UploadProgram([&](bool ok) { result = ok; });
        EXPECT_TRUE(WaitUntil([&] { return result >= 0; }, 60000));
        return result == 1;
    };
    ASSERT_TRUE(upload()) << log.join('\n').toStdString();
    EXPECT_TRUE(questions.isEmpty());
    const QString rule(69, '-');
    // The last three lines are the closing message between two rules of 69 dashes.
    const QStringList tail = log.mid(log.size() - 3);
    EXPECT_EQ(tail, QStringList({rule, "PROCESS COMPLETED: LittleFS successfully built and saved.", rule}));
    EXPECT_TRUE(log.contains("--- Starting the LittleFS build and save process ---"));
    EXPECT_TRUE(log.contains("LittleFS build completed. Proceeding to save to the device..."));
    // A read-flash call would be the board check that Run makes. Upload goes straight to the
    // write.
    for (const QString& call : calls()) EXPECT_FALSE(call.contains("read-flash")) << call.toStdString();
    const QByteArray image = read("Build/Deploy/littlefs.bin");
    EXPECT_EQ(flash().mid(0x290000, image.size()), image);
    EXPECT_FALSE(uESP32ChipInfo::ESP32Busy());

    // The connection now breaks in the middle of the write, after the image was built, so the
    // failure is reported as one of saving.
    qputenv("FAKE_DROP_AFTER", "5000");
    EXPECT_FALSE(upload());
    // The setting has to go before the next upload, which is meant to fail for another reason.
    qunsetenv("FAKE_DROP_AFTER");
    EXPECT_EQ(log.last(), "--- PROCESS FAILED: Error while saving LittleFS to the device. ---");
    // Without the image tool the build itself fails, which ends with a different last line and
    // before any write.
    QFile::remove(tools.filePath("mklittlefs"));
    EXPECT_FALSE(upload());
    EXPECT_EQ(log.last(), "--- PROCESS CANCELED: Error during the LittleFS image build. ---");
    EXPECT_FALSE(uESP32ChipInfo::ESP32Busy());
}

TEST_F(FlashingTest, CancelAndTheUnattendedSendWriteNothingToAnErasedBoard) {
    answer = uPrompts::TAnswer::Cancel;
    EXPECT_FALSE(send());
    EXPECT_TRUE(log.contains("--- Run cancelled: nothing was written to the board. ---"));
    // An erased chip reads as 0xFF throughout, so comparing all 4 MB finds a write at any address.
    EXPECT_EQ(flash(), QByteArray(4 * 1024 * 1024, '\xFF'));

    // ok starts as true and has to turn false, so a callback that passed nothing useful would be
    // noticed.
    bool finished = false, ok = true;
    QString reason;
    board.SendProgramUnattended([&](bool r, const QString& why) {
        finished = true;
        ok = r;
        reason = why;
    });
    ASSERT_TRUE(WaitUntil([&] { return finished; }));
    EXPECT_FALSE(ok);
    // An unattended send has nobody to ask, so what Run puts in a question comes back here as the
    // reason for stopping.
    EXPECT_EQ(reason, "the board on /dev/null does not carry the KIVO VM: it has no partition table that KIVO knows "
                      "(it is empty, or it carries another program)");
    EXPECT_EQ(questions.size(), 1);  // only the interactive Run asked
    EXPECT_EQ(flash(), QByteArray(4 * 1024 * 1024, '\xFF'));
    // The flag holds for that one send only. If it stayed set, the user's next Run would no longer
    // ask.
    EXPECT_FALSE(board.Unattended);
}

TEST_F(FlashingTest, ALineDroppedMidWriteFailsTheDeployment) {
    answer = uPrompts::TAnswer::No;  // send anyway
    // Only the write of the program is left to break, since No skips the firmware.
    qputenv("FAKE_DROP_AFTER", "5000");
    EXPECT_FALSE(send());
    EXPECT_TRUE(log.contains("--- DEPLOYMENT FAILED: Error while flashing LittleFS. ---"));
    EXPECT_TRUE(log.contains("A fatal error occurred: Serial data stream stopped: Possible serial noise or corruption."));
    // The text says what state the board may be in, as part of the flash was already written.
    EXPECT_EQ(board.FailureReason, "writing the program to the board failed: the board may have been left without a "
                                   "program that works, and sending it again puts it right");
    EXPECT_FALSE(uESP32ChipInfo::ESP32Busy());
}

TEST_F(FlashingTest, RefusalsStartNothing) {
    // Another operation holds the board.
    {
        // The guard lives in this block alone. If it lasted longer, the refusals below would all
        // come from a busy board.
        uESP32ChipInfo::TESP32BusyGuard busy;
        EXPECT_FALSE(send());
        EXPECT_EQ(log.last(), uESP32ChipInfo::kAnotherOperation);
    }
    // A port from the project that is no serial device of this computer.
    board.Settings.cmbSelectComPort = "socket://example.org:23";
    // The new port counts as saved, so the port check is what refuses the send and not an unsaved
    // change.
    board.MarkSaved();
    EXPECT_FALSE(send());
    EXPECT_EQ(log.last(), "The serial port \"socket://example.org:23\" is not a serial device of this computer. "
                          "Nothing was written to the board.");
    board.Settings.cmbSelectComPort = "/dev/null";
    // The rate is one off a valid one, so a check that only asked for a number would let it
    // through.
    board.Settings.cbBaudRates = "115201";
    board.MarkSaved();
    EXPECT_FALSE(send());
    EXPECT_EQ(log.last(), "The baud rate \"115201\" is not one of the rates ESP32 Tools offers.");
    board.Settings.cbBaudRates = "115200";
    // These refusals come before esptool is started and before boot.cfg is written.
    EXPECT_TRUE(calls().isEmpty());
    EXPECT_FALSE(exists("Build/Flash/boot.cfg"));

    // No esptool: the message, and no boot.cfg, image or run.
    manager->PathBoardTools = path("empty");
    const QByteArray savedPath = qgetenv("PATH");
    // PATH is searched for esptool as well, so it has to lead to an empty place too.
    qputenv("PATH", path("empty").toUtf8());
    EXPECT_FALSE(send());
    qputenv("PATH", savedPath);
    // A missing esptool is shown to the user in a message box, not only in the log.
    EXPECT_EQ(messages, QStringList{QString("ESP32 Tools: ") + uESP32ChipInfo::kEsptoolMissing});
    EXPECT_FALSE(exists("Build/Flash/boot.cfg"));
    EXPECT_FALSE(exists("Build/Deploy/littlefs.bin"));
    bool finished = false;
    QString reason;
    // The unattended send gives the cause to its callback instead of a message box, and does so
    // before it returns.
    board.SendProgramUnattended([&](bool, const QString& why) {
        finished = true;
        reason = why;
    });
    EXPECT_TRUE(finished);
    EXPECT_EQ(reason, uESP32ChipInfo::kEsptoolMissingReason);
    EXPECT_TRUE(calls().isEmpty());

    // The send itself finds the application changed: an unsaved change, so the AI send stops there.
    manager->PathBoardTools = tools.path();
    // The saved name differs from the main file, Main.kvo. The send corrects it to Main, and that
    // correction is itself a change nobody has saved.
    board.Settings.EditKivoApp = "Old";
    board.MarkSaved();
    finished = false;
    board.SendProgramUnattended([&](bool, const QString& why) {
        finished = true;
        reason = why;
    });
    EXPECT_TRUE(finished);
    EXPECT_EQ(board.Settings.EditKivoApp, "Main");
    EXPECT_EQ(reason, "ESP32 Tools has changes that are not saved (KIVO application changed.): the user has to save "
                      "or discard them there first");
    EXPECT_TRUE(calls().isEmpty());
}

TEST_F(FlashingTest, TheAiFirmwareWriteKeepsTheConfiguredFlashSize) {
    // The setting says 4 MB and the fake chip has 8, so the test can tell which of the two each
    // step goes by.
    board.Settings.cmbFlashSize = "4 MB";
    board.MarkSaved();
    qputenv("FAKE_FLASH_MB", "8");
    bool finished = false, ok = false;
    QString reason = "x";
    board.FlashFirmwareUnattended([&](bool r, const QString& why) {
        finished = true;
        ok = r;
        reason = why;
    });
    ASSERT_TRUE(WaitUntil([&] { return finished; }));
    EXPECT_TRUE(ok) << log.join('\n').toStdString();
    EXPECT_EQ(reason, "");
    // The size found on the chip is used for this write only. The user's setting is not changed by
    // an unattended operation.
    EXPECT_EQ(board.Settings.cmbFlashSize, "4 MB");
    EXPECT_TRUE(log.contains("Detected flash size: 8 MB"));
    EXPECT_EQ(flash().mid(0x10000, firmware.size()), firmware);
    // The partition table follows the chip: 0x800000 - 0x290000 = 0x570000 bytes are left for
    // files, more than the 0x170000 that the setting would give.
    EXPECT_EQ(uESP32Paths::FileSystemPartitionSize(path("Build/Deploy/partitions.csv")), 0x800000 - 0x290000);

    QFile::remove(path("VM/ESP32/firmware/firmware.bin"));
    finished = false;
    board.FlashFirmwareUnattended([&](bool r, const QString& why) {
        finished = true;
        ok = r;
        reason = why;
    });
    // A missing firmware file is found before anything starts, so the callback has already run.
    EXPECT_TRUE(finished);
    EXPECT_FALSE(ok);
    EXPECT_EQ(reason, "KIVO IDE does not have the KIVO VM for the chip of this board (" +
                          path("VM/ESP32/firmware/firmware.bin") + " is missing)");
}

TEST_F(FlashingTest, TheSdLoaderGoesOnlyWithTheCardPrimaryInTheSavedSettings) {
    // The loader's source comes from the real IDE folder and is compiled with the real compiler,
    // unlike in the tests above.
    manager->IdeFolder = KIVO_BOARDS_TESTS "/../../../ide/";
    manager->PathCompiler = KIVO_COMPILER_BINARY;
    answer = uPrompts::TAnswer::Yes;
    // The same wait as send(), but with true as the first argument, which sends the SD loader in
    // place of the program.
    auto sendLoader = [&] {
        int result = -1;
        board.SendProgramToBoard(true, [&](bool ok) { result = ok; });
        EXPECT_TRUE(WaitUntil([&] { return result >= 0; }));
        return result == 1;
    };
    // The settings on screen have the card; the saved ones, which the board gets, do not.
    board.Settings.chkSDEnable = true;
    board.Settings.cmbSDDriveMaster = 1;
    // This only tells the board object that nothing is unsaved. The profile on disk still has no
    // card, and that is what the check goes by.
    board.MarkSaved();
    EXPECT_FALSE(sendLoader());
    EXPECT_TRUE(log.contains("SD Loader: the saved settings of the board do not have the SD card enabled with "
                             "Primary set to Yes and its CS pin. Nothing was written to the board."))
        << log.join('\n').toStdString();
    EXPECT_TRUE(calls().isEmpty());

    saveSettingsAsProfile();
    // A leftover from an earlier build has to disappear, or it could end up beside the new loader.
    write("Build/SDLoader/stale.txt", "old");
    // This text takes the place of the program's image, so any write to that file by the loader
    // build would show.
    write("Build/Deploy/littlefs.bin", "the program's image");
    log.clear();
    ASSERT_TRUE(sendLoader()) << log.join('\n').toStdString();
    EXPECT_FALSE(exists("Build/SDLoader/stale.txt"));
    // The compiler's debug file is removed before packing, as it is for a normal program.
    EXPECT_FALSE(exists("Build/SDLoader/Flash/SDLoader.kxd"));
    EXPECT_EQ(read("Build/SDLoader/Flash/app.cfg"), "{ \"app\" : \"SDLoader\" }");
    // The loader starts with the same board configuration as the program would.
    EXPECT_EQ(read("Build/SDLoader/Flash/boot.cfg"), read("Build/Flash/boot.cfg"));
    // Neither the group nor other users may read the copy, so the narrow permissions have to be
    // set on it as well.
    EXPECT_EQ(QFileInfo(path("Build/SDLoader/Flash/boot.cfg")).permissions() & (QFile::ReadOther | QFile::ReadGroup), 0);

    // The board's file system carries the loader, from an image of its own: the program's stays.
    EXPECT_EQ(read("Build/Deploy/littlefs.bin"), "the program's image");
    const QByteArray image = read("Build/Deploy/sdloader_littlefs.bin");
    EXPECT_EQ(flash().mid(0x290000, image.size()), image);
    // Nothing but the loader and its two configuration files may be in the image.
    EXPECT_EQ(imageFiles(image).keys(), QStringList({"SDLoader.kxr", "app.cfg", "boot.cfg"}));
}

TEST_F(FlashingTest, AnSdLoaderThatDoesNotCompileShowsTheCompilersLastWords) {
    // The string is never closed, and its 3000 letters make the compiler's output longer than the
    // log is meant to keep.
    write("ide/Resources/SDLoader/SDLoader.kvo", "println(\"" + QByteArray(3000, 'x') + ");\n");
    manager->IdeFolder = path("ide/");
    manager->PathCompiler = KIVO_COMPILER_BINARY;
    board.Settings.chkSDEnable = true;
    board.Settings.cmbSDDriveMaster = 1;
    // The card settings have to be saved first, or the send would stop at the check for the card
    // and never reach the compiler.
    saveSettingsAsProfile();
    int result = -1;
    board.SendProgramToBoard(true, [&](bool ok) { result = ok; });
    ASSERT_TRUE(WaitUntil([&] { return result >= 0; }));
    EXPECT_EQ(result, 0);
    const qsizetype at = log.indexOf("SD Loader: it does not compile (exit code 1). Nothing was written to the board.");
    // The next lines read the entry after this one, so a missing message has to end the test here.
    ASSERT_GE(at, 0) << log.join('\n').toStdString();
    ASSERT_LT(at + 1, log.size());
    // The output is cut to its last 1500 characters, where a compiler's final error is found.
    EXPECT_EQ(log[at + 1].size(), 1500);
    EXPECT_TRUE(calls().isEmpty());

    // A compiler that is not there gets a message of its own, apart from a program that does not
    // compile.
    manager->PathCompiler = path("no/compiler");
    result = -1;
    board.SendProgramToBoard(true, [&](bool ok) { result = ok; });
    ASSERT_TRUE(WaitUntil([&] { return result >= 0; }));
    EXPECT_TRUE(log.contains("SD Loader: KIVO IDE cannot find its compiler (" + path("no/compiler") +
                             "). Nothing was written to the board."));
}

TEST_F(FlashingTest, PreparingTheSdLoaderDeletesLinksNotWhatTheyPointTo) {
    manager->IdeFolder = KIVO_BOARDS_TESTS "/../../../ide/";
    manager->PathCompiler = KIVO_COMPILER_BINARY;
    board.Settings.chkSDEnable = true;
    board.Settings.cmbSDDriveMaster = 1;
    saveSettingsAsProfile();
    // PrepareSDLoader is called directly here, without the send that would have written boot.cfg
    // before it.
    ASSERT_TRUE(board.WriteDeployConfig());
    QTemporaryDir outside;
    // This file lies outside the project. A cleanup that followed a link would delete it.
    const QString keep = outside.filePath("keep.txt");
    QFile f(keep);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("mine");
    f.close();
    QDir().mkpath(path("Build"));
    // The work folder itself a link, then a link inside it.
    ASSERT_TRUE(QFile::link(outside.path(), path("Build/SDLoader")));
    QString flashFolder;
    ASSERT_TRUE(board.PrepareSDLoader(flashFolder)) << log.join('\n').toStdString();
    EXPECT_TRUE(QFileInfo::exists(keep));
    // The link itself is removed and a real folder takes its place. Writing through the link would
    // have put the loader's files outside the project.
    EXPECT_FALSE(QFileInfo(path("Build/SDLoader")).isSymLink());
    EXPECT_EQ(flashFolder, path("Build/SDLoader/Flash"));
    // This link sits deeper, among the files that the cleanup goes through one by one.
    ASSERT_TRUE(QFile::link(outside.path(), path("Build/SDLoader/Source/outside")));
    ASSERT_TRUE(board.PrepareSDLoader(flashFolder));
    EXPECT_TRUE(QFileInfo::exists(keep));
    // exists() follows links, and the target is still there, so false means that the link has been
    // removed.
    EXPECT_FALSE(QFileInfo::exists(path("Build/SDLoader/Source/outside")));
}

TEST_F(FlashingTest, CopyToSdCardChecksTheChoiceAndTheSpaceBeforeWriting) {
    const QString cardRoot = path("card/");
    QDir().mkpath(cardRoot);
    TSDCardDrive drive{cardRoot, "CARD", "vfat", 1 << 30, 1 << 30, 4096, ""};
    int asked = 0;
    auto chooser = [&](bool give) {
        return [&, give](const QString& app, int count, std::int64_t total, TSDCardDrive& chosen) {
            ++asked;
            EXPECT_EQ(app, "Main");
            EXPECT_EQ(count, 2);  // app.cfg and Main.kxr
            // The program has 5000 bytes and app.cfg, with the text { "app" : "Main" }, has 18.
            EXPECT_EQ(total, 5000 + 18);
            chosen = drive;
            return give;
        };
    };
    board.CopyToSDCard(chooser(false));
    EXPECT_TRUE(log.contains("Copy to SD Card: cancelled. Nothing was written.")) << log.join('\n').toStdString();
    // Files take whole clusters of 4096 bytes: two for the 5000 bytes and one for the 18, so 12288
    // in all. One byte less is refused, although the message rounds both figures to 12 KB.
    drive.FreeBytes = 12287;  // three clusters needed
    board.CopyToSDCard(chooser(true));
    EXPECT_TRUE(log.contains("Copy to SD Card: the card on " + cardRoot +
                             " has 12 KB free and the program needs 12 KB. Nothing was written."));
    // The space is checked before the first file, so a card that is too small is left empty and
    // not half filled.
    EXPECT_TRUE(QDir(cardRoot).isEmpty());

    drive.FreeBytes = 12288;  // exactly enough
    log.clear();
    board.CopyToSDCard(chooser(true));
    EXPECT_EQ(asked, 3);
    EXPECT_EQ(read("card/Main.kxr"), read("Build/Flash/Main.kxr"));
    EXPECT_EQ(read("card/app.cfg"), "{ \"app\" : \"Main\" }");
    // boot.cfg stays off the card, and the count of two files given to the dialog agrees with
    // that.
    EXPECT_FALSE(exists("card/boot.cfg"));
    EXPECT_TRUE(log.contains("COPY COMPLETED: 2 files (5 KB) on " + cardRoot + ", each one read back and checked."))
        << log.join('\n').toStdString();
    // The card is not enabled in these settings, so the copy succeeds but the board would not
    // start from it.
    EXPECT_TRUE(log.last().startsWith("Warning: with these settings the board does not start its program from the card."));

    QFile::remove(path("Build/Flash/Main.kxr"));
    board.CopyToSDCard(chooser(true));
    // The count is still 3: a program that is not built is noticed before the user is asked for a
    // drive.
    EXPECT_EQ(asked, 3);
    EXPECT_TRUE(log.last().startsWith("Copy to SD Card: Main.kxr is not in " + path("Build/Flash")));
}

TEST_F(FlashingTest, TheSdButtonsFollowTheStorageSettings) {
    int result = -1;
    board.SendSDLoader([&](bool ok) { result = ok; });
    // The refusal comes at once, so the result is there without a wait.
    EXPECT_EQ(result, 0);
    EXPECT_EQ(log.last(), "SD Loader needs the SD card enabled with Primary set to Yes (Storage > SD Card). Nothing "
                          "was written to the board.");
    EXPECT_TRUE(calls().isEmpty());

    struct Row {
        bool enabled;
        int primary;
        const char *copy, *loader;
        bool loaderEnabled;
    };
    // The first row has Primary set but the card disabled, and the disabled card decides both
    // texts. Only with both set is the loader button enabled.
    for (const Row& r : {Row{false, 1, "The SD card is disabled: enable it in Storage",
                             "The SD card is disabled: enable it in Storage", false},
                         Row{true, 1, "The board starts the program from the card", "A Run or Upload Program replaces it",
                             true},
                         Row{true, 0, "Primary is No: the board will not start from it",
                             "Needs Primary set to Yes in Storage", false}}) {
        board.Settings.chkSDEnable = r.enabled;
        board.Settings.cmbSDDriveMaster = r.primary;
        const auto s = board.SDCardStates();
        EXPECT_EQ(s.CopyText, QString(r.copy));
        EXPECT_EQ(s.LoaderText, QString(r.loader));
        EXPECT_EQ(s.LoaderEnabled, r.loaderEnabled);
        // The copy button's colour shows whether the board would start from the card, which in
        // these rows is the case just when the loader is enabled.
        EXPECT_EQ(s.CopyColour, r.loaderEnabled ? TColor(0x60D880) : TColor(0x4AB0E8));
    }
}

// The project file keeps the main file as "Code\Meadow.kvo": the board
// starts "Meadow", the program the build put beside app.cfg, whatever the
// separator; the board's file system carries both.
TEST_F(FlashingTest, TheBoardStartsTheMainFilesProgramFromItsFolderInCode) {
    // Without the old program only Meadow.kxr is left, so the image cannot pass with the wrong
    // one.
    QFile::remove(path("Build/Flash/Main.kxr"));
    write("Build/Flash/Meadow.kxr", RandomBytes(3000));
    // A backslash is an ordinary character in file names on this platform, so the folder part has
    // to be split off explicitly.
    manager->MainFileName = "Code\\Meadow.kvo";
    board.LoadActiveProfile();
    EXPECT_EQ(board.Settings.EditKivoApp, "Meadow");
    // The name changed when the profile was loaded. It is saved here so that the send does not
    // meet an unsaved change.
    saveSettingsAsProfile();
    answer = uPrompts::TAnswer::Yes;
    ASSERT_TRUE(send()) << log.join('\n').toStdString();
    EXPECT_EQ(read("Build/Flash/app.cfg"), "{ \"app\" : \"Meadow\" }");
    const QByteArray image = read("Build/Deploy/littlefs.bin");
    EXPECT_EQ(flash().mid(0x290000, image.size()), image);
    const QMap<QString, QByteArray> files = imageFiles(image);
    EXPECT_EQ(files.keys(), QStringList({"Meadow.kxr", "app.cfg", "boot.cfg"}));
    EXPECT_EQ(files.value("Meadow.kxr"), read("Build/Flash/Meadow.kxr"));

    // Another main file: Copy to SD Card counts the new name as a change and asks first.
    manager->MainFileName = "Code\\Levels\\Hopper.kvo";
    questions.clear();
    // Cancel has to stop the copy before the dialog for the drive.
    answer = uPrompts::TAnswer::Cancel;
    board.CopyToSDCard([](const QString&, int, std::int64_t, TSDCardDrive&) { return false; });
    ASSERT_EQ(questions.size(), 1);
    EXPECT_EQ(questions[0], "ESP32 Tools|The ESP32 configuration has unsaved changes.\r\nKIVO application changed.\r\n\r\n"
                            "Save changes before closing?");
    // The new name is already in the settings, as it is worked out before the question, but
    // app.cfg keeps the old one because nothing was saved.
    EXPECT_EQ(board.Settings.EditKivoApp, "Hopper");
    EXPECT_EQ(read("Build/Flash/app.cfg"), "{ \"app\" : \"Meadow\" }");
}
