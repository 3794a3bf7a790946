// The main window offscreen: start-up in a temporary home, the first show, the
// ribbon in every run state, closing, and the icon lists.
#include "shell/uDataModuleFiles.h"
#include "shell/uOutputLog.h"
#include "shell/uProjectManager.h"
#include "shell/widgets/uAboutForm.h"
#include "shell/widgets/uDataModule.h"
#include "shell/widgets/uExplorerForm.h"
#include "shell/widgets/uMainIDEForm.h"
#include "shell/widgets/uMainServices.h"
#include "shell/widgets/uOutputWin.h"
#include "shell/widgets/uSettingsForm.h"
#include "shell/widgets/uUpdateDialogs.h"
#include "shell/widgets/uWinConfig.h"
#include "shell/uDockLayout.h"
#include "shell/uUpdateChecker.h"
#include "shell/uWindowsVMConfigManager.h"
#include "../run/RunTestSupport.h"

#include <QScreen>
#include <QApplication>
#include <QAction>
#include <QMenu>
#include <QGroupBox>
#include <QAbstractButton>
#include <QCheckBox>
#include <QComboBox>
#include <QDateTime>
#include <QDirIterator>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>
#include <QCloseEvent>
#include <QCoreApplication>
#include <QDialog>
#include <QDockWidget>
#include <QPlainTextEdit>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QToolButton>
#include <QTreeWidget>
#include <csignal>
#include <gtest/gtest.h>

namespace {
// Records what the main window asked of the later parts, in order.
class TRecordingServices : public TMainServices {
public:
    // The list belongs to the fixture and is only pointed to, so it stays readable after the
    // services are gone.
    explicit TRecordingServices(QStringList* calls) : calls(calls) {}
    // Returns what the test chose. The default 0 counts as a cancelled wizard, and 6 leads on to
    // the open dialog.
    int ShowProjectWizard(QWidget*) override {
        *calls << "wizard";
        return WizardResult;
    }
    // Noted with the same word as the project wizard, so the calls don't tell which of the two was
    // asked for.
    int RunWizard(QWidget*, bool, bool) override {
        *calls << "wizard";
        return WizardResult;
    }
    // Notes the last part of the path, since the temporary folder differs from run to run, and
    // then really opens the project.
    bool OpenProject(const QString& path) override {
        *calls << "open " + QFileInfo(path).fileName();
        return TMainServices::OpenProject(path);
    }
    // Stands for a dialog that the user left without choosing.
    bool OpenProjectDialog(QWidget*) override {
        *calls << "open dialog";
        return false;
    }
    // Noted before the real close runs, so the list keeps the order in which things were asked
    // for.
    void CloseProject(bool askSave) override {
        *calls << (askSave ? "close project asking" : "close project");
        TMainServices::CloseProject(askSave);
    }
    bool ConfirmCloseEditors() override {
        *calls << "confirm editors";
        return EditorsMayClose;
    }
    // A plain flag: StopDebugSession notes the call but does not clear it.
    bool DebugSessionActive() override { return Debugging; }
    void StopDebugSession() override { *calls << "stop debug"; }
    // A non-empty answer is enough for the window to offer the native build; the tool that runs is
    // a script the test writes.
    QString FindNativeTool(const QString&) override { return NativeTool ? "kivoaot" : QString(); }
    void StartUpdateCheck(bool manual) override { *calls << (manual ? "manual update" : "update check"); }
    void ShutdownUpdateCheck(int ms) override { *calls << QString("update shutdown %1").arg(ms); }
    // Keeps the title and drops the text, so a check names the question and not its wording.
    bool Confirm(QWidget*, const QString& title, const QString&) override {
        *calls << "ask " + title;
        return Answer;
    }
    void NotBuiltYet(const QString& command) override { *calls << "not built " + command; }

    // The defaults describe a user who cancels the wizard and agrees to everything else, with no
    // debugger and no native tool.
    int WizardResult = 0;
    bool EditorsMayClose = true, Debugging = false, Answer = true, NativeTool = false;
    QStringList* calls;
};

// Keeps the window, the recording services and two temporary folders, one for the program and one
// for the Demo project. The window is not made in SetUp, because tests prepare files or answers
// before start-up reads them.
class MainWindow : public ::testing::Test {
protected:
    void SetUp() override {
        auto s = std::make_unique<TRecordingServices>(&calls);
        // Ownership passes to SetMainServices below, so a plain pointer is kept for changing the
        // answers. It is valid until TearDown.
        services = s.get();
        SetMainServices(std::move(s));
        ASSERT_TRUE(program.isValid() && project.isValid());
        // An empty project: its folders come with its first open.
        QDir(project.path()).mkpath("Demo");
        QFile kpr(project.path() + "/Demo/Demo.kpr");
        ASSERT_TRUE(kpr.open(QIODevice::WriteOnly));
        kpr.write(R"({"projectname":"Demo","nodes":[]})");
    }
    void TearDown() override {
        // The window goes first, while the services that it calls are still in place.
        form.reset();
        SetMainServices(nullptr);
    }
    void create() { form = std::make_unique<TMainIDEForm>(program.path()); }
    // The events are processed after the show because the start-up questions belong to the first
    // show and not to the constructor.
    void firstShow() {
        form->show();
        QCoreApplication::processEvents();
    }
    // Sends the close event directly and returns the window's decision. Nothing is hidden or
    // deleted by this, so a test can try again with other answers.
    bool close() {
        QCloseEvent event;
        QCoreApplication::sendEvent(form.get(), &event);
        return event.isAccepted();
    }
    QString demo() const { return project.path() + "/Demo"; }

    QTemporaryDir program, project;
    QStringList calls;
    TRecordingServices* services = nullptr;
    // Declared last and so destroyed first, before the folders and the list that it works with.
    std::unique_ptr<TMainIDEForm> form;
};
}  // namespace

TEST_F(MainWindow, StartUpMakesFoldersAndSingletonsOnce) {
    // A per-user I2C driver that was edited is kept; the others are copied.
    QDir(program.path()).mkpath("DriversI2C/bme");
    auto write = [](const QString& path, const QByteArray& bytes) {
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
    };
    // The program folder offers two driver files and the user's folder holds one of them with
    // other content. After start-up that one must still read "edited" and the missing one must
    // have been copied.
    write(program.path() + "/DriversI2C/bme/driver.kvo", "factory");
    write(program.path() + "/DriversI2C/bme/new.kvo", "factory");
    const QString userDrivers = uProjectManager::IdeConfigFolder() + "/DriversI2C/bme";
    QDir().mkpath(userDrivers);
    write(userDrivers + "/driver.kvo", "edited");

    // Start-up copies the drivers and makes the folders in here, so everything above had to be on
    // disk before.
    create();
    const QString documents = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    EXPECT_TRUE(documents.startsWith(QDir::homePath()));
    EXPECT_TRUE(QFileInfo(documents + "/KivoProjects").isDir());
    EXPECT_EQ(ProjectManager->ProjectsFolder, documents + "/KivoProjects/");
    EXPECT_TRUE(ProjectManager->ProjectName.isEmpty());
    QFile edited(userDrivers + "/driver.kvo"), copied(userDrivers + "/new.kvo");
    ASSERT_TRUE(edited.open(QIODevice::ReadOnly) && copied.open(QIODevice::ReadOnly));
    EXPECT_EQ(edited.readAll(), "edited");
    EXPECT_EQ(copied.readAll(), "factory");

    EXPECT_EQ(MainIDEForm, form.get());
    ASSERT_NE(OutputWin, nullptr);
    ASSERT_NE(DataModule1, nullptr);
    TOutputWin* output = OutputWin;
    // Asking for a docked form by name returns the one that exists; an unknown name gives null,
    // not a new window.
    EXPECT_EQ(form->CreateDockedForm("OutputWin"), output);
    EXPECT_EQ(form->CreateDockedForm("FormExplorer"), static_cast<QWidget*>(form->ExplorerTree));
    EXPECT_EQ(form->CreateDockedForm("FormNobody"), nullptr);
    const QStringList log = OutputWin->LogText().split('\n');
    ASSERT_GE(log.size(), 3);
    EXPECT_EQ(log[0], QString(69, '-'));
    EXPECT_EQ(log[1].trimmed(), "Output Console");
    // The title is padded to the 69 characters of the dashed line above it.
    EXPECT_EQ(log[1].size(), 69);
    // The Publish pane waits for the native build tool.
    EXPECT_FALSE(form->PublishPane->isVisibleTo(form.get()));
    // The global pointers must be cleared with the window, or the next window would find dangling
    // ones.
    form.reset();
    EXPECT_EQ(MainIDEForm, nullptr);
    EXPECT_EQ(OutputWin, nullptr);
    EXPECT_EQ(ProjectManager, nullptr);
}

TEST_F(MainWindow, WizardCancelledEndsTheProgramWithoutUpdateCheck) {
    create();
    firstShow();
    // The wizard's result is still 0, so the window marks the program as ended. The calls hold no
    // "update check", as that comes after a project has opened.
    EXPECT_TRUE(form->Terminated);
    EXPECT_EQ(calls, (QStringList{"wizard"}));
    // Later shows do not ask again.
    form->hide();
    firstShow();
    EXPECT_EQ(calls, (QStringList{"wizard"}));
}

TEST_F(MainWindow, WizardLoadProjectThatOpensNothingEnds) {
    // This result asks for an existing project. The recorded open dialog returns false, so no
    // project is loaded and the window ends as for a cancel.
    services->WizardResult = 6;
    create();
    firstShow();
    EXPECT_TRUE(form->Terminated);
    EXPECT_EQ(calls, (QStringList{"wizard", "open dialog"}));
}

TEST_F(MainWindow, StartProjectSkipsTheWizard) {
    create();
    // Has to be set between the construction and the first show, which is when it is read.
    form->StartProject = demo();
    firstShow();
    EXPECT_FALSE(form->Terminated);
    // The folder was handed over, so the noted name is "Demo" without an extension. No wizard
    // stands in the list, and the update check follows the project.
    EXPECT_EQ(calls, (QStringList{"open Demo", "update check"}));
    EXPECT_TRUE(form->IsProjectLoaded());
    EXPECT_TRUE(form->Button("SpkLargeButton12")->isEnabled());
}

TEST_F(MainWindow, RibbonFollowsTheRunState) {
    create();
    // The order of the names is the order of the digits in the expected texts; the line number box
    // adds the twelfth digit.
    const char* names[] = {"SpkLargeButton12", "SpkLargeButton13", "SpkLargeButton14", "SpkLargeButton21",
                           "SpkLargeButton22", "SpkLargeButton23", "SpkLargeButton24", "SpkLargeButton26",
                           "SpkLargeButton31", "SpkBtnBuildRun",   "SpkBtnTarget"};
    // Compile Run Stop Debug StepOver StepInto Continue Watch BuildNative Build+Run target, then line numbers.
    // Stop is also on while building: it ends a compile that hangs.
    const char* expected[2][4] = {{"000000010010", "001000010000", "001000000000", "001011110000"},
                                  {"110100011111", "001000010000", "001000000000", "001011110000"}};
    // The pass without a project has to come first, since the project stays open once it is
    // loaded.
    for (int loaded = 0; loaded < 2; ++loaded) {
        if (loaded) {
            ASSERT_TRUE(services->OpenProject(demo()));
        }
        for (int state = 0; state < 4; ++state) {
            form->SetRunState(state);
            // Builds one digit for each button, so a failure shows the whole ribbon at once
            // instead of a single button.
            QString got;
            for (const char* name : names) got += form->Button(name)->isEnabled() ? '1' : '0';
            got += form->SpkChkLineNumbers->isEnabled() ? '1' : '0';
            EXPECT_EQ(got, QString(expected[loaded][state])) << "project " << loaded << " state " << state;
        }
    }
    // The Run button also shows the state by staying pressed while the program runs.
    form->SetRunState(1);
    EXPECT_TRUE(form->Button("SpkLargeButton13")->isChecked());
    form->SetRunState(0);
    EXPECT_FALSE(form->Button("SpkLargeButton13")->isChecked());
    EXPECT_EQ(form->SpkBtnTarget->text(), "Target: Linux");
    EXPECT_EQ(form->SpkBtnBuildRun->text(), "Build + Run");
}

TEST_F(MainWindow, ProjectCommandsAreRefusedWhileBusy) {
    create();
    ASSERT_TRUE(services->OpenProject(demo()));
    QStringList messages;
    uDialogs::SetMessageHandler([&](const QString&, const QString& text, TMsgDlgType) { messages << text; });
    for (int state : {1, 2, 3}) {
        form->SetRunState(state);
        // Opening the project above was noted too; the list must hold what the four clicks cause
        // and nothing else.
        calls.clear();
        for (const char* name : {"SpkLargeButton4", "SpkLargeButton1", "SpkLargeButton2", "SpkLargeButton3"}) {
            form->Button(name)->click();
        }
        EXPECT_TRUE(calls.isEmpty()) << calls.join(", ").toStdString();
        EXPECT_TRUE(form->IsProjectLoaded());
    }
    // Three busy states with four buttons each: every refused click tells the user why.
    EXPECT_EQ(messages.size(), 12);
    form->SetRunState(0);
    calls.clear();
    form->Button("SpkLargeButton3")->click();
    // The same button works once the state is idle, which shows that the state was the reason for
    // the refusal. The wizard comes up after the project has closed.
    EXPECT_EQ(calls, (QStringList{"close project asking", "confirm editors", "wizard"}));
    EXPECT_FALSE(form->IsProjectLoaded());
    // The handler refers to a local list and must be removed before the test returns.
    uDialogs::SetMessageHandler(nullptr);
}

// Three attempts to close, each getting one question further. A refusal has to stop the sequence
// at once, with nothing closed or shut down yet.
TEST_F(MainWindow, ClosingAsksAndShutsDownInOrder) {
    create();
    ASSERT_TRUE(services->OpenProject(demo()));
    services->Debugging = true;
    services->Answer = false;
    calls.clear();
    EXPECT_FALSE(close());
    // The editors are not asked after the first No.
    EXPECT_EQ(calls, (QStringList{"ask Program running"}));

    services->Answer = true;
    services->EditorsMayClose = false;
    calls.clear();
    EXPECT_FALSE(close());
    // The user agreed to end the program, but the editors refused. The debug session must still be
    // running, so "stop debug" is absent.
    EXPECT_EQ(calls, (QStringList{"ask Program running", "confirm editors"}));
    EXPECT_TRUE(form->IsProjectLoaded());

    services->EditorsMayClose = true;
    calls.clear();
    EXPECT_TRUE(close());
    // Work ends from the inside out: the session, then the project, then the update check, which
    // gets up to 20000 ms.
    EXPECT_EQ(calls, (QStringList{"ask Program running", "confirm editors", "stop debug", "close project",
                                  "update shutdown 20000"}));
}

TEST_F(MainWindow, ClosingEndsTheRunningProgram) {
    create();
    // A real process that would outlive the test, so its end must come from closing the window.
    form->Controller().RunWithPause("sleep", {"30"}, {}, true);
    ASSERT_TRUE(form->Controller().IsProgramRunning());
    services->Answer = false;
    EXPECT_FALSE(close());
    // A refused close leaves the program alone.
    EXPECT_TRUE(form->Controller().IsProgramRunning());
    services->Answer = true;
    EXPECT_TRUE(close());
    const qint64 pid = form->Controller().GetProgramProcessId();
    ASSERT_TRUE(WaitUntil([&] { return !form->Controller().IsProgramRunning(); }, 5000));
    // Signal 0 sends nothing and only asks whether the process exists; a result other than 0 means
    // that it is gone.
    EXPECT_NE(::kill(pid_t(pid), 0), 0);
}

TEST_F(MainWindow, IconListsKeepTheirPositions) {
    // No Icons folder at all: every position exists and draws nothing.
    TDataModule1 empty(nullptr, program.path());
    // The lists are addressed by position, so a missing picture must leave an empty entry and not
    // shorten the list.
    ASSERT_EQ(empty.IconList.size(), uDataModuleFiles::IconListFiles().size());
    ASSERT_EQ(empty.IconNodeList.size(), 19);
    EXPECT_EQ(empty.IconList.size(), 21);
    EXPECT_TRUE(empty.IconList[4].toImage().pixelColor(24, 24).alpha() == 0);
    ASSERT_EQ(empty.ImgBreakpointsList.size(), 1);
    // This picture needs no file: it is red in the middle and transparent in the corner.
    EXPECT_EQ(empty.ImgBreakpointsList[0].toImage().pixelColor(8, 8), QColor(255, 0, 0));
    EXPECT_EQ(empty.ImgBreakpointsList[0].toImage().pixelColor(0, 0).alpha(), 0);

    // Icons one folder above the program's folder are found; a broken file
    // is an empty picture at its place.
    QDir(program.path()).mkpath("bin");
    QDir(program.path()).mkpath("Icons");
    QImage red(48, 48, QImage::Format_ARGB32);
    red.fill(Qt::red);
    // This file belongs to position 4 and the broken one below to position 5.
    ASSERT_TRUE(red.save(program.path() + "/Icons/Play_48px.png"));
    QFile broken(program.path() + "/Icons/Stop_48px.png");
    ASSERT_TRUE(broken.open(QIODevice::WriteOnly));
    broken.write("not a picture");
    // Closed before the lists are loaded, so that the bytes are in the file when it is read.
    broken.close();
    // The program folder is now bin, which has no Icons folder, so the search has to go one level
    // up.
    TDataModule1 above(nullptr, program.path() + "/bin");
    EXPECT_EQ(above.IconList[4].toImage().pixelColor(24, 24), QColor(Qt::red));
    EXPECT_EQ(above.IconList[5].toImage().pixelColor(24, 24).alpha(), 0);
    EXPECT_EQ(above.IconList.size(), 21);
}

TEST_F(MainWindow, AboutBoxAndCommandsThatComeLater) {
    create();
    form->Button("SpkLargeButton16")->click();
    auto* about = form->findChild<TAboutForm*>();
    ASSERT_NE(about, nullptr);
    EXPECT_EQ(about->windowTitle(), "About KIVO");
    // The designed size, as much of it as the screen holds.
    EXPECT_EQ(about->width(), 738);
    // The height is a limit rather than a fixed value, because a low screen makes the box shorter.
    EXPECT_LE(about->height(), 838);
    EXPECT_TRUE(about->screen()->availableGeometry().contains(about->frameGeometry()));
    // One version: the about box's, the update check's and the wizard's.
    EXPECT_EQ(uUpdateChecker::IdeVersion(), "0.9.9");
    // The version is looked for in the labels that the user sees, not in a member of the form.
    QStringList texts;
    for (QLabel* label : about->findChildren<QLabel*>()) texts << label->text();
    EXPECT_TRUE(texts.contains("Version 0.9.9")) << texts.join(" | ").toStdString();
    form->Button("SpkLargeButton16")->click();
    // The second click shows the box that exists and makes no second one.
    EXPECT_EQ(form->findChildren<TAboutForm*>().size(), 1);
    calls.clear();
    form->Button("SpkLargeButton6")->click();
    form->Button("SpkLargeButton29")->click();
    // The first button belongs to a command that is passed to NotBuiltYet; the second starts the
    // update check as a manual one.
    EXPECT_EQ(calls, (QStringList{"not built Code", "manual update"}));
    // Settings and the AI chip show the one settings dialog, modeless.
    form->Button("SpkLargeButton15")->click();
    ASSERT_NE(FormSettings, nullptr);
    // The global pointer and the window's own member must name the same dialog.
    EXPECT_EQ(FormSettings, form->Settings);
    EXPECT_TRUE(FormSettings->isVisible());
    EXPECT_FALSE(FormSettings->isModal());
}

TEST_F(MainWindow, LogGrowsItsDockOnlyWhenDocked) {
    create();
    firstShow();
    QPlainTextEdit* log = OutputWin->LogControl();
    // Measured once the lines logged at start are laid out (a long one
    // brings the horizontal scroll bar).
    QCoreApplication::processEvents();
    // The height of the viewport is compared, not that of the dock, because it is the part in
    // which lines are visible.
    const int before = log->viewport()->height();
    OutputWin->EnsureLogLinesVisible(2);  // tall enough already
    // A resized dock gets its new geometry through events, so they are processed before each
    // measurement.
    QCoreApplication::processEvents();
    EXPECT_EQ(log->viewport()->height(), before);
    OutputWin->EnsureLogLinesVisible(20);
    QCoreApplication::processEvents();
    EXPECT_GT(log->viewport()->height(), before);
    // A floating window has a size that the user gave it, and asking for more lines must leave it
    // alone.
    form->OutputDock->setFloating(true);
    QCoreApplication::processEvents();
    const int floating = log->viewport()->height();
    OutputWin->EnsureLogLinesVisible(30);
    QCoreApplication::processEvents();
    EXPECT_EQ(log->viewport()->height(), floating);
}

TEST_F(MainWindow, AFloatingWindowThatClosesGivesTheFocusBackToTheIde) {
    create();
    firstShow();
    QDockWidget* dock = form->OutputDock;
    dock->setFloating(true);
    dock->show();
    // Activation is a request to the window system and takes effect later, so the loop below waits
    // for it, up to 2 seconds.
    dock->activateWindow();
    QElapsedTimer waited;
    waited.start();
    while (!dock->isActiveWindow() && waited.elapsed() < 2000) QCoreApplication::processEvents();
    // Without this the last check could pass although the main window had never lost the focus.
    ASSERT_TRUE(dock->isActiveWindow());
    // Nothing of the IDE is active once the floating window has gone.
    dock->close();
    QCoreApplication::processEvents();
    waited.restart();
    while (!form->isActiveWindow() && waited.elapsed() < 2000) QCoreApplication::processEvents();
    EXPECT_TRUE(form->isActiveWindow());
}

namespace {
// The window on the Demo project, its main file given, with the real
// KivoCompiler and KivoVM.
class MainWindowBuild : public MainWindow {
protected:
    // Has to run first in each test of this class. The source is on disk before the window exists,
    // the project opens through the first show, and only then can the file be added and the two
    // programs be set, as the project manager comes with the window.
    void openDemo(const QByteArray& source) {
        QDir(demo()).mkpath("Code");
        writeMain(source);
        create();
        form->StartProject = demo();
        firstShow();
        ASSERT_TRUE(form->IsProjectLoaded());
        // The project file lists no nodes, so the folders have to be made before Code can be
        // found.
        ProjectManager->EnsureRequiredFolders();
        TProjectNode* code = ProjectManager->FindFolderByName("Code");
        ASSERT_NE(code, nullptr);
        TProjectNode* main = ProjectManager->AddCodeFile(demo() + "/Code/main.kvo", code->ID);
        ASSERT_NE(main, nullptr);
        // A build needs to know the main file. Its name is held with a backslash here, while shown
        // texts must use slashes, as a later test checks.
        ProjectManager->MainFileID = main->ID;
        ProjectManager->MainFileName = "Code\\main.kvo";
        ProjectManager->PathCompiler = KIVO_COMPILER_BINARY;
        ProjectManager->PathVM = KIVO_VM_BINARY;
        form->Controller().StopGraceMs = 200;
    }
    // Pictures enough that the resource build is still running when the
    // test acts on it.
    void addPictures(int count) {
        // Needs the project of openDemo, whose required folders include this one.
        TProjectNode* images = ProjectManager->FindFolderByName("Images");
        ASSERT_NE(images, nullptr);
        QImage picture(96, 96, QImage::Format_ARGB32);
        for (int i = 0; i < count; ++i) {
            // Steps of 37 around the colour circle of 360 don't repeat within the first 360
            // pictures, so the files differ from one another.
            picture.fill(QColor::fromHsv((i * 37) % 360, 200, 200));
            const QString file = demo() + QString("/Images/picture%1.png").arg(i);
            ASSERT_TRUE(picture.save(file));
            ASSERT_NE(ProjectManager->AddImageFile(file, images->ID), nullptr);
        }
    }
    // An executable shell script in the program folder.
    QString script(const QString& name, const QByteArray& body) {
        const QString path = program.path() + "/" + name;
        // The name may hold folders, as in "aot/bin/kivoaot".
        QDir().mkpath(QFileInfo(path).absolutePath());
        QFile f(path);
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("#!/bin/sh\n" + body);
        // The text must be in the file, and the file closed for writing, before anything tries to
        // run it.
        f.close();
        f.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
        return path;
    }
    // Returns 0 while the file is missing or empty, so a test can wait for a value above 0.
    pid_t readPid(const QString& name) const {
        QFile f(program.path() + "/" + name);
        return f.open(QIODevice::ReadOnly) ? pid_t(f.readAll().trimmed().toLongLong()) : 0;
    }
    // Ended: no such process, or a zombie nobody reaped yet.
    static bool gone(pid_t pid) {
        // A process that was killed but not yet collected by its parent still answers signal 0, so
        // its state is read from /proc as well.
        return WaitUntil([pid] {
            if (::kill(pid, 0) != 0) return true;
            QFile stat(QString("/proc/%1/stat").arg(pid));
            if (!stat.open(QIODevice::ReadOnly)) return true;
            const QByteArray text = stat.readAll();
            // The name in parentheses may itself hold spaces or brackets, so the search is for the
            // last one. The state follows one space later: in "123 (sh) Z" the bracket is at 7 and
            // the state at 9.
            const qsizetype paren = text.lastIndexOf(')');
            return paren >= 0 && text.mid(paren + 2, 1) == "Z";
        }, 10000);
    }
    void writeMain(const QByteArray& source) {
        // The Code folder must exist; openDemo makes it before the first call. The file is closed
        // at the end of the function, so a build started next reads the full text.
        QFile f(demo() + "/Code/main.kvo");
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(source);
    }
    QString log() const {
        // Lines may still wait in the output window's buffer; without the flush a check could miss
        // what has just been logged.
        OutputWin->Flush();
        return OutputWin->LogText();
    }
    // Searches the log from the start of the window, so a text that an earlier run has logged
    // matches at once. Tests that run twice use a new text for the second run.
    bool waitFor(const QString& text) { return WaitUntil([&] { return log().contains(text); }); }
    // Returns at once if the state is idle already, so it relies on the click before it having
    // changed the state.
    bool waitIdle() { return WaitUntil([&] { return form->RunState == rsIdle; }); }
    QToolButton* button(const char* name) const { return form->Button(name); }
};

// Prints one line, which shows that it runs, and then loops until it is stopped.
const QByteArray LoopingProgram = "println(\"started\");\nwhile (true)\n  pause(20);\nend\n";
}  // namespace

TEST_F(MainWindowBuild, RibbonCompilesRunsAndStopsTheProgram) {
    openDemo(LoopingProgram);
    QToolButton *compile = button("SpkLargeButton12"), *run = button("SpkLargeButton13"),
                *stop = button("SpkLargeButton14");
    compile->click();
    // Building: Compile looks pressed and nothing else of the run may start.
    EXPECT_EQ(form->RunState, rsBuilding);
    EXPECT_TRUE(compile->isChecked());
    EXPECT_FALSE(compile->isEnabled() || run->isEnabled());
    ASSERT_TRUE(waitIdle()) << log().toStdString();
    EXPECT_TRUE(log().contains("[Build completed successfully in ")) << log().toStdString();
    EXPECT_TRUE(QFileInfo::exists(demo() + "/Build/Flash/main.kxr"));
    // The build also tells the window which program it made; Run uses that name next.
    EXPECT_EQ(form->OutputName(), "main.kxr");
    EXPECT_FALSE(compile->isChecked());
    EXPECT_TRUE(run->isEnabled() && !stop->isEnabled());

    run->click();
    EXPECT_EQ(form->RunState, rsRunning);
    EXPECT_TRUE(run->isChecked());
    EXPECT_TRUE(stop->isEnabled());
    EXPECT_FALSE(compile->isEnabled() || run->isEnabled());
    ASSERT_TRUE(waitFor("  started")) << log().toStdString();
    // Nothing has changed since the build, so Run starts the program as it is.
    EXPECT_FALSE(log().contains("Compiling first"));
    EXPECT_TRUE(QFileInfo::exists(demo() + "/Build/Flash/boot.cfg"));
    stop->click();
    ASSERT_TRUE(WaitUntil([&] { return !form->Controller().IsProgramRunning(); }, 5000));
    // Stopping must be reported as such, and the buttons must return to the idle state for the
    // next run.
    EXPECT_TRUE(log().contains("[KIVO program stopped]"));
    EXPECT_EQ(form->RunState, rsIdle);
    EXPECT_TRUE(run->isEnabled() && !stop->isEnabled() && !run->isChecked());

    // Code newer than the program: Run compiles first, then runs.
    writeMain("println(\"second\");\nwhile (true)\n  pause(20);\nend\n");
    QFile program(demo() + "/Build/Flash/main.kxr");
    // Changing the time needs an open file, and ReadWrite keeps its content where WriteOnly would
    // empty it. The local name hides the fixture's program folder until the end of the test.
    ASSERT_TRUE(program.open(QIODevice::ReadWrite));
    // Moving the program's time back by 10 seconds makes the source clearly newer, without a wait
    // and whatever the resolution of file times.
    ASSERT_TRUE(program.setFileTime(QDateTime::currentDateTime().addSecs(-10), QFileDevice::FileModificationTime));
    program.close();
    run->click();
    EXPECT_TRUE(log().contains("The code has changed since the last build. Compiling first..."));
    ASSERT_TRUE(waitFor("  second")) << log().toStdString();
    EXPECT_EQ(form->RunState, rsRunning);
    stop->click();
    ASSERT_TRUE(WaitUntil([&] { return !form->Controller().IsProgramRunning(); }, 5000));
}

TEST_F(MainWindowBuild, TheOutputFieldNamesTheProgramThatRunStarts) {
    openDemo("println(\"main program\");\n");
    // The window holds the explorer as a plain widget, so it is cast to reach the output field.
    auto* explorer = qobject_cast<TFormExplorer*>(form->ExplorerTree);
    ASSERT_NE(explorer, nullptr);
    button("SpkLargeButton12")->click();
    ASSERT_TRUE(waitIdle()) << log().toStdString();
    // The field is filled by the build, not by hand.
    EXPECT_EQ(explorer->edOuputKivo->text(), "main.kxr");
    EXPECT_FALSE(form->Controller().IsRebuildNeeded());

    // Emptied by hand: a rebuild is needed, and Run compiles before it runs.
    explorer->edOuputKivo->clear();
    EXPECT_TRUE(form->Controller().IsRebuildNeeded());
    // The compile is started by Run, and the program follows on its own, without a second click.
    button("SpkLargeButton13")->click();
    EXPECT_TRUE(log().contains("No output file specified. Compiling main project first...")) << log().toStdString();
    ASSERT_TRUE(waitFor("  main program")) << log().toStdString();
    ASSERT_TRUE(waitIdle());
    // The compile on the way has filled the emptied field again.
    EXPECT_EQ(explorer->edOuputKivo->text(), "main.kxr");

    // A name typed there is the program Run starts.
    ASSERT_TRUE(QFile::copy(demo() + "/Build/Flash/main.kxr", demo() + "/Build/Flash/other.kxr"));
    ProjectManager->PathVM = script("vm", "echo Checksum verified successfully\necho \"ran $1\"\n");
    explorer->edOuputKivo->setText("other.kxr");
    button("SpkLargeButton13")->click();
    ASSERT_TRUE(waitFor("  ran " + demo() + "/Build/Flash/other.kxr")) << log().toStdString();
    ASSERT_TRUE(waitIdle());
    // The earlier message reads "Compiling main project first" and doesn't match this text, so the
    // check speaks for the run by typed name.
    EXPECT_FALSE(log().contains("Compiling first"));
}

TEST_F(MainWindowBuild, ShownTextsNameThisHostAndShowPathsWithSlashes) {
    QFile hello(KIVO_EXAMPLES "/hello/main.kvo");
    ASSERT_TRUE(hello.open(QIODevice::ReadOnly));
    openDemo(hello.readAll());
    QStringList messages;
    // Keeps captions and texts alike, since both are shown to the user.
    uDialogs::SetMessageHandler([&](const QString& caption, const QString& text, TMsgDlgType) {
        messages << caption << text;
    });
    // Open, compile, run: the log of a first session.
    button("SpkLargeButton12")->click();
    ASSERT_TRUE(waitIdle()) << log().toStdString();
    button("SpkLargeButton13")->click();
    ASSERT_TRUE(waitFor("  Counting: 3")) << log().toStdString();
    ASSERT_TRUE(waitIdle());

    // Everything the user can read is collected in one list: widgets, menus, dialogs and messages.
    // The list is searched once at the end, so a new window needs just one more sweep.
    QStringList shown;
    auto sweep = [&](QWidget* root) {
        // A window that was not made is passed over; the checks further down make sure that the
        // important ones were there.
        if (!root) return;
        shown << root->windowTitle();
        // Goes through the children at every depth. Which text a widget has depends on its type,
        // so each type is tried in turn.
        for (QWidget* w : root->findChildren<QWidget*>()) {
            shown << w->toolTip() << w->windowTitle();
            if (auto* b = qobject_cast<QAbstractButton*>(w)) shown << b->text();
            if (auto* l = qobject_cast<QLabel*>(w)) shown << l->text();
            if (auto* e = qobject_cast<QLineEdit*>(w)) shown << e->text();
            if (auto* g = qobject_cast<QGroupBox*>(w)) shown << g->title();
            if (auto* d = qobject_cast<QDockWidget*>(w)) shown << d->windowTitle();
        }
    };
    sweep(form.get());  // the ribbon, the explorer, the docks
    // Every menu and context menu the window holds (the explorer's too).
    for (QMenu* menu : form->findChildren<QMenu*>()) {
        shown << menu->title();
        for (QAction* a : menu->actions()) shown << a->text() << a->toolTip();
    }
    // The handler that runs before the target menu appears is called by hand, because the menu is
    // read here without being opened.
    form->TargetPopupMenuPopup();
    for (QAction* a : form->TargetPopupMenu->actions()) shown << a->text() << a->toolTip();
    sweep(form->Settings);
    form->Button("SpkLargeButton25")->click();
    ASSERT_FALSE(form->FormWindowsCfg.isNull());
    sweep(form->FormWindowsCfg);
    // Saving brings up the message that one of the checks below looks for.
    form->FormWindowsCfg->findChild<QPushButton*>("btSaveConfig")->click();
    form->Button("SpkLargeButton16")->click();
    sweep(form->findChild<TAboutForm*>());
    shown << messages;
    uDialogs::SetMessageHandler(nullptr);
    // These checks show that the sweeps reached the ribbon, the tools window and the messages. An
    // empty collection would otherwise pass the search for wrong words.
    EXPECT_TRUE(shown.contains("Target: Linux")) << shown.join(" | ").toStdString();
    EXPECT_TRUE(shown.contains("Linux Tools"));
    EXPECT_TRUE(shown.contains("Linux VM configuration saved."));

    const QStringList art = uOutputLog::TitleArtLines();
    QStringList lines = log().split('\n');
    lines << shown;
    // The lines of the title art are a drawing, not text, and are left out of the search.
    lines.removeIf([&art](const QString& line) { return art.contains(line); });
    EXPECT_TRUE(shown.contains("Open in File Manager")) << shown.join(" | ").toStdString();
    // Returns the offending lines themselves, so the failure message shows where to look.
    const QStringList found = HostWordsIn(lines);
    EXPECT_TRUE(found.isEmpty()) << found.join("\n").toStdString();
}

TEST_F(MainWindowBuild, StopEndsACompileThatHangs) {
    openDemo("println(1);\n");
    // The script replaces its shell with sleep, so the process that was started is the one that
    // hangs.
    ProjectManager->PathCompiler = script("hanging-compiler", "exec sleep 30\n");
    button("SpkLargeButton12")->click();
    ASSERT_EQ(form->RunState, rsBuilding);
    // Stop has to be available during a build, as it is the way out of this one.
    ASSERT_TRUE(button("SpkLargeButton14")->isEnabled());
    button("SpkLargeButton14")->click();
    ASSERT_TRUE(waitIdle()) << log().toStdString();
    EXPECT_TRUE(log().contains("The build was cancelled")) << log().toStdString();
    // The click must be taken as stopping the build, not as stopping a program that isn't running.
    EXPECT_FALSE(log().contains("The program is already stopped."));
    // The window and its controller each report a state, and both must be idle again.
    EXPECT_EQ(form->Controller().RunState(), rsIdle);
}

TEST_F(MainWindowBuild, ClosingCancelsACompileThatHangs) {
    openDemo("println(1);\n");
    // The shell writes its own process id and then becomes sleep under that same id, so the file
    // names the process that has to end.
    ProjectManager->PathCompiler = script("hanging-compiler", "echo $$ > '" + program.path().toUtf8() + "/compiler.pid'\nexec sleep 300\n");
    button("SpkLargeButton12")->click();
    ASSERT_EQ(form->RunState, rsBuilding);
    // The close must come after the compiler has started; before that there would be no process to
    // check.
    ASSERT_TRUE(WaitUntil([&] { return readPid("compiler.pid") > 0; }));
    const pid_t compiler = readPid("compiler.pid");
    // A hanging compiler is cancelled on the spot, so the first close is accepted, unlike a close
    // during the resource build.
    EXPECT_TRUE(close());
    EXPECT_TRUE(gone(compiler));
}

TEST_F(MainWindowBuild, ClosingEndsTheNativeToolAndWhatItStarted) {
    // Set before the window is made, so that it finds the tool at start-up.
    services->NativeTool = true;
    openDemo("println(1);\n");
    ProjectManager->IdeFolder = program.path() + "/";
    // A tool that ignores SIGTERM, with a child that ignores it too.
    script("aot/bin/kivoaot", "trap '' TERM\necho $$ > ../../tool.pid\nsleep 300 &\necho $! > ../../child.pid\n"
                              "echo tool waits\nwait\n");
    button("SpkLargeButton31")->click();
    // The script prints this after writing both ids, so the files are complete once the line is in
    // the log.
    ASSERT_TRUE(waitFor("[NATIVE] tool waits")) << log().toStdString();
    const pid_t tool = readPid("tool.pid"), child = readPid("child.pid");
    ASSERT_GT(tool, 0);
    ASSERT_GT(child, 0);
    EXPECT_TRUE(close());
    // Measures the destruction of the window alone; the close has been accepted before.
    QElapsedTimer clock;
    clock.start();
    form.reset();
    EXPECT_LT(clock.elapsed(), 10000);  // the destructor does not wait for the tool
    EXPECT_TRUE(gone(tool));
    // The child was not started by the IDE itself, so this shows that the tool's descendants are
    // ended too.
    EXPECT_TRUE(gone(child));
}

TEST_F(MainWindowBuild, StopDuringTheResourceBuildEndsItBeforeTheCompile) {
    openDemo("println(1);\n");
    // Forty pictures keep the resource build busy long enough for the click on Stop to find it
    // running.
    addPictures(40);
    button("SpkLargeButton12")->click();
    // The resource build runs on its worker; the window answers meanwhile.
    EXPECT_TRUE(form->Controller().ResourceBuilding());
    button("SpkLargeButton14")->click();
    ASSERT_TRUE(waitIdle());
    EXPECT_TRUE(log().contains("Resource Builder Completion: CANCELLED")) << log().toStdString();
    EXPECT_TRUE(log().contains("[BUILD ABORTED] The build was cancelled: the resource build was stopped."));
    // The compile is the step after the resources; a stopped resource build must not lead on to
    // it, and no program file may appear.
    EXPECT_FALSE(log().contains("[COMPILE] Input:"));
    EXPECT_FALSE(log().contains("The program is already stopped."));
    EXPECT_FALSE(QFileInfo::exists(demo() + "/Build/Flash/main.kxr"));
    // The next build is not cancelled by the old request.
    button("SpkLargeButton12")->click();
    ASSERT_TRUE(waitIdle());
    // This line can only come from the second build, because the first one ended as cancelled.
    EXPECT_TRUE(log().contains("Resource Builder Completion: Success"));
    EXPECT_TRUE(QFileInfo::exists(demo() + "/Build/Flash/main.kxr"));
}

// Every picture the build left in Build/Flash is whole, and no temporary file is left.
static void expectFlashWhole(const QString& flash) {
    // Hidden files and subfolders are included, so a temporary file with a leading dot is seen as
    // well.
    QDirIterator it(flash, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString file = it.next();
        const QString suffix = QFileInfo(file).suffix();
        EXPECT_TRUE(suffix == "bmp" || suffix == "txt" || suffix == "json" || suffix == "pal") << file.toStdString();
        if (suffix == "bmp") {
            // The size is the one that addPictures gives to its pictures. Reading the image back
            // shows that its header was written.
            EXPECT_EQ(QImage(file).size(), QSize(96, 96)) << file.toStdString();
        }
    }
}

TEST_F(MainWindowBuild, ClosingTheProjectOrTheIdeDuringALongResourceBuild) {
    openDemo("println(1);\n");
    addPictures(200);
    const QString flash = demo() + "/Build/Flash";
    // The Close command waits for the build; the AI tools' close stops it first.
    button("SpkLargeButton12")->click();
    ASSERT_TRUE(form->Controller().ResourceBuilding());
    button("SpkLargeButton3")->click();
    // The click was refused because of the running build, so the project is still there.
    EXPECT_TRUE(form->IsProjectLoaded());
    form->CloseProjectNoPrompt();
    // This way of closing doesn't wait for an answer: the project is gone when the call returns,
    // although the build has just been running.
    EXPECT_FALSE(form->IsProjectLoaded());
    ASSERT_TRUE(waitIdle());
    expectFlashWhole(flash);

    // Closing the window waits for the build's answer, then closes.
    ASSERT_TRUE(services->OpenProject(demo()));
    // The compiler path is given again for the project that was just reopened.
    ProjectManager->PathCompiler = KIVO_COMPILER_BINARY;
    form->Controller().CompileProject();
    ASSERT_TRUE(form->Controller().ResourceBuilding());
    // The first attempt is refused while the worker still runs.
    EXPECT_FALSE(close());
    ASSERT_TRUE(WaitUntil([&] { return calls.contains("close project"); })) << calls.join(", ").toStdString();
    expectFlashWhole(flash);

    // And the window going away while the build runs takes the build with it.
    form.reset();
    create();
    ASSERT_TRUE(services->OpenProject(demo()));
    form->Controller().CompileProject();
    ASSERT_TRUE(form->Controller().ResourceBuilding());
    form.reset();
    // Lets through what the worker may have queued. Nothing of it may reach the window that has
    // been destroyed.
    QCoreApplication::processEvents();
    expectFlashWhole(flash);
}

TEST_F(MainWindowBuild, CloseAndDeleteDuringTheResourceBuildWaitForIt) {
    openDemo("println(1);\n");
    addPictures(40);
    // The id is kept because the node has to be looked up again after the attempts to delete it.
    const std::int32_t mainId = ProjectManager->MainFileID;
    QString deleteError;
    calls.clear();
    button("SpkLargeButton12")->click();
    ASSERT_TRUE(form->Controller().ResourceBuilding());
    // The answer is kept and checked further down, so that the close and the two deletions follow
    // one another while the build is running.
    const bool closed = close();
    FormExplorer->Commands.SelectedId = mainId;
    // Two ways to delete the main file: the command reports its refusal in the log, the direct
    // call through its error text. Both must leave the node and the file in place.
    FormExplorer->Commands.DeleteSelected();
    FormExplorer->Commands.DeleteNodeToRecycleBin(ProjectManager->FindNodeById(mainId), deleteError);
    EXPECT_FALSE(closed);
    ASSERT_NE(ProjectManager->FindNodeById(mainId), nullptr);
    EXPECT_TRUE(QFileInfo::exists(demo() + "/Code/main.kvo"));
    EXPECT_TRUE(log().contains("KIVO IDE: Stop the running program, build or debug session first.")) << log().toStdString();
    EXPECT_EQ(deleteError, "Stop the running program, build or debug session first.");
    EXPECT_FALSE(calls.contains("close project"));
    // Once the build has unwound, the window closes as usual.
    ASSERT_TRUE(WaitUntil([&] { return calls.contains("close project"); })) << calls.join(", ").toStdString();
    // The build was cancelled by the request to close and did not run to its end.
    EXPECT_TRUE(log().contains("Resource Builder Completion: CANCELLED")) << log().toStdString();
    EXPECT_EQ(form->RunState, rsIdle);
}

TEST_F(MainWindowBuild, DebugCompilesAndStepsNeedASession) {
    openDemo("println(1);\n");
    button("SpkLargeButton21")->click();
    // Debug builds first, which the next check confirms, and the debugger then reports that it
    // could not start. The run state must still come back to idle.
    ASSERT_TRUE(waitFor("[Error starting the debugger]")) << log().toStdString();
    EXPECT_TRUE(log().contains("[Building before debug...]"));
    ASSERT_TRUE(waitIdle());
    // Without a session Continue says so and the steps do nothing.
    form->Continue();
    form->StepOver();
    // Continue answers with a message, while a step without a session stays silent.
    EXPECT_TRUE(log().contains("[No active debug session]"));
    EXPECT_FALSE(log().contains("[Step Over"));
}

TEST_F(MainWindowBuild, BuildNativeRunsTheToolAfterTheCompile) {
    // The Publish pane depends on the tool being found, so this is set before the window is made.
    services->NativeTool = true;
    openDemo("println(1);\n");
    EXPECT_FALSE(form->PublishPane->isHidden());
    ProjectManager->IdeFolder = program.path() + "/";
    // The second of sleep leaves time to look at the window while the tool runs, and the exit code
    // 3 makes the tool count as failed.
    script("aot/bin/kivoaot", "echo \"tool ran with $1\"\nsleep 1\nexit 3\n");

    button("SpkLargeButton31")->click();
    // While the tool runs the IDE is busy and nothing stops it.
    ASSERT_TRUE(waitFor("tool ran with")) << log().toStdString();
    EXPECT_EQ(form->RunState, rsBuilding);
    // The state is the same as in a compile, but here Stop is off: the native tool can't be
    // stopped by the button.
    EXPECT_FALSE(button("SpkLargeButton14")->isEnabled());
    EXPECT_TRUE(form->Controller().IsBusy());
    ASSERT_TRUE(waitFor("[NATIVE] The native executable could not be generated.")) << log().toStdString();
    // One copy of the log is used for both positions, so they can be compared. The title must come
    // after the build's success, as the tool works on the finished main.kxr.
    const QString text = log();
    const qsizetype built = text.indexOf("[Build completed successfully in ");
    const qsizetype title = text.indexOf("[NATIVE] === GENERATING NATIVE EXECUTABLE ===");
    ASSERT_GE(built, 0);
    EXPECT_GT(title, built);
    EXPECT_TRUE(text.contains("tool ran with " + demo() + "/Build/Flash/main.kxr")) << text.toStdString();
    ASSERT_TRUE(waitIdle());
    // A failed tool must not leave the window busy; another attempt has to be possible.
    EXPECT_TRUE(button("SpkLargeButton31")->isEnabled());
    EXPECT_EQ(form->Controller().RunState(), rsIdle);

    // A failed compile has no native follow-up.
    writeMain("var = ;\n");
    const qsizetype before = log().count("GENERATING NATIVE");
    form->SpkBtnBuildRun->click();
    ASSERT_TRUE(waitFor("[Cannot generate the native executable: build failed]")) << log().toStdString();
    ASSERT_TRUE(waitIdle());
    // The title was logged once by the first build, so the count is compared instead of searching
    // for the text.
    EXPECT_EQ(log().count("GENERATING NATIVE"), before);
}

TEST_F(MainWindow, LayoutIsSavedOnlyOnRequestAndRestoredAtStart) {
    create();
    // Qt identifies a dock by its object name when it saves and restores a layout; a dock without
    // one would not come back to its place.
    for (QDockWidget* d : form->findChildren<QDockWidget*>()) EXPECT_FALSE(d->objectName().isEmpty());
    ASSERT_NE(form->Settings, nullptr);
    // The dock is moved before saving, so a restored layout can be told from the default one.
    form->addDockWidget(Qt::RightDockWidgetArea, form->OutputDock);
    form->Settings->btSaveLayout->click();
    EXPECT_TRUE(QFileInfo(uDockLayout::LayoutFile()).isFile());
    form->Settings->edKivoVMPath->setText(KIVO_VM_BINARY);
    // The layout and the paths are saved by different buttons, so both are pressed.
    form->Settings->btSaveConfig->click();
    // Closing saves nothing.
    form->addDockWidget(Qt::BottomDockWidgetArea, form->OutputDock);
    EXPECT_TRUE(close());
    // The first window has to be gone before the second is made, as the two would share the global
    // pointers.
    form.reset();

    create();
    // The second window has read the layout and the settings from their files, since nothing else
    // is carried over.
    EXPECT_EQ(form->dockWidgetArea(form->OutputDock), Qt::RightDockWidgetArea);
    EXPECT_EQ(ProjectManager->PathVM, KIVO_VM_BINARY);
    EXPECT_EQ(form->Settings->edKivoVMPath->text(), KIVO_VM_BINARY);
}

TEST_F(MainWindow, WindowsSettingsOpenDockedAndFollowTheProject) {
    {
        // Writes the settings into the project's folder before the window opens the project, as a
        // former session would have done.
        TWindowsVMConfigManager saved;
        saved.DevID = "dev-42";
        saved.Save(demo());
    }
    create();
    form->StartProject = demo();
    firstShow();
    // Opening the project loaded its settings.
    EXPECT_EQ(form->Controller().WindowsConfig.DevID, "dev-42");
    form->Button("SpkLargeButton25")->click();
    // This kind of pointer turns null when the window is deleted, which is how its removal is
    // noticed below.
    QPointer<TFormWindowsCfg> first = form->FormWindowsCfg;
    ASSERT_FALSE(first.isNull());
    EXPECT_EQ(first->EditDevID->text(), "dev-42");
    // The form is known by its name as well, and the request returns the open one.
    EXPECT_EQ(form->CreateDockedForm("FormWindowsCfg"), first.data());
    ASSERT_NE(form->WindowsCfgDock, nullptr);
    EXPECT_EQ(form->WindowsCfgDock->objectName(), "FormWindowsCfgDock");
    EXPECT_EQ(form->WindowsCfgDock->widget(), first.data());
    form->Button("SpkLargeButton25")->click();
    // A second click shows the same window, so edits in it are not lost to a new copy.
    EXPECT_EQ(form->FormWindowsCfg, first);
    // Closing the project drops the window that edited its settings, and
    // none opens without a project (nothing would say where to save).
    form->Button("SpkLargeButton3")->click();
    // The window is deleted with the project and not just hidden, so it can't write old settings
    // into another project.
    EXPECT_TRUE(first.isNull());
    QStringList messages;
    uDialogs::SetMessageHandler([&](const QString& caption, const QString&, TMsgDlgType) { messages << caption; });
    form->Button("SpkLargeButton25")->click();
    uDialogs::SetMessageHandler(nullptr);
    // The message's caption is compared here, and no window may have been made.
    EXPECT_EQ(messages, (QStringList{"No project loaded"}));
    EXPECT_TRUE(form->FormWindowsCfg.isNull());
}

namespace {
// Answers each update dialog that opens with the next caption, noting what it showed.
struct TDialogAnswers {
    // Captions is used up from the front, one entry for each dialog. Seen gets one line for each
    // dialog in the same order.
    QStringList Captions, Seen;
    QWidget* Parent = nullptr;
    QTimer timer;
    // The call that opens a dialog doesn't return until the dialog closes. The timer still fires
    // in the dialog's own event loop, so this is where an answer can be given.
    TDialogAnswers() {
        timer.setInterval(5);
        QObject::connect(&timer, &QTimer::timeout, [this] {
            auto* dialog = qobject_cast<TUpdateTaskDialog*>(QApplication::activeModalWidget());
            // Does nothing between dialogs. It also does nothing once the captions are used up, so
            // a test must give as many as it expects dialogs.
            if (!dialog || Captions.isEmpty()) return;
            QStringList buttons;
            QPushButton* pick = nullptr;
            for (QPushButton* b : dialog->findChildren<QPushButton*>()) {
                // The star marks the default button, so its choice is checked along with the
                // captions.
                buttons << b->text() + (b->isDefault() ? "*" : "");
                if (b->text() == Captions.first()) pick = b;
            }
            Seen << dialog->windowTitle() + " | " + dialog->TitleLabel->text() + " | " + dialog->TextLabel->text() +
                        " | " + buttons.join(",");
            Parent = dialog->parentWidget();
            // Removed before the click, because the click can lead to the next dialog, which must
            // find the next caption.
            Captions.removeFirst();
            // If no button has the caption, the entry is used up all the same and the next tick
            // tries the following one on the same dialog.
            if (pick) pick->click();
        });
        timer.start();
    }
};
}  // namespace

TEST_F(MainWindow, UpdateAndNoticeDialogsShowTheCheckersResult) {
    // An earlier test's cancelled wizard quit the application, which ends
    // every later modal loop at once; a run of the main loop clears that.
    QTimer::singleShot(0, qApp, [] { QCoreApplication::exit(0); });
    QCoreApplication::exec();
    create();
    TUpdateManifest manifest;
    // Far above the IDE's own version, so the manifest always counts as an update.
    manifest.Version = "99.0.0";
    manifest.Changelog = "Faster <b>";
    manifest.NotesUrl = "https://kivo.example/notes";
    TUpdateMessage notice;
    notice.Id = "n1";
    notice.Title = "Maintenance";
    notice.Text = "Servers sleep on Sunday.";
    manifest.Messages.push_back(notice);
    QString current;
    int major, minor, build;
    // The running version is read from the checker, so the text expected below follows it.
    uUpdateChecker::GetFileVersion(current, major, minor, build);

    TDialogAnswers answers;
    // The update dialog comes first and the notice second, which is the order of the answers.
    answers.Captions = {"Skip this version", "Close"};
    // Returns when both dialogs have been answered; false stands for an automatic check.
    uUpdateChecker::HandleManifest(manifest, false);
    ASSERT_EQ(answers.Seen.size(), 2);
    // The opening bracket of the changelog is shown as a similar character, so the label can't
    // take "<b>" for markup.
    EXPECT_EQ(answers.Seen[0], "KIVO IDE | KIVO IDE 99.0.0 is available | You have KIVO IDE " + current +
                                   ".\n\nFaster \u2039b> | Download*,Remind me later,Skip this version");
    EXPECT_EQ(answers.Seen[1], "KIVO IDE | Maintenance | Servers sleep on Sunday. | Close*");
    EXPECT_EQ(answers.Parent, form.get());
    // Each answer is remembered in the settings: the skipped version by its number, the read
    // notice by its id.
    EXPECT_EQ(ProjectManager->SkippedVersion, "99.0.0");
    EXPECT_EQ(ProjectManager->DismissedMessages, "n1");
    // Skipped and read: an automatic check shows nothing more.
    answers.Captions = {"Close"};
    uUpdateChecker::HandleManifest(manifest, false);
    EXPECT_EQ(answers.Seen.size(), 2);
}

TEST(UpdateDialogs, CriticalUpdateAndLinksPassingTheHttpsRuleOnly) {
    TUpdateManifest manifest;
    manifest.Version = "2.0.0";
    manifest.Critical = true;
    manifest.NotesUrl = "https://kivo.example/notes";
    QStringList opened;
    // The dialog is built but not run, so its parts can be read directly. It has no parent and is
    // owned by the pointer here, and links go to the list instead of a browser.
    std::unique_ptr<TUpdateTaskDialog> dialog(
        uUpdateDialogs::CreateUpdateDialog(nullptr, manifest, "1.0.0", [&](const QString& url) { opened << url; }));
    EXPECT_EQ(dialog->TitleLabel->text(), "Important update: KIVO IDE 2.0.0");
    EXPECT_EQ(dialog->TextLabel->text(),
              "You have KIVO IDE 1.0.0. This update is important: please install it as soon as you can.");
    EXPECT_TRUE(dialog->IconLabel->property("warning").toBool());
    // The link to the notes is put in the footer with the version as its text.
    EXPECT_EQ(dialog->FooterLabel->text(), "<a href=\"https://kivo.example/notes\">What's new in 2.0.0</a>");
    QStringList buttons;
    for (QPushButton* b : dialog->findChildren<QPushButton*>()) buttons << b->text();
    // A critical update offers no way to postpone or skip it by name, unlike the ordinary one in
    // the test before.
    EXPECT_EQ(buttons, (QStringList{"Download", "Close"}));
    // The label's signal is sent by hand, first with http and then with https. Just the second
    // address may be passed on.
    emit dialog->FooterLabel->linkActivated("http://kivo.example/notes");
    emit dialog->FooterLabel->linkActivated("https://kivo.example/notes");
    EXPECT_EQ(opened, (QStringList{"https://kivo.example/notes"}));
    // Each button ends the dialog with its result.
    dialog->findChildren<QPushButton*>()[1]->click();
    // The button at index 1 is Close, as the list of captions above shows.
    EXPECT_EQ(dialog->result(), udrClose);

    TUpdateMessage notice;
    notice.Title = "T";
    // The address makes the difference: the notice in the test before has none and shows Close
    // alone, while this one adds "More info" as the default.
    notice.Url = "https://kivo.example/more";
    std::unique_ptr<TUpdateTaskDialog> more(uUpdateDialogs::CreateNoticeDialog(nullptr, notice));
    buttons.clear();
    for (QPushButton* b : more->findChildren<QPushButton*>()) buttons << b->text() + (b->isDefault() ? "*" : "");
    EXPECT_EQ(buttons, (QStringList{"More info*", "Close"}));
    EXPECT_FALSE(more->IconLabel->property("warning").toBool());
}
