// The serial monitor's controls for the output window's toolbar, in its look:
// the port list with its refresh button, the speeds and the open/close
// button, over one TSerialMonitor.
#pragma once

#include "boards/uSerialMonitor.h"

#include <QWidget>

class QComboBox;
class QPushButton;

class TSerialMonitorBar : public QWidget {
    Q_OBJECT
public:
    explicit TSerialMonitorBar(TSerialMonitor& monitor, QWidget* parent = nullptr);
    ~TSerialMonitorBar() override;

    // Brings the combo boxes in line with the monitor (after an AI open or a SelectPort).
    void SyncFromMonitor();
    // Where the port report of the refresh button goes; without a handler, the log.
    std::function<void(const QStringList& lines)> OnPortReport;

    QComboBox *cbComSelect, *cbBaudRates;
    QPushButton *btRefreshPorts, *btSerialMonitor;

private:
    void setSerialButton(bool open);
    TSerialMonitor& monitor;
};
