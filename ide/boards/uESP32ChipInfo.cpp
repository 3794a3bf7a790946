/*
 * Runs esptool as a child process and turns its text into chip details, a MAC address or progress
 * lines in the log. TESP32ChipReader checks the tool and the port, takes a busy guard and starts a
 * TToolRun, whose timer drains the output and hands the result to a callback; the parsers then
 * pick the values out of that text. Two pieces of state are shared by the whole program: the count
 * of running board operations and the set of live runs. Neither has a lock, so this code belongs
 * on one thread.
 */
#include "boards/uESP32ChipInfo.h"

#include "boards/uESP32Board.h"
#include "boards/uESP32Paths.h"
#include "boards/uSerialPorts.h"
#include "shell/uProcessTree.h"

#include <QDateTime>
#include <QFileInfo>
#include <QRegularExpression>
#include <cmath>
#include <set>
#include <sys/stat.h>

namespace uESP32ChipInfo {
namespace {
int busyCount = 0;

// The pair \r\n stands first in the pattern so that it counts as one break: "a\r\nb\rc" gives a, b
// and c with no empty line between.
QStringList splitLines(const QString& text) { return text.split(QRegularExpression("\r\n|\r|\n")); }
}  // namespace

const char* const kEsptoolMissing =
    "esptool was not found. Install esptool 5 or later (pip install esptool) so that the esptool command is on "
    "the search path, or set its folder in Settings > Paths > Board tools. Nothing was written to the board.";
const char* const kEsptoolMissingReason =
    "esptool, which KIVO IDE uses to talk to a board, is not installed on this computer";
const char* const kAnotherOperation = "Another board operation is still running. Nothing was written to the board.";

bool ESP32Busy() { return busyCount > 0; }
int BusyCount() { return busyCount; }
// Guards are counted rather than kept as a flag, so operations may overlap: with two guards alive,
// ending one leaves the count at 1 and the board still busy.
TESP32BusyGuard::TESP32BusyGuard() { ++busyCount; }
TESP32BusyGuard::~TESP32BusyGuard() { --busyCount; }

QProcessEnvironment PrepareToolEnvironment() {
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // Python holds back output that goes to a pipe. With this set, lines arrive as they are
    // printed, which the progress display and the silence limit in TToolRun::pass depend on.
    env.insert("PYTHONUNBUFFERED", "1");
    return env;
}

// Accepts a port the system lists or, failing that, a character device under /dev/. The error text
// is set on failure only.
bool CheckSerialPort(const QString& port, QString& error) {
    if (!port.isEmpty() && uSerialPorts::GetSerialPortNames().contains(port)) return true;
    struct stat st {};
    // The prefix alone would accept /dev/../tmp/x, hence the second test. stat follows symbolic
    // links, so a link under /dev/ passes when it leads to a character device.
    if (port.startsWith("/dev/") && !port.contains("/../") &&
        ::stat(QFile::encodeName(port).constData(), &st) == 0 && S_ISCHR(st.st_mode))
        return true;
    error = "The serial port \"" + port + "\" is not a serial device of this computer. Nothing was written to the board.";
    return false;
}

bool CheckBaudRate(const QString& baud, QString& error) {
    // Compares text, not numbers: a rate with a space in front of it does not match.
    if (TBoardTools::BaudRates().contains(baud)) return true;
    error = "The baud rate \"" + baud + "\" is not one of the rates ESP32 Tools offers.";
    return false;
}

TLogFn DefaultLog() {
    return [](const QString& text, TColor colour, bool newLine) { uOutputWin::Log(text, colour, newLine); };
}

// Finds the first percent sign and walks left over digits, dots and spaces. In "[==> ] 45.7%
// 12/34" it stops at the bracket, trims to 45.7 and returns 45. Fractions are cut, not rounded, so
// 99.9 gives 99. The result is -1 when no number can be read.
int ParsePercent(const QString& line) {
    const qsizetype p = line.indexOf('%');
    // Covers both a missing sign (-1) and a sign at the very start (0), where no number can
    // precede it.
    if (p <= 0) return -1;
    qsizetype b = p;
    while (b > 0 && (line[b - 1] == ' ' || line[b - 1] == '.' || line[b - 1].isDigit())) --b;
    QString number = line.mid(b, p - b).trimmed();
    if (number.isEmpty()) return -1;
    // For ".5%" nothing is left after the cut, the conversion fails and the line counts as having
    // no percentage.
    if (const qsizetype dot = number.indexOf('.'); dot >= 0) number.truncate(dot);
    bool ok = false;
    const int v = number.toInt(&ok, 10);
    return ok ? v : -1;
}

void ShowToolOutput(const QString& chunk, TColor colour, TProgressState& state, const TLogFn& log) {
    QString text = chunk;
    // Tools redraw a progress line with a bare carriage return; turning it into a line break makes
    // each redraw a line of its own.
    text.replace("\r\n", "\n").replace('\r', '\n');
    for (const QString& raw : text.split('\n')) {
        const QString line = raw.trimmed();
        if (line.isEmpty()) continue;
        const int p = ParsePercent(line);
        if (p < 0) {
            // A progress bar without a percentage is dropped. Other text is logged and resets
            // LastPercent, so the next percentage is shown whatever its value.
            const bool bar = line.contains('[') && line.contains(']') && (line.contains('=') || line.contains('>'));
            if (bar) continue;
            log(line, colour, true);
            state.LastPercent = -1;
            continue;
        }
        // Thins out the progress: after 10, 12 is skipped and 15 is shown. A value of 100 is shown
        // each time, and a negative LastPercent lets the first value through, even 0.
        if (p >= 100 || p - state.LastPercent >= 5 || state.LastPercent < 0) {
            log("Flashing in progress... " + QString::number(p) + "%", clBoardSilver, true);
            state.LastPercent = p;
        }
        // The count rises on lines at 99 or more and is not reset here, so the note appears on the
        // second such line and not again for the same state object.
        if (p >= 99 && ++state.LinesAt99 == 2) log("Verifying flash contents, please wait...", clBoardSilver, true);
    }
}

bool ParseChipInfo(const QString& output, TESP32ChipInfo& info) {
    // Clears values from an earlier read, so a field missing from this output ends up empty. The
    // MAC address is not parsed here; ReadChipInfo adds it.
    info = TESP32ChipInfo{};
    struct Key {
        const char* text;
        QString TESP32ChipInfo::*field;
    };
    static const Key keys[] = {
        {"Chip type:", &TESP32ChipInfo::ChipType},
        {"Features:", &TESP32ChipInfo::Features},
        {"Crystal frequency:", &TESP32ChipInfo::Crystal},
        {"Manufacturer:", &TESP32ChipInfo::FlashManufacturer},
        {"Device:", &TESP32ChipInfo::FlashDevice},
        {"Detected flash size:", &TESP32ChipInfo::FlashSize},
        {"Flash type", &TESP32ChipInfo::FlashType},
    };
    for (const QString& line : splitLines(output)) {
        for (const Key& k : keys) {
            // A key may stand anywhere in the line. The first key that matches takes the line, and
            // a later line with the same key replaces the earlier value.
            const qsizetype at = line.indexOf(QLatin1String(k.text));
            if (at < 0) continue;
            // This key has no colon because more words can come before it: "Flash type set in
            // eFuse: quad" gives "quad". Without a colon, indexOf returns -1 and the whole line is
            // kept.
            if (k.field == &TESP32ChipInfo::FlashType)
                info.FlashType = line.mid(line.indexOf(':') + 1).trimmed();
            else
                info.*k.field = line.mid(at + qstrlen(k.text)).trimmed();
            break;
        }
    }
    const qsizetype rev = info.ChipType.indexOf("(revision");
    if (rev >= 0) {
        // "(revision" has 9 characters and the tenth is the space after it. "ESP32-D0WD (revision
        // v1.0)" gives the revision v1.0 and leaves ESP32-D0WD as the chip type.
        QString r = info.ChipType.mid(rev + 10).trimmed();
        if (r.endsWith(')')) r.chop(1);
        info.Revision = r;
        info.ChipType = info.ChipType.left(info.ChipType.indexOf('(')).trimmed();
    }
    // Only the chip type decides success; the other fields may be empty.
    return !info.ChipType.isEmpty();
}

// The first line that contains the key wins. An output without one gives an empty string, which
// callers treat as a failed read.
QString ParseMac(const QString& output) {
    for (const QString& line : splitLines(output)) {
        const qsizetype at = line.indexOf("MAC:");
        if (at >= 0) return line.mid(at + 4).trimmed();
    }
    return {};
}

std::vector<std::pair<QString, TColor>> ChipReport(const TESP32ChipInfo& i) {
    const QString eq(40, '='), dash(40, '-');
    std::vector<std::pair<QString, TColor>> r{{eq, clBoardWhite}, {"ESP32 Chip Information", clBoardLightBlue},
                                              {eq, clBoardWhite}, {"Chip Type: " + i.ChipType, clBoardSilver}};
    // Leaves out the whole line when a value is empty, so the report shows no labels without
    // values.
    auto optional = [&](const char* label, const QString& value) {
        if (!value.isEmpty()) r.push_back({label + value, clBoardSilver});
    };
    optional("Revision: ", i.Revision);
    optional("Features: ", i.Features);
    optional("Crystal: ", i.Crystal);
    r.push_back({dash, clBoardWhite});
    r.push_back({"Flash Information", clBoardLightBlue});
    r.push_back({dash, clBoardWhite});
    optional("Flash Size: ", i.FlashSize);
    optional("Flash Manufacturer: ", i.FlashManufacturer);
    optional("Flash Device: ", i.FlashDevice);
    optional("Flash Type: ", i.FlashType);
    r.push_back({dash, clBoardWhite});
    optional("MAC Address: ", i.MacAddress);
    r.push_back({eq, clBoardWhite});
    return r;
}

QStringList EsptoolArguments(const QString& chipKey, const QString& port, const QStringList& rest) {
    // The chip and port options go before the command, where esptool expects its global options.
    return QStringList{"--chip", chipKey, "--port", port} + rest;
}
}  // namespace uESP32ChipInfo

using namespace uESP32ChipInfo;

namespace {
// Holds pointers without owning them. The constructor adds a run and the destructor removes it, so
// StopAll never meets a deleted one.
std::set<TToolRun*>& liveRuns() {
    static std::set<TToolRun*> runs;
    return runs;
}
qint64 nowMs() { return QDateTime::currentMSecsSinceEpoch(); }
}  // namespace

TToolRun::TToolRun(QString program, QStringList arguments, TMode mode, bool esptoolEnvironment, QObject* parent)
    : QObject(parent), program(std::move(program)), arguments(std::move(arguments)), mode(mode) {
    process.setProcessEnvironment(esptoolEnvironment ? PrepareToolEnvironment()
                                                     : QProcessEnvironment::systemEnvironment());
    process.setProcessChannelMode(QProcess::SeparateChannels);
    // A tool that tries to read an answer gets end of input at once instead of waiting for a user
    // who cannot reply.
    process.setStandardInputFile(QProcess::nullDevice());
    // Must be set before the process starts. Killing the group then also reaches the processes the
    // tool has started itself.
    uProcessTree::StartInOwnGroup(process);
    timer.setInterval(10);
    connect(&timer, &QTimer::timeout, this, &TToolRun::pass);
    // Only records the end. Output may still be waiting in the pipes, so pass calls finish once
    // they are empty. A crash is recorded as -1.
    connect(&process, &QProcess::finished, this, [this](int code, QProcess::ExitStatus status) {
        exited = true;
        exitCode = status == QProcess::NormalExit ? code : -1;
    });
    // Can fire while Start is still waiting for the process, in which case done has already been
    // used when Start looks at it.
    connect(&process, &QProcess::errorOccurred, this, [this](QProcess::ProcessError e) {
        if (e == QProcess::FailedToStart) finish(-1, this->program + " could not be started: " + process.errorString());
    });
    liveRuns().insert(this);
}

// Deleting a run that is still going kills its process group and waits up to one second for it to
// end. The done callback is not called from here.
TToolRun::~TToolRun() {
    liveRuns().erase(this);
    if (process.state() != QProcess::NotRunning) {
        uProcessTree::KillProcessTreeNow(group);
        process.waitForFinished(1000);
    }
}

// Kills the processes but neither deletes the runs nor calls their callbacks; a run with a live
// event loop still ends through pass.
void TToolRun::StopAll() {
    for (TToolRun* run : liveRuns())
        if (run->process.state() != QProcess::NotRunning) uProcessTree::KillProcessTreeNow(run->group);
}

void TToolRun::Start(TDone d) {
    // Stored before the process starts, because a failed start may report through done straight
    // away.
    done = std::move(d);
    startMs = lastActivityMs = lastNoteMs = nowMs();
    process.start(program, arguments);
    // Blocks for up to 10 seconds. If done is still set after a failure, errorOccurred has not
    // reported it yet, so the caller hears of it once.
    if (!process.waitForStarted(10000)) {
        if (done) finish(-1, program + " could not be started: " + process.errorString());
        return;
    }
    // The process id exists only now. It serves as the group id because the process was put in a
    // group of its own.
    group = static_cast<pid_t>(process.processId());
    timer.start();
}

// One timer step, every 10 ms. Output is taken first, and the exit and the time limits are looked
// at only in a step that found none, so the last lines are delivered before finish.
void TToolRun::pass() {
    if (!done) return;
    const qint64 now = nowMs();
    auto take = [this](QProcess::ProcessChannel channel, qint64 max) {
        process.setReadChannel(channel);
        return process.bytesAvailable() > 0 ? process.read(max) : QByteArray();
    };
    bool active = false;
    if (mode == TMode::Captured) {
        const QByteArray o = take(QProcess::StandardOutput, 4095), e = take(QProcess::StandardError, 4095);
        out += o;
        err += e;
        // Streamed output is logged as it comes and not stored.
        active = !o.isEmpty() || !e.isEmpty();
    } else if (const QByteArray o = take(QProcess::StandardOutput, 2048); !o.isEmpty()) {
        ShowToolOutput(QString::fromUtf8(o), clBoardSilver, progress, Log);
        active = true;
    } else if (const QByteArray e = take(QProcess::StandardError, 2048); !e.isEmpty()) {
        ShowToolOutput(QString::fromUtf8(e), clBoardWheat, progress, Log);
        active = true;
    }
    if (active) {
        lastActivityMs = now;
        lastNoteMs = now;
        return;
    }
    if (exited) {
        process.setReadChannel(QProcess::StandardOutput);
        const bool outEmpty = process.bytesAvailable() == 0;
        // Both channels have to be empty before the run may end; otherwise the next step reads on.
        process.setReadChannel(QProcess::StandardError);
        if (outEmpty && process.bytesAvailable() == 0) finish(exitCode, {});
        return;
    }
    // Measures silence, not total running time: each piece of output starts the wait anew, so a
    // long job that keeps reporting is not stopped.
    if (now - lastActivityMs > GiveUpMs) {
        uProcessTree::KillProcessTreeNow(group);
        finish(-1, QFileInfo(program).baseName() + " did not answer for " + QString::number(GiveUpMs / 1000) +
                       " s and was stopped.");
        return;
    }
    // The note's own clock is reset by each note and by output, so notes appear one interval
    // apart. Captured runs wait without them.
    if (mode == TMode::Streamed && now - lastNoteMs > StillWorkingMs) {
        Log("  ... still working, " + QString::number((now - startMs) / 1000) + " s so far", clBoardSilver, true);
        lastNoteMs = now;
    }
}

// Clears done before calling it, so a second call does nothing and one run reports once. Captured
// errors follow all the normal output instead of being mixed in by time. The callback comes last,
// and no member is used after it.
void TToolRun::finish(int code, const QString& failure) {
    timer.stop();
    if (!done) return;
    TDone d = std::move(done);
    done = nullptr;
    d(code, QString::fromUtf8(out + err), failure);
}

TESP32ChipReader::TESP32ChipReader(QString port, QString chipKey, QObject* parent)
    : QObject(parent), Port(std::move(port)), Chip(std::move(chipKey)) {}

// True means that done is called, possibly before this returns if the process fails to start.
// False means that the reason was logged and done was not called, so the caller must answer its
// own caller. Exit code and failure text are dropped; the parsers judge by the output.
bool TESP32ChipReader::RunEsptool(const QString& command, std::function<void(const QString&)> done) {
    const QString esptool = uESP32Paths::EsptoolExe();
    if (esptool.isEmpty()) {
        log(kEsptoolMissing, clBoardRed);
        return false;
    }
    QString error;
    if (!CheckSerialPort(Port, error)) {
        log(error, clBoardRed);
        return false;
    }
    // Shared because a std::function must be copyable. The callback holds it until done has
    // returned, so a second command started inside done takes its guard first and the board never
    // looks idle between the two.
    auto guard = std::make_shared<TESP32BusyGuard>();
    // The reader is the parent, so deleting the reader also ends the run and its process.
    auto* run = new TToolRun(esptool, EsptoolArguments(Chip, Port, {command}), TToolRun::TMode::Captured, true, this);
    run->Start([run, guard, done = std::move(done)](int, const QString& output, const QString&) {
        // The run is still inside its own finish here, so it must not be deleted directly.
        run->deleteLater();
        done(output);
    });
    return true;
}

// Reports each failure, from an empty port to unreadable output, as an empty string.
void TESP32ChipReader::ReadMac(std::function<void(const QString&)> done) {
    if (Port.isEmpty()) {
        done({});
        return;
    }
    log("Querying MAC address from device...", clBoardLightBlue);
    const bool started = RunEsptool("read_mac", [this, done](const QString& output) {
        const QString mac = ParseMac(output);
        if (mac.isEmpty())
            log("Failed to retrieve MAC Address.", clBoardRed);
        else
            log("MAC: " + mac, clBoardSilver);
        done(mac);
    });
    if (!started) done({});
}

// Runs two commands one after the other, the second started from the callback of the first,
// because both need the same serial port.
void TESP32ChipReader::ReadChipInfo(std::function<void(bool, const TESP32ChipInfo&)> done) {
    if (Port.isEmpty()) {
        log("[Error] No COM port has been selected.", clBoardRed);
        done(false, {});
        return;
    }
    // RunEsptool makes this check as well; doing it here keeps the "Reading" line out of the log
    // when there is no tool.
    if (uESP32Paths::EsptoolExe().isEmpty()) {
        log(kEsptoolMissing, clBoardRed);
        done(false, {});
        return;
    }
    log("Reading complete chip information...", clBoardLightBlue);
    const bool started = RunEsptool("flash_id", [this, done](const QString& output) {
        // Shared so that the details outlive this callback and are still there when the MAC
        // address arrives.
        auto info = std::make_shared<TESP32ChipInfo>();
        const bool ok = ParseChipInfo(output, *info);
        // The result still depends on the first command: a missing MAC address leaves ok as it was
        // and just drops that line from the report. If the second command is refused, done gets
        // false along with the details read so far.
        const bool macStarted = RunEsptool("read_mac", [this, done, info, ok](const QString& macOutput) {
            info->MacAddress = ParseMac(macOutput);
            if (ok)
                for (const auto& [text, colour] : ChipReport(*info)) log(text, colour);
            done(ok, *info);
        });
        if (!macStarted) done(false, *info);
    });
    if (!started) done(false, {});
}
