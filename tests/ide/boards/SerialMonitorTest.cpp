// The serial monitor against a pseudo-terminal pair (socat) standing in for a
// board, offered through the port list's seam; and its capture of lines.
#include "../IdeTestSupport.h"
#include "boards/uSerialMonitor.h"
#include "boards/uSerialPorts.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QProcess>
#include <QThread>
#include <fcntl.h>
#include <unistd.h>

namespace {

TEST(SerialCapture, LinesPendingTextAndLimits) {
    uOutputWin::ClearSerialCapture();
    QString text;
    std::int32_t total = 0;
    // A CR LF split between two reads is one line end.
    uOutputWin::CaptureSerial("abc\r");
    uOutputWin::CaptureSerial("\ndef\nxy");
    uOutputWin::GetSerialTail(10, text, total);
    // "xy" has no line end yet but is returned, and counted, as a line of its own.
    EXPECT_EQ(text, "abc\ndef\nxy\n");
    EXPECT_EQ(total, 3);
    uOutputWin::GetSerialTail(2, text, total);
    EXPECT_EQ(text, "def\nxy\n");
    uOutputWin::GetSerialTail(0, text, total);
    EXPECT_EQ(text, "");
    // The total counts the captured lines, not the returned ones, so asking for none still reports
    // 3.
    EXPECT_EQ(total, 3);

    // Long text without a line end becomes a line once its rest passes 4096 bytes.
    uOutputWin::ClearSerialCapture();
    uOutputWin::CaptureSerial(QByteArray(5000, 'a'));
    uOutputWin::GetSerialTail(5, text, total);
    EXPECT_EQ(total, 1);
    // 5000 characters plus the newline the tail adds; a cut at exactly 4096 would have given two
    // lines.
    EXPECT_EQ(text.size(), 5001);
    uOutputWin::ClearSerialCapture();
    // After four pieces 4000 bytes wait, still under the limit; the fifth makes it 5000, and the
    // whole text stays one line.
    for (int i = 0; i < 5; ++i) uOutputWin::CaptureSerial(QByteArray(1000, 'b'));
    uOutputWin::GetSerialTail(5, text, total);
    EXPECT_EQ(total, 1);
    EXPECT_EQ(text, QString(5000, 'b') + "\n");

    uOutputWin::ClearSerialCapture();
    QByteArray many;
    for (int i = 1; i <= 2500; ++i) many += QByteArray::number(i) + "\n";
    uOutputWin::CaptureSerial(many);
    uOutputWin::GetSerialTail(100000, text, total);
    EXPECT_EQ(total, 2500);
    // The text keeps the last 2000 lines while the total goes on counting: of 2500 lines the first
    // 500 are dropped, so it starts at 501.
    EXPECT_EQ(text.count('\n'), 2000);
    EXPECT_TRUE(text.startsWith("501\n"));
    uOutputWin::ClearSerialCapture();
}

TEST(SerialCapture, InvalidUtf8BecomesWindows1252) {
    struct Case {
        QByteArray in;
        QString out;
    };
    // Valid UTF-8 passes unchanged. Bytes that look like a sequence but break its rules are read
    // one by one as Windows-1252: C0 AF becomes two characters and not a slash. The F4 90 case
    // encodes a value above U+10FFFF; its byte 90 has no Windows-1252 character and stays the
    // control code U+0090.
    const Case cases[] = {
        {"plain \xC3\xA9", u"plain é"_qs},
        {"\xE9t\xE9", u"été"_qs},
        {"\x80", u"€"_qs},
        {"\xC0\xAF", u"À¯"_qs},          // overlong
        {"\xED\xA0\x80", u"í\u00A0€"_qs},  // surrogate
        {"\xF0\x9F\x98", u"ð\u0178˜"_qs},  // truncated
        {"\xF4\x90\x80\x80", u"ô\u0090€€"_qs},
    };
    for (const Case& c : cases) EXPECT_EQ(QString::fromUtf8(uOutputWin::MakeValidUtf8(c.in)), c.out) << c.in.toHex().constData();
}

// Joins two pseudo-terminals through socat: what is written to "board" comes out at "ide", the end
// the monitor opens. A test plays the unplugging of the board by switching "present", while the
// terminals themselves stay alive.
class SerialMonitor : public ProjectFixture {
protected:
    void SetUp() override {
        ProjectFixture::SetUp();
        ASSERT_TRUE(links.isValid());
        socat.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        socat.start("socat", {"pty,raw,echo=0,link=" + links.path() + "/board",
                              "pty,raw,echo=0,link=" + links.path() + "/ide"});
        QElapsedTimer timer;
        timer.start();
        // socat creates the links some time after it starts, so both are awaited for up to 5
        // seconds; reading the link's target earlier would give an empty port.
        while (!(QFileInfo::exists(links.path() + "/board") && QFileInfo::exists(links.path() + "/ide")) &&
               timer.elapsed() < 5000)
            QThread::msleep(10);
        // The target of the link is used because the /dev/pts name is the one the lister offers,
        // and the texts of the monitor are compared with it.
        port = QFileInfo(links.path() + "/ide").symLinkTarget();
        ASSERT_TRUE(port.startsWith("/dev/pts/")) << port.toStdString();
        present = true;
        // Installed before the monitor is built, because the monitor has its port list and
        // selected port as soon as it exists. The lister reads "present" at each call.
        uSerialPorts::SetPortLister([this] {
            QList<uSerialPorts::TSerialPortEntry> list;
            if (present) list.push_back({port, "usb-Kivo_Board"});
            return list;
        });
        uOutputWin::ClearSerialCapture();
        monitor = std::make_unique<TSerialMonitor>();
        // Milliseconds: a short interval lets a reopening happen well inside the 5 seconds of
        // waitFor.
        monitor->SetReopenInterval(20);
        // Appended, since one write of the board may arrive in several pieces.
        monitor->OnData = [this](const QString& text) { received += text; };
    }
    void TearDown() override {
        // The monitor goes first, while its port and lister still exist. The lister is then reset
        // because it holds a pointer to this fixture, and socat ends last.
        monitor.reset();
        uSerialPorts::SetPortLister(nullptr);
        socat.kill();
        socat.waitForFinished();
        ProjectFixture::TearDown();
    }
    void boardWrites(const QByteArray& bytes) {
        // O_NOCTTY keeps the terminal from becoming the controlling terminal of the test program.
        // A failed ASSERT_ here leaves only this helper, not the test that called it.
        const int fd = ::open(QFile::encodeName(links.path() + "/board").constData(), O_WRONLY | O_NOCTTY);
        ASSERT_GE(fd, 0);
        ASSERT_EQ(::write(fd, bytes.constData(), bytes.size()), bytes.size());
        ::close(fd);
    }
    template <class F>
    bool waitFor(F done) {
        // Runs the event loop in short turns, because the monitor's data and timers are delivered
        // through it; a plain sleep would keep them from arriving. The condition is asked once
        // more at the end, so a result that came in the last turn still counts.
        QElapsedTimer timer;
        timer.start();
        while (!done() && timer.elapsed() < 5000) QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        return done();
    }

    QTemporaryDir links;
    QProcess socat;
    QString port;
    bool present = false;
    std::unique_ptr<TSerialMonitor> monitor;
    QString received;
};

TEST_F(SerialMonitor, ReceivesWhatTheBoardPrints) {
    EXPECT_EQ(monitor->Ports, QStringList{port});
    EXPECT_EQ(monitor->SelectedPort, port);
    EXPECT_EQ(monitor->PortReport(), (QStringList{"", "Available Serial Ports :", port + " = usb-Kivo_Board"}));
    EXPECT_EQ(monitor->ButtonClicked(), "");
    ASSERT_TRUE(monitor->IsOpen());
    EXPECT_EQ(log, QStringList{"Serial port opened (" + port + ")"});
    boardWrites("hello\r\nboard ");
    // The callback gets the text as it was sent, CR LF included, while the capture below holds
    // plain LF ends.
    ASSERT_TRUE(waitFor([&] { return received == "hello\r\nboard "; })) << received.toStdString();
    QString tail;
    std::int32_t total = 0;
    uOutputWin::GetSerialTail(10, tail, total);
    // "board " is still without a line end but already counts as the second line.
    EXPECT_EQ(tail, "hello\nboard \n");
    EXPECT_EQ(total, 2);

    EXPECT_EQ(monitor->ButtonClicked(), "");
    EXPECT_FALSE(monitor->IsOpen());
    EXPECT_EQ(log.last(), "Serial port closed");
    // Closing keeps the capture.
    uOutputWin::GetSerialTail(10, tail, total);
    EXPECT_EQ(total, 2);
}

TEST_F(SerialMonitor, FollowsThePortAwayAndBack) {
    QString message;
    ASSERT_TRUE(monitor->OpenSerialMonitor(port, 9600, message)) << message.toStdString();
    // Only the list loses the port; the terminal still works. The monitor therefore has to notice
    // the loss from the list and not from a read error.
    present = false;
    ASSERT_TRUE(waitFor([&] { return !monitor->IsOpen(); }));
    EXPECT_EQ(log.last(), port + " is gone (the board is restarting?): the monitor opens it again when it is back.");
    QString statePort;
    std::int32_t baud = 0;
    bool pending = false, paused = false;
    // The result says whether the port is open now; the port and baud rate are filled in even when
    // it is not, since they are kept for the reopening.
    EXPECT_FALSE(monitor->GetSerialState(statePort, baud, pending, paused));
    EXPECT_EQ(statePort, port);
    EXPECT_EQ(baud, 9600);
    EXPECT_TRUE(pending);
    // While a reopening is pending, a second request for the same port is refused with an
    // explanation and does not disturb the wait.
    EXPECT_FALSE(monitor->OpenSerialMonitor(port, 9600, message));
    EXPECT_TRUE(message.startsWith("The serial monitor is already set to " + port + ", but the port is not there"));
    present = true;
    ASSERT_TRUE(waitFor([&] { return monitor->IsOpen(); }));
    EXPECT_EQ(log.last(), "Serial port reopened (" + port + ")");
    // Data has to flow again after the reopening; the log line alone would not show that the new
    // handle is being read.
    boardWrites("back\n");
    ASSERT_TRUE(waitFor([&] { return received == "back\n"; }));
}

TEST_F(SerialMonitor, PauseAndResumeForTheBoardTools) {
    QString message;
    ASSERT_TRUE(monitor->OpenSerialMonitor(port, 115200, message));
    // A pause for another port returns false and leaves the open one alone.
    EXPECT_FALSE(monitor->PauseSerialForPort("/dev/ttyUSB9"));
    EXPECT_TRUE(monitor->IsOpen());
    EXPECT_TRUE(monitor->PauseSerialForPort(port));
    EXPECT_FALSE(monitor->IsOpen());
    EXPECT_EQ(log.last(), "Serial monitor paused: the IDE is using " + port + ".");
    // Ticks do nothing while paused.
    QCoreApplication::processEvents(QEventLoop::AllEvents, 100);
    EXPECT_FALSE(monitor->IsOpen());
    QString statePort;
    std::int32_t baud = 0;
    // Both start with the opposite of the expected value, so the checks can't pass unless the call
    // writes them.
    bool pending = true, paused = false;
    monitor->GetSerialState(statePort, baud, pending, paused);
    EXPECT_TRUE(paused);
    EXPECT_FALSE(pending);
    monitor->ResumeSerialAfterPause();
    // The port comes back through the event loop, hence the wait and not a direct check after the
    // call.
    ASSERT_TRUE(waitFor([&] { return monitor->IsOpen(); }));
    EXPECT_EQ(log.last(), "Serial port reopened (" + port + ")");
    monitor->CloseSerialMonitor();
    EXPECT_FALSE(monitor->IsOpen());
    // An explicit close forgets the port, unlike a pause or a lost port, so nothing is left to
    // reopen.
    EXPECT_FALSE(monitor->GetSerialState(statePort, baud, pending, paused));
    EXPECT_EQ(statePort, "");
}

TEST_F(SerialMonitor, RefusalsOpenNothing) {
    QString message;
    EXPECT_FALSE(monitor->OpenSerialMonitor(port, 12345, message));
    EXPECT_EQ(message, "baud must be one of: 9600, 19200, 38400, 57600, 115200, 230400, 460800, 921600.");
    // The path exists on a usual system but is not in the port list, and the list decides: a
    // caller can't make the monitor open any other file.
    EXPECT_FALSE(monitor->OpenSerialMonitor("/etc/passwd", 9600, message));
    EXPECT_EQ(message, "There is no serial port /etc/passwd on this computer right now. board_info lists the ones there are.");
    EXPECT_FALSE(monitor->IsOpen());
    ASSERT_TRUE(monitor->OpenSerialMonitor(port, 9600, message));
    // Asking again for the open port at the same rate succeeds, and the empty message shows that
    // the text of the earlier refusal was cleared.
    EXPECT_TRUE(monitor->OpenSerialMonitor(port, 9600, message));
    EXPECT_EQ(message, "");
    EXPECT_FALSE(monitor->OpenSerialMonitor("/dev/ttyUSB0", 9600, message));
    // This port isn't listed either, yet the message is about the open one: that check comes
    // before the search in the list.
    EXPECT_EQ(message, "The serial monitor is open on " + port + ". Close it first to open /dev/ttyUSB0.");
}

TEST_F(SerialMonitor, SelectPortTakesOnlyListedPorts) {
    present = false;
    monitor->RefreshPortList();
    EXPECT_EQ(monitor->SelectedPort, "");
    // No port: the button says so; a project's board port must be one the machine lists.
    monitor->BoardPortProvider = [] { return QString("/etc/passwd"); };
    EXPECT_EQ(monitor->ButtonClicked(), "Select a COM port before opening or closing the serial port.");
    // Empty, blank, "none" and unlisted names leave the selection as it was and raise no error.
    for (const char* ignored : {"", "  ", "none", "/dev/null"}) monitor->SelectPort(ignored);
    EXPECT_EQ(monitor->SelectedPort, "");
    present = true;
    // Set by hand to show that a selection made by the program clears it again; selecting also
    // doesn't open the port.
    monitor->PortPickedByUser = true;
    monitor->SelectPort(port);
    EXPECT_EQ(monitor->SelectedPort, port);
    EXPECT_FALSE(monitor->PortPickedByUser);
    EXPECT_FALSE(monitor->IsOpen());
}

}  // namespace

#include "boards/widgets/uSerialMonitorBar.h"

#include <QComboBox>
#include <QPushButton>

namespace {

// Drives the same monitor through the widgets of the bar; the bar only refers to the monitor,
// which the fixture owns.
TEST_F(SerialMonitor, ToolbarOpensAndClosesThePort) {
    TSerialMonitorBar bar(*monitor);
    EXPECT_EQ(bar.cbComSelect->currentText(), port);
    EXPECT_EQ(bar.cbBaudRates->currentText(), "115200");
    // As many entries as the refusal of a wrong baud rate names, from 9600 to 921600.
    EXPECT_EQ(bar.cbBaudRates->count(), 8);
    bar.cbBaudRates->setCurrentText("57600");
    bar.btSerialMonitor->click();
    ASSERT_TRUE(monitor->IsOpen());
    EXPECT_EQ(bar.btSerialMonitor->text(), "Close Serial");
    QString statePort;
    std::int32_t baud = 0;
    bool pending = false, paused = false;
    monitor->GetSerialState(statePort, baud, pending, paused);
    // The rate must come from the combo box and not from the default of 115200.
    EXPECT_EQ(baud, 57600);
    bar.btSerialMonitor->click();
    EXPECT_EQ(bar.btSerialMonitor->text(), "Open Serial");
    QStringList report;
    bar.OnPortReport = [&](const QStringList& lines) { report = lines; };
    present = false;
    bar.btRefreshPorts->click();
    EXPECT_EQ(bar.cbComSelect->count(), 0);
    // The heading is reported even with no port to list.
    EXPECT_EQ(report, (QStringList{"", "Available Serial Ports :"}));
    bar.btSerialMonitor->click();
    // The bar shows the text that ButtonClicked returns as a message with its own title; an empty
    // text means there was nothing to complain about.
    EXPECT_EQ(messages.last(), "Serial Monitor: Select a COM port before opening or closing the serial port.");
}

}  // namespace
