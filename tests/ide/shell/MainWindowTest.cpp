// The main window offscreen: start-up in a temporary home, the first show, the
// ribbon in every run state, closing, and the icon lists.
#include "shell/uDataModuleFiles.h"
#include "shell/uProjectManager.h"
#include "shell/widgets/uDataModule.h"
#include "shell/widgets/uMainIDEForm.h"
#include "shell/widgets/uMainServices.h"
#include "shell/widgets/uOutputWin.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QCoreApplication>
#include <QDialog>
#include <QDockWidget>
#include <QPlainTextEdit>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QToolButton>
#include <QTreeWidget>
#include <gtest/gtest.h>

namespace {
// Records what the main window asked of the later parts, in order.
class TRecordingServices : public TMainServices {
public:
    explicit TRecordingServices(QStringList* calls) : calls(calls) {}
    int ShowProjectWizard(QWidget*) override {
        *calls << "wizard";
        return WizardResult;
    }
    int RunWizard(QWidget*, bool, bool) override {
        *calls << "wizard";
        return WizardResult;
    }
    bool OpenProject(const QString& path) override {
        *calls << "open " + QFileInfo(path).fileName();
        return TMainServices::OpenProject(path);
    }
    bool OpenProjectDialog(QWidget*) override {
        *calls << "open dialog";
        return false;
    }
    void CloseProject(bool askSave) override {
        *calls << (askSave ? "close project asking" : "close project");
        TMainServices::CloseProject(askSave);
    }
    bool ConfirmCloseEditors() override {
        *calls << "confirm editors";
        return EditorsMayClose;
    }
    bool DebugSessionActive() override { return Debugging; }
    void StopDebugSession() override { *calls << "stop debug"; }
    bool CompileRunning() override { return Compiling; }
    void CancelCompile() override { *calls << "cancel compile"; }
    void StartUpdateCheck(bool manual) override { *calls << (manual ? "manual update" : "update check"); }
    void ShutdownUpdateCheck(int ms) override { *calls << QString("update shutdown %1").arg(ms); }
    bool Confirm(QWidget*, const QString& title, const QString&) override {
        *calls << "ask " + title;
        return Answer;
    }
    void NotBuiltYet(const QString& command) override { *calls << "not built " + command; }

    int WizardResult = 0;
    bool EditorsMayClose = true, Debugging = false, Compiling = false, Answer = true;
    QStringList* calls;
};

class MainWindow : public ::testing::Test {
protected:
    void SetUp() override {
        auto s = std::make_unique<TRecordingServices>(&calls);
        services = s.get();
        SetMainServices(std::move(s));
        ASSERT_TRUE(program.isValid() && project.isValid());
        QDir(project.path()).mkpath("Demo");
    }
    void TearDown() override {
        form.reset();
        SetMainServices(nullptr);
    }
    void create() { form = std::make_unique<TMainIDEForm>(program.path()); }
    void firstShow() {
        form->show();
        QCoreApplication::processEvents();
    }
    bool close() {
        QCloseEvent event;
        QCoreApplication::sendEvent(form.get(), &event);
        return event.isAccepted();
    }
    QString demo() const { return project.path() + "/Demo"; }

    QTemporaryDir program, project;
    QStringList calls;
    TRecordingServices* services = nullptr;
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
    write(program.path() + "/DriversI2C/bme/driver.kvo", "factory");
    write(program.path() + "/DriversI2C/bme/new.kvo", "factory");
    const QString userDrivers = uProjectManager::IdeConfigFolder() + "/DriversI2C/bme";
    QDir().mkpath(userDrivers);
    write(userDrivers + "/driver.kvo", "edited");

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
    EXPECT_EQ(form->CreateDockedForm("OutputWin"), output);
    EXPECT_EQ(form->CreateDockedForm("FormExplorer"), static_cast<QWidget*>(form->ExplorerTree));
    EXPECT_EQ(form->CreateDockedForm("FormNobody"), nullptr);
    const QStringList log = OutputWin->LogText().split('\n');
    ASSERT_GE(log.size(), 4);
    EXPECT_EQ(log[0], QString(69, '-'));
    EXPECT_EQ(log[1].trimmed(), "Output Console");
    EXPECT_EQ(log[1].size(), 69);
    EXPECT_EQ(log[3], "Available COM Ports:");
    // The Publish pane waits for the native build tool.
    EXPECT_FALSE(form->PublishPane->isVisibleTo(form.get()));
    form.reset();
    EXPECT_EQ(MainIDEForm, nullptr);
    EXPECT_EQ(OutputWin, nullptr);
    EXPECT_EQ(ProjectManager, nullptr);
}

TEST_F(MainWindow, WizardCancelledEndsTheProgramWithoutUpdateCheck) {
    create();
    firstShow();
    EXPECT_TRUE(form->Terminated);
    EXPECT_EQ(calls, (QStringList{"wizard"}));
    // Later shows do not ask again.
    form->hide();
    firstShow();
    EXPECT_EQ(calls, (QStringList{"wizard"}));
}

TEST_F(MainWindow, WizardLoadProjectThatOpensNothingEnds) {
    services->WizardResult = 6;
    create();
    firstShow();
    EXPECT_TRUE(form->Terminated);
    EXPECT_EQ(calls, (QStringList{"wizard", "open dialog"}));
}

TEST_F(MainWindow, StartProjectSkipsTheWizard) {
    create();
    form->StartProject = demo();
    firstShow();
    EXPECT_FALSE(form->Terminated);
    EXPECT_EQ(calls, (QStringList{"open Demo", "update check"}));
    EXPECT_TRUE(form->IsProjectLoaded());
    EXPECT_TRUE(form->Button("SpkLargeButton12")->isEnabled());
}

TEST_F(MainWindow, RibbonFollowsTheRunState) {
    create();
    const char* names[] = {"SpkLargeButton12", "SpkLargeButton13", "SpkLargeButton14", "SpkLargeButton21",
                           "SpkLargeButton22", "SpkLargeButton23", "SpkLargeButton24", "SpkLargeButton26",
                           "SpkLargeButton31", "SpkBtnBuildRun",   "SpkBtnTarget"};
    // Compile Run Stop Debug StepOver StepInto Continue Watch BuildNative Build+Run target, then line numbers.
    const char* expected[2][4] = {{"000000010010", "001000010000", "000000000000", "001011110000"},
                                  {"110100011111", "001000010000", "000000000000", "001011110000"}};
    for (int loaded = 0; loaded < 2; ++loaded) {
        if (loaded) {
            ASSERT_TRUE(services->OpenProject(demo()));
        }
        for (int state = 0; state < 4; ++state) {
            form->SetRunState(state);
            QString got;
            for (const char* name : names) got += form->Button(name)->isEnabled() ? '1' : '0';
            got += form->SpkChkLineNumbers->isEnabled() ? '1' : '0';
            EXPECT_EQ(got, QString(expected[loaded][state])) << "project " << loaded << " state " << state;
        }
    }
    form->SetRunState(1);
    EXPECT_TRUE(form->Button("SpkLargeButton13")->isChecked());
    form->SetRunState(0);
    EXPECT_FALSE(form->Button("SpkLargeButton13")->isChecked());
    EXPECT_EQ(form->SpkBtnTarget->text(), "Target: Windows");
    EXPECT_EQ(form->SpkBtnBuildRun->text(), "Build + Run");
}

TEST_F(MainWindow, ProjectCommandsAreRefusedWhileBusy) {
    create();
    ASSERT_TRUE(services->OpenProject(demo()));
    QStringList messages;
    uDialogs::SetMessageHandler([&](const QString&, const QString& text, TMsgDlgType) { messages << text; });
    for (int state : {1, 2, 3}) {
        form->SetRunState(state);
        calls.clear();
        for (const char* name : {"SpkLargeButton4", "SpkLargeButton1", "SpkLargeButton2", "SpkLargeButton3"}) {
            form->Button(name)->click();
        }
        EXPECT_TRUE(calls.isEmpty()) << calls.join(", ").toStdString();
        EXPECT_TRUE(form->IsProjectLoaded());
    }
    EXPECT_EQ(messages.size(), 12);
    form->SetRunState(0);
    calls.clear();
    form->Button("SpkLargeButton3")->click();
    EXPECT_EQ(calls, (QStringList{"close project asking", "confirm editors", "wizard"}));
    EXPECT_FALSE(form->IsProjectLoaded());
    uDialogs::SetMessageHandler(nullptr);
}

TEST_F(MainWindow, ClosingAsksAndShutsDownInOrder) {
    create();
    ASSERT_TRUE(services->OpenProject(demo()));
    services->Debugging = true;
    services->Answer = false;
    calls.clear();
    EXPECT_FALSE(close());
    EXPECT_EQ(calls, (QStringList{"ask Program running"}));

    services->Answer = true;
    services->EditorsMayClose = false;
    calls.clear();
    EXPECT_FALSE(close());
    EXPECT_EQ(calls, (QStringList{"ask Program running", "confirm editors"}));
    EXPECT_TRUE(form->IsProjectLoaded());

    services->EditorsMayClose = true;
    services->Compiling = true;
    calls.clear();
    EXPECT_TRUE(close());
    EXPECT_EQ(calls, (QStringList{"ask Program running", "confirm editors", "stop debug", "cancel compile",
                                  "close project", "update shutdown 20000"}));
}

TEST_F(MainWindow, ClosingEndsTheRunningProgram) {
    create();
    auto* program = new QProcess(form.get());
    program->start("sleep", {"30"});
    ASSERT_TRUE(program->waitForStarted());
    form->ProgramProcess = program;
    services->Answer = false;
    EXPECT_FALSE(close());
    EXPECT_EQ(program->state(), QProcess::Running);
    services->Answer = true;
    EXPECT_TRUE(close());
    EXPECT_TRUE(form->ProgramProcess.isNull());
}

TEST_F(MainWindow, IconListsKeepTheirPositions) {
    // No Icons folder at all: every position exists and draws nothing.
    TDataModule1 empty(nullptr, program.path());
    ASSERT_EQ(empty.IconList.size(), uDataModuleFiles::IconListFiles().size());
    ASSERT_EQ(empty.IconNodeList.size(), 19);
    EXPECT_EQ(empty.IconList.size(), 21);
    EXPECT_TRUE(empty.IconList[4].toImage().pixelColor(24, 24).alpha() == 0);
    ASSERT_EQ(empty.ImgBreakpointsList.size(), 1);
    EXPECT_EQ(empty.ImgBreakpointsList[0].toImage().pixelColor(8, 8), QColor(255, 0, 0));
    EXPECT_EQ(empty.ImgBreakpointsList[0].toImage().pixelColor(0, 0).alpha(), 0);

    // Icons one folder above the program's folder are found; a broken file
    // is an empty picture at its place.
    QDir(program.path()).mkpath("bin");
    QDir(program.path()).mkpath("Icons");
    QImage red(48, 48, QImage::Format_ARGB32);
    red.fill(Qt::red);
    ASSERT_TRUE(red.save(program.path() + "/Icons/Play_48px.png"));
    QFile broken(program.path() + "/Icons/Stop_48px.png");
    ASSERT_TRUE(broken.open(QIODevice::WriteOnly));
    broken.write("not a picture");
    broken.close();
    TDataModule1 above(nullptr, program.path() + "/bin");
    EXPECT_EQ(above.IconList[4].toImage().pixelColor(24, 24), QColor(Qt::red));
    EXPECT_EQ(above.IconList[5].toImage().pixelColor(24, 24).alpha(), 0);
    EXPECT_EQ(above.IconList.size(), 21);
}

TEST_F(MainWindow, AboutBoxAndCommandsThatComeLater) {
    create();
    form->Button("SpkLargeButton16")->click();
    auto* about = form->findChild<QDialog*>();
    ASSERT_NE(about, nullptr);
    EXPECT_EQ(about->windowTitle(), "About KIVO");
    EXPECT_EQ(about->size(), QSize(738, 838));
    form->Button("SpkLargeButton16")->click();
    EXPECT_EQ(form->findChildren<QDialog*>().size(), 1);
    calls.clear();
    form->Button("SpkLargeButton6")->click();
    form->Button("SpkLargeButton29")->click();
    EXPECT_EQ(calls, (QStringList{"not built Code", "manual update"}));
}

TEST_F(MainWindow, LogGrowsItsDockOnlyWhenDocked) {
    create();
    firstShow();
    QPlainTextEdit* log = OutputWin->LogControl();
    const int before = log->viewport()->height();
    OutputWin->EnsureLogLinesVisible(2);  // tall enough already
    QCoreApplication::processEvents();
    EXPECT_EQ(log->viewport()->height(), before);
    OutputWin->EnsureLogLinesVisible(20);
    QCoreApplication::processEvents();
    EXPECT_GT(log->viewport()->height(), before);
    form->OutputDock->setFloating(true);
    QCoreApplication::processEvents();
    const int floating = log->viewport()->height();
    OutputWin->EnsureLogLinesVisible(30);
    QCoreApplication::processEvents();
    EXPECT_EQ(log->viewport()->height(), floating);
}
