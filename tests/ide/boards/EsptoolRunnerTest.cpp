/*
 * Runs TToolRun and the chip reader against small python3 scripts instead of real tools, and
 * checks what they log, when they stop a tool and which arguments they pass. The runs are
 * asynchronous: a test sets a flag in the callback and WaitUntil waits for it, while refused calls
 * answer before they return. The busy count is shared by the whole process, so the tests look at
 * it during and after an operation. Parsing, the port and baud checks and the guards are tested
 * directly, without a process.
 */
#include "../IdeTestSupport.h"
#include "BoardTestSupport.h"
#include "boards/uESP32Board.h"
#include "boards/uESP32ChipInfo.h"
#include "shell/UtilsIDE.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <sys/stat.h>

using namespace uESP32ChipInfo;

namespace {
// Both lists grow together, so the same index gives a message and its colour, as long as neither
// is cleared alone.
struct TRecordedLog {
    QStringList lines;
    std::vector<TColor> colours;
    // The function keeps a pointer to this record, so the record has to stay in place for as long
    // as a runner may log.
    TLogFn fn() {
        return [this](const QString& text, TColor colour, bool) {
            lines << text;
            colours.push_back(colour);
        };
    }
};

// A python3 program in a file of the test's folder, executable, under a name.
QString script(const QTemporaryDir& dir, const QString& name, const QByteArray& body) {
    const QString path = dir.filePath(name);
    // The imports in the prelude are there for all scripts, so a body can use sys, time and os at
    // once.
    WriteFileAtomically(path, "#!/usr/bin/env python3\nimport sys, time, os\n" + body);
    ::chmod(path.toUtf8().constData(), 0755);
    return path;
}
}  // namespace

TEST(EsptoolRunnerTest, ParsePercent) {
    struct Case {
        const char* line;
        int percent;
    };
    // The result is the whole part of the number before the percent sign: 45.6 gives 45 and a bare
    // 7. gives 7. Without a digit there it is -1, which keeps no progress apart from 0 percent.
    for (const Case& c : {Case{"Writing at 0x00010000... (12 %)", 12}, {"[====>     ]  45.6% 12288/65536 bytes", 45},
                          {"100%", 100}, {"% done", -1}, {"no percent", -1}, {"x . %", -1}, {"abc 7.%", 7}})
        EXPECT_EQ(ParsePercent(c.line), c.percent) << c.line;
}

TEST(EsptoolRunnerTest, StreamedOutputIsThinnedAndSilencesAreNoted) {
    QTemporaryDir dir;
    // Each step is flushed, or Python would hold the text back in the pipe and the pauses would
    // not fall between the lines. Progress lines end in a carriage return or a line feed, as real
    // tools mix them.
    const QString tool = script(dir, "tool",
                                "w = sys.stdout.write\n"
                                "w('Writing at 0x00010000... (12 %)\\rWriting at 0x00014000... (14 %)\\r"
                                "Writing at 0x00018000... (18 %)\\r'); sys.stdout.flush()\n"
                                "w('[====>     ]  52.1% 1/2 bytes\\n[=====>    ]\\n'); sys.stdout.flush()\n"
                                "w('Hash of data verified.\\r\\n'); sys.stdout.flush()\n"
                                "w('Writing at 0x0001c000... (100 %)\\nWrote 100 bytes (100 %)\\n'); sys.stdout.flush()\n"
                                "time.sleep(0.5)\n"
                                "sys.stderr.write('warning: slow\\n'); sys.stderr.flush()\n"
                                "time.sleep(5.5)\n"
                                "sys.exit(3)\n");
    TRecordedLog log;
    TToolRun run("python3", {tool}, TToolRun::TMode::Streamed, true);
    run.Log = log.fn();
    // The silence of 5.5 s gives two notes, at about 2 s and 4 s, as the tool ends before a third
    // is due. The pause of 0.5 s is too short for one.
    run.StillWorkingMs = 2000;
    // -2 means that the run has not ended; -1 would not do, since a stopped run reports it.
    int exitCode = -2;
    run.Start([&](int code, const QString&, const QString&) { exitCode = code; });
    ASSERT_TRUE(WaitUntil([&] { return exitCode != -2; }));
    EXPECT_EQ(exitCode, 3);
    // The checks below index into the list, so the test must end here if it is too short.
    ASSERT_GE(log.lines.size(), 9);
    // From 12 the step to 14 is too small to show and the step to 18 is shown. The bar without a
    // number gives no line. 100% appears twice, once for Writing and once for Wrote, and the Wrote
    // line brings the note about verifying.
    EXPECT_EQ(log.lines.mid(0, 7), QStringList({"Flashing in progress... 12%", "Flashing in progress... 18%",
                                                "Flashing in progress... 52%", "Hash of data verified.",
                                                "Flashing in progress... 100%", "Flashing in progress... 100%",
                                                "Verifying flash contents, please wait..."}));
    // Text from the error stream goes into the same log and differs only in its colour.
    EXPECT_EQ(log.lines[7], "warning: slow");
    EXPECT_EQ(log.colours[7], clBoardWheat);
    EXPECT_EQ(log.colours[3], clBoardSilver);
    const QStringList still = log.lines.mid(8);
    EXPECT_EQ(still.size(), 2) << still.join('|').toStdString();
    for (const QString& line : still)
        EXPECT_TRUE(QRegularExpression("^  \\.\\.\\. still working, \\d+ s so far$").match(line).hasMatch()) << line.toStdString();
}

TEST(EsptoolRunnerTest, ASilentToolIsStoppedWithItsChildren) {
    QTemporaryDir dir;
    const QString pidFile = dir.filePath("child.pid");
    // The tool starts a child, writes the child's pid to the file named in its argument and then
    // sleeps, so both processes outlast the test unless they are stopped.
    const QString tool = script(dir, "esptool",
                                "import subprocess\n"
                                "c = subprocess.Popen(['sleep', '60'])\n"
                                "open(sys.argv[1], 'w').write(str(c.pid))\n"
                                "time.sleep(60)\n");
    TRecordedLog log;
    TToolRun run(tool, {pidFile}, TToolRun::TMode::Streamed, true);
    run.Log = log.fn();
    // No output for 1500 ms ends the run. The message gives whole seconds, so 1.5 s reads as 1 s.
    run.GiveUpMs = 1500;
    int exitCode = -2;
    QString failure;
    run.Start([&](int code, const QString&, const QString& why) {
        exitCode = code;
        failure = why;
    });
    ASSERT_TRUE(WaitUntil([&] { return exitCode != -2; }));
    EXPECT_EQ(exitCode, -1);
    EXPECT_EQ(failure, "esptool did not answer for 1 s and was stopped.");
    QFile f(pidFile);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const pid_t child = f.readAll().toInt();
    // Signal 0 sends nothing and only asks whether the process exists. A killed child still exists
    // until it is reaped, hence the wait.
    EXPECT_TRUE(WaitUntil([&] { return ::kill(child, 0) != 0; }, 5000)) << "the tool's child lives on";
}

TEST(EsptoolRunnerTest, BusyGuardsNestAndSurviveExceptions) {
    EXPECT_FALSE(ESP32Busy());
    {
        TESP32BusyGuard a;
        {
            TESP32BusyGuard b;
            EXPECT_EQ(BusyCount(), 2);
        }
        // The inner guard is gone but the outer one still holds, so the board stays busy until the
        // count is back at 0.
        EXPECT_TRUE(ESP32Busy());
    }
    EXPECT_FALSE(ESP32Busy());
    try {
        // The exception leaves the block through the guard's destructor, which gives the board
        // back.
        TESP32BusyGuard g;
        throw EIdeError("Invalid configuration");
    } catch (const EIdeError&) {
    }
    EXPECT_EQ(BusyCount(), 0);
}

TEST(EsptoolRunnerTest, PortsAndBaudRatesFromTheProjectAreChecked) {
    QString error;
    EXPECT_TRUE(CheckSerialPort("/dev/null", error));  // a character device
    // The list has network addresses, a regular file, a path that climbs out of /dev, a name of
    // another system, an empty text and a device that does not exist.
    for (const char* port : {"socket://10.0.0.1:23", "rfc2217://host:4000", "/etc/passwd", "/dev/../etc/passwd",
                             "COM7", "", "/dev/nonexistent"}) {
        EXPECT_FALSE(CheckSerialPort(port, error)) << port;
        EXPECT_EQ(error, QString("The serial port \"%1\" is not a serial device of this computer. Nothing was written to the board.").arg(port));
    }
    EXPECT_TRUE(CheckBaudRate("921600", error));
    // The rate is compared as it stands: the blank at the end is not trimmed, and the message
    // quotes it.
    EXPECT_FALSE(CheckBaudRate("115200 ", error));
    EXPECT_EQ(error, "The baud rate \"115200 \" is not one of the rates ESP32 Tools offers.");
}

namespace {
// A stand-in esptool: prints canned "flash_id" and "read_mac" output and
// records every argument list it was given.
class ChipReaderTest : public ProjectFixture {
protected:
    void SetUp() override {
        ProjectFixture::SetUp();
        // The reader looks for esptool in the Board tools folder, so it finds the script made
        // next.
        manager->PathBoardTools = tools.path();
        script(tools, "esptool",
               "open(os.path.join(os.path.dirname(sys.argv[0]), 'calls'), 'a').write(' '.join(sys.argv[1:]) + '\\n')\n"
               "if 'flash_id' in sys.argv:\n"
               "    print('esptool v5.0.0\\nConnected to ESP32 on /dev/null:\\nChip type:          ESP32-D0WD-V3 (revision v3.1)\\n'\n"
               "          'Features:           Wi-Fi, BT, Dual Core + LP Core, 240MHz\\nCrystal frequency:  40MHz\\n'\n"
               "          'MAC:                24:6f:28:ab:cd:ef\\nFlash Memory Information:\\n'\n"
               "          'Manufacturer: 20\\nDevice: 4016\\nDetected flash size: 4MB\\nFlash type set in eFuse: quad (4 data lines)')\n"
               "if 'read_mac' in sys.argv:\n"
               "    print('MAC:                24:6F:28:AB:CD:EF\\nBASE MAC: 24:6F:28:AB:CD:EE\\nMAC: 00:00:00:00:00:00')\n");
    }
    QStringList calls() const {
        // The script adds one line for each run. No file means that it never ran, which gives an
        // empty list.
        QFile f(tools.filePath("calls"));
        return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()).split('\n', Qt::SkipEmptyParts) : QStringList();
    }
    QTemporaryDir tools;
};
}  // namespace

TEST(ChipReaderParsing, FlashIdLines) {
    TESP32ChipInfo info;
    // The result only tells whether a chip type was found. Other fields are filled in all the
    // same.
    EXPECT_FALSE(ParseChipInfo("Features: Wi-Fi\nDetected flash size: 4MB\n", info));  // no chip type: no report
    EXPECT_EQ(info.Features, "Wi-Fi");
    // The package in the first brackets belongs to neither field, and the CR at the end is not
    // kept.
    EXPECT_TRUE(ParseChipInfo("Chip type: ESP32-S3 (QFN56) (revision v0.2)\r\n", info));
    EXPECT_EQ(info.ChipType, "ESP32-S3");
    EXPECT_EQ(info.Revision, "v0.2");
    // A carriage return alone ends a line too. The later chip type replaces the earlier one, and
    // as it has no revision, the v0.2 from the last call is cleared.
    EXPECT_TRUE(ParseChipInfo("Chip type: ESP32-P4\rChip type: ESP32-P4X\r", info));
    EXPECT_EQ(info.ChipType, "ESP32-P4X");
    EXPECT_EQ(info.Revision, "");
    // Here the first match counts, unlike the chip type above.
    EXPECT_EQ(ParseMac("x\nMAC: a\nMAC: b\n"), "a");
}

TEST_F(ChipReaderTest, GetInfoReportsTheChipAndItsIdentity) {
    TRecordedLog log;
    // /dev/null passes the port check because it is a character device, so no board is needed.
    TESP32ChipReader reader("/dev/null", "esp32");
    reader.OnLog = log.fn();
    bool finished = false, ok = false;
    TESP32ChipInfo info;
    reader.ReadChipInfo([&](bool result, const TESP32ChipInfo& i) {
        finished = true;
        ok = result;
        info = i;
        EXPECT_TRUE(ESP32Busy());  // still inside the last run's guard
    });
    ASSERT_TRUE(WaitUntil([&] { return finished; }));
    EXPECT_TRUE(ok);
    EXPECT_FALSE(ESP32Busy());
    EXPECT_EQ(calls(), QStringList({"--chip esp32 --port /dev/null flash_id", "--chip esp32 --port /dev/null read_mac"}));
    EXPECT_EQ(info.ChipType, "ESP32-D0WD-V3");
    EXPECT_EQ(info.Revision, "v3.1");
    EXPECT_EQ(info.FlashSize, "4MB");
    EXPECT_EQ(info.FlashType, "quad (4 data lines)");
    // The capitals show that the address comes from the read_mac run, as flash_id prints it in
    // small letters.
    EXPECT_EQ(info.MacAddress, "24:6F:28:AB:CD:EF");
    // The first four bytes are reversed, 24 6F 28 AB to AB286F24, and then the last two, CD EF to
    // EFCD.
    EXPECT_EQ(TBoardTools::DeviceIdFromMac(TBoardTools::ParseMacAddress(info.MacAddress)), "ESP32AB286F24EFCD");
    const QStringList expected{"Reading complete chip information...", QString(40, '='), "ESP32 Chip Information",
                               QString(40, '='), "Chip Type: ESP32-D0WD-V3", "Revision: v3.1",
                               "Features: Wi-Fi, BT, Dual Core + LP Core, 240MHz", "Crystal: 40MHz", QString(40, '-'),
                               "Flash Information", QString(40, '-'), "Flash Size: 4MB", "Flash Manufacturer: 20",
                               "Flash Device: 4016", "Flash Type: quad (4 data lines)", QString(40, '-'),
                               "MAC Address: 24:6F:28:AB:CD:EF", QString(40, '=')};
    EXPECT_EQ(log.lines, expected);
    EXPECT_EQ(log.colours[0], clBoardLightBlue);

    QString mac;
    finished = false;
    // Only the lines are cleared, so from here on the colours no longer match them by index.
    log.lines.clear();
    reader.ReadMac([&](const QString& m) {
        mac = m;
        finished = true;
    });
    ASSERT_TRUE(WaitUntil([&] { return finished; }));
    EXPECT_EQ(mac, "24:6F:28:AB:CD:EF");
    EXPECT_EQ(log.lines, QStringList({"Querying MAC address from device...", "MAC: 24:6F:28:AB:CD:EF"}));
}

TEST_F(ChipReaderTest, WithoutEsptoolOrAPortNothingStarts) {
    const QByteArray savedPath = qgetenv("PATH");
    qputenv("PATH", tools.filePath("nothing").toUtf8());
    manager->PathBoardTools = tools.filePath("elsewhere");
    TRecordedLog log;
    TESP32ChipReader reader("/dev/null", "esp32");
    reader.OnLog = log.fn();
    bool finished = false, ok = true;
    reader.ReadChipInfo([&](bool result, const TESP32ChipInfo&) {
        finished = true;
        ok = result;
    });
    // There is no wait: with no tool to start, the callback has run before ReadChipInfo returns.
    EXPECT_TRUE(finished);
    EXPECT_FALSE(ok);
    EXPECT_EQ(log.lines, QStringList{kEsptoolMissing});
    EXPECT_EQ(log.colours[0], clBoardRed);
    // PATH is back before the ports are tried, so the script could run again and only the bad port
    // can be what stops it.
    qputenv("PATH", savedPath);

    manager->PathBoardTools = tools.path();
    for (const char* port : {"", "socket://example.org:23"}) {
        log.lines.clear();
        TESP32ChipReader bad(port, "esp32");
        bad.OnLog = log.fn();
        // The x shows that the callback did run and gave an empty address.
        QString mac = "x";
        bad.ReadMac([&](const QString& m) { mac = m; });
        EXPECT_EQ(mac, "");
    }
    EXPECT_TRUE(calls().isEmpty());
}
