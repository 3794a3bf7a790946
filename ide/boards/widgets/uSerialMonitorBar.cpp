#include "boards/widgets/uSerialMonitorBar.h"

#include "shell/IdeServices.h"
#include "shell/widgets/uOutputWin.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QPushButton>
#include <QSignalBlocker>

TSerialMonitorBar::TSerialMonitorBar(TSerialMonitor& m, QWidget* parent) : QWidget(parent), monitor(m) {
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    cbComSelect = new QComboBox(this);
    btRefreshPorts = new QPushButton("Refresh", this);
    cbBaudRates = new QComboBox(this);
    cbBaudRates->addItems(TSerialMonitor::BaudRates);
    btSerialMonitor = new QPushButton(this);
    row->addWidget(cbComSelect);
    row->addWidget(btRefreshPorts);
    row->addWidget(cbBaudRates);
    row->addWidget(btSerialMonitor);
    btSerialMonitor->setFixedSize(96, 30);
    btSerialMonitor->setToolTip("Serial Console");
    btRefreshPorts->setFixedSize(64, 30);
    btRefreshPorts->setStyleSheet(uOutputWin::FlatButtonSheet());
    cbComSelect->setFixedWidth(88);
    cbBaudRates->setFixedWidth(103);
    for (QComboBox* box : {cbComSelect, cbBaudRates}) box->setStyleSheet(uOutputWin::ComboSheet());
    setSerialButton(monitor.IsOpen());
    SyncFromMonitor();

    connect(cbComSelect, &QComboBox::activated, this, [this] {
        monitor.SelectedPort = cbComSelect->currentText();
        monitor.PortPickedByUser = true;
    });
    connect(cbBaudRates, &QComboBox::currentTextChanged, this, [this](const QString& text) { monitor.SelectedBaud = text; });
    connect(btRefreshPorts, &QPushButton::clicked, this, [this] {
        monitor.RefreshPortList();
        SyncFromMonitor();
        const QStringList report = monitor.PortReport();
        if (OnPortReport) OnPortReport(report);
        else for (const QString& line : report) uOutputWin::Log(line, clLogInfo);
    });
    connect(btSerialMonitor, &QPushButton::clicked, this, [this] {
        btSerialMonitor->setEnabled(false);
        QString refusal;
        try {
            refusal = monitor.ButtonClicked();
        } catch (const EIdeError& e) {
            refusal = e.Message;
        }
        btSerialMonitor->setEnabled(true);
        SyncFromMonitor();
        if (!refusal.isEmpty()) uDialogs::ShowMessage("Serial Monitor", refusal, TMsgDlgType::mtWarning);
    });
    monitor.OnStateChanged = [this](bool open) { setSerialButton(open); };
}

TSerialMonitorBar::~TSerialMonitorBar() {
    // The monitor may outlive the bar.
    monitor.OnStateChanged = nullptr;
}

void TSerialMonitorBar::SyncFromMonitor() {
    const QSignalBlocker portBlock(cbComSelect), baudBlock(cbBaudRates);
    cbComSelect->clear();
    cbComSelect->addItems(monitor.Ports);
    cbComSelect->setCurrentIndex(cbComSelect->findText(monitor.SelectedPort));
    cbBaudRates->setCurrentIndex(cbBaudRates->findText(monitor.SelectedBaud));
    setSerialButton(monitor.IsOpen());
}

void TSerialMonitorBar::setSerialButton(bool open) {
    btSerialMonitor->setText(open ? "Close Serial" : "Open Serial");
    btSerialMonitor->setStyleSheet(open ? "background:#C0392B; color:white;" : QString());
}
