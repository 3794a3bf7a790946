// The project wizard offscreen: its lists, its fields and their checks, and
// the projects it makes or picks.
#include "ProjectsTestSupport.h"
#include "shell/uSettingsManagerIDE.h"
#include "shell/widgets/uProjectWizard.h"

#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTabWidget>
#include <QTest>

// Two temporary folders stand in for the program's folder and the user's projects folder. Tests
// fill them before make(), because a new wizard already holds its lists: what is put there later
// shows after LoadLicenses, LoadExamples or FormActivate.
class Wizard : public AnsweringFixture {
protected:
    void SetUp() override {
        AnsweringFixture::SetUp();
        // A failed assertion in SetUp keeps the test body from running, so no test works with
        // folders that could not be made.
        ASSERT_TRUE(ide.isValid() && projects.isValid());
        manager->IdeFolder = ide.path() + "/";
        manager->ProjectsFolder = projects.path() + "/";
    }
    // Writes a file below the ide folder and makes its parent folders first. The file closes on
    // return, so a wizard made next reads the full bytes. A failed ASSERT here leaves this helper,
    // not the calling test.
    void put(const QString& relative, const QByteArray& bytes) {
        const QString p = ide.path() + "/" + relative;
        QDir().mkpath(QFileInfo(p).path());
        QFile f(p);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
    }
    std::unique_ptr<TFormProjectWizard> make() { return std::make_unique<TFormProjectWizard>(*manager); }
    // A row packs several fields into one text. SplitRow takes them apart again, so a '|' inside a
    // field stays in its field, and an empty field still shows as a gap between two slashes.
    static QStringList rows(const QListWidget* list) {
        QStringList lines;
        for (int i = 0; i < list->count(); ++i) lines << TFormProjectWizard::SplitRow(list->item(i)->text()).join(" / ");
        return lines;
    }

    QTemporaryDir ide, projects;
};

TEST_F(Wizard, ListsShowRecentProjectsWithAgesAndTheExamples) {
    // Ages are whole days and hours back from one moment. The little time that passes before the
    // wizard words them cannot change the text: three days and some milliseconds still read "3
    // days ago".
    const QDateTime now = QDateTime::currentDateTime();
    // A folder may hold the old separator: the row keeps it whole.
    uSettingsManagerIDE::SaveRecentProjects(
        {{"Racer", "/games/fast|cars", now.addDays(-3)}, {"Maze", "/games/maze", now.addSecs(-2 * 3600)}});
    // The title must come from "projectname", not from the folder name alpha. The '|' in the
    // description tests that a field may hold the separator.
    put("Examples/alpha/alpha.kpr", R"({"projectname":"Alpha Game","description":"Jump | run"})");
    // beta has no project file and gam|ma has one that does not parse. Both must still be listed,
    // under the folder's name and with the same notice.
    QDir(ide.path()).mkpath("Examples/beta");
    put("Examples/gam|ma/gam|ma.kpr", "{ broken");
    auto wizard = make();
    EXPECT_EQ(wizard->windowTitle(), "Project Wizard");
    EXPECT_EQ(rows(wizard->ListBoxRecentProjects),
              (QStringList{"Racer / /games/fast|cars / " + uSettingsManagerIDE::FormatTimeAgo(now.addDays(-3)),
                           "Maze / /games/maze / " + uSettingsManagerIDE::FormatTimeAgo(now.addSecs(-2 * 3600))}));
    EXPECT_TRUE(rows(wizard->ListBoxRecentProjects)[0].endsWith("3 days ago"));
    const QString examples = ide.path() + "/Examples/";
    EXPECT_EQ(rows(wizard->ListBoxExampleProjects),
              (QStringList{"Alpha Game / Jump | run / " + examples + "alpha",
                           "beta / Could not read the description. / " + examples + "beta",
                           "gam|ma / Could not read the description. / " + examples + "gam|ma"}));
    // Every showing reads the recent list again.
    uSettingsManagerIDE::RemoveRecentProject("/games/maze");
    // The removal changed the stored list alone. The wizard's row count drops from 2 to 1 through
    // this call.
    wizard->FormActivate();
    EXPECT_EQ(wizard->ListBoxRecentProjects->count(), 1);

    // Without the examples folder: one placeholder row that does nothing.
    QDir(examples).removeRecursively();
    // Loading again must replace the three earlier rows, not add to them.
    wizard->LoadExamples();
    // The placeholder has three fields like a real row, the last two empty, hence the two trailing
    // separators.
    EXPECT_EQ(rows(wizard->ListBoxExampleProjects), QStringList{"Examples directory not found /  / "});
    wizard->ListBoxExampleProjects->setCurrentRow(0);
    wizard->ListBoxExampleProjectsDblClick();
    // An example row would have asked for a project name here, and that question would be recorded
    // in asked.
    EXPECT_TRUE(asked.isEmpty());
    EXPECT_EQ(wizard->result(), 0);
}

TEST_F(Wizard, LicencesComeFromTheShippedFolder) {
    auto wizard = make();
    // No Resources/Licenses folder exists yet. The same wizard then goes through a missing, an
    // empty and a filled folder, so each load has to undo the state left by the one before.
    EXPECT_FALSE(wizard->CheckBoxCreateLicense1->isEnabled());
    EXPECT_EQ(wizard->CheckBoxCreateLicense1->text(), "No licenses available (directory not found)");
    QDir(ide.path()).mkpath("Resources/Licenses");
    wizard->LoadLicenses();
    EXPECT_EQ(wizard->CheckBoxCreateLicense1->text(), "No licenses available (empty directory)");
    put("Resources/Licenses/MIT.txt", "MIT {{YEAR}}");
    put("Resources/Licenses/Apache-2.0.txt", "Apache");
    wizard->LoadLicenses();
    // Entries are the file names without ".txt". MIT is the current one although Apache-2.0 comes
    // before it in the alphabet.
    EXPECT_EQ(wizard->ComboBoxLicense1->count(), 2);
    EXPECT_EQ(wizard->ComboBoxLicense1->currentText(), "MIT");
    EXPECT_TRUE(wizard->CheckBoxCreateLicense1->isEnabled());
    // The choice of licence follows the check box: it stays disabled until a licence is asked for,
    // even when there are some to choose from.
    EXPECT_FALSE(wizard->ComboBoxLicense1->isEnabled());
    wizard->CheckBoxCreateLicense1->setChecked(true);
    EXPECT_TRUE(wizard->ComboBoxLicense1->isEnabled());
}

TEST_F(Wizard, TheNameFieldTurnsRedAndFinishFollowsTheTrimmedName) {
    auto wizard = make();
    // Finish can be enabled on the configuration page alone, so the wizard must stand there before
    // the names are tried.
    wizard->BCButtonNewProjectClick();
    EXPECT_EQ(wizard->PageControl1->currentIndex(), 1);
    // The rows run in order on one wizard, and a red name leaves the directory as it was. After
    // "3dGame" it is still projects/Game, "Space" moves it to projects/Space, and the empty name
    // keeps that. "Game " is red for its trailing space, yet Finish stays enabled because the
    // trimmed name is valid.
    const struct {
        const char* name;
        bool red;
        const char* folderAfter;  // null: the folder of the row before
        bool finish;
    } cases[] = {
        {"Game", false, "Game", true},    {"my game", true, nullptr, false}, {"Game ", true, nullptr, true},
        {"3dGame", true, nullptr, false}, {"Space", false, "Space", true},   {"", true, nullptr, false},
    };
    // Carries the expected directory from row to row. The first row sets it, so it is never
    // compared while empty.
    QString folder;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        wizard->EditProjectName->setText(c.name);
        EXPECT_EQ(wizard->EditProjectName->styleSheet().contains("#e07a72"), c.red);
        if (c.folderAfter) folder = projects.path() + "/" + c.folderAfter;
        EXPECT_EQ(wizard->EditProjectDirectory->text(), folder);
        EXPECT_EQ(wizard->BCButtonFinish->isEnabled(), c.finish);
    }
    // Only on the configuration page.
    wizard->EditProjectName->setText("Game");
    // The name is valid at this point, so the change of page alone must disable Finish.
    wizard->PageControl1->setCurrentIndex(0);
    EXPECT_FALSE(wizard->BCButtonFinish->isEnabled());
}

TEST_F(Wizard, FinishReportsProblemsAndCreatesTheProject) {
    // The licence must be in place before make(), which fills the licence list.
    put("Resources/Licenses/MIT.txt", "MIT License {{YEAR}} {{AUTHOR}}");
    auto wizard = make();
    wizard->BCButtonNewProjectClick();
    // A folder that holds something already.
    QDir(projects.path()).mkpath("Busy/stuff");
    // A valid name also sets the directory field, here to projects/Busy, which holds the folder
    // "stuff".
    wizard->EditProjectName->setText("Busy");
    wizard->BCButtonFinishClick();
    ASSERT_EQ(messages.size(), 1);
    EXPECT_TRUE(messages[0].contains("already exists and is not empty")) << messages[0].toStdString();
    // A result of 0 means the dialog has not been closed, so the same wizard can be used for the
    // next attempts.
    EXPECT_EQ(wizard->result(), 0);

    // A directory whose parent is missing: asked first; No creates nothing.
    const QString deep = projects.path() + "/new/place/Rocket";
    wizard->EditProjectName->setText("Rocket");
    // Set after the name, since a valid name writes the directory field itself and would overwrite
    // this path.
    wizard->EditProjectDirectory->setText(deep);
    // One queued No. The question names the missing parent "new/place", not the project's own
    // folder, and after No not even "new" may exist.
    answers = {false};
    wizard->BCButtonFinishClick();
    EXPECT_EQ(asked.last(), "Project Wizard: The folder \"" + projects.path() + "/new/place\" does not exist. Create it?");
    EXPECT_FALSE(QFileInfo::exists(projects.path() + "/new"));
    EXPECT_EQ(wizard->result(), 0);

    // The fields keep their values after the refusal, so the second attempt needs just the new
    // answer, the author and the licence.
    answers = {true};
    wizard->EditAuthor->setText("Ada");
    wizard->CheckBoxCreateLicense1->setChecked(true);
    wizard->BCButtonFinishClick();
    EXPECT_EQ(wizard->result(), TFormProjectWizard::mrOK);
    EXPECT_EQ(manager->ProjectName, "Rocket");
    // Compared as QDir, so a trailing slash in ProjectFolder makes no difference.
    EXPECT_EQ(QDir(manager->ProjectFolder), QDir(deep));
    EXPECT_TRUE(QFileInfo::exists(deep + "/Rocket.kpr"));
    EXPECT_TRUE(QFileInfo::exists(deep + "/Code/Rocket.kvo"));
    QFile licence(deep + "/LICENSE");
    ASSERT_TRUE(licence.open(QIODevice::ReadOnly));
    // The template does not contain "Ada", so finding it proves that {{AUTHOR}} was filled in from
    // the author field.
    EXPECT_TRUE(licence.readAll().contains("Ada"));
}

TEST_F(Wizard, CancelAsksOnlyWhenAProjectIsOpen) {
    auto wizard = make();
    answers = {false};
    wizard->BCButtonCancelClick();
    // The whole list is compared, so a second question would fail the test too.
    EXPECT_EQ(asked, QStringList{"Project Wizard: Cancel project creation?"});
    EXPECT_EQ(wizard->result(), 0);
    answers = {true};
    wizard->BCButtonCancelClick();
    EXPECT_EQ(wizard->result(), TFormProjectWizard::mrCancel);

    // At the first start there is nothing to go back to: no question.
    asked.clear();
    // Clears the mrCancel of the step before. Otherwise the check below would pass even if
    // reject() did nothing.
    wizard->setResult(0);
    wizard->TerminateOnCancel = true;
    wizard->reject();  // Escape
    EXPECT_TRUE(asked.isEmpty());
    EXPECT_EQ(wizard->result(), TFormProjectWizard::mrCancel);
    // The flag turns a cancel into the end of the program, which the wizard reports through
    // Terminated.
    EXPECT_TRUE(wizard->Terminated);
}

TEST_F(Wizard, RecentAndExampleRowsOpenOrMakeProjects) {
    const QString kept = projects.path() + "/Kept";
    QDir().mkpath(kept);
    // The unnamed QFile creates the file and closes it at the end of the statement. An empty
    // project file is enough for the project to open.
    QFile(kept + "/Kept.kpr").open(QIODevice::WriteOnly);
    // The order given is the order of the rows: Gone, whose folder is never made, is row 0 and
    // Kept is row 1.
    uSettingsManagerIDE::SaveRecentProjects({{"Gone", projects.path() + "/Gone", QDateTime::currentDateTime()},
                                             {"Kept", kept, QDateTime::currentDateTime()}});
    put("Examples/hello/hello.kpr", R"({"projectname":"hello","description":"Says hello","nodes":[]})");
    put("Examples/hello/Code/main.kvo", "println('hi');");
    auto wizard = make();

    // A project that was deleted: the entry may go, on Yes only.
    wizard->ListBoxRecentProjects->setCurrentRow(0);
    answers = {false};
    wizard->ListBoxRecentProjectsDblClick();
    ASSERT_EQ(messages.size(), 1);
    EXPECT_EQ(messages[0], "Project Wizard: Could not open the project.\n\nFile \"" + projects.path() +
                               "/Gone/Gone.kpr\" was not found.\nThe project may have been moved, renamed, or deleted.");
    EXPECT_EQ(wizard->ListBoxRecentProjects->count(), 2);
    // The second double click reports the missing file again. Yes then removes the entry from the
    // list shown and from the stored one, while the wizard stays open.
    answers = {true};
    wizard->ListBoxRecentProjectsDblClick();
    EXPECT_EQ(wizard->ListBoxRecentProjects->count(), 1);
    EXPECT_EQ(uSettingsManagerIDE::LoadRecentProjects().size(), 1u);
    EXPECT_EQ(wizard->result(), 0);
    // Kept has moved up to row 0 and is selected anew.
    wizard->ListBoxRecentProjects->setCurrentRow(0);
    wizard->ListBoxRecentProjectsDblClick();
    EXPECT_EQ(wizard->result(), TFormProjectWizard::mrOK);
    EXPECT_EQ(manager->ProjectName, "Kept");
    EXPECT_EQ(manager->ProjectFolderName, "Kept");

    // From an example: a name in use, a bad name, then a new one.
    wizard->setResult(0);
    // Two reports about Gone are still in messages. Without this, messages[0] below would be one
    // of them, and the mrOK left from opening Kept would hide a failure.
    messages.clear();
    wizard->ListBoxExampleProjects->setCurrentRow(0);
    // Taken from the front: "Kept" meets a folder that exists, "9lives" starts with a digit, and
    // "Hi" is accepted. The first two give the two messages checked below.
    inputs = {"Kept", "9lives", "Hi"};
    wizard->ListBoxExampleProjectsDblClick();
    EXPECT_EQ(asked.last(), "Create Project from Example: Name for the new project: [hello]");
    wizard->ListBoxExampleProjectsDblClick();
    wizard->ListBoxExampleProjectsDblClick();
    ASSERT_EQ(messages.size(), 2) << messages.join("; ").toStdString();
    EXPECT_EQ(messages[0], "Project Wizard: Error: The directory \"" + kept +
                               "\" already exists in your projects folder. Please choose another name.");
    EXPECT_EQ(messages[1], "Project Wizard: The project name is not valid.");
    EXPECT_EQ(wizard->result(), TFormProjectWizard::mrOK);
    EXPECT_EQ(manager->ProjectName, "Hi");
    // The project file takes the new name, hello.kpr becoming Hi.kpr, while the code file keeps
    // its own.
    EXPECT_TRUE(QFileInfo::exists(projects.path() + "/Hi/Hi.kpr"));
    EXPECT_TRUE(QFileInfo::exists(projects.path() + "/Hi/Code/main.kvo"));
    EXPECT_EQ(manager->Description, "Says hello");
}

TEST_F(Wizard, EnterOnARowIsItsDoubleClickAndNeverTheDefaultButton) {
    const QString kept = projects.path() + "/Kept";
    QDir().mkpath(kept);
    {
        // The inner block closes the file before a wizard reads it.
        QFile f(kept + "/Kept.kpr");
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    }
    put("Examples/hello/hello.kpr", R"({"projectname":"hello","description":"Says hello","nodes":[]})");
    // The keypad's Enter has its own key code and carries a modifier, so a handler that looks for
    // Key_Return or for no modifiers would miss it.
    const struct {
        const char* what;
        int key;
        Qt::KeyboardModifiers modifiers;
    } keys[] = {{"Return", Qt::Key_Return, Qt::NoModifier}, {"keypad Enter", Qt::Key_Enter, Qt::KeypadModifier}};
    for (const auto& k : keys) {
        SCOPED_TRACE(k.what);
        // Saved anew for each key, so that both rounds start with the same single recent row.
        uSettingsManagerIDE::SaveRecentProjects({{"Kept", kept, QDateTime::currentDateTime()}});
        auto wizard = make();
        int newProjectPresses = 0;
        // Qt passes a key press that the list does not accept up to the dialog, where Enter clicks
        // the default button. This counter would show such a leak.
        QObject::connect(wizard->BCButtonNewProject, &QPushButton::clicked, [&] { ++newProjectPresses; });
        // Qt clicks a default button only while it is visible, so on a hidden wizard the count of
        // presses would prove nothing.
        wizard->show();
        auto enter = [&](QListWidget* list) {
            list->setFocus();
            // sendEvent delivers the key before it returns, so the results can be checked at once.
            QKeyEvent press(QEvent::KeyPress, k.key, k.modifiers, "\r");
            QCoreApplication::sendEvent(list, &press);
        };
        // No row selected: nothing happens at all.
        wizard->ListBoxRecentProjects->setCurrentRow(-1);
        enter(wizard->ListBoxRecentProjects);
        EXPECT_EQ(wizard->result(), 0);
        // An example row asks for the new project's name (refused here).
        asked.clear();
        // With nothing queued, the input handler records the question and then refuses it, as
        // Cancel would.
        inputs.clear();
        wizard->ListBoxExampleProjects->setCurrentRow(0);
        enter(wizard->ListBoxExampleProjects);
        EXPECT_EQ(asked, QStringList{"Create Project from Example: Name for the new project: [hello]"});
        EXPECT_EQ(wizard->result(), 0);
        // A recent row opens that project.
        wizard->ListBoxRecentProjects->setCurrentRow(0);
        enter(wizard->ListBoxRecentProjects);
        EXPECT_EQ(wizard->result(), TFormProjectWizard::mrOK);
        EXPECT_EQ(manager->ProjectName, "Kept");
        EXPECT_EQ(QDir(manager->ProjectFolder), QDir(kept));
        EXPECT_EQ(newProjectPresses, 0);
        // The New Project button leads to page 1, so page 0 confirms that it was not pressed.
        EXPECT_EQ(wizard->PageControl1->currentIndex(), 0);
    }
}

// OPEN on a recent project's card opens it on one click; a click elsewhere
// on the card only selects it.
TEST_F(Wizard, OneClickOnOpenOpensTheProject) {
    const QString kept = projects.path() + "/Kept";
    QDir().mkpath(kept);
    QFile(kept + "/Kept.kpr").open(QIODevice::WriteOnly);
    uSettingsManagerIDE::SaveRecentProjects({{"Kept", kept, QDateTime::currentDateTime()}});
    auto wizard = make();
    // The clicks below use pixel offsets within the card, so the wizard gets a fixed size.
    wizard->resize(900, 640);
    wizard->show();
    QListWidget* list = wizard->ListBoxRecentProjects;
    // Stops here if the list is empty, since item(0) would then be null.
    ASSERT_EQ(list->count(), 1);
    // The rectangle is in viewport coordinates, which is why the clicks go to the viewport and not
    // to the list.
    const QRect card = list->visualItemRect(list->item(0));
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, QPoint(card.left() + 60, card.center().y()));
    EXPECT_EQ(wizard->result(), 0);
    // A click near the left edge, at mid height, must neither open the project nor close the
    // wizard.
    EXPECT_TRUE(wizard->isVisible());
    // OPEN stands at the card's right, on its first line.
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, QPoint(card.right() - 50, card.top() + 14));
    EXPECT_EQ(wizard->result(), TFormProjectWizard::mrOK);
    EXPECT_EQ(manager->ProjectName, "Kept");
}
