// Opening, closing, saving and reloading projects through the main window's
// services, with the explorer showing the result.
#include "ProjectsTestSupport.h"
#include "shell/uProjectLife.h"
#include "shell/uSettingsManagerIDE.h"
#include "shell/widgets/uExplorerForm.h"
#include "shell/widgets/uMainServices.h"
#include "shell/widgets/uProjectWizard.h"

#include <QDirIterator>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>

// Starts its tests with the project "Demo" open and saved, one main source in it, the explorer
// built and the record of calls empty. The services act on that project, while the fake editors
// note in calls what they were asked to do.
class ProjectLife : public AnsweringFixture {
protected:
    void SetUp() override {
        AnsweringFixture::SetUp();
        ASSERT_TRUE(other.isValid() && projects.isValid());
        explorer = std::make_unique<TFormExplorer>();
        explorer->InitTree();
        const QString p = write("Code/main.kvo");
        main = manager->AddCodeFile(p, root("Code")->ID);
        manager->MainFileName = "main.kvo";
        manager->MainFileID = main->ID;
        // Puts the main file into Demo.kpr, which the tests later open again from disk.
        manager->SaveProject();
        manager->ProjectsFolder = projects.path() + "/";
        // Drops what the set-up itself recorded, since tests compare the whole list of calls.
        calls.clear();
    }
    void TearDown() override {
        // Member destructors run after TearDown, so without this the explorer would outlive
        // whatever the base takes down here.
        explorer.reset();
        AnsweringFixture::TearDown();
    }
    // A second project, "Other", with one source.
    QString otherProject() {
        // Nothing but the Code folder is made; the other standard folders are missing until the
        // project is opened.
        QDir(other.path()).mkpath("Code");
        QFile source(other.path() + "/Code/other.kvo");
        EXPECT_TRUE(source.open(QIODevice::WriteOnly));
        // In the raw string the two backslashes reach the file as they are, and JSON reads them as
        // one: the stored path is Code\other.kvo. The main file id 0 matches neither node, so
        // opening this project opens no editor.
        const QString text =
            R"({"projectname":"Other","mainfilename":"","mainfileid":0,"nodes":[{"id":1,"name":"Code","filename":"",)"
            R"("filepathrelative":"Code","filesize":0,"nodetype":0,"children":[{"id":2,"name":"other.kvo",)"
            R"("filename":"other.kvo","filepathrelative":"Code\\other.kvo","filesize":0,"nodetype":1}]}]})";
        QFile kpr(other.path() + "/Other.kpr");
        EXPECT_TRUE(kpr.open(QIODevice::WriteOnly));
        kpr.write(text.toUtf8());
        // The path is returned while the file is still open; the destructors flush and close both
        // files before the caller goes on.
        return kpr.fileName();
    }
    // The explorer's rows from top to bottom, so comparing the list also checks their order.
    QStringList rows() const {
        QStringList names;
        for (TExplorerRow* row : explorer->Model.AllRows()) names << row->Data.Name;
        return names;
    }

    QTemporaryDir other, projects;
    TMainServices services;
    std::unique_ptr<TFormExplorer> explorer;
    // Not owned here. Tests compare it with a fresh lookup to prove that the very same node
    // survived, not an equal one read again. It is used only where Demo has stayed open.
    TProjectNode* main = nullptr;
};

TEST_F(ProjectLife, OpenReadsTheFileFillsTheExplorerAndRemembersIt) {
    // Empties the model without touching Demo.kpr, so the open below starts with no project.
    manager->ClearProject();
    TNotificationCount heard;
    ASSERT_TRUE(services.OpenProject(path("Demo.kpr")));
    EXPECT_EQ(manager->ProjectName, "Demo");
    // Compared as directories, because the strings may differ by a trailing slash.
    EXPECT_EQ(QDir(manager->ProjectFolder), QDir(folder.path()));
    EXPECT_EQ(rows(), (QStringList{"Code", "main.kvo", "Images", "Sprites", "Maps", "Music", "Scenes"}));
    EXPECT_EQ(explorer->EditProjectName->text(), "Demo");
    EXPECT_EQ(explorer->GetMainCodeNodeId(), manager->MainFileID);
    // Nothing was open: no close, no questions; the main file opens in its editor.
    EXPECT_EQ(calls, (QStringList{"open main.kvo"}));
    EXPECT_EQ(heard->Opened, 1);
    EXPECT_EQ(heard->Closed, 0);
    const TRecentProjectList recents = uSettingsManagerIDE::LoadRecentProjects();
    ASSERT_FALSE(recents.empty());
    EXPECT_EQ(recents[0].Name, "Demo");
    EXPECT_EQ(QDir(recents[0].Path), QDir(folder.path()));

    // Another project (given by its folder, whose one project file is named
    // otherwise): the editors are asked, everything closes, the new one opens.
    calls.clear();
    otherProject();
    ASSERT_TRUE(services.OpenProject(other.path()));
    // The order counts: the editors are asked before they are closed. No open call follows, as
    // Other names no main file.
    EXPECT_EQ(calls, (QStringList{"confirm editors", "close all editors"}));
    EXPECT_EQ(heard->Closed, 1);
    // The counter has run since the start of the test, so this includes the first open.
    EXPECT_EQ(heard->Opened, 2);
    EXPECT_EQ(manager->ProjectName, "Other");
    EXPECT_TRUE(rows().contains("other.kvo"));
    EXPECT_FALSE(rows().contains("main.kvo"));
    EXPECT_EQ(uSettingsManagerIDE::LoadRecentProjects()[0].Name, "Other");

    // A refusal keeps it and reads nothing.
    editors->EditorsMayClose = false;
    calls.clear();
    EXPECT_FALSE(services.OpenProject(path("Demo.kpr")));
    // Nothing after the question: no editor was closed and no file was opened.
    EXPECT_EQ(calls, QStringList{"confirm editors"});
    EXPECT_EQ(manager->ProjectName, "Other");
    EXPECT_TRUE(rows().contains("other.kvo"));
}

TEST_F(ProjectLife, AFailedOpenLeavesTheOldProjectOrNoneNeverHalfOfOne) {
    write("Broken/Broken.kpr", "{ not json");
    // Valid JSON, but an array at the top, so parsing alone is not enough to accept a project
    // file.
    write("Array/Array.kpr", "[1, 2]");
    const struct {
        const char* what;
        QString path;
        const char* message;
    } keepOld[] = {
        {"missing", path("Nowhere/Nowhere.kpr"), "does not exist"},
        {"not json", path("Broken/Broken.kpr"), "is not a KIVO project"},
        {"not an object", path("Array/Array.kpr"), "is not a KIVO project"},
    };
    for (const auto& c : keepOld) {
        SCOPED_TRACE(c.what);
        messages.clear();
        calls.clear();
        EXPECT_FALSE(services.OpenProject(c.path));
        ASSERT_EQ(messages.size(), 1);
        EXPECT_TRUE(messages[0].contains(c.message)) << messages[0].toStdString();
        // The editors were not even asked, which shows that the file is read and judged before the
        // open project is touched.
        EXPECT_TRUE(calls.isEmpty());
        EXPECT_EQ(manager->ProjectName, "Demo");
        EXPECT_EQ(manager->FindNodeById(main->ID), main);
    }
    // A project file that reads but whose folders could not be made (a file,
    // or a link out of the project, in the place of one): refused before the
    // open project closes.
    const QString target = otherProject();
    // Frees the name in case it is taken; a folder that is not there makes this do nothing.
    QDir(other.path()).rmdir("Music");
    QFile blocker(other.path() + "/Music");
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    QTemporaryDir away;
    ASSERT_TRUE(away.isValid());
    QDir(other.path()).rmdir("Maps");
    // The link leads to a real folder, but one outside the project.
    ASSERT_TRUE(QFile::link(away.path(), other.path() + "/Maps"));
    // Both obstacles are in place at first, and Maps is reported first. The end of the first pass
    // swaps the link for a real folder, so the second pass gets as far as the file named Music.
    for (const char* reason : {"its folder \"Maps\" leads outside the project folder (a link)",
                               "its folder \"Music\" is not a folder"}) {
        messages.clear();
        calls.clear();
        EXPECT_FALSE(services.OpenProject(target));
        ASSERT_EQ(messages.size(), 1);
        EXPECT_TRUE(messages[0].contains(reason)) << messages[0].toStdString();
        EXPECT_TRUE(calls.isEmpty());
        EXPECT_EQ(manager->ProjectName, "Demo");
        EXPECT_EQ(manager->FindNodeById(main->ID), main);
        // Removes the link itself, not the folder behind it. In the second pass Maps is a real
        // folder, and neither this line nor the next changes anything.
        QFile::remove(other.path() + "/Maps");
        QDir(other.path()).mkdir("Maps");
    }
    // The same refusal as a text, with no message box.
    QString error;
    // With a place for the error text the refusal goes there. The function that stands in for the
    // editors' consent would agree, so the refusal comes from the project alone.
    EXPECT_FALSE(uProjectLife::OpenProject(target, [] { return true; }, &error));
    EXPECT_TRUE(error.contains("its folder \"Music\" is not a folder")) << error.toStdString();
    // Still the one message from the last pass of the loop.
    EXPECT_EQ(messages.size(), 1);
    EXPECT_EQ(manager->ProjectName, "Demo");
}

TEST_F(ProjectLife, AFolderWithoutAProjectFileIsRefusedAndLeftAsItWas) {
    QTemporaryDir plain;
    ASSERT_TRUE(plain.isValid());
    // Takes in subfolders and hidden entries, and sorts them because the iterator promises no
    // order. Two listings are then equal exactly when no entry was added, removed or renamed.
    auto listing = [](const QString& at) {
        QStringList names;
        QDirIterator it(at, QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden, QDirIterator::Subdirectories);
        while (it.hasNext()) names << it.next();
        names.sort();
        return names;
    };
    // Opening for writing is enough to create an empty file, and its parent folders are made
    // first.
    auto touch = [&](const QString& relative) {
        QDir().mkpath(QFileInfo(plain.path() + "/" + relative).path());
        QFile f(plain.path() + "/" + relative);
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
    };
    QDir(plain.path()).mkpath("empty");
    touch("files/notes.txt");
    touch("files/Docs/a.kvo");
    // Two project files in one folder leave the choice open, so the folder is refused instead of
    // one being picked.
    touch("two/A.kpr");
    touch("two/B.kpr");
    const struct {
        const char* folder;
        QString message;
    } cases[] = {
        {"empty", "Open Project: The folder " + plain.path() + "/empty holds no KIVO project (no .kpr file)."},
        {"files", "Open Project: The folder " + plain.path() + "/files holds no KIVO project (no .kpr file)."},
        {"two", "Open Project: The folder " + plain.path() +
                    "/two holds several KIVO projects; open one of its .kpr files."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.folder);
        const QString at = plain.path() + "/" + c.folder;
        // Taken before the open, so that a standard folder such as Code, made too early, would
        // show up as a difference.
        const QStringList before = listing(at);
        messages.clear();
        calls.clear();
        EXPECT_FALSE(services.OpenProject(at));
        EXPECT_EQ(messages, QStringList{c.message});
        EXPECT_EQ(listing(at), before);
        EXPECT_TRUE(calls.isEmpty());
        EXPECT_EQ(manager->ProjectName, "Demo");
        EXPECT_EQ(manager->FindNodeById(main->ID), main);
    }
    // With no project open, none is opened either.
    ASSERT_TRUE(uProjectLife::CloseProject(false));
    messages.clear();
    EXPECT_FALSE(services.OpenProject(plain.path() + "/empty"));
    EXPECT_EQ(messages.size(), 1);
    // An empty folder path shows that the refused folder did not become the current project.
    EXPECT_TRUE(manager->ProjectFolder.isEmpty());
    EXPECT_TRUE(listing(plain.path() + "/empty").isEmpty());
}

TEST_F(ProjectLife, CloseAsksTheEditorsAndSaveAlwaysWritesTheProjectFile) {
    editors->EditorsMayClose = false;
    EXPECT_FALSE(services.CloseOpenProject(true));
    EXPECT_EQ(manager->ProjectName, "Demo");
    editors->EditorsMayClose = true;
    // With the file gone, finding it again after SaveAll proves that it is written even though
    // nothing in the project was changed.
    QFile::remove(path("Demo.kpr"));
    calls.clear();
    services.SaveAll();
    EXPECT_EQ(calls, QStringList{"save editors"});
    EXPECT_TRUE(read("Demo.kpr").contains("main.kvo"));
    calls.clear();
    EXPECT_TRUE(services.CloseOpenProject(true));
    EXPECT_EQ(calls, (QStringList{"confirm editors", "close all editors"}));
    EXPECT_TRUE(manager->ProjectName.isEmpty());
    // Closing takes the files out of the explorer but leaves its standard folders.
    EXPECT_EQ(rows(), (QStringList{"Code", "Images", "Sprites", "Maps", "Music", "Scenes"}));
    // Closed without asking (the IDE's shutdown).
    editors->EditorsMayClose = false;
    calls.clear();
    // Succeeds although the editors would refuse, because they are not asked.
    EXPECT_TRUE(services.CloseOpenProject(false));
    EXPECT_FALSE(calls.contains("confirm editors"));
}

TEST_F(ProjectLife, ReloadAsksPerOpenDocumentAndAlwaysForTheProjectFile) {
    const QString util = write("Code/util.kvo");
    manager->AddCodeFile(util, root("Code")->ID);
    manager->AddMusicFile(path("Music/song.kms"), root("Music")->ID);
    // util.kvo belongs to the project but is not open, so it may be forgotten but never reloaded
    // or asked about.
    editors->OpenNodes = {"main.kvo", "song.kms"};
    // Mixes what has to be matched: another case for the project file, both kinds of slash, and a
    // file that the project does not know.
    const QStringList changed = {"demo.KPR", "Code/main.kvo", "Code\\util.kvo", "Music/song.kms", "nothing.txt"};

    // Silent: only the project file is asked about; No goes on with the rest.
    answers = {false};
    calls.clear();
    services.ReloadChangedFiles(changed, true);
    EXPECT_EQ(asked, QStringList{"The project file has been modified: The project file has changed on disk. Do you "
                                 "want to reload the entire project?"});
    // Each known document is forgotten before it is reloaded, and util.kvo is merely forgotten.
    // The unknown file leaves no trace.
    EXPECT_EQ(calls, (QStringList{"forget main.kvo", "reload silently main.kvo", "forget util.kvo", "forget song.kms",
                                  "reload silently song.kms"}));

    // Asking: each open document by its kind's word.
    asked.clear();
    calls.clear();
    // The answers are used up in order: no to the project file, yes to main.kvo, no to song.kms.
    // With util.kvo closed there is no fourth question.
    answers = {false, true, false};
    services.ReloadChangedFiles(changed, false);
    ASSERT_EQ(asked.size(), 3);
    EXPECT_EQ(asked[1], "Reload Source File: File \"main.kvo\" has changed on disk. Do you want to reload it?");
    EXPECT_EQ(asked[2], "Reload Music File: Music \"song.kms\" has changed on disk. Do you want to reload it?");
    EXPECT_TRUE(calls.contains("reload main.kvo"));
    EXPECT_FALSE(calls.contains("reload song.kms"));

    // Yes to the project file: the whole project again, and nothing after it.
    calls.clear();
    answers = {true};
    services.ReloadChangedFiles(changed, true);
    // Reloading the whole project goes through the normal closing, which starts by asking the
    // editors.
    EXPECT_EQ(calls.first(), "confirm editors");
    // The remaining entries of the list are dropped, as the project has just been read again from
    // disk.
    EXPECT_FALSE(calls.contains("forget main.kvo"));
    EXPECT_EQ(manager->ProjectName, "Demo");
}

TEST_F(ProjectLife, ReloadFindsTheDocumentByItsPathAndByANameOnlyWhenOneHasIt) {
    TProjectNode* lib = manager->AddFolder("Lib", -1);
    manager->AddCodeFile(write("Code/util.kvo"), root("Code")->ID);
    manager->AddCodeFile(write("Lib/util.kvo"), lib->ID);
    manager->AddMusicFile(write("Music/song.kms"), root("Music")->ID);
    // Open documents are given by name, so both files called util.kvo count as open here.
    editors->OpenNodes = {"util.kvo", "song.kms"};
    // Makes the recorded calls carry the path in the project instead of the name, without which
    // the two util.kvo could not be told apart.
    editors->ReloadsByPath = true;
    // The path is tried first, with either slash, and then the bare name, provided that a single
    // document has it. "Old/song.kms" matches no path, but one document is called song.kms, so
    // that one is reloaded. "Old/util.kvo" matches no path either, and with two documents of that
    // name nothing is reloaded.
    const struct {
        QStringList changed;
        QStringList reloaded;
    } cases[] = {
        {{"Lib/util.kvo"}, {"reload silently Lib\\util.kvo"}},
        {{"Lib\\util.kvo"}, {"reload silently Lib\\util.kvo"}},
        {{"Code/util.kvo"}, {"reload silently Code\\util.kvo"}},
        // Two documents have the name: neither is taken for the other.
        {{"util.kvo"}, {}},
        {{"Old/util.kvo"}, {}},
        // One has it: the name finds it.
        {{"song.kms"}, {"reload silently Music\\song.kms"}},
        {{"Old/song.kms"}, {"reload silently Music\\song.kms"}},
        {{"other.kvo"}, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.changed.join(",").toStdString());
        calls.clear();
        services.ReloadChangedFiles(c.changed, true);
        // Keeps the reloads and leaves out the other recorded calls, such as forgetting a
        // document.
        QStringList reloaded;
        for (const QString& call : calls)
            if (call.startsWith("reload")) reloaded << call;
        EXPECT_EQ(reloaded, c.reloaded);
    }
}

// New: the wizard, a project typed into it, and the IDE in that project.
TEST_F(ProjectLife, NewProjectThroughTheWizardLandsInIt) {
    // Set near the end of the callback, so a wizard that never appeared fails the test instead of
    // passing unnoticed.
    bool driven = false;
    // Has to be queued before NewProject, which does not return while the wizard is showing; the
    // callback runs from the wizard's own event loop.
    QTimer::singleShot(0, [&] {
        TFormProjectWizard* wizard = services.ProjectWizard();
        if (!wizard) return;
        EXPECT_EQ(wizard->PageControl1->currentIndex(), 0);  // every showing starts on the start page
        wizard->BCButtonNewProject->click();
        wizard->EditProjectName->setText("Space");
        // Typing the name alone fills in the directory, from the manager's projects folder and the
        // name.
        EXPECT_EQ(QDir(wizard->EditProjectDirectory->text()), QDir(projects.path() + "/Space"));
        EXPECT_TRUE(wizard->BCButtonFinish->isEnabled());
        wizard->BCButtonFinish->click();
        driven = true;
        // If Finish was refused the wizard would stay open and NewProject would never return, so
        // it is closed here and the checks below report the failure.
        if (wizard->isVisible()) wizard->done(0);
    });
    services.NewProject(nullptr);
    ASSERT_TRUE(driven);
    EXPECT_TRUE(messages.isEmpty()) << messages.join("; ").toStdString();
    EXPECT_EQ(manager->ProjectName, "Space");
    EXPECT_EQ(QDir(manager->ProjectFolder), QDir(projects.path() + "/Space"));
    EXPECT_TRUE(QFileInfo::exists(projects.path() + "/Space/Space.kpr"));
    // The new project's source stands under Code like any other file, and it is also the main file
    // that gets opened.
    EXPECT_EQ(rows(), (QStringList{"Code", "Space.kvo", "Images", "Sprites", "Maps", "Music", "Scenes"}));
    EXPECT_EQ(explorer->EditProjectName->text(), "Space");
    EXPECT_EQ(uSettingsManagerIDE::LoadRecentProjects()[0].Name, "Space");
    EXPECT_TRUE(calls.contains("open Space.kvo"));

    // Close, and the wizard cancelled: no project, the IDE stays.
    QTimer::singleShot(0, [&] {
        if (TFormProjectWizard* wizard = services.ProjectWizard()) wizard->BCButtonLoadProject1->isVisible();
        if (TFormProjectWizard* wizard = services.ProjectWizard()) wizard->done(TFormProjectWizard::mrCancel);
    });
    // Closing the project brings up the wizard again, which is why its cancelling was queued
    // beforehand.
    services.CloseCommand(nullptr);
    EXPECT_TRUE(manager->ProjectName.isEmpty());
    // Takes the wizard away before the fixture is torn down; deleting a null pointer would do
    // nothing.
    delete services.ProjectWizard();
}
