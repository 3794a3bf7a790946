// The boards subsystem in the real main window (offscreen): its serial
// controls stand in the output window's toolbar, the ports are logged under
// the console header, and the monitor goes with the window.
#include "boards/uSerialMonitor.h"
#include "boards/uSerialPorts.h"
#include "boards/widgets/BoardsSubsystem.h"
#include "boards/widgets/uSerialMonitorBar.h"
#include "shell/uIdeSubsystem.h"
#include "shell/widgets/uMainIDEForm.h"
#include "shell/widgets/uOutputWin.h"
#include "../IdeTestSupport.h"

#include <QAbstractButton>
#include <QComboBox>
#include <QHBoxLayout>
#include <QPushButton>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

class BoardsSubsystem : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(program.isValid());
        uSerialPorts::SetPortLister([] {
            return QList<uSerialPorts::TSerialPortEntry>{{"/dev/ttyUSB0", "usb-Kivo_Board"}, {"/dev/ttyACM1", ""}};
        });
        RegisterBoardsSubsystem();
    }
    void TearDown() override {
        form.reset();
        UnregisterIdeSubsystem("boards");
        uSerialPorts::SetPortLister(nullptr);
    }
    QTemporaryDir program;
    std::unique_ptr<TMainIDEForm> form;
};

TEST_F(BoardsSubsystem, SerialControlsSitInTheOutputToolbarAndThePortsAreLogged) {
    form = std::make_unique<TMainIDEForm>(program.path());
    auto* bar = OutputWin->findChild<TSerialMonitorBar*>("SerialMonitorBar");
    ASSERT_NE(bar, nullptr);
    QWidget* toolBar = bar->parentWidget();
    EXPECT_EQ(toolBar->objectName(), "ToolBar1");
    EXPECT_TRUE(bar->isVisibleTo(OutputWin));
    // Right after "Clear Log", the only other control there.
    auto* row = qobject_cast<QHBoxLayout*>(toolBar->layout());
    ASSERT_NE(row, nullptr);
    EXPECT_EQ(row->itemAt(0)->widget(), OutputWin->btClearLog);
    EXPECT_EQ(row->itemAt(1)->widget(), bar);
    EXPECT_EQ(OutputWin->findChildren<QComboBox*>().size(), 2);
    EXPECT_EQ(bar->btSerialMonitor->text(), "Open Serial");
    ASSERT_NE(uBoardsSubsystem::SerialMonitor(), nullptr);
    EXPECT_EQ(uBoardsSubsystem::SerialMonitor()->Ports, QStringList({"/dev/ttyUSB0", "/dev/ttyACM1"}));
    EXPECT_EQ(bar->cbComSelect->count(), 2);
    EXPECT_EQ(bar->cbComSelect->currentText(), "/dev/ttyUSB0");

    const QStringList log = OutputWin->LogText().split('\n');
    ASSERT_GE(log.size(), 6);
    EXPECT_EQ(log[1].trimmed(), "Output Console");
    EXPECT_EQ(log.mid(3, 3),
              QStringList({"Available Serial Ports:", "/dev/ttyUSB0 = usb-Kivo_Board", "/dev/ttyACM1 = "}));
    // What the output window's toolbar shows speaks of this host only.
    QStringList shown = log;
    for (QWidget* w : toolBar->findChildren<QWidget*>()) {
        shown << w->toolTip();
        if (auto* b = qobject_cast<QAbstractButton*>(w)) shown << b->text();
        if (auto* c = qobject_cast<QComboBox*>(w))
            for (int i = 0; i < c->count(); ++i) shown << c->itemText(i);
    }
    const QStringList found = HostWordsIn(shown);
    EXPECT_TRUE(found.isEmpty()) << found.join("\n").toStdString();

    form.reset();
    EXPECT_EQ(uBoardsSubsystem::SerialMonitor(), nullptr);
}

TEST_F(BoardsSubsystem, WithoutItTheToolbarHoldsOnlyClearLog) {
    UnregisterIdeSubsystem("boards");
    form = std::make_unique<TMainIDEForm>(program.path());
    EXPECT_EQ(OutputWin->findChild<TSerialMonitorBar*>(), nullptr);
    EXPECT_TRUE(OutputWin->findChildren<QComboBox*>().isEmpty());
    EXPECT_FALSE(OutputWin->LogText().contains("Available Serial Ports"));
}

}  // namespace
