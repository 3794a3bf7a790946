// Talking to a board through esptool: the busy count the AI tools heed, how a
// tool runs (on the event loop, never by waiting in a loop), its output shown
// with the progress thinned, and the chip reader over "flash_id"/"read_mac".
#pragma once

#include "shell/IdeServices.h"

#include <QObject>
#include <QProcess>
#include <QString>
#include <QStringList>
#include <QTimer>
#include <functional>
#include <memory>
#include <utility>
#include <vector>

namespace uESP32ChipInfo {
// The board tools' log colours ($BBGGRR).
constexpr TColor clBoardRed = 0x0000FF, clBoardYellow = 0x00FFFF, clBoardGreen = 0x00D200,
                 clBoardBrightGreen = 0x26FF52, clBoardLightBlue = 0xFFC257, clBoardSilver = 0xC0C0C0,
                 clBoardWhite = 0xFFFFFF, clBoardLime = 0x00FF00, clBoardErrorRed = 0x3030FF,
                 clBoardTeal = 0xB0C850, clBoardWheat = 0xB3DEF5;

bool ESP32Busy();
int BusyCount();

// Held by every board operation for its whole length.
class TESP32BusyGuard {
public:
    TESP32BusyGuard();
    ~TESP32BusyGuard();
    TESP32BusyGuard(const TESP32BusyGuard&) = delete;
    TESP32BusyGuard& operator=(const TESP32BusyGuard&) = delete;
};

extern const char* const kEsptoolMissing;        // the log line and message
extern const char* const kEsptoolMissingReason;  // for unattended callers
extern const char* const kAnotherOperation;      // a second board operation

// The IDE's environment with PYTHONUNBUFFERED=1 (esptool's progress arrives while it works).
QProcessEnvironment PrepareToolEnvironment();

// A port that the scan lists, or an absolute /dev/ path of a character
// device; anything else (a URL, a file) is refused with the reason.
bool CheckSerialPort(const QString& port, QString& error);
bool CheckBaudRate(const QString& baud, QString& error);

using TLogFn = std::function<void(const QString& text, TColor colour, bool newLine)>;
TLogFn DefaultLog();

struct TProgressState {
    double LastPercent = -1;
    int LinesAt99 = 0;
};
int ParsePercent(const QString& line);
void ShowToolOutput(const QString& chunk, TColor colour, TProgressState& state, const TLogFn& log);

struct TESP32ChipInfo {
    QString ChipType, Features, Revision, FlashManufacturer, FlashDevice, FlashSize, FlashType, Crystal, MacAddress;
};
// The fields "flash_id" printed; true when the chip type was read.
bool ParseChipInfo(const QString& output, TESP32ChipInfo& info);
// The first "MAC:" line's value; empty when none.
QString ParseMac(const QString& output);
std::vector<std::pair<QString, TColor>> ChipReport(const TESP32ChipInfo& info);

// esptool's arguments: "--chip", key, "--port", port, then the rest.
QStringList EsptoolArguments(const QString& chipKey, const QString& port, const QStringList& rest);
}  // namespace uESP32ChipInfo

// One run of a tool on the event loop: streamed into the log (progress
// thinned, "still working" after silences) or captured whole. A tool silent
// for GiveUpMs is ended with its process group. Quitting the IDE ends it.
class TToolRun : public QObject {
    Q_OBJECT
public:
    enum class TMode { Streamed, Captured };
    // exitCode is -1 when the tool did not start or crashed; failure then says why.
    using TDone = std::function<void(int exitCode, const QString& output, const QString& failure)>;

    TToolRun(QString program, QStringList arguments, TMode mode, bool esptoolEnvironment, QObject* parent = nullptr);
    ~TToolRun() override;
    void Start(TDone done);
    static void StopAll();

    uESP32ChipInfo::TLogFn Log = uESP32ChipInfo::DefaultLog();
    int StillWorkingMs = 10000;
    int GiveUpMs = 600000;

private:
    void pass();
    void finish(int exitCode, const QString& failure);

    QString program;
    QStringList arguments;
    TMode mode;
    QProcess process;
    QTimer timer;
    TDone done;
    uESP32ChipInfo::TProgressState progress;
    QByteArray out, err;
    qint64 startMs = 0, lastActivityMs = 0, lastNoteMs = 0;
    pid_t group = 0;
    bool exited = false;
    int exitCode = -1;
};

// The chip reader over esptool's "read_mac" and "flash_id".
class TESP32ChipReader : public QObject {
    Q_OBJECT
public:
    TESP32ChipReader(QString port, QString chipKey, QObject* parent = nullptr);
    void ReadMac(std::function<void(const QString& mac)> done);
    void ReadChipInfo(std::function<void(bool ok, const uESP32ChipInfo::TESP32ChipInfo& info)> done);
    // A captured run of esptool; false (with its log line) when esptool is missing.
    bool RunEsptool(const QString& command, std::function<void(const QString& output)> done);

    QString Port, Chip;
    uESP32ChipInfo::TLogFn OnLog;

private:
    void log(const QString& text, TColor colour, bool newLine = true) const {
        if (OnLog) OnLog(text, colour, newLine);
    }
};
