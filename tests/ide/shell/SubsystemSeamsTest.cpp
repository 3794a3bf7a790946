// A small subsystem made here plugs into the real main window (offscreen)
// through the registry alone: its document kind, command, dock, build step
// and project listener each do their part.
#include "shell/uDockLayout.h"
#include "shell/uEditorHub.h"
#include "shell/uIdeSubsystem.h"
#include "shell/uProjectLife.h"
#include "shell/uProjectManager.h"
#include "shell/widgets/uMainIDEForm.h"
#include "shell/widgets/uMainServices.h"
#include "shell/widgets/uOutputWin.h"
#include "shell/widgets/uSettingsForm.h"
#include "../run/RunTestSupport.h"

#include <QDir>
#include <QDockWidget>
#include <QFile>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QTemporaryDir>
#include <QTimer>
#include <QToolButton>
#include <gtest/gtest.h>

namespace {

// The shared log of the test subsystem. Its parts append to calls in the order in which they are
// reached, and the tests steer their answers through the flags.
struct TRecord {
    QStringList calls;
    bool mayClose = true;
    bool stepFails = false;
    bool stepAnswersLater = false;
    bool programExistedAtStep = false;
    QString programPath;
};

class TNotesEditor : public IDocumentEditor {
public:
    explicit TNotesEditor(TRecord& r) : r(r) {}
    void Open(TProjectNode* node) override { r.calls << "edit " + node->Name; }
    // Agrees without condition; the entry is there to show when editors are asked in relation to
    // listeners.
    bool MayCloseAll() override {
        r.calls << "editor may close";
        return true;
    }
    TRecord& r;
};

class TNotesListener : public IProjectListener {
public:
    explicit TNotesListener(TRecord& r) : r(r) {}
    void ProjectOpened(TProjectManager& project) override { r.calls << "opened " + project.ProjectName; }
    // The answer comes from the record, so a test can refuse one close and allow the next.
    bool ProjectMayClose() override {
        r.calls << "may close";
        return r.mayClose;
    }
    void ProjectClosed() override { r.calls << "closed"; }
    void NodeRenamed(TProjectNode* node, const QString& oldName) override {
        r.calls << "renamed " + oldName + " -> " + node->Name;
    }
    TRecord& r;
};

// Fills one registration with a part for each seam. The callbacks keep a reference to the record,
// so it has to outlive both the registration and the window.
TIdeSubsystem notesSubsystem(TRecord& r) {
    TIdeSubsystem s;
    s.Name = "notes";
    TDocumentKind kind;
    kind.Id = "notes";
    // Ties the kind to text nodes, which is how opening notes.txt reaches the editor above.
    kind.NodeTypes = {pntText};
    kind.Editor = std::make_shared<TNotesEditor>(r);
    s.Documents.push_back(kind);
    TCommand hello;
    hello.Id = "notes.hello";
    hello.Caption = "Hello";
    hello.Pane = "View";
    hello.Enabled = [](const TCommandContext& c) { return c.ProjectLoaded && c.RunState == rsIdle; };
    hello.Run = [&r] { r.calls << "hello"; };
    s.Commands.push_back(hello);
    TDockEntry dock;
    dock.Name = "FormNotes";
    dock.Title = "Notes";
    dock.Create = [](QWidget* parent) { return new QLabel("notes", parent); };
    s.Docks.push_back(dock);
    TBuildStep step;
    step.Id = "notes.step";
    step.Order = 10;
    step.ProgressText = "[NOTES] Writing the notes...";
    step.FailureText = "The notes could not be written.";
    // The outcome is passed to done, not returned, so a step may finish after Run has ended.
    step.Run = [&r](const TBuildContext&, std::function<void(bool, const QString&)> done) {
        r.calls << "step";
        // Noted before the step answers: a program already there would mean that the compiler had
        // run first.
        r.programExistedAtStep = QFileInfo::exists(r.programPath);
        // Holds its own copy of done, because the timer below calls it when the parameter no
        // longer exists.
        auto answer = [&r, done] { done(!r.stepFails, r.stepFails ? "The notes are out of ink." : QString()); };
        if (r.stepAnswersLater) {
            QTimer::singleShot(50, answer);
        } else {
            answer();
        }
    };
    s.BuildSteps.push_back(step);
    TSettingsPage page;
    page.Id = "notes.page";
    page.Title = "Notes";
    page.Create = [](QWidget* parent) { return new QLabel("ink", parent); };
    // The widget is the one made by Create, a QLabel, so the cast holds. Its text "ink" gives the
    // entry "apply ink".
    page.Apply = [&r](QWidget* widget) { r.calls << "apply " + static_cast<QLabel*>(widget)->text(); };
    s.SettingsPages.push_back(page);
    s.Listener = std::make_shared<TNotesListener>(r);
    s.Start = [&r] { r.calls << "start"; };
    s.Stop = [&r] { r.calls << "stop"; };
    return s;
}

// Writes a small project to disk and registers the subsystem before a window exists. Tests then
// call create(), and openDemo() where they need a loaded project.
class SubsystemSeams : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(program.isValid() && project.isValid());
        demo = project.path() + "/Demo";
        QDir(demo).mkpath("Code");
        QFile main(demo + "/Code/main.kvo");
        ASSERT_TRUE(main.open(QIODevice::WriteOnly));
        main.write("println(1);\n");
        main.close();
        QFile kpr(demo + "/Demo.kpr");
        ASSERT_TRUE(kpr.open(QIODevice::WriteOnly));
        kpr.write(R"({"projectname":"Demo","nodes":[]})");
        kpr.close();
        QFile notes(demo + "/Code/notes.txt");
        ASSERT_TRUE(notes.open(QIODevice::WriteOnly));
        notes.close();
        // Where the compiled Code/main.kvo is expected. Whether this file exists tells the tests
        // if the compiler ran.
        record.programPath = demo + "/Build/Flash/main.kxr";
        RegisterIdeSubsystem(notesSubsystem(record));
        // A layout left by an earlier run would decide which docks are visible, so it is removed
        // before and after each test.
        QFile::remove(uDockLayout::LayoutFile());
    }
    void TearDown() override {
        // The window goes first, while the subsystem is still registered, because closing it calls
        // Stop, which writes to the record.
        form.reset();
        UnregisterIdeSubsystem("notes");
        QFile::remove(uDockLayout::LayoutFile());
    }
    // When called again, the new window is built before the old one is destroyed, since the
    // assignment follows the construction.
    void create() { form = std::make_unique<TMainIDEForm>(program.path()); }
    // Needs a window. The project file lists no nodes, so both files are added here. A failed
    // ASSERT leaves only this helper, not the calling test.
    void openDemo() {
        ASSERT_TRUE(MainServices().OpenProject(demo));
        TProjectNode* code = ProjectManager->FindFolderByName("Code");
        ASSERT_NE(code, nullptr);
        TProjectNode* main = ProjectManager->AddCodeFile(demo + "/Code/main.kvo", code->ID);
        ProjectManager->MainFileID = main->ID;
        ProjectManager->MainFileName = "Code\\main.kvo";
        notes = ProjectManager->AddTextFile(demo + "/Code/notes.txt", code->ID);
        ProjectManager->PathCompiler = KIVO_COMPILER_BINARY;
        ProjectManager->PathVM = KIVO_VM_BINARY;
        form->SetRunState(rsIdle);
    }
    QString log() const {
        // Brings output that is still waiting into the log before it is read.
        OutputWin->Flush();
        return OutputWin->LogText();
    }
    void compile() {
        form->CommandButton(uCommandIds::Compile)->click();
        // The click only starts the build. Waiting for the idle state lets the event loop deliver
        // late steps and the compiler's end.
        ASSERT_TRUE(WaitUntil([&] { return form->RunState == rsIdle; })) << log().toStdString();
    }

    QTemporaryDir program, project;
    QString demo;
    TRecord record;
    std::unique_ptr<TMainIDEForm> form;
    TProjectNode* notes = nullptr;
};

}  // namespace

TEST_F(SubsystemSeams, CommandAppearsInItsPaneAndRuns) {
    create();
    EXPECT_EQ(record.calls, QStringList{"start"});
    QToolButton* hello = form->CommandButton("notes.hello");
    ASSERT_NE(hello, nullptr);
    EXPECT_EQ(hello->text(), "Hello");
    ASSERT_NE(hello->parentWidget(), nullptr);
    // The pane's object name is "Pane" followed by the Pane text of the command, here View.
    EXPECT_EQ(hello->parentWidget()->objectName(), "PaneView");
    // Enabled as the command says: only with a project, and not while building.
    EXPECT_FALSE(hello->isEnabled());
    openDemo();
    EXPECT_TRUE(hello->isEnabled());
    // The project stays loaded, so it is the run state alone that disables the button.
    form->SetRunState(rsBuilding);
    EXPECT_FALSE(hello->isEnabled());
    form->SetRunState(rsIdle);
    record.calls.clear();
    hello->click();
    EXPECT_EQ(record.calls, QStringList{"hello"});
    // A table entry nobody registers still answers that it is not built yet.
    form->Button("SpkLargeButton18")->click();
    EXPECT_TRUE(log().contains("\"Git\": this command is not built yet."));
    // Destroyed here and not in TearDown, so that the Stop call can still be checked.
    form.reset();
    EXPECT_EQ(record.calls.last(), "stop");
}

TEST_F(SubsystemSeams, SettingsDialogShowsTheRegisteredPageAndAppliesIt) {
    create();
    // The group box is found by "Page_" plus the page's Id.
    auto* page = form->Settings->findChild<QGroupBox*>("Page_notes.page");
    ASSERT_NE(page, nullptr);
    EXPECT_EQ(page->title(), "Notes");
    record.calls.clear();
    form->Settings->ApplyConfig();
    EXPECT_EQ(record.calls, QStringList{"apply ink"});
}

// Opened past the window's commands (as the AI tools do): the window's parts
// follow the project all the same.
TEST_F(SubsystemSeams, TheWindowFollowsAProjectOpenedElsewhere) {
    create();
    // Goes straight to the project code, without the window's own open command.
    ASSERT_TRUE(uProjectLife::OpenProject(demo));
    // Compared as QDir, so that a different spelling of the same path does not matter.
    EXPECT_EQ(QDir(form->Settings->edProjectDirectory->text()), QDir(demo));
}

TEST_F(SubsystemSeams, DockIsSavedInAndRestoredFromTheLayout) {
    create();
    QDockWidget* dock = form->Dock("FormNotes");
    ASSERT_NE(dock, nullptr);
    // The window, in the scroll area that lets it give way to the screen.
    EXPECT_EQ(form->CreateDockedForm("FormNotes"), dock->findChild<QWidget*>("FormNotes"));
    EXPECT_NE(form->CreateDockedForm("FormNotes"), nullptr);
    // The window itself is never shown, so isVisible would be false for a shown dock too.
    // isVisibleTo asks whether the dock would appear if the window did.
    EXPECT_FALSE(dock->isVisibleTo(form.get()));
    dock->show();
    // Floating as well as visible, so that two separate properties have to survive saving and
    // loading.
    dock->setFloating(true);
    ASSERT_TRUE(form->Settings->SaveLayout(uDockLayout::LayoutFile()));
    EXPECT_TRUE(QFile(uDockLayout::LayoutFile()).exists());

    create();  // the layout of the first window comes back
    dock = form->Dock("FormNotes");
    ASSERT_NE(dock, nullptr);
    EXPECT_TRUE(dock->isVisibleTo(form.get()));
    EXPECT_TRUE(dock->isFloating());
    // The second round goes the other way: a hidden dock must not return as shown.
    dock->hide();
    ASSERT_TRUE(form->Settings->SaveLayout(uDockLayout::LayoutFile()));
    create();
    EXPECT_FALSE(form->Dock("FormNotes")->isVisibleTo(form.get()));
}

TEST_F(SubsystemSeams, DockFreedOnCloseIsMadeAgainWhenShown) {
    // Counts how often the content is created; the closing check depends on it.
    int made = 0;
    TIdeSubsystem s;
    s.Name = "scratch";
    TDockEntry entry;
    entry.Name = "FormScratch";
    entry.Title = "Scratch";
    entry.FreeOnClose = true;
    entry.Create = [&made](QWidget* parent) {
        ++made;
        return new QLabel("scratch", parent);
    };
    s.Docks.push_back(entry);
    RegisterIdeSubsystem(s);
    // Unregisters even when an ASSERT leaves the test early, so that no later window gets this
    // dock.
    struct Forget {
        ~Forget() { UnregisterIdeSubsystem("scratch"); }
    } forget;
    create();
    // A QPointer turns null when its object is deleted, which makes the deletion checkable without
    // touching freed memory.
    QPointer<QDockWidget> first = form->Dock("FormScratch");
    ASSERT_TRUE(first);
    QPointer<QWidget> content = first->widget();
    EXPECT_TRUE(ShowIdeDock("FormScratch"));
    EXPECT_EQ(form->Dock("FormScratch"), first.data());   // shown, not made again
    first->close();
    // Deletion on close is deferred to the event loop, which does not run here, so the pending
    // deletes are delivered by hand.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_FALSE(first);
    EXPECT_FALSE(content);
    EXPECT_EQ(form->Dock("FormScratch"), nullptr);
    EXPECT_TRUE(ShowIdeDock("FormScratch"));
    ASSERT_NE(form->Dock("FormScratch"), nullptr);
    EXPECT_TRUE(form->Dock("FormScratch")->isVisibleTo(form.get()));
    // Once with the window and once after the close. Showing the existing dock did not add a
    // third.
    EXPECT_EQ(made, 2);
    // A dock that only hides stays.
    form->Dock("FormNotes")->show();
    form->Dock("FormNotes")->close();
    // The same delivery as above, so a pending delete of this dock would have taken effect before
    // the check.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_NE(form->Dock("FormNotes"), nullptr);
    // The window must go while scratch is still registered and made still exists; both end with
    // this function, before TearDown runs.
    form.reset();
}

TEST_F(SubsystemSeams, BuildStepRunsBeforeTheCompilerAndItsFailureStopsTheCompile) {
    create();
    openDemo();
    record.calls.clear();
    record.stepFails = true;
    compile();
    EXPECT_EQ(record.calls, QStringList{"step"});
    // The step's own message is what the log shows, not the general FailureText of its entry.
    EXPECT_TRUE(log().contains("[BUILD ABORTED] The notes are out of ink.")) << log().toStdString();
    // Neither the compiler's first log line nor a program may appear after a failed step.
    EXPECT_FALSE(log().contains("[COMPILE] Input:"));
    EXPECT_FALSE(QFileInfo::exists(record.programPath));

    // Answering later, from the event loop: the compiler runs after it.
    OutputWin->ClearLog();
    record.stepFails = false;
    record.stepAnswersLater = true;
    compile();
    EXPECT_FALSE(record.programExistedAtStep);
    const QString text = log();
    ASSERT_TRUE(text.contains("[Build completed successfully in ")) << text.toStdString();
    // Both lines are known to be there only because the build succeeded; the step's progress text
    // has to come first.
    EXPECT_LT(text.indexOf("[NOTES] Writing the notes..."), text.indexOf("[COMPILE] Input:"));
    EXPECT_TRUE(QFileInfo::exists(record.programPath));

    // Stop while the step works: the compile ends without the compiler.
    OutputWin->ClearLog();
    // The previous build left a program. Without removing it, the last check could not tell
    // whether the compiler ran again.
    QFile::remove(record.programPath);
    form->CommandButton(uCommandIds::Compile)->click();
    // The step still answers 50 ms later, so the click returns in the middle of the build and Stop
    // has something to cancel.
    EXPECT_EQ(form->RunState, rsBuilding);
    form->CommandButton(uCommandIds::Stop)->click();
    ASSERT_TRUE(WaitUntil([&] { return form->RunState == rsIdle; })) << log().toStdString();
    EXPECT_TRUE(log().contains("[BUILD ABORTED] The build was cancelled.")) << log().toStdString();
    EXPECT_FALSE(QFileInfo::exists(record.programPath));
}

TEST_F(SubsystemSeams, DocumentKindAndListenerFollowTheProject) {
    create();
    // Drops the "start" entry written when the window was made.
    record.calls.clear();
    openDemo();
    EXPECT_EQ(record.calls, QStringList{"opened Demo"});
    // The hub picks the editor by the node's type; notes is a text node and goes to the test's
    // editor.
    EditorHub().OpenNode(notes);
    EXPECT_EQ(record.calls.last(), "edit notes.txt");
    // The new name is given with its extension. The listener gets the old name separately, because
    // the node already carries the new one.
    ASSERT_NE(ProjectManager->RenameNode(notes->ID, "ideas.txt"), nullptr);
    EXPECT_EQ(record.calls.last(), "renamed notes.txt -> ideas.txt");

    // A refusal in the may-close round keeps the project open.
    record.mayClose = false;
    record.calls.clear();
    form->CommandButton(uCommandIds::Close)->click();
    // Editors are asked before listeners, and "closed" is missing because the refusal ended the
    // round.
    EXPECT_EQ(record.calls, (QStringList{"editor may close", "may close"}));
    EXPECT_TRUE(form->IsProjectLoaded());
    // The direct call respects the refusal just as the button does, even with true as its
    // argument.
    EXPECT_FALSE(uProjectLife::CloseProject(true));
    EXPECT_TRUE(form->IsProjectLoaded());

    record.mayClose = true;
    record.calls.clear();
    EXPECT_TRUE(uProjectLife::CloseProject(true));
    // The full round: both are asked again, and the listener hears of the close only after both
    // have agreed.
    EXPECT_EQ(record.calls, (QStringList{"editor may close", "may close", "closed"}));
    EXPECT_FALSE(form->IsProjectLoaded());
}
