// open_project, create_project and reload_project on a projects folder of
// the test's own, with the shipped templates.
#include "McpTestSupport.h"
#include "ai/uMcpProjectTools.h"
#include "ai/uMcpTools.h"
#include "shell/uCodeEditorService.h"
#include "shell/uIdeSubsystem.h"
#include "shell/uProjectLife.h"
#include "ai/widgets/AiSubsystem.h"
#include "shell/widgets/uProjectWizard.h"

#include <QDialog>
#include <QTimer>

namespace {

// Opens, creates and reloads projects through the tools in a temporary folder, and compares the
// answers with what the project manager then holds. Most calls go through Tool(), which passes no
// call object and reads the answer at once. The start-up wizard needs an answer that comes later,
// so WizardStandIn replaces the two wizard hooks and opens the project from the event loop.
// UnsavedEditor plays the editor service and reports a single path as unsaved, which makes a
// switch of project refuse. Within a test each step builds on the project the step before left
// open.
class UnsavedEditor : public ICodeEditorService {
public:
    // Any other path counts as having no tab, and tab is then left untouched.
    bool FindTab(const QString& path, TTabState& tab) override {
        if (path != unsavedPath) return false;
        tab.Path = path;
        tab.Unsaved = true;
        return true;
    }
    QString unsavedPath;
};

// With a null call there is nothing to answer later, so this suits only calls that finish, or are
// refused, before they return.
McpJson Tool(const std::string& name, const McpJson& args = McpJson::object()) {
    return McpDispatchTool(name, args, nullptr);
}

class McpProjectToolsTest : public ProjectFixture {
protected:
    void SetUp() override {
        ProjectFixture::SetUp();
        ASSERT_TRUE(projects.isValid());
        // The tests start with no project open, and the first answer of CreateOpenAndRefuse
        // depends on it.
        manager->ClearProject();
        // Sends new projects to the temporary folder; the list of projects in the answers is read
        // from there as well.
        manager->ProjectsFolder = projects.path();
        manager->IdeFolder = KIVO_EXAMPLES "/../ide/";
    }
    // Made anew with the fixture for each test and deleted with it, so a project made in one test
    // is never listed in another.
    QTemporaryDir projects;
};

TEST_F(McpProjectToolsTest, CreateOpenAndRefuse) {
    McpJson r = Tool("open_project");
    EXPECT_FALSE(IsError(r));
    EXPECT_EQ(Text(r), "No project is open in KIVO IDE.\nProjects folder: " + projects.path() +
                           "\n  (no projects there)\nopen_project with \"project\" set to one of these names, or to the "
                           "whole path of a .kpr file, opens it. create_project makes a new one.");
    EXPECT_EQ(Text(Tool("create_project")), "name is missing: the name of the new project, such as \"SpaceGame\".");
    // The line break in the description must not get in the way of creating the project.
    r = Tool("create_project", {{"name", "SpaceGame"}, {"description", "Ships\r\nin space"}});
    ASSERT_FALSE(IsError(r)) << Text(r).toStdString();
    EXPECT_TRUE(Text(r).startsWith("Created the project SpaceGame and opened it. It is empty"));
    EXPECT_TRUE(Text(r).contains("\n\nProject: SpaceGame\n"));
    // Creating a project while another is open also switches to it: SpaceGame gives way to Second.
    r = Tool("create_project", {{"name", "Second"}});
    ASSERT_FALSE(IsError(r)) << Text(r).toStdString();
    EXPECT_EQ(manager->ProjectName, "Second");

    r = Tool("open_project", {{"project", "SpaceGame"}});
    EXPECT_TRUE(Text(r).startsWith("Opened the project SpaceGame.\n\nProject: SpaceGame\n")) << Text(r).toStdString();
    EXPECT_TRUE(Text(Tool("open_project", {{"project", "SpaceGame"}})).startsWith("That project is already open.\n\n"));
    EXPECT_TRUE(Text(Tool("open_project")).contains("\n  Second\n") || Text(Tool("open_project")).contains("\n  SpaceGame\n"));

    EXPECT_EQ(Text(Tool("open_project", {{"project", "a/b"}})),
              "\"a/b\" is neither the name of a project nor the whole path of a .kpr file.");
    // A folder named like a project file is no project file.
    QDir().mkpath(projects.path() + "/Fake.kpr");
    // The path exists and has the right ending, so a check for mere existence would let this
    // folder through.
    r = Tool("open_project", {{"project", (projects.path() + "/Fake.kpr").toStdString()}});
    EXPECT_TRUE(IsError(r));
    EXPECT_TRUE(Text(r).startsWith("There is no project file " + projects.path() + "/Fake.kpr.\nProjects folder: "));
    r = Tool("open_project", {{"project", (projects.path() + "/Second/Second.kpr").toStdString()}});
    EXPECT_TRUE(Text(r).startsWith("Opened the project Second.")) << Text(r).toStdString();

    // Unsaved work in the editor: nothing is closed.
    auto editor = std::make_shared<UnsavedEditor>();
    TProjectNode* main = manager->FindNodeById(manager->MainFileID);
    ASSERT_NE(main, nullptr);
    editor->unsavedPath = main->FullPath;
    ProvideService<ICodeEditorService>(editor);
    r = Tool("open_project", {{"project", "SpaceGame"}});
    EXPECT_TRUE(IsError(r));
    EXPECT_EQ(Text(r), "The project that is open has changes that are not saved (" + McpRelativePath(main->FullPath) +
                           "): build saves them, or the user saves or discards them. Nothing has been done.");
    // The refusal comes before anything is closed, so Second is still the open project.
    EXPECT_EQ(manager->ProjectName, "Second");
    ProvideService<ICodeEditorService>(nullptr);

    r = Tool("reload_project");
    EXPECT_TRUE(Text(r).startsWith("Reloaded the project Second from the disk.\n\nProject: Second")) << Text(r).toStdString();
}

// The start-up wizard: the tool fills it and closes it, and the call waits
// until the main window has opened the project it named.
class WizardStandIn {
public:
    explicit WizardStandIn(TProjectManager& manager) {
        McpWizardShowing = [this] { return showing; };
        // Hides the wizard and counts at once, but leaves the opening to a timer. The tool has
        // thus returned before the project opens, which is the wait under test.
        McpWizardAccept = [this, &manager] {
            showing = false;
            ++accepted;
            // What the main window does with the wizard's OK, once its
            // modal loop has returned.
            QTimer::singleShot(0, [&manager] {
                // Folder and name are read when the timer fires, not when the wizard is accepted,
                // so they are whatever the tool has put in the manager by then.
                uProjectLife::OpenProject(QDir(manager.ProjectFolder).filePath(manager.ProjectName + ".kpr"),
                                          [] { return true; });
            });
        };
    }
    // Both hooks capture this object, so they must be cleared before it goes.
    ~WizardStandIn() {
        McpWizardShowing = nullptr;
        McpWizardAccept = nullptr;
    }
    bool showing = true;
    int accepted = 0;
};

TEST_F(McpProjectToolsTest, TheWizardIsFilledAndTheCallWaitsForTheProject) {
    // First is created and closed again, so that it exists on the disk while no project is open.
    ASSERT_FALSE(IsError(Tool("create_project", {{"name", "First"}})));
    ASSERT_TRUE(uProjectLife::CloseProject(false, [] { return true; }));
    ASSERT_FALSE(McpProjectOpen());

    WizardStandIn wizard(*manager);
    auto call = std::make_shared<TestCall>();
    // A null result means that the answer will come through call.
    EXPECT_TRUE(McpDispatchTool("open_project", {{"project", "First"}}, call).is_null());
    EXPECT_TRUE(call->async);
    EXPECT_EQ(call->limit, 30000);
    // The wizard has been accepted already, although its project is not open yet.
    EXPECT_EQ(wizard.accepted, 1);
    // A second switch while the first waits is refused.
    McpJson r = Tool("create_project", {{"name", "Other"}});
    EXPECT_EQ(Text(r), "KIVO IDE is still opening the project First. Wait for that call to answer.");
    // Waiting lets the event loop run, and with it the timer that opens the project.
    ASSERT_TRUE(WaitUntil([&] { return call->answered; }, 10000));
    EXPECT_FALSE(IsError(call->result));
    EXPECT_TRUE(Text(call->result).startsWith("Opened the project First.\n\nProject: First\n"))
        << Text(call->result).toStdString();

    ASSERT_TRUE(uProjectLife::CloseProject(false, [] { return true; }));
    wizard.showing = true;
    r = RunTool("create_project", {{"name", "Made"}});
    // One more than before: this call, too, accepted the wizard exactly once.
    EXPECT_EQ(wizard.accepted, 2);
    EXPECT_TRUE(Text(r).startsWith("Created the project Made and opened it. It is empty")) << Text(r).toStdString();
    EXPECT_TRUE(Text(r).contains("\n\nProject: Made\n"));
    EXPECT_EQ(manager->ProjectName, "Made");

    wizard.showing = true;
    // reload_project does not close the wizard for the user, so the count below stays at 2.
    r = Tool("reload_project");
    EXPECT_TRUE(IsError(r));
    EXPECT_EQ(Text(r), "The project wizard is open in KIVO IDE: the user closes it first.");
    EXPECT_EQ(wizard.accepted, 2);
}

TEST_F(McpProjectToolsTest, OnlyTheProjectToolsRunOverTheWizard) {
    // Neither window is shown; the window in front is handed to McpModalBlocks as an argument.
    TFormProjectWizard wizard(*manager);
    QDialog dialog;
    // With no modal window nothing is held back.
    EXPECT_FALSE(McpModalBlocks(nullptr, "build"));
    EXPECT_FALSE(McpModalBlocks(&wizard, "open_project"));
    EXPECT_FALSE(McpModalBlocks(&wizard, "create_project"));
    EXPECT_TRUE(McpModalBlocks(&wizard, "build"));
    // Being about projects is not enough: asking for information is blocked as well.
    EXPECT_TRUE(McpModalBlocks(&wizard, "project_info"));
    // The exception belongs to the wizard, so another dialog stops even open_project.
    EXPECT_TRUE(McpModalBlocks(&dialog, "open_project"));
}

}  // namespace
