// The explorer's rows follow the project model as its listener, whoever
// changes the model (the AI tools, a build step), not only its own commands.
#include "../IdeTestSupport.h"
#include "shell/uExplorerModel.h"
#include "shell/uIdeSubsystem.h"
#include "shell/uProjectManager.h"

#include <QTemporaryDir>

namespace {

// Puts the tree model and the commands on top of a real project. The commands bring the listener
// with them, so tests change the project through its manager and then look at the model's rows.
class ExplorerFollowsTheModel : public ProjectFixture {
protected:
    void SetUp() override {
        ProjectFixture::SetUp();
        model = std::make_unique<TExplorerTreeModel>();
        commands = std::make_unique<TExplorerCommands>(*model);
        // The folders of the fixture's project exist already and nobody announced them to this
        // model, so the rows are built once here.
        model->Rebuild(true);
    }
    void TearDown() override {
        // The commands hold a reference to the model and must go first.
        commands.reset();
        model.reset();
        ProjectFixture::TearDown();
    }
    TProjectNode* folder(const QString& name) const { return manager->FindFolderByName(name); }
    QString parentName(const TProjectNode* node) const {
        const TExplorerRow* row = model->Row(model->FindById(node->ID));
        return row && row->Parent && row->Parent->Data.Id >= 0 ? row->Parent->Data.Name : QString("<none>");
    }
    // Counts by id over all rows: 0 means not shown, 2 would mean that a node was added twice.
    int rowsOf(const TProjectNode* node) const {
        int n = 0;
        for (TExplorerRow* row : model->AllRows()) n += row->Data.Id == node->ID;
        return n;
    }
    std::unique_ptr<TExplorerTreeModel> model;
    std::unique_ptr<TExplorerCommands> commands;
};

TEST_F(ExplorerFollowsTheModel, AddRenameMoveAndRemoveChangeTheRows) {
    TProjectNode* code = folder("Code");
    ASSERT_NE(code, nullptr);
    TProjectNode* file = manager->AddCodeFile(write("Code/tool.kvo"), code->ID);
    ASSERT_NE(file, nullptr);
    EXPECT_EQ(rowsOf(file), 1);
    EXPECT_EQ(parentName(file), "Code");
    // Told twice (as a caller that also tells the listeners does), still one row.
    NotifyProjectListeners([file](IProjectListener& l) { l.NodeAdded(file); });
    EXPECT_EQ(rowsOf(file), 1);

    // The new name is given without an extension and the row shows "helper.kvo", so the file keeps
    // its own.
    ASSERT_NE(manager->RenameNode(file->ID, "helper"), nullptr);
    EXPECT_EQ(model->FindById(file->ID).data().toString(), "helper.kvo");

    TProjectNode* sub = manager->AddFolder("lib", code->ID);
    ASSERT_NE(sub, nullptr);
    EXPECT_EQ(parentName(sub), "Code");
    ASSERT_TRUE(manager->MoveNode(file->ID, sub->ID));
    EXPECT_EQ(parentName(file), "lib");

    // The ids are copied because the nodes must not be read after the deletion. The file was moved
    // into the folder above, so deleting the folder has to remove both rows and clear the
    // selection to -1.
    const std::int32_t fileId = file->ID, subId = sub->ID;
    commands->SelectedId = fileId;
    manager->DeleteNode(subId, false);
    EXPECT_FALSE(model->FindById(fileId).isValid());
    EXPECT_FALSE(model->FindById(subId).isValid());
    EXPECT_EQ(commands->SelectedId, -1);
    EXPECT_TRUE(model->FindById(code->ID).isValid());
}

TEST_F(ExplorerFollowsTheModel, OpenAndCloseRebuildAndOtherProjectsAreNotShown) {
    int changed = 0;
    // Each of the two notices must raise the signal once, hence 2.
    QObject::connect(commands.get(), &TExplorerCommands::projectChanged, [&] { ++changed; });
    NotifyProjectListeners([this](IProjectListener& l) { l.ProjectOpened(*manager); });
    NotifyProjectListeners([](IProjectListener& l) { l.ProjectClosed(); });
    EXPECT_EQ(changed, 2);

    // A project being filled elsewhere (a creator's own manager) is no row here.
    QTemporaryDir otherFolder;
    TProjectManager other;
    other.ProjectFolder = otherFolder.path();
    other.ProjectName = "Other";
    other.EnsureRequiredFolders();
    // Counted after the required folders were made, so the comparison covers the one AddFolder
    // call that follows.
    const int before = int(model->AllRows().size());
    other.AddFolder("extra", -1);
    EXPECT_EQ(int(model->AllRows().size()), before);
}

// The "explorer" entry in the subsystem list stands for the listener here: it is there with the
// commands and gone after them, while the model lives on.
TEST_F(ExplorerFollowsTheModel, TheListenerGoesWithTheCommands) {
    auto named = [] {
        int n = 0;
        for (const TIdeSubsystem& s : IdeSubsystems()) n += s.Name == "explorer";
        return n;
    };
    EXPECT_EQ(named(), 1);
    commands.reset();
    EXPECT_EQ(named(), 0);
    // The project gains the file as usual, but nobody tells the model any more, so no row appears.
    TProjectNode* file = manager->AddCodeFile(write("Code/late.kvo"), folder("Code")->ID);
    EXPECT_FALSE(model->FindById(file->ID).isValid());
}

}  // namespace
