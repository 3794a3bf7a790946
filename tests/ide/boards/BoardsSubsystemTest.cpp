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
#include "shell/widgets/uMainServices.h"
#include "shell/widgets/uOutputWin.h"
#include "shell/widgets/uProjectWizard.h"
#include "shell/uProjectCreation.h"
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

// The subsystem is registered here but no form is built, so a test can still withdraw it first.
// Tests create the form themselves, since the toolbar controls and the port log come with the
// window.
class BoardsSubsystem : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(program.isValid());
        // Fixed ports replace those of the host, so the lists and log lines below can be compared
        // exactly. The second one has an empty description on purpose, to cover a port with
        // nothing to tell about itself.
        uSerialPorts::SetPortLister([] {
            return QList<uSerialPorts::TSerialPortEntry>{{"/dev/ttyUSB0", "usb-Kivo_Board"}, {"/dev/ttyACM1", ""}};
        });
        RegisterBoardsSubsystem();
    }
    // The window goes first, while the subsystem it was built with is still registered and the
    // fake ports are still in place. A test may have reset the form already; resetting an empty
    // unique_ptr does nothing.
    void TearDown() override {
        form.reset();
        UnregisterIdeSubsystem("boards");
        uSerialPorts::SetPortLister(nullptr);
    }
    QTemporaryDir program;
    // Declared after the directory, so that it is destroyed before the folder it was given as
    // program path is removed.
    std::unique_ptr<TMainIDEForm> form;
};

TEST_F(BoardsSubsystem, SerialControlsSitInTheOutputToolbarAndThePortsAreLogged) {
    form = std::make_unique<TMainIDEForm>(program.path());
    auto* bar = OutputWin->findChild<TSerialMonitorBar*>("SerialMonitorBar");
    ASSERT_NE(bar, nullptr);
    QWidget* toolBar = bar->parentWidget();
    EXPECT_EQ(toolBar->objectName(), "ToolBar1");
    // The form is not shown here, so isVisible() would be false for each child. isVisibleTo() asks
    // instead whether the bar would appear once its window did.
    EXPECT_TRUE(bar->isVisibleTo(OutputWin));
    // Right after "Clear Log", the only other control there.
    auto* row = qobject_cast<QHBoxLayout*>(toolBar->layout());
    ASSERT_NE(row, nullptr);
    EXPECT_EQ(row->itemAt(0)->widget(), OutputWin->btClearLog);
    EXPECT_EQ(row->itemAt(1)->widget(), bar);
    // The search covers all descendants of the output window. The next test finds no combo box
    // there without the subsystem, so both of these come with it.
    EXPECT_EQ(OutputWin->findChildren<QComboBox*>().size(), 2);
    EXPECT_EQ(bar->btSerialMonitor->text(), "Open Serial");
    ASSERT_NE(uBoardsSubsystem::SerialMonitor(), nullptr);
    // The monitor keeps the device names only, in the lister's order; the descriptions turn up in
    // the log alone.
    EXPECT_EQ(uBoardsSubsystem::SerialMonitor()->Ports, QStringList({"/dev/ttyUSB0", "/dev/ttyACM1"}));
    EXPECT_EQ(bar->cbComSelect->count(), 2);
    EXPECT_EQ(bar->cbComSelect->currentText(), "/dev/ttyUSB0");

    const QStringList log = OutputWin->LogText().split('\n');
    // The checks below read index 1 and then indexes 3 to 5, so six lines are the least that will
    // do. Stopping here keeps log[1] from reading past the end of a shorter log.
    ASSERT_GE(log.size(), 6);
    EXPECT_EQ(log[1].trimmed(), "Output Console");
    EXPECT_EQ(log.mid(3, 3),
              QStringList({"Available Serial Ports:", "/dev/ttyUSB0 = usb-Kivo_Board", "/dev/ttyACM1 = "}));
    // What the output window's toolbar shows speaks of this host only.
    QStringList shown = log;
    // Tooltips, button captions and combo entries join the log lines in one list, so a single
    // HostWordsIn call covers what a user can read in this toolbar. The failure message prints
    // each hit on its own line.
    for (QWidget* w : toolBar->findChildren<QWidget*>()) {
        shown << w->toolTip();
        if (auto* b = qobject_cast<QAbstractButton*>(w)) shown << b->text();
        if (auto* c = qobject_cast<QComboBox*>(w))
            for (int i = 0; i < c->count(); ++i) shown << c->itemText(i);
    }
    const QStringList found = HostWordsIn(shown);
    EXPECT_TRUE(found.isEmpty()) << found.join("\n").toStdString();

    // Destroying the window has to take the monitor along, although the subsystem itself stays
    // registered until TearDown.
    form.reset();
    EXPECT_EQ(uBoardsSubsystem::SerialMonitor(), nullptr);
}

TEST_F(BoardsSubsystem, WithoutItTheToolbarHoldsOnlyClearLog) {
    // SetUp has registered the subsystem already, so it has to be withdrawn before the form is
    // built. TearDown unregisters the same name a second time.
    UnregisterIdeSubsystem("boards");
    form = std::make_unique<TMainIDEForm>(program.path());
    EXPECT_EQ(OutputWin->findChild<TSerialMonitorBar*>(), nullptr);
    EXPECT_TRUE(OutputWin->findChildren<QComboBox*>().isEmpty());
    // The fake lister still offers two ports here, so the missing header is due to the missing
    // subsystem and not to an empty port list.
    EXPECT_FALSE(OutputWin->LogText().contains("Available Serial Ports"));
}

TEST_F(BoardsSubsystem, ConfigEsp32OpensTheWindowAndUnsavedSettingsKeepRunFromSending) {
    form = std::make_unique<TMainIDEForm>(program.path());
    QTemporaryDir project;
    // The project is set up by hand: the old state is cleared first, since clearing after the
    // assignments would risk losing the folder and name just given. The folders are created last
    // because they depend on ProjectFolder.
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

    // Changing the combo box stands for a user's edit. It reaches the board model without a save,
    // and that pending change is what blocks the calls below.
    window->ComboBox1->setCurrentText("ESP32-S3");
    QString error;
    EXPECT_FALSE(Service<IBoardToolsService>().SendProgramToBoard(error));
    EXPECT_EQ(error, "ESP32 Tools has changes that are not saved (Device profile MCU changed.): the user has to "
                     "save or discard them there first.");
    // The AI tools ask the same model through the service.
    EXPECT_EQ(Service<IBoardToolsService>().UnsavedChangesReason(), uBoardsSubsystem::BoardTools().UnsavedChangesReason());
    QString profileId;
    // This test creates no such hardware profile file, yet the error is the unsaved-changes
    // reason. Adding a board is refused for the pending edit, just as sending a program is.
    EXPECT_FALSE(Service<IBoardToolsService>().AddBoardFromHardwareProfile("ESP32 DevKit.khp", "Bench", "", false,
                                                                          profileId, error));
    // Compared as std::string so that a failure prints readable text.
    EXPECT_EQ(error.toStdString(), uBoardsSubsystem::BoardTools().UnsavedChangesReason().toStdString());
    // Closing asks; Cancel keeps the window.
    QStringList asked;
    // The handler holds a reference to the local list, so it must be replaced or cleared before
    // the test returns.
    uPrompts::SetAskHandler([&](const QString&, const QString& text) {
        asked << text;
        return uPrompts::TAnswer::Cancel;
    });
    dock->close();
    EXPECT_EQ(asked.size(), 1);
    EXPECT_NE(form->Dock("FormESP32"), nullptr);
    EXPECT_TRUE(dock->isVisibleTo(form.get()));
    // The answer No discards the edit and lets the window close. This handler does not record its
    // questions, so the count above stays as checked.
    uPrompts::SetAskHandler([&](const QString&, const QString&) { return uPrompts::TAnswer::No; });
    dock->close();
    uPrompts::SetAskHandler(nullptr);
    // Deferred deletions are normally carried out by a running event loop, and the test has none.
    // Delivering them by hand makes sure the closed window is really gone before BoardWindow() is
    // checked.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(uBoardsSubsystem::BoardWindow(), nullptr);
    // An empty reason shows that the discard reached the model too; merely hiding the window would
    // have left the edit pending and sending still blocked.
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
    // Both boards are written to the project's profile file before ESP32 Tools opens, so the
    // window finds them there when it loads.
    TESP32DeviceStore store(uESP32Paths::DeviceProfilesFile(project.path()));
    QStringList ids;
    for (const char* chip : {"ESP32-S3", "ESP32-P4"}) {
        // Name and chip are the same text, so one string identifies the board in both combo boxes.
        // The device id counts up with the list: ids.size() is 0 for the S3 and 1 for the P4,
        // giving ID0 and ID1.
        TESP32Device d{"", chip, "/dev/null", chip, "8 MB", "",
                       QString("{\"chip_type\":\"%1\",\"dev_id\":\"ID%2\"}").arg(chip).arg(ids.size())};
        store.SaveDevice(d);
        // The profile was passed with an empty id; SaveDevice fills one in on the caller's object,
        // which is why the id is read only after the call.
        ids << d.ProfileId;
    }
    store.Save();
    ProjectManager->ActiveESP32ProfileID = ids[0];
    form->show();
    FindCommand(uCommandIds::ESP32)->Run();
    auto* window = uBoardsSubsystem::BoardWindow();
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(window->ComboBox1->currentText(), "ESP32-S3");

    // The target is named by profile id. The window is already open, so it has to follow the
    // change by itself: device list, chip and the ID1 of the second profile's configuration.
    form->SetBuildTarget(ids[1]);
    EXPECT_EQ(ProjectManager->ActiveESP32ProfileID, ids[1]);
    EXPECT_EQ(window->CbDevices->currentText(), "ESP32-P4");
    EXPECT_EQ(window->ComboBox1->currentText(), "ESP32-P4");
    EXPECT_EQ(uBoardsSubsystem::BoardTools().Settings.EditDevID, "ID1");

    // Unsaved settings are not thrown away by a target change.
    window->ComboBox1->setCurrentText("ESP32");
    // The pending chip "ESP32" belongs to neither profile. Had the switch to the S3 board reloaded
    // the settings, the combo box would read "ESP32-S3".
    form->SetBuildTarget(ids[0]);
    EXPECT_EQ(window->ComboBox1->currentText(), "ESP32");
    // The edit is still pending, so closing asks. Answering No here leaves nothing unsaved for the
    // teardown of the form.
    uPrompts::SetAskHandler([](const QString&, const QString&) { return uPrompts::TAnswer::No; });
    form->Dock("FormESP32")->close();
    uPrompts::SetAskHandler(nullptr);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    ProjectManager->ClearProject();
}

// The project file is written only from the project it belongs to: Home >
// Close and the wizard's pick of the same project, with ESP32 Tools open and
// each answer to its question; then every other writer of the project file.
namespace {
// The wizard's two ways out, as its rows do them: a recent project picked
// (its folder and name handed to the manager), or a new project made.
class TWizardServices : public TMainServices {
public:
    // Set by the test before a command runs: the first two serve the recent-project way out, the
    // third the new-project one.
    QString RecentFolder, RecentName, NewFolder;
    // Counts how often the wizard was reached, which tells a refused close from one that went
    // through.
    int Runs = 0;
    // Confirmations are accepted at once and the update checks do nothing, so no dialog waits for
    // a user and no check runs during the test.
    bool Confirm(QWidget*, const QString&, const QString&) override { return true; }
    void StartUpdateCheck(bool) override {}
    void ShutdownUpdateCheck(int) override {}

protected:
    int RunWizard(QWidget*, bool newPage, bool) override {
        ++Runs;
        if (newPage) {
            TProjectCreator creator(*ProjectManager);
            creator.Name = "Other";
            creator.ProjectFolder = NewFolder;
            return creator.CreateProject() ? TFormProjectWizard::mrOK : TFormProjectWizard::mrCancel;
        }
        // Only the folder and names are handed over; the nodes are not loaded here. A project file
        // written between this point and the loading would hold a project without its files, which
        // is the case the test guards against.
        ProjectManager->ProjectFolder = RecentFolder;
        ProjectManager->ProjectName = RecentName;
        ProjectManager->ProjectFolderName = QFileInfo(RecentFolder).fileName();
        return TFormProjectWizard::mrOK;
    }
};

// A file that cannot be opened reads as empty, so two failed reads would compare equal. The test
// rules that out by first requiring a known name in the bytes.
QByteArray fileBytes(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}
}  // namespace

TEST_F(BoardsSubsystem, TheProjectFileKeepsItsNodesThroughTheBoardQuestion) {
    auto owned = std::make_unique<TWizardServices>();
    // Ownership moves to the shell in the next line, so a plain pointer is kept for the counters
    // and calls. It may be used only until SetMainServices(nullptr) at the end.
    TWizardServices* services = owned.get();
    SetMainServices(std::move(owned));
    form = std::make_unique<TMainIDEForm>(program.path());
    QTemporaryDir projects;
    const QString folder = projects.filePath("Meadow"), kpr = folder + "/Meadow.kpr";
    services->RecentFolder = folder;
    services->RecentName = "Meadow";
    services->NewFolder = projects.filePath("Other");
    // A project with files in its folders, written and opened as a user has it.
    ProjectManager->ClearProject();
    ProjectManager->ProjectFolder = folder;
    ProjectManager->ProjectName = "Meadow";
    ProjectManager->EnsureRequiredFolders();
    for (const char* name : {"meadow.kvo", "lib.kvo"}) {
        QFile code(folder + "/Code/" + name);
        ASSERT_TRUE(code.open(QIODevice::WriteOnly));
        code.write("println(1);\n");
    }
    TProjectNode* main = ProjectManager->AddCodeFile(folder + "/Code/meadow.kvo", ProjectManager->FindFolderByName("Code")->ID);
    ProjectManager->MainFileID = main->ID;
    ProjectManager->MainFileName = main->FilePathRelative;
    ProjectManager->AddCodeFile(folder + "/Code/lib.kvo", ProjectManager->FindFolderByName("Code")->ID);
    ProjectManager->SaveProject();
    // Opening the file just saved makes the nodes come from disk, as they would for a user, and
    // not from the calls above.
    ASSERT_TRUE(services->OpenProject(kpr));
    FindCommand(uCommandIds::ESP32)->Run();
    ASSERT_NE(uBoardsSubsystem::BoardWindow(), nullptr);
    // The lower-case "meadow" comes from the main file meadow.kvo; the project name would have
    // given "Meadow".
    EXPECT_EQ(uBoardsSubsystem::BoardWindow()->findChild<QLineEdit*>("EditKivoApp")->text(), "meadow");
    // The reference copy is taken after ESP32 Tools was opened, so the comparisons below measure
    // only what closing and reopening do to the file.
    const QByteArray before = fileBytes(kpr);
    ASSERT_TRUE(before.contains("lib.kvo"));

    QStringList asked;
    uPrompts::TAnswer answer = uPrompts::TAnswer::Yes;
    // The answer is captured by reference: assigning to it later changes the reply without
    // installing the handler again.
    uPrompts::SetAskHandler([&](const QString&, const QString& text) {
        asked << text;
        return answer;
    });
    auto reopened = [&] {
        return ProjectManager->ProjectFolder == folder && ProjectManager->FindNodeByFileName("lib.kvo") &&
               ProjectManager->FindNodeByFileName("meadow.kvo");
    };
    // Nothing changed in ESP32 Tools: nothing is asked, nothing written.
    for (uPrompts::TAnswer a : {uPrompts::TAnswer::Yes, uPrompts::TAnswer::No, uPrompts::TAnswer::Cancel}) {
        answer = a;
        services->CloseCommand(form.get());
        EXPECT_TRUE(asked.isEmpty()) << asked.join("\n").toStdString();
        // Compared inside EXPECT_TRUE so that a failure prints the size and the answer instead of
        // two whole project files.
        EXPECT_TRUE(fileBytes(kpr) == before) << fileBytes(kpr).size() << " bytes" << int(a);
        EXPECT_TRUE(reopened()) << int(a);
        // Opens ESP32 Tools again so that each round, and the edit after the loop, starts with the
        // window there.
        FindCommand(uCommandIds::ESP32)->Run();
    }
    EXPECT_EQ(services->Runs, 3);

    // A change made: asked while the project is still the open one.
    TFormESP32* window = uBoardsSubsystem::BoardWindow();
    ASSERT_NE(window, nullptr);
    window->ComboBox1->setCurrentText("ESP32-S3");
    answer = uPrompts::TAnswer::Cancel;
    services->CloseCommand(form.get());
    EXPECT_EQ(asked.size(), 1);
    EXPECT_TRUE(fileBytes(kpr) == before) << fileBytes(kpr).size() << " bytes";
    EXPECT_TRUE(reopened());
    EXPECT_EQ(services->Runs, 3);  // the close was refused: no wizard
    answer = uPrompts::TAnswer::No;
    // The answer No drops the edit and the close goes on to the wizard, which picks the same
    // project. The file must come through byte for byte.
    services->CloseCommand(form.get());
    EXPECT_EQ(asked.size(), 2);
    EXPECT_TRUE(fileBytes(kpr) == before) << fileBytes(kpr).size() << " bytes";
    EXPECT_TRUE(reopened());
    FindCommand(uCommandIds::ESP32)->Run();
    // The edit has to be made anew, because the previous answer discarded it.
    uBoardsSubsystem::BoardWindow()->ComboBox1->setCurrentText("ESP32-S3");
    answer = uPrompts::TAnswer::Yes;
    services->CloseCommand(form.get());
    ASSERT_EQ(asked.size(), 3);
    // Index 2 is the third question, after those answered with Cancel and No. Only the beginning
    // is compared, up to the reason for the change.
    EXPECT_TRUE(asked[2].startsWith("The ESP32 configuration has unsaved changes.\r\nDevice profile MCU changed."));
    EXPECT_TRUE(reopened());
    EXPECT_EQ(ProjectManager->ActiveESP32Chip, "ESP32-S3");
    // The answer Yes may change the file, so the old reference no longer applies. The saved bytes
    // must still name both code files, and they are the reference from here on.
    const QByteArray saved = fileBytes(kpr);
    EXPECT_TRUE(saved.contains("lib.kvo") && saved.contains("meadow.kvo"));

    // The other writers: a project switch, the wizard's new project over the
    // open one, and the save on closing the IDE.
    FindCommand(uCommandIds::ESP32)->Run();
    services->CloseCommand(form.get());  // to the same project again
    ASSERT_TRUE(reopened());
    // This takes the new-page branch of RunWizard, which creates "Other" while Meadow is still
    // open. Meadow's file must not receive the new project's content.
    services->NewProject(form.get());
    EXPECT_EQ(ProjectManager->ProjectName, "Other");
    EXPECT_TRUE(fileBytes(kpr) == saved) << fileBytes(kpr).size() << " bytes";
    ASSERT_TRUE(services->OpenProject(kpr));
    FindCommand(uCommandIds::ESP32)->Run();
    // The file opened here was made by the NewProject call above, so that step has to come first.
    ASSERT_TRUE(services->OpenProject(services->NewFolder + "/Other.kpr"));
    EXPECT_TRUE(fileBytes(kpr) == saved) << fileBytes(kpr).size() << " bytes";
    ASSERT_TRUE(services->OpenProject(kpr));
    form->close();
    EXPECT_TRUE(fileBytes(kpr) == saved) << fileBytes(kpr).size() << " bytes";
    // Still the three questions from before: the later closes and switches had no pending edit to
    // ask about.
    EXPECT_TRUE(asked.size() == 3) << asked.join("\n").toStdString();
    uPrompts::SetAskHandler(nullptr);
    // The handler referring to locals is cleared first, then the window goes while its services
    // still exist, and only then are the services and the project manager let go.
    form.reset();
    SetMainServices(nullptr);
    ProjectManager = nullptr;
}

}  // namespace
