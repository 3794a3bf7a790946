/*
 * Runs one serial port through its life and keeps recent input for later reading. ToggleSerial
 * opens or closes it; after a successful open, a timer watches the port list, closes the port when
 * its device disappears and opens it again once it is listed. Received bytes go through readData
 * first into a process-wide capture of raw lines, then as valid UTF-8 to OnData or the log. Three
 * flags steer the control flow: busy blocks re-entry, armed means the port is wanted open even
 * while it is gone, and pausedByIde holds the timer off until ResumeSerialAfterPause.
 */
#include "boards/uSerialMonitor.h"

#include "boards/uSerialPorts.h"
#include "shell/IdeServices.h"
#include "shell/UtilsIDE.h"

#include <memory>

namespace {
constexpr TColor clRed = 0x0000FF, clGreen = 0x008000, clYellow = 0x00FFFF, clSilver = 0xC0C0C0,
                 clCream = 0xF0FBFF;
// The oldest lines go first, while the total counts on: after 2500 lines the list holds 2000 and
// total is 2500.
constexpr qsizetype MaxCapturedLines = 2000;
// Bounds the memory taken by a device that sends no line end: a longer remainder is stored as a
// line of its own.
constexpr qsizetype MaxPendingBytes = 4096;

struct Capture {
    // Raw bytes without line ends. They are converted when read, so a UTF-8 character split
    // between two reads is whole again by then.
    QList<QByteArray> lines;
    // The unfinished last line, possibly ending in a held CR.
    QByteArray pending;
    std::int32_t total = 0;
};
Capture& capture() {
    static Capture c;
    return c;
}

// Length of the valid UTF-8 sequence at i, 0 when the byte starts none.
int sequenceLength(const QByteArray& s, qsizetype i) {
    const auto at = [&](qsizetype k) { return static_cast<unsigned char>(s[k]); };
    const unsigned char b = at(i);
    if (b < 0x80) return 1;
    int n;
    char32_t min, cp;
    if ((b & 0xE0) == 0xC0) n = 2, min = 0x80, cp = b & 0x1F;
    else if ((b & 0xF0) == 0xE0) n = 3, min = 0x800, cp = b & 0x0F;
    else if ((b & 0xF8) == 0xF0) n = 4, min = 0x10000, cp = b & 0x07;
    else return 0;
    if (i + n > s.size()) return 0;
    for (int k = 1; k < n; ++k) {
        if ((at(i + k) & 0xC0) != 0x80) return 0;
        cp = (cp << 6) | (at(i + k) & 0x3F);
    }
    // Rejects overlong forms, values past Unicode's end and surrogates. C3 A9 gives 0xE9, at least
    // the minimum 0x80, so 2 is returned; C0 80 gives 0, below that minimum, so 0 is returned.
    if (cp < min || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return 0;
    return n;
}

// Windows-1252's characters for 0x80 to 0x9F; its unassigned bytes keep their code.
const char16_t Cp1252High[32] = {0x20AC, 0x81,   0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
                                 0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0x8D,   0x017D, 0x8F,
                                 0x90,   0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
                                 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x9D,   0x017E, 0x0178};
}  // namespace

namespace uOutputWin {

void CaptureSerial(const QByteArray& data) {
    if (data.isEmpty()) return;
    Capture& c = capture();
    QByteArray s = c.pending + data;
    // A CR at the end may be the first half of a CR LF split between reads.
    const bool heldCr = s.endsWith('\r');
    // "ab\r" leaves "ab" here and goes back to pending with its CR. If "\ncd" follows, the joined
    // "ab\r\ncd" gives one line "ab" and the remainder "cd"; converting the CR at once would have
    // added an empty line.
    if (heldCr) s.chop(1);
    // CR LF must be replaced before the lone CR, or one line end would become two.
    s.replace("\r\n", "\n");
    s.replace('\r', '\n');
    qsizetype start = 0;
    for (qsizetype feed; (feed = s.indexOf('\n', start)) >= 0; start = feed + 1) {
        c.lines << s.mid(start, feed - start);
        ++c.total;
    }
    s.remove(0, start);
    if (s.size() > MaxPendingBytes) {
        c.lines << s;
        ++c.total;
        s.clear();
    }
    if (heldCr) s += '\r';
    c.pending = s;
    if (c.lines.size() > MaxCapturedLines) c.lines.remove(0, c.lines.size() - MaxCapturedLines);
}

// Returns up to maximum lines, the unfinished one included, and leaves the capture as it is. The
// total counts that unfinished line too, so it stays the same when the line is later completed.
void GetSerialTail(std::int32_t maximum, QString& text, std::int32_t& total) {
    const Capture& c = capture();
    text.clear();
    total = c.total;
    QByteArray p = c.pending;
    if (p.endsWith('\r')) p.chop(1);
    if (!p.isEmpty()) ++total;
    QByteArray out;
    qsizetype first = c.lines.size() - maximum + (p.isEmpty() ? 0 : 1);
    if (first < 0) first = 0;
    for (qsizetype i = first; i < c.lines.size(); ++i) out += MakeValidUtf8(c.lines[i]) + '\n';
    if (!p.isEmpty() && maximum > 0) out += MakeValidUtf8(p) + '\n';
    text = QString::fromUtf8(out);
}

void ClearSerialCapture() { capture() = Capture{}; }

QByteArray MakeValidUtf8(const QByteArray& s) {
    QByteArray out;
    out.reserve(s.size());
    for (qsizetype i = 0; i < s.size();) {
        const int n = sequenceLength(s, i);
        if (n > 0) {
            out.append(s.constData() + i, n);
            i += n;
            continue;
        }
        const unsigned char b = static_cast<unsigned char>(s[i++]);
        // A byte that starts no valid sequence is converted alone, and the scan goes on at the
        // next byte. 0x80 becomes the euro sign through the table; a stray 0xE9 keeps its code and
        // becomes U+00E9.
        const char16_t ch = b >= 0x80 && b < 0xA0 ? Cp1252High[b - 0x80] : char16_t(b);
        out += QString(QChar(ch)).toUtf8();
    }
    return out;
}

}  // namespace uOutputWin

const QStringList TSerialMonitor::BaudRates = {"9600",   "19200",  "38400",  "57600",
                                               "115200", "230400", "460800", "921600"};

TSerialMonitor::TSerialMonitor(QObject* parent) : QObject(parent) {
    serial.setDataBits(QSerialPort::Data8);
    serial.setParity(QSerialPort::NoParity);
    serial.setStopBits(QSerialPort::OneStop);
    serial.setFlowControl(QSerialPort::NoFlowControl);
    connect(&serial, &QSerialPort::readyRead, this, &TSerialMonitor::readData);
    // The timer is set up but not started: it runs from the first successful open or a resume.
    reopenTimer.setInterval(700);
    connect(&reopenTimer, &QTimer::timeout, this, &TSerialMonitor::ReopenTimerTick);
    RefreshPortList();
}

TSerialMonitor::~TSerialMonitor() { closeQuietly(); }

void TSerialMonitor::RefreshPortList() {
    const QString remembered = SelectedPort;
    Ports = uSerialPorts::GetSerialPortNames();
    // A choice that is still listed survives the refresh; otherwise the first port is taken, or
    // none when the list is empty.
    if (Ports.contains(remembered)) SelectedPort = remembered;
    else SelectedPort = Ports.isEmpty() ? QString() : Ports.first();
}

QStringList TSerialMonitor::PortReport() const {
    return QStringList{"", "Available Serial Ports :"} + uSerialPorts::GetSerialPorts();
}

bool TSerialMonitor::PortExists(const QString& port) const {
    return uSerialPorts::GetSerialPortNames().contains(port, Qt::CaseInsensitive);
}

// A failed reopen is silent because the timer tries again on its next tick, and a message for each
// attempt would flood the log.
bool TSerialMonitor::openPort(bool reopening) {
    bool ok = serial.open(QIODevice::ReadWrite);
    if (!ok && !reopening) uOutputWin::Log("Error opening COM port: " + serial.errorString(), clRed);
    if (!ok) return false;
    if (OnStateChanged) OnStateChanged(true);
    uOutputWin::Log((reopening ? "Serial port reopened (" : "Serial port opened (") + currentPort + ")", clGreen);
    return true;
}

// Calls no handler and logs nothing, so the destructor can use it too; other callers report the
// change themselves.
void TSerialMonitor::closeQuietly() {
    if (serial.isOpen()) serial.close();
    serial.clearError();
}

void TSerialMonitor::ToggleSerial() {
    if (busy) return;
    busy = true;
    // The destructor clears busy on every way out, also when the baud rate conversion raises. A
    // flag left set would block the button and the timer for good.
    struct Done {
        bool& flag;
        ~Done() { flag = false; }
    } done{busy};
    // Testing armed as well lets the button stop a monitor whose port is gone or paused. Clearing
    // pausedByIde makes a later ResumeSerialAfterPause do nothing, so the port stays closed.
    if (serial.isOpen() || armed) {
        armed = pausedByIde = false;
        reopenTimer.stop();
        closeQuietly();
        if (OnStateChanged) OnStateChanged(false);
        uOutputWin::Log("Serial port closed", clRed);
        return;
    }
    // The list holds only known speeds; another raises "Unsupported baud rate".
    const std::int32_t rate = BaudRateValue(BaudTextToRate(SelectedBaud));
    // The name is kept apart from SelectedPort, so a later change of the selection does not
    // redirect the reopening.
    currentPort = SelectedPort;
    serial.setPortName(currentPort);
    serial.setBaudRate(rate);
    if (openPort(false)) {
        // Set after success, so a failed first open is not retried by the timer.
        armed = true;
        reopenTimer.start();
    }
}

QString TSerialMonitor::ButtonClicked() {
    // The board's port is a suggestion for an idle monitor and gives way to the user's own pick.
    // SelectPort ignores a port that is not listed, and the earlier selection then stands.
    if (!serial.isOpen() && !armed && !PortPickedByUser && BoardPortProvider) SelectPort(BoardPortProvider());
    if (SelectedPort.isEmpty()) return "Select a COM port before opening or closing the serial port.";
    ToggleSerial();
    return {};
}

void TSerialMonitor::ReopenTimerTick() {
    if (busy || pausedByIde || !armed) return;
    // The open handle may outlive an unplugged device, so the port list decides. Armed stays set,
    // which lets a later tick reopen the port.
    if (serial.isOpen() && !PortExists(currentPort)) {
        closeQuietly();
        if (OnStateChanged) OnStateChanged(false);
        uOutputWin::Log(currentPort + " is gone (the board is restarting?): the monitor opens it again when it is back.",
                        clYellow);
    }
    if (!serial.isOpen() && PortExists(currentPort)) openPort(true);
}

void TSerialMonitor::selectOrAdd(const QString& port) {
    if (!Ports.contains(port)) Ports << port;
    SelectedPort = port;
}

void TSerialMonitor::SelectPort(const QString& port) {
    if (port.trimmed().isEmpty() || port.compare("None", Qt::CaseInsensitive) == 0 || serial.isOpen() || armed)
        return;
    // A port named by a project file opens nothing the machine does not list.
    if (!PortExists(port)) return;
    selectOrAdd(port);
    PortPickedByUser = false;
}

bool TSerialMonitor::PauseSerialForPort(const QString& port) {
    if (!(serial.isOpen() || armed) || currentPort.compare(port, Qt::CaseInsensitive) != 0) return false;
    // Set before closing, so that the timer cannot take the port back while the IDE uses it. Armed
    // is left alone; the result tells the caller whether the monitor was on this port.
    pausedByIde = true;
    closeQuietly();
    if (OnStateChanged) OnStateChanged(false);
    uOutputWin::Log("Serial monitor paused: the IDE is using " + port + ".", clSilver);
    return true;
}

void TSerialMonitor::ResumeSerialAfterPause() {
    if (!pausedByIde) return;
    pausedByIde = false;
    armed = true;
    // The port is not opened here but by the next tick that finds it listed.
    reopenTimer.start();
}

void TSerialMonitor::CloseSerialMonitor() {
    // ToggleSerial works both ways: without the state test, a call on a closed monitor would open
    // a port.
    if (!busy && (serial.isOpen() || armed || pausedByIde)) ToggleSerial();
}

bool TSerialMonitor::OpenSerialMonitor(const QString& port, std::int32_t baud, QString& message) {
    message.clear();
    if (busy) {
        message = "The serial monitor is opening or closing right now. Try again in a moment.";
        return false;
    }
    // A monitor that waits or is paused still owns its port. For the same port the result is true
    // if it is open at this moment; another port is refused.
    if (serial.isOpen() || armed || pausedByIde) {
        if (currentPort.compare(port, Qt::CaseInsensitive) == 0) {
            if (!serial.isOpen())
                message = "The serial monitor is already set to " + port +
                          ", but the port is not there right now (the board is restarting, or the IDE is using it): "
                          "it opens again by itself when it is back.";
            return serial.isOpen();
        }
        message = "The serial monitor is open on " + currentPort + ". Close it first to open " + port + ".";
        return false;
    }
    const QString baudText = QString::number(baud);
    if (!BaudRates.contains(baudText)) {
        message = "baud must be one of: " + BaudRates.join(", ") + ".";
        return false;
    }
    if (!PortExists(port)) {
        message = "There is no serial port " + port + " on this computer right now. board_info lists the ones there are.";
        return false;
    }
    selectOrAdd(port);
    SelectedBaud = baudText;
    // The checks above leave the monitor idle with a known speed, so this call takes the opening
    // branch.
    ToggleSerial();
    if (!serial.isOpen()) message = port + " could not be opened: another program may be using it.";
    return serial.isOpen();
}

bool TSerialMonitor::GetSerialState(QString& port, std::int32_t& baud, bool& reopenPending, bool& paused) const {
    const bool open = serial.isOpen();
    port = open || armed || pausedByIde ? currentPort : QString();
    bool ok = false;
    baud = SelectedBaud.trimmed().toInt(&ok);
    if (!ok) baud = 115200;
    // Waiting for a vanished port and being paused are reported apart: both have the port closed,
    // but a pause ends through ResumeSerialAfterPause.
    reopenPending = armed && !open && !pausedByIde;
    paused = pausedByIde;
    return open;
}

void TSerialMonitor::readData() {
    // A handler that runs the event loop could bring control back here; returning keeps the pieces
    // of text in order.
    if (receiving) return;
    receiving = true;
    const QByteArray data = serial.readAll();
    uOutputWin::CaptureSerial(data);
    const QString text = QString::fromUtf8(uOutputWin::MakeValidUtf8(data));
    if (OnData) OnData(text);
    else uOutputWin::Log(text, clCream);
    receiving = false;
}
