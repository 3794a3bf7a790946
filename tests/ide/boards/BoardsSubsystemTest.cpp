// The boards subsystem in the real main window (offscreen): its serial
// controls stand in the output window's toolbar, the ports are logged under
// the console header, and the monitor goes with the window.
#include "boards/uESP32Paths.h"
#include "boards/uSerialMonitor.h"
#include "boards/uSerialPorts.h"
#include "boards/widgets/BoardsSubsystem.h"
#include "boards/widgets/uESP32Tool.h"
#include "boards/widgets/uSerialMonitorBar.h"
#include "shell/uAssetEditorServices.h"
#include "shell/uProjectManager.h"
#include "shell/uPrompts.h"
#include "shell/uIdeSubsystem.h"
#include "shell/widgets/uMainIDEForm.h"
#include "shell/widgets/uOutputWin.h"
#include "../IdeTestSupport.h"

#include <QAbstractButton>
#include <QComboBox>
#include <QCoreApplication>
#include <QDockWidget>
#include <QEvent>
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

TEST_F(BoardsSubsystem, ConfigEsp32OpensTheWindowAndUnsavedSettingsKeepRunFromSending) {
    form = std::make_unique<TMainIDEForm>(program.path());
    QTemporaryDir project;
    ProjectManager->ClearProject();
    ProjectManager->ProjectFolder = project.path();
    ProjectManager->ProjectName = "Demo";
    ProjectManager->EnsureRequiredFolders();
    const TCommand* command = FindCommand(uCommandIds::ESP32);
    ASSERT_NE(command, nullptr);
    command->Run();
    QDockWidget* dock = form->Dock("FormESP32");
    ASSERT_NE(dock, nullptr);
    EXPECT_TRUE(dock->isVisibleTo(form.get()));
    auto* window = dock->findChild<TFormESP32*>();
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(uBoardsSubsystem::BoardWindow(), window);
    EXPECT_EQ(window->CbDevices->currentText(), "Default ESP32");

    window->ComboBox1->setCurrentText("ESP32-S3");
    QString error;
    EXPECT_FALSE(Service<IBoardToolsService>().SendProgramToBoard(error));
    EXPECT_EQ(error, "ESP32 Tools has changes that are not saved (Device profile MCU changed.): the user has to "
                     "save or discard them there first.");
    // The AI tools ask the same model through the service.
    EXPECT_EQ(Service<IBoardToolsService>().UnsavedChangesReason(), uBoardsSubsystem::BoardTools().UnsavedChangesReason());
    QString profileId;
    EXPECT_FALSE(Service<IBoardToolsService>().AddBoardFromHardwareProfile("ESP32 DevKit.khp", "Bench", "", false,
                                                                          profileId, error));
    EXPECT_EQ(error.toStdString(), uBoardsSubsystem::BoardTools().UnsavedChangesReason().toStdString());
    // Closing asks; Cancel keeps the window.
    QStringList asked;
    uPrompts::SetAskHandler([&](const QString&, const QString& text) {
        asked << text;
        return uPrompts::TAnswer::Cancel;
    });
    dock->close();
    EXPECT_EQ(asked.size(), 1);
    EXPECT_NE(form->Dock("FormESP32"), nullptr);
    EXPECT_TRUE(dock->isVisibleTo(form.get()));
    uPrompts::SetAskHandler([&](const QString&, const QString&) { return uPrompts::TAnswer::No; });
    dock->close();
    uPrompts::SetAskHandler(nullptr);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(uBoardsSubsystem::BoardWindow(), nullptr);
    EXPECT_EQ(uBoardsSubsystem::BoardTools().UnsavedChangesReason(), "");
    ProjectManager->ClearProject();
}

TEST_F(BoardsSubsystem, ChoosingABoardAsBuildTargetShowsItsSettings) {
    form = std::make_unique<TMainIDEForm>(program.path());
    QTemporaryDir project;
    ProjectManager->ClearProject();
    ProjectManager->ProjectFolder = project.path();
    ProjectManager->ProjectName = "Demo";
    ProjectManager->EnsureRequiredFolders();
    TESP32DeviceStore store(uESP32Paths::DeviceProfilesFile(project.path()));
    QStringList ids;
    for (const char* chip : {"ESP32-S3", "ESP32-P4"}) {
        TESP32Device d{"", chip, "/dev/null", chip, "8 MB", "",
                       QString("{\"chip_type\":\"%1\",\"dev_id\":\"ID%2\"}").arg(chip).arg(ids.size())};
        store.SaveDevice(d);
        ids << d.ProfileId;
    }
    store.Save();
    ProjectManager->ActiveESP32ProfileID = ids[0];
    form->show();
    FindCommand(uCommandIds::ESP32)->Run();
    auto* window = uBoardsSubsystem::BoardWindow();
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(window->ComboBox1->currentText(), "ESP32-S3");

    form->SetBuildTarget(ids[1]);
    EXPECT_EQ(ProjectManager->ActiveESP32ProfileID, ids[1]);
    EXPECT_EQ(window->CbDevices->currentText(), "ESP32-P4");
    EXPECT_EQ(window->ComboBox1->currentText(), "ESP32-P4");
    EXPECT_EQ(uBoardsSubsystem::BoardTools().Settings.EditDevID, "ID1");

    // Unsaved settings are not thrown away by a target change.
    window->ComboBox1->setCurrentText("ESP32");
    form->SetBuildTarget(ids[0]);
    EXPECT_EQ(window->ComboBox1->currentText(), "ESP32");
    uPrompts::SetAskHandler([](const QString&, const QString&) { return uPrompts::TAnswer::No; });
    form->Dock("FormESP32")->close();
    uPrompts::SetAskHandler(nullptr);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    ProjectManager->ClearProject();
}

}  // namespace
