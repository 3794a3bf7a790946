// The serial monitor's logic, apart from the output window that shows it:
// the port and speed choices, opening and closing over QSerialPort, following
// a port that vanishes and comes back, pausing while the IDE itself uses the
// port, and the capture of recent lines that the AI tools read.
#pragma once

#include <QByteArray>
#include <QObject>
#include <QSerialPort>
#include <QString>
#include <QStringList>
#include <QTimer>
#include <cstdint>
#include <functional>

namespace uOutputWin {
// The capture of received lines (one per process).
void CaptureSerial(const QByteArray& data);
void GetSerialTail(std::int32_t maximum, QString& text, std::int32_t& total);
void ClearSerialCapture();
// Invalid UTF-8 bytes become the character of the same Windows-1252 byte.
QByteArray MakeValidUtf8(const QByteArray& bytes);
}  // namespace uOutputWin

class TSerialMonitor : public QObject {
    Q_OBJECT
public:
    static const QStringList BaudRates;

    explicit TSerialMonitor(QObject* parent = nullptr);
    ~TSerialMonitor() override;

    // The choices the window's combo boxes show.
    QStringList Ports;
    QString SelectedPort;
    QString SelectedBaud = "115200";
    bool PortPickedByUser = false;

    // Received text as it came; without a handler it goes to the log.
    std::function<void(const QString& text)> OnData;
    // Called when the open state changes, so the window can restyle its button.
    std::function<void(bool open)> OnStateChanged;
    // The project's board port, for the serial button's first open; unset: none.
    std::function<QString()> BoardPortProvider;

    void RefreshPortList();
    // "Available Serial Ports :" and one line per port, for the log.
    QStringList PortReport() const;
    bool PortExists(const QString& port) const;
    // The serial button: empty, or the message to show instead.
    QString ButtonClicked();
    void ToggleSerial();

    bool OpenSerialMonitor(const QString& port, std::int32_t baud, QString& message);
    void CloseSerialMonitor();
    bool GetSerialState(QString& port, std::int32_t& baud, bool& reopenPending, bool& paused) const;
    void SelectPort(const QString& port);
    bool PauseSerialForPort(const QString& port);
    void ResumeSerialAfterPause();

    bool IsOpen() const { return serial.isOpen(); }
    bool Armed() const { return armed; }
    QString CurrentPort() const { return currentPort; }
    void SetReopenInterval(int milliseconds) { reopenTimer.setInterval(milliseconds); }
    void ReopenTimerTick();

private:
    bool openPort(bool reopening);
    void closeQuietly();
    void readData();
    void selectOrAdd(const QString& port);

    QSerialPort serial;
    QTimer reopenTimer;
    QString currentPort;
    bool busy = false;
    bool armed = false;
    bool pausedByIde = false;
    bool receiving = false;
};
